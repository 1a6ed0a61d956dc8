#ifndef PLATFORM_TEXT_TEXTFONT_H
#define PLATFORM_TEXT_TEXTFONT_H

// One typeface at one size, on FreeType: measures and draws lines of text the
// way the engine's fonts expect of a text-drawing call, into a rectangle with
// alignment flags, greyscale anti-aliased into a 32-bit picture.
//
// Sizes: the height given is the cell height, the font's full ascent plus
// descent (the Windows ascent and descent of the font's OS/2 table), and one
// line of text is exactly that many pixels high. Widths are the sums of the
// glyphs' whole-pixel advances; no kerning is applied.
//
// Texts are UTF-16 units; "\r\n", "\n" and "\r" each end a line.

#include "platform/text/textimage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform
{

// Format flags of a text-drawing call; the values are those of the drawing
// calls the engine is written against, so callers pass theirs straight on.
enum : unsigned int
{
    TEXT_LEFT = 0x000,
    TEXT_CENTER = 0x001,
    TEXT_RIGHT = 0x002,
    TEXT_VCENTER = 0x004,
    TEXT_BOTTOM = 0x008,
    TEXT_WORDBREAK = 0x010,
    TEXT_NOCLIP = 0x100,
    TEXT_CALCRECT = 0x400,
};

struct TTextRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// One laid-out line: the units [nStart, nEnd) of the text and their width.
struct TTextLine
{
    int nStart = 0;
    int nEnd = 0;
    int nWidth = 0;
};

class CTextFont
{
public:
    ~CTextFont();
    CTextFont( const CTextFont& ) = delete;
    CTextFont& operator=( const CTextFont& ) = delete;

    // A font of the face resolved for the name and character set (see
    // fontresolver.h), or null when no font file can be found or read. A
    // cell height below 1 is taken as 1.
    static std::unique_ptr<CTextFont> Open( const std::string& FaceName, int nCellHeight, int nCharSet = 0 );
    static std::unique_ptr<CTextFont> OpenFile( const std::string& Path, int nCellHeight );
    // The bytes are copied; the font keeps its own.
    static std::unique_ptr<CTextFont> OpenMemory( const void* pData, std::size_t nSize, int nCellHeight );

    int GetCellHeight() const { return _nCellHeight; }
    int GetAscent() const { return _nAscent; }
    std::string GetFamilyName() const;

    // The advance in whole pixels of one character (a code point).
    int GetAdvance( char32_t Character );
    // The width of a run of text on one line, every unit counted, trailing
    // blanks included.
    int MeasureRun( std::u16string_view Text );

    // Breaks the text into lines: at line breaks, and with TEXT_WORDBREAK
    // also between words so that no line is wider than nWidth unless one
    // word alone is. Blanks at a wrap point are dropped, and a line's width
    // leaves out its trailing blanks.
    std::vector<TTextLine> Layout( std::u16string_view Text, unsigned int nFormat, int nWidth );

    // Draws (or, with TEXT_CALCRECT, only measures) the text in the
    // rectangle. Measuring keeps left and top and sets right and bottom to
    // bound the lines; with TEXT_WORDBREAK the lines wrap at the rectangle's
    // width. Drawing aligns every line by the horizontal flags and the whole
    // block by TEXT_VCENTER or TEXT_BOTTOM, blends the colour (0xAARRGGBB)
    // over the picture by the glyphs' coverage, and clips to the rectangle
    // unless TEXT_NOCLIP is given (always to the picture). Answers the
    // height of the text in pixels. The picture may be null when measuring.
    int DrawText( CTextImage* pImage, std::u16string_view Text, TTextRect& Rect,
                  unsigned int nFormat, std::uint32_t nColor );

    // How often a glyph was loaded from the face; measuring text whose
    // characters were measured before loads none.
    std::uint64_t GetGlyphLoadCount() const { return _nGlyphLoads; }

private:
    struct TGlyphBitmap
    {
        int nLeft = 0;   // from the pen position to the first column
        int nTop = 0;    // from the baseline up to the first row
        int nWidth = 0;
        int nHeight = 0;
        std::vector<std::uint8_t> Coverage;
    };
    struct TFaceHolder;

    CTextFont() = default;
    static std::unique_ptr<CTextFont> Make( std::vector<std::uint8_t> Bytes, int nCellHeight );
    bool SetCellHeight( int nCellHeight );
    int LoadAdvance( char32_t Character );
    const TGlyphBitmap& GetBitmap( char32_t Character );
    void DrawLine( CTextImage& Image, std::u16string_view Text, int x, int nBaseline,
                   const TTextRect& Clip, std::uint32_t nColor );

    std::unique_ptr<TFaceHolder> _pFace;
    std::vector<std::uint8_t> _FontBytes;
    int _nCellHeight = 0;
    int _nAscent = 0;
    std::uint64_t _nGlyphLoads = 0;
    // Advances: code points below 256 in a table, the others in a map; -1 is
    // "not yet measured".
    int _LatinAdvances[256];
    std::unordered_map<char32_t, int> _OtherAdvances;
    std::unordered_map<char32_t, TGlyphBitmap> _Bitmaps;
};

} // namespace platform

#endif
