/*
 * Draws a conversation as a panel with a strip of nation flags, and turns a click on it into a
 * selection. CConversationFlags lays out the flag sprites on a background, which
 * CGraphicalConversation hangs under its own panel. A panel for one nation gets an order icon;
 * otherwise, given a world, it gets draft, suggestion and confirmed markers that are handed to the
 * GUI. Update calls the select callback when the left button is let go, Close hides the sprites
 * and closes the markers, and the destructors delete the sprites.
 */
#include "panels/graphicalconversation.h"

#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"

#include "gameworld/gameworld.h"
#include "gamemodel/nation.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "map3d/graphicalmap.h"
#include "markers/draggableitem.h"
#include "negotiation/conversation.h"
#include "gamemodel/palandrytime.h"
#include "system/inputdevice.h"

CConversationFlags::CConversationFlags( const CNationSet& Nations, CGraphics* pGraphics, const TNation* pLocalNation )
    : _pGraphics( pGraphics )
{
    if ( !pGraphics )
        return;
    _pBackground = pGraphics->CreateObject( CString( "IconBackground" ), nullptr, false );
    if ( _pBackground )
        _pBackground->Show();
    // The local nation is left out of the strip, except when it is the conversation's sole member,
    // whose strip would otherwise be empty.
    const bool bAlone = Nations.GetSize() == 1;
    for ( const auto& Ref : Nations.GetNations() )
    {
        TNation* pNation = Ref.Get();
        if ( !pNation || ( pNation == pLocalNation && !bAlone ) )
            continue;
        // The names are gathered first because FlagOffset needs the final count before the first
        // flag is placed.
        _Names.push_back( CString( "SmallFlag" ) + pNation->GetName() );
    }
    const SSize16 Background = _pBackground ? _pBackground->GetSize() : SSize16();
    for ( int i = 0; i < int( _Names.size() ); ++i )
    {
        CGraphicalObject* pFlag = pGraphics->CreateObject( _Names[i], nullptr, false );
        if ( !pFlag )
            continue;
        const SSize16 Size = pFlag->GetSize();
        // A sprite without width or height is dropped. Its index is still used up, so the flags
        // after it keep their places.
        if ( Size.nWidth == 0 || Size.nHeight == 0 )
        {
            pFlag->Hide();
            pGraphics->DeleteObject( pFlag );
            continue;
        }
        HangUnder( pGraphics, pFlag, _pBackground,
                   FlagOffset( i, int( _Names.size() ), Background.nWidth, Background.nHeight, Size.nWidth, Size.nHeight ) );
        pFlag->Show();
        pFlag->SetFrame( 1 );
        _Flags.push_back( pFlag );
    }
}

CConversationFlags::~CConversationFlags()
{
    if ( !_pGraphics )
        return;
    for ( CGraphicalObject* pFlag : _Flags )
        _pGraphics->DeleteObject( pFlag );
    if ( _pBackground )
        _pGraphics->DeleteObject( _pBackground );
}

CPoint CConversationFlags::FlagOffset( int i, int nFlags, int nBackgroundWidth, int nBackgroundHeight, int nFlagWidth,
                                       int nFlagHeight )
{
    // Flags fill a column of R rows from the highest y back to 0, then start the next column. On a
    // 60 x 40 background with 20 x 12 flags, R is 40 / 12 = 3; five flags give K = 5 / 3 + 1 = 2
    // and a step of 40. Flag 0 lands at (0, 24) and flag 4 at (40, 12). A flag of zero height, or
    // one taller than the background, makes R 1, which keeps the later divisions valid.
    const int R = nFlagHeight > 0 ? std::max( 1, nBackgroundHeight / nFlagHeight ) : 1;
    const int K = nFlags / R + 1;
    const int nStep = K > 1 ? ( nBackgroundWidth - nFlagWidth ) / ( K - 1 ) : 0;
    const int nColumn = i / R;
    const int nRow = R - 1 - ( i % R );
    return CPoint( nColumn * nStep, nRow * nFlagHeight );
}

void CConversationFlags::SetPosition( int16_t x, int16_t y )
{
    // The strip is placed under the parent that AttachTo stored, so AttachTo comes before this.
    if ( _pBackground )
        HangUnder( nullptr, _pBackground, _pParent, CPoint( x, y ) );
}

void CConversationFlags::AttachTo( CGraphicalObject* pParent )
{
    _pParent = pParent;
    if ( _pBackground && _pGraphics )
        _pGraphics->SetParent( _pBackground, pParent );
}

void CConversationFlags::Hide()
{
    for ( CGraphicalObject* pFlag : _Flags )
        pFlag->Hide();
    if ( _pBackground )
        _pBackground->Hide();
}

