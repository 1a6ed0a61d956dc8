// The controller on the standard game through a host that carries its
// commands out: phases end, orders are legal and one per own unit, the same
// seed plays the same game, and time limits hold after replans and while
// deals are awaited.

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "adjudication/match.h"
#include "aitestsupport.h"
#include "adjudication/resolver.h"
#include "ai/advanceplans.h"
#include "ai/planevaluator.h"
#include "ai/tactic.h"
#include "gamemodel/participant.h"

using namespace aitest;

namespace
{
const double FRAME = 0.1;

// Frames until the turn moves on (or the limit is reached); every
// controller thinks once per frame, then the commands are carried out.
int PlayUntilTurnChanges( CTestHost& Host, std::vector<std::unique_ptr<CAIController>>& Controllers, int nMaxFrames )
{
    const TPalandryTime Start = Host.GetMatch()->GetTurn();
    for ( int nFrame = 1; nFrame <= nMaxFrames; ++nFrame )
    {
        PlayFrame( Host, Controllers, FRAME );
        if ( Host.GetMatch()->GetTurn() != Start )
            return nFrame;
    }
    return -1;
}

// A confirmed deal of Italy and France: the Italian move, supported by the
// French army in Marseilles. Gives the support.
COffensiveSupportExpression ConfirmFrenchSupportOfItaly( Match& Game, const CMoveExpression& Attack )
{
    const CNationSet Members( Nation( "Italy" ), Nation( "France" ) );
    const COffensiveSupportExpression Support( Unit( "France", "mar" ), Attack );
    CExpressionSet Terms;
    Terms.AddMove( Attack );
    Terms.AddOffensiveSupport( Support );
    Game.GetConversations().Suggest( Members, Terms, Nation( "Italy" ) );
    Game.GetConversations().AcceptSuggestion( Members, Nation( "France" ), true );
    return Support;
}

std::string Describe( const CAICommand& Command )
{
    std::ostringstream Text;
    Text << Command.Kind << " " << Command.Turn.GetYear() << "/" << Command.Turn.GetPhase() << " "
         << Command.Stage.GetStage() << " " << Command.Nations.GetSize() << " " << Command.PlayerName.GetCharPtr()
         << " " << Command.bFlag;
    if ( Command.pExpression )
        Text << " " << Command.pExpression->ToText().GetCharPtr();
    return Text.str();
}
}

TEST( AIControllerTest, ComputerPlayersOrderOnlyTheirOwnUnitsOncePerUnitAndEndEachPhase )
{
    CTestHost Host( 11 );
    auto Controllers = MakeControllers( Host );
    ASSERT_EQ( Controllers.size(), 7u );
    // The first frame only takes in the phase.
    for ( int nPhase = 0; nPhase < 3; ++nPhase )
    {
        const TPalandryTime Turn = Host.GetMatch()->GetTurn();
        const CExpressionSet Board = Host.GetMatch()->GetTruth();
        const size_t nBefore = Host.Posted.size();
        const int nFrames = PlayUntilTurnChanges( Host, Controllers, 600 );
        ASSERT_GT( nFrames, 0 ) << "phase " << Turn.GetDebugText().GetCharPtr() << " did not end";
        std::map<std::string, int> OrdersPerUnit;
        for ( size_t i = nBefore; i < Host.Posted.size(); ++i )
        {
            const CAICommand& Command = Host.Posted[ i ];
            if ( Command.Kind != CAICommand::CREATE_EXPRESSION || Command.Stage.GetStage() != CStage::TRUTH )
                continue;
            ASSERT_EQ( Command.Nations.GetSize(), 1 );
            EXPECT_EQ( Command.Nations.GetNations()[ 0 ].Get(), Command.pNation );
            const TProvince* pProvince = Command.pExpression->GetUnitProvince();
            ASSERT_NE( pProvince, nullptr );
            if ( Turn.GetPhaseKind() == TPalandryTime::MOVEMENT_KIND )
            {
                EXPECT_TRUE( Board.HasUnitInProvince( pProvince, Command.pNation ) )
                    << Command.pExpression->ToText().GetCharPtr();
            }
            OrdersPerUnit[ std::string( pProvince->GetName().GetCharPtr() ) ] += 1;
        }
        for ( const auto& Entry : OrdersPerUnit )
            EXPECT_EQ( Entry.second, 1 ) << Entry.first;
        if ( Turn.GetPhaseKind() == TPalandryTime::MOVEMENT_KIND )
        {
            EXPECT_FALSE( OrdersPerUnit.empty() );
        }
    }
}

TEST( AIControllerTest, SameSeedSameCommands )
{
    std::vector<std::string> Runs[ 2 ];
    for ( auto& Run : Runs )
    {
        CTestHost Host( 5 );
        auto Controllers = MakeControllers( Host );
        ASSERT_GT( PlayUntilTurnChanges( Host, Controllers, 600 ), 0 );
        for ( const CAICommand& Command : Host.Posted )
            Run.push_back( Describe( Command ) );
    }
    EXPECT_EQ( Runs[ 0 ], Runs[ 1 ] );
}

