// The sandbox as a player reaches it: the menu's sandbox button shows the
// scenario with its name, the arrows page round, and Start leads to the
// game screen with a player of the repository on every nation.

#include "tests/gameentry/frontendfixture.h"

#include "adjudication/match.h"
#include "gameentry/sandboxsetupscreen.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gui/textbox.h"
#include "mapscreen/mapcontroller.h"

namespace
{
using frontendtest::CFrontEndTest;

// Drives one client from the main menu through the sandbox setup to the game screen, in a single
// run. SetUp writes the settings before the test body calls Run, and each step in the lambda works
// on the screen the step before it opened, so the order cannot be changed. A failed ASSERT leaves
// the lambda at once, which keeps later steps from using a null pointer.
class SandboxSetupTest : public CFrontEndTest
{
protected:
    void SetUp() override
    {
        CFrontEndTest::SetUp();
        WriteSettings( "last_playername = \"Bea\"\navatar = 0\n" );
    }
};

TEST_F( SandboxSetupTest, TheScenarioIsShownPagedAndStartedWithAPlayerOnEveryNation )
{
    EXPECT_EQ( Run( [&] {
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) );
                   Click( pMenu->GetMainWindow(), "MainMenuSandboxButton" );
                   // The cast gives null for a screen of another type as well as for none, so the
                   // check below covers both.
                   auto* pSetup = dynamic_cast<CSandboxSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSetup, nullptr );
                   const int nCount = int( pSetup->GetScenarioFiles().size() );
                   ASSERT_GE( nCount, 1 );
                   ASSERT_NE( pSetup->GetMatch(), nullptr );
                   CTextBox* pName = pSetup->GetWindow()->GetTextBox( CString( "MapNameText" ) );
                   ASSERT_NE( pName, nullptr );
                   EXPECT_TRUE( pName->GetText() == pSetup->GetMatch()->GetLocalisedName() );
                   // Two empty names would also compare equal, so the line above proves nothing
                   // without this one.
                   EXPECT_FALSE( pName->GetText().IsEmpty() );
                   Frames( 2 );
                   Shot( "sandbox_01_setup" );

                   // Left from the first shows the last; right from there the first.
                   Click( pSetup->GetWindow(), "MapLeftArrow" );
                   // With three scenarios the index goes 0, 2, 0; with one it stays 0 throughout.
                   EXPECT_EQ( pSetup->GetScenarioIndex(), nCount - 1 );
                   Click( pSetup->GetWindow(), "MapRightArrow" );
                   EXPECT_EQ( pSetup->GetScenarioIndex(), 0 );
                   ASSERT_NE( pSetup->GetMatch(), nullptr );

                   Click( pSetup->GetWindow(), "StartButton" );
                   CMapController* pGame = nullptr;
                   // The cast yields null while another state is current, so the wait ends only
                   // once the map controller has taken over.
                   ASSERT_TRUE( RunUntil( [&] {
                       pGame = dynamic_cast<CMapController*>( _pApplication->GetCurrentState() );
                       return pGame != nullptr;
                   } ) );
                   Frames( 5 );
                   Match* pMatch = pGame->GetMatch();
                   // The count is checked first because the loop below would pass on an empty
                   // list.
                   ASSERT_EQ( pMatch->GetParticipants().size(), 7u );
                   for ( TParticipant* pParticipant : pMatch->GetParticipants() )
                       EXPECT_NE( pParticipant->GetPlayer(), TPlayer::Null() );
                   Shot( "sandbox_02_game_screen" );
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
