/*
 * Runs one game or lobby session on top of a CServer transport. PostOrder hands commands to the
 * transport; Update takes back those that are due, carries them out and, in a connected session,
 * logs them. The log is two lists kept in step, _ExecutedOrders and _ExecutedNumbers;
 * WriteGameState writes it out, and Synchronize replays such a state on a machine that joins.
 * _nState decides what Update does. When the server is lost, TakeOverHosting replaces the
 * transport, so code that runs after it must read _pServer afresh.
 */
#include "network/session.h"

#include "foundation/binarylexer.h"
#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "network/aicommandlist.h"
#include "network/clientserver.h"
#include "network/hostserver.h"
#include "network/linkedserver.h"
#include "network/localserver.h"
#include "network/metaserver.h"
#include "network/netendpoint.h"
#include "network/wireformat.h"
#include "system/clock.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace
{
    // Reads the commands of a game state: `commandlist` = { keyword = { ... } ... }.
    // A command read with errors is dropped, as a single command read with
    // errors is.
    class CCommandListReader : public CPersistent
    {
    public:
        explicit CCommandListReader( TOrderList& Orders ) : _Orders( Orders ) {}
        void ReadToken( CParser& Parser, int nKey ) override
        {
            COrderFactory Factory;
            std::unique_ptr<CPersistent> pObject( Factory.Create( Parser, nKey ) );
            if ( !pObject )
                return;
            // The parser counts errors over the whole list, so the difference shows what this
            // command added: 2 before and 2 after keeps it, 2 and 3 drops it.
            const int nErrorsBefore = Parser.GetNoOfErrors() + Parser.GetNoOfSuppressedErrors();
            Parser.ReadObject( *pObject );
            if ( Parser.GetNoOfErrors() + Parser.GetNoOfSuppressedErrors() != nErrorsBefore )
            {
                MORVANE_LOG( LOG_MESSAGING_DEBUG )
                    << "Dropped a command of the game state that did not read: "
                    << ( Parser.GetNoOfErrors() > 0 ? Parser.GetError( Parser.GetNoOfErrors() - 1 )._Message
                                                    : CString( "too many errors" ) )
                    << std::endl;
                return;
            }
            // Ownership moves to the list only for a COrder; another kind of object stays with
            // pObject and is freed on return.
            if ( COrder* pOrder = dynamic_cast<COrder*>( pObject.get() ) )
            {
                pObject.release();
                _Orders.emplace_back( pOrder );
            }
        }

    private:
        TOrderList& _Orders;
    };

    // The outer level of a game state. Commands go straight into the caller's list as they are
    // read, so those read before an exception are kept.
    class CGameStateReader : public CPersistent
    {
    public:
        explicit CGameStateReader( TOrderList& Orders ) : _List( Orders ) {}
        void ReadToken( CParser& Parser, int nKey ) override
        {
            if ( nKey == KW_commandlist )
                Parser.ReadObject( _List );
            else
                CPersistent::ReadToken( Parser, nKey );
        }

    private:
        CCommandListReader _List;
    };

    // Carries a command out; one that fails with an exception is logged and
    // reported as not carried out, never passed on to the caller.
    bool ExecuteGuarded( COrder& Order )
    {
        // There is no roll-back: what a command changed before it threw stays changed.
        try
        {
            Order.Execute();
            return true;
        }
        catch ( const CException& Exception )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Command " << Order.GetType()
                                               << " failed and was dropped: " << Exception.GetDescription();
        }
        catch ( const std::exception& Exception )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Command " << Order.GetType() << " failed and was dropped: "
                                               << Exception.what();
        }
        return false;
    }

    // How long a new host waits for the old clients to come back, and how
    // long a client tries to reach the new host. Each machine notices a
    // host that vanished without a goodbye by its own time-out, seconds
    // apart: both waits cover that spread.
    constexpr double TAKE_OVER_WAIT = 5.0;
    constexpr double REJOIN_WAIT = 5.0;
}

