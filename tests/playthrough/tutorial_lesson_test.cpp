// A tutorial lesson as a person plays it: chosen from the menu's list of
// lessons, its help boxes read and closed with the mouse, the order it asks
// for given by dragging a unit on the map, the turn ended with the resolve
// button, and at its end the game goes back to the list of lessons.

#include "personplay.h"

#include "gameentry/tutorialsetupscreen.h"
#include "gui/buttonstandard.h"
#include "gui/screencorner.h"
#include "gui/textbox.h"
#include "panels/briefingwindows.h"
#include "panels/ingamepanels.h"
#include "panels/tutorial.h"

namespace
{
using personplay::CPersonPlay;

class TutorialPlayThrough : public CPersonPlay
{
protected:
    void SetUp() override
    {
        CPersonPlay::SetUp();
        std::filesystem::create_directory_symlink( std::string( PALANDRY_DATA_DIR ) + "/Tutorial", Folder + "/Tutorial" );
        WriteSettings( "last_playername = \"Bea\"\navatar = 0\n" );
    }

    // The help box of the lesson that is up, if any.
    static CBriefing* OpenBox( CTutorialChapter& Lesson )
    {
        CBriefing* pOpen = nullptr;
        for ( const auto& pPage : Lesson.GetPages() )
        {
            for ( const auto& pBox : pPage->GetHelpBoxes() )
                if ( pBox->IsShown() )
                    pOpen = pBox.get();
            if ( pPage->GetPostHelpBox() && pPage->GetPostHelpBox()->IsShown() )
                pOpen = pPage->GetPostHelpBox();
        }
        return pOpen;
    }

    // Where a sprite stands on the screen.
    static screenreader::SBox BoxOf( CGraphicalObject* pSprite )
    {
        const CShortPair At = ScreenCorner( pSprite );
        const SSize16 Size = pSprite->GetSize();
        return { At.GetFirst(), At.GetSecond(), At.GetFirst() + Size.nWidth, At.GetSecond() + Size.nHeight };
    }

    // The first help box has just come up where the pointer rests (at 1024
    // by 768 the lesson's button in the list stood there): its button shows
    // no tooltip yet, and none where the button stood when it was made.
    static void ExpectNoStaleTooltip( CFixedWindow* pBox )
    {
        auto* pContinue = dynamic_cast<CButtonStandard*>( pBox->GetButton( CString( "ContinueButton" ) ) );
        ASSERT_NE( pContinue, nullptr );
        CTextBox* pTip = pContinue->GetTooltipBox();
        if ( !pTip || !pTip->IsTextShown() )
            return;
        const CShortPair At = ScreenCorner( pContinue->GetSprite() );
        EXPECT_EQ( pTip->GetPosition(), CShortPair( int16_t( At.GetFirst() + 30 ), int16_t( At.GetSecond() + 10 ) ) )
            << "a tooltip stands where its button was made, over the help box";
    }

    // The lesson's arrow stands on the End turn button, wherever the bar
    // put it, and shows in the window's pixels.
    void ExpectMarkerOnTheEndTurnButton( CTutorialChapter& Lesson, const xpixels::SShot& Picture )
    {
        CTutorialMarker* pMarker = Lesson.GetCurrentPage() ? Lesson.GetCurrentPage()->GetMarker() : nullptr;
        ASSERT_TRUE( pMarker && pMarker->GetSprite() ) << "the first page points at the End turn button";
        auto* pEnd = dynamic_cast<CButtonStandard*>( Screen()->GetWindow( CString( "ButtomWindow" ) )->GetButton( CString( "ResolveButton" ) ) );
        ASSERT_NE( pEnd, nullptr );
        const screenreader::SBox Arrow = BoxOf( pMarker->GetSprite() );
        const screenreader::SBox Button = BoxOf( pEnd->GetSprite() );
        EXPECT_TRUE( Arrow.x0 < Button.x1 && Arrow.x1 > Button.x0 && Arrow.y0 <= Button.y1 && Arrow.y1 >= Button.y0 )
            << "the arrow (" << Arrow.x0 << "," << Arrow.y0 << ")-(" << Arrow.x1 << "," << Arrow.y1 << ") misses the button ("
            << Button.x0 << "," << Button.y0 << ")-(" << Button.x1 << "," << Button.y1 << ")";
        // The arrow's red shaft, in the middle of its upper half (in the
        // window's pixels).
        const screenreader::SBox Shown = screentexts::PixelBox( *_pApplication->GetGraphics(), Arrow );
        const int x = ( Shown.x0 + Shown.x1 ) / 2, y = Shown.y0 + ( Shown.y1 - Shown.y0 ) / 4;
        ASSERT_TRUE( x >= 0 && y >= 0 && x < Picture.nWidth && y < Picture.nHeight );
        EXPECT_TRUE( xpixels::Near( Picture.At( x, y ), 0x9E1C1C, 48 ) ) << std::hex << Picture.At( x, y );
    }

