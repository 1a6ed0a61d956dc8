#ifndef PALANDRY_TESTS_GAMEENTRY_FRONTENDFIXTURE_H
#define PALANDRY_TESTS_GAMEENTRY_FRONTENDFIXTURE_H

// The whole client in a fresh working folder, on a 1024 x 768 window under
// the test's X server, driven frame by frame with input injected through
// the platform layer. Screenshots of the X window go to the build folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "clientbase/clientapplication.h"
#include "client/entrypoint.h"
#include "gameentry/mainmenu.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gameentry/usersetupscreen.h"
#include "gui/button.h"
#include "gui/buttonstandard.h"
#include "graphics/graphicalobject.h"
#include "gui/window.h"
#include "platform/sound/audiodevice.h"
#include "platform/window/window.h"
#include "system/inputdevice.h"
#include "system/sound.h"
#include "display.h"
#include "tests/client/clientfixture.h"
#include "tests/client/xwindowpixels.h"

namespace frontendtest
{

// Where the screenshots go: the folder of the test program (the build
// folder).
inline std::filesystem::path ShotFolder()
{
    return std::filesystem::read_symlink( "/proc/self/exe" ).parent_path() / "screenshots";
}

class CFrontEndTest : public CWorkingFolderFixture
{
public:
    void CloseClient()
    {
        PlatformInjectClose( Window() );
        Frames( 1 );
    }
    // Closes the client however a test's body ends (a failed assertion
    // included), so that the run ends too.
    struct SCloseAtEnd
    {
        CFrontEndTest* pTest;
        ~SCloseAtEnd() { pTest->CloseClient(); }
    };