CSession::CSession( const CString& SessionName, const CString& HostName, int nMode, int nPort, int nMaxPeers,
                    int nIncomingBandwidth, int nOutgoingBandwidth, const CVersion& Version )
    : CIDSession( SessionName ), _HostName( HostName ), _nPort( nPort ), _nMode( nMode ), _nMaxPeers( nMaxPeers ),
      _nIncomingBandwidth( nIncomingBandwidth ), _nOutgoingBandwidth( nOutgoingBandwidth ), _Version( Version )
{
    switch ( nMode )
    {
    case SESSION_MODE_LOCAL: _nSessionType = SESSION_TYPE_LOCAL; break;
    case SESSION_MODE_HOST: _nSessionType = SESSION_TYPE_HOST; break;
    case SESSION_MODE_CLIENT: _nSessionType = SESSION_TYPE_CLIENT; break;
    case SESSION_MODE_LOBBY_LISTENER: _nSessionType = SESSION_TYPE_LOBBY_SERVER; break;
    default:
        _nSessionType = SESSION_TYPE_LOCAL;
        _nMode = SESSION_MODE_LOBBY_LISTENER;
        break;
    }
    if ( _nMode == SESSION_MODE_LOBBY_LISTENER )
    {
        // The lobby listener's defaults; a lobby server's host program may
        // choose its address, port and peer limit.
        if ( _HostName.IsEmpty() )
            _HostName = CString( "localhost" );
        if ( _nPort <= 0 )
            _nPort = LOBBY_SERVER_PORT;
        if ( _nMaxPeers <= 0 )
            _nMaxPeers = 10000;
    }
    _Info = CSessionInfo( SessionName, HostName, nPort, CString( "Default Game" ), 0, 0, nMode, 1, CVersion() );
    // Comes last because the transport is built from the members set above. Address 0 matters only
    // with an empty host name; otherwise CreateTransport passes the name.
    CreateTransport( _nMode, 0 );
}

CSession::CSession( const CSessionInfo& Info )
    : CIDSession( Info.GetSessionName() ), _nSessionType( Info.GetType() ), _HostName( Info.GetHostName() ),
      _nPort( Info.GetPort() ), _nMode( Info.GetBasicType() ), _nMaxPeers( 10000 ), _Info( Info ),
      _Version( Info.GetVersion() )
{
    if ( !Info.HasKnownBasicType() )
    {
        // No transport fits: the session is local and reports failure.
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a session description of unknown type " << Info.GetBasicType();
        // A transport is made even here because methods such as Connect and GetPort use _pServer
        // without a test. The next Update reports the failure and returns false.
        _nMode = SESSION_MODE_LOCAL;
        _pServer = std::make_unique<CLocalServer>( this );
        _nState = SESSION_FAILED;
        return;
    }
    CreateTransport( _nMode, Info.GetAddress() );
}

void CSession::CreateTransport( int nMode, std::uint32_t nAddress )
{
    switch ( nMode )
    {
    case SESSION_MODE_LOCAL:
        _pServer = std::make_unique<CLocalServer>( this );
        _nState = SESSION_CONNECTED;
        break;
    case SESSION_MODE_HOST:
        _pServer = _HostName.IsEmpty()
                       ? std::make_unique<CHostServer>( this, nAddress, _nPort, _nMaxPeers, _nIncomingBandwidth, _nOutgoingBandwidth )
                       : std::make_unique<CHostServer>( this, _HostName, _nPort, _nMaxPeers, _nIncomingBandwidth, _nOutgoingBandwidth );
        _Peers.clear();
        // The host enters itself as the first peer, so _Peers is not a list of remote machines
        // only.
        AddPeer( _nClientId );
        // A transport that could not open its endpoint is not reported here; the next Update tells
        // the listeners.
        _nState = _pServer->IsReady() ? SESSION_CONNECTED : SESSION_FAILED;
        break;
    case SESSION_MODE_CLIENT:
        _pServer = _HostName.IsEmpty()
                       ? std::make_unique<CClientServer>( this, nAddress, _nPort, 1, _nIncomingBandwidth, _nOutgoingBandwidth,
                                                          _Info.GetFromAddress() )
                       : std::make_unique<CClientServer>( this, _HostName, _nPort, 1, _nIncomingBandwidth, _nOutgoingBandwidth,
                                                          _Info.GetFromAddress() );
        _nState = SESSION_DISCONNECTED;
        break;
    default:
        _pServer = std::make_unique<CMetaServer>( this, _HostName, _nPort, _nMaxPeers );
        _nState = _pServer->IsReady() ? SESSION_DISCONNECTED : SESSION_FAILED;
        break;
    }
}

CSession::~CSession()
{
    // The transport goes first: it may still hold commands bound to this
    // session's objects.
    _pServer.reset();
}

void CSession::PostOrder( COrder* pOrder, int )
{
    MORVANE_ASSERT( _pServer );
    MORVANE_ASSERT( pOrder );
    if ( !pOrder )
        return;
    // PostOrder owns the command from the call on, so it has to free it when there is no transport
    // to pass it to.
    if ( !_pServer )
    {
        delete pOrder;
        return;
    }
    // A session name that is already set is kept; only an empty one is filled in.
    if ( pOrder->GetSessionName().IsEmpty() )
        pOrder->SetSessionName( GetName() );
    _pServer->PostOrder( pOrder );
}

