// The panels around the map on the game screen: the nation bar, a flag
// dragged onto another nation's panel, the review of the year, the end of
// a game and the avatars.

#include <tuple>

#include "panelsfixture.h"

#include "gamemodel/avatarrepository.h"
#include "gamemodel/map.h"
#include "gamemodel/player.h"
#include "gui/3dbutton.h"
#include "gui/fixedwindow.h"
#include "gui/textbox.h"
#include "markers/markercontroller.h"
#include "panels/avataroption.h"
#include "panels/endofyeardialog.h"
#include "panels/graphicalconversation.h"
#include "panels/nationpanel.h"

using namespace panelstest;

namespace
{
TNation* NationOf( Match* pMatch, const char* pName )
{
    return pMatch->GetMap()->FindNationByName( CString( pName ) );
}
}

TEST_F( PanelsTest, TheNationBarShowsEveryNationAndMarksThePlayers )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    std::vector<CNationPanel*> Panels = _pScreen->GetPanels()->GetNationPanels();
    ASSERT_EQ( Panels.size(), 7u );
    int nMarked = 0;
    for ( CNationPanel* pPanel : Panels )
    {
        nMarked += pPanel->ShowsPlayerMark() ? 1 : 0;
        EXPECT_FALSE( pPanel->IsDead() );
        const int nCenters = _pScreen->GetGameWorld()->GetNoOfSupplyCenters( pPanel->GetNation(), _pScreen->GetMatch()->GetTurn() );
        EXPECT_EQ( std::string( pPanel->GetText().GetCharPtr() ), std::to_string( nCenters ) );
    }
    EXPECT_EQ( nMarked, 1 );
    // At 1024 pixels the panels' backgrounds leave a gap between them.
    for ( size_t i = 0; i + 1 < Panels.size(); ++i )
        EXPECT_LT( Panels[i]->GetBackground()->GetPosition().x + float( Panels[i]->GetBackgroundWidth() ),
                   Panels[i + 1]->GetBackground()->GetPosition().x )
            << "panel " << i << " reaches into the next";
    EXPECT_TRUE( _pScreen->GetPanels()->FindNationPanel( NationOf( _pScreen->GetMatch(), "France" ) )->ShowsPlayerMark() );
    // The pictures hung on a flag fill rows of three downward, below the
    // bar along the top of the screen.
    const CPoint Fourth = CNationPanel::AttachedMarkerOffset( 3 );
    EXPECT_EQ( Fourth.x, 0 );
    EXPECT_EQ( Fourth.y, 96 );
    EXPECT_EQ( CNationPanel::AttachedMarkerOffset( 2 ).x, 64 );
    // Five flags in a strip two flags high fill three columns from the
    // bottom up.
    const CPoint Flag4 = CConversationFlags::FlagOffset( 4, 5, 160, 64, 32, 32 );
    EXPECT_EQ( Flag4.x, 128 / 2 * 2 );
    EXPECT_EQ( Flag4.y, 32 );
    EXPECT_EQ( CConversationFlags::FlagOffset( 1, 5, 160, 64, 32, 32 ).y, 0 );
}

