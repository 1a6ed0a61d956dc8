// Tutorial scripts read from files and lessons played on the game screen
// with the test mouse.

#include "panelsfixture.h"

#include "gamemodel/map.h"
#include "panels/chapterlist.h"
#include "panels/floatinghelpbox.h"
#include "panels/nationpanel.h"
#include "panels/graphicalconversation.h"
#include "mapscreen/speaktooption.h"
#include "markers/dealmarker.h"
#include "markers/unitmarker.h"
#include "gui/checkbox.h"
#include "gui/listbox.h"
#include <functional>
#include <map>
#include <set>
#include "gamemodel/player.h"
#include "graphics/graphicalobject.h"

using namespace panelstest;

namespace
{
const char* const HELP = "windowType = \"HelpBoxWindow\"";

std::string Box( const std::string& Key, const std::string& Text )
{
    return Key + " = { name = \"" + Text + "\" text = \"" + Text + "\" " + HELP + " }";
}
}

TEST_F( PanelsTest, TutorialScriptsReadTheSameWrappedOrNot )
{
    std::unique_ptr<Match> pMatch = StandardGame( { "France" } );
    const std::string Body =
        "nation = \"France\"\n"
        "chapter = {\n"
        "  name = \"One\"\n"
        "  page = { name = \"first\" allow_resolve = no possibleOrders = all\n"
        "           gfxFeatures = { camera_position = { 1 2 3 } }\n"
        "           post = { expression = { dimension = { stage = { stage = truth } }\n"
        "                                   expression = { unit = { location = \"par\" nation = \"France\" } } }\n"
        "                    expression = { dimension = { recipient = { nations = { \"France\" } } stage = { stage = truth } }\n"
        "                                   expression = { hold = { unit = { location = \"par\" nation = \"France\" } } } } } }\n"
        "  chapter = { page = { name = \"second\"\n"
        "      tutorialMarker = { position = { x = 1 y = 1 } marker = \"DragIconFlag\" }\n"
        "      tutorialMarker = { position = { x = 512 y = 384 } marker = \"DragIconFlag\" } } }\n"
        "}\n";
    for ( const std::string& Text : { Body, "tutorial = {\n" + Body + "}\n" } )
    {
        _pLog->_Lines.clear();
        std::unique_ptr<CTutorial> pTutorial = ReadTutorial( Text, pMatch.get() );
        ASSERT_NE( pTutorial, nullptr );
        EXPECT_FALSE( Logged( "Tutorial lesson.txt" ) ) << "possibleOrders and gfxFeatures read without errors";
        EXPECT_EQ( std::string( pTutorial->GetNation().GetCharPtr() ), "France" );
        ASSERT_EQ( pTutorial->GetChapters().size(), 1u );
        const CTutorialChapter& Chapter = *pTutorial->GetChapters()[0];
        ASSERT_EQ( Chapter.GetPages().size(), 2u ) << "the nested chapter's page belongs to the same chapter";
        const CTutorialPage& First = *Chapter.GetPages()[0];
        EXPECT_TRUE( First.AllowsResolve() ) << "the key alone allows resolving, whatever its value";
        ASSERT_EQ( First.GetPostStatements().size(), 2u );
        EXPECT_EQ( First.GetPostStatements()[0]->GetDimension().GetRecipients().GetSize(), 7 )
            << "a statement without recipients is about every nation";
        EXPECT_EQ( First.GetPostStatements()[1]->GetDimension().GetRecipients().GetSize(), 1 );
        EXPECT_TRUE( Chapter.GetPages()[1]->IsFinal() );
        EXPECT_FALSE( First.IsFinal() );
        ASSERT_NE( Chapter.GetPages()[1]->GetMarker(), nullptr );
        EXPECT_EQ( Chapter.GetPages()[1]->GetMarker()->GetPosition().x, 512 ) << "the later marker replaces the first";
    }
    const CPoint Placed = CTutorialMarker::ScreenPosition( CPoint( 512, 384 ), CPoint( 1280, 1024 ) );
    EXPECT_EQ( Placed.x, 640 );
    EXPECT_EQ( Placed.y, 512 );
}

