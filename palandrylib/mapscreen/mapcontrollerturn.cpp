// The game screen's turn flow: the computer players, the phase display,
// banners and timer, the resolve button and end-of-turn check, the playback
// of a resolved phase and the season music.

#include "mapscreen/mapcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "adjudication/agreementconflictfinder.h"
#include "adjudication/endofturnwarning.h"
#include "adjudication/match.h"
#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "client/clientapplication.h"
#include "client/gamesettings.h"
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
#include "mapscreen/chatmemberoption.h"
#include "mapscreen/graphicalmap.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "mapscreen/maplightrig.h"
#include "mapscreen/preferencesdialog.h"
#include "mapscreen/resolutiondirector.h"
#include "mapscreen/savefileoption.h"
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
    switch ( nPhase / 2 )
    {
    case 0: return Spring;
    case 1: return Summer;
    case 2: return Finale;
    case 3: return Fall;
    default: return Winter;
    }
}

// Whether this machine runs the computer players: the host of a network
// game, or the one machine of a local game or a lesson (whose other nations
// play too).
bool RunsComputerPlayers( const CSession& Session, int nKind )
{
    return Session.IsHost() || nKind == GAME_KIND_LOCAL || nKind == GAME_KIND_TUTORIAL;
}

// In the sandbox and in a lesson this machine ends the turn for the
// computer players; in a lesson also for its player, whose turn it is.
bool EndsTurnAlone( const TParticipant& Participant, int nKind )
{
    return Participant.GetPlayer()->GetType() == CMapController::PLAYER_TYPE_COMPUTER ||
           ( nKind == GAME_KIND_TUTORIAL && Participant.IsLocalPlayer() );
}
} // namespace

void CMapController::CreateAIControllers()
{
    if ( !RunsComputerPlayers( *_pSession, _nKind ) || ( _nKind == GAME_KIND_TUTORIAL && !_AIControllers.empty() ) )
        return;
    for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
        if ( pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetType() == PLAYER_TYPE_COMPUTER )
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
    for ( CGraphicalObject* pBanner : { _pResolveBanner, _pRetreatBar, _pBuildBar } )
        if ( pBanner )
            pBanner->Hide();
}

void CMapController::UpdatePhaseBanners()
{
    for ( CFixedWindow* pWindow : { _pHeadUpWindow, _pButtomWindow } )
        if ( pWindow && !IsShown( pWindow ) )
            ShowWindow( pWindow, true );
    for ( CTextBox* pText : { _pResolveText, _pBuildText, _pRetreatText } )
        if ( pText )
            pText->Hide();
    HidePhaseBanners();
    const int nPhase = GetMatch()->GetTurn().GetPhase();
    if ( nPhase % 2 == 1 )
    {
        if ( _pResolveBanner )
            _pResolveBanner->Show();
        if ( _pResolveText )
            _pResolveText->Show();
        // The bar's buttons rest while the phase plays; the date stays.
        if ( _pButtomWindow && IsShown( _pButtomWindow ) )
            ShowWindow( _pButtomWindow, false );
    }
    else if ( nPhase == 2 || nPhase == 6 )
    {
        if ( _pRetreatBar )
            _pRetreatBar->Show();
        if ( _pRetreatText )
            _pRetreatText->Show();
    }
    else if ( nPhase == 8 )
    {
        if ( _pBuildBar )
            _pBuildBar->Show();
        if ( _pBuildText )
            _pBuildText->Show();
    }
}

void CMapController::ResetPhaseTimer()
{
    _fPhaseStart = _pClock ? _pClock->GetTime() : 0.0;
    GetMatch()->SetSecondsInPhase( 0 );
}

CString CMapController::FormatPhaseTime( int nSeconds )
{
    if ( nSeconds < 0 )
        nSeconds = 0;
    const int nMinutes = nSeconds / 60;
    const int nRest = nSeconds % 60;
    return CString( nMinutes ) + CString( nRest < 10 ? ":0" : ":" ) + CString( nRest );
}