// France's flag dragged with the mouse onto Germany's panel opens the
// command menu with the deals between them, Germany ticked or not (the drop
// takes Germany into the talks); choosing one drafts it in their
// conversation, whose panel then shows.
TEST_F( PanelsTest, AFlagDroppedOnAnotherNationsPanelOffersTheirDeals )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    Match* pMatch = _pScreen->GetMatch();
    CInGamePanels* pPanels = _pScreen->GetPanels();
    TNation* pFrance = NationOf( pMatch, "France" );
    TNation* pGermany = NationOf( pMatch, "Germany" );
    ASSERT_FALSE( _pScreen->GetAvatars()->GetSpeakToNations().Contains( pGermany ) );
    // The opening briefing is closed first, as a player would.
    if ( pMatch->GetBriefings().GetOpening().IsShown() )
        CloseByMouse( pMatch->GetBriefings().GetOpening() );
    CNationPanel* pFrom = pPanels->FindNationPanel( pFrance );
    CNationPanel* pTo = pPanels->FindNationPanel( pGermany );
    ASSERT_NE( pFrom, nullptr );
    ASSERT_NE( pTo, nullptr );
    const SPosition From = pFrom->GetFlag()->GetPosition();
    const SPosition To = pTo->GetFlag()->GetPosition();
    _Mouse._Position = CPoint( int( From.x ) + 10, int( From.y ) + 10 );
    Frame();
    _Mouse._bLeft = true;
    Frame();
    Frame();
    ASSERT_EQ( _pScreen->GetMarkers()->GetDraggedItem(), pFrom ) << "a held button over the flag drags it";
    _Mouse._Position = CPoint( int( To.x ) + 10, int( To.y ) + 10 );
    Frame();
    Frame();
    _Mouse._bLeft = false;
    Frame();
    ASSERT_TRUE( _pScreen->GetMarkers()->IsCommandMenuOpen() ) << "the deals between France and Germany are offered";
    EXPECT_TRUE( _pScreen->GetAvatars()->GetSpeakToNations().Contains( pGermany ) ) << "Germany is ticked in the speak-to list";
    // The first deal is chosen through the menu's choice.
    CUnitCommandMenu* pMenu = _pScreen->GetMarkers()->GetCommandMenu();
    ASSERT_NE( pMenu, nullptr );
    ASSERT_FALSE( pMenu->GetItems().empty() );
    pMenu->GetItems().front()->Select();
    for ( int i = 0; i < 5; ++i )
        Frame();
    const CExpressionSet& Drafts =
        pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), CStage( CStage::DRAFT, pFrance ), CNationSet( pFrance, pGermany ) );
    EXPECT_GT( Drafts.GetSize(), 0 );
    bool bShown = false;
    for ( CGraphicalConversation* pPanel : pPanels->GetConversationPanels() )
        bShown = bShown || pPanel->GetNations().GetSize() == 2;
    EXPECT_TRUE( bShown ) << "the conversation with Germany has its panel";
}

// The pointer reaches Germany's panel and the button is let go in one frame
// (a quick flick, or the move and the release read together): the panel it
// left a frame ago is not taken for the target, which would offer France a
// deal with itself.
TEST_F( PanelsTest, AFlagLetGoInTheFrameItReachesAPanelOffersThatPanelsDeals )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    Match* pMatch = _pScreen->GetMatch();
    CInGamePanels* pPanels = _pScreen->GetPanels();
    if ( pMatch->GetBriefings().GetOpening().IsShown() )
        CloseByMouse( pMatch->GetBriefings().GetOpening() );
    CNationPanel* pFrom = pPanels->FindNationPanel( NationOf( pMatch, "France" ) );
    CNationPanel* pTo = pPanels->FindNationPanel( NationOf( pMatch, "Germany" ) );
    ASSERT_TRUE( pFrom && pTo );
    const SPosition From = pFrom->GetFlag()->GetPosition();
    const SPosition To = pTo->GetFlag()->GetPosition();
    DragBetween( CPoint( int( From.x ) + 10, int( From.y ) + 10 ), CPoint( int( To.x ) + 10, int( To.y ) + 10 ), true );
    const std::vector<std::string> Titles = MenuTitles();
    EXPECT_TRUE( std::ranges::count( Titles, std::string( "ALLIANCE" ) ) == 1 && std::ranges::count( Titles, std::string( "DEBT" ) ) == 0 )
        << "the deals with Germany, not France's with itself: " << ::testing::PrintToString( Titles );
}

