// Look-ahead resolution of one phase, plan checking, and the victory
// condition.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <memory>

#include "adjudication/resolver.h"
#include "adjudication/standardvictorycondition.h"
#include "adjudicationboard.h"
#include "foundation/blob.h"
#include "foundation/keywordids.h"
#include "foundation/lexer.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/symboltable.h"
#include "foundation/writer.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"

namespace
{

CUnitExpression Unit( const std::string& Nation, const std::string& Place, bool bFleet = false )
{
    TMap* pMap = GetDefaultMap();
    return CUnitExpression( FindPlace( pMap, bFleet, Place ), FindNation( pMap, Nation ) );
}

CMoveExpression Move( const CUnitExpression& Mover, const std::string& To )
{
    return CMoveExpression( Mover, FindPlace( GetDefaultMap(), Mover.GetLocation()->IsFleetLocation(), To ), false );
}

TProvince* Province( const char* pName )
{
    return GetDefaultMap()->GetProvince( CString( pName ) );
}

TNation* Nation( const char* pName )
{
    return FindNation( GetDefaultMap(), pName );
}

class ResolverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _pMap = GetDefaultMap();
        ASSERT_NE( _pMap, nullptr );
        // England moves London to the Channel and Paris (French) to Burgundy.
        _World.AddUnit( Unit( "England", "lon", true ) );
        _World.AddUnit( Unit( "France", "par" ) );
        _World.AddUnit( Unit( "Germany", "mun" ) );
        _World.AddMove( Move( Unit( "England", "lon", true ), "eng" ) );
        _World.AddMove( Move( Unit( "France", "par" ), "bur" ) );
        _World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "par" ), Nation( "France" ) ) );
        _World.AddAlliance( CAllianceExpression( false, false ) );
        _World.AddNonAggressionPact( CNonAggressionPactExpression( false, true ) );
    }

    TMap* _pMap = nullptr;
    CExpressionSet _World;
};

TEST_F( ResolverTest, MovementPhaseGivesBoardTimeAndContinuingTerms )
{
    CResolver Resolver( _pMap, TPalandryTime( 1901, 0 ), &_World, nullptr );
    Resolver.Resolve();
    EXPECT_EQ( Resolver.GetResultTime(), TPalandryTime( 1901, 2 ) );
    const CExpressionSet& Result = Resolver.GetWorldState();
    EXPECT_EQ( Result.GetUnits().GetSize(), 3 );
    EXPECT_TRUE( Result.HasUnitAtLocation( FindLocation( _pMap, "eng" ) ) );
    EXPECT_TRUE( Result.HasUnitInProvince( Province( "bur" ) ) );
    EXPECT_EQ( Result.GetSupplyCenterOwnerships().GetSize(), 1 );
    EXPECT_EQ( Result.GetAlliances().GetSize(), 1 );
    EXPECT_EQ( Result.GetNonAggressionPacts().GetSize(), 0 );
    EXPECT_EQ( Result.GetMoves().GetSize(), 0 );
    EXPECT_TRUE( Resolver.GetResultTable().empty() );
}

TEST_F( ResolverTest, RetreatAndBuildPhasesStepTheCalendar )
{
    CExpectAssertions Provoked;
    CExpressionSet World;
    World.AddUnit( Unit( "Germany", "par" ) );
    World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "par" ), Nation( "France" ) ) );

    CResolver Spring( _pMap, TPalandryTime( 1901, 2 ), &World, nullptr );
    Spring.Resolve();
    EXPECT_EQ( Spring.GetResultTime(), TPalandryTime( 1901, 4 ) );
    ASSERT_EQ( Spring.GetWorldState().GetSupplyCenterOwnerships().GetSize(), 1 );
    EXPECT_EQ( Spring.GetWorldState().GetSupplyCenterOwnerships()[ 0 ].GetNation(), Nation( "France" ) );

    CResolver Fall( _pMap, TPalandryTime( 1901, 6 ), &World, nullptr );
    Fall.Resolve();
    EXPECT_EQ( Fall.GetResultTime(), TPalandryTime( 1901, 8 ) );
    ASSERT_EQ( Fall.GetWorldState().GetSupplyCenterOwnerships().GetSize(), 1 );
    EXPECT_EQ( Fall.GetWorldState().GetSupplyCenterOwnerships()[ 0 ].GetNation(), Nation( "Germany" ) );

    CResolver Build( _pMap, TPalandryTime( 1901, 8 ), &World, nullptr );
    Build.Resolve();
    EXPECT_EQ( Build.GetResultTime(), TPalandryTime( 1902, 0 ) );

    // A resolution phase is not resolved: the results stay as made.
    CResolver Resolution( _pMap, TPalandryTime( 1901, 1 ), &World, nullptr );
    Resolution.Resolve();
    EXPECT_EQ( Resolution.GetWorldState().GetSize(), 0 );
    EXPECT_TRUE( Provoked.Saw( "false" ) );
}

