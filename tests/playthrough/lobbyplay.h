#ifndef PALANDRY_TESTS_PLAYTHROUGH_LOBBYPLAY_H
#define PALANDRY_TESTS_PLAYTHROUGH_LOBBYPLAY_H

// A lobby game as people play it: the lobby server program on 127.0.0.1
// with a temporary SQLite database and accounts it made itself, and game
// programs side by side (each on its own X server, in its own working
// folder) that log in, set a game up and play it through their screens.
//
// The lobby server listens on a port of this process's block, and each
// machine's settings name it and the ports of the block its lobby games
// are hosted on: lobby play-throughs and other test programs run side by
// side.

#include "networkplay.h"
#include "testports.h"

#include "lobbydatabase/sqlitedatabase.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "multiplayer/metaservermain.h"
#include "tests/multiplayer/lobbytestsupport.h"

#include <unistd.h>

namespace lobbyplay
{
using netplay::CGameMachine;
namespace fs = std::filesystem;

// The lobby's port; a machine's lobby games are set up on the game port
// of its number (and played on the next one).
inline int LobbyPort()
{
    return TestPortOf( TEST_PORTS_LOBBY, 0 );
}
inline std::string LobbySettings( int nMachine )
{
    return "lobby_port = " + std::to_string( LobbyPort() ) +
           "\nlobby_game_port = " + std::to_string( TestPortOf( TEST_PORTS_GAME, 2 * nMachine ) ) + "\n";
}

// The lobby server on its test port, with the accounts.
class CLobby
{
public:
    explicit CLobby( const std::vector<lobbytest::CLobbyServer::SAccount>& Accounts )
    {
        _Folder = fs::temp_directory_path() / ( "palandry_lobbyplay_" + std::to_string( getpid() ) );
        fs::create_directories( _Folder );
        _pServer = std::make_unique<lobbytest::CLobbyServer>( _Folder, LobbyPort(), Accounts );
    }
    ~CLobby()
    {
        // What the server said, beside the shots.
        std::ofstream( netplay::ShotFolder() / "lobby_server_output.txt" ) << _pServer->Process().Output();
        _pServer.reset();
        std::error_code Ignored;
        fs::remove_all( _Folder, Ignored );
    }
    CLobby( const CLobby& ) = delete;
    CLobby& operator=( const CLobby& ) = delete;

