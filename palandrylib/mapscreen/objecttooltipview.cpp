// The tooltips of what the game screen shows that is no button: the units
// and orders on the map, the nation panels and their flags, the agreements
// hung on them, the panels of the player's talks with their markers, and
// the rulers' portraits. One tooltip, over whatever the pointer rests on.

#include "mapscreen/objecttooltipview.h"

#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"
#include "adjudication/match.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "gameworld/gameworld.h"
#include "gui/gui.h"
#include "gui/3dbutton.h"
#include "gui/hovertooltip.h"
#include "gui/listbox.h"
#include "gui/textbox.h"
#include "markers/draggableitem.h"
#include "markers/mapmarker.h"
#include "markers/markercontroller.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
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

CString CObjectTooltipView::GetProvinceTooltip( const TProvince* pProvince ) const
{
    if ( !pProvince || pProvince == TMap::GetNullProvince() )
        return CString();
    const CString Name = pProvince->GetScreenName().GetText( GetScreenLanguage() );
    if ( !pProvince->IsSupplyCenter() )
        return Name;
    const TNation* pHolder = nullptr;
    if ( Match* pMatch = _pGameWorld ? _pGameWorld->GetMatch() : nullptr )
        for ( const CSupplyCenterOwnershipExpression& Owner : pMatch->GetTruth().GetSupplyCenterOwnerships() )
            if ( Owner.GetProvince() == pProvince && Owner.GetNation() && Owner.GetNation() != TNation::Null() )
                pHolder = Owner.GetNation();
    CInternationalizedText Text =
        CString( CONTEXT ).Localise( CString( pHolder ? "$province$: supply centre held by $nation$" : "$province$: supply centre, not yet held" ) );
    Text.SetTextArgument( CString( "province" ), pProvince->GetScreenName() );
    if ( pHolder )
        Text.SetTextArgument( CString( "nation" ), pHolder->GetScreenName() );
    return Text.GetText( GetScreenLanguage() );
}

void CObjectTooltipView::UpdateObjectTooltip( const std::function<TProvince*( CPoint )>& PickProvince )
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
    CGuiObject* pActive = _pGui->GetActiveObject();
    CString Text = bBusy ? CString() : GetObjectTooltip( pActive );
    // Over the map (or a marker on it that says nothing), clear of every
    // window and panel: the province there.
    if ( Text.IsEmpty() && !bBusy && PickProvince && ( !pActive || dynamic_cast<CMapMarker*>( pActive ) ) )
    {
        const CPoint At = pMouse->GetPosition();
        bool bCovered = false;
        for ( const CRect16& Rect : _pGui->GetCoveredRects() )
            bCovered = bCovered || ( At.x >= Rect._Position.x && At.x < Rect._Position.x + Rect._Size.x &&
                                     At.y >= Rect._Position.y && At.y < Rect._Position.y + Rect._Size.y );
        if ( !bCovered )
            Text = GetProvinceTooltip( PickProvince( At ) );
    }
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
