// The game commands on one machine: their written form, what they change,
// when they are valid, their texts and the stab warning.

#include "gamedriver.h"

#include "gamecommands/dealcommands.h"
#include "negotiation/conversation.h"
#include "negotiation/expressionset.h"

using namespace gamedriver;
using namespace matchtest;

namespace
{
// The stage under which these tests file a nation's actual orders. Its second argument is null
// here, whereas a draft stage names the nation that drafts.
const CStage TRUTH_STAGE( CStage::TRUTH, nullptr );

// One local session with a world over the standard game.
class TGameCommands : public testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the session exists before the world is made, and the match has its
        // participants before the world receives it. Release hands the match over, so the fixture
        // keeps no owner of it and reaches it through the world.
        PrepareProcess();
        _pSession = std::make_unique<CIDSession>( CString( "commands" ) );
        std::unique_ptr<Match> pMatch = LoadStandard();
        pMatch->BuildParticipants( ComputerRecords() );
        _pWorld = std::make_unique<CGameWorld>( pMatch.release(), CString( "commands" ), GAME_WORLD_SANDBOX );
    }
    void TearDown() override
    {
        // The reverse of SetUp: the world goes while the session it was made in still exists.
        _pWorld.reset();
        _pSession.reset();
    }

    CGameWorld& World() { return *_pWorld; }
    Match& Game() { return *_pWorld->GetMatch(); }
    CExpressionSet& Truth() { return Game().GetTruth(); }

    // Written in the binary encoding and read back in this session, as a
    // receiving machine reads it.
    std::unique_ptr<COrder> Transmit( const COrder& Command )
    {
        // A body the reader refuses comes back as a null pointer. Tests that expect a refusal
        // check the pointer; the others call through it at once and so rely on the command being
        // readable.
        const CBlob Blob = WriteCommandToBlob( Command );
        return std::unique_ptr<COrder>(
            ReadCommandFromBytes( static_cast<const std::uint8_t*>( Blob.GetData() ), Blob.GetSize(), CString( "commands" ) ) );
    }

    // Returns a new command that the caller must own; the tests put it in a unique_ptr. The
    // expression is cloned because callers pass temporaries that are gone after the statement. The
    // command keeps the turn that is current at this call, which is what later makes it outdated.
    CCreateExpressionCommand* Order( const char* pNation, const CExpression& Expression )
    {
        return new CCreateExpressionCommand( &World(), World().GetTurn(), TRUTH_STAGE, CNationSet( Nation( pNation ) ),
                                             Expression.Clone() );
    }

    std::string Why( const COrder& Command )
    {
        const CBlob Blob = WriteCommandToBlob( Command );
        const char* pReason = nullptr;
        // Reads as Transmit does but asks for the reason of a refusal. The command itself is not
        // wanted, and deleting a null result is harmless. An empty string means that no reason was
        // given.
        delete ReadCommandFromBytes( Blob.GetData(), Blob.GetSize(), CString( "commands" ), nullptr, &pReason );
        return pReason ? pReason : "";
    }

    std::unique_ptr<CIDSession> _pSession;
    std::unique_ptr<CGameWorld> _pWorld;
};

// Gives null both for a refused command and for one of another type, so a single ASSERT_TRUE
// covers the two. The unique_ptr keeps the ownership.
template <class T> T* As( const std::unique_ptr<COrder>& pOrder )
{
    return dynamic_cast<T*>( pOrder.get() );
}
}

