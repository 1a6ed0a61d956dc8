// The computer player's side of negotiation: the chance of accepting, when
// suggestions are answered, how withdrawn acceptances are remembered, and
// which deal steps stay applicable.

#include <gtest/gtest.h>

#include "adjudication/match.h"
#include "ai/boardanalysis.h"
#include "ai/tactic.h"
#include "ai/treaties.h"
#include "aitestsupport.h"
#include "gamemodel/participant.h"

using namespace aitest;

namespace
{
CAIController& ControllerOf( std::vector<std::unique_ptr<CAIController>>& Controllers, const char* pNation )
{
    for ( auto& pController : Controllers )
        if ( pController->GetNation() == Nation( pNation ) )
            return *pController;
    throw std::logic_error( "no controller" );
}

int Answers( const CTestHost& Host, size_t nFrom )
{
    int n = 0;
    for ( size_t i = nFrom; i < Host.Posted.size(); ++i )
        if ( Host.Posted[ i ].Kind == CAICommand::ACCEPT_SUGGESTION || Host.Posted[ i ].Kind == CAICommand::REJECT_SUGGESTION )
            ++n;
    return n;
}

CExpressionSet Alliance()
{
    CExpressionSet Terms;
    Terms.AddAlliance( CAllianceExpression( false, false ) );
    return Terms;
}

CExpressionSet Pact()
{
    CExpressionSet Terms;
    Terms.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
    return Terms;
}

// Germany and Italy both offer France the terms; France answers once their
// time to be answered has come. The offers it accepted.
int AcceptedOffersOfGermanyAndItaly( CTestHost& Host, CAIController& France, const CExpressionSet& Terms )
{
    Match& Played = *Host.GetMatch();
    const CNationSet WithGermany( Nation( "France" ), Nation( "Germany" ) );
    const CNationSet WithItaly( Nation( "France" ), Nation( "Italy" ) );
    Played.GetConversations().Suggest( WithGermany, Terms, Nation( "Germany" ) );
    Played.GetConversations().Suggest( WithItaly, Terms, Nation( "Italy" ) );
    France.ReceiveProposals();
    Host.Drop();
    Played.GetPhaseSeconds().SetSecondsInPhase( 30 );
    const size_t nBefore = Host.Posted.size();
    France.ReactToSuggestions();
    int nAccepted = 0;
    for ( size_t i = nBefore; i < Host.Posted.size(); ++i )
        nAccepted += Host.Posted[ i ].Kind == CAICommand::ACCEPT_SUGGESTION &&
                             ( Host.Posted[ i ].Nations.Equals( WithGermany ) ||
                               Host.Posted[ i ].Nations.Equals( WithItaly ) )
                         ? 1
                         : 0;
    return nAccepted;
}

// France's controller in its first phase, with an alliance between France
// and the other nation suggested by the suggester and taken in.
struct CSuggestedAlliance
{
    CSuggestedAlliance( const char* pOther, const char* pSuggester, const std::vector<std::string>& People = {} )
        : Host( 9, People ), Controllers( MakeControllers( Host ) ), France( ControllerOf( Controllers, "France" ) ),
          Members( Nation( "France" ), Nation( pOther ) )
    {
        France.Think();
        Host.Drop();
        Host.GetMatch()->GetConversations().Suggest( Members, Alliance(), Nation( pSuggester ) );
        France.ReceiveProposals();
    }

    CTestHost Host;
    std::vector<std::unique_ptr<CAIController>> Controllers;
    CAIController& France;
    CNationSet Members;
};
}

TEST( AcceptanceChanceTest, GainThresholdsMemoriesAndDifficulty )
{
    struct CCase
    {
        const char* Name;
        float fGain;
        int nPhase;
        float fRejections;
        bool bAllComputer;
        int nDifficulty;
        int nExpected;
    };
    const CCase Cases[] = {
        { "neutral", 100.0f, 0, 0.0f, true, 0, 70 },
        { "high gain", 201.0f, 0, 0.0f, true, 0, 90 },
        { "low gain", -1.0f, 0, 0.0f, true, 0, 50 },
        { "fall, -150 is neutral", -150.0f, 4, 0.0f, true, 0, 70 },
        { "spring, -150 is low", -150.0f, 0, 0.0f, true, 0, 50 },
        { "one rejection this turn", 100.0f, 0, 1.0f, true, 0, 30 },
        { "difficulty 2 among computers, clamped", 100.0f, 0, 0.0f, true, 2, 100 },
        { "difficulty 2 with a person", 100.0f, 0, 0.0f, false, 2, 20 },
        { "many rejections, clamped", 100.0f, 0, 50.0f, true, 0, 0 },
    };
    for ( const CCase& Case : Cases )
    {
        CAIController::CAcceptanceInputs Inputs;
        Inputs.fGain = Case.fGain;
        Inputs.nPhase = Case.nPhase;
        Inputs.fRejections = Case.fRejections;
        Inputs.bAllComputer = Case.bAllComputer;
        Inputs.nDifficulty = Case.nDifficulty;
        EXPECT_EQ( CAIController::ComputeAcceptanceChance( TAiParameters(), Inputs ), Case.nExpected ) << Case.Name;
    }
}

TEST( SuggestionAnswerTest, PeopleGetMoreThanTenSecondsComputersMoreThanFive )
{
    struct CCase
    {
        const char* Suggester;
        int nSilentUntil;
    };
    const CCase Cases[] = { { "Germany", 10 }, { "Italy", 5 } };
    for ( const CCase& Case : Cases )
    {
        CSuggestedAlliance Game( Case.Suggester, Case.Suggester, { "Germany" } );
        for ( int nAge = 0; nAge <= Case.nSilentUntil + 1; ++nAge )
        {
            Game.Host.GetMatch()->GetPhaseSeconds().SetSecondsInPhase( nAge );
            const size_t nBefore = Game.Host.Posted.size();
            Game.France.ReactToSuggestions();
            EXPECT_EQ( Answers( Game.Host, nBefore ), nAge <= Case.nSilentUntil ? 0 : 1 )
                << Case.Suggester << " at age " << nAge;
        }
    }
}

