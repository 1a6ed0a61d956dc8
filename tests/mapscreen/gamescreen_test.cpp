// The game screen as a player meets it: built from the game's own
// definitions on the recording device, driven with the test mouse and the
// hand-moved clocks over the standard scenario.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "application/graphicssettings.h"
#include "client/clientapplication.h"
#include "client/gamesettings.h"
#include "foundation/file.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gamecommands/commands.h"
#include "gameworld/gameworld.h"
#include "graphics/graphics.h"
#include "graphicstypes/gfxtypefactory.h"
#include "gui/button.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/guitypeclasses.h"
#include "gui/textbox.h"
#include "gui/windowtype.h"
#include "mapscreen/mapcontroller.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "platform/render/gl/gldevice.h"
#include "platform/render/recordingdevice.h"
#include "tests/adjudication/matchtestsupport.h"
#include "tests/graphicstypes/glpixels.h"
#include "tests/gui/guitestsupport.h"
#include "tests/support/commandprototypes.h"

namespace
{

// Keeps every log line, so a test can read what was reported.
class CRecordingLogger : public CLogger
{
public:
    void Log( uint32_t, const CString&, int, const CString& Text ) override { _Lines.push_back( Text.GetCharPtr() ); }
    // The lines that name a type or widget that is not defined.
    std::vector<std::string> MissingTypes() const
    {
        std::vector<std::string> Found;
        for ( const std::string& Line : _Lines )
            for ( const char* pSign : { "No GUI type", "has no widget", "missing", "Illegal object" } )
                if ( Line.find( pSign ) != std::string::npos )
                Found.push_back( Line );
        return Found;
    }
    std::vector<std::string> _Lines;
};

class GameScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The logger is handed over: the log owns it.
        _pLog = new CRecordingLogger;
        SetLogger( _pLog );
        matchtest::Env();
        PrepareCommandPrototypes();
        InstallGfxTypeFactory();
        char Template[] = "/tmp/palandry_gamescreenXXXXXX";
        ASSERT_NE( mkdtemp( Template ), nullptr );
        _Folder = Template;
        _OldFolder = std::filesystem::current_path();
        _GraphicsSettings.SetSize( CPoint( 1024, 768 ) );
        _pGraphics = std::make_unique<CGraphics>( MakeDevice(), &_GraphicsSettings );
        {
            CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\graphics.txt" ), FILE_MODE_TEXT, false ) ),
                            CString( "UNNAMED_SESSION" ) );
            _pGraphics->Read( Parser );
        }
        _pGui = std::make_unique<CGui>( _pGraphics.get(), nullptr );
        RegisterGuiTypeClasses( *_pGui );
        ASSERT_TRUE( _pGui->ReadFile( CString( "interface\\gameentryguitypes.txt" ) ) );
        ASSERT_TRUE( _pGui->ReadFile( CString( "interface\\mapguitypes.txt" ) ) );
        // Saves go to the scratch folder from here on; the pictures come
        // along, since the game opens them only inside its folder.
        for ( const char* pName : { "gfx", "interface" } )
            std::filesystem::copy( pName, _Folder + "/" + pName, std::filesystem::copy_options::recursive );
        std::filesystem::current_path( _Folder );
        _pApplication = std::make_unique<CClientApplication>( &_Config, &_Settings );
        _pApplication->SetGameGui( _pGui.get() );
    }
    void TearDown() override
    {
        _pScreen.reset();
        _pApplication.reset();
        if ( std::getenv( "PALANDRY_SHOW_LOG" ) )
            for ( const std::string& Line : _pLog->_Lines )
                std::cout << Line << std::endl;
        SetLogger( nullptr );
        std::filesystem::current_path( _OldFolder );
        if ( !std::getenv( "PALANDRY_KEEP_TEST_FOLDER" ) )
            std::filesystem::remove_all( _Folder );
    }

    virtual render::IRenderDevice* MakeDevice() { return new render::CRecordingDevice( 1024, 768 ); }

    // The standard game played by computers, France at this machine.
    void StartScreen( int nKind )
    {
        std::unique_ptr<Match> pMatch = matchtest::LoadStandard();
        pMatch->BuildParticipants( matchtest::ComputerRecords() );
        CSessionInfo Info( CString( "GameScreenTest" ), CString( "127.0.0.1" ), 0, CString( "Screen Game" ), 0,
                           SESSION_MODE_LOCAL, CVersion( "test" ) );
        _pScreen = std::make_unique<CMapController>( _pGraphics.get(), _pGui.get(), _pApplication.get(),
                                                     pMatch.release(), &Info, nKind, 0 );
        _pScreen->GetGameWorld()->SetLocalNation( CString( "France" ) );
        _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
        _pScreen->Enter();
        ASSERT_TRUE( _pScreen->GetSession()->Connect() );
    }

    void Frame( double fSeconds = 0.05 )
    {
        _Config._fNow += fSeconds;
        _pScreen->Update();
    }

    // Presses and releases the left button over a button of a window, a
    // frame each.
    void Click( const char* pWindow, const char* pButton )
    {
        CFixedWindow* pFound = _pScreen->GetWindow( CString( pWindow ) );
        ASSERT_NE( pFound, nullptr ) << pWindow;
        CButton* pWidget = pFound->GetButton( CString( pButton ) );
        ASSERT_NE( pWidget, nullptr ) << pButton;
        const CShortPair Origin = pFound->CFixedWindow::GetPosition();
        const CShortPair Position = pWidget->GetPosition();
        _Mouse._Position = CPoint( Origin.GetFirst() + Position.GetFirst() + 4, Origin.GetSecond() + Position.GetSecond() + 4 );
        Frame();
        _Mouse._bLeft = true;
        Frame();
        _Mouse._bLeft = false;
        Frame();
    }

    CButton* Button( const char* pWindow, const char* pButton )
    {
        CFixedWindow* pFound = _pScreen->GetWindow( CString( pWindow ) );
        return pFound ? pFound->GetButton( CString( pButton ) ) : nullptr;
    }
    std::string Display( const char* pBox )
    {
        CFixedWindow* pHeadUp = _pScreen->GetWindow( CString( "HeadUpWindow" ) );
        CTextBox* pText = pHeadUp ? pHeadUp->GetTextBox( CString( pBox ) ) : nullptr;
        return pText ? std::string( pText->GetText().GetCharPtr() ) : std::string();
    }
    // The computer players of the other nations end their phase.
    void OthersReady()
    {
        for ( TParticipant* pParticipant : _pScreen->GetMatch()->GetParticipants() )
            if ( pParticipant->GetNation()->GetName() != CString( "France" ) )
                _pScreen->GetSession()->PostOrder( new CSetResolveReadiness( pParticipant->GetPlayer()->GetName(), true ) );
    }
    void OthersDone()
    {
        for ( TParticipant* pParticipant : _pScreen->GetMatch()->GetParticipants() )
            if ( pParticipant->GetNation()->GetName() != CString( "France" ) )
                _pScreen->GetSession()->PostOrder( new CSetResolveDone( pParticipant->GetPlayer()->GetName(), true ) );
    }
    static std::string ReadText( const std::string& Name )
    {
        std::ifstream File( Name );
        std::stringstream Text;
        Text << File.rdbuf();
        return Text.str();
    }

    CRecordingLogger* _pLog = nullptr;
    std::string _Folder;
    std::filesystem::path _OldFolder;
    CGraphicsSettings _GraphicsSettings;
    CHandClockConfig _Config;
    CGameSettings _Settings;
    std::unique_ptr<CGraphics> _pGraphics;
    std::unique_ptr<CGui> _pGui;
    std::unique_ptr<CClientApplication> _pApplication;
    std::unique_ptr<CMapController> _pScreen;
    CTestMouse _Mouse;
    CTestMouse _Keyboard;
};

} // namespace

