// Look-ahead resolution of one phase, plan checking, and the victory
// condition.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <memory>

#include "adjudication/agreementconflictfinder.h"
#include "adjudication/resolutioncache.h"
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

// Place may name a coast as well as a province, as "stp_sc" does. bFleet is handed to the place
// lookup, so it has to be set for fleets: the same province can have different locations for an
// army and a fleet.
CUnitExpression Unit( const std::string& Nation, const std::string& Place, bool bFleet = false )
{
    TMap* pMap = GetDefaultMap();
    return CUnitExpression( FindPlace( pMap, bFleet, Place ), FindNation( pMap, Nation ) );
}

// The destination is looked up among locations of the mover's own kind, so callers never say
// whether a move is an army's or a fleet's. bByConvoy becomes part of the move itself: the same
// units and places with another flag make a different expression.
CMoveExpression Move( const CUnitExpression& Mover, const std::string& To, bool bByConvoy = false )
{
    return CMoveExpression( Mover, FindPlace( GetDefaultMap(), Mover.GetLocation()->IsFleetLocation(), To ), bByConvoy );
}

// Every expression of a set in its text form, in listing order.
std::string Text( const CExpressionSet& Set )
{
    // Joining the texts in listing order makes a comparison strict: two sets with the same
    // expressions listed differently give different strings. An empty set gives an empty string.
    std::string Result;
    for ( const CExpression* pExpression : Set.GetAll() )
        Result += std::string( pExpression->ToKeyedText().GetCharPtr() ) + "\n";
    return Result;
}

TProvince* Province( const char* pName )
{
    return GetDefaultMap()->GetProvince( CString( pName ) );
}

TNation* Nation( const char* pName )
{
    return FindNation( GetDefaultMap(), pName );
}

// Shares one small spring board between the resolver tests: _World holds units, orders and terms,
// and resolvers are given its address. Tests that need another position build sets of their own
// and take just the map from here. The map comes from GetDefaultMap and is not deleted by the
// fixture.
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
        // Munich gets no order on purpose. It has to stay where it is in the movement test, and it
        // stands for a nation without orders in the plan test.
        _World.AddUnit( Unit( "Germany", "mun" ) );
        _World.AddMove( Move( Unit( "England", "lon", true ), "eng" ) );
        _World.AddMove( Move( Unit( "France", "par" ), "bur" ) );
        _World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "par" ), Nation( "France" ) ) );
        // The two terms are a pair: the alliance, with its second flag false, is expected to
        // outlast the phase, while the pact, with that flag true, is expected to be gone from the
        // result.
        _World.AddAlliance( CAllianceExpression( false, false ) );
        _World.AddNonAggressionPact( CNonAggressionPactExpression( false, true ) );
    }

    TMap* _pMap = nullptr;
    CExpressionSet _World;
};

