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
#include <set>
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

// The width (or the height) of a PNG picture, from its header; 0 for
// another kind of file.
int PngWidth( const std::filesystem::path& File, bool bHeight = false )
{
    const std::string Bytes = ReadFile( File ).substr( 0, 24 );
    if ( Bytes.size() < 24 || Bytes.compare( 1, 3, "PNG" ) != 0 )
        return 0;
    int nWidth = 0;
    for ( int i = bHeight ? 20 : 16; i < ( bHeight ? 24 : 20 ); ++i )
        nWidth = nWidth * 256 + static_cast<unsigned char>( Bytes[size_t( i )] );
    return nWidth;
}

// An order's name: its first word in capitals ("MOVE", "DRAFT SUPPORT").
bool IsTitle( const std::string& Key )
{
    const std::string First = Key.substr( 0, Key.find( ' ' ) );
    return First.size() > 2 && std::all_of( First.begin(), First.end(), []( char c ) { return ( c >= 'A' && c <= 'Z' ) || c == '-'; } );
}

using TTable = std::map<std::pair<std::string, std::string>, TTranslations>;

// The interface's fonts by name, with their faces and line heights.
std::map<std::string, std::unique_ptr<platform::CTextFont>> InterfaceFonts( const TBlock& Graphics )
{
    std::map<std::string, std::unique_ptr<platform::CTextFont>> Fonts;
    std::vector<const TBlock*> FontBlocks;
    Collect( Graphics, "font", FontBlocks );
    for ( const TBlock* pFont : FontBlocks )
    {
        Fonts[pFont->Get( "name" )] = platform::CTextFont::Open( pFont->Get( "fontName" ), pFont->GetInt( "height" ) );
        EXPECT_TRUE( Fonts[pFont->Get( "name" )] ) << pFont->Get( "name" );
    }
    return Fonts;
}

// A row of the table, or the key itself in every language where it has none.
TTranslations RowOf( const TTable& Table, const std::string& Context, const std::string& Key )
{
    const auto Found = Table.find( { Context, Key } );
    return Found != Table.end() ? Found->second : TTranslations( 4, std::u16string( Key.begin(), Key.end() ) );
}

// Each text in each language laid out in the box as its text sprite lays it
// out; a text that needs more rows than the box holds, or a word wider than
// it, is noted.
void FitInBox( const TBlock& Box, const std::string& Label, const std::vector<TTranslations>& Texts, const TTable& Table,
               std::map<std::string, std::unique_ptr<platform::CTextFont>>& Fonts, int& nChecked,
               std::vector<std::string>& Overflows )
{
    const int w = Box.GetInt( "maxWidth" ), h = Box.GetInt( "maxHeight" );
    if ( Texts.empty() || w == 0 || h == 0 )
        return;
    const TBlock* pBorder = Box.Find( "borderSize" );
    const int mx = pBorder ? pBorder->GetInt( "x" ) : 0, my = pBorder ? pBorder->GetInt( "y" ) : 0;
    const std::string FontName = Box.Get( "font" ).empty() ? "fps" : Box.Get( "font" );
    if ( !Fonts.count( FontName ) || !Fonts[FontName] )
    {
        ADD_FAILURE() << Label << ": no font " << FontName;
        return;
    }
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
                Overflows.push_back( Label + " (" + std::to_string( w ) + " x " + std::to_string( h ) + ", " + FontName + ") " +
                                     LANGUAGES[nLanguage] + ": \"" + Utf8( Line ) + "\" needs " + std::to_string( Lines.size() ) +
                                     " rows (one row: " + std::to_string( Font.MeasureRun( Line ) ) + " px)" );
        }
}

