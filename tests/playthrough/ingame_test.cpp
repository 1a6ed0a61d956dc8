// The game screen as a newcomer meets it, at three window sizes and in two
// languages: a game of 1902 loaded through the set-up, then the order menu,
// a drop that leads nowhere, a drop past the window's right edge, France's
// flag dropped on Germany's panel without a tick and on its emblem, the
// deal suggested with a click and the player told so, the ticks gone with
// the offer and every step kept on the talks' panel, the orders window and
// the talks after it, and the
// game menu over a phase clock that stands and a map that takes no drag,
// and another language chosen in
// the settings over the game, which the open screen speaks at once. Every
// picture is kept in the build folder and every text it shows is read back
// whole.

#include "personplay.h"
#include "mapscreen/buttonbarview.h"
#include "mapscreen/settingsview.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/orderswindowview.h"

#include "gameentry/avatarselectionoption.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/settingsscreen.h"
#include "gameentry/settingslists.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "gamemodel/province.h"
#include "graphicstypes/maptext.h"
#include "map3d/graphicalmap.h"
#include "gui/buttonstandard.h"
#include "gui/dropdownmenutype.h"
#include "gui/window.h"
#include "map3d/mapcamera.h"
#include "graphics/graphicalobject.h"
#include "gui/textbox.h"
#include "mapscreen/objecttooltipview.h"
#include "markers/currentorderrow.h"
#include "markers/dealmarker.h"
#include "gui/hovertooltip.h"
#include "gui/listbox.h"
#include "negotiation/conversation.h"
#include "panels/briefingwindows.h"
#include "panels/endofyeardialog.h"
#include "panels/graphicalconversation.h"
#include "panels/ingamepanels.h"
#include "panels/nationpanel.h"

namespace
{
using personplay::CPersonPlay;

constexpr int ESCAPE_KEY = 0x01;

struct SLook
{
    int nWidth;
    int nHeight;
    const char* pLanguage;
    int nNewLanguage; // chosen in the settings over the game
};

class InGamePlayThrough : public CPersonPlay, public ::testing::WithParamInterface<SLook>
{
protected:
    std::string Name( const char* pStep ) const
    {
        const SLook& Look = GetParam();
        return std::string( "ingame_" ) + Look.pLanguage + "_" + std::to_string( Look.nWidth ) + "_" + pStep;
    }
    TNation* Nation( const char* pName ) { return Screen()->GetMatch()->GetMap()->FindNationByName( CString( pName ) ); }
    void PressKey( int nKey )
    {
        PlatformInjectKey( Window(), nKey, true );
        Frames( 2 );
        PlatformInjectKey( Window(), nKey, false );
        Frames( 2 );
    }
    static CPoint Centre( const CGraphicalObject* pSprite )
    {
        const SPosition At = pSprite->GetPosition();
        const SSize16 Size = pSprite->GetSize();
        return CPoint( int( At.x ) + Size.nWidth / 2, int( At.y ) + Size.nHeight / 2 );
    }
    // The message line's picture, where it stands now.
    CGraphicalObject* Message() { return Screen()->GetStatusLine()->GetStatusBar() ? Screen()->GetStatusLine()->GetStatusBar()->GetSprite() : nullptr; }

    // The pointer rests on the point for a second: the text of the tooltip
    // over what lies there (empty when none shows).
    // The tooltip shown once the pointer has rested on the point: waited for
    // frame by frame (a loaded machine draws few frames in the half second
    // the tooltip waits), for five seconds at most.
    std::string TooltipAt( CPoint At )
    {
        MoveTo( At );
        const auto Shown = [&]() -> CTextBox* {
            CHoverTooltip* pTip = Screen()->GetTooltips()->GetObjectTooltipBox();
            CTextBox* pBox = pTip ? pTip->GetBox() : nullptr;
            if ( !pBox || !pBox->IsTextShown() || !pBox->GetSprite() || !pBox->GetSprite()->IsVisible() )
                return nullptr;
            return pBox;
        };
        // A tooltip of the object the pointer left may still stand for a
        // frame.
        Frames( 2 );
        const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds( 5000 );
        while ( !Shown() && std::chrono::steady_clock::now() < Until )
            Frames( 1 );
        CTextBox* pBox = Shown();
        return pBox ? pBox->GetText().GetCharPtr() : std::string();
    }