void CMapController::UpdatePhaseTimer()
{
    if ( !_pPhaseTimer )
        return;
    if ( _nKind != GAME_KIND_LOCAL && _nKind != GAME_KIND_NETWORK )
    {
        _pPhaseTimer->Hide();
        return;
    }
    const double fNow = _pClock ? _pClock->GetTime() : 0.0;
    const double fElapsed = fNow - _fPhaseStart;
    if ( _bPaused )
        _fPhaseStart = fNow - GetMatch()->GetSecondsInPhase();
    else
        GetMatch()->SetSecondsInPhase( int( std::lround( fElapsed ) ) );
    const double fShownElapsed = _bPaused ? GetMatch()->GetSecondsInPhase() : fElapsed;
    int nRemaining = int( GetMatch()->GetPhaseTimeLimit() - fShownElapsed );
    if ( nRemaining < 0 )
        nRemaining = 0;
    if ( nRemaining < _nPreviousRemaining &&
         ( ( nRemaining < 61 && _nPreviousRemaining >= 61 ) || ( nRemaining < 31 && _nPreviousRemaining >= 31 ) || nRemaining < 11 ) )
        PlaySound( SOUND_TIMER_WARNING );
    if ( _nPreviousRemaining >= 0 && nRemaining == 0 && _bEndTurnGuard && _bAllPlayersHere &&
         !GetMatch()->GetTurn().IsResolutionPhase() && !GetMatch()->IsReadyToResolve( _pGameWorld->GetFirstLocalPlayer() ) )
    {
        ShowWindow( _pEndOfTurnDialog, false );
        EndTurn();
        _bEndTurnGuard = false;
    }
    else
        _bEndTurnGuard = true;
    _nPreviousRemaining = nRemaining;
    const CString Text = FormatPhaseTime( nRemaining );
    if ( Text != _PhaseTimerText )
    {
        _PhaseTimerText = Text;
        _pPhaseTimer->SetText( Text );
    }
}

void CMapController::UpdatePhaseChange()
{
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    if ( Turn == _LastPhaseChange )
        return;
    switch ( Turn.GetPhase() )
    {
    case 0:
        OnNewYear();
        PlaySound( SOUND_PHASE_SPRING );
        break;
    case 2:
    case 6: PlaySound( SOUND_PHASE_RETREAT ); break;
    case 4: PlaySound( SOUND_PHASE_FALL ); break;
    case 8: PlaySound( SOUND_PHASE_BUILD ); break;
    default: PlaySound( SOUND_PHASE_RESOLVE ); break;
    }
    ResetPhaseTimer();
    _LastPhaseChange = Turn;
    UpdatePhaseDisplay();
    // The row stands aside while a phase resolves and comes back after it.
    UpdateSpeakToRow();
}

void CMapController::OnNewYear()
{
    if ( _pPanels )
        _pPanels->OnNewYear();
    if ( _nKind == GAME_KIND_TUTORIAL )
        return;
    if ( _pApplication && _pApplication->GetGameSettings()->GetInterfaceSettings().GetAutoSave() )
        AutoSave();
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
    if ( _LastPlaybackTime != Turn )
    {
        // A new resolution: its playback starts.
        _LastPlaybackTime = Turn;
        ResolveStep();
    }
    // Without a clock the playback could never run out: it ends at once.
    if ( _pMarkers && !_pMarkers->UpdatePlayback( fNow, _bSkipRequested || !_pClock ) )
        return;
    ShowWindow( _pDoneWithResolveDialog, false );
    RestAvatars();
    if ( !_bResolveDonePosted )
    {
        _bResolveDonePosted = true;
        _MapCamera.GiveCamera();
        PostResolveDone();
    }
}

