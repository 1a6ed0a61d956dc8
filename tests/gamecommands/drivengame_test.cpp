// Games played without screens by the commands the screens post: over real
// ENet on loopback and through the local transport.

#include "gamedriver.h"

#include "gamecommands/dealcommands.h"
#include "negotiation/conversation.h"
#include "negotiation/expressionset.h"

using namespace gamedriver;
using namespace matchtest;

namespace
{
// Plays games through TGameDriver, where each machine keeps a world of its own, and judges them by
// the state of those worlds and by their saved text. Commands are posted, not executed on the
// spot, so a test pumps the sessions with AdvanceUntil before it reads a result. One test plays a
// year between a host and a client, one sends the host commands it has to refuse, and one plays a
// phase among local sessions. Client i plays participant i, and participants without a client are
// played from the host.
const CStage TRUTH_STAGE( CStage::TRUTH, nullptr );


}

TEST( DrivenGame, HostAndClientPlayAYearOverLoopbackAndSaveTheSameGameAtEveryPhase )
{
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TMachine& Host = Game.Host();
    TMachine& Client = Game.Client( 1 );
    // The driver gives client 1 the nation of participant 1. The orders below name England
    // outright, so the test stops here if that is another nation.
    const CString ClientNation = Game.NationOf( 1 );
    ASSERT_EQ( ClientNation, CString( "England" ) );

    // Spring: the client moves its fleets, the host orders Austria.
    Client.Post( OrderCommand( Client, "England", Move( "England", "lon_c", "nth" ) ) );
    Client.Post( OrderCommand( Client, "England", Move( "England", "edi_c", "nwg" ) ) );
    Host.Post( OrderCommand( Host, "Austria", Move( "Austria", "vie", "gal" ) ) );
    // The client takes one order back.
    Client.Post( new CRemoveExpressionCommand( &Client.World(), Client.World().GetTurn(), TRUTH_STAGE,
                                               CNationSet( Nation( "England" ) ),
                                               Move( "England", "edi_c", "nwg" ).Clone() ) );
    // The two orders start on different machines, and each has to reach the other world as well
    // before the saved games can agree.
    ASSERT_TRUE( Game.AdvanceUntil( [&] {
        return Game.EveryWorld( []( CGameWorld& World ) {
            return World.GetOrderSet().GetUnit( Province( "vie" ) ).GetOrder().GetType() == TPalandryOrder::MOVE &&
                   World.GetOrderSet().GetUnit( Province( "lon" ) ).GetOrder().GetType() == TPalandryOrder::MOVE;
        } );
    } ) );
    ASSERT_TRUE( Game.AllSavedAlike() );

    ASSERT_TRUE( Game.PlayPhase() );
    ASSERT_TRUE( Game.AllSavedAlike() );
    // The turn's first number counts years from 0 and the second moves on within the year: (0, 4)
    // is Fall, (0, 8) the build phase and (1, 0) the start of the next year.
    EXPECT_EQ( Host.World().GetTurn(), TPalandryTime( 0, 4 ) );
    for ( TMachine* pMachine : { &Host, &Client } )
    {
        EXPECT_TRUE( pMachine->Game().GetTruth().HasUnitInProvince( Province( "nth" ), Nation( "England" ) ) );
        // The fleet is still in Edinburgh because its move to the Norwegian Sea was taken back
        // before the phase ended.
        EXPECT_TRUE( pMachine->Game().GetTruth().HasUnitInProvince( Province( "edi" ), Nation( "England" ) ) );
        EXPECT_TRUE( pMachine->Game().GetTruth().HasUnitInProvince( Province( "gal" ), Nation( "Austria" ) ) );
    }

    // Fall: England takes Norway and builds; the build phase is played.
    Client.Post( OrderCommand( Client, "England", Move( "England", "nth", "nwy_c" ) ) );
    // Asking the host is enough here: PlayPhase compares the saved games of all machines before it
    // reports the playback done.
    ASSERT_TRUE( Game.AdvanceUntil( [&] {
        return Host.World().GetOrderSet().GetUnit( Province( "nth" ) ).GetOrder().GetType() == TPalandryOrder::MOVE;
    } ) );
    ASSERT_TRUE( Game.PlayPhase() );
    ASSERT_TRUE( Game.AllSavedAlike() );
    EXPECT_EQ( Host.World().GetTurn(), TPalandryTime( 0, 8 ) );
    // No build is posted, so this phase ends on readiness alone.
    ASSERT_TRUE( Game.PlayPhase() );
    ASSERT_TRUE( Game.AllSavedAlike() );
    EXPECT_EQ( Host.World().GetTurn(), TPalandryTime( 1, 0 ) );
    // England starts with three supply centers, and Norway makes four. The client's world is
    // asked, which had to work this out from its own copy of the game.
    EXPECT_EQ( Client.World().GetNoOfSupplyCenters( Nation( "England" ), Client.World().GetTurn() ), 4 );
}