TEST_F( ResolverTest, MovementPhaseGivesBoardTimeAndContinuingTerms )
{
    // Without a list of plans there is nothing to check for honour, which is why the result table
    // must be empty at the end of this test.
    CResolver Resolver( _pMap, TPalandryTime( 1901, 0 ), &_World, nullptr );
    Resolver.Resolve();
    // The time goes from phase 0 straight to phase 2: the resolution phase 1 in between is not a
    // stop for the look-ahead.
    EXPECT_EQ( Resolver.GetResultTime(), TPalandryTime( 1901, 2 ) );
    const CExpressionSet& Result = Resolver.GetWorldState();
    // Three units go in and three come out: London's fleet in the Channel, Paris's army in
    // Burgundy, and Munich's army unmoved. The orders themselves are used up, so no move may be
    // left in the result.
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
    // Has to be alive before the last resolver of this test runs, because resolving phase 1 raises
    // an assertion. The guard records it, and the check at the end looks for its text.
    CExpectAssertions Provoked;
    CExpressionSet World;
    // A German army stands on a centre that France owns, so the owner in each result shows whether
    // that phase reassigns centres.
    World.AddUnit( Unit( "Germany", "par" ) );
    World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "par" ), Nation( "France" ) ) );

    // Each resolver in this test starts from the same World, not from the result of the one
    // before. After phase 2 the time is phase 4 and Paris is still French, although a German army
    // stands there.
    CResolver Spring( _pMap, TPalandryTime( 1901, 2 ), &World, nullptr );
    Spring.Resolve();
    EXPECT_EQ( Spring.GetResultTime(), TPalandryTime( 1901, 4 ) );
    ASSERT_EQ( Spring.GetWorldState().GetSupplyCenterOwnerships().GetSize(), 1 );
    EXPECT_EQ( Spring.GetWorldState().GetSupplyCenterOwnerships()[ 0 ].GetNation(), Nation( "France" ) );

    // Phase 6 is the one that hands centres to their occupiers: the same board that left Paris
    // French after phase 2 now gives it to Germany.
    CResolver Fall( _pMap, TPalandryTime( 1901, 6 ), &World, nullptr );
    Fall.Resolve();
    EXPECT_EQ( Fall.GetResultTime(), TPalandryTime( 1901, 8 ) );
    ASSERT_EQ( Fall.GetWorldState().GetSupplyCenterOwnerships().GetSize(), 1 );
    EXPECT_EQ( Fall.GetWorldState().GetSupplyCenterOwnerships()[ 0 ].GetNation(), Nation( "Germany" ) );

    // Phase 8 closes the year, so the result is phase 0 of 1902 and not a higher phase of 1901.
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
    // The alliance is the one term here that can outlast the phase. It lets the test tell a kept
    // plan's terms from its spent orders.
    Honoured.AddAlliance( CAllianceExpression( true, false ) );
    // France was to go to Picardy instead: only England honours it.
    CExpressionSet Broken;
    Broken.AddMove( Move( Unit( "England", "lon", true ), "eng" ) );
    Broken.AddMove( Move( Unit( "France", "par" ), "pic" ) );
    const std::vector<CPlan> Plans = { CPlan( Parties, Honoured ), CPlan( Parties, Broken ) };

    CResolver Resolver( _pMap, TPalandryTime( 1901, 0 ), &_World, &Plans );
    Resolver.Resolve();
    const std::vector<CPlan>& Kept = Resolver.GetResultTable();
    // The table has one entry for each nation that honours a plan, not one for each plan: the
    // first plan counts twice, for England and France, and the second once, for England, which
    // makes 2 + 1 = 3.
    ASSERT_EQ( Kept.size(), 3u );
    // Kept plans carry the lasting terms only.
    EXPECT_EQ( Kept[ 0 ].GetExpressionSet().GetMoves().GetSize(), 0 );
    EXPECT_EQ( Kept[ 0 ].GetExpressionSet().GetAlliances().GetSize(), 1 );
    // The entry from the second plan still names both parties, although only England honoured it.
    EXPECT_TRUE( Kept[ 2 ].GetNations().Equals( Parties ) );
}