TEST( SuggestionAnswerTest, OwnPendingAcceptanceIsWithdrawnAfterFifteenSecondsAmongComputers )
{
    CSuggestedAlliance Game( "Italy", "France" );
    Game.Host.GetMatch()->GetPhaseSeconds().SetSecondsInPhase( 15 );
    size_t nBefore = Game.Host.Posted.size();
    Game.France.ReactToSuggestions();
    EXPECT_EQ( Answers( Game.Host, nBefore ), 0 );
    Game.Host.GetMatch()->GetPhaseSeconds().SetSecondsInPhase( 16 );
    nBefore = Game.Host.Posted.size();
    Game.France.ReactToSuggestions();
    ASSERT_EQ( Answers( Game.Host, nBefore ), 1 );
    EXPECT_EQ( Game.Host.Posted.back().Kind, CAICommand::REJECT_SUGGESTION );
}

TEST( SuggestionAnswerTest, WithdrawnAcceptancesCountAgainstOthersOnlyWhenNoDealCameOfThem )
{
    for ( const bool bAccepted : { false, true } )
    {
        CSuggestedAlliance Game( "Italy", "France" );
        ASSERT_EQ( Game.France.GetNoOfSuggestionRecords(), 1 );
        Match& Played = *Game.Host.GetMatch();
        if ( bAccepted )
            Played.GetConversations().AcceptSuggestion( Game.Members, Nation( "Italy" ), true );
        else
            Played.GetConversations().RejectSuggestion( Game.Members, Nation( "Italy" ) );
        Game.France.ReceiveProposals();
        EXPECT_EQ( Game.France.GetNoOfSuggestionRecords(), 0 );
        CAIMemories& Memories = Played.GetComputerMemories().Get( Nation( "France" ) );
        EXPECT_EQ( Memories.GetDroppedAcceptances( Played.GetTurn() )[ Nation( "Italy" ) ], bAccepted ? 0.0f : 1.0f )
            << ( bAccepted ? "accepted" : "rejected" );
    }
}

TEST( SuggestionAnswerTest, ADealAskingAReadyPartnerIsDiscardedWhateverItsOrder )
{
    CTestHost Host( 9 );
    auto Controllers = MakeControllers( Host );
    CAIController& France = ControllerOf( Controllers, "France" );
    Host.Participant( "Germany" )->SetReadyToResolve( true );
    Host.Participant( "France" )->SetReadyToResolve( true );
    const CPlan PlannerFirst( CNationSet( Nation( "France" ), Nation( "Germany" ) ), Alliance() );
    const CPlan PartnerFirst( CNationSet( Nation( "Germany" ), Nation( "France" ) ), Alliance() );
    const CPlan Unready( CNationSet( Nation( "France" ), Nation( "Italy" ) ), Alliance() );
    EXPECT_TRUE( France.AsksReadyNation( PlannerFirst ) );
    EXPECT_TRUE( France.AsksReadyNation( PartnerFirst ) );
    EXPECT_FALSE( France.AsksReadyNation( Unready ) );
}

TEST( CooperativeAttackTest, ApplicableOnceADealOfTheSameNationsHoldsTheSupport )
{
    Env();
    CCooperative2StrAttackTactic Tactic;
    const CMoveExpression Attack = Move( "France", "bur", "mun" );
    const COffensiveSupportExpression Support( Unit( "Italy", "tyr" ), Attack );
    const CNationSet FranceItaly( Nation( "France" ), Nation( "Italy" ) );
    CExpressionSet Asked;
    Asked.AddMove( Attack );
    Asked.AddOffensiveSupport( Support );
    CTacticResult Step( &Tactic );
    Step.GetOrders().AddMove( Attack );
    Step.GetDealPlans().push_back( CPlan( FranceItaly, Asked ) );

    CExpressionSet OtherSupport;
    OtherSupport.AddOffensiveSupport( COffensiveSupportExpression( Unit( "Italy", "tyr" ), Move( "France", "bur", "ruh" ) ) );
    struct CCase
    {
        const char* Name;
        TPlanList Deals;
        bool bExpected;
    };
    const CCase Cases[] = {
        { "no deal", {}, false },
        { "the deal holds the support", { CPlan( CNationSet( Nation( "Italy" ), Nation( "France" ) ), Asked ) }, true },
        { "the deal holds another support", { CPlan( FranceItaly, OtherSupport ) }, false },
        { "only other nations agreed", { CPlan( CNationSet( Nation( "France" ), Nation( "Austria" ) ), Asked ) }, false },
    };
    for ( const CCase& Case : Cases )
        EXPECT_EQ( Tactic.IsApplicable( Step, Case.Deals ), Case.bExpected ) << Case.Name;
    CTacticResult Plain( &Tactic );
    EXPECT_TRUE( Tactic.IsApplicable( Plain, {} ) );
}

namespace
{
CExpressionSet FrenchHolds()
{
    CExpressionSet Terms;
    Terms.AddHold( CHoldExpression( Unit( "France", "mar" ) ) );
    Terms.AddHold( CHoldExpression( Unit( "France", "bre" ) ) );
    return Terms;
}

// A frame in which only that controller thinks.
void PlayAlone( CTestHost& Host, CAIController& Controller )
{
    Controller.Think();
    if ( Host.Execute() )
        Controller.ReceiveProposals();
    Host.Advance( 0.1 );
}

// What the members' conversation holds as suggestion this turn.
const CExpressionSet& Suggestion( Match& Played, const CNationSet& Members )
{
    return Played.GetConversations().Get( Members ).GetExpressionSet( Played.GetTurn(),
                                                               CStage( CStage::SUGGESTION, nullptr ) );
}

bool HasSuggestion( Match& Played, const CNationSet& Members )
{
    return !Suggestion( Played, Members ).IsEmpty();
}

// Whether those terms still stand as the members' suggestion: a treaty one
// of them offers later is another suggestion.
bool StillSuggested( Match& Played, const CNationSet& Members, const CExpressionSet& Terms )
{
    const CExpressionSet& Suggested = Suggestion( Played, Members );
    return !Suggested.IsEmpty() && Suggested.Includes( Terms );
}
}