TEST( DrivenGame, TheHostRefusesEveryForgedCommandOfAClient )
{
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TMachine& Host = Game.Host();
    TMachine& Client = Game.Client( 1 );
    CGameWorld& World = Client.World();
    // Own is the player of participant 1, at the client. Other is participant 2, whom the host
    // plays, as there is only one client.
    const CString Own = Game.PlayerOf( 1 );
    const CString Other = Game.PlayerOf( 2 );

    // France (played on the host) drafts a deal with England and suggests
    // it; France also keeps a draft of its own with Germany.
    const CNationSet EnglandFrance( Nation( "England" ), Nation( "France" ) );
    const CNationSet FranceGermany( Nation( "France" ), Nation( "Germany" ) );
    const CStage FrenchDraft( CStage::DRAFT, Nation( "France" ) );
    CExpressionSet Deal;
    Deal.AddMove( Move( "France", "par", "bur" ) );
    // The host's suggestion goes in without a stored draft, while the table below expects the same
    // step from the client to be refused.
    Host.Post( new CSuggestSuggestion( &Host.World(), EnglandFrance, Deal, Nation( "France" ) ) );
    Host.Post( new CCreateExpressionCommand( &Host.World(), Host.World().GetTurn(), FrenchDraft, FranceGermany,
                                             Move( "France", "mar", "spa" ).Clone() ) );
    // Both conversations must exist on the client first, so that the rows naming them aim at
    // something real.
    ASSERT_TRUE( Game.AdvanceUntil( [&] {
        return Client.Game().GetConversations().Find( EnglandFrance ) && Client.Game().GetConversations().Find( FranceGermany );
    } ) );
    // Taken only after the set-up commands have arrived; otherwise they would later count as a
    // change made by the refused ones.
    const std::string Before = Host.Saved();
    ASSERT_TRUE( Game.AllSavedAlike() );

    // The innermost step is a rejection by England itself, so it is the nesting that has to be
    // refused.
    CBundledCommand* pNested = new CBundledCommand( new CBundledCommand( MakeRejectSuggestion( &World, EnglandFrance, Nation( "England" ) ) ) );
    CBundledCommand* pCarryingAnOrder = new CBundledCommand( MakeRejectSuggestion( &World, EnglandFrance, Nation( "England" ) ) );
    pCarryingAnOrder->AddCommand( OrderCommand( Client, "France", Move( "France", "par", "pic" ) ) );
    CBundledCommand* pTooLong = new CBundledCommand( MakeRejectSuggestion( &World, EnglandFrance, Nation( "England" ) ) );
    // The loop runs from 0 to MAX_BUNDLED_COMMANDS inclusive, which adds one more than the cap,
    // and the rejection given to the constructor comes on top. With a cap of 10 that would be 12
    // commands.
    for ( int i = 0; i <= MAX_BUNDLED_COMMANDS; ++i )
        pTooLong->AddCommand( new CAcceptSuggestion( &World, EnglandFrance, Nation( "England" ), i % 2 == 0 ) );
    CBundledCommand* pOtherInside = new CBundledCommand( MakeRejectSuggestion( &World, EnglandFrance, Nation( "England" ) ) );
    // The bundle opens with England's own step, so judging the first command alone would let
    // France's draft be cleared.
    pOtherInside->AddCommand( new CDeleteDraft( &World, FranceGermany, FrenchDraft ) );

    struct TForged
    {
        const char* pWhat;
        COrder* pCommand;
    };
    // Several rows vary a command that would otherwise be allowed. England's move from lvp to yor,
    // for instance, appears once addressed to France and once with turn (3, 0), so only the
    // address or the turn can be the reason for refusal.
    const TForged Table[] = {
        { "another nation's order", OrderCommand( Client, "France", Move( "France", "par", "bur" ) ) },
        { "an own order addressed to another nation",
          new CCreateExpressionCommand( &World, World.GetTurn(), TRUTH_STAGE, CNationSet( Nation( "France" ) ),
                                        Move( "England", "lvp", "yor" ).Clone() ) },
        { "an order of a unit that is not there", OrderCommand( Client, "England", Move( "England", "yor", "lon" ) ) },
        { "a truth-stage fact", OrderCommand( Client, "England", Unit( "England", "bel" ) ) },
        { "a statement without its expression",
          new CCreateExpressionCommand( &World, World.GetTurn(), TRUTH_STAGE, CNationSet( Nation( "England" ) ), nullptr ) },
        { "an order of another turn",
          new CCreateExpressionCommand( &World, TPalandryTime( 3, 0 ), TRUTH_STAGE, CNationSet( Nation( "England" ) ),
                                        Move( "England", "lvp", "yor" ).Clone() ) },
        { "a draft another nation initiates",
          new CCreateExpressionCommand( &World, World.GetTurn(), CStage( CStage::DRAFT, Nation( "France" ) ),
                                        CNationSet( Nation( "France" ), Nation( "Germany" ) ),
                                        Move( "France", "par", "bur" ).Clone() ) },
        { "a confirmed agreement",
          new CCreateExpressionCommand( &World, World.GetTurn(), CStage( CStage::CONFIRMED, nullptr ),
                                        CNationSet( Nation( "England" ), Nation( "France" ) ),
                                        Move( "France", "par", "bur" ).Clone() ) },
        { "another player's readiness", new CSetResolveReadiness( Other, true ) },
        { "another player's playback done", new CSetResolveDone( Other, true ) },
        { "another player's draw", new CAcceptDraw( Other, true ) },
        { "another player's nation handed over", new CChangePlayer( Other, Own ) },
        { "endgame", new CEndGame() },
        { "a readiness order of a participant out of range", new CReadyToResolveOrder( KW_readytoresolveorder, 42 ) },
        { "a sandbox unit in a network game", new CAddUnitCommand( Location( "bel" ), Nation( "England" ) ) },
        { "an instant move in a network game", new CMoveImmediatly( &World, Location( "lvp" ), Location( "yor" ) ) },
        { "a draft cleared at stage truth", new CDeleteDraft( &World, EnglandFrance, TRUTH_STAGE ) },
        { "another nation's draft cleared", new CDeleteDraft( &World, FranceGermany, FrenchDraft ) },
        { "another nation's draft replaced",
          new CReplaceDraft( &World, FranceGermany, CStage( CStage::SUGGESTION, nullptr ), FrenchDraft ) },
        { "another nation's acceptance", new CAcceptSuggestion( &World, EnglandFrance, Nation( "France" ), false ) },
        { "another nation's rejection", MakeRejectSuggestion( &World, EnglandFrance, Nation( "France" ) ) },
        { "an ultimatum in a conversation of others", MakeUltimatum( &World, FranceGermany, Nation( "France" ) ) },
        { "another nation's deal broken", MakeCancelDeal( &World, EnglandFrance, Nation( "France" ) ) },
        { "a suggestion that is not the own draft",
          new CSuggestSuggestion( &World, EnglandFrance, Deal, Nation( "England" ) ) },
        { "another nation's deal turned into orders", new CDealToOrder( &World, Deal, Nation( "France" ) ) },
        { "a nested bundle", pNested },
        { "a bundle carrying an order", pCarryingAnOrder },
        { "a bundle above the cap", pTooLong },
        { "a bundle with another nation's step inside", pOtherInside },
    };
    // Each pointer is handed to Post once and must not be used again after the loop.
    for ( const TForged& Row : Table )
        Client.Post( Row.pCommand );

    // A command of its own comes after the forged ones on the same channel;
    // when the host has carried it out it has judged all of them.
    Client.Post( new CAcceptDraw( Own, true ) );
    // This is the participant in the host's world, not the client's: its draw flag shows how far
    // the host has come through the channel.
    TParticipant* pHostsView = Host.World().FindParticipantOfPlayer( Own );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return pHostsView->AcceptsDraw(); } ) );
    // The draw is taken back so that the accepted marker command leaves no difference from the
    // text saved in Before.
    Client.Post( new CAcceptDraw( Own, false ) );
    ASSERT_TRUE( Game.AdvanceUntil( [&] { return !pHostsView->AcceptsDraw(); } ) );

    // Compared as a bool, so a failure prints the short message and not two whole saved games.
    EXPECT_TRUE( Host.Saved() == Before ) << "the host's game changed";
    EXPECT_FALSE( Host.World().HasGameEnded() );
    // Participant 2 is the player named by Other, at whom the rows for readiness, draw and
    // handover were aimed.
    EXPECT_FALSE( Host.Game().IsReadyToResolve( Host.Game().GetParticipants()[ 2 ]->GetPlayer() ) );
    EXPECT_FALSE( Host.Game().GetParticipants()[ 2 ]->AcceptsDraw() );
    EXPECT_EQ( Host.Game().GetParticipants()[ 2 ]->GetPlayer()->GetName(), Other );
    // The client must not have carried out its own refused commands either, or its text would
    // differ from the host's.
    EXPECT_TRUE( Game.AllSavedAlike() );
}

TEST( DrivenGame, LocalSessionsOfOneProcessPlayTheSameGame )
{
    // Three sessions in one process. Nothing is joined in this mode, so there is no IsJoined
    // check.
    TGameDriver Game( false, 2, GAME_WORLD_LOCAL );
    TMachine& Second = Game.Client( 2 );
    Second.Post( OrderCommand( Second, "France", Move( "France", "par", "bur" ) ) );
    // One machine posted the order, but all three worlds have to show it before the phase is
    // played.
    ASSERT_TRUE( Game.AdvanceUntil( [&] {
        return Game.EveryWorld( []( CGameWorld& World ) {
            return World.GetOrderSet().GetUnit( Province( "par" ) ).GetOrder().GetType() == TPalandryOrder::MOVE;
        } );
    } ) );
    ASSERT_TRUE( Game.PlayPhase() );
    EXPECT_TRUE( Game.AllSavedAlike() );
    // The order came from the second client, and the result is read from the host's world.
    EXPECT_TRUE( Game.Host().Game().GetTruth().HasUnitInProvince( Province( "bur" ), Nation( "France" ) ) );
}