TEST_F( TGameCommands, GameWorldCommandsTravelAndTakeEffect )
{
    auto pReady = Transmit( CSetResolveReadiness( CString( "Computer Italy" ), true ) );
    ASSERT_TRUE( As<CSetResolveReadiness>( pReady ) );
    EXPECT_EQ( As<CSetResolveReadiness>( pReady )->GetPlayer(), CString( "Computer Italy" ) );
    EXPECT_TRUE( As<CSetResolveReadiness>( pReady )->GetValue() );
    EXPECT_NE( WriteCommandText( CSetResolveDone( CString( "X" ), false ) ).find( "value=no" ), std::string::npos );
    pReady->Execute();
    // Participants count from zero, and index 4 is the one played by "Computer Italy", the name
    // the command carried.
    EXPECT_TRUE( Game().IsReadyToResolve( World().GetParticipants()[ 4 ]->GetPlayer() ) );

    Transmit( CAcceptDraw( CString( "Computer Italy" ), true ) )->Execute();
    // Acceptance can be taken back: the second command carries false and must undo the first, so
    // the check looks at the state after both.
    Transmit( CAcceptDraw( CString( "Computer Italy" ), false ) )->Execute();
    EXPECT_FALSE( World().GetParticipants()[ 4 ]->AcceptsDraw() );

    // Unlike the commands above, ending the game is not tied to a player, and its written form
    // must not name one.
    EXPECT_EQ( WriteCommandText( CEndGame() ).find( "player" ), std::string::npos );
    Transmit( CEndGame() )->Execute();
    EXPECT_TRUE( World().HasGameEnded() );
}

TEST_F( TGameCommands, SandboxCommandsKeepOneUnitPerProvince )
{
    // The other coast of an occupied province is taken as well.
    EXPECT_FALSE( Transmit( CAddUnitCommand( Location( "stp_nc" ), Nation( "Russia" ) ) )->IsValid() );
    EXPECT_FALSE( Transmit( CAddUnitCommand( Location( "vie" ), Nation( "Russia" ) ) )->IsValid() );
    EXPECT_TRUE( Transmit( CAddUnitCommand( Location( "bel" ), Nation( "France" ) ) )->IsValid() );
    // Nothing stands in bel yet, since the command above was asked for its validity but not
    // executed. The same move is valid further down, once the unit has been added.
    EXPECT_FALSE( CMoveImmediatly( &World(), Location( "bel" ), Location( "hol" ) ).IsValid() );
    // Here the unit exists, but edi is occupied at the start of the standard game.
    EXPECT_FALSE( CMoveImmediatly( &World(), Location( "lvp" ), Location( "edi" ) ).IsValid() );

    CAddUnitCommand Add( Location( "bel" ), Nation( "France" ) );
    // Nations are written by number in this command, France being 3; the forged bodies below use
    // the same form.
    EXPECT_NE( WriteCommandText( Add ).find( "nation=3" ), std::string::npos );
    Transmit( Add )->Execute();
    EXPECT_TRUE( Truth().HasUnitAtLocation( Location( "bel" ), Nation( "France" ) ) );
    // The truth set and the order set each record where units stand, so adding and moving must
    // update both; the checks after the move ask both again.
    EXPECT_EQ( World().GetOrderSet().GetUnitNationAt( Location( "bel" ) ), Nation( "France" ) );

    CMoveImmediatly Move( &World(), Location( "bel" ), Location( "hol" ) );
    ASSERT_TRUE( Move.IsValid() );
    Transmit( Move )->Execute();
    EXPECT_TRUE( Truth().HasUnitAtLocation( Location( "hol" ), Nation( "France" ) ) );
    EXPECT_FALSE( Truth().HasUnitInProvince( Province( "bel" ) ) );
    EXPECT_FALSE( World().GetOrderSet().HasUnitAt( Location( "bel" ) ) );
    EXPECT_EQ( World().GetOrderSet().GetUnitNationAt( Location( "hol" ) ), Nation( "France" ) );

    // Indices the map does not hold are refused, not looked up.
    for ( const char* pBody : { "at=60000 nation=3", "at=-1 nation=3", "at=4 nation=9", "at=4 nation=0" } )
    {
        // The bodies cover an index that is too large, a negative one, and nations beyond either
        // end. Reading must succeed, as the ASSERT demands: the refusal is left to IsValid, and
        // Execute is not called on them.
        std::unique_ptr<COrder> pForged = ReadCommandText( std::string( "addunitcommand={ " ) + pBody + " }", CString( "commands" ) );
        ASSERT_TRUE( pForged ) << pBody;
        EXPECT_FALSE( pForged->IsValid() ) << pBody;
    }
    // Outside the sandbox nothing is added or moved.
    World().ToggleState();
    // No unit was put in pic and France could take bel before, so the change of state is what
    // makes this invalid.
    EXPECT_FALSE( Transmit( CAddUnitCommand( Location( "pic" ), Nation( "France" ) ) )->IsValid() );
}

