// The game screen built from the game's own definitions and played through
// its buttons; the same screen drawn on Mesa through EGL.

#include "gamescreenfixture.h"
#include "gui/buttonstandard.h"
#include "mapscreen/buttonbarview.h"
#include "mapscreen/settingsview.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/orderswindowview.h"
#include "mapscreen/drawofferview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>

#include "adjudication/briefing.h"
#include "graphics/graphicalobject.h"
#include "markers/mapmarker.h"
#include "markers/unitmarker.h"
#include "gamemodel/map.h"
#include "map3d/graphicalmap.h"
#include "panels/ingamepanels.h"
#include "graphics/camera.h"
#include "map3d/mapcamera.h"
#include "mapscreen/cameraview.h"
#include "markers/markercontroller.h"
#include "mapscreen/preferencesdialog.h"
#include "testports.h"
#include "gui/listbox.h"
#include "mapscreen/savefileoption.h"
#include "mapscreen/savingview.h"
#include "mapscreen/speaktooption.h"
#include "markers/currentorderrow.h"
#include "markers/ordermarker.h"
#include "negotiation/expressions.h"
#include "colourdistance.h"

using namespace gamescreentest;
using colours::Lab;

TEST_F( GameScreenTest, EveryWindowTheScreenOpensHasItsType )
{
    StartScreen( GAME_WORLD_LOCAL );
    ASSERT_FALSE( _pScreen->GetWindowNames().empty() );
    for ( const CString& Name : _pScreen->GetWindowNames() )
        EXPECT_NE( dynamic_cast<CWindowType*>( _pGui->GetType( Name ) ), nullptr ) << Name.GetCharPtr();
    for ( const char* pBox : { "ResolveText", "RetreatText", "BuildText", "PauseText", "PhaseTimer", "StatusBar", "FlagFrance" } )
        EXPECT_NE( _pGui->GetType( CString( pBox ) ), nullptr ) << pBox;
    for ( const char* pSprite : { "ResolveBanner", "RetreatBar", "BuildBar" } )
        EXPECT_TRUE( _pGraphics->CreateObject( CString( pSprite ), nullptr, false ) ) << pSprite;
    for ( const char* pButton : { "ResolveButton", "sandboxwindowtogglebutton", "orderwindowtogglebutton", "openeyr" } )
        EXPECT_NE( Button( "ButtomWindow", pButton ), nullptr ) << pButton;
    for ( const char* pType : { "CurrentOrdersList", "CurrentOrdersListScrollbar", "SaveListing", "SaveListScrollbar",
                                "SaveWindowLayout", "SaveListEntry", "SaveListEntryText", "SpeakToButton", "SpeakToLayout",
                                "SpeakToButtonLabel" } )
        EXPECT_NE( _pGui->GetType( CString( pType ) ), nullptr ) << pType;
    for ( const char* pBox : CPreferencesDialog::BoxNames )
        EXPECT_NE( _pGui->GetType( CString( pBox ) ), nullptr ) << pBox;
    EXPECT_NE( _pScreen->GetDrawOffer()->GetAcceptDrawBox(), nullptr );
    for ( const char* pButton : { "prevturn", "nextturn", "CloseButton" } )
        EXPECT_NE( Button( "OrderMoveWindow", pButton ), nullptr ) << pButton;
    // Every window opened once, with its lists filled, and a few frames run
    // over them.
    std::filesystem::create_directories( "saves" );
    std::ofstream( "saves/game1.txt" ) << "a save";
    for ( const CString& Name : _pScreen->GetWindowNames() )
        _pScreen->GetWindow( Name )->Show();
    _pScreen->GetOrders()->ToggleOrdersWindow();
    _pScreen->GetSaving()->OpenSaveWindow();
    _pScreen->GetSettingsView()->OpenSettingsWindow();
    ASSERT_NE( _pScreen->GetSettingsView()->GetSettingsWindow(), nullptr );
    EXPECT_EQ( _pScreen->GetSaving()->GetSaveListNames().size(), 1u );
    EXPECT_GT( _pScreen->GetOrders()->GetOrdersList()->GetNoOfItems(), 0 );
    EXPECT_EQ( _pScreen->GetAvatars()->GetSpeakToList()->GetNoOfItems(), 7 );
    Frame();
    Frame();
    EXPECT_EQ( _pLog->MissingTypes(), std::vector<std::string>() );
}

// However the game ends, the screen shows its briefing and leaves for the
// main menu only once the player has closed it.
TEST_F( GameScreenTest, AGameThatEndsLeavesOnceItsBriefingIsClosed )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    EXPECT_FALSE( _pScreen->IsLeaving() );
    _pScreen->GetGameWorld()->EndGame();
    Frame();
    CBriefing* pShown = _pScreen->GetPanels()->GetEndBriefing();
    ASSERT_NE( pShown, nullptr ) << "the end of the game is told";
    ASSERT_TRUE( pShown->IsShown() );
    Frame();
    EXPECT_FALSE( _pScreen->IsLeaving() ) << "the game waits for the player";
    pShown->Close();
    EXPECT_TRUE( _pScreen->IsLeaving() ) << "closing the briefing leaves, no later frame finds it closed";
    Frame();
    EXPECT_TRUE( _pScreen->IsLeaving() );
}

