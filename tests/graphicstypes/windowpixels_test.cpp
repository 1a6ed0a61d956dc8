// Sprites and texts as the X server shows them in a window (under Xvfb):
// one texel of a picture to one pixel of the window, and every text whole,
// as FreeType renders it, at each font size the interface files use.

#include <gtest/gtest.h>

#include "assertionguard.h"
#include "display.h"

#include "application/graphicssettings.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/file.h"
#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"
#include "graphicstypes/gfxtypefactory.h"
#include "graphicstypes/textsprite.h"
#include "platform/render/gl/gldevice.h"
#include "platform/render/image.h"
#include "platform/text/textfont.h"
#include "tests/client/xwindowpixels.h"
#include "tests/graphicstypes/readblock.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <functional>
#include <optional>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

namespace
{

const char* const WINDOW_TITLE = "Palandry pixel test";
const int WINDOW_WIDTH = 1200, WINDOW_HEIGHT = 900;
// What the window is cleared to: a grey that neither dark nor light ink
// matches.
const uint32_t BACKGROUND = 0xFF808080;

std::filesystem::path DataFolder()
{
    return std::filesystem::path( PALANDRY_DATA_DIR );
}

// The window system's GL driver stays loaded once a window has used it: the
// leak checker names the few bytes it keeps by its module, which it cannot
// do once the module is gone (and then cannot leave them to the list of the
// system libraries' leaks).
void KeepGLDriversLoaded()
{
    dl_iterate_phdr(
        []( dl_phdr_info* pInfo, size_t, void* ) {
            const char* pName = pInfo->dlpi_name;
            const size_t nLength = pName ? std::strlen( pName ) : 0;
            if ( nLength > 7 && std::strcmp( pName + nLength - 7, "_dri.so" ) == 0 )
                dlopen( pName, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE );
            return 0;
        },
        nullptr );
}

// The picture of the window as the server shows it, drawn by the sprite
// layer over the background.
class WindowPixelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE( testsupport::RequireDisplay() );
        _Previous = std::filesystem::current_path();
        std::filesystem::current_path( DataFolder() );
        InstallGfxTypeFactory();
        std::string Error;
        _pDevice = render::CreateDeviceWithWindow( WINDOW_TITLE, WINDOW_WIDTH, WINDOW_HEIGHT, Error );
        ASSERT_TRUE( _pDevice ) << Error;
        KeepGLDriversLoaded();
        _Settings.SetSize( CPoint( WINDOW_WIDTH, WINDOW_HEIGHT ) );
        _Settings.SetShadows( false );
        // Texts and pictures are compared pixel for pixel with their sources
        // at the interface's own sizes, so the interface is not grown.
        _Settings.SetInterfaceScalePercent( 100 );
        // The graphics object owns the device (and its window) from here.
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        _pGraphics->SetLoadOnFirstUse( true );
        CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\graphics.txt" ), FILE_MODE_TEXT, false ) ),
                        CString( "test" ) );
        _pGraphics->Read( Parser );
    }
    void TearDown() override
    {
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
        std::filesystem::current_path( _Previous );
    }

    // Draws the sprite layer and reads the window back from the server.
    xpixels::SShot Show()
    {
        _pDevice->Clear( 0, nullptr, render::CLEAR_TARGET | render::CLEAR_ZBUFFER, BACKGROUND, 1.0f, 0 );
        _pDevice->SetRenderState( render::RS_SRCBLEND, render::BLEND_SRCALPHA );
        _pDevice->SetRenderState( render::RS_DESTBLEND, render::BLEND_INVSRCALPHA );
        _pGraphics->RenderSpriteLayer();
        _pDevice->Present();
        xpixels::SShot Shot;
        xpixels::CXDisplay X;
        EXPECT_TRUE( X.IsOpen() );
        EXPECT_TRUE( X.Grab( X.FindWindow( WINDOW_TITLE ), Shot ) );
        return Shot;
    }

    void Keep( const xpixels::SShot& Shot, const std::string& Name )
    {
        xpixels::SaveShot( Shot, std::filesystem::path( PALANDRY_OUTPUT_DIR ) / "textpixels" / ( Name + ".png" ) );
    }

    std::filesystem::path _Previous;
    CGraphicsSettings _Settings;
    render::CGLDevice* _pDevice = nullptr;
    std::unique_ptr<CGraphics> _pGraphics;
};