TEST_F( TGameCommands, ExpressionCommandsAddWithdrawAndExpireWithTheirPhase )
{
    std::unique_ptr<CCreateExpressionCommand> pFirst( Order( "Austria", Move( "Austria", "vie", "gal" ) ) );
    std::unique_ptr<CCreateExpressionCommand> pSecond( Order( "Austria", Move( "Austria", "vie", "boh" ) ) );
    ASSERT_TRUE( pFirst->IsValid() );
    Transmit( *pFirst )->Execute();
    Transmit( *pSecond )->Execute();
    // A reference, not a copy: the check after the removal reads the same set again and expects it
    // to be empty.
    const CExpressionSet& Orders = Game().GetConversations().GetExpressionSet( World().GetTurn(), TRUTH_STAGE, CNationSet( Nation( "Austria" ) ) );
    // Both orders are for the unit in vie, so the second replaced the first instead of joining it.
    EXPECT_EQ( Orders.GetSize(), 1 );
    EXPECT_TRUE( Orders.Contains( Move( "Austria", "vie", "boh" ) ) );

    // A clone has the same statement in an expression of its own.
    std::unique_ptr<COrder> pClone( pSecond->Clone( CString() ) );
    auto* pCopy = dynamic_cast<CCreateExpressionCommand*>( pClone.get() );
    ASSERT_TRUE( pCopy );
    EXPECT_NE( pCopy->GetExpression(), pSecond->GetExpression() );
    EXPECT_TRUE( pCopy->GetExpression()->Equals( *pSecond->GetExpression() ) );
    EXPECT_EQ( pCopy->GetStabbedNations().GetSize(), 0 );

    // The expression is a fresh clone, not the stored object, so the order to withdraw is found by
    // its content.
    CRemoveExpressionCommand Remove( &World(), World().GetTurn(), TRUTH_STAGE, CNationSet( Nation( "Austria" ) ),
                                     Move( "Austria", "vie", "boh" ).Clone() );
    Transmit( Remove )->Execute();
    EXPECT_EQ( Orders.GetSize(), 0 );
    // The removal must reach the unit's order as well, not just the set of expressions.
    EXPECT_EQ( World().GetOrderSet().GetUnit( Province( "vie" ) ).GetOrder().GetType(), TPalandryOrder::NO_ORDER );

    // Once the phase is over, neither is valid.
    for ( TParticipant* pParticipant : World().GetParticipants() )
        World().SetPlayerReadyToResolve( pParticipant->GetPlayer()->GetName(), true );
    EXPECT_FALSE( pFirst->IsValid() );
    EXPECT_FALSE( Remove.IsValid() );
}

TEST_F( TGameCommands, ACommandBodyKeepsItsLastExpressionAndNeedsOne )
{
    std::unique_ptr<CCreateExpressionCommand> pOrder( Order( "Austria", Move( "Austria", "vie", "gal" ) ) );
    std::string Text = WriteCommandText( *pOrder );
    // A second expression block after the first.
    const std::string Second = "    hold={\n        unit={\n            location=\"vie\"\n            nation=\"Austria\"\n        }\n    }\n";
    // The last brace in the text closes the command itself, so inserting before it puts the second
    // block inside the body, after the first.
    Text.insert( Text.rfind( '}' ), Second );
    std::unique_ptr<COrder> pRead = ReadCommandText( Text, CString( "commands" ) );
    ASSERT_TRUE( As<CCreateExpressionCommand>( pRead ) );
    EXPECT_EQ( As<CCreateExpressionCommand>( pRead )->GetExpression()->GetTypeKeyword(), KW_hold );

    // A body without a statement is refused where it is read: no machine
    // carries it out (a late joiner's replay does not ask IsValid).
    std::unique_ptr<CCreateExpressionCommand> pEmpty(
        new CCreateExpressionCommand( &World(), World().GetTurn(), TRUTH_STAGE, CNationSet( Nation( "Austria" ) ), nullptr ) );
    EXPECT_FALSE( pEmpty->IsValid() );
    // IsValid above was asked of the command in memory; this one checks that the written form does
    // not even come back as an object.
    EXPECT_FALSE( Transmit( *pEmpty ) );
    EXPECT_EQ( Why( *pEmpty ), "damaged command" );
}