    // A drag that opens a menu: tried again when the markers were made
    // anew under it (the computer players' doings change the board).
    void DragToMenu( CPoint From, CPoint To )
    {
        DragBetween( From, To );
        for ( int i = 0; i < 3 && MenuTitles().empty(); ++i )
        {
            Frames( 5 );
            DragBetween( From, To );
        }
    }

    // The phase clock reads the same for two and a half seconds.
    bool ClockStands()
    {
        const std::string Before = Screen()->GetButtonBar()->GetPhaseTimerText().GetCharPtr();
        const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds( 2500 );
        while ( std::chrono::steady_clock::now() < Until )
            Frames( 1 );
        return Before == Screen()->GetButtonBar()->GetPhaseTimerText().GetCharPtr();
    }

    // From the main menu: a game of the spring of 1902, France taken.
    void LoadSpring1902()
    {
        CMainMenu* pMenu = Menu();
        ASSERT_TRUE( pMenu && RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) );
        Click( pMenu->GetMainWindow(), "MainMenuSingleGameButton" );
        auto* pSingle = dynamic_cast<CSinglePlayerSetupScreen*>( pMenu->GetCurrentScreen() );
        ASSERT_NE( pSingle, nullptr );
        ASSERT_TRUE( RunUntil( [&] { return pSingle->GetNationList()->GetUsers().GetSize() == 1; } ) );
        Click( pSingle->GetWindow(), "LoadButton" );
        CGameEntryCheckboxOption* pRow = nullptr;
        for ( CGameEntryCheckboxOption* pCandidate : pSingle->GetFileList()->GetItems() )
            if ( pCandidate->GetText().FindString( CString( "spring1902" ) ) >= 0 )
                pRow = pCandidate;
        ASSERT_NE( pRow, nullptr ) << "the save is offered";
        Frames( 2 );
        ClickSprite( pRow->GetCheckBox()->GetSprite() );
        Click( pSingle->GetLoadWindow(), "LoadButton" );
        CAvatarSelectionOption* pFrance = nullptr;
        for ( CAvatarSelectionOption* pNation : pSingle->GetNationList()->GetAvatarRows() )
            if ( pNation->GetNation() && pNation->GetNation()->GetName() == CString( "France" ) )
                pFrance = pNation;
        ASSERT_NE( pFrance, nullptr );
        if ( pFrance->GetPlayer()->GetType() != PLAYERTYPE_LOCAL_HUMAN )
            pFrance->OnPortraitClicked();
        ASSERT_TRUE( RunUntil( [&] { return pFrance->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; } ) );
        Click( pSingle->GetWindow(), "StartButton" );
        ASSERT_TRUE( RunUntil( [&] { return Screen() != nullptr; } ) );
        // The opening briefing and the year's review are closed as a person
        // closes them.
        Match* pGame = Screen()->GetMatch();
        // The clock stands while the opening briefing is read.
        ASSERT_TRUE( RunUntil( [&] { return pGame->GetBriefings().GetOpening().IsShown(); } ) ) << "the opening briefing";
        EXPECT_TRUE( ClockStands() ) << "under the opening briefing";
        ASSERT_TRUE( RunUntil( [&] {
            if ( pGame->GetBriefings().GetOpening().IsShown() )
                if ( CFixedWindow* pWindow = Screen()->GetPanels()->GetBriefingWindows()->GetWindow( pGame->GetBriefings().GetOpening() ) )
                    PressIn( pWindow, "QuitButton" );
            if ( CEndOfYearDialog* pYear = Screen()->GetPanels()->GetEndOfYearDialog(); pYear && pYear->IsShown() )
                PressIn( pYear->GetWindow(), "OkEndOfYearDialogButton" );
            CEndOfYearDialog* pYear = Screen()->GetPanels()->GetEndOfYearDialog();
            return !pGame->GetBriefings().GetOpening().IsShown() && !( pYear && pYear->IsShown() );
        } ) );
        Frames( 2 );
    }
};