// A scripted action of a nation the map does not have is skipped with a
// log line; a chapter without pages cannot be played and is left out.
TEST_F( PanelsTest, AnActionOfAnUnknownNationIsSkippedAndAnEmptyChapterLeftOut )
{
    std::unique_ptr<Match> pMatch = StandardGame( { "France" } );
    std::unique_ptr<CTutorial> pTutorial = ReadTutorial(
        "nation = \"France\"\n"
        "chapter = { name = \"empty\" }\n"
        "chapter = { page = { ai_action = {\n"
        "    Atlantis = { hold = { unit = { location = \"mun\" nation = \"Germany\" } } }\n"
        "    Germany = { hold = { unit = { location = \"mun\" nation = \"Germany\" } } } } } }\n",
        pMatch.get() );
    ASSERT_NE( pTutorial, nullptr );
    ASSERT_EQ( pTutorial->GetChapters().size(), 1u );
    const CTutorialPage& Page = *pTutorial->GetChapters()[0]->GetPages()[0];
    ASSERT_EQ( Page.GetAiActions().size(), 1u );
    EXPECT_EQ( Page.GetAiActions()[0]->GetNation(), pMatch->GetMap()->FindNationByName( CString( "Germany" ) ) );
    EXPECT_TRUE( Logged( "Atlantis" ) );
    // Running the page's actions stores the one that has its nation.
    pTutorial->GetChapters()[0]->GetPages()[0]->RunAiActions();
    TNation* pGermany = pMatch->GetMap()->FindNationByName( CString( "Germany" ) );
    EXPECT_EQ( pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), CStage( CStage::TRUTH, nullptr ), CNationSet( pGermany ) )
                   .GetHolds()
                   .GetSize(),
               1 );
}

