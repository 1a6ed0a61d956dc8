// The tutorial as a player reaches it: the menu's tutorial button opens the
// list of lessons, Back returns to the menu, and the first lesson starts
// the game screen with the person on the lesson's nation and the lesson's
// first help box up, closed with the mouse to reach the next.

#include "tests/gameentry/frontendfixture.h"

#include <map>
#include <string>

#include "adjudication/match.h"
#include "gameentry/tutorialsetupscreen.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gui/fixedwindow.h"
#include "gui/textbox.h"
#include "mapscreen/mapcontroller.h"
#include "panels/briefingwindows.h"
#include "panels/chapterlist.h"
#include "panels/ingamepanels.h"
#include "panels/tutorial.h"

namespace
{
using frontendtest::CFrontEndTest;

class TutorialSetupTest : public CFrontEndTest
{
protected:
    // Writes the person's settings after the base class has set up. The name Bea is the one the
    // first lesson's local player is later expected to carry.
    void SetUp() override
    {
        CFrontEndTest::SetUp();
        WriteSettings( "last_playername = \"Bea\"\navatar = 0\n" );
    }
    // Links the shipped lessons into the test's folder under the name Tutorial, instead of copying
    // them. create_symlink throws if that name is already taken, so a test that makes its own
    // Tutorial directory must not call this as well.
    void UseShippedLessons()
    {
        std::filesystem::create_symlink( std::string( PALANDRY_DATA_DIR ) + "/Tutorial", Folder + "/Tutorial" );
    }
    // True only for a CButtonStandard of that name with a visible sprite. A name the window does
    // not know gives false, the same as a hidden button.
    bool ButtonShown( CWindow* pWindow, const CString& Name )
    {
        auto* pButton = dynamic_cast<CButtonStandard*>( pWindow->GetButton( Name ) );
        return pButton && pButton->GetSprite()->IsVisible();
    }
};

TEST_F( TutorialSetupTest, TheMenuListsTheLessonsAndTheFirstIsPlayedAsItsNation )
{
    // Done before Run, so the lessons are in place by the time the menu and the list of lessons
    // look for them.
    UseShippedLessons();
    EXPECT_EQ( Run( [&] {
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) );

                   // The lessons, one button each in the order of their files.
                   Click( pMenu->GetMainWindow(), "MainMenuTutorialButton" );
                   auto* pSetup = dynamic_cast<CTutorialSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSetup, nullptr );
                   // A second reading of the same folder, made apart from the screen's own, gives
                   // the expected files, names and order.
                   const CChapterSetup Lessons( CString( "Tutorial" ) );
                   ASSERT_GE( Lessons.GetChapters().size(), 3u );
                   // Equal sizes are required before the loop, which uses one index for both
                   // lists.
                   ASSERT_EQ( pSetup->GetChapterFiles().size(), Lessons.GetChapters().size() );
                   for ( size_t i = 0; i < Lessons.GetChapters().size(); ++i )
                   {
                       SCOPED_TRACE( i );
                       EXPECT_TRUE( pSetup->GetChapterFiles()[i]->GetPath() == Lessons.GetChapters()[i]->GetPath() );
                       // The index counts from 0, so the first lesson's button is asked for with
                       // 0.
                       EXPECT_TRUE( ButtonShown( pSetup->GetWindow(), CTutorialSetupScreen::ChapterButtonName( i ) ) );
                       // Each lesson's name stands in a text box of its own, named after the
                       // button with "Label" added.
                       CTextBox* pLabel = pSetup->GetWindow()->GetTextBox( CTutorialSetupScreen::ChapterButtonName( i ) +
                                                                           CString( "Label" ) );
                       ASSERT_NE( pLabel, nullptr );
                       EXPECT_TRUE( pLabel->GetText() == Lessons.GetChapters()[i]->GetName() );
                   }
                   // The menu's own button is hidden while the list is open; the same check turns
                   // round after Back.
                   EXPECT_FALSE( ButtonShown( pMenu->GetMainWindow(), CString( "MainMenuTutorialButton" ) ) );
                   Frames( 2 );
                   Shot( "tutorial_01_lessons" );

                   // Back: the menu again, the screen gone.
                   Click( pSetup->GetWindow(), "TutorialBackButton" );
                   EXPECT_EQ( pMenu->GetCurrentScreen(), nullptr );
                   EXPECT_TRUE( ButtonShown( pMenu->GetMainWindow(), CString( "MainMenuTutorialButton" ) ) );

                   Click( pMenu->GetMainWindow(), "MainMenuTutorialButton" );
                   // The screen is fetched again, because Back left the menu with no current
                   // screen and the earlier pointer must not be used for the newly opened one.
                   pSetup = dynamic_cast<CTutorialSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSetup, nullptr );
                   // Kept as a value of its own, since it is compared with the running lesson only
                   // after the game has taken the place of the menu and its screen.
                   const CString FirstLesson = pSetup->GetChapterFiles()[0]->GetName();
                   Click( pSetup->GetWindow(), "TutorialChapter1" );
                   CMapController* pGame = nullptr;
                   // The lambda sets pGame through its reference capture, so once the wait
                   // succeeds the pointer is ready for use. While another state is current the
                   // cast gives null and the wait goes on.
                   ASSERT_TRUE( RunUntil( [&] {
                       pGame = dynamic_cast<CMapController*>( _pApplication->GetCurrentState() );
                       return pGame != nullptr;
                   } ) );
                   Frames( 5 );

