// The tooltips of what the game screen shows that is no button: the units
// and orders on the map, the nation panels and their flags, the agreements
// hung on them, the panels of the player's talks with their markers, and
// the rulers' portraits. One tooltip, over whatever the pointer rests on.

#include "mapscreen/objecttooltipview.h"

#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/nation.h"
#include "gui/gui.h"
#include "gui/3dbutton.h"
#include "gui/hovertooltip.h"
#include "gui/listbox.h"
#include "gui/textbox.h"
#include "markers/draggableitem.h"
#include "markers/markercontroller.h"
#include "panels/avataroption.h"
#include "panels/graphicalconversation.h"
#include "panels/ingamepanels.h"
#include "system/inputdevice.h"

CObjectTooltipView::CObjectTooltipView( CGameScreenHost& Host ) : CGameScreenView( Host ) {}

CObjectTooltipView::~CObjectTooltipView() = default;

CString CObjectTooltipView::GetObjectTooltip( CGuiObject* pObject ) const
{
    if ( !pObject )
        return CString();
    CInGamePanels* pPanels = _Host.GetPanels();
    CSpreadListBox<CAvatarOption>* pAvatarRow = _Host.GetAvatarRow();
    if ( const auto* pItem = dynamic_cast<const CDraggableItem*>( pObject ) )
        return pItem->GetTooltipText();
    if ( const auto* pTalks = dynamic_cast<const CGraphicalConversation*>( pObject ) )
    {
        CString Text = pTalks->GetTooltipText();
        // What became of the last suggestion there.
        if ( pPanels )
        {
            const CString State =
                CNegotiationNews::DescribeState( pPanels->GetNews().GetLastStep( pTalks->GetNations() ), GetScreenLanguage() );
            if ( !State.IsEmpty() )
                Text = Text + CString( " (" ) + State + CString( ")" );
            // Every step of this turn's talks, to be read again.
            for ( const CNegotiationNews::SNews& Step : pPanels->GetNews().GetSteps( pTalks->GetNations() ) )
                Text = Text + CString( "\n" ) + CNegotiationNews::Describe( Step, GetScreenLanguage() );
        }
        return Text;
    }
    if ( pAvatarRow )
        for ( CAvatarOption* pRow : pAvatarRow->GetItems() )
            if ( pRow && ( static_cast<CGuiObject*>( pRow->GetAvatarIcon() ) == pObject ||
                           static_cast<CGuiObject*>( pRow->GetUniformIcon() ) == pObject ) )
            {
                TNation* pNation = _Host.GetAvatarNation( pRow );
                if ( !pNation )
                    return CString();
                CInternationalizedText Text = CString( "mapscreen\\mapcontroller.cpp" )
                                                  .Localise( CString( "The ruler of $nation$, who shows how the war goes for him." ) );
                Text.SetTextArgument( CString( "nation" ), pNation->GetScreenName() );
                return Text.GetText( GetScreenLanguage() );
            }
    return CString();
}

void CObjectTooltipView::UpdateObjectTooltip()
{
    CInputDevice* pMouse = _Host.GetMouse();
    CMarkerController* pMarkers = _Host.GetMarkers();
    if ( !_pGui || !pMouse )
        return;
    if ( !_pObjectTooltip )
    {
        _pObjectTooltip = std::make_unique<CHoverTooltip>();
        _pObjectTooltip->CreateBox( _pGui, CString( "MapTooltipTextBox" ), CShortPair() );
    }
    // Nothing over a drag or an open menu.
    const bool bBusy = pMarkers && ( pMarkers->GetDraggedItem() || pMarkers->IsCommandMenuOpen() );
    const CString Text = bBusy ? CString() : GetObjectTooltip( _pGui->GetActiveObject() );
    if ( Text.IsEmpty() || Text != _ObjectTooltipText )
        _pObjectTooltip->Rest();
    _ObjectTooltipText = Text;
    if ( Text.IsEmpty() )
        return;
    const CPoint Mouse = pMouse->GetPosition();
    // An object on the map has no rectangle of its own: the box stands 30
    // pixels right of the pointer and 10 below it, clear of the pointer's
    // picture.
    const CPoint Column( Mouse.x + 30 - CHoverTooltip::POINTER_WIDTH, Mouse.y );
    const CShortPair Above( int16_t( Mouse.x ), int16_t( Mouse.y + 10 - CHoverTooltip::GAP ) );
    _pObjectTooltip->Hover( Above, CShortPair(), Column, Text, Text );
}