TEST( AIControllerTest, OrdersGoOutBeforeTheDeadlineWhilePeoplePlanAndAgainAfterAReplan )
{
    // England is played by a person who takes the whole phase: the computer
    // players plan one step per frame and must post by the deadline.
    CTestHost Host( 3, { "England" } );
    Host.GetMatch()->GetPhaseSeconds().SetTimerMode( 0 );
    const double fLimit = Host.GetMatch()->GetPhaseTimeLimit();
    auto Controllers = MakeControllers( Host );
    ASSERT_EQ( Controllers.size(), 6u );
    CAIController& France = *Controllers[ 1 ];
    ASSERT_EQ( France.GetNation(), Nation( "France" ) );
    const double fStart = Host.Now;
    const double fStep = 1.0;
    auto Frame = [ & ]() { PlayFrame( Host, Controllers, fStep ); };
    Frame();
    while ( !France.AreOrdersPosted() && Host.Now - fStart < fLimit )
        Frame();
    ASSERT_TRUE( France.AreOrdersPosted() );
    // Posted in the first frame with fewer than 30 seconds left, not earlier.
    EXPECT_GT( Host.Now - fStart, fLimit - CAIController::ORDER_DEADLINE_MARGIN );
    EXPECT_LE( Host.Now - fStart, fLimit - CAIController::ORDER_DEADLINE_MARGIN + 2 * fStep );
    EXPECT_FALSE( France.IsReadinessPosted() ) << "a person is still giving orders";
    const int nOrders = France.GetPostedOrders().GetSize();
    EXPECT_EQ( nOrders, 3 );

    // A deal appears: the orders are withdrawn one by one and planned again,
    // and still go out before the phase ends.
    const size_t nBefore = Host.Posted.size();
    France.RequestReplan();
    Frame();
    int nRemoved = 0;
    for ( size_t i = nBefore; i < Host.Posted.size(); ++i )
        if ( Host.Posted[ i ].Kind == CAICommand::REMOVE_EXPRESSION && Host.Posted[ i ].pNation == Nation( "France" ) )
            ++nRemoved;
    EXPECT_EQ( nRemoved, nOrders );
    while ( !France.AreOrdersPosted() && Host.Now - fStart < fLimit )
        Frame();
    EXPECT_TRUE( France.AreOrdersPosted() );
    EXPECT_LT( Host.Now - fStart, fLimit );
    EXPECT_EQ( France.GetPostedOrders().GetSize(), 3 );

    // Once the person is ready the computer players declare readiness and
    // the phase ends.
    Host.PersonEndsTurn( "England" );
    const TPalandryTime Turn = Host.GetMatch()->GetTurn();
    for ( int i = 0; i < 5 && Host.GetMatch()->GetTurn() == Turn; ++i )
        Frame();
    EXPECT_NE( Host.GetMatch()->GetTurn(), Turn );
}

TEST( AIControllerTest, BothSidesOfAConfirmedAttackOrderTheirPart )
{
    CTestHost Host( 4 );
    Match& Game = *Host.GetMatch();
    const CMoveExpression Attack = Move( "Italy", "ven", "pie" );
    const COffensiveSupportExpression Support = ConfirmFrenchSupportOfItaly( Game, Attack );
    const CNationSet Members( Nation( "Italy" ), Nation( "France" ) );
    ASSERT_FALSE( Game.GetConversations().GetExpressionSet( Game.GetTurn(), CStage( CStage::CONFIRMED, nullptr ), Members ).IsEmpty() );

    auto Controllers = MakeControllers( Host );
    const TPalandryTime Turn = Game.GetTurn();
    for ( int i = 0; i < 600 && Game.GetTurn() == Turn; ++i )
        PlayFrame( Host, Controllers, 0.1 );
    bool bMoved = false, bSupported = false;
    for ( const CAICommand& Command : Host.Posted )
    {
        if ( Command.Kind != CAICommand::CREATE_EXPRESSION || Command.Stage.GetStage() != CStage::TRUTH )
            continue;
        bMoved = bMoved || ( Command.pNation == Nation( "Italy" ) && Command.pExpression->Equals( Attack ) );
        bSupported = bSupported || ( Command.pNation == Nation( "France" ) && Command.pExpression->Equals( Support ) );
    }
    EXPECT_TRUE( bMoved );
    EXPECT_TRUE( bSupported );
    EXPECT_TRUE( Game.GetTruth().HasUnitInProvince( Province( "pie" ), Nation( "Italy" ) ) );
}

TEST( AIControllerTest, ANationWithoutCentresOrdersNothingAndWishesADraw )
{
    CTestHost Host( 6 );
    Match& Game = *Host.GetMatch();
    CExpressionSet& Truth = Game.GetTruth();
    for ( const char* pCentre : { "rom", "nap", "ven" } )
        ASSERT_TRUE( Truth.RemoveSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( pCentre ), Nation( "Italy" ) ) ) );
    auto Controllers = MakeControllers( Host );
    CAIController& Italy = *Controllers[ 4 ];
    ASSERT_EQ( Italy.GetNation(), Nation( "Italy" ) );
    CAIController& France = *Controllers[ 2 ];

    PlayFrame( Host, Controllers, 0.1 );
    EXPECT_TRUE( Italy.IsOutOfGame() );
    bool bItalyWishes = false, bFranceWishes = true;
    for ( const CAICommand& Command : Host.Posted )
        if ( Command.Kind == CAICommand::ACCEPT_DRAW )
        {
            if ( Command.pNation == Nation( "Italy" ) )
                bItalyWishes = Command.bFlag;
            if ( Command.pNation == Nation( "France" ) )
                bFranceWishes = Command.bFlag;
        }
    EXPECT_TRUE( bItalyWishes );
    EXPECT_FALSE( bFranceWishes );
    PlayFrame( Host, Controllers, 0.1 );
    EXPECT_TRUE( Italy.IsReadinessPosted() );
    EXPECT_EQ( Italy.GetPostedOrders().GetSize(), 0 );
    EXPECT_FALSE( France.IsOutOfGame() );
}

