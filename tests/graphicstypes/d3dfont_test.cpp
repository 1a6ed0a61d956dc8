/*
 * Checks CD3DFont from end to end against a recording device: a font is read from entry text, then
 * measured, asked to shorten text, and made to draw into textures whose pixels are compared. The
 * fixture owns the device that its fonts draw with, and its helpers turn entry text into a font
 * and a texture into plain numbers. Rendered textures belong to the test, which releases them
 * before the fixture gives up the device. The last test takes the longer way, through the type
 * factory and the font list of CGraphics.
 */
#include <gtest/gtest.h>

#include "application/graphicssettings.h"
#include "assertionguard.h"

#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"
#include "graphicstypes/gfxtypefactory.h"
#include "platform/render/recordingdevice.h"
#include "platform/text/textfont.h"
#include "tests/graphicstypes/readblock.h"

#include <algorithm>
#include <memory>

namespace
{

class FontTest : public ::testing::Test
{
protected:
    FontTest() : _pDevice( new render::CRecordingDevice( 64, 64 ) ) {}
    ~FontTest() override { _pDevice->Release(); }

    // A font read from the inside of a `font` entry.
    std::unique_ptr<CD3DFont> Read( const std::string& Entry )
    {
        // The font gets the fixture's raw device pointer, so it must not outlive the test body;
        // the fixture releases the device only after that.
        auto pFont = std::make_unique<CD3DFont>( _pDevice );
        ReadBlock( *pFont, Entry );
        return pFont;
    }
    std::unique_ptr<CD3DFont> Arial( int nHeight = 16, const char* pColor = "0xFF000000" )
    {
        // Height and colour are pasted in unquoted, so pColor must be a number as the entry syntax
        // writes it. The default, opaque black, is what InkColumns looks for; text in another
        // colour may not count as ink there.
        return Read( "name = \"test\" fontName = \"Arial\" height = " + std::to_string( nHeight ) + " color = " + pColor );
    }

    // The pixels of level 0, row by row.
    static std::vector<std::uint32_t> Pixels( render::ITexture* pTexture )
    {
        std::vector<std::uint32_t> Result;
        render::SLockedRect Locked;
        // A null texture or a failed lock gives an empty result, so a test has to assert its
        // texture before it indexes the pixels.
        if ( !pTexture || pTexture->LockRect( 0, Locked, true ) != render::OK )
            return Result;
        for ( std::uint32_t y = 0; y < pTexture->GetHeight(); ++y )
        {
            // Rows lie nPitch bytes apart, which may be more than the width times four, so the
            // step is made on a byte pointer before the cast to pixels.
            const auto* pRow = reinterpret_cast<const std::uint32_t*>( static_cast<const unsigned char*>( Locked.pBits ) + y * Locked.nPitch );
            // Only the visible width is copied, which packs the rows: pixel (x, y) is found at y *
            // width + x, whatever the pitch was.
            Result.insert( Result.end(), pRow, pRow + pTexture->GetWidth() );
        }
        pTexture->UnlockRect( 0 );
        return Result;
    }
    // Columns holding text ink (opaque black drawn over the clear colour).
    static std::vector<bool> InkColumns( render::ITexture* pTexture )
    {
        const std::vector<std::uint32_t> p = Pixels( pTexture );
        std::vector<bool> Columns( pTexture->GetWidth(), false );
        // Opaque black, 0xFF000000, passes both conditions, while the clear colour 0x00FFFF99
        // fails on its alpha of 0. As the rows are packed, i modulo the width is the column. The
        // texture must not be null here.
        for ( std::size_t i = 0; i < p.size(); ++i )
            if ( ( p[i] >> 24 ) > 0x80 && ( p[i] & 0xFFFFFF ) < 0x404040 )
                Columns[i % pTexture->GetWidth()] = true;
        return Columns;
    }