TEST_F( ResolverTest, PlansAreKeptPerHonouringNation )
{
    CNationSet Parties( Nation( "England" ), Nation( "France" ) );
    // Both nations' moves as they were given: honoured by both.
    CExpressionSet Honoured;
    Honoured.AddMove( Move( Unit( "England", "lon", true ), "eng" ) );
    Honoured.AddMove( Move( Unit( "France", "par" ), "bur" ) );
    Honoured.AddAlliance( CAllianceExpression( true, false ) );
    // France was to go to Picardy instead: only England honours it.
    CExpressionSet Broken;
    Broken.AddMove( Move( Unit( "England", "lon", true ), "eng" ) );
    Broken.AddMove( Move( Unit( "France", "par" ), "pic" ) );
    const std::vector<CPlan> Plans = { CPlan( Parties, Honoured ), CPlan( Parties, Broken ) };

    CResolver Resolver( _pMap, TPalandryTime( 1901, 0 ), &_World, &Plans );
    Resolver.Resolve();
    const std::vector<CPlan>& Kept = Resolver.GetResultTable();
    ASSERT_EQ( Kept.size(), 3u );
    // Kept plans carry the lasting terms only.
    EXPECT_EQ( Kept[ 0 ].GetExpressionSet().GetMoves().GetSize(), 0 );
    EXPECT_EQ( Kept[ 0 ].GetExpressionSet().GetAlliances().GetSize(), 1 );
    EXPECT_TRUE( Kept[ 2 ].GetNations().Equals( Parties ) );
}

TEST_F( ResolverTest, MergePlannedOrdersAddsOtherNationsOrders )
{
    CNationSet Parties( Nation( "England" ), Nation( "France" ) );
    CExpressionSet Terms;
    Terms.AddMove( Move( Unit( "England", "lon", true ), "nth" ) );
    Terms.AddMove( Move( Unit( "France", "par" ), "pic" ) );
    CExpressionSet Candidate;
    Candidate.AddMove( Move( Unit( "England", "lon", true ), "eng" ) );

    const CExpressionSet Merged = MergePlannedOrders( Candidate, { CPlan( Parties, Terms ) }, Nation( "England" ) );
    ASSERT_EQ( Merged.GetMoves().GetSize(), 2 );
    EXPECT_TRUE( Merged.Contains( Move( Unit( "France", "par" ), "pic" ) ) );
    EXPECT_FALSE( Merged.Contains( Move( Unit( "England", "lon", true ), "nth" ) ) );
    EXPECT_EQ( MergePlannedOrders( Candidate, {}, Nation( "England" ) ).GetSize(), 1 );
}

// ---------------------------------------------------------------------------
// Victory condition

class VictoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _pMap = GetDefaultMap();
        ASSERT_NE( _pMap, nullptr );
        for ( const char* pName : { "Austria", "England", "France" } )
        {
            TParticipantRecord Record( TPlayer::Null(), Nation( pName ), nullptr, _pMap, nullptr );
            _Owned.push_back( std::make_unique<TParticipant>( Record, false, false, false ) );
            _Participants.push_back( _Owned.back().get() );
        }
    }

    // Gives the nation the first n supply centres not yet given.
    void GiveCentres( const char* pNation, int n )
    {
        for ( int i = 0; i < n; ++i )
            _World.AddSupplyCenterOwnership(
                CSupplyCenterOwnershipExpression( _pMap->GetSupplyCenters()[ _nNextCentre++ ]->GetProvince(), Nation( pNation ) ) );
    }

    void AcceptDraw( int i ) { _Participants[ i ]->SetAcceptDraw( true ); }

    TMap* _pMap = nullptr;
    std::vector<std::unique_ptr<TParticipant>> _Owned;
    std::vector<TParticipant*> _Participants;
    CExpressionSet _World;
    int _nNextCentre = 0;
};

