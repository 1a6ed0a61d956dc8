/*
 * Runs the host side of a networked game around one Update call. Update first takes events from
 * the endpoint: control messages admit, refuse or answer a peer, and command packets become orders
 * waiting in _ClientOrders. It then broadcasts the replicated commands, moves the orders to
 * _OrderList for GetReceivedOrders and advances the tick. A peer's client id marks its standing: 0
 * until accepted, then the key shared by _Clients, _Participants, _SecretOfClient and the session.
 * First commands, rejoins and departures decide, through DesignateTakeOverHost, which client would
 * take over hosting.
 */
#include "network/hostserver.h"

#include "foundation/log.h"
#include "network/session.h"
#include "network/wireformat.h"

#include "foundation/utf8.h"

#include <sodium.h>

#include <algorithm>
#include <random>

namespace
{
    // The first wrong password of an address makes its next try wait this
    // long; each further one doubles the wait, up to the longest.
    constexpr double FIRST_PASSWORD_PAUSE = 0.5;
    constexpr double LONGEST_PASSWORD_PAUSE = 60.0;

    // Equal texts in a time that does not tell how much of them matched.
    bool SameSecretText( const std::string& Given, const std::string& Wanted )
    {
        // Both texts are hashed without a key to digests of one fixed size, so the comparison
        // covers the same number of bytes even when the texts differ in length.
        unsigned char GivenDigest[crypto_generichash_BYTES], WantedDigest[crypto_generichash_BYTES];
        crypto_generichash( GivenDigest, sizeof( GivenDigest ), reinterpret_cast<const unsigned char*>( Given.data() ),
                            Given.size(), nullptr, 0 );
        crypto_generichash( WantedDigest, sizeof( WantedDigest ), reinterpret_cast<const unsigned char*>( Wanted.data() ),
                            Wanted.size(), nullptr, 0 );
        return sodium_memcmp( GivenDigest, WantedDigest, sizeof( GivenDigest ) ) == 0;
    }
}