    render::CRecordingDevice* _pDevice;
};

TEST_F( FontTest, EntryKeysCharacterSetsAndDefaults )
{
    // Only the exact spelling "GB2312" selects 134. Lower case, another name and a missing key all
    // end at 0.
    const struct
    {
        const char* pCharSet;
        int nExpected;
    } Cases[] = { { "charSet = \"GB2312\"", 134 }, { "charSet = \"gb2312\"", 0 }, { "charSet = \"ANSI\"", 0 }, { "", 0 } };
    for ( const auto& Case : Cases )
        EXPECT_EQ( Read( std::string( "fontName = \"Arial\" " ) + Case.pCharSet )->GetCharSet(), Case.nExpected ) << Case.pCharSet;

    const auto pFont = Read( "name = \"Small\" fontName = \"Times New Roman\" height = 11 color = 0x80FF0000" );
    EXPECT_EQ( pFont->GetName(), CString( "Small" ) );
    EXPECT_EQ( pFont->GetHeight(), 11u );
    EXPECT_EQ( pFont->GetColor(), 0x80FF0000u );
    EXPECT_TRUE( pFont->HasFace() );
    // An entry without height or colour gets usable ones.
    const auto pBare = Read( "name = \"Bare\" fontName = \"Arial\"" );
    // Besides the default values, a width above 0 for "x" shows that the bare entry really opened
    // a face.
    EXPECT_EQ( pBare->GetHeight(), DEFAULT_FONT_HEIGHT );
    EXPECT_EQ( pBare->GetColor(), 0xFFFFFFFFu );
    EXPECT_GT( pBare->GetTextWidth( CString( "x" ) ), 0 );

    // A font is never written.
    CBlob Blob;
    CWriter Writer( new CMemoryFile( &Blob, true, FILE_MODE_TEXT ) );
    {
        // Writing is expected to fail exactly one assertion, whose expression is "false". The
        // guard's block holds just this call, and the empty blob afterwards shows that nothing
        // reached the file.
        CExpectAssertions Expected;
        pFont->WriteBlock( Writer );
        EXPECT_EQ( Expected.GetExpressions(), std::vector<std::string>{ "false" } );
    }
    EXPECT_EQ( Blob.GetSize(), 0 );
}

TEST_F( FontTest, TheCharacterSetChoosesTheFace )
{
    // Chinese text measures as the face for its character set draws it.
    const std::u16string Text = u"\u4E2D\u6587";
    const CString Chinese( L"\u4E2D\u6587" );
    const int nWestern = platform::CTextFont::Open( "Arial", 20, 0 )->MeasureRun( Text );
    const int nCovered = platform::CTextFont::Open( "Arial", 20, 134 )->MeasureRun( Text );
    // If both faces measured the same, the two checks below would pass even for a font that
    // ignores its character set.
    ASSERT_NE( nWestern, nCovered );
    EXPECT_EQ( Read( "fontName = \"Arial\" height = 20 charSet = \"GB2312\"" )->GetTextWidth( Chinese ), nCovered );
    EXPECT_EQ( Read( "fontName = \"Arial\" height = 20" )->GetTextWidth( Chinese ), nWestern );
}

TEST_F( FontTest, MeasuresWidthsWithTrailingBlanksAndHeightsPerLine )
{
    const auto pFont = Arial( 16 );
    const int nWord = pFont->GetTextWidth( CString( "Vienna" ) );
    const int nBlank = pFont->GetTextWidth( CString( " " ) );
    EXPECT_GT( nBlank, 0 );
    // The sum must match exactly, so a measurement that drops trailing blanks fails here.
    EXPECT_EQ( pFont->GetTextWidth( CString( "Vienna " ) ), nWord + nBlank );
    EXPECT_EQ( pFont->GetTextWidth( CString() ), 0 );
    EXPECT_EQ( pFont->GetTextHeight( CString() ), 0 );
    EXPECT_EQ( pFont->GetTextHeight( CString( "Vienna" ) ), 16 );
    // Two lines of 16 pixels make 32: the height follows the number of lines, and empty text has
    // none.
    EXPECT_EQ( pFont->GetTextHeight( CString( "Vienna\nParis" ) ), 32 );
}

TEST_F( FontTest, FitTextShortensWithAnEllipsisOrLeavesTheOutput )
{
    const auto pFont = Arial( 16 );
    const CPoint Margin( 2, 2 );
    auto Fit = [&]( const char* pSource, int nWidth, int nHeight ) {
        const CString Source( pSource );
        // The marker tells whether FitText wrote at all. It leaves the output alone both when the
        // text fits and when it cannot be shortened to fit, so the caller can't tell these two
        // apart from the output.
        CString Output( "untouched" );
        pFont->FitText( &Source, &Output, nWidth, nHeight, &Margin );
        return std::string( Output.GetCharPtr() );
    };
    EXPECT_EQ( Fit( "", 10, 10 ), "untouched" );
    EXPECT_EQ( Fit( "Fits", 200, 40 ), "untouched" );
    EXPECT_EQ( Fit( "WWW", 4, 4 ), "untouched" );
    // Four characters are tried only as their first two and "...".
    EXPECT_EQ( Fit( "iiii", 200, 40 ), "untouched" );
    EXPECT_EQ( Fit( "WWWW", 8, 4 ), "untouched" );

    // A long text in a one-line box keeps the longest prefix that fits.
    const std::string Long = "The congress of the great powers meets in Vienna";
    // Two lines would need 32 pixels, so a height of 22 leaves room for only one.
    const std::string Shortened = Fit( Long.c_str(), 120, 22 );
    ASSERT_NE( Shortened, "untouched" );
    ASSERT_GE( Shortened.size(), 5u );
    EXPECT_EQ( Shortened.substr( Shortened.size() - 3 ), "..." );
    EXPECT_EQ( Long.compare( 0, Shortened.size() - 3, Shortened, 0, Shortened.size() - 3 ), 0 );
    // This is one character more than the prefix that was kept. If Shortened has 20 characters, 17
    // are text, and this takes 18 and the dots. FitText has to change it, which shows that it did
    // not fit and that the shorter prefix was the longest possible.
    const std::string Longer = Long.substr( 0, Shortened.size() - 2 ) + "...";
    CString LongerOut( "untouched" );
    const CString LongerSource( Longer.c_str() );
    pFont->FitText( &LongerSource, &LongerOut, 120, 22, &Margin );
    EXPECT_NE( std::string( LongerOut.GetCharPtr() ), "untouched" );
}

TEST_F( FontTest, FormatsForBoxesAlignmentsAndFlags )
{
    const struct
    {
        int w, h, nAlignment;
        bool bFixed, bBoxed;
        // In these rows alignments 2 and 7 set bit 0x1, alignment 1 sets 0x2 and alignment 0
        // neither. The unboxed rows carry 0x4 and never 0x10. A boxed row with only a height gets
        // 0x000, unless it is already fixed.
        unsigned int nFormat;
        int nWidth, nHeight;
        bool bFixedAfter;
    } Cases[] = {
        { 200, 0, 0, false, true, 0x110, 200, 3, false },
        { 200, 50, 0, false, true, 0x110, 200, 50, true },
        { 0, 50, 0, false, true, 0x000, 5, 50, false },
        { 0, 0, 2, false, true, 0x111, 5, 3, false },
        { 0, 50, 0, true, true, 0x110, 5, 50, true },
        { 200, 0, 1, false, false, 0x106, 200, 3, false },
        { 200, 0, 7, false, false, 0x105, 200, 3, false },
        { 200, 0, 0, false, false, 0x104, 200, 3, false },
    };
    for ( const auto& Case : Cases )
    {
        // ChooseFormat completes the box and the fixed flag in place, so each row works on copies.
        // With margins 4 and 2, a missing width becomes 5 and a missing height 3; giving both
        // sizes turns the flag on.
        int w = Case.w, h = Case.h;
        bool bFixed = Case.bFixed;
        EXPECT_EQ( CD3DFont::ChooseFormat( w, h, 4, 2, Case.nAlignment, bFixed, Case.bBoxed ), Case.nFormat )
            << Case.w << "x" << Case.h << " alignment " << Case.nAlignment;
        EXPECT_EQ( w, Case.nWidth );
        EXPECT_EQ( h, Case.nHeight );
        EXPECT_EQ( bFixed, Case.bFixedAfter );
    }
}

TEST_F( FontTest, RendersIntoPowerOfTwoTexturesOfTheMeasuredSize )
{
    const auto pFont = Arial( 16 );
    const CString Text( "Orders for the spring of 1901" );

    // Boxed, measured: wrapped at 200 - 3 x 4, sized by the text plus margins.
    CPoint Real, Size;
    // After the background come box width and height, the two margins, alignment, the fixed flag,
    // the number of frames and the boxed flag. Size receives the extent of the text image, Real
    // that of the texture around it.
    render::ITexture* pTexture = pFont->RenderToTexture( &Real, &Size, &Text, nullptr, 200, 0, 4, 2, 0, false, 1, true );
    ASSERT_TRUE( pTexture );
    const int nWidth = pFont->GetTextWidth( Text );
    // Below the wrap width of 188 the text stays on one line, which the height of 2 + 16 + 2 = 20
    // relies on; the next power of two is 32.
    ASSERT_LT( nWidth, 188 );
    EXPECT_EQ( Size.x, 4 + nWidth + 4 );
    EXPECT_EQ( Size.y, 2 + 16 + 2 );
    EXPECT_EQ( Real.x, Pow2Ceiling( Size.x ) );
    EXPECT_EQ( Real.y, 32 );
    EXPECT_EQ( static_cast<int>( pTexture->GetWidth() ), Real.x );
    EXPECT_EQ( static_cast<int>( pTexture->GetHeight() ), Real.y );
    const std::vector<bool> Ink = InkColumns( pTexture );
    const auto First = std::find( Ink.begin(), Ink.end(), true );
    ASSERT_NE( First, Ink.end() );
    // Ink should begin at the left margin of 4; the tolerance allows for the blank edge of the
    // first letter.
    EXPECT_NEAR( First - Ink.begin(), 4, 2 );
    // The clear colour is a transparent pale yellow.
    EXPECT_EQ( Pixels( pTexture ).back(), 0x00FFFF99u );
    pTexture->Release();

    // A fixed box: not measured.
    pTexture = pFont->RenderToTexture( &Real, &Size, &Text, nullptr, 100, 40, 4, 2, 0, false, 1, true );
    // Both sizes are given, so the box counts as fixed although the flag is false. One margin
    // comes off each way: 100 - 4 = 96 and 40 - 2 = 38, in a texture of 128 x 64.
    EXPECT_EQ( Size.x, 96 );
    EXPECT_EQ( Size.y, 38 );
    EXPECT_EQ( Real.x, 128 );
    EXPECT_EQ( Real.y, 64 );
    pTexture->Release();

    // Empty text: the completed box.
    const CString Empty;
    pTexture = pFont->RenderToTexture( &Real, &Size, &Empty, nullptr, 0, 0, 4, 2, 0, false, 1, true );
    EXPECT_EQ( Size.x, 5 );
    EXPECT_EQ( Size.y, 3 );
    pTexture->Release();
}

TEST_F( FontTest, CentredTextSitsInTheMiddleOfItsBox )
{
    const auto pFont = Arial( 16 );
    const CString Text( "Ank" );
    CPoint Real, Size;
    render::ITexture* pTexture = pFont->RenderToTexture( &Real, &Size, &Text, nullptr, 120, 40, 0, 0, 2, true, 1, false );
    ASSERT_TRUE( pTexture );
    const std::vector<bool> Ink = InkColumns( pTexture );
    const int nLeft = static_cast<int>( std::find( Ink.begin(), Ink.end(), true ) - Ink.begin() );
    // Searching backwards gives the column after the last ink. Ink in columns 45 to 74 yields 45
    // and 75, whose mean is 60, the middle of the 120 pixel box.
    const int nRight = static_cast<int>( Ink.rend() - std::find( Ink.rbegin(), Ink.rend(), true ) );
    EXPECT_NEAR( ( nLeft + nRight ) / 2.0, 60.0, 2.0 );
    pTexture->Release();
}

TEST_F( FontTest, BackgroundsAsNineCellsOrStretchedWithFramesSideBySide )
{
    const auto pFont = Arial( 16 );
    // A 64 x 32 picture: its 8 x 8 corners red, green, blue and white, the
    // rest grey, all opaque.
    render::ITexture* pBackground = nullptr;
    ASSERT_EQ( _pDevice->CreateTexture( 64, 32, 1, 0, render::FMT_A8R8G8B8, render::POOL_MANAGED, &pBackground ), render::OK );
    render::SLockedRect Locked;
    ASSERT_EQ( pBackground->LockRect( 0, Locked, false ), render::OK );
    for ( int y = 0; y < 32; ++y )
        for ( int x = 0; x < 64; ++x )
        {
            // The coloured corners are as large as the margins of 8 passed below, so each corner
            // cell of the result can be told by its colour.
            std::uint32_t c = 0xFF808080;
            if ( x < 8 && y < 8 )
                c = 0xFFFF0000;
            else if ( x >= 56 && y < 8 )
                c = 0xFF00FF00;
            else if ( x < 8 && y >= 24 )
                c = 0xFF0000FF;
            else if ( x >= 56 && y >= 24 )
                c = 0xFFFFFFFF;
            reinterpret_cast<std::uint32_t*>( static_cast<unsigned char*>( Locked.pBits ) + y * Locked.nPitch )[x] = c;
        }
    pBackground->UnlockRect( 0 );

    const CString Text( "Hi" );
    CPoint Real, Size( 64, 32 );
    // With a background, Size goes in as the picture's size and comes back as the text image's.
    // The height becomes 30 - 8 = 22.
    render::ITexture* pTexture = pFont->RenderToTexture( &Real, &Size, &Text, pBackground, 100, 30, 8, 8, 0, true, 1, true );
    ASSERT_TRUE( pTexture );
    ASSERT_EQ( Size.y, 22 );
    ASSERT_EQ( pTexture->GetHeight(), 32u );
    const std::vector<std::uint32_t> p = Pixels( pTexture );
    const int W = static_cast<int>( pTexture->GetWidth() );
    // The corners keep 8 x 8 texels as 8 x 8 pixels.
    EXPECT_EQ( p[0], 0xFFFF0000u );
    EXPECT_EQ( p[7 * W + 7], 0xFFFF0000u );
    EXPECT_EQ( p[8 * W + 8], 0xFF808080u );
    // The right column of cells ends one pixel past the text image.
    EXPECT_EQ( p[0 * W + Size.x], 0xFF00FF00u );
    // With a Size.x of 92, the green corner fills columns 85 to 92, column 84 is grey again and
    // column 93 is still clear.
    EXPECT_EQ( p[0 * W + Size.x - 7], 0xFF00FF00u );
    EXPECT_EQ( p[0 * W + Size.x - 8], 0xFF808080u );
    EXPECT_EQ( p[Size.y * W + 0], 0xFF0000FFu );
    EXPECT_EQ( p[0 * W + Size.x + 1] >> 24, 0u );
    pTexture->Release();

    // Stretched, three frames: the background's size, the text three times
    // 20 pixels apart.
    const CString One( "l" );
    // The call above overwrote Size, so the background's size has to be set again.
    Size = CPoint( 64, 32 );
    pTexture = pFont->RenderToTexture( &Real, &Size, &One, pBackground, 20, 0, 0, 0, 0, false, 3, false );
    ASSERT_TRUE( pTexture );
    EXPECT_EQ( pTexture->GetWidth(), 64u );
    EXPECT_EQ( pTexture->GetHeight(), 32u );
    const std::vector<std::uint32_t> q = Pixels( pTexture );
    std::vector<int> Dark;
    // Neighbouring dark columns merge into one run, kept as its last column: dark columns 3, 4,
    // 23, 24 and 43 leave 4, 24 and 43. The letter "l" is a single stroke, so three frames must
    // leave three runs.
    for ( int x = 0; x < 64; ++x )
        for ( int y = 0; y < 32; ++y )
        {
            const std::uint32_t c = q[y * 64 + x];
            // Each channel is tested by itself, so the grey background of 0x80 does not count as
            // ink.
            if ( ( c & 0xFF ) < 0x40 && ( ( c >> 8 ) & 0xFF ) < 0x40 && ( ( c >> 16 ) & 0xFF ) < 0x40 )
            {
                if ( Dark.empty() || Dark.back() < x - 1 )
                    Dark.push_back( x );
                else
                    Dark.back() = x;
                break;
            }
        }
    ASSERT_EQ( Dark.size(), 3u );
    pTexture->Release();
    pBackground->Release();
}

TEST_F( FontTest, AFontWithoutAFaceMeasuresNothingAndStillRenders )
{
    const auto pFont = Read( "name = \"Broken\" fontName = \"Arial\" height = 0" );
    // Height 0 still opens a face one pixel high; a face that cannot open at
    // all is stood in for by the empty-handed font below.
    CD3DFont Missing( _pDevice );
    // Keeps what the faceless font may print to stderr out of the test's output, until the capture
    // is ended below.
    testing::internal::CaptureStderr();
    EXPECT_EQ( Missing.GetTextWidth( CString( "abc" ) ), 0 );
    EXPECT_EQ( Missing.GetTextHeight( CString( "abc" ) ), 0 );
    const CString Text( "abc" ), Source( "abcdef" );
    CString Output( "same" );
    // The box is far too small for the text and the margin is null, yet without a face the output
    // must stay as it was.
    Missing.FitText( &Source, &Output, 1, 1, nullptr );
    EXPECT_EQ( Output, CString( "same" ) );
    CPoint Real, Size;
    render::ITexture* pTexture = Missing.RenderToTexture( &Real, &Size, &Text, nullptr, 30, 20, 0, 0, 0, false, 1, true );
    ASSERT_TRUE( pTexture );
    // A texture is still made for the box: 30 pixels wide, rounded up to 32.
    EXPECT_EQ( Real.x, 32 );
    pTexture->Release();
    testing::internal::GetCapturedStderr();
}

TEST_F( FontTest, FontsOfADefinitionFileAreFoundByName )
{
    // The factory has to be in place before the entry is read, since reading the font list creates
    // the font objects through it.
    InstallGfxTypeFactory();
    CGraphicsSettings Settings;
    Settings.SetSize( CPoint( 64, 64 ) );
    // This reference is for the CGraphics below, so that the fixture still has its own to release
    // at the end.
    _pDevice->AddRef();
    {
        CGraphics Graphics( _pDevice, &Settings );
        ReadBlock( Graphics, "fonts = { font = { name = \"fps\" fontName = \"Courier New\" height = 12 color = 0xFFFFFF00 } }" );
        // The cast gives null both for an unknown name and for a font of another type, and the
        // assertion stops the test on either. The font stays with Graphics and is not freed here.
        CD3DFont* pFont = dynamic_cast<CD3DFont*>( Graphics.GetFont( CString( "fps" ) ) );
        ASSERT_TRUE( pFont );
        EXPECT_EQ( pFont->GetHeight(), 12u );
        EXPECT_TRUE( pFont->HasFace() );
    }
    // The factory is shared by the whole process, so it is taken out again for later tests, after
    // Graphics and its fonts are gone.
    CGraphics::SetTypeFactory( nullptr );
}

} // namespace
