// The campaign as a player meets it: the menu opened on the campaign shows
// the chapters in a drop-down whose rows carry their names; Start plays the
// chosen chapter with the person in the seat the scenario marks local and
// the computer players on the other nations.

#include "tests/gameentry/frontendfixture.h"

#include <filesystem>

#include "adjudication/match.h"
#include "gameentry/campaignsetupscreen.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "mapscreen/mapcontroller.h"
#include "panels/chapterlist.h"

namespace
{
using frontendtest::CFrontEndTest;

// Drives the whole client through the campaign set-up screen, from the chapter drop-down to the
// running map. Each test first puts a campaign into the working folder, then hands Run a body that
// works frame by frame inside the started client. OpenCampaign gives the set-up screen,
// StartAndWait turns it into the map controller, and ExpectPersonOn checks the seats of that
// controller's match. A body has to close the client itself, because Run returns only when the
// client ends.
std::string ReadWhole( const std::filesystem::path& Path )
{
    std::ifstream In( Path );
    return std::string( std::istreambuf_iterator<char>( In ), std::istreambuf_iterator<char>() );
}

// Pixels of the label colour of the drop-down rows (light text on a dark
// face) inside a rectangle.
int LightPixels( const xpixels::SShot& Shot, int x0, int y0, int x1, int y1 )
{
    // The rectangle is cut to the picture, so a row partly off the screen counts only its visible
    // part. The right and bottom edges are left out, and an empty rectangle gives 0.
    int n = 0;
    for ( int y = std::max( 0, y0 ); y < std::min( Shot.nHeight, y1 ); ++y )
        for ( int x = std::max( 0, x0 ); x < std::min( Shot.nWidth, x1 ); ++x )
        {
            // Three bytes are tested, at bits 16, 8 and 0, each strictly above its limit: 0xC9BF97
            // (201, 191, 151) counts, 0xC8BF97 (200, 191, 151) does not. The top byte is ignored.
            const uint32_t p = Shot.At( x, y );
            if ( ( ( p >> 16 ) & 0xFF ) > 200 && ( ( p >> 8 ) & 0xFF ) > 190 && ( p & 0xFF ) > 150 )
                ++n;
        }
    return n;
}

class CampaignSetupTest : public CFrontEndTest
{
protected:
    void SetUp() override
    {
        CFrontEndTest::SetUp();
        // This has to follow the base set-up, which writes settings.txt without a player; the file
        // is written anew here. ExpectPersonOn looks for the same name in the person's seat.
        WriteSettings( "last_playername = \"Bea\"\navatar = 0\n" );
    }

