// The game screen's turn flow: the computer players, the phase display,
// banners and timer, the resolve button and end-of-turn check, the playback
// of a resolved phase and the season music.

#include "mapscreen/mapcontroller.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "adjudication/agreementconflictfinder.h"
#include "adjudication/match.h"
#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywords.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "gamecommands/commands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gameentry/settingsscreen.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gamemodel/province.h"
#include "gameworld/gameworld.h"
#include "gameworld/interfacesettings.h"
#include "graphics/camera.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "graphics/light.h"
#include "gui/button.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "mapscreen/avatarrow.h"
#include "gameentry/chatmemberoption.h"
#include "map3d/graphicalmap.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "map3d/maplightrig.h"
#include "mapscreen/preferencesdialog.h"
#include "markers/resolutiondirector.h"
#include "mapscreen/savefileoption.h"
#include "mapscreen/savingview.h"
#include "mapscreen/speaktooption.h"
#include "markers/currentorderrow.h"
#include "markers/markercontroller.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "panels/ingamepanels.h"
#include "panels/tutorial.h"
#include "system/clock.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/sound.h"
#include "system/systemconfig.h"
#include "turnflow/turnflow.h"

namespace
{
// Tracks of the season music per pair of phases.
const std::vector<const char*>& SeasonTracksOfPhase( int nPhase )
{
    static const std::vector<const char*> Spring = { "spring_hold.mp3", "spring_life.mp3", "spring_may.mp3",
                                                     "spring_seasonsoverture.mp3", "spring_seed.mp3",
                                                     "spring_ulvospringtune.mp3" };
    static const std::vector<const char*> Summer = { "summer_summervariation.mp3", "summer_swedishsummer.mp3" };
    static const std::vector<const char*> Finale = { "seasons_finale.mp3" };
    static const std::vector<const char*> Fall = { "fall_autumnsagapt1.mp3", "fall_autumnsagapt2.mp3",
                                                   "fall_autumnsagapt3.mp3", "fall_intro_darkertimes.mp3" };
    static const std::vector<const char*> Winter = { "winter_northwind.mp3", "winter_silence.mp3" };
    switch ( nPhase )
    {
    case TPalandryTime::SPRING:
    case TPalandryTime::SPRING_RESOLVE: return Spring;
    case TPalandryTime::SPRING_RETREAT:
    case TPalandryTime::SPRING_RETREAT_RESOLVE: return Summer;
    case TPalandryTime::FALL:
    case TPalandryTime::FALL_RESOLVE: return Finale;
    case TPalandryTime::FALL_RETREAT:
    case TPalandryTime::FALL_RETREAT_RESOLVE: return Fall;
    default: return Winter;
    }
}
} // namespace

void CMapController::CreateAIControllers()
{
    if ( !_pTurnFlow->RunsComputerPlayers( _pSession->IsHost() ) || ( _nKind == GAME_KIND_TUTORIAL && !_AIControllers.empty() ) )
        return;
    for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
        if ( pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetType() == PLAYERTYPE_COMPUTER )
            _AIControllers.push_back( std::make_unique<CAIController>( *_pAIHost, pParticipant ) );
    if ( _nKind == GAME_KIND_LOCAL )
        _bGameStarted = true;
}

void CMapController::NotifyAIControllers()
{
    _bRefreshRequested = true;
    for ( auto& pAI : _AIControllers )
        pAI->ReceiveProposals();
}

void CMapController::UpdatePhaseDisplay()
{
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    SetWindowText( _pHeadUpWindow, "YearDisplay", CString( Turn.GetYear() + GetMatch()->GetVisualStartYear() ) );
    SetWindowText( _pHeadUpWindow, "SeasonDisplay", Turn.GetShortSeasonName() );
}

void CMapController::UpdateResolveButton()
{
    CButton* pResolve = _pButtomWindow ? _pButtomWindow->GetButton( CString( "ResolveButton" ) ) : nullptr;
    TPlayer* pLocal = _pGameWorld->GetFirstLocalPlayer();
    if ( GetMatch()->IsReadyToResolve( pLocal ) )
    {
        if ( pResolve )
            pResolve->Disable();
        if ( _pWaitingDialog )
            for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
                if ( CButton* pFlag = _pWaitingDialog->GetButton( CString( "Flag" ) + pParticipant->GetNation()->GetName() ) )
                {
                    if ( GetMatch()->IsReadyToResolve( pParticipant->GetPlayer() ) )
                        pFlag->Enable();
                    else
                        pFlag->Disable();
                }
    }
    else if ( pResolve && pResolve->GetState() == CButton::STATE_DISABLED )
        pResolve->Enable();
}