void CSession::ExecuteAndLog( std::unique_ptr<COrder> pOrder )
{
    pOrder->SetSessionName( GetName() );
    // A command that threw gets no number and no place in the log, so it is not replayed to late
    // joiners.
    if ( !ExecuteGuarded( *pOrder ) )
        return;
    // The number counts all commands carried out and is not reduced when chat leaves the log, so
    // the logged numbers may have gaps but keep rising.
    ++_nExecutedCount;
    // Late joiners see the latest lines of chat only: the catch-up does not
    // grow with talk.
    if ( pOrder->IsChat() && ++_nLoggedChat > MAX_LOGGED_CHAT )
    {
        // The new line is not in the log yet, so this finds an older one. Once the limit is
        // reached, one line goes out for each that comes in.
        auto Oldest = std::find_if( _ExecutedOrders.begin(), _ExecutedOrders.end(),
                                    []( const std::unique_ptr<COrder>& pLogged ) { return pLogged->IsChat(); } );
        if ( Oldest != _ExecutedOrders.end() )
        {
            // The number goes first because its index is worked out from Oldest, which the erase
            // on the next line invalidates.
            _ExecutedNumbers.erase( _ExecutedNumbers.begin() + ( Oldest - _ExecutedOrders.begin() ) );
            _ExecutedOrders.erase( Oldest );
            --_nLoggedChat;
        }
    }
    // Both lists grow together; GetCommandsAfter uses an index in one to reach into the other.
    _ExecutedOrders.push_back( std::move( pOrder ) );
    _ExecutedNumbers.push_back( _nExecutedCount );
}

void CSession::HandleServerLost()
{
    // A loss noticed while a take-over is under way waits for the next
    // update: the take-over is replacing the transport that noticed it.
    if ( !_bServerLost || _bTakingOver )
        return;
    // Cleared before the take-over, so that a loss of the new transport can set it again for a
    // later update.
    _bServerLost = false;
    NotifyListeners( NOTIFY_SERVER_LOST );
    _bTakingOver = true;
    TakeOverHosting();
    _bTakingOver = false;
}

void CSession::AttachCommandList( CAICommandList* pList )
{
    MORVANE_ASSERT( pList );
    if ( pList && std::find( _CommandLists.begin(), _CommandLists.end(), pList ) == _CommandLists.end() )
        _CommandLists.push_back( pList );
}

void CSession::DetachCommandList( CAICommandList* pList )
{
    _CommandLists.erase( std::remove( _CommandLists.begin(), _CommandLists.end(), pList ), _CommandLists.end() );
}

void CSession::UseLinkedTransport( CAICommandList* pOwnList, CAICommandList* pPartnerList, bool bHostSide )
{
    // Assignment alone would build the new transport while the old one still exists; the reset
    // ends the old one first.
    _pServer.reset();
    _pServer = std::make_unique<CLinkedServer>( this, pOwnList, pPartnerList, bHostSide );
    _nMode = bHostSide ? SESSION_MODE_HOST : SESSION_MODE_CLIENT;
    _nState = SESSION_DISCONNECTED;
    if ( bHostSide )
    {
        _nClientId = HOST_CLIENT_ID;
        _Peers.clear();
        AddPeer( _nClientId );
        // Only the host side connects here; the other side stays disconnected until its own
        // Connect.
        _pServer->Connect( false );
    }
    else
        // The host side numbers this side; its commands go out without a
        // sender and come back stamped.
        _nClientId = NO_CLIENT_ID;
}

void CSession::PostAttachedCommands()
{
    const bool bMayPost = IsHost() || _nMode == SESSION_MODE_LOCAL;
    for ( CAICommandList* pList : _CommandLists )
    {
        // The commands are taken even where they may not be posted, so they do not wait in the
        // list and go out late if this machine becomes the host.
        TOrderList Taken = pList->TakeReceived( GetName() );
        for ( std::unique_ptr<COrder>& pOrder : Taken )
        {
            if ( !bMayPost )
            {
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Computer player's command " << pOrder->GetType()
                                                   << " dropped: this machine does not host";
                continue;
            }
            // Whatever sender the poster wrote, the command is this
            // machine's own.
            pOrder->SetSenderId( GetClientId() );
            PostOrder( pOrder.release() );
        }
    }
}