// A lesson of two pages played with the mouse: the help boxes come one at
// a time and hold the resolve button, the floating help box follows the
// last of them, the page's closing box leads to the next page, and the last
// page, whose closing box is missing, still ends the lesson.
TEST_F( PanelsTest, ALessonIsPlayedToItsEndWithTheMouse )
{
    std::unique_ptr<Match> pMatch = StandardGame( { "France" } );
    std::unique_ptr<CTutorial> pTutorial = ReadTutorial(
        "nation = \"France\"\n"
        "chapter = { name = \"Lesson\"\n"
        "  page = { " + Box( "helpBox", "One" ) + " " + Box( "helpBox", "Two" ) + " " + Box( "helpBox", "Three" ) + "\n"
        "           floatingHelpBox = { text = \"Note\" position = { x = 10 y = 300 } }\n"
        "           " + Box( "postHelpBox", "Done" ) + " }\n"
        "  page = { " + Box( "helpBox", "Last" ) + " allow_resolve = yes\n"
        "           post = { expression = { dimension = { recipient = { nations = { \"France\" } } stage = { stage = truth } }\n"
        "                                   expression = { hold = { unit = { location = \"par\" nation = \"France\" } } } } } }\n"
        "}\n",
        pMatch.get() );
    ASSERT_NE( pTutorial, nullptr );
    std::unique_ptr<CTutorialChapter> pChapter = pTutorial->TakeFirstChapter();
    ASSERT_NE( pChapter, nullptr );
    CTutorialChapter* pLesson = pChapter.get();
    pMatch->SetAttachedObject( pChapter.release() );
    Start( std::move( pMatch ), GAME_WORLD_TUTORIAL, "France" );
    Frame();
    CTutorialPage& First = *pLesson->GetPages()[0];
    CTutorialPage& Last = *pLesson->GetPages()[1];
    // The help box stands clear of the nation bar along the top.
    CFixedWindow* pBox = _pScreen->GetPanels()->GetBriefingWindows()->GetWindow( *First.GetHelpBoxes()[0] );
    ASSERT_NE( pBox, nullptr );
    for ( CNationPanel* pPanel : _pScreen->GetPanels()->GetNationPanels() )
    {
        const SPosition Bar = pPanel->GetBackground()->GetPosition();
        EXPECT_GE( pBox->CFixedWindow::GetPosition().GetSecond(), int( Bar.y ) + pPanel->GetBackground()->GetSize().nHeight );
    }
    for ( int i = 0; i < 3; ++i )
    {
        for ( int j = 0; j < 3; ++j )
            EXPECT_EQ( First.GetHelpBoxes()[j]->IsShown(), i == j ) << "box " << j << " while " << i << " is up";
        EXPECT_EQ( Button( "ButtomWindow", "ResolveButton" )->GetState(), CButton::STATE_DISABLED );
        EXPECT_FALSE( First.GetFloatingHelpBoxes()[0]->IsShown() );
        CloseByMouse( *First.GetHelpBoxes()[i] );
    }
    EXPECT_TRUE( First.GetFloatingHelpBoxes()[0]->IsShown() ) << "the note follows the last help box";
    Frame();
    // The page has nothing left to wait for: its closing box is up.
    ASSERT_TRUE( First.GetPostHelpBox()->IsShown() );
    EXPECT_FALSE( First.GetFloatingHelpBoxes()[0]->IsShown() );
    CloseByMouse( *First.GetPostHelpBox() );
    EXPECT_EQ( pLesson->GetCurrentPage(), &Last );
    ASSERT_TRUE( Last.GetHelpBoxes()[0]->IsShown() );
    CloseByMouse( *Last.GetHelpBoxes()[0] );
    Frame();
    EXPECT_FALSE( pLesson->IsOver() ) << "the page waits for its order";
    EXPECT_NE( Button( "ButtomWindow", "ResolveButton" )->GetState(), CButton::STATE_DISABLED )
        << "the last page allows resolving";
    // The player orders the hold the page waits for.
    Match* pGame = _pScreen->GetMatch();
    TNation* pFrance = pGame->GetMap()->FindNationByName( CString( "France" ) );
    _pScreen->GetSession()->PostOrder( new CCreateExpressionCommand(
        _pScreen->GetGameWorld(), pGame->GetTurn(), CStage( CStage::TRUTH, nullptr ), CNationSet( pFrance ),
        Last.GetPostStatements()[0]->GetExpressionSet().GetAll()[0]->Clone() ) );
    for ( int i = 0; i < 5 && !pLesson->IsOver(); ++i )
        Frame();
    EXPECT_TRUE( pLesson->IsOver() ) << "a last page without a closing box still ends the lesson";
}

