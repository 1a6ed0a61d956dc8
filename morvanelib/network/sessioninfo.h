#ifndef MORVANE_NETWORK_SESSIONINFO_H
#define MORVANE_NETWORK_SESSIONINFO_H

// CSessionInfo: the description of a session, or of a game found on the
// network.

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "foundation/version.h"

#include <cstdint>

// Session modes (the description's basic type).
enum ESessionMode
{
    SESSION_MODE_CLIENT = 0,
    SESSION_MODE_HOST = 1,
    SESSION_MODE_LOCAL = 2,
    SESSION_MODE_LOBBY_LISTENER = 3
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
};

#endif