// Carries the session one step further. False means that it was refused or has failed; the
// listeners are told again at each call while that lasts.
bool CSession::Update()
{
    if ( _nState == SESSION_REFUSED )
    {
        NotifyListeners( NOTIFY_REFUSED );
        return false;
    }
    if ( _nState == SESSION_FAILED )
    {
        NotifyListeners( NOTIFY_CONNECTION_FAILED );
        return false;
    }
    if ( _nState == SESSION_CONNECTING || _nState == SESSION_CONNECTED )
    {
        // Posted before the transport is serviced, so that this same pass can already deal with
        // the computer players' commands.
        PostAttachedCommands();
        _pServer->Update( false );
        // What the server sent before it went is carried out before its
        // loss is told: its last word (why it ended a login) comes first.
        TOrderList Received = std::move( _pServer->GetReceivedOrders() );
        // Emptied before anything is carried out: a command may post others, and those must go to
        // the next update instead of changing the list being walked.
        _pServer->ClearOrders();
        // Confirming and carrying out take turns, so each confirmation sees what the commands
        // before it did. Confirming the whole list first would let two clients take the same
        // thing.
        for ( std::unique_ptr<COrder>& pOrder : Received )
            if ( _pServer->ConfirmOrder( *pOrder ) )
                ExecuteAndLog( std::move( pOrder ) );
        HandleServerLost();
        return true;
    }
    _pServer->Update( false );
    if ( _nMode == SESSION_MODE_LOBBY_LISTENER )
    {
        // The lobby server runs the commands it posts to itself at once and
        // keeps no log of them.
        TOrderList Own = std::move( _pServer->GetReceivedOrders() );
        _pServer->ClearOrders();
        for ( std::unique_ptr<COrder>& pOrder : Own )
            ExecuteGuarded( *pOrder );
        return true;
    }
    if ( _nState == SESSION_SYNCHRONISING )
    {
        // Handled before the early commands are fetched, because a take-over replaces the
        // transport that holds them.
        HandleServerLost();
        TOrderList Early = std::move( _pServer->GetEarlyOrders() );
        _pServer->GetEarlyOrders().clear();
        for ( std::unique_ptr<COrder>& pOrder : Early )
        {
            pOrder->SetSessionName( GetName() );
            // Carried out without being logged or counted, so these commands do not appear in what
            // WriteGameState writes.
            ExecuteGuarded( *pOrder );
        }
    }
    return true;
}

// Replays the state kept by SetGameState and then enters the connected state. The order is the
// snapshot, what was held back meanwhile, then normal traffic; each part builds on the one before.
void CSession::Synchronize()
{
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "REQUESTING SYNCH";
    // Without a stored state, or in another session state, the call does nothing; a second call
    // after a finished replay ends here.
    if ( _nState != SESSION_SYNCHRONISING || !_pGameState )
        return;
    TOrderList Snapshot;
    // A state that fails to read keeps the commands read before the
    // failure; the rest is dropped.
    try
    {
        CGameStateReader Reader( Snapshot );
        CParser Parser( new CBinaryLexer( new CMemoryFile( _pGameState.get(), false, FILE_MODE_BINARY ) ), GetName(),
                        _ReaderObjects );
        Reader.Read( Parser );
        if ( !Parser.HasNoErrors() )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Game state read with " << Parser.GetNoOfErrors() << " errors";
    }
    catch ( const CException& Exception )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Game state cut short: " << Exception.GetDescription();
    }
    catch ( const std::exception& Exception )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Game state cut short: " << Exception.what();
    }
    // Released only now because the memory file read from this blob; the parser went out of scope
    // with the try block.
    _pGameState.reset();
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Executing " << Snapshot.size() << " commands.";
    _nReplayUpdates = 0;
    // The session is still synchronising, so this services the network and runs early commands but
    // leaves the normal received list alone.
    Update();
    ++_nReplayUpdates;
    int nCount = 0;
    for ( std::unique_ptr<COrder>& pOrder : Snapshot )
    {
        ExecuteAndLog( std::move( pOrder ) );
        // A long replay must not starve the network, so every fifth command is followed by an
        // update. With 12 commands that is after the 5th and 10th; with the one before and the one
        // after, _nReplayUpdates ends at 4.
        if ( ++nCount % 5 == 0 )
        {
            Update();
            ++_nReplayUpdates;
        }
    }
    // What arrived after the snapshot, in arrival order.
    TOrderList Later = std::move( _pServer->GetAsynchronousOrders() );
    _pServer->GetAsynchronousOrders().clear();
    for ( std::unique_ptr<COrder>& pOrder : Later )
        ExecuteAndLog( std::move( pOrder ) );
    // Set only after the held-back commands have run, because from here on Update carries out the
    // normal received list, which must come after them.
    SetState( SESSION_CONNECTED );
    Update();
    ++_nReplayUpdates;
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "REQUESTING SYNCHED";
}

bool CSession::Connect()
{
    return _pServer->Connect( false );
}

bool CSession::BeginConnect()
{
    return _pServer->BeginConnect( false );
}

