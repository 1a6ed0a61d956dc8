// The game as a player starts it: the program's own window, read from the
// X server, shows the loading screen and then the main menu. (How soon is
// measured in bench/frontend.cpp.)

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "clientfixture.h"
#include "display.h"
#include "xwindowpixels.h"

namespace
{

using Clock = std::chrono::steady_clock;

std::filesystem::path BuildFolder()
{
    return std::filesystem::read_symlink( "/proc/self/exe" ).parent_path();
}

void Keep( const xpixels::SShot& Shot, const std::string& Name )
{
    xpixels::SaveShot( Shot, BuildFolder() / "screenshots" / ( Name + ".png" ) );
}

// The loading screen: the green baize of the conference table below the
// map laid on it.
bool IsLoadingScreen( const xpixels::SShot& Shot )
{
    return xpixels::Near( Shot.Mean( 508, 526, 516, 534 ), 0x375E3B, 30 );
}

// The main menu: the logo's dark plaque at the top right of the name, a
// menu button below it.
bool IsMainMenu( const xpixels::SShot& Shot )
{
    return xpixels::Near( Shot.Mean( 690, 120, 700, 130 ), 0x1E160E, 20 ) &&
           !xpixels::Near( Shot.Mean( 400, 240, 420, 250 ), Shot.Mean( 20, 240, 40, 250 ), 10 );
}

using StartScreenTest = CWorkingFolderFixture;

TEST_F( StartScreenTest, TheWindowShowsTheLoadingScreenAndThenTheMainMenu )
{
    ASSERT_TRUE( testsupport::RequireDisplay() );
    const std::filesystem::path Program = BuildFolder() / "Palandry";
    ASSERT_TRUE( std::filesystem::exists( Program ) ) << "build the game first: " << Program;
    // A player who has started before: the menu, not the first start's
    // question for a name, follows the loading screen.
    std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no size = { x = 1024 y = 768 } }\n"
                                    << "last_playername = \"Ada\"\navatar = 0\n";
    std::filesystem::create_symlink( std::string( PALANDRY_DATA_DIR ) + "/credits.txt", "credits.txt" );

    xpixels::CXDisplay X;
    ASSERT_TRUE( X.IsOpen() );
    const Clock::time_point Start = Clock::now();
    const pid_t nGame = fork();
    ASSERT_GE( nGame, 0 );
    if ( nGame == 0 )
    {
        const int nNull = open( "/dev/null", O_RDWR );
        dup2( nNull, 1 );
        dup2( nNull, 2 );
        execl( Program.c_str(), Program.c_str(), static_cast<char*>( nullptr ) );
        _exit( 127 );
    }

    // A bounded wait: a slow build (sanitizers) takes long to start.
    double fLoadingSeen = -1, fMenuSeen = -1;
    xpixels::SShot Shot;
    while ( fMenuSeen < 0 && Clock::now() - Start < std::chrono::seconds( 100 ) )
    {
        const double fNow = std::chrono::duration<double>( Clock::now() - Start ).count();
        if ( X.Grab( X.FindWindow( "Palandry Client" ), Shot ) )
        {
            if ( fLoadingSeen < 0 && IsLoadingScreen( Shot ) )
            {
                fLoadingSeen = fNow;
                Keep( Shot, "start_01_loading_screen" );
            }
            else if ( IsMainMenu( Shot ) )
            {
                fMenuSeen = fNow;
                Keep( Shot, "start_02_main_menu" );
            }
        }
        std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
    }
    kill( nGame, SIGTERM );
    waitpid( nGame, nullptr, 0 );
    if ( fMenuSeen < 0 && !Shot.Pixels.empty() )
        Keep( Shot, "start_last_seen" );

    ASSERT_GE( fLoadingSeen, 0.0 ) << "the window never showed the loading screen";
    EXPECT_GT( fMenuSeen, fLoadingSeen ) << "the main menu never showed";
}

} // namespace