TEST_F( GameScreenTest, AYearThroughTheResolveButton )
{
    _Settings.GetInterfaceSettings().SetAutoSave( true );
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    EXPECT_EQ( Display( "YearDisplay" ), "1901" );
    EXPECT_EQ( Display( "SeasonDisplay" ), "Spring" );
    EXPECT_TRUE( std::filesystem::exists( "saves/autosave.txt" ) ) << "the first spring is saved as well";
    std::filesystem::remove( "saves/autosave.txt" );

    const char* Seasons[] = { "Fall", "Spring" };
    for ( const char* pNext : Seasons )
    {
        const int nAfterTurns = _pScreen->GetTurn()->GetAfterTurnCount();
        Click( "ButtomWindow", "ResolveButton" );
        // With the confirmation on, the dialog asks first.
        if ( !_pScreen->GetMatch()->IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() ) )
            Click( "EndOfTurnConfirmDialog", "OKButton" );
        Frame();
        ASSERT_TRUE( _pScreen->GetMatch()->IsReadyToResolve( _pScreen->GetGameWorld()->GetFirstLocalPlayer() ) );
        EXPECT_EQ( Button( "ButtomWindow", "ResolveButton" )->GetState(), CButton::STATE_DISABLED );
        OthersReady();
        for ( int i = 0; i < 5 && !_pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
            Frame();
        ASSERT_TRUE( _pScreen->GetMatch()->GetTurn().IsResolutionPhase() );
        OthersDone();
        // Retreat and build phases nobody needs are passed over.
        for ( int i = 0; i < 20 && _pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
            Frame();
        for ( int i = 0; i < 10; ++i )
            Frame();
        EXPECT_EQ( Display( "SeasonDisplay" ), pNext );
        EXPECT_EQ( _pScreen->GetTurn()->GetAfterTurnCount(), nAfterTurns + 1 ) << "the after-turn work runs once per played turn";
    }
    EXPECT_EQ( Display( "YearDisplay" ), "1902" );
    EXPECT_TRUE( std::filesystem::exists( "saves/autosave.txt" ) );
}

TEST_F( GameScreenTest, SaveNamesAreNamesAndSavesReplaceTheirFileWhole )
{
    StartScreen( GAME_WORLD_LOCAL );
    struct SCase
    {
        const char* pName;
        bool bValid;
    };
    const SCase Cases[] = { { "game1", true },    { " spaced ", true }, { "../escape", false }, { "a/b", false },
                            { "a\\b", false },    { "..", false },      { "", false },          { "c:x", false } };
    for ( const SCase& Case : Cases )
        EXPECT_EQ( _pScreen->GetSaving()->SaveNamed( CString( Case.pName ) ), Case.bValid ) << Case.pName;
    EXPECT_TRUE( std::filesystem::exists( "saves/game1.txt" ) );
    EXPECT_TRUE( std::filesystem::exists( "saves/spaced.txt" ) );
    EXPECT_FALSE( std::filesystem::exists( "escape.txt" ) );

    // The quick save reads back as the same game.
    ASSERT_TRUE( _pScreen->GetSaving()->QuickSave() );
    const std::string Saved = ReadText( "quicksave.txt" );
    std::unique_ptr<Match> pLoaded = matchtest::ReadText( Saved );
    ASSERT_NE( pLoaded, nullptr );
    EXPECT_EQ( matchtest::WriteText( *pLoaded ), matchtest::WriteText( *_pScreen->GetMatch() ) );
    EXPECT_FALSE( std::filesystem::exists( "quicksave.txt.tmp" ) );
}

TEST_F( GameScreenTest, ASaveThatCannotBeWrittenIsToldAndNeverThrows )
{
    StartScreen( GAME_WORLD_LOCAL );
    // "saves" is a file here: the folder cannot be made.
    std::ofstream( "saves" ) << "not a folder";
    bool bSaved = true;
    EXPECT_NO_THROW( bSaved = _pScreen->GetSaving()->AutoSave() );
    EXPECT_FALSE( bSaved );
    EXPECT_NO_THROW( Frame() );
}

TEST_F( GameScreenTest, TheSandboxPlaysOnACloneAndLeavingTwiceIsHarmless )
{
    std::unique_ptr<Match> pMatch = StandardGame();
    CSessionInfo Info( CString( "SandboxTest" ), CString( "127.0.0.1" ), 0, CString( "Sandbox" ), 0, SESSION_MODE_LOCAL,
                       CVersion( "test" ) );
    _pScreen = std::make_unique<CMapController>( _pGraphics.get(), _pGui.get(), _pApplication.get(), pMatch.get(), &Info,
                                                 GAME_WORLD_SANDBOX );
    EXPECT_NE( _pScreen->GetMatch(), pMatch.get() );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    _pScreen->Enter();
    _pScreen->GetGameMenu()->ToggleMenuWindow();
    EXPECT_TRUE( _pScreen->GetGameMenu()->IsMenuWindowOpen() );
    _pScreen->Leave();
    _pScreen->Leave();
    EXPECT_TRUE( _pScreen->HasLeft() );
}

TEST_F( GameScreenTest, PhaseTimerText )
{
    const std::pair<int, const char*> Cases[] = { { 305, "5:05" }, { 60, "1:00" }, { 0, "0:00" }, { -4, "0:00" }, { 299, "4:59" } };
    for ( const auto& [nSeconds, pText] : Cases )
        EXPECT_STREQ( CButtonBarView::FormatPhaseTime( nSeconds ).GetCharPtr(), pText );
}

// The picture is kept in the build folder.
TEST_F( GameScreenTest, DrawsTheScreenAndKeepsAScreenshot )
{
    ASSERT_NE( _pDevice, nullptr );
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    Frame();
    const std::vector<uint32_t> Pixels = glpixels::BackBuffer( _pDevice, 1024, 768 );
    const std::filesystem::path Shot = std::filesystem::canonical( "/proc/self/exe" ).parent_path() / "gamescreen.png";
    EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( Shot.string().c_str() ) ) );
    // The bottom bar and the head-up display are drawn, the map's place is
    // left to the map.
    auto At = [&]( int x, int y ) { return Pixels[size_t( y ) * 1024 + size_t( x )]; };
    int nBar = 0, nHeadUp = 0;
    for ( int x = 10; x < 1000; x += 7 )
        if ( ( At( x, 744 ) & 0xFFFFFF ) != 0 )
            ++nBar;
    for ( int x = 4; x < 230; x += 3 )
        if ( ( At( x, 20 ) & 0xFFFFFF ) != 0 )
            ++nHeadUp;
    EXPECT_GT( nBar, 100 );
    EXPECT_GT( nHeadUp, 40 );
    EXPECT_EQ( _pLog->MissingTypes(), std::vector<std::string>() );
}

