// What a new player meets first, read from the X window: the game asks for a
// name and an avatar before anything else, every greyed button says why it
// is greyed in a tooltip drawn beside the pointer, clear of the button and
// read back by OCR; the single-player set-up names its nations and its
// message lies above the figures and takes the clicks; the settings show
// their sliders' values and the page on show, and Esc folds an open list
// before it leaves the screen; a loaded game gives the person back the
// nation it was played with, the other nations their saved computer
// players, and shows its season and year, its position in
// the map preview and, once started, on the game screen; the load list names
// each game, its nation, season and the day it was saved, and the load
// window's buttons stand inside its border; with no saved game the window
// says so and its Load button is greyed.

#include "personplay.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <string>

#include "gameentry/avatarselectionoption.h"
#include "gameentry/usersetupscreen.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/palandrytime.h"
#include "gamemodel/participant.h"
#include "gamemodel/province.h"
#include "gamemodel/player.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/savedgameoption.h"
#include "gameentry/settingsscreen.h"
#include "gui/3dbutton.h"
#include "gui/checkbox.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"
#include "screenreader.h"

namespace
{
using frontendtest::CFrontEndTest;
using screenreader::EVerdict;

// Helpers shared by the tests below. Widget rectangles, pointer positions and screenshots are used
// in the same pixel coordinates, so a rectangle taken from a sprite can be cut straight out of a
// picture.
class FirstMeetingTest : public CFrontEndTest
{
protected:
    // A half-open rectangle: x1 and y1 lie one past the last pixel. Meets therefore compares
    // strictly, and two rectangles that only touch, such as 0 to 10 and 10 to 20, do not meet.
    struct SRect
    {
        int x0, y0, x1, y1;
        bool Meets( const SRect& o ) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    };
    // Needs an existing sprite, as the pointer is used without a check. The rectangle is a copy,
    // so it has to be taken again if the widget moves.
    static SRect RectOf( CGraphicalObject* pSprite )
    {
        const SPosition At = pSprite->GetPosition();
        const SSize16 Size = pSprite->GetSize();
        return { int( At.x ), int( At.y ), int( At.x ) + Size.nWidth, int( At.y ) + Size.nHeight };
    }
    // How far the mean colour of Spain's inside, as the map preview at the
    // rectangle shows it, lies from France's colour (0 = the same); the
    // province is read from the map's province picture, away from its
    // borders and from its middle, where a unit stands.
    static double FranceLikeness( const xpixels::SShot& Picture, const SRect& Preview, const TMap& Map )
    {
        SImage Provinces;
        std::string Error;
        if ( !image::Load( "gfx/map/default/provinces.png", Provinces, Error ) || Provinces.nWidth == 0 )
        {
            // The returned 0.0 would read as "exactly France's colour" and could satisfy a
            // caller's upper limit, but the failure added here already fails the test.
            ADD_FAILURE() << "no province picture: " << Error;
            return 0.0;
        }
        // The picture stores a province as its list index plus one in the red channel: index 4 is
        // painted with red 5. That leaves 0 free to mean that no province called "spa" was found.
        uint32_t nSpain = 0;
        const std::vector<TProvince*>& All = Map.GetProvinces();
        for ( size_t i = 0; i < All.size(); ++i )
            if ( All[i]->GetName() == CString( "spa" ) )
                nSpain = uint32_t( i + 1 );
        EXPECT_NE( nSpain, 0u );
        // The range is tested before the casts to unsigned, because the loops below also ask for
        // neighbours two pixels outside the picture. Such points count as not Spain, which makes
        // the picture's edge act like a border.
        auto IsSpain = [&]( int x, int y ) {
            return x >= 0 && y >= 0 && x < int( Provinces.nWidth ) && y < int( Provinces.nHeight ) &&
                   ( Provinces.At( uint32_t( x ), uint32_t( y ) ) >> 16 & 0xFF ) == nSpain;
        };
        // The first pass finds the middle of Spain as the mean of its pixels. It has to finish
        // before the second pass, which leaves out a circle round that point. If Spain has no
        // pixel, fN stays 0, but the division by it is not reached, since IsSpain fails first.
        double fX = 0, fY = 0, fN = 0;
        for ( int y = 0; y < int( Provinces.nHeight ); ++y )
            for ( int x = 0; x < int( Provinces.nWidth ); ++x )
                if ( IsSpain( x, y ) )
                    fX += x, fY += y, fN += 1;
        // The second pass averages the screen colour under Spain's inner pixels. The result is the
        // straight-line distance of that mean from France's colour in steps of 0 to 255; 0.40,
        // 0.78 and 0.98 times 255 give the 102, 199 and 250 used at the end.
        double r = 0, g = 0, b = 0, n = 0;
        for ( int y = 0; y < int( Provinces.nHeight ); ++y )
            for ( int x = 0; x < int( Provinces.nWidth ); ++x )
            {
                // A pixel counts when the points two to its left, right, top and bottom are Spain
                // too and it lies at least 6 pixels from the middle. This keeps border lines and
                // the unit out of the mean. Both distances are in pixels of the province picture,
                // not of the screen.
                if ( !IsSpain( x, y ) || !IsSpain( x - 2, y ) || !IsSpain( x + 2, y ) || !IsSpain( x, y - 2 ) || !IsSpain( x, y + 2 ) ||
                     std::hypot( x - fX / fN, y - fY / fN ) < 6 )
                    continue;
                // Scales the centre of the map pixel into the preview. With a picture 800 wide and
                // a preview from 100 to 300, x = 401 gives 100 + int( 401.5 * 200 / 800 ) = 200.
                const int sx = Preview.x0 + int( ( x + 0.5 ) * ( Preview.x1 - Preview.x0 ) / Provinces.nWidth );
                const int sy = Preview.y0 + int( ( y + 0.5 ) * ( Preview.y1 - Preview.y0 ) / Provinces.nHeight );
                const uint32_t c = Picture.At( sx, sy );
                r += c >> 16 & 0xFF, g += c >> 8 & 0xFF, b += c & 0xFF, n += 1;
            }
        // A mean over a handful of pixels would say little, so more than 10 are wanted. EXPECT
        // does not stop the function, hence the separate check for 0 before the division.
        EXPECT_GT( n, 10 );
        if ( n == 0 )
            return 0.0;
        // France on the map: 0.40 0.78 0.98.
        return std::hypot( r / n - 102.0, g / n - 199.0, b / n - 250.0 );
    }