TEST_P( InGamePlayThrough, ANewcomersFirstMinutesOnTheMap )
{
    const SLook& Look = GetParam();
    WriteSettings( std::string( "last_playername = \"Eva\"\navatar = 0\n" ) );
    WriteSettingsFor( Look.nWidth, Look.nHeight, Look.pLanguage, "last_playername = \"Eva\"\navatar = 0\n" );
    std::filesystem::create_directories( "saves" );
    std::filesystem::copy_file( std::filesystem::path( PALANDRY_TEST_DIR ) / "reference" / "single_spring_1902.txt",
                                "saves/spring1902.txt" );
    EXPECT_EQ( Play( [&] {
                   LoadSpring1902();
                   ASSERT_NE( Screen(), nullptr );
                   MoveTo( CPoint( Look.nWidth / 2, Look.nHeight / 2 ) );
                   Keep( Name( "01_map" ) );

                   // The order menu of an army, each row read whole.
                   const std::pair<const char*, const char*> Moves[] = { { "spa", "gas" }, { "por", "spa" }, { "mao", "bre" }, { "par", "bur" } };
                   std::pair<const char*, const char*> Ordered;
                   for ( const auto& Move : Moves )
                   {
                       DragBetween( On( Move.first ), On( Move.second ) );
                       Ordered = Move;
                       if ( !MenuTitles().empty() )
                           break;
                   }
                   ASSERT_FALSE( MenuTitles().empty() ) << "the order menu opens";
                   const std::vector<std::string> OwnOrders = MenuTitles();
                   EXPECT_TRUE( ClockStands() ) << "the clock stands while the order menu is open";
                   MoveTo( CPoint( 4, Look.nHeight - 4 ) );
                   Keep( Name( "02_order_menu" ) );
                   PressKey( ESCAPE_KEY );
                   EXPECT_FALSE( Screen()->GetMarkers()->IsCommandMenuOpen() ) << "Esc closes the order menu";

                   // A drop that leads nowhere is explained beside the
                   // pointer.
                   const CPoint Far = On( "tyr" );
                   DragBetween( On( "spa" ), Far );
                   EXPECT_FALSE( Screen()->GetMarkers()->IsCommandMenuOpen() );
                   EXPECT_FALSE( Screen()->GetStatusLine()->GetStatusText().IsEmpty() ) << "the player is told why";
                   if ( CGraphicalObject* pNote = Message() )
                   {
                       const CPoint Middle = Centre( pNote );
                       EXPECT_LT( std::abs( Middle.x - Far.x ), pNote->GetSize().nWidth / 2 + 60 ) << "beside the pointer";
                       EXPECT_LT( std::abs( Middle.y - Far.y ), pNote->GetSize().nHeight / 2 + 60 ) << "beside the pointer";
                   }
                   Keep( Name( "03_no_order" ) );

                   // Let go past the window's right edge: the drag ends
                   // there, and a plain click later issues nothing.
                   const CPoint From = On( "spa" );
                   MoveTo( From );
                   PlatformInjectMouseButton( Window(), 0, true );
                   Frames( 2 );
                   MoveTo( CPoint( Look.nWidth + 40, From.y ) );
                   PlatformInjectMouseButton( Window(), 0, false );
                   Frames( 3 );
                   EXPECT_EQ( Screen()->GetMarkers()->GetDraggedItem(), nullptr ) << "the drag ended where the button was released";
                   ClickAt( On( "gas" ) );
                   EXPECT_FALSE( Screen()->GetMarkers()->IsCommandMenuOpen() ) << "a plain click issues nothing";

                   // France's flag dropped on Germany's panel, nobody ticked:
                   // the deals are offered, each row read whole.
                   TNation* pFrance = Nation( "France" );
                   TNation* pGermany = Nation( "Germany" );
                   Screen()->GetAvatars()->SetSpeakToNations( CNationSet( pFrance ) );
                   Frames( 3 );
                   CNationPanel* pOwn = Screen()->GetPanels()->FindNationPanel( pFrance );
                   CNationPanel* pTheirs = Screen()->GetPanels()->FindNationPanel( pGermany );
                   ASSERT_TRUE( pOwn && pTheirs );
                   DragBetween( Centre( pOwn->GetFlag() ), Centre( pTheirs->GetFlag() ) );
                   ASSERT_FALSE( MenuTitles().empty() ) << "the deals with Germany are offered without a tick";
                   EXPECT_TRUE( Screen()->GetAvatars()->GetSpeakToNations().Contains( pGermany ) );
                   const std::vector<std::string> Deals = MenuTitles();
                   PressKey( ESCAPE_KEY );
                   // Dropped on Germany's emblem rather than its flag, the
                   // same deals: nothing falls through to the province under it.
                   // (The panels are made again after each change: looked
                   // up each time they are used.)
                   const auto Panel = [&]( TNation* pNation ) { return Screen()->GetPanels()->FindNationPanel( pNation ); };
                   Frames( 3 );
                   ASSERT_NE( Panel( pGermany )->GetIcon(), nullptr );
                   DragToMenu( Centre( Panel( pFrance )->GetFlag() ), Centre( Panel( pGermany )->GetIcon() ) );
                   ASSERT_EQ( MenuTitles(), Deals ) << "a drop on the emblem is a drop on the nation";
                   MoveTo( CPoint( 4, Look.nHeight - 4 ) );
                   Keep( Name( "04_deal_menu" ) );
                   ASSERT_TRUE( Choose( MenuTitles().front() ) );
                   Frames( 5 );

                   // The draft suggested: the player is told it reached
                   // Germany.
                   // The panels are made again after each change: the talks'
                   // panel is looked up each time it is used.
                   const auto Talks = [&]() -> CGraphicalConversation* {
                       for ( CGraphicalConversation* pPanel : Screen()->GetPanels()->GetConversationPanels() )
                           if ( pPanel->GetNations().Equals( CNationSet( pFrance, pGermany ) ) )
                               return pPanel;
                       return nullptr;
                   };
                   ASSERT_TRUE( RunUntil( [&] { return Talks() != nullptr; } ) ) << "the talks with Germany have their panel";
                   // One click on the draft offers to suggest it.
                   ClickAt( Centre( Talks()->GetDraftMarker()->GetSprite() ) );
                   ASSERT_TRUE( Choose( "SUGGEST" ) ) << ::testing::PrintToString( MenuTitles() );
                   Frames( 3 );
                   const std::string Told = Screen()->GetStatusLine()->GetStatusText().GetCharPtr();
                   CInternationalizedText Expected =
                       CString( "panels\\negotiationnews.cpp" ).Localise( CString( "Your suggestion has reached $nations$." ) );
                   Expected.SetTextArgument( CString( "nations" ), CNationSet( pGermany ).GetPhrase() );
                   const std::string Reached = Expected.GetText( _pApplication->GetSettings()->GetLanguage() ).GetCharPtr();
                   // Germany's computer player takes it in at once, and the
                   // player is told that it has seen it.
                   CInternationalizedText SeenText =
                       CString( "panels\\negotiationnews.cpp" ).Localise( CString( "$nation$ has seen your suggestion." ) );
                   SeenText.SetTextArgument( CString( "nation" ), pGermany->GetScreenName() );
                   const std::string Seen = SeenText.GetText( _pApplication->GetSettings()->GetLanguage() ).GetCharPtr();
                   EXPECT_TRUE( Told == Reached || Told == Seen ) << Told;
                   MoveTo( CPoint( Look.nWidth / 2, Look.nHeight - 4 ) );
                   Keep( Name( "05_suggested" ) );
                   EXPECT_TRUE( RunUntil( [&] { return Seen == Screen()->GetStatusLine()->GetStatusText().GetCharPtr(); } ) )
                       << Screen()->GetStatusLine()->GetStatusText().GetCharPtr();
                   Keep( Name( "05_seen" ) );

                   // The offer ends its ticks: the player's own unit is
                   // ordered again, not drafted for the talks.
                   EXPECT_TRUE( RunUntil( [&] { return Screen()->GetAvatars()->GetSpeakToNations().GetSize() == 1; } ) )
                       << "the ticks end with their offer";
                   DragToMenu( On( Ordered.first ), On( Ordered.second ) );
                   EXPECT_EQ( MenuTitles(), OwnOrders ) << "the unit's own orders, as before the offer";
                   if ( !MenuTitles().empty() )
                       PressKey( ESCAPE_KEY );

                   // Whatever the pointer rests on says what it is: a unit,
                   // a nation's flag, the talks and their markers, a ruler.
                   {
                       const std::string Unit = TooltipAt( On( "spa" ) );
                       EXPECT_FALSE( Unit.empty() ) << "a unit explains itself";
                       Keep( Name( "06_tooltip_unit" ) );
                       CNationPanel* pGermanPanel = Screen()->GetPanels()->FindNationPanel( pGermany );
                       ASSERT_NE( pGermanPanel, nullptr );
                       EXPECT_FALSE( TooltipAt( Centre( pGermanPanel->GetFlag() ) ).empty() ) << "a nation's flag explains itself";
                       Keep( Name( "06_tooltip_flag" ) );
                       ASSERT_NE( Talks(), nullptr );
                       EXPECT_FALSE( TooltipAt( Centre( Talks()->GetSuggestionMarker()->GetSprite() ) ).empty() )
                           << "a talk icon explains itself";
                       Keep( Name( "06_tooltip_talks" ) );
                       ASSERT_NE( Talks(), nullptr );
                       const SPosition Ribbon = Talks()->GetBackground()->GetPosition();
                       // Every step of the talks stays there to be read again.
                       const std::string Kept = TooltipAt( CPoint( int( Ribbon.x ) + 60, int( Ribbon.y ) + 20 ) );
                       EXPECT_NE( Kept.find( Reached ), std::string::npos ) << Kept;
                       EXPECT_NE( Kept.find( Seen ), std::string::npos ) << Kept;
                       Keep( Name( "06_tooltip_ribbon" ) );
                   }

                   // The orders window, and the talks still there after it.
                   Press( "ButtomWindow", "orderwindowtogglebutton" );
                   Frames( 3 );
                   // Its rows are drawn over its ground: the flag of each
                   // row shows on the window's picture.
                   auto* pList = Screen()->GetOrders()->GetOrdersList();
                   ASSERT_NE( pList, nullptr );
                   EXPECT_GE( pList->GetNoOfItems(), 3 ) << "France's units are listed";
                   std::vector<CGraphicalObjectInterface*> Drawn;
                   screentexts::Drawn( _pApplication->GetGraphics()->GetSpriteLayer().GetFirstChild(), Drawn );
                   const auto Place = [&]( CGraphicalObjectInterface* pObject ) {
                       return std::find( Drawn.begin(), Drawn.end(), pObject ) - Drawn.begin();
                   };
                   CFixedWindow* pOrders = Screen()->GetWindow( CString( "OrderMoveWindow" ) );
                   ASSERT_NE( pOrders, nullptr );
                   for ( CCurrentOrderOption* pRow : pList->GetItems() )
                   {
                       if ( pRow->GetFlag() )
                       {
                           EXPECT_GT( Place( pRow->GetFlag() ), Place( pOrders->GetRoot()->GetFirstChild() ) )
                               << "the row is drawn over the window";
                       }
                   }
                   Keep( Name( "06_orders_window" ) );
                   Press( "OrderMoveWindow", "CloseButton" );
                   Frames( 3 );
                   bool bTalks = false;
                   for ( CGraphicalConversation* pPanel : Screen()->GetPanels()->GetConversationPanels() )
                       bTalks = bTalks || pPanel->GetNations().Equals( CNationSet( pFrance, pGermany ) );
                   EXPECT_TRUE( bTalks ) << "the talks come back after the orders window";

                   // The game menu stops the clock.
                   PressKey( ESCAPE_KEY );
                   ASSERT_TRUE( Screen()->GetGameMenu()->IsMenuWindowOpen() ) << "Esc opens the game menu";
                   const std::string Before = Screen()->GetButtonBar()->GetPhaseTimerText().GetCharPtr();
                   const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds( 2500 );
                   while ( std::chrono::steady_clock::now() < Until )
                       Frames( 1 );
                   EXPECT_EQ( std::string( Screen()->GetButtonBar()->GetPhaseTimerText().GetCharPtr() ), Before ) << "the clock stands";
                   Keep( Name( "07_game_menu" ) );
                   // The menu takes the pointer: a flag dragged beside it
                   // offers nothing.
                   DragBetween( Centre( Panel( pFrance )->GetFlag() ), Centre( Panel( pGermany )->GetFlag() ) );
                   EXPECT_TRUE( MenuTitles().empty() ) << "no deal menu under the game menu";
                   EXPECT_EQ( Screen()->GetMarkers()->GetDraggedItem(), nullptr );

                   // Another language chosen in the settings over the game:
                   // the open game screen speaks it at once, where it
                   // stands, and the game goes on as it was.
                   const CVector3 Eye = Screen()->GetCameraView()->GetMapCamera().GetEye();
                   const TPalandryTime Turn = Screen()->GetMatch()->GetTurn();
                   PressIn( Screen()->GetWindow( CString( "SinglePlayerFloater" ) ), "SettingsButton" );
                   ASSERT_TRUE( RunUntil( [&] { return Screen()->GetSettingsView()->GetSettingsWindow() != nullptr; } ) );
                   CSettingsScreen* pSettings = Screen()->GetSettingsView()->GetSettingsWindow();
                   Click( pSettings->GetWindow(), "GameButton" );
                   auto* pLanguages = pSettings->GetLanguageDropDown();
                   ASSERT_NE( pLanguages, nullptr );
                   ClickSprite( pLanguages->GetToggle()->GetSprite() );
                   CLanguageOption* pNew = nullptr;
                   for ( CLanguageOption* pRow : pLanguages->GetItems() )
                       if ( pRow->GetValue() == Look.nNewLanguage )
                           pNew = pRow;
                   ASSERT_NE( pNew, nullptr );
                   ClickSprite( pNew->GetButton()->GetSprite() );
                   Frames( 2 );
                   ASSERT_EQ( _pApplication->GetSettings()->GetLanguage().GetLanguage(), Look.nNewLanguage );
                   EXPECT_EQ( Screen()->GetSettingsView()->GetSettingsWindow(), pSettings ) << "the settings stay open";
                   MoveTo( CPoint( 4, Look.nHeight - 4 ) );
                   const auto Said = [&]( const char* pContext, const char* pKey ) {
                       return CString( pContext ).Localise( CString( pKey ) ).GetText( Look.nNewLanguage );
                   };
                   // A text box of a window read in the new language, as
                   // the old one's words would not read.
                   const auto ReadIn = [&]( CWindow* pWindow, const char* pBox, const CString& Expected, const xpixels::SShot& Picture ) {
                       ASSERT_NE( pWindow, nullptr ) << pBox;
                       CTextBox* pText = pWindow->GetTextBox( CString( pBox ) );
                       ASSERT_NE( pText, nullptr ) << pBox;
                       EXPECT_EQ( pText->GetText(), Expected ) << pBox;
                       // Its letters with a margin, in their own colour, as
                       // every text of a kept picture is read.
                       auto* pSprite = dynamic_cast<CTextSprite*>( pText->GetSprite() );
                       ASSERT_NE( pSprite, nullptr ) << pBox;
                       const screenreader::SBox Box = screentexts::BoxOf( *pSprite );
                       int64_t nInkColour = -1;
                       const screenreader::SBox Ink = screentexts::InkBox( *pSprite, Box, nInkColour );
                       const std::string Text = screentexts::Utf8( Expected );
                       const screenreader::SJudgement Read = screenreader::Check(
                           screenreader::ReaderFor( Look.nNewLanguage ), Picture,
                           screentexts::PixelBox( *_pApplication->GetGraphics(),
                                                  { std::max( Box.x0, Ink.x0 - 4 ), std::max( Box.y0, Ink.y0 - 4 ),
                                                    std::min( Box.x1, Ink.x1 + 4 ), std::min( Box.y1, Ink.y1 + 4 ) } ),
                           Text, Text, nInkColour );
                       EXPECT_EQ( Read.eVerdict, screenreader::EVerdict::WHOLE ) << pBox << " read \"" << Read.Read << "\"";
                   };
                   {
                       const xpixels::SShot Picture = Keep( Name( "08_settings_new_language" ) );
                       ReadIn( pSettings->GetWindow(), "languageTextbox", Said( "textboxtype", "Language" ), Picture );
                   }
                   // The Video page's own words are in it too.
                   Click( pSettings->GetWindow(), "VideoButton" );
                   {
                       const CGameEntryOption* pScale = pSettings->GetInterfaceScaleDropDown()->GetFirstSelected();
                       ASSERT_NE( pScale, nullptr );
                       const CString Written = CSettingsLists::InterfaceScaleText( int( pScale->GetValue() ) );
                       EXPECT_EQ( pScale->GetText(), Written ) << "the interface size in the new language";
                       for ( const CGameEntryOption* pRow : pSettings->GetInterfaceScaleDropDown()->GetItems() )
                           EXPECT_EQ( pRow->GetText(), CSettingsLists::InterfaceScaleText( int( pRow->GetValue() ) ) );
                       for ( const CGameEntryOption* pRow : pSettings->GetRefreshDropDown()->GetItems() )
                           EXPECT_TRUE( pRow->GetText().FindString( CString( "Hz" ) ) >= 0 ||
                                        pRow->GetText() == CSettingsLists::RefreshText( 0 ) )
                               << screentexts::Utf8( pRow->GetText() );
                       Keep( Name( "08_settings_video_new_language" ) );
                   }
                   Click( pSettings->GetWindow(), "BackButton" );
                   ASSERT_TRUE( RunUntil( [&] { return Screen()->GetSettingsView()->GetSettingsWindow() == nullptr; } ) );
                   Frames( 2 );
                   {
                       const xpixels::SShot Picture = Keep( Name( "09_game_menu_new_language" ) );
                       ReadIn( Screen()->GetWindow( CString( "SinglePlayerFloater" ) ), "CloseButtonLabel",
                               Said( "textboxtype", "Back to the game" ), Picture );
                   }
                   EXPECT_EQ( std::string( Screen()->GetButtonBar()->GetPhaseTimerText().GetCharPtr() ), Before ) << "the clock stood";
                   PressKey( ESCAPE_KEY );
                   EXPECT_FALSE( Screen()->GetGameMenu()->IsMenuWindowOpen() );
                   {
                       const xpixels::SShot Picture = Keep( Name( "10_map_new_language" ) );
                       ReadIn( Screen()->GetWindow( CString( "ButtomWindow" ) ), "orderwindowtogglebuttonLabel",
                               Said( "textboxtype", "Orders" ), Picture );
                       ReadIn( Screen()->GetWindow( CString( "ButtomWindow" ) ), "ResolveButtonLabel",
                               Said( "textboxtype", "End turn" ), Picture );
                       ReadIn( Screen()->GetWindow( CString( "HeadUpWindow" ) ), "SeasonDisplay", Turn.GetShortSeasonName(), Picture );
                   }
                   // The names on the map are written in it.
                   {
                       const CGraphicalMap* pMap = Screen()->GetGraphicalMap();
                       ASSERT_NE( pMap, nullptr );
                       int nNamed = 0;
                       std::string Stale;
                       for ( size_t i = 0; i < pMap->GetLabels().size(); ++i )
                           if ( auto* pLabel = dynamic_cast<const CMapTextObject*>( pMap->GetLabels()[i] ) )
                           {
                               ++nNamed;
                               const CString Name = pMap->GetProvinces()[i]->GetLocalisedText().GetText( Look.nNewLanguage );
                               if ( pLabel->GetText() != Name && Stale.empty() )
                                   Stale = screentexts::Utf8( pLabel->GetText() ) + " for " + screentexts::Utf8( Name );
                           }
                       EXPECT_GT( nNamed, 50 );
                       EXPECT_EQ( Stale, std::string() ) << "a name on the map is left in the old language";
                   }
                   // The buttons explain themselves in it too.
                   {
                       CFixedWindow* pBar = Screen()->GetWindow( CString( "ButtomWindow" ) );
                       auto* pOrders = dynamic_cast<CButtonStandard*>( pBar->GetButton( CString( "orderwindowtogglebutton" ) ) );
                       ASSERT_NE( pOrders, nullptr );
                       const CShortPair Origin = pBar->CFixedWindow::GetPosition();
                       const CShortPair At = pOrders->GetPosition();
                       MoveTo( CPoint( Origin.GetFirst() + At.GetFirst() + 20, Origin.GetSecond() + At.GetSecond() + 10 ) );
                       const auto Shown = [&] {
                           CTextBox* pBox = pOrders->GetTooltipBox();
                           return pBox && pBox->IsTextShown() && pBox->GetSprite() && pBox->GetSprite()->IsVisible();
                       };
                       const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds( 5000 );
                       while ( !Shown() && std::chrono::steady_clock::now() < Until )
                           Frames( 1 );
                       ASSERT_TRUE( Shown() ) << "the orders button explains itself";
                       EXPECT_EQ( pOrders->GetTooltipBox()->GetText(), Said( "buttontype", "The orders of this turn" ) );
                       Keep( Name( "11_tooltip_new_language" ) );
                   }
                   // Nothing of the game moved.
                   EXPECT_EQ( Screen()->GetMatch()->GetTurn(), Turn );
                   // (The camera settles by a hair's breadth from frame to
                   // frame; made anew it would stand at the start.)
                   EXPECT_NEAR( Screen()->GetCameraView()->GetMapCamera().GetEye().x, Eye.x, 0.01 );
                   EXPECT_NEAR( Screen()->GetCameraView()->GetMapCamera().GetEye().y, Eye.y, 0.01 );
                   EXPECT_NEAR( Screen()->GetCameraView()->GetMapCamera().GetEye().z, Eye.z, 0.01 );
                   EXPECT_FALSE( Screen()->GetAvatars()->GetSpeakToNations().Contains( pGermany ) ) << "the offer ended its ticks";
                   EXPECT_TRUE( RunUntil( [&] { return Talks() != nullptr; } ) ) << "the talks with Germany stay open";

                   // The end-of-turn dialog stops the clock as well.
                   Press( "ButtomWindow", "ResolveButton" );
                   ASSERT_TRUE( RunUntil( [&] {
                       CFixedWindow* pDialog = Screen()->GetWindow( CString( "EndOfTurnConfirmDialog" ) );
                       return pDialog && pDialog->IsShown();
                   } ) ) << "France's units have no orders: the turn asks first";
                   EXPECT_TRUE( ClockStands() ) << "under the end-of-turn dialog";
                   Keep( Name( "12_end_of_turn_dialog" ) );
                   Press( "EndOfTurnConfirmDialog", "CancelButton" );

                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

INSTANTIATE_TEST_SUITE_P( Sizes, InGamePlayThrough,
                          ::testing::Values( SLook{ 1024, 768, "english", LANGUAGE_GERMAN },
                                             SLook{ 1920, 1080, "german", LANGUAGE_SWEDISH },
                                             SLook{ 2560, 1440, "english", LANGUAGE_FRENCH } ),
                          []( const ::testing::TestParamInfo<SLook>& Info ) {
                              return std::string( Info.param.pLanguage ) + std::to_string( Info.param.nWidth );
                          } );
} // namespace
