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
    if ( ( nAddress != 0 || HostName == CString( "localhost" ) ) && _Endpoint.Listen( nAddress, nPort, nMaxPeers, 0, 0 ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "META SERVER STARTED";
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
    const CBlob Data = WriteCommandToBlob( *pPosted );
    if ( pPosted->IsAsynchronous() )
    {
        MORVANE_ASSERT( pPosted->GetRecipientAdress() != MORVANE_HOST );
        // A reply to a client that has gone is not sent; a long one goes in
        // pieces.
        TPeerHandle pPeer = FindClientPeer( pPosted->GetRecipientAdress(), pPosted->GetRecipientPort() );
        if ( !pPeer )
            return;
        if ( Data.GetSize() > MAX_PIECED_COMMAND_SIZE )
        {
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a reply of " << Data.GetSize() << " bytes";
            return;
        }
        for ( const std::vector<std::uint8_t>& Packet : CommandPackets( Data ) )
            if ( !_Endpoint.Send( pPeer, CHANNEL_COMMANDS, Packet.data(), Packet.size() ) )
            {
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
                break;
            }
        return;
    }
    pPosted->SetSessionName( _pSession->GetName() );
    _OrderList.push_back( std::move( pPosted ) );
    _SendQueue.push_back( Data );
}

void CMetaServer::Update( bool )
{
    bool bClientLost = false;
    TNetEvent Event;
    for ( int nEvents = 0; _Endpoint.IsOpen() && nEvents < MAX_EVENTS_PER_UPDATE && _Endpoint.Service( Event, 0 ); ++nEvents )
    {
        TPeerHandle pPeer = Event._pPeer;
        const int nId = CNetEndpoint::GetClientId( pPeer );
        switch ( Event._eKind )
        {
        case TNetEvent::CONNECT:
            MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "CONNECTION DETECTED";
            break;
        case TNetEvent::DISCONNECT:
            if ( nId != 0 )
            {
                bClientLost = true;
                _pSession->RemovePeer( nId );
                auto Found = _Clients.find( nId );
                if ( Found != _Clients.end() )
                {
                    auto Peer = _PeersByAddress.find( AddressKey( Found->second._nAddress, Found->second._nPort ) );
                    if ( Peer != _PeersByAddress.end() && Peer->second == pPeer )
                        _PeersByAddress.erase( Peer );
                    CSession::TConnection Old;
                    _pSession->TakeLostConnection( nId, Old );
                    _pSession->AddLostConnection( nId, Found->second._nAddress, Found->second._nPort );
                    _Clients.erase( Found );
                    _Pieces.erase( nId );
                }
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Client Dissconnneced";
            }
            CNetEndpoint::SetClientId( pPeer, 0 );
            break;
        case TNetEvent::RECEIVE:
            if ( Event._nChannel == CHANNEL_CONTROL )
            {
                TControlMessage Message;
                if ( !DecodeControlMessage( Event._Data.data(), Event._Data.size(), Message ) )
                    break;
                if ( Message._nType == CONTROL_CONNECT_REQUEST && nId == 0 )
                {
                    if ( _pSession->IsBanned( CNetEndpoint::GetPeerAddress( pPeer ) ) )
                    {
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
                if ( Event._Data.empty() || Event._Data.size() > size_t( MAX_COMMAND_PACKET_SIZE ) )
                {
                    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a command packet of " << Event._Data.size() << " bytes";
                    break;
                }
                // A long command (a lobby game's stored copy) comes in pieces,
                // joined per client up to what a lobby takes.
                std::vector<std::uint8_t> Whole;
                if ( IsCommandPiece( Event._Data.data(), Event._Data.size() ) )
                {
                    auto Pieces = _Pieces.try_emplace( nId, std::size_t( MAX_LOBBY_PIECED_COMMAND_SIZE ) ).first;
                    if ( !Pieces->second.Add( Event._Data.data(), Event._Data.size(), Whole ) )
                        break;
                    _Pieces.erase( Pieces );
                }
                const std::vector<std::uint8_t>& Command = Whole.empty() ? Event._Data : Whole;
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "COMMAND RECEIVED";
                CBlob* pData = new CBlob( int( Command.size() ) );
                pData->Append( Command.data(), int( Command.size() ) );
                auto pPacket = std::make_unique<CCommandPacket>( pData, _pSession->GetName() );
                pPacket->SetSender( CNetEndpoint::GetPeerAddress( pPeer ), CNetEndpoint::GetPeerPort( pPeer ) );
                pPacket->SetSenderId( nId );
                _ReceivedMessages.push_back( std::move( pPacket ) );
            }
            break;
        default:
            break;
        }
    }
    if ( _Endpoint.HasFailed() )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Error while updating";
    if ( !_SendQueue.empty() )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Sending " << _SendQueue.size() << " commands";
    for ( const CBlob& Data : _SendQueue )
        _Endpoint.SendToClients( CHANNEL_COMMANDS, Data.GetData(), size_t( Data.GetSize() ) );
    _SendQueue.clear();
    _Endpoint.Flush();
    if ( bClientLost )
        _pSession->NotifyListeners( NOTIFY_CLIENTS_LOST );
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
    if ( TPeerHandle pPeer = _Endpoint.FindClient( nClientId ) )
        _Endpoint.DisconnectLater( pPeer );
}

std::int64_t CMetaServer::GetClientAddress( int nClientId )
{
    CClientAddress Record;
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
    _PeersByAddress[AddressKey( CNetEndpoint::GetPeerAddress( pPeer ), CNetEndpoint::GetPeerPort( pPeer ) )] = pPeer;
    _pSession->AddPeer( nId );
    CNetEndpoint::SetClientId( pPeer, nId );
    CBlob Version;
    try
    {
        CWriter Writer( new CMemoryFile( &Version, true, FILE_MODE_BINARY ) );
        Writer.WriteObject( KW_version, _pSession->GetVersion() );
    }
    catch ( const CFileException& )
    {
        OnAssertionFailed( "writing the version", __FILE__, __LINE__ );
    }
    SendApplicationMessage( Version, nId );
    SendControl( pPeer, CONTROL_VERSION_CHECK, 0 );
    _Endpoint.Flush();
    SendGameState( nId );
    _pSession->SetNewPeerIndex( nId );
    _pSession->NotifyListeners( NOTIFY_CLIENT_JOINED );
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
    if ( !_Endpoint.SendControlToClient( nClientId, CONTROL_APPLICATION, Message ) )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: Send failed.";
}