// A draw offer is answered by the nation's prospects: yes far behind or
// after three springs with the same owners of every centre, no while it
// owns the most centres, and no otherwise.
TEST( AIControllerTest, ADrawOfferIsAnsweredByTheNationsProspects )
{
    struct CCase
    {
        const char* pName;
        // Neutral centres given to Turkey at the start.
        std::vector<const char*> TurkishCentres;
        // Earlier springs whose board the match keeps, all like this one.
        int nSameSprings;
        std::vector<std::pair<const char*, bool>> Answers;
    };
    const std::vector<CCase> Cases = {
        { "a nation with three times the centres", { "bul", "gre", "ser", "rum", "tun", "nwy" }, 0,
          { { "Italy", true }, { "Turkey", false }, { "Russia", false } } },
        { "the opening, nothing kept", {}, 0, { { "France", false }, { "Russia", false } } },
        { "two springs alike", {}, 2, { { "France", false } } },
        { "three springs alike", {}, 3, { { "France", true }, { "Italy", true }, { "Russia", false } } },
        { "stalled with a leader", { "bul", "gre" }, 3, { { "Turkey", false }, { "France", true } } },
    };
    for ( const CCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pName );
        CTestHost Host( 3, { "England" } );
        Match& Game = *Host.GetMatch();
        CExpressionSet& Truth = Game.GetTruth();
        for ( const char* pCentre : Case.TurkishCentres )
            Truth.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( pCentre ), Nation( "Turkey" ) ) );
        CNationSet All;
        for ( TNation* pNation : Game.GetMap()->GetNations() )
            All.Add( pNation );
        const TPalandryTime Turn = Game.GetTurn();
        for ( int n = 1; n <= Case.nSameSprings; ++n )
            Game.GetConversations().GetExpressionSet( TPalandryTime( Turn.GetYear() - n, 0 ), CStage(), All ) = CExpressionSet( Truth );
        // England, played by a person, offers the draw.
        Game.SetAcceptDraw( Host.Participant( "England" )->GetPlayer()->GetName(), true );
        auto Controllers = MakeControllers( Host );
        PlayFrame( Host, Controllers, FRAME );
        for ( const auto& Answer : Case.Answers )
            EXPECT_EQ( Host.Participant( Answer.first )->AcceptsDraw(), Answer.second ) << Answer.first;
    }
}

TEST( AIControllerTest, OrdersGoOutByTheDeadlineEvenWhileDealAnswersAreAwaited )
{
    CCooperative2StrAttackTactic Cooperation;
    CTestHost Host( 8, { "England" } );
    Host.GetMatch()->GetPhaseSeconds().SetTimerMode( 0 );
    const double fLimit = Host.GetMatch()->GetPhaseTimeLimit();
    auto Controllers = MakeControllers( Host );
    CAIController& France = *Controllers[ 1 ];
    ASSERT_EQ( France.GetNation(), Nation( "France" ) );
    const double fStart = Host.Now;
    PlayFrame( Host, Controllers, 0.0 );

    // Late in the phase France settles on an attack that needs Germany's
    // support and proposes the deal: the answers could only be checked
    // after the phase has ended.
    Host.Advance( fLimit - 50.0 );
    const CMoveExpression Attack = Move( "France", "par", "bur" );
    CExpressionSet Terms;
    Terms.AddMove( Attack );
    Terms.AddOffensiveSupport( COffensiveSupportExpression( Unit( "Germany", "mun" ), Attack ) );
    auto pStep = std::make_unique<CTacticResult>( &Cooperation );
    pStep->GetOrders().AddMove( Attack );
    pStep->GetDealPlans().push_back( CPlan( CNationSet( Nation( "France" ), Nation( "Germany" ) ), Terms ) );
    CPlanSet Plan;
    Plan.AddResult( std::move( pStep ) );
    France.StoreCandidate( Plan );
    France.SelectPlanSet();
    France.ProposeDeals();
    ASSERT_TRUE( France.AreDealsProposed() );

    while ( !France.AreOrdersPosted() && Host.Now - fStart < fLimit )
        PlayFrame( Host, Controllers, 1.0 );
    ASSERT_TRUE( France.AreOrdersPosted() );
    EXPECT_LE( Host.Now - fStart, fLimit - CAIController::ORDER_DEADLINE_MARGIN + 2.0 );
    EXPECT_TRUE( France.GetPostedOrders().Contains( Attack ) );
}

TEST( AIControllerTest, SelectionTakesTheBestFiniteScoreHoweverLow )
{
    struct CCase
    {
        const char* Name;
        float fFirst;
        float fSecond;
        int nExpected;
    };
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const CCase Cases[] = {
        { "far below any starting bound", -1.0e9f, -2.0e9f, 0 },
        { "a score that is not a number loses", NaN, -1.0e9f, 1 },
        { "equal scores: the earlier one", 5.0f, 5.0f, 0 },
        { "nothing finite: the first", NaN, NaN, 0 },
    };
    for ( const CCase& Case : Cases )
    {
        CTestHost Host( 12 );
        auto Controllers = MakeControllers( Host );
        CAIController& France = *Controllers[ 2 ];
        PlayFrame( Host, Controllers, 0.0 );
        for ( const float fScore : { Case.fFirst, Case.fSecond } )
        {
            CPlanSet Candidate;
            Candidate.SetScore( fScore );
            France.StoreCandidate( Candidate );
        }
        France.SelectPlanSet();
        ASSERT_NE( France.GetSelectedPlanSet(), nullptr ) << Case.Name;
        EXPECT_EQ( France.GetSelectedPlanSet(), France.GetCandidates()[ Case.nExpected ].get() ) << Case.Name;
    }
}

TEST( AIControllerTest, EveryCandidateEntersSelectionWithoutTheBaseline )
{
    CTestHost Host( 5 );
    auto Controllers = MakeControllers( Host );
    CAIController& First = *Controllers[ 0 ];
    First.Think();
    Host.Drop();
    ASSERT_NE( First.GetBaselineScore(), 0.0f );
    for ( int i = 0; i < 5000 && First.GetCandidates().size() < 2; ++i )
        First.PlanStep();
    ASSERT_EQ( First.GetCandidates().size(), 2u );
    // Before selection no candidate has been evaluated: all stand at 0, so
    // selection compares one evaluation of each.
    for ( const auto& pCandidate : First.GetCandidates() )
        EXPECT_EQ( pCandidate->GetScore(), 0.0f );
}