TEST( TextFit, EveryTextOfTheInterfaceFitsItsBoxInEveryLanguage )
{
    const TBlock Graphics = CReader( ReadFile( Interface() / "graphics.txt" ) ).ReadAll();
    auto Fonts = InterfaceFonts( Graphics );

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
             ( Key.rfind( "This will", 0 ) == 0 || Key.rfind( "This is", 0 ) == 0 || Key.rfind( "Replace", 0 ) == 0 ||
               Key.rfind( "Unilaterally", 0 ) == 0 ) )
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
            if ( !Key.empty() )
                Shown["TooltipTextBox"].push_back( RowOf( Table, "buttontype", Key ) );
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
            Texts.push_back( RowOf( Table, "textboxtype", Key ) );
        FitInBox( *pBox, Name, Texts, Table, Fonts, nChecked, Overflows );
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
        const TTranslations Texts = RowOf( Table, "buttontype", Key );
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
    // A command menu's row: its title and subtitle start 40 px into the row's
    // face and end on it.
    {
        const TBlock* pRow = nullptr;
        for ( const TBlock* pButton : Buttons )
            if ( pButton->Get( "name" ) == "UnitCommandButton" )
                pRow = pButton;
        ASSERT_TRUE( pRow );
        const auto Sprite = Sprites.find( pRow->Get( "quadTextureSprite" ) );
        ASSERT_NE( Sprite, Sprites.end() );
        const int nFaceWidth = PngWidth( std::filesystem::path( PALANDRY_DATA_DIR ) / Sprite->second.first ) / Sprite->second.second;
        // One above the other, title and subtitle stand whole on the face,
        // accents and descenders included (each line's full cell).
        const int nFaceHeight = PngWidth( std::filesystem::path( PALANDRY_DATA_DIR ) / Sprite->second.first, true );
        std::vector<const TBlock*> Layouts;
        for ( const TBlock& File : Files )
            Collect( File, "layout", Layouts );
        std::map<std::string, int> Top;
        for ( const TBlock* pLayout : Layouts )
            if ( pLayout->Get( "name" ) == "CommandRowLayout" )
                for ( const TBlock& Point : pLayout->Children )
                    if ( Point.Key == "positionType" && Point.Find( "position" ) )
                        Top[Point.Get( "name" )] = Point.Find( "position" )->GetInt( "y" );
        ASSERT_EQ( Top.size(), 2u ) << "the row's layout places its title and subtitle";
        std::map<std::string, int> Cell;
        for ( const TBlock* pBox : Boxes )
            for ( const char* pName : { "CommandNameTextBox", "CommandExplenationTextBox" } )
                if ( pBox->Get( "name" ) == pName )
                {
                    Cell[pName] = Fonts[pBox->Get( "font" )]->GetCellHeight();
                    EXPECT_GE( pBox->GetInt( "maxHeight" ), Cell[pName] ) << pName << ": a line's cell fits the box";
                }
        EXPECT_LE( Top["Title"] + Cell["CommandNameTextBox"], Top["Subtitle"] ) << "the title stands above the subtitle";
        EXPECT_LE( Top["Subtitle"] + Cell["CommandExplenationTextBox"], nFaceHeight - 2 ) << "the subtitle ends on the face";
        EXPECT_GE( Top["Title"], 2 ) << "the title's accents stay on the face";
        for ( const TBlock* pBox : Boxes )
            for ( const char* pName : { "CommandNameTextBox", "CommandExplenationTextBox" } )
                if ( pBox->Get( "name" ) == pName )
                {
                    platform::CTextFont& Font = *Fonts[pBox->Get( "font" )];
                    for ( const TTranslations& Text : Shown[pName] )
                        for ( int nLanguage = 0; nLanguage < 4; ++nLanguage )
                        {
                            const std::u16string Line = Filled( Text[size_t( nLanguage )], nLanguage, Table );
                            if ( 40 + Font.MeasureRun( Line ) > nFaceWidth )
                                Overflows.push_back( std::string( pName ) + " (row face " + std::to_string( nFaceWidth ) + " px) " +
                                                     LANGUAGES[nLanguage] + ": \"" + Utf8( Line ) + "\" needs 40 + " +
                                                     std::to_string( Font.MeasureRun( Line ) ) + " px" );
                        }
                }
    }
    EXPECT_GT( nChecked, 1000 );
    for ( const std::string& Overflow : Overflows )
        ADD_FAILURE() << Overflow;
}

