#ifndef MORVANE_NETWORK_CLIENTRECORD_H
#define MORVANE_NETWORK_CLIENTRECORD_H

// CClientRecord: everything a machine keeps of one client of its session,
// in one place. The session owns the records (one per peer id), makes one
// when a peer is added and frees it in one place when the peer goes (a lost
// connection, a kick, a ban, a leave, a take-over it did not come back
// from); nothing of a departed client stays behind.
//
// Every machine knows of each peer its name, the players it plays, and (on
// the machine designated to take over hosting) its rejoin secret. The host
// also keeps what goes with the client's connection: its address, the
// set-up secret and seat key it was admitted with, and what it may still
// send.

#include "network/sessioninfo.h"

#include "foundation/string.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

// One accepted client of a host or lobby listener.
struct CClientAddress
{
    std::uint32_t _nAddress; // IPv4 address as the network reports it
    std::uint16_t _nPort;
    int _nClientId;
};

// A rate: tokens that come back over time up to a burst.
struct TRateBucket
{
    double _fTokens = 0.0;
    std::chrono::steady_clock::time_point _Last{};
    // Takes fAmount tokens when there are that many now (false: none taken).
    bool Take( double fAmount, double fBurst, double fPerSecond );
};

// What a client may still send: commands, their bytes, chat lines.
struct TClientAllowances
{
    TRateBucket _Commands;
    TRateBucket _Bytes;
    TRateBucket _Chat;
};

// What the host keeps of a client's connection.
struct TClientConnection
{
    CClientAddress _Address{};
    // The set-up secret it was admitted with: one machine at a time holds
    // a set-up client's seats.
    std::optional<TSeatSecret> _SeatSecret;
    // The key of its seat here: a ban keeps this key out.
    TSeatSecret _SeatKey{};
    // Whether the host has carried out a command of it: only such a client
    // takes over hosting.
    bool _bParticipant = false;
    TClientAllowances _Allowances;
    long _nDropped = 0;
};

class CClientRecord
{
public:
    explicit CClientRecord( int nId ) : _nId( nId ) {}

    int GetId() const { return _nId; }

    // The name it plays under (learnt from the player list); empty while
    // unknown.
    const CString& GetName() const { return _Name; }
    void SetName( const CString& Name ) { _Name = Name; }

    // The secret that proves the client when it comes back after a
    // take-over (0: none known).
    std::uint32_t GetSecret() const { return _nSecret; }
    void SetSecret( std::uint32_t nSecret ) { _nSecret = nSecret; }

    // On a game's host that admits by set-up secrets: the players its
    // secret names; null for a client admitted otherwise.
    const std::vector<CString>* GetSeats() const { return _Seats ? &*_Seats : nullptr; }
    void SetSeats( const std::vector<CString>& Players ) { _Seats = Players; }

    // The players of the game it plays: its commands speak for them alone.
    const std::set<CString>& GetPlayers() const { return _Players; }
    bool PlaysPlayer( const CString& PlayerName ) const { return _Players.count( PlayerName ) != 0; }
    void AddPlayer( const CString& PlayerName ) { _Players.insert( PlayerName ); }
    void RemovePlayer( const CString& PlayerName ) { _Players.erase( PlayerName ); }

    // What its host keeps of its connection; null on a machine that does
    // not host it.
    TClientConnection* GetConnection() { return _Connection ? &*_Connection : nullptr; }
    const TClientConnection* GetConnection() const { return _Connection ? &*_Connection : nullptr; }
    TClientConnection& Connect( const CClientAddress& Address )
    {
        _Connection.emplace();
        _Connection->_Address = Address;
        return *_Connection;
    }
    // Its chat allowance: the connection's on its host, else its own (a
    // linked partner's), full when first asked for.
    TRateBucket& GetChatAllowance( double fBurst );

private:
    int _nId;
    CString _Name;
    std::uint32_t _nSecret = 0;
    std::optional<std::vector<CString>> _Seats;
    std::set<CString> _Players;
    std::optional<TClientConnection> _Connection;
    std::optional<TRateBucket> _ChatAllowance;
};

#endif
