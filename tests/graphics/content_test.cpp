// The graphics content under data/ (the tests run there).

#include <gtest/gtest.h>

#include <filesystem>

#include "application/graphicssettings.h"
#include "foundation/file.h"
#include "foundation/textlexer.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphics/testtypes.h"

TEST( GraphicsContent, LoadingScreenAndMainDefinitionsLoadWithTheirPictures )
{
    // The factory is shared by the whole class, not held by one object. It must be set before
    // types are read and is reset at the end, so later tests do not inherit it.
    CGraphics::SetTypeFactory( testtypes::Factory );
    CGraphicsSettings Settings;
    CGraphics Graphics( new render::CRecordingDevice( 1024, 768 ), &Settings );
    EXPECT_TRUE( Graphics.AreShadowsAvailable() ); // gfx\\FX\\shadowmap.fx, found in gfx/fx
    // Capturing starts before the first load, so a message printed by either the loading screen or
    // the main definitions fails the test.
    testing::internal::CaptureStderr();
    Graphics.ShowLoadingScreen( CString( "interface\\loadingscreen.txt" ), 40, 60, 20, 0xFFFF3333 );
    CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\graphics.txt" ), FILE_MODE_TEXT, false ) ),
                    CString( "UNNAMED_SESSION" ) );
    Graphics.Read( Parser );
    EXPECT_EQ( testing::internal::GetCapturedStderr(), "" );
    EXPECT_TRUE( Parser.HasNoErrors() ) << Parser.GetErrorText();
    // ShowLoadingScreen put the screen up; after the main definitions are read it must be gone.
    EXPECT_FALSE( Graphics.IsLoadingScreenUp() );

    // The cast relies on the test factory set above, which makes the box type.
    auto* pScreen = static_cast<testtypes::CBoxType*>( Graphics.FindObjectType( CString( "FirstLoadingScreen" ) ) );
    ASSERT_NE( pScreen, nullptr );
    EXPECT_TRUE( std::filesystem::is_regular_file( pScreen->_XFile.GetCharPtr() ) );
    CTextureHandler& Textures = Graphics.GetTextureHandler();
    struct
    {
        const char* pName;
        STextureSize Size;
    } Pictures[] = { { "gfx/interface/loadingscreen.jpg", { 1366, 768 } },
                     { "gfx/white.tga", { 8, 8 } },
                     { "gfx/striped.tga", { 16, 16 } },
                     { "gfx/interface/loadingbar.png", { 16, 16 } } };
    // The definitions are opened with backslashes, while the textures are looked up under
    // forward-slash names.
    for ( const auto& Picture : Pictures )
    {
        EXPECT_NE( Textures.FindTexture( CString( Picture.pName ) ), nullptr ) << Picture.pName;
        EXPECT_EQ( Textures.GetTextureSize( CString( Picture.pName ) ), Picture.Size ) << Picture.pName;
    }
    // Texels 0 and 4 of one row differ, white against grey, so the stripes of the picture itself
    // have arrived.
    EXPECT_EQ( testtypes::TexelAt( Textures.FindTexture( CString( "gfx/striped.tga" ) ), 0, 0 ), 0xFFFFFFFFu );
    EXPECT_EQ( testtypes::TexelAt( Textures.FindTexture( CString( "gfx/striped.tga" ) ), 4, 0 ), 0xFF909090u );
    CGraphics::SetTypeFactory( nullptr );
}