    // The injected motion is relative, so the step is worked out from where the mouse is now: from
    // (300, 200) to (5, 5) it is (-295, -195). Two frames then run before the caller looks at the
    // result.
    void MoveTo( int x, int y )
    {
        const CPoint Now = _pApplication->GetMouse()->GetPosition();
        PlatformInjectMouseMotion( Window(), x - Now.x, y - Now.y );
        Frames( 2 );
    }

    // Rests the pointer on the button and checks its tooltip as the player
    // sees it: shown beside the pointer, off the button, drawn over what
    // lay there before, and reading the text meant.
    void ExpectTooltip( CWindow* pWindow, const char* pButton, const std::string& Expected, const std::string& ShotName )
    {
        // An ASSERT in this helper leaves the helper only. The test that called it goes on with
        // its next step, though it is marked as failed.
        auto* pFound = dynamic_cast<CButtonStandard*>( pWindow->GetButton( CString( pButton ) ) );
        ASSERT_NE( pFound, nullptr ) << pButton;
        const SRect Button = RectOf( pFound->GetSprite() );
        const int x = ( Button.x0 + Button.x1 ) / 2, y = ( Button.y0 + Button.y1 ) / 2;
        // The pointer is parked in the corner first, so that the picture taken next shows the
        // place without this tooltip. It is what the drawn box is compared with further down.
        MoveTo( 5, 5 );
        Frames( 2 );
        const xpixels::SShot Before = Shot( ShotName + "_before" );
        MoveTo( x, y );
        CTextBox* pBox = pFound->GetTooltipBox();
        ASSERT_NE( pBox, nullptr ) << pButton;
        // The tooltip need not come at once, so the wait runs until its text shows. If it never
        // does, the helper ends here, before a box that is not on the screen is measured.
        ASSERT_TRUE( RunUntil( [&] { return pBox->IsTextShown(); }, 600, std::chrono::seconds( 3 ) ) ) << pButton;
        Frames( 2 );
        const xpixels::SShot After = Shot( ShotName );
        const SRect Tip = RectOf( pBox->GetSprite() );
        EXPECT_FALSE( Tip.Meets( Button ) ) << pButton << ": the tooltip covers its own button";
        EXPECT_LT( std::abs( Tip.x0 - x ), 48 ) << pButton << ": the tooltip is far from the pointer";
        // The nearer of the top and bottom edges counts, so the box may open above or below the
        // pointer. With the pointer at y = 500 and a box from 460 to 480 the distances are 40 and
        // 20, and the 20 passes.
        EXPECT_LT( std::min( std::abs( Tip.y0 - y ), std::abs( Tip.y1 - y ) ), 48 ) << pButton;
        EXPECT_GT( Tip.x1 - Tip.x0, 20 );
        EXPECT_LE( Tip.y1 - Tip.y0, 40 ) << pButton << ": one line makes no tall box";
        // Drawn: the box's pixels are not what lay there before.
        int nChanged = 0, nAll = 0;
        // nAll is counted in the loop header and so covers changed and unchanged pixels alike.
        // More than half must differ, not the whole box, since some may happen to have the colour
        // that lay there before. A box of 100 by 20 needs at least 1001 changed pixels.
        for ( int ty = Tip.y0; ty < Tip.y1; ++ty )
            for ( int tx = Tip.x0; tx < Tip.x1; ++tx, ++nAll )
                if ( Before.At( tx, ty ) != After.At( tx, ty ) )
                    ++nChanged;
        EXPECT_GT( nChanged, nAll / 2 ) << pButton << ": the tooltip is not drawn on top";
        // Only the tooltip's own rectangle is given to the reader, so the same words elsewhere on
        // the screen cannot make the check pass.
        const screenreader::SJudgement Read =
            screenreader::Check( screenreader::ReaderFor( 1 ), After, { Tip.x0, Tip.y0, Tip.x1, Tip.y1 }, Expected, Expected );
        EXPECT_EQ( Read.eVerdict, EVerdict::WHOLE ) << pButton << " read \"" << Read.Read << "\": " << Read.Why;
        // Leaves the button and waits until the tooltip is gone. Otherwise it could still be on
        // the screen when the next call takes its "before" picture.
        MoveTo( 5, 5 );
        EXPECT_TRUE( RunUntil( [&] { return !pBox->IsTextShown(); } ) ) << pButton;
    }
};

// The other tests write a settings file with a player name before Run. This one writes none, which
// is what makes it a first start.
TEST_F( FirstMeetingTest, TheFirstStartAsksForTheNameAndEveryGreyedButtonSaysWhy )
{
    // The steps run in the callback handed to Run, and Run's result is compared with the normal
    // exit code. A program that ends with another code fails the test even if each step passed.
    EXPECT_EQ( Run( [&] {
                   // Declared first, so its destructor runs on each way out of the callback,
                   // including the early return an ASSERT makes.
                   SCloseAtEnd Close{ this };
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   // Before anything else: who is playing.
                   auto* pSetup = dynamic_cast<CUserSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSetup, nullptr ) << "the first start does not ask for a name";
                   CWindow* pSetupWindow = pSetup->GetWindow();
                   EXPECT_EQ( pSetupWindow->GetButton( CString( "StartButton" ) )->GetState(), CButton::STATE_DISABLED );
                   ExpectTooltip( pSetupWindow, "StartButton", "Type your name first.", "firstmeeting_01_name_first" );

                   // Leaving without a name: the game buttons are greyed and say why.
                   Click( pSetupWindow, "BackButton" );
                   // No current screen means that the main menu stands alone again. Its buttons
                   // are looked at only after that, as the set-up screen is left in a later frame
                   // than the click.
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr; } ) );
                   CWindow* pMain = pMenu->GetMainWindow();
                   for ( const char* pName : { "MainMenuSingleGameButton", "MainMenuSandboxButton" } )
                       ExpectTooltip( pMain, pName, "First choose your name and avatar under Player and avatar.",
                                      std::string( "firstmeeting_02_" ) + pName );
                   // An open button explains what it does.
                   ExpectTooltip( pMain, "MainMenuTutorialButton", "Learn the game in short lessons",
                                  "firstmeeting_03_tutorial" );