TEST_F( PanelsTest, TheRowsOfTheReviewWriteTheirFiguresAndSpaceTheirFlags )
{
    const std::pair<int, const char*> Growths[] = { { 0, "0" }, { 1, "+1" }, { -1, "-1" }, { 12, "+12" } };
    for ( const auto& [ nGrowth, pText ] : Growths )
        EXPECT_EQ( std::string( CEndOfYearDialogEntry::FormatGrowth( nGrowth ).GetCharPtr() ), pText );
    // Flags 32 wide with a gap of 2 in a column of 100: three side by side,
    // more drawn closer but still ending inside the column.
    const std::tuple<int, int> Steps[] = { { 1, 34 }, { 2, 34 }, { 3, 34 }, { 4, 22 }, { 6, 13 } };
    for ( const auto& [ nFlags, nStep ] : Steps )
    {
        EXPECT_EQ( CEndOfYearDialogEntry::FlagStep( nFlags, 2, 32, 100 ), nStep ) << nFlags << " flags";
        EXPECT_LE( ( nFlags - 1 ) * CEndOfYearDialogEntry::FlagStep( nFlags, 2, 32, 100 ) + 32, 100 );
    }
}

// A year played through the resolve button: the review opens on it with a
// row per nation in rank order, the player's own highlighted, and pages
// nowhere from the only year.
TEST_F( PanelsTest, AfterAYearTheReviewListsTheSevenNations )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    for ( int nTurn = 0; nTurn < 2; ++nTurn )
    {
        Click( "ButtomWindow", "ResolveButton" );
        if ( !_pScreen->GetMatch()->IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() ) )
            Click( "EndOfTurnConfirmDialog", "OKButton" );
        Frame();
        OthersReady();
        for ( int i = 0; i < 5 && !_pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
            Frame();
        OthersDone();
        for ( int i = 0; i < 30 && _pScreen->GetMatch()->GetTurn().GetYear() == 0; ++i )
            Frame();
        for ( int i = 0; i < 5; ++i )
            Frame();
    }
    ASSERT_EQ( _pScreen->GetMatch()->GetTurn().GetYear(), 1 );
    CEndOfYearDialog* pDialog = _pScreen->GetPanels()->GetEndOfYearDialog();
    ASSERT_NE( pDialog, nullptr ) << "the new year opens the review";
    EXPECT_TRUE( pDialog->IsShown() );
    EXPECT_EQ( std::string( pDialog->GetYearText().GetCharPtr() ), "1901" );
    ASSERT_NE( pDialog->GetList(), nullptr );
    std::vector<CEndOfYearDialogEntry*> Rows = pDialog->GetList()->GetItems();
    ASSERT_EQ( Rows.size(), 7u );
    int nHighlighted = 0;
    const CYearRecord* pYear = FindYearRecord( _pScreen->GetPanels()->GetYearRecords(), 0 );
    ASSERT_NE( pYear, nullptr );
    std::vector<CNationYearRecord*> Nations = pYear->GetNations();
    for ( size_t i = 0; i < Rows.size(); ++i )
    {
        const std::vector<CString> Texts = Rows[i]->GetTexts();
        EXPECT_EQ( std::string( Texts[0].GetCharPtr() ), std::to_string( i + 1 ) ) << "ranks are positions";
        EXPECT_EQ( std::string( Texts[5].GetCharPtr() ), std::to_string( Nations[i]->GetSupplyCenters() ) );
        EXPECT_EQ( Nations[i]->GetSupplyCenterGrowth(), 0 ) << "the first year has nothing to grow from";
        if ( i > 0 )
        {
            EXPECT_GE( Nations[i - 1]->GetSupplyCenters(), Nations[i]->GetSupplyCenters() );
        }
        nHighlighted += Nations[i]->IsHighlighted() ? 1 : 0;
    }
    EXPECT_EQ( nHighlighted, 1 );
    pDialog->OnNext();
    pDialog->OnPrevious();
    EXPECT_EQ( pDialog->GetYear(), 0 ) << "one year: nowhere to page to";
    // With one year both arrows are greyed, and say why.
    for ( const char* pArrow : { "PreviousEndOfYearDialogButton", "NextEndOfYearDialogButton" } )
    {
        CButton* pButton = pDialog->GetWindow()->GetButton( CString( pArrow ) );
        ASSERT_NE( pButton, nullptr );
        EXPECT_EQ( pButton->GetState(), CButton::STATE_DISABLED ) << pArrow << " is live with one year";
    }
    // The units' rows under the review make way for it (they covered its
    // rank column at 1024x768).
    ASSERT_NE( _pScreen->GetMarkers()->GetOrderList(), nullptr );
    Frame();
    EXPECT_TRUE( _pScreen->GetMarkers()->AreOrderRowsHidden() ) << "the units' rows stand over the review";
    const std::filesystem::path Shot = std::filesystem::canonical( "/proc/self/exe" ).parent_path() / "endofyear.png";
    Frame();
    EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( Shot.string().c_str() ) ) );
    // OK closes it.
    CFixedWindow* pWindow = pDialog->GetWindow();
    ASSERT_NE( pWindow, nullptr );
    const CShortPair Origin = pWindow->CFixedWindow::GetPosition();
    const CShortPair At = pWindow->GetButton( CString( "OkEndOfYearDialogButton" ) )->GetPosition();
    ClickAt( CPoint( Origin.GetFirst() + At.GetFirst() + 6, Origin.GetSecond() + At.GetSecond() + 6 ) );
    EXPECT_FALSE( pDialog->IsShown() );
    Frame();
    EXPECT_FALSE( _pScreen->GetMarkers()->AreOrderRowsHidden() ) << "the units' rows come back with the review closed";
    EXPECT_EQ( _pLog->MissingTypes(), std::vector<std::string>() );
}