TEST_F( VictoryTest, CentreGoalWinsForTheFirstNationInMapOrder )
{
    const TStandardVictoryCondition Condition( 18, true, CExpressionSet() );
    GiveCentres( "France", 17 );
    EXPECT_FALSE( Condition.IsMet( _Participants, _World ) );
    EXPECT_EQ( Condition.GetWinner( _pMap, _World ), nullptr );
    GiveCentres( "France", 1 );
    EXPECT_TRUE( Condition.IsMet( _Participants, _World ) );
    EXPECT_EQ( Condition.GetWinner( _pMap, _World ), Nation( "France" ) );
    // Two nations over the count: the earlier in the map's nation order.
    GiveCentres( "England", 16 );
    const TStandardVictoryCondition Sixteen( 16, true, CExpressionSet() );
    EXPECT_EQ( Sixteen.GetWinner( _pMap, _World ), Nation( "England" ) );
}

TEST_F( VictoryTest, DrawNeedsEveryParticipantAndPermission )
{
    GiveCentres( "France", 3 );
    GiveCentres( "England", 2 );
    const TStandardVictoryCondition Allowed( 18, true, CExpressionSet() );
    const TStandardVictoryCondition Forbidden( 18, false, CExpressionSet() );
    AcceptDraw( 0 );
    AcceptDraw( 1 );
    EXPECT_FALSE( Allowed.IsMet( _Participants, _World ) );
    AcceptDraw( 2 );
    EXPECT_TRUE( Allowed.IsMet( _Participants, _World ) );
    EXPECT_FALSE( Forbidden.IsMet( _Participants, _World ) );
    EXPECT_EQ( Allowed.GetWinner( _pMap, _World ), nullptr );
    // Austria accepts but owns no centre: not among the draw's sharers.
    const CList<TParticipant*> Sharers = Allowed.GetDrawParticipants( _Participants, _World );
    EXPECT_EQ( Sharers.GetSize(), 2 );
}

// 0 centres means "no centre goal": an unfilled condition never ends the
// game by itself, and an objective wins once every fact of it holds.
TEST_F( VictoryTest, ZeroCentresMeansNoCentreGoal )
{
    const TStandardVictoryCondition Unfilled;
    EXPECT_FALSE( Unfilled.IsMet( _Participants, _World ) );
    EXPECT_EQ( Unfilled.GetWinner( _pMap, _World ), nullptr );
    GiveCentres( "France", 30 );
    EXPECT_EQ( Unfilled.GetWinner( _pMap, _World ), nullptr );
    EXPECT_FALSE( Unfilled.IsMet( _Participants, _World ) );

    CExpressionSet Objective;
    Objective.AddUnit( Unit( "England", "par" ) );
    const TStandardVictoryCondition Scenario( 0, true, Objective );
    EXPECT_FALSE( Scenario.IsMet( _Participants, _World ) );
    _World.AddUnit( Unit( "England", "par" ) );
    EXPECT_TRUE( Scenario.IsMet( _Participants, _World ) );
}

TEST_F( VictoryTest, WritesAndReadsCountAndObjective )
{
    CExpressionSet Objective;
    Objective.AddUnit( Unit( "England", "par" ) );
    const TStandardVictoryCondition Written( 12, false, Objective );
    CBlob Blob;
    {
        CWriter Writer( new CMemoryFile( &Blob, true, FILE_MODE_TEXT ) );
        Writer.WriteObject( KW_victoryCondition, Written );
    }
    CSymbolTable Symbols;
    Symbols.Add( CString( "Map" ), _pMap );
    CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ),
                    Symbols );
    Parser.Advance();
    TStandardVictoryCondition Read;
    Parser.ReadObject( Read );
    EXPECT_EQ( Parser.GetNoOfErrors(), 0 );
    EXPECT_EQ( Read.GetCentersForVictory(), 12 );
    ASSERT_EQ( Read.GetObjective().GetUnits().GetSize(), 1 );
    EXPECT_TRUE( Read.GetObjective().Contains( Unit( "England", "par" ) ) );
    EXPECT_TRUE( Read.IsDrawAllowed() ); // not stored: the default
}

} // namespace