                   // A typed name opens the start button, and the start the game buttons.
                   Click( pMain, "GameEntryAvatarButton" );
                   // The screen is asked for again because the pointer from above belongs to the
                   // one that was left with Back.
                   pSetup = dynamic_cast<CUserSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSetup, nullptr );
                   Type( "Ada" );
                   // The button follows the typed text with some delay. Clicking before its state
                   // has changed would hit a greyed button, and the rest of the test would wait
                   // for nothing.
                   ASSERT_TRUE( RunUntil( [&] {
                       return pSetup->GetWindow()->GetButton( CString( "StartButton" ) )->GetState() != CButton::STATE_DISABLED;
                   } ) );
                   Click( pSetup->GetWindow(), "StartButton" );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) );
                   // The menu's own word that its buttons are enabled is not enough here: after
                   // one more frame the state of the button itself is checked.
                   Frames( 1 );
                   EXPECT_EQ( pMain->GetButton( CString( "MainMenuSingleGameButton" ) )->GetState(), CButton::STATE_NORMAL );
               } ),
               CLIENT_EXIT_OK );
}

TEST_F( FirstMeetingTest, TheSinglePlayerSetUpNamesItsNationsAndItsMessageTakesTheClicks )
{
    // Written before Run, so the game finds a known player when it starts. The name spares this
    // test the set-up screen that the first start shows.
    WriteSettings( "last_playername = \"Bea\"\navatar = 0\n" );
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd Close{ this };
                   CSinglePlayerSetupScreen* pSetup = OpenSinglePlayerSetup();
                   ASSERT_NE( pSetup, nullptr );
                   Frames( 2 );
                   const xpixels::SShot Rows = Shot( "firstmeeting_11_nations" );
                   // Each nation reads by its name beside its flag.
                   int nNamed = 0;
                   // One picture serves the whole list; each name box is cut out of it by its own
                   // rectangle. The expected text comes from the game's nation, so the test holds
                   // no list of names that would have to be kept in step.
                   for ( CAvatarSelectionOption* pRow : pSetup->GetNationList()->GetAvatarRows() )
                   {
                       CTextBox* pName = pRow->GetNameBox();
                       ASSERT_NE( pName, nullptr );
                       const SRect At = RectOf( pName->GetSprite() );
                       const std::string Expected = pRow->GetNation()->GetName().GetCharPtr();
                       const screenreader::SJudgement Read = screenreader::Check(
                           screenreader::ReaderFor( 1 ), Rows, { At.x0, At.y0, At.x1, At.y1 }, Expected, Expected );
                       EXPECT_EQ( Read.eVerdict, EVerdict::WHOLE ) << Expected << " read \"" << Read.Read << "\"";
                       ++nNamed;
                   }
                   // Without this count an empty list would pass, because the loop above would
                   // check nothing.
                   EXPECT_EQ( nNamed, 7 );

                   // One scenario: its arrows are greyed and say why.
                   for ( const char* pArrow : { "MapLeftArrow", "MapRightArrow" } )
                   {
                       EXPECT_EQ( pSetup->GetWindow()->GetButton( CString( pArrow ) )->GetState(), CButton::STATE_DISABLED );
                       ExpectTooltip( pSetup->GetWindow(), pArrow, "There is only this one scenario.",
                                      std::string( "firstmeeting_12_" ) + pArrow );
                   }

                   // Start without a nation: the message stands above the
                   // figures, and a click where France's figure stood does
                   // not take France.
                   CAvatarSelectionOption* pFrance = nullptr;
                   for ( CAvatarSelectionOption* pRow : pSetup->GetNationList()->GetAvatarRows() )
                       if ( pRow->GetNation()->GetName() == CString( "France" ) )
                           pFrance = pRow;
                   ASSERT_NE( pFrance, nullptr );
                   const CMatrix& World = pFrance->GetUniform()->GetObject()->GetWorldMatrix();
                   const CPoint Size = _pApplication->GetGraphics()->GetScreenSize();
                   // Turns the figure's place in the world into a pixel. The view used here is 4
                   // units wide and 3 high with its middle at 0, so x = 0 on a screen 800 wide
                   // gives 2 / 4 * 800 = 400. y runs downwards on the screen, hence 1.5 minus the
                   // height. The 1.15 times the vertical scale aims above the figure's origin, at
                   // its body. The point is worked out before Start is pressed, while the figure
                   // still stands there.
                   const CPoint Figure( int( ( World.m[3][0] + 2.0f ) / 4.0f * float( Size.x ) ),
                                        int( ( 1.5f - World.m[3][1] - 1.15f * World.m[1][1] ) / 3.0f * float( Size.y ) ) );
                   Click( pSetup->GetWindow(), "StartButton" );
                   ASSERT_TRUE( RunUntil( [&] { return dynamic_cast<CFixedWindow*>( pSetup->GetNotSelectedWindow() )->IsShown(); }, 20 ) );
                   Frames( 2 );
                   Shot( "firstmeeting_13_choose_first" );
                   // The figures are expected to be hidden while the message is up, not merely
                   // covered by it.
                   for ( CAvatarSelectionOption* pRow : pSetup->GetNationList()->GetAvatarRows() )
                       EXPECT_FALSE( pRow->GetUniform()->GetObject()->IsVisible() )
                           << pRow->GetNation()->GetName().GetCharPtr() << "'s figure over the message";
                   // Four frames run after the click so that a click which did get through has
                   // time to make the person France's player. Checked at once, the test could pass
                   // too early.
                   ClickAt( Figure.x, Figure.y );
                   Frames( 4 );
                   EXPECT_NE( pFrance->GetPlayer()->GetType(), PLAYERTYPE_LOCAL_HUMAN ) << "the click went through the message";
                   Click( pSetup->GetNotSelectedWindow(), "OK_Button" );
                   // Once the message is closed the figures must come back, so the hiding seen
                   // above is tied to the message and not lasting.
                   ASSERT_TRUE( RunUntil( [&] { return !dynamic_cast<CFixedWindow*>( pSetup->GetNotSelectedWindow() )->IsShown(); }, 20 ) );
                   EXPECT_TRUE( pFrance->GetUniform()->GetObject()->IsVisible() );
               } ),
               CLIENT_EXIT_OK );
}