// Once the step-by-step candidates are complete, whole plan sets from the
// advance planner join them: each gives every unit of the nation one order,
// and a unit bound by a confirmed deal keeps the deal's order.
TEST( AIControllerTest, AdvancePlanSetsJoinTheCandidatesAndKeepTheDeals )
{
    CTestHost Host( 4 );
    Match& Game = *Host.GetMatch();
    const COffensiveSupportExpression Support = ConfirmFrenchSupportOfItaly( Game, Move( "Italy", "ven", "pie" ) );

    auto Controllers = MakeControllers( Host );
    CAIController& France = *Controllers[ 2 ];
    ASSERT_EQ( France.GetNation(), Nation( "France" ) );
    France.Think();
    Host.Drop();
    bool bFinished = false;
    for ( int i = 0; i < 20000 && !bFinished; ++i )
        bFinished = France.PlanStep();
    ASSERT_TRUE( bFinished );
    int nAdvance = 0;
    for ( const auto& pCandidate : France.GetCandidates() )
    {
        bool bStepwise = false;
        CExpressionSet Orders;
        for ( const auto& pResult : pCandidate->GetResults() )
        {
            bStepwise = bStepwise || pResult->GetTactic();
            Orders.AddSet( pResult->GetOrders() );
        }
        if ( bStepwise )
            continue;
        ++nAdvance;
        std::map<const TLocation*, int> PerUnit;
        for ( const CExpression* pOrder : Orders.GetAll() )
            if ( auto* pUnitOrder = dynamic_cast<const COrderExpression*>( pOrder ) )
                ++PerUnit[ pUnitOrder->GetUnit().GetLocation() ];
        for ( const CUnitExpression& Unit : Game.GetTruth().GetUnits() )
            if ( Unit.GetNation() == Nation( "France" ) )
            {
                EXPECT_EQ( PerUnit[ Unit.GetLocation() ], 1 ) << Unit.GetLocation()->GetName().GetCharPtr();
            }
        EXPECT_TRUE( Orders.Contains( Support ) );
    }
    EXPECT_GT( nAdvance, 0 );
}

// The final choice plays every candidate against the guess of the
// neighbours' moves as well as against the predicted plan sets, and the
// guess weighs as much as the draws together. With predictions that order
// nothing, a move where a neighbour's unit heads too (the English fleet in
// London into the Channel, the Austrian fleet in Trieste into Venice, the
// Turkish fleet in Ankara into the Black Sea) looks as good as a move into
// an open province, or better; against the guess it bounces. Counted once
// against six draws, the guess let the Venetian army walk into a bounce.
// Venice is the exception the selection makes: the army that walks to
// Piedmont leaves Venice to the Austrian fleet, while its bounce in Trieste
// keeps the fleet out, so the selection takes the bounce.
namespace
{
// A nation with one unit that may go where a neighbour's unit heads or
// somewhere open, in spring 1901.
struct CContestCase
{
    int nController;
    const char* pNation;
    std::vector<const char*> Units;
    const char* pUnit;
    const char* pContested;
    const char* pOpen;
    // Where the selection sends the unit.
    const char* pSelected;
};
const CContestCase CONTEST_CASES[] = {
    { 2, "France", { "bre_c", "par", "mar" }, "bre_c", "eng", "mao", "mao" },
    { 4, "Italy", { "ven", "rom", "nap_c" }, "ven", "tri", "pie", "tri" },
    { 5, "Russia", { "mos", "sev_c", "stp_sc", "war" }, "sev_c", "bla", "rum_c", "rum_c" },
};

// The case's player after its first frame, with predictions of every nation
// that order nothing.
CAIController& PlayerWithoutPredictions( CTestHost& Host, std::vector<std::unique_ptr<CAIController>>& Controllers,
                                         const CContestCase& Case )
{
    CAIController& Player = *Controllers[ size_t( Case.nController ) ];
    EXPECT_EQ( Player.GetNation(), Nation( Case.pNation ) );
    Player.Think();
    Host.Drop();
    CAISharedState& Shared = Host.GetSharedState();
    for ( TNation* pNation : DefaultMap()->GetNations() )
    {
        Shared.PredictedPlanSets[ pNation ].clear();
        Shared.PredictedPlanSets[ pNation ].push_back( std::make_unique<CPlanSet>() );
    }
    Shared.bPredictionsReady = true;
    return Player;
}

// The case's unit moving to the province; with holds for the others when
// asked.
std::unique_ptr<CTacticResult> MoveTo( const CContestCase& Case, const char* pTo, bool bOthersHold )
{
    auto pResult = std::make_unique<CTacticResult>();
    for ( const char* pUnit : Case.Units )
        if ( std::string( pUnit ) == Case.pUnit )
            pResult->GetOrders().AddMove( Move( Case.pNation, pUnit, pTo ) );
        else if ( bOthersHold )
            pResult->GetOrders().AddHold( CHoldExpression( Unit( Case.pNation, pUnit ) ) );
    pResult->AddUnitLocation( Unit( Case.pNation, Case.pUnit ).GetLocation() );
    pResult->ComputeKey();
    return pResult;
}
}