TEST( DealKeepingTest, AnAcceptedDealIsCarriedOutByTheOrdersThatFollow )
{
    // Russia is a person: France plans one step per frame until Russia ends
    // its turn, and then answers Italy's suggestion, completes its plan and
    // would post its orders within one frame.
    CTestHost Host( 9, { "Russia" } );
    Match& Played = *Host.GetMatch();
    Played.GetPhaseSeconds().SetTimerMode( 2 );
    Played.SetDifficulty( 2 );
    auto Controllers = MakeControllers( Host );
    CAIController& France = ControllerOf( Controllers, "France" );
    auto Frame = [ & ]() { PlayAlone( Host, France ); };
    Frame();
    const CNationSet Members( Nation( "France" ), Nation( "Italy" ) );
    Played.GetConversations().Suggest( Members, FrenchHolds(), Nation( "Italy" ) );
    France.ReceiveProposals();
    for ( int i = 0; i < 3000 && France.GetCandidates().size() < 2; ++i )
        Frame();
    ASSERT_GE( France.GetCandidates().size(), 2u );
    ASSERT_FALSE( France.AreOrdersPosted() );
    Host.PersonEndsTurn( "Russia" );
    const TPalandryTime Turn = Played.GetTurn();
    for ( int i = 0; i < 600 && !France.IsReadinessPosted(); ++i )
        Frame();
    ASSERT_TRUE( France.IsReadinessPosted() );
    ASSERT_FALSE( StillSuggested( Played, Members, FrenchHolds() ) );
    const CExpressionSet& Deal =
        Played.GetConversations().Get( Members ).GetExpressionSet( Turn, CStage( CStage::CONFIRMED, nullptr ) );
    ASSERT_FALSE( Deal.IsEmpty() ) << "France accepts every suggestion at this difficulty";
    CMatchConversations& Talks = Played.GetConversations();
    const CExpressionSet& World = Talks.GetExpressionSet( Turn, CStage( CStage::TRUTH, nullptr ), CNationSet( *Played.GetMap() ) );
    EXPECT_FALSE( Talks.IsDealBroken( Turn, Talks.Get( Members ), World ) );
    EXPECT_TRUE( France.GetPostedOrders().Includes( Deal ) );
}

TEST( DealKeepingTest, AProposalWithdrawnBeforeItArrivedIsStillWithdrawn )
{
    CTestHost Host( 9 );
    Match& Played = *Host.GetMatch();
    auto Controllers = MakeControllers( Host );
    CAIController& France = ControllerOf( Controllers, "France" );
    France.Think();
    Host.Drop();

    // A step asking Italy to support France's move, as the cooperative
    // attack makes it, as the only candidate.
    const CNationSet Members( Nation( "France" ), Nation( "Italy" ) );
    const CMoveExpression Attack = Move( "France", "mar", "pie" );
    CExpressionSet Asked;
    Asked.AddMove( Attack );
    Asked.AddOffensiveSupport( COffensiveSupportExpression( Unit( "Italy", "ven" ), Attack ) );
    auto pStep = std::make_unique<CTacticResult>();
    pStep->GetOrders().AddMove( Attack );
    pStep->AddUnitLocation( Location( "mar" ) );
    pStep->GetDealPlans().push_back( CPlan( Members, Asked ) );
    TPlanList NoDeals;
    CExpressionSet World( France.GetWorldState() );
    CPlanSet Candidate;
    Candidate.SetAnalysis( std::make_unique<CBoardAnalysis>( Nation( "France" ), &Played.GetComputerMemories().Get( Nation( "France" ) ),
                                                             &NoDeals, Played.GetTurn(), &World ) );
    Candidate.AddResult( std::move( pStep ) );
    France.StoreCandidate( Candidate );
    France.SelectPlanSet();
    ASSERT_TRUE( France.GetSelectedPlanSet() );
    France.ProposeDeals();
    ASSERT_TRUE( France.AreDealsProposed() );

    // A replan in the same frame, before the proposal has been carried out.
    France.ResetPlanning();
    Host.Execute();
    EXPECT_FALSE( HasSuggestion( Played, Members ) ) << "Italy could still accept a deal France no longer plans";
}