                   // The first lesson's first chapter, played as its nation
                   // by the person; computer players on the others.
                   Match* pMatch = pGame->GetMatch();
                   // The match carries its lesson as the attached object. The cast gives null if
                   // nothing is attached or if it is something other than a tutorial chapter.
                   auto* pLesson = dynamic_cast<CTutorialChapter*>( pMatch->GetAttachedObject() );
                   ASSERT_NE( pLesson, nullptr );
                   EXPECT_TRUE( pLesson->GetName() == FirstLesson );
                   // Counts the local players, because the checks inside the loop would all pass
                   // in a match that had none. Exactly one is expected.
                   int nLocal = 0;
                   for ( TParticipant* pParticipant : pMatch->GetParticipants() )
                       if ( pParticipant->IsLocalPlayer() )
                       {
                           ++nLocal;
                           EXPECT_TRUE( pParticipant->GetNation()->GetName() == CString( "France" ) );
                           EXPECT_TRUE( pParticipant->GetPlayer()->GetName() == CString( "Bea" ) );
                           EXPECT_EQ( pParticipant->GetPlayer()->GetType(), PLAYERTYPE_LOCAL_HUMAN );
                       }
                       else
                           EXPECT_EQ( pParticipant->GetPlayer()->GetType(), PLAYERTYPE_COMPUTER );
                   EXPECT_EQ( nLocal, 1 );
                   // Each computer player is the character made for its
                   // nation, not the next one in the list: France's
                   // Talleyrand sits out rather than playing Germany.
                   const std::map<std::string, std::string> Characters = {
                       { "Austria", "Metternich" }, { "England", "Castlereagh" }, { "Germany", "Hardenberg" },
                       { "Italy", "Consalvi" },     { "Russia", "Nesselrode" },   { "Turkey", "Sophia" } };
                   for ( TParticipant* pParticipant : pMatch->GetParticipants() )
                   {
                       const auto Character = Characters.find( pParticipant->GetNation()->GetName().GetCharPtr() );
                       // France is left out of the table, so its participant is passed over here;
                       // the loop above has already checked that Bea plays it.
                       if ( Character != Characters.end() )
                       {
                           EXPECT_EQ( std::string( pParticipant->GetPlayer()->GetName().GetCharPtr() ), Character->second )
                               << pParticipant->GetNation()->GetName().GetCharPtr();
                       }
                   }

