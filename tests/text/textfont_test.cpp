/*
 * Checks how a face name leads to a font, how text is measured and broken into lines, and how it
 * is painted. Tests open a CTextFont and call DrawText in two ways: with TEXT_CALCRECT and a null
 * picture it writes the measured box back into the rectangle, otherwise it paints into a
 * CTextImage. InkBounds turns painted pixels into a rectangle to compare with the box. Wrapping
 * and advance tests use the fixed-pitch face behind "Courier New", so widths are whole multiples
 * of one advance. The expected family names need the Liberation, DejaVu and WenQuanYi fonts
 * installed.
 */
#include <gtest/gtest.h>

#include "platform/text/fontresolver.h"
#include "platform/text/textfont.h"

#include <algorithm>
#include <string>

using namespace platform;

namespace
{

// Records a failure but still returns the null pointer, since gtest's ASSERT macros cannot be used
// in a function that returns a value. Callers must therefore assert the pointer themselves before
// using it.
std::unique_ptr<CTextFont> OpenFont( const char* pFace, int nHeight )
{
    std::unique_ptr<CTextFont> pFont = CTextFont::Open( pFace, nHeight );
    EXPECT_TRUE( pFont ) << pFace;
    return pFont;
}

// The columns and rows that hold any ink: {left, top, right, bottom}, right
// and bottom exclusive; all zero for an empty picture.
TTextRect InkBounds( const CTextImage& Image )
{
    // Starts inside out, so the first inked pixel sets all four sides: a single one at (3, 5)
    // gives {3, 5, 4, 6}.
    TTextRect Bounds { Image.GetWidth(), Image.GetHeight(), 0, 0 };
    // Ink is any alpha above zero. The colour bits are ignored, so a coloured but fully
    // transparent background counts as empty.
    for ( int y = 0; y < Image.GetHeight(); ++y )
        for ( int x = 0; x < Image.GetWidth(); ++x )
            if ( Image.GetPixel( x, y ) >> 24 )
            {
                Bounds.left = std::min( Bounds.left, x );
                Bounds.top = std::min( Bounds.top, y );
                Bounds.right = std::max( Bounds.right, x + 1 );
                Bounds.bottom = std::max( Bounds.bottom, y + 1 );
            }
    // Any ink makes right at least 1, so 0 means none was found and the inside-out start values
    // must not be returned.
    if ( Bounds.right == 0 )
        return TTextRect {};
    return Bounds;
}

TEST( FontResolver, WindowsFacesResolveToInstalledFacesOfTheirKind )
{
    // The second spelling of Arial checks that case does not matter in the lookup.
    const struct
    {
        const char* pFace;
        const char* pFamily;
    } Cases[] = {
        { "Arial", "Liberation Sans" },
        { "ARIAL", "Liberation Sans" },
        { "Times New Roman", "Liberation Serif" },
        { "Courier New", "Liberation Mono" },
        { "Tahoma", "DejaVu Sans" },
        { "Verdana", "DejaVu Sans" },
    };
    for ( const auto& Case : Cases )
    {
        std::unique_ptr<CTextFont> pFont = OpenFont( Case.pFace, 16 );
        ASSERT_TRUE( pFont );
        EXPECT_EQ( pFont->GetFamilyName(), Case.pFamily ) << Case.pFace;
    }
    // A name nobody knows still gives some installed face.
    EXPECT_TRUE( CTextFont::Open( "No Such Face At All", 12 ) );
}

TEST( FontResolver, AChineseCharacterSetTakesAFaceThatCoversChinese )
{
    // Arial's twin has no Chinese; asked for GB2312 it gives way to a face
    // that has, and the Western set keeps the twin.
    std::unique_ptr<CTextFont> pWestern = CTextFont::Open( "Arial", 16, FONT_CHARSET_ANSI );
    std::unique_ptr<CTextFont> pChinese = CTextFont::Open( "Arial", 16, FONT_CHARSET_GB2312 );
    ASSERT_TRUE( pWestern && pChinese );
    EXPECT_EQ( pWestern->GetFamilyName(), "Liberation Sans" );
    EXPECT_EQ( pChinese->GetFamilyName(), "WenQuanYi Micro Hei" );
    EXPECT_EQ( LanguageOfCharSet( FONT_CHARSET_GB2312 ), "zh-cn" );
    // A character set with no language gives an empty string, not some default language.
    EXPECT_EQ( LanguageOfCharSet( 77 ), "" );
    // A face that covers the language is kept.
    std::unique_ptr<CTextFont> pKept = CTextFont::Open( "WenQuanYi Micro Hei", 16, FONT_CHARSET_GB2312 );
    ASSERT_TRUE( pKept );
    EXPECT_EQ( pKept->GetFamilyName(), "WenQuanYi Micro Hei" );
}

TEST( TextFont, UnreadableFontsGiveNoFont )
{
    const char Junk[] = "this is not a font file";
    // sizeof counts the terminating zero, so 24 bytes are offered here; the next call offers the
    // same pointer with no bytes at all.
    EXPECT_FALSE( CTextFont::OpenMemory( Junk, sizeof( Junk ), 12 ) );
    EXPECT_FALSE( CTextFont::OpenMemory( Junk, 0, 12 ) );
    EXPECT_FALSE( CTextFont::OpenFile( "/nonexistent/font.ttf", 12 ) );
}

TEST( TextFont, HeightIsTheCellHeightPerLine )
{
    for ( int nHeight : { 1, 9, 14, 32 } )
    {
        std::unique_ptr<CTextFont> pFont = OpenFont( "Arial", nHeight );
        ASSERT_TRUE( pFont );
        EXPECT_EQ( pFont->GetCellHeight(), nHeight );
        EXPECT_LE( pFont->GetAscent(), nHeight );
        TTextRect Rect;
        EXPECT_EQ( pFont->DrawText( nullptr, u"Hg", Rect, TEXT_CALCRECT, 0xFFFFFFFF ), nHeight );
        EXPECT_EQ( Rect.bottom - Rect.top, nHeight );
        // DrawText writes its result into the rectangle, so it is emptied before each new
        // measurement.
        Rect = {};
        EXPECT_EQ( pFont->DrawText( nullptr, u"Hg\nHg", Rect, TEXT_CALCRECT, 0xFFFFFFFF ), 2 * nHeight );
        Rect = {};
        // "\r\n" is one break and a lone "\r" is another, which makes three lines: 42 pixels at
        // height 14.
        EXPECT_EQ( pFont->DrawText( nullptr, u"Hg\r\nHg\rx", Rect, TEXT_CALCRECT, 0xFFFFFFFF ), 3 * nHeight );
        Rect = {};
        EXPECT_EQ( pFont->DrawText( nullptr, u"", Rect, TEXT_CALCRECT, 0xFFFFFFFF ), 0 );
    }
}

TEST( TextFont, WidthsAddUpAdvancesAndMeasuringLeavesTrailingBlanksOut )
{
    std::unique_ptr<CTextFont> pFont = OpenFont( "Courier New", 20 );
    ASSERT_TRUE( pFont );
    const int nAdvance = pFont->GetAdvance( U'a' );
    ASSERT_GT( nAdvance, 0 );
    EXPECT_EQ( pFont->MeasureRun( u"abc" ), 3 * nAdvance );
    // MeasureRun counts a blank at the end, unlike the box measured by DrawText below, where five
    // characters give three advances.
    EXPECT_EQ( pFont->MeasureRun( u"abc " ), 4 * nAdvance );
    // A character outside the basic plane, written as a surrogate pair, is
    // one character.
    EXPECT_EQ( pFont->MeasureRun( u"a\U0001F600" ), nAdvance + pFont->GetAdvance( U'\U0001F600' ) );

    TTextRect Rect { 0, 0, 10, 10 };
    pFont->DrawText( nullptr, u"abc  ", Rect, TEXT_CALCRECT, 0xFFFFFFFF );
    EXPECT_EQ( Rect.right, 3 * nAdvance );
}

TEST( TextFont, MeasuringAgainLoadsNoGlyph )
{
    std::unique_ptr<CTextFont> pFont = OpenFont( "Arial", 14 );
    ASSERT_TRUE( pFont );
    // The last character is Chinese, which Arial's twin lacks, so whatever is used for it must be
    // remembered as well.
    const std::u16string Text = u"The quick brown fox jumps over the lazy dog \u00e9\u4e2d";
    const int nWidth = pFont->MeasureRun( Text );
    const std::uint64_t nLoads = pFont->GetGlyphLoadCount();
    // Without this a counter that stayed at zero would satisfy the comparison at the end.
    EXPECT_GT( nLoads, 0u );
    EXPECT_EQ( pFont->MeasureRun( Text ), nWidth );
    TTextRect Rect { 0, 0, 60, 0 };
    pFont->DrawText( nullptr, Text, Rect, TEXT_CALCRECT | TEXT_WORDBREAK, 0xFFFFFFFF );
    EXPECT_EQ( pFont->GetGlyphLoadCount(), nLoads );
}

TEST( TextFont, WordsWrapAtTheWidth )
{
    std::unique_ptr<CTextFont> pFont = OpenFont( "Courier New", 20 );
    ASSERT_TRUE( pFont );
    const int a = pFont->GetAdvance( U'a' );
    // Widths are in characters. "aaa bbb" takes exactly 7, so it fits a box of 7, while a box of 6
    // puts each word on its own line.
    const struct
    {
        const char16_t* pText;
        int nWidthInCharacters;
        std::vector<std::u16string> Lines;
    } Cases[] = {
        { u"aaa bbb ccc", 7, { u"aaa bbb", u"ccc" } },
        { u"aaa bbb ccc", 6, { u"aaa", u"bbb", u"ccc" } },
        { u"aaa bbb ccc", 11, { u"aaa bbb ccc" } },
        // A word wider than the box keeps its own line whole.
        { u"a bbbbbbbb c", 4, { u"a", u"bbbbbbbb", u"c" } },
        // Blanks at a wrap are dropped; leading blanks stay.
        { u"  aa    bb", 5, { u"  aa", u"bb" } },
        { u"aa\r\nbb cc\n\ndd", 5, { u"aa", u"bb cc", u"", u"dd" } },
    };
    for ( const auto& Case : Cases )
    {
        const std::u16string Text = Case.pText;
        const std::vector<TTextLine> Lines = pFont->Layout( Text, TEXT_WORDBREAK, Case.nWidthInCharacters * a );
        std::vector<std::u16string> Got;
        for ( const TTextLine& Line : Lines )
        {
            // nStart and nEnd index the original text, with nEnd exclusive. The width must match
            // just that slice, so blanks dropped at a wrap are not counted, but the two leading
            // ones in "  aa" are.
            Got.push_back( Text.substr( Line.nStart, Line.nEnd - Line.nStart ) );
            EXPECT_EQ( Line.nWidth, static_cast<int>( Got.back().size() ) * a );
        }
        EXPECT_EQ( Got, Case.Lines ) << std::string( Text.begin(), Text.end() );
    }

    // Measuring with word breaks narrows the box to the widest line and
    // deepens it to the last line.
    TTextRect Rect { 5, 7, 5 + 7 * a, 0 };
    EXPECT_EQ( pFont->DrawText( nullptr, u"aaa bbb ccc", Rect, TEXT_CALCRECT | TEXT_WORDBREAK, 0 ), 40 );
    EXPECT_EQ( Rect.left, 5 );
    // The widest line, "aaa bbb", is seven advances, just the width given, so the right side comes
    // back unchanged.
    EXPECT_EQ( Rect.right, 5 + 7 * a );
    EXPECT_EQ( Rect.bottom, 7 + 40 );
    // Without word breaks the box only grows.
    Rect = { 0, 0, 2 * a, 0 };
    pFont->DrawText( nullptr, u"aaa bbb ccc", Rect, TEXT_CALCRECT, 0 );
    EXPECT_EQ( Rect.right, 11 * a );
    EXPECT_EQ( Rect.bottom, 20 );
}

TEST( TextFont, DrawingAlignsTheLinesInTheBox )
{
    std::unique_ptr<CTextFont> pFont = OpenFont( "Arial", 20 );
    ASSERT_TRUE( pFont );
    const TTextRect Box { 10, 10, 190, 110 };
    // Each call paints a fresh picture and a copy of the box, because DrawText may change the
    // rectangle it is given. The background has colour but no alpha, so InkBounds sees only the
    // text.
    auto Draw = [&]( const char16_t* pText, unsigned int nFormat ) {
        CTextImage Image( 200, 120, 0x00FFFF99 );
        TTextRect Rect = Box;
        pFont->DrawText( &Image, pText, Rect, nFormat, 0xFF000000 );
        return std::make_pair( InkBounds( Image ), Image );
    };
    const TTextRect Left = Draw( u"Hill", TEXT_LEFT ).first;
    const TTextRect Right = Draw( u"Hill", TEXT_RIGHT ).first;
    const TTextRect Centre = Draw( u"Hill", TEXT_CENTER ).first;
    // An empty picture gives all zeros, which would make the comparisons below meaningless.
    ASSERT_GT( Left.right, Left.left );
    EXPECT_NEAR( Left.left, Box.left, 3 );
    EXPECT_NEAR( Right.right, Box.right, 3 );
    EXPECT_EQ( Right.right - Right.left, Left.right - Left.left );
    EXPECT_NEAR( ( Centre.left + Centre.right ) / 2.0, ( Box.left + Box.right ) / 2.0, 2.0 );
    // The baseline lies the ascent below the box's top, and the letters are taken to rise about 15
    // pixels above it.
    EXPECT_NEAR( Left.top, Box.top + pFont->GetAscent() - 15, 3 );

    // Two lines centred as a block in the box's height.
    const TTextRect Middle = Draw( u"HH\nHH", TEXT_VCENTER ).first;
    EXPECT_NEAR( ( Middle.top + Middle.bottom ) / 2.0, ( Box.top + Box.bottom ) / 2.0, 4.0 );
    // A second line starts 20 pixels lower, so ink taller than 30 shows that both lines were
    // drawn.
    EXPECT_GT( Middle.bottom - Middle.top, 20 + 10 );

    // Greyscale anti-aliasing: over a transparent picture the edges keep the
    // text's own colour and carry their coverage as alpha (drawn over
    // anything they blend as FreeType rendered them); over an opaque one
    // they blend with its colour.
    const CTextImage Image = Draw( u"Wo", TEXT_LEFT ).second;
    // Set once an edge pixel is found; otherwise the colour check in the loop could pass without
    // ever running.
    bool bPartial = false;
    for ( int y = 0; y < Image.GetHeight(); ++y )
        for ( int x = 0; x < Image.GetWidth(); ++x )
        {
            const std::uint32_t p = Image.GetPixel( x, y );
            if ( ( p >> 24 ) > 0 && ( p >> 24 ) < 255 )
            {
                bPartial = true;
                // The text is black and the background's colour bits are not zero, so any mixing
                // in of the background would show here.
                EXPECT_EQ( p & 0xFFFFFF, 0u );
            }
        }
    EXPECT_TRUE( bPartial );
    CTextImage Opaque( 60, 30, 0xFFFFFFFF );
    TTextRect Rect { 0, 0, 60, 30 };
    pFont->DrawText( &Opaque, u"Wo", Rect, TEXT_LEFT, 0xFF000000 );
    bool bGrey = false;
    for ( int y = 0; y < Opaque.GetHeight(); ++y )
        for ( int x = 0; x < Opaque.GetWidth(); ++x )
        {
            const std::uint32_t p = Opaque.GetPixel( x, y );
            EXPECT_EQ( p >> 24, 255u );
            // Between black text and white ground, a blue value strictly between 0 and 255 can
            // only be a blended edge.
            bGrey = bGrey || ( ( p & 0xFF ) > 0 && ( p & 0xFF ) < 255 );
        }
    EXPECT_TRUE( bGrey );
}

TEST( TextFont, OnlyTheNoClipFlagDrawsOutsideTheBox )
{
    std::unique_ptr<CTextFont> pFont = OpenFont( "Arial", 20 );
    ASSERT_TRUE( pFont );
    for ( bool bNoClip : { false, true } )
    {
        CTextImage Image( 100, 40 );
        TTextRect Rect { 0, 0, 12, 40 };
        pFont->DrawText( &Image, u"WWWWWW", Rect, bNoClip ? TEXT_NOCLIP : TEXT_LEFT, 0xFFFFFFFF );
        // One check serves both rounds: ink goes past column 12 exactly when the flag is given.
        EXPECT_EQ( InkBounds( Image ).right > 12, bNoClip );
    }
    // Text far outside the picture is cut at its edges.
    CTextImage Image( 8, 8 );
    // Centring a 40-pixel block in this box of 205 starts it near row 77, far below the picture's
    // 8 rows. Nothing is compared afterwards; the calls only have to return.
    TTextRect Rect { -30, -5, 200, 200 };
    pFont->DrawText( &Image, u"WWWWWW\nWWW", Rect, TEXT_NOCLIP | TEXT_VCENTER, 0xFFFFFFFF );
    // An empty box is only an anchor point: aligned right and bottom, the 20-pixel cell ends at
    // row 5 and so starts at row -15, above the picture.
    Rect = { 5, 5, 5, 5 };
    pFont->DrawText( &Image, u"W", Rect, TEXT_NOCLIP | TEXT_RIGHT | TEXT_BOTTOM, 0xFFFFFFFF );
}

} // namespace
