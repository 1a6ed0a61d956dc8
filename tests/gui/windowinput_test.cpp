// A window of the GUI on the real platform layer: a window of the system
// (under Xvfb), its own mouse and keyboard, and input injected through the
// same path as real events: clicking a button of a fixed window and typing
// into an edit box.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "application/application.h"
#include "application/graphicssettings.h"
#include "display.h"
#include "graphics/scene.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "platform/devices/devices.h"
#include "platform/window/window.h"
#include "system/devicefactory.h"
#include "system/mswindxsysconfig.h"
#include "tests/gui/windowfixture.h"

namespace
{
// A screen with a GUI manager: every keyboard message is queued for it and
// every frame updates it with the application's mouse and keyboard.
class CGuiState : public CApplicationState
{
public:
    CGuiState( CGui* pGui, CGraphics* pGraphics ) : _pGui( pGui ), _pGraphics( pGraphics ) {}
    // The frame of a screen: the GUI's input, then the drawing, which
    // places the pictures that the next frame's picking finds.
    void Update() override
    {
        if ( _pMouse && _pKeyboard )
        {
            _pMouse->Update();
            _pKeyboard->Update();
            _pGui->Update( *_pMouse, *_pKeyboard, CKeyEvent() );
        }
        _pGraphics->RenderSpriteLayer();
    }
    void SetInputDevices( CMouse* pMouse, CKeyboard* pKeyboard ) override
    {
        _pMouse = pMouse;
        _pKeyboard = pKeyboard;
    }
    void Enter() override {}
    void Leave() override {}
    void OnKeyMessage( uint32_t nMessage, uintptr_t wParam ) override
    {
        _pGui->PostKeyEvent( CKeyEvent( uint32_t( wParam ), nMessage ) );
    }

private:
    CGui* _pGui;
    CGraphics* _pGraphics;
    CMouse* _pMouse = nullptr;
    CKeyboard* _pKeyboard = nullptr;
};

class CClickCounter : public CButtonListener
{
public:
    void OnClick() override { ++nClicks; }
    int nClicks = 0;
};

class WindowInputTest : public windowtest::CWidgetTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE( testsupport::RequireDisplay() );
        CWidgetTest::SetUp();
        // The screen of the game window: 640 x 480 pixels.
        _pGui.reset();
        _pGraphics.reset();
        static CGraphicsSettings s_Small;
        s_Small.SetSize( CPoint( 640, 480 ) );
        _pGraphics = std::make_unique<CGraphics>( new render::CRecordingDevice( 640, 480 ), &s_Small );
        _pGui = std::make_unique<CGui>( _pGraphics.get(), nullptr );
        // Picking looks through the display windows: one covers the screen.
        _pDisplay = _pGraphics->CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 640, 480 ) ),
                                                     CVector3( 0, 0, -10 ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ),
                                                     true, 4, 3, 0.1f, 100, true );
        _pDisplay->GetCamera()->Show();
        ReadGraphics( windowtest::BASIC_GRAPHICS );
        ReadGraphics( "spriteTypes = { spriteType = { name = \"Back\" textureFile = \"gfx/white.tga\" } }" );
        ASSERT_TRUE( ReadGui( R"(
guitypes = {
    windowType = {
        name = "ChatWindow"
        position = { x = 100 y = 50 }
        size = { x = 300 y = 200 }
        guiButtonType = { name = "SendButton" quadTextureSprite = "Back" position = { x = 10 y = 20 } }
        editBoxType = { name = "ChatWindowEditBox" font = "Text" position = { x = 10 y = 60 } size = { x = 200 y = 24 } }
    }
}
)" ) );
        char Name[] = "/tmp/palandry_guisettingsXXXXXX";
        const int nFd = mkstemp( Name );
        ASSERT_GE( nFd, 0 );
        close( nFd );
        _SettingsFile = Name;
        std::ofstream( _SettingsFile ) << "graphics = { fullScreen = no size = { x = 640 y = 480 } }\n";
        _Settings.Load( _SettingsFile.c_str() );
        // The program installs the platform's devices at start-up.
        SetDeviceFactory( &_Devices );
        _pApplication.reset( new CApplication( &_SystemConfig, &_Settings, "Test", "Test v1" ) );
        ASSERT_NE( _pApplication->GetWindow(), nullptr );
        _pApplication->SetNextState( new CGuiState( _pGui.get(), _pGraphics.get() ) );
        _pApplication->RunFrames( 1 );
        SetSystemConfig( &_Config ); // the widgets' clocks stay the test's
    }
    void TearDown() override
    {
        _pApplication.reset();
        SetDeviceFactory( nullptr );
        std::remove( _SettingsFile.c_str() );
        _pGui.reset();
        if ( _pDisplay )
            _pGraphics->DeleteDisplayWindow( _pDisplay );
        CWidgetTest::TearDown();
    }
    template <class F>
    bool RunUntil( F Condition )
    {
        for ( int i = 0; i < 200 && !Condition(); ++i )
            _pApplication->RunFrames( 1 );
        return Condition();
    }

    CPlatformDevices _Devices;
    CMsWinDxSysConfig _SystemConfig;
    CSettings _Settings;
    std::string _SettingsFile;
    std::unique_ptr<CApplication> _pApplication;
    CScene _Scene;
    CDisplayWindow* _pDisplay = nullptr;
};
} // namespace

TEST_F( WindowInputTest, ClickingAButtonAndTypingIntoAnEditBox )
{
    CFixedWindow* pWindow = _pGui->CreateFixedWindow( CString( "ChatWindow" ), &_Scene );
    ASSERT_NE( pWindow, nullptr );
    CClickCounter Counter;
    pWindow->GetButton( CString( "SendButton" ) )->AddListener( &Counter );
    const TWindowHandle hWnd = _pApplication->GetWindow();

    // The button's 8 x 8 picture lies at (110, 70) on the screen.
    PlatformInjectMouseMotion( hWnd, 113, 73 );
    _pApplication->RunFrames( 3 );
    PlatformInjectMouseButton( hWnd, 0, true );
    _pApplication->RunFrames( 3 );
    PlatformInjectMouseButton( hWnd, 0, false );
    EXPECT_TRUE( RunUntil( [&] { return Counter.nClicks == 1; } ) );

    // A quick click, down and up between two frames, is a click too.
    PlatformInjectMouseButton( hWnd, 0, true );
    PlatformInjectMouseButton( hWnd, 0, false );
    EXPECT_TRUE( RunUntil( [&] { return Counter.nClicks == 2; } ) );

    CEditBox* pEdit = pWindow->GetEditBox( CString( "ChatWindowEditBox" ) );
    ASSERT_NE( pEdit, nullptr );
    _pGui->SetFocus( pEdit );
    PlatformInjectText( hWnd, "hello" );
    PlatformInjectKey( hWnd, KEY_BACK, true );
    PlatformInjectKey( hWnd, KEY_BACK, false );
    EXPECT_TRUE( RunUntil( [&] { return pEdit->GetUnwrappedText() == CString( "hell" ); } ) )
        << pEdit->GetUnwrappedText().GetCharPtr();
    pWindow->GetButton( CString( "SendButton" ) )->RemoveListener( &Counter );
}
