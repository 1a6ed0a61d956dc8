#ifndef PALANDRY_TESTS_MULTIPLAYER_LANMACHINE_H
#define PALANDRY_TESTS_MULTIPLAYER_LANMACHINE_H

// One machine of a local-network game inside a test or benchmark process:
// its own graphics (the recording device), GUI manager, players, user and
// game session, driving the game's own LAN menu and host game screen.
// Machines talk over ENet on 127.0.0.1 only; the probe list is 127.0.0.1.

#include <memory>
#include <string>

#include "adjudication/match.h"
#include "application/graphicssettings.h"
#include "client/palandryapplication.h"
#include "clientbase/gamesettings.h"
#include "foundation/file.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gameentry/hostgamecommands.h"
#include "gameentry/hostgamescreen.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/playerrepository.h"
#include "graphics/camera.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "graphics/graphicalobject.h"
#include "gui/buttondrag.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/guitypeclasses.h"
#include "gui/keyevent.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "graphicstypes/gfxtypefactory.h"
#include "mapscreen/mapcontroller.h"
#include "multiplayer/multiplayermenu.h"
#include "network/session.h"
#include "platform/render/recordingdevice.h"
#include "tests/adjudication/matchtestsupport.h"
#include "tests/gui/guitestsupport.h"
#include "tests/support/commandprototypes.h"

