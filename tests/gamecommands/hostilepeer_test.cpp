// A running game over real ENet on 127.0.0.1 under attack from a peer that
// writes its own packets: nothing it sends stops a machine, and nothing
// changes the game but what its sender may do.

#include "gamedriver.h"

#include "../network/rawpeer.h"
#include "gamecommands/dealcommands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamecommands/playerlosthandler.h"
#include "gamecommands/setupuserlist.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/playerrepository.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "negotiation/conversation.h"
#include "negotiation/expressionset.h"

using namespace gamedriver;
using namespace matchtest;

namespace
{
const CStage TRUTH_STAGE( CStage::TRUTH, nullptr );

CRetreatExpression Retreat( const char* pNation, const char* pFrom, const char* pTo )
{
    return CRetreatExpression( CDislodgedUnitExpression( Location( pFrom ), Nation( pNation ) ), Location( pTo ) );
}

CBuildExpression Build( const char* pNation, const char* pAt )
{
    return CBuildExpression( Unit( pNation, pAt ) );
}

bool HasMoveOrder( CGameWorld& World, const char* pProvince )
{
    return World.GetOrderSet().GetUnit( Province( pProvince ) ).GetOrder().GetType() == TPalandryOrder::MOVE;
}
}

TEST( HostilePeer, UnreadableCommandsAndCommandsWithoutAGameAreDroppedOnHostAndClient )
{
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TMachine& Host = Game.Host();
    TMachine& Client = Game.Client( 1 );
    auto Pump = [&] { Game.Advance(); };

    // A peer of its own sends the client's order with a place and a nation
    // that no map holds.
    TRawPeer Peer;
    ASSERT_TRUE( Peer.Join( TestPort(), Pump ) );
    std::unique_ptr<COrder> pOrder( OrderCommand( Client, "England", Move( "England", "lvp", "yor" ) ) );
    pOrder->SetSenderId( Peer._nClientId );
    const CBlob Order = WriteCommandToBlob( *pOrder );
    const CBlob UnknownPlace = ReplacedIn( Order, "yor", "zzz" ), UnknownNation = ReplacedIn( Order, "England", "Nowhere" );
    ASSERT_FALSE( UnknownPlace == Order );
    ASSERT_FALSE( UnknownNation == Order );
    Peer.SendCommand( UnknownPlace );
    Peer.SendCommand( UnknownNation );

    // The game goes on: a real order after them is carried out everywhere.
    Client.Post( OrderCommand( Client, "England", Move( "England", "lvp", "yor" ) ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return HasMoveOrder( Host.World(), "lvp" ) && HasMoveOrder( Client.World(), "lvp" ); } ) );

    // A client whose game is gone reads the host's order without a map.
    Client._pWorld.reset();
    Host.Post( OrderCommand( Host, "Austria", Move( "Austria", "vie", "gal" ) ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return HasMoveOrder( Host.World(), "vie" ); } ) );
    Game.Advance( 20 );

    // A late joiner without a game replays a log of orders it cannot read.
    CSessionInfo Info( CString( "Late" ), CString( "127.0.0.1" ), TestPort(), CString( "Driven Game" ), 0,
                       SESSION_MODE_CLIENT, CVersion( "test" ) );
    CSession Late( Info );
    EXPECT_TRUE( JoinHost( *Host._pSession, Late ) );

    // A host whose game is gone reads a client's order without a map.
    std::unique_ptr<Match> pMatch = LoadStandard();
    pMatch->BuildParticipants( ComputerRecords() );
    Client._pWorld = std::make_unique<CGameWorld>( pMatch.release(), Client.Name(), GAME_WORLD_NETWORK );
    Host._pWorld.reset();
    Client.Post( OrderCommand( Client, "England", Move( "England", "edi_c", "nwg" ) ) );
    Game.Advance( 20 );
    EXPECT_TRUE( Host._pSession->IsConnected() );
}