// Every lesson the game ships reads on its scenario, names the player's
// nation and ends with a closing box; the campaign has its chapters.
TEST_F( PanelsTest, TheShippedLessonsAndTheCampaignRead )
{
    std::filesystem::current_path( _OldFolder );
    CChapterSetup Lessons( CString( "Tutorial" ) );
    ASSERT_GE( Lessons.GetChapters().size(), 3u );
    ASSERT_LE( Lessons.GetChapters().size(), 5u );
    for ( const auto& pFile : Lessons.GetChapters() )
    {
        SCOPED_TRACE( pFile->GetPath().GetCharPtr() );
        EXPECT_FALSE( pFile->GetName().IsEmpty() );
        CString Errors;
        std::unique_ptr<Match> pMatch( CMatchDocument::LoadFile( pFile->GetScenario(), &_Maps, &_Players, &Errors ) );
        ASSERT_NE( pMatch, nullptr ) << Errors.GetCharPtr();
        _pLog->_Lines.clear();
        STutorialContext Context;
        Context.pMatch = pMatch.get();
        std::unique_ptr<CTutorial> pTutorial = CTutorial::ReadFile( pFile->GetTutorial(), Context );
        ASSERT_NE( pTutorial, nullptr );
        EXPECT_FALSE( Logged( "Tutorial " ) ) << "the script reads without errors";
        EXPECT_NE( pMatch->GetMap()->FindNationByName( pTutorial->GetNation() ), nullptr );
        ASSERT_FALSE( pTutorial->GetChapters().empty() );
        for ( const auto& pChapter : pTutorial->GetChapters() )
        {
            ASSERT_FALSE( pChapter->GetPages().empty() );
            EXPECT_NE( pChapter->GetPages().back()->GetPostHelpBox(), nullptr ) << "the lesson ends with a closing box";
            for ( const auto& pPage : pChapter->GetPages() )
                for ( const auto& pBox : pPage->GetHelpBoxes() )
                    EXPECT_FALSE( pBox->HasNoWindowType() );
        }
    }
    CChapterList Campaign( &_Maps, &_Players );
    ASSERT_TRUE( Campaign.ReadFile( CString( "Campaign/1814.txt" ) ) );
    ASSERT_FALSE( Campaign.GetChapters().empty() );
    for ( const auto& pChapter : Campaign.GetChapters() )
    {
        EXPECT_NE( pChapter->GetMatch(), nullptr ) << pChapter->GetName().GetCharPtr();
        EXPECT_NE( pChapter->GetBriefing(), nullptr );
    }
    std::filesystem::current_path( _Folder );
}