int CSession::PollConnect()
{
    return _pServer->PollConnect();
}

void CSession::Disconnect()
{
    _pServer->Disconnect();
}

// Finds a new host after the old one was lost. The designated machine opens a host transport and
// waits for the others; the rest connect to it as clients. Either way the call blocks while it
// waits, so the session's own Update does not run meanwhile.
void CSession::TakeOverHosting()
{
    if ( !_bTakeOverAllowed )
    {
        NotifyListeners( NOTIFY_TAKE_OVER_FAILED );
        return;
    }
    if ( _bDesignatedHost )
    {
        _nExecutedAtTakeOver = _nExecutedCount;
        NotifyListeners( NOTIFY_TAKING_OVER );
        // The machines expected back: every peer but this one and the host
        // that was lost.
        std::vector<int> Expected;
        // Worked out before _Peers is emptied below. With peers 1, 2, 3 and 4, host 1 lost and
        // this machine 2, the list is 3 and 4.
        for ( int nId : _Peers )
            if ( nId != _nClientId && nId != _nHostId )
                Expected.push_back( nId );
        // Kept because _nHostId is overwritten next, while the lost host's record is still needed
        // at the end.
        const int nLostHost = _nHostId;
        _nHostId = _nClientId;
        // What this machine noted as lost while a client was the old
        // host's to handle: from here on the list is this host's own.
        _nLostDropped += long( _LostClients.size() );
        _LostClients.clear();
        _Peers.clear();
        AddPeer( _nClientId );
        // The old transport has to be gone before the new one opens its endpoint; a plain
        // assignment would let both exist at once.
        _pServer.reset();
        _pServer = std::make_unique<CHostServer>( this, _nTakeOverAddress, _nPort, _nMaxPeers, _nIncomingBandwidth,
                                                  _nOutgoingBandwidth );
        if ( !_pServer->IsReady() )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Could not take over hosting: the port " << _nPort << " cannot be opened";
            _nState = SESSION_FAILED;
            NotifyListeners( NOTIFY_TAKE_OVER_FAILED );
            return;
        }
        // Set only once the endpoint is open, so a failed attempt does not make IsHost true.
        _bHostedByTakeOver = true;
        _nMode = SESSION_MODE_HOST;
        _nSessionType = SESSION_TYPE_HOST;
        if ( !Expected.empty() )
        {
            std::unique_ptr<CClock> pClock = std::make_unique<CWinClock>();
            pClock->Start();
            auto CountReturned = [&] {
                return std::count_if( Expected.begin(), Expected.end(), [&]( int nId ) { return HasPeer( nId ); } );
            };
            // Ends as soon as all expected machines are peers again, or when the time is up. A
            // machine counts once the transport has added it through AddPeer.
            while ( pClock->GetTime() <= TAKE_OVER_WAIT && CountReturned() < std::ptrdiff_t( Expected.size() ) )
            {
                // True lets the transport admit machines that rejoin; the session's normal update
                // passes false.
                _pServer->Update( true );
                std::this_thread::sleep_for( std::chrono::milliseconds( 2 ) );
            }
            for ( int nId : Expected )
                if ( !HasPeer( nId ) )
                {
                    // It may still come back, proven by its secret.
                    const CClientRecord* pState = FindClient( nId );
                    // The record is copied before ForgetClient erases it. A client without a
                    // secret (0) could not prove who it is later, so none is kept for it.
                    if ( pState && pState->GetSecret() != 0 )
                        _AwaitedLate.insert_or_assign( nId, *pState );
                    NoteLost( nId, ForgetClient( nId ) );
                }
        }
        // The host that was lost is lost like any machine that leaves: its
        // players are handed over as theirs are.
        NoteLost( nLostHost, ForgetClient( nLostHost ) );
        _nState = SESSION_CONNECTED;
        // Told after all losses are noted and the state is connected, so that listeners find the
        // complete list and a working host.
        NotifyListeners( NOTIFY_CLIENTS_LOST );
        return;
    }
    _nState = SESSION_DISCONNECTED;
    _Peers.clear();
    // The host that was lost does not come back; the new one tells who
    // else is still there.
    ForgetClient( _nHostId );
    // 0 means that no successor is known; the old host's id then stays.
    if ( _nDesignatedClient != 0 )
        _nHostId = _nDesignatedClient;
    _pServer.reset();
    _pServer = std::make_unique<CClientServer>( this, _nTakeOverAddress, _nPort, _nMaxPeers, _nIncomingBandwidth,
                                                _nOutgoingBandwidth );
    std::unique_ptr<CClock> pClock = std::make_unique<CWinClock>();
    pClock->Start();
    bool bConnected = false;
    // The new host may not be listening yet, so a failed attempt is repeated until the time is up.
    // A refusal ends the attempts early, since asking again would not help.
    while ( !bConnected && _nState != SESSION_REFUSED && pClock->GetTime() <= REJOIN_WAIT )
        bConnected = _pServer->Connect( true );
    if ( !bConnected )
    {
        _nState = SESSION_FAILED;
        NotifyListeners( NOTIFY_TAKE_OVER_FAILED );
    }
}