TEST_F( GameScreenTest, EveryWindowTheScreenOpensHasItsType )
{
    StartScreen( GAME_KIND_LOCAL );
    ASSERT_FALSE( _pScreen->GetWindowNames().empty() );
    for ( const CString& Name : _pScreen->GetWindowNames() )
        EXPECT_NE( dynamic_cast<CWindowType*>( _pGui->GetType( Name ) ), nullptr ) << Name.GetCharPtr();
    for ( const char* pBox : { "ResolveText", "RetreatText", "BuildText", "PauseText", "PhaseTimer", "StatusBar", "FlagFrance" } )
        EXPECT_NE( _pGui->GetType( CString( pBox ) ), nullptr ) << pBox;
    for ( const char* pSprite : { "ResolveBanner", "RetreatBar", "BuildBar" } )
        EXPECT_TRUE( _pGraphics->CreateObject( CString( pSprite ), nullptr, false ) ) << pSprite;
    for ( const char* pButton : { "ResolveButton", "sandboxwindowtogglebutton", "orderwindowtogglebutton", "openeyr" } )
        EXPECT_NE( Button( "ButtomWindow", pButton ), nullptr ) << pButton;
    // Every window opened once, and a few frames run over them.
    for ( const CString& Name : _pScreen->GetWindowNames() )
        _pScreen->GetWindow( Name )->Show();
    Frame();
    Frame();
    EXPECT_EQ( _pLog->MissingTypes(), std::vector<std::string>() );
}