// Checks the resolver's table against a second route to the same answer: the conflict finder is
// run for each plan and member, and a member without conflicts adds one entry.
TEST_F( ResolverTest, KeptPlansAreThoseTheConflictFinderFindsHonoured )
{
    // England's fleet goes to the Channel, France's army to Burgundy and
    // Germany's army holds (Germany gave no order).
    CNationSet EnglandFrance( Nation( "England" ), Nation( "France" ) );
    CNationSet FranceGermany( Nation( "France" ), Nation( "Germany" ) );
    auto Terms = []( std::vector<CMoveExpression> Moves, bool bPact ) {
        CExpressionSet Set;
        for ( const CMoveExpression& Move : Moves )
            Set.AddMove( Move );
        if ( bPact )
            Set.AddNonAggressionPact( CNonAggressionPactExpression( false, false ) );
        return Set;
    };
    // Five plans with two members each allow ten entries at most. Two members fail to honour a
    // plan, so eight are left.
    const std::vector<CPlan> Plans = {
        CPlan( EnglandFrance, Terms( { Move( Unit( "England", "lon", true ), "eng" ) }, false ) ),
        CPlan( EnglandFrance, Terms( { Move( Unit( "England", "lon", true ), "nth" ) }, true ) ),
        // An order agreed for a unit that gave none.
        CPlan( FranceGermany, Terms( { Move( Unit( "Germany", "mun" ), "ruh" ) }, false ) ),
        // Terms without orders, and an order for a unit nobody has.
        CPlan( FranceGermany, Terms( {}, true ) ),
        CPlan( FranceGermany, Terms( { Move( Unit( "Germany", "ber" ), "kie" ) }, false ) ),
    };
    CResolver Resolver( _pMap, TPalandryTime( 1901, 0 ), &_World, &Plans );
    Resolver.Resolve();

    std::vector<std::string> Expected;
    // Plans are walked in the outer loop because the lists are compared position by position. The
    // order of members within a plan does not show, since its entries carry the same text.
    for ( const CPlan& Plan : Plans )
        for ( const CNationRef& Member : Plan.GetNations().GetNations() )
        {
            // The finder judges a member by its own orders alone, so the world's moves are
            // filtered by nation. For Germany this set stays empty, which is how its missing order
            // for Munich comes to count against the third plan.
            CExpressionSet Orders;
            for ( const CMoveExpression& Move : _World.GetMoves() )
                if ( Move.GetUnit().GetNation() == Member.Get() )
                    Orders.AddMove( Move );
            const CAgreementConflictFinder Finder( &Plan.GetExpressionSet(), &Orders, &_World, Member.Get(),
                                                   &Plan.GetNations(), true );
            if ( Finder.Find().GetCount() == 0 )
                Expected.push_back( Text( Plan.GetExpressionSet().GetContinuingTerms() ) );
        }
    std::vector<std::string> Kept;
    for ( const CPlan& Plan : Resolver.GetResultTable() )
        Kept.push_back( Text( Plan.GetExpressionSet() ) );
    EXPECT_EQ( Kept, Expected );
    // Every member honours every plan but England the second (another
    // destination) and Germany the third (no order given); an order for a
    // unit the nation does not have binds nobody.
    EXPECT_EQ( Kept.size(), 8u );
}