void CSession::NotifyListeners( int nCode )
{
    Notify( [nCode]( CSessionListener* pListener ) { pListener->OnNetworkNotification( nCode ); } );
}

// Listeners hear of connected and synchronising only when the state is entered, and while _nState
// still holds the old value. Removal is told after the change.
void CSession::SetState( int nState )
{
    const int nOld = _nState;
    if ( nOld != SESSION_CONNECTED && nState == SESSION_CONNECTED )
        NotifyListeners( NOTIFY_CONNECTED );
    else if ( nOld != SESSION_SYNCHRONISING && nState == SESSION_SYNCHRONISING )
        NotifyListeners( NOTIFY_SYNCHRONISING );
    _nState = nState;
    if ( nState == SESSION_REMOVED )
        NotifyListeners( NOTIFY_REMOVED );
}

bool CSession::IsHost() const
{
    return _nMode == SESSION_MODE_HOST || _bHostedByTakeOver;
}

// Gives each remote client that has players a random secret and returns which players each secret
// stands for. If this machine is client 1 and the players are {1: A, 2: B, 3: none}, the result
// has one entry, for B.
std::map<TSeatSecret, std::vector<CString>> CSession::HandOutSeatSecrets(
    const std::map<int, std::vector<CString>>& PlayersOfClient )
{
    std::map<TSeatSecret, std::vector<CString>> Seats;
    if ( sodium_init() < 0 )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "No secrets for the game: libsodium cannot start";
        return Seats;
    }
    for ( const auto& [nId, Players] : PlayersOfClient )
    {
        if ( nId == _nClientId || Players.empty() )
            continue;
        TSeatSecret Secret;
        randombytes_buf( Secret.data(), Secret.size() );
        // A secret enters the result only if it could be sent; otherwise the game would wait for
        // one that no client holds.
        if ( _pServer && _pServer->SendSeatSecret( nId, Secret ) )
            Seats.emplace( Secret, Players );
        else
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Client " << nId << " got no secret for the game";
    }
    return Seats;
}

const std::vector<CString>* CSession::GetSeatsOfClient( int nId ) const
{
    const CClientRecord* pClient = FindClient( nId );
    return pClient ? pClient->GetSeats() : nullptr;
}

void CSession::SetSeatsOfClient( int nId, const std::vector<CString>& Players )
{
    if ( CClientRecord* pClient = FindClient( nId ) )
        pClient->SetSeats( Players );
}

void CSession::SetPeerSecret( int nId, std::uint32_t nSecret )
{
    // The second nId is the argument for a new record. An existing record is kept and just gets
    // the secret, so this works before or after AddPeer.
    _Clients.try_emplace( nId, nId ).first->second.SetSecret( nSecret );
}

CClientRecord* CSession::FindClient( int nId )
{
    auto Found = _Clients.find( nId );
    return Found != _Clients.end() ? &Found->second : nullptr;
}

const CClientRecord* CSession::FindClient( int nId ) const
{
    auto Found = _Clients.find( nId );
    return Found != _Clients.end() ? &Found->second : nullptr;
}

bool CSession::IsLateRejoinSecret( int nId, std::uint32_t nSecret ) const
{
    auto Found = _AwaitedLate.find( nId );
    // A secret of 0 is refused first, because it means that there is none and must not match.
    return nSecret != 0 && Found != _AwaitedLate.end() && Found->second.GetSecret() == nSecret;
}

void CSession::RestoreLatePeer( int nId )
{
    auto Found = _AwaitedLate.find( nId );
    if ( Found == _AwaitedLate.end() )
        return;
    // The saved record replaces any that AddPeer made for this id, which brings back its name and
    // seats. Erasing the saved one makes the late return possible once.
    _Clients.insert_or_assign( nId, std::move( Found->second ) );
    _AwaitedLate.erase( Found );
}

