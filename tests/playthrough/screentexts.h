#ifndef PALANDRY_TESTS_PLAYTHROUGH_SCREENTEXTS_H
#define PALANDRY_TESTS_PLAYTHROUGH_SCREENTEXTS_H

// The texts a running client shows, read back from its window's pixels: the
// sprite layer names each text drawn and its box; each box that nothing
// drawn later covers is read with the screen reader in the settings'
// language and must read whole, as the text meant, and not as its English
// wording. Every reading of a picture is written beside it (NAME.ocr.txt).

#include <gtest/gtest.h>

#include "foundation/utf8.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/localisation.h"
#include "foundation/texttable.h"
#include "graphics/graphics.h"
#include "graphicstypes/textsprite.h"
#include "platform/render/renderdevice.h"
#include "screenreader.h"

namespace screentexts
{

// A text of the game in UTF-8.
inline std::string Utf8( const CString& Text )
{
    return ToUtf8( Text );
}

// Every object of the sprite layer that is drawn, in drawing order (a
// hidden object's children are drawn all the same).
inline void Drawn( CGraphicalObjectInterface* pFirst, std::vector<CGraphicalObjectInterface*>& Found )
{
    for ( CGraphicalObjectInterface* p = pFirst; p; p = p->GetNextSibling() )
    {
        if ( p->IsVisible() )
            Found.push_back( p );
        Drawn( p->GetFirstChild(), Found );
    }
}

inline screenreader::SBox BoxOf( CGraphicalObjectInterface& Object )
{
    const SPosition At = Object.GetPosition();
    const SSize16 Size = Object.GetSize();
    return { int( At.x ), int( At.y ), int( At.x ) + Size.nWidth, int( At.y ) + Size.nHeight };
}

// A box in units of the interface, in the window's pixels.
inline screenreader::SBox PixelBox( const CGraphics& Graphics, const screenreader::SBox& Box )
{
    const float fScale = Graphics.GetInterfaceScale();
    return { int( std::floor( float( Box.x0 ) * fScale ) ), int( std::floor( float( Box.y0 ) * fScale ) ),
             int( std::ceil( float( Box.x1 ) * fScale ) ), int( std::ceil( float( Box.y1 ) * fScale ) ) };
}

// Where the text's own picture has ink (its letters, or a ground drawn
// with it), within its box on the screen; empty when nothing is drawn.
// The ink's colour (0x00RRGGBB) is the commonest colour of its fully
// covered pixels, or -1 when the picture has a ground of its own.
inline screenreader::SBox InkBox( CTextSprite& Text, const screenreader::SBox& Box, int64_t& nInkColour )
{
    nInkColour = -1;
    std::map<uint32_t, int> Colours;
    int nSolid = 0;
    screenreader::SBox Ink{ Box.x1, Box.y1, Box.x0, Box.y0 };
    render::ITexture* pTexture = Text.GetTexture();
    render::SLockedRect Locked;
    if ( !pTexture || pTexture->LockRect( 0, Locked, true ) != render::OK )
        return Box;
    // The frame drawn: frames stand side by side in the picture.
    const int nWidth = Box.x1 - Box.x0, nHeight = Box.y1 - Box.y0;
    const int nFrame = std::max( 1, int( Text.GetFrame() ) ) - 1;
    const int nFrames = nWidth > 0 ? std::max( 1, Text.GetTextSize().x / nWidth ) : 1;
    // The texture holds the text's raster scale's pixels a unit of the box.
    const float fScale = Text.GetRasterScale();
    const int nPixelWidth = int( std::lround( float( nWidth ) * fScale ) ), nPixelHeight = int( std::lround( float( nHeight ) * fScale ) );
    const int nLeft = int( std::lround( float( std::min( nFrame, nFrames - 1 ) * nWidth ) * fScale ) );
    for ( int y = 0; y < nPixelHeight && y < int( pTexture->GetHeight() ); ++y )
    {
        const uint32_t* pRow = reinterpret_cast<const uint32_t*>( static_cast<const unsigned char*>( Locked.pBits ) + size_t( y ) * Locked.nPitch );
        for ( int x = 0; x < nPixelWidth && nLeft + x < int( pTexture->GetWidth() ); ++x )
            if ( ( pRow[nLeft + x] >> 24 ) >= 8 )
            {
                if ( ( pRow[nLeft + x] >> 24 ) >= 250 )
                {
                    ++nSolid;
                    ++Colours[pRow[nLeft + x] & 0xFFFFFF];
                }
                const int ux = int( float( x ) / fScale ), uy = int( float( y ) / fScale );
                Ink.x0 = std::min( Ink.x0, Box.x0 + ux );
                Ink.y0 = std::min( Ink.y0, Box.y0 + uy );
                Ink.x1 = std::max( Ink.x1, Box.x0 + ux + 1 );
                Ink.y1 = std::max( Ink.y1, Box.y0 + uy + 1 );
            }
    }
    pTexture->UnlockRect( 0 );
    if ( !Colours.empty() && nSolid * 2 < nPixelWidth * nPixelHeight )
        nInkColour = std::max_element( Colours.begin(), Colours.end(), []( const auto& a, const auto& b ) {
                         return a.second < b.second;
                     } )->first;
    return Ink;
}

inline bool Overlap( const screenreader::SBox& a, const screenreader::SBox& b )
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The English wording of each text of the language (when it differs), and
// whether a text is the English of a text the language words otherwise.
class CWordings
{
public:
    explicit CWordings( int nLanguage )
    {
        const CTable Table = GetTextDatabase().Export();
        const int nColumn = 1 + nLanguage, nEnglish = 1 + LANGUAGE_ENGLISH;
        if ( nColumn >= Table.GetNoOfColumns() )
            return;
        for ( int nRow = 0; nRow < Table.GetNoOfRows(); ++nRow )
        {
            const std::string Own = Utf8( Table.Get( nColumn, nRow ) ), English = Utf8( Table.Get( nEnglish, nRow ) );
            if ( Own.empty() || English.empty() || Own == English )
                continue;
            _EnglishOf.emplace( Own, English );
            _Translated.emplace( English, Own );
        }
        for ( const auto& [Own, English] : _EnglishOf )
            _Translated.erase( Own );
    }
    std::string EnglishOf( const std::string& Text ) const
    {
        const auto Found = _EnglishOf.find( Text );
        return Found == _EnglishOf.end() ? std::string() : Found->second;
    }
    // The language's wording of an English text shown as it stands; empty
    // when the text is no such English.
    std::string TranslationOf( const std::string& Text ) const
    {
        const auto Found = _Translated.find( Text );
        return Found == _Translated.end() ? std::string() : Found->second;
    }

private:
    std::unordered_map<std::string, std::string> _EnglishOf, _Translated;
};

inline const screenreader::CExceptions& Exceptions()
{
    static const screenreader::CExceptions s_Exceptions( std::string( PALANDRY_TEST_DIR ) + "/ocr_exceptions.txt" );
    return s_Exceptions;
}

inline bool HasLetters( const std::string& Text, int nAtLeast )
{
    int n = 0;
    for ( unsigned char c : Text )
        n += std::isalpha( c ) || c >= 0xC0 ? 1 : 0;
    return n >= nAtLeast;
}

// Reads every text of the picture that shows whole on the window and adds
// a failure for each that is cut, misread, untranslated or unreadable.
// Texts under one of the covering boxes (the pointer's) are not read.
inline void ExpectTextsRead( CGraphics& Graphics, int nLanguage, const xpixels::SShot& Shot, const std::filesystem::path& Picture,
                             const std::vector<screenreader::SBox>& Covers = {} )
{
    if ( Shot.nWidth <= 0 )
        return;
    static std::map<int, CWordings> s_Wordings;
    if ( !s_Wordings.count( nLanguage ) )
        s_Wordings.emplace( nLanguage, CWordings( nLanguage ) );
    const CWordings& Wordings = s_Wordings.at( nLanguage );
    screenreader::COcr& Reader = screenreader::ReaderFor( nLanguage );
    ASSERT_TRUE( Reader.IsReady() ) << "tesseract and its language data are installed";

    std::vector<CGraphicalObjectInterface*> Objects;
    Drawn( Graphics.GetSpriteLayer().GetFirstChild(), Objects );
    // The overlay (the tooltips) is drawn over every window.
    Drawn( Graphics.GetOverlayLayer().GetFirstChild(), Objects );
    std::ofstream Report( std::filesystem::path( Picture ).replace_extension( ".ocr.txt" ) );
    // Texts with a ground of their own (a tooltip's box) hide what they
    // overlap, wherever they come in the drawing order.
    std::vector<screenreader::SBox> Grounds;
    for ( CGraphicalObjectInterface* pObject : Objects )
        if ( auto* pText = dynamic_cast<CTextSprite*>( pObject ) )
        {
            int64_t nInkColour = -1;
            const screenreader::SBox Box = BoxOf( *pText );
            const screenreader::SBox Ink = InkBox( *pText, Box, nInkColour );
            if ( nInkColour < 0 && Ink.x1 > Ink.x0 && Ink.y1 > Ink.y0 )
                Grounds.push_back( Ink );
        }
    // The same text in the same pixels is judged once per program.
    static std::unordered_map<std::string, screenreader::SJudgement> s_Judged;
    for ( size_t i = 0; i < Objects.size(); ++i )
    {
        auto* pText = dynamic_cast<CTextSprite*>( Objects[i] );
        if ( !pText )
            continue;
        const std::string Text = Utf8( pText->GetText() );
        const screenreader::SBox Box = BoxOf( *pText );
        if ( !HasLetters( Text, 2 ) || Box.x1 <= Box.x0 || Box.y1 <= Box.y0 )
            continue;
        // Entirely off the window: not shown. Boxes are in units of the
        // interface, the picture in pixels.
        const float fScale = Graphics.GetInterfaceScale();
        if ( Box.x1 <= 0 || Box.y1 <= 0 || float( Box.x0 ) * fScale >= float( Shot.nWidth ) ||
             float( Box.y0 ) * fScale >= float( Shot.nHeight ) )
            continue;
        // The letters with a margin, inside the box: a text's box is often
        // wider than its letters, and what shows through beside them is no
        // part of it.
        int64_t nInkColour = -1;
        const screenreader::SBox Ink = InkBox( *pText, Box, nInkColour );
        if ( Ink.x1 <= Ink.x0 || Ink.y1 <= Ink.y0 )
            continue;
        const screenreader::SBox Units{ std::max( Box.x0, Ink.x0 - 4 ), std::max( Box.y0, Ink.y0 - 4 ), std::min( Box.x1, Ink.x1 + 4 ),
                                        std::min( Box.y1, Ink.y1 + 4 ) };
        const screenreader::SBox Read = PixelBox( Graphics, Units );
        const std::string Font = Utf8( pText->GetArguments().FontName );
        const auto Where = [&] {
            return "(" + std::to_string( Box.x0 ) + ", " + std::to_string( Box.y0 ) + ")-(" + std::to_string( Box.x1 ) + ", " +
                   std::to_string( Box.y1 ) + ") " + Font + " " + Utf8( pText->GetName() );
        };
        bool bCovered = std::any_of( Covers.begin(), Covers.end(), [&]( const screenreader::SBox& Cover ) { return Overlap( Box, Cover ); } );
        for ( const screenreader::SBox& Ground : Grounds )
            bCovered = bCovered || ( Overlap( Ink, Ground ) && !( Ground.x0 == Ink.x0 && Ground.y0 == Ink.y0 && nInkColour < 0 ) );
        for ( size_t j = i + 1; j < Objects.size() && !bCovered; ++j )
        {
            const screenreader::SBox Other = BoxOf( *Objects[j] );
            bCovered = Other.x1 > Other.x0 && Other.y1 > Other.y0 && Overlap( Box, Other );
        }
        if ( bCovered || Exceptions().Excepts( Text, Font ) )
        {
            Report << ( bCovered ? "covered  " : "excepted " ) << Where() << " \"" << Text << "\"\n";
            continue;
        }
        const std::string Untranslated = Wordings.TranslationOf( Text );
        EXPECT_TRUE( Untranslated.empty() ) << Picture.filename().string() << ": \"" << Text
                                            << "\" is shown in English, not as \"" << Untranslated << "\"";
        std::string Key = Text + '\0' + std::to_string( Read.x1 - Read.x0 ) + 'x' + std::to_string( Read.y1 - Read.y0 ) + '\0';
        if ( Read.x0 >= 0 && Read.y0 >= 0 && Read.x1 <= Shot.nWidth && Read.y1 <= Shot.nHeight )
            for ( int y = Read.y0; y < Read.y1; ++y )
                Key.append( reinterpret_cast<const char*>( &Shot.Pixels[size_t( y ) * size_t( Shot.nWidth ) + size_t( Read.x0 )] ),
                            size_t( Read.x1 - Read.x0 ) * sizeof( uint32_t ) );
        Key = Text + '\0' + std::to_string( std::hash<std::string>{}( Key ) );
        auto Found = s_Judged.find( Key );
        if ( Found == s_Judged.end() )
            Found = s_Judged.emplace( Key, screenreader::Check( Reader, Shot, Read, Text, Wordings.EnglishOf( Text ), nInkColour ) ).first;
        const screenreader::SJudgement& Judgement = Found->second;
        Report << screenreader::VerdictName( Judgement.eVerdict ) << ( Judgement.eVerdict == screenreader::EVerdict::WHOLE ? "    " : " " )
               << Where() << " \"" << Text << "\" reads \"" << Judgement.Read << "\"\n";
        if ( Judgement.eVerdict != screenreader::EVerdict::WHOLE )
            ADD_FAILURE() << Picture.filename().string() << ": \"" << Text << "\" at " << Where() << " reads \"" << Judgement.Read
                          << "\": " << screenreader::VerdictName( Judgement.eVerdict ) << ", " << Judgement.Why;
    }
}

} // namespace screentexts

#endif