// The end-of-year button has nothing to show in the first year.
void CMapController::UpdateYearButton()
{
    if ( !_pButtomWindow || !IsShown( _pButtomWindow ) )
        return;
    const bool bShow = GetMatch()->GetTurn().GetYear() != 0;
    if ( CButton* pYear = _pButtomWindow->GetButton( CString( "openeyr" ) ) )
    {
        if ( bShow )
            pYear->Show();
        else
            pYear->Hide();
    }
    if ( CTextBox* pLabel = _pButtomWindow->GetTextBox( CString( "openeyrLabel" ) ) )
    {
        if ( bShow )
            pLabel->Show();
        else
            pLabel->Hide();
    }
}

void CMapController::HidePhaseBanners()
{
    for ( CGraphicalObject* pBanner : { _pResolveBanner, _pRetreatBar, _pBuildBar, _pOrdersBar } )
        if ( pBanner )
            pBanner->Hide();
}

CTextBox* CMapController::GetShownPhaseCaption() const
{
    for ( CTextBox* pText : { _pOrdersText, _pResolveText, _pBuildText, _pRetreatText } )
        if ( pText && pText->GetSprite() && pText->GetSprite()->IsVisible() )
            return pText;
    return nullptr;
}

// The banner of a resolving phase stands while it plays back; an order
// phase is named by a caption over the bottom of the map for its first
// seconds only, so that the map stays free while the player gives orders.
void CMapController::UpdatePhaseBanners()
{
    for ( CFixedWindow* pWindow : { _pHeadUpWindow, _pButtomWindow } )
        if ( pWindow && !IsShown( pWindow ) )
            ShowWindow( pWindow, true );
    for ( CTextBox* pText : { _pResolveText, _pBuildText, _pRetreatText, _pOrdersText } )
        if ( pText )
            pText->Hide();
    HidePhaseBanners();
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    const double fNow = _pClock ? _pClock->GetTime() : 0.0;
    if ( Turn != _CaptionTurn || _fCaptionUntil < 0.0 )
    {
        _CaptionTurn = Turn;
        _fCaptionUntil = fNow + PHASE_CAPTION_SECONDS;
    }
    const bool bCaption = fNow < _fCaptionUntil;
    auto ShowCaption = []( CGraphicalObject* pBar, CTextBox* pText ) {
        if ( pBar )
            pBar->Show();
        if ( pText )
            pText->Show();
    };
    if ( Turn.IsResolutionPhase() )
    {
        ShowCaption( _pResolveBanner, _pResolveText );
        // The bar's buttons rest while the phase plays; the date stays.
        if ( _pButtomWindow && IsShown( _pButtomWindow ) )
            ShowWindow( _pButtomWindow, false );
    }
    else if ( !bCaption )
        return;
    else if ( Turn.IsRetreatPhase() )
        ShowCaption( _pRetreatBar, _pRetreatText );
    else if ( Turn.IsBuildPhase() )
        ShowCaption( _pBuildBar, _pBuildText );
    else if ( _nKind != GAME_KIND_TUTORIAL )
    {
        // A lesson names its phases in its own pages, and its marks point
        // at the bottom bar from where the caption would stand.
        ShowCaption( _pOrdersBar, _pOrdersText );
    }
}

// The Pause key stops the clock; in single player so does every menu the
// player opens over the map (the game menu and what it leads to), since
// nobody else's time runs on.
bool CMapController::IsPhaseClockStopped() const
{
    if ( _bPaused )
        return true;
    if ( _nKind != GAME_KIND_LOCAL )
        return false;
    for ( CFixedWindow* pWindow : { _pSaving->GetSaveWindow(), _pQuitDialog, GetWindow( CString( "PreferencesDialog" ) ) } )
        if ( pWindow && pWindow->IsShown() )
            return true;
    return _bMenuWindowOpen || _pSettingsWindow;
}

void CMapController::ResetPhaseTimer()
{
    _pTurnFlow->ResetPhaseClock( _pClock ? _pClock->GetTime() : 0.0 );
}

CString CMapController::FormatPhaseTime( int nSeconds )
{
    return CTurnFlow::FormatTime( nSeconds );
}

void CMapController::UpdatePhaseTimer()
{
    if ( !_pPhaseTimer )
        return;
    if ( !_pTurnFlow->HasPhaseClock() )
    {
        _pPhaseTimer->Hide();
        return;
    }
    const double fNow = _pClock ? _pClock->GetTime() : 0.0;
    const CTurnFlow::STick Tick =
        _pTurnFlow->Tick( fNow, _bPaused, !_bPaused && IsPhaseClockStopped(), _bAllPlayersHere,
                          GetMatch()->IsReadyToResolve( _pGameWorld->GetFirstLocalPlayer() ) );
    if ( Tick.bWarn )
        PlaySound( SOUND_TIMER_WARNING );
    if ( Tick.bEndTurn )
    {
        ShowWindow( _pEndOfTurnDialog, false );
        EndTurn();
    }
    const CString Text = FormatPhaseTime( Tick.nRemaining );
    if ( Text != _PhaseTimerText )
    {
        _PhaseTimerText = Text;
        _pPhaseTimer->SetText( Text );
    }
}

