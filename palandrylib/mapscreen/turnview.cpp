/*
 * Carries a turn from the player's decision to end it through to the start of the next phase.
 * EndTurn and PostResolveDone use FindEndingPlayer to settle whom this machine speaks for, then
 * post one order through the session for each player the turn flow names. OnPhaseStarted plays the
 * phase's sound, restarts the clock and refreshes the button bar and speak-to row, and closes a
 * turn that was played back once a phase other than a resolution begins. IsPhaseClockStopped tells
 * when time stands still.
 */
#include "mapscreen/turnview.h"

#include <ostream>

#include "adjudication/match.h"
#include "foundation/exception.h"
#include "foundation/log.h"
#include "gamecommands/commands.h"
#include "gameworld/gameworldevents.h"
#include "gameworld/interfacesettings.h"
#include "gamemodel/palandrytime.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gui/fixedwindow.h"
#include "mapscreen/avatarsview.h"
#include "mapscreen/buttonbarview.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/playbackview.h"
#include "mapscreen/savingview.h"
#include "mapscreen/settingsview.h"
#include "mapscreen/turndialogsview.h"
#include "markers/markercontroller.h"
#include "negotiation/language.h"
#include "network/session.h"
#include "panels/ingamepanels.h"
#include "system/clock.h"
#include "turnflow/turnflow.h"

CTurnView::CTurnView( CGameScreenHost& Host, CButtonBarView& ButtonBar, CAvatarsView& Avatars, CSavingView& Saving,
                      CGameMenuView& GameMenu, CSettingsView& Settings, CPlaybackView& Playback,
                      CTurnDialogsView& TurnDialogs )
    : CGameScreenView( Host ), _ButtonBar( ButtonBar ), _Avatars( Avatars ), _Saving( Saving ), _GameMenu( GameMenu ),
      _Settings( Settings ), _Playback( Playback ), _TurnDialogs( TurnDialogs )
{
    // Subscribed for the whole life of the view; the destructor must take it off again, or the
    // events would keep a pointer to a destroyed view.
    _Host.GetWorldEvents().Subscribe( this );
}

CTurnView::~CTurnView()
{
    _Host.GetWorldEvents().Unsubscribe( this );
}

// The Pause key stops the clock; in single player so does every menu the
// player opens over the map (the game menu and what it leads to, an order
// or deal menu, the opening briefing, the end-of-turn dialog), since
// nobody else's time runs on.
bool CTurnView::IsPhaseClockStopped( bool bPaused ) const
{
    if ( bPaused )
        return true;
    // From here on the reasons hold for a local game only. In the other kinds an open menu does
    // not stop the clock, only bPaused does.
    if ( _nKind != GAME_WORLD_LOCAL )
        return false;
    if ( CMarkerController* pMarkers = _Host.GetMarkers(); pMarkers && pMarkers->IsCommandMenuOpen() )
        return true;
    return _pGameWorld->GetMatch()->GetBriefings().GetOpening().IsShown() || IsMenuOverMap();
}

// Gathers the windows of several views into one answer. The settings screen counts as long as it
// exists, the save window only while it is shown.
bool CTurnView::IsMenuOverMap() const
{
    if ( CFixedWindow* pSave = _Saving.GetSaveWindow(); pSave && pSave->IsShown() )
        return true;
    return _TurnDialogs.IsEndOfTurnDialogShown() || _GameMenu.IsQuitDialogShown() || _Settings.IsPreferencesShown() ||
           _GameMenu.IsMenuWindowOpen() || _Settings.GetSettingsWindow();
}

void CTurnView::ResetPhaseTimer()
{
    _Host.GetTurnFlow()->ResetPhaseClock( _pClock ? _pClock->GetTime() : 0.0 );
}

