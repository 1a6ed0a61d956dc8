#pragma once

// A forwarding relay, as a NAT or a port forward is: datagrams that reach
// its address and port go on to the target from a port of the relay's own
// address (one per sender), and the target's answers go back to their
// sender. It runs on a thread of its own from construction to destruction.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

class CUdpRelay
{
public:
    CUdpRelay( const char* pAddress, int nPort, const char* pTarget, int nTargetPort )
        : _Own( MakeAddress( pAddress, nPort ) ), _Target( MakeAddress( pTarget, nTargetPort ) )
    {
        _nListen = Bound( _Own );
        if ( _nListen >= 0 )
            _Thread = std::thread( [ this ] { Run(); } );
    }
    ~CUdpRelay()
    {
        _bStop = true;
        if ( _Thread.joinable() )
            _Thread.join();
        for ( const CFlow& Flow : _Flows )
            close( Flow.nSocket );
        if ( _nListen >= 0 )
            close( _nListen );
    }
    CUdpRelay( const CUdpRelay& ) = delete;
    CUdpRelay& operator=( const CUdpRelay& ) = delete;

    bool IsOpen() const { return _nListen >= 0; }
    // Datagrams carried either way so far.
    int GetForwarded() const { return _nForwarded; }

private:
    struct CFlow
    {
        sockaddr_in Sender;
        int nSocket;
    };

    static sockaddr_in MakeAddress( const char* pAddress, int nPort )
    {
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_port = htons( std::uint16_t( nPort ) );
        inet_pton( AF_INET, pAddress, &Address.sin_addr );
        return Address;
    }
    static int Bound( const sockaddr_in& Address )
    {
        const int nSocket = socket( AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0 );
        if ( nSocket < 0 )
            return -1;
        if ( bind( nSocket, reinterpret_cast<const sockaddr*>( &Address ), sizeof( Address ) ) != 0 )
        {
            close( nSocket );
            return -1;
        }
        return nSocket;
    }
    void Run()
    {
        std::vector<unsigned char> Buffer( 65536 );
        while ( !_bStop )
        {
            std::vector<pollfd> Polled{ { _nListen, POLLIN, 0 } };
            for ( const CFlow& Flow : _Flows )
                Polled.push_back( { Flow.nSocket, POLLIN, 0 } );
            if ( poll( Polled.data(), Polled.size(), 5 ) <= 0 )
                continue;
            // From a sender: on to the target through the sender's flow.
            sockaddr_in From{};
            socklen_t nFromSize = sizeof( From );
            ssize_t nSize;
            while ( ( nSize = recvfrom( _nListen, Buffer.data(), Buffer.size(), 0, reinterpret_cast<sockaddr*>( &From ),
                                        &nFromSize ) ) >= 0 )
            {
                CFlow* pFlow = nullptr;
                for ( CFlow& Flow : _Flows )
                    if ( Flow.Sender.sin_addr.s_addr == From.sin_addr.s_addr && Flow.Sender.sin_port == From.sin_port )
                        pFlow = &Flow;
                if ( !pFlow )
                {
                    const int nSocket = Bound( MakeAddressOf( _Own ) );
                    if ( nSocket < 0 )
                        break;
                    _Flows.push_back( { From, nSocket } );
                    pFlow = &_Flows.back();
                }
                sendto( pFlow->nSocket, Buffer.data(), std::size_t( nSize ), 0,
                        reinterpret_cast<const sockaddr*>( &_Target ), sizeof( _Target ) );
                ++_nForwarded;
                nFromSize = sizeof( From );
            }
            // From the target: back to the flow's sender.
            for ( const CFlow& Flow : _Flows )
                while ( ( nSize = recv( Flow.nSocket, Buffer.data(), Buffer.size(), 0 ) ) >= 0 )
                {
                    sendto( _nListen, Buffer.data(), std::size_t( nSize ), 0,
                            reinterpret_cast<const sockaddr*>( &Flow.Sender ), sizeof( Flow.Sender ) );
                    ++_nForwarded;
                }
        }
    }
    // The relay's own address on a port the system chooses.
    static sockaddr_in MakeAddressOf( const sockaddr_in& Own )
    {
        sockaddr_in Address = Own;
        Address.sin_port = 0;
        return Address;
    }

    sockaddr_in _Own;
    sockaddr_in _Target;
    int _nListen = -1;
    std::vector<CFlow> _Flows;
    std::atomic<bool> _bStop{ false };
    std::atomic<int> _nForwarded{ 0 };
    std::thread _Thread;
};