TEST_F( GameScreenTest, AYearThroughTheResolveButton )
{
    _Settings.GetInterfaceSettings().SetAutoSave( true );
    StartScreen( GAME_KIND_LOCAL );
    Frame();
    EXPECT_EQ( Display( "YearDisplay" ), "1901" );
    EXPECT_EQ( Display( "SeasonDisplay" ), "Spring" );
    EXPECT_TRUE( std::filesystem::exists( "saves/autosave.txt" ) ) << "the first spring is saved as well";
    std::filesystem::remove( "saves/autosave.txt" );

    const char* Seasons[] = { "Fall", "Spring" };
    for ( const char* pNext : Seasons )
    {
        const int nAfterTurns = _pScreen->GetAfterTurnCount();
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
        EXPECT_EQ( _pScreen->GetAfterTurnCount(), nAfterTurns + 1 ) << "the after-turn work runs once per played turn";
    }
    EXPECT_EQ( Display( "YearDisplay" ), "1902" );
    EXPECT_TRUE( std::filesystem::exists( "saves/autosave.txt" ) );
}

TEST_F( GameScreenTest, SaveNamesAreNamesAndSavesReplaceTheirFileWhole )
{
    StartScreen( GAME_KIND_LOCAL );
    struct SCase
    {
        const char* pName;
        bool bValid;
    };
    const SCase Cases[] = { { "game1", true },    { " spaced ", true }, { "../escape", false }, { "a/b", false },
                            { "a\\b", false },    { "..", false },      { "", false },          { "c:x", false } };
    for ( const SCase& Case : Cases )
        EXPECT_EQ( _pScreen->SaveNamed( CString( Case.pName ) ), Case.bValid ) << Case.pName;
    EXPECT_TRUE( std::filesystem::exists( "saves/game1.txt" ) );
    EXPECT_TRUE( std::filesystem::exists( "saves/spaced.txt" ) );
    EXPECT_FALSE( std::filesystem::exists( "escape.txt" ) );

    // The quick save reads back as the same game.
    ASSERT_TRUE( _pScreen->QuickSave() );
    const std::string Saved = ReadText( "quicksave.txt" );
    std::unique_ptr<Match> pLoaded = matchtest::ReadText( Saved );
    ASSERT_NE( pLoaded, nullptr );
    EXPECT_EQ( matchtest::WriteText( *pLoaded ), matchtest::WriteText( *_pScreen->GetMatch() ) );
    EXPECT_FALSE( std::filesystem::exists( "quicksave.txt.tmp" ) );
}

TEST_F( GameScreenTest, ASaveThatCannotBeWrittenIsToldAndNeverThrows )
{
    StartScreen( GAME_KIND_LOCAL );
    // "saves" is a file here: the folder cannot be made.
    std::ofstream( "saves" ) << "not a folder";
    bool bSaved = true;
    EXPECT_NO_THROW( bSaved = _pScreen->AutoSave() );
    EXPECT_FALSE( bSaved );
    EXPECT_NO_THROW( Frame() );
}

TEST_F( GameScreenTest, TheSandboxPlaysOnACloneAndLeavingTwiceIsHarmless )
{
    std::unique_ptr<Match> pMatch = matchtest::LoadStandard();
    pMatch->BuildParticipants( matchtest::ComputerRecords() );
    CSessionInfo Info( CString( "SandboxTest" ), CString( "127.0.0.1" ), 0, CString( "Sandbox" ), 0, SESSION_MODE_LOCAL,
                       CVersion( "test" ) );
    _pScreen = std::make_unique<CMapController>( _pGraphics.get(), _pGui.get(), _pApplication.get(), pMatch.get(), &Info,
                                                 GAME_KIND_SANDBOX, 0 );
    EXPECT_NE( _pScreen->GetMatch(), pMatch.get() );
    _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
    _pScreen->Enter();
    _pScreen->ToggleMenuWindow();
    EXPECT_TRUE( _pScreen->IsMenuWindowOpen() );
    _pScreen->Leave();
    _pScreen->Leave();
    EXPECT_TRUE( _pScreen->HasLeft() );
}

TEST_F( GameScreenTest, PhaseTimerText )
{
    const std::pair<int, const char*> Cases[] = { { 305, "5:05" }, { 60, "1:00" }, { 0, "0:00" }, { -4, "0:00" }, { 299, "4:59" } };
    for ( const auto& [nSeconds, pText] : Cases )
        EXPECT_STREQ( CMapController::FormatPhaseTime( nSeconds ).GetCharPtr(), pText );
}

// The same screen drawn by OpenGL on Mesa's software renderer through EGL;
// the picture is kept in the build folder.
class GameScreenGLTest : public GameScreenTest
{
protected:
    render::IRenderDevice* MakeDevice() override
    {
        std::string Error;
        _pDevice = render::CGLDevice::CreateHeadless( 1024, 768, Error );
        EXPECT_NE( _pDevice, nullptr ) << Error;
        return _pDevice;
    }
    render::CGLDevice* _pDevice = nullptr;
};

TEST_F( GameScreenGLTest, DrawsTheScreenAndKeepsAScreenshot )
{
    ASSERT_NE( _pDevice, nullptr );
    StartScreen( GAME_KIND_LOCAL );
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
