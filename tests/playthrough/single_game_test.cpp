// A single-player game as a person plays it from a first start: the user
// setup, the menu, France taken against six computer players, orders given
// by dragging units on the map, a deal proposed through a conversation
// panel, the spring resolved and played back, the fall's orders with a
// convoy, a save under a typed name, and the fall resolved.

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
#include "mapscreen/resolutiondirector.h"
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
    Match* Game() { return Screen()->GetMatch(); }
    TNation* Nation( const char* pName ) { return Game()->GetMap()->FindNationByName( CString( pName ) ); }
    TLocation* Place( const char* pName ) { return Game()->GetMap()->GetLocation( CString( pName ) ); }

    // France's unit standing on the place, by the board of the turn.
    bool FrenchUnitAt( const char* pPlace )
    {
        const CExpressionSet& Board =
            Game()->GetExpressionSet( Game()->GetTurn(), CStage( CStage::TRUTH, nullptr ), CNationSet( *Game()->GetMap() ) );
        const CArray<CUnitExpression> Units = Board.GetUnits();
        for ( int i = 0; i < Units.GetSize(); ++i )
            if ( Units[i].GetNation() == Nation( "France" ) && Units[i].GetLocation() == Place( pPlace ) )
                return true;
        return false;
    }

    // Closes, with the mouse, whatever window asks to be read: a briefing,
    // the review of the year.
    void CloseWhatIsOpen()
    {
        CInGamePanels* pPanels = Screen()->GetPanels();
        if ( Game()->GetBriefing().IsShown() )
            if ( CFixedWindow* pWindow = pPanels->GetBriefingWindows()->GetWindow( Game()->GetBriefing() ) )
                PressIn( pWindow, "QuitButton" );
        if ( CEndOfYearDialog* pYear = pPanels->GetEndOfYearDialog() )
            if ( pYear->IsShown() )
                PressIn( pYear->GetWindow(), "OkEndOfYearDialogButton" );
    }

    // The resolve button pressed, and the game played on until the next
    // phase the person can order in. The playback of the phase is kept as
    // a picture when asked.
    void EndPhase( const char* pPlaybackShot = nullptr )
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
            1500 ) )
            << ( Keep( "single_stuck" ), "" ) << "the phase after " << Before.GetYear() << "/" << Before.GetPhase() << " comes";
        EXPECT_TRUE( bPlayedBack ) << "the resolved phase is played back";
        Frames( 3 );
        // A phase with nothing for the person to order resolves of itself.
        RunUntil( [&] { return !Game()->GetTurn().IsResolutionPhase(); }, 600 );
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
        for ( CSpeakToOption* pRow : pScreen->GetSpeakToList()->GetItems() )
            if ( pRow->GetNation() == Nation( "Germany" ) )
                pGermanyRow = pRow;
        ASSERT_NE( pGermanyRow, nullptr );
        const CShortPair Box = pGermanyRow->GetCheckBox()->GetPosition();
        ClickAt( CPoint( Box.GetFirst() + 4, Box.GetSecond() + 4 ) );
        ASSERT_TRUE( pScreen->GetSpeakToNations().Contains( Nation( "Germany" ) ) );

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
        CConversation& Talk = Game()->GetConversation( Pair );
        ASSERT_TRUE( Talk.HasStatement( Game()->GetTurn(), CStage( CStage::SUGGESTION, nullptr ) ) );
        EXPECT_FALSE( Talk.GetExpressionSet( Game()->GetTurn(), CStage( CStage::SUGGESTION, nullptr ) ).IsEmpty() )
            << "the pact is suggested to Germany";
    }
};

TEST_F( SinglePlayThrough, FranceAgainstSixComputersFromAFirstStartThroughTheFirstSpringAndFall )
{
    EXPECT_EQ( Play( [&] {
                   // The first start: the user setup, then the menu.
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   CWindow* pMain = pMenu->GetMainWindow();
                   EXPECT_FALSE( pMenu->AreButtonsEnabled() ) << "no player yet";
                   Keep( "single_01_first_menu", true );
                   Click( pMain, "GameEntryAvatarButton" );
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
                   CSelectNationList* pNations = pSingle->GetNationList();
                   ASSERT_TRUE( RunUntil( [&] { return pNations->GetUsers().GetSize() == 1; } ) );
                   CAvatarSelectionOption* pFrance = nullptr;
                   for ( CAvatarSelectionOption* pRow : pNations->GetAvatarRows() )
                       if ( pRow->GetNation() && pRow->GetNation()->GetName() == CString( "France" ) )
                           pFrance = pRow;
                   ASSERT_NE( pFrance, nullptr );
                   // The figure's click, as its icon reports it (the figures
                   // cannot be picked by the pointer yet).
                   pFrance->OnPortraitClicked();
                   ASSERT_TRUE( RunUntil( [&] { return pFrance->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; } ) );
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
                   CloseWhatIsOpen();
                   Frames( 3 );
                   Keep( "single_04_game_screen", true );

                   // Spring 1901: Paris to Gascony with Marseilles' support,
                   // the fleet of Brest out to the Mid-Atlantic.
                   Order( "par", "gas", "MOVE" );
                   Order( "mar", "gas", "SUPPORT MOVE" );
                   Order( "bre", "mao", "MOVE" );
                   {
                       const CExpressionSet& Orders = Game()->GetExpressionSet(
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
                   // A save from the game menu, under a typed name.
                   Press( "ButtomWindow", "sandboxwindowtogglebutton" );
                   Press( "SinglePlayerFloater", "SaveButton" );
                   CFixedWindow* pSave = Screen()->GetWindow( CString( "SaveWindow" ) );
                   CEditBox* pSaveName = pSave->GetEditBox( CString( "SaveWindowEditBox" ) );
                   ASSERT_NE( pSaveName, nullptr );
                   const CShortPair SaveOrigin = pSave->CFixedWindow::GetPosition();
                   ClickAt( CPoint( SaveOrigin.GetFirst() + pSaveName->GetPosition().GetFirst() + 6,
                                    SaveOrigin.GetSecond() + pSaveName->GetPosition().GetSecond() + 6 ) );
                   Type( "quick" );
                   ASSERT_TRUE( RunUntil( [&] { return static_cast<CTextBuffer*>( pSaveName )->GetText() == CString( "quick" ); } ) )
                       << "typed: " << static_cast<CTextBuffer*>( pSaveName )->GetText().GetCharPtr();
                   Keep( "single_08_save" );
                   Press( "SaveWindow", "SaveButton" );
                   ASSERT_TRUE( std::filesystem::exists( "saves/quick.txt" ) );
                   // The save holds the fall with France's units where spring left them.
                   {
                       const std::string Saved = ReadText( "saves/quick.txt" );
                       EXPECT_NE( Saved.find( "\"gas\"" ), std::string::npos );
                       EXPECT_NE( Saved.find( "\"mao\"" ), std::string::npos );
                   }
                   Frames( 2 );
                   // The game menu opens again after the save, and closes.
                   Press( "ButtomWindow", "sandboxwindowtogglebutton" );
                   EXPECT_TRUE( Screen()->IsWindowShown( CString( "SinglePlayerFloater" ) ) ) << "the menu opens after a save";
                   Press( "SinglePlayerFloater", "CloseButton" );
                   EXPECT_FALSE( Screen()->IsWindowShown( CString( "SinglePlayerFloater" ) ) );
                   EndPhase();
                   EXPECT_TRUE( FrenchUnitAt( "por" ) ) << "the convoy landed";
                   Keep( "single_09_after_fall" );

                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
