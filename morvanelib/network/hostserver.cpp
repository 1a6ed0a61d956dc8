#include "network/hostserver.h"

#include "foundation/log.h"
#include "network/session.h"
#include "network/wireformat.h"

#include <random>

CHostServer::CHostServer( CSession* pSession, const CString& HostName, int nPort, int nMaxPeers, int nIncoming,
                          int nOutgoing )
    : CServer( pSession, nPort )
{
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

void CHostServer::PostOrder( COrder* pOrder )
{
    std::unique_ptr<COrder> pPosted( pOrder );
    pPosted->SetTickStamp( std::uint16_t( _pSession->GetTick() ) );
    if ( pPosted->GetSenderId() == NO_CLIENT_ID )
        pPosted->SetSenderId( _pSession->GetClientId() );
    pPosted->SetSessionName( _pSession->GetName() );
    _SendQueue.push_back( WriteCommandToBlob( *pPosted ) );
    _HeldOrders.push_back( std::move( pPosted ) );
}

void CHostServer::Update( bool bAcceptingRejoins )
{
    bool bClientLost = false;
    if ( _Endpoint.IsOpen() )
    {
        TNetEvent Event;
        for ( int nEvents = 0; nEvents < MAX_EVENTS_PER_UPDATE && _Endpoint.Service( Event, 0 ); ++nEvents )
        {
            switch ( Event._eKind )
            {
            case TNetEvent::CONNECT:
                MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "CONNECTION DETECTED";
                break;
            case TNetEvent::DISCONNECT:
                if ( CNetEndpoint::GetClientId( Event._pPeer ) != 0 )
                {
                    HandleDisconnect( Event._pPeer );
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
    for ( const CBlob& Data : _SendQueue )
        _Endpoint.SendToClients( CHANNEL_COMMANDS, Data.GetData(), size_t( Data.GetSize() ) );
    _SendQueue.clear();
    for ( std::unique_ptr<COrder>& pOrder : _HeldOrders )
        _OrderList.push_back( std::move( pOrder ) );
    _HeldOrders.clear();
    for ( std::unique_ptr<COrder>& pOrder : _ClientOrders )
    {
        if ( !pOrder->IsAsynchronous() )
        {
            const CBlob Data = WriteCommandToBlob( *pOrder );
            _Endpoint.SendToClients( CHANNEL_COMMANDS, Data.GetData(), size_t( Data.GetSize() ) );
        }
        _OrderList.push_back( std::move( pOrder ) );
    }
    _ClientOrders.clear();
    _Endpoint.Flush();

    if ( !bAcceptingRejoins )
    {
        if ( _nUpdateCounter == _nTickPeriod )
            BroadcastControl( CONTROL_TICK, std::uint32_t( _pSession->GetTick() ) );
        _pSession->SetTick( _pSession->GetTick() + 1 );
    }
    _nUpdateCounter = _nUpdateCounter == _nTickPeriod ? 0 : _nUpdateCounter + 1;
    if ( bClientLost )
        _pSession->NotifyListeners( NOTIFY_CLIENTS_LOST );
}

void CHostServer::HandleDisconnect( TPeerHandle pPeer )
{
    const int nId = CNetEndpoint::GetClientId( pPeer );
    const int nNext = _pSession->RemovePeer( nId );
    auto Found = _Clients.find( nId );
    if ( Found == _Clients.end() )
        return;
    CSession::TConnection Old;
    _pSession->TakeLostConnection( nId, Old );
    _pSession->AddLostConnection( nId, Found->second._nAddress, Found->second._nPort );
    (void)nNext;
    _Participants.erase( nId );
    _Clients.erase( Found );
    if ( nId == _nDesignatedClient )
    {
        // The next participant still here, in the order they joined.
        _nDesignatedClient = 0;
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
            AcceptClient( pPeer );
        }
        break;
    case CONTROL_REJOIN_REQUEST:
    {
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

bool CHostServer::ProvesRejoin( int nOldId, const std::vector<std::uint8_t>& Data ) const
{
    // The secret follows the request's header as a second control message's
    // type word.
    TControlMessage Secret;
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
    pOrder->SetRecipientAdress( CNetEndpoint::GetPeerAddress( pPeer ) );
    pOrder->SetRecipientPort( CNetEndpoint::GetPeerPort( pPeer ) );
    if ( !AdmitClientCommand( *pOrder, nId ) )
        return;
    // A client that takes part may take over hosting; the first one does.
    if ( _Participants.insert( nId ).second && _nDesignatedClient == 0 )
    {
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
    for ( std::unique_ptr<COrder>& pOrder : _OrderList )
        if ( pOrder->GetSessionName() != _pSession->GetName() )
            pOrder->SetSessionName( _pSession->GetName() );
    return _OrderList;
}

void CHostServer::KickClient( int nClientId )
{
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
    BroadcastControl( CONTROL_TAKEOVER_HOST, std::uint32_t( std::uint16_t( nClientId ) ) );
    _nDesignatedClient = nClientId;
    _pSession->SetTakeOverValue( nAddress );
    BroadcastControl( CONTROL_TAKEOVER_ADDRESS, nAddress );
    // The one to take over learns every client's secret, to know them when
    // they come back.
    CBlob Secrets;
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
    while ( nSecret == 0 )
        nSecret = Device();
    return nSecret;
}

void CHostServer::AcceptClient( TPeerHandle pPeer )
{
    // A state the client cannot take is a join refused, before the client
    // counts as one.
    CBlob State = _pSession->WriteGameState();
    if ( State.GetSize() > MAX_GAME_STATE_SIZE )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Refused a client: the game state has " << State.GetSize() << " bytes";
        SendControl( pPeer, CONTROL_REJOIN_REFUSED, 0 );
        _Endpoint.DisconnectLater( pPeer );
        return;
    }
    const int nId = _pSession->NextCounter();
    SendControl( pPeer, CONTROL_CLIENT_ID, std::uint32_t( nId ) );
    std::vector<int> Peers;
    _pSession->GetPeers( Peers );
    for ( int nPeer : Peers )
        SendControl( pPeer, CONTROL_PEER_ADDED, std::uint32_t( nPeer ) );
    const std::uint32_t nAddress = CNetEndpoint::GetPeerAddress( pPeer );
    _Clients[nId] = CClientAddress{ nAddress, CNetEndpoint::GetPeerPort( pPeer ), nId };
    _pSession->AddPeer( nId );
    CNetEndpoint::SetClientId( pPeer, nId );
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
    if ( !_Endpoint.SendControlToClient( nId, CONTROL_GAME_STATE, State ) )
    {
        // The client hears it and the others see it leave.
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "ENET: the game state could not be sent; client " << nId << " refused";
        SendControl( pPeer, CONTROL_REJOIN_REFUSED, 0 );
        KickClient( nId );
        return;
    }
    _pSession->SetNewPeerIndex( nId );
    _pSession->NotifyListeners( NOTIFY_CLIENT_JOINED );
    _Endpoint.Flush();
    MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "New Client Connected";
}

void CHostServer::AcceptRejoin( TPeerHandle pPeer, int nOldId )
{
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
