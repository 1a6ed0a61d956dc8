/*
 * Runs the host's side of a networked game: it admits clients, brings commands into one order for
 * everybody, and chooses the client that takes over if the host is lost. Update is the heart of
 * it: it drains the endpoint's events, control messages going to HandleControl and commands to
 * HandleCommand, then moves what was queued into the list that GetReceivedOrders hands out. The
 * host's own commands come in through PostOrder and are broadcast by Update, while a client's
 * command is broadcast from OnClientCommandConfirmed. Joins pass password, seat and per-address
 * checks before AcceptClient gives an id; rejoins prove a secret and keep their old id. The
 * session owns the client records, so connections are looked up through FindConnection at each
 * use, and client id 0 on a connection means it has not been admitted.
 */
#include "network/hostserver.h"

#include "foundation/log.h"
#include "network/session.h"
#include "network/wireformat.h"

#include "foundation/utf8.h"

#include <sodium.h>

#include <algorithm>
#include <random>
#include <utility>

namespace
{
    // The first wrong password of an address makes its next try wait this
    // long; each further one doubles the wait, up to the longest.
    constexpr double FIRST_PASSWORD_PAUSE = 0.5;
    // With the doubling, the seventh wrong answer in a row costs 32 seconds; the eighth would cost
    // 64 and is held to this limit.
    constexpr double LONGEST_PASSWORD_PAUSE = 60.0;
}

// For "localhost" the address stays 0 and goes to Listen as it is. A name that does not resolve
// leaves the object built but without a listening endpoint; Update then skips the network part,
// yet still moves posted commands along and counts ticks.
CHostServer::CHostServer( CSession* pSession, const CString& HostName, int nPort, int nMaxPeers, int nIncoming,
                          int nOutgoing )
    : CServer( pSession, nPort )
{
    std::uint32_t nAddress = 0;
    if ( HostName != CString( "localhost" ) )
    {
        nAddress = ResolveHostName( HostName );
        // ResolveHostName's 0 is taken as failure, so a name that fails to resolve never falls
        // through to the address 0 that "localhost" uses.
        if ( nAddress == 0 )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: host name does not resolve: " << HostName;
            return;
        }
    }
    CreateHost( nAddress, nMaxPeers, nIncoming, nOutgoing );
}

CHostServer::CHostServer( CSession* pSession, std::uint32_t nAddress, int nPort, int nMaxPeers, int nIncoming,
                          int nOutgoing )
    : CServer( pSession, nPort )
{
    CreateHost( nAddress, nMaxPeers, nIncoming, nOutgoing );
}

CHostServer::~CHostServer() {}