TEST( HostilePeer, TheHostPutsBackTheFieldsOnlyItSetsBeforeItCarriesACommandOut )
{
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TMachine& Host = Game.Host();
    TMachine& Client = Game.Client( 1 );

    // A client's own order marked as asynchronous: the host would carry it
    // out alone and the machines' games would differ.
    std::unique_ptr<COrder> pOrder( OrderCommand( Client, "England", Move( "England", "lvp", "yor" ) ) );
    pOrder->SetAsynchronous( true );
    Client.Post( pOrder.release() );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return HasMoveOrder( Host.World(), "lvp" ); } ) );
    EXPECT_TRUE( Game.AdvanceUntil( [&] { return HasMoveOrder( Client.World(), "lvp" ); } ) );
    EXPECT_TRUE( Game.AllSavedAlike() );
    for ( const std::unique_ptr<COrder>& pLogged : Host._pSession->GetExecutedOrders() )
        EXPECT_FALSE( pLogged->IsAsynchronous() );
}

TEST( HostilePeer, ADealTurnsIntoOrdersOnlyOfTheDealsOwnUnitsOnTheBoardAtTheirPhase )
{
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TMachine& Host = Game.Host();
    TMachine& Client = Game.Client( 1 );
    CGameWorld& World = Client.World();
    const std::string Before = Host.Saved();

    // England's deals that name a unit that is not England's own on the
    // board, or an order that does not belong in a movement phase.
    CExpressionSet OnTheGermanArmy;
    OnTheGermanArmy.AddMove( Move( "England", "mun", "tyr" ) );
    CExpressionSet OnAnEmptyProvince;
    OnAnEmptyProvince.AddMove( Move( "England", "yor", "lon" ) );
    CExpressionSet ARetreat;
    ARetreat.AddRetreat( Retreat( "England", "lvp", "yor" ) );
    CExpressionSet ABuild;
    ABuild.AddBuild( Build( "England", "lvp" ) );
    // A deal with a good order beside a bad one is refused whole: the
    // good one is not given either.
    CExpressionSet OwnAndForeign;
    OwnAndForeign.AddMove( Move( "England", "edi_c", "nwg" ) );
    OwnAndForeign.AddMove( Move( "England", "mun", "tyr" ) );
    CExpressionSet OwnAndRetreat;
    OwnAndRetreat.AddMove( Move( "England", "lon_c", "nth" ) );
    OwnAndRetreat.AddRetreat( Retreat( "England", "lvp", "yor" ) );
    for ( const CExpressionSet* pDeal : { &OnTheGermanArmy, &OnAnEmptyProvince, &ARetreat, &ABuild, &OwnAndForeign, &OwnAndRetreat } )
        Client.Post( new CDealToOrder( &World, *pDeal, Nation( "England" ) ) );
    // Stored directly as orders, a retreat and a build are refused too.
    Client.Post( OrderCommand( Client, "England", Retreat( "England", "lvp", "yor" ) ) );
    Client.Post( OrderCommand( Client, "England", Build( "England", "lvp" ) ) );

    // An honest deal after them: once it is carried out the host has
    // judged the others.
    CExpressionSet Honest;
    Honest.AddMove( Move( "England", "lvp", "yor" ) );
    Client.Post( new CDealToOrder( &World, Honest, Nation( "England" ) ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return HasMoveOrder( Host.World(), "lvp" ); } ) );
    EXPECT_NE( Host.World().GetOrderSet().GetUnit( Province( "mun" ) ).GetOrder().GetType(), TPalandryOrder::MOVE );
    EXPECT_FALSE( HasMoveOrder( Host.World(), "edi" ) );
    EXPECT_FALSE( HasMoveOrder( Host.World(), "lon" ) );
    Host.Post( new CRemoveExpressionCommand( &Host.World(), Host.World().GetTurn(), TRUTH_STAGE,
                                             CNationSet( Nation( "England" ) ), Move( "England", "lvp", "yor" ).Clone() ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return !HasMoveOrder( Host.World(), "lvp" ); } ) );
    EXPECT_TRUE( Host.Saved() == Before ) << "the host's game changed";
}