TEST_F( TGameCommands, OnlyTheGameWorldIsACommandsGame )
{
    std::unique_ptr<CCreateExpressionCommand> pOrder( Order( "Austria", Move( "Austria", "vie", "gal" ) ) );
    const std::string Text = WriteCommandText( *pOrder );
    const size_t nGame = Text.find( "game={" );
    ASSERT_NE( nGame, std::string::npos ) << Text;
    // Cuts from "game={" up to and including the first closing brace, which is enough because the
    // block has no inner braces. With the block at 20 and the brace at 50 the length is 50 + 1 -
    // 20 = 31.
    const std::string Block = Text.substr( nGame, Text.find( '}', nGame ) + 1 - nGame );
    // Another object of the session, no object and an empty block are
    // refused by the reader; a command without the block means the game of
    // its session and writes that game's reference.
    const std::string Other = "game={ id=36 idtype=0 machineid=0 }";
    struct SCase
    {
        const char* pName;
        std::string Replacement;
        bool bRead;
    };
    const SCase Cases[] = {
        { "another object", Other, false },
        { "empty block", "game={ }", false },
        { "no block", "", true },
    };
    for ( const SCase& Case : Cases )
    {
        // A fresh copy for each case keeps nGame and the block's size right, as the replacements
        // differ in length.
        std::string Changed = Text;
        Changed.replace( nGame, Block.size(), Case.Replacement );
        CBlob Buffer;
        Buffer.Append( Changed.data(), static_cast<int>( Changed.size() ) );
        // The steps of reading are done by hand so that the parser's error state can be asked
        // afterwards. Advance moves to the first key, the factory makes an empty command for it,
        // and ReadObject fills that command. The buffer is declared before the parser because the
        // parser's file reads from it.
        CParser Parser( new CTextLexer( new CMemoryFile( &Buffer, false, FILE_MODE_TEXT ) ), CString( "commands" ) );
        ASSERT_TRUE( Parser.Advance() );
        std::unique_ptr<CPersistent> pRead( COrderFactory().Create( Parser, Parser.GetKey() ) );
        ASSERT_TRUE( pRead );
        Parser.ReadObject( *pRead );
        EXPECT_EQ( Parser.HasNoErrors(), Case.bRead ) << Case.pName << "\n" << Changed;
        if ( Parser.HasNoErrors() )
        {
            // In the case without a block this shows that the reference was filled in from the
            // session: the text written equals the original, game block included.
            EXPECT_EQ( WriteCommandText( *dynamic_cast<COrder*>( pRead.get() ) ), Text ) << Case.pName;
        }
    }
}