TEST_F( FirstMeetingTest, TheSettingsShowTheirValuesAndPageAndEscClosesOnlyTheOpenList )
{
    // The volume is set to a known 40, the number the sound page is expected to show further down.
    WriteSettings( "last_playername = \"Bea\"\navatar = 0\nmusic_volume = 40\n" );
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd Close{ this };
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) );
                   Click( pMenu->GetMainWindow(), "MainMenuSettingsButton" );
                   auto* pSettings = dynamic_cast<CSettingsScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSettings, nullptr );
                   // Sends the key down and up again, so that it is not left held for the next
                   // press, and then runs three frames before the caller checks what Esc did.
                   auto Escape = [&] {
                       PlatformInjectKey( Window(), 0x01, true );
                       PlatformInjectKey( Window(), 0x01, false );
                       Frames( 3 );
                   };
                   // An open list folds with Esc; the screen stays.
                   auto* pResolutions = pSettings->GetResolutionDropDown();
                   ClickSprite( pResolutions->GetToggle()->GetSprite() );
                   // The list has to be open here, otherwise finding it folded after Esc would
                   // prove nothing.
                   ASSERT_FALSE( pResolutions->IsCollapsed() );
                   Shot( "firstmeeting_21_list_open" );
                   Escape();
                   EXPECT_TRUE( pResolutions->IsCollapsed() );
                   EXPECT_EQ( pMenu->GetCurrentScreen(), pSettings ) << "Esc closed the screen under the open list";

                   // The sound page: its tab looks pressed in, the others
                   // not, and each slider shows its value.
                   Click( pSettings->GetWindow(), "AudioButton" );
                   Frames( 2 );
                   // Moves the pointer off the tab that was just clicked, so that neither a
                   // highlight under the pointer nor a tooltip changes the colours measured next.
                   MoveTo( 5, 5 );
                   Frames( 2 );
                   xpixels::SShot Page = Shot( "firstmeeting_22_audio" );
                   // Reads from Page by reference, so it measures whichever picture Page holds at
                   // the time of the call. Two pixels are left out at each side to keep the
                   // button's rim out of the mean.
                   auto TabMean = [&]( const char* pTab ) {
                       auto* pButton = dynamic_cast<CButtonStandard*>( pSettings->GetWindow()->GetButton( CString( pTab ) ) );
                       const SRect At = RectOf( pButton->GetSprite() );
                       return Page.Mean( At.x0 + 2, At.y0 + 2, At.x1 - 2, At.y1 - 2 );
                   };
                   EXPECT_FALSE( xpixels::Near( TabMean( "AudioButton" ), TabMean( "VideoButton" ), 6 ) )
                       << "the tab on show looks like the others";
                   // The counterpart of the check above: two tabs that are not on show must look
                   // alike within the same limit of 6. It shows that the different captions alone
                   // do not account for the difference.
                   EXPECT_TRUE( xpixels::Near( TabMean( "GameButton" ), TabMean( "VideoButton" ), 6 ) );
                   CScrollBar* pMusic = pSettings->GetMusicSlider();
                   ASSERT_NE( pMusic, nullptr );
                   // The value stands to the right of the slider's plus button and is found from
                   // there, not through a text box. With a button from x = 300 to 316 the strip
                   // runs from 320 to 386, and 6 pixels beyond the button above and below.
                   auto ReadValue = [&]( const xpixels::SShot& Picture ) {
                       const SRect Plus = RectOf( pMusic->GetRightButton()->GetSprite() );
                       return screenreader::ReaderFor( 1 ).Read( Picture, { Plus.x1 + 4, Plus.y0 - 6, Plus.x1 + 70, Plus.y1 + 6 }, true );
                   };
                   EXPECT_NE( ReadValue( Page ).find( "40" ), std::string::npos ) << ReadValue( Page );
                   // One press of the plus button moves the volume by 5, from 40 to 45. Page is
                   // taken anew afterwards, as the old picture still shows 40.
                   ClickSprite( pMusic->GetRightButton()->GetSprite() );
                   Frames( 2 );
                   MoveTo( 5, 5 );
                   Page = Shot( "firstmeeting_23_louder" );
                   EXPECT_NE( ReadValue( Page ).find( "45" ), std::string::npos ) << ReadValue( Page );
                   // Esc with nothing open leaves the screen.
                   Escape();
                   // The same key that only folded the list above now closes the screen, because
                   // no list is open to take it.
                   EXPECT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr; }, 20 ) );
               } ),
               CLIENT_EXIT_OK );
}

