// The bars over and under the map, the phase banners and the phase timer.

#include "mapscreen/buttonbarview.h"

#include "markers/markercontroller.h"

#include "adjudication/match.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gameworld/gameworld.h"
#include "gameworld/gameworldevents.h"
#include "gameworld/interfacesettings.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "gui/button.h"
#include "gui/buttonstandard.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/textbox.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/orderswindowview.h"
#include "mapscreen/turndialogsview.h"
#include "system/clock.h"
#include "turnflow/turnflow.h"

// Keeps the bars, phase banners, captions and phase timer of the game screen in step with the
// match. The Build methods create the widgets and Close forgets them; in between, the Update
// methods read the match afresh and change what is shown. Phase news arrives at OnPhaseStarted,
// which sets the caption deadline _fCaptionUntil and calls ShowPhase; Update later lets that
// deadline run out and hides the captions. The player's click on the resolve button and the
// running out of the phase clock both lead to _Host.EndTurn().
CButtonBarView::CButtonBarView( CGameScreenHost& Host, CTurnDialogsView& TurnDialogs, CGameMenuView& GameMenu,
                                COrdersWindowView& Orders )
    : CGameScreenView( Host ), _TurnDialogs( TurnDialogs ), _GameMenu( GameMenu ), _Orders( Orders )
{
    // Both handlers capture this, so they must be taken back before the view is gone; the
    // destructor does that.
    _GameMenu.SetOnMenuShown( [ this ]( bool bOpen ) { FollowToggle( "sandboxwindowtogglebutton", bOpen ); } );
    _Orders.SetOnWindowToggled( [ this ]( bool bOpen ) { FollowToggle( "orderwindowtogglebutton", bOpen ); } );
    _Host.GetWorldEvents().Subscribe( this );
}

CButtonBarView::~CButtonBarView()
{
    // The host, the menu view and the orders view are used here, so they have to outlive this
    // view.
    _Host.GetWorldEvents().Unsubscribe( this );
    _GameMenu.SetOnMenuShown( nullptr );
    _Orders.SetOnWindowToggled( nullptr );
}

// A toggle button is disabled while its window is open and enabled again when it closes. Without a
// bottom bar, or without a button of that name, the call does nothing.
void CButtonBarView::FollowToggle( const char* pButton, bool bOpen )
{
    if ( CButton* pToggle = _ButtomWindow ? _ButtomWindow->GetButton( CString( pButton ) ) : nullptr )
    {
        if ( bOpen )
            pToggle->Disable();
        else
            pToggle->Enable();
    }
}

CPoint CButtonBarView::Place( const char* pPoint ) const
{
    // The layout turns a named point into a position for the current screen size. Without a layout
    // the result is a default CPoint, if the assertion lets the code go on.
    CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( INGAME_LAYOUT ) );
    MORVANE_ASSERT( pLayout );
    return pLayout ? pLayout->Place( CString( pPoint ), _pGraphics->GetScreenSize() ) : CPoint();
}

void CButtonBarView::BuildBanners()
{
    _pResolveBanner = _Host.MakeSprite( CString( "ResolveBanner" ) );
    _pRetreatBar = _Host.MakeSprite( CString( "RetreatBar" ) );
    _pBuildBar = _Host.MakeSprite( CString( "BuildBar" ) );
    _pOrdersBar = _Host.MakeSprite( CString( "OrdersBar" ) );
    // Where the banners stand comes from the layout of the screen alone.
    if ( _pResolveBanner )
        _pResolveBanner->SetPosition( Place( "ResolveBanner" ) );
    // The three bars share one point, so no two of them should be visible together; ShowPhase
    // hides them all before it shows one.
    for ( CGraphicalObject* pBar : { _pRetreatBar, _pBuildBar, _pOrdersBar } )
        if ( pBar )
            pBar->SetPosition( Place( "PhaseBar" ) );
    HidePhaseBanners();
}

void CButtonBarView::BuildHeadUpWindow()
{
    _HeadUpWindow.Open( _Host, CString( "HeadUpWindow" ), 4 );
    _HeadUpWindow.Show( true );
}