void CMapController::ResolveStep()
{
    const double fNow = _pClock ? _pClock->GetTime() : 0.0;
    _bResolveDonePosted = false;
    _bSkipRequested = false;
    _bAfterTurnDone = false;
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
    if ( _nKind != GAME_KIND_SANDBOX && _nKind != GAME_KIND_TUTORIAL )
    {
        TPlayer* pPlayer = GetTurnPlayer();
        MORVANE_ASSERT( pPlayer );
        if ( !pPlayer )
            return;
        int nReady = 0;
        for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
            if ( GetMatch()->IsReadyToResolve( pParticipant->GetPlayer() ) )
                ++nReady;
        if ( nReady < 6 )
            ShowWindow( _pWaitingDialog, true );
        _pSession->PostOrder( new CSetResolveReadiness( pPlayer->GetName(), true ) );
        return;
    }
    for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
        if ( EndsTurnAlone( *pParticipant, _nKind ) )
            _pSession->PostOrder( new CSetResolveReadiness( pParticipant->GetPlayer()->GetName(), true ) );
}

void CMapController::PostResolveDone()
{
    if ( _nKind != GAME_KIND_SANDBOX && _nKind != GAME_KIND_TUTORIAL )
    {
        TPlayer* pPlayer = GetTurnPlayer();
        MORVANE_ASSERT( pPlayer );
        if ( !pPlayer )
            return;
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Posting resolve done." << std::endl;
        _pSession->PostOrder( new CSetResolveDone( pPlayer->GetName(), true ) );
        return;
    }
    for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
        if ( EndsTurnAlone( *pParticipant, _nKind ) )
            _pSession->PostOrder( new CSetResolveDone( pParticipant->GetPlayer()->GetName(), true ) );
}

// Runs once per played turn: when the game has left the resolution phase
// whose playback was shown.
void CMapController::UpdateAfterTurn()
{
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    if ( _bAfterTurnDone || Turn.IsResolutionPhase() || Turn == _LastAfterTurn )
        return;
    _bAfterTurnDone = true;
    _LastAfterTurn = Turn;
    ++_nAfterTurnCount;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Turn " << Turn.GetYear() << "/" << Turn.GetPhase() << " begins." << std::endl;
    ShowWindow( _pWaitingDialog, false );
    _LastPlaybackTime = Turn;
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
    TNation* pNation = _pGameWorld->GetFirstLocalNation();
    CEndOfTurnWarning Warning;
    if ( pNation && pNation != TNation::Null() )
        GetMatch()->CollectNationOrders( Warning, pNation );
    const bool bWarnings = !Warning.IsEmpty() || Warning.HasUnusedBuilds() || !Warning.GetAgreementConflicts().empty() ||
                           !Warning.GetAutomaticDisbands().IsEmpty();
    if ( bConfirm || bWarnings )
    {
        // The warning names the broken agreements' nations and the units
        // left without orders.
        const CString Text = Warning.ComposeText();
        CTextBox* pText = _pEndOfTurnDialog ? _pEndOfTurnDialog->GetTextBox( CString( "Text" ) ) : nullptr;
        MORVANE_ASSERT( pText );
        if ( pText )
            pText->SetText( Text );
        if ( _pEndOfTurnDialog )
        {
            ShowWindow( _pEndOfTurnDialog, true );
            _pEndOfTurnDialog->BringToFront();
        }
    }
    const TPalandryTime& Turn = GetMatch()->GetTurn();
    switch ( Turn.GetPhase() )
    {
    case 2:
    case 3:
    case 6:
    case 7: return !Warning.GetAutomaticDisbands().IsEmpty() || !Warning.GetDislodgedUnits().IsEmpty();
    case 8:
    case 9: return Warning.HasUnusedBuilds() || !Warning.GetAutomaticDisbands().IsEmpty();
    default: break;
    }
    if ( !pNation || pNation == TNation::Null() )
        return bConfirm;
    const CNationSet All( *GetMatch()->GetMap() );
    const CExpressionSet& World = GetMatch()->GetExpressionSet( Turn, CStage(), All );
    const CExpressionSet& Orders = GetMatch()->GetExpressionSet( Turn, CStage(), CNationSet( pNation ) );
    const CArray<CUnitExpression>& Units = World.GetUnits();
    for ( int i = 0; i < Units.GetSize(); ++i )
    {
        const CUnitExpression& Unit = Units[i];
        if ( Unit.GetNation() && Unit.GetNation()->GetName() == pNation->GetName() && Unit.GetLocation() &&
             !Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() ) )
            return true;
    }
    return bConfirm;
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
