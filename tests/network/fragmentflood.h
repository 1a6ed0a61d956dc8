#pragma once

// A hostile peer of the transport itself: it connects as any ENet peer does,
// from a loopback address of its own, and then sends the first piece of one
// long packet after another, each one byte, none ever finished. A receiver
// that sets aside each packet's announced size at its first piece holds
// that size for every piece sent. Shared by the tests and the benchmark that
// measures what such a flood takes of a server.

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

class TPieceFlooder
{
public:
    // An ENet host of one peer bound to the address (dotted text).
    explicit TPieceFlooder( const char* pFromAddress )
    {
        enet_initialize();
        ENetAddress From;
        enet_address_set_host_ip( &From, pFromAddress );
        From.port = 0;
        _pHost = enet_host_create( &From, 1, 2, 0, 0 );
    }
    ~TPieceFlooder()
    {
        if ( _pHost )
            enet_host_destroy( _pHost );
    }
    TPieceFlooder( const TPieceFlooder& ) = delete;
    TPieceFlooder& operator=( const TPieceFlooder& ) = delete;

    // Starts the connection (Service finishes it).
    bool Connect( const char* pToAddress, int nPort )
    {
        if ( !_pHost )
            return false;
        ENetAddress To;
        enet_address_set_host_ip( &To, pToAddress );
        To.port = std::uint16_t( nPort );
        _pPeer = enet_host_connect( _pHost, &To, 2, 0 );
        return _pPeer != nullptr;
    }
    bool IsConnected() const { return _pPeer && _pPeer->state == ENET_PEER_STATE_CONNECTED; }
    bool WasDropped() const { return _bDropped; }
    // Takes what came (the connection's handshake, acknowledgements, the
    // receiver's control messages, which it keeps).
    void Service()
    {
        ENetEvent Event;
        while ( _pHost && enet_host_service( _pHost, &Event, 0 ) > 0 )
        {
            if ( Event.type == ENET_EVENT_TYPE_RECEIVE )
            {
                _Received.emplace_back( Event.packet->data, Event.packet->data + Event.packet->dataLength );
                enet_packet_destroy( Event.packet );
            }
            else if ( Event.type == ENET_EVENT_TYPE_DISCONNECT )
                _bDropped = true;
        }
    }
    // A packet sent as ENet sends it.
    void Send( int nChannel, const void* pData, std::size_t nSize )
    {
        if ( !IsConnected() )
            return;
        enet_peer_send( _pPeer, enet_uint8( nChannel ), enet_packet_create( pData, nSize, ENET_PACKET_FLAG_RELIABLE ) );
        enet_host_flush( _pHost );
    }

    // The first pieces of nCount packets of nTotal bytes each, on the
    // channel, one byte each, numbered on from the last; as many to a
    // datagram as fit.
    void SendFirstPieces( int nCount, std::uint32_t nTotal, int nChannel = 0 )
    {
        if ( !IsConnected() )
            return;
        constexpr std::size_t DATAGRAM = 1200;
        constexpr std::uint32_t PIECE = 1024;
        std::vector<std::uint8_t> Datagram;
        auto Flush = [ & ] {
            if ( Datagram.size() <= 4 )
                return;
            ENetBuffer Buffer;
            Buffer.data = Datagram.data();
            Buffer.dataLength = Datagram.size();
            enet_socket_send( _pHost->socket, &_pPeer->address, &Buffer, 1 );
            _nDatagrams++;
            Datagram.clear();
        };
        for ( int i = 0; i < nCount; ++i )
        {
            if ( Datagram.empty() )
            {
                // The time sent lets the receiver acknowledge each piece
                // (without it, it takes the first of a datagram only).
                const enet_uint16 nHeader = ENET_HOST_TO_NET_16( enet_uint16(
                    _pPeer->outgoingPeerID | ( _pPeer->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT ) |
                    ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ) );
                const enet_uint16 nSent = ENET_HOST_TO_NET_16( enet_uint16( enet_time_get() & 0xFFFF ) );
                Datagram.resize( 4 );
                std::memcpy( Datagram.data(), &nHeader, 2 );
                std::memcpy( Datagram.data() + 2, &nSent, 2 );
            }
            const enet_uint16 nSequence = ++_Sequence[nChannel & 1];
            ENetProtocolSendFragment Piece{};
            Piece.header.command = enet_uint8( int( ENET_PROTOCOL_COMMAND_SEND_FRAGMENT ) | int( ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE ) );
            Piece.header.channelID = enet_uint8( nChannel );
            Piece.header.reliableSequenceNumber = ENET_HOST_TO_NET_16( nSequence );
            Piece.startSequenceNumber = ENET_HOST_TO_NET_16( nSequence );
            Piece.dataLength = ENET_HOST_TO_NET_16( 1 );
            Piece.fragmentCount = ENET_HOST_TO_NET_32( ( nTotal + PIECE - 1 ) / PIECE );
            Piece.fragmentNumber = ENET_HOST_TO_NET_32( 1 );
            Piece.totalLength = ENET_HOST_TO_NET_32( nTotal );
            Piece.fragmentOffset = ENET_HOST_TO_NET_32( PIECE );
            const auto* pBytes = reinterpret_cast<const std::uint8_t*>( &Piece );
            Datagram.insert( Datagram.end(), pBytes, pBytes + sizeof( Piece ) );
            Datagram.push_back( 0x5a );
            if ( Datagram.size() + sizeof( Piece ) + 1 > DATAGRAM )
                Flush();
        }
        Flush();
    }
    // Sets the next numbers on a channel after packets sent through ENet
    // itself (each took one).
    void SkipNumbers( int nChannel, int nCount ) { _Sequence[nChannel & 1] = enet_uint16( _Sequence[nChannel & 1] + nCount ); }

    int GetDatagramsSent() const { return _nDatagrams; }
    const std::vector<std::vector<std::uint8_t>>& GetReceived() const { return _Received; }
    ENetPeer* GetPeer() const { return _pPeer; }

private:
    ENetHost* _pHost = nullptr;
    ENetPeer* _pPeer = nullptr;
    bool _bDropped = false;
    enet_uint16 _Sequence[2] = { 0, 0 };
    int _nDatagrams = 0;
    std::vector<std::vector<std::uint8_t>> _Received;
};
