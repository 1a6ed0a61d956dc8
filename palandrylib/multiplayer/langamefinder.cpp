/*
 * Searches the local network for hosts by connecting to every probe address on one port and asking
 * each host that accepts for its game information. Start builds the address list and opens the
 * endpoint, then Update is to be called repeatedly until it returns false. TakeReply puts together
 * each host's separate packets and adds a game when the last one is in. Stop ends the search but
 * keeps the games found; the next Start clears them.
 */
#include "multiplayer/langamefinder.h"

#include <arpa/inet.h>

#include <algorithm>
#include <set>

#include "foundation/log.h"
#include "network/session.h"
#include "network/wireformat.h"

namespace
{
// The /24 network of an address (network order) as its 254 hosts.
void AddNetwork( std::uint32_t nAddress, std::vector<std::uint32_t>& Out, std::set<std::uint32_t>& Seen )
{
    // Host order makes the mask cut off the last octet. A machine ending in .37 yields .1 to .254
    // of its network, itself included; .0 and .255, the network and broadcast addresses, are left
    // out.
    const std::uint32_t nPrefix = ntohl( nAddress ) & 0xFFFFFF00u;
    for ( std::uint32_t n = 1; n <= 254; ++n )
    {
        const std::uint32_t nHost = htonl( nPrefix | n );
        // Two interfaces or entries on the same network add each host once, in the order first
        // met.
        if ( Seen.insert( nHost ).second )
            Out.push_back( nHost );
    }
}
} // namespace

CLanGameFinder::CLanGameFinder() = default;

CLanGameFinder::~CLanGameFinder()
{
    Stop();
}

std::vector<std::uint32_t> CLanGameFinder::ProbeAddresses( const std::vector<CString>& ProbeList )
{
    std::vector<std::uint32_t> Addresses;
    std::set<std::uint32_t> Seen;
    // Only an empty list falls back to the machine's own networks, without loopback (127). A list
    // whose entries are all unusable gives no addresses.
    if ( ProbeList.empty() )
    {
        for ( std::uint32_t nAddress : GetInterfaceAddresses() )
            if ( ( ntohl( nAddress ) >> 24 ) != 127 )
                AddNetwork( nAddress, Addresses, Seen );
    }
    for ( const CString& Entry : ProbeList )
    {
        std::string Text( Entry.GetCharPtr() );
        bool bNetwork = false;
        const size_t nSlash = Text.find( '/' );
        if ( nSlash != std::string::npos )
        {
            // Of the network sizes only /24 is understood; an entry with another suffix is
            // skipped.
            if ( Text.substr( nSlash ) != "/24" )
                continue;
            bNetwork = true;
            Text.resize( nSlash );
        }
        in_addr Parsed{};
        // Takes numeric IPv4 only, so a host name is skipped too.
        if ( inet_pton( AF_INET, Text.c_str(), &Parsed ) != 1 )
            continue;
        if ( bNetwork )
            AddNetwork( Parsed.s_addr, Addresses, Seen );
        else if ( Seen.insert( Parsed.s_addr ).second )
            Addresses.push_back( Parsed.s_addr );
    }
    // The cut keeps the front, so earlier entries win over later ones.
    if ( int( Addresses.size() ) > MAX_PROBES )
        Addresses.resize( size_t( MAX_PROBES ) );
    return Addresses;
}

bool CLanGameFinder::Start( const std::vector<CString>& ProbeList, int nPort, double fSeconds )
{
    // Ends a running search first, so its endpoint and half-finished answers do not mix with the
    // new one.
    Stop();
    _Games.clear();
    _Answers.clear();
    _nPort = nPort;
    _Probes = ProbeAddresses( ProbeList );
    if ( _Probes.empty() || !CNetEndpoint::InitializeNetwork() )
        return false;
    _pEndpoint = std::make_unique<CNetEndpoint>();
    if ( !_pEndpoint->Open( int( _Probes.size() ), 0, 0 ) )
    {
        _pEndpoint.reset();
        return false;
    }
    for ( std::uint32_t nAddress : _Probes )
        _pEndpoint->Connect( nAddress, nPort );
    _pEndpoint->Flush();
    // The steady clock keeps the deadline right when the system time is changed.
    _End = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>( fSeconds ) );
    return true;
}