    // The help box's name stands in its title band, in the game's
    // language, as the window's pixels read.
    void ExpectTitleRead( const CBriefing& Box, const xpixels::SShot& Picture )
    {
        CFixedWindow* pWindow = Screen()->GetPanels()->GetBriefingWindows()->GetWindow( Box );
        ASSERT_NE( pWindow, nullptr );
        CTextBox* pTitle = pWindow->GetTextBox( CString( "Title" ) );
        ASSERT_NE( pTitle, nullptr ) << "the help box has a title";
        auto* pSprite = dynamic_cast<CTextSprite*>( pTitle->GetSprite() );
        ASSERT_NE( pSprite, nullptr );
        // The letters with a margin, inside the box.
        const screenreader::SBox Band = screentexts::BoxOf( *pSprite );
        int64_t nInkColour = -1;
        const screenreader::SBox Ink = screentexts::InkBox( *pSprite, Band, nInkColour );
        const screenreader::SBox Letters{ std::max( Band.x0, Ink.x0 - 4 ), std::max( Band.y0, Ink.y0 - 4 ),
                                          std::min( Band.x1, Ink.x1 + 4 ), std::min( Band.y1, Ink.y1 + 4 ) };
        const int nLanguage = _pApplication->GetSettings()->GetLanguage().GetLanguage();
        const std::string Expected = screentexts::Utf8( Box.GetLocalisedName() );
        EXPECT_NE( Expected, "" );
        const screenreader::SJudgement Judgement = screenreader::Check( screenreader::ReaderFor( nLanguage ), Picture,
                                                                       screentexts::PixelBox( *_pApplication->GetGraphics(), Letters ),
                                                                       Expected, screentexts::Utf8( Box.GetName() ), nInkColour );
        EXPECT_EQ( Judgement.eVerdict, screenreader::EVerdict::WHOLE )
            << "the title \"" << Expected << "\" reads \"" << Judgement.Read << "\": " << Judgement.Why;
    }

    // The lesson from the menu to its end, the steps kept as pictures whose
    // names begin with the prefix.
    void PlayTheMovingLesson( const std::string& Prefix )
    {
        CMainMenu* pMenu = Menu();
        ASSERT_NE( pMenu, nullptr );
        ASSERT_TRUE( RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) );
        Click( pMenu->GetMainWindow(), "MainMenuTutorialButton" );
        auto* pLessons = dynamic_cast<CTutorialSetupScreen*>( pMenu->GetCurrentScreen() );
        ASSERT_NE( pLessons, nullptr );
        ASSERT_FALSE( pLessons->GetChapterFiles().empty() );
        Keep( Prefix + "01_lessons", true );
        Click( pLessons->GetWindow(), "TutorialChapter1" );
        ASSERT_TRUE( RunUntil( [&] { return Screen() != nullptr; } ) );
        auto* pLesson = dynamic_cast<CTutorialChapter*>( Screen()->GetMatch()->GetAttachedObject() );
        ASSERT_NE( pLesson, nullptr );
        ASSERT_TRUE( RunUntil( [&] { return OpenBox( *pLesson ) != nullptr; } ) ) << "the first box comes up";
        ExpectNoStaleTooltip( Screen()->GetPanels()->GetBriefingWindows()->GetWindow( *OpenBox( *pLesson ) ) );
        const xpixels::SShot FirstBox = Keep( Prefix + "02_first_box" );
        ExpectMarkerOnTheEndTurnButton( *pLesson, FirstBox );
        ExpectTitleRead( *OpenBox( *pLesson ), FirstBox );

