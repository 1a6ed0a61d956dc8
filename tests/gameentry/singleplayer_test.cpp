// A single-player game as a player starts it: the setup screen from the
// menu with the person among the setup's users, Start refused until a
// nation is taken, a portrait clicked to take one, and Start leading to the
// game screen.

#include "tests/gameentry/frontendfixture.h"

#include "gameentry/avatarselectionoption.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/player.h"
#include "gui/3dbutton.h"
#include "mapscreen/mapcontroller.h"

#include <map>
#include <string>

namespace
{
using frontendtest::CFrontEndTest;

// Judges a window by its OK button: true only when the window has a CButtonStandard named
// OK_Button whose sprite is visible. A window without that button counts as not shown, since the
// cast then gives null. pWindow itself must not be null.
bool IsShown( CWindow* pWindow )
{
    auto* pOk = dynamic_cast<CButtonStandard*>( pWindow->GetButton( CString( "OK_Button" ) ) );
    return pOk && pOk->GetSprite()->IsVisible();
}

class SinglePlayerTest : public CFrontEndTest
{
protected:
    void SetUp() override
    {
        CFrontEndTest::SetUp();
        // The name here must match the one that FromTheMenuThroughTheSetupToTheGameScreen expects
        // on France's player after the portrait is clicked.
        WriteSettings( "last_playername = \"Bea\"\navatar = 0\n" );
    }
};

TEST_F( SinglePlayerTest, FromTheMenuThroughTheSetupToTheGameScreen )
{
    // An ASSERT that fails inside the lambda returns from the lambda alone, so Run still gets to
    // return its exit code for the comparison.
    EXPECT_EQ( Run( [&] {
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) );
                   Click( pMenu->GetMainWindow(), "MainMenuSingleGameButton" );
                   // The cast gives null both when no screen is open and when another kind of
                   // screen is, so the one ASSERT covers both.
                   auto* pSetup = dynamic_cast<CSinglePlayerSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSetup, nullptr );
                   ASSERT_FALSE( pSetup->GetScenarioFiles().empty() );
                   CSelectNationList* pNations = pSetup->GetNationList();
                   ASSERT_EQ( pNations->GetNoOfRows(), 7 );
                   ASSERT_TRUE( RunUntil( [&] { return pNations->GetUsers().GetSize() == 1; } ) ) << "the person joined";
                   Shot( "singleplayer_01_setup" );

                   // No nation taken yet: Start explains and stays.
                   Click( pSetup->GetWindow(), "StartButton" );
                   EXPECT_EQ( pMenu->GetCurrentScreen(), pSetup );
                   // This has to hold before the next click, which needs the OK button on screen.
                   ASSERT_TRUE( IsShown( pSetup->GetNotSelectedWindow() ) );
                   Click( pSetup->GetNotSelectedWindow(), "OK_Button" );
                   EXPECT_FALSE( IsShown( pSetup->GetNotSelectedWindow() ) );

                   CAvatarSelectionOption* pFrance = nullptr;
                   // The row is found by its nation's name, so the test does not depend on the
                   // order of the rows. If no row matches, pFrance stays null and the ASSERT below
                   // stops the test.
                   for ( CAvatarSelectionOption* pRow : pNations->GetAvatarRows() )
                       if ( pRow->GetNation()->GetName() == CString( "France" ) )
                           pFrance = pRow;
                   ASSERT_NE( pFrance, nullptr );
                   // The figure's click, as its icon reports it.
                   pFrance->OnPortraitClicked();
                   ASSERT_TRUE( RunUntil( [&] { return pFrance->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; } ) );
                   EXPECT_TRUE( pFrance->GetPlayer()->GetName() == CString( "Bea" ) );
                   Frames( 2 );
                   Shot( "singleplayer_02_nation_taken" );

                   Click( pSetup->GetWindow(), "StartButton" );
                   // The state is read anew on each try, because the menu gives way to the map
                   // controller as the game starts. Neither pMenu nor pSetup is used after this
                   // point.
                   ASSERT_TRUE( RunUntil( [&] { return dynamic_cast<CMapController*>( _pApplication->GetCurrentState() ) != nullptr; } ) );
                   Frames( 10 );
                   Shot( "singleplayer_03_game_screen" );
                   // The close request is only injected here; the frame after it gives the program
                   // a turn to act on it.
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

// A fresh set-up seats each computer character, named after a diplomat of
// 1814, on the nation he or she served.
TEST_F( SinglePlayerTest, EachComputerCharacterPlaysTheNationItServed )
{
    const std::map<std::string, std::string> OWN_NATION = {
        { "Austria", "Metternich" }, { "England", "Castlereagh" }, { "France", "Talleyrand" }, { "Germany", "Hardenberg" },
        { "Italy", "Consalvi" },     { "Russia", "Nesselrode" },   { "Turkey", "Sophia" },
    };
    EXPECT_EQ( Run( [&] {
                   // Declared first, so that it is destroyed on each way out of the lambda,
                   // including the early return of a failed ASSERT.
                   SCloseAtEnd Closer{ this };
                   CSinglePlayerSetupScreen* pSetup = OpenSinglePlayerSetup();
                   ASSERT_NE( pSetup, nullptr );
                   const std::vector<CAvatarSelectionOption*>& Rows = pSetup->GetNationList()->GetAvatarRows();
                   // Seven rows are expected, one for each entry of the table.
                   ASSERT_EQ( Rows.size(), OWN_NATION.size() );
                   for ( CAvatarSelectionOption* pRow : Rows )
                   {
                       // Copied into a string at once, so the text stays valid even if GetName
                       // hands back a temporary, and can serve as the key of the map.
                       const std::string Nation = pRow->GetNation()->GetName().GetCharPtr();
                       // Must come before the at() below, which throws for a nation that is not in
                       // the table.
                       ASSERT_TRUE( OWN_NATION.count( Nation ) ) << Nation;
                       EXPECT_EQ( pRow->GetPlayer()->GetType(), PLAYERTYPE_COMPUTER ) << Nation;
                       EXPECT_EQ( std::string( pRow->GetPlayer()->GetName().GetCharPtr() ), OWN_NATION.at( Nation ) ) << Nation;
                   }
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
