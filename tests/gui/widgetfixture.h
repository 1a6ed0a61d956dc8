#ifndef PALANDRY_TESTS_GUI_WIDGETFIXTURE_H
#define PALANDRY_TESTS_GUI_WIDGETFIXTURE_H

// Widgets on the recording graphics device, driven frame by frame as a
// screen drives them: a temporary data folder with a button picture of four
// coloured frames, the fonts and sprite types read from a graphics block, a
// display window over the whole screen so that picking finds the sprites
// under a hand-moved mouse, and clocks that move only when the test says.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/blob.h"
#include "application/graphicssettings.h"
#include "graphics/graphics.h"
#include "platform/render/image.h"
#include "graphicstypes/gfxtypefactory.h"
#include "gui/gui.h"
#include "platform/render/recordingdevice.h"
#include "tests/gui/guitestsupport.h"
#include "tests/support/scratchpath.h"

namespace widgettest
{
// The four looks of the test button, one colour per frame.
constexpr uint32_t FRAME_COLOURS[4] = { 0xFF2040C0, 0xFFC02020, 0xFF20C040, 0xFF808080 };

inline void ReadInto( CPersistent& Object, const std::string& Text )
{
    CBlob Blob;
    Object.Read( *TextParser( Blob, Text, "test" ) );
}

// A picture of side-by-side frames of w x h, one colour each.
inline void WriteFrames( const std::string& Name, uint32_t w, uint32_t h, const std::vector<uint32_t>& Colours )
{
    SImage Image;
    Image.nWidth = w * uint32_t( Colours.size() );
    Image.nHeight = h;
    Image.Pixels.resize( size_t( Image.nWidth ) * h );
    for ( uint32_t y = 0; y < h; ++y )
        for ( uint32_t x = 0; x < Image.nWidth; ++x )
            Image.Pixels[size_t( y ) * Image.nWidth + x] = Colours[x / w];
    std::string Error;
    ASSERT_TRUE( image::WritePNG( Name, Image, Error ) ) << Error;
}

class WidgetTest : public CGuiTestBase
{
protected:
    WidgetTest() : CGuiTestBase( CPoint( 1000, 750 ) ) {}

    // The graphics block every widget test has: fonts, the 4-look button
    // (32 x 32 frames), a small 16 x 16 arrow and slider, a long track.
    static std::string GraphicsBlock()
    {
        return "fonts = { font = { name = \"caption\" fontName = \"Arial\" height = 16 color = 0xFF000000 }\n"
               "          font = { name = \"fps\" fontName = \"Arial\" height = 12 color = 0xFF000000 } }\n"
               "spriteTypes = {\n"
               " spriteType = { name = \"ButtonSprite\" textureFile = \"button.png\" noOfFrames = 4 }\n"
               " spriteType = { name = \"ArrowSprite\" textureFile = \"arrow.png\" noOfFrames = 4 }\n"
               " spriteType = { name = \"TrackSprite\" textureFile = \"track.png\" noOfFrames = 4 }\n"
               " spriteType = { name = \"IconSprite\" textureFile = \"icon.png\" }\n"
               " spriteType = { name = \"MultiBase\" textureFile = \"multi.png\" }\n"
               " spriteType = { name = \"SmallSprite\" textureFile = \"small.png\" }\n"
               "}\n";
    }

    void SetUp() override
    {
        _Previous = std::filesystem::current_path();
        _Folder = UniqueScratchPath( "gui" );
        std::filesystem::create_directories( _Folder );
        std::filesystem::current_path( _Folder );
        const std::vector<uint32_t> Looks( std::begin( FRAME_COLOURS ), std::end( FRAME_COLOURS ) );
        WriteFrames( "button.png", 32, 32, Looks );
        WriteFrames( "arrow.png", 16, 16, Looks );
        WriteFrames( "track.png", 64, 16, Looks );
        WriteFrames( "icon.png", 20, 32, { 0xFFFFFFFF } );
        WriteFrames( "multi.png", 100, 64, { 0xFFFFFFFF } );
        WriteFrames( "small.png", 16, 16, { 0xFFFFFFFF } );

        UseHandClocks();
        InstallGfxTypeFactory();
        _Settings.SetSize( CPoint( _nScreenWidth, _nScreenHeight ) );
        _pDevice = MakeDevice();
        ASSERT_NE( _pDevice, nullptr );
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        ReadInto( *_pGraphics, GraphicsBlock() );
        const CVector3 Eye( 0, 0, -10 ), At, Up( 0, 1, 0 );
        _pWindow = _pGraphics->CreateDisplayWindow(
            CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( _nScreenWidth ), int16_t( _nScreenHeight ) ) ), Eye, At, Up,
            false, 0.785f, 4.0f / 3.0f, 1, 100, true );
        _pWindow->GetCamera()->Show();
        _pGui = std::make_unique<CGui>( _pGraphics.get(), nullptr );
    }

    void TearDown() override
    {
        _pGui.reset();
        _pGraphics->DeleteDisplayWindow( _pWindow );
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
        RestoreClocks();
        std::filesystem::current_path( _Previous );
        std::error_code Code;
        std::filesystem::remove_all( _Folder, Code );
    }

    // The device the graphics object draws on: the recording one unless a
    // test needs pixels.
    virtual render::IRenderDevice* MakeDevice()
    {
        return new render::CRecordingDevice( uint32_t( _nScreenWidth ), uint32_t( _nScreenHeight ) );
    }

    // Reads a "guitypes" block; whether the read had no errors.
    bool ReadGui( const std::string& Types )
    {
        return CGuiTestBase::ReadGui( "guitypes = {\n" + Types + "\n}\n", "test" );
    }

    // One frame as a screen runs it: the sprites are laid out by drawing,
    // then the manager picks under the mouse and steps every widget.
    void Frame( CKeyEvent Key = CKeyEvent() )
    {
        _pGraphics->RenderSpriteLayer();
        CGuiTestBase::Frame( Key );
    }
    void MoveTo( int x, int y ) { _Mouse._Position = CPoint( x, y ); }

    int _nScreenWidth = 1024, _nScreenHeight = 768;
    render::IRenderDevice* _pDevice = nullptr;
    CGraphicsSettings _Settings;
    CDisplayWindow* _pWindow = nullptr;

private:
    std::filesystem::path _Previous;
    std::filesystem::path _Folder;
};

// What a button, a check box or a scroll bar told, in order.
using TEvents = std::vector<std::string>;

} // namespace widgettest

#endif