                   // The lesson runs: its first help box is up; closing it
                   // with the mouse brings the second.
                   CTutorialPage* pPage = pLesson->GetCurrentPage();
                   ASSERT_NE( pPage, nullptr );
                   // Two boxes are needed, as both [0] and [1] are read below.
                   ASSERT_GE( pPage->GetHelpBoxes().size(), 2u );
                   // A reference to the box itself, not a copy, so that IsShown after the click
                   // tells the box's new state.
                   CBriefing& First = *pPage->GetHelpBoxes()[0];
                   ASSERT_TRUE( First.IsShown() );
                   // The boxes come one at a time: the second must still be down here, or its
                   // appearance after the click would prove nothing.
                   EXPECT_FALSE( pPage->GetHelpBoxes()[1]->IsShown() );
                   Shot( "tutorial_02_first_lesson" );
                   // The briefing is the lesson's data, while the window that shows it belongs to
                   // the game's panels, so the window is looked up by the briefing before its
                   // button can be clicked.
                   CFixedWindow* pBox = pGame->GetPanels()->GetBriefingWindows()->GetWindow( First );
                   ASSERT_NE( pBox, nullptr );
                   Click( pBox, "ContinueButton" );
                   // The second box is waited for, up to the limit of 20, rather than expected at
                   // once. After that the first must be down, so the two have changed places.
                   EXPECT_TRUE( RunUntil( [&] { return pPage->GetHelpBoxes()[1]->IsShown(); }, 20 ) );
                   EXPECT_FALSE( First.IsShown() );
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

// Lessons that cannot be played start nothing: a script that names no
// nation of its scenario, and a scenario that does not exist. The screen
// stays, and a button without a lesson is hidden.
TEST_F( TutorialSetupTest, ALessonThatCannotBePlayedStartsNothing )
{
    std::filesystem::create_directory( "Tutorial" );
    // Each of these streams is a temporary that closes at the end of its statement, so the files
    // are fully written before Run starts.
    std::ofstream( "Tutorial/a.cfg" ) << "name = \"Moving\" scenario = \"Scenario/standard.txt\" tutorial = \"Tutorial/a.txt\"\n";
    std::ofstream( "Tutorial/a.txt" ) << "nation = \"Atlantis\"\nchapter = { name = \"A\" page = { helpBox = { text = \"A\" } } }\n";
    // Uses the same script as the first lesson and differs from it in the scenario, whose file is
    // the one that does not exist.
    std::ofstream( "Tutorial/b.cfg" ) << "name = \"Convoying\" scenario = \"Scenario/nowhere.txt\" tutorial = \"Tutorial/a.txt\"\n";
    EXPECT_EQ( Run( [&] {
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   Click( pMenu->GetMainWindow(), "MainMenuTutorialButton" );
                   auto* pSetup = dynamic_cast<CTutorialSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSetup, nullptr );
                   // Both lessons are listed although neither can be played: the refusal comes
                   // with the click, not when the list is made.
                   ASSERT_EQ( pSetup->GetChapterFiles().size(), 2u );
                   // With two lessons the indices 0 and 1 are taken, so 2 asks for the third
                   // button, the first one without a lesson.
                   EXPECT_FALSE( ButtonShown( pSetup->GetWindow(), CTutorialSetupScreen::ChapterButtonName( 2 ) ) );
                   for ( const char* pButton : { "TutorialChapter1", "TutorialChapter2" } )
                   {
                       SCOPED_TRACE( pButton );
                       Click( pSetup->GetWindow(), pButton );
                       // A few frames pass before the checks, so that a start which takes effect a
                       // little after the click would still be noticed.
                       Frames( 3 );
                       // The menu must still be the running state and the same screen object still
                       // open, which also lets the next round click on through pSetup.
                       EXPECT_EQ( _pApplication->GetCurrentState(), pMenu );
                       EXPECT_EQ( pMenu->GetCurrentScreen(), pSetup );
                   }
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