std::vector<const COrder*> CSession::GetCommandsAfter( long nExecuted ) const
{
    std::vector<const COrder*> Missed;
    // The numbers are in rising order, so a binary search works even with gaps: for 1, 2, 4, 5 and
    // nExecuted 3 the result is commands 4 and 5. The pointers are borrowed from the log and end
    // when an entry is trimmed.
    auto First = std::upper_bound( _ExecutedNumbers.begin(), _ExecutedNumbers.end(), nExecuted );
    for ( auto It = First; It != _ExecutedNumbers.end(); ++It )
        Missed.push_back( _ExecutedOrders[std::size_t( It - _ExecutedNumbers.begin() )].get() );
    return Missed;
}

std::uint32_t CSession::GetPeerSecret( int nId ) const
{
    const CClientRecord* pClient = FindClient( nId );
    return pClient ? pClient->GetSecret() : 0;
}

bool CSession::HasPeer( int nId ) const
{
    return std::find( _Peers.begin(), _Peers.end(), nId ) != _Peers.end();
}

void CSession::ReleasePlayer( const CString& PlayerName )
{
    // Records of machines that may still return are covered too; otherwise RestoreLatePeer would
    // bring back a player that was given up.
    for ( auto* pRecords : { &_Clients, &_AwaitedLate } )
        for ( auto& [nId, Client] : *pRecords )
            Client.RemovePlayer( PlayerName );
}

void CSession::AddPeer( int nId )
{
    _Peers.push_back( nId );
    // Leaves an existing record as it is, so a secret set earlier through SetPeerSecret survives.
    _Clients.try_emplace( nId, nId );
}

// Returns the first peer that remains, or 0 when none does: removing 1 from 1, 2, 3 gives 2.
int CSession::RemovePeer( int nId )
{
    int nFirst = 0;
    // The name is fetched before the loop because NoteLost needs it and the record is gone
    // afterwards. An id that is not a peer still loses its record but is not noted as lost.
    const CString Name = ForgetClient( nId );
    for ( auto It = _Peers.begin(); It != _Peers.end(); )
    {
        if ( *It == nId )
        {
            NoteLost( nId, Name );
            It = _Peers.erase( It );
        }
        else
        {
            if ( nFirst == 0 )
                nFirst = *It;
            ++It;
        }
    }
    return nFirst;
}

CString CSession::ForgetClient( int nId )
{
    auto Found = _Clients.find( nId );
    if ( Found == _Clients.end() )
        return CString();
    // The transport has to see the record before it is erased.
    if ( _pServer )
        _pServer->OnClientGone( Found->second );
    // Copied, not referenced, because the erase below destroys the record.
    const CString Name = Found->second.GetName();
    _Clients.erase( Found );
    return Name;
}

void CSession::NoteLost( int nId, const CString& Name )
{
    _LostClients.push_back( nId );
    // A client without a name is still listed as lost; it just gets no entry here, and
    // GetClientName then returns an empty string.
    if ( !Name.IsEmpty() )
        _LostNames[nId] = Name;
    if ( _LostClients.size() > MAX_LOST_RECORDS )
    {
        _LostClients.erase( _LostClients.begin() );
        // Counting what is dropped keeps _nLostDropped plus the list's size equal to all losses
        // noted so far, so a reader can keep its place while the front of the list goes.
        ++_nLostDropped;
    }
    // Client ids grow: the smallest is the oldest.
    while ( _LostNames.size() > MAX_LOST_RECORDS )
        _LostNames.erase( _LostNames.begin() );
}



void CSession::AddLostConnection( int nId, std::uint32_t nAddress, std::uint16_t nPort )
{
    MORVANE_ASSERT( _LostConnections.find( nId ) == _LostConnections.end() );
    _LostConnections[nId] = TConnection{ nAddress, nPort };
}

bool CSession::TakeLostConnection( int nId, TConnection& Connection )
{
    auto Found = _LostConnections.find( nId );
    if ( Found == _LostConnections.end() )
        return false;
    Connection = Found->second;
    _LostConnections.erase( Found );
    return true;
}

bool CSession::GetPeerAddress( int nId, TConnection& Connection ) const
{
    CClientAddress Record;
    if ( !_pServer->GetClientRecord( nId, Record ) )
        return false;
    Connection = TConnection{ Record._nAddress, Record._nPort };
    return true;
}

void CSession::KickClient( int nId )
{
    _pServer->KickClient( nId );
}

void CSession::BanClient( int nId )
{
    TSeatSecret Key;
    // When the client has a seat key, that alone is banned, so others at the same address are not
    // shut out with it.
    if ( _pServer->GetClientSeatKey( nId, Key ) )
    {
        _BannedKeys.push_back( Key );
        return;
    }
    // 64 bits keep the -1 for an unknown address apart from every 32-bit address. With neither key
    // nor address, nothing is banned.
    const std::int64_t nAddress = _pServer->GetClientAddress( nId );
    if ( nAddress != -1 )
        _BannedAddresses.push_back( std::uint32_t( nAddress ) );
}