// Both constructors end here, after the base class has stored the port. A failed Listen is only
// logged; Update finds out by asking the endpoint whether it is open.
void CHostServer::CreateHost( std::uint32_t nAddress, int nMaxPeers, int nIncoming, int nOutgoing )
{
    // sodium_init returns 1 when the library is already running, so only a negative result counts
    // as failure.
    if ( sodium_init() < 0 )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "libsodium cannot start";
    // The salt is drawn once per host and goes out with each password challenge. GetJoinKey caches
    // a key derived from it, so changing the salt later would have to drop that key as well.
    randombytes_buf( _Salt.data(), _Salt.size() );
    if ( !_Endpoint.Listen( nAddress, _nPort, nMaxPeers, nIncoming, nOutgoing ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: could not host on " << AddressToText( nAddress ) << ":" << _nPort;
}

// The message is handed to the endpoint without a flush. Callers that want it out at once flush
// themselves; the rest leaves with the flush in Update.
void CHostServer::SendControl( TPeerHandle pPeer, std::uint32_t nType, std::uint32_t nValue )
{
    std::uint8_t Bytes[CONTROL_MESSAGE_SIZE];
    EncodeControlMessage( nType, nValue, Bytes );
    if ( !_Endpoint.Send( pPeer, CHANNEL_CONTROL, Bytes, sizeof( Bytes ) ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}

void CHostServer::BroadcastControl( std::uint32_t nType, std::uint32_t nValue )
{
    std::uint8_t Bytes[CONTROL_MESSAGE_SIZE];
    EncodeControlMessage( nType, nValue, Bytes );
    if ( !_Endpoint.SendToClients( CHANNEL_CONTROL, Bytes, sizeof( Bytes ) ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}

void CHostServer::BroadcastCommand( const CBlob& Command )
{
    // A command longer than a packet goes in pieces, which the clients join.
    for ( const std::vector<std::uint8_t>& Packet : CommandPackets( Command ) )
        if ( !_Endpoint.SendToClients( CHANNEL_COMMANDS, Packet.data(), Packet.size() ) )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: a command of " << Command.GetSize() << " bytes was not sent";
}

// Takes ownership of the order. Its bytes and the order itself go into two queues that grow
// together, so the next Update sends the commands in the same order in which the host will carry
// them out.
void CHostServer::PostOrder( COrder* pOrder )
{
    std::unique_ptr<COrder> pPosted( pOrder );
    // The stamp keeps the low 16 bits of the tick: tick 65537 is stamped as 1. It is set here, as
    // are the sender and the session name, because the bytes written below must already contain
    // them.
    pPosted->SetTickStamp( std::uint16_t( _pSession->GetTick() ) );
    if ( pPosted->GetSenderId() == NO_CLIENT_ID )
        pPosted->SetSenderId( _pSession->GetClientId() );
    pPosted->SetSessionName( _pSession->GetName() );
    // Written now rather than in Update, so the clients get the command as it was when posted.
    _SendQueue.push_back( WriteCommandToBlob( *pPosted ) );
    _HeldOrders.push_back( std::move( pPosted ) );
}

// One pass of the host: take in network events, send the host's commands, line up all commands for
// execution, then advance the tick. While bAcceptingRejoins is set the tick stands still and is
// not broadcast, so returning machines meet a game that has not moved on.
void CHostServer::Update( bool bAcceptingRejoins )
{
    ForgetCheckedCommands();
    bool bClientLost = false;
    if ( _Endpoint.IsOpen() )
    {
        TNetEvent Event;
        // The count is tested before Service is called, so reaching the limit leaves the next
        // event with the endpoint for the following update instead of taking it and losing it.
        for ( int nEvents = 0; nEvents < MAX_EVENTS_PER_UPDATE && _Endpoint.Service( Event, 0 ); ++nEvents )
        {
            switch ( Event._eKind )
            {
            case TNetEvent::CONNECT:
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "CONNECTION DETECTED";
                // A client that vanishes is noticed within seconds.
                _Endpoint.BoundTimeout( Event._pPeer, GAME_PEER_TIMEOUT_MIN_MS, GAME_PEER_TIMEOUT_MAX_MS );
                _Endpoint.LimitSilence( Event._pPeer, PEER_SILENCE_LIMIT_MS );
                break;
            case TNetEvent::DISCONNECT:
                // Challenges are kept by connection handle. An entry left behind would be found by
                // a later connection that gets the same handle.
                _Challenges.erase( Event._pPeer );
                if ( CNetEndpoint::GetClientId( Event._pPeer ) != 0 )
                {
                    // HandleDisconnect reads the client id from the connection, so the id is
                    // cleared only after it.
                    HandleDisconnect( Event._pPeer );
                    // Listeners are told once at the end of the update, however many clients went,
                    // when the queues and the tick are settled.
                    bClientLost = true;
                }
                CNetEndpoint::SetClientId( Event._pPeer, 0 );
                break;
            case TNetEvent::RECEIVE:
                if ( Event._nChannel == CHANNEL_CONTROL )
                    HandleControl( Event._pPeer, Event._Data, bAcceptingRejoins );
                else if ( Event._nChannel == CHANNEL_COMMANDS )
                    HandleCommand( Event._pPeer, Event._Data );
                break;
            default:
                break;
            }
        }
        if ( _Endpoint.HasFailed() )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: host_service failed";
    }

    // One sequence for everyone: the host's own commands, then the clients'
    // in arrival order. The host executes them in the order it sends them.
    if ( !_SendQueue.empty() || !_ClientOrders.empty() )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Sending " << ( _SendQueue.size() + _ClientOrders.size() ) << " commands";
    // The host's bytes go out in the order of _SendQueue, and _HeldOrders, filled in step with it,
    // joins _OrderList in that same order. Mixing client commands in between would make the host's
    // sequence differ from the clients'.
    for ( const CBlob& Data : _SendQueue )
        BroadcastCommand( Data );
    _SendQueue.clear();
    for ( std::unique_ptr<COrder>& pOrder : _HeldOrders )
        _OrderList.push_back( std::move( pOrder ) );
    _HeldOrders.clear();
    // The clients' commands go out as each passes its second check, right
    // before it is carried out (OnClientCommandConfirmed).
    for ( std::unique_ptr<COrder>& pOrder : _ClientOrders )
        _OrderList.push_back( std::move( pOrder ) );
    _ClientOrders.clear();
    _Endpoint.Flush();

    if ( !bAcceptingRejoins )
    {
        // The counter runs from 0 to _nTickPeriod inclusive, so with a period of 4 the tick goes
        // out on every fifth update. It is sent before the increment and so names the tick of the
        // update now ending.
        if ( _nUpdateCounter == _nTickPeriod )
            BroadcastControl( CONTROL_TICK, std::uint32_t( _pSession->GetTick() ) );
        _pSession->SetTick( _pSession->GetTick() + 1 );
    }
    // The counter also runs during a take-over's wait, when the tick is neither sent nor raised.
    _nUpdateCounter = _nUpdateCounter == _nTickPeriod ? 0 : _nUpdateCounter + 1;
    if ( bClientLost )
        _pSession->NotifyListeners( NOTIFY_CLIENTS_LOST );
}

void CHostServer::HandleDisconnect( TPeerHandle pPeer )
{
    // The id and the client's presence are read before RemovePeer takes the client out. Asked
    // afterwards, the client would look as if it had been removed earlier, and the others would
    // not hear of its loss.
    const int nId = CNetEndpoint::GetClientId( pPeer );
    // A client removed before (a kick) has gone already.
    const bool bPresent = HasClient( nId );
    // The session frees the client's record (OnClientGone).
    _pSession->RemovePeer( nId );
    if ( !bPresent )
        return;
    BroadcastControl( CONTROL_PEER_LOST, std::uint32_t( nId ) );
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Client " << nId << " disconnected";
}

// Called with the record still intact while the session removes a client, whether it was kicked or
// lost its connection. A record without a connection has neither allowances to park nor a part in
// the take-over, so it ends here.
void CHostServer::OnClientGone( const CClientRecord& Client )
{
    const TClientConnection* pConnection = Client.GetConnection();
    if ( !pConnection )
        return;
    // What the host kept of the client goes with it, but for what it had
    // left of its allowances.
    ParkAllowances( *pConnection );
    // Parking applies to each client that goes; a new take-over host is looked for only when the
    // one chosen has left.
    if ( Client.GetId() != _nDesignatedClient )
        return;
    // The next participant still here, in the order they joined.
    _nDesignatedClient = 0;
    // If no participant is left the choice stays 0, and HandleCommandOf names the next client that
    // sends its first accepted command.
    for ( int nPeer : _pSession->GetPeerList() )
    {
        // The leaving client may still be in the peer list at this point, so it is passed over by
        // id. Peers without a connection give null and are passed over too.
        const TClientConnection* pNext = nPeer != Client.GetId() ? FindConnection( nPeer ) : nullptr;
        if ( pNext && pNext->_bParticipant )
        {
            DesignateTakeOverHost( nPeer, pNext->_Address._nAddress );
            break;
        }
    }
}

// Null both for an id the session does not know and for a record without a connection. The pointer
// leads into the session's record, so it must not be kept past the client's removal.
TClientConnection* CHostServer::FindConnection( int nClientId )
{
    CClientRecord* pClient = _pSession->FindClient( nClientId );
    return pClient ? pClient->GetConnection() : nullptr;
}

const TClientConnection* CHostServer::FindConnection( int nClientId ) const
{
    // A const method does not make the session behind the pointer const; as_const picks the const
    // FindClient.
    const CClientRecord* pClient = std::as_const( *_pSession ).FindClient( nClientId );
    return pClient ? pClient->GetConnection() : nullptr;
}

// Handles control messages from any connection, admitted or not. Joins and rejoins are for
// connections without a client id, while the type and game info queries are answered either way.
void CHostServer::HandleControl( TPeerHandle pPeer, const std::vector<std::uint8_t>& Data, bool bAcceptingRejoins )
{
    TControlMessage Message;
    if ( !DecodeControlMessage( Data.data(), Data.size(), Message ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a control message of " << Data.size() << " bytes";
        return;
    }
    const bool bAccepted = CNetEndpoint::GetClientId( pPeer ) != 0;
    switch ( Message._nType )
    {
    case CONTROL_CONNECT_REQUEST:
        // A second request on an admitted connection must not reach AcceptClient, which would
        // create another client for the same connection.
        if ( bAccepted )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Repeated connection request ignored";
        else if ( _pSession->IsBanned( CNetEndpoint::GetPeerAddress( pPeer ) ) ||
                  ( ReadSeatKey( Data ) && _pSession->IsSeatKeyBanned( *ReadSeatKey( Data ) ) ) )
        {
            // One match is enough: a banned address is turned away whatever key it brings, and a
            // banned seat key is turned away from any address.
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Banned client attempt";
            SendControl( pPeer, CONTROL_BANNED, 0 );
            // A delayed disconnect lets the refusal reach the peer first.
            _Endpoint.DisconnectLater( pPeer );
        }
        else
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Connection request received";
            std::optional<TSeatSecret> Brought;
            // A request that announces no secret also reads successfully and leaves Brought empty;
            // whether a secret is needed is decided later, in ProvesSeat.
            if ( !ReadSeatSecret( Data, Brought ) )
            {
                RefuseJoin( pPeer );
                break;
            }
            // Without a password there is nothing to challenge, and the seat check in Admit
            // decides alone.
            if ( _pSession->GetSessionInfo().GetAdmission()._Password.IsEmpty() )
            {
                Admit( pPeer, Brought, ReadSeatKey( Data ) );
                break;
            }
            // An address that guessed wrong waits before it is asked again
            // (and before it spends the slow hash on an answer).
            if ( !MayGuess( CNetEndpoint::GetPeerAddress( pPeer ) ) )
            {
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a join from "
                                                   << AddressToText( CNetEndpoint::GetPeerAddress( pPeer ) )
                                                   << ": too soon after a wrong password";
                RefuseJoin( pPeer );
                break;
            }
            // The joiner proves the password with its answer to a fresh
            // challenge.
            TChallenge& Challenge = _Challenges[pPeer];
            // A repeated request before the answer overwrites the entry, so only an answer to the
            // latest challenge can match.
            randombytes_buf( Challenge._Bytes.data(), Challenge._Bytes.size() );
            // The answer carries neither the seat secret nor the seat key, so both wait here until
            // the password is proved.
            Challenge._SeatSecret = Brought;
            Challenge._SeatKey = ReadSeatKey( Data );
            CBlob Payload( JOIN_SALT_SIZE + JOIN_CHALLENGE_SIZE );
            Payload.Append( _Salt.data(), JOIN_SALT_SIZE );
            Payload.Append( Challenge._Bytes.data(), JOIN_CHALLENGE_SIZE );
            // The packet is the control header, then the salt, then the challenge. The joiner
            // needs the salt to derive the same key from its password.
            CBlob Packet = MakeControlMessage( CONTROL_PASSWORD_CHALLENGE, 0 );
            Packet.Append( Payload.GetData(), Payload.GetSize() );
            if ( !_Endpoint.Send( pPeer, CHANNEL_CONTROL, Packet.GetData(), std::size_t( Packet.GetSize() ) ) )
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
            _Endpoint.Flush();
        }
        break;
    case CONTROL_PASSWORD_RESPONSE:
    {
        auto Challenge = _Challenges.find( pPeer );
        if ( bAccepted || Challenge == _Challenges.end() )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped an answer to no challenge";
            break;
        }
        // One answer per challenge.
        const TChallenge Asked = Challenge->second;
        // The entry goes before the answer is checked, so a refused answer uses the challenge up
        // as well. The copy above keeps the seat secret and key for Admit.
        _Challenges.erase( Challenge );
        const std::uint32_t nAddress = CNetEndpoint::GetPeerAddress( pPeer );
        // Asked again because the wait may have begun since the challenge went out, through a
        // wrong answer on another connection from the same address.
        if ( !MayGuess( nAddress ) )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a join from " << AddressToText( nAddress )
                                               << ": too soon after a wrong password";
            RefuseJoin( pPeer );
            break;
        }
        // The answer: the joiner's nonce, then its proof for this challenge
        // and that nonce.
        const TJoinKey* pKey = GetJoinKey();
        // The length must fit exactly. If it does not, Expected stays empty and the comparison
        // below is never reached, so nothing is read past the end of the data.
        const bool bWhole = Data.size() == std::size_t( CONTROL_MESSAGE_SIZE + JOIN_NONCE_SIZE + JOIN_RESPONSE_SIZE );
        const std::optional<TJoinResponse> Expected =
            pKey && bWhole ? JoinPasswordResponse( *pKey, Asked._Bytes.data(), Data.data() + CONTROL_MESSAGE_SIZE )
                           : std::nullopt;
        // sodium_memcmp takes the same time wherever the bytes differ, so the delay does not tell
        // how much of a proof was right. A missing key or a wrong length takes the same path as a
        // wrong proof.
        if ( !Expected ||
             sodium_memcmp( Expected->data(), Data.data() + CONTROL_MESSAGE_SIZE + JOIN_NONCE_SIZE,
                            JOIN_RESPONSE_SIZE ) != 0 )
        {
            NoteWrongGuess( nAddress );
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a join from " << AddressToText( nAddress )
                                               << ": not the game's password";
            RefuseJoin( pPeer );
            break;
        }
        // A right answer clears the address's failures, so its next mistake costs the shortest
        // wait again.
        _Guesses.erase( nAddress );
        Admit( pPeer, Asked._SeatSecret, Asked._SeatKey );
        break;
    }
    case CONTROL_REJOIN_REQUEST:
    {
        // ProvesRejoin stands last in the condition below because it notes a wrong guess against
        // the address. A request that already fails by its id, by that id being present or by a
        // ban adds nothing to that count.
        const int nOldId = int( Message._nValue );
        if ( bAccepted )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Repeated rejoin request ignored";
        else if ( nOldId > HOST_CLIENT_ID && !_pSession->HasPeer( nOldId ) &&
                  !_pSession->IsBanned( CNetEndpoint::GetPeerAddress( pPeer ) ) &&
                  ProvesRejoin( pPeer, nOldId, Data, bAcceptingRejoins ) )
        {
            // A machine that carried out commands of the lost host that
            // never reached this machine has a game that nothing sent from
            // here makes the others' again: it is told why and stays out.
            if ( ReadRejoinCount( Data ) > _pSession->GetExecutedAtTakeOver() )
            {
                // For example, a machine that carried out 120 commands is refused by a host that
                // had carried out 117 when it took over. The other way round it is let in and sent
                // what it missed.
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused the rejoin of client " << nOldId << ": it carried out "
                                                   << ReadRejoinCount( Data ) << " commands, this host "
                                                   << _pSession->GetExecutedAtTakeOver() << " when it took over";
                SendControl( pPeer, CONTROL_REJOIN_REFUSED, REJOIN_REFUSED_AHEAD );
                _Endpoint.DisconnectLater( pPeer );
                break;
            }
            // A machine lost in the take-over that comes back after its
            // wait gets back what the session kept of it.
            const bool bLate = !bAcceptingRejoins;
            // The kept state is restored before AcceptRejoin, whose AddClient adds a new peer only
            // if the session has none with this id.
            if ( bLate )
                _pSession->RestoreLatePeer( nOldId );
            // No command is broadcast between accepting the machine and sending what it missed, so
            // no newer command can get ahead of the missed ones.
            AcceptRejoin( pPeer, nOldId );
            SendMissedCommands( pPeer, ReadRejoinCount( Data ) );
            if ( bLate )
            {
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Client " << nOldId << " came back after the take-over";
                // The id is stored before the listeners are called, so that they can ask the
                // session which client came back.
                _pSession->SetRejoinedClient( nOldId );
                _pSession->NotifyListeners( NOTIFY_CLIENT_REJOINED );
            }
        }
        else
        {
            // The value 0 gives no particular reason; REJOIN_REFUSED_AHEAD above is the one
            // refusal that explains itself.
            SendControl( pPeer, CONTROL_REJOIN_REFUSED, 0 );
            // During a take-over, one question per connection: another
            // guess needs a new one.
            if ( bAcceptingRejoins )
                _Endpoint.DisconnectLater( pPeer );
        }
        break;
    }
    case CONTROL_TYPE_QUERY:
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Type request received.";
        SendControl( pPeer, CONTROL_TYPE_REPLY, std::uint32_t( _pSession->GetSessionType() ) );
        break;
    // The reply is three packets in a fixed sequence: session type, status, and then the display
    // name as bare bytes without a control header.
    case CONTROL_GAME_INFO_QUERY:
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Gameinfo request received.";
        CSessionInfo& Info = _pSession->GetSessionInfo();
        SendControl( pPeer, CONTROL_TYPE_REPLY, std::uint32_t( _pSession->GetSessionType() ) );
        SendControl( pPeer, CONTROL_STATUS_REPLY, std::uint32_t( Info.GetStatus() ) );
        const CString& Name = Info.GetDisplayName();
        std::vector<std::uint8_t> Bytes;
        // Each character is cut to one byte, and the name stops after MAX_DISPLAY_NAME characters.
        for ( int i = 0; i < Name.GetLength() && i < MAX_DISPLAY_NAME; ++i )
            Bytes.push_back( std::uint8_t( Name[i] ) );
        // An empty name still needs a packet that is not a control message.
        if ( !_Endpoint.Send( pPeer, CHANNEL_CONTROL, Bytes.data(), Bytes.size() ) )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
        _Endpoint.Flush();
        break;
    }
    default:
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Unknown message received";
        break;
    }
}

// Returns false only for a malformed request. With an announced size of 0 it returns true and
// leaves Secret untouched, so the caller must pass in an empty one.
bool CHostServer::ReadSeatSecret( const std::vector<std::uint8_t>& Data, std::optional<TSeatSecret>& Secret ) const
{
    TControlMessage Header;
    // HandleControl has already decoded these same bytes, so the result needs no second check.
    DecodeControlMessage( Data.data(), Data.size(), Header );
    // In a connection request the header's value word is the length of the secret that follows. It
    // is held to 0 or SEAT_SECRET_SIZE before it is added to the header size, so the sum cannot
    // overflow.
    const std::size_t nSecretSize = Header._nValue;
    if ( ( nSecretSize != 0 && nSecretSize != std::size_t( SEAT_SECRET_SIZE ) ) ||
         Data.size() < CONTROL_MESSAGE_SIZE + nSecretSize )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a malformed connection request";
        return false;
    }
    if ( nSecretSize == std::size_t( SEAT_SECRET_SIZE ) )
    {
        TSeatSecret Read;
        std::copy( Data.begin() + CONTROL_MESSAGE_SIZE, Data.begin() + CONTROL_MESSAGE_SIZE + SEAT_SECRET_SIZE,
                   Read.begin() );
        Secret = Read;
    }
    return true;
}

// Gives the seat key a returning player brings, or nothing if the request has none; AcceptClient
// then makes a new one. It checks the header for itself because the ban test calls it before
// ReadSeatSecret has judged the request.
std::optional<TSeatSecret> CHostServer::ReadSeatKey( const std::vector<std::uint8_t>& Data )
{
    TControlMessage Header;
    if ( !DecodeControlMessage( Data.data(), Data.size(), Header ) || Header._nValue > std::uint32_t( SEAT_SECRET_SIZE ) )
        return std::nullopt;
    // The key lies behind the optional secret: directly after the header when the value word is 0,
    // otherwise that many bytes further on.
    const std::size_t nAt = CONTROL_MESSAGE_SIZE + Header._nValue;
    if ( Data.size() < nAt + SEAT_SECRET_SIZE )
        return std::nullopt;
    TSeatSecret Key;
    std::copy( Data.begin() + std::ptrdiff_t( nAt ), Data.begin() + std::ptrdiff_t( nAt + SEAT_SECRET_SIZE ), Key.begin() );
    return Key;
}

// Where admission goes by seat, the secret brought must be one of the set-up's and not be held by
// a connected client. Secret is filled only then; for open admission the result is true with
// Secret left empty, and Admit assigns no seats.
bool CHostServer::ProvesSeat( const std::optional<TSeatSecret>& Brought, std::optional<TSeatSecret>& Secret ) const
{
    const TAdmission& Admission = _pSession->GetSessionInfo().GetAdmission();
    if ( !Admission._bBySeat )
        return true;
    if ( !Brought )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a join without a secret of the set-up";
        return false;
    }
    // Every known secret is compared, in constant time each.
    const TSeatSecret* pFound = nullptr;
    // The loop goes on after a match, so its length does not show which entry matched.
    for ( const auto& Entry : Admission._Seats )
        if ( sodium_memcmp( Entry.first.data(), Brought->data(), SEAT_SECRET_SIZE ) == 0 )
            pFound = &Entry.first;
    if ( !pFound )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a join whose secret is none of the set-up's";
        return false;
    }
    // A secret is free again once its holder's connection has gone from the session, so a player
    // who dropped out can use it to return.
    for ( const auto& [nId, Client] : _pSession->GetClients() )
        if ( Client.GetConnection() && Client.GetConnection()->_SeatSecret == *pFound )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a join with the secret client " << nId << " holds";
            return false;
        }
    Secret = *pFound;
    return true;
}