// The colour over the background as the sprites blend it: the source by
// its alpha, pixels below the alpha test's reference left out.
uint32_t Over( uint32_t nSource, uint32_t nBackground )
{
    const uint32_t a = nSource >> 24;
    if ( a < 8 )
        return nBackground & 0xFFFFFF;
    uint32_t Result = 0;
    for ( int nShift = 0; nShift <= 16; nShift += 8 )
    {
        const uint32_t s = ( nSource >> nShift ) & 0xFF, d = ( nBackground >> nShift ) & 0xFF;
        Result |= ( ( s * a + d * ( 255 - a ) + 127 ) / 255 ) << nShift;
    }
    return Result;
}

struct TMismatch
{
    int nCount = 0;
    int x = -1, y = -1;
    uint32_t nShown = 0, nExpected = 0;
};

// Compares the window's rectangle at (x0, y0) with the expected picture.
TMismatch Compare( const xpixels::SShot& Shot, int x0, int y0, const std::vector<uint32_t>& Expected, int w, int h,
                   int nTolerance )
{
    TMismatch Result;
    for ( int y = 0; y < h; ++y )
        for ( int x = 0; x < w; ++x )
        {
            const uint32_t nShown = Shot.At( x0 + x, y0 + y ), nWanted = Expected[size_t( y ) * w + x];
            if ( !xpixels::Near( nShown, nWanted, nTolerance ) )
            {
                if ( Result.nCount++ == 0 )
                {
                    Result.x = x;
                    Result.y = y;
                    Result.nShown = nShown;
                    Result.nExpected = nWanted;
                }
            }
        }
    return Result;
}

std::string Describe( const TMismatch& m )
{
    char Text[128];
    std::snprintf( Text, sizeof( Text ), "%d pixels differ, the first at (%d, %d): %06X instead of %06X", m.nCount, m.x,
                   m.y, m.nShown, m.nExpected );
    return Text;
}

// The fonts that the interface files name, by name.
std::set<std::string> FontsOfTheInterface()
{
    std::set<std::string> Names;
    const std::regex Font( "font = \"([^\"]+)\"" );
    for ( const auto& Entry : std::filesystem::directory_iterator( DataFolder() / "interface" ) )
    {
        if ( Entry.path().extension() != ".txt" || Entry.path().filename() == "graphics.txt" )
            continue;
        std::ifstream In( Entry.path() );
        std::stringstream Text;
        Text << In.rdbuf();
        const std::string All = Text.str();
        for ( std::sregex_iterator i( All.begin(), All.end(), Font ), End; i != End; ++i )
            Names.insert( ( *i )[1] );
    }
    return Names;
}

// Texts with the letters that lost a row or a column: e, t, H and hyphens.
const char* const SAMPLES[] = { "Single player", "Retreats and builds - Hardenberg",
                                "The seven great powers of Europe contest the continent" };

