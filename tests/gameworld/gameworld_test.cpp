// The game world's turn protocol and its statement bookkeeping, played on
// the standard scenario.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../adjudication/matchtestsupport.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gameworld/gameworld.h"
#include "negotiation/expressionset.h"

using namespace matchtest;

namespace
{
// Orders are filed under turn, stage and nation set, so the tests add, look up and remove them
// with this same stage.
const CStage TRUTH_STAGE( CStage::TRUTH, nullptr );

// A standard game whose first nParticipants nations are played.
std::unique_ptr<CGameWorld> NewWorld( size_t nParticipants, int nState = GAME_WORLD_LOCAL )
{
    // Computer players take the nations in the order of the records. The count cuts the list: 3
    // keeps the first three records, and the fill record is used only for a count above the list's
    // length.
    std::unique_ptr<Match> pMatch = LoadStandard();
    std::vector<TParticipantRecord> Records = ComputerRecords();
    Records.resize( nParticipants, Records.front() );
    pMatch->BuildParticipants( Records );
    // The world gets a bare pointer, so pMatch has to let go of the match, or it would be deleted
    // on return.
    return std::make_unique<CGameWorld>( pMatch.release(), CString( "world" ), nState );
}

// Reads the name at the time of the call. After ChangePlayer the same index gives the new player's
// name, so a test that needs the old one must store it first.
CString PlayerName( CGameWorld& World, size_t i )
{
    return World.GetParticipants()[ i ]->GetPlayer()->GetName();
}

// The last of these calls completes the set: it resolves the turn inside the call and clears the
// ready flags again. The world is then left with a pending resolution.
void AllReady( CGameWorld& World )
{
    for ( size_t i = 0; i < World.GetParticipants().size(); ++i )
        World.SetPlayerReadyToResolve( PlayerName( World, i ), true );
}

// Ends a pending resolution with the last call. With none pending it just leaves the done flags
// set, and the turn stays.
void AllDone( CGameWorld& World )
{
    for ( size_t i = 0; i < World.GetParticipants().size(); ++i )
        World.SetPlayerResolved( PlayerName( World, i ), true );
}
}

TEST( GameWorld, TheLastOfThreeReadinessesResolvesOnce )
{
    std::unique_ptr<CGameWorld> pWorld = NewWorld( 3 );
    // Records each announced turn, so both the number of announcements and their turn can be
    // checked.
    struct CResolutions : CGameWorldListener
    {
        void OnResolutionReady( const TPalandryTime& Turn ) override { Told.push_back( Turn ); }
        std::vector<TPalandryTime> Told;
    } Resolutions;
    pWorld->AddListener( &Resolutions );
    const TPalandryTime Start = pWorld->GetTurn();
    pWorld->SetPlayerReadyToResolve( PlayerName( *pWorld, 0 ), true );
    pWorld->SetPlayerReadyToResolve( PlayerName( *pWorld, 1 ), true );
    // A name nobody plays changes nothing.
    pWorld->SetPlayerReadyToResolve( CString( "Nobody" ), true );
    EXPECT_FALSE( pWorld->IsResolutionPending() );
    EXPECT_EQ( pWorld->GetTurn(), Start );

    pWorld->SetPlayerReadyToResolve( PlayerName( *pWorld, 2 ), true );
    EXPECT_TRUE( pWorld->IsResolutionPending() );
    // The turn told is the one just reached, not the one that was resolved, and it is told once.
    // The world's turn has moved on already, although the resolution stays pending until the
    // players are done.
    EXPECT_EQ( Resolutions.Told, std::vector<TPalandryTime>{ Start.GetNext() } );
    EXPECT_EQ( pWorld->GetTurn(), Start.GetNext() );
    for ( TParticipant* pParticipant : pWorld->GetParticipants() )
        EXPECT_FALSE( pParticipant->IsReadyToResolve() );
}