namespace
{
// Austria and England wait for people (the host plays Austria); the others
// play themselves. The arrivals the host hears are kept; the players' types
// come back at the end.
struct TWaitingRows : CIngameMultiplayerListListener
{
    explicit TWaitingRows( TGameDriver& Game ) : _Participants( Game.Host().Game().GetParticipants() )
    {
        for ( TParticipant* pParticipant : _Participants )
            _Types.push_back( pParticipant->GetPlayer()->GetType() );
        for ( size_t i = 0; i < _Participants.size(); ++i )
            _Participants[ i ]->GetPlayer()->SetType( i < 2 ? PLAYERTYPE_REMOTE_HUMAN : PLAYERTYPE_COMPUTER );
        Game.Host().World().UnbindPlayer( Game.PlayerOf( 1 ) );
        Game.Host().World().BindClient( HOST_CLIENT_ID, Game.PlayerOf( 0 ) );
    }
    ~TWaitingRows() override
    {
        for ( size_t i = 0; i < _Participants.size(); ++i )
            _Participants[ i ]->GetPlayer()->SetType( _Types[ i ] );
    }
    void OnPlayerArrived( int nRow, std::uint32_t nClient ) override { Rows.push_back( { nRow, int( nClient ) } ); }

    std::vector<std::pair<int, int>> Rows;
    std::vector<TParticipant*>& _Participants;
    std::vector<int> _Types;
};
}

TEST( HostilePeer, AnArrivalIsAClientsOwnAtARowOfTheWaitingList )
{
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TMachine& Host = Game.Host();
    TMachine& Client = Game.Client( 1 );
    TWaitingRows Heard( Game );
    CIngameMultiplayerList HostList( Host.Name() ), ClientList( Client.Name() );
    HostList.GetListeners().AddListener( &Heard );
    const std::uint32_t nOwn = std::uint32_t( Client._pSession->GetClientId() );

    // A row past the list, and the host's row: neither is the client's.
    Client.Post( new CPlayerArrived( &ClientList, 2, nOwn, Client.Name() ) );
    Client.Post( new CPlayerArrived( &ClientList, 0, nOwn, Client.Name() ) );
    Client.Post( new CPlayerArrived( &ClientList, 1, nOwn, Client.Name() ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return !Heard.Rows.empty(); } ) );
    Game.Advance( 10 );
    EXPECT_EQ( Heard.Rows, ( std::vector<std::pair<int, int>>{ { 1, int( nOwn ) } } ) );
    // The row is the client's now: its nation's orders are its own.
    EXPECT_TRUE( Host.World().MaySpeakForPlayer( int( nOwn ), Game.PlayerOf( 1 ) ) );
    HostList.GetListeners().RemoveListener( &Heard );
}

TEST( HostilePeer, AClientNeverArrivesAsTheHostsOwnPerson )
{
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TMachine& Host = Game.Host();
    TMachine& Client = Game.Client( 1 );
    TWaitingRows Heard( Game );
    // The host plays row 0 itself; no machine is bound to it.
    Host.World().UnbindPlayer( Game.PlayerOf( 0 ) );
    TParticipant* pHostsOwn = Host.Game().GetParticipants()[0];
    const bool bWasLocal = pHostsOwn->IsLocalPlayer();
    pHostsOwn->SetLocalPlayer( true );
    CIngameMultiplayerList HostList( Host.Name() ), ClientList( Client.Name() );
    HostList.GetListeners().AddListener( &Heard );
    const std::uint32_t nOwn = std::uint32_t( Client._pSession->GetClientId() );
    Client.Post( new CPlayerArrived( &ClientList, 0, nOwn, Client.Name() ) );
    Client.Post( new CPlayerArrived( &ClientList, 1, nOwn, Client.Name() ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return !Heard.Rows.empty(); } ) );
    Game.Advance( 10 );
    EXPECT_EQ( Heard.Rows, ( std::vector<std::pair<int, int>>{ { 1, int( nOwn ) } } ) );
    EXPECT_FALSE( Host.World().MaySpeakForPlayer( int( nOwn ), Game.PlayerOf( 0 ) ) );
    HostList.GetListeners().RemoveListener( &Heard );
    pHostsOwn->SetLocalPlayer( bWasLocal );
}