TEST( AIControllerTest, SelectionPlaysTheCandidatesAgainstTheNeighboursPlainMoves )
{
    for ( const CContestCase& Case : CONTEST_CASES )
    {
        CTestHost Host( 3 );
        auto Controllers = MakeControllers( Host );
        CAIController& Player = PlayerWithoutPredictions( Host, Controllers, Case );
        for ( const char* pTo : { Case.pContested, Case.pOpen } )
        {
            CPlanSet Candidate;
            Candidate.AddResult( MoveTo( Case, pTo, true ) );
            Player.StoreCandidate( Candidate );
        }
        Player.SelectPlanSet();
        ASSERT_NE( Player.GetSelectedPlanSet(), nullptr );
        EXPECT_TRUE( Player.GetSelectedPlanSet()->GetOrdersFor( Nation( Case.pNation ) ).Contains(
            Move( Case.pNation, Case.pUnit, Case.pSelected ) ) )
            << Case.pNation << " " << Case.pUnit << " to " << Case.pSelected;
    }
}

// A candidate scored after the predictions of the others have changed meets
// the new predictions, not the orders read from those of the selection: it
// scores lower once Munich's army is predicted to walk into Burgundy, next
// to Paris and Marseilles.
TEST( AIControllerTest, CandidatesMeetThePredictionsAsTheyStand )
{
    const CContestCase& Case = CONTEST_CASES[ 0 ];
    CTestHost Host( 3 );
    auto Controllers = MakeControllers( Host );
    CAIController& Player = PlayerWithoutPredictions( Host, Controllers, Case );
    CPlanSet Stored;
    Stored.AddResult( MoveTo( Case, Case.pContested, true ) );
    Player.StoreCandidate( Stored );
    Player.SelectPlanSet();
    auto Score = [ & ] {
        CPlanSet Candidate;
        Candidate.AddResult( MoveTo( Case, Case.pContested, true ) );
        Player.ScoreCandidate( Candidate );
        return Candidate.GetScore();
    };
    const float fUnopposed = Score();
    EXPECT_EQ( Score(), fUnopposed );

    CAISharedState& Shared = Host.GetSharedState();
    auto pGermany = std::make_unique<CTacticResult>();
    pGermany->GetOrders().AddMove( Move( "Germany", "mun", "bur" ) );
    pGermany->ComputeKey();
    Shared.PredictedPlanSets[ Nation( "Germany" ) ][ 0 ]->AddResult( std::move( pGermany ) );
    ++Shared.nPredictionsMade;
    EXPECT_LT( Score(), fUnopposed );
}

// The steps of a movement phase's plan set meet the plain guess of the
// neighbours: the step into the province a neighbour heads for scores below
// the step into the open one.
TEST( AIControllerTest, StepsArePlayedAgainstTheNeighboursPlainMoves )
{
    for ( const CContestCase& Case : CONTEST_CASES )
    {
        CTestHost Host( 3 );
        auto Controllers = MakeControllers( Host );
        CAIController& Player = PlayerWithoutPredictions( Host, Controllers, Case );
        Player.Replan();
        Player.StartPoolRound();
        const float fContested = Player.ScoreStep( *MoveTo( Case, Case.pContested, false ) );
        const float fOpen = Player.ScoreStep( *MoveTo( Case, Case.pOpen, false ) );
        EXPECT_GT( fOpen, fContested ) << Case.pNation << " " << Case.pUnit << " to " << Case.pOpen;
    }
}

// The chosen set is tried unit by unit on the unit's other moves and holds
// against the same opponents: a lone candidate sending the fleet in Brest
// where London's fleet heads is mended, every unit keeps one order, and a
// unit bound by a confirmed deal keeps the deal's order.
TEST( AIControllerTest, TheChosenSetIsImprovedUnitByUnitAroundTheDeals )
{
    const CContestCase& Case = CONTEST_CASES[ 0 ];
    for ( const bool bDeal : { false, true } )
    {
        CTestHost Host( 3 );
        const COffensiveSupportExpression Support( Unit( "France", "mar" ), Move( "Italy", "ven", "pie" ) );
        if ( bDeal )
            ConfirmFrenchSupportOfItaly( *Host.GetMatch(), Support.GetMove() );
        auto Controllers = MakeControllers( Host );
        CAIController& Player = PlayerWithoutPredictions( Host, Controllers, Case );
        std::unique_ptr<CTacticResult> pResult = MoveTo( Case, Case.pContested, !bDeal );
        if ( bDeal )
        {
            pResult->GetOrders().AddHold( CHoldExpression( Unit( "France", "par" ) ) );
            pResult->GetOrders().AddOffensiveSupport( Support );
        }
        CPlanSet Candidate;
        Candidate.AddResult( std::move( pResult ) );
        Player.StoreCandidate( Candidate );
        Player.ChoosePlanSet();
        ASSERT_NE( Player.GetSelectedPlanSet(), nullptr );
        const CExpressionSet Orders = Player.GetSelectedPlanSet()->GetOrdersFor( Nation( "France" ) );
        EXPECT_FALSE( Orders.Contains( Move( Case.pNation, Case.pUnit, Case.pContested ) ) ) << bDeal;
        std::map<const TLocation*, int> PerUnit;
        for ( const CExpression* pOrder : Orders.GetAll() )
            if ( auto* pUnitOrder = dynamic_cast<const COrderExpression*>( pOrder ) )
                ++PerUnit[ pUnitOrder->GetUnit().GetLocation() ];
        for ( const char* pUnit : Case.Units )
        {
            EXPECT_EQ( PerUnit[ Unit( "France", pUnit ).GetLocation() ], 1 ) << pUnit << " " << bDeal;
        }
        if ( bDeal )
        {
            EXPECT_TRUE( Orders.Contains( Support ) );
        }
    }
}

