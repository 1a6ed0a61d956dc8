#ifndef MORVANE_NETWORK_SESSIONINFO_H
#define MORVANE_NETWORK_SESSIONINFO_H

// CSessionInfo: the description of a session, or of a game found on the
// network.

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "foundation/version.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// Session modes (the description's basic type).
enum ESessionMode
{
    SESSION_MODE_CLIENT = 0,
    SESSION_MODE_HOST = 1,
    SESSION_MODE_LOCAL = 2,
    SESSION_MODE_LOBBY_LISTENER = 3
};

// What proves a machine is one of the set-up's when it arrives in the game:
// random bytes the set-up's host gave it, never shown or logged.
constexpr int SEAT_SECRET_SIZE = 32;
typedef std::array<std::uint8_t, SEAT_SECRET_SIZE> TSeatSecret;

// What admits a machine to a game host. It lives in memory only: a
// description is never written with it.
struct TAdmission
{
    // The game's password: a host with one admits only a join that brings
    // it; a client brings it.
    CString _Password;
    // A client's secret from the set-up, which it brings.
    std::optional<TSeatSecret> _SeatSecret;
    // The seat key the host gave this client when it was there before,
    // which it brings back.
    std::optional<TSeatSecret> _SeatKey;
    // On a host, the players (by name) each set-up client's secret admits
    // it as.
    std::map<TSeatSecret, std::vector<CString>> _Seats;
    // On a host: only joins that bring one of those secrets are admitted
    // (a game that its set-up's clients arrive in).
    bool _bBySeat = false;
};

class CSessionInfo : public CPersistent
{
public:
    CSessionInfo();
    CSessionInfo( const CString& SessionName, const CString& HostName, int nPort, const CString& DisplayName,
                  std::uint32_t nAddress, int nType, int nBasicType, int nStatus, const CVersion& Version );
    CSessionInfo( const CString& SessionName, const CString& HostName, int nPort, const CString& DisplayName,
                  int nStatus, int nBasicType, const CVersion& Version );

    // port, type, string_address, status, session_name, address, basic_type;
    // no braces of its own.
    void WriteBlock( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void OnEnd() override {}

    const CString& GetSessionName() const { return _SessionName; }
    const CString& GetDisplayName() const { return _DisplayName; }
    const CString& GetHostName() const { return _HostName; }
    std::uint32_t GetAddress() const { return _nAddress; }
    int GetType() const { return _nType; }
    int& GetStatus() { return _nStatus; }
    int GetStatus() const { return _nStatus; }
    int GetPort() const { return _nPort; }
    int GetBasicType() const { return _nBasicType; }
    const CVersion& GetVersion() const { return _Version; }
    // Whether the basic type names one of the four session modes.
    bool HasKnownBasicType() const { return _nBasicType >= SESSION_MODE_CLIENT && _nBasicType <= SESSION_MODE_LOBBY_LISTENER; }

    void SetDisplayName( const CString& Name ) { _DisplayName = Name; }
    TAdmission& GetAdmission() { return _Admission; }
    const TAdmission& GetAdmission() const { return _Admission; }
    // The local address a client sends from (network byte order); 0, the
    // default, leaves the choice to the system. Never written.
    void SetFromAddress( std::uint32_t nAddress ) { _nFromAddress = nAddress; }
    std::uint32_t GetFromAddress() const { return _nFromAddress; }

private:
    CString _SessionName;
    CString _DisplayName;
    CString _HostName;
    std::uint32_t _nAddress;
    int _nType;
    int _nStatus;
    int _nPort;
    int _nBasicType;
    CVersion _Version;
    TAdmission _Admission;
    std::uint32_t _nFromAddress = 0;
};

#endif