void CButtonBarView::BuildButtomWindow()
{
    _ButtomWindow.Open( _Host, CString( "ButtomWindow" ), 4 );
    // The toggle buttons call the other views directly. Their new state comes back through the
    // handlers set in the constructor, not from the click itself.
    _ButtomWindow.Wire( "ResolveButton", this, &CButtonBarView::OnResolveButton );
    _ButtomWindow.Wire( "sandboxwindowtogglebutton", &_GameMenu, &CGameMenuView::ToggleMenuWindow );
    _ButtomWindow.Wire( "orderwindowtogglebutton", &_Orders, &COrdersWindowView::ToggleOrdersWindow );
    _ButtomWindow.Wire( "openeyr", &_TurnDialogs, &CTurnDialogsView::ToggleEndOfYearDialog );
    _ButtomWindow.Show( true );
    // The date stands on the bar.
    if ( _HeadUpWindow )
        _HeadUpWindow->BringToFront();
}

void CButtonBarView::BuildTexts()
{
    auto MakeText = [this]( const char* pType, const char* pKey ) {
        CTextBox* pText = _pGui->CreateTextBox( CString( pType ) );
        pText->SetText( CString( CONTEXT ).Localise( CString( pKey ) ) );
        return pText;
    };
    _pResolveText = MakeText( "ResolveText", "Resolving" );
    _pBuildText = MakeText( "BuildText", "Build Phase" );
    _pRetreatText = MakeText( "RetreatText", "Retreat Phase" );
    _pOrdersText = MakeText( "OrdersText", "Orders Phase" );

    // The flag of the local nation.
    if ( TNation* pNation = _pGameWorld->GetFirstLocalNation(); pNation && pNation != TNation::Null() )
    {
        // The button type is put together from "Flag" and the nation's name, so each nation that
        // can be played locally needs a type of that name.
        CButton* pFlag = _pGui->CreateButton( CString( "Flag" ) + pNation->GetName() );
        const CPoint At = Place( "Flag" );
        // The position is narrowed to 16 bits, so the layout's point must lie within -32768 to
        // 32767.
        pFlag->SetPosition( CShortPair( int16_t( At.x ), int16_t( At.y ) ) );
        pFlag->Show();
    }

    _pPauseText = MakeText( "PauseText", "Paused" );
    _pPauseText->Hide();
    _pPhaseTimer = _pGui->CreateTextBox( CString( "PhaseTimer" ) );
    // A placeholder that stands until UpdatePhaseTimer writes the first remaining time.
    _pPhaseTimer->SetText( CString( "xx:yy" ) );
    _pPhaseTimer->Show();
}

void CButtonBarView::Close()
{
    // The banners are hidden through their pointers, so this has to come before those are cleared
    // below.
    HidePhaseBanners();
    _HeadUpWindow.Close();
    _ButtomWindow.Close();
    // The texts and pictures go with the screen's GUI.
    _pResolveText = _pRetreatText = _pBuildText = _pOrdersText = _pPauseText = _pPhaseTimer = nullptr;
    _pResolveBanner = _pRetreatBar = _pBuildBar = _pOrdersBar = nullptr;
}

void CButtonBarView::Update()
{
    UpdateResolveButton();
    // A negative deadline means that no caption is waiting to go. Without a clock the time counts
    // as 0.0, here as in OnPhaseStarted.
    if ( _fCaptionUntil >= 0.0 && ( _pClock ? _pClock->GetTime() : 0.0 ) >= _fCaptionUntil )
    {
        // Clearing the deadline makes the hiding happen once, and keeps a later ShowPhase in the
        // same phase from bringing the caption back.
        _fCaptionUntil = -1.0;
        HideCaptions();
    }
}

void CButtonBarView::UpdatePhaseDisplay()
{
    const TPalandryTime& Turn = _pGameWorld->GetMatch()->GetTurn();
    // The match counts its years from 0: with a visual start year of 1901, turn year 2 is shown as
    // 1903.
    SetWindowText( _HeadUpWindow.Get(), "YearDisplay", CString( Turn.GetYear() + _pGameWorld->GetMatch()->GetVisualStartYear() ) );
    SetWindowText( _HeadUpWindow.Get(), "SeasonDisplay", Turn.GetShortSeasonName() );
}