// The map as a player first sees it and at the closest zoom, kept in the
// build folder; at the first, every nation's units in a colour far from
// every other nation's (their middles, as drawn).
TEST_F( GameScreenTest, EveryNationsUnitsShowInAColourOfTheirOwn )
{
    ASSERT_NE( _pDevice, nullptr );
    StartScreen( GAME_WORLD_LOCAL );
    CloseOpeningBriefing();
    Frame();
    Frame();
    const std::filesystem::path Folder = std::filesystem::canonical( "/proc/self/exe" ).parent_path();
    EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( ( Folder / "gamescreen_map_default.png" ).string().c_str() ) ) );
    const std::vector<uint32_t> Pixels = glpixels::BackBuffer( _pDevice, 1024, 768 );
    std::map<std::string, uint32_t> Seen; // a middle pixel of an army of each nation
    for ( CMapMarker* pMarker : _pScreen->GetMarkers()->GetLiveMarkers() )
    {
        const CUnitMarker* pUnit = dynamic_cast<const CUnitMarker*>( pMarker );
        if ( !pUnit || pUnit->GetLocation()->IsFleetLocation() )
            continue;
        const CMatrix Frame = _pScreen->GetGraphicalMap()->GetObjectMatrix( pUnit->GetLocation() );
        CCamera* pCamera = _pScreen->GetCamera()->GetCamera();
        // The middle of the soldier's coat: the figure leans back from its
        // feet, south of its place, to its hat north of it.
        CVector4 p( Frame.m[3][0], Frame.m[3][1] + 0.22f, Frame.m[3][2] + 0.08f, 1.0f );
        p.Transform( pCamera->GetViewMatrix() );
        p.Transform( pCamera->GetProjectionMatrix() );
        const CPoint At( int( ( p.x / p.w * 0.5f + 0.5f ) * 1024.0f ), int( ( 0.5f - p.y / p.w * 0.5f ) * 768.0f ) );
        if ( At.x < 8 || At.y < 8 || At.x >= 1016 || At.y >= 760 )
            continue;
        // The median of a few pixels there.
        std::vector<uint32_t> Box;
        for ( int dy = -2; dy <= 2; ++dy )
            for ( int dx = -2; dx <= 2; ++dx )
                Box.push_back( Pixels[size_t( At.y + dy ) * 1024 + size_t( At.x + dx )] & 0xFFFFFF );
        std::sort( Box.begin(), Box.end(), []( uint32_t a, uint32_t b ) { return Lab( a )[0] < Lab( b )[0]; } );
        Seen.emplace( pUnit->GetNation()->GetName().GetCharPtr(), Box[Box.size() / 2] );
    }
    ASSERT_EQ( Seen.size(), 7u ) << "an army of every nation in sight";
    for ( auto a = Seen.begin(); a != Seen.end(); ++a )
        for ( auto b = std::next( a ); b != Seen.end(); ++b )
        {
            const double fDistance = colours::DeltaE( a->second, b->second );
            EXPECT_GT( fDistance, 25.0 ) << a->first << " and " << b->first << ": " << std::hex << a->second << " "
                                         << b->second;
        }
    // The closest zoom, over central Europe.
    const CVector3 LookAt( 1.0f, 0.0f, 0.5f ), Eye( 1.0f, 3.0f, -0.4f );
    _pScreen->GetCameraView()->GetMapCamera().PlaceCamera( LookAt, Eye );
    Frame();
    EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( ( Folder / "gamescreen_map_closest.png" ).string().c_str() ) ) );
}

// The markers' reflections lie under the map and never over the markers:
// the map view is the same with them and without them wherever a marker
// stands.
TEST_F( GameScreenTest, TheMarkersReflectionsNeverCoverTheMarkers )
{
    ASSERT_NE( _pDevice, nullptr );
    StartScreen( GAME_WORLD_LOCAL );
    // The home view is placed clear of the panels on the second frame.
    Frame();
    Frame();
    const std::vector<CMapMarker*> Markers = _pScreen->GetMarkers()->GetLiveMarkers();
    ASSERT_GE( Markers.size(), 22u ) << "a marker for every unit at the start";
    auto Reflections = [&]( bool bShow ) {
        for ( CMapMarker* pMarker : Markers )
            if ( CGraphicalObject* pMirror = pMarker->GetMirrorObject() )
            {
                if ( bShow )
                    pMirror->Show();
                else
                    pMirror->Hide();
            }
        Frame();
        return glpixels::BackBuffer( _pDevice, 1024, 768 );
    };
    const std::vector<uint32_t> Without = Reflections( false );
    const std::vector<uint32_t> With = Reflections( true );
    const std::filesystem::path Shot = std::filesystem::canonical( "/proc/self/exe" ).parent_path() / "gamescreen_markers.png";
    EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( Shot.string().c_str() ) ) );
    int nCovered = 0;
    for ( size_t i = 0; i < With.size(); ++i )
        nCovered += glpixels::Near( With[i], Without[i], 30 ) ? 0 : 1;
    EXPECT_LT( nCovered, 100 ) << "pixels the reflections change";
}