TEST( DealKeepingTest, AReadyComputerPlayerAnswersLateSuggestionsAndProposesNothingToReadyNations )
{
    const CNationSet Members( Nation( "France" ), Nation( "Italy" ) );
    {
        CTestHost Host( 9 );
        Match& Played = *Host.GetMatch();
        auto Controllers = MakeControllers( Host );
        CAIController& France = ControllerOf( Controllers, "France" );
        auto Frame = [ & ]() { PlayAlone( Host, France ); };
        for ( int i = 0; i < 600 && !France.IsReadinessPosted(); ++i )
            Frame();
        ASSERT_TRUE( France.IsReadinessPosted() );
        // A suggestion that arrives once France has ended its turn.
        Played.GetConversations().Suggest( Members, Alliance(), Nation( "Italy" ) );
        France.ReceiveProposals();
        Frame();
        EXPECT_FALSE( HasSuggestion( Played, Members ) ) << "Italy waits for an answer that never comes";
    }

    // With an alliance, France may offer pacts; never to a nation that has
    // ended its turn.
    CTestHost Other( 9 );
    Match& Game = *Other.GetMatch();
    auto OtherControllers = MakeControllers( Other );
    CAIController& Planner = ControllerOf( OtherControllers, "France" );
    Planner.Think();
    Other.Drop();
    Game.GetConversations().Suggest( Members, Alliance(), Nation( "France" ) );
    Game.GetConversations().AcceptSuggestion( Members, Nation( "Italy" ), true );
    Planner.ResetPlanning();
    ASSERT_EQ( Planner.GetConfirmedDeals().size(), 1u );
    for ( TParticipant* pParticipant : Game.GetParticipants() )
        if ( pParticipant->GetNation() != Nation( "France" ) )
            pParticipant->SetReadyToResolve( true );
    const size_t nBefore = Other.Posted.size();
    for ( int i = 0; i < 300; ++i )
        Planner.OfferTreaty();
    int nOffers = 0;
    for ( size_t i = nBefore; i < Other.Posted.size(); ++i )
        nOffers += Other.Posted[ i ].Kind == CAICommand::CREATE_EXPRESSION ? 1 : 0;
    EXPECT_EQ( nOffers, 0 ) << "pacts offered to nations that have ended their turn";
}

TEST( DealKeepingTest, ASuggestionAtOddsWithADealIsRefusedOneInLineWithItAccepted )
{
    struct CCase
    {
        const char* Name;
        CExpressionSet Asked;
        CAICommand::EKind Expected;
    };
    CExpressionSet MoveAway;
    MoveAway.AddMove( Move( "France", "mar", "pie" ) );
    CExpressionSet Hold;
    Hold.AddHold( CHoldExpression( Unit( "France", "mar" ) ) );
    CExpressionSet Twice( Hold );
    Twice.AddMove( Move( "France", "mar", "spa" ) );
    const CCase Cases[] = { { "another order for the bound unit", MoveAway, CAICommand::REJECT_SUGGESTION },
                            { "the order the deal gives", Hold, CAICommand::ACCEPT_SUGGESTION } };
    for ( const CCase& Case : Cases )
    {
        CTestHost Host( 9 );
        Match& Played = *Host.GetMatch();
        Played.SetDifficulty( 2 );
        auto Controllers = MakeControllers( Host );
        CAIController& France = ControllerOf( Controllers, "France" );
        France.Think();
        Host.Drop();
        // France and Germany agreed that Marseilles holds.
        const CNationSet Deal( Nation( "France" ), Nation( "Germany" ) );
        Played.GetConversations().Suggest( Deal, Hold, Nation( "France" ) );
        Played.GetConversations().AcceptSuggestion( Deal, Nation( "Germany" ), true );
        const CNationSet Members( Nation( "France" ), Nation( "Italy" ) );
        Played.GetConversations().Suggest( Members, Case.Asked, Nation( "Italy" ) );
        France.ReceiveProposals();
        Played.GetPhaseSeconds().SetSecondsInPhase( 6 );
        const size_t nBefore = Host.Posted.size();
        France.ReactToSuggestions();
        ASSERT_EQ( Answers( Host, nBefore ), 1 ) << Case.Name;
        EXPECT_EQ( Host.Posted.back().Kind, Case.Expected ) << Case.Name;
    }
    // Two orders for one unit in one suggestion cannot both be kept.
    CTestHost Host( 9 );
    Host.GetMatch()->SetDifficulty( 2 );
    auto Controllers = MakeControllers( Host );
    CAIController& France = ControllerOf( Controllers, "France" );
    France.Think();
    EXPECT_TRUE( France.ConflictsWithCommitments( CNationSet( Nation( "France" ), Nation( "Italy" ) ), Twice ) );
    EXPECT_FALSE( France.ConflictsWithCommitments( CNationSet( Nation( "France" ), Nation( "Italy" ) ), Hold ) );
}

TEST( DealKeepingTest, AnAcceptanceIsWithdrawnWhenTheSuggestionGrowsAfterIt )
{
    CTestHost Host( 9 );
    Match& Played = *Host.GetMatch();
    Played.SetDifficulty( 2 );
    auto Controllers = MakeControllers( Host );
    CAIController& France = ControllerOf( Controllers, "France" );
    France.Think();
    Host.Drop();
    // Italy suggests to France and Germany; France accepts, Germany has not.
    CNationSet Members( Nation( "France" ), Nation( "Italy" ) );
    Members.Add( Nation( "Germany" ) );
    Played.GetConversations().Suggest( Members, Alliance(), Nation( "Italy" ) );
    France.ReceiveProposals();
    Played.GetPhaseSeconds().SetSecondsInPhase( 6 );
    France.ReactToSuggestions();
    ASSERT_EQ( Host.Posted.back().Kind, CAICommand::ACCEPT_SUGGESTION );
    Host.Execute();
    France.ReceiveProposals();
    ASSERT_TRUE( Played.GetConversations().Get( Members ).GetAcceptingNations().Contains( Nation( "France" ) ) );
    // Italy adds an order for a French unit to the suggestion France accepted.
    Played.GetConversations().AddExpression( CHoldExpression( Unit( "France", "mar" ) ), Played.GetTurn(),
                          CStage( CStage::SUGGESTION, nullptr ), Members );
    const size_t nBefore = Host.Posted.size();
    France.ReceiveProposals();
    ASSERT_EQ( Answers( Host, nBefore ), 1 );
    EXPECT_EQ( Host.Posted.back().Kind, CAICommand::REJECT_SUGGESTION );
}

