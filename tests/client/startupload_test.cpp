// What the game loads before its main menu: the menu's own pictures, not
// the game screen's, which load when the game screen first asks for them.

#include <gtest/gtest.h>

#include <fstream>

#include "clientbase/clientapplication.h"
#include "client/entrypoint.h"
#include "gameentry/mainmenu.h"
#include "platform/sound/audiodevice.h"
#include "platform/window/window.h"
#include "clientfixture.h"
#include "display.h"

namespace
{

using StartupLoadTest = CWorkingFolderFixture;

TEST_F( StartupLoadTest, TheMainMenuLoadsItsOwnPicturesAndLeavesTheGameScreens )
{
    ASSERT_TRUE( testsupport::RequireDisplay() );
    std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no size = { x = 800 y = 600 } }\n"
                                    << "last_playername = \"Bea\"\n";
    CAudioDevice::UseLoopback( 44100 );
    bool bMenuShown = false;
    TClientOptions Options;
    Options.OnStarted = [&]( CClientApplication& Application ) {
        for ( int i = 0; i < 300 && !bMenuShown; ++i )
        {
            Application.RunFrames( 1 );
            auto* pMenu = dynamic_cast<CMainMenu*>( Application.GetCurrentState() );
            bMenuShown = pMenu && pMenu->GetMainWindow();
        }
        CGraphics* pGraphics = Application.GetGraphics();
        const CTextureHandler& Textures = pGraphics->GetTextureHandler();
        auto Loaded = [&]( const char* pPicture ) { return Textures.FindTexture( CString( pPicture ) ) != nullptr; };
        EXPECT_TRUE( Loaded( "gfx/frontend/menubackground.jpg" ) );
        EXPECT_TRUE( Loaded( "gfx/frontend/logo.png" ) );
        // The map waits for the game screen, and so do most types.
        EXPECT_FALSE( Loaded( "gfx/map/mapcolor.tga" ) );
        EXPECT_GT( pGraphics->GetUnloadedTypeCount(), 100u );

        // Asked for, a waiting type is there with its pictures: the map's
        // backdrop and a flag of the end-of-year dialog.
        const size_t nWaiting = pGraphics->GetUnloadedTypeCount();
        EXPECT_NE( pGraphics->FindObjectType( CString( "Backdrop" ) ), nullptr );
        EXPECT_TRUE( Loaded( "gfx/map/mapcolor.tga" ) );
        EXPECT_EQ( pGraphics->GetUnloadedTypeCount(), nWaiting - 1 );
        CGfxType* pFlag = pGraphics->FindSpriteType( CString( "EndOfYearFlagRussia" ) );
        ASSERT_NE( pFlag, nullptr );
        EXPECT_GT( pFlag->GetImageSize().x, 0 );
        EXPECT_EQ( pGraphics->GetUnloadedTypeCount(), nWaiting - 2 );
        PlatformInjectClose( Application.GetWindow() );
    };
    EXPECT_EQ( RunClient( Options ), CLIENT_EXIT_OK );
    CAudioDevice::UseLoopback( 0 );
    EXPECT_TRUE( bMenuShown );
}

} // namespace
