/*
 * Turns a font file into glyph measures and pictures, and lays out and draws UTF-16 text with
 * them. The ways of opening a font meet in Make, which keeps the file's bytes, creates the
 * FreeType face over them and sets its size once. DrawText has Layout split the text into lines,
 * then places each and passes it to DrawLine, which blends the glyphs into the image. Advances and
 * pictures are loaded on first use and remembered, so they hold only for the size set in Make.
 */
#include "platform/text/textfont.h"

#include "platform/text/fontresolver.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace platform
{

namespace
{

// The largest cell height a font is made at; larger asks are cut to it.
const int MAX_CELL_HEIGHT = 1024;
// Glyph pictures above this many pixels are not drawn.
const long MAX_GLYPH_PIXELS = 4L * 1024 * 1024;
// Font files above this size are not read (the largest faces with every
// script are a few tens of megabytes).
const std::uintmax_t MAX_FONT_FILE_BYTES = 256u * 1024 * 1024;

// One FreeType library for the program, shared by every face made in it and
// freed with the last of them.
std::shared_ptr<FT_LibraryRec_> SharedLibrary()
{
    static std::mutex Lock;
    // Weak, so the faces alone decide how long the library lives; a font made after the last one
    // is gone starts a new library.
    static std::weak_ptr<FT_LibraryRec_> Current;
    std::lock_guard<std::mutex> Guard( Lock );
    std::shared_ptr<FT_LibraryRec_> pLibrary = Current.lock();
    if ( !pLibrary )
    {
        FT_Library Library = nullptr;
        if ( FT_Init_FreeType( &Library ) != 0 )
            return nullptr;
        pLibrary.reset( Library, []( FT_Library p ) { FT_Done_FreeType( p ); } );
        Current = pLibrary;
    }
    return pLibrary;
}

bool IsLineBreak( char16_t Unit )
{
    return Unit == u'\n' || Unit == u'\r';
}

// The code point at position i and the number of units it takes; a lone
// surrogate stands for itself.
char32_t CodePointAt( std::u16string_view Text, std::size_t i, std::size_t& nUnits )
{
    const char16_t Unit = Text[i];
    if ( Unit >= 0xD800 && Unit < 0xDC00 && i + 1 < Text.size() )
    {
        const char16_t Next = Text[i + 1];
        if ( Next >= 0xDC00 && Next < 0xE000 )
        {
            nUnits = 2;
            // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            return 0x10000 + ( ( static_cast<char32_t>( Unit ) - 0xD800 ) << 10 ) + ( Next - 0xDC00 );
        }
    }
    nUnits = 1;
    return Unit;
}

std::uint8_t Channel( std::uint32_t nColor, int nShift )
{
    return static_cast<std::uint8_t>( ( nColor >> nShift ) & 0xFF );
}

// Blends the colour over the pixel with the given coverage (0 to 255), the
// colours straight (not multiplied by their alpha): where the picture is
// transparent the glyph keeps its own colour and the coverage becomes the
// alpha, so that drawing the picture over anything gives the glyph's
// anti-aliased edges in the text's colour, as FreeType rendered them.
std::uint32_t BlendOver( std::uint32_t nDestination, std::uint32_t nColor, unsigned int nCoverage )
{
    // Coverage scaled by the colour's own alpha: 128 under an alpha of 255 stays 128, under 128 it
    // becomes 64.
    const unsigned int a = nCoverage * Channel( nColor, 24 ) / 255;
    if ( a == 0 )
        return nDestination;
    // The destination's share: its alpha times what the glyph leaves.
    const unsigned int Below = Channel( nDestination, 24 ) * ( 255 - a );
    // The resulting alpha times 255, kept unscaled so that rounding happens once, at the division.
    // White at a = 128 over opaque black gives 128 * 255 + 255 * 127 = 65025, so alpha 255 and
    // channels of 128. It cannot be zero here, because a is at least 1.
    const unsigned int OutA255 = a * 255 + Below;
    std::uint32_t Result = ( ( OutA255 + 127 ) / 255 ) << 24;
    for ( int nShift = 0; nShift <= 16; nShift += 8 )
    {
        const unsigned int Mixed =
            ( Channel( nColor, nShift ) * a * 255 + Channel( nDestination, nShift ) * Below + OutA255 / 2 ) / OutA255;
        Result |= Mixed << nShift;
    }
    return Result;
}

} // namespace

struct CTextFont::TFaceHolder
{
    std::shared_ptr<FT_LibraryRec_> pLibrary;
    FT_Face Face = nullptr;

    // The body runs before the members are destroyed, so the face is released while its library is
    // still held.
    ~TFaceHolder()
    {
        if ( Face )
            FT_Done_Face( Face );
    }
};

// Defined here because TFaceHolder is a complete type only from this point on.
CTextFont::~CTextFont() = default;

std::unique_ptr<CTextFont> CTextFont::Open( const std::string& FaceName, int nCellHeight, int nCharSet )
{
    const std::string Path = ResolveFontFile( FaceName, nCharSet );
    if ( Path.empty() )
        return nullptr;
    return OpenFile( Path, nCellHeight );
}

std::unique_ptr<CTextFont> CTextFont::OpenFile( const std::string& Path, int nCellHeight )
{
    // Read in one piece: the size is known and bounded.
    std::error_code Failure;
    const std::uintmax_t nSize = std::filesystem::file_size( Path, Failure );
    if ( Failure || nSize == 0 || nSize > MAX_FONT_FILE_BYTES )
        return nullptr;
    std::ifstream In( Path, std::ios::binary );
    std::vector<std::uint8_t> Bytes( static_cast<std::size_t>( nSize ) );
    if ( !In || !In.read( reinterpret_cast<char*>( Bytes.data() ), std::streamsize( Bytes.size() ) ) )
        return nullptr;
    return Make( std::move( Bytes ), nCellHeight );
}

std::unique_ptr<CTextFont> CTextFont::OpenMemory( const void* pData, std::size_t nSize, int nCellHeight )
{
    // The bytes are copied, so the caller may free its own after the call.
    const std::uint8_t* pBytes = static_cast<const std::uint8_t*>( pData );
    return Make( std::vector<std::uint8_t>( pBytes, pBytes + nSize ), nCellHeight );
}

std::unique_ptr<CTextFont> CTextFont::Make( std::vector<std::uint8_t> Bytes, int nCellHeight )
{
    if ( Bytes.empty() )
        return nullptr;
    std::unique_ptr<CTextFont> pFont( new CTextFont );
    pFont->_FontBytes = std::move( Bytes );
    pFont->_pFace = std::make_unique<TFaceHolder>();
    pFont->_pFace->pLibrary = SharedLibrary();
    if ( !pFont->_pFace->pLibrary )
        return nullptr;
    // FreeType does not copy this memory but reads from it as long as the face lives, so
    // _FontBytes must not be changed or resized afterwards.
    if ( FT_New_Memory_Face( pFont->_pFace->pLibrary.get(), pFont->_FontBytes.data(),
                             static_cast<FT_Long>( pFont->_FontBytes.size() ), 0, &pFont->_pFace->Face ) != 0 )
    {
        // Leaves the holder's destructor nothing to release after a failed open.
        pFont->_pFace->Face = nullptr;
        return nullptr;
    }
    FT_Select_Charmap( pFont->_pFace->Face, FT_ENCODING_UNICODE );
    if ( !pFont->SetCellHeight( nCellHeight ) )
        return nullptr;
    // -1 marks an advance not loaded yet; LoadAdvance returns 0 or more, so the two cannot be
    // confused.
    std::fill( std::begin( pFont->_LatinAdvances ), std::end( pFont->_LatinAdvances ), -1 );
    return pFont;
}

// Sizes the face so that its full line height, not its em square, fills the cell, and derives the
// baseline from the same proportions. It does not empty the remembered advances and pictures, so
// it has to run before any glyph is loaded.
bool CTextFont::SetCellHeight( int nCellHeight )
{
    FT_Face Face = _pFace->Face;
    _nCellHeight = std::clamp( nCellHeight, 1, MAX_CELL_HEIGHT );
    if ( FT_IS_SCALABLE( Face ) && Face->units_per_EM > 0 )
    {
        // The cell is the Windows ascent plus descent where the font has
        // them, else its own ascender and descender.
        double Ascent = Face->ascender;
        // FreeType gives the descender as a negative number below the baseline, while the Windows
        // descent is positive.
        double Descent = -static_cast<double>( Face->descender );
        const TT_OS2* pOs2 = static_cast<const TT_OS2*>( FT_Get_Sfnt_Table( Face, FT_SFNT_OS2 ) );
        // FreeType sets version 0xFFFF when the font has no usable OS/2 table.
        if ( pOs2 && pOs2->version != 0xFFFF && pOs2->usWinAscent + pOs2->usWinDescent > 0 )
        {
            Ascent = pOs2->usWinAscent;
            Descent = pOs2->usWinDescent;
        }
        double Total = Ascent + Descent;
        if ( Total <= 0 )
        {
            // Without usable heights the em square stands in for the cell, with four fifths of it
            // above the baseline.
            Total = Face->units_per_EM;
            Ascent = Total * 0.8;
        }
        // With 1000 units per em, ascent 900 and descent 300, a cell of 24 gives an em of 24 *
        // 1000 / 1200 = 20 pixels, and a baseline 24 * 900 / 1200 = 18 pixels below the top.
        const double Em = _nCellHeight * static_cast<double>( Face->units_per_EM ) / Total;
        // FreeType takes the size in 64ths of a point, and at 72 dpi a point is a pixel: 20 pixels
        // are passed as 1280.
        const FT_F26Dot6 Size = std::max<FT_F26Dot6>( 1, std::lround( std::min( Em, 16384.0 ) * 64.0 ) );
        if ( FT_Set_Char_Size( Face, 0, Size, 72, 72 ) != 0 )
            return false;
        _nAscent = static_cast<int>( std::lround( _nCellHeight * Ascent / Total ) );
        return true;
    }
    // A face of fixed bitmaps cannot be scaled, so its first size is taken whatever height was
    // asked; lines are still spaced by _nCellHeight.
    if ( Face->num_fixed_sizes > 0 && FT_Select_Size( Face, 0 ) == 0 )
    {
        _nAscent = std::clamp( static_cast<int>( Face->size->metrics.ascender >> 6 ), 0, _nCellHeight );
        return true;
    }
    return false;
}

std::string CTextFont::GetFamilyName() const
{
    return _pFace->Face->family_name ? _pFace->Face->family_name : "";
}

int CTextFont::GetAdvance( char32_t Character )
{
    if ( Character < 256 )
    {
        int& nAdvance = _LatinAdvances[Character];
        if ( nAdvance < 0 )
            nAdvance = LoadAdvance( Character );
        return nAdvance;
    }
    const auto Found = _OtherAdvances.find( Character );
    if ( Found != _OtherAdvances.end() )
        return Found->second;
    const int nAdvance = LoadAdvance( Character );
    // A failed load is remembered too, as 0, so it is not tried again for each use.
    _OtherAdvances.emplace( Character, nAdvance );
    return nAdvance;
}

int CTextFont::LoadAdvance( char32_t Character )
{
    FT_Face Face = _pFace->Face;
    ++_nGlyphLoads;
    // Index 0, for a character the font lacks, is its missing-glyph picture, which is measured and
    // drawn like any other.
    const FT_UInt nIndex = FT_Get_Char_Index( Face, Character );
    if ( FT_Load_Glyph( Face, nIndex, FT_LOAD_DEFAULT ) != 0 )
        return 0;
    // Rounds 64ths of a pixel to whole pixels: 600 gives 9, 608 (9.5 pixels) gives 10.
    const long nAdvance = ( Face->glyph->advance.x + 32 ) >> 6;
    return static_cast<int>( std::clamp( nAdvance, 0L, 65535L ) );
}

const CTextFont::TGlyphBitmap& CTextFont::GetBitmap( char32_t Character )
{
    const auto Found = _Bitmaps.find( Character );
    if ( Found != _Bitmaps.end() )
        return Found->second;
    // The entry is made before the glyph is loaded, so a glyph that fails or is too large is
    // remembered as it stands and not loaded again.
    TGlyphBitmap& Bitmap = _Bitmaps[Character];
    FT_Face Face = _pFace->Face;
    ++_nGlyphLoads;
    const FT_UInt nIndex = FT_Get_Char_Index( Face, Character );
    if ( FT_Load_Glyph( Face, nIndex, FT_LOAD_DEFAULT ) != 0 || FT_Render_Glyph( Face->glyph, FT_RENDER_MODE_NORMAL ) != 0 )
        return Bitmap;
    // This is the face's single glyph slot, which the next load overwrites, so the picture has to
    // be copied out.
    const FT_Bitmap& Source = Face->glyph->bitmap;
    if ( static_cast<long>( Source.width ) * Source.rows > MAX_GLYPH_PIXELS )
        return Bitmap;
    Bitmap.nLeft = Face->glyph->bitmap_left;
    Bitmap.nTop = Face->glyph->bitmap_top;
    Bitmap.nWidth = static_cast<int>( Source.width );
    Bitmap.nHeight = static_cast<int>( Source.rows );
    Bitmap.Coverage.assign( static_cast<std::size_t>( Bitmap.nWidth ) * Bitmap.nHeight, 0 );
    for ( int y = 0; y < Bitmap.nHeight; ++y )
    {
        // Rows are stepped by pitch, not width, since they may be padded.
        const unsigned char* pRow = Source.buffer + static_cast<long>( y ) * Source.pitch;
        std::uint8_t* pOut = &Bitmap.Coverage[static_cast<std::size_t>( y ) * Bitmap.nWidth];
        for ( int x = 0; x < Bitmap.nWidth; ++x )
        {
            // Grey levels are stretched to 0 to 255: level 8 of 17 becomes 8 * 255 / 16 = 127.
            // One-bit rows hold the leftmost pixel in the highest bit, so x = 10 tests 0x20 of the
            // second byte. Pixels of other modes stay at 0.
            if ( Source.pixel_mode == FT_PIXEL_MODE_GRAY )
                pOut[x] = static_cast<std::uint8_t>( Source.num_grays > 1 ? pRow[x] * 255 / ( Source.num_grays - 1 ) : pRow[x] );
            else if ( Source.pixel_mode == FT_PIXEL_MODE_MONO )
                pOut[x] = ( pRow[x >> 3] & ( 0x80 >> ( x & 7 ) ) ) ? 255 : 0;
        }
    }
    return Bitmap;
}

// The width is the plain sum of the advances, with no kerning, by the same steps as DrawLine
// takes. That lets Layout add up the widths of adjoining runs.
int CTextFont::MeasureRun( std::u16string_view Text )
{
    int nWidth = 0;
    for ( std::size_t i = 0; i < Text.size(); )
    {
        const char16_t Unit = Text[i];
        if ( Unit < 256 )
        {
            // Same table as in GetAdvance, read directly so that Latin text skips the surrogate
            // check and the map.
            int nAdvance = _LatinAdvances[Unit];
            if ( nAdvance < 0 )
                nAdvance = _LatinAdvances[Unit] = LoadAdvance( Unit );
            nWidth += nAdvance;
            ++i;
            continue;
        }
        std::size_t nUnits = 1;
        nWidth += GetAdvance( CodePointAt( Text, i, nUnits ) );
        i += nUnits;
    }
    return nWidth;
}

// Splits the text into lines given as start and end positions in it, the end excluded, with their
// widths. Line breaks separate lines in either mode; nWidth matters only with TEXT_WORDBREAK.
std::vector<TTextLine> CTextFont::Layout( std::u16string_view Text, unsigned int nFormat, int nWidth )
{
    std::vector<TTextLine> Lines;
    if ( Text.empty() )
        return Lines;
    const bool bWrap = ( nFormat & TEXT_WORDBREAK ) != 0;
    const int nLength = static_cast<int>( Text.size() );
    int nParagraph = 0;
    // Each turn handles one paragraph. A break at the very end still opens an empty one, so "a\n"
    // gives two lines.
    while ( true )
    {
        int nParagraphEnd = nParagraph;
        while ( nParagraphEnd < nLength && !IsLineBreak( Text[nParagraphEnd] ) )
            ++nParagraphEnd;
        auto Run = [&]( int nFrom, int nTo ) { return MeasureRun( Text.substr( nFrom, nTo - nFrom ) ); };
        if ( !bWrap )
        {
            int nEnd = nParagraphEnd;
            // Trailing spaces are left out of the width, so they do not shift centred or
            // right-aligned text.
            while ( nEnd > nParagraph && Text[nEnd - 1] == u' ' )
                --nEnd;
            Lines.push_back( { nParagraph, nEnd, Run( nParagraph, nEnd ) } );
        }
        else
        {
            TTextLine Line { nParagraph, nParagraph, 0 };
            int nPos = nParagraph;
            while ( nPos < nParagraphEnd )
            {
                while ( nPos < nParagraphEnd && Text[nPos] == u' ' )
                    ++nPos;
                const int nWordStart = nPos;
                while ( nPos < nParagraphEnd && Text[nPos] != u' ' )
                    ++nPos;
                if ( nWordStart == nPos )
                    break;
                // Measured from the line's end, so the spaces before the word count as well. At 10
                // pixels a character and a width of 50, "ab cd ef" keeps "ab cd" (exactly 50) on
                // one line and moves "ef" to the next.
                const int nCandidate = Line.nWidth + Run( Line.nEnd, nPos );
                const bool bHasWord = Line.nEnd > Line.nStart;
                // A word wider than the line is not broken: it stays whole on a line of its own.
                // The spaces at a wrap belong to neither line.
                if ( bHasWord && nCandidate > nWidth )
                {
                    Lines.push_back( Line );
                    Line = { nWordStart, nPos, Run( nWordStart, nPos ) };
                }
                else
                {
                    Line.nEnd = nPos;
                    Line.nWidth = nCandidate;
                }
            }
            // Also reached for a blank paragraph, whose empty line keeps its height.
            Lines.push_back( Line );
        }
        if ( nParagraphEnd >= nLength )
            break;
        // "\r\n" is one break.
        nParagraph = nParagraphEnd + 1;
        if ( Text[nParagraphEnd] == u'\r' && nParagraph < nLength && Text[nParagraph] == u'\n' )
            ++nParagraph;
    }
    return Lines;
}

// Returns the height of all lines, drawn or not. With TEXT_CALCRECT it changes only the right and
// bottom of Rect and draws nothing, so the image may then be null.
int CTextFont::DrawText( CTextImage* pImage, std::u16string_view Text, TTextRect& Rect,
                         unsigned int nFormat, std::uint32_t nColor )
{
    const std::vector<TTextLine> Lines = Layout( Text, nFormat, Rect.right - Rect.left );
    const int nTotal = static_cast<int>( Lines.size() ) * _nCellHeight;
    if ( nFormat & TEXT_CALCRECT )
    {
        int nWidest = 0;
        for ( const TTextLine& Line : Lines )
            nWidest = std::max( nWidest, Line.nWidth );
        Rect.right = Rect.left + nWidest;
        Rect.bottom = Rect.top + nTotal;
        return nTotal;
    }
    if ( !pImage || Lines.empty() )
        return nTotal;
    // Starts from the image's own bounds and is only ever narrowed, even under TEXT_NOCLIP.
    // DrawLine relies on this, as it writes pixels with no check of its own.
    TTextRect Clip { 0, 0, pImage->GetWidth(), pImage->GetHeight() };
    if ( !( nFormat & TEXT_NOCLIP ) )
    {
        Clip.left = std::max( Clip.left, Rect.left );
        Clip.top = std::max( Clip.top, Rect.top );
        Clip.right = std::min( Clip.right, Rect.right );
        Clip.bottom = std::min( Clip.bottom, Rect.bottom );
    }
    int y = Rect.top;
    if ( nFormat & TEXT_VCENTER )
        y = Rect.top + ( Rect.bottom - Rect.top - nTotal ) / 2;
    else if ( nFormat & TEXT_BOTTOM )
        y = Rect.bottom - nTotal;
    for ( const TTextLine& Line : Lines )
    {
        int x = Rect.left;
        if ( nFormat & TEXT_CENTER )
            x = Rect.left + ( Rect.right - Rect.left - Line.nWidth ) / 2;
        else if ( nFormat & TEXT_RIGHT )
            x = Rect.right - Line.nWidth;
        DrawLine( *pImage, Text.substr( Line.nStart, Line.nEnd - Line.nStart ), x, y + _nAscent, Clip, nColor );
        y += _nCellHeight;
    }
    return nTotal;
}

void CTextFont::DrawLine( CTextImage& Image, std::u16string_view Text, int x, int nBaseline,
                          const TTextRect& Clip, std::uint32_t nColor )
{
    for ( std::size_t i = 0; i < Text.size(); )
    {
        std::size_t nUnits = 1;
        const char32_t Character = CodePointAt( Text, i, nUnits );
        i += nUnits;
        const TGlyphBitmap& Bitmap = GetBitmap( Character );
        const int nLeft = x + Bitmap.nLeft;
        // nTop counts upwards from the baseline, while image rows count downwards.
        const int nTop = nBaseline - Bitmap.nTop;
        // The clip in the glyph's own columns: a glyph starting at -3 with the clip at 0 is drawn
        // from column 3. A glyph wholly outside gets an empty range, so its loops do not run.
        const int nFromX = std::max( 0, Clip.left - nLeft );
        const int nToX = std::min( Bitmap.nWidth, Clip.right - nLeft );
        const int nFromY = std::max( 0, Clip.top - nTop );
        const int nToY = std::min( Bitmap.nHeight, Clip.bottom - nTop );
        for ( int gy = nFromY; gy < nToY; ++gy )
        {
            std::uint32_t* pRow = Image.GetData() + static_cast<std::size_t>( nTop + gy ) * Image.GetWidth();
            const std::uint8_t* pCoverage = &Bitmap.Coverage[static_cast<std::size_t>( gy ) * Bitmap.nWidth];
            for ( int gx = nFromX; gx < nToX; ++gx )
                if ( pCoverage[gx] )
                    pRow[nLeft + gx] = BlendOver( pRow[nLeft + gx], nColor, pCoverage[gx] );
        }
        // The pen moves on even when the glyph was clipped or has no picture, such as a space.
        x += GetAdvance( Character );
    }
}

} // namespace platform