TEST( GameWorld, EmptyRetreatAndBuildPhasesArePassedOver )
{
    std::unique_ptr<CGameWorld> pWorld = NewWorld( 7 );
    // Spring: nobody dislodged, so the spring retreat is passed over.
    AllReady( *pWorld );
    // AllReady moves the turn a single step, to the retreat. The empty phase is passed over here,
    // when the last player is done: from (0, 0) the game arrives at (0, 4).
    AllDone( *pWorld );
    EXPECT_FALSE( pWorld->IsResolutionPending() );
    EXPECT_EQ( pWorld->GetTurn(), TPalandryTime( 0, 4 ) );
    // Fall: all hold, nobody builds, so the fall retreat and the build
    // phase are passed over.
    AllReady( *pWorld );
    AllDone( *pWorld );
    // The same two calls now cross the retreat and the build phase together, from (0, 4) to (1,
    // 0).
    EXPECT_EQ( pWorld->GetTurn(), TPalandryTime( 1, 0 ) );
}

TEST( GameWorld, DoneFlagsPostedBeforeAResolutionStaySet )
{
    // A game of computer players advances by it: their playback is done
    // before everybody is ready.
    std::unique_ptr<CGameWorld> pWorld = NewWorld( 3 );
    // Nothing is pending yet, so the flags are stored and the turn does not move.
    AllDone( *pWorld );
    EXPECT_EQ( pWorld->GetTurn(), TPalandryTime( 0, 0 ) );
    for ( TParticipant* pParticipant : pWorld->GetParticipants() )
        EXPECT_TRUE( pParticipant->IsResolveReady() );
    AllReady( *pWorld );
    ASSERT_TRUE( pWorld->IsResolutionPending() );
    // Stored flags do not end the resolution by themselves; the check comes with the next done
    // call. One call for player 0 is enough, because the flags of the other two were kept through
    // the resolution.
    pWorld->SetPlayerResolved( PlayerName( *pWorld, 0 ), true );
    EXPECT_FALSE( pWorld->IsResolutionPending() );
    EXPECT_EQ( pWorld->GetTurn(), TPalandryTime( 0, 4 ) );
}

TEST( GameWorld, StatesNationsAndPlayers )
{
    std::unique_ptr<CGameWorld> pWorld = NewWorld( 3, GAME_WORLD_TUTORIAL );
    // The toggle leads from tutorial to sandbox, and from there to local.
    pWorld->ToggleState();
    EXPECT_EQ( pWorld->GetState(), GAME_WORLD_SANDBOX );
    pWorld->ToggleState();
    EXPECT_EQ( pWorld->GetState(), GAME_WORLD_LOCAL );

    EXPECT_EQ( pWorld->GetPlayerOfNation( TNation::Null() ), TPlayer::Null() );
    // NewWorld seats computer players, so nobody is local until SetLocalNation names a nation.
    // Both misses give the null player object.
    EXPECT_EQ( pWorld->GetFirstLocalPlayer(), TPlayer::Null() );
    TNation* pSecond = pWorld->GetParticipants()[ 1 ]->GetNation();
    pWorld->SetLocalNation( pSecond->GetName() );
    EXPECT_EQ( pWorld->GetFirstLocalNation(), pSecond );
    EXPECT_TRUE( pWorld->IsNationLocal( pSecond ) );
    EXPECT_FALSE( pWorld->IsNationLocal( pWorld->GetParticipants()[ 0 ]->GetNation() ) );
    EXPECT_EQ( pWorld->GetPlayerOfNation( pSecond ), pWorld->GetParticipants()[ 1 ]->GetPlayer() );

    // The standard opening gives England one army and two fleets, and Russia four supply centers.
    EXPECT_EQ( pWorld->GetNoOfArmies( Nation( "England" ), pWorld->GetTurn() ), 1 );
    EXPECT_EQ( pWorld->GetNoOfFleets( Nation( "England" ), pWorld->GetTurn() ), 2 );
    EXPECT_EQ( pWorld->GetNoOfSupplyCenters( Nation( "Russia" ), pWorld->GetTurn() ), 4 );
}

