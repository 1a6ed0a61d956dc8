#ifndef PALANDRY_AI_AIHOST_H
#define PALANDRY_AI_AIHOST_H

// What a computer player needs of the game around it. It reads the match
// directly and changes it only by posting the commands a person's screen
// posts; the host turns each CAICommand into that game command and hands it
// to the session, so a command takes effect only when the session executes
// it. The state all computer players of one game share (the random
// generator and the predicted plan sets) lives in the host too, so that
// several games can run side by side in one process.

#include <memory>
#include <vector>

#include "ai/airandom.h"
#include "ai/planrecords.h"
#include "foundation/string.h"
#include "gamemodel/palandrytime.h"
#include "negotiation/expressions.h"
#include "negotiation/language.h"

class CClock;
class Match;

// One command of a computer player, by kind:
// - CREATE_EXPRESSION, REMOVE_EXPRESSION (createexpressioncommand,
//   removeexpressioncommand): Turn, Stage, Nations (the recipients) and
//   Expression;
// - ACCEPT_SUGGESTION, REJECT_SUGGESTION (accept_suggestion,
//   reject_suggestion): Nations (the conversation), Nation (who answers) and,
//   for an acceptance, Flag;
// - SET_RESOLVE_READINESS, SET_RESOLVE_DONE, ACCEPT_DRAW (setresolvereadiness,
//   setresolvedone, acceptdraw): PlayerName and Flag;
// - SUGGESTION_SEEN (suggestion_seen): Nations (the conversation) and Nation
//   (who read the terms now on its table).
struct CAICommand
{
    enum EKind
    {
        CREATE_EXPRESSION,
        REMOVE_EXPRESSION,
        ACCEPT_SUGGESTION,
        REJECT_SUGGESTION,
        SET_RESOLVE_READINESS,
        SET_RESOLVE_DONE,
        ACCEPT_DRAW,
        SUGGESTION_SEEN
    };

    EKind Kind = CREATE_EXPRESSION;
    TPalandryTime Turn;
    CStage Stage;
    CNationSet Nations;
    TNation* pNation = nullptr;
    std::shared_ptr<const CExpression> pExpression;
    CString PlayerName;
    bool bFlag = false;
};

// Shared by the computer players of one game.
struct CAISharedState
{
    explicit CAISharedState( uint32_t nSeed = 1 ) : Random( nSeed ) {}

    CAIRandom Random;
    // Per nation index: the plan sets predicted for that nation this phase.
    TNationArray<std::vector<std::unique_ptr<CPlanSet>>> PredictedPlanSets;
    bool bPredictionsReady = false;
    // Counts the changes of the predicted plan sets: what was made from
    // them holds while the count stays.
    uint32_t nPredictionsMade = 0;
    // Per nation index: its guessed movements in the movement phase of the
    // turn, made once for every computer player that asks.
    TPalandryTime GuessTurn;
    TNationArray<CExpressionSet> GuessedMovements;
    TNationArray<bool> Guessed;
    // Per guess and nation: other ways the nations may move in the movement
    // phase of the turn (the greedy set, then drawn sets of the advance
    // planner), made once for every computer player that asks.
    TPalandryTime VariedTurn;
    std::vector<TNationArray<CExpressionSet>> VariedMovements;
};

class CAIHost
{
public:
    virtual ~CAIHost() {}

    virtual Match* GetMatch() = 0;
    // Hands the command to the session; it takes effect when executed.
    virtual void Post( const CAICommand& Command ) = 0;
    virtual CAISharedState& GetSharedState() = 0;
    // The phase clock of a computer player; the caller owns it. The
    // system's clock unless the host keeps its own time.
    virtual CClock* CreateClock();
};

#endif