// A game won by the player's nation shows the win briefing and leaves the
// map once it is closed; the other nations' players see the defeat; a game
// ended with nobody winning and no draw agreed says so, not that it is a
// draw. Each briefing's name stands in its title band.
TEST_F( PanelsTest, AFinishedGameShowsItsBriefingAndLeavesWhenItIsClosed )
{
    struct SCase
    {
        const char* pNation;
        int nCentres;
        const char* pTitle;
    };
    // Russia alone holds four centres at the start.
    const SCase Cases[] = { { "Russia", 4, "Victory" }, { "France", 4, "Defeat" }, { "France", 18, "Game ended" } };
    for ( const SCase& Case : Cases )
    {
        Start( GameWithVictoryAt( Case.nCentres, Case.pNation ), GAME_WORLD_LOCAL, Case.pNation );
        Frame();
        Match* pMatch = _pScreen->GetMatch();
        if ( pMatch->GetBriefings().GetOpening().IsShown() )
            CloseByMouse( pMatch->GetBriefings().GetOpening() );
        _pScreen->GetGameWorld()->EndGame();
        Frame();
        Frame();
        CBriefing* pShown = _pScreen->GetPanels()->GetEndBriefing();
        ASSERT_NE( pShown, nullptr ) << Case.pTitle;
        if ( Case.nCentres == 4 )
        {
            EXPECT_EQ( pShown, Case.pNation == std::string( "Russia" ) ? &pMatch->GetBriefings().GetWin() : &pMatch->GetBriefings().GetLose() )
                << Case.pNation;
        }
        EXPECT_TRUE( pShown->IsShown() ) << "the game waits for the player";
        CFixedWindow* pWindow = _pScreen->GetPanels()->GetBriefingWindows()->GetWindow( *pShown );
        ASSERT_NE( pWindow, nullptr );
        ASSERT_NE( pWindow->GetTextBox( CString( "Title" ) ), nullptr );
        EXPECT_STREQ( pWindow->GetTextBox( CString( "Title" ) )->GetText().GetCharPtr(), Case.pTitle ) << Case.pNation;
        CloseByMouse( *pShown );
        Frame();
        EXPECT_FALSE( pShown->IsShown() );
        _pScreen.reset();
    }
}

