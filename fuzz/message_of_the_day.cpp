// Fuzz target: the lobby server's message of the day. The bytes are the
// file the operator names, read as the server reads it at start-up; the
// server keeps what it takes of it and sends it in its `motd` reply, which a
// client reads and hands to its notice receiver. The client must get
// exactly the text the server holds.
#include "fuzzsupport.h"
#include "foundation/blob.h"
#include "foundation/session.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyoutbox.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/metaserverapplication.h"
#include "lobby/metaservercommand.h"
#include "lobby/usercommands.h"
#include "lobbydatabase/sqlitedatabase.h"
#include "network/order.h"
#include "network/session.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
const char* const SESSION = "METASESSION";

class CQuietOutbox : public CLobbyOutbox
{
public:
    void SendUsersChange( const CMetaserverUser&, const CString&, const CString&, bool ) override {}
    void SendChat( const CMetaserverUser&, const CString&, bool ) override {}
};

class CNotices : public CNoticeReceiver
{
public:
    using CNoticeReceiver::CNoticeReceiver;
    void OnNotConnected() override {}
    void OnMotd( const CString& Text ) override
    {
        _Text = Text;
        ++_nReceived;
    }
    CString _Text;
    int _nReceived = 0;
};

struct TLobby
{
    TLobby()
        : _Database( ":memory:" ), _Session( SESSION, "DontUseThis", SESSION_MODE_LOCAL, 0, 1, 0, 0, CVersion() ),
          _Notices( MOTD_HANDLER_ID, SESSION )
    {
        _Database.Connect( "metaserver" );
        _Database.CreateSchema();
    }
    CSqliteDatabase _Database;
    CQuietOutbox _Outbox;
    CSession _Session;
    CNotices _Notices;
};

TLobby& Lobby()
{
    static TLobby* pLobby = [] {
        InitIDSessions();
        RegisterCommandPrototypes();
        RegisterLobbyCommandPrototypes();
        return new TLobby();
    }();
    return *pLobby;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    static CFuzzFolder Folder( "motd" );
    TLobby& L = Lobby();
    const std::string Path = Folder.Write( "motd.txt", pData, nSize );
    const CString Read = CMetaserverApplication::ReadMotd( CString( Path.c_str() ) );
    CChannelList Channels;
    CMetaserverApplication App( Channels, L._Database, L._Outbox, Read );
    App.SetConsole( nullptr );

    // What the server sends a client that logs in; a long reply travels in
    // pieces, which the client joins before reading.
    const CBlob Written = WriteCommandToBlob( CMotd( App.GetMotd(), 0, 0 ) );
    std::unique_ptr<COrder> pReceived(
        ReadCommandFromBytes( Written.GetData(), Written.GetSize(), SESSION, nullptr, nullptr, MAX_PIECED_COMMAND_SIZE ) );
    if ( !pReceived )
        std::abort();
    L._Notices._nReceived = 0;
    pReceived->Execute();
    if ( L._Notices._nReceived != 1 || L._Notices._Text != App.GetMotd() )
        std::abort();
    return 0;
}
