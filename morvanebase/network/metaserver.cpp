/*
 * Runs the server end of lobby connections over ENet. Update takes the endpoint's events and leads
 * a connection through its stages: a key offer gives it an entry in _Channels, a connect request
 * then gives it a client id in AcceptClient, and from then on its sealed packets are opened and
 * passed to ReceiveCommand, which puts whole commands in _ReceivedMessages. Outwards, PostOrder
 * sends a reply to its one client at once, but leaves a command for everyone in _SendQueue until
 * the next Update. The id on the peer, _Clients and _PeersByAddress are filled together on
 * admission and cleared on disconnect.
 */
#include "network/metaserver.h"

#include "foundation/file.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/writer.h"
#include "network/session.h"
#include "network/wireformat.h"

CMetaServer::CMetaServer( CSession* pSession, const CString& HostName, int nPort, int nMaxPeers )
    : CServer( pSession, nPort )
{
    std::uint32_t nAddress = 0;
    if ( HostName != CString( "localhost" ) )
        nAddress = ResolveHostName( HostName );
    // Address 0 stands for two cases, "localhost" and a name that did not resolve, so the name is
    // compared again to tell them apart. The packet limit includes the sealing overhead, so that a
    // command packet of the full plain size still fits once sealed.
    if ( ( nAddress != 0 || HostName == CString( "localhost" ) ) && _Endpoint.Listen( nAddress, nPort, nMaxPeers, 0, 0, MAX_SERVER_PACKET_SIZE + SEALED_PACKET_OVERHEAD ) )
    {
        // A connection holds little until it has logged in: its login is
        // one small packet.
        _Endpoint.SetHoldLimits( LOBBY_HOLD_PER_CONNECTION, DEFAULT_HOLD_PER_ADDRESS, [ this ]( int nId ) {
            // Groups as ( no filter, or the filter accepts ) ? larger : smaller, so an empty
            // std::function is not called. The member is read at each call, so a filter set after
            // construction takes effect too.
            return !_MayJoinPieces || _MayJoinPieces( nId ) ? LOBBY_HOLD_PER_CONNECTION : LOBBY_HOLD_BEFORE_LOGIN;
        } );
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "META SERVER STARTED";
    }
    else
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: could not listen on " << HostName << ":" << nPort;
}

CMetaServer::~CMetaServer() {}