void CHostServer::Admit( TPeerHandle pPeer, const std::optional<TSeatSecret>& Brought,
                         const std::optional<TSeatSecret>& Key )
{
    std::optional<TSeatSecret> Secret;
    if ( !ProvesSeat( Brought, Secret ) )
    {
        RefuseJoin( pPeer );
        return;
    }
    // AcceptClient can still refuse. An early refusal leaves the connection's id at 0; a game
    // state that could not be sent leaves the id set but the client removed. FindConnection is
    // asked afresh so that both cases end in null.
    AcceptClient( pPeer, Key );
    const int nId = CNetEndpoint::GetClientId( pPeer );
    TClientConnection* pClient = nId != 0 ? FindConnection( nId ) : nullptr;
    if ( pClient && Secret )
    {
        // Storing the secret on the connection is what makes ProvesSeat refuse a second holder.
        // The lookup with at() throws for an unknown key, so listeners told of the join must not
        // have taken this secret out of the admission.
        pClient->_SeatSecret = *Secret;
        _pSession->SetSeatsOfClient( nId, _pSession->GetSessionInfo().GetAdmission()._Seats.at( *Secret ) );
    }
}

// The shared way out for failed joins: the joiner gets the same message whether the request, the
// password, the wait or the seat was at fault. Erasing is harmless when no challenge is open.
void CHostServer::RefuseJoin( TPeerHandle pPeer )
{
    _Challenges.erase( pPeer );
    SendControl( pPeer, CONTROL_REJOIN_REFUSED, 0 );
    _Endpoint.DisconnectLater( pPeer );
}