bool CSession::IsSeatKeyBanned( const TSeatSecret& Key ) const
{
    return std::find( _BannedKeys.begin(), _BannedKeys.end(), Key ) != _BannedKeys.end();
}

bool CSession::IsClientBanned( int nId ) const
{
    TSeatSecret Key;
    // A key that is not banned does not settle it: the client may still come from an address that
    // was banned for one without a key.
    if ( _pServer->GetClientSeatKey( nId, Key ) && IsSeatKeyBanned( Key ) )
        return true;
    const std::int64_t nAddress = _pServer->GetClientAddress( nId );
    return nAddress != -1 && IsBanned( std::uint32_t( nAddress ) );
}

bool CSession::IsBanned( std::uint32_t nAddress ) const
{
    return std::find( _BannedAddresses.begin(), _BannedAddresses.end(), nAddress ) != _BannedAddresses.end();
}

void CSession::SetPeerName( int nId, const CString& Name )
{
    CClientRecord* pClient = FindClient( nId );
    // A record can exist before its client is a peer; a name is taken only for one that is.
    if ( pClient && HasPeer( nId ) )
        pClient->SetName( Name );
}

CString CSession::GetPeerName( int nId ) const
{
    const CClientRecord* pClient = FindClient( nId );
    // A missing or empty name falls back to the id, so callers have something to show.
    // GetClientName looks among the lost clients instead and may return an empty string.
    return pClient && !pClient->GetName().IsEmpty() ? pClient->GetName() : CString( nId );
}

CString CSession::GetClientName( int nId ) const
{
    const CClientRecord* pClient = FindClient( nId );
    if ( pClient && !pClient->GetName().IsEmpty() )
        return pClient->GetName();
    auto Lost = _LostNames.find( nId );
    return Lost != _LostNames.end() ? Lost->second : CString();
}

double CSession::GetHostSilence() const
{
    // Outside the connected state the silence is 0, so a time-out does not start during a
    // connection attempt or a replay.
    return _pServer && _nState == SESSION_CONNECTED ? _pServer->GetServerSilence() : 0.0;
}

std::uint32_t CSession::GetAddress() const
{
    return _pServer->GetAddress();
}

int CSession::GetPort() const
{
    return _pServer->GetPort();
}

int CSession::GetServerType()
{
    return _pServer->GetServerType();
}

std::vector<CSessionInfo> CSession::FindGames( int nType )
{
    std::vector<CSessionInfo> Games;
    for ( const CSessionInfo& Info : _pServer->FindGames() )
        if ( Info.GetType() == nType )
            Games.push_back( Info );
    return Games;
}

void CSession::SendApplicationMessage( const CBlob& Message, int nClientId )
{
    _pServer->SendApplicationMessage( Message, nClientId );
}

bool CSession::HasIncomingCommands() const
{
    return _pServer->GetReceivedMessageCount() > 0;
}

std::vector<std::unique_ptr<CCommandPacket>> CSession::TakeIncomingCommands()
{
    std::vector<std::unique_ptr<CCommandPacket>> Packets;
    _pServer->TakeReceivedMessages( Packets );
    return Packets;
}

void CSession::AddApplicationMessage( const CBlob& Message )
{
    // Stored before the listeners are told, so that they find the message when they look.
    _ApplicationMessages.push_back( Message );
    Notify( []( CSessionListener* pListener ) { pListener->OnApplicationMessage(); } );
}

void CSession::RegisterReaderObject( const CString& Name, void* pObject )
{
    _ReaderObjects.Add( Name, pObject );
}

CBlob CSession::WriteGameState() const
{
    CBlob Data;
    // Before the first logged command the blob stays empty, without even a commandlist block.
    if ( _ExecutedOrders.empty() )
        return Data;
    try
    {
        CWriter Writer( new CMemoryFile( &Data, true, FILE_MODE_BINARY ) );
        Writer.WriteKey( KW_commandlist );
        Writer.BeginBlock();
        // Written in the order of execution, which is the order in which Synchronize replays them.
        for ( const std::unique_ptr<COrder>& pOrder : _ExecutedOrders )
            Writer.WriteObject( pOrder->GetType(), *pOrder );
        Writer.EndBlock();
    }
    catch ( const CFileException& )
    {
        OnAssertionFailed( "writing the game state", __FILE__, __LINE__ );
    }
    return Data;
}

void CSession::SetGameState( CBlob&& GameState )
{
    // Replaces a state that was not replayed yet; Synchronize uses the stored one once and frees
    // it.
    _pGameState = std::make_unique<CBlob>( std::move( GameState ) );
}