namespace lantest
{

inline std::string Text( const CString& Value )
{
    return Value.GetCharPtr();
}

// What every machine of the process needs once: the maps and players of
// the tests, the commands (the host game's own included) and the graphics
// types.
inline void PrepareLanProcess()
{
    matchtest::Env();
    PrepareCommandPrototypes();
    if ( !FindCommandPrototype( KW_change_timer ) )
        RegisterHostGameCommandPrototypes();
    // The host game's own addplayer and removeplayer.
    if ( !dynamic_cast<CAddPlayerCommand*>( FindCommandPrototype( KW_addplayer ) ) )
        RegisterGameEntryCommandPrototypes();
    InstallGfxTypeFactory();
}

struct TLanMachine
{
    TLanMachine( const char* pUser, const char* pSessionName, int nPort, const std::string& SavesFolder = "saves",
                 CPoint Screen = CPoint( 1024, 768 ) )
        : Profile( CString( pUser ), CString( "Owl3D" ) )
    {
        Settings.SetSize( Screen );
        pGraphics = std::make_unique<CGraphics>( new render::CRecordingDevice( uint32_t( Screen.x ), uint32_t( Screen.y ) ), &Settings );
        {
            CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\graphics.txt" ), FILE_MODE_TEXT, false ) ),
                            CString( "UNNAMED_SESSION" ) );
            pGraphics->Read( Parser );
        }
        // The view the main menu makes: the mouse picks through it.
        pView = pGraphics->CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( Screen.x ), int16_t( Screen.y ) ) ), CVector3( 0, 0, -3.6f ),
                                                CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), true, 4.0f, 3.0f, 10.0f, -10.0f, true );
        pView->GetCamera()->Show();
        pGui = std::make_unique<CGui>( pGraphics.get(), nullptr );
        RegisterGuiTypeClasses( *pGui );
        bDefinitions = pGui->ReadFile( CString( "interface\\gameentryguitypes.txt" ) ) &&
                       pGui->ReadFile( CString( "interface\\mapguitypes.txt" ) );
        Players.Load( CString( matchtest::PathOf( "players" ).c_str() ), matchtest::DefaultMap() );

        TLanMenuContext Context;
        Context.Host.pGui = pGui.get();
        Context.Host.pGraphics = pGraphics.get();
        Context.Host.pBackgroundScene = &Background;
        Context.Host.pAvatarScene = &AvatarScene;
        Context.Host.pView = pView;
        Context.Host.pMaps = &matchtest::Env().Maps;
        Context.Host.pPlayers = &Players;
        Context.Host.pAvatars = &Avatars;
        Context.Host.pUser = &Profile;
        Context.Host.nGamePort = nPort + 1;
        Context.Host.SavesFolder = SavesFolder;
        Context.Host.StartGame = [this]( Match* pMatch, CSessionInfo* pInfo, int nMode ) {
            pStarted.reset( pMatch );
            StartedInfo = *pInfo;
            nStartedMode = nMode;
        };
        Context.SetGameSession = [this]( CSession* pSession ) { pGameSession = pSession; };
        Context.GetGameSession = [this]() { return pGameSession; };
        Context.Leave = [this]() { bLeft = true; };
        Context.ProbeList = { CString( "127.0.0.1" ) };
        Context.nPort = nPort;
        Context.fSearchSeconds = 3.0;
        Context.PlayerName = Profile.GetName();
        Context.SessionName = CString( pSessionName );
        pMenu = std::make_unique<CMultiplayerMenu>( Context );
    }
    ~TLanMachine()
    {
        pGameScreen.reset();
        pMenu.reset();
        // The main menu deletes the game session it holds when it goes.
        delete pGameSession;
        pStarted.reset();
        pGui->Clear();
        pView->GetCamera()->Hide();
        pGraphics->DeleteDisplayWindow( pView );
        Players.DeleteAll();
    }

    // One frame as the main menu runs it: the interface, the session, the
    // screen.
    void Frame()
    {
        // In the game the game screen runs the frame.
        if ( pGameScreen )
        {
            pGameScreen->Update();
            return;
        }
        // Drawn as the main menu draws it (the mouse picks what was drawn).
        pGraphics->Clear();
        pGraphics->RenderSpriteLayer();
        pGraphics->RenderOverlayLayer();
        pGraphics->Present();
        pGui->Update( Mouse, Keyboard, CKeyEvent() );
        if ( pGameSession )
            pGameSession->Update();
        if ( pMenu )
            pMenu->Update();
    }

    // What the main menu does with the started game: it goes, with the
    // set-up session it held, and the game screen takes the match over.
    // Every machine of the process names its game session after its user.
    // The application is the process's one, shared by its machines.
    void MakeGameScreen( CClientApplication* pApplication )
    {
        pMenu.reset();
        delete pGameSession;
        pGameSession = nullptr;
        const CSessionInfo Info( CString( ( "Game" + Text( Profile.GetName() ) ).c_str() ), StartedInfo.GetHostName(),
                                 StartedInfo.GetPort(), StartedInfo.GetDisplayName(), StartedInfo.GetAddress(),
                                 StartedInfo.GetType(), StartedInfo.GetBasicType(), StartedInfo.GetStatus(), CVersion() );
        pGameScreen = std::make_unique<CMapController>( pGraphics.get(), pGui.get(), pApplication, pStarted.release(), &Info,
                                                        nStartedMode );
        pGameScreen->UseInputDevices( &Mouse, &Keyboard );
        // The map's meshes do not load on the recording device, which it
        // says.
        pGameScreen->Enter();
    }
    CSession* Session() const { return pGameScreen ? pGameScreen->GetSession() : pGameSession; }

    CHostGameScreen* Screen() const { return pMenu->GetHostGameScreen(); }
    CWindow* ScreenWindow( const char* pName ) const { return Screen() ? Screen()->GetWindow( pName ) : nullptr; }
    bool IsShown( CWindow* pWindow ) const
    {
        // A window shows as its background does.
        auto* pFixed = dynamic_cast<CFixedWindow*>( pWindow );
        CButtonDrag* pBack = pFixed ? pFixed->GetHandle() : nullptr;
        return pBack && pBack->GetSprite() && pBack->GetSprite()->IsVisible();
    }
    // Presses and releases the left button over a widget of a window, a
    // frame each, as the player's mouse does.
    template <class TMachines>
    void Click( CWindow* pWindow, CShortPair WidgetPosition, TMachines&& Everyone )
    {
        CShortPair Origin;
        pWindow->GetPosition( Origin );
        Mouse._Position = CPoint( Origin.GetFirst() + WidgetPosition.GetFirst() + 4,
                                  Origin.GetSecond() + WidgetPosition.GetSecond() + 4 );
        Everyone();
        Mouse._bLeft = true;
        Everyone();
        Mouse._bLeft = false;
        Everyone();
    }
    void Type( const std::string& Line )
    {
        if ( CTextBuffer* pEdit = Screen()->GetChatEdit() )
            pEdit->SetText( CString( Line.c_str() ) );
    }

    CGraphicsSettings Settings;
    std::unique_ptr<CGraphics> pGraphics;
    std::unique_ptr<CGui> pGui;
    CDisplayWindow* pView = nullptr;
    bool bDefinitions = false;
    CScene Background, AvatarScene;
    TPlayerRepository Players;
    TAvatarRepository Avatars;
    TPlayerProfile Profile;
    CSession* pGameSession = nullptr;
    std::unique_ptr<CMultiplayerMenu> pMenu;
    std::unique_ptr<Match> pStarted;
    std::unique_ptr<CMapController> pGameScreen;
    CSessionInfo StartedInfo;
    int nStartedMode = -1;
    bool bLeft = false;
    CTestMouse Mouse, Keyboard;
};

} // namespace lantest

#endif