void CMetaServer::SendControl( TPeerHandle pPeer, std::uint32_t nType, std::uint32_t nValue )
{
    std::uint8_t Bytes[CONTROL_MESSAGE_SIZE];
    EncodeControlMessage( nType, nValue, Bytes );
    if ( !_Endpoint.Send( pPeer, CHANNEL_CONTROL, Bytes, sizeof( Bytes ) ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}

void CMetaServer::PostOrder( COrder* pOrder )
{
    std::unique_ptr<COrder> pPosted( pOrder );
    pPosted->SetTickStamp( std::uint16_t( _pSession->GetTick() ) );
    if ( pPosted->IsAsynchronous() )
    {
        MORVANE_ASSERT( pPosted->GetRecipientAdress() != MORVANE_HOST );
        // A reply to a client that has gone is not even written; a long one
        // goes in pieces.
        TPeerHandle pPeer = FindClientPeer( pPosted->GetRecipientAdress(), pPosted->GetRecipientPort() );
        if ( !pPeer )
            return;
        const CBlob Data = WriteCommandToBlob( *pPosted );
        if ( Data.GetSize() > MAX_PIECED_COMMAND_SIZE )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a reply of " << Data.GetSize() << " bytes";
            return;
        }
        SendReply( pPeer, CommandPackets( Data ) );
        return;
    }
    pPosted->SetSessionName( _pSession->GetName() );
    // Written before the order moves to _OrderList: the clients get it as it was when posted,
    // whatever executing it here changes.
    _SendQueue.push_back( WriteCommandToBlob( *pPosted ) );
    _OrderList.push_back( std::move( pPosted ) );
}

void CMetaServer::Update( bool )
{
    bool bClientLost = false;
    TNetEvent Event;
    int nEvents = 0;
    // Service is tested last, so that no event is taken from the endpoint once the cap is reached;
    // what is left waits for the next update.
    for ( ; _Endpoint.IsOpen() && nEvents < MAX_EVENTS_PER_UPDATE && _Endpoint.Service( Event, 0 ); ++nEvents )
    {
        TPeerHandle pPeer = Event._pPeer;
        const int nId = CNetEndpoint::GetClientId( pPeer );
        switch ( Event._eKind )
        {
        case TNetEvent::CONNECT:
            // A slot the network reset quietly starts afresh.
            _Channels.erase( pPeer );
            _QueuedBytes.erase( pPeer );
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "CONNECTION DETECTED";
            break;
        case TNetEvent::DISCONNECT:
            _Channels.erase( pPeer );
            _QueuedBytes.erase( pPeer );
            if ( nId != 0 )
            {
                bClientLost = true;
                _pSession->RemovePeer( nId );
                auto Found = _Clients.find( nId );
                if ( Found != _Clients.end() )
                {
                    // The entry goes only if it still names this peer. A client that came back
                    // from the same address and port before this event was handled has already put
                    // its new peer there, and that entry must stay.
                    auto Peer = _PeersByAddress.find( AddressKey( Found->second._nAddress, Found->second._nPort ) );
                    if ( Peer != _PeersByAddress.end() && Peer->second == pPeer )
                        _PeersByAddress.erase( Peer );
                    _Clients.erase( Found );
                    // Half-joined commands go with the client, since no further piece can come
                    // under this id.
                    _Pieces.erase( nId );
                }
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Client Dissconnneced";
            }
            // ENet uses peer slots again. An id left here would make the next connection in the
            // slot look admitted, and its key offer and connect request would be ignored.
            CNetEndpoint::SetClientId( pPeer, 0 );
            break;
        case TNetEvent::RECEIVE:
            if ( Event._nChannel == CHANNEL_CONTROL )
            {
                TControlMessage Message;
                if ( !DecodeControlMessage( Event._Data.data(), Event._Data.size(), Message ) )
                    break;
                // Offer and request count only before admission; an admitted peer that repeats
                // them gets no answer. A type query is answered at either stage, without a key
                // exchange.
                if ( Message._nType == CONTROL_KEY_OFFER && nId == 0 )
                    AnswerKeyOffer( pPeer, Event._Data );
                else if ( Message._nType == CONTROL_CONNECT_REQUEST && nId == 0 )
                {
                    if ( !_Channels.count( pPeer ) )
                    {
                        MORVANE_LOG( LOG_MESSAGING_DEBUG )
                            << "Refused " << AddressToText( CNetEndpoint::GetPeerAddress( pPeer ) ) << ":"
                            << CNetEndpoint::GetPeerPort( pPeer ) << ": it asked for admission without a key exchange";
                        _Endpoint.DisconnectLater( pPeer );
                    }
                    else if ( _pSession->IsBanned( CNetEndpoint::GetPeerAddress( pPeer ) ) )
                    {
                        // The ban goes by address alone, whatever the port. The message is queued
                        // before the disconnect is asked for, so that the client can learn the
                        // reason.
                        SendControl( pPeer, CONTROL_BANNED, 0 );
                        _Endpoint.DisconnectLater( pPeer );
                    }
                    else
                        AcceptClient( pPeer );
                }
                else if ( Message._nType == CONTROL_TYPE_QUERY )
                    SendControl( pPeer, CONTROL_TYPE_REPLY, std::uint32_t( _pSession->GetSessionType() ) );
            }
            else if ( Event._nChannel == CHANNEL_COMMANDS )
            {
                if ( nId == 0 )
                {
                    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command from a peer that is not logged in";
                    break;
                }
                // Every packet is sealed with the connection's keys; one that
                // is not is an attack on the connection, which ends.
                auto Channel = _Channels.find( pPeer );
                std::vector<std::uint8_t> Opened;
                if ( Channel == _Channels.end() ||
                     !Channel->second.Open( Event._Data.data(), Event._Data.size(), Opened ) )
                {
                    MORVANE_LOG( LOG_MESSAGING_DEBUG )
                        << "Dropped a connection of " << AddressToText( CNetEndpoint::GetPeerAddress( pPeer ) ) << ":"
                        << CNetEndpoint::GetPeerPort( pPeer ) << ": a command failed its check";
                    // The records are left alone here: the DISCONNECT case clears them, and it
                    // needs the id that is still on the peer.
                    _Endpoint.DisconnectLater( pPeer );
                    break;
                }
                ReceiveCommand( nId, CNetEndpoint::GetPeerAddress( pPeer ), CNetEndpoint::GetPeerPort( pPeer ), Opened );
            }
            break;
        default:
            break;
        }
    }
    if ( _Endpoint.HasFailed() )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Error while updating";
    // What the events queued went out with the last service, unless the
    // events ran out first; only that, and what is sent to everyone now,
    // needs a flush of its own (a flush walks every peer of the host).
    if ( nEvents >= MAX_EVENTS_PER_UPDATE )
        _Endpoint.Flush();
    if ( !_SendQueue.empty() )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Sending " << _SendQueue.size() << " commands";
        // The queue holds plain bytes, which are sealed anew for each peer because each connection
        // has its own keys. With the commands in the outer loop, each peer gets them in the order
        // they were posted. The checks pass over an entry whose connection is already down.
        for ( const CBlob& Data : _SendQueue )
            for ( const auto& [ nKey, pPeer ] : _PeersByAddress )
                if ( _Endpoint.IsConnected( pPeer ) && CNetEndpoint::GetClientId( pPeer ) != 0 )
                    SendSealed( pPeer, Data.GetData(), size_t( Data.GetSize() ) );
        _SendQueue.clear();
        _Endpoint.Flush();
    }
    // Told once and last: three clients lost in one update give one call, made when their records
    // are gone and the loops over events and peers have ended, so a listener may post commands.
    if ( bClientLost )
        _pSession->NotifyListeners( NOTIFY_CLIENTS_LOST );
}