TEST_F( ResolverTest, BoardsResolvedAgainGiveTheirOwnResults )
{
    // Boards that differ in one field of one order, each resolved as the
    // adjudicator resolves it and then again from the look-ahead's cache.
    auto Board = [ & ]( const std::vector<CUnitExpression>& Units ) {
        // The boards share units and the German ownership of Belgium, so that differences in the
        // results come from the orders added below, or from the unit in Picardy on board 6.
        CExpressionSet World;
        for ( const CUnitExpression& Each : Units )
            World.AddUnit( Each );
        World.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( Province( "bel" ), Nation( "Germany" ) ) );
        return World;
    };
    const CUnitExpression Yorkshire = Unit( "England", "yor" );
    const CUnitExpression NorthSea = Unit( "England", "nth", true );
    const CUnitExpression Burgundy = Unit( "France", "bur" );
    const CUnitExpression Picardy = Unit( "France", "pic" );
    const CUnitExpression GermanPicardy = Unit( "Germany", "pic" );
    const CUnitExpression Belgium = Unit( "Germany", "bel" );
    const CUnitExpression StPetersburg = Unit( "Russia", "stp_sc", true );
    std::vector<CExpressionSet> Boards;
    for ( int i = 0; i < 8; ++i )
        Boards.push_back( Board( { Yorkshire, NorthSea, Burgundy, i == 6 ? GermanPicardy : Picardy, Belgium } ) );
    // By convoy and not: only the first reaches Norway.
    Boards[ 0 ].AddMove( Move( Yorkshire, "nwy", true ) );
    Boards[ 0 ].AddConvoy( CConvoyExpression( NorthSea, Move( Yorkshire, "nwy", true ) ) );
    Boards[ 1 ].AddMove( Move( Yorkshire, "nwy", false ) );
    // The convoy order is the same as on board 0 and still names the move by convoy. Only the flag
    // on the army's own move differs, so a cache key that left it out would confuse the two
    // boards.
    Boards[ 1 ].AddConvoy( CConvoyExpression( NorthSea, Move( Yorkshire, "nwy", true ) ) );
    // Two destinations of one fleet.
    Boards[ 2 ].AddMove( Move( NorthSea, "hol" ) );
    Boards[ 3 ].AddMove( Move( NorthSea, "den" ) );
    // A supported attack, the supporter moving away, and the supporter of
    // the attacked nation.
    Boards[ 4 ].AddMove( Move( Burgundy, "bel" ) );
    // With support from Picardy the attack on Belgium is two against one. On board 5 Picardy
    // leaves for Brest instead, so Burgundy attacks alone, one against one.
    Boards[ 4 ].AddOffensiveSupport( COffensiveSupportExpression( Picardy, Move( Burgundy, "bel" ) ) );
    Boards[ 5 ].AddMove( Move( Burgundy, "bel" ) );
    Boards[ 5 ].AddMove( Move( Picardy, "bre" ) );
    Boards[ 6 ].AddMove( Move( Burgundy, "bel" ) );
    Boards[ 6 ].AddOffensiveSupport( COffensiveSupportExpression( GermanPicardy, Move( Burgundy, "bel" ) ) );
    // The same fleet on the other coast.
    Boards[ 7 ].AddUnit( StPetersburg );
    Boards[ 7 ].AddMove( Move( StPetersburg, "bot" ) );

    const TPalandryTime Spring( 1901, 0 );
    std::vector<std::string> Expected;
    for ( const CExpressionSet& World : Boards )
    {
        // The expected results come straight from an adjudicator, which does not go through
        // CResolver. Continuing terms are put in the set before Apply adds the outcome, and the
        // texts compared later depend on that listing order.
        CAdjudicator Adjudicator( World, _pMap, Spring );
        Adjudicator.Resolve();
        CExpressionSet Result = World.GetContinuingTerms();
        Adjudicator.Apply( Result );
        Expected.push_back( Text( Result ) );
    }
    // The boards are told apart: every one has results of its own.
    for ( size_t i = 0; i < Expected.size(); ++i )
        for ( size_t j = i + 1; j < Expected.size(); ++j )
            ASSERT_NE( Expected[ i ], Expected[ j ] ) << i << " and " << j;

    // The cache belongs to the thread and may hold boards from earlier tests, so it is emptied
    // first. The size checks below count from zero.
    CResolutionCache& Cache = CResolutionCache::ForThread();
    Cache.Clear();
    for ( int nRound = 0; nRound < 2; ++nRound )
        for ( size_t i = 0; i < Boards.size(); ++i )
        {
            // A new resolver is made for each board and round, so nothing but the thread's cache
            // can carry results from the first round to the second.
            CResolver Resolver( _pMap, Spring, &Boards[ i ], nullptr );
            Resolver.Resolve();
            EXPECT_EQ( Text( Resolver.GetWorldState() ), Expected[ i ] ) << "board " << i << " round " << nRound;
            // In the first round each board is new, so the size after board i is i + 1. In the
            // second round they are all found again and the size stays at eight.
            EXPECT_EQ( Cache.GetSize(), nRound == 0 ? static_cast<int>( i ) + 1 : static_cast<int>( Boards.size() ) );
        }
}