// The avatar named by a player's machine is looked up among the game's
// avatars: a name that is none of them makes no figure and names no file.
TEST_F( PanelsTest, AnAvatarNameFromTheNetworkOnlyNamesOurOwnAvatars )
{
    const TAvatarRepository Avatars;
    ASSERT_NE( CAvatarOption::FindAvatar( Avatars, CString( "Owl3D" ) ), nullptr );
    EXPECT_EQ( CAvatarOption::FindAvatar( Avatars, CString( "../../../etc/passwd" ) ), nullptr );
    EXPECT_EQ( CAvatarOption::FindAvatar( Avatars, CString( "" ) ), nullptr );
    const std::pair<const char*, const char*> Names[] = {
        { "Owl3D", "a_Owl_46.x" }, { "3D", "a__46.x" }, { "D", "a__46.x" }, { "", "a__46.x" } };
    for ( const auto& [ pModel, pFile ] : Names )
        EXPECT_EQ( std::string( CAvatarOption::AvatarAnimationName( CString( pModel ), CString( "46" ) ).GetCharPtr() ), pFile );

    // The figures' animations, as the game loads them at start-up.
    _pGraphics->PreloadAnimation( CString( "gfx/avatars/avatars_animation" ) );
    _pGraphics->PreloadAnimation( CString( "gfx/avatars/clothes_animation" ) );
    TPlayer* pPlayer = FindOrAddPlayer( _Players, CString( "Visitor" ), PLAYERTYPE_LOCAL_HUMAN );
    std::unique_ptr<Match> pMatch = StandardGame();
    TNation* pFrance = NationOf( pMatch.get(), "France" );
    CScene Scene;
    pPlayer->SetAvatarName( CString( "../../../etc/passwd" ) );
    {
        CAvatarOption Row( pPlayer, pFrance, _pGui.get(), &Scene, new CReaction( false, CString( "46" ), 22 ), Avatars );
        EXPECT_EQ( Row.GetAvatarIcon(), nullptr );
        EXPECT_FALSE( Row.PlayAnimation( CString( "4" ) ) );
    }
    for ( const auto& Avatar : Avatars.GetAvatars() )
    {
        pPlayer->SetAvatarName( Avatar->GetName() + CString( "3D" ) );
        CAvatarOption Row( pPlayer, pFrance, _pGui.get(), &Scene, new CReaction( false, CString( "46" ), 22 ), Avatars );
        EXPECT_NE( Row.GetAvatarIcon(), nullptr ) << Avatar->GetName().GetCharPtr();
        EXPECT_EQ( Row.GetPlayedSound(), pPlayer->IsFemale() ? 22 : 36 );
        EXPECT_FALSE( Row.IsReactionDone() );
        break;
    }
    // The closed figures go with the manager's next update, before the scene.
    _pGui->Update( _Mouse, _Keyboard, CKeyEvent() );
}

// The panels stop listening to the board when they go: a change after
// that reaches nobody who is gone.
TEST_F( PanelsTest, PanelsThatGoStopListeningToTheBoard )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    {
        CInGamePanels Second( _pGraphics.get(), _pGui.get(), _pScreen->GetSceneLayer(), _pScreen->GetGameWorld(),
                              _pScreen->GetGraphicalMap(), _pScreen->GetMarkers() );
        Second.Rebuild();
    }
    TOrderSet& Board = _pScreen->GetMatch()->GetOrderSet();
    Board = Board;
    Frame();
    EXPECT_EQ( _pScreen->GetPanels()->GetNationPanels().size(), 7u );
}

