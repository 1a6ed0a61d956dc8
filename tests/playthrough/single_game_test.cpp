// A single-player game as a person plays it. The first year from a first
// start: the user setup, the menu, France taken against six computer
// players, orders given by dragging units on the map, a deal proposed
// through a conversation panel, the spring resolved and played back, the
// fall's orders with a convoy, the winter's builds confirmed by End turn,
// the review of the year, a save under a typed name and a quit to the menu.
// Then such a save (committed as the first year's play leaves it) loaded
// through the set-up's load window and played on to the end of 1903.

#include "personplay.h"

#include "gameentry/avatarselectionoption.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/usersetupscreen.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gameworld/gameworld.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "gui/listbox.h"
#include "mapscreen/speaktooption.h"
#include "markers/dealmarker.h"
#include "markers/resolutiondirector.h"
#include "negotiation/conversation.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "panels/briefingwindows.h"
#include "panels/endofyeardialog.h"
#include "panels/graphicalconversation.h"
#include "panels/ingamepanels.h"
#include "panels/nationpanel.h"

namespace
{
using personplay::CPersonPlay;

class SinglePlayThrough : public CPersonPlay
{
protected:
    // The review of the year stays up for the test to see.
    bool _bLeaveReviewOpen = false;

    TNation* Nation( const char* pName ) { return Game()->GetMap()->FindNationByName( CString( pName ) ); }
    TLocation* Place( const char* pName ) { return Game()->GetMap()->GetLocation( CString( pName ) ); }

    // France's unit standing on the place, by the board of the turn.
    bool FrenchUnitAt( const char* pPlace )
    {
        const CExpressionSet& Board =
            Game()->GetConversations().GetExpressionSet( Game()->GetTurn(), CStage( CStage::TRUTH, nullptr ), CNationSet( *Game()->GetMap() ) );
        const CArray<CUnitExpression> Units = Board.GetUnits();
        for ( int i = 0; i < Units.GetSize(); ++i )
            if ( Units[i].GetNation() == Nation( "France" ) && Units[i].GetLocation() == Place( pPlace ) )
                return true;
        return false;
    }

    // The review of the last year played stays open to be read.
    void CloseWhatIsOpen() { CPersonPlay::CloseWhatIsOpen( !_bLeaveReviewOpen ); }

    // A retreat phase with no French unit dislodged: nothing for the person
    // to order.
    bool NothingToRetreat()
    {
        if ( !Game()->GetTurn().IsRetreatPhase() )
            return false;
        for ( const CDislodgedUnitExpression& Unit : Game()->GetTruth().GetDislodgedUnits() )
            if ( Unit.GetNation() == Nation( "France" ) )
                return false;
        return true;
    }

    // How long a turn's playback, which runs in real time, may take.
    static constexpr std::chrono::seconds PLAYBACK_WAIT{ 120 };

    // The resolve button pressed, and the game played on until the next
    // phase the person can order in. The playback of the phase is kept as
    // a picture when asked.
    void EndPhase( const char* pPlaybackShot = nullptr, bool bExpectPlayback = true )
    {
        const TPalandryTime Before = Game()->GetTurn();
        Press( "ButtomWindow", "ResolveButton" );
        if ( Screen()->IsWindowShown( CString( "EndOfTurnConfirmDialog" ) ) )
            Press( "EndOfTurnConfirmDialog", "OKButton" );
        bool bPlayedBack = false;
        int nFrame = 0;
        ASSERT_TRUE( RunUntil(
            [&] {
                // The turn not taken yet (a window in the way, a button
                // not yet back): the person presses again.
                if ( ++nFrame % 40 == 0 && Game()->GetTurn() == Before &&
                     !Game()->IsReadyToResolve( Screen()->GetGameWorld()->GetFirstLocalPlayer() ) )
                {
                    CloseWhatIsOpen();
                    Press( "ButtomWindow", "ResolveButton" );
                    if ( Screen()->IsWindowShown( CString( "EndOfTurnConfirmDialog" ) ) )
                        Press( "EndOfTurnConfirmDialog", "OKButton" );
                }
                CResolutionDirector* pPlayback = Screen()->GetMarkers()->GetPlayback();
                if ( pPlayback && !pPlayback->IsEnded() && !bPlayedBack )
                {
                    bPlayedBack = true;
                    if ( pPlaybackShot )
                    {
                        Frames( 4 );
                        Keep( pPlaybackShot );
                    }
                }
                return Game()->GetTurn() != Before && !Game()->GetTurn().IsResolutionPhase();
            },
            1500, PLAYBACK_WAIT ) )
            << ( Keep( "single_stuck" ), "" ) << "the phase after " << Before.GetYear() << "/" << Before.GetPhase() << " comes";
        if ( bExpectPlayback )
        {
            EXPECT_TRUE( bPlayedBack ) << "the resolved phase is played back";
        }
        Frames( 3 );
        // A phase with nothing for the person to order resolves of itself.
        RunUntil( [&] { return !Game()->GetTurn().IsResolutionPhase(); }, 600, PLAYBACK_WAIT );
        CloseWhatIsOpen();
        Frames( 2 );
    }