// A treaty holds the computer player back from its partner's units and
// centres until the partner breaks a deal with it. France and Germany are
// allied; a deal of the two with Italy has the German army in Berlin hold.
// A French army in Burgundy stands next to an empty Munich.
TEST( TreatyTest, NoMoveAgainstAPartnerUntilThePartnerBreaksADeal )
{
    CTestHost Host( 5, { "Germany" } );
    Match& Game = *Host.GetMatch();
    CExpressionSet& Truth = Game.GetTruth();
    ASSERT_TRUE( Truth.RemoveUnit( Unit( "Germany", "mun" ) ) );
    Truth.AddUnit( Unit( "France", "bur" ) );
    const CNationSet Pair( Nation( "France" ), Nation( "Germany" ) );
    Game.GetConversations().Suggest( Pair, Alliance(), Nation( "France" ) );
    Game.GetConversations().AcceptSuggestion( Pair, Nation( "Germany" ), true );
    CNationSet Three( Pair );
    Three.Add( Nation( "Italy" ) );
    CExpressionSet BerlinHolds;
    BerlinHolds.AddHold( CHoldExpression( Unit( "Germany", "ber" ) ) );
    Game.GetConversations().Suggest( Three, BerlinHolds, Nation( "Germany" ) );
    Game.GetConversations().AcceptSuggestion( Three, Nation( "France" ), true );
    Game.GetConversations().AcceptSuggestion( Three, Nation( "Italy" ), true );
    const TPalandryTime Spring = Game.GetTurn();
    // Germany, a person, moves the army instead.
    Game.GetConversations().GetExpressionSet( Spring, CStage(), CNationSet( Nation( "Germany" ) ) ).AddMove( Move( "Germany", "ber", "sil" ) );
    Host.PersonEndsTurn( "Germany" );
    auto Controllers = MakeControllers( Host );
    CAIController& France = ControllerOf( Controllers, "France" );
    TNationArray<bool> Germany;
    Germany[ Nation( "Germany" ) ] = true;

    PlayFrame( Host, Controllers, 0.1 );
    EXPECT_TRUE( France.IsAgainstPartner( Move( "France", "bur", "mun" ) ) );
    EXPECT_TRUE( France.IsAgainstPartner( COffensiveSupportExpression( Unit( "France", "par" ), Move( "France", "bur", "mun" ) ) ) );
    EXPECT_FALSE( France.IsAgainstPartner( Move( "France", "mar", "pie" ) ) );
    EXPECT_EQ( France.GetBarredProvinces(),
               TProvinceRefs( { Province( "ber" ), Province( "kie" ), Province( "mun" ) } ) );
    for ( int i = 0; i < 2000 && Game.GetTurn() == Spring; ++i )
        PlayFrame( Host, Controllers, 0.1 );
    ASSERT_NE( Game.GetTurn(), Spring );
    EXPECT_TRUE( France.GetTreatyPartners()[ Nation( "Germany" ) ] || France.HasBrokenDeal( Nation( "Germany" ) ) );
    const CExpressionSet& Orders = Game.GetConversations().GetExpressionSet( Spring, CStage(), CNationSet( Nation( "France" ) ) );
    ASSERT_FALSE( Orders.GetMoves().IsEmpty() );
    for ( const CMoveExpression& Order : Orders.GetMoves() )
        EXPECT_FALSE( IsMoveAgainst( Order, Truth, Germany ) ) << Order.ToText().GetCharPtr();

    // In the next order phase the alliance stands, but Germany broke the
    // deal of the three.
    for ( int i = 0; i < 2000 && Game.GetTurn().GetPhaseKind() == TPalandryTime::RESOLUTION_KIND; ++i )
        PlayFrame( Host, Controllers, 0.1 );
    PlayFrame( Host, Controllers, 0.1 );
    EXPECT_TRUE( FindTreatyPartners( Game, Nation( "France" ), Game.GetTurn() )[ Nation( "Germany" ) ] );
    EXPECT_TRUE( France.HasBrokenDeal( Nation( "Germany" ) ) );
    EXPECT_FALSE( France.GetTreatyPartners()[ Nation( "Germany" ) ] );
    EXPECT_FALSE( France.HasBrokenDeal( Nation( "Italy" ) ) );
}

// Two people at peace with each other who both move against the computer
// player are a gang: from then on it takes no treaty with a person. One
// attacker alone is none, nor are two that also move against each other;
// then only a person who has not moved against it for a while is trusted.
// Germany and Italy are played by people. German armies stand in Burgundy
// (next to Paris) and Tyrolia (next to Venice), an Italian one in Piedmont
// (next to Marseilles).
TEST( TreatyTest, PeopleAtPeaceWhoAllMoveAgainstTheNationAreAGang )
{
    struct CMoveOf
    {
        const char* pNation;
        const char* pFrom;
        const char* pTo;
    };
    struct CCase
    {
        const char* Name;
        std::vector<CMoveOf> Moves;
        bool bGang;
    };
    const CCase Cases[] = {
        { "both attack France", { { "Germany", "bur", "par" }, { "Italy", "pie", "mar" } }, true },
        { "one attacks France", { { "Germany", "bur", "par" }, { "Italy", "pie", "tus" } }, false },
        { "both attack France and each other",
          { { "Germany", "bur", "par" }, { "Italy", "pie", "mar" }, { "Germany", "tyr", "ven" } },
          false },
    };
    for ( const CCase& Case : Cases )
    {
        SCOPED_TRACE( Case.Name );
        CTestHost Host( 5, { "Germany", "Italy" } );
        Match& Game = *Host.GetMatch();
        CExpressionSet& Truth = Game.GetTruth();
        Truth.AddUnit( Unit( "Germany", "bur" ) );
        Truth.AddUnit( Unit( "Germany", "tyr" ) );
        Truth.AddUnit( Unit( "Italy", "pie" ) );
        const TPalandryTime Spring = Game.GetTurn();
        for ( const CMoveOf& Order : Case.Moves )
            Game.GetConversations().GetExpressionSet( Spring, CStage(), CNationSet( Nation( Order.pNation ) ) )
                .AddMove( Move( Order.pNation, Order.pFrom, Order.pTo ) );
        Host.PersonEndsTurn( "Germany" );
        Host.PersonEndsTurn( "Italy" );
        auto Controllers = MakeControllers( Host );
        CAIController& France = ControllerOf( Controllers, "France" );
        // Quiet years before: no treaty is taken in the first ones.
        for ( int i = CAIController::TRUST_PHASES; i < CAIController::FIRST_TREATY_PHASES; ++i )
            France.NoteAttacks( Spring.GetPrevious(), Truth );
        for ( int i = 0; i < 2000 && Game.GetTurn() == Spring; ++i )
            PlayFrame( Host, Controllers, 0.1 );
        for ( int i = 0; i < 2000 && Game.GetTurn().GetPhaseKind() == TPalandryTime::RESOLUTION_KIND; ++i )
            PlayFrame( Host, Controllers, 0.1 );
        PlayFrame( Host, Controllers, 0.1 );
        ASSERT_NE( Game.GetTurn(), Spring );
        EXPECT_EQ( France.HasSeenGang(), Case.bGang );
        // Quiet phases after: only a person who moved against France within
        // them stays untrusted.
        for ( int i = 1; i < CAIController::TRUST_PHASES; ++i )
            France.NoteAttacks( Game.GetTurn(), Game.GetTruth() );
        EXPECT_FALSE( France.IsPersonAtPeace( Nation( "Germany" ) ) );
        EXPECT_EQ( France.IsPersonAtPeace( Nation( "Italy" ) ), Case.Moves[ 1 ].pTo != std::string( "mar" ) );
        if ( Case.bGang )
        {
            const CNationSet WithGermany( Nation( "France" ), Nation( "Germany" ) );
            const CNationSet WithEngland( Nation( "France" ), Nation( "England" ) );
            EXPECT_TRUE( France.BindsTooManyPeople( WithGermany, Alliance() ) );
            EXPECT_FALSE( France.BindsTooManyPeople( WithEngland, Alliance() ) );
        }
    }
}

