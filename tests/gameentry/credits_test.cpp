// The credits: how the file's lines are read, a file shorter than the
// screen's rows, and the whole file scrolled to its end on the real screen,
// inside the credits bar and clear of the Back button.

#include "tests/gameentry/frontendfixture.h"

#include "gameentry/creditsscreen.h"
#include "foundation/grammar.h"
#include "gui/textbox.h"
#include "handclock.h"
#include "system/mswindxsysconfig.h"

#include <sstream>

namespace
{
using frontendtest::CFrontEndTest;

TEST( CreditsLinesTest, TheMarkerMakesBoldOnlyAtTheStartAndLongLinesAreCut )
{
    const std::string Long( 200, 'x' );
    const auto Lines = CCreditsScreen::ParseLines( "\xA7Title\nplain \xA7 inside\r\n\n" + Long + "\nlast" );
    ASSERT_EQ( Lines.size(), 5u );
    EXPECT_TRUE( Lines[0].bBold );
    EXPECT_TRUE( Lines[0].Text == CString( "Title" ) );
    EXPECT_FALSE( Lines[1].bBold );
    EXPECT_TRUE( Lines[1].Text == CString( "plain \xA7 inside" ) );
    EXPECT_TRUE( Lines[2].Text.IsEmpty() );
    EXPECT_EQ( Lines[3].Text.GetLength(), int( CCreditsScreen::MAX_LINE_LENGTH ) );
    EXPECT_TRUE( Lines[4].Text == CString( "last" ) );
    // A final line break gives one more, empty line; an empty file none.
    EXPECT_EQ( CCreditsScreen::ParseLines( "a\n" ).size(), 2u );
    EXPECT_TRUE( CCreditsScreen::ParseLines( "" ).empty() );
}

// The real configuration with clocks the test moves by hand.
class CHandClockDxConfig : public CMsWinDxSysConfig
{
public:
    CClock* CreateClock() override { return new CHandClock( &_fNow ); }
    double _fNow = 0.0;
};

class CreditsScreenTest : public CFrontEndTest
{
protected:
    // Opens the credits from the menu and scrolls them a second a frame
    // until every line has passed the top.
    void ScrollToTheEnd( int nExpectedLines )
    {
        EXPECT_EQ( Run( [&] {
                       CMainMenu* pMenu = Menu();
                       ASSERT_NE( pMenu, nullptr );
                       CSystemConfig* pReal = GetSystemConfig();
                       CHandClockDxConfig Hand;
                       SetSystemConfig( &Hand );
                       LeaveFirstStart();
                       Click( pMenu->GetMainWindow(), "MainMenuCreditsButton" );
                       auto* pCredits = dynamic_cast<CCreditsScreen*>( pMenu->GetCurrentScreen() );
                       ASSERT_NE( pCredits, nullptr );
                       EXPECT_EQ( int( pCredits->GetLines().size() ), nExpectedLines );
                       // The strip over the Back button before any row
                       // has risen to it: the rows never draw there.
                       Frames( 2 );
                       auto* pBack = dynamic_cast<CButtonStandard*>( pCredits->GetWindow()->GetButton( CString( "BackButton" ) ) );
                       ASSERT_NE( pBack, nullptr );
                       const int nBackTop = int( pBack->GetSprite()->GetPosition().y );
                       const int nBackBottom = nBackTop + pBack->GetSprite()->GetSize().nHeight;
                       const int nCentre = pCredits->GetRowX() + 250;
                       const xpixels::SShot Clear = Shot( "frontend_04_credits_start" );
                       const auto StripChanged = [&]( const xpixels::SShot& Now ) {
                           int nChanged = 0;
                           for ( int y = nBackTop - 6; y < nBackBottom; ++y )
                               for ( int x = nCentre - 250; x < nCentre + 250; ++x )
                               {
                                   const uint32_t a = Clear.At( x, y ), b = Now.At( x, y );
                                   for ( int nShift = 0; nShift < 24; nShift += 8 )
                                       if ( std::abs( int( ( a >> nShift ) & 0xFF ) - int( ( b >> nShift ) & 0xFF ) ) > 40 )
                                       {
                                           ++nChanged;
                                           break;
                                       }
                               }
                           return nChanged;
                       };
                       Hand._fNow += 5.0;
                       // The menu draws before the screen moves its rows: the
                       // second frame shows where the first put them.
                       Frames( 2 );
                       Shot( "frontend_04_credits" );
                       const int nMaxFrames = nExpectedLines + 60;
                       for ( int i = 0; i < nMaxFrames && !pCredits->IsFinished(); ++i )
                       {
                           Hand._fNow += 1.0;
                           Frames( 1 );
                           // A shown row lies inside the bar, above the Back button.
                           for ( int r = 0; r < CCreditsScreen::ROW_COUNT; ++r )
                           {
                               CTextBox* pRow = pCredits->GetRow( r );
                               if ( !pRow || !pRow->IsTextShown() )
                                   continue;
                               EXPECT_GE( pCredits->GetRowY( r ), float( pCredits->GetTop() ) ) << r;
                               EXPECT_LE( pCredits->GetRowY( r ) + 24.0f, float( nBackTop - 8 ) ) << r;
                           }
                           // The rows passing the foot of the frame, as drawn.
                           if ( i < 8 )
                           {
                               EXPECT_LT( StripChanged( Shot( "frontend_04_credits_scrolling" ) ), 20 ) << "frame " << i;
                           }
                       }
                       EXPECT_TRUE( pCredits->IsFinished() );
                       EXPECT_EQ( pCredits->GetNextLine(), nExpectedLines );
                       // Finished rows wait just above the top.
                       Hand._fNow += 10.0;
                       Frames( 1 );
                       for ( int i = 0; i < std::min( nExpectedLines, CCreditsScreen::ROW_COUNT ); ++i )
                           EXPECT_EQ( pCredits->GetRowY( i ), float( pCredits->GetTop() - 100 ) ) << i;
                       for ( int i = nExpectedLines; i < CCreditsScreen::ROW_COUNT; ++i )
                           EXPECT_EQ( pCredits->GetRow( i ), nullptr ) << i;
                       Click( pMenu->GetCurrentScreen() ? pCredits->GetWindow() : nullptr, "BackButton" );
                       EXPECT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr; } ) );
                       SetSystemConfig( pReal );
                       PlatformInjectClose( Window() );
                       Frames( 1 );
                   } ),
                   CLIENT_EXIT_OK );
    }
};