    // A save from the game menu under a typed name; the game menu opens
    // again after it and is closed.
    void SaveAs( const char* pName, const char* pShot )
    {
        Press( "ButtomWindow", "sandboxwindowtogglebutton" );
        Press( "SinglePlayerFloater", "SaveButton" );
        CFixedWindow* pSave = Screen()->GetWindow( CString( "SaveWindow" ) );
        ASSERT_NE( pSave, nullptr );
        CEditBox* pSaveName = pSave->GetEditBox( CString( "SaveWindowEditBox" ) );
        ASSERT_NE( pSaveName, nullptr );
        const CShortPair SaveOrigin = pSave->CFixedWindow::GetPosition();
        ClickAt( CPoint( SaveOrigin.GetFirst() + pSaveName->GetPosition().GetFirst() + 6,
                         SaveOrigin.GetSecond() + pSaveName->GetPosition().GetSecond() + 6 ) );
        Type( pName );
        ASSERT_TRUE( RunUntil( [&] { return static_cast<CTextBuffer*>( pSaveName )->GetText() == CString( pName ); } ) )
            << "typed: " << static_cast<CTextBuffer*>( pSaveName )->GetText().GetCharPtr();
        Keep( pShot );
        Press( "SaveWindow", "SaveButton" );
        ASSERT_TRUE( std::filesystem::exists( std::string( "saves/" ) + pName + ".txt" ) );
        Frames( 2 );
        Press( "ButtomWindow", "sandboxwindowtogglebutton" );
        EXPECT_TRUE( Screen()->IsWindowShown( CString( "SinglePlayerFloater" ) ) ) << "the menu opens after a save";
        Press( "SinglePlayerFloater", "CloseButton" );
        EXPECT_FALSE( Screen()->IsWindowShown( CString( "SinglePlayerFloater" ) ) );
    }

    // France taken for the person on the single-player set-up (the figure's
    // click, as its icon reports it: the figures cannot be picked by the
    // pointer yet).
    void TakeFrance( CSinglePlayerSetupScreen* pSingle )
    {
        CSelectNationList* pNations = pSingle->GetNationList();
        ASSERT_TRUE( RunUntil( [&] { return pNations->GetUsers().GetSize() == 1; } ) );
        CAvatarSelectionOption* pFrance = nullptr;
        for ( CAvatarSelectionOption* pRow : pNations->GetAvatarRows() )
            if ( pRow->GetNation() && pRow->GetNation()->GetName() == CString( "France" ) )
                pFrance = pRow;
        ASSERT_NE( pFrance, nullptr );
        pFrance->OnPortraitClicked();
        ASSERT_TRUE( RunUntil( [&] { return pFrance->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; } ) );
    }