void CMetaServer::ReceiveCommand( int nId, std::uint32_t nAddress, std::uint16_t nPort,
                                  const std::vector<std::uint8_t>& Data )
{
    // This limit is for a single packet; a joined command is bounded by the limit given to its
    // CCommandPieces below.
    if ( Data.empty() || Data.size() > size_t( MAX_COMMAND_PACKET_SIZE ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command packet of " << Data.size() << " bytes";
        return;
    }
    // A long command (a lobby game's stored copy) comes in pieces,
    // joined per client up to what a lobby takes.
    std::vector<std::uint8_t> Whole;
    if ( IsCommandPiece( Data.data(), Data.size() ) )
    {
        if ( _MayJoinPieces && !_MayJoinPieces( nId ) )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a piece of a client that is not logged in";
            // The filter is asked again for each piece, so a client may have been allowed earlier;
            // what it had gathered until then is freed here.
            _Pieces.erase( nId );
            return;
        }
        // The first piece creates the client's joiner with its size limit; later pieces find the
        // same one, as try_emplace leaves an existing entry alone.
        auto Pieces = _Pieces.try_emplace( nId, std::size_t( MAX_LOBBY_PIECED_COMMAND_SIZE ) ).first;
        if ( !Pieces->second.Add( Data.data(), Data.size(), Whole ) )
            return;
        // Erased once the command is whole, so that the client's next long command starts with an
        // empty joiner.
        _Pieces.erase( Pieces );
    }
    // Refers to one of the two vectors without a copy. Whole is still empty when the command came
    // in a single packet.
    const std::vector<std::uint8_t>& Command = Whole.empty() ? Data : Whole;
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "COMMAND RECEIVED";
    CBlob* pData = new CBlob( int( Command.size() ) );
    pData->Append( Command.data(), int( Command.size() ) );
    auto pPacket = std::make_unique<CCommandPacket>( pData, _pSession->GetName() );
    // Address, port and id are those of the connection, not something read from the command's
    // content.
    pPacket->SetSender( nAddress, nPort );
    pPacket->SetSenderId( nId );
    _ReceivedMessages.push_back( std::move( pPacket ) );
}

std::size_t CMetaServer::GetHeldPieceBytes() const
{
    std::size_t nBytes = 0;
    for ( const auto& Entry : _Pieces )
        nBytes += Entry.second.GetSize();
    return nBytes;
}

void CMetaServer::PostOrderTo( COrder& Order, const std::vector<std::pair<std::uint32_t, std::uint16_t>>& Recipients )
{
    // Unlike in PostOrder, the order stays with the caller and is not executed here; only its tick
    // stamp changes.
    Order.SetTickStamp( std::uint16_t( _pSession->GetTick() ) );
    MORVANE_ASSERT( Order.IsAsynchronous() );
    const CBlob Data = WriteCommandToBlob( Order );
    if ( Data.GetSize() > MAX_PIECED_COMMAND_SIZE )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a reply of " << Data.GetSize() << " bytes";
        return;
    }
    const std::vector<std::vector<std::uint8_t>> Packets = CommandPackets( Data );
    // An address listed twice gets the command twice.
    for ( const auto& [ nAddress, nPort ] : Recipients )
        if ( TPeerHandle pPeer = FindClientPeer( nAddress, nPort ) )
            SendReply( pPeer, Packets );
}