TEST_F( ResolverTest, CacheDropsTheLeastRecentlyUsedBoards )
{
    CResolutionCache& Cache = CResolutionCache::ForThread();
    Cache.Clear();
    Cache.UseMap( *_pMap );
    // Distinct boards: one unit of one nation, holding or not, in one
    // province after another; the results name the board by its number.
    std::vector<CResolutionCache::CBoard> Boards;
    const std::vector<TProvince*>& Provinces = _pMap->GetProvinces();
    for ( TNation* pNation : _pMap->GetNations() )
        for ( TProvince* pProvince : Provinces )
            for ( bool bHold : { false, true } )
            {
                // Provinces without locations are skipped because the first location is read
                // below. The count check lets one board more than CAPACITY through, the one that
                // later forces the cache to drop others; after that the loops run on without
                // adding.
                if ( pProvince->GetLocations().empty() ||
                     static_cast<int>( Boards.size() ) > CResolutionCache::CAPACITY )
                    continue;
                // Each board starts from a new empty one with a slot per province id, and one slot
                // is filled. Holding and having no order must give different keys, since both are
                // made for the same nation and province.
                std::vector<TUnit> Units = Cache.GetEmptyBoard();
                TLocation* pLocation = pProvince->GetLocations()[ 0 ];
                Units[ pProvince->GetId() ] =
                    TUnit( pNation, pLocation,
                           bHold ? TPalandryOrder::MakeHold( pProvince ) : TPalandryOrder::MakeNoOrder( pProvince ) );
                Boards.emplace_back();
                Boards.back().Assign( Units );
            }
    ASSERT_EQ( static_cast<int>( Boards.size() ), CResolutionCache::CAPACITY + 1 );
    // The number of records serves as the board's label: board n gets n + 1 units, so a hit can be
    // checked by size and even board 0 has a result that is not empty.
    auto Results = []( size_t n ) {
        CAdjudicator::SMovementResults Records;
        Records.Units.resize( n + 1 );
        return Records;
    };
    for ( int i = 0; i < CResolutionCache::CAPACITY; ++i )
        Cache.Add( Boards[ i ], Results( i ) );
    // The first board is used again; adding one more drops a quarter, the
    // oldest others.
    ASSERT_NE( Cache.Find( Boards[ 0 ] ), nullptr );
    // Finding board 0 just before made it the most recently used, so the oldest is now board 1.
    // With a capacity of 100, say, this call would drop boards 1 to 25 and leave 100 - 25 + 1 =
    // 76.
    Cache.Add( Boards.back(), Results( Boards.size() - 1 ) );
    EXPECT_EQ( Cache.GetSize(), CResolutionCache::CAPACITY - CResolutionCache::CAPACITY / 4 + 1 );
    // Checks both edges of what was dropped: board 0 was saved by its use, CAPACITY / 4 + 1 is the
    // first one past the dropped range, and the last is the new one. The loop after it checks the
    // first and last dropped.
    for ( size_t i : { size_t( 0 ), size_t( CResolutionCache::CAPACITY / 4 + 1 ), Boards.size() - 1 } )
    {
        const CAdjudicator::SMovementResults* pKept = Cache.Find( Boards[ i ] );
        ASSERT_NE( pKept, nullptr ) << i;
        EXPECT_EQ( pKept->Units.size(), i + 1 );
    }
    for ( size_t i : { size_t( 1 ), size_t( CResolutionCache::CAPACITY / 4 ) } )
        EXPECT_EQ( Cache.Find( Boards[ i ] ), nullptr ) << i;
    Cache.Clear();
    EXPECT_EQ( Cache.Find( Boards[ 0 ] ), nullptr );
}

TEST_F( ResolverTest, MergePlannedOrdersAddsOtherNationsOrders )
{
    CNationSet Parties( Nation( "England" ), Nation( "France" ) );
    CExpressionSet Terms;
    Terms.AddMove( Move( Unit( "England", "lon", true ), "nth" ) );
    Terms.AddMove( Move( Unit( "France", "par" ), "pic" ) );
    CExpressionSet Candidate;
    Candidate.AddMove( Move( Unit( "England", "lon", true ), "eng" ) );

    // England is the nation whose candidate is being tried, so its planned move to the North Sea
    // must not get in beside its move to the Channel. Only France's move is taken from the plan: 1
    // + 1 = 2.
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
    // Makes the participants in a fixed order, which the tests rely on when they accept a draw by
    // index: 0 is Austria, 1 England and 2 France.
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
        // The running index keeps a centre from being given twice, also across calls for different
        // nations. The calls of one test together must not ask for more centres than the map has;
        // the most used here is 17 + 1 + 16 = 34.
        for ( int i = 0; i < n; ++i )
            _World.AddSupplyCenterOwnership(
                CSupplyCenterOwnershipExpression( _pMap->GetSupplyCenters()[ _nNextCentre++ ]->GetProvince(), Nation( pNation ) ) );
    }

    void AcceptDraw( int i ) { _Participants[ i ]->SetAcceptDraw( true ); }

    TMap* _pMap = nullptr;
    // Owns the participants, while _Participants holds plain pointers to them in the form the
    // victory condition takes. The pointers stay valid when this vector grows, because only the
    // unique_ptrs move.
    std::vector<std::unique_ptr<TParticipant>> _Owned;
    std::vector<TParticipant*> _Participants;
    CExpressionSet _World;
    int _nNextCentre = 0;
};