TEST_F( GameScreenTest, APlayerTakenOverByTheComputerGetsAComputerPlayerAndIsAnnounced )
{
    std::unique_ptr<Match> pMatch = StandardGame( { "France" } );
    // The host of a network game, whose client has gone.
    _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), std::move( pMatch ), GAME_WORLD_NETWORK, SESSION_MODE_HOST,
                           TestPortOf( TEST_PORTS_GAME, 2 ), "England", "TakeOverScreen" );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    _pScreen->Enter();
    ASSERT_TRUE( _pScreen->GetSession()->Connect() );
    TPlayer* pSpare = FindOrAddPlayer( _Players, CString( "Computer Spare" ) );
    ASSERT_EQ( _pScreen->GetNoOfAIControllers(), 0u );
    TPlayer* pPerson = _Players.FindPlayer( CString( "Person France" ) );
    // The host's change of player, as `changeplayer` makes it.
    _pScreen->GetGameWorld()->ChangePlayer( pPerson->GetName(), pSpare->GetName() );
    Frame();
    Frame();
    EXPECT_EQ( _pScreen->GetNoOfAIControllers(), 1u );
    CTextBox* pInfo = _pScreen->GetWindow( CString( "PlayerLostwindowClientDone" ) )->GetTextBox( CString( "Infotext" ) );
    ASSERT_NE( pInfo, nullptr );
    EXPECT_STREQ( pInfo->GetText().GetCharPtr(), "Computer Spare has taken over" );
    Frame();
    EXPECT_EQ( _pScreen->GetNoOfAIControllers(), 1u ) << "each change is taken once";
}

// An order phase is named over the bottom of the map when it begins, and
// the map is free again a few seconds later.
TEST_F( GameScreenTest, AnOrderPhaseIsNamedForItsFirstSecondsOnly )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    CTextBox* pCaption = _pScreen->GetButtonBar()->GetShownPhaseCaption();
    ASSERT_NE( pCaption, nullptr ) << "the spring's orders are named";
    EXPECT_STREQ( pCaption->GetText().GetCharPtr(), "Orders Phase" );
    Frame( 2.0 );
    EXPECT_EQ( _pScreen->GetButtonBar()->GetShownPhaseCaption(), pCaption );
    Frame( 4.0 );
    Frame();
    EXPECT_EQ( _pScreen->GetButtonBar()->GetShownPhaseCaption(), nullptr ) << "the caption goes after its seconds";
}

// The bars show the phase the world announced, not whatever turn a frame
// finds: a turn changed without news leaves the banner, the caption and the
// year button as they were, and the news of the phase changes them. A change
// of orders makes the date anew with the news, not at a later frame.
TEST_F( GameScreenTest, TheBarsFollowTheNewsOfAPhaseNotTheTurn )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    CButtonBarView* pBar = _pScreen->GetButtonBar();
    CFixedWindow* pBottom = _pScreen->GetWindow( CString( "ButtomWindow" ) );
    ASSERT_NE( pBottom, nullptr );
    auto* pYearButton = dynamic_cast<CButtonStandard*>( pBottom->GetButton( CString( "openeyr" ) ) );
    ASSERT_NE( pYearButton, nullptr );
    struct SBars
    {
        std::string Caption;
        bool bBottomBar;
        bool bYearButton;
        bool operator==( const SBars& ) const = default;
    };
    auto Bars = [ & ] {
        const CTextBox* pCaption = pBar->GetShownPhaseCaption();
        return SBars{ pCaption ? pCaption->GetText().GetCharPtr() : "", _pScreen->IsWindowShown( CString( "ButtomWindow" ) ),
                      pYearButton->GetSprite()->IsVisible() };
    };
    auto Text = []( const SBars& Shown ) {
        return "'" + Shown.Caption + "'" + ( Shown.bBottomBar ? " bar" : "" ) + ( Shown.bYearButton ? " year" : "" );
    };
    SBars Before{ "Orders Phase", true, false };
    ASSERT_EQ( Text( Bars() ), Text( Before ) );
    Match& TheMatch = *_pScreen->GetMatch();
    const TPalandryTime Start = TheMatch.GetTurn();
    struct SCase
    {
        TPalandryTime Turn;
        SBars Shown;
    };
    const SCase Cases[] = {
        { TPalandryTime( 0, TPalandryTime::SPRING_RESOLVE ), { "Resolving", false, false } },
        { TPalandryTime( 1, TPalandryTime::SPRING ), { "Orders Phase", true, true } },
        { TPalandryTime( 1, TPalandryTime::FALL_RETREAT ), { "Retreat Phase", true, true } },
        { TPalandryTime( 1, TPalandryTime::BUILD ), { "Build Phase", true, true } },
    };
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( Text( Case.Shown ) );
        TheMatch.GetTurn() = Case.Turn;
        Frame();
        Frame();
        EXPECT_EQ( Text( Bars() ), Text( Before ) ) << "no news, no change";
        _pScreen->GetWorldEvents().AnnounceCurrentPhase();
        Frame();
        EXPECT_EQ( Text( Bars() ), Text( Case.Shown ) );
        Before = Case.Shown;
    }

    CTextBox* pYear = _pScreen->GetWindow( CString( "HeadUpWindow" ) )->GetTextBox( CString( "YearDisplay" ) );
    ASSERT_NE( pYear, nullptr );
    EXPECT_STREQ( pYear->GetText().GetCharPtr(), "1902" );
    TheMatch.GetTurn() = Start;
    TheMatch.GetOrderSet().NotifyChanged();
    _pScreen->GetWorldEvents().Deliver();
    EXPECT_STREQ( pYear->GetText().GetCharPtr(), "1901" ) << "the refresh comes with the news of the change";
    EXPECT_EQ( Text( Bars() ), Text( Before ) );
    _pScreen->GetWorldEvents().AnnounceCurrentPhase();
    Frame();
}

