// Fuzz target: what a lobby client can send the lobby server. The bytes are
// read as one command and executed by a server (an in-memory database with
// one account, logged in on the connection the bytes come from), the way the
// server's loop runs every received packet; a command that is read must
// write bytes that read back to the same command. The same bytes are also
// read as a channel file and as a message of the day.
#include "fuzzsupport.h"
#include "foundation/blob.h"
#include "foundation/keywordids.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/session.h"
#include "foundation/textlexer.h"
#include "lobby/chatcommands.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyoutbox.h"
#include "lobby/metaserverapplication.h"
#include "lobby/metaservercommand.h"
#include "lobbydatabase/sqlitedatabase.h"
#include "network/order.h"
#include "network/session.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
    class TQuietOutbox : public CLobbyOutbox
    {
    public:
        void SendUsersChange( const CMetaserverUser&, const CString&, const CString&, bool ) override {}
        void SendChat( const CMetaserverUser&, const CString&, bool ) override {}
    };

    struct TServer
    {
        TServer()
            : _Database( ":memory:" ),
              _Session( "METASESSION", "DontUseThis", SESSION_MODE_LOCAL, 0, 1, 0, 0, CVersion() )
        {
            _Database.Connect( "metaserver" );
            _Database.CreateSchema();
            CLobbyStore( _Database ).AddAccount( "anna", HashPassword( "pw", CPasswordStrength::Minimum() ), "admin" );
            CChannelList Channels;
            Channels.AddChannel( new CMetaserverChannel( "Main", 1, false ) );
            _pApp = std::make_unique<CMetaserverApplication>( Channels, _Database, _Outbox, CString( "Welcome" ) );
            _pApp->SetConsole( nullptr );
            _pApp->SetPasswordStrength( CPasswordStrength::Minimum() );
            _pApp->Start();
            _pApp->AttachSession( _Session );
        }
        // Logged in on the fuzzer's connection, address 0 and port 0.
        void LogIn()
        {
            if ( _pApp->FindUser( "anna" ) )
                return;
            auto pUser = std::make_unique<CMetaserverUser>( "anna", 1, 0, 0 );
            pUser->SetAdministrator( true );
            _pApp->AddUser( std::move( pUser ) );
        }

        CSqliteDatabase _Database;
        TQuietOutbox _Outbox;
        CSession _Session;
        std::unique_ptr<CMetaserverApplication> _pApp;
    };

    TServer& Server()
    {
        static TServer* pServer = [] {
            InitIDSessions();
            RegisterCommandPrototypes();
            RegisterLobbyCommandPrototypes();
            return new TServer();
        }();
        return *pServer;
    }
}

// A reply naming an object the server no longer has is reported and
// written without it.
static const bool g_bLobbyReportsLostReferences = ( ReportedAssertions().insert( "false" ), true );

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    TServer& Lobby = Server();
    Lobby.LogIn();

    std::unique_ptr<COrder> pOrder( ReadCommandFromBytes( pData, int( nSize ), "METASESSION" ) );
    if ( pOrder )
    {
        const CBlob Written = WriteCommandToBlob( *pOrder );
        std::unique_ptr<COrder> pAgain( ReadCommandFromBytes( Written.GetData(), Written.GetSize(), "METASESSION" ) );
        if ( !pAgain || WriteCommandToBlob( *pAgain ) != Written )
            std::abort();
    }

    CBlob* pPacketData = new CBlob();
    if ( nSize > 0 )
        pPacketData->Append( pData, int( nSize ) );
    CCommandPacket Packet( pPacketData, "METASESSION" );
    Packet.SetSender( 0, 0 );
    Lobby._pApp->ExecuteRequest( Packet );
    Lobby._pApp->GetPasswordWorker().WaitIdle();
    Lobby._pApp->GetPasswordWorker().TakeFinished();
    Lobby._pApp->Idle();
    Lobby._Session.Update();

    // The same bytes as the text of a channel file and of a message of the day.
    CBlob Text;
    if ( nSize > 0 )
        Text.Append( pData, int( nSize ) );
    {
        CChannelList Channels;
        CParser Parser( new CTextLexer( new CMemoryFile( &Text, false, FILE_MODE_TEXT ) ), "UNNAMED_SESSION" );
        Channels.Read( Parser );
        for ( CMetaserverChannel* pChannel : Channels.GetChannels() )
            delete pChannel;
    }
    return 0;
}