bool CMapController::UpdatePhaseChange()
{
    if ( !_pTurnFlow->TakePhaseStarted() )
        return false;
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    switch ( Turn.GetPhase() )
    {
    case TPalandryTime::SPRING:
        OnNewYear();
        PlaySound( SOUND_PHASE_SPRING );
        break;
    case TPalandryTime::SPRING_RETREAT:
    case TPalandryTime::FALL_RETREAT: PlaySound( SOUND_PHASE_RETREAT ); break;
    case TPalandryTime::FALL: PlaySound( SOUND_PHASE_FALL ); break;
    case TPalandryTime::BUILD: PlaySound( SOUND_PHASE_BUILD ); break;
    default: PlaySound( SOUND_PHASE_RESOLVE ); break;
    }
    ResetPhaseTimer();
    UpdatePhaseDisplay();
    // The row stands aside while a phase resolves and comes back after it.
    UpdateSpeakToRow();
    return true;
}

void CMapController::OnNewYear()
{
    if ( _pPanels )
        _pPanels->OnNewYear();
    if ( _pTurnFlow->SavesAtPhase( GetMatch()->GetTurn(), _pApplication &&
                                       _pApplication->GetGameSettings()->GetInterfaceSettings().GetAutoSave() ) )
        _pSaving->AutoSave();
}

// The playback of a resolved phase: a new resolution builds its playback,
// each frame runs it to the screen's clock, and once it has played out (or
// was skipped) the screen tells, once, that the player has seen it.
void CMapController::UpdatePlayback()
{
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    const double fNow = _pClock ? _pClock->GetTime() : 0.0;
    if ( !Turn.IsResolutionPhase() || !_pGameWorld->IsResolutionPending() )
    {
        // The game went on before this playback ran out: it ends now, and
        // the board's markers come back.
        if ( _pMarkers && _pMarkers->IsPlaying() )
        {
            ShowWindow( _pDoneWithResolveDialog, false );
            // The playback moved only the camera: the player's view returns.
            _MapCamera.GiveCamera();
        }
        if ( _pMarkers )
            _pMarkers->UpdatePlayback( fNow, true );
        RestAvatars();
        return;
    }
    if ( _pTurnFlow->TakeResolutionReady() )
    {
        // A new resolution: its playback starts.
        ResolveStep();
    }
    // Without a clock the playback could never run out: it ends at once.
    if ( _pMarkers && !_pMarkers->UpdatePlayback( fNow, _bSkipRequested || !_pClock ) )
        return;
    ShowWindow( _pDoneWithResolveDialog, false );
    RestAvatars();
    if ( _pTurnFlow->TakeResolutionWatched() )
    {
        _MapCamera.GiveCamera();
        PostResolveDone();
    }
}

void CMapController::ResolveStep()
{
    const double fNow = _pClock ? _pClock->GetTime() : 0.0;
    _pTurnFlow->OnPlaybackStarted();
    _bSkipRequested = false;
    NotifyAIControllers();
    HideAvatars();
    // Every nation is ready: nobody is waited for any more.
    ShowWindow( _pWaitingDialog, false );
    // With the immediate turn resolver (never in a tutorial) every order
    // shows at once and the player dismisses them.
    const bool bImmediate = _nKind != GAME_KIND_TUTORIAL && _pApplication &&
                            _pApplication->GetGameSettings()->GetInterfaceSettings().GetImmidiateTurnResolver();
    if ( bImmediate )
        ShowWindow( _pDoneWithResolveDialog, true );
    if ( _pMarkers )
    {
        _pMarkers->StartPlayback( fNow, bImmediate );
        if ( CResolutionDirector* pPlayback = _pMarkers->GetPlayback() )
        {
            pPlayback->SetReactionSink( [this]( const TReactionTable& Reactions ) { ShowReactions( Reactions ); } );
            pPlayback->SetCameraSink( [this]( const std::vector<TProvince*>& Provinces ) { PlaceCameraOn( Provinces ); } );
        }
    }
}

void CMapController::SkipPlayback()
{
    _bSkipRequested = true;
    ShowWindow( _pDoneWithResolveDialog, false );
}