TEST_F( TGameCommands, ADraftIsSuggestedAcceptedAndTurnedIntoOrders )
{
    const CNationSet Members( Nation( "England" ), Nation( "France" ) );
    const CStage Draft( CStage::DRAFT, Nation( "England" ) );
    // The casts to the base class give both list elements one type. The const_cast is needed
    // because the command's constructor takes a pointer to a non-const expression.
    for ( const CExpression* pTerm : { static_cast<const CExpression*>( new CMoveExpression( Move( "England", "lvp", "yor" ) ) ),
                                       static_cast<const CExpression*>( new CMoveExpression( Move( "France", "par", "bur" ) ) ) } )
        Transmit( CCreateExpressionCommand( &World(), World().GetTurn(), Draft, Members, const_cast<CExpression*>( pTerm ) ) )
            ->Execute();
    // A copy, because the bundle below deletes the draft and the suggestion is built from these
    // two expressions.
    const CExpressionSet DraftSet = Game().GetConversations().GetExpressionSet( World().GetTurn(), Draft, Members );
    ASSERT_EQ( DraftSet.GetSize(), 2 );

    // Suggested and cleared in one step.
    CBundledCommand Bundle( new CSuggestSuggestion( &World(), Members, DraftSet, Nation( "England" ) ) );
    // The suggestion was put in first and the deletion follows. The whole travels as one command,
    // so a single Execute does both.
    Bundle.AddCommand( new CDeleteDraft( &World(), Members, Draft ) );
    std::unique_ptr<COrder> pBundle = Transmit( Bundle );
    ASSERT_TRUE( pBundle ) << WriteCommandText( Bundle ) << Why( Bundle );
    EXPECT_TRUE( pBundle->IsValid() );
    EXPECT_FALSE( As<CBundledCommand>( pBundle )->IsStab() );
    pBundle->Execute();
    EXPECT_EQ( Game().GetConversations().GetExpressionSet( World().GetTurn(), Draft, Members ).GetSize(), 0 );
    EXPECT_EQ( Game().GetConversations().GetExpressionSet( World().GetTurn(), CStage( CStage::SUGGESTION, nullptr ), Members ).GetSize(), 2 );

    // The suggester has accepted already; France accepts once.
    EXPECT_FALSE( Transmit( CAcceptSuggestion( &World(), Members, Nation( "England" ), true ) )->IsValid() );
    // France has not accepted yet, so there is nothing to take back.
    EXPECT_FALSE( Transmit( CAcceptSuggestion( &World(), Members, Nation( "France" ), false ) )->IsValid() );
    std::unique_ptr<COrder> pAccept = Transmit( CAcceptSuggestion( &World(), Members, Nation( "France" ), true ) );
    ASSERT_TRUE( pAccept->IsValid() );
    pAccept->Execute();
    // France's acceptance was the last one missing among the two members, and the expressions now
    // stand under the confirmed stage.
    const CExpressionSet& Deal = Game().GetConversations().GetExpressionSet( World().GetTurn(), CStage( CStage::CONFIRMED, nullptr ), Members );
    ASSERT_EQ( Deal.GetSize(), 2 );

    // Only England's part of the deal becomes England's orders.
    Transmit( CDealToOrder( &World(), Deal, Nation( "England" ) ) )->Execute();
    // The deal holds lvp to yor for England and par to bur for France. The command names England,
    // so the unit in par stays without an order.
    EXPECT_EQ( World().GetOrderSet().GetUnit( Province( "lvp" ) ).GetOrder().GetType(), TPalandryOrder::MOVE );
    EXPECT_EQ( World().GetOrderSet().GetUnit( Province( "par" ) ).GetOrder().GetType(), TPalandryOrder::NO_ORDER );

    // Keeping the deal is no stab; breaking it is, and names its nations.
    std::unique_ptr<CCreateExpressionCommand> pKeep( Order( "England", Move( "England", "lvp", "yor" ) ) );
    EXPECT_FALSE( pKeep->IsStab() );
    std::unique_ptr<CCreateExpressionCommand> pBreak( Order( "England", Move( "England", "lvp", "wal" ) ) );
    EXPECT_TRUE( pBreak->IsStab() );
    // The set holds the members of the broken deal, England included, not just the other side.
    EXPECT_TRUE( pBreak->GetStabbedNations().Equals( Members ) );
    // Statements that are not orders of one nation are never stabs.
    CCreateExpressionCommand Suggested( &World(), World().GetTurn(), CStage( CStage::SUGGESTION, nullptr ), Members,
                                        Move( "England", "lvp", "wal" ).Clone() );
    EXPECT_FALSE( Suggested.IsStab() );
    // Withdrawing the order leaves the deal's order missing: a stab.
    CRemoveExpressionCommand Withdraw( &World(), World().GetTurn(), TRUTH_STAGE, CNationSet( Nation( "England" ) ),
                                       Move( "England", "lvp", "yor" ).Clone() );
    // England's orders still match the deal at this point, since pKeep and pBreak were built but
    // not executed.
    EXPECT_TRUE( Withdraw.IsStab() );

    // Once broken, breaking more is no new stab.
    Transmit( *pBreak )->Execute();
    std::unique_ptr<CCreateExpressionCommand> pAgain( Order( "England", Move( "England", "lvp", "edi" ) ) );
    // The move to wal has replaced the agreed one, so the deal was already broken before this
    // command; going to edi differs from it just as much but changes nothing about that.
    EXPECT_FALSE( pAgain->IsStab() );
}