// Nobody else's time runs on in single player: the opening briefing and
// every menu over the map stop the phase clock, and closing them lets the
// clock go on from there.
TEST_F( GameScreenTest, AMenuOverTheMapStopsTheSinglePlayerClock )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    Frame();
    EXPECT_TRUE( _pScreen->IsPhaseClockStopped() ) << "the opening briefing";
    CloseOpeningBriefing();
    struct SMenu
    {
        const char* pName;
        void ( *Open )( CMapController& );
        void ( *Close )( CMapController& );
    };
    const SMenu Menus[] = {
        { "game menu", []( CMapController& S ) { S.GetGameMenu()->ToggleMenuWindow(); }, []( CMapController& S ) { S.GetGameMenu()->ToggleMenuWindow(); } },
        { "settings", []( CMapController& S ) { S.GetSettingsView()->OpenSettingsWindow(); }, []( CMapController& S ) { S.OnRequest( 0 ); } },
        { "preferences", []( CMapController& S ) { S.GetSettingsView()->ShowPreferences(); }, []( CMapController& S ) { S.GetSettingsView()->ClosePreferences(); } },
        { "save window", []( CMapController& S ) { S.GetSaving()->OpenSaveWindow(); }, []( CMapController& S ) { S.GetSaving()->CloseSaveWindow(); } },
        { "quit question", []( CMapController& S ) { S.GetGameMenu()->ShowQuitDialog(); }, []( CMapController& S ) { S.GetGameMenu()->CancelQuit(); } },
    };
    for ( const SMenu& Menu : Menus )
    {
        Menu.Open( *_pScreen );
        Frame();
        EXPECT_TRUE( _pScreen->IsPhaseClockStopped() ) << Menu.pName;
        const std::string Before = _pScreen->GetButtonBar()->GetPhaseTimerText().GetCharPtr();
        Frame( 30.0 );
        Frame( 30.0 );
        EXPECT_EQ( std::string( _pScreen->GetButtonBar()->GetPhaseTimerText().GetCharPtr() ), Before ) << "the time stands under the " << Menu.pName;
        Menu.Close( *_pScreen );
        Frame();
        EXPECT_FALSE( _pScreen->IsPhaseClockStopped() ) << Menu.pName;
        Frame( 2.0 );
        EXPECT_NE( std::string( _pScreen->GetButtonBar()->GetPhaseTimerText().GetCharPtr() ), Before ) << "and runs on after the " << Menu.pName;
    }
}

TEST_F( GameScreenTest, ThePauseKeyStopsThePhaseTimerInLocalGamesOnly )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    CloseOpeningBriefing();
    Frame();
    const std::string Start = _pScreen->GetButtonBar()->GetPhaseTimerText().GetCharPtr();
    Frame( 1.5 );
    const std::string OneSecondLater = _pScreen->GetButtonBar()->GetPhaseTimerText().GetCharPtr();
    EXPECT_NE( OneSecondLater, Start );
    _pScreen->OnKeyMessage( CKeyEvent::MESSAGE_KEYDOWN, 19 );
    Frame();
    EXPECT_TRUE( _pScreen->IsPaused() );
    Frame( 5.0 );
    EXPECT_EQ( std::string( _pScreen->GetButtonBar()->GetPhaseTimerText().GetCharPtr() ), OneSecondLater ) << "the time stands while paused";
    _pScreen->OnKeyMessage( CKeyEvent::MESSAGE_KEYDOWN, 19 );
    Frame();
    EXPECT_FALSE( _pScreen->IsPaused() );
    Frame( 1.5 );
    EXPECT_NE( std::string( _pScreen->GetButtonBar()->GetPhaseTimerText().GetCharPtr() ), OneSecondLater ) << "and goes on after the pause";

    // The key is seen by one frame only, and a network game has no pause.
    _pScreen.reset();
    _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), StandardGame( { "France" } ), GAME_WORLD_NETWORK, SESSION_MODE_LOCAL,
                           0, "France", "NoPauseScreen" );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    _pScreen->Enter();
    _pScreen->OnKeyMessage( CKeyEvent::MESSAGE_KEYDOWN, 19 );
    Frame();
    Frame();
    EXPECT_FALSE( _pScreen->IsPaused() );
}

// A playback's step swings the camera to its provinces only when the view
// does not show them well already: near enough, and the middle of each
// province within the part of the screen the panels leave free. A swing draws the sea, the land and
// the still markers again.
TEST_F( GameScreenTest, APlaybackStepSwingsTheCameraOnlyToProvincesOutOfSight )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    CCameraView& CameraView = *_pScreen->GetCameraView();
    CCamera* pCamera = _pScreen->GetCamera()->GetCamera();
    TMap* pMap = _pScreen->GetGameWorld()->GetMap();
    const auto Provinces = [pMap]( std::initializer_list<const char*> Names ) {
        std::vector<TProvince*> Found;
        for ( const char* pName : Names )
            Found.push_back( pMap->FindProvinceByName( CString( pName ) ) );
        return Found;
    };
    // Over Munich from twelve units up, as a swing would see it; and from
    // as far above the middle of the map as the camera goes, where the
    // whole map shows.
    const std::vector<TProvince*> Munich = Provinces( { "mun" } );
    const CVector4 Min = _pScreen->GetGraphicalMap()->GetProvincesMinCorner( Munich );
    const CVector4 Max = _pScreen->GetGraphicalMap()->GetProvincesMaxCorner( Munich );
    const CVector3 OverMunich( ( Min.x + Max.x ) / 2, Max.y, ( Min.z + Max.z ) / 2 );
    struct SCase
    {
        const char* pWhat;
        bool bFar;
        std::vector<TProvince*> Step;
        bool bSwings;
    } Cases[] = {
        { "a move next door", false, Provinces( { "mun", "tyr" } ), false },
        { "the province itself", false, Munich, false },
        { "a move across the map", false, Provinces( { "rom", "nap" } ), true },
        { "the whole map", false, {}, true },
        { "in sight, but far below", true, Munich, true },
    };
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pWhat );
        if ( Case.bFar )
            CameraView.GetMapCamera().PlaceCamera( CVector3( 0, 0, 0 ), CVector3( 0, 45, -1 ) );
        else
            CameraView.GetMapCamera().PlaceCamera( OverMunich, OverMunich + CVector3( 0, 12, -3 ) );
        const CVector3 Eye = pCamera->GetEye(), LookAt = pCamera->GetLookAt();
        CameraView.PlaceCameraOn( Case.Step );
        const bool bMoved = !( pCamera->GetEye() == Eye ) || !( pCamera->GetLookAt() == LookAt );
        EXPECT_EQ( bMoved, Case.bSwings );
        // Where it swung, the next step on the same provinces stays.
        if ( bMoved && !Case.Step.empty() )
        {
            EXPECT_TRUE( CameraView.ShowsWell( Case.Step ) );
        }
    }
}