// Returns the key for the current password, deriving it again when the password has changed, or
// null if that fails. The pointer leads into the cache and holds until a later call derives
// another key.
const TJoinKey* CHostServer::GetJoinKey()
{
    const std::string Password = ToUtf8( _pSession->GetSessionInfo().GetAdmission()._Password );
    if ( !_JoinKey || _JoinKeyPassword != Password )
    {
        // The slow hash runs once per password, not once per joiner.
        _JoinKey.emplace();
        if ( !DeriveJoinKey( Password, _Salt.data(), *_JoinKey ) )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "The key of the game's password could not be derived";
            // The emptied cache makes the next call try again; otherwise a half-made key could be
            // taken for a good one.
            _JoinKey.reset();
            return nullptr;
        }
        _JoinKeyPassword = Password;
    }
    return &*_JoinKey;
}

bool CHostServer::SendSeatSecret( int nClientId, const TSeatSecret& Secret )
{
    CBlob Payload( SEAT_SECRET_SIZE );
    Payload.Append( Secret.data(), SEAT_SECRET_SIZE );
    const bool bSent = _Endpoint.SendControlToClient( nClientId, CONTROL_SEAT_SECRET, Payload );
    _Endpoint.Flush();
    return bSent;
}

long CHostServer::ReadRejoinCount( const std::vector<std::uint8_t>& Data )
{
    // The value word of the secret's message: how many commands the
    // machine carried out before it lost its host.
    TControlMessage Secret;
    // A rejoin request is two control messages in a row: type and old id, then secret and count.
    // If the second is missing the count is 0, which stands for a machine that has carried out
    // nothing.
    if ( Data.size() < std::size_t( 2 * CONTROL_MESSAGE_SIZE ) ||
         !DecodeControlMessage( Data.data() + CONTROL_MESSAGE_SIZE, Data.size() - CONTROL_MESSAGE_SIZE, Secret ) )
        return 0;
    return long( Secret._nValue );
}

