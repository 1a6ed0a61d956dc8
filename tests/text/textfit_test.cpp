// Every text the interface shows fits its box in every language: the text
// boxes of the interface files with their fonts, boxes and borders, and the
// rows of the localisation table that each shows, laid out as the text
// sprites lay them out (wrapped to the box's width less three borders, as
// many rows as the height less two borders holds). A text that does not fit
// is cut with "..." or clipped on the screen.

#include <gtest/gtest.h>

#include "platform/text/textfont.h"
#include "tests/text/guifiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace guifiles;

// The localisation table by context and key: English, German, French,
// Swedish, in UTF-16 (the file is 8-bit, one byte a character).
using TTranslations = std::vector<std::u16string>;
std::map<std::pair<std::string, std::string>, TTranslations> ReadTable()
{
    std::map<std::pair<std::string, std::string>, TTranslations> Table;
    std::stringstream In( ReadFile( Interface() / "text.csv" ) );
    for ( std::string Line; std::getline( In, Line ); )
    {
        std::vector<std::string> Cells;
        std::stringstream Row( Line );
        for ( std::string Cell; std::getline( Row, Cell, ';' ); )
            Cells.push_back( Cell );
        if ( Cells.size() < 6 || Cells[0].empty() || Cells[0][0] == '#' )
            continue;
        TTranslations Texts;
        for ( size_t i = 2; i < 6; ++i )
            Texts.emplace_back( Cells[i].begin(), Cells[i].end() );
        for ( std::u16string& Text : Texts )
            for ( char16_t& c : Text )
                c = char16_t( static_cast<unsigned char>( c ) );
        Table[{ Cells[0], Cells[1] }] = Texts;
    }
    return Table;
}

const char* const LANGUAGES[] = { "English", "German", "French", "Swedish" };

// Placeholders filled with texts of a usual length for the language.
std::u16string Filled( std::u16string Text, int nLanguage,
                       const std::map<std::pair<std::string, std::string>, TTranslations>& Table )
{
    const TTranslations& Province = Table.at( { "gamemodel\\map.cpp", "nwg" } );
    const TTranslations& Nations = Table.at( { "negotiation\\language.cpp", "$nation1$ and $nation2$" } );
    const TTranslations& Austria = Table.at( { "gamemodel\\nation.cpp", "Austria" } );
    const TTranslations& Turkey = Table.at( { "gamemodel\\nation.cpp", "Turkey" } );
    const TTranslations& Army = Table.at( { "negotiation\\expressions.cpp", "army" } );
    for ( size_t nOpen = Text.find( u'$' ); nOpen != std::u16string::npos; nOpen = Text.find( u'$' ) )
    {
        const size_t nClose = Text.find( u'$', nOpen + 1 );
        if ( nClose == std::u16string::npos )
            break;
        const std::u16string Name = Text.substr( nOpen + 1, nClose - nOpen - 1 );
        std::u16string Value = Province[size_t( nLanguage )];
        if ( Name == u"nations" || Name == u"recipients" || Name == u"enemy" )
        {
            Value = Nations[size_t( nLanguage )];
            Value.replace( Value.find( u"$nation1$" ), 9, Austria[size_t( nLanguage )] );
            Value.replace( Value.find( u"$nation2$" ), 9, Turkey[size_t( nLanguage )] );
        }
        else if ( Name == u"type" || Name == u"target" )
            Value = Army[size_t( nLanguage )];
        Text.replace( nOpen, nClose - nOpen + 1, Value );
    }
    return Text;
}

// The width of a PNG picture, from its header; 0 for another kind of file.
int PngWidth( const std::filesystem::path& File )
{
    const std::string Bytes = ReadFile( File ).substr( 0, 24 );
    if ( Bytes.size() < 24 || Bytes.compare( 1, 3, "PNG" ) != 0 )
        return 0;
    int nWidth = 0;
    for ( int i = 16; i < 20; ++i )
        nWidth = nWidth * 256 + static_cast<unsigned char>( Bytes[size_t( i )] );
    return nWidth;
}