// The map's light sweeps through the phase like a sun, but a map that holds
// still keeps its light for a while: each step of the sweep draws the sea,
// the land and the markers again. It catches up on the first frame whose
// view moves, and after a few seconds of stillness.
TEST_F( GameScreenTest, TheMapsLightFollowsItsSweepWhenTheViewMovesOrAfterAWhile )
{
    StartScreen( GAME_WORLD_LOCAL );
    // The home view is placed clear of the panels on the second frame.
    Frame();
    Frame();
    CLight* pLight = _pScreen->GetSceneLayer()->GetLights().GetHead()->_Value;
    const auto Direction = [pLight] { return pLight->GetLight().Direction; };
    const auto Same = []( const CVector3& a, const CVector3& b ) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    const CVector3 First = Direction();
    for ( int i = 0; i < 8; ++i )
        Frame( 1.0 );
    EXPECT_TRUE( Same( Direction(), First ) ) << "eight seconds of a still map";
    // A swing of the camera: the light of the moment comes with it.
    CCamera* pCamera = _pScreen->GetCamera()->GetCamera();
    _pScreen->GetCameraView()->GetMapCamera().PlaceCamera( pCamera->GetLookAt() + CVector3( 1, 0, 0 ),
                                                           pCamera->GetEye() + CVector3( 1, 0, 0 ) );
    Frame();
    const CVector3 Swung = Direction();
    EXPECT_FALSE( Same( Swung, First ) );
    Frame( 1.0 );
    EXPECT_TRUE( Same( Direction(), Swung ) );
    Frame( CMapStage::LIGHT_STEP_SECONDS );
    EXPECT_FALSE( Same( Direction(), Swung ) ) << "ten seconds later";
}

// A swing the playback cannot avoid takes in the provinces of the coming
// steps too where the view shows them well together: the next step then
// needs no swing of its own. A step too far for one view is left out.
TEST_F( GameScreenTest, ASwingTakesInTheComingStepsThatFitItsView )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    CCameraView& CameraView = *_pScreen->GetCameraView();
    TMap* pMap = _pScreen->GetGameWorld()->GetMap();
    const auto Province = [pMap]( const char* pName ) {
        return std::vector<TProvince*>{ pMap->FindProvinceByName( CString( pName ) ) };
    };
    for ( unsigned nSeed : { 1u, 2u, 3u, 4u, 5u } )
    {
        SCOPED_TRACE( nSeed );
        // From as far as the camera goes, a swing to Munich alone, and then
        // with Naples coming next (then St Petersburg), at the same
        // elevation.
        const auto SwingFromAfar = [&]( const std::vector<std::vector<TProvince*>>& Coming ) {
            CameraView.GetMapCamera().PlaceCamera( CVector3( 0, 0, 0 ), CVector3( 0, 45, -1 ) );
            std::srand( nSeed );
            CameraView.PlaceCameraOn( Province( "mun" ), Coming );
        };
        SwingFromAfar( {} );
        EXPECT_TRUE( CameraView.ShowsWell( Province( "mun" ) ) );
        EXPECT_FALSE( CameraView.ShowsWell( Province( "nap" ) ) ) << "no view of Munich alone shows it";
        SwingFromAfar( { Province( "nap" ), Province( "stp" ) } );
        EXPECT_TRUE( CameraView.ShowsWell( Province( "mun" ) ) );
        EXPECT_TRUE( CameraView.ShowsWell( Province( "nap" ) ) );
        EXPECT_FALSE( CameraView.ShowsWell( Province( "stp" ) ) );
    }
}