// pConversation, pOwner and pGraphics must not be null; pWorld and pMap may be. _Flags is built
// from _Nations, so the class must declare _Nations first.
CGraphicalConversation::CGraphicalConversation( int16_t x, int16_t y, CConversation* pConversation, CGui* pOwner,
                                                CGraphics* pGraphics, CGameWorld* pWorld, CGraphicalMap* pMap,
                                                TSelect Select, TIsDragging IsDragging, CDragController* pController,
                                                TFirstPanelActive FirstPanelActive )
    : CGuiObject( pOwner ), _pGraphics( pGraphics ), _pWorld( pWorld ), _pConversation( pConversation ),
      _Nations( pConversation->GetNations() ), _Flags( _Nations, pGraphics, pWorld ? pWorld->GetFirstLocalNation() : nullptr ),
      _Select( std::move( Select ) ), _IsDragging( std::move( IsDragging ) ), _pController( pController ),
      _FirstPanelActive( std::move( FirstPanelActive ) )
{
    _pBackground = pGraphics->CreateObject( CString( "ConversationPanel" ), nullptr, false );
    if ( !_pBackground )
        return;
    _pBackground->Show();
    _pBackground->SetPosition( CPoint( x, y ) );
    pGraphics->RegisterWidget( _pBackground, this );
    _Flags.AttachTo( _pBackground );
    CPoint Offset;
    if ( CLayout* pLayout = pOwner->GetTypeOf<CLayout>( CString( "NegotiationPanelLayout" ) ) )
        if ( CPositionType* pPosition = pLayout->GetPosition( CString( "FlagsOffset" ) ) )
            Offset = pPosition->GetPosition();
    _Flags.SetPosition( int16_t( Offset.x ), int16_t( Offset.y - 46 ) );
    if ( pMap && pWorld )
        _pBackground->SetColor(
            pMap->GetContextColor( CDimension( pWorld->GetTurn(), CStage( CStage::TRUTH, nullptr ), _Nations ) ), true );
    if ( _Nations.GetSize() == 1 )
    {
        _pOrderIcon = pGraphics->CreateObject( CString( "OrderPanelIcon" ), nullptr, false );
        if ( _pOrderIcon )
        {
            const SSize16 Panel = _pBackground->GetSize();
            const SSize16 Icon = _pOrderIcon->GetSize();
            // The right edges line up and the icon's height is taken off y: a 30 x 24 icon on a
            // panel 200 wide is placed at (170, -24).
            HangUnder( pGraphics, _pOrderIcon, _pBackground, CPoint( Panel.nWidth - Icon.nWidth, -Icon.nHeight ) );
            _pOrderIcon->Show();
        }
        return;
    }
    if ( !pWorld )
        return;
    const TPalandryTime Turn = pWorld->GetTurn();
    TNation* pLocal = pWorld->GetFirstLocalNation();
    // The draft stage is tied to the local nation; the other two stages carry no nation.
    const struct
    {
        CDealMarkerBase* pMarker;
        CStage Stage;
    } Made[] = { { new CDraftMarker( pOwner, this ), CStage( CStage::DRAFT, pLocal ) },
                 { new CSuggestionMarker( pOwner, this ), CStage( CStage::SUGGESTION, nullptr ) },
                 { new CDealMarker( pOwner, this ), CStage( CStage::CONFIRMED, nullptr ) } };
    for ( int i = 0; i < 3; ++i )
    {
        CDealMarkerBase* pMarker = Made[i].pMarker;
        pMarker->Attach( pGraphics, pWorld, pMap, _pController, CDimension( Turn, Made[i].Stage, _Nations ) );
        pMarker->AttachToPanel( _pBackground );
        pMarker->Show();
        // The marker is handed to the GUI here; _Markers holds references in the order draft,
        // suggestion, deal, which Close uses to reach them.
        pOwner->AddObject( pMarker );
        _Markers[i].Reset( pMarker );
    }
}

CGraphicalConversation::~CGraphicalConversation()
{
    if ( _pBackground )
    {
        _pGraphics->UnregisterWidget( _pBackground, this );
        // The strip hangs under the background: it goes first.
        _Flags.AttachTo( nullptr );
    }
    if ( _pOrderIcon )
        _pGraphics->DeleteObject( _pOrderIcon );
    // _Flags deletes its own sprites after this body, when the panel background is already gone,
    // which is why it was detached above.
    if ( _pBackground )
        _pGraphics->DeleteObject( _pBackground );
}

CString CGraphicalConversation::GetTooltipText() const
{
    const char* const CONTEXT = "panels\\graphicalconversation.cpp";
    if ( _Nations.GetSize() < 2 )
        return CString( CONTEXT ).Localise( CString( "Your own orders and statements." ) ).GetText( GetScreenLanguage() );
    CNationSet Others;
    TNation* pLocal = _pWorld ? _pWorld->GetFirstLocalNation() : nullptr;
    for ( const CNationRef& Ref : _Nations.GetNations() )
        if ( Ref.Get() && Ref.Get() != pLocal )
            Others.Add( Ref.Get() );
    CInternationalizedText Text =
        CString( CONTEXT ).Localise( CString( "Your talks with $nations$. Click to speak to them." ) );
    Text.SetTextArgument( CString( "nations" ), Others.GetPhrase() );
    return Text.GetText( GetScreenLanguage() );
}

// _nState is 1 while the left button is held and 2 once no button is down. The step from 1 to 2 on
// release is what selects; if the panel is not activated at that moment, the state is cleared
// first and nothing is selected. During a drag the state is left as it was.
void CGraphicalConversation::Update( CInputDevice& Mouse )
{
    if ( _IsDragging && _IsDragging() )
        return;
    if ( !IsActivated() )
        _nState = 0;
    if ( !Mouse.IsLeftButtonDown() && _nState == 1 )
    {
        _nState = 2;
        // Members are still used after this call, so the callback must not delete the panel.
        if ( _Select )
            _Select( _Nations );
    }
    if ( Mouse.IsLeftButtonDown() )
        _nState = 1;
    else if ( !Mouse.IsRightButtonDown() && !Mouse.IsMiddleButtonDown() )
        _nState = 2;
}

void CGraphicalConversation::Close()
{
    CGuiObject::Close();
    for ( CWidgetRef<CDealMarkerBase>& Ref : _Markers )
        if ( CDealMarkerBase* pMarker = Ref.Get() )
        {
            // A marker being dragged is let go first, so the controller is not left pointing at a
            // closed one.
            if ( _pController && _pController->GetDraggedItem() == pMarker )
                _pController->SetDraggedItem( nullptr );
            pMarker->Close();
        }
    if ( _pBackground )
        _pBackground->Hide();
    if ( _pOrderIcon )
        _pOrderIcon->Hide();
    _Flags.Hide();
}
