// The session host turns each command of a computer player into the game
// command a person's screen posts for the same step.

#include <gtest/gtest.h>

#include <memory>

#include "ai/aisessionhost.h"
#include "aitestsupport.h"
#include "gamecommands/dealcommands.h"

using namespace aitest;

namespace
{
// Fills in what every kind tested here needs, so a test can pick any kind or blank a single field.
// Each call makes its own expression object, which is why the tests compare expressions with
// Equals and not by pointer.
CAICommand Command( CAICommand::EKind Kind )
{
    CAICommand Result;
    Result.Kind = Kind;
    Result.Turn = TPalandryTime( 0, 0 );
    Result.Stage = CStage( CStage::SUGGESTION, nullptr );
    Result.Nations = CNationSet( Nation( "France" ), Nation( "Germany" ) );
    Result.pNation = Nation( "France" );
    Result.pExpression = std::make_shared<CMoveExpression>( Move( "France", "par", "bur" ) );
    Result.PlayerName = CString( "Computer France" );
    Result.bFlag = true;
    return Result;
}
}

TEST( AISessionHostTest, EachKindBecomesTheGameCommandOfThatStepWithItsValues )
{
    CTestHost Host;
    CGameWorld* pWorld = &Host.World();
    struct CRow
    {
        CAICommand::EKind Kind;
        int nType;
    };
    // A kind is covered only if it has a row here, paired with the type its game command must
    // report.
    const CRow Rows[] = {
        { CAICommand::CREATE_EXPRESSION, KW_createexpressioncommand },
        { CAICommand::REMOVE_EXPRESSION, KW_removeexpressioncommand },
        { CAICommand::ACCEPT_SUGGESTION, KW_accept_suggestion },
        { CAICommand::REJECT_SUGGESTION, KW_reject_suggestion },
        { CAICommand::SET_RESOLVE_READINESS, KW_setresolvereadiness },
        { CAICommand::SET_RESOLVE_DONE, KW_setresolvedone },
        { CAICommand::ACCEPT_DRAW, KW_acceptdraw },
        { CAICommand::SUGGESTION_SEEN, KW_suggestion_seen },
    };
    for ( const CRow& Row : Rows )
    {
        std::unique_ptr<COrder> pOrder( MakeGameCommand( pWorld, Command( Row.Kind ) ) );
        // The assertion ends the whole test on null, because the lines below dereference the
        // command.
        ASSERT_NE( pOrder, nullptr ) << Row.nType;
        EXPECT_EQ( pOrder->GetType(), Row.nType );
        // The three casts sort the commands by class: a block runs only when the command is of
        // that class, and checks the values that class carries. A command that matches none of
        // them is checked by its type alone.
        if ( auto* pExpression = dynamic_cast<CExpressionCommand*>( pOrder.get() ) )
        {
            EXPECT_EQ( pExpression->GetStage().GetStage(), int( CStage::SUGGESTION ) );
            EXPECT_TRUE( pExpression->GetRecipients().Equals( Command( Row.Kind ).Nations ) );
            EXPECT_TRUE( pExpression->GetExpression()->Equals( *Command( Row.Kind ).pExpression ) );
        }
        if ( auto* pConversation = dynamic_cast<CConversationCommand*>( pOrder.get() ) )
        {
            EXPECT_TRUE( pConversation->GetNations().Equals( Command( Row.Kind ).Nations ) );
        }
        if ( auto* pFlag = dynamic_cast<CPlayerFlagCommand*>( pOrder.get() ) )
        {
            EXPECT_EQ( pFlag->GetPlayer(), CString( "Computer France" ) );
            EXPECT_TRUE( pFlag->GetValue() );
        }
    }
}

// Each command starts complete and loses the one thing its kind cannot do without: the expression
// to create, the nation that accepts, or the player whose flag is set. The result must then be
// null, not a half-filled command.
TEST( AISessionHostTest, ACommandWithoutWhatItActsOnIsNotMade )
{
    CTestHost Host;
    CGameWorld* pWorld = &Host.World();
    CAICommand NoExpression = Command( CAICommand::CREATE_EXPRESSION );
    // This drops only NoExpression's own pointer; the other two commands hold separate
    // expressions.
    NoExpression.pExpression.reset();
    CAICommand NoNation = Command( CAICommand::ACCEPT_SUGGESTION );
    NoNation.pNation = nullptr;
    CAICommand NoPlayer = Command( CAICommand::SET_RESOLVE_READINESS );
    NoPlayer.PlayerName = CString();
    for ( const CAICommand& Incomplete : { NoExpression, NoNation, NoPlayer } )
        EXPECT_EQ( MakeGameCommand( pWorld, Incomplete ), nullptr ) << int( Incomplete.Kind );
    // The command is complete here, so the null result is due to the missing world alone.
    EXPECT_EQ( MakeGameCommand( nullptr, Command( CAICommand::ACCEPT_DRAW ) ), nullptr );
}
