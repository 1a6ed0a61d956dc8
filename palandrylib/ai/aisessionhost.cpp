/*
 * Carries the decisions of computer players into a running game. Post asks MakeGameCommand for the
 * order that matches a command's kind and passes the result to the session, or logs and drops the
 * command when nothing comes back. The mapping and its checks sit in the free function, which
 * touches neither session nor log. The world supplies the match and is what the orders are built
 * for.
 */
#include "ai/aisessionhost.h"

#include "foundation/log.h"
#include "gamecommands/commands.h"
#include "gamecommands/dealcommands.h"
#include "gamecommands/suggestionseen.h"
#include "gameworld/gameworld.h"
#include "network/session.h"

COrder* MakeGameCommand( CGameWorld* pWorld, const CAICommand& Command )
{
    // Tested ahead of the kind, so without a world even the readiness, done and draw commands give
    // null, though their orders take only a player name and a flag.
    if ( !pWorld )
        return nullptr;
    switch ( Command.Kind )
    {
    case CAICommand::CREATE_EXPRESSION:
        if ( !Command.pExpression )
            return nullptr;
        // The order gets a clone, so it does not depend on the expression the controller's command
        // points to.
        return new CCreateExpressionCommand( pWorld, Command.Turn, Command.Stage, Command.Nations,
                                             Command.pExpression->Clone() );
    case CAICommand::REMOVE_EXPRESSION:
        if ( !Command.pExpression )
            return nullptr;
        return new CRemoveExpressionCommand( pWorld, Command.Turn, Command.Stage, Command.Nations,
                                             Command.pExpression->Clone() );
    case CAICommand::ACCEPT_SUGGESTION:
        if ( !Command.pNation )
            return nullptr;
        return new CAcceptSuggestion( pWorld, Command.Nations, Command.pNation, Command.bFlag );
    case CAICommand::REJECT_SUGGESTION:
        if ( !Command.pNation )
            return nullptr;
        return MakeRejectSuggestion( pWorld, Command.Nations, Command.pNation );
    case CAICommand::SET_RESOLVE_READINESS:
        if ( Command.PlayerName.IsEmpty() )
            return nullptr;
        return new CSetResolveReadiness( Command.PlayerName, Command.bFlag );
    case CAICommand::SET_RESOLVE_DONE:
        if ( Command.PlayerName.IsEmpty() )
            return nullptr;
        return new CSetResolveDone( Command.PlayerName, Command.bFlag );
    case CAICommand::ACCEPT_DRAW:
        if ( Command.PlayerName.IsEmpty() )
            return nullptr;
        return new CAcceptDraw( Command.PlayerName, Command.bFlag );
    case CAICommand::SUGGESTION_SEEN:
        if ( !Command.pNation )
            return nullptr;
        return new CSuggestionSeen( pWorld, Command.Nations, Command.pNation );
    }
    // Reached only by a kind that has no case above; Post then treats it like a command with a
    // missing field.
    return nullptr;
}

CAISessionHost::CAISessionHost( CSession& Session, CGameWorld& World, uint32_t nSeed )
    : _Session( Session ), _World( World ), _Shared( nSeed )
{
}

Match* CAISessionHost::GetMatch()
{
    return _World.GetMatch();
}

void CAISessionHost::Post( const CAICommand& Command )
{
    COrder* pOrder = MakeGameCommand( &_World, Command );
    if ( !pOrder )
    {
        // The kind is logged as its enum number, so reordering the enum changes what older log
        // lines mean.
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "A computer player's command of kind " << int( Command.Kind )
                                           << " names nothing to act on; not posted";
        return;
    }
    _Session.PostOrder( pOrder, 0 );
}