// nExecuted is the returning machine's own count. If it is 117 and this host has carried out 120,
// the three commands after its last one are sent.
void CHostServer::SendMissedCommands( TPeerHandle pPeer, long nExecuted )
{
    // The commands carried out here since the machine's last one go to it
    // alone, on the commands' channel ahead of every later one, so it
    // carries them out in the order everyone did.
    const std::vector<const COrder*> Missed = _pSession->GetCommandsAfter( nExecuted );
    for ( const COrder* pOrder : Missed )
    {
        const CBlob Data = WriteCommandToBlob( *pOrder );
        for ( const std::vector<std::uint8_t>& Packet : CommandPackets( Data ) )
            if ( !_Endpoint.Send( pPeer, CHANNEL_COMMANDS, Packet.data(), Packet.size() ) )
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: a missed command was not sent";
    }
    if ( !Missed.empty() )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Sent " << Missed.size() << " missed commands to a returning client";
    _Endpoint.Flush();
}

// Checks the secret for the old id and notes a wrong one against the address. The waiting time is
// shared with the password check, since both use _Guesses: a wrong password also delays a rejoin
// from that address, and the reverse.
bool CHostServer::ProvesRejoin( TPeerHandle pPeer, int nOldId, const std::vector<std::uint8_t>& Data,
                                bool bAcceptingRejoins )
{
    // The secret follows the request's header as a second control message's
    // type word.
    TControlMessage Secret;
    if ( Data.size() < std::size_t( 2 * CONTROL_MESSAGE_SIZE ) ||
         !DecodeControlMessage( Data.data() + CONTROL_MESSAGE_SIZE, Data.size() - CONTROL_MESSAGE_SIZE, Secret ) )
        return false;
    const std::uint32_t nAddress = CNetEndpoint::GetPeerAddress( pPeer );
    if ( !MayGuess( nAddress ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a rejoin from " << AddressToText( nAddress )
                                           << ": too soon after a wrong secret";
        return false;
    }
    // During the take-over's wait every peer of the old host may come back;
    // after it, only one that was lost in the take-over.
    if ( bAcceptingRejoins ? !_pSession->IsPeerSecret( nOldId, Secret._nType )
                           : !_pSession->IsLateRejoinSecret( nOldId, Secret._nType ) )
    {
        NoteWrongGuess( nAddress );
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a rejoin as client " << nOldId << ": not its secret";
        return false;
    }
    return true;
}

// True if the address has no failures on record or its wait has run out. Asking changes nothing;
// failures are counted in NoteWrongGuess. The steady clock keeps the wait unaffected by changes to
// the system time.
bool CHostServer::MayGuess( std::uint32_t nAddress )
{
    auto Found = _Guesses.find( nAddress );
    return Found == _Guesses.end() || Found->second._nFailures == 0 ||
           std::chrono::steady_clock::now() >= Found->second._Next;
}

void CHostServer::NoteWrongGuess( std::uint32_t nAddress )
{
    TGuesses& Tries = _Guesses[nAddress];
    // The pause comes from the failures before this one: with none it is 0.5 seconds, with three
    // 0.5 * 8 = 4 seconds. Capping the exponent at 10 keeps the shift within int however long the
    // count grows, and by then the result is far above the longest pause.
    const double fPause =
        std::min( LONGEST_PASSWORD_PAUSE, FIRST_PASSWORD_PAUSE * double( 1 << std::min( Tries._nFailures, 10 ) ) );
    ++Tries._nFailures;
    Tries._Next = std::chrono::steady_clock::now() +
                  std::chrono::duration_cast<std::chrono::steady_clock::duration>( std::chrono::duration<double>( fPause ) );
}

// False for a client without a connection as well as for one whose chat bucket is used up.
bool CHostServer::TakeChatAllowance( int nClientId )
{
    TClientConnection* pClient = FindConnection( nClientId );
    return pClient && pClient->_Allowances._Chat.Take( 1.0, _fChatBurst, _fChatPerSecond );
}

bool CHostServer::IsFull( const TClientAllowances& Allowances ) const
{
    // A bucket that takes its whole burst now has filled up.
    TClientAllowances Probe = Allowances;
    // The taking is done on the copy, so asking does not drain the client's real buckets.
    return Probe._Commands.Take( _Limits._fBurst, _Limits._fBurst, _Limits._fPerSecond ) &&
           Probe._Bytes.Take( _Limits._fByteBurst, _Limits._fByteBurst, _Limits._fBytesPerSecond ) &&
           Probe._Chat.Take( _fChatBurst, _fChatBurst, _fChatPerSecond );
}

// Keeps a leaving client's partly used allowances under its address, so that leaving and joining
// again does not refill them. AddClient hands them to the next client from that address.
void CHostServer::ParkAllowances( const TClientConnection& Client )
{
    for ( auto It = _ParkedAllowances.begin(); It != _ParkedAllowances.end(); )
    {
        // Each call sweeps the entries of all addresses first. Full buckets are worth no more than
        // a fresh start, so they are dropped, and an address left with none loses its entry.
        std::erase_if( It->second, [this]( const TClientAllowances& Parked ) { return IsFull( Parked ); } );
        It = It->second.empty() ? _ParkedAllowances.erase( It ) : std::next( It );
    }
    if ( IsFull( Client._Allowances ) )
        return;
    std::vector<TClientAllowances>& Parked = _ParkedAllowances[Client._Address._nAddress];
    // The newest is at the back, where AddClient takes from; the front is given up when the
    // address has too many.
    Parked.push_back( Client._Allowances );
    // An address holds MAX_CLIENTS_PER_ADDRESS clients at once: it leaves
    // no more than that many behind; the oldest has refilled the most.
    if ( Parked.size() > std::size_t( MAX_CLIENTS_PER_ADDRESS ) )
        Parked.erase( Parked.begin() );
}

int CHostServer::GetParkedAllowanceCount( std::uint32_t nAddress ) const
{
    auto Found = _ParkedAllowances.find( nAddress );
    return Found == _ParkedAllowances.end() ? 0 : int( Found->second.size() );
}

// The checks run in sequence and each bucket is charged as it is reached. A command dropped for
// its bytes has therefore still used up one command from the first bucket.
bool CHostServer::TakeCommandAllowance( int nClientId, TClientConnection& Client, std::size_t nBytes )
{
    const char* szReason = nullptr;
    if ( !Client._Allowances._Commands.Take( 1.0, _Limits._fBurst, _Limits._fPerSecond ) )
        szReason = "too many commands at once";
    else if ( !Client._Allowances._Bytes.Take( double( nBytes ), _Limits._fByteBurst, _Limits._fBytesPerSecond ) )
        szReason = "too many bytes at once";
    else if ( GetLogBytesOfAddress( Client._Address._nAddress ) + nBytes > _Limits._nLogBytesPerAddress )
        szReason = "its address has added all the session's log takes from it";
    if ( !szReason )
        return true;
    // One line for the first drop and one for each thousand after it.
    if ( Client._nDropped++ % 1000 == 0 )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command of client " << nClientId << ": " << szReason << " ("
                                           << Client._nDropped << " so far)";
    return false;
}

std::size_t CHostServer::GetLogBytesOfAddress( std::uint32_t nAddress ) const
{
    auto Found = _LogBytesOfAddress.find( nAddress );
    return Found == _LogBytesOfAddress.end() ? 0 : Found->second;
}

// Makes a client record without any connection in the endpoint behind it. ReceiveCommand feeds
// such a client's commands in by id, and no message about the newcomer is sent from here.
int CHostServer::AddClientWithoutConnection( std::uint32_t nAddress, std::uint16_t nPort )
{
    const int nId = _pSession->NextCounter();
    AddClient( nId, nAddress, nPort );
    return nId;
}

// Takes the same path as a command from the network, except that address and port come from the
// client's record instead of a connection. An id without a record is ignored.
void CHostServer::ReceiveCommand( int nClientId, const std::vector<std::uint8_t>& Data )
{
    if ( const TClientConnection* pClient = FindConnection( nClientId ) )
        HandleCommandOf( nClientId, pClient->_Address._nAddress, pClient->_Address._nPort, Data );
}

void CHostServer::HandleCommand( TPeerHandle pPeer, const std::vector<std::uint8_t>& Data )
{
    HandleCommandOf( CNetEndpoint::GetClientId( pPeer ), CNetEndpoint::GetPeerAddress( pPeer ),
                     CNetEndpoint::GetPeerPort( pPeer ), Data );
}

// A command must come from a client in the session, be readable, fit the allowances and pass
// TakeInClientCommand before it is queued. It is then only waiting: the other clients see it after
// OnClientCommandConfirmed.
void CHostServer::HandleCommandOf( int nId, std::uint32_t nAddress, std::uint16_t nPort,
                                   const std::vector<std::uint8_t>& Data )
{
    // A removed (kicked) client's record, and its connection with it, went
    // when it was removed.
    TClientConnection* pClient = nId != 0 ? FindConnection( nId ) : nullptr;
    if ( !pClient )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command from a peer that is not in the session";
        return;
    }
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "COMMAND RECEIVED";
    const char* szReason = nullptr;
    std::unique_ptr<COrder> pOrder( ReadCommandFromBytes( Data.data(), int( Data.size() ), _pSession->GetName(),
                                                          &_pSession->GetReaderObjects(), &szReason ) );
    if ( !pOrder )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command of client " << nId << ": " << szReason;
        return;
    }
    pOrder->SetRecipientAdress( nAddress );
    pOrder->SetRecipientPort( nPort );
    // Chat does not draw on the command and byte allowances. The check comes before
    // TakeInClientCommand, so a command refused there has still been paid for, but its bytes are
    // not added to the address's log total.
    if ( !pOrder->IsChat() && !TakeCommandAllowance( nId, *pClient, Data.size() ) )
        return;
    if ( !TakeInClientCommand( *pOrder, nId ) )
        return;
    // What the command adds to the log counts against its address (chat
    // leaves the log by itself).
    if ( !pOrder->IsChat() )
        _LogBytesOfAddress[pClient->_Address._nAddress] += Data.size();
    // A client that takes part may take over hosting; the first one does.
    if ( !pClient->_bParticipant )
    {
        // Set by the first accepted command and not by joining, so a client that merely watches is
        // not chosen to take over.
        pClient->_bParticipant = true;
        if ( _nDesignatedClient == 0 )
            DesignateTakeOverHost( nId, pClient->_Address._nAddress );
    }
    if ( !pOrder->IsAsynchronous() )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "New Command to all";
    _ClientOrders.push_back( std::move( pOrder ) );
}

