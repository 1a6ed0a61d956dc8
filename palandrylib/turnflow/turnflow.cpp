/*
 * Answers, for one machine, when a turn may end and for whom, reading the match afresh from the
 * world on every call. Tick turns the caller's time into seconds left, a warning and an
 * end-of-turn signal, and writes the elapsed seconds back to the match; ResetPhaseClock has to set
 * the phase's start first. The clock and the empty retreat phase keep state between calls, while
 * the other answers depend only on the match, the kind of game and the arguments. No turn is ended
 * here: the caller acts on the results.
 */
#include "turnflow/turnflow.h"

#include <cmath>

#include "adjudication/endofturnwarning.h"
#include "adjudication/match.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/palandrytime.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"

CTurnFlow::CTurnFlow( CGameWorld& World, int nKind ) : _World( World ), _nKind( nKind ) {}

bool CTurnFlow::RunsComputerPlayers( bool bHost ) const
{
    return bHost || _nKind == GAME_WORLD_LOCAL || _nKind == GAME_WORLD_TUTORIAL;
}

// A computer player passes in every kind of game; PlayersEndingTurnHere narrows that to the
// sandbox and the tutorial before it asks.
bool CTurnFlow::EndsTurnAlone( const TParticipant& Participant ) const
{
    return Participant.GetPlayer()->GetType() == PLAYERTYPE_COMPUTER ||
           ( _nKind == GAME_WORLD_TUTORIAL && Participant.IsLocalPlayer() );
}

std::vector<TPlayer*> CTurnFlow::PlayersEndingTurnHere( TPlayer* pTurnPlayer ) const
{
    std::vector<TPlayer*> Players;
    if ( _nKind != GAME_WORLD_SANDBOX && _nKind != GAME_WORLD_TUTORIAL )
    {
        // Without a turn player the list stays empty. The sandbox and the tutorial ignore
        // pTurnPlayer and go through the participants instead.
        if ( pTurnPlayer )
            Players.push_back( pTurnPlayer );
        return Players;
    }
    for ( TParticipant* pParticipant : _World.GetMatch()->GetParticipants() )
        if ( EndsTurnAlone( *pParticipant ) )
            Players.push_back( pParticipant->GetPlayer() );
    return Players;
}

// With no other participant the loop finds nobody unready, so the answer is true.
bool CTurnFlow::AreAllOtherParticipantsReady( const TPlayer* pPlayer ) const
{
    const Match* pMatch = _World.GetMatch();
    for ( TParticipant* pParticipant : _World.GetMatch()->GetParticipants() )
        if ( pParticipant->GetPlayer() != pPlayer && !pMatch->IsReadyToResolve( pParticipant->GetPlayer() ) )
            return false;
    return true;
}

bool CTurnFlow::HasPhaseClock() const
{
    // Every game with other people has its clock, in the lobby as on the
    // local network: nobody holds the others up for ever.
    return _nKind == GAME_WORLD_LOCAL || _nKind == GAME_WORLD_NETWORK || _nKind == GAME_WORLD_LOBBY;
}

void CTurnFlow::ResetPhaseClock( double fNow )
{
    // _nPreviousRemaining keeps the old phase's value. The jump up to a full phase gives no
    // warning, because Tick warns only when the time left has fallen.
    _fPhaseStart = fNow;
    _World.GetMatch()->GetPhaseSeconds().SetSecondsInPhase( 0 );
}

CTurnFlow::STick CTurnFlow::Tick( double fNow, bool bPaused, bool bMenuStops, bool bAllPlayersHere, bool bLocalReady )
{
    Match* pMatch = _World.GetMatch();
    double fElapsed = fNow - _fPhaseStart;
    // A menu holds the clock where it stood when the menu opened, to the
    // fraction of a second.
    if ( !bMenuStops )
        _fElapsedAtStop = -1.0;
    else if ( _fElapsedAtStop < 0.0 )
        _fElapsedAtStop = fElapsed;
    if ( bMenuStops )
    {
        // Moving the start along with fNow makes the clock go on from the held value when the menu
        // closes. With a start of 100 and a menu opened at 130, 30 seconds are held; at 150 the
        // start becomes 120, so the elapsed time is still 30.
        _fPhaseStart = fNow - _fElapsedAtStop;
        fElapsed = _fElapsedAtStop;
    }
    // A pause takes the match's whole seconds as the truth and does not write them, so play
    // resumes from that second. This comes after the menu's step and overrides its start when both
    // apply.
    if ( bPaused )
        _fPhaseStart = fNow - pMatch->GetPhaseSeconds().GetSecondsInPhase();
    else
        pMatch->GetPhaseSeconds().SetSecondsInPhase( int( std::lround( fElapsed ) ) );
    const double fShownElapsed = bPaused ? pMatch->GetPhaseSeconds().GetSecondsInPhase() : fElapsed;
    STick Tick;
    // The fraction is cut off: a limit of 300 with 239.5 seconds elapsed leaves 60.
    Tick.nRemaining = int( pMatch->GetPhaseTimeLimit() - fShownElapsed );
    if ( Tick.nRemaining < 0 )
        Tick.nRemaining = 0;
    // A warning as the last minute and the last half minute begin, then
    // every second of the last ten.
    const int nRemaining = Tick.nRemaining;
    // Comparing with the previous tick catches a threshold even when a slow frame skips it: a fall
    // from 63 to 59 still warns. Several frames within the same second warn once, since the value
    // has to drop.
    Tick.bWarn = nRemaining < _nPreviousRemaining &&
                 ( ( nRemaining < 61 && _nPreviousRemaining >= 61 ) || ( nRemaining < 31 && _nPreviousRemaining >= 31 ) ||
                   nRemaining < 11 );
    Tick.bEndTurn = _nPreviousRemaining >= 0 && nRemaining == 0 && _bEndTurnGuard && bAllPlayersHere &&
                    !pMatch->GetTurn().IsResolutionPhase() && !bLocalReady;
    // The guard blocks the tick right after one that ended the turn, and is up again after that;
    // from then on bLocalReady keeps the turn from being ended again.
    _bEndTurnGuard = !Tick.bEndTurn;
    _nPreviousRemaining = nRemaining;
    return Tick;
}