void CButtonBarView::UpdateResolveButton()
{
    // The button is disabled once the local player is ready. It is enabled only out of the
    // disabled state, so repeated updates leave a button in another state alone.
    const Match* pMatch = _pGameWorld->GetMatch();
    CButton* pResolve = _ButtomWindow ? _ButtomWindow->GetButton( CString( "ResolveButton" ) ) : nullptr;
    if ( pMatch->IsReadyToResolve( _pGameWorld->GetFirstLocalPlayer() ) )
    {
        if ( pResolve )
            pResolve->Disable();
    }
    else if ( pResolve && pResolve->GetState() == CButton::STATE_DISABLED )
        pResolve->Enable();
}

// The end-of-year button has nothing to show in the first year (the bar
// shows every button of its own when it is shown).
void CButtonBarView::UpdateYearButton()
{
    if ( !_ButtomWindow || !_ButtomWindow.IsShown() )
        return;
    const bool bShow = _pGameWorld->GetMatch()->GetTurn().GetYear() != 0;
    if ( CButton* pYear = _ButtomWindow->GetButton( CString( "openeyr" ) ) )
    {
        if ( bShow )
            pYear->Show();
        else
            pYear->Hide();
    }
    if ( CTextBox* pLabel = _ButtomWindow->GetTextBox( CString( "openeyrLabel" ) ) )
    {
        if ( bShow )
            pLabel->Show();
        else
            pLabel->Hide();
    }
}

void CButtonBarView::AddBarRects( std::vector<CRect16>& Rects ) const
{
    // Rectangles are added to those already in the list. A banner is added whenever it exists,
    // with no test here of whether it is visible.
    if ( _ButtomWindow )
        _ButtomWindow->AddCoveredRects( Rects );
    for ( const CGraphicalObject* pBanner : { _pResolveBanner, _pRetreatBar, _pBuildBar, _pOrdersBar } )
        if ( pBanner )
            Rects.push_back( CGuiObject::SpriteRect( *pBanner ) );
}

void CButtonBarView::HidePhaseBanners()
{
    for ( CGraphicalObject* pBanner : { _pResolveBanner, _pRetreatBar, _pBuildBar, _pOrdersBar } )
        if ( pBanner )
            pBanner->Hide();
}

void CButtonBarView::HideCaptions()
{
    for ( CTextBox* pText : { _pResolveText, _pBuildText, _pRetreatText, _pOrdersText } )
        if ( pText )
            pText->Hide();
    HidePhaseBanners();
}

CTextBox* CButtonBarView::GetShownPhaseCaption() const
{
    // ShowPhase shows at most one caption, so the order of the search matters little. The pause
    // text does not count, and null means that no caption is visible.
    for ( CTextBox* pText : { _pOrdersText, _pResolveText, _pBuildText, _pRetreatText } )
        if ( pText && pText->GetSprite() && pText->GetSprite()->IsVisible() )
            return pText;
    return nullptr;
}

// The banner of a resolving phase stands while it plays back; an order
// phase is named by a caption over the bottom of the map for its first
// seconds only, so that the map stays free while the player gives orders.
void CButtonBarView::ShowPhase()
{
    const TPalandryTime& Turn = _pGameWorld->GetMatch()->GetTurn();
    // The bar's buttons rest while a phase plays; the date stays.
    if ( _HeadUpWindow && !_HeadUpWindow.IsShown() )
        _HeadUpWindow.Show( true );
    // The bar should be shown exactly when no phase resolves, so equal values mean it is in the
    // wrong state: shown and resolving gives Show( false ), hidden and not resolving gives Show(
    // true ).
    if ( _ButtomWindow && _ButtomWindow.IsShown() == Turn.IsResolutionPhase() )
        _ButtomWindow.Show( !Turn.IsResolutionPhase() );
    HideCaptions();
    auto ShowCaption = []( CGraphicalObject* pBar, CTextBox* pText ) {
        if ( pBar )
            pBar->Show();
        if ( pText )
            pText->Show();
    };
    // The resolving banner does not depend on the deadline, which OnPhaseStarted sets to -1.0 for
    // such a phase, so Update does not take it down.
    if ( Turn.IsResolutionPhase() )
        ShowCaption( _pResolveBanner, _pResolveText );
    else if ( _fCaptionUntil >= 0.0 )
    {
        if ( Turn.IsRetreatPhase() )
            ShowCaption( _pRetreatBar, _pRetreatText );
        else if ( Turn.IsBuildPhase() )
            ShowCaption( _pBuildBar, _pBuildText );
        else if ( _nKind != GAME_WORLD_TUTORIAL )
        {
            // A lesson names its phases in its own pages, and its marks
            // point at the bottom bar from where the caption would stand.
            ShowCaption( _pOrdersBar, _pOrdersText );
        }
    }
    // This must follow the showing of the bar above, which shows every button and would bring back
    // the year button in the first year.
    UpdateYearButton();
}