// A refinement tries supports only where they back an order of the set: of
// the French orders in spring 1901 (army in Marseilles to Burgundy, army in
// Paris to Picardy, fleet in Brest holding or off to the Atlantic), the
// army in Paris may support the move to Burgundy, and the fleet while it
// holds; not a move the set does not make (Marseilles to Gascony), nor the
// fleet when it moves.
TEST( AIControllerTest, RefinementTriesOnlySupportsOfTheSetsOwnOrders )
{
    std::unique_ptr<Match> pGame = LoadStandard();
    const CUnitExpression Paris = Unit( "France", "par" );
    for ( const bool bFleetHolds : { true, false } )
    {
        CExpressionSet Orders;
        if ( bFleetHolds )
            Orders.AddHold( CHoldExpression( Unit( "France", "bre_c" ) ) );
        else
            Orders.AddMove( Move( "France", "bre_c", "mao" ) );
        Orders.AddMove( Move( "France", "mar", "bur" ) );
        Orders.AddMove( Move( "France", "par", "pic" ) );
        const auto Options = RefineOptions( pGame->GetTurn(), Paris, pGame->GetTruth(), Orders );
        auto Has = [ & ]( const CExpression& Order ) {
            for ( const auto& pOption : Options )
                if ( pOption->Equals( Order ) )
                    return true;
            return false;
        };
        EXPECT_TRUE( Has( COffensiveSupportExpression( Paris, Move( "France", "mar", "bur" ) ) ) );
        EXPECT_EQ( Has( CDefensiveSupportExpression( Paris, Unit( "France", "bre_c" ) ) ), bFleetHolds );
        EXPECT_TRUE( Has( Move( "France", "par", "gas" ) ) );
        EXPECT_TRUE( Has( CHoldExpression( Paris ) ) );
        EXPECT_FALSE( Has( COffensiveSupportExpression( Paris, Move( "France", "mar", "gas" ) ) ) );
        EXPECT_FALSE( Has( Move( "France", "par", "pic" ) ) );
        for ( const auto& pOption : Options )
        {
            auto* pMove = dynamic_cast<const CMoveExpression*>( pOption.get() );
            EXPECT_FALSE( pMove && pMove->GetMayMoveByConvoy() );
        }
    }
}

// The guess of a neighbour's movements is its best reply to the plain guess
// of the others. In spring 1901 the plain guesses of Austria and Italy meet
// head on (Trieste to Venice, Venice to Trieste) and Austria's army in
// Budapest heads for Rumania with Russia's fleet from Sevastopol: Austria's
// reply differs from its plain guess and leaves it a better board against
// the others' plain guesses; no nation's reply leaves it a worse one. The
// French player guesses Austria's reply.
TEST( AIControllerTest, TheGuessOfANeighbourIsItsReplyToThePlainGuessOfTheOthers )
{
    std::unique_ptr<Match> pGame = LoadStandard();
    const CExpressionSet World = pGame->GetTruth();
    const TPalandryTime Turn = pGame->GetTurn();
    for ( TNation* pNation : DefaultMap()->GetNations() )
    {
        const char* pName = pNation->GetName().GetCharPtr();
        CExpressionSet Rest;
        for ( TNation* pOther : DefaultMap()->GetNations() )
            if ( pOther != pNation )
                Rest.AddSet( GuessMovements( Turn, World, pOther ) );
        auto Score = [ & ]( const CExpressionSet& Orders ) {
            CExpressionSet Board( World );
            Board.AddSet( Orders );
            Board.AddSet( Rest );
            const TPlanList NoDeals;
            CResolver Resolver( DefaultMap(), Turn, &Board, &NoDeals );
            Resolver.Resolve();
            return PlainBoardScore( LookAheadWorld( Resolver, Turn ), pNation, OwnedCentres( World, pNation ) );
        };
        const CExpressionSet Plain = GuessMovements( Turn, World, pNation );
        const CExpressionSet Reply = GuessReply( DefaultMap(), Turn, World, pNation, Rest, 8 );
        EXPECT_EQ( Reply.GetAll().size(), Plain.GetAll().size() ) << pName;
        EXPECT_GE( Score( Reply ), Score( Plain ) ) << pName;
        if ( pNation != Nation( "Austria" ) )
            continue;
        EXPECT_FALSE( Reply.Includes( Plain ) && Plain.Includes( Reply ) );
        EXPECT_GT( Score( Reply ), Score( Plain ) );
        CTestHost Host( 3 );
        auto Controllers = MakeControllers( Host );
        CAIController& France = PlayerWithoutPredictions( Host, Controllers, CONTEST_CASES[ 0 ] );
        const CExpressionSet& Guess = France.GuessOthers()[ pNation ];
        EXPECT_TRUE( Guess.Includes( Reply ) && Reply.Includes( Guess ) );
    }
}