CString CTurnFlow::FormatTime( int nSeconds )
{
    if ( nSeconds < 0 )
        nSeconds = 0;
    // 65 seconds give "1:05" and 600 give "10:00"; minutes are not carried into hours.
    const int nMinutes = nSeconds / 60;
    const int nRest = nSeconds % 60;
    return CString( nMinutes ) + CString( nRest < 10 ? ":0" : ":" ) + CString( nRest );
}

bool CTurnFlow::TakeEmptyPhaseEnd( const TNation* pNation, bool bPlaybackRunning, bool bPaused, bool bAllPlayersHere,
                                   bool bLocalReady )
{
    Match* pMatch = _World.GetMatch();
    const TPalandryTime& Turn = pMatch->GetTurn();
    // These refusals record nothing, so the caller can ask again in the same phase until the
    // playback is over and everyone is there.
    if ( !pNation || pNation == TNation::Null() || !Turn.IsRetreatPhase() || bLocalReady || bPlaybackRunning || bPaused ||
         !bAllPlayersHere )
        return false;
    // The flag is needed because _EmptyPhaseEnded holds a default time before the first use, which
    // must not be taken for a phase already ended.
    if ( _bEmptyPhaseEnded && _EmptyPhaseEnded == Turn )
        return false;
    for ( const CDislodgedUnitExpression& Unit : pMatch->GetTruth().GetDislodgedUnits() )
        if ( Unit.GetNation() && Unit.GetNation()->GetName() == pNation->GetName() )
            return false;
    // Answering true also uses the phase up: a second call in it returns false, so the caller has
    // to act on the first.
    _EmptyPhaseEnded = Turn;
    _bEmptyPhaseEnded = true;
    return true;
}

bool CTurnFlow::SavesAtPhase( const TPalandryTime& Turn, bool bAutoSave ) const
{
    return Turn.GetPhase() == TPalandryTime::SPRING && _nKind != GAME_WORLD_TUTORIAL && bAutoSave;
}

CTurnFlow::SEndOfTurnCheck CTurnFlow::CheckEndOfTurn( TNation* pNation, bool bConfirm ) const
{
    Match* pMatch = _World.GetMatch();
    SEndOfTurnCheck Check;
    CEndOfTurnWarning Warning;
    // Without a real nation the warning stays empty, and the dialog then opens only for bConfirm.
    if ( pNation && pNation != TNation::Null() )
        pMatch->CollectNationOrders( Warning, pNation );
    const bool bWarnings = !Warning.IsEmpty() || Warning.HasUnusedBuilds() || !Warning.GetAgreementConflicts().empty() ||
                           !Warning.GetAutomaticDisbands().IsEmpty();
    if ( bConfirm || bWarnings )
    {
        // The warning names the broken agreements' nations and the units
        // left without orders.
        Check.bShow = true;
        Check.Text = Warning.ComposeText();
    }
    const TPalandryTime& Turn = pMatch->GetTurn();
    switch ( Turn.GetPhase() )
    {
    case TPalandryTime::SPRING_RETREAT:
    case TPalandryTime::SPRING_RETREAT_RESOLVE:
    case TPalandryTime::FALL_RETREAT:
    case TPalandryTime::FALL_RETREAT_RESOLVE:
        // In the retreat and build phases the hold follows from what the warning collected, not
        // from bConfirm, which there only opens the dialog. Agreement conflicts likewise show the
        // dialog without holding the turn.
        Check.bHold = !Warning.GetAutomaticDisbands().IsEmpty() || !Warning.GetDislodgedUnits().IsEmpty();
        return Check;
    case TPalandryTime::BUILD:
    case TPalandryTime::BUILD_RESOLVE:
        Check.bHold = Warning.HasUnusedBuilds() || !Warning.GetAutomaticDisbands().IsEmpty();
        return Check;
    default: break;
    }
    Check.bHold = bConfirm;
    if ( !pNation || pNation == TNation::Null() )
        return Check;
    // A unit of the nation without an order holds the turn.
    const CNationSet All( *pMatch->GetMap() );
    // The units come from the set shared by all nations and the orders from the nation's own set,
    // so the units have to be filtered by nation below.
    const CExpressionSet& World = pMatch->GetConversations().GetExpressionSet( Turn, CStage(), All );
    const CExpressionSet& Orders = pMatch->GetConversations().GetExpressionSet( Turn, CStage(), CNationSet( pNation ) );
    const CArray<CUnitExpression>& Units = World.GetUnits();
    for ( int i = 0; i < Units.GetSize(); ++i )
    {
        // The order is looked up by province rather than by exact location. One unit without an
        // order is enough to hold the turn, even when bConfirm is false.
        const CUnitExpression& Unit = Units[i];
        if ( Unit.GetNation() && Unit.GetNation()->GetName() == pNation->GetName() && Unit.GetLocation() &&
             !Orders.FindOrderInProvince( Unit.GetLocation()->GetProvince() ) )
            Check.bHold = true;
    }
    return Check;
}