    // From the main menu: Single game, Load game, the saved game's row
    // clicked, Load, France taken and Start; the game screen of the save.
    void LoadThroughTheSetup( const char* pFile, const char* pWindowShot )
    {
        CMainMenu* pMenu = Menu();
        ASSERT_NE( pMenu, nullptr );
        ASSERT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr && pMenu->AreButtonsEnabled(); } ) );
        Click( pMenu->GetMainWindow(), "MainMenuSingleGameButton" );
        auto* pSingle = dynamic_cast<CSinglePlayerSetupScreen*>( pMenu->GetCurrentScreen() );
        ASSERT_NE( pSingle, nullptr );
        ASSERT_TRUE( RunUntil( [&] { return pSingle->GetNationList()->GetUsers().GetSize() == 1; } ) );
        Click( pSingle->GetWindow(), "LoadButton" );
        CGameEntryCheckboxOption* pRow = nullptr;
        for ( CGameEntryCheckboxOption* pCandidate : pSingle->GetFileList()->GetItems() )
            if ( pCandidate->GetText() == CString( pFile ) )
                pRow = pCandidate;
        ASSERT_NE( pRow, nullptr ) << "the save is offered";
        Frames( 2 );
        ClickSprite( pRow->GetCheckBox()->GetSprite() );
        ASSERT_EQ( pSingle->GetFileList()->GetSelected().size(), 1u ) << "the save is chosen by its row";
        MoveTo( CPoint( 900, 100 ) );
        Keep( pWindowShot, true );
        Click( pSingle->GetLoadWindow(), "LoadButton" );
        ASSERT_TRUE( pSingle->GetMatch() && pSingle->GetMatch()->GetTurn().GetYear() > 0 ) << "the save is read";
        TakeFrance( pSingle );
        Click( pSingle->GetWindow(), "StartButton" );
        ASSERT_TRUE( RunUntil( [&] { return Screen() != nullptr; } ) );
        Frames( 5 );
        if ( Game()->GetBriefings().GetOpening().IsShown() )
            Keep( std::string( pWindowShot ) + "_briefing" );
        CloseWhatIsOpen();
        Frames( 2 );
    }

    // France's flag dropped on Germany's panel drafts a deal, and the
    // draft dropped on the conversation's suggestion marker suggests it.
    void ProposeADealToGermany()
    {
        CMapController* pScreen = Screen();
        // Germany is spoken to: its box in the speak-to row is checked.
        CSpeakToOption* pGermanyRow = nullptr;
        for ( CSpeakToOption* pRow : pScreen->GetAvatars()->GetSpeakToList()->GetItems() )
            if ( pRow->GetNation() == Nation( "Germany" ) )
                pGermanyRow = pRow;
        ASSERT_NE( pGermanyRow, nullptr );
        const CShortPair Box = pGermanyRow->GetCheckBox()->GetPosition();
        ClickAt( CPoint( Box.GetFirst() + 4, Box.GetSecond() + 4 ) );
        ASSERT_TRUE( pScreen->GetAvatars()->GetSpeakToNations().Contains( Nation( "Germany" ) ) );

        CInGamePanels* pPanels = pScreen->GetPanels();
        const SPosition From = pPanels->FindNationPanel( Nation( "France" ) )->GetFlag()->GetPosition();
        const SPosition To = pPanels->FindNationPanel( Nation( "Germany" ) )->GetFlag()->GetPosition();
        DragBetween( CPoint( int( From.x ) + 10, int( From.y ) + 10 ), CPoint( int( To.x ) + 10, int( To.y ) + 10 ) );
        const std::vector<std::string> Deals = MenuTitles();
        ASSERT_FALSE( Deals.empty() ) << "the deals between France and Germany are offered";
        std::string Pact = Deals.front();
        for ( const std::string& Title : Deals )
            if ( Title.find( "PACT" ) != std::string::npos || Title.find( "PEACE" ) != std::string::npos )
                Pact = Title;
        ASSERT_TRUE( Choose( Pact ) );
        Frames( 3 );

        const CNationSet Pair( Nation( "France" ), Nation( "Germany" ) );
        CGraphicalConversation* pPanel = nullptr;
        for ( CGraphicalConversation* pCandidate : pPanels->GetConversationPanels() )
            if ( pCandidate->GetNations().Equals( Pair ) )
                pPanel = pCandidate;
        ASSERT_NE( pPanel, nullptr ) << "the conversation with Germany has its panel";
        ASSERT_NE( pPanel->GetDraftMarker(), nullptr );
        auto On = []( const CDealMarkerBase* pMarker ) {
            const SPosition At = pMarker->GetSprite()->GetPosition();
            return CPoint( int( At.x ) + 8, int( At.y ) + 8 );
        };
        DragBetween( On( pPanel->GetDraftMarker() ), On( pPanel->GetSuggestionMarker() ) );
        ASSERT_TRUE( Choose( "SUGGEST" ) ) << "offered: " << ( MenuTitles().empty() ? "nothing" : MenuTitles().front() );
        Frames( 3 );
        CConversation& Talk = Game()->GetConversations().Get( Pair );
        ASSERT_TRUE( Talk.HasStatement( Game()->GetTurn(), CStage( CStage::SUGGESTION, nullptr ) ) );
        EXPECT_FALSE( Talk.GetExpressionSet( Game()->GetTurn(), CStage( CStage::SUGGESTION, nullptr ) ).IsEmpty() )
            << "the pact is suggested to Germany";
    }
};