// The names of the map a window covers are hidden again when the view or
// the rectangles over the map change; a frame where neither did leaves
// them as they are.
TEST_F( GameScreenTest, TheMapsNamesAreHiddenAgainWhenTheViewOrTheWindowsOverThemChange )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    CGraphicalMap* pMap = _pScreen->GetGraphicalMap();
    ASSERT_NE( pMap, nullptr );
    CDisplayWindow* pView = _pScreen->GetCamera();
    const auto Under = []( const CRect16& a, const CRect16& b ) {
        return a._Position.x < b._Position.x + b._Size.x && b._Position.x < a._Position.x + a._Size.x &&
               a._Position.y < b._Position.y + b._Size.y && b._Position.y < a._Position.y + a._Size.y;
    };
    // Whether every name shows unless a covering rectangle meets it.
    const auto Settled = [&] {
        const std::vector<CRect16> Covered = _pGui->GetCoveredRects();
        for ( CGraphicalObject* pLabel : pMap->GetLabels() )
        {
            CRect16 Rect;
            if ( !CGraphicalMap::GetLabelScreenRect( pLabel, pView, Rect ) )
                continue;
            const bool bUnder = std::any_of( Covered.begin(), Covered.end(), [&]( const CRect16& c ) { return Under( Rect, c ); } );
            if ( pLabel->IsVisible() == bUnder )
                return false;
        }
        return true;
    };
    // A shown name hidden by hand, as a stand-in for one the frame leaves
    // alone.
    const auto HideOne = [&]() -> CGraphicalObject* {
        for ( CGraphicalObject* pLabel : pMap->GetLabels() )
        {
            CRect16 Rect;
            if ( pLabel->IsVisible() && CGraphicalMap::GetLabelScreenRect( pLabel, pView, Rect ) )
            {
                pLabel->Hide();
                return pLabel;
            }
        }
        return nullptr;
    };
    CMapCamera& Camera = _pScreen->GetCameraView()->GetMapCamera();
    const auto SettleView = [&] {
        for ( int i = 0; i < 200; ++i )
        {
            const CMatrix Before = pView->GetCamera()->GetViewMatrix();
            Frame();
            if ( std::memcmp( &Before, &pView->GetCamera()->GetViewMatrix(), sizeof( CMatrix ) ) == 0 )
                return;
        }
        ADD_FAILURE() << "the view never held still";
    };
    SettleView();
    EXPECT_TRUE( Settled() );

    CGraphicalObject* pHidden = HideOne();
    ASSERT_NE( pHidden, nullptr );
    Frame();
    EXPECT_FALSE( pHidden->IsVisible() ) << "nothing changed: the names are not looked at";

    CCamera* pCamera = pView->GetCamera();
    Camera.PlaceCamera( pCamera->GetLookAt() + CVector3( 0.5f, 0, 0 ), pCamera->GetEye() + CVector3( 0.5f, 0, 0 ) );
    Frame();
    EXPECT_TRUE( Settled() ) << "the view moved";

    SettleView();
    pHidden = HideOne();
    ASSERT_NE( pHidden, nullptr );
    _pScreen->GetGameMenu()->ToggleMenuWindow();
    Frame();
    EXPECT_TRUE( Settled() ) << "a window opened over the map";
}