// Hands out the list itself, not a copy. Commands still carrying another session name get the
// current one first, because a command looks up its target in the session it names.
TOrderList& CHostServer::GetReceivedOrders()
{
    for ( std::unique_ptr<COrder>& pOrder : _OrderList )
        if ( pOrder->GetSessionName() != _pSession->GetName() )
            pOrder->SetSessionName( _pSession->GetName() );
    return _OrderList;
}

void CHostServer::KickClient( int nClientId )
{
    // A banned client hears so first: it is not to come back.
    TPeerHandle pPeer = _Endpoint.FindClient( nClientId );
    // The connection may be null for a client that has none. It is looked up before the client is
    // removed, since it is still needed at the end to let the peer go.
    if ( pPeer && _pSession->IsClientBanned( nClientId ) )
        SendControl( pPeer, CONTROL_BANNED, 0 );
    BroadcastControl( CONTROL_KICKED, std::uint32_t( nClientId ) );
    _Endpoint.Flush();
    // Removing the client now means that when its connection closes later, HandleDisconnect finds
    // it gone and does not report it lost as well.
    _pSession->RemovePeer( nClientId );
    // The client leaves by itself; one that does not is let go once the
    // message is out.
    _Endpoint.DisconnectLater( pPeer );
}

std::int64_t CHostServer::GetClientAddress( int nClientId )
{
    CClientAddress Record;
    // The 64-bit result leaves room for each 32-bit address beside the -1 for an unknown client.
    return GetClientRecord( nClientId, Record ) ? std::int64_t( Record._nAddress ) : -1;
}

