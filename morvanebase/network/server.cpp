/*
 * Checks the commands that clients send, in two stages. TakeInClientCommand stamps the sender,
 * refuses what the client may not give and notes the command's address in _AwaitingCheck.
 * ConfirmOrder finds it there just before execution and checks it again, because commands carried
 * out in between may have changed the state. AdmitClientCommand is the one-stage form, which
 * accepts at once. The addresses own nothing, so ForgetCheckedCommands has to clear out those of
 * commands that have left _OrderList.
 */
#include "network/server.h"

#include <chrono>
#include <thread>

#include "foundation/log.h"
#include "network/session.h"

#include <algorithm>

CServer::CServer( CSession* pSession, int nPort ) : _pSession( pSession ), _nPort( nPort ) {}

CServer::~CServer() {}

bool CServer::Connect( bool )
{
    return false;
}

void CServer::TakeReceivedMessages( std::vector<std::unique_ptr<CCommandPacket>>& Out )
{
    for ( std::unique_ptr<CCommandPacket>& pPacket : _ReceivedMessages )
        Out.push_back( std::move( pPacket ) );
    _ReceivedMessages.clear();
}

bool CServer::AdmitClientCommand( COrder& Order, int nClientId )
{
    if ( !TakeInClientCommand( Order, nClientId ) )
        return false;
    // TakeInClientCommand has just added this command at the end, so pop_back removes exactly it
    // and ConfirmOrder will pass it without a second check.
    _AwaitingCheck.pop_back();
    Order.OnAcceptedByHost( *_pSession );
    return true;
}

void CServer::ForgetCheckedCommands()
{
    // Only addresses are compared, because a command that left the list may already be freed.
    std::erase_if( _AwaitingCheck, [this]( const COrder* pAwaiting ) {
        return std::none_of( _OrderList.begin(), _OrderList.end(),
                             [pAwaiting]( const std::unique_ptr<COrder>& pOrder ) { return pOrder.get() == pAwaiting; } );
    } );
}

bool CServer::ConfirmOrder( COrder& Order )
{
    auto Awaiting = std::find( _AwaitingCheck.begin(), _AwaitingCheck.end(), &Order );
    // A command that was not noted by TakeInClientCommand, such as the host's own, needs no second
    // check.
    if ( Awaiting == _AwaitingCheck.end() )
        return true;
    // Removed before the checks, so that a refused command leaves no address behind when the
    // session frees it.
    _AwaitingCheck.erase( Awaiting );
    const int nClientId = Order.GetSenderId();
    if ( !_pSession->HasPeer( nClientId ) || !_pSession->FindClient( nClientId ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped command " << Order.GetType() << " of client " << nClientId
                                           << ": it left the session";
        return false;
    }
    if ( !Order.IsValid() || !Order.IsAllowedBy( *_pSession ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused command " << Order.GetType() << " of client " << nClientId
                                           << ": the commands before it changed what it may do";
        return false;
    }
    Order.OnAcceptedByHost( *_pSession );
    OnClientCommandConfirmed( Order );
    return true;
}

bool CServer::TakeInClientCommand( COrder& Order, int nClientId )
{
    if ( Order.GetSenderId() != NO_CLIENT_ID && Order.GetSenderId() != nClientId )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command of client " << nClientId << " that claims client "
                                           << Order.GetSenderId();
        return false;
    }
    // What only the host sets is the host's: the sender, the seat (only the
    // host speaks for a computer player) and whether the command skips the
    // broadcast, which is the kind's own choice, never the sender's.
    Order.SetSenderId( nClientId );
    Order.SetIssuingSeat( NO_SEAT );
    // The flag the client sent is overwritten with the prototype's; a type without a prototype
    // counts as not asynchronous.
    const COrder* pPrototype = FindCommandPrototype( Order.GetType() );
    Order.SetAsynchronous( pPrototype && pPrototype->IsAsynchronous() );
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Sent on tick " << Order.GetTickStamp() << " and its now " << _pSession->GetTick();
    if ( Order.IsHostOnly() )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused host command " << Order.GetType() << " from client " << nClientId;
        return false;
    }
    // The allowance is used before validity is tested, so an invalid chat line counts against the
    // client too.
    if ( Order.IsChat() && !TakeChatAllowance( nClientId ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a chat line of client " << nClientId << ": too many at once";
        return false;
    }
    if ( !Order.IsValid() )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "COMMAND LOST! " << Order.GetType() << "; Sent: " << Order.GetTickStamp()
                                           << "; Received: " << _pSession->GetTick();
        return false;
    }
    if ( !Order.IsAllowedBy( *_pSession ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused command " << Order.GetType() << " of client " << nClientId
                                           << ": not its to give";
        return false;
    }
    // Noted only after all checks have passed; a refused command needs no clean-up here.
    _AwaitingCheck.push_back( &Order );
    return true;
}

bool CServer::TakeChatAllowance( int nClientId )
{
    // A client the session keeps no record of has gone: it says no more.
    CClientRecord* pClient = _pSession->FindClient( nClientId );
    return pClient && pClient->GetChatAllowance( _fChatBurst ).Take( 1.0, _fChatBurst, _fChatPerSecond );
}

void CServer::WaitForTraffic( int nMaxMs )
{
    std::this_thread::sleep_for( std::chrono::milliseconds( nMaxMs ) );
}