// Each lesson the game ships, played to its end as a player meets it: its
// boxes closed with the mouse and each page done as its words say (units
// dragged and the order chosen in the menu, a build from the nation's flag,
// a deal drafted on the panels and suggested), the turn ended with the End
// turn button while the other nations' computer players play theirs; at the
// end the screen leaves the lesson.
class LessonPlayThrough : public PanelsTest
{
protected:
    // The screen kept as a picture in the build folder.
    void Keep( const char* pName )
    {
        Frame();
        const std::filesystem::path Shot = std::filesystem::canonical( "/proc/self/exe" ).parent_path() / pName;
        EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( Shot.string().c_str() ) ) );
    }
    TNation* Nation( const char* pName ) { return _pScreen->GetMatch()->GetMap()->FindNationByName( CString( pName ) ); }
    CPoint Middle( CGraphicalObject* pSprite )
    {
        const SPosition At = pSprite->GetPosition();
        return CPoint( int( At.x ) + 8, int( At.y ) + 8 );
    }
    // A unit dragged to a place; a dislodged unit stands beside its place.
    void Order( const char* pFrom, const char* pTo, const char* pTitle, bool bDislodged = false )
    {
        CPoint From = markertest::ScreenPointOn( *_pScreen, pFrom );
        if ( bDislodged )
        {
            TLocation* pAt = _pScreen->GetGameWorld()->GetMap()->GetLocation( CString( pFrom ) );
            const CMatrix Frame = _pScreen->GetGraphicalMap()->GetObjectMatrix( pAt ) * _pScreen->GetGraphicalMap()->GetBesideMatrix( pAt );
            CCamera* pCamera = _pScreen->GetCamera()->GetCamera();
            CVector4 p( Frame.m[3][0], Frame.m[3][1], Frame.m[3][2], 1.0f );
            p.Transform( pCamera->GetViewMatrix() );
            p.Transform( pCamera->GetProjectionMatrix() );
            From = CPoint( int( ( p.x / p.w * 0.5f + 0.5f ) * 1024.0f ), int( ( 0.5f - p.y / p.w * 0.5f ) * 768.0f ) );
            Keep( "lesson_retreat.png" );
        }
        DragBetween( From, markertest::ScreenPointOn( *_pScreen, pTo ) );
        const std::vector<std::string> Offered = MenuTitles();
        ASSERT_TRUE( Choose( pTitle ) ) << pFrom << " to " << pTo << ": " << pTitle << "; offered " << Offered.size() << ": " << ( Offered.empty() ? "nothing" : Offered.front() ) << " turn " << _pScreen->GetMatch()->GetTurn().GetDebugText().GetCharPtr() << " dislodged " << _pScreen->GetMatch()->GetTruth().GetDislodgedUnits().GetSize();
    }
    // The flag of the player's panel dropped on a province.
    void Build( const char* pNation, const char* pProvince, const char* pTitle )
    {
        CNationPanel* pPanel = _pScreen->GetPanels()->FindNationPanel( Nation( pNation ) );
        ASSERT_NE( pPanel, nullptr );
        Keep( "lesson_build.png" );
        DragBetween( Middle( pPanel->GetFlag() ), markertest::ScreenPointOn( *_pScreen, pProvince ) );
        ASSERT_TRUE( Choose( pTitle ) ) << "offered: " << ( MenuTitles().empty() ? "nothing" : MenuTitles().front() );
    }
    // The box under the other nation's panel ticked, the own flag dropped
    // on that panel and the pact chosen, and the draft dropped on the
    // suggestion beside it.
    void SuggestAPact( const char* pOwn, const char* pOther )
    {
        CSpeakToOption* pRow = nullptr;
        for ( CSpeakToOption* pCandidate : _pScreen->GetAvatars()->GetSpeakToList()->GetItems() )
            if ( pCandidate->GetNation() == Nation( pOther ) )
                pRow = pCandidate;
        ASSERT_NE( pRow, nullptr );
        const CShortPair Box = pRow->GetCheckBox()->GetPosition();
        ClickAt( CPoint( Box.GetFirst() + 4, Box.GetSecond() + 4 ) );
        ASSERT_TRUE( _pScreen->GetAvatars()->GetSpeakToNations().Contains( Nation( pOther ) ) );
        CInGamePanels* pPanels = _pScreen->GetPanels();
        DragBetween( Middle( pPanels->FindNationPanel( Nation( pOwn ) )->GetFlag() ),
                     Middle( pPanels->FindNationPanel( Nation( pOther ) )->GetFlag() ) );
        ASSERT_TRUE( Choose( "NON-AGRESSION PACT" ) ) << "offered: " << ( MenuTitles().empty() ? "nothing" : MenuTitles().front() );
        Frame();
        CGraphicalConversation* pTalk = nullptr;
        for ( CGraphicalConversation* pCandidate : pPanels->GetConversationPanels() )
            if ( pCandidate->GetNations().Equals( CNationSet( Nation( pOwn ), Nation( pOther ) ) ) )
                pTalk = pCandidate;
        ASSERT_NE( pTalk, nullptr );
        ASSERT_NE( pTalk->GetDraftMarker(), nullptr ) << "the draft shows in the talks";
        Keep( "lesson_negotiating_draft.png" );
        DragBetween( Middle( pTalk->GetDraftMarker()->GetSprite() ), Middle( pTalk->GetSuggestionMarker()->GetSprite() ) );
        ASSERT_TRUE( Choose( "SUGGEST" ) ) << "offered: " << ( MenuTitles().empty() ? "nothing" : MenuTitles().front() );
    }
};