// Every language has credits of its own: the screen opens the file of the
// settings' language, which has the English file's headings and blank lines
// in the same places (one translation, line for line), names the same
// libraries, fonts and licences' numbers, and is not the English text.
TEST( CreditsLinesTest, EachLanguageReadsItsOwnTranslationOfTheCredits )
{
    const std::filesystem::path Old = std::filesystem::current_path();
    std::filesystem::current_path( PALANDRY_DATA_DIR );
    const auto Read = []( const std::string& Name ) {
        std::ifstream File( Name, std::ios::binary );
        std::stringstream Bytes;
        Bytes << File.rdbuf();
        return CCreditsScreen::ParseLines( Bytes.str() );
    };
    EXPECT_EQ( CCreditsScreen::FileName( LANGUAGE_ENGLISH ), "credits.txt" );
    const auto English = Read( "credits.txt" );
    for ( const int nLanguage : { LANGUAGE_GERMAN, LANGUAGE_FRENCH, LANGUAGE_SWEDISH } )
    {
        const std::string Name = CCreditsScreen::FileName( nLanguage );
        SCOPED_TRACE( Name );
        EXPECT_NE( Name, "credits.txt" );
        const auto Lines = Read( Name );
        ASSERT_EQ( Lines.size(), English.size() );
        int nSame = 0;
        for ( size_t i = 0; i < Lines.size(); ++i )
        {
            EXPECT_EQ( Lines[i].bBold, English[i].bBold ) << "line " << i + 1;
            EXPECT_EQ( Lines[i].Text.IsEmpty(), English[i].Text.IsEmpty() ) << "line " << i + 1;
            // A line naming a library or its licence's number keeps them.
            const std::string Was = English[i].Text.GetCharPtr(), Now = Lines[i].Text.GetCharPtr();
            const std::string Named = Was.substr( 0, Was.find( " - " ) );
            if ( Was.find( " - " ) != std::string::npos )
            {
                EXPECT_NE( Now.find( Named.substr( 0, Named.find( ' ' ) ) ), std::string::npos ) << Now;
            }
            nSame += Was == Now;
        }
        EXPECT_LT( nSame, int( Lines.size() ) * 2 / 3 ) << "mostly translated";
    }
    std::filesystem::current_path( Old );
}

TEST_F( CreditsScreenTest, TheGamesCreditsScrollToTheirEnd )
{
    std::ifstream File( std::string( PALANDRY_DATA_DIR ) + "/credits.txt", std::ios::binary );
    std::stringstream Bytes;
    Bytes << File.rdbuf();
    const auto Lines = CCreditsScreen::ParseLines( Bytes.str() );
    // The file fills every row the screen has.
    ASSERT_GE( Lines.size(), size_t( CCreditsScreen::ROW_COUNT ) );
    ScrollToTheEnd( int( Lines.size() ) );
}

TEST_F( CreditsScreenTest, AFileShorterThanTheRowsFillsOnlyItsOwn )
{
    std::filesystem::remove( "credits.txt" );
    std::ofstream( "credits.txt", std::ios::binary ) << "\xA7Short\none\ntwo";
    ScrollToTheEnd( 3 );
}

} // namespace