// An order's name: its first word in capitals ("MOVE", "DRAFT SUPPORT").
bool IsTitle( const std::string& Key )
{
    const std::string First = Key.substr( 0, Key.find( ' ' ) );
    return First.size() > 2 && std::all_of( First.begin(), First.end(), []( char c ) { return ( c >= 'A' && c <= 'Z' ) || c == '-'; } );
}

TEST( TextFit, EveryTextOfTheInterfaceFitsItsBoxInEveryLanguage )
{
    // The fonts by name: face and line height.
    std::map<std::string, std::unique_ptr<platform::CTextFont>> Fonts;
    std::vector<const TBlock*> FontBlocks;
    const TBlock Graphics = CReader( ReadFile( Interface() / "graphics.txt" ) ).ReadAll();
    Collect( Graphics, "font", FontBlocks );
    for ( const TBlock* pFont : FontBlocks )
    {
        Fonts[pFont->Get( "name" )] = platform::CTextFont::Open( pFont->Get( "fontName" ), pFont->GetInt( "height" ) );
        ASSERT_TRUE( Fonts[pFont->Get( "name" )] ) << pFont->Get( "name" );
    }

    const auto Table = ReadTable();
    // The rows that boxes filled by the screens show.
    std::map<std::string, std::vector<TTranslations>> Shown;
    for ( const auto& [Row, Texts] : Table )
    {
        const std::string& Key = Row.second;
        const bool bTitle = IsTitle( Key );
        // The order menu: each order's name and explanation.
        if ( ( Row.first == "negotiation\\expressions.cpp" || Row.first == "gamecommands\\dealcommands.cpp" ) && bTitle &&
             Key != "UNKNOWN" )
            Shown["CommandNameTextBox"].push_back( Texts );
        if ( Row.first == "gamecommands\\commands.cpp" && ( Key == "Instant MOVE" || Key == "Add Unit" ) )
            Shown["CommandNameTextBox"].push_back( Texts );
        if ( ( Row.first == "negotiation\\expressions.cpp" || Row.first == "gamecommands\\dealcommands.cpp" ) &&
             ( Key.rfind( "This will", 0 ) == 0 || Key.rfind( "Replace", 0 ) == 0 || Key.rfind( "Unilaterally", 0 ) == 0 ) )
            Shown["CommandVerboseInfoTextBox"].push_back( Texts );
    }
    ASSERT_GE( Shown["CommandNameTextBox"].size(), 40u );

    std::vector<const TBlock*> Boxes;
    std::vector<TBlock> Files;
    for ( const char* pFile : { "gameentryguitypes.txt", "mapguitypes.txt" } )
        Files.push_back( CReader( ReadFile( Interface() / pFile ) ).ReadAll() );
    for ( const TBlock& File : Files )
        Collect( File, "textBoxType", Boxes );
    // Buttons' tooltips show in the tooltip box.
    std::vector<const TBlock*> Buttons;
    for ( const TBlock& File : Files )
        for ( const char* pKind : { "guiButtonType", "3dButtonType" } )
            Collect( File, pKind, Buttons );
    for ( const TBlock* pButton : Buttons )
        for ( const char* pKey : { "tooltipText", "delayedTooltipText" } )
        {
            const std::string Key = pButton->Get( pKey );
            const auto Found = Table.find( { "buttontype", Key } );
            if ( !Key.empty() )
                Shown["TooltipTextBox"].push_back( Found != Table.end() ? Found->second
                                                                        : TTranslations( 4, std::u16string( Key.begin(), Key.end() ) ) );
        }
    ASSERT_GT( Boxes.size(), 200u );

    int nChecked = 0;
    std::vector<std::string> Overflows;
    for ( const TBlock* pBox : Boxes )
    {
        const std::string Name = pBox->Get( "name" );
        std::vector<TTranslations> Texts = Shown[Name];
        const std::string Key = pBox->Get( "text" );
        if ( !Key.empty() )
        {
            const auto Found = Table.find( { "textboxtype", Key } );
            Texts.push_back( Found != Table.end() ? Found->second
                                                  : TTranslations( 4, std::u16string( Key.begin(), Key.end() ) ) );
        }
        const int w = pBox->GetInt( "maxWidth" ), h = pBox->GetInt( "maxHeight" );
        if ( Texts.empty() || w == 0 || h == 0 )
            continue;
        const TBlock* pBorder = pBox->Find( "borderSize" );
        const int mx = pBorder ? pBorder->GetInt( "x" ) : 0, my = pBorder ? pBorder->GetInt( "y" ) : 0;
        const std::string FontName = pBox->Get( "font" ).empty() ? "fps" : pBox->Get( "font" );
        ASSERT_TRUE( Fonts.count( FontName ) ) << Name << ": " << FontName;
        platform::CTextFont& Font = *Fonts[FontName];
        const int nWidth = w - 3 * mx, nRows = ( h - 2 * my ) / Font.GetCellHeight();
        for ( const TTranslations& Text : Texts )
            for ( int nLanguage = 0; nLanguage < 4; ++nLanguage )
            {
                const std::u16string Line = Filled( Text[size_t( nLanguage )], nLanguage, Table );
                const std::vector<platform::TTextLine> Lines = Font.Layout( Line, platform::TEXT_WORDBREAK, nWidth );
                int nWidest = 0;
                for ( const platform::TTextLine& Row : Lines )
                    nWidest = std::max( nWidest, Row.nWidth );
                ++nChecked;
                if ( int( Lines.size() ) > nRows || nWidest > nWidth )
                    Overflows.push_back( Name + " (" + std::to_string( w ) + " x " + std::to_string( h ) + ", " + FontName +
                                         ") " + LANGUAGES[nLanguage] + ": \"" + Utf8( Line ) + "\" needs " +
                                         std::to_string( Lines.size() ) + " rows (one row: " + std::to_string( Font.MeasureRun( Line ) ) + " px)" );
            }
    }
    // Buttons' own captions: one line as wide as the button's face.
    std::map<std::string, std::pair<std::string, int>> Sprites;
    std::vector<const TBlock*> SpriteBlocks;
    Collect( Graphics, "spriteType", SpriteBlocks );
    for ( const TBlock* pSprite : SpriteBlocks )
        Sprites[pSprite->Get( "name" )] = { pSprite->Get( "textureFile" ), std::max( 1, pSprite->GetInt( "noOfFrames" ) ) };
    for ( const TBlock* pButton : Buttons )
    {
        const std::string Key = pButton->Get( "buttonText" ), FontName = pButton->Get( "buttonFont" );
        const auto Sprite = Sprites.find( pButton->Get( "quadTextureSprite" ) );
        if ( Key.empty() || !Fonts.count( FontName ) || Sprite == Sprites.end() )
            continue;
        const int nFaceWidth = PngWidth( std::filesystem::path( PALANDRY_DATA_DIR ) / Sprite->second.first ) / Sprite->second.second;
        if ( nFaceWidth <= 0 )
            continue;
        const auto Found = Table.find( { "buttontype", Key } );
        const TTranslations Texts = Found != Table.end() ? Found->second : TTranslations( 4, std::u16string( Key.begin(), Key.end() ) );
        for ( int nLanguage = 0; nLanguage < 4; ++nLanguage )
        {
            ++nChecked;
            const int nWidth = Fonts[FontName]->MeasureRun( Texts[size_t( nLanguage )] );
            if ( nWidth > nFaceWidth )
                Overflows.push_back( pButton->Get( "name" ) + " (button " + std::to_string( nFaceWidth ) + " px) " +
                                     LANGUAGES[nLanguage] + ": \"" + Utf8( Texts[size_t( nLanguage )] ) + "\" needs " +
                                     std::to_string( nWidth ) + " px" );
        }
    }
    EXPECT_GT( nChecked, 1000 );
    for ( const std::string& Overflow : Overflows )
        ADD_FAILURE() << Overflow;
}

} // namespace