// A treaty confirmed while the orders are being made is planned for like
// any new deal, also when an earlier treaty of the phase has the same terms:
// France, allied with England, is then allied with Germany too.
TEST( TreatyTest, ASecondTreatyOfThePhaseIsPlannedFor )
{
    CTestHost Host( 5 );
    Match& Game = *Host.GetMatch();
    auto Controllers = MakeControllers( Host );
    CAIController& France = ControllerOf( Controllers, "France" );
    France.Think();
    Host.Drop();
    for ( const char* pOther : { "England", "Germany" } )
    {
        SCOPED_TRACE( pOther );
        const CNationSet Pair( Nation( "France" ), Nation( pOther ) );
        Game.GetConversations().Suggest( Pair, Alliance(), Nation( pOther ) );
        Game.GetConversations().AcceptSuggestion( Pair, Nation( "France" ), true );
        ASSERT_TRUE( FindTreatyPartners( Game, Nation( "France" ), Game.GetTurn() )[ Nation( pOther ) ] );
        France.ReceiveProposals();
        EXPECT_TRUE( France.IsReplanPending() );
        France.Think();
        Host.Drop();
        EXPECT_TRUE( France.GetTreatyPartners()[ Nation( pOther ) ] );
    }
}

// A treaty keeps the computer player out of its partners' provinces while a
// person may still break it, so France takes one person at a time as a
// treaty partner, and only one it has seen keeping the peace. Computer
// players and deals of orders are not limited.
// Germany and Italy are played by people; Germany offers an alliance.
TEST( TreatyTest, OnePersonAtATimeIsTakenAsTreatyPartner )
{
    CSuggestedAlliance Game( "Germany", "Germany", { "Germany", "Italy" } );
    Match& Played = *Game.Host.GetMatch();
    const CNationSet WithItaly( Nation( "France" ), Nation( "Italy" ) );
    const CNationSet WithEngland( Nation( "France" ), Nation( "England" ) );
    CExpressionSet Hold;
    Hold.AddHold( CHoldExpression( Unit( "France", "par" ) ) );
    // No treaty with a person before it has been seen keeping the peace,
    // nor in the first years, however quiet they were.
    EXPECT_TRUE( Game.France.BindsTooManyPeople( WithItaly, Alliance() ) );
    for ( int i = 0; i < CAIController::TRUST_PHASES; ++i )
        Game.France.NoteAttacks( Played.GetTurn(), Played.GetTruth() );
    EXPECT_TRUE( Game.France.BindsTooManyPeople( WithItaly, Alliance() ) );
    for ( int i = CAIController::TRUST_PHASES; i < CAIController::FIRST_TREATY_PHASES; ++i )
        Game.France.NoteAttacks( Played.GetTurn(), Played.GetTruth() );
    EXPECT_FALSE( Game.France.BindsTooManyPeople( WithItaly, Alliance() ) );

    Played.GetConversations().AcceptSuggestion( Game.Members, Nation( "France" ), true );
    ASSERT_TRUE( FindTreatyPartners( Played, Nation( "France" ), Played.GetTurn() )[ Nation( "Germany" ) ] );
    Game.France.ReceiveProposals();
    Game.France.Replan();
    Game.Host.Drop();
    EXPECT_EQ( Game.France.CountPersonPartners(), 1 );
    EXPECT_TRUE( Game.France.BindsTooManyPeople( WithItaly, Alliance() ) );
    EXPECT_FALSE( Game.France.BindsTooManyPeople( WithEngland, Alliance() ) );
    EXPECT_FALSE( Game.France.BindsTooManyPeople( WithItaly, Hold ) );

    // Italy's offer is refused once its time to be answered has come.
    Played.GetConversations().Suggest( WithItaly, Alliance(), Nation( "Italy" ) );
    Game.France.ReceiveProposals();
    Game.Host.Drop();
    Played.GetPhaseSeconds().SetSecondsInPhase( 30 );
    const size_t nBefore = Game.Host.Posted.size();
    Game.France.ReactToSuggestions();
    bool bRefused = false;
    for ( size_t i = nBefore; i < Game.Host.Posted.size(); ++i )
    {
        EXPECT_FALSE( Game.Host.Posted[ i ].Kind == CAICommand::ACCEPT_SUGGESTION &&
                      Game.Host.Posted[ i ].Nations.Equals( WithItaly ) );
        bRefused = bRefused || ( Game.Host.Posted[ i ].Kind == CAICommand::REJECT_SUGGESTION &&
                                 Game.Host.Posted[ i ].Nations.Equals( WithItaly ) );
    }
    EXPECT_TRUE( bRefused );
}