TEST( HostilePeer, ASuggestionThatChangesLosesItsAcceptances )
{
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TMachine& Host = Game.Host();
    TMachine& Client = Game.Client( 1 );
    const CNationSet EnglandFrance( Nation( "England" ), Nation( "France" ) );
    CExpressionSet Deal;
    Deal.AddMove( Move( "France", "par", "bur" ) );
    Host.Post( new CSuggestSuggestion( &Host.World(), EnglandFrance, Deal, Nation( "France" ) ) );
    Host.Post( new CAcceptSuggestion( &Host.World(), EnglandFrance, Nation( "France" ), true ) );
    auto Accepting = [&]( TMachine& Machine ) {
        CConversation* pConversation = Machine.Game().GetConversations().Find( EnglandFrance );
        return pConversation ? pConversation->GetAcceptingNations().GetSize() : -1;
    };
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return Accepting( Host ) == 1 && Accepting( Client ) == 1; } ) );

    // England adds a term: France accepted something else.
    Client.Post( new CCreateExpressionCommand( &Client.World(), Client.World().GetTurn(), CStage( CStage::SUGGESTION, nullptr ),
                                               EnglandFrance, Move( "England", "lvp", "yor" ).Clone() ) );
    EXPECT_TRUE( Game.AdvanceUntil( [&] { return Accepting( Host ) == 0 && Accepting( Client ) == 0; } ) );
    EXPECT_TRUE( Game.AllSavedAlike() );
}

namespace
{
// The first client arrives first as the player of row 1, then the second:
// with what TieRowToSecond makes the host know, only the second gets the row.
void ExpectOnlyTheSecondClientArrivesAtRowOne( TGameDriver& Game, const std::function<void()>& TieRowToSecond )
{
    TMachine& Host = Game.Host();
    TWaitingRows Heard( Game );
    CIngameMultiplayerList HostList( Host.Name() ), FirstList( Game.Client( 1 ).Name() ),
        SecondList( Game.Client( 2 ).Name() );
    HostList.GetListeners().AddListener( &Heard );
    // The second client is nobody's player yet: a machine plays one person.
    Host.World().UnbindPlayer( Game.PlayerOf( 2 ) );
    TieRowToSecond();
    const int nFirst = Game.Client( 1 )._pSession->GetClientId(), nSecond = Game.Client( 2 )._pSession->GetClientId();
    Game.Client( 1 ).Post( new CPlayerArrived( &FirstList, 1, std::uint32_t( nFirst ), Game.Client( 1 ).Name() ) );
    Game.Advance( 10 );
    Game.Client( 2 ).Post( new CPlayerArrived( &SecondList, 1, std::uint32_t( nSecond ), Game.Client( 2 ).Name() ) );
    EXPECT_TRUE( Game.AdvanceUntil( [&] { return !Heard.Rows.empty(); } ) );
    Game.Advance( 10 );
    EXPECT_EQ( Heard.Rows, ( std::vector<std::pair<int, int>>{ { 1, nSecond } } ) );
    EXPECT_TRUE( Host.World().MaySpeakForPlayer( nSecond, Game.PlayerOf( 1 ) ) );
    EXPECT_FALSE( Host.World().MaySpeakForPlayer( nFirst, Game.PlayerOf( 1 ) ) );
    HostList.GetListeners().RemoveListener( &Heard );
}
}

