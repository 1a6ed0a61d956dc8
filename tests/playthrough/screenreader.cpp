#include "screenreader.h"

#include "foundation/utf8.h"

#include <gtest/gtest.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>

// After tesseract's headers: Xlib's macros would clash with them.
#include "tests/client/xwindowpixels.h"

namespace screenreader
{

namespace detail
{

// The code points of a UTF-8 text; a broken sequence stands as U+FFFD.
std::u32string Decode( const std::string& Text )
{
    std::u32string Points;
    for ( size_t i = 0; i < Text.size(); )
    {
        const unsigned char c = static_cast<unsigned char>( Text[i] );
        const int nMore = c < 0x80 ? 0 : ( c >> 5 ) == 6 ? 1 : ( c >> 4 ) == 14 ? 2 : ( c >> 3 ) == 30 ? 3 : -1;
        if ( nMore < 0 || i + size_t( nMore ) >= Text.size() )
        {
            Points.push_back( nMore == 0 ? c : 0xFFFD );
            ++i;
            continue;
        }
        char32_t Point = nMore == 0 ? c : c & ( 0x3F >> nMore );
        for ( int k = 1; k <= nMore; ++k )
            Point = ( Point << 6 ) | ( static_cast<unsigned char>( Text[i + size_t( k )] ) & 0x3F );
        Points.push_back( Point );
        i += size_t( nMore ) + 1;
    }
    return Points;
}

// A text as compared: lower case, without blanks, the shapes that print
// alike in the game's fonts (a one and an ell, a nought and an o, the kinds
// of quote and dash) made one, and the ellipsis as three full stops.
std::u32string Normalised( const std::string& Text )
{
    std::u32string Out;
    for ( char32_t c : Decode( Text ) )
    {
        if ( c == U' ' || c == U'\n' || c == U'\t' || c == U'\r' || c == 0xA0 )
            continue;
        if ( ( c >= U'A' && c <= U'Z' ) || ( c >= 0xC0 && c <= 0xDE && c != 0xD7 ) )
            c += 0x20;
        switch ( c )
        {
        case U'i': case U'|': case U'1': case U'!': case U'l': case U'í': case U'ì': c = U'l'; break;
        case U'0': c = U'o'; break;
        case 0x2018: case 0x2019: case U'`': case 0xB4: c = U'\''; break;
        case 0x201C: case 0x201D: case 0x201E: case 0xAB: case 0xBB: c = U'"'; break;
        case 0x2013: case 0x2014: c = U'-'; break;
        case 0x2026: Out += U"..."; continue;
        default: break;
        }
        Out.push_back( c );
    }
    return Out;
}

// The edit distance of a reading from a text; with bFreeTail the text may
// end anywhere (the reading stops early), with bFreeHead it may begin
// anywhere.
int Distance( const std::u32string& Read, const std::u32string& Text, bool bFreeHead = false, bool bFreeTail = false )
{
    // Row i: the first i letters of the reading; column j: of the text.
    std::vector<int> Row( Text.size() + 1 ), Next( Text.size() + 1 );
    for ( size_t j = 0; j <= Text.size(); ++j )
        Row[j] = bFreeHead ? 0 : int( j );
    for ( size_t i = 1; i <= Read.size(); ++i )
    {
        Next[0] = int( i );
        for ( size_t j = 1; j <= Text.size(); ++j )
            Next[j] = std::min( { Row[j] + 1, Next[j - 1] + 1, Row[j - 1] + ( Read[i - 1] == Text[j - 1] ? 0 : 1 ) } );
        Row.swap( Next );
    }
    return bFreeTail ? *std::min_element( Row.begin(), Row.end() ) : Row.back();
}

int CountLetters( const std::u32string& Text )
{
    int n = 0;
    for ( char32_t c : Text )
        n += ( c >= U'a' && c <= U'z' ) || c >= 0xC0 ? 1 : 0;
    return n;
}

} // namespace detail

namespace detail
{

// Whether letters reach an edge of the box: a pixel of the edge row or
// column far from the box's ground (its commonest grey) with such a pixel
// beside it inside.
bool InkAtEdge( const xpixels::SShot& Shot, const SBox& Box )
{
    const auto Grey = [&]( int x, int y ) {
        const uint32_t p = Shot.At( x, y );
        return ( 299 * int( ( p >> 16 ) & 0xFF ) + 587 * int( ( p >> 8 ) & 0xFF ) + 114 * int( p & 0xFF ) ) / 1000;
    };
    std::vector<int> Count( 256 );
    for ( int y = Box.y0; y < Box.y1; ++y )
        for ( int x = Box.x0; x < Box.x1; ++x )
            ++Count[size_t( Grey( x, y ) )];
    const int nGround = int( std::max_element( Count.begin(), Count.end() ) - Count.begin() );
    const auto Ink = [&]( int x, int y ) { return std::abs( Grey( x, y ) - nGround ) > 80; };
    for ( int x = Box.x0; x < Box.x1; ++x )
        if ( ( Ink( x, Box.y0 ) && Ink( x, Box.y0 + 1 ) ) || ( Ink( x, Box.y1 - 1 ) && Ink( x, Box.y1 - 2 ) ) )
            return true;
    for ( int y = Box.y0; y < Box.y1; ++y )
        if ( ( Ink( Box.x0, y ) && Ink( Box.x0 + 1, y ) ) || ( Ink( Box.x1 - 1, y ) && Ink( Box.x1 - 2, y ) ) )
            return true;
    return false;
}

} // namespace detail

const char* VerdictName( EVerdict eVerdict )
{
    switch ( eVerdict )
    {
    case EVerdict::WHOLE: return "whole";
    case EVerdict::CUT: return "cut";
    case EVerdict::MISREAD: return "misread";
    case EVerdict::ENGLISH: return "English";
    case EVerdict::UNREADABLE: return "unreadable";
    }
    return "?";
}

SJudgement Judge( const std::string& Read, const std::string& Expected, const std::string& English )
{
    using namespace detail;
    SJudgement Result;
    Result.Read = Read;
    const std::u32string e = Normalised( Expected ), g = Normalised( English );
    std::u32string r = Normalised( Read );
    // A box's ground may add a stroke or two at either end of the reading
    // (a button's frame, its hatching): up to three signs are let go there.
    const auto Trimmed = [&r]( const std::u32string& Text, int& nBest ) {
        std::u32string Best = r;
        nBest = Distance( r, Text );
        for ( size_t a = 0; a <= 3 && a < r.size(); ++a )
            for ( size_t b = 0; b <= 3 && a + b < r.size(); ++b )
                if ( const int n = Distance( r.substr( a, r.size() - a - b ), Text ); n < nBest )
                {
                    nBest = n;
                    Best = r.substr( a, r.size() - a - b );
                }
        return Best;
    };
    int nEnglish = 0, nWhole = 0;
    if ( !g.empty() && g != e )
        Trimmed( g, nEnglish );
    r = Trimmed( e, nWhole );
    if ( r.empty() )
    {
        Result.eVerdict = EVerdict::UNREADABLE;
        Result.Why = "nothing reads";
        return Result;
    }
    const std::u32string Dots = U"...";
    if ( r.find( Dots ) != std::u32string::npos && e.find( Dots ) == std::u32string::npos )
    {
        Result.eVerdict = EVerdict::CUT;
        Result.Why = "shortened with an ellipsis";
        return Result;
    }
    // OCR of the game's small fonts misses about a letter in eight.
    const int nTolerance = 1 + int( e.size() ) / 8;
    // A reading that a shorter text explains better, by two letters or
    // more, lacks that text's end (or beginning): the box cut it.
    const int nTail = Distance( r, e, false, true ), nHead = Distance( r, e, true, false );
    const int nPartTolerance = 1 + int( r.size() ) / 8;
    if ( ( nWhole - nTail >= 2 && nTail <= nPartTolerance ) || ( nWhole - nHead >= 2 && nHead <= nPartTolerance ) )
    {
        Result.eVerdict = EVerdict::CUT;
        Result.Why = nWhole - nTail >= nWhole - nHead ? "letters or rows missing at the end" : "letters missing at the beginning";
        return Result;
    }
    if ( !g.empty() && g != e && nEnglish < nWhole && nEnglish <= 1 + int( g.size() ) / 8 )
    {
        Result.eVerdict = EVerdict::ENGLISH;
        Result.Why = "reads as the English \"" + English + "\"";
        return Result;
    }
    if ( nWhole > nTolerance )
    {
        Result.eVerdict = EVerdict::MISREAD;
        Result.Why = std::to_string( nWhole ) + " letters differ, " + std::to_string( nTolerance ) + " allowed";
    }
    return Result;
}

struct COcr::SEngine
{
    tesseract::TessBaseAPI Api;
    bool bReady = false;
};

COcr::COcr( const std::string& Language ) : _pEngine( std::make_unique<SEngine>() )
{
    // Every word list off: what is read is what the pixels show.
    std::vector<std::string> Names = { "load_system_dawg", "load_freq_dawg",    "load_unambig_dawg", "load_punc_dawg",
                                       "load_number_dawg", "load_bigram_dawg", "user_words_suffix", "user_patterns_suffix" };
    std::vector<std::string> Values = { "0", "0", "0", "0", "0", "0", "", "" };
    _pEngine->bReady = _pEngine->Api.Init( nullptr, Language.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &Names, &Values,
                                           false ) == 0;
    if ( _pEngine->bReady )
    {
        _pEngine->Api.SetPageSegMode( tesseract::PSM_SINGLE_BLOCK );
        // The pictures below are made at this resolution's scale.
        _pEngine->Api.SetVariable( "user_defined_dpi", "300" );
    }
}

COcr::~COcr()
{
    if ( _pEngine->bReady )
        _pEngine->Api.End();
}

bool COcr::IsReady() const
{
    return _pEngine->bReady;
}

namespace detail
{

// Each pixel's distance from the ground, as dark on white: the farthest
// tenth (the letters' cores) black. An outer row or column of the box that
// is mostly far from the ground is a frame (a button's) and becomes ground.
void GreyFromGround( std::vector<int>& Grey, int w, int h, int nGround )
{
    std::vector<int> Distances;
    for ( int& v : Grey )
        Distances.push_back( v = std::abs( v - nGround ) );
    std::nth_element( Distances.begin(), Distances.begin() + std::ptrdiff_t( Distances.size() * 9 / 10 ), Distances.end() );
    const int nGain = std::clamp( 200 / std::max( 1, Distances[Distances.size() * 9 / 10] ), 2, 8 );
    for ( int& v : Grey )
        v = 255 - std::min( 255, v * nGain );
    const auto Frame = [&]( int x, int y, int dx, int dy, int n ) {
        int nFar = 0;
        for ( int i = 0; i < n; ++i )
            nFar += Grey[size_t( y + i * dy ) * size_t( w ) + size_t( x + i * dx )] < 128 ? 1 : 0;
        if ( nFar * 10 < n * 6 )
            return;
        for ( int i = 0; i < n; ++i )
            Grey[size_t( y + i * dy ) * size_t( w ) + size_t( x + i * dx )] = 255;
    };
    for ( int k = 0; k < 3 && 2 * k < std::min( w, h ); ++k )
    {
        Frame( 0, k, 1, 0, w );
        Frame( 0, h - 1 - k, 1, 0, w );
        Frame( k, 0, 0, 1, h );
        Frame( w - 1 - k, 0, 0, 1, h );
    }
}

} // namespace detail

std::string COcr::Read( const xpixels::SShot& Shot, const SBox& Box, bool bOneRow, int64_t nInkColour )
{
    const int x0 = std::max( 0, Box.x0 ), y0 = std::max( 0, Box.y0 );
    const int x1 = std::min( Shot.nWidth, Box.x1 ), y1 = std::min( Shot.nHeight, Box.y1 );
    if ( !_pEngine->bReady || x1 - x0 < 2 || y1 - y0 < 2 )
        return std::string();
    // Grey levels, then each pixel's distance from the ground (the box's
    // commonest grey) as dark on white: letters read alike whether they are
    // darker or lighter than their ground, and a gentle shading of the
    // ground stays near white.
    const int w = x1 - x0, h = y1 - y0;
    std::vector<int> Grey( size_t( w ) * size_t( h ) );
    std::vector<int> Count( 256 );
    for ( int y = 0; y < h; ++y )
        for ( int x = 0; x < w; ++x )
        {
            const uint32_t p = Shot.At( x0 + x, y0 + y );
            const int v = ( 299 * int( ( p >> 16 ) & 0xFF ) + 587 * int( ( p >> 8 ) & 0xFF ) + 114 * int( p & 0xFF ) ) / 1000;
            Grey[size_t( y ) * size_t( w ) + size_t( x )] = v;
            ++Count[size_t( v )];
        }
    // The ground: the commonest grey, smoothed over neighbouring levels.
    int nGround = 0, nBest = -1;
    for ( int v = 0; v < 256; ++v )
    {
        int n = 0;
        for ( int d = -4; d <= 4; ++d )
            n += v + d >= 0 && v + d < 256 ? Count[size_t( v + d )] : 0;
        if ( n > nBest )
        {
            nBest = n;
            nGround = v;
        }
    }
    // With the ink's colour known, each pixel's distance from it; the
    // ground's distance (that of most of the box) sets the scale: a
    // quarter of it is black, three quarters white (thin strokes are
    // blended with their ground).
    std::vector<int> FromInk;
    if ( nInkColour >= 0 )
    {
        const uint32_t Ink = uint32_t( nInkColour );
        for ( int y = 0; y < h; ++y )
            for ( int x = 0; x < w; ++x )
            {
                const uint32_t p = Shot.At( x0 + x, y0 + y );
                int d = 0;
                for ( int nShift : { 0, 8, 16 } )
                    d = std::max( d, std::abs( int( ( p >> nShift ) & 0xFF ) - int( ( Ink >> nShift ) & 0xFF ) ) );
                FromInk.push_back( d );
            }
    }
    std::vector<int> Sorted = FromInk;
    const size_t nQuarter = Sorted.size() * 3 / 4;
    if ( !Sorted.empty() )
        std::nth_element( Sorted.begin(), Sorted.begin() + std::ptrdiff_t( nQuarter ), Sorted.end() );
    const int nGroundFromInk = Sorted.empty() ? 0 : Sorted[nQuarter];
    if ( nGroundFromInk >= 32 )
        for ( size_t i = 0; i < FromInk.size(); ++i )
            Grey[i] = std::clamp( ( FromInk[i] - nGroundFromInk / 4 ) * 255 / std::max( 1, nGroundFromInk / 2 ), 0, 255 );
    else
        detail::GreyFromGround( Grey, w, h, nGround );
    const int nLow = 0, nHigh = 255;
    // Small print is scaled up (linearly) so its letters stand some thirty
    // pixels high, the contrast stretched, and a margin of ground added.
    const int nScale = h < 40 ? 4 : h < 80 ? 2 : 1, nMargin = 12;
    const int W = w * nScale + 2 * nMargin, H = h * nScale + 2 * nMargin;
    std::vector<unsigned char> Picture( size_t( W ) * size_t( H ), 255 );
    const int nRange = std::max( 1, nHigh - nLow );
    for ( int Y = 0; Y < h * nScale; ++Y )
        for ( int X = 0; X < w * nScale; ++X )
        {
            const float fx = std::clamp( ( X + 0.5f ) / nScale - 0.5f, 0.0f, float( w - 1 ) );
            const float fy = std::clamp( ( Y + 0.5f ) / nScale - 0.5f, 0.0f, float( h - 1 ) );
            const int ix = std::min( int( fx ), w - 2 < 0 ? 0 : w - 2 ), iy = std::min( int( fy ), h - 2 < 0 ? 0 : h - 2 );
            const float ax = fx - ix, ay = fy - iy;
            const auto G = [&]( int x, int y ) { return float( Grey[size_t( std::min( y, h - 1 ) ) * size_t( w ) + size_t( std::min( x, w - 1 ) )] ); };
            const float v = ( G( ix, iy ) * ( 1 - ax ) + G( ix + 1, iy ) * ax ) * ( 1 - ay ) +
                            ( G( ix, iy + 1 ) * ( 1 - ax ) + G( ix + 1, iy + 1 ) * ax ) * ay;
            Picture[size_t( Y + nMargin ) * size_t( W ) + size_t( X + nMargin )] =
                static_cast<unsigned char>( std::clamp( ( v - nLow ) * 255.0f / nRange, 0.0f, 255.0f ) );
        }
    // PALANDRY_OCR_PICTURES names a folder that keeps each picture read.
    if ( const char* pFolder = std::getenv( "PALANDRY_OCR_PICTURES" ) )
    {
        static int s_nPicture = 0;
        std::ofstream Out( std::string( pFolder ) + "/ocr" + std::to_string( ++s_nPicture ) + ".pgm", std::ios::binary );
        Out << "P5\n" << W << " " << H << "\n255\n";
        Out.write( reinterpret_cast<const char*>( Picture.data() ), std::streamsize( Picture.size() ) );
    }
    _pEngine->Api.SetPageSegMode( bOneRow ? tesseract::PSM_SINGLE_LINE : tesseract::PSM_SINGLE_BLOCK );
    _pEngine->Api.SetImage( Picture.data(), W, H, 1, W );
    char* pText = _pEngine->Api.GetUTF8Text();
    std::string Text = pText ? pText : "";
    delete[] pText;
    _pEngine->Api.Clear();
    while ( !Text.empty() && ( Text.back() == '\n' || Text.back() == ' ' ) )
        Text.pop_back();
    return Text;
}

std::vector<std::pair<std::string, float>> COcr::Words( const xpixels::SShot& Shot )
{
    std::vector<std::pair<std::string, float>> Found;
    if ( !_pEngine->bReady || Shot.nWidth <= 0 )
        return Found;
    // Grey, as the window shows it; tesseract finds the text on its own.
    std::vector<unsigned char> Picture( size_t( Shot.nWidth ) * size_t( Shot.nHeight ) );
    for ( size_t i = 0; i < Picture.size(); ++i )
    {
        const uint32_t p = Shot.Pixels[i];
        Picture[i] = static_cast<unsigned char>(
            ( 299 * int( ( p >> 16 ) & 0xFF ) + 587 * int( ( p >> 8 ) & 0xFF ) + 114 * int( p & 0xFF ) ) / 1000 );
    }
    _pEngine->Api.SetPageSegMode( tesseract::PSM_SPARSE_TEXT );
    _pEngine->Api.SetImage( Picture.data(), Shot.nWidth, Shot.nHeight, 1, Shot.nWidth );
    if ( _pEngine->Api.Recognize( nullptr ) == 0 )
        if ( std::unique_ptr<tesseract::ResultIterator> pWord( _pEngine->Api.GetIterator() ); pWord )
            do
            {
                std::unique_ptr<const char[]> pText( pWord->GetUTF8Text( tesseract::RIL_WORD ) );
                if ( pText )
                    Found.emplace_back( pText.get(), pWord->Confidence( tesseract::RIL_WORD ) );
            } while ( pWord->Next( tesseract::RIL_WORD ) );
    _pEngine->Api.Clear();
    return Found;
}

std::string LowerCase( const std::string& Word )
{
    std::string Out;
    for ( char32_t c : detail::Decode( Word ) )
    {
        if ( ( c >= U'A' && c <= U'Z' ) || ( c >= 0xC0 && c <= 0xDE && c != 0xD7 ) )
            c += 0x20;
        AppendUtf8( Out, c );
    }
    return Out;
}

CVocabulary::CVocabulary( const std::string& TextTable, int nLanguage )
{
    std::ifstream In( TextTable, std::ios::binary );
    std::vector<std::string> English, Own;
    const auto Split = []( const std::string& Text, std::vector<std::string>& Words ) {
        std::string Word;
        for ( char c : Text + " " )
        {
            const unsigned char u = static_cast<unsigned char>( c );
            if ( std::isalpha( u ) || u >= 0xC0 )
            {
                // Latin-1 to UTF-8.
                AppendUtf8( Word, u );
            }
            else if ( !Word.empty() )
            {
                Words.push_back( LowerCase( Word ) );
                Word.clear();
            }
        }
    };
    for ( std::string Line; std::getline( In, Line ); )
    {
        if ( Line.empty() || Line[0] == '#' )
            continue;
        std::vector<std::string> Columns;
        std::string Column;
        for ( char c : Line )
            if ( c == ';' )
            {
                Columns.push_back( Column );
                Column.clear();
            }
            else if ( c != '\r' )
                Column += c;
        Columns.push_back( Column );
        // The context, the key, then the languages from English on.
        if ( Columns.size() > 2 )
            Split( Columns[2], English );
        if ( size_t( 1 + nLanguage ) < Columns.size() )
            Split( Columns[size_t( 1 + nLanguage )], Own );
    }
    for ( std::vector<std::string>* pWords : { &English, &Own } )
    {
        std::sort( pWords->begin(), pWords->end() );
        pWords->erase( std::unique( pWords->begin(), pWords->end() ), pWords->end() );
    }
    std::set_difference( English.begin(), English.end(), Own.begin(), Own.end(), std::back_inserter( _EnglishOnly ) );
    // A word partly hidden on the screen reads as a piece of itself: the
    // end of "Griechenland" under a fleet reads "land". An English word
    // that is a piece of one of the language's own words says nothing.
    std::erase_if( _EnglishOnly, [&Own]( const std::string& Word ) {
        return std::any_of( Own.begin(), Own.end(),
                            [&Word]( const std::string& Whole ) { return Whole.find( Word ) != std::string::npos; } );
    } );
}

bool CVocabulary::IsEnglishOnly( const std::string& Word ) const
{
    return std::binary_search( _EnglishOnly.begin(), _EnglishOnly.end(), LowerCase( Word ) );
}

namespace detail
{

std::mutex& ReadersMutex()
{
    static std::mutex s_Mutex;
    return s_Mutex;
}
std::map<int, std::unique_ptr<COcr>>& Readers()
{
    static std::map<int, std::unique_ptr<COcr>> s_Readers;
    return s_Readers;
}

// The engines end with the tests, before tesseract's own caches go at the
// program's exit.
class CReadersEnd : public ::testing::Environment
{
public:
    void TearDown() override
    {
        const std::lock_guard<std::mutex> Lock( ReadersMutex() );
        Readers().clear();
    }
};
[[maybe_unused]] ::testing::Environment* const g_pReadersEnd = ::testing::AddGlobalTestEnvironment( new CReadersEnd );

} // namespace detail

COcr& ReaderFor( int nLanguage )
{
    const std::lock_guard<std::mutex> Lock( detail::ReadersMutex() );
    std::unique_ptr<COcr>& pReader = detail::Readers()[nLanguage];
    if ( !pReader )
    {
        static const char* const s_Codes[] = { "eng", "eng", "deu", "fra", "swe" };
        pReader = std::make_unique<COcr>( s_Codes[nLanguage >= 0 && nLanguage <= 4 ? nLanguage : 1] );
    }
    return *pReader;
}

SJudgement Check( COcr& Reader, const xpixels::SShot& Shot, const SBox& Box, const std::string& Expected,
                  const std::string& English, int64_t nInkColour )
{
    if ( Box.x0 < 0 || Box.y0 < 0 || Box.x1 > Shot.nWidth || Box.y1 > Shot.nHeight )
    {
        SJudgement Result;
        Result.eVerdict = EVerdict::CUT;
        Result.Why = "its box runs off the window";
        return Result;
    }
    SJudgement Result = Judge( Reader.Read( Shot, Box, false, nInkColour ), Expected, English );
    // A box of one row may read better as a row than as a block.
    if ( Result.eVerdict != EVerdict::WHOLE && Expected.find( '\n' ) == std::string::npos )
        if ( SJudgement AsRow = Judge( Reader.Read( Shot, Box, true, nInkColour ), Expected, English ); AsRow.eVerdict == EVerdict::WHOLE )
            return AsRow;
    if ( Result.eVerdict == EVerdict::MISREAD && detail::InkAtEdge( Shot, Box ) )
    {
        Result.eVerdict = EVerdict::CUT;
        Result.Why += ", and its letters run into the box's edge";
    }
    return Result;
}

CExceptions::CExceptions( const std::string& File )
{
    std::ifstream In( File );
    for ( std::string Line; std::getline( In, Line ); )
    {
        if ( Line.empty() || Line[0] == '#' )
            continue;
        // The reason after the last semicolon is for people.
        const size_t nReason = Line.rfind( ';' );
        std::string Rule = Line.substr( 0, nReason );
        while ( !Rule.empty() && Rule.back() == ' ' )
            Rule.pop_back();
        if ( Rule.rfind( "font ", 0 ) == 0 )
            _Fonts.push_back( Rule.substr( 5 ) );
        else if ( Rule.rfind( "text ", 0 ) == 0 )
            _Patterns.push_back( Rule.substr( 5 ) );
    }
}

bool CExceptions::Excepts( const std::string& Text, const std::string& Font ) const
{
    if ( std::find( _Fonts.begin(), _Fonts.end(), Font ) != _Fonts.end() )
        return true;
    for ( const std::string& Pattern : _Patterns )
        if ( std::regex_match( Text, std::regex( Pattern ) ) )
            return true;
    return false;
}

} // namespace screenreader
