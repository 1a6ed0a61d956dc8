/*
 * Lets a test start a real server process and talk to it as a player without any user interface.
 * Building the server runs the program once for each account, waits for each run to end, and then
 * starts the listening process, so clients are made after it. A test drives a client by posting
 * orders and calling Update. The nested receivers turn the callbacks they get into text in Lines
 * and a few public fields, which the test then checks.
 */
#ifndef PALANDRY_TESTS_MULTIPLAYER_LOBBYTESTSUPPORT_H
#define PALANDRY_TESTS_MULTIPLAYER_LOBBYTESTSUPPORT_H

// The lobby server program on loopback in a folder of its own, with its
// accounts made by the program itself, and a second player that speaks the
// lobby protocol directly over a session of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clientbase/clientapplication.h"
#include "foundation/session.h"
#include "lobby/chatcommands.h"
#include "lobby/gamecommands.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/listcommands.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/logincommands.h"
#include "lobby/metaserverchannel.h"
#include "lobby/usercommands.h"
#include "network/chatbuffer.h"
#include "network/netendpoint.h"
#include "network/server.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "lobbyserverprocess.h"
#include "testports.h"

namespace lobbytest
{

// Copies the characters, so the result stays valid after the CString is gone.
inline std::string Narrow( const CString& Text )
{
    return Text.GetCharPtr();
}

// A lobby server with accounts, listening on a loopback port of this
// process's block. Database: empty for SQLite in the folder, "postgresql"
// for the test server the environment names.
class CLobbyServer
{
public:
    // The pointers are borrowed and read only while the server's constructor runs.
    struct SAccount
    {
        const char* pName;
        const char* pPassword;
        const char* pType;
    };
    // Failures are reported with EXPECT because gtest's fatal assertions return from the function
    // and can't be used in a constructor. After a failed step the construction goes on, so a test
    // may hold a server that isn't listening.
    CLobbyServer( const std::filesystem::path& Folder, int nPort, const std::vector<SAccount>& Accounts,
                  const std::string& Database = "" )
        : _nPort( nPort )
    {
        // Overwriting lets a folder that already holds these files be used again; without it
        // copy_file would fail on them.
        for ( const char* pFile : { "motd.txt", "channels.txt" } )
            std::filesystem::copy_file( std::filesystem::path( PALANDRY_DATA_DIR ) / "server" / pFile, Folder / pFile,
                                        std::filesystem::copy_options::overwrite_existing );
        // Shared by the account runs and the listening run, so that they all work on the same
        // database.
        std::vector<std::string> Common;
        if ( !Database.empty() )
            Common = { "--database", Database };
        // Only the first account's run creates the schema; later runs add to it. With accounts
        // anna and bert, only anna's run gets --create-schema. An empty account list creates no
        // schema here.
        bool bFirst = true;
        for ( const SAccount& Account : Accounts )
        {
            std::vector<std::string> Arguments = Common;
            if ( bFirst )
                Arguments.push_back( "--create-schema" );
            bFirst = false;
            // --add-account stands last because the name pushed next is its value.
            for ( const char* p : { "--password-strength", "minimum", "--add-account" } )
                Arguments.push_back( p );
            Arguments.push_back( Account.pName );
            Arguments.push_back( "--type" );
            Arguments.push_back( Account.pType );
            // The password is handed over apart from the arguments, ended by a newline.
            CServerProcess Add( Folder, Arguments, std::string( Account.pPassword ) + "\n" );
            EXPECT_EQ( Add.Wait( 30 ), 0 ) << Add.Output();
        }
        std::vector<std::string> Arguments = Common;
        // The version is the one CRawLobbyClient puts in its session info. --port comes last so
        // that the number follows it.
        for ( const char* p : { "--bind", "127.0.0.1", "--password-strength", "minimum", "--version",
                                CClientApplication::VERSION_NAME, "--port" } )
            Arguments.push_back( p );
        Arguments.push_back( std::to_string( nPort ) );
        // Kept for Restart. These arguments hold neither --create-schema nor --add-account, so
        // starting again doesn't repeat the setup.
        _Folder = Folder;
        _Arguments = Arguments;
        _pProcess = std::make_unique<CServerProcess>( Folder, Arguments );
        EXPECT_TRUE( _pProcess->WaitForOutput( "Listening on 127.0.0.1", 30 ) ) << _pProcess->Output();
    }
    // The server, killed, starts again on its database.
    void Restart()
    {
        // The old process must go first: plain assignment would build the new one while the old
        // still held the port and the database.
        _pProcess.reset();
        _pProcess = std::make_unique<CServerProcess>( _Folder, _Arguments );
        EXPECT_TRUE( _pProcess->WaitForOutput( "Listening on 127.0.0.1", 30 ) ) << _pProcess->Output();
    }
    // The reference is good only until Restart, which replaces the process.
    CServerProcess& Process() { return *_pProcess; }
    int GetPort() const { return _nPort; }

private:
    int _nPort;
    std::filesystem::path _Folder;
    std::vector<std::string> _Arguments;
    std::unique_ptr<CServerProcess> _pProcess;
};

// A second player: the lobby protocol over a session of its own, every
// reply it gets written down as a line.
class CRawLobbyClient
{
public:
    CRawLobbyClient( const char* pSessionName, int nPort )
        : _SessionName( pSessionName ),
          _Session( CSessionInfo( _SessionName, CString( "127.0.0.1" ), nPort, CString(), 0, SESSION_MODE_CLIENT,
                                  CVersion( CString( CClientApplication::VERSION_NAME ) ) ) ),
          _Login( *this ), _Notices( *this ), _Channels( *this ), _Chat( *this ), _Games( *this ), _Announced( *this )
    {
        _Session.DisableHostTakeOver();
        // The callback accepts every key, so connecting doesn't depend on which one the test
        // server presents.
        _Session.GetServer()->RequireServerKey( []( const TServerKey& ) { return true; } );
    }
    // The result tells only whether the connection was made; synchronising doesn't change it.
    bool Connect()
    {
        const bool bConnected = _Session.Connect();
        if ( bConnected && _Session.GetState() == SESSION_SYNCHRONISING )
            _Session.Synchronize();
        return bConnected;
    }
    void Update() { _Session.Update(); }
    void Post( COrder* pOrder ) { _Session.PostOrder( pOrder ); }
    // Returns before the answer is known. The order carries a reference to _Login, which writes
    // the outcome as a "login" line.
    void Login( const char* pName, const char* pPassword )
    {
        Name = CString( pName );
        Post( new CRequestLogin( Name, CString( pPassword ), CRef( &_Login ) ) );
    }
    CRef ChannelHandler() { return CRef( &_Channels ); }
    // Matches a whole line. Nothing here removes old lines, so clear Lines before waiting for the
    // same reply a second time.
    bool Has( const std::string& Line ) const { return std::find( Lines.begin(), Lines.end(), Line ) != Lines.end(); }
    bool HasPrefix( const std::string& Prefix ) const
    {
        // rfind from position 0 can match only at the start of the line: "members" finds "members
        // main: anna" but not "anna joined members".
        return std::any_of( Lines.begin(), Lines.end(),
                            [ & ]( const std::string& Line ) { return Line.rfind( Prefix, 0 ) == 0; } );
    }

