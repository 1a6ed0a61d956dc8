#pragma once

// A peer that speaks the game network's wire format by hand, as a hostile
// machine would: it sends whatever bytes a test gives it and records what
// it receives. The tests pump the sessions under attack themselves, so the
// peer never waits on its own; every wait takes a pump to call.

#include "network/netendpoint.h"
#include "network/wireformat.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class TRawPeer
{
public:
    // A peer that sends from the loopback address given: a test puts an
    // attacker at an address of its own, apart from the honest machines.
    explicit TRawPeer( const char* pFrom = "127.0.0.1" ) { _Endpoint.Open( 1, 0, 0, AddressFromText( CString( pFrom ) ) ); }

    // Starts a connection to the port on 127.0.0.1 and waits for ENet's
    // handshake while pumping.
    bool Connect( int nPort, const std::function<void()>& Pump, double fSeconds = 3.0 )
    {
        _pPeer = _Endpoint.Connect( AddressFromText( CString( "127.0.0.1" ) ), nPort );
        return _pPeer && Wait( Pump, [this] { return _bConnected; }, fSeconds );
    }

    // Connects and asks for admission; true once the host gave a client id.
    bool Join( int nPort, const std::function<void()>& Pump )
    {
        if ( !Connect( nPort, Pump ) )
            return false;
        SendControl( CONTROL_CONNECT_REQUEST, 0 );
        return Wait( Pump, [this] { return _nClientId != 0; } );
    }

    void SendControl( std::uint32_t nType, std::uint32_t nValue )
    {
        std::uint8_t Bytes[CONTROL_MESSAGE_SIZE];
        EncodeControlMessage( nType, nValue, Bytes );
        Send( CHANNEL_CONTROL, Bytes, sizeof( Bytes ) );
    }
    void Send( int nChannel, const void* pData, std::size_t nSize )
    {
        _Endpoint.Send( _pPeer, nChannel, pData, nSize );
        _Endpoint.Flush();
    }
    void SendCommand( const CBlob& Data ) { Send( CHANNEL_COMMANDS, Data.GetData(), std::size_t( Data.GetSize() ) ); }

    // Takes what has arrived.
    void Service()
    {
        TNetEvent Event;
        while ( _Endpoint.Service( Event, 0 ) )
        {
            if ( Event._pPeer != _pPeer )
                continue;
            if ( Event._eKind == TNetEvent::CONNECT )
                _bConnected = true;
            else if ( Event._eKind == TNetEvent::DISCONNECT )
            {
                _bConnected = false;
                _bDropped = true;
            }
            else if ( Event._eKind == TNetEvent::RECEIVE && Event._nChannel == CHANNEL_CONTROL )
            {
                TControlMessage Message;
                if ( DecodeControlMessage( Event._Data.data(), Event._Data.size(), Message ) )
                {
                    _Controls.push_back( Message );
                    _ControlPackets.push_back( Event._Data );
                    if ( Message._nType == CONTROL_CLIENT_ID )
                        _nClientId = int( Message._nValue );
                    if ( Message._nType == CONTROL_TAKEOVER_HOST )
                        _nDesignated = int( Message._nValue );
                }
            }
            else if ( Event._eKind == TNetEvent::RECEIVE && Event._nChannel == CHANNEL_COMMANDS )
                _Commands.push_back( Event._Data );
        }
    }

    // Pumps and services until the condition holds or the time is up.
    bool Wait( const std::function<void()>& Pump, const std::function<bool()>& Done, double fSeconds = 3.0 )
    {
        const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>( fSeconds );
        while ( std::chrono::steady_clock::now() < End )
        {
            Pump();
            Service();
            if ( Done() )
                return true;
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
        return false;
    }

    bool HasControl( std::uint32_t nType ) const
    {
        for ( const TControlMessage& Message : _Controls )
            if ( Message._nType == nType )
                return true;
        return false;
    }

    CNetEndpoint _Endpoint;
    TPeerHandle _pPeer = nullptr;
    bool _bConnected = false;
    bool _bDropped = false;
    int _nClientId = 0;
    int _nDesignated = 0;
    std::vector<TControlMessage> _Controls;
    // The same, whole, with what follows their headers.
    std::vector<std::vector<std::uint8_t>> _ControlPackets;
    std::vector<std::vector<std::uint8_t>> _Commands;
};

// The bytes with every occurrence of one text replaced by another of the
// same length; names travel as UTF-16 text inside the binary encoding.
inline CBlob ReplacedIn( const CBlob& Data, const std::string& From, const std::string& To )
{
    auto Wide = []( const std::string& Text ) {
        std::string Bytes;
        for ( char c : Text )
            Bytes += std::string{ c, '\0' };
        return Bytes;
    };
    const std::string WideFrom = Wide( From ), WideTo = Wide( To );
    std::string Bytes( reinterpret_cast<const char*>( Data.GetData() ), std::size_t( Data.GetSize() ) );
    for ( std::size_t nAt = Bytes.find( WideFrom ); nAt != std::string::npos; nAt = Bytes.find( WideFrom, nAt + WideTo.size() ) )
        Bytes.replace( nAt, WideFrom.size(), WideTo );
    CBlob Out;
    Out.Append( Bytes.data(), int( Bytes.size() ) );
    return Out;
}