// The phase shown is the one the game stands in when the news is heard (the
// news may tell of a phase already passed); only an order phase's caption
// goes after its seconds.
void CButtonBarView::OnPhaseStarted( const TPalandryTime& )
{
    const bool bResolving = _pGameWorld->GetMatch()->GetTurn().IsResolutionPhase();
    // The deadline has to be set before ShowPhase, which reads it. A phase heard of at 100.0 keeps
    // its caption until 100.0 + PHASE_CAPTION_SECONDS.
    _fCaptionUntil = bResolving ? -1.0 : ( _pClock ? _pClock->GetTime() : 0.0 ) + PHASE_CAPTION_SECONDS;
    ShowPhase();
}

CString CButtonBarView::FormatPhaseTime( int nSeconds )
{
    return CTurnFlow::FormatTime( nSeconds );
}

void CButtonBarView::UpdatePhaseTimer( bool bPaused, bool bMenuStops, bool bAllPlayersHere )
{
    if ( !_pPhaseTimer )
        return;
    CTurnFlow* pTurnFlow = _Host.GetTurnFlow();
    // Without a phase clock the method stops here, so neither the time nor an empty phase ends the
    // turn from this place.
    if ( !pTurnFlow->HasPhaseClock() )
    {
        _pPhaseTimer->Hide();
        return;
    }
    const double fNow = _pClock ? _pClock->GetTime() : 0.0;
    const CTurnFlow::STick Tick = pTurnFlow->Tick( fNow, bPaused, bMenuStops, bAllPlayersHere,
                                                   _pGameWorld->GetMatch()->IsReadyToResolve( _pGameWorld->GetFirstLocalPlayer() ) );
    if ( Tick.bWarn )
        PlaySound( SOUND_TIMER_WARNING );
    // Time is up, or a retreat phase leaves the player nothing to do: the
    // turn ends for the player.
    const CMarkerController* pMarkers = _Host.GetMarkers();
    // When the tick already ends the turn, TakeEmptyPhaseEnd is not asked, and EndTurn is called
    // once at most. No marker controller counts as no markers playing.
    if ( Tick.bEndTurn ||
         pTurnFlow->TakeEmptyPhaseEnd( _pGameWorld->GetFirstLocalNation(), pMarkers && pMarkers->IsPlaying(), bPaused,
                                       bAllPlayersHere,
                                       _pGameWorld->GetMatch()->IsReadyToResolve( _pGameWorld->GetFirstLocalPlayer() ) ) )
    {
        _TurnDialogs.HideEndOfTurnDialog();
        _Host.EndTurn();
    }
    const CString Text = FormatPhaseTime( Tick.nRemaining );
    // The text box is touched only when the formatted time changes, not at every call.
    if ( Text != _PhaseTimerText )
    {
        _PhaseTimerText = Text;
        _pPhaseTimer->SetText( Text );
    }
}

void CButtonBarView::ShowPaused( bool bPaused )
{
    if ( !_pPauseText )
        return;
    if ( bPaused )
        _pPauseText->Show();
    else
        _pPauseText->Hide();
}

void CButtonBarView::OnResolveButton()
{
    // A click that comes before UpdateResolveButton has disabled the button is ignored for a
    // player who is already ready.
    if ( _pGameWorld->GetMatch()->IsReadyToResolve( _pGameWorld->GetFirstLocalPlayer() ) )
        return;
    PlaySound( SOUND_RESOLVE_BUTTON );
    const CInterfaceSettings* pPreferences = _Host.GetPlayerPreferences();
    const bool bConfirm = pPreferences && pPreferences->GetConfirmEndOfTurnDialog();
    // PrepareEndOfTurn stands first so that it runs even when the player wants to confirm; the
    // other way round, && would skip it. The turn ends at once only if it returns false and no
    // confirmation is wanted.
    if ( !_TurnDialogs.PrepareEndOfTurn() && !bConfirm )
    {
        _TurnDialogs.HideEndOfTurnDialog();
        _Host.EndTurn();
    }
}