CHostServer::CHostServer( CSession* pSession, const CString& HostName, int nPort, int nMaxPeers, int nIncoming,
                          int nOutgoing )
    : CServer( pSession, nPort )
{
    // Address 0 listens on every local address, but it is also what the resolver gives for an
    // unknown name. That is why "localhost" goes around the resolver, and why a 0 from it ends the
    // constructor before a host is created. IsReady then stays false.
    std::uint32_t nAddress = 0;
    if ( HostName != CString( "localhost" ) )
    {
        nAddress = ResolveHostName( HostName );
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

void CHostServer::CreateHost( std::uint32_t nAddress, int nMaxPeers, int nIncoming, int nOutgoing )
{
    // A failure is only logged. Since a constructor returns nothing, the owner learns of it
    // through IsReady.
    if ( !_Endpoint.Listen( nAddress, _nPort, nMaxPeers, nIncoming, nOutgoing ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: could not host on " << AddressToText( nAddress ) << ":" << _nPort;
}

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

void CHostServer::PostOrder( COrder* pOrder )
{
    // Ownership passes to the host here, so the order is freed even if a later step throws.
    std::unique_ptr<COrder> pPosted( pOrder );
    // The stamp keeps the low 16 bits of the tick: tick 65537 is stamped as 1.
    pPosted->SetTickStamp( std::uint16_t( _pSession->GetTick() ) );
    if ( pPosted->GetSenderId() == NO_CLIENT_ID )
        pPosted->SetSenderId( _pSession->GetClientId() );
    pPosted->SetSessionName( _pSession->GetName() );
    // Encode only after the tick, sender and session name are set, since clients get these bytes
    // while the host executes the object itself. Both queues grow together, so the two sides keep
    // one order.
    _SendQueue.push_back( WriteCommandToBlob( *pPosted ) );
    _HeldOrders.push_back( std::move( pPosted ) );
}

void CHostServer::Update( bool bAcceptingRejoins )
{
    bool bClientLost = false;
    if ( _Endpoint.IsOpen() )
    {
        TNetEvent Event;
        // The count is tested before Service is called, so at the limit no event is taken from the
        // endpoint and then lost.
        for ( int nEvents = 0; nEvents < MAX_EVENTS_PER_UPDATE && _Endpoint.Service( Event, 0 ); ++nEvents )
        {
            switch ( Event._eKind )
            {
            case TNetEvent::CONNECT:
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "CONNECTION DETECTED";
                break;
            case TNetEvent::DISCONNECT:
                // A peer that was never accepted has id 0 and leaves without a trace in the
                // session.
                if ( CNetEndpoint::GetClientId( Event._pPeer ) != 0 )
                {
                    HandleDisconnect( Event._pPeer );
                    bClientLost = true;
                }
                // Cleared only after HandleDisconnect, which needs the id to find the client's
                // records. A stale id would make a new connection on the same handle look
                // accepted.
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
    // This part runs even without an open endpoint, so the host's own orders still reach
    // _OrderList.
    for ( const CBlob& Data : _SendQueue )
        BroadcastCommand( Data );
    _SendQueue.clear();
    for ( std::unique_ptr<COrder>& pOrder : _HeldOrders )
        _OrderList.push_back( std::move( pOrder ) );
    _HeldOrders.clear();
    for ( std::unique_ptr<COrder>& pOrder : _ClientOrders )
    {
        // An asynchronous order is executed by the host alone; the others go to the clients too.
        if ( !pOrder->IsAsynchronous() )
        {
            BroadcastCommand( WriteCommandToBlob( *pOrder ) );
        }
        // Orders are added behind those already in the list. This class does not empty it, so
        // whoever takes them through GetReceivedOrders must remove them.
        _OrderList.push_back( std::move( pOrder ) );
    }
    _ClientOrders.clear();
    _Endpoint.Flush();

    // While rejoins are accepted the session tick stands still and no tick is sent.
    if ( !bAcceptingRejoins )
    {
        // The counter runs from 0 to _nTickPeriod inclusive: with 10, the tick goes out on one
        // update in eleven. The value sent is the tick before this update's increment.
        if ( _nUpdateCounter == _nTickPeriod )
            BroadcastControl( CONTROL_TICK, std::uint32_t( _pSession->GetTick() ) );
        _pSession->SetTick( _pSession->GetTick() + 1 );
    }
    _nUpdateCounter = _nUpdateCounter == _nTickPeriod ? 0 : _nUpdateCounter + 1;
    // Told once per update, however many clients left, and only after their records are gone and
    // the commands are queued.
    if ( bClientLost )
        _pSession->NotifyListeners( NOTIFY_CLIENTS_LOST );
}

void CHostServer::HandleDisconnect( TPeerHandle pPeer )
{
    const int nId = CNetEndpoint::GetClientId( pPeer );
    const int nNext = _pSession->RemovePeer( nId );
    // A client without a record gets no further handling: the others are not told and the
    // take-over choice stays as it is.
    auto Found = _Clients.find( nId );
    if ( Found == _Clients.end() )
        return;
    CSession::TConnection Old;
    _pSession->TakeLostConnection( nId, Old );
    _pSession->AddLostConnection( nId, Found->second._nAddress, Found->second._nPort );
    (void)nNext;
    // These entries go before the search for a successor, so the leaving client cannot be chosen
    // again. Erasing the secret also lets another machine join with the same seats.
    _Participants.erase( nId );
    _SecretOfClient.erase( nId );
    _Clients.erase( Found );
    if ( nId == _nDesignatedClient )
    {
        // The next participant still here, in the order they joined.
        _nDesignatedClient = 0;
        // If nobody qualifies the designation stays 0, until a client's first admitted command or
        // a rejoin fills it.
        for ( int nPeer : _pSession->GetPeerList() )
        {
            auto Next = _Clients.find( nPeer );
            if ( Next != _Clients.end() && _Participants.count( nPeer ) )
            {
                DesignateTakeOverHost( nPeer, Next->second._nAddress );
                break;
            }
        }
    }
    BroadcastControl( CONTROL_PEER_LOST, std::uint32_t( nId ) );
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Client Dissconnneced";
}

void CHostServer::HandleControl( TPeerHandle pPeer, const std::vector<std::uint8_t>& Data, bool bAcceptingRejoins )
{
    TControlMessage Message;
    if ( !DecodeControlMessage( Data.data(), Data.size(), Message ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a control message of " << Data.size() << " bytes";
        return;
    }
    // An id other than 0 means the peer was admitted before, so a second connect or rejoin request
    // is ignored. The queries below do not look at it and are answered before admission too.
    const bool bAccepted = CNetEndpoint::GetClientId( pPeer ) != 0;
    switch ( Message._nType )
    {
    case CONTROL_CONNECT_REQUEST:
        if ( bAccepted )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Repeated connection request ignored";
        else if ( _pSession->IsBanned( CNetEndpoint::GetPeerAddress( pPeer ) ) )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Banned client attempt";
            SendControl( pPeer, CONTROL_BANNED, 0 );
            _Endpoint.DisconnectLater( pPeer );
        }
        else
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Connection request received";
            std::optional<TSeatSecret> Secret;
            // Admission is settled before AcceptClient, so a refused peer uses up no client number
            // and never appears to the others.
            if ( !ProvesAdmission( pPeer, Data, Secret ) )
            {
                SendControl( pPeer, CONTROL_REJOIN_REFUSED, 0 );
                _Endpoint.DisconnectLater( pPeer );
                break;
            }
            AcceptClient( pPeer );
            const int nId = CNetEndpoint::GetClientId( pPeer );
            // AcceptClient leaves the id at 0 when the game state is too large. The secret is then
            // not recorded, and the same machine can try again with it.
            if ( nId != 0 && Secret )
            {
                _SecretOfClient[nId] = *Secret;
                _pSession->SetSeatsOfClient( nId, _pSession->GetSessionInfo().GetAdmission()._Seats.at( *Secret ) );
            }
        }
        break;
    case CONTROL_REJOIN_REQUEST:
    {
        // The id is the peer's own claim. It has to lie above the host's id, belong to nobody
        // present and be backed by its secret. A refused rejoin keeps its connection, unlike a
        // refused join.
        const int nOldId = int( Message._nValue );
        if ( bAccepted )
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Repeated rejoin request ignored";
        else if ( bAcceptingRejoins && nOldId > HOST_CLIENT_ID && !_pSession->HasPeer( nOldId ) &&
                  !_pSession->IsBanned( CNetEndpoint::GetPeerAddress( pPeer ) ) && ProvesRejoin( nOldId, Data ) )
            AcceptRejoin( pPeer, nOldId );
        else
            SendControl( pPeer, CONTROL_REJOIN_REFUSED, 0 );
        break;
    }
    case CONTROL_TYPE_QUERY:
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Type request received.";
        SendControl( pPeer, CONTROL_TYPE_REPLY, std::uint32_t( _pSession->GetSessionType() ) );
        break;
    case CONTROL_GAME_INFO_QUERY:
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Gameinfo request received.";
        CSessionInfo& Info = _pSession->GetSessionInfo();
        // The answer is three packets in a fixed order: type, status, then the bare name without
        // header or terminator, cut at MAX_DISPLAY_NAME characters.
        SendControl( pPeer, CONTROL_TYPE_REPLY, std::uint32_t( _pSession->GetSessionType() ) );
        SendControl( pPeer, CONTROL_STATUS_REPLY, std::uint32_t( Info.GetStatus() ) );
        const CString& Name = Info.GetDisplayName();
        std::vector<std::uint8_t> Bytes;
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

bool CHostServer::ProvesAdmission( TPeerHandle pPeer, const std::vector<std::uint8_t>& Data,
                                    std::optional<TSeatSecret>& Secret )
{
    const TAdmission& Admission = _pSession->GetSessionInfo().GetAdmission();
    // An open game does not look at the rest of the request, so extra bytes in it do no harm to
    // the join.
    if ( Admission._Password.IsEmpty() && !Admission._bBySeat )
        return true;
    // HandleControl has already decoded these same bytes, so this cannot fail. The header's value
    // word gives the length of the seat secret; after the secret, the rest of the packet is the
    // password.
    TControlMessage Header;
    DecodeControlMessage( Data.data(), Data.size(), Header );
    const std::size_t nSecretSize = Header._nValue;
    // The order of the tests matters: the claimed length is limited to 0 or SEAT_SECRET_SIZE
    // first, then the packet is shown to hold it, and only then is the unsigned subtraction free
    // of wrapping below zero.
    if ( ( nSecretSize != 0 && nSecretSize != std::size_t( SEAT_SECRET_SIZE ) ) ||
         Data.size() < CONTROL_MESSAGE_SIZE + nSecretSize ||
         Data.size() - CONTROL_MESSAGE_SIZE - nSecretSize > std::size_t( MAX_JOIN_PASSWORD ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a malformed connection request";
        return false;
    }
    const std::uint8_t* pSecret = Data.data() + CONTROL_MESSAGE_SIZE;
    if ( !Admission._Password.IsEmpty() )
    {
        const std::uint32_t nAddress = CNetEndpoint::GetPeerAddress( pPeer );
        TPasswordTries& Tries = _PasswordTries[nAddress];
        const auto Now = std::chrono::steady_clock::now();
        // A try during the pause is turned away without looking at its password, so even the right
        // one fails here. It neither counts as a failure nor lengthens the wait.
        if ( Tries._nFailures > 0 && Now < Tries._Next )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a join from " << AddressToText( nAddress )
                                               << ": too soon after a wrong password";
            return false;
        }
        const std::string Given( reinterpret_cast<const char*>( pSecret + nSecretSize ),
                                 Data.size() - CONTROL_MESSAGE_SIZE - nSecretSize );
        if ( !SameSecretText( Given, ToUtf8( Admission._Password ) ) )
        {
            // The count before this failure sets the pause: 0 gives 0.5 seconds, 1 gives 1, 6
            // gives 32, and 7 gives 64, which is cut to 60. Limiting the shift to 10 keeps it from
            // overflowing after many failures.
            const double fPause = std::min( LONGEST_PASSWORD_PAUSE, FIRST_PASSWORD_PAUSE * double( 1 << std::min( Tries._nFailures, 10 ) ) );
            ++Tries._nFailures;
            Tries._Next = Now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>( fPause ) );
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a join from " << AddressToText( nAddress )
                                               << ": not the game's password";
            return false;
        }
        // The right password wipes the address's failures, even if the seat check below still
        // refuses the join. Tries refers to the erased entry and must not be used from here on.
        _PasswordTries.erase( nAddress );
    }
    if ( !Admission._bBySeat )
        return true;
    if ( nSecretSize != std::size_t( SEAT_SECRET_SIZE ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a join without a secret of the set-up";
        return false;
    }
    // Every known secret is compared, in constant time each.
    const TSeatSecret* pFound = nullptr;
    // The loop does not stop at a match, so its length does not tell which entry matched. pFound
    // points at the set-up's own key, not into the packet.
    for ( const auto& Entry : Admission._Seats )
        if ( sodium_memcmp( Entry.first.data(), pSecret, SEAT_SECRET_SIZE ) == 0 )
            pFound = &Entry.first;
    if ( !pFound )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a join whose secret is none of the set-up's";
        return false;
    }
    // A secret counts as held until HandleDisconnect erases it, so a machine that lost its line
    // can be refused until the host notices the loss.
    for ( const auto& [nId, Held] : _SecretOfClient )
        if ( Held == *pFound )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a join with the secret client " << nId << " holds";
            return false;
        }
    Secret = *pFound;
    return true;
}

bool CHostServer::SendSeatSecret( int nClientId, const TSeatSecret& Secret )
{
    // The result tells whether the message could be handed to the endpoint, not whether the client
    // received it.
    CBlob Payload( SEAT_SECRET_SIZE );
    Payload.Append( Secret.data(), SEAT_SECRET_SIZE );
    const bool bSent = _Endpoint.SendControlToClient( nClientId, CONTROL_SEAT_SECRET, Payload );
    _Endpoint.Flush();
    return bSent;
}

bool CHostServer::ProvesRejoin( int nOldId, const std::vector<std::uint8_t>& Data ) const
{
    // The secret follows the request's header as a second control message's
    // type word.
    TControlMessage Secret;
    // The request is two control messages long: type and old id, then the secret and a word that
    // is not used. The size test comes first because the pointer and the length after it both rely
    // on a whole first message.
    if ( Data.size() < std::size_t( 2 * CONTROL_MESSAGE_SIZE ) ||
         !DecodeControlMessage( Data.data() + CONTROL_MESSAGE_SIZE, Data.size() - CONTROL_MESSAGE_SIZE, Secret ) )
        return false;
    if ( !_pSession->IsPeerSecret( nOldId, Secret._nType ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a rejoin as client " << nOldId << ": not its secret";
        return false;
    }
    return true;
}

void CHostServer::HandleCommand( TPeerHandle pPeer, const std::vector<std::uint8_t>& Data )
{
    const int nId = CNetEndpoint::GetClientId( pPeer );
    // Both tests are needed: a kicked client keeps its id on the connection until it disconnects,
    // but KickClient has already removed it from the session, so its late commands end here.
    if ( nId == 0 || !_pSession->HasPeer( nId ) )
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
    // Address and port are taken from the connection, so whatever the packet held in these fields
    // is replaced.
    pOrder->SetRecipientAdress( CNetEndpoint::GetPeerAddress( pPeer ) );
    pOrder->SetRecipientPort( CNetEndpoint::GetPeerPort( pPeer ) );
    // A refused command leaves before the sender is counted as a participant, so it cannot earn
    // the take-over role.
    if ( !AdmitClientCommand( *pOrder, nId ) )
        return;
    // A client that takes part may take over hosting; the first one does.
    if ( _Participants.insert( nId ).second && _nDesignatedClient == 0 )
    {
        // Reached only on the client's first admitted command while nobody is designated. Later
        // participants are remembered in _Participants, where HandleDisconnect looks for a
        // successor.
        auto Client = _Clients.find( nId );
        if ( Client != _Clients.end() )
            DesignateTakeOverHost( nId, Client->second._nAddress );
    }
    if ( !pOrder->IsAsynchronous() )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "New Command to all";
    _ClientOrders.push_back( std::move( pOrder ) );
}

TOrderList& CHostServer::GetReceivedOrders()
{
    // Orders may have waited here while the session was renamed, so each is brought to the current
    // name before it is handed out.
    for ( std::unique_ptr<COrder>& pOrder : _OrderList )
        if ( pOrder->GetSessionName() != _pSession->GetName() )
            pOrder->SetSessionName( _pSession->GetName() );
    return _OrderList;
}

void CHostServer::KickClient( int nClientId )
{
    // The message is flushed before the client is removed and its connection ended. The _Clients
    // record stays until the disconnect event, where HandleDisconnect still needs it.
    BroadcastControl( CONTROL_KICKED, std::uint32_t( nClientId ) );
    _Endpoint.Flush();
    _pSession->RemovePeer( nClientId );
    // The client leaves by itself; one that does not is let go once the
    // message is out.
    _Endpoint.DisconnectLater( _Endpoint.FindClient( nClientId ) );
}

std::int64_t CHostServer::GetClientAddress( int nClientId )
{
    CClientAddress Record;
    // The 64-bit result keeps the failure value apart from every address: all bits set comes back
    // as 4294967295, not -1.
    return GetClientRecord( nClientId, Record ) ? std::int64_t( Record._nAddress ) : -1;
}

bool CHostServer::GetClientRecord( int nClientId, CClientAddress& Record ) const
{
    auto Found = _Clients.find( nClientId );
    if ( Found == _Clients.end() )
        return false;
    Record = Found->second;
    return true;
}

std::uint32_t CHostServer::GetAddress()
{
    return AddressFromText( GetLocalAddressText() );
}

void CHostServer::DesignateTakeOverHost( int nClientId, std::uint32_t nAddress )
{
    // The id travels as 16 bits, so an id of 65537 would arrive as 1.
    BroadcastControl( CONTROL_TAKEOVER_HOST, std::uint32_t( std::uint16_t( nClientId ) ) );
    _nDesignatedClient = nClientId;
    // Kept in the session so that AcceptClient and AcceptRejoin can announce the same choice again
    // to a newcomer.
    _pSession->SetTakeOverValue( nAddress );
    BroadcastControl( CONTROL_TAKEOVER_ADDRESS, nAddress );
    // The one to take over learns every client's secret, to know them when
    // they come back.
    CBlob Secrets;
    // Each pair is packed like a control message, with the id in the type word and the secret in
    // the value word. The broadcasts above go to all clients, but this list only to the designated
    // one.
    for ( const auto& [nId, nSecret] : _pSession->GetPeerSecrets() )
    {
        std::uint8_t Pair[CONTROL_MESSAGE_SIZE];
        EncodeControlMessage( std::uint32_t( nId ), nSecret, Pair );
        Secrets.Append( Pair, CONTROL_MESSAGE_SIZE );
    }
    if ( !_Endpoint.SendControlToClient( nClientId, CONTROL_PEER_SECRETS, Secrets ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}

std::uint32_t CHostServer::NewSecret()
{
    static std::random_device Device;
    std::uint32_t nSecret = 0;
    // Draws again on 0, so the result is never zero.
    while ( nSecret == 0 )
        nSecret = Device();
    return nSecret;
}

void CHostServer::AcceptClient( TPeerHandle pPeer )
{
    // A state the client cannot take is a join refused, before the client
    // counts as one.
    CBlob State = _pSession->WriteGameState();
    // The very blob measured here is the one sent below, so the limit holds for what the client
    // gets.
    if ( State.GetSize() > MAX_GAME_STATE_SIZE )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a client: the game state has " << State.GetSize() << " bytes";
        SendControl( pPeer, CONTROL_REJOIN_REFUSED, 0 );
        _Endpoint.DisconnectLater( pPeer );
        return;
    }
    const int nId = _pSession->NextCounter();
    SendControl( pPeer, CONTROL_CLIENT_ID, std::uint32_t( nId ) );
    // Read before AddPeer, so the list names those already present and not the newcomer.
    std::vector<int> Peers;
    _pSession->GetPeers( Peers );
    for ( int nPeer : Peers )
        SendControl( pPeer, CONTROL_PEER_ADDED, std::uint32_t( nPeer ) );
    const std::uint32_t nAddress = CNetEndpoint::GetPeerAddress( pPeer );
    _Clients[nId] = CClientAddress{ nAddress, CNetEndpoint::GetPeerPort( pPeer ), nId };
    _pSession->AddPeer( nId );
    CNetEndpoint::SetClientId( pPeer, nId );
    // The secret is sent to this client alone, and ProvesRejoin asks for it if the client returns.
    // It must be in the session before the designation below is repeated, because that call also
    // brings the designated client's list of secrets up to date.
    const std::uint32_t nSecret = NewSecret();
    _pSession->SetPeerSecret( nId, nSecret );
    SendControl( pPeer, CONTROL_REJOIN_SECRET, nSecret );
    BroadcastControl( CONTROL_PEER_ADDED, std::uint32_t( nId ) );
    // The newcomer learns who takes over; it becomes that machine itself
    // only once it takes part in the game.
    if ( _nDesignatedClient != 0 )
        DesignateTakeOverHost( _nDesignatedClient, _pSession->GetTakeOverValue() );
    SendControl( pPeer, CONTROL_TICK_RESET, std::uint32_t( _pSession->GetTick() ) );
    _Endpoint.Flush();
    // The state is addressed by client id, so it can go out only after SetClientId has marked the
    // connection.
    if ( !_Endpoint.SendControlToClient( nId, CONTROL_GAME_STATE, State ) )
    {
        // The client hears it and the others see it leave.
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: the game state could not be sent; client " << nId << " refused";
        SendControl( pPeer, CONTROL_REJOIN_REFUSED, 0 );
        KickClient( nId );
        return;
    }
    // Listeners hear of the client only once its state is on the way; the refusals above return
    // before this.
    _pSession->SetNewPeerIndex( nId );
    _pSession->NotifyListeners( NOTIFY_CLIENT_JOINED );
    _Endpoint.Flush();
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "New Client Connected";
}

void CHostServer::AcceptRejoin( TPeerHandle pPeer, int nOldId )
{
    // The client returns under its old number, and neither a new id nor a new secret is drawn. The
    // host's own id is left out of the list. No game state is sent here; that is left to
    // SendGameState.
    std::vector<int> Peers;
    _pSession->GetPeers( Peers );
    for ( int nPeer : Peers )
        if ( nPeer != _pSession->GetClientId() )
            SendControl( pPeer, CONTROL_PEER_ADDED, std::uint32_t( nPeer ) );
    const std::uint32_t nAddress = CNetEndpoint::GetPeerAddress( pPeer );
    _Clients[nOldId] = CClientAddress{ nAddress, CNetEndpoint::GetPeerPort( pPeer ), nOldId };
    _pSession->AddPeer( nOldId );
    CNetEndpoint::SetClientId( pPeer, nOldId );
    BroadcastControl( CONTROL_PEER_ADDED, std::uint32_t( nOldId ) );
    // A machine that comes back took part before the take-over.
    _Participants.insert( nOldId );
    // An existing choice is only repeated, which also tells the returning client. Otherwise the
    // first client back becomes the next host in line.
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
    if ( !_Endpoint.SendControlToClient( nClientId, CONTROL_GAME_STATE, _pSession->WriteGameState() ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}

void CHostServer::SendApplicationMessage( const CBlob& Message, int nClientId )
{
    if ( !_Endpoint.SendControlToClient( nClientId, CONTROL_APPLICATION, Message ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}
