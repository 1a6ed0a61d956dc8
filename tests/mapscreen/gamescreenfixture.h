#ifndef PALANDRY_TESTS_MAPSCREEN_GAMESCREENFIXTURE_H
#define PALANDRY_TESTS_MAPSCREEN_GAMESCREENFIXTURE_H

// The game screen as a player meets it: built from the game's own
// definitions on the recording device in a scratch working folder, driven
// with the test mouse and the hand-moved clocks over the standard scenario.

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

#include "application/graphicssettings.h"
#include "client/palandryapplication.h"
#include "clientbase/gamesettings.h"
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
#include "panels/briefingwindows.h"
#include "panels/ingamepanels.h"
#include "network/sessioninfo.h"
#include "platform/render/gl/gldevice.h"
#include "platform/render/recordingdevice.h"
#include "tests/adjudication/matchtestsupport.h"
#include "tests/graphicstypes/glpixels.h"
#include "tests/gui/guitestsupport.h"
#include "tests/support/commandprototypes.h"
#include "tests/support/playenvironment.h"

namespace gamescreentest
{

// Keeps every log line, so a test can read what was reported. Lines may
// come from two threads at once: a network test's host answers the handshake
// on a thread of its own while the client logs on the test's.
class CRecordingLogger : public CLogger
{
public:
    void Log( uint32_t, const CString&, int, const CString& Text ) override
    {
        const std::lock_guard<std::mutex> Lock( _Mutex );
        _Lines.push_back( Text.GetCharPtr() );
    }
    // The lines that name a type or widget that is not defined.
    std::vector<std::string> MissingTypes() const
    {
        const std::lock_guard<std::mutex> Lock( _Mutex );
        std::vector<std::string> Found;
        for ( const std::string& Line : _Lines )
            for ( const char* pSign : { "No GUI type", "has no widget", "missing", "Illegal object" } )
                if ( Line.find( pSign ) != std::string::npos )
                Found.push_back( Line );
        return Found;
    }
    std::vector<std::string> _Lines;
    mutable std::mutex _Mutex;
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
        // As the game does: a type's pictures and meshes load when the
        // screen first makes an object of it.
        _pGraphics->SetLoadOnFirstUse( !_bLoadEveryTypeAtStart );
        {
            CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\graphics.txt" ), FILE_MODE_TEXT, false ) ),
                            CString( "UNNAMED_SESSION" ) );
            _pGraphics->Read( Parser );
        }
        _pGui = MakeGui();
        ASSERT_NE( _pGui, nullptr );
        // Saves go to the scratch folder from here on; the pictures come
        // along, since the game opens them only inside its folder.
        for ( const char* pName : { "gfx", "interface" } )
            std::filesystem::copy( pName, _Folder + "/" + pName, std::filesystem::copy_options::recursive );
        std::filesystem::current_path( _Folder );
        // The maps as the game loads them, inside its folder.
        _Maps.Load( CString( "gfx/map" ), nullptr, nullptr );
        _pApplication = std::make_unique<CPalandryApplication>( &_Config, &_Settings );
        _pApplication->SetGameGui( _pGui.get() );
    }
    void TearDown() override
    {
        _pScreen.reset();
        _pApplication.reset();
        _Players.DeleteAll();
        if ( std::getenv( "PALANDRY_SHOW_LOG" ) )
            for ( const std::string& Line : _pLog->_Lines )
                std::cout << Line << std::endl;
        SetLogger( nullptr );
        std::filesystem::current_path( _OldFolder );
        if ( !std::getenv( "PALANDRY_KEEP_TEST_FOLDER" ) )
            std::filesystem::remove_all( _Folder );
    }

    // OpenGL on Mesa's software renderer through EGL: the map's meshes load
    // only on a real device.
    virtual render::IRenderDevice* MakeDevice()
    {
        std::string Error;
        _pDevice = render::CGLDevice::CreateHeadless( 1024, 768, Error );
        EXPECT_NE( _pDevice, nullptr ) << Error;
        return _pDevice;
    }
    render::CGLDevice* _pDevice = nullptr;
    // Every graphics type loaded in the set-up instead of on first use.
    bool _bLoadEveryTypeAtStart = false;

    // A GUI manager with the game's definitions.
    std::unique_ptr<CGui> MakeGui( CGraphics* pGraphics = nullptr )
    {
        auto pGui = std::make_unique<CGui>( pGraphics ? pGraphics : _pGraphics.get(), nullptr );
        RegisterGuiTypeClasses( *pGui );
        if ( !pGui->ReadFile( CString( "interface\\gameentryguitypes.txt" ) ) ||
             !pGui->ReadFile( CString( "interface\\mapguitypes.txt" ) ) )
            return nullptr;
        return pGui;
    }

    // The standard game; the named nations are played by people, the rest
    // by computers.
    std::unique_ptr<Match> StandardGame( std::initializer_list<const char*> People = {} )
    {
        CString Errors;
        std::unique_ptr<Match> pMatch( CMatchDocument::LoadFile( CString( PALANDRY_DATA_DIR "/Scenario/standard.txt" ), &_Maps,
                                                            &_Players, &Errors ) );
        EXPECT_NE( pMatch, nullptr ) << Errors.GetCharPtr();
        TMap* pMap = pMatch->GetMap();
        std::vector<TParticipantRecord> Records;
        for ( TNation* pNation : pMap->GetNations() )
        {
            bool bPerson = false;
            for ( const char* pName : People )
                bPerson = bPerson || pNation->GetName() == CString( pName );
            TPlayer* pPlayer = FindOrAddPlayer( _Players,
                                                CString( bPerson ? "Person " : "Computer " ) + pNation->GetName(),
                                                bPerson ? PLAYERTYPE_LOCAL_HUMAN : PLAYERTYPE_COMPUTER );
            Records.emplace_back( pPlayer, pNation, nullptr, pMap, &_Players );
        }
        pMatch->BuildParticipants( Records );
        return pMatch;
    }

    // A screen of the game over a session of that mode, the nation at this
    // machine.
    std::unique_ptr<CMapController> MakeScreen( CGui* pGui, CClientApplication* pApplication, std::unique_ptr<Match> pMatch,
                                                int nKind, int nMode, int nPort, const char* pNation, const char* pSession,
                                                CGraphics* pGraphics = nullptr )
    {
        CSessionInfo Info( CString( pSession ), CString( "127.0.0.1" ), nPort, CString( "Screen Game" ), 0, nMode,
                           CVersion( "test" ) );
        auto pScreen = std::make_unique<CMapController>( pGraphics ? pGraphics : _pGraphics.get(), pGui, pApplication,
                                                         pMatch.release(), &Info, nKind );
        pScreen->GetGameWorld()->SetLocalNation( CString( pNation ) );
        return pScreen;
    }

    // The standard game played by computers, France at this machine.
    void StartScreen( int nKind )
    {
        _pScreen = MakeScreen( _pGui.get(), _pApplication.get(), StandardGame(), nKind, SESSION_MODE_LOCAL, 0, "France",
                               "GameScreenTest" );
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

    // A local game opens with the scenario's briefing over the middle of
    // the screen; a player closes it with its button before anything else.
    void CloseOpeningBriefing()
    {
        CInGamePanels* pPanels = _pScreen->GetPanels();
        Match* pMatch = _pScreen->GetMatch();
        if ( !pPanels || !pMatch || !pMatch->GetBriefings().GetOpening().IsShown() )
            return;
        CFixedWindow* pWindow = pPanels->GetBriefingWindows()->GetWindow( pMatch->GetBriefings().GetOpening() );
        ASSERT_NE( pWindow, nullptr );
        CButton* pButton = pWindow->GetButton( CString( "ContinueButton" ) );
        ASSERT_NE( pButton, nullptr );
        const CShortPair Origin = pWindow->CFixedWindow::GetPosition();
        const CShortPair At = pButton->GetPosition();
        _Mouse._Position = CPoint( Origin.GetFirst() + At.GetFirst() + 6, Origin.GetSecond() + At.GetSecond() + 6 );
        Frame();
        _Mouse._bLeft = true;
        Frame();
        _Mouse._bLeft = false;
        Frame();
        ASSERT_FALSE( pMatch->GetBriefings().GetOpening().IsShown() );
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
    TMapRepository _Maps;
    TPlayerRepository _Players;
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

} // namespace gamescreentest

#endif