TEST_F( VictoryTest, CentreGoalWinsForTheFirstNationInMapOrder )
{
    const TStandardVictoryCondition Condition( 18, true, CExpressionSet() );
    // One centre short of the goal; the next call gives the eighteenth and turns both answers.
    GiveCentres( "France", 17 );
    EXPECT_FALSE( Condition.IsMet( _Participants, _World ) );
    EXPECT_EQ( Condition.GetWinner( _pMap, _World ), nullptr );
    GiveCentres( "France", 1 );
    EXPECT_TRUE( Condition.IsMet( _Participants, _World ) );
    EXPECT_EQ( Condition.GetWinner( _pMap, _World ), Nation( "France" ) );
    // Two nations over the count: the earlier in the map's nation order.
    GiveCentres( "England", 16 );
    // France has 18 centres and England 16, so both reach a goal of 16. England must win despite
    // having fewer, since the order of nations decides and not the larger count.
    const TStandardVictoryCondition Sixteen( 16, true, CExpressionSet() );
    EXPECT_EQ( Sixteen.GetWinner( _pMap, _World ), Nation( "England" ) );
}

TEST_F( VictoryTest, DrawNeedsEveryParticipantAndPermission )
{
    // Both counts stay far below 18, so an IsMet that turns true in this test can only come from
    // the draw.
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
    // A draw ends the game without a winner, so callers can't read a null winner as a game still
    // going on.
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
    // Were the count of 0 taken as a goal, any nation would reach it. Even 30 centres must not win
    // here.
    GiveCentres( "France", 30 );
    EXPECT_EQ( Unfilled.GetWinner( _pMap, _World ), nullptr );
    EXPECT_FALSE( Unfilled.IsMet( _Participants, _World ) );

    CExpressionSet Objective;
    Objective.AddUnit( Unit( "England", "par" ) );
    // The centre count is 0, so the objective is the only thing that can meet this condition: it
    // fails until the English army in Paris is added to the world.
    const TStandardVictoryCondition Scenario( 0, true, Objective );
    EXPECT_FALSE( Scenario.IsMet( _Participants, _World ) );
    _World.AddUnit( Unit( "England", "par" ) );
    EXPECT_TRUE( Scenario.IsMet( _Participants, _World ) );
}

TEST_F( VictoryTest, WritesAndReadsCountAndObjective )
{
    CExpressionSet Objective;
    Objective.AddUnit( Unit( "England", "par" ) );
    // Both values differ from the defaults, a count of 0 and draws allowed. Reading back 12 shows
    // that the count was stored, and reading back true shows that the draw setting was not.
    const TStandardVictoryCondition Written( 12, false, Objective );
    CBlob Blob;
    {
        // The inner block destroys the writer before the blob is opened for reading.
        CWriter Writer( new CMemoryFile( &Blob, true, FILE_MODE_TEXT ) );
        Writer.WriteObject( KW_victoryCondition, Written );
    }
    CSymbolTable Symbols;
    // The map is registered before parsing starts. The unit read back is compared with one built
    // from this same map.
    Symbols.Add( CString( "Map" ), _pMap );
    CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ),
                    Symbols );
    // The parser is moved on to its first token before ReadObject is called.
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