    // A first start opens the user setup by itself: Back leads to the menu.
    void LeaveFirstStart()
    {
        CMainMenu* pMenu = Menu();
        auto* pSetup = pMenu ? dynamic_cast<CUserSetupScreen*>( pMenu->GetCurrentScreen() ) : nullptr;
        if ( !pSetup )
            return;
        Click( pSetup->GetWindow(), "BackButton" );
        RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr; } );
    }

    // Opens the single-player set-up from the main menu once its buttons
    // are open and waits until the person has joined it; null when any step
    // fails.
    CSinglePlayerSetupScreen* OpenSinglePlayerSetup()
    {
        CMainMenu* pMenu = Menu();
        if ( !pMenu || !RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) )
            return nullptr;
        Click( pMenu->GetMainWindow(), "MainMenuSingleGameButton" );
        auto* pSetup = dynamic_cast<CSinglePlayerSetupScreen*>( pMenu->GetCurrentScreen() );
        if ( !pSetup || !RunUntil( [&] { return pSetup->GetNationList()->GetUsers().GetSize() == 1; } ) )
            return nullptr;
        return pSetup;
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE( testsupport::RequireDisplay() );
        // Video that an earlier test of the program started before there
        // was a display runs on SDL's off-screen driver: let go, so that
        // the client's window opens on the display.
        PlatformShutdownVideo();
        CWorkingFolderFixture::SetUp();
        std::filesystem::create_symlink( std::string( PALANDRY_DATA_DIR ) + "/credits.txt", Folder + "/credits.txt" );
        // Copied, not linked: pictures are read only from inside the
        // working folder.
        std::filesystem::copy( std::string( PALANDRY_DATA_DIR ) + "/Scenario", Folder + "/Scenario" );
        WriteSettings( "" );
        PlatformSetMessageBoxHandler( [this]( TWindowHandle, const std::string& Text, const std::string&, unsigned ) {
            Boxes.push_back( Text );
        } );
        CAudioDevice::UseLoopback( 44100 );
        std::filesystem::create_directories( ShotFolder() );
    }
    void TearDown() override
    {
        PlatformSetMessageBoxHandler( nullptr );
        SetSound( new CNullSound );
        CAudioDevice::UseLoopback( 0 );
        TWindowMessage Message;
        while ( PlatformPeekMessage( Message ) )
        {
        }
        CWorkingFolderFixture::TearDown();
    }
    static void WriteSettings( const std::string& Extra )
    {
        std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no size = { x = 1024 y = 768 } }\n" << Extra;
    }

    // Runs the client; the body drives it after its start-up and must end
    // it (the quit button or a close).
    int Run( std::function<void()> Body )
    {
        // A window of an earlier run leaves its quit message behind.
        TWindowMessage Message;
        while ( PlatformPeekMessage( Message ) )
        {
        }
        TClientOptions Options;
        Options.OnStarted = [this, Body]( CClientApplication& Application ) {
            _pApplication = &Application;
            Frames( 2 );
            Body();
            // A body stopped by a failed assertion has not ended the client:
            // end it here, or the run would wait for CTest's time limit.
            if ( ::testing::Test::HasFailure() )
                PlatformInjectClose( Application.GetWindow() );
            _pApplication = nullptr;
        };
        return RunClient( Options );
    }

    void Frames( int n ) { _pApplication->RunFrames( n ); }
    // Runs frames until the condition holds, giving up after the frames
    // given and not before a tenth of a second for each of them, or the
    // time given if that is longer: what the condition waits for often runs
    // in real time or on other threads (a turn's playback, the computer
    // players' plans), and on a quick screen the frames alone pass before it
    // is done, most of all on a loaded machine.
    template <class F>
    bool RunUntil( F Condition, int nMaxFrames = 300, std::chrono::seconds MinWait = std::chrono::seconds( 0 ) )
    {
        const auto Until = std::chrono::steady_clock::now() +
                           std::max<std::chrono::milliseconds>( MinWait, std::chrono::milliseconds( 100 ) * nMaxFrames );
        for ( int i = 0; ( i < nMaxFrames || std::chrono::steady_clock::now() < Until ) && !Condition(); ++i )
            _pApplication->RunFrames( 1 );
        return Condition();
    }
    CMainMenu* Menu() const { return dynamic_cast<CMainMenu*>( _pApplication->GetCurrentState() ); }
    TWindowHandle Window() const { return _pApplication->GetWindow(); }

    // Moves the pointer to the point and clicks there.
    void ClickAt( int x, int y )
    {
        // The window's pixels are the interface's units times its scale, so
        // a move by the difference in units may fall short: the pointer is
        // moved until the game sees it there.
        for ( int nStep = 0; nStep < 12; ++nStep )
        {
            const CPoint Now = _pApplication->GetMouse()->GetPosition();
            if ( Now.x == x && Now.y == y )
                break;
            PlatformInjectMouseMotion( Window(), x - Now.x, y - Now.y );
            Frames( 1 );
        }
        Frames( 1 );
        PlatformInjectMouseButton( Window(), 0, true );
        Frames( 2 );
        PlatformInjectMouseButton( Window(), 0, false );
        Frames( 2 );
    }
    // Clicks the middle of a button of a window, where the screen shows it.
    void Click( CWindow* pWindow, const char* pButton )
    {
        ASSERT_NE( pWindow, nullptr ) << pButton;
        auto* pFound = dynamic_cast<CButtonStandard*>( pWindow->GetButton( CString( pButton ) ) );
        ASSERT_NE( pFound, nullptr ) << pButton;
        const SPosition Corner = pFound->GetSprite()->GetPosition();
        const SSize16 Size = pFound->GetSprite()->GetSize();
        ClickAt( int( Corner.x ) + Size.nWidth / 2, int( Corner.y ) + Size.nHeight / 2 );
    }
    // Clicks the middle of a widget's sprite.
    void ClickSprite( CGraphicalObject* pSprite )
    {
        ASSERT_NE( pSprite, nullptr );
        const SPosition Corner = pSprite->GetPosition();
        const SSize16 Size = pSprite->GetSize();
        ClickAt( int( Corner.x ) + Size.nWidth / 2, int( Corner.y ) + Size.nHeight / 2 );
    }
    void Type( const std::string& Text ) { PlatformInjectText( Window(), Text ); }

    // The X window's pixels as the player sees them, read from the X server
    // (the name says which picture failed to come).
    xpixels::SShot WindowPixels( const std::string& Name = std::string() )
    {
        xpixels::CXDisplay X;
        xpixels::SShot Picture;
        EXPECT_TRUE( X.Grab( X.FindWindow( CClientApplication::APPLICATION_NAME ), Picture ) ) << Name;
        return Picture;
    }
    // The X window as the player sees it, kept as a picture of the name.
    xpixels::SShot Shot( const std::string& Name )
    {
        const xpixels::SShot Picture = WindowPixels( Name );
        xpixels::SaveShot( Picture, ShotFolder() / ( Name + ".png" ) );
        return Picture;
    }

    CClientApplication* _pApplication = nullptr;
    std::vector<std::string> Boxes;
};

} // namespace frontendtest

#endif