TEST_F( FirstMeetingTest, ALoadedGameGivesThePersonItsNationAndShowsItsSeason )
{
    // A save of spring 1902 in which Ada played France.
    WriteSettings( "last_playername = \"Ada\"\navatar = 0\n" );
    // The path is relative to the working directory, where the game looks for its saves. copy_file
    // fails if the target exists, so no spring1902.txt may be left there. The file's name without
    // its ending is the name the load list is expected to show.
    std::filesystem::create_directories( "saves" );
    std::filesystem::copy_file( std::string( PALANDRY_TEST_DIR ) + "/reference/single_spring_1902.txt", "saves/spring1902.txt" );
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd Close{ this };
                   CSinglePlayerSetupScreen* pSetup = OpenSinglePlayerSetup();
                   ASSERT_NE( pSetup, nullptr );
                   // The preview before the load: the standard game's start.
                   C3dIcon* pPreview = pSetup->GetWindow()->GetIcon( CString( "SinglePlayerMapPreview" ) );
                   ASSERT_NE( pPreview, nullptr );
                   MoveTo( 5, 5 );
                   // Measured before the load, as a comparison for the same measure afterwards.
                   // Without it, a preview that showed Spain in France's colour from the start
                   // would pass.
                   const double fSpainBefore = FranceLikeness( Shot( "firstmeeting_29_scenario" ), RectOf( pPreview->GetObject() ),
                                                         *pSetup->GetMatch()->GetMap() );
                   Click( pSetup->GetWindow(), "LoadButton" );
                   // The copied save must be the only entry, since the steps below take the first
                   // row to be it.
                   ASSERT_EQ( pSetup->GetFileList()->GetItems().size(), 1u );
                   Frames( 2 );
                   EXPECT_FALSE( pSetup->GetLoadWindow()->GetTextBox( CString( "NoSavesText" ) )->GetSprite()->IsVisible() )
                       << "a list with a save says there is none";
                   // No row has been chosen yet: a list that is not empty is enough for the button
                   // to be live.
                   EXPECT_NE( pSetup->GetLoadWindow()->GetButton( CString( "LoadButton" ) )->GetState(), CButton::STATE_DISABLED );
                   // The row reads the game's name, the nation played, the
                   // season and year and the day it was saved.
                   MoveTo( 5, 5 );
                   const xpixels::SShot List = Shot( "firstmeeting_30_load_list" );
                   auto* pRow = dynamic_cast<CSavedGameOption*>( pSetup->GetFileList()->GetItems().front() );
                   ASSERT_NE( pRow, nullptr );
                   const SRect Face = RectOf( pRow->GetCheckBox()->GetSprite() );
                   // The expected day is today, because the save was copied into place by this
                   // test. It is worked out in local time, and its 10 characters and the closing
                   // zero fit the 16 of Date.
                   const auto Today = std::chrono::system_clock::to_time_t( std::chrono::system_clock::now() );
                   std::tm Local{};
                   localtime_r( &Today, &Local );
                   char Date[16] = {};
                   std::strftime( Date, sizeof Date, "%Y-%m-%d", &Local );
                   // The letters are read by their ink, light on the dark face.
                   struct SLine
                   {
                       CTextBox* pBox;
                       std::string Expected;
                       int64_t nInk;
                   };
                   // Each line of the row has its own ink colour, which is handed to the reader so
                   // that it can pick the letters out from the face.
                   for ( const SLine& Line : { SLine{ pRow->GetNameBox(), "spring1902", 0xF0E6C8 },
                                               SLine{ pRow->GetDetailBox(), std::string( "France, Spring 1902, " ) + Date, 0xE0D4B4 } } )
                   {
                       ASSERT_NE( Line.pBox, nullptr );
                       const SRect At = RectOf( Line.pBox->GetSprite() );
                       EXPECT_TRUE( At.x0 >= Face.x0 && At.x1 <= Face.x1 && At.y0 >= Face.y0 && At.y1 <= Face.y1 ) << Line.Expected << ": off the row";
                       // The expected text only has to occur in what was read, so stray marks
                       // picked up around the letters do not fail the test.
                       const std::string Read = screenreader::ReaderFor( 1 ).Read( List, { At.x0, At.y0, At.x1, At.y1 }, true, Line.nInk );
                       EXPECT_NE( Read.find( Line.Expected ), std::string::npos ) << "the row reads \"" << Read << "\", not \"" << Line.Expected << "\"";
                   }
                   // The window's buttons stand inside its border.
                   auto* pBack = dynamic_cast<CButtonStandard*>( pSetup->GetLoadWindow()->GetButton( CString( "LoadBack" ) ) );
                   ASSERT_NE( pBack, nullptr );
                   // The window's background is itself a button, "LoadBack", and its rectangle
                   // serves as the border. The other two must keep 8 pixels from it: with a border
                   // from 100 to 500 they have to lie between 108 and 492.
                   const SRect Border = RectOf( pBack->GetSprite() );
                   for ( const char* pButton : { "LoadButton", "CancelButton" } )
                   {
                       const SRect At = RectOf( dynamic_cast<CButtonStandard*>( pSetup->GetLoadWindow()->GetButton( CString( pButton ) ) )->GetSprite() );
                       EXPECT_TRUE( At.x0 >= Border.x0 + 8 && At.x1 <= Border.x1 - 8 && At.y0 >= Border.y0 + 8 && At.y1 <= Border.y1 - 8 )
                           << pButton << " on the window's border";
                   }
                   EXPECT_FALSE( RectOf( dynamic_cast<CButtonStandard*>( pSetup->GetLoadWindow()->GetButton( CString( "LoadButton" ) ) )->GetSprite() )
                                     .Meets( RectOf( dynamic_cast<CButtonStandard*>( pSetup->GetLoadWindow()->GetButton( CString( "CancelButton" ) ) )->GetSprite() ) ) );
                   // Two steps: the row's check box chooses the save, and the window's button then
                   // loads it.
                   ClickSprite( pSetup->GetFileList()->GetItems().front()->GetCheckBox()->GetSprite() );
                   Click( pSetup->GetLoadWindow(), "LoadButton" );
                   CAvatarSelectionOption* pFrance = nullptr;
                   for ( CAvatarSelectionOption* pRow : pSetup->GetNationList()->GetAvatarRows() )
                       if ( pRow->GetNation()->GetName() == CString( "France" ) )
                           pFrance = pRow;
                   ASSERT_NE( pFrance, nullptr );
                   // The nation list follows the load with a delay. The wait also has to come
                   // before the match's participants are read below, so that they are the loaded
                   // ones.
                   EXPECT_TRUE( RunUntil( [&] { return pFrance->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; }, 60 ) )
                       << "the person has to take France again after the load";
                   // Every other nation goes to the computer player that played
                   // it in the save (Austria to Castlereagh), not to the
                   // set-up's first choice.
                   std::map<std::string, std::string> Saved;
                   for ( const TParticipant* pParticipant : pSetup->GetMatch()->GetParticipants() )
                       if ( pParticipant->GetNation() && pParticipant->GetPlayer() &&
                            pParticipant->GetNation()->GetName() != CString( "France" ) )
                           Saved[pParticipant->GetNation()->GetName().GetCharPtr()] = pParticipant->GetPlayer()->GetName().GetCharPtr();
                   // Seven nations without France leave six. A nation with no player would be
                   // missing from the map and show up here.
                   ASSERT_EQ( Saved.size(), 6u );
                   // Ties the map to the save file itself. The rows are compared with this map
                   // below, and if both still held the set-up's first choice they would agree with
                   // each other and prove nothing.
                   EXPECT_EQ( Saved["Austria"], "Castlereagh" ) << "the save's Austria";
                   CAvatarSelectionOption* pAustria = nullptr;
                   for ( CAvatarSelectionOption* pRow : pSetup->GetNationList()->GetAvatarRows() )
                   {
                       const std::string Nation = pRow->GetNation()->GetName().GetCharPtr();
                       if ( Nation == "Austria" )
                           pAustria = pRow;
                       // Asks with count, since Saved[Nation] would add an empty entry for France,
                       // which was left out on purpose.
                       if ( Saved.count( Nation ) )
                       {
                           EXPECT_TRUE( RunUntil( [&] { return std::string( pRow->GetPlayer()->GetName().GetCharPtr() ) == Saved[Nation]; }, 20 ) )
                               << Nation << " is played by " << pRow->GetPlayer()->GetName().GetCharPtr() << ", not by the save's "
                               << Saved[Nation];
                       }
                   }
                   ASSERT_NE( pAustria, nullptr );
                   MoveTo( 5, 5 );
                   Frames( 2 );
                   const xpixels::SShot Rows = Shot( "firstmeeting_31a_saved_players" );
                   // The player's name is written on the row's button, light on its face.
                   const SRect Name = RectOf( pAustria->GetButton()->GetSprite() );
                   // Checks what is drawn, not only what the row holds: the name of the saved
                   // player has to be readable on Austria's button.
                   const screenreader::SJudgement Player = screenreader::Check(
                       screenreader::ReaderFor( 1 ), Rows, { Name.x0, Name.y0, Name.x1, Name.y1 }, "Castlereagh", "Castlereagh", 0xF0E6C8 );
                   EXPECT_EQ( Player.eVerdict, EVerdict::WHOLE ) << "Austria's row reads \"" << Player.Read << "\"";
                   MoveTo( 5, 5 );
                   Frames( 2 );
                   const xpixels::SShot Loaded = Shot( "firstmeeting_31_loaded" );
                   // The preview shows the saved position: Spain, neutral
                   // in 1901, is France's in the spring of 1902.
                   const double fSpainAfter = FranceLikeness( Loaded, RectOf( pPreview->GetObject() ), *pSetup->GetMatch()->GetMap() );
                   // Both numbers are colour distances, with a wide gap between the limits so that
                   // shading does not decide the result. A mean of (110, 190, 240) is 8, 9 and 10
                   // steps away from France's colour, about 15.7 in all, and passes as France's.
                   EXPECT_GT( fSpainBefore, 60.0 ) << "Spain is France's colour before the load";
                   EXPECT_LT( fSpainAfter, 25.0 ) << "the preview still shows the scenario's start";
                   for ( const auto& [pBox, pExpected] : { std::pair{ "MapYearText", "1902" }, std::pair{ "MapTurnText", "Spring" } } )
                   {
                       CTextBox* pText = pSetup->GetWindow()->GetTextBox( CString( pBox ) );
                       ASSERT_NE( pText, nullptr );
                       const SRect At = RectOf( pText->GetSprite() );
                       const screenreader::SJudgement Read = screenreader::Check(
                           screenreader::ReaderFor( 1 ), Loaded, { At.x0, At.y0, At.x1, At.y1 }, pExpected, pExpected );
                       EXPECT_EQ( Read.eVerdict, EVerdict::WHOLE ) << pBox << " read \"" << Read.Read << "\"";
                   }
                   // Start goes straight to the game: no call to choose a nation,
                   // and the game goes on in the spring of 1902.
                   Click( pSetup->GetWindow(), "StartButton" );
                   CMapController* pGame = nullptr;
                   // The condition also fills pGame. The cast gives null as long as another state
                   // is current, so pGame can be used once the wait has succeeded. A message
                   // asking for a nation would keep the state from changing, and the wait would
                   // run out.
                   ASSERT_TRUE( RunUntil( [&] {
                       pGame = dynamic_cast<CMapController*>( _pApplication->GetCurrentState() );
                       return pGame != nullptr;
                   }, 60 ) ) << "the game did not start";
                   // The turn of the save, spring 1902. A game that began afresh from the scenario
                   // would stand at an earlier one.
                   EXPECT_EQ( pGame->GetMatch()->GetTurn(), TPalandryTime( 1, 0 ) );
                   for ( const TParticipant* pParticipant : pGame->GetMatch()->GetParticipants() )
                   {
                       // The match is now taken from the running game and no longer from the
                       // set-up screen, which checks that the saved players survive the step from
                       // one to the other.
                       if ( pParticipant->GetNation() && pParticipant->GetPlayer() && pParticipant->GetNation()->GetName() != CString( "France" ) )
                       {
                           EXPECT_EQ( pParticipant->GetPlayer()->GetName().GetCharPtr(), Saved[pParticipant->GetNation()->GetName().GetCharPtr()] )
                               << "the game is played by the save's computer players";
                       }
                   }
                   Frames( 5 );
                   MoveTo( 5, 5 );
                   const xpixels::SShot Game = Shot( "firstmeeting_32_game_1902" );
                   CFixedWindow* pHeadUp = pGame->GetWindow( CString( "HeadUpWindow" ) );
                   ASSERT_NE( pHeadUp, nullptr );
                   CTextBox* pYear = pHeadUp->GetTextBox( CString( "YearDisplay" ) );
                   ASSERT_NE( pYear, nullptr );
                   const SRect At = RectOf( pYear->GetSprite() );
                   const screenreader::SJudgement Read =
                       screenreader::Check( screenreader::ReaderFor( 1 ), Game, { At.x0, At.y0, At.x1, At.y1 }, "1902", "1902" );
                   EXPECT_EQ( Read.eVerdict, EVerdict::WHOLE ) << "the game screen's year read \"" << Read.Read << "\"";
               } ),
               CLIENT_EXIT_OK );
}