// A fall in which Austria's army in Vienna is dislodged and France loses
// nothing: France's player presses nothing in the retreat phase, whose turn
// ends by itself once the fall's playback is over.
TEST_F( GameScreenTest, ARetreatPhaseWithNothingToRetreatEndsByItself )
{
    StartScreen( GAME_WORLD_LOCAL );
    Frame();
    CGameWorld* pWorld = _pScreen->GetGameWorld();
    TMap* pMap = _pScreen->GetMatch()->GetMap();
    const auto Unit = [&]( const char* pNation, const char* pAt ) {
        return CUnitExpression( pMap->GetLocation( CString( pAt ) ), pMap->FindNationByName( CString( pNation ) ) );
    };
    const auto Move = [&]( const char* pNation, const char* pFrom, const char* pTo ) {
        return CMoveExpression( Unit( pNation, pFrom ), pMap->GetLocation( CString( pTo ) ), false );
    };
    const auto Order = [&]( const char* pNation, const CExpression& Given ) {
        pWorld->AddExpression( pWorld->GetTurn(), CStage( CStage::TRUTH, nullptr ),
                               CNationSet( pMap->FindNationByName( CString( pNation ) ) ), Given );
    };
    TPlayer* pPerson = pWorld->GetFirstLocalPlayer();
    const auto PlayPhase = [&] {
        Click( "ButtomWindow", "ResolveButton" );
        if ( !_pScreen->GetMatch()->IsReadyToResolve( pPerson ) )
            Click( "EndOfTurnConfirmDialog", "OKButton" );
        Frame();
        OthersReady();
        for ( int i = 0; i < 5 && !_pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
            Frame();
        OthersDone();
        // The playback runs on the screen's clock.
        for ( int i = 0; i < 2000 && _pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
            Frame();
    };
    Order( "Russia", Move( "Russia", "war", "gal" ) );
    Order( "Germany", Move( "Germany", "mun", "boh" ) );
    PlayPhase();
    ASSERT_EQ( _pScreen->GetMatch()->GetTurn(), TPalandryTime( 0, 4 ) );
    Order( "Germany", Move( "Germany", "boh", "vie" ) );
    Order( "Russia", COffensiveSupportExpression( Unit( "Russia", "gal" ), Move( "Germany", "boh", "vie" ) ) );
    PlayPhase();
    ASSERT_EQ( _pScreen->GetMatch()->GetTurn(), TPalandryTime( 0, 6 ) ) << "the fall's retreat phase";
    // (Once the others have retreated too, the phase is over.)
    const auto Ended = [&] {
        return _pScreen->GetMatch()->IsReadyToResolve( pPerson ) || !( _pScreen->GetMatch()->GetTurn() == TPalandryTime( 0, 6 ) );
    };
    for ( int i = 0; i < 40 && !Ended(); ++i )
        Frame();
    EXPECT_TRUE( Ended() ) << "France's empty retreat phase ends by itself";
}

// A nation's order arrow reads on its own land at the opening view: across
// the shaft a dark edge of at least two pixels parts the arrow's colour
// from the land's on both sides (France's light blue over France was
// parted from it by a line of one pixel or none).
TEST_F( GameScreenTest, EveryNationsArrowIsOutlinedOnItsOwnLand )
{
    ASSERT_NE( _pDevice, nullptr );
    StartScreen( GAME_WORLD_LOCAL );
    // Measured over the home provinces' view the screen starts with, as
    // the arrows' edges were set (the view placed clear of the panels
    // stands a little aside, where the lines across the shaft fall on
    // other pixels).
    _pScreen->GetCameraView()->SetCoverFinder( nullptr );
    CloseOpeningBriefing();
    _Mouse._Position = CPoint( 1020, 600 );
    Frame();
    struct SCase
    {
        const char* pNation;
        const char* pFrom;
        const char* pTo;
    };
    // England's one pair of neighbours at home, Liverpool and Edinburgh, is
    // too short a move to show a shaft beside its units.
    const SCase Cases[] = { { "France", "par", "bre" }, { "France", "mar", "par" }, { "Germany", "ber", "kie" },
                            { "Austria", "vie", "bud" }, { "Italy", "ven", "rom" }, { "Russia", "mos", "war" },
                            { "Turkey", "con", "ank" } };
    const std::filesystem::path Folder = std::filesystem::canonical( "/proc/self/exe" ).parent_path();
    CGameWorld& World = *_pScreen->GetGameWorld();
    CCamera* pCamera = _pScreen->GetCamera()->GetCamera();
    auto ScreenOf = [&]( const CVector4& World4 ) {
        CVector4 p = World4;
        p.Transform( pCamera->GetViewMatrix() );
        p.Transform( pCamera->GetProjectionMatrix() );
        return std::array<float, 2> { ( p.x / p.w * 0.5f + 0.5f ) * 1024.0f, ( 0.5f - p.y / p.w * 0.5f ) * 768.0f };
    };
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( std::string( Case.pNation ) + " " + Case.pFrom + "-" + Case.pTo );
        // The nation's own player sees its orders.
        World.SetLocalNation( CString( Case.pNation ) );
        _pScreen->GetMarkers()->RebuildMarkers();
        Frame();
        Frame();
        const std::vector<uint32_t> Land = glpixels::BackBuffer( _pDevice, 1024, 768 );
        TMap* pMap = World.GetMap();
        CCreateExpressionCommand( &World, World.GetTurn(), CStage( TRUTH, nullptr ),
                                  CNationSet( pMap->FindNationByName( CString( Case.pNation ) ) ),
                                  CMoveExpression( CUnitExpression( pMap->GetLocation( CString( Case.pFrom ) ),
                                                                    pMap->FindNationByName( CString( Case.pNation ) ) ),
                                                   pMap->GetLocation( CString( Case.pTo ) ), false )
                                      .Clone() )
            .Execute();
        _pScreen->GetMarkers()->RebuildMarkers();
        Frame();
        Frame();
        const std::vector<uint32_t> Drawn = glpixels::BackBuffer( _pDevice, 1024, 768 );
        const std::string Shot = std::string( "gamescreen_arrow_" ) + Case.pFrom + "_" + Case.pTo + ".png";
        EXPECT_TRUE( _pGraphics->SaveScreenshot( CString( ( Folder / Shot ).string().c_str() ) ) );
        // The arrow, from its start to its end on the screen.
        CGraphicalObject* pArrow = nullptr;
        for ( CMapMarker* pMarker : _pScreen->GetMarkers()->GetLiveMarkers() )
        {
            auto* pOrder = dynamic_cast<COrderMarker*>( pMarker );
            const auto* pMove = pOrder ? dynamic_cast<const CMoveExpression*>( &pOrder->GetExpression() ) : nullptr;
            if ( pMove && pMove->GetUnit().GetLocation() == pMap->GetLocation( CString( Case.pFrom ) ) )
                pArrow = pOrder->GetSceneObject();
        }
        ASSERT_NE( pArrow, nullptr );
        CVector3 Min, Max;
        ASSERT_TRUE( pArrow->GetDrawnBox( Min, Max ) );
        const CMatrix& Place = pArrow->GetLocalMatrix();
        auto Along = [&]( float f ) {
            CVector4 p( Max.x * f, Max.y * 0.9f, 0.0f, 1.0f );
            p.Transform( Place );
            return ScreenOf( p );
        };
        const auto a = Along( 0.0f ), b = Along( 1.0f );
        const float fLength = std::hypot( b[0] - a[0], b[1] - a[1] );
        ASSERT_GT( fLength, 8.0f );
        const float nx = -( b[1] - a[1] ) / fLength, ny = ( b[0] - a[0] ) / fLength;
        auto Dark = []( uint32_t p ) { return Lab( p & 0xFFFFFF )[0] < 30.0; };
        // Across the shaft at two places between its tail and the middle's
        // cap, clear of the units at both ends: the run of pixels the arrow
        // changed, its dark ends on either side.
        for ( float f : { 0.15f, 0.3f } )
        {
            const auto m = Along( f );
            std::vector<int> Kind; // 0 land, 1 dark, 2 arrow's colour
            for ( int t = -30; t <= 30; ++t )
            {
                const int x = int( std::lround( m[0] + nx * float( t ) ) ), y = int( std::lround( m[1] + ny * float( t ) ) );
                const size_t i = size_t( y ) * 1024 + size_t( x );
                const bool bChanged = colours::DeltaE( Land[i] & 0xFFFFFF, Drawn[i] & 0xFFFFFF ) > 6.0;
                Kind.push_back( !bChanged ? 0 : Dark( Drawn[i] ) ? 1 : 2 );
            }
            // The arrow's colour nearest the line's middle, and the dark
            // pixels between it and the land on each side.
            int nBody = -1;
            for ( int d = 0; d <= 30 && nBody < 0; ++d )
                for ( int s : { 30 + d, 30 - d } )
                    if ( nBody < 0 && Kind[size_t( s )] == 2 )
                        nBody = s;
            ASSERT_GE( nBody, 0 ) << "the arrow is drawn at " << f;
            int nLow = nBody, nHigh = nBody;
            while ( nLow > 0 && Kind[size_t( nLow - 1 )] == 2 )
                --nLow;
            while ( nHigh < 60 && Kind[size_t( nHigh + 1 )] == 2 )
                ++nHigh;
            int nDarkBelow = 0, nDarkAbove = 0;
            for ( int s = nLow - 1; s >= 0 && Kind[size_t( s )] == 1; --s )
                ++nDarkBelow;
            for ( int s = nHigh + 1; s <= 60 && Kind[size_t( s )] == 1; ++s )
                ++nDarkAbove;
            EXPECT_GE( std::min( nDarkBelow, nDarkAbove ), 2 )
                << "at " << f << " of the arrow: " << nDarkBelow << " and " << nDarkAbove << " dark pixels beside "
                << nHigh - nLow + 1 << " of the arrow's colour";
        }
    }
}