bool CHostServer::GetClientSeatKey( int nClientId, TSeatSecret& Key ) const
{
    const TClientConnection* pClient = FindConnection( nClientId );
    if ( !pClient )
        return false;
    Key = pClient->_SeatKey;
    return true;
}

bool CHostServer::GetClientRecord( int nClientId, CClientAddress& Record ) const
{
    const TClientConnection* pClient = FindConnection( nClientId );
    if ( !pClient )
        return false;
    Record = pClient->_Address;
    return true;
}

// The command is written afresh from the order as it now stands, so clients get what the host is
// about to carry out, not the bytes that the sender delivered. Asynchronous commands are not
// passed on.
void CHostServer::OnClientCommandConfirmed( COrder& Order )
{
    if ( Order.IsAsynchronous() )
        return;
    BroadcastCommand( WriteCommandToBlob( Order ) );
    _Endpoint.Flush();
}

std::uint32_t CHostServer::GetAddress()
{
    return AddressFromText( GetLocalAddressText() );
}

void CHostServer::DesignateTakeOverHost( int nClientId, std::uint32_t nAddress )
{
    BroadcastControl( CONTROL_TAKEOVER_HOST, std::uint32_t( std::uint16_t( nClientId ) ) );
    // Set before the secrets are sent, because SendSecretsToDesignated takes its recipient from
    // this field.
    _nDesignatedClient = nClientId;
    // The session keeps the address so that AcceptClient can tell newcomers and AcceptRejoin can
    // announce the same choice again.
    _pSession->SetTakeOverValue( nAddress );
    BroadcastControl( CONTROL_TAKEOVER_ADDRESS, nAddress );
    // The one to take over learns the secret of every client here, to know
    // them when they come back; later joiners' follow one by one.
    std::vector<int> Present;
    for ( const auto& [nId, Client] : _pSession->GetClients() )
        if ( Client.GetConnection() )
            Present.push_back( nId );
    SendSecretsToDesignated( Present );
}