TEST_F( SinglePlayThrough, FranceAgainstSixComputersFromAFirstStartThroughTheFirstYearToASaveAndTheMenu )
{
    EXPECT_EQ( Play( [&] {
                   // The first start: the user setup, opened by itself,
                   // then the menu.
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   CWindow* pMain = pMenu->GetMainWindow();
                   EXPECT_FALSE( pMenu->AreButtonsEnabled() ) << "no player yet";
                   Keep( "single_01_first_start", true );
                   auto* pSetup = dynamic_cast<CUserSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSetup, nullptr );
                   Type( "Ada" );
                   CEditBox* pName = pSetup->GetWindow()->GetEditBox( CString( "UserEditBox" ) );
                   ASSERT_TRUE( RunUntil( [&] { return pName->GetUnwrappedText() == CString( "Ada" ); } ) );
                   Keep( "single_02_user_setup" );
                   Click( pSetup->GetWindow(), "StartButton" );
                   ASSERT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr && pMenu->AreButtonsEnabled(); } ) );

                   // Single player: France for the person, the six others
                   // for computer players.
                   Click( pMain, "MainMenuSingleGameButton" );
                   auto* pSingle = dynamic_cast<CSinglePlayerSetupScreen*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pSingle, nullptr );
                   TakeFrance( pSingle );
                   Keep( "single_03_setup" );
                   Click( pSingle->GetWindow(), "StartButton" );
                   ASSERT_TRUE( RunUntil( [&] { return Screen() != nullptr; } ) );
                   Frames( 5 );
                   int nComputers = 0;
                   for ( TParticipant* pParticipant : Game()->GetParticipants() )
                       if ( pParticipant->GetPlayer()->GetType() == PLAYERTYPE_COMPUTER )
                           ++nComputers;
                       else
                           EXPECT_TRUE( pParticipant->GetNation() == Nation( "France" ) );
                   EXPECT_EQ( nComputers, 6 );
                   Keep( "single_04_briefing" );
                   CloseWhatIsOpen();
                   Frames( 3 );
                   Keep( "single_04_game_screen", true );

                   // Spring 1901: Paris to Gascony with Marseilles' support,
                   // the fleet of Brest out to the Mid-Atlantic.
                   Order( "par", "gas", "MOVE" );
                   Order( "mar", "gas", "SUPPORT MOVE" );
                   Order( "bre", "mao", "MOVE" );
                   {
                       const CExpressionSet& Orders = Game()->GetConversations().GetExpressionSet(
                           Game()->GetTurn(), CStage( CStage::TRUTH, nullptr ), CNationSet( Nation( "France" ) ) );
                       EXPECT_EQ( Orders.GetMoves().GetSize(), 2 );
                       EXPECT_EQ( Orders.GetOffensiveSupports().GetSize(), 1 );
                   }
                   ProposeADealToGermany();
                   Keep( "single_05_orders_and_deal" );
                   EndPhase( "single_06_playback" );
                   ASSERT_EQ( Game()->GetTurn(), TPalandryTime( 0, 4 ) ) << "Fall 1901";
                   EXPECT_TRUE( FrenchUnitAt( "gas" ) );
                   EXPECT_TRUE( FrenchUnitAt( "mao" ) );

                   // Fall 1901: the army of Gascony convoyed to Portugal,
                   // Marseilles to Spain.
                   Order( "gas", "por", "MOVE (by convoy)" );
                   Order( "mao", "por", "CONVOY" );
                   Order( "mar", "spa", "MOVE" );
                   Keep( "single_07_convoy" );
                   EndPhase();
                   EXPECT_TRUE( FrenchUnitAt( "por" ) ) << "the convoy landed";
                   Keep( "single_09_after_fall" );

                   // Another nation's retreats: the person ends that phase too.
                   if ( Game()->GetTurn().GetPhase() == 6 )
                       EndPhase( nullptr, false );
                   // The winter of 1901: End turn pressed with the mouse; the
                   // new centres left unused are warned of and confirmed.
                   ASSERT_EQ( Game()->GetTurn(), TPalandryTime( 0, 8 ) ) << ( Keep( "single_stuck" ), "" ) << "the build phase";
                   Frames( 3 );
                   Keep( "single_10_build_phase" );
                   // How 1901 went for France depends on the computer
                   // players: builds are owed when it holds more centres
                   // than units, and only then does End turn warn.
                   const CGameWorld* pWorld = Screen()->GetGameWorld();
                   const TPalandryTime Winter = Game()->GetTurn();
                   const bool bBuildsOwed =
                       pWorld->GetNoOfSupplyCenters( Nation( "France" ), Winter ) >
                       pWorld->GetNoOfArmies( Nation( "France" ), Winter ) + pWorld->GetNoOfFleets( Nation( "France" ), Winter );
                   Press( "ButtomWindow", "ResolveButton" );
                   ASSERT_EQ( Screen()->IsWindowShown( CString( "EndOfTurnConfirmDialog" ) ), bBuildsOwed )
                       << "End turn warns of unused builds, and only of them";
                   if ( bBuildsOwed )
                   {
                       Keep( "single_11_unused_builds" );
                       Press( "EndOfTurnConfirmDialog", "OKButton" );
                   }
                   // The person is ready, or the winter already resolved
                   // (which clears the readiness).
                   EXPECT_TRUE( Game()->GetTurn() != TPalandryTime( 0, 8 ) ||
                                Game()->IsReadyToResolve( Screen()->GetGameWorld()->GetFirstLocalPlayer() ) )
                       << "the build phase is ended by the mouse";

                   // The review of the year, read and closed.
                   ASSERT_TRUE( RunUntil(
                       [&] {
                           CEndOfYearDialog* pYear = Screen()->GetPanels()->GetEndOfYearDialog();
                           return Game()->GetTurn().GetYear() > 0 && pYear && pYear->IsShown();
                       },
                       1500 ) )
                       << ( Keep( "single_stuck" ), "" ) << "the review of 1901";
                   EXPECT_EQ( Game()->GetTurn(), TPalandryTime( 1, 0 ) ) << "spring 1902";
                   Keep( "single_12_end_of_year" );
                   CEndOfYearDialog* pYear = Screen()->GetPanels()->GetEndOfYearDialog();
                   PressIn( pYear->GetWindow(), "OkEndOfYearDialogButton" );
                   EXPECT_FALSE( pYear->IsShown() );

                   // A save of spring 1902 under a typed name; it holds
                   // the army the convoy landed.
                   SaveAs( "quick", "single_13_save" );
                   EXPECT_NE( ReadText( "saves/quick.txt" ).find( "\"por\"" ), std::string::npos );
                   std::filesystem::copy_file( "saves/quick.txt", personplay::OutputFolder() / "single_spring_1902.txt",
                                               std::filesystem::copy_options::overwrite_existing );

                   // Back to the menu through the game menu's Quit and its
                   // confirmation.
                   Press( "ButtomWindow", "sandboxwindowtogglebutton" );
                   Press( "SinglePlayerFloater", "QuitButton" );
                   Press( "QuitGameConfirmDialog", "OKButton" );
                   ASSERT_TRUE( RunUntil( [&] { return Menu() != nullptr && Menu()->AreButtonsEnabled(); } ) ) << "the menu again";
                   Keep( "single_14_menu_again" );

                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