    // Declared ahead of _Session and the receivers, which are built from it in order of
    // declaration.
    CString _SessionName;
    CSession _Session;
    CString Name;
    unsigned int nUserId = 0;
    // The ticket of the accepted login.
    CString Ticket;
    std::vector<std::string> Lines;
    std::vector<CHostedGameRecord> Games;
    // The identity of the game this player announced, once confirmed.
    int nAnnounced = 0;
    // The seat key of the game this player joined.
    CString SeatKey;

private:
    struct CLogin : CLoginReceiver
    {
        explicit CLogin( CRawLobbyClient& Client ) : CLoginReceiver( CID( 99, 1 ), Client._SessionName ), _Client( Client ) {}
        void OnLoginTicket( const CString& Ticket ) override { _Client.Ticket = Ticket; }
        void OnLoginResult( int nResult, unsigned int nUserId, int ) override
        {
            // Stored whatever the result, so check the "login" line before relying on it.
            _Client.nUserId = nUserId;
            _Client.Lines.push_back( "login " + std::to_string( nResult ) );
        }
        CRawLobbyClient& _Client;
    };
    struct CNotices : CNoticeReceiver
    {
        explicit CNotices( CRawLobbyClient& Client ) : CNoticeReceiver( MOTD_HANDLER_ID, Client._SessionName ), _Client( Client ) {}
        void OnNotConnected() override { _Client.Lines.push_back( "notconnected" ); }
        void OnMotd( const CString& ) override { _Client.Lines.push_back( "motd" ); }
        CRawLobbyClient& _Client;
    };
    struct CChannels : CChannelReceiver
    {
        explicit CChannels( CRawLobbyClient& Client ) : CChannelReceiver( CHANNEL_HANDLER_ID, Client._SessionName ), _Client( Client ) {}
        void OnChannelList( const std::vector<CMetaserverChannel*>& ) override { _Client.Lines.push_back( "channels" ); }
        void OnChannelUserList( const std::vector<CString>& Users, const CString& Channel ) override
        {
            // Users anna and bert in main give "members main: anna bert"; an empty channel gives
            // "members main:".
            std::string Line = "members " + Narrow( Channel ) + ":";
            for ( const CString& User : Users )
                Line += " " + Narrow( User );
            _Client.Lines.push_back( Line );
        }
        void OnChatUsersChange( const CString& User, const CString& Channel, bool bJoined ) override
        {
            _Client.Lines.push_back( Narrow( User ) + ( bJoined ? " joined " : " left " ) + Narrow( Channel ) );
        }
        CRawLobbyClient& _Client;
    };
    struct CChat : CChatReceiver
    {
        explicit CChat( CRawLobbyClient& Client ) : CChatReceiver( MESSAGE_HANDLER_ID, Client._SessionName ), _Client( Client ) {}
        void OnChatMessage( const CStandardChatMessage& Message, bool ) override
        {
            _Client.Lines.push_back( "chat " + Narrow( Message.GetUser() ) + ": " + Narrow( Message.GetMessage() ) );
        }
        CRawLobbyClient& _Client;
    };
    struct CGames : CGameListReceiver
    {
        explicit CGames( CRawLobbyClient& Client ) : CGameListReceiver( GAMELIST_HANDLER_ID, Client._SessionName ), _Client( Client ) {}
        void OnGameList( const std::vector<CHostedGameRecord*>& Games ) override
        {
            std::string Line = "games";
            // Games holds copies from the latest reply alone, while Lines keeps one entry for each
            // reply.
            _Client.Games.clear();
            for ( const CHostedGameRecord* pGame : Games )
            {
                _Client.Games.push_back( *pGame );
                // A star marks a password and the brackets hold the number of users, as in "games
                // Alpha*[2] Beta[0]". An empty reply gives just "games".
                Line += " " + Narrow( pGame->GetName() ) + ( pGame->HasPassword() ? "*" : "" ) + "[" +
                        std::to_string( pGame->GetUsers().size() ) + "]";
            }
            _Client.Lines.push_back( Line );
        }
        CRawLobbyClient& _Client;
    };

    struct CAnnounced : CAnnounceReceiver, CJoinGameReceiver
    {
        explicit CAnnounced( CRawLobbyClient& Client ) : CAnnounceReceiver( METASERVER_SCREEN_ID, Client._SessionName ), _Client( Client ) {}
        void OnJoinGameResult( const CString& Creator, bool bJoined ) override
        {
            _Client.Lines.push_back( ( bJoined ? "joined " : "refused " ) + Narrow( Creator ) );
        }
        // Writes no line, so a test looks at SeatKey itself.
        void OnSeatKey( const CString&, const CString& Key ) override { _Client.SeatKey = Key; }
        // The record belongs to this callback, which reads the identity before deleting it. The
        // records in OnGameList are only copied, not deleted.
        void OnAnnounceDone( CHostedGameRecord* pGame ) override
        {
            _Client.nAnnounced = pGame->GetIdentity();
            delete pGame;
        }
        CRawLobbyClient& _Client;
    };

    // The receivers are built after the session and destroyed before it. Each keeps a reference to
    // this client, so the client must stay at one address.
    CLogin _Login;
    CNotices _Notices;
    CChannels _Channels;
    CChat _Chat;
    CGames _Games;
    CAnnounced _Announced;
};

} // namespace lobbytest

#endif