bool CLanGameFinder::Update()
{
    if ( !_pEndpoint )
        return false;
    TNetEvent Event;
    // What has arrived, without waiting; a flood ends at the bound and the
    // rest waits for the next frame.
    for ( int i = 0; i < 4096 && _pEndpoint->Service( Event, 0 ); ++i )
    {
        if ( Event._eKind == TNetEvent::CONNECT )
        {
            std::uint8_t Bytes[CONTROL_MESSAGE_SIZE];
            // The query can go out only once the connection stands, so it is sent from the connect
            // event.
            EncodeControlMessage( CONTROL_GAME_INFO_QUERY, 0, Bytes );
            _pEndpoint->Send( Event._pPeer, CHANNEL_CONTROL, Bytes, sizeof( Bytes ) );
            continue;
        }
        if ( Event._eKind != TNetEvent::RECEIVE || Event._nChannel != CHANNEL_CONTROL )
            continue;
        if ( TakeReply( CNetEndpoint::GetPeerAddress( Event._pPeer ), Event._Data ) )
            _pEndpoint->DisconnectLater( Event._pPeer );
    }
    _pEndpoint->Flush();
    // Every probed address must have finished, so a single silent one keeps the search going until
    // the deadline.
    const bool bAllAnswered =
        !_Probes.empty() && int( std::count_if( _Answers.begin(), _Answers.end(), []( const auto& Entry ) {
            return Entry.second._bDone;
        } ) ) == int( _Probes.size() );
    if ( std::chrono::steady_clock::now() >= _End || bAllAnswered )
    {
        Stop();
        return false;
    }
    return true;
}

bool CLanGameFinder::TakeReply( std::uint32_t nSender, const std::vector<std::uint8_t>& Packet )
{
    // Creates an empty answer at a sender's first packet.
    TAnswer& Answer = _Answers[nSender];
    if ( Answer._bDone )
        return false;
    // The host answers type, status, then the name, in this order on one
    // reliable channel: once the status is in, the next packet is the name
    // whatever its bytes.
    TControlMessage Message;
    if ( Answer._nStatus == 0 )
    {
        if ( !DecodeControlMessage( Packet.data(), Packet.size(), Message ) )
            return false;
        if ( Message._nType == CONTROL_TYPE_REPLY )
            Answer._nType = int( Message._nValue );
        else if ( Message._nType == CONTROL_STATUS_REPLY )
            Answer._nStatus = Message._nValue == 0 ? -1 : int( Message._nValue );
        return false;
    }
    CString Name;
    // Each byte becomes one character, up to the name limit; an empty packet gives an empty name.
    for ( size_t n = 0; n < Packet.size() && n < size_t( MAX_DISPLAY_NAME ); ++n )
        Name += CString( char16_t( Packet[n] ) );
    _Games.emplace_back( CString( "LobbySession" ), AddressToText( nSender ), _nPort, Name, nSender, Answer._nType,
                         SESSION_MODE_CLIENT, Answer._nStatus < 0 ? 0 : Answer._nStatus, CVersion() );
    Answer._bDone = true;
    return true;
}

void CLanGameFinder::Stop()
{
    // Makes repeated calls harmless: Start, Update and the destructor all call this, often with no
    // search running.
    if ( !_pEndpoint )
        return;
    _pEndpoint->DisconnectAll();
    // Sends the disconnects out before the endpoint is destroyed.
    _pEndpoint->Flush();
    _pEndpoint.reset();
    _Answers.clear();
}