TEST( GameWorld, OneOrderPerUnitAndAWithdrawnOrderLeavesTheBoard )
{
    std::unique_ptr<CGameWorld> pWorld = NewWorld( 7 );
    const TPalandryTime Turn = pWorld->GetTurn();
    const CNationSet Austria( Nation( "Austria" ) );
    pWorld->AddExpression( Turn, TRUTH_STAGE, Austria, Move( "Austria", "vie", "gal" ) );
    // The same unit gets a second order, which replaces the first both among the statements and on
    // the board.
    pWorld->AddExpression( Turn, TRUTH_STAGE, Austria, Move( "Austria", "vie", "boh" ) );
    // A reference, so it also shows the withdrawal further down without being fetched again.
    const CExpressionSet& Orders = pWorld->GetMatch()->GetConversations().GetExpressionSet( Turn, TRUTH_STAGE, Austria );
    EXPECT_FALSE( Orders.Contains( Move( "Austria", "vie", "gal" ) ) );
    EXPECT_TRUE( Orders.Contains( Move( "Austria", "vie", "boh" ) ) );
    EXPECT_EQ( pWorld->GetOrderSet().GetUnit( Province( "vie" ) ).GetOrder().GetType(), TPalandryOrder::MOVE );

    // Withdrawn, the order is neither stated nor on the board, so it is not
    // adjudicated.
    pWorld->RemoveExpression( Turn, TRUTH_STAGE, Austria, Move( "Austria", "vie", "boh" ) );
    EXPECT_FALSE( Orders.Contains( Move( "Austria", "vie", "boh" ) ) );
    EXPECT_EQ( pWorld->GetOrderSet().GetUnit( Province( "vie" ) ).GetOrder().GetType(), TPalandryOrder::NO_ORDER );
    // Plays the turn through: a unit without an order stays where it is, so Austria must still be
    // in vie.
    AllReady( *pWorld );
    AllDone( *pWorld );
    EXPECT_TRUE( pWorld->GetMatch()->GetTruth().HasUnitInProvince( Province( "vie" ), Nation( "Austria" ) ) );
}

// A take-over and a hand-back are each told once, with the participant whose
// nation changed hands, while the change is made; a watcher that left hears
// nothing more.
TEST( GameWorld, AChangeOfPlayerIsAnnouncedWithItsParticipant )
{
    std::unique_ptr<CGameWorld> pWorld = NewWorld( 3 );
    struct CChanges : CGameWorldListener
    {
        void OnParticipantChanged( TParticipant* pParticipant ) override { Told.push_back( pParticipant ); }
        std::vector<TParticipant*> Told;
    } Changes;
    pWorld->AddListener( &Changes );
    // The participant object stays the same while its player is exchanged, so one pointer serves
    // for both announcements.
    TParticipant* pTaken = pWorld->GetParticipants()[ 1 ];
    const CString Person = PlayerName( *pWorld, 1 );
    // A computer player of a nation nobody plays in this game.
    const CString Spare = CString( "Computer " ) + DefaultMap()->GetNations().back()->GetName();

    pWorld->ChangePlayer( Person, Spare );
    ASSERT_EQ( Changes.Told, std::vector<TParticipant*>{ pTaken } );
    EXPECT_EQ( pTaken->GetPlayer()->GetName(), Spare );

    // The hand-back is the same call with the names swapped. It adds a second entry for the same
    // participant.
    pWorld->ChangePlayer( Spare, Person );
    EXPECT_EQ( Changes.Told, ( std::vector<TParticipant*>{ pTaken, pTaken } ) );
    EXPECT_EQ( pTaken->GetPlayer()->GetName(), Person );
    EXPECT_FALSE( pWorld->GetMatch()->HasChangedParticipants() ) << "the world has told every change";

    pWorld->RemoveListener( &Changes );
    // A real change again, but after RemoveListener, so the count has to stay at 2.
    pWorld->ChangePlayer( Person, Spare );
    EXPECT_EQ( Changes.Told.size(), 2u );
}