// With no saved game the load window says so, and its Load button is greyed
// and tells why; with a save the line is not there (the test above).
TEST_F( FirstMeetingTest, WithNoSavedGameTheLoadWindowSaysSoAndItsLoadButtonIsGreyed )
{
    WriteSettings( "last_playername = \"Ada\"\navatar = 0\n" );
    // Removes the directory itself, so the test also covers a game that has no place for saves
    // yet. remove_all does not fail when there is nothing to remove.
    std::filesystem::remove_all( "saves" );
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd Close{ this };
                   CSinglePlayerSetupScreen* pSetup = OpenSinglePlayerSetup();
                   ASSERT_NE( pSetup, nullptr );
                   Click( pSetup->GetWindow(), "LoadButton" );
                   EXPECT_TRUE( pSetup->GetFileList()->GetItems().empty() );
                   CWindow* pLoad = pSetup->GetLoadWindow();
                   MoveTo( 5, 5 );
                   Frames( 2 );
                   const xpixels::SShot Empty = Shot( "firstmeeting_33_no_saves" );
                   CTextBox* pLine = pLoad->GetTextBox( CString( "NoSavesText" ) );
                   // Both checks are ASSERTs because the steps after them need the line: first its
                   // sprite, then its letters in the picture.
                   ASSERT_NE( pLine, nullptr ) << "the window has no line for an empty list";
                   ASSERT_TRUE( pLine->GetSprite()->IsVisible() ) << "the empty list is not explained";
                   const SRect At = RectOf( pLine->GetSprite() );
                   const std::string Expected = "There are no saved games yet.";
                   // The ink is given as a dark colour here, unlike the light letters of the rows
                   // in the load list.
                   const screenreader::SJudgement Read =
                       screenreader::Check( screenreader::ReaderFor( 1 ), Empty, { At.x0, At.y0, At.x1, At.y1 }, Expected, Expected, 0x1E1E1E );
                   EXPECT_EQ( Read.eVerdict, EVerdict::WHOLE ) << "the line read \"" << Read.Read << "\": " << Read.Why;
                   EXPECT_EQ( pLoad->GetButton( CString( "LoadButton" ) )->GetState(), CButton::STATE_DISABLED )
                       << "Load is live with nothing to load";
                   // Comes after the picture and the reading above, because the helper moves the
                   // pointer and brings up a tooltip that could cover part of the window.
                   ExpectTooltip( pLoad, "LoadButton", "There is no saved game to load.", "firstmeeting_34_nothing_to_load" );
                   Click( pLoad, "CancelButton" );
               } ),
               CLIENT_EXIT_OK );
}