    // The menu made again with its open-campaign flag.
    CCampaignSetupScreen* OpenCampaign()
    {
        _pApplication->StartMainMenu( 0, 1 );
        CCampaignSetupScreen* pScreen = nullptr;
        // The menu and its screen are looked up afresh on each try, as the current state need not
        // be a menu yet. If the wait runs out, null is returned, so callers assert the result
        // before using it.
        EXPECT_TRUE( RunUntil( [&] {
            pScreen = Menu() ? dynamic_cast<CCampaignSetupScreen*>( Menu()->GetCurrentScreen() ) : nullptr;
            return pScreen != nullptr;
        } ) );
        Frames( 2 );
        return pScreen;
    }
    CMapController* StartAndWait( CCampaignSetupScreen* pScreen )
    {
        Click( pScreen->GetWindow(), "StartButton" );
        CMapController* pGame = nullptr;
        // Start leads to another application state, not to a screen of the menu, so the wait
        // watches the current state. The result is null when the map never comes.
        EXPECT_TRUE( RunUntil( [&] {
            pGame = dynamic_cast<CMapController*>( _pApplication->GetCurrentState() );
            return pGame != nullptr;
        } ) );
        if ( pGame )
            Frames( 3 );
        return pGame;
    }
    // Only the nation named is the person's (local, a person at this
    // machine); the others are computer players.
    static void ExpectPersonOn( Match& Game, const char* pNation )
    {
        // A fatal assertion here leaves only this helper; the calling body goes on to its closing
        // lines.
        ASSERT_EQ( Game.GetParticipants().size(), 7u );
        for ( TParticipant* pParticipant : Game.GetParticipants() )
        {
            const bool bPerson = pParticipant->GetNation()->GetName() == CString( pNation );
            // The checks below are the same lines for all seven seats; the trace tells which
            // nation failed.
            SCOPED_TRACE( pParticipant->GetNation()->GetName().GetCharPtr() );
            EXPECT_EQ( pParticipant->IsLocalPlayer(), bPerson );
            if ( bPerson )
            {
                EXPECT_TRUE( pParticipant->GetPlayer()->GetName() == CString( "Bea" ) );
                EXPECT_EQ( pParticipant->GetPlayer()->GetType(), PLAYERTYPE_LOCAL_HUMAN );
            }
            else
                EXPECT_EQ( pParticipant->GetPlayer()->GetType(), PLAYERTYPE_COMPUTER );
            EXPECT_NE( pParticipant->GetAvatar(), nullptr );
        }
    }
};

TEST_F( CampaignSetupTest, TheShippedCampaignSeatsThePersonOnFranceAndBackLeavesIt )
{
    // The base set-up brings only the credits and the scenarios, so the campaign is linked in
    // before Run starts the client.
    std::filesystem::create_symlink( std::string( PALANDRY_DATA_DIR ) + "/Campaign", Folder + "/Campaign" );
    EXPECT_EQ( Run( [&] {
                   CCampaignSetupScreen* pScreen = OpenCampaign();
                   ASSERT_NE( pScreen, nullptr );
                   ASSERT_NE( pScreen->GetChapterDropDown(), nullptr );
                   EXPECT_TRUE( pScreen->GetChapterDropDown()->GetHeadingText() == CString( "The Congress" ) );
                   Shot( "campaign_01_setup" );

                   // Back goes back to the menu, and the screen with its session goes.
                   Click( pScreen->GetWindow(), "BackButton" );
                   // The screen may go some frames after the click, so its end is waited for
                   // before the session is checked.
                   ASSERT_TRUE( RunUntil( [&] { return Menu()->GetCurrentScreen() == nullptr; } ) );
                   EXPECT_EQ( Menu()->GetGameSession(), nullptr );

                   Menu()->OnCampaignButton();
                   Frames( 2 );
                   // The earlier pointer belonged to the screen that Back closed, so the new one
                   // is fetched from the menu.
                   pScreen = dynamic_cast<CCampaignSetupScreen*>( Menu()->GetCurrentScreen() );
                   ASSERT_NE( pScreen, nullptr );
                   CMapController* pGame = StartAndWait( pScreen );
                   ASSERT_NE( pGame, nullptr );
                   ExpectPersonOn( *pGame->GetMatch(), "France" );
                   Shot( "campaign_03_game_screen" );
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

TEST_F( CampaignSetupTest, TheChosenChapterIsPlayedAndRowsShowTheirNames )
{
    // Two chapters: the first seats nobody locally (France's seat is a
    // player only the scenario knows), the second marks Russia's seat, held
    // by such a player, as the person's.
    std::filesystem::create_directory( "Campaign" );
    const std::string Seated = ReadWhole( std::string( PALANDRY_DATA_DIR ) + "/Campaign/congress.txt" );
    // Replaces the first occurrence only. A text that is not found fails the test by name and
    // leaves the scenario unchanged, so a shipped file that no longer matches these pieces is
    // noticed.
    auto Replaced = []( std::string Text, const std::string& What, const std::string& By ) {
        const size_t n = Text.find( What );
        EXPECT_NE( n, std::string::npos ) << What;
        return n == std::string::npos ? Text : Text.replace( n, What.size(), By );
    };
    // Spaces and line breaks are part of the search, so this must match the scenario file exactly.
    const std::string Local = "            is_local_player = yes\n";
    const std::string NoneLocal = Replaced( Seated, Local, "" );
    const std::string Russia = "player = \"Nesselrode\"\n            nationid = {\n                numericid = 6\n            }\n";
    const std::string France = "player = \"Talleyrand's envoy\"\n            nationid = {\n                numericid = 3\n            }\n";
    // Works from the inside out on the text without a local mark: France's player is renamed and
    // given an avatar after the nation block, then Russia's player is renamed and the mark added
    // after its block. The mark thus moves from France to Russia.
    const std::string RussiaLocal =
        Replaced( Replaced( NoneLocal, France,
                            Replaced( France, "Talleyrand's envoy", "Talleyrand" ) +
                                "            avatar = { name = \"Snake\" avatarid = { numericid = 12 } }\n" ),
                  Russia, Replaced( Russia, "Nesselrode", "The Tsar's envoy" ) + Local );
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the client reads them.
    std::ofstream( "Campaign/first.txt" ) << NoneLocal;
    std::ofstream( "Campaign/second.txt" ) << RussiaLocal;
    std::ofstream( "Campaign/1814.txt" )
        << "campaign = { name = \"1814\"\n"
           "  scenario = { name = \"The Congress\" scenario = \"Campaign/first.txt\" }\n"
           "  scenario = { name = \"Second\" scenario = \"Campaign/second.txt\" } }\n";

    EXPECT_EQ( Run( [&] {
                   CCampaignSetupScreen* pScreen = OpenCampaign();
                   ASSERT_NE( pScreen, nullptr );
                   CDropDownMenu<CGameEntryOption>* pChapters = pScreen->GetChapterDropDown();
                   ASSERT_NE( pChapters, nullptr );
                   const std::vector<CGameEntryOption*> Rows = pChapters->GetItems();
                   ASSERT_EQ( Rows.size(), 2u );
                   EXPECT_TRUE( Rows[0]->GetText() == CString( "The Congress" ) );
                   EXPECT_TRUE( Rows[1]->GetText() == CString( "Second" ) );

                   // A match with no local seat is left as it is.
                   Match* pFirst = pScreen->GetChapterList()->GetChapters()[0]->GetMatch();
                   ASSERT_NE( pFirst, nullptr );
                   // This is a copy, so the comparison below shows that the same participant
                   // objects still stand in the same order.
                   const std::vector<TParticipant*> Before = pFirst->GetParticipants();
                   EXPECT_FALSE( CCampaignSetupScreen::SeatPerson( *pFirst, TPlayer::Null(), nullptr,
                                                                   Menu()->GetAvatarRepository() ) );
                   EXPECT_EQ( pFirst->GetParticipants(), Before );

                   // Opened, each row writes its chapter's name over its face.
                   ClickSprite( pChapters->GetToggle()->GetSprite() );
                   // The pixel counts below mean something only while the list is open.
                   ASSERT_FALSE( pChapters->IsCollapsed() );
                   Frames( 2 );
                   const xpixels::SShot Open = Shot( "campaign_02_chapters" );
                   for ( CGameEntryOption* pRow : Rows )
                   {
                       const SPosition At = pRow->GetButton()->GetSprite()->GetPosition();
                       const SSize16 Size = pRow->GetButton()->GetSprite()->GetSize();
                       // A row at (100, 200) of size 200 x 24 is searched over x 100 to 299 and y
                       // 200 to 223.
                       EXPECT_GT( LightPixels( Open, int( At.x ), int( At.y ), int( At.x ) + Size.nWidth,
                                               int( At.y ) + Size.nHeight ),
                                  20 )
                           << pRow->GetText().GetCharPtr();
                   }
                   ClickSprite( Rows[1]->GetButton()->GetSprite() );
                   EXPECT_TRUE( pChapters->IsCollapsed() );
                   EXPECT_TRUE( pChapters->GetHeadingText() == CString( "Second" ) );

                   CMapController* pGame = StartAndWait( pScreen );
                   ASSERT_NE( pGame, nullptr );
                   // Only the second chapter marks Russia as local, so this also shows that the
                   // chosen row, not the first, was played.
                   ExpectPersonOn( *pGame->GetMatch(), "Russia" );
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