TPlayer* CMapController::GetTurnPlayer() const
{
    TPlayer* pPlayer = _pGameWorld->GetFirstLocalPlayer();
    if ( pPlayer && pPlayer != TPlayer::Null() )
        return pPlayer;
    if ( _nKind == GAME_KIND_SANDBOX && !GetMatch()->GetParticipants().empty() )
        return GetMatch()->GetParticipants().front()->GetPlayer();
    MORVANE_ASSERT( false );
    return nullptr;
}

void CMapController::EndTurn()
{
    SetSpeakToNations( CNationSet() );
    TPlayer* pPlayer = nullptr;
    if ( _nKind != GAME_KIND_SANDBOX && _nKind != GAME_KIND_TUTORIAL )
    {
        pPlayer = GetTurnPlayer();
        MORVANE_ASSERT( pPlayer );
        if ( !pPlayer )
            return;
        // The last participant to end its turn does not wait: the turn
        // resolves at once.
        if ( !_pTurnFlow->AreAllOtherParticipantsReady( pPlayer ) )
            ShowWindow( _pWaitingDialog, true );
    }
    for ( TPlayer* pEnding : _pTurnFlow->PlayersEndingTurnHere( pPlayer ) )
        _pSession->PostOrder( new CSetResolveReadiness( pEnding->GetName(), true ) );
}

void CMapController::PostResolveDone()
{
    TPlayer* pPlayer = nullptr;
    if ( _nKind != GAME_KIND_SANDBOX && _nKind != GAME_KIND_TUTORIAL )
    {
        pPlayer = GetTurnPlayer();
        MORVANE_ASSERT( pPlayer );
        if ( !pPlayer )
            return;
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Posting resolve done." << std::endl;
    }
    for ( TPlayer* pDone : _pTurnFlow->PlayersEndingTurnHere( pPlayer ) )
        _pSession->PostOrder( new CSetResolveDone( pDone->GetName(), true ) );
}

// Runs once per played turn: when the game has left the resolution phase
// whose playback was shown.
void CMapController::UpdateAfterTurn()
{
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    if ( !_pTurnFlow->TakeTurnBegun( Turn ) )
        return;
    ++_nAfterTurnCount;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Turn " << Turn.GetYear() << "/" << Turn.GetPhase() << " begins." << std::endl;
    ShowWindow( _pWaitingDialog, false );
    if ( GetMatch()->TestVictoryCondition() )
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The game is decided." << std::endl;
}

void CMapController::UpdateMusic( bool bPhaseChanged )
{
    CMusic* pMusic = GetMusic();
    if ( !pMusic )
        return;
    if ( !bPhaseChanged && pMusic->IsPlaying() )
        return;
    const int nPhase = GetMatch()->GetTurn().GetPhase();
    const std::vector<const char*>& Tracks = SeasonTracksOfPhase( nPhase );
    CString Name;
    int nTries = 0;
    do
    {
        Name = CString( "music\\" ) + CString( Tracks[size_t( std::rand() ) % Tracks.size()] );
    } while ( Tracks.size() > 1 && Name == _LastTrack && ++nTries < 32 );
    _LastTrack = Name;
    pMusic->Stop();
    pMusic->PlayFile( Name );
}

void CMapController::OnResolveButton()
{
    if ( GetMatch()->IsReadyToResolve( _pGameWorld->GetFirstLocalPlayer() ) )
        return;
    PlaySound( SOUND_RESOLVE_BUTTON );
    const bool bConfirm = _pApplication && _pApplication->GetGameSettings()->GetInterfaceSettings().GetConfirmEndOfTurnDialog();
    if ( !PrepareEndOfTurn() && !bConfirm )
    {
        ShowWindow( _pEndOfTurnDialog, false );
        EndTurn();
    }
}

bool CMapController::PrepareEndOfTurn()
{
    const bool bConfirm = _pApplication && _pApplication->GetGameSettings()->GetInterfaceSettings().GetConfirmEndOfTurnDialog();
    const CTurnFlow::SEndOfTurnCheck Check = _pTurnFlow->CheckEndOfTurn( _pGameWorld->GetFirstLocalNation(), bConfirm );
    if ( Check.bShow )
    {
        CTextBox* pText = _pEndOfTurnDialog ? _pEndOfTurnDialog->GetTextBox( CString( "Text" ) ) : nullptr;
        MORVANE_ASSERT( pText );
        if ( pText )
            pText->SetText( Check.Text );
        if ( _pEndOfTurnDialog )
        {
            ShowWindow( _pEndOfTurnDialog, true );
            _pEndOfTurnDialog->BringToFront();
        }
    }
    return Check.bHold;
}

void CMapController::ConfirmEndOfTurn()
{
    ShowWindow( _pEndOfTurnDialog, false );
    EndTurn();
}

void CMapController::CancelEndOfTurn()
{
    PlaySound( SOUND_WINDOW_CLOSE );
    ShowWindow( _pEndOfTurnDialog, false );
}