TEST_F( WindowPixelsTest, EveryFontSizeOfTheInterfaceShowsTextsWholeAsFreeTypeRendersThem )
{
    const std::set<std::string> Fonts = FontsOfTheInterface();
    ASSERT_GE( Fonts.size(), 5u );
    // One face and size once: fonts of one size differ only in colour.
    std::map<std::pair<std::string, unsigned>, std::string> Sizes;
    for ( const std::string& Name : Fonts )
    {
        CD3DFont* pFont = dynamic_cast<CD3DFont*>( _pGraphics->GetFont( CString( Name.c_str() ) ) );
        ASSERT_TRUE( pFont && pFont->HasFace() ) << Name;
        Sizes.emplace( std::make_pair( std::string( pFont->GetFaceName().GetCharPtr() ), pFont->GetHeight() ), Name );
    }
    ASSERT_GE( Sizes.size(), 5u );

    // Each text stands at a place of its own; text boxes place theirs on
    // whole pixels, at odd and even places alike.
    struct TPlaced
    {
        std::string Font, Text;
        CTextSprite* pSprite;
        int x, y;
    };
    std::vector<TPlaced> Placed;
    int y = 3;
    for ( const auto& [Size, Name] : Sizes )
        for ( size_t i = 0; i < std::size( SAMPLES ); ++i )
        {
            STextArguments Arguments;
            Arguments.Text = CString( SAMPLES[i] );
            Arguments.FontName = CString( Name.c_str() );
            CTextSprite* pText =
                dynamic_cast<CTextSprite*>( _pGraphics->CreateTextObject( CString( "WindowPixelsText" ), nullptr, Arguments ) );
            ASSERT_TRUE( pText );
            const int x = 5 + int( i ) * 7 + ( i == 2 ? 0 : int( i ) * 250 );
            const int yText = i == 2 ? y + int( Size.second ) + 1 : y;
            pText->SetPosition( CPoint( x, yText ) );
            pText->Show();
            Placed.push_back( { Name, SAMPLES[i], pText, x, yText } );
            if ( i == 2 )
                y = yText + int( Size.second ) + 3;
        }
    ASSERT_LT( y, WINDOW_HEIGHT );
    const xpixels::SShot Shot = Show();
    Keep( Shot, "fonts" );
    ASSERT_EQ( Shot.nWidth, WINDOW_WIDTH );

    for ( const TPlaced& Text : Placed )
    {
        CD3DFont* pFont = dynamic_cast<CD3DFont*>( _pGraphics->GetFont( CString( Text.Font.c_str() ) ) );
        // FreeType's own rendering of the line, in the font's colour over
        // the background, as wide and high as the text image.
        std::unique_ptr<platform::CTextFont> pReference =
            platform::CTextFont::Open( pFont->GetFaceName().GetCharPtr(), int( pFont->GetHeight() ) );
        ASSERT_TRUE( pReference );
        const CPoint Size = Text.pSprite->GetTextSize();
        const std::u16string Line( Text.Text.begin(), Text.Text.end() );
        ASSERT_EQ( Size.x, pReference->MeasureRun( Line ) ) << Text.Font << ": " << Text.Text;
        ASSERT_EQ( Size.y, int( pFont->GetHeight() ) ) << Text.Font << ": " << Text.Text;
        platform::CTextImage Reference( Size.x, Size.y, 0 );
        platform::TTextRect Box { 0, 0, Size.x, Size.y };
        pReference->DrawText( &Reference, Line, Box, platform::TEXT_NOCLIP, pFont->GetColor() );
        std::vector<uint32_t> Expected( size_t( Size.x ) * Size.y );
        for ( size_t i = 0; i < Expected.size(); ++i )
            Expected[i] = Over( Reference.GetData()[i], BACKGROUND );
        // Whole letters: each ink row and column where FreeType has it.
        const TMismatch Mismatch = Compare( Shot, Text.x, Text.y, Expected, Size.x, Size.y, 4 );
        EXPECT_LE( Mismatch.nCount, 0 ) << Text.Font << " (" << pFont->GetHeight() << " px): \"" << Text.Text << "\": "
                                        << Describe( Mismatch );
        // And nothing of it beyond its image: the rows below and the column
        // right of it show the background.
        for ( int x = Text.x; x <= Text.x + Size.x; ++x )
            EXPECT_TRUE( xpixels::Near( Shot.At( x, Text.y + Size.y ), BACKGROUND, 2 ) ) << Text.Text << " at " << x;
    }
}

// A picture file's pixels.
SImage Picture( const std::string& File )
{
    SImage Image;
    std::string Error;
    EXPECT_TRUE( image::Load( File, Image, Error ) ) << File << ": " << Error;
    return Image;
}

// A sprite placed in the window and what each of its pixels should show:
// the texel of its picture at 1:1 (ARGB), or nothing.
struct TPictureCase
{
    std::string What;
    CGraphicalObject* pSprite = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    std::function<std::optional<uint32_t>( int, int )> Texel;
};

void ExpectPictures( const xpixels::SShot& Shot, const std::vector<TPictureCase>& Cases )
{
    for ( const TPictureCase& Case : Cases )
    {
        // The sprite's box and the row below and column right of it.
        std::vector<uint32_t> Expected;
        for ( int y = 0; y <= Case.h; ++y )
            for ( int x = 0; x <= Case.w; ++x )
            {
                const std::optional<uint32_t> Texel =
                    x < Case.w && y < Case.h ? Case.Texel( x, y ) : std::optional<uint32_t>();
                Expected.push_back( Texel ? Over( *Texel, BACKGROUND ) : BACKGROUND & 0xFFFFFF );
            }
        const TMismatch Mismatch = Compare( Shot, Case.x, Case.y, Expected, Case.w + 1, Case.h + 1, 3 );
        EXPECT_EQ( Mismatch.nCount, 0 ) << Case.What << ": " << Describe( Mismatch );
    }
}