// Offers of peace from two people answered in the same pass: the first one
// accepted already counts, so France never takes both (over several seeds,
// of which some take one).
TEST( TreatyTest, TwoPeoplesOffersInOnePassBindOnlyOne )
{
    int nTaken = 0;
    for ( uint32_t nSeed = 1; nSeed <= 8; ++nSeed )
    {
        CTestHost Host( nSeed, { "Germany", "Italy" } );
        auto Controllers = MakeControllers( Host );
        CAIController& France = ControllerOf( Controllers, "France" );
        Match& Played = *Host.GetMatch();
        France.Think();
        Host.Drop();
        for ( int i = 0; i < CAIController::FIRST_TREATY_PHASES; ++i )
            France.NoteAttacks( Played.GetTurn(), Played.GetTruth() );
        const int nAccepted = AcceptedOffersOfGermanyAndItaly( Host, France, Pact() );
        EXPECT_LE( nAccepted, 1 ) << "seed " << nSeed;
        nTaken += nAccepted;
    }
    EXPECT_GT( nTaken, 0 );
}

// A nation down to two centres takes the bare pact of every person who
// offers one, in the first year and beyond the one person partner at a
// time; with three centres, or offered an alliance, the usual limits hold.
// Germany and Italy are played by people and both offer.
TEST( TreatyTest, ANationDownToItsLastCentresTakesEveryPactOffered )
{
    struct CCase
    {
        const char* Name;
        bool bLostBrest;
        bool bAlliance;
        int nAccepted;
    };
    const CCase Cases[] = {
        { "two centres, pacts", true, false, 2 },
        { "three centres, pacts", false, false, 0 },
        { "two centres, alliances", true, true, 0 },
    };
    for ( const CCase& Case : Cases )
    {
        SCOPED_TRACE( Case.Name );
        CTestHost Host( 3, { "Germany", "Italy" } );
        Match& Played = *Host.GetMatch();
        if ( Case.bLostBrest )
        {
            ASSERT_TRUE( Played.GetTruth().RemoveSupplyCenterOwnership(
                CSupplyCenterOwnershipExpression( Province( "bre" ), Nation( "France" ) ) ) );
        }
        auto Controllers = MakeControllers( Host );
        CAIController& France = ControllerOf( Controllers, "France" );
        France.Think();
        Host.Drop();
        EXPECT_EQ( AcceptedOffersOfGermanyAndItaly( Host, France, Case.bAlliance ? Alliance() : Pact() ),
                   Case.nAccepted );
    }
}

// A deal that has France's unit move into a German centre, or support such
// a move, rules out a treaty with Germany in the same phase: the deal's
// orders would break it. Treaties with others and deals of orders stay open.
TEST( TreatyTest, NoTreatyWithANationTheDealsMoveAgainst )
{
    struct CCase
    {
        const char* pName;
        bool bSupport;
    };
    for ( const CCase& Case : { CCase{ "a move", false }, CCase{ "a support", true } } )
    {
        SCOPED_TRACE( Case.pName );
        CTestHost Host( 9 );
        auto Controllers = MakeControllers( Host );
        CAIController& France = ControllerOf( Controllers, "France" );
        Match& Played = *Host.GetMatch();
        Played.GetTruth().AddUnit( Unit( "France", "bur" ) );
        Played.GetTruth().AddUnit( Unit( "France", "ruh" ) );
        France.Think();
        Host.Drop();
        const CNationSet WithEngland( Nation( "France" ), Nation( "England" ) );
        const CNationSet WithGermany( Nation( "France" ), Nation( "Germany" ) );
        const CNationSet WithItaly( Nation( "France" ), Nation( "Italy" ) );
        CExpressionSet Terms;
        if ( Case.bSupport )
            Terms.AddOffensiveSupport( COffensiveSupportExpression( Unit( "France", "ruh" ), Move( "England", "hol", "kie" ) ) );
        else
            Terms.AddMove( Move( "France", "bur", "mun" ) );
        EXPECT_FALSE( France.TreatyCrossesDeals( WithGermany, Alliance() ) );
        Played.GetConversations().Suggest( WithEngland, Terms, Nation( "England" ) );
        Played.GetConversations().AcceptSuggestion( WithEngland, Nation( "France" ), true );
        France.ReceiveProposals();
        EXPECT_TRUE( France.IsCommittedAgainst( Nation( "Germany" ) ) );
        EXPECT_TRUE( France.TreatyCrossesDeals( WithGermany, Alliance() ) );
        EXPECT_FALSE( France.TreatyCrossesDeals( WithItaly, Alliance() ) );
        CExpressionSet Hold;
        Hold.AddHold( CHoldExpression( Unit( "France", "par" ) ) );
        EXPECT_FALSE( France.TreatyCrossesDeals( WithGermany, Hold ) );
    }
}