void CTurnView::OnPhaseStarted( const TPalandryTime& Turn )
{
    switch ( Turn.GetPhase() )
    {
    case TPalandryTime::SPRING:
        // Spring opens the year, so the panels' new year and the autosave are dealt with before
        // the sound and the clock.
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
    _ButtonBar.UpdatePhaseDisplay();
    // The row stands aside while a phase resolves and comes back after it.
    _Avatars.UpdateSpeakToRow();
    // A resolution phase leaves the flag set, so the played turn is closed by the next phase that
    // is not one. With the flag clear, a new phase closes nothing.
    if ( _bTurnPlayedBack && !Turn.IsResolutionPhase() )
        EndPlayedTurn();
}

void CTurnView::OnNewYear()
{
    if ( CInGamePanels* pPanels = _Host.GetPanels() )
        pPanels->OnNewYear();
    const CInterfaceSettings* pPreferences = _Host.GetPlayerPreferences();
    // The turn flow decides whether this phase is saved; the player's autosave setting is only
    // passed to it, and counts as off without preferences.
    if ( _Host.GetTurnFlow()->SavesAtPhase( _pGameWorld->GetMatch()->GetTurn(), pPreferences && pPreferences->GetAutoSave() ) )
        _Saving.AutoSave();
}

// Takes the first local player, or in a sandbox without one the player of the first participant.
// Otherwise it asserts and returns null, so callers must still test the result.
TPlayer* CTurnView::GetTurnPlayer() const
{
    TPlayer* pPlayer = _pGameWorld->GetFirstLocalPlayer();
    // TPlayer::Null() is an object of its own that stands for no player, so a test for a null
    // pointer is not enough.
    if ( pPlayer && pPlayer != TPlayer::Null() )
        return pPlayer;
    if ( _nKind == GAME_WORLD_SANDBOX && !_pGameWorld->GetMatch()->GetParticipants().empty() )
        return _pGameWorld->GetMatch()->GetParticipants().front()->GetPlayer();
    MORVANE_ASSERT( false );
    return nullptr;
}

// The player whose turn this machine ends: none in a sandbox or a lesson,
// where the machine ends every nation's. False when a player is needed
// and there is none.
bool CTurnView::FindEndingPlayer( TPlayer*& pPlayer )
{
    // Null with a true result means that no single player is needed; null with false means that
    // one was needed and not found. Callers must therefore go by the result and not by the
    // pointer.
    pPlayer = nullptr;
    if ( _nKind == GAME_WORLD_SANDBOX || _nKind == GAME_WORLD_TUTORIAL )
        return true;
    pPlayer = GetTurnPlayer();
    MORVANE_ASSERT( pPlayer );
    return pPlayer != nullptr;
}

void CTurnView::EndTurn()
{
    // The speak-to choice is cleared first, and stays cleared even when no ending player is found
    // below.
    _Avatars.SetSpeakToNations( CNationSet() );
    TPlayer* pPlayer = nullptr;
    if ( !FindEndingPlayer( pPlayer ) )
        return;
    // The last participant to end its turn does not wait: the turn
    // resolves at once.
    if ( pPlayer && !_Host.GetTurnFlow()->AreAllOtherParticipantsReady( pPlayer ) )
        _Playback.ShowWaiting( true );
    // With two players, the first to end finds the other not ready and sees the waiting display;
    // the second finds the first ready and does not. In a sandbox or lesson pPlayer is null, so no
    // waiting is shown, but the orders still go out for every player the turn flow returns.
    for ( TPlayer* pEnding : _Host.GetTurnFlow()->PlayersEndingTurnHere( pPlayer ) )
        _pSession->PostOrder( new CSetResolveReadiness( pEnding->GetName(), true ) );
}

// The counterpart of EndTurn for the end of a resolution: the same choice of players, but the
// order reports the resolve as done, and no waiting display is raised.
void CTurnView::PostResolveDone()
{
    TPlayer* pPlayer = nullptr;
    if ( !FindEndingPlayer( pPlayer ) )
        return;
    if ( pPlayer )
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Posting resolve done." << std::endl;
    for ( TPlayer* pDone : _Host.GetTurnFlow()->PlayersEndingTurnHere( pPlayer ) )
        _pSession->PostOrder( new CSetResolveDone( pDone->GetName(), true ) );
}

void CTurnView::EndPlayedTurn()
{
    // Cleared first, so the next phase does not close the same turn a second time.
    _bTurnPlayedBack = false;
    const TPalandryTime& Turn = _pGameWorld->GetMatch()->GetTurn();
    ++_nAfterTurnCount;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Turn " << Turn.GetYear() << "/" << Turn.GetPhase() << " begins." << std::endl;
    // Takes down the waiting display that EndTurn may have raised; it is harmless to ask when none
    // was.
    _Playback.ShowWaiting( false );
    if ( _pGameWorld->GetMatch()->TestVictoryCondition() )
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The game is decided." << std::endl;
}