        // Each box is read and closed; the page that waits for
        // the turn gets the lesson's order once.
        bool bOrdered = false;
        int nBoxes = 0;
        int nStep = 0;
        for ( ; nStep < 1000 && Screen() && !HasFailure(); ++nStep )
        {
            if ( CBriefing* pOpen = OpenBox( *pLesson ) )
            {
                CFixedWindow* pBox = Screen()->GetPanels()->GetBriefingWindows()->GetWindow( *pOpen );
                ASSERT_NE( pBox, nullptr ) << "the box is drawn";
                if ( nBoxes++ == 4 )
                    Keep( Prefix + "05_well_done" );
                PressIn( pBox, "ContinueButton" );
                continue;
            }
            CTutorialPage* pPage = pLesson->GetCurrentPage();
            if ( !bOrdered && pPage && pPage->AllowsResolve() )
            {
                // The move the lesson teaches: Paris to Burgundy.
                Order( "par", "bur", "MOVE" );
                Keep( Prefix + "03_order" );
                bOrdered = true;
                // The turn ends once the warning about the
                // units left without orders is confirmed; the
                // button acts a frame after the click, so the
                // warning is awaited.
                Press( "ButtomWindow", "ResolveButton" );
                const auto Ready = [&] {
                    return Screen()->GetMatch()->IsReadyToResolve( Screen()->GetGameWorld()->GetFirstLocalPlayer() );
                };
                ASSERT_TRUE( RunUntil( [&] { return Ready() || Screen()->IsWindowShown( CString( "EndOfTurnConfirmDialog" ) ); }, 50 ) )
                    << "the resolve button answers";
                if ( !Ready() )
                {
                    Keep( Prefix + "04_end_turn_warning" );
                    Press( "EndOfTurnConfirmDialog", "OKButton" );
                    ASSERT_TRUE( RunUntil( [&] { return Screen() && ( Ready() || Screen()->GetMatch()->GetTurn().IsResolutionPhase() ); }, 50 ) )
                        << "the turn is ended";
                }
                continue;
            }
            Frames( 1 );
        }
        ASSERT_FALSE( HasFailure() );
        ASSERT_TRUE( bOrdered ) << "the lesson asked for its order";
        // The lesson's end takes the game back to the lessons.
        ASSERT_TRUE( RunUntil( [&] { return Menu() != nullptr; }, 100 ) )
            << "after " << nStep << " steps, page " << ( Screen() ? pLesson->GetPageIndex() : -1 ) << ", turn "
            << ( Screen() ? Screen()->GetMatch()->GetTurn().GetDebugText().GetCharPtr() : "-" );
        pMenu = Menu();
        ASSERT_TRUE( RunUntil( [&] { return dynamic_cast<CTutorialSetupScreen*>( pMenu->GetCurrentScreen() ) != nullptr; } ) )
            << "the list of lessons is open again";
        Keep( Prefix + "06_lessons_again" );
        // The lesson just played is marked done in the list, the next one
        // not.
        CWindow* pList = dynamic_cast<CTutorialSetupScreen*>( pMenu->GetCurrentScreen() )->GetWindow();
        ASSERT_NE( pList->GetTextBox( CString( "TutorialChapter1Done" ) ), nullptr );
        EXPECT_TRUE( pList->GetTextBox( CString( "TutorialChapter1Done" ) )->IsTextShown() );
        EXPECT_FALSE( pList->GetTextBox( CString( "TutorialChapter2Done" ) )->IsTextShown() );
        PlatformInjectClose( Window() );
        Frames( 1 );
    }
};

TEST_F( TutorialPlayThrough, TheMovingLessonFromTheMenuToItsEnd )
{
    EXPECT_EQ( Play( [&] { PlayTheMovingLesson( "tutorial_" ); } ), CLIENT_EXIT_OK );
}

// The same lesson in German, in a window of 1920 by 1080.
TEST_F( TutorialPlayThrough, TheMovingLessonInGermanInALargeWindow )
{
    WriteSettingsFor( 1920, 1080, "german", "last_playername = \"Bea\"\navatar = 0\n" );
    EXPECT_EQ( Play( [&] { PlayTheMovingLesson( "tutorial_german_1920_" ); } ), CLIENT_EXIT_OK );
}

} // namespace