// 1902 and 1903 from a save of spring 1902 that the first year's play
// leaves: loaded through the set-up, every phase ended by the person's End
// turn with the orders left as they stand, until the review of 1903. This
// person plays in German in a window of 1920 by 1080.
TEST_F( SinglePlayThrough, FromASaveOfSpring1902ToTheEndOf1903 )
{
    // The sanitizer build runs several times slower and every playback
    // runs in real time: there the walk ends with 1902.
#if defined( __SANITIZE_ADDRESS__ )
    constexpr int LAST_YEAR = 1;
#else
    constexpr int LAST_YEAR = 2;
#endif
    WriteSettingsFor( 1920, 1080, "german", "last_playername = \"Ada\"\navatar = 0\n" );
    PutSave( "single_spring_1902.txt", "spring1902.txt" );
    EXPECT_EQ( Play( [&] {
                   LoadThroughTheSetup( "spring1902.txt", "single_21_load_window" );
                   ASSERT_EQ( Game()->GetTurn(), TPalandryTime( 1, 0 ) );
                   Keep( "single_22_spring_1902" );
                   int nEmptyRetreats = 0;
                   while ( Game()->GetTurn().GetYear() < LAST_YEAR + 1 && !HasFailure() )
                   {
                       // A retreat phase in which France has no unit to
                       // retreat ends by itself, no End turn pressed.
                       if ( NothingToRetreat() )
                       {
                           ++nEmptyRetreats;
                           const TPalandryTime Empty = Game()->GetTurn();
                           Keep( "single_22b_nothing_to_retreat" );
                           EXPECT_TRUE( RunUntil(
                               [&] {
                                   CloseWhatIsOpen();
                                   return Game()->GetTurn() != Empty && !Game()->GetTurn().IsResolutionPhase();
                               },
                               1500, PLAYBACK_WAIT ) )
                               << ( Keep( "single_stuck" ), "" ) << "the retreat phase of " << Empty.GetYear() << "/"
                               << Empty.GetPhase() << " ends by itself";
                           CloseWhatIsOpen();
                           continue;
                       }
                       // Only the moves of spring and fall are played back.
                       const int nPhase = Game()->GetTurn().GetPhase();
                       _bLeaveReviewOpen = Game()->GetTurn().GetYear() == LAST_YEAR && nPhase != 0;
                       EndPhase( nullptr, nPhase == 0 || nPhase == 4 );
                       if ( Game()->GetTurn() == TPalandryTime( 2, 0 ) )
                       {
                           // The review of 1902, closed when it is up.
                           RunUntil( [&] {
                               CEndOfYearDialog* pYear = Screen()->GetPanels()->GetEndOfYearDialog();
                               return pYear && pYear->IsShown();
                           } );
                           CloseWhatIsOpen();
                           Keep( "single_23_spring_1903" );
                       }
                   }
                   RecordProperty( "empty_retreat_phases", nEmptyRetreats );
                   // The review of the last year played.
                   ASSERT_TRUE( RunUntil( [&] {
                       CEndOfYearDialog* pYear = Screen()->GetPanels()->GetEndOfYearDialog();
                       return pYear && pYear->IsShown();
                   } ) ) << "the review of the year";
                   Keep( "single_24_end_of_the_year" );
                   EXPECT_EQ( Game()->GetTurn(), TPalandryTime( LAST_YEAR + 1, 0 ) );

                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