// A home centre next to a unit of a nation that is not a trusted partner is
// guarded: the unit in it stays or a free neighbour moves in; in the spring,
// when no unit can get in, one ends next to it. A computer ally is trusted,
// a person allied with the nation is not. An Italian army in Bohemia stands
// next to Vienna. A guard called back to its own centre leaves the one it
// guarded to another unit. A home that more foreign units than its own
// can reach in two moves keeps a unit in or next to it.
TEST( AIControllerTest, TheOrdersGuardAThreatenedHomeCentre )
{
    struct CCase
    {
        const char* pName;
        bool bFall;
        std::vector<const char*> Units;
        // The chosen set: moves as pairs, every other unit holds.
        std::vector<std::pair<const char*, const char*>> Moves;
        bool bAllied;
        // Whether Italy is played by a person.
        bool bPerson;
        // The guard's order: a hold where the unit stands, or a move.
        const char* pFrom;
        const char* pTo;
        // Russian units on the board, and a second guard's order.
        std::vector<const char*> Russians = {};
        const char* pFrom2 = nullptr;
        const char* pTo2 = nullptr;
        // Where Italy's army stands.
        const char* pItalian = "boh";
    };
    const std::vector<CCase> Cases = {
        { "the unit in the centre stays", true, { "vie", "bud", "tri_c" }, { { "vie", "gal" } }, false, false, "vie",
          nullptr },
        { "a holding neighbour moves in", true, { "gal", "tri_c" }, {}, false, false, "gal", "vie" },
        { "a computer ally is no threat", true, { "vie", "bud", "tri_c" }, { { "vie", "gal" } }, true, false, "vie",
          "gal" },
        { "an ally who is a person is watched", false, { "vie", "gre" }, { { "vie", "gal" } }, true, true, "vie",
          nullptr },
        { "in the spring too the unit in the centre stays", false, { "vie", "gre" }, { { "vie", "gal" } }, false,
          false, "vie", nullptr },
        { "in the spring a neighbour moves in", false, { "gal", "gre" }, { { "gal", "ukr" } }, false, false, "gal",
          "vie" },
        { "in the spring next to it when none can get in", false, { "pie", "gre" }, { { "pie", "mar" } }, false, false,
          "pie", "tyr" },
        // Vienna's unit goes to guard Budapest, is called back to its own
        // threatened centre, and Budapest gets another guard.
        { "a guard called home leaves its post to another", true, { "vie", "gal" }, { { "vie", "bud" } }, false, false,
          "vie", nullptr, { "rum" }, "gal", "bud" },
        // Armies in Silesia and Warsaw reach Vienna and Budapest in two
        // moves, where only one Austrian unit can: the unit next to both
        // stays rather than going to Ukraine, in either season; one off to
        // take a centre is not called back. Against one foreign army the
        // unit may go.
        { "outnumbered within two moves a unit stays next to home", true, { "gal", "gre" }, { { "gal", "ukr" } },
          false, false, "gal", nullptr, { "war" }, nullptr, nullptr, "sil" },
        { "in the spring too a unit stays within reach", false, { "gal", "gre" }, { { "gal", "ukr" } }, false, false,
          "gal", nullptr, { "war" }, nullptr, nullptr, "sil" },
        { "none is called back from a centre to take", true, { "gal", "gre" }, { { "gal", "rum" } }, false, false,
          "gal", "rum", { "war" }, nullptr, nullptr, "sil" },
        { "one foreign army within two moves keeps no unit back", true, { "gal", "gre" }, { { "gal", "ukr" } }, false,
          false, "gal", "ukr", {}, nullptr, nullptr, "sil" },
        // The unit in the centre may move against the one foreign unit next
        // to it, which can then enter in neither season; not against one of
        // two.
        { "in the spring the unit in the centre may strike the lone neighbour", false, { "vie", "gre" },
          { { "vie", "boh" } }, false, false, "vie", "boh" },
        { "in the fall too", true, { "vie", "gre" }, { { "vie", "boh" } }, false, false, "vie", "boh" },
        { "against one of two neighbours the unit in the centre stays", true, { "vie", "alb" }, { { "vie", "boh" } },
          false, false, "vie", nullptr, { "tyr" }, "alb", "tri" },
    };
    for ( const CCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pName );
        CTestHost Host( 3, Case.bPerson ? std::vector<std::string>{ "Italy" } : std::vector<std::string>{} );
        Match& Game = *Host.GetMatch();
        auto Controllers = MakeControllers( Host );
        while ( Case.bFall && Game.GetTurn().GetPhase() != 4 )
            ASSERT_GT( PlayUntilTurnChanges( Host, Controllers, 5000 ), 0 );
        CExpressionSet& Truth = Game.GetTruth();
        const CExpressionSet Before( Truth );
        for ( const CUnitExpression& Unit : Before.GetUnits() )
            Truth.RemoveUnit( Unit );
        for ( const char* pCentre : { "vie", "bud", "tri" } )
            Truth.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( pCentre ), Nation( "Austria" ) ) );
        Truth.AddUnit( Unit( "Italy", Case.pItalian ) );
        for ( const char* pUnit : Case.Russians )
            Truth.AddUnit( Unit( "Russia", pUnit ) );
        for ( const char* pUnit : Case.Units )
            Truth.AddUnit( Unit( "Austria", pUnit ) );
        if ( Case.bAllied )
        {
            const CNationSet Pair( Nation( "Austria" ), Nation( "Italy" ) );
            CExpressionSet Terms;
            Terms.AddAlliance( CAllianceExpression( false, false ) );
            Game.GetConversations().Suggest( Pair, Terms, Nation( "Italy" ) );
            Game.GetConversations().AcceptSuggestion( Pair, Nation( "Austria" ), true );
        }
        CAIController& Austria = *Controllers[ 0 ];
        ASSERT_EQ( Austria.GetNation(), Nation( "Austria" ) );
        const CContestCase Austrian{ 0, "Austria", {}, nullptr, nullptr, nullptr, nullptr };
        PlayerWithoutPredictions( Host, Controllers, Austrian );
        // The case's set is the only candidate.
        Austria.Replan();
        Host.Drop();
        auto pResult = std::make_unique<CTacticResult>();
        for ( const char* pUnit : Case.Units )
        {
            const char* pTo = nullptr;
            for ( const auto& Move : Case.Moves )
                pTo = std::string( Move.first ) == pUnit ? Move.second : pTo;
            if ( pTo )
                pResult->GetOrders().AddMove( Move( "Austria", pUnit, pTo ) );
            else
                pResult->GetOrders().AddHold( CHoldExpression( Unit( "Austria", pUnit ) ) );
        }
        pResult->ComputeKey();
        CPlanSet Candidate;
        Candidate.AddResult( std::move( pResult ) );
        Austria.StoreCandidate( Candidate );
        Austria.SelectPlanSet();
        Austria.GuardHomeCentres();
        const CExpressionSet Orders = Austria.GetSelectedPlanSet()->GetOrdersFor( Nation( "Austria" ) );
        if ( Case.pTo )
            EXPECT_TRUE( Orders.Contains( Move( "Austria", Case.pFrom, Case.pTo ) ) );
        else
            EXPECT_TRUE( Orders.Contains( CHoldExpression( Unit( "Austria", Case.pFrom ) ) ) );
        EXPECT_TRUE( !Case.pFrom2 || Orders.Contains( Move( "Austria", Case.pFrom2, Case.pTo2 ) ) );
        EXPECT_EQ( Orders.GetMoves().GetSize() + Orders.GetHolds().GetSize(), int( Case.Units.size() ) );
    }
}