// A client arrives as its own person only: once it is one row's player it
// never arrives at another row as well (which would give it a second
// nation), even where the host has no set-up to tell whose the row is.
TEST( HostilePeer, AClientThatArrivedAtOneRowArrivesAtNoOther )
{
    TGameDriver Game( true, 2 );
    ASSERT_TRUE( Game.IsJoined() );
    TMachine& Host = Game.Host();
    TWaitingRows Heard( Game );
    // A third person's row, waited for like the second's.
    Host.Game().GetParticipants()[2]->GetPlayer()->SetType( PLAYERTYPE_REMOTE_HUMAN );
    CIngameMultiplayerList HostList( Host.Name() ), FirstList( Game.Client( 1 ).Name() ),
        SecondList( Game.Client( 2 ).Name() );
    HostList.GetListeners().AddListener( &Heard );
    for ( int nRow : { 1, 2 } )
        Host.World().UnbindPlayer( Game.PlayerOf( nRow ) );
    const int nFirst = Game.Client( 1 )._pSession->GetClientId(), nSecond = Game.Client( 2 )._pSession->GetClientId();
    Game.Client( 1 ).Post( new CPlayerArrived( &FirstList, 1, std::uint32_t( nFirst ), Game.Client( 1 ).Name() ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return Heard.Rows.size() == 1; } ) );
    Game.Client( 1 ).Post( new CPlayerArrived( &FirstList, 2, std::uint32_t( nFirst ), Game.Client( 1 ).Name() ) );
    Game.Advance( 10 );
    EXPECT_FALSE( Host.World().MaySpeakForPlayer( nFirst, Game.PlayerOf( 2 ) ) );
    Game.Client( 2 ).Post( new CPlayerArrived( &SecondList, 2, std::uint32_t( nSecond ), Game.Client( 2 ).Name() ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return Heard.Rows.size() == 2; } ) );
    Game.Advance( 10 );
    EXPECT_EQ( Heard.Rows, ( std::vector<std::pair<int, int>>{ { 1, nFirst }, { 2, nSecond } } ) );
    EXPECT_TRUE( Host.World().MaySpeakForPlayer( nSecond, Game.PlayerOf( 2 ) ) );
    HostList.GetListeners().RemoveListener( &Heard );
}

TEST( HostilePeer, AnArrivalAsAPlayerOfTheSetUpIsOnlyItsOwnersMachines )
{
    TGameDriver Game( true, 2 );
    ASSERT_TRUE( Game.IsJoined() );
    TPlayerRepository Players;
    TPlayerProfile Profile;
    std::unique_ptr<CSetupUserList> pSetup;
    TStandardPlayer Row( Game.PlayerOf( 1 ) );
    ExpectOnlyTheSecondClientArrivesAtRowOne( Game, [&] {
        // The host's set-up: the row's player is the second client's person.
        pSetup = std::make_unique<CSetupUserList>( Game.Host().Name(), &Players, &Profile );
        const int nOwner = Game.Client( 2 )._pSession->GetClientId();
        pSetup->AddHumanPlayer( &Row, nOwner );
        ASSERT_EQ( pSetup->GetOwnerClientId( Game.PlayerOf( 1 ) ), nOwner );
    } );
}

TEST( HostilePeer, InAGameItsSetUpsClientsEnterBySecretAClientArrivesOnlyAsThePlayersItsSecretNames )
{
    TGameDriver Game( true, 2 );
    ASSERT_TRUE( Game.IsJoined() );
    ExpectOnlyTheSecondClientArrivesAtRowOne( Game, [&] {
        // What the host admitted each client as (the secrets it came with).
        CSession& Host = *Game.Host()._pSession;
        Host.GetSessionInfo().GetAdmission()._bBySeat = true;
        Host.SetSeatsOfClient( Game.Client( 1 )._pSession->GetClientId(), { Game.PlayerOf( 0 ) } );
        Host.SetSeatsOfClient( Game.Client( 2 )._pSession->GetClientId(), { Game.PlayerOf( 1 ) } );
    } );
}