// A confirmed deal with Germany and an order against it: ending the turn
// with the mouse raises the warning naming both nations, and confirming it
// ends the turn.
TEST_F( PanelsTest, OrdersAgainstADealRaiseTheWarningNamingItsNations )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    Match* pMatch = _pScreen->GetMatch();
    if ( pMatch->GetBriefings().GetOpening().IsShown() )
        CloseByMouse( pMatch->GetBriefings().GetOpening() );
    TMap* pMap = pMatch->GetMap();
    TNation* pFrance = NationOf( pMatch, "France" );
    TNation* pGermany = NationOf( pMatch, "Germany" );
    const TPalandryTime Turn = pMatch->GetTurn();
    const CStage Truth( CStage::TRUTH, nullptr );
    // France agreed with Germany to hold in Paris, and orders the army into
    // Burgundy.
    const CUnitExpression Army( pMap->GetLocation( CString( "par" ) ), pFrance );
    CExpressionSet Deal;
    Deal.AddHold( CHoldExpression( Army ) );
    pMatch->GetConversations().StoreExpressionSet( Deal, Turn, CStage( CStage::CONFIRMED, nullptr ), CNationSet( pFrance, pGermany ) );
    pMatch->GetConversations().AddExpression( CMoveExpression( Army, pMap->GetLocation( CString( "bur" ) ), false ), Turn, Truth,
                           CNationSet( pFrance ) );
    Frame();
    Click( "ButtomWindow", "ResolveButton" );
    CFixedWindow* pDialog = _pScreen->GetWindow( CString( "EndOfTurnConfirmDialog" ) );
    ASSERT_NE( pDialog, nullptr );
    const std::string Text = pDialog->GetTextBox( CString( "Text" ) )->GetText().GetCharPtr();
    EXPECT_NE( Text.find( "conflict with the agreement between" ), std::string::npos ) << Text;
    EXPECT_NE( Text.find( "France" ), std::string::npos ) << Text;
    EXPECT_NE( Text.find( "Germany" ), std::string::npos ) << Text;
    EXPECT_NE( Text.find( "Are you sure that you want to end your turn?" ), std::string::npos ) << Text;
    EXPECT_FALSE( pMatch->IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() ) );
    EXPECT_TRUE( _pScreen->IsWindowShown( CString( "EndOfTurnConfirmDialog" ) ) ) << "the screen knows its warning is up";
    Click( "EndOfTurnConfirmDialog", "OKButton" );
    Frame();
    EXPECT_FALSE( _pScreen->IsWindowShown( CString( "EndOfTurnConfirmDialog" ) ) );
    EXPECT_TRUE( pMatch->IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() ) ) << "confirming ends the turn";
}

// A year's record: a move into a province where another power stands is an
// attack on it, named once however often the year repeats it, a support of
// another power's move a support of it, and the first year's changes count
// from the position the game started in.
TEST_F( PanelsTest, AYearsRecordCountsAttacksAndSupports )
{
    StartScreen( GAME_WORLD_LOCAL );
    Match* pMatch = _pScreen->GetMatch();
    TMap* pMap = pMatch->GetMap();
    TNation* pFrance = NationOf( pMatch, "France" );
    TNation* pGermany = NationOf( pMatch, "Germany" );
    const CStage Truth( CStage::TRUTH, nullptr );
    const CUnitExpression French( pMap->GetLocation( CString( "bur" ) ), pFrance );
    const CUnitExpression German( pMap->GetLocation( CString( "mun" ) ), pGermany );
    CExpressionSet Orders;
    Orders.AddMove( CMoveExpression( French, pMap->GetLocation( CString( "mun" ) ), false ) );
    Orders.AddOffensiveSupport(
        COffensiveSupportExpression( French, CMoveExpression( German, pMap->GetLocation( CString( "ruh" ) ), false ) ) );
    pMatch->GetConversations().StoreExpressionSet( Orders, TPalandryTime( 0, 0 ), Truth, CNationSet( pFrance ) );
    // The fall attacks Germany again.
    CExpressionSet Fall;
    Fall.AddMove( CMoveExpression( French, pMap->GetLocation( CString( "mun" ) ), false ) );
    pMatch->GetConversations().StoreExpressionSet( Fall, TPalandryTime( 0, 4 ), Truth, CNationSet( pFrance ) );
    pMatch->GetConversations().StoreExpressionSet( pMatch->GetTruth(), TPalandryTime( 0, 4 ), Truth, CNationSet( *pMap ) );
    // The next spring France has an army and a centre more than it began with.
    CExpressionSet NextSpring( pMatch->GetTruth() );
    NextSpring.AddUnit( CUnitExpression( pMap->GetLocation( CString( "gas" ) ), pFrance ) );
    NextSpring.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( pMap->GetProvince( CString( "spa" ) ), pFrance ) );
    pMatch->GetConversations().StoreExpressionSet( NextSpring, TPalandryTime( 1, 0 ), Truth, CNationSet( *pMap ) );

    std::unique_ptr<CNationYearRecord> pRecord = MakeNationYearRecord( *_pScreen->GetGameWorld(), pFrance, 0, nullptr );
    ASSERT_EQ( pRecord->GetAttacks().size(), 1u ) << "attacked twice, named once";
    EXPECT_EQ( std::string( pRecord->GetAttacks()[0].GetCharPtr() ), "EndOfYearFlagGermany" );
    ASSERT_EQ( pRecord->GetSupports().size(), 1u );
    EXPECT_EQ( std::string( pRecord->GetSupports()[0].GetCharPtr() ), "EndOfYearFlagGermany" );
    EXPECT_EQ( pRecord->GetArmies(), 3 );
    EXPECT_EQ( pRecord->GetArmyGrowth(), 1 );
    EXPECT_EQ( pRecord->GetFleetGrowth(), 0 );
    EXPECT_EQ( pRecord->GetSupplyCenters(), 4 );
    EXPECT_EQ( pRecord->GetSupplyCenterGrowth(), 1 );
    EXPECT_TRUE( pRecord->IsHighlighted() );
}