void CMetaServer::SendReply( TPeerHandle pPeer, const std::vector<std::vector<std::uint8_t>>& Packets )
{
    // A client that does not take its replies gets no more: its
    // connection goes, and what waited for it with it.
    const auto Now = std::chrono::steady_clock::now();
    // A peer without a record gets a zeroed one here. Its time point is the clock's epoch, which
    // the next condition takes as "not counted yet", so the first reply to a peer counts the real
    // queue.
    CQueuedBytes& Queued = _QueuedBytes[ pPeer ];
    if ( Queued.Counted.time_since_epoch().count() == 0 ||
         std::chrono::duration<double>( Now - Queued.Counted ).count() >= QUEUE_COUNT_SECONDS )
        Queued = CQueuedBytes{ _Endpoint.GetQueuedBytes( pPeer ), Now };
    // Tested before this reply is added, so one reply may pass the limit and the next pays for it.
    // With the default of 8388608 bytes, a count of 8388000 lets a reply of 1000 through; the
    // count is then above 8389000, and another reply before the next recount drops the client.
    if ( Queued.nBytes > _nMaxQueuedBytes )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped " << AddressToText( CNetEndpoint::GetPeerAddress( pPeer ) ) << ":"
                                      << CNetEndpoint::GetPeerPort( pPeer ) << ": it leaves its replies unread"
                                      << std::endl;
        _Endpoint.DisconnectGracefully( pPeer );
        // Queued refers into this map and is invalid after the erase, so the method must return
        // without using it again.
        _QueuedBytes.erase( pPeer );
        return;
    }
    for ( const std::vector<std::uint8_t>& Packet : Packets )
    {
        if ( !SendSealed( pPeer, Packet.data(), Packet.size() ) )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
            break;
        }
        // Adds the sealed size, since that is what was queued. Without this, a burst of replies
        // between two counts would not show in the limit.
        Queued.nBytes += Packet.size() + SEALED_PACKET_OVERHEAD;
    }
}

bool CMetaServer::SendSealed( TPeerHandle pPeer, const std::uint8_t* pData, std::size_t nSize )
{
    auto Channel = _Channels.find( pPeer );
    std::vector<std::uint8_t> Sealed;
    // False stands for a peer without keys, a failed sealing or a failed send; the callers cannot
    // tell which.
    if ( Channel == _Channels.end() || !Channel->second.Seal( pData, nSize, Sealed ) )
        return false;
    return _Endpoint.Send( pPeer, CHANNEL_COMMANDS, Sealed.data(), Sealed.size() );
}