TEST_F( FirstMeetingTest, ALanguageChosenInTheSettingsIsShownAtOnce )
{
    WriteSettings( "last_playername = \"Bea\"\navatar = 0\n" );
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd Close{ this };
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) );
                   Click( pMenu->GetMainWindow(), "MainMenuSettingsButton" );
                   auto* pSettings = dynamic_cast<CSettingsScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSettings, nullptr );
                   Click( pSettings->GetWindow(), "GameButton" );
                   auto* pLanguages = pSettings->GetLanguageDropDown();
                   ASSERT_NE( pLanguages, nullptr );
                   ClickSprite( pLanguages->GetToggle()->GetSprite() );
                   Shot( "firstmeeting_41_languages" );
                   CLanguageOption* pGerman = nullptr;
                   // The row is found by the language's own name for itself, so the search does
                   // not depend on the language the game is in at the moment.
                   for ( CLanguageOption* pRow : pLanguages->GetItems() )
                       if ( pRow->GetText() == CString( "Deutsch" ) )
                           pGerman = pRow;
                   ASSERT_NE( pGerman, nullptr );
                   ClickSprite( pGerman->GetButton()->GetSprite() );
                   // The settings open again, in German, without Apply.
                   ASSERT_TRUE( RunUntil( [&] {
                       // The change shows itself as a different settings screen in place of the
                       // one held in pSettings. While the screens are being exchanged there may be
                       // none, which the null check allows for.
                       auto* pNow = dynamic_cast<CSettingsScreen*>( pMenu->GetCurrentScreen() );
                       return pNow && pNow != pSettings;
                   } ) );
                   // From here on the new screen is used; the widgets of the old one are not asked
                   // again.
                   pSettings = dynamic_cast<CSettingsScreen*>( pMenu->GetCurrentScreen() );
                   EXPECT_EQ( _pApplication->GetSettings()->GetLanguage().GetLanguage(), LANGUAGE_GERMAN );
                   MoveTo( 5, 5 );
                   Frames( 2 );
                   // Takes its own picture at the moment of the call, so the pointer has to be
                   // parked and the frames run beforehand. An ASSERT in it leaves this lambda
                   // only, and the steps after the call still run.
                   auto ReadBox = [&]( CWindow* pWindow, const char* pBox, const char* pExpected, const std::string& ShotName ) {
                       const xpixels::SShot Picture = Shot( ShotName );
                       CTextBox* pText = pWindow->GetTextBox( CString( pBox ) );
                       ASSERT_NE( pText, nullptr ) << pBox;
                       const SRect At = RectOf( pText->GetSprite() );
                       const screenreader::SJudgement Read = screenreader::Check(
                           screenreader::ReaderFor( 2 ), Picture, { At.x0, At.y0, At.x1, At.y1 }, pExpected, pExpected );
                       EXPECT_EQ( Read.eVerdict, EVerdict::WHOLE ) << pBox << " read \"" << Read.Read << "\"";
                   };
                   ReadBox( pSettings->GetWindow(), "languageTextbox", "Sprache", "firstmeeting_42_german_settings" );
                   // The menu behind it is German too.
                   Click( pSettings->GetWindow(), "BackButton" );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr; } ) );
                   Frames( 2 );
                   // The menu existed before the language was changed, so its caption shows that
                   // texts already on the screen are replaced too, and not only those of the
                   // settings screen that was opened anew.
                   ReadBox( pMenu->GetMainWindow(), "MainMenuSingleGameButtonLabel", "Einzelspieler", "firstmeeting_43_german_menu" );
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