TEST_F( WindowPixelsTest, PicturesCoverOnePixelForEachTexel )
{
    const SImage Button = Picture( "gfx/interface/buttons/button.png" );
    const SImage Flag = Picture( "gfx/interface/flags/flag_france.png" );
    const SImage Close = Picture( "gfx/interface/buttons/close.png" );
    const SImage Frame = Picture( "gfx/interface/frames/framewindow.png" );
    ReadBlock( *_pGraphics, "spriteTypes = { resizeableSpriteType = { name = \"WindowPixelsTiles\" "
                            "textureFile = \"gfx/interface/flags/flag_france.png\" size = { x = 100 y = 50 } } }" );
    std::vector<TPictureCase> Cases;
    auto Place = [&]( const char* pType, const std::string& What, int x, int y ) -> TPictureCase& {
        TPictureCase Case;
        Case.What = What;
        Case.pSprite = _pGraphics->CreateObject( CString( pType ), nullptr, false );
        EXPECT_TRUE( Case.pSprite ) << pType;
        Case.x = x;
        Case.y = y;
        Cases.push_back( Case );
        return Cases.back();
    };
    // A frame of a button face, whole or cropped: the crops cut the frame's
    // own texels, nothing of the next frame shows and nothing is stretched.
    auto ButtonFrame = [&]( int nFrame, int R, int B, int L, int T, int x, int y ) {
        TPictureCase& Case = Place( "ButtonFace", "button frame " + std::to_string( nFrame ), x, y );
        Case.pSprite->SetFrame( uint16_t( nFrame ) );
        Case.pSprite->SetCropRightBottom( uint16_t( R ), uint16_t( B ) );
        Case.pSprite->SetCropLeftTop( uint16_t( L ), uint16_t( T ) );
        const int w = int( Button.nWidth ) / 4, h = int( Button.nHeight );
        Case.w = w;
        Case.h = h;
        Case.Texel = [&Button, nFrame, w, h, R, B, L, T]( int x, int y ) -> std::optional<uint32_t> {
            if ( x < L || x >= w - R || y < T || y >= h - B )
                return std::nullopt;
            return Button.At( uint32_t( ( nFrame - 1 ) * w + x ), uint32_t( y ) );
        };
    };
    ButtonFrame( 1, 0, 0, 0, 0, 11, 13 );
    ButtonFrame( 3, 0, 0, 0, 0, 300, 14 );
    ButtonFrame( 2, 9, 4, 5, 3, 600, 15 );
    auto Whole = [&]( const char* pType, const SImage& Image, int nFrames, int x, int y ) {
        TPictureCase& Case = Place( pType, pType, x, y );
        Case.w = int( Image.nWidth ) / nFrames;
        Case.h = int( Image.nHeight );
        Case.Texel = [&Image]( int x, int y ) -> std::optional<uint32_t> { return Image.At( uint32_t( x ), uint32_t( y ) ); };
    };
    Whole( "FranceFlag", Flag, 1, 21, 200 );
    Whole( "ButtonClose", Close, 4, 400, 201 );
    // A frame at its picture's own size is the picture; a larger one keeps
    // its corners as they are and repeats its edges.
    Whole( "FrameWindow", Frame, 1, 501, 203 );
    {
        TPictureCase& Case = Place( "FrameWindow", "frame window 150 x 101", 620, 205 );
        Case.w = 150;
        Case.h = 101;
        Case.pSprite->SetTextAlignment( int32_t( Case.w | ( Case.h << 16 ) ) );
        const int nBorder = 16, nMiddle = int( Frame.nWidth ) - 2 * nBorder, w = Case.w, h = Case.h;
        Case.Texel = [&Frame, nBorder, nMiddle, w, h]( int x, int y ) -> std::optional<uint32_t> {
            auto Source = [&]( int p, int nLength, int nSide ) {
                if ( p < nBorder )
                    return p;
                if ( p >= nLength - nBorder )
                    return nSide - ( nLength - p );
                return nBorder + ( p - nBorder ) % nMiddle;
            };
            return Frame.At( uint32_t( Source( x, w, int( Frame.nWidth ) ) ), uint32_t( Source( y, h, int( Frame.nHeight ) ) ) );
        };
    }
    // A resizeable sprite repeats its picture edge to edge from the top
    // left, the last row and column cut.
    {
        TPictureCase& Case = Place( "WindowPixelsTiles", "tiles 100 x 50", 31, 401 );
        Case.w = 100;
        Case.h = 50;
        Case.Texel = [&Flag]( int x, int y ) -> std::optional<uint32_t> {
            return Flag.At( uint32_t( x ) % Flag.nWidth, uint32_t( y ) % Flag.nHeight );
        };
    }
    for ( TPictureCase& Case : Cases )
    {
        Case.pSprite->SetPosition( CPoint( Case.x, Case.y ) );
        Case.pSprite->Show();
    }
    const xpixels::SShot Shot = Show();
    Keep( Shot, "pictures" );
    ExpectPictures( Shot, Cases );
}

} // namespace