// In the build phase France, one army short of its centres, drags its flag
// off its panel onto Paris with the mouse: the menu offers the army built
// there, and choosing it orders the build, which the panel then counts.
TEST_F( PanelsTest, AFlagDraggedOntoAHomeCentreOrdersABuild )
{
    std::string Text = ReadText( PALANDRY_DATA_DIR "/Scenario/standard.txt" );
    Text.replace( Text.find( "season = spring" ), 15, "season = build" );
    const std::string Paris = "unit = {\n            location = \"par\"\n            nation = \"France\"\n        }";
    ASSERT_NE( Text.find( Paris ), std::string::npos );
    Text.erase( Text.find( Paris ), Paris.size() );
    {
        std::ofstream File( "builds.txt" );
        File << Text;
    }
    CString Errors;
    std::unique_ptr<Match> pGame( CMatchDocument::LoadFile( CString( "builds.txt" ), &_Maps, &_Players, &Errors ) );
    ASSERT_NE( pGame, nullptr ) << Errors.GetCharPtr();
    TakePart( *pGame, CString( "France" ) );
    Start( std::move( pGame ), GAME_WORLD_LOCAL, "France" );
    Frame();
    CloseOpeningBriefing();
    Match* pMatch = _pScreen->GetMatch();
    TNation* pFrance = NationOf( pMatch, "France" );
    CNationPanel* pPanel = _pScreen->GetPanels()->FindNationPanel( pFrance );
    ASSERT_NE( pPanel, nullptr );
    EXPECT_STREQ( pPanel->GetText().GetCharPtr(), "3(+1)" ) << "three centres, two units: one build open";

    const SPosition Flag = pPanel->GetFlag()->GetPosition();
    DragBetween( CPoint( int( Flag.x ) + 10, int( Flag.y ) + 10 ), markertest::ScreenPointOn( *_pScreen, "par" ) );
    ASSERT_TRUE( Choose( "BUILD ARMY" ) ) << "the army built in Paris is offered";
    for ( int i = 0; i < 3; ++i )
        Frame();
    const CExpressionSet& Orders =
        pMatch->GetConversations().GetExpressionSet( pMatch->GetTurn(), CStage( CStage::TRUTH, nullptr ), CNationSet( pFrance ) );
    EXPECT_EQ( Orders.GetNoOfBuilds( pFrance ), 1 );
    pPanel = _pScreen->GetPanels()->FindNationPanel( pFrance );
    ASSERT_NE( pPanel, nullptr );
    EXPECT_STREQ( pPanel->GetText().GetCharPtr(), "3" ) << "the build is no longer open";
}