    std::string Output() { return _pServer->Process().Output(); }
    bool WaitForOutput( const std::string& Text, double fSeconds ) { return _pServer->Process().WaitForOutput( Text, fSeconds ); }
    // The server stopped and started again on its database.
    void Restart() { _pServer->Restart(); }
    // The first row of a query of the lobby's database, its fields joined by
    // spaces; empty when there is none.
    std::string Query( const char* pQuery )
    {
        CSqliteDatabase Database( ( _Folder / "metaserver.db" ).string() );
        if ( !Database.Connect( CString( "metaserver" ) ) )
            return "<no database>";
        CQueryResult Result = Database.Query( CString( pQuery ), {} );
        std::string Row;
        for ( int nField = 0; Result.GetRowCount() > 0 && nField < Result.GetFieldCount( 0 ); ++nField )
            Row += ( nField ? " " : "" ) + lobbytest::Narrow( Result.GetField( 0, nField ) );
        Database.Close();
        return Row;
    }

private:
    fs::path _Folder;
    std::unique_ptr<lobbytest::CLobbyServer> _pServer;
};

inline int CountChanged( const xpixels::SShot& Before, const xpixels::SShot& Now, int x0, int y0, int x1, int y1 )
{
    if ( Now.nWidth != Before.nWidth || Now.nHeight != Before.nHeight )
        return 0;
    int nChanged = 0;
    for ( int y = y0; y < y1; ++y )
        for ( int x = x0; x < x1; ++x )
            nChanged += !xpixels::Near( Now.At( x, y ), Before.At( x, y ), 24 );
    return nChanged;
}

// Waits until more than a few pixels of a rectangle differ from a shot
// (a line of text written there).
inline bool WaitForPixels( CGameMachine& Machine, const xpixels::SShot& Before, int x0, int y0, int x1, int y1,
                           double fSeconds = 30 )
{
    return netplay::WaitFor(
        [&] {
            xpixels::SShot Now;
            return Machine.Grab( Now ) && CountChanged( Before, Now, x0, y0, x1, y1 ) > 40;
        },
        fSeconds );
}
// Clicks into an edit box of a window (of the size given) and types the
// text a key at a time, each once the box shows the one before: a game
// whose frame is held up (a connection being made) takes the keys late,
// and a click made meanwhile would land before them.
inline void TypeInto( CGameMachine& Machine, const std::string& WindowName, const std::string& Box, int nWidth,
                      int nHeight, const std::string& Text )
{
    int x = 0, y = 0;
    ASSERT_TRUE( Machine.ScreenLayout().Find( WindowName, Box, x, y ) ) << WindowName << "/" << Box;
    Machine.Click( WindowName, Box, 12, 10 );
    for ( char c : Text )
    {
        xpixels::SShot Before;
        ASSERT_TRUE( Machine.Grab( Before ) );
        Machine.Type( std::string( 1, c ) );
        ASSERT_TRUE( netplay::WaitFor(
            [ & ] {
                xpixels::SShot Now;
                return Machine.Grab( Now ) && CountChanged( Before, Now, x, y, x + nWidth, y + nHeight ) > 6;
            },
            20 ) )
            << Machine.Name() << " typing " << Text << " into " << Box;
    }
}

// The lobby's login window, where the main menu's lobby button opens it.
constexpr int LOGIN_LEFT = 296, LOGIN_TOP = 220, LOGIN_RIGHT = 728, LOGIN_BOTTOM = 440;

// From the main menu to the lobby's login window, the menu's shot kept
// under the name given.
inline void OpenTheLoginWindow( CGameMachine& Machine, const std::string& MenuShot )
{
    // The menu just shown may still be putting its buttons up: a click
    // made before the lobby's button is there does nothing, and the
    // buttons' arrival would pass for the screen's answer. So the menu is
    // first let settle, and the click is made again until the login
    // window's name box stands white where the menu was.
    netplay::WaitForStill( Machine, 10 );
    Machine.Shot( MenuShot );
    int x = 0, y = 0;
    ASSERT_TRUE( Machine.ScreenLayout().Find( "MetaserverLoginWindow", "LoginNameEditbox", x, y ) );
    const auto LoginShows = [ & ] {
        xpixels::SShot Now;
        if ( !Machine.Grab( Now ) )
            return false;
        int nWhite = 0, nAll = 0;
        for ( int yy = Machine.Pixels( y + 4 ); yy < Machine.Pixels( y + 24 ); ++yy )
            for ( int xx = Machine.Pixels( x + 4 ); xx < Machine.Pixels( x + 428 ); ++xx, ++nAll )
                nWhite += xpixels::Near( Now.At( xx, yy ), 0xFFFFFF, 24 );
        return nAll > 0 && nWhite * 10 > nAll * 8;
    };
    bool bLoginShows = false;
    for ( int nTry = 0; nTry < 3 && !bLoginShows; ++nTry )
    {
        Machine.Click( "GameEntryMainWindow", "MainMenuMetaserverButton" );
        bLoginShows = netplay::WaitFor( LoginShows, 15 );
    }
    ASSERT_TRUE( bLoginShows ) << Machine.Name() << ": no login window";
}

// From the main menu to the lobby's login window, the name and password
// typed and the login asked for; the shots' names begin with the step's,
// and the login window's, before the click, is kept.
inline void AskToLogIn( CGameMachine& Machine, const std::string& Account, const std::string& Password,
                        const std::string& Step, xpixels::SShot& Login )
{
    ASSERT_NO_FATAL_FAILURE( OpenTheLoginWindow( Machine, Step + "_main_menu" ) );
    TypeInto( Machine, "MetaserverLoginWindow", "LoginNameEditbox", 432, 28, Account );
    TypeInto( Machine, "MetaserverLoginWindow", "LoginPassEditbox", 432, 28, Password );
    ASSERT_FALSE( ::testing::Test::HasFatalFailure() );
    Login = Machine.Shot( Step + "_login" );
    Machine.Click( "MetaserverLoginWindow", "LoginButton" );
}

// Logs in and waits for the lobby's buttons down the left side.
inline void LogIn( CGameMachine& Machine, const std::string& Account, const std::string& Password,
                   const std::string& Step )
{
    xpixels::SShot Login;
    ASSERT_NO_FATAL_FAILURE( AskToLogIn( Machine, Account, Password, Step, Login ) );
    ASSERT_TRUE( Machine.WaitForChange( Login, Machine.Rect( "MetaseverMainWindow" ), 30 ) ) << Machine.Name() << "\n" << Machine.Log();
    netplay::WaitForStill( Machine, 10 );
    Machine.Shot( Step + "_lobby" );
}

} // namespace lobbyplay

#endif