// Every text box of the interface files with the window it stands in (empty
// for a box defined on its own).
void BoxesInWindows( const TBlock& Block, const std::string& Window, std::vector<std::pair<std::string, const TBlock*>>& Found )
{
    for ( const TBlock& Child : Block.Children )
    {
        if ( Child.Key == "textBoxType" )
            Found.emplace_back( Window, &Child );
        else
            BoxesInWindows( Child, Child.Key == "windowType" ? Child.Get( "name" ) : Window, Found );
    }
}

// The texts the screens set into boxes of the interface, by the box ("window/box", or the box in any window): the
// seasons, the scenarios, the nations, the order rows' places, the lessons' names and pages, the lobby's login
// answers, the end-of-turn warning, the notes on a lost player and the drop-downs' headings.
TEST( TextFit, EveryTextTheScreensSetFitsItsBoxInEveryLanguage )
{
    const TBlock Graphics = CReader( ReadFile( Interface() / "graphics.txt" ) ).ReadAll();
    auto Fonts = InterfaceFonts( Graphics );
    const TTable Table = ReadTable();
    std::map<std::string, std::vector<TTranslations>> Shown;
    auto Show = [&]( const std::string& Box, const char* pContext, std::initializer_list<const char*> Keys ) {
        for ( const char* pKey : Keys )
        {
            EXPECT_TRUE( Table.count( { pContext, pKey } ) ) << pContext << ";" << pKey;
            Shown[Box].push_back( RowOf( Table, pContext, pKey ) );
        }
    };
    auto ShowContext = [&]( const std::string& Box, const std::string& Context, const std::function<bool( const std::string& )>& Wanted ) {
        for ( const auto& [Row, Texts] : Table )
            if ( Row.first == Context && Wanted( Row.second ) )
                Shown[Box].push_back( Texts );
    };
    auto Any = []( const std::string& ) { return true; };

    const char* const TIME = "gamemodel\\palandrytime.cpp";
    Show( "HeadUpWindow/SeasonDisplay", TIME, { "Spring", "S Retreat", "Fall", "F Retreat", "Build" } );
    for ( const char* pBox : { "SinglePlayerWindow/MapTurnText", "HostGameWindow/MapTurnText" } )
        Show( pBox, TIME, { "Spring", "Spring Retreat", "Fall", "Fall Retreat", "Build" } );
    // The order list's heading: the season and the year.
    for ( const char* pSeason : { "Spring", "Spring Retreat", "Fall", "Fall Retreat", "Build" } )
    {
        TTranslations Heading = RowOf( Table, TIME, pSeason );
        for ( std::u16string& Text : Heading )
            Text += u" 1901";
        Shown["OrderMoveWindow/CurrentOrders"].push_back( Heading );
    }
    // The scenarios: names (no sentence) and descriptions.
    ShowContext( "MapNameText", "adjudication\\match.cpp", []( const std::string& Key ) { return Key.find( '.' ) == std::string::npos; } );
    ShowContext( "MapDescriptionText", "adjudication\\match.cpp", Any );
    ShowContext( "SpeakToButtonLabel", "gamemodel\\nation.cpp", Any );
    // The order rows: where the unit stands, and where its order goes.
    ShowContext( "CurrentOrderLocationText", "gamemodel\\map.cpp", Any );
    // Destinations name each language's longest place (by letters) for every place they name.
    TTranslations Longest( 4 );
    for ( const auto& [Row, Texts] : Table )
        if ( Row.first == "gamemodel\\map.cpp" )
            for ( size_t n = 0; n < 4; ++n )
                if ( Texts[n].size() > Longest[n].size() )
                    Longest[n] = Texts[n];
    for ( const auto& [Row, Texts] : Table )
        if ( Row.first == "markers\\currentorderrow.cpp" && Row.second != "$location$" )
        {
            TTranslations Far = Texts;
            for ( size_t n = 0; n < 4; ++n )
                for ( size_t nOpen = Far[n].find( u'$' ); nOpen != std::u16string::npos; nOpen = Far[n].find( u'$' ) )
                    Far[n].replace( nOpen, Far[n].find( u'$', nOpen + 1 ) - nOpen + 1, Longest[n] );
            Shown["CurrentOrderDestinationText"].push_back( Far );
        }
    // The lessons: each lesson's name on its button, each page in the window its file names.
    for ( const auto& Entry : std::filesystem::directory_iterator( std::filesystem::path( PALANDRY_DATA_DIR ) / "Tutorial" ) )
    {
        const TBlock File = CReader( ReadFile( Entry.path() ) ).ReadAll();
        if ( Entry.path().extension() == ".cfg" )
        {
            for ( int n = 1; n <= 5; ++n )
                Shown["TutorialWindow/TutorialChapter" + std::to_string( n ) + "Label"].push_back(
                    RowOf( Table, "textboxtype", File.Get( "name" ) ) );
        }
        std::vector<const TBlock*> Pages;
        for ( const char* pKind : { "helpBox", "postHelpBox", "briefing" } )
            Collect( File, pKind, Pages );
        for ( const TBlock* pPage : Pages )
            if ( !pPage->Get( "text" ).empty() && !pPage->Get( "windowType" ).empty() )
                Shown[pPage->Get( "windowType" ) + "/Text"].push_back( RowOf( Table, "briefing", pPage->Get( "text" ) ) );
    }
    ASSERT_GE( Shown["HelpBoxWindow/Text"].size(), 20u );
    // The briefings of the scenarios, the campaign and the lessons: each
    // one's name in its window's title band (translated, never the bare
    // key), and the scenarios' and the campaign's texts below it.
    for ( const char* pFolder : { "Tutorial", "Scenario", "Campaign" } )
        for ( const auto& Entry : std::filesystem::directory_iterator( std::filesystem::path( PALANDRY_DATA_DIR ) / pFolder ) )
        {
            if ( Entry.path().extension() != ".txt" )
                continue;
            const TBlock File = CReader( ReadFile( Entry.path() ) ).ReadAll();
            std::vector<const TBlock*> Briefings;
            for ( const char* pKind : { "helpBox", "postHelpBox", "briefing", "debriefing", "win", "lose", "draw" } )
                Collect( File, pKind, Briefings );
            for ( const TBlock* pBriefing : Briefings )
            {
                const std::string Window = pBriefing->Get( "windowType" );
                if ( Window.empty() )
                    continue;
                EXPECT_TRUE( Table.count( { "briefing", pBriefing->Get( "name" ) } ) )
                    << Entry.path().filename() << ": briefing;" << pBriefing->Get( "name" );
                Shown[Window + "/Title"].push_back( RowOf( Table, "briefing", pBriefing->Get( "name" ) ) );
                if ( std::string( pFolder ) != "Tutorial" )
                    Shown[Window + "/Text"].push_back( RowOf( Table, "briefing", pBriefing->Get( "text" ) ) );
            }
        }
    ASSERT_GE( Shown["HelpBoxWindow/Title"].size(), 20u );
    Show( "BriefingWindow/Title", "briefing", { "Game ended" } );
    Show( "MetaserverLoginWindow/LoginResultText", "multiplayer\\metaservermain.cpp",
          { "Connection Failed.", "Wrong version. Please download the latest patch.", "Wrong name or password!",
            "You have been banned!", "Login Successfull", "Connection Lost.", "An administrator banned you.",
            "The lobby is full.", "You logged in elsewhere." } );
    const char* const LOBBY = "multiplayer\\metaservermain.cpp";
    Show( "ConnectionFailedWindow/defalutTextBox", LOBBY,
          { "The game's port cannot be opened.", "Server Not Found", "You are banned by the game creator!", "Connection failed!" } );
    Show( "NetworkInfoWindow/Infotext", LOBBY, { "The lobby is lost." } );
    Show( "NetworkInfoWindow/Infotext", "hostgamescreen", { "Your name is taken. Please pick another.", "The host has left the game." } );
    Show( "Infowindow/InfoText", LOBBY, { "BAD PASSWORD" } );
    // A lobby game's note names the game (a name of a usual length).
    for ( const char* pKey : { "Your game is open:", "You have joined:" } )
    {
        TTranslations Note = RowOf( Table, LOBBY, pKey );
        for ( std::u16string& Text : Note )
            Text += u" Sunday evening in Europe";
        Shown["Infowindow/InfoText"].push_back( Note );
    }
    // A player on the ladder as its information window shows him: his
    // name (of a usual length) and counts of a seasoned player, the games
    // won, drawn and lost in the column beside.
    auto Lines = [&]( const char* pContext, std::initializer_list<std::pair<const char*, const char16_t*>> Rows ) {
        TTranslations Text( 4 );
        for ( const auto& [pKey, pValue] : Rows )
        {
            EXPECT_TRUE( Table.count( { pContext, pKey } ) ) << pContext << ";" << pKey;
            for ( size_t n = 0; n < Text.size(); ++n )
                Text[n] += ( Text[n].empty() ? u"" : u"\n" ) + RowOf( Table, pContext, pKey )[n] + u" " + pValue;
        }
        return Text;
    };
    Shown["LadderInfowindow/UserInfoBox"].push_back( Lines( "ladder", { { "Name:", u"Bartholomew" },
                                                                         { "Games started:", u"1234" },
                                                                         { "Games Finished:", u"1234" },
                                                                         { "Score:", u"10000" },
                                                                         { "Rank:", u"1234" } } ) );
    Shown["LadderInfowindow/UserResultsBox"].push_back(
        Lines( "ladder", { { "Won:", u"1234" }, { "Drawn:", u"1234" }, { "Lost:", u"1234" } } ) );
    // Each sentence of the end-of-turn warning (the units it names follow on rows of their own).
    ShowContext( "EndOfTurnConfirmDialog/Text", "endofturnwarning", Any );
    // A whole warning as the dialog shows it: the sentence, a line for each
    // of ten units, and the question after a blank line.
    {
        TTranslations Whole = RowOf( Table, "endofturnwarning", "The following units haven't received any orders:" );
        const TTranslations Question = RowOf( Table, "endofturnwarning", "Are you sure that you want to end your turn?" );
        for ( size_t n = 0; n < Whole.size(); ++n )
        {
            for ( int i = 0; i < 10; ++i )
                Whole[n] += u"\nSaint Petersburg (South Coast)";
            Whole[n] += u"\n\n" + Question[n];
        }
        Shown["EndOfTurnConfirmDialog/Text"].push_back( Whole );
    }
    // A lost player, after the note that the host left when it did.
    const char* const GAME = "mapscreen\\mapcontroller.cpp";
    for ( const char* pLost : { "Player $Name:%s$ dropped. Select Action!", "Player $Name:%s$ lost. Waiting for host to take action." } )
        for ( const char* pBefore : { "", "The host has left the game. This machine hosts it from now on.",
                                      "The host has left the game. Another machine hosts it from now on.",
                                      "The host has left the game. $Name:%s$ hosts it from now on." } )
        {
            TTranslations Text = RowOf( Table, GAME, pLost );
            if ( *pBefore )
                for ( size_t n = 0; n < Text.size(); ++n )
                    Text[n] = RowOf( Table, GAME, pBefore )[n] + u"\n" + Text[n];
            for ( const char* pBox : { "PlayerLostwindowHost/Infotext", "PlayerLostwindowClient/Infotext" } )
                Shown[pBox].push_back( Text );
        }
    Show( "PlayerLostwindowClientDone/Infotext", GAME, { "$Name:%s$ has taken over" } );
    Show( "ServerLost/Infotext", GAME,
          { "The host has left the game and no machine could take it over.",
            "The host has left the game. This machine received messages from it that the new host never got, so it "
            "cannot rejoin. The others play on without it." } );
    Show( "ServerLost/Title", GAME, { "News of the lobby" } );
    Show( "StatusBar", GAME, { "SaveFailed", "BadSaveName", "The host is not answering.", "Saved" } );
    // The tooltips of what is on the map and around it.
    for ( const char* pContext : { "markers\\unitmarker.cpp", "markers\\dealmarker.cpp", "markers\\nationflagmarker.cpp",
                                   "panels\\nationpanel.cpp", "panels\\graphicalconversation.cpp" } )
        ShowContext( "MapTooltipTextBox", pContext, Any );
    // A unit's and a flag's tooltip: what it is, then what to do with it.
    const auto Joined = [&]( const char* pContext, const char* pFirst, const char* pSecond ) {
        TTranslations Text = RowOf( Table, pContext, pFirst );
        const TTranslations Then = RowOf( Table, pContext, pSecond );
        for ( size_t n = 0; n < Text.size(); ++n )
            Text[n] += u" " + Then[n];
        Shown["MapTooltipTextBox"].push_back( Text );
    };
    Joined( "markers\\unitmarker.cpp", "Dislodged fleet of $nation$ in $place$.",
            "Drag it to a free neighbour to retreat, or onto its place to disband it." );
    Joined( "markers\\unitmarker.cpp", "Fleet of $nation$ in $place$.", "Drag it onto a province to give it an order." );
    Joined( "panels\\nationpanel.cpp", "$nation$: $count:%d$ supply centres.",
            "Drag your flag onto another nation's panel to propose a deal, or onto a province." );
    Show( "MapTooltipTextBox", GAME, { "The ruler of $nation$, who shows how the war goes for him." } );
    Show( "CurrentOrderResultText", GAME, { "Succeeded", "Failed", "Dislodged" } );
    // What became of a suggestion, and why a drop did nothing.
    ShowContext( "StatusBar", "panels\\negotiationnews.cpp", []( const std::string& Key ) { return Key.find( '$' ) != std::string::npos; } );
    ShowContext( "MapTooltipTextBox", "panels\\negotiationnews.cpp", []( const std::string& Key ) { return Key.find( '$' ) == std::string::npos; } );
    ShowContext( "StatusBar", "markers\\draggableitem.cpp", Any );
    // The set-up's nation rows name their nation.
    Show( "SelectNationName", "gamemodel\\nation.cpp", { "Austria", "England", "France", "Germany", "Italy", "Russia", "Turkey" } );
    // A saved game's row in the load window: a name of a usual length, and
    // each language's longest nation and season with a year and the time
    // it was saved.
    Shown["SavedGameRowName"].push_back( TTranslations( 4, u"Autumn campaign of 1903" ) );
    {
        TTranslations Detail( 4 );
        for ( size_t n = 0; n < Detail.size(); ++n )
        {
            std::u16string Nation, Season;
            for ( const char* pNation : { "Austria", "England", "France", "Germany", "Italy", "Russia", "Turkey" } )
                if ( RowOf( Table, "gamemodel\\nation.cpp", pNation )[n].size() > Nation.size() )
                    Nation = RowOf( Table, "gamemodel\\nation.cpp", pNation )[n];
            for ( const char* pSeason : { "Spring", "Spring Retreat", "Fall", "Fall Retreat", "Build" } )
                if ( RowOf( Table, TIME, pSeason )[n].size() > Season.size() )
                    Season = RowOf( Table, TIME, pSeason )[n];
            Detail[n] = Nation + u", " + Season + u" 1902, 2026-12-16 03:40";
        }
        Shown["SavedGameRowDetail"].push_back( Detail );
    }

    const TBlock Files[] = { CReader( ReadFile( Interface() / "gameentryguitypes.txt" ) ).ReadAll(),
                             CReader( ReadFile( Interface() / "mapguitypes.txt" ) ).ReadAll() };
    // A drop-down's heading shows the row chosen in its list: each row it
    // can offer, as the screens make them (two spaces, then the text): the
    // display's modes and rates, and the chapters of every campaign.
    std::map<std::string, std::vector<TTranslations>> Offered;
    auto Spaced = []( const std::string& Text ) { return TTranslations( 4, u"  " + std::u16string( Text.begin(), Text.end() ) ); };
    for ( const char* pMode : { "640x480", "1024x768", "1280x1024", "1366x768", "1920x1080", "2560x1440", "3840x2160", "7680x4320" } )
        Offered["SettingsResolutionDropDown"].push_back( Spaced( pMode ) );
    for ( const char* pRate : { "@50Hz", "@60Hz", "@75Hz", "@144Hz", "@240Hz", "@360Hz" } )
        Offered["SettingsRefreshDropDown"].push_back( Spaced( pRate ) );
    {
        TTranslations Own = RowOf( Table, "gameentry\\settingsscreen.cpp", "Display's own rate" );
        EXPECT_TRUE( Table.count( { "gameentry\\settingsscreen.cpp", "Display's own rate" } ) );
        for ( std::u16string& Text : Own )
            Text = u"  " + Text;
        Offered["SettingsRefreshDropDown"].push_back( Own );
    }
    // The interface's sizes: following the window, or a percentage.
    {
        TTranslations Automatic = RowOf( Table, "gameentry\\settingsscreen.cpp", "Automatic" );
        EXPECT_TRUE( Table.count( { "gameentry\\settingsscreen.cpp", "Automatic" } ) );
        for ( std::u16string& Text : Automatic )
            Text = u"  " + Text;
        Offered["SettingsInterfaceScaleDropDown"].push_back( Automatic );
        Offered["SettingsInterfaceScaleDropDown"].push_back( Spaced( "300 %" ) );
    }
    // The languages, each named in itself whatever the language on show.
    for ( const std::u16string& Name : { std::u16string( u"English" ), std::u16string( u"Deutsch" ),
                                         std::u16string( u"Fran\u00e7ais" ), std::u16string( u"Svenska" ) } )
        Offered["SettingsLanguageDropDown"].push_back( TTranslations( 4, Name ) );
    for ( const auto& Entry : std::filesystem::directory_iterator( std::filesystem::path( PALANDRY_DATA_DIR ) / "Campaign" ) )
    {
        const TBlock File = CReader( ReadFile( Entry.path() ) ).ReadAll();
        std::vector<const TBlock*> Campaigns;
        Collect( File, "campaign", Campaigns );
        for ( const TBlock* pCampaign : Campaigns )
            for ( const TBlock& Chapter : pCampaign->Children )
                if ( Chapter.Key == "scenario" )
                    Offered["CampaignChapterDropDown"].push_back( RowOf( Table, "textboxtype", Chapter.Get( "name" ) ) );
    }
    EXPECT_FALSE( Offered["CampaignChapterDropDown"].empty() );
    for ( const TBlock& File : Files )
    {
        std::vector<const TBlock*> DropDowns;
        Collect( File, "dropDownMenuType", DropDowns );
        for ( const TBlock* pDropDown : DropDowns )
        {
            const std::string Name = pDropDown->Get( "name" );
            // A drop-down added to the files is added here with its rows.
            EXPECT_TRUE( Offered.count( Name ) ) << "the rows of drop-down " << Name << " are not known here";
            const std::vector<TTranslations>& Rows = Offered[Name];
            std::vector<TTranslations>& Heading = Shown[pDropDown->Get( "heading" )];
            Heading.insert( Heading.end(), Rows.begin(), Rows.end() );
        }
    }

    std::vector<std::pair<std::string, const TBlock*>> Boxes;
    for ( const TBlock& File : Files )
        BoxesInWindows( File, std::string(), Boxes );
    int nChecked = 0;
    std::vector<std::string> Overflows;
    std::set<std::string> Used;
    for ( const auto& [Window, pBox] : Boxes )
    {
        const std::string Name = pBox->Get( "name" ), Qualified = Window + "/" + Name;
        std::vector<TTranslations> Texts = Shown[Name];
        Texts.insert( Texts.end(), Shown[Qualified].begin(), Shown[Qualified].end() );
        Used.insert( Name );
        Used.insert( Qualified );
        FitInBox( *pBox, Qualified, Texts, Table, Fonts, nChecked, Overflows );
    }
    // A box named here that the files lost would pass unseen.
    for ( const auto& [Box, Texts] : Shown )
    {
        EXPECT_TRUE( Used.count( Box ) ) << "no text box " << Box;
    }
    for ( const std::string& Overflow : Overflows )
        ADD_FAILURE() << Overflow;
}

} // namespace