// Early in a movement phase the computer player offers a pact for that
// phase alone to each neighbour played by a person who has offered it a
// pact before and broken no deal, but for the neighbours with most centres
// next to its units (it may take from those). France's neighbours: a German
// army in Burgundy, an Italian one in Piedmont; both are people, and only
// Germany has offered a pact.
TEST( TreatyTest, APactOfOnePhaseGoesToNeighboursWhoOfferedPeaceButNotToTheOnesItCanTakeFrom )
{
    struct CCase
    {
        const char* pName;
        bool bGermanyOffered;
        bool bFrenchArmyInRuhr;  // next to Kiel and Munich
        bool bOffered;
    };
    const CCase Cases[] = {
        { "offered before", true, false, true },
        { "never offered", false, false, false },
        { "German centres within reach", true, true, false },
    };
    for ( const CCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pName );
        CTestHost Host( 4, { "Germany", "Italy" } );
        Match& Played = *Host.GetMatch();
        Played.GetTruth().AddUnit( Unit( "Germany", "bur" ) );
        Played.GetTruth().AddUnit( Unit( "Italy", "pie" ) );
        if ( Case.bFrenchArmyInRuhr )
            Played.GetTruth().AddUnit( Unit( "France", "ruh" ) );
        auto Controllers = MakeControllers( Host );
        CAIController& France = ControllerOf( Controllers, "France" );
        France.Think();
        Host.Drop();
        const CNationSet WithGermany( Nation( "France" ), Nation( "Germany" ) );
        const CNationSet WithItaly( Nation( "France" ), Nation( "Italy" ) );
        if ( Case.bGermanyOffered )
        {
            Played.GetConversations().Suggest( WithGermany, Pact(), Nation( "Germany" ) );
            Played.GetConversations().AcceptSuggestion( WithGermany, Nation( "Germany" ), true );
        }
        France.ReceiveProposals();
        Host.Drop();
        const size_t nBefore = Host.Posted.size();
        France.OfferPhasePeace();
        int nToGermany = 0;
        for ( size_t i = nBefore; i < Host.Posted.size(); ++i )
        {
            const CAICommand& Command = Host.Posted[ i ];
            EXPECT_FALSE( Command.Nations.Equals( WithItaly ) );
            const auto* pPact = dynamic_cast<const CNonAggressionPactExpression*>( Command.pExpression.get() );
            if ( Command.Kind != CAICommand::CREATE_EXPRESSION || !pPact )
                continue;
            EXPECT_TRUE( Command.Nations.Equals( WithGermany ) );
            // A pact of the phase: it does not carry over to the next one.
            EXPECT_TRUE( pPact->IsEnding() );
            EXPECT_FALSE( pPact->IsPermanent() );
            ++nToGermany;
        }
        EXPECT_EQ( nToGermany, Case.bOffered ? 1 : 0 );
        EXPECT_EQ( France.GetTreatyPartners()[ Nation( "Germany" ) ], Case.bOffered );
        if ( !Case.bOffered )
            continue;
        // Germany takes it: a partner for this phase, no longer in the next.
        Host.Execute();
        Played.GetConversations().AcceptSuggestion( WithGermany, Nation( "Germany" ), true );
        EXPECT_TRUE( FindTreatyPartners( Played, Nation( "France" ), Played.GetTurn() )[ Nation( "Germany" ) ] );
        Host.PersonEndsTurn( "Germany" );
        Host.PersonEndsTurn( "Italy" );
        for ( int i = 0; i < 4000 && Played.GetTurn().GetPhase() != TPalandryTime::FALL; ++i )
            PlayFrame( Host, Controllers, 0.1 );
        ASSERT_EQ( Played.GetTurn().GetPhase(), TPalandryTime::FALL );
        EXPECT_FALSE( FindTreatyPartners( Played, Nation( "France" ), Played.GetTurn() )[ Nation( "Germany" ) ] );
    }
}

// Among the neighbours it could take from, the computer player spares the
// one massed against its centres: a unit next to one of them counts against
// a centre in reach. France can reach Kiel and Munich (army in Ruhr), London
// and Edinburgh (fleet in the North Sea) and Venice (army in Piedmont); two
// German armies stand by Paris, Marseilles and Brest, one English fleet by
// Brest, no Italian unit by a French centre. All three have offered pacts:
// Germany gets the pact of the phase, England and Italy are fought.
TEST( TreatyTest, APactOfOnePhaseGoesToTheNeighbourMassedAgainstTheNationsCentres )
{
    CTestHost Host( 4, { "Germany", "Italy", "England" } );
    Match& Played = *Host.GetMatch();
    for ( const auto& [ pNation, pAt ] : std::vector<std::pair<const char*, const char*>>{
              { "France", "ruh" }, { "France", "nth" }, { "France", "pie" },
              { "Germany", "bur" }, { "Germany", "gas" }, { "England", "eng" } } )
        Played.GetTruth().AddUnit( Unit( pNation, pAt ) );
    auto Controllers = MakeControllers( Host );
    CAIController& France = ControllerOf( Controllers, "France" );
    France.Think();
    Host.Drop();
    for ( const char* pOther : { "Germany", "Italy", "England" } )
    {
        const CNationSet Pair( Nation( "France" ), Nation( pOther ) );
        Played.GetConversations().Suggest( Pair, Pact(), Nation( pOther ) );
        Played.GetConversations().AcceptSuggestion( Pair, Nation( pOther ), true );
    }
    France.ReceiveProposals();
    Host.Drop();
    const size_t nBefore = Host.Posted.size();
    France.OfferPhasePeace();
    std::vector<std::string> Offered;
    for ( size_t i = nBefore; i < Host.Posted.size(); ++i )
    {
        const CAICommand& Command = Host.Posted[ i ];
        if ( Command.Kind != CAICommand::CREATE_EXPRESSION ||
             !dynamic_cast<const CNonAggressionPactExpression*>( Command.pExpression.get() ) )
            continue;
        for ( const CNationRef& Member : Command.Nations.GetNations() )
            if ( Member.Get() != Nation( "France" ) )
                Offered.push_back( Member.Get()->GetName().GetCharPtr() );
    }
    EXPECT_EQ( Offered, std::vector<std::string>{ "Germany" } );
}