TEST_F( LessonPlayThrough, EveryShippedLessonIsPlayedToItsEndByItsWords )
{
    struct SLesson
    {
        const char* pCfg;
        // What the player does on a page, once its boxes are read.
        std::map<std::string, std::function<void()>> Pages;
    };
    const SLesson Lessons[] = {
        { "1_moving.cfg",
          { { "Welcome", [&] {
                 Order( "par", "bur", "MOVE" );
                 Order( "mar", "mar", "HOLD" );
             } } } },
        { "2_supporting.cfg",
          { { "Standoff", [&] {
                 Order( "par", "bur", "MOVE" );
                 Order( "bre_c", "mao", "MOVE" );
             } },
            { "Support", [&] {
                 Order( "mar", "bur", "MOVE" );
                 Order( "par", "bur", "SUPPORT MOVE" );
             } },
            // Germany attacks two against one from Munich and Picardy:
            // Burgundy, supported to hold, stays French only if the
            // support is given, and the next fall only if Paris's attack
            // cuts the support in Picardy.
            { "Hold", [&] { Order( "par", "bur", "SUPPORT" ); } },
            { "Cut", [&] { Order( "par", "pic", "MOVE" ); } } } },
        { "3_convoying.cfg",
          { { "Convoy", [&] {
                 Order( "yor", "nwy", "MOVE (by convoy)" );
                 Order( "nth", "nwy", "CONVOY" );
             } } } },
        { "4_retreatsandbuilds.cfg",
          { { "Retreats", [&] { Order( "bur", "gas", "RETREAT", true ); } },
            { "Builds", [&] { Build( "France", "par", "BUILD ARMY" ); } } } },
        { "5_negotiating.cfg", { { "Suggest", [&] { SuggestAPact( "France", "Germany" ); } } } },
    };
    for ( const SLesson& Lesson : Lessons )
    {
        SCOPED_TRACE( Lesson.pCfg );
        std::filesystem::current_path( _OldFolder );
        CChapterSetup Setup( CString( "Tutorial" ) );
        const CTutorialChapterFile* pFile = nullptr;
        for ( const auto& pCandidate : Setup.GetChapters() )
            if ( std::string( pCandidate->GetPath().GetCharPtr() ).find( Lesson.pCfg ) != std::string::npos )
                pFile = pCandidate.get();
        ASSERT_NE( pFile, nullptr );
        CString Errors;
        std::unique_ptr<Match> pMatch( CMatchDocument::LoadFile( pFile->GetScenario(), &_Maps, &_Players, &Errors ) );
        ASSERT_NE( pMatch, nullptr ) << Errors.GetCharPtr();
        STutorialContext Context;
        Context.pMatch = pMatch.get();
        std::unique_ptr<CTutorial> pTutorial = CTutorial::ReadFile( pFile->GetTutorial(), Context );
        ASSERT_NE( pTutorial, nullptr );
        std::filesystem::current_path( _Folder );
        const std::string Nation = pTutorial->GetNation().GetCharPtr();
        TakePart( *pMatch, pTutorial->GetNation() );
        std::unique_ptr<CTutorialChapter> pChapter = pTutorial->TakeFirstChapter();
        ASSERT_NE( pChapter, nullptr );
        CTutorialChapter* pLesson = pChapter.get();
        pMatch->SetAttachedObject( pChapter.release() );
        _pScreen.reset();
        Start( std::move( pMatch ), GAME_WORLD_TUTORIAL, Nation.c_str() );
        _pScreen->OnEntered();
        EXPECT_GT( _pScreen->GetNoOfAIControllers(), 0u ) << "the other nations play";
        Frame();

        // Each page's deed is done once a turn while the page waits.
        std::map<std::string, TPalandryTime> Done;
        TPalandryTime Settling;
        bool bSettling = false;
        int nSettled = 0;
        std::set<std::string> Pages;
        for ( int nStep = 0; nStep < 1500 && !pLesson->IsOver() && !HasFailure(); ++nStep )
        {
            // An open box is read and closed.
            CBriefing* pOpen = nullptr;
            for ( const auto& pPage : pLesson->GetPages() )
            {
                for ( const auto& pBox : pPage->GetHelpBoxes() )
                    if ( pBox->IsShown() )
                        pOpen = pBox.get();
                if ( pPage->GetPostHelpBox() && pPage->GetPostHelpBox()->IsShown() )
                    pOpen = pPage->GetPostHelpBox();
            }
            if ( pOpen )
            {
                // While the boxes say Germany has the suggestion and is
                // considering it, no pact is agreed yet.
                const std::string Box = pOpen->GetName().GetCharPtr();
                if ( Box == "Negotiating 4" || Box == "Negotiating 5" )
                {
                    Match* pGame = _pScreen->GetMatch();
                    EXPECT_EQ( pGame->GetConversations().GetExpressionSet( pGame->GetTurn(), CStage( CStage::CONFIRMED, nullptr ),
                                                        CNationSet( this->Nation( "France" ), this->Nation( "Germany" ) ) )
                                   .GetSize(),
                               0 )
                        << Box << " is up while the pact is already agreed";
                }
                // The boxes after the landing leave Norway, where the
                // convoyed army now stands, in sight.
                if ( Box == "Convoying 4" || Box == "Convoying 5" || Box == "Convoying 6" )
                {
                    CFixedWindow* pWindow = _pScreen->GetPanels()->GetBriefingWindows()->GetWindow( *pOpen );
                    ASSERT_NE( pWindow, nullptr );
                    const CShortPair At = pWindow->CFixedWindow::GetPosition();
                    const CPoint Norway = markertest::ScreenPointOn( *_pScreen, "nwy" );
                    EXPECT_FALSE( Norway.x >= At.GetFirst() && Norway.x < At.GetFirst() + 420 && Norway.y >= At.GetSecond() &&
                                  Norway.y < At.GetSecond() + 200 )
                        << Box << " covers Norway at " << Norway.x << "," << Norway.y;
                }
                // The steps that show a result are kept as pictures.
                for ( const auto& Step : { std::pair<const char*, const char*>{ "Convoying 4", "lesson_convoy_landed.png" },
                                           { "Supporting 9", "lesson_support_held.png" },
                                           { "Supporting 11", "lesson_support_cut.png" } } )
                    if ( Box == Step.first )
                        Keep( Step.second );
                CloseByMouse( *pOpen );
                continue;
            }
            CTutorialPage* pPage = pLesson->GetCurrentPage();
            Match* pGame = _pScreen->GetMatch();
            // The screen first settles into a new turn: the page may be
            // done with the turn just played.
            if ( !bSettling || Settling != pGame->GetTurn() )
            {
                Settling = pGame->GetTurn();
                bSettling = true;
                nSettled = 0;
            }
            ++nSettled;
            const std::string Name = pPage ? pPage->GetName().GetCharPtr() : "";
            const auto Deed = Lesson.Pages.find( Name );
            const bool bDoneThisTurn = Done.count( Name ) && Done[Name] == pGame->GetTurn();
            if ( Deed != Lesson.Pages.end() && pPage->AreHelpBoxesFinished() && !pGame->GetTurn().IsResolutionPhase() &&
                 !bDoneThisTurn && nSettled > 5 )
            {
                Pages.insert( Name );
                Deed->second();
                Done[Name] = pGame->GetTurn();
                if ( pPage->AllowsResolve() )
                {
                    Click( "ButtomWindow", "ResolveButton" );
                    if ( _pScreen->IsWindowShown( CString( "EndOfTurnConfirmDialog" ) ) )
                        Click( "EndOfTurnConfirmDialog", "OKButton" );
                }
                continue;
            }
            Frame( 1.0 );
        }
        EXPECT_TRUE( pLesson->IsOver() ) << "page " << pLesson->GetPageIndex();
        for ( const auto& Deed : Lesson.Pages )
            EXPECT_TRUE( Pages.count( Deed.first ) ) << "the page " << Deed.first << " asked for its deed";
        // The chapter is done: every page was passed and its last one, the
        // final page, closed; the game then goes back to the lessons.
        ASSERT_FALSE( pLesson->GetPages().empty() );
        EXPECT_EQ( pLesson->GetPageIndex(), int( pLesson->GetPages().size() ) - 1 );
        EXPECT_TRUE( pLesson->GetPages().back()->IsFinal() );
        EXPECT_TRUE( pLesson->GetPages().back()->IsOver() );
        for ( int i = 0; i < 5 && _pScreen->GetSession()->IsConnected(); ++i )
            Frame();
        EXPECT_FALSE( _pScreen->GetSession()->IsConnected() ) << "the lesson's game is left for the lessons";
    }
}