// Sends the secrets of the given clients to the chosen machine, and does nothing while none is
// chosen. A peer whose secret is 0 has none and is left out.
void CHostServer::SendSecretsToDesignated( const std::vector<int>& Clients )
{
    if ( _nDesignatedClient == 0 )
        return;
    CBlob Secrets;
    for ( int nId : Clients )
        if ( const std::uint32_t nSecret = _pSession->GetPeerSecret( nId ) )
        {
            std::uint8_t Pair[CONTROL_MESSAGE_SIZE];
            // Each pair borrows the layout of a control message: the client id in the type word
            // and its secret in the value word.
            EncodeControlMessage( std::uint32_t( nId ), nSecret, Pair );
            Secrets.Append( Pair, CONTROL_MESSAGE_SIZE );
        }
    if ( !_Endpoint.SendControlToClient( _nDesignatedClient, CONTROL_PEER_SECRETS, Secrets ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}

// Used for new clients and for returning ones, whose id the session may already have as a peer.
// The reference leads into the session's record and ends with it.
TClientConnection& CHostServer::AddClient( int nId, std::uint32_t nAddress, std::uint16_t nPort )
{
    if ( !_pSession->HasPeer( nId ) )
        _pSession->AddPeer( nId );
    TClientConnection& Client = _pSession->FindClient( nId )->Connect( CClientAddress{ nAddress, nPort, nId } );
    // A client of an address that others left goes on with what the one
    // that left most recently had; the rest start full.
    auto Parked = _ParkedAllowances.find( Client._Address._nAddress );
    if ( Parked != _ParkedAllowances.end() )
    {
        // Taking the last element relies on the map never holding an empty list. That is why the
        // entry is erased below as soon as its last allowance is handed out.
        Client._Allowances = Parked->second.back();
        Parked->second.pop_back();
        if ( Parked->second.empty() )
            _ParkedAllowances.erase( Parked );
        return Client;
    }
    const auto Now = std::chrono::steady_clock::now();
    // All three buckets start full, counted from the same moment.
    Client._Allowances = TClientAllowances{ TRateBucket{ _Limits._fBurst, Now }, TRateBucket{ _Limits._fByteBurst, Now },
                                            TRateBucket{ _fChatBurst, Now } };
    return Client;
}

std::uint32_t CHostServer::NewSecret()
{
    static std::random_device Device;
    std::uint32_t nSecret = 0;
    // Zero is drawn again because SendSecretsToDesignated reads it as no secret.
    while ( nSecret == 0 )
        nSecret = Device();
    return nSecret;
}

void CHostServer::AcceptClient( TPeerHandle pPeer, const std::optional<TSeatSecret>& Key )
{
    // A state the client cannot take is a join refused, before the client
    // counts as one.
    CBlob State = _pSession->WriteGameState();
    // The state is written and measured before anything is sent or counted, so a refusal here uses
    // up no client id and needs nothing undone.
    if ( std::size_t( State.GetSize() ) > _nGameStateLimit )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a client: the game state has " << State.GetSize() << " bytes";
        SendControl( pPeer, CONTROL_REJOIN_REFUSED, 0 );
        _Endpoint.DisconnectLater( pPeer );
        return;
    }
    // One address holds the players of a full game at most.
    const std::uint32_t nAddress = CNetEndpoint::GetPeerAddress( pPeer );
    const auto& Clients = _pSession->GetClients();
    // Only records with a connection count. Rejoining machines do not come through this function,
    // so the limit is not applied to them.
    const auto nSameAddress = std::count_if( Clients.begin(), Clients.end(), [nAddress]( const auto& Entry ) {
        return Entry.second.GetConnection() && Entry.second.GetConnection()->_Address._nAddress == nAddress;
    } );
    if ( nSameAddress >= MAX_CLIENTS_PER_ADDRESS )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a client: " << AddressToText( nAddress ) << " holds "
                                           << nSameAddress << " already";
        SendControl( pPeer, CONTROL_REJOIN_REFUSED, 0 );
        _Endpoint.DisconnectLater( pPeer );
        return;
    }
    const int nId = _pSession->NextCounter();
    SendControl( pPeer, CONTROL_CLIENT_ID, std::uint32_t( nId ) );
    std::vector<int> Peers;
    // The list is taken before AddClient, so it holds those already present and not the newcomer,
    // who is announced by the broadcast further down.
    _pSession->GetPeers( Peers );
    for ( int nPeer : Peers )
        SendControl( pPeer, CONTROL_PEER_ADDED, std::uint32_t( nPeer ) );
    TClientConnection& Client = AddClient( nId, CNetEndpoint::GetPeerAddress( pPeer ), CNetEndpoint::GetPeerPort( pPeer ) );
    // From here on the connection counts as admitted: HandleControl ignores further join requests
    // on it, and its commands are taken as this client's.
    CNetEndpoint::SetClientId( pPeer, nId );
    const std::uint32_t nSecret = NewSecret();
    // Stored before SendSecretsToDesignated runs below, which reads the secret from the session.
    _pSession->SetPeerSecret( nId, nSecret );
    SendControl( pPeer, CONTROL_REJOIN_SECRET, nSecret );
    // The key of its seat here: the one it brought back, or a new one.
    if ( Key )
        Client._SeatKey = *Key;
    else
        randombytes_buf( Client._SeatKey.data(), Client._SeatKey.size() );
    CBlob KeyMessage = MakeControlMessage( CONTROL_SEAT_KEY, 0 );
    KeyMessage.Append( Client._SeatKey.data(), SEAT_SECRET_SIZE );
    if ( !_Endpoint.Send( pPeer, CHANNEL_CONTROL, KeyMessage.GetData(), std::size_t( KeyMessage.GetSize() ) ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
    BroadcastControl( CONTROL_PEER_ADDED, std::uint32_t( nId ) );
    // The newcomer learns who takes over (it becomes that machine itself
    // only once it takes part in the game); that machine learns its secret.
    if ( _nDesignatedClient != 0 )
    {
        SendControl( pPeer, CONTROL_TAKEOVER_HOST, std::uint32_t( std::uint16_t( _nDesignatedClient ) ) );
        SendControl( pPeer, CONTROL_TAKEOVER_ADDRESS, _pSession->GetTakeOverValue() );
        SendSecretsToDesignated( { nId } );
    }
    SendControl( pPeer, CONTROL_TICK_RESET, std::uint32_t( _pSession->GetTick() ) );
    _Endpoint.Flush();
    // The id, the peers, the secrets and the tick go ahead of the state on purpose, and the
    // listeners hear of the client only after the state has been accepted for sending.
    if ( !_Endpoint.SendControlToClient( nId, CONTROL_GAME_STATE, State ) )
    {
        // The client hears it and the others see it leave.
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: the game state could not be sent; client " << nId << " refused";
        SendControl( pPeer, CONTROL_REJOIN_REFUSED, 0 );
        // The client has been announced by now, so it is taken back the same way a kicked one is,
        // which tells the others and removes the record.
        KickClient( nId );
        return;
    }
    // The id is set before the notification, so that listeners can ask the session who joined.
    _pSession->SetNewPeerIndex( nId );
    _pSession->NotifyListeners( NOTIFY_CLIENT_JOINED );
    _Endpoint.Flush();
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "New Client Connected";
}

// Brings a machine back under its old id. No new secret, seat key or game state is sent; the
// caller brings it up to date with the commands it missed.
void CHostServer::AcceptRejoin( TPeerHandle pPeer, int nOldId )
{
    std::vector<int> Peers;
    _pSession->GetPeers( Peers );
    for ( int nPeer : Peers )
        if ( nPeer != _pSession->GetClientId() )
            SendControl( pPeer, CONTROL_PEER_ADDED, std::uint32_t( nPeer ) );
    const std::uint32_t nAddress = CNetEndpoint::GetPeerAddress( pPeer );
    TClientConnection& Client = AddClient( nOldId, CNetEndpoint::GetPeerAddress( pPeer ), CNetEndpoint::GetPeerPort( pPeer ) );
    CNetEndpoint::SetClientId( pPeer, nOldId );
    BroadcastControl( CONTROL_PEER_ADDED, std::uint32_t( nOldId ) );
    // A machine that comes back took part before the take-over.
    Client._bParticipant = true;
    // With a take-over host already chosen, the choice is announced again: the returning machine
    // hears it, and the chosen one gets the secrets of all connected clients, this one's included.
    // Otherwise the returning machine becomes the choice itself.
    if ( _nDesignatedClient != 0 )
        DesignateTakeOverHost( _nDesignatedClient, _pSession->GetTakeOverValue() );
    else
        DesignateTakeOverHost( nOldId, nAddress );
    SendControl( pPeer, CONTROL_TICK_RESET, std::uint32_t( _pSession->GetTick() ) );
    _Endpoint.Flush();
    ++_nRejoinCount;
}

void CHostServer::SendGameState( int nClientId )
{
    // The state is written only for a client that is there to take it.
    if ( !_Endpoint.FindClient( nClientId ) )
        return;
    // Unlike AcceptClient, a failed send here leaves the client in the session and is only logged.
    if ( !_Endpoint.SendControlToClient( nClientId, CONTROL_GAME_STATE, _pSession->WriteGameState() ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}

// The message travels as a control message to a single client; a failed send is logged and not
// repeated.
void CHostServer::SendApplicationMessage( const CBlob& Message, int nClientId )
{
    if ( !_Endpoint.SendControlToClient( nClientId, CONTROL_APPLICATION, Message ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}