// The plain board a candidate leaves (centres held, homes kept) outweighs
// the player's heuristic terms of the position: with an Italian army in
// Bohemia next to Vienna, the Austrian army in Galicia goes home rather
// than to the neutral Rumania, in the spring (Vienna would be occupied and
// open to the fall) and in the fall (Vienna would be lost for Rumania).
TEST( AIControllerTest, SelectionKeepsAThreatenedHomeBeforeTakingANeutralCentre )
{
    for ( const bool bFall : { false, true } )
    {
        SCOPED_TRACE( bFall ? "fall" : "spring" );
        const std::vector<const char*> Units = { "gal", bFall ? "ser" : "gre" };
        CTestHost Host( 3 );
        Match& Game = *Host.GetMatch();
        auto Controllers = MakeControllers( Host );
        while ( bFall && Game.GetTurn().GetPhase() != 4 )
            ASSERT_GT( PlayUntilTurnChanges( Host, Controllers, 5000 ), 0 );
        CExpressionSet& Truth = Game.GetTruth();
        const CExpressionSet Before( Truth );
        for ( const CUnitExpression& Placed : Before.GetUnits() )
            Truth.RemoveUnit( Placed );
        for ( const char* pCentre : { "vie", "bud", "tri" } )
            Truth.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( pCentre ), Nation( "Austria" ) ) );
        Truth.AddUnit( Unit( "Italy", "boh" ) );
        for ( const char* pUnit : Units )
            Truth.AddUnit( Unit( "Austria", pUnit ) );
        CAIController& Austria = *Controllers[ 0 ];
        const CContestCase Austrian{ 0, "Austria", {}, nullptr, nullptr, nullptr, nullptr };
        PlayerWithoutPredictions( Host, Controllers, Austrian );
        Austria.Replan();
        Host.Drop();
        for ( const char* pTo : { "rum", "vie" } )
        {
            auto pResult = std::make_unique<CTacticResult>();
            pResult->GetOrders().AddMove( Move( "Austria", "gal", pTo ) );
            pResult->GetOrders().AddHold( CHoldExpression( Unit( "Austria", Units[ 1 ] ) ) );
            pResult->ComputeKey();
            CPlanSet Candidate;
            Candidate.AddResult( std::move( pResult ) );
            Austria.StoreCandidate( Candidate );
        }
        Austria.SelectPlanSet();
        ASSERT_NE( Austria.GetSelectedPlanSet(), nullptr );
        EXPECT_TRUE(
            Austria.GetSelectedPlanSet()->GetOrdersFor( Nation( "Austria" ) ).Contains( Move( "Austria", "gal", "vie" ) ) );
    }
}

// Down to three centres, Trieste lost, a nation guards a conquered centre as
// it guards its homes: with a Turkish army in Bulgaria, the Austrian army in
// Serbia stays rather than going on to Albania. With Trieste still its own
// the nation is not falling, Serbia is no home of Austria's and the army
// goes.
TEST( AIControllerTest, TheLastCentresAreGuardedLikeHomes )
{
    for ( const bool bFourCentres : { false, true } )
    {
        SCOPED_TRACE( bFourCentres ? "four centres" : "three centres" );
        CTestHost Host( 3 );
        Match& Game = *Host.GetMatch();
        auto Controllers = MakeControllers( Host );
        CExpressionSet& Truth = Game.GetTruth();
        const CExpressionSet Before( Truth );
        for ( const CUnitExpression& Placed : Before.GetUnits() )
            Truth.RemoveUnit( Placed );
        for ( const CSupplyCenterOwnershipExpression& Ownership : Before.GetSupplyCenterOwnerships() )
            if ( Ownership.GetNation() == Nation( "Austria" ) )
                Truth.RemoveSupplyCenterOwnership( Ownership );
        std::vector<const char*> Centres = { "vie", "bud", "ser" };
        if ( bFourCentres )
            Centres.push_back( "tri" );
        for ( const char* pCentre : Centres )
            Truth.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( pCentre ), Nation( "Austria" ) ) );
        Truth.AddUnit( Unit( "Turkey", "bul" ) );
        Truth.AddUnit( Unit( "Austria", "ser" ) );
        Truth.AddUnit( Unit( "Austria", "gal" ) );
        CAIController& Austria = *Controllers[ 0 ];
        ASSERT_EQ( Austria.GetNation(), Nation( "Austria" ) );
        const CContestCase Austrian{ 0, "Austria", {}, nullptr, nullptr, nullptr, nullptr };
        PlayerWithoutPredictions( Host, Controllers, Austrian );
        Austria.Replan();
        Host.Drop();
        auto pResult = std::make_unique<CTacticResult>();
        pResult->GetOrders().AddMove( Move( "Austria", "ser", "alb" ) );
        pResult->GetOrders().AddHold( CHoldExpression( Unit( "Austria", "gal" ) ) );
        pResult->ComputeKey();
        CPlanSet Candidate;
        Candidate.AddResult( std::move( pResult ) );
        Austria.StoreCandidate( Candidate );
        Austria.SelectPlanSet();
        Austria.GuardHomeCentres();
        const CExpressionSet Orders = Austria.GetSelectedPlanSet()->GetOrdersFor( Nation( "Austria" ) );
        EXPECT_EQ( Orders.Contains( CHoldExpression( Unit( "Austria", "ser" ) ) ), !bFourCentres );
        EXPECT_EQ( Orders.Contains( Move( "Austria", "ser", "alb" ) ), bFourCentres );
    }
}