void CMetaServer::AnswerKeyOffer( TPeerHandle pPeer, const std::vector<std::uint8_t>& Offer )
{
    // One exchange per connection.
    std::vector<std::uint8_t> Reply;
    CSecureChannel Channel;
    // Offer must hold at least CONTROL_MESSAGE_SIZE bytes, or the unsigned subtraction wraps;
    // Update calls this only after DecodeControlMessage accepted the same bytes. A second offer
    // ends the connection as a malformed one does, so keys in use are not replaced.
    if ( _Channels.count( pPeer ) ||
         !CSecureChannel::Answer( _Identity, Offer.data() + CONTROL_MESSAGE_SIZE, Offer.size() - CONTROL_MESSAGE_SIZE,
                                  Reply, Channel ) )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused " << AddressToText( CNetEndpoint::GetPeerAddress( pPeer ) )
                                           << ":" << CNetEndpoint::GetPeerPort( pPeer ) << ": a malformed key exchange";
        _Endpoint.DisconnectLater( pPeer );
        return;
    }
    // This entry is what Update looks for when the peer asks for admission.
    _Channels.emplace( pPeer, std::move( Channel ) );
    // The value field of the header carries the length of the reply that follows it.
    CBlob Message = MakeControlMessage( CONTROL_KEY_REPLY, std::uint32_t( Reply.size() ) );
    Message.Append( Reply.data(), int( Reply.size() ) );
    if ( !_Endpoint.Send( pPeer, CHANNEL_CONTROL, Message.GetData(), size_t( Message.GetSize() ) ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}

TPeerHandle CMetaServer::FindClientPeer( std::uint32_t nAddress, std::uint16_t nPort ) const
{
    auto Found = _PeersByAddress.find( AddressKey( nAddress, nPort ) );
    if ( Found == _PeersByAddress.end() )
        return nullptr;
    // A slot that ENet gave to another connection since is not this client.
    TPeerHandle pPeer = Found->second;
    if ( !_Endpoint.IsConnected( pPeer ) || CNetEndpoint::GetClientId( pPeer ) == 0 ||
         CNetEndpoint::GetPeerAddress( pPeer ) != nAddress || CNetEndpoint::GetPeerPort( pPeer ) != nPort )
        return nullptr;
    return pPeer;
}

void CMetaServer::KickClient( int nClientId )
{
    // Only asks for the disconnect; the client keeps its id and records until Update handles the
    // event.
    if ( TPeerHandle pPeer = _Endpoint.FindClient( nClientId ) )
        _Endpoint.DisconnectLater( pPeer );
}

std::int64_t CMetaServer::GetClientAddress( int nClientId )
{
    CClientAddress Record;
    // The wider type keeps -1 apart from every address: 0xFFFFFFFF is returned as 4294967295.
    return GetClientRecord( nClientId, Record ) ? std::int64_t( Record._nAddress ) : -1;
}

bool CMetaServer::GetClientRecord( int nClientId, CClientAddress& Record ) const
{
    auto Found = _Clients.find( nClientId );
    if ( Found == _Clients.end() )
        return false;
    Record = Found->second;
    return true;
}

void CMetaServer::AcceptClient( TPeerHandle pPeer )
{
    const int nId = _pSession->NextCounter();
    SendControl( pPeer, CONTROL_CLIENT_ID, std::uint32_t( nId ) );
    _Clients[nId] = CClientAddress{ CNetEndpoint::GetPeerAddress( pPeer ), CNetEndpoint::GetPeerPort( pPeer ), nId };
    // The key holds the port in its low 16 bits: address value 1 and port 5000 give 65536 + 5000 =
    // 70536, so clients that share an address stay apart. An older entry under the same key is
    // replaced, which the DISCONNECT case allows for.
    _PeersByAddress[AddressKey( CNetEndpoint::GetPeerAddress( pPeer ), CNetEndpoint::GetPeerPort( pPeer ) )] = pPeer;
    _pSession->AddPeer( nId );
    // Must come before the messages below, which reach the peer by this id.
    CNetEndpoint::SetClientId( pPeer, nId );
    // A lobby sends each client a stream of small replies and chat lines;
    // a client slow to acknowledge for a moment must not throttle its
    // stream to a datagram per round trip.
    _Endpoint.KeepFullWindow( pPeer );
    // A lobby holds thousands of quiet connections, each of whose clients
    // pings it twice a second anyway; the server's own pings to each would
    // double that traffic. It pings a client that has fallen silent.
    _Endpoint.SetPingInterval( pPeer, LOBBY_PING_INTERVAL_MS );
    _Endpoint.LimitSilence( pPeer, PEER_SILENCE_LIMIT_MS );
    CBlob Version;
    try
    {
        // The writer lives only inside the try block, so it is gone before Version is sent.
        CWriter Writer( new CMemoryFile( &Version, true, FILE_MODE_BINARY ) );
        Writer.WriteObject( KW_version, _pSession->GetVersion() );
    }
    catch ( const CFileException& )
    {
        OnAssertionFailed( "writing the version", __FILE__, __LINE__ );
    }
    SendApplicationMessage( Version, nId );
    SendControl( pPeer, CONTROL_VERSION_CHECK, 0 );
    // Sends the id, the version and the check on their way before the game state is written and
    // the listeners run, so the client does not wait for either.
    _Endpoint.Flush();
    SendGameState( nId );
    // Set before the notification, which does not itself say who joined.
    _pSession->SetNewPeerIndex( nId );
    _pSession->NotifyListeners( NOTIFY_CLIENT_JOINED );
    // Pushes out the game state and any replies the listeners sent; commands they posted for
    // everyone wait in _SendQueue for Update.
    _Endpoint.Flush();
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "New Client Connected";
}

void CMetaServer::SendGameState( int nClientId )
{
    // The state is written only for a client that is there to take it.
    if ( !_Endpoint.FindClient( nClientId ) )
        return;
    if ( !_Endpoint.SendControlToClient( nClientId, CONTROL_GAME_STATE, _pSession->WriteGameState() ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}

void CMetaServer::SendApplicationMessage( const CBlob& Message, int nClientId )
{
    // A failure is only logged; the caller is not told.
    if ( !_Endpoint.SendControlToClient( nClientId, CONTROL_APPLICATION, Message ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}
