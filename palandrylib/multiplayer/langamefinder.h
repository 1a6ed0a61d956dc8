#ifndef PALANDRY_MULTIPLAYER_LANGAMEFINDER_H
#define PALANDRY_MULTIPLAYER_LANGAMEFINDER_H

// CLanGameFinder: looks for the games that hosts on the local network
// offer, without ever holding up a frame. Start opens one connection to the
// game port of every probe address; each Update (once per frame) takes what
// has arrived without waiting, asks every host that answered for its game
// (type, status, display name) and collects the answers. The search ends
// when the time given to it has passed.
//
// Only the probe addresses are asked: a list of single addresses and /24
// networks ("192.168.1.0/24"). By default they are this machine's own
// networks: the /24 of each of its interface addresses.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "network/netendpoint.h"
#include "network/sessioninfo.h"

class CLanGameFinder
{
public:
    // Most addresses one search asks.
    static constexpr int MAX_PROBES = 1024;

    CLanGameFinder();
    ~CLanGameFinder();
    CLanGameFinder( const CLanGameFinder& ) = delete;
    CLanGameFinder& operator=( const CLanGameFinder& ) = delete;

    // The addresses one probe list names, in its order, each once: an entry
    // "a.b.c.d" is that address, "a.b.c.d/24" the 254 hosts of its network;
    // entries that are neither are left out. An empty list names the /24
    // networks of this machine's interfaces.
    static std::vector<std::uint32_t> ProbeAddresses( const std::vector<CString>& ProbeList );

    // Starts a search of that long on the port; a search under way is
    // dropped. False when no address was to be asked or the endpoint could
    // not be opened (the search is over at once).
    bool Start( const std::vector<CString>& ProbeList, int nPort, double fSeconds );
    // Takes what arrived; never waits. Returns whether the search goes on.
    bool Update();
    // Ends the search now.
    void Stop();
    bool IsSearching() const { return _pEndpoint != nullptr; }

    // The games found so far, in the order their names arrived: host name
    // is the host's address as dotted text; type and status as the host
    // reported them.
    const std::vector<CSessionInfo>& GetGames() const { return _Games; }
    int GetProbeCount() const { return int( _Probes.size() ); }
    // One packet of the control channel from the host at that address
    // (Update hands each over; its fuzz target's door): true once it
    // completes that host's game.
    bool TakeReply( std::uint32_t nSender, const std::vector<std::uint8_t>& Packet );

private:
    struct TAnswer
    {
        int _nType = 0;
        int _nStatus = 0;
        bool _bDone = false;
    };

    std::unique_ptr<CNetEndpoint> _pEndpoint;
    std::chrono::steady_clock::time_point _End;
    int _nPort = 0;
    std::vector<std::uint32_t> _Probes;
    // Each host's answers, by its address.
    std::map<std::uint32_t, TAnswer> _Answers;
    std::vector<CSessionInfo> _Games;
};

#endif
