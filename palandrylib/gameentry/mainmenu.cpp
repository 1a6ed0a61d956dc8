/*
 * Runs the main menu: its windows, backdrops and scenes, and the one front-end screen that can be
 * open over it. Enter builds everything, Update runs once per frame, and Leave takes it all down.
 * A button handler opens a screen through OpenScreen; the screen goes back through OnRequest,
 * which only parks it, and Update deletes it at the end of the frame. The menu's own profile is
 * copied to the application and its settings by ApplyProfile, and the presence of a current player
 * decides whether the game buttons are enabled.
 */
#include "gameentry/mainmenu.h"
#include "gameentry/networkmenus.h"

#include <cstdlib>
#include <ctime>
#include <thread>

#include "clientbase/clientapplication.h"
#include "foundation/log.h"
#include "gameentry/campaignsetupscreen.h"
#include "gameentry/creditsscreen.h"
#include "gameentry/gamestart.h"
#include "gameentry/sandboxsetupscreen.h"
#include "gameentry/settingsscreen.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gameentry/tutorialsetupscreen.h"
#include "gameentry/usersetupscreen.h"
#include "gamemodel/player.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/playerrepository.h"
#include "graphics/graphics.h"
#include "graphics/graphicalobject.h"
#include "graphics/flatview.h"
#include "graphics/light.h"
#include "gui/button.h"
#include "gui/buttonstandard.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/fixedwindow.h"
#include "gui/window.h"
#include "network/session.h"
#include "platform/window/window.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/sound.h"

namespace
{

constexpr int SOUND_MENU_CLICK = 48;
const char* const MAIN_THEME = "music\\maintheme.mp3";

void PlayClick()
{
    GetSound()->Play( SOUND_MENU_CLICK );
}

} // namespace

// The test looks at the old name, so the count rises on a call that finds no name yet and stays
// the same on a rename.
void CPlayerProfile::SetName( const CString& Name )
{
    if ( _Name.IsEmpty() )
        ++_nEntriesMade;
    _Name = Name;
}

CMainMenu::CMainMenu( CGraphics* pGraphics, CGui* pGui, CClientApplication* pApplication,
                      const INetworkMenus* pNetworkMenus, bool bOpenTutorial, bool bOpenCampaign )
    : _pGraphics( pGraphics ), _pGui( pGui ), _AvatarDelegate( this, &CMainMenu::OnAvatarButton ),
      _TutorialDelegate( this, &CMainMenu::OnTutorialButton ), _SettingsDelegate( this, &CMainMenu::OnSettingsButton ),
      _SingleGameDelegate( this, &CMainMenu::OnSingleGameButton ), _SandboxDelegate( this, &CMainMenu::OnSandboxButton ),
      _MultiplayerDelegate( this, &CMainMenu::OnMultiplayerButton ), _QuitDelegate( this, &CMainMenu::OnQuitButton ),
      _MetaserverDelegate( this, &CMainMenu::OnMetaserverButton ), _CreditsDelegate( this, &CMainMenu::OnCreditsButton ),
      _NotDoneDelegate( this, &CMainMenu::OnNotDone ), _NotDoneOKDelegate( this, &CMainMenu::OnNotDoneOK ),
      _pApplication( pApplication ), _pNetworkMenus( pNetworkMenus ), _bOpenTutorial( bOpenTutorial ), _bOpenCampaign( bOpenCampaign )
{
    // Seeds the C random generator from the clock in seconds, so that runs begun at different
    // times draw different numbers.
    std::srand( unsigned( std::time( nullptr ) ) );
    CGameSettings* pSettings = _pApplication->GetGameSettings();
    _Profile.SetName( pSettings->GetLastPlayerName() );
    _Profile._nAvatar = pSettings->GetAvatar();
    // With 12 avatars the numbers 0 to 11 choose a model, whose name is the avatar's name with 3D
    // added; -1 and 12 choose none.
    const std::vector<TAvatar*>& Avatars = GetAvatarRepository().GetAvatars();
    // A stored number beyond the list (a file edited by hand) keeps the
    // default model rather than reading past the list.
    if ( _Profile._nAvatar >= 0 && size_t( _Profile._nAvatar ) < Avatars.size() )
        _Profile.SetAvatarModel( Avatars[size_t( _Profile._nAvatar )]->GetName() + "3D" );
    // This comes last because it hands on the name, avatar number and model set above.
    ApplyProfile();
}

CMainMenu::~CMainMenu()
{
    // The delegates are members of the menu, so the buttons let go of them before anything is
    // destroyed.
    _Hookups.Unhook();
    // After Leave both screen pointers are null and these deletes do nothing; the two sessions are
    // not touched by Leave and go here.
    delete _pCurrentScreen;
    delete _pQueuedScreen;
    delete _pGameSession;
    delete _pMetaserverSession;
}

TMapRepository& CMainMenu::GetMapRepository()
{
    return _pApplication->GetMapRepository();
}

TAvatarRepository& CMainMenu::GetAvatarRepository()
{
    return _pApplication->GetAvatarRepository();
}

TPlayerRepository& CMainMenu::GetPlayerRepository()
{
    return _pApplication->GetPlayerRepository();
}

void CMainMenu::ApplyProfile()
{
    // Without a name the current player and the stored settings stay as they are, which leaves a
    // first start with no player.
    if ( _Profile.GetName().IsEmpty() )
        return;
    // Players of earlier games may share the profile that goes: they let it
    // go first, so none is left pointing at it.
    if ( TPlayerProfile* pOld = _pApplication->GetCurrentPlayer().Get() )
    {
        const CList<TPlayer*>& Players = GetPlayerRepository().GetPlayers();
        for ( CList<TPlayer*>::CNode* pNode = Players.GetHead(); pNode; pNode = pNode->_pNext )
            if ( pNode->_Value && pNode->_Value->GetProfile() == pOld )
                pNode->_Value->SetProfile( nullptr );
    }
    _pApplication->GetCurrentPlayer().Replace( new TPlayerProfile( _Profile.GetName(), _Profile.GetAvatarModel() ) );
    // The constructor reads these two values back when the menu is next made.
    CGameSettings* pSettings = _pApplication->GetGameSettings();
    pSettings->SetLastPlayerName( _Profile.GetName() );
    pSettings->SetAvatar( _Profile._nAvatar );
}

// Until both devices are set, Update polls neither of them and does not update the GUI.
void CMainMenu::SetInputDevices( CMouse* pMouse, CKeyboard* pKeyboard )
{
    _pMouse = pMouse;
    _pKeyboard = pKeyboard;
}

// Makes both windows and hooks up their buttons. Enter and Relocalise call it; when windows
// already exist, the caller first unhooks and closes them and resets the enabled flag, as
// Relocalise does, because the flag is only ever raised here.
void CMainMenu::BuildWindows()
{
    _pNotDoneWindow = _pGui->CreateFixedWindow( CString( "NotDoneWindow" ), &_BackgroundScene );
    _pMainWindow = _pGui->CreateFixedWindow( CString( "GameEntryMainWindow" ), &_BackgroundScene );
    if ( CTextBox* pVersion = _pMainWindow->GetTextBox( CString( "VersionText" ) ) )
        pVersion->SetText( _pApplication->GetVersion().GetName() );

    // Pairs each button's name in the window with the delegate that answers it, so one loop can
    // hook them all.
    struct
    {
        const char* pButton;
        CMemberButtonDelegate<CMainMenu>* pDelegate;
    } const Buttons[] = { { "MainMenuSettingsButton", &_SettingsDelegate },
                          { "MainMenuTutorialButton", &_TutorialDelegate },
                          { "MainMenuSingleGameButton", &_SingleGameDelegate },
                          { "MainMenuSandboxButton", &_SandboxDelegate },
                          { "MainMenuMultiplayerGameButton", &_MultiplayerDelegate },
                          { "MainMenuMetaserverButton", &_MetaserverDelegate },
                          { "MainMenuCreditsButton", &_CreditsDelegate } };
    for ( const auto& Button : Buttons )
        _Hookups.Hook<CButtonListener>( _pMainWindow->GetButton( CString( Button.pButton ) ), Button.pDelegate );
    // With a current player the buttons keep the state they were made in. Without one the flag
    // stays false, and that is what lets Update enable them once a player exists.
    if ( _pApplication->GetCurrentPlayer().Get() )
        _bButtonsEnabled = true;
    else
        for ( const char* pName : { "MainMenuSingleGameButton", "MainMenuSandboxButton", "MainMenuMultiplayerGameButton" } )
            if ( CButton* pButton = _pMainWindow->GetButton( CString( pName ) ) )
            {
                pButton->SetState( CButton::STATE_DISABLED );
                // Greyed until the player has a name: the tooltip says so.
                if ( auto* pStandard = dynamic_cast<CButtonStandard*>( pButton ) )
                    pStandard->SetDisabledTooltipText(
                        _pGui->Localise( "mainmenu", CString( "First choose your name and avatar under Player and avatar." ) ) );
            }
    _Hookups.Hook<CButtonListener>( _pMainWindow->GetButton( CString( "MainMenuQuitButton" ) ), &_QuitDelegate );
    _Hookups.Hook<CButtonListener>( _pMainWindow->GetButton( CString( "GameEntryAvatarButton" ) ), &_AvatarDelegate );
    _pMainWindow->Show();

    _Hookups.Hook<CButtonListener>( _pNotDoneWindow->GetButton( CString( "OK_Button" ) ), &_NotDoneOKDelegate );
    // The window is made ahead of need and stays hidden until ShowNotDoneWindow.
    _pNotDoneWindow->Hide();
}

void CMainMenu::ChangeLanguage()
{
    // Asked by the settings screen, which goes at the end of this frame:
    // the menu's windows are made again in the new language, and the
    // settings open again over them.
    _bRelocalise = true;
    // The false keeps the transient players. The settings screen is now parked, so this frame's
    // Update deletes it and then finds no current screen, which is the condition for Relocalise.
    OnRequest( false );
}

void CMainMenu::Relocalise()
{
    // Cleared first, so one language change rebuilds the windows once.
    _bRelocalise = false;
    // The old buttons release the delegates before their windows close, and the same delegates are
    // then hooked to the new ones.
    _Hookups.Unhook();
    if ( _pMainWindow )
        _pMainWindow->Close();
    if ( _pNotDoneWindow )
        _pNotDoneWindow->Close();
    // The new buttons have not been enabled by anyone yet; BuildWindows or a later Update raises
    // the flag again.
    _bButtonsEnabled = false;
    BuildWindows();
    // BuildWindows has just shown the main window; opening the settings hides it again.
    OnSettingsButton();
    // Back on the page the language was chosen on.
    if ( auto* pSettings = dynamic_cast<CSettingsScreen*>( _pCurrentScreen ) )
        pSettings->OnGamePane();
}

void CMainMenu::Enter()
{
    // The display window is made only if there is none; Leave sets the pointer back to null after
    // deleting it.
    if ( !_pDisplayWindow )
    {
        // A flat view as wide as the screen's shape asks: the backdrops,
        // the logo and the figures keep their shapes on every screen.
        const CPoint Size = _pGraphics->GetScreenSize();
        _pDisplayWindow = _pGraphics->CreateDisplayWindow(
            CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( Size.x ), int16_t( Size.y ) ) ), CVector3( 0, 0, -3.6f ),
            CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), true, FlatViewWidth( Size.x, Size.y ), FLAT_VIEW_HEIGHT, 10.0f,
            -10.0f, true );
        _pDisplayWindow->GetCamera()->Show();
        // The figures have a scene of their own because Render draws them after the interface, and
        // the backdrop before it.
        _pDisplayWindow->AddScene( &_BackgroundScene );
        _pDisplayWindow->AddScene( &_AvatarScene );
    }
    BuildWindows();

    _pMainDefaultBackground = _pGraphics->Create3dObject( CString( "MainDefaultBackground" ), &_BackgroundScene );
    _pMainDefaultBackground->Show();
    _pDefaultBackground = _pGraphics->Create3dObject( CString( "DefaultBackground" ), &_BackgroundScene );
    _pDefaultBackground->Hide();
    _pCreditsBackground = _pGraphics->Create3dObject( CString( "CreditsBackground" ), &_BackgroundScene );
    _pCreditsBackground->Hide();
    // A screen wider than the backdrops' pictures sees them a little
    // larger, their top and foot cropped, rather than bands beside them.
    const CPoint Screen = _pGraphics->GetScreenSize();
    const float fCover = BackdropCoverScale( FlatViewWidth( Screen.x, Screen.y ) );
    if ( fCover > 1.0f )
        for ( CGraphicalObject* pBackdrop : { _pMainDefaultBackground, _pDefaultBackground, _pCreditsBackground } )
            pBackdrop->Scale( fCover );

    // The pointer belongs to no scene, so Leave deletes it with DeleteObject and not with
    // DeleteSceneObject.
    _pPointer = _pGraphics->CreateObject( CString( "SmallSquarePointer" ), nullptr, true );
    _pPointer->Show();

    _pLogo = _pGraphics->Create3dObject( CString( "LogoPalandry" ), &_BackgroundScene );
    _pLogo->Translate( CVector3( 100.0f, 100.0f, 0.0f ) );
    _pLogo->Show();
    _pMainWindow->Show();
    _pLogo->Show();
    _pDefaultBackground->Show();

    // Lights act per scene: one for the backdrop, three for the figures. Leave deletes them all
    // together.
    _pGraphics->CreateLight( CString( "EnterLight" ), &_BackgroundScene )->Show();
    for ( const char* pLight : { "EnterAvatarLight1", "EnterAvatarLight2", "EnterAvatarLight3" } )
        _pGraphics->CreateLight( CString( pLight ), &_AvatarScene )->Show();

    // A screen is opened only after the windows and backdrops exist, since OpenScreen hides and
    // shows them.
    if ( _bOpenTutorial )
        OnTutorialButton();
    // With both flags set the tutorial screen is made and at once replaced by the campaign's,
    // because OpenScreen deletes the current one.
    if ( _bOpenCampaign )
        OnCampaignButton();
    // A first start asks for the player's name and avatar before anything
    // else: every game needs them.
    if ( !_pApplication->GetCurrentPlayer().Get() && !_bOpenTutorial && !_bOpenCampaign )
        OnAvatarButton();
}

// Takes down what Enter built, in an order that keeps each thing alive while others still use it.
// A second call returns at once.
void CMainMenu::Leave()
{
    if ( _bLeft )
        return;
    // The widgets go with the manager's clear below: nothing may call the
    // delegates after that.
    _Hookups.Unhook();
    if ( _pDisplayWindow )
    {
        // The camera is reached through the display window, so it is hidden before the window is
        // deleted.
        _pDisplayWindow->GetCamera()->Hide();
        _pGraphics->DeleteDisplayWindow( _pDisplayWindow );
        _pDisplayWindow = nullptr;
    }
    _pGraphics->DeleteLights();
    if ( _pMainWindow )
        _pMainWindow->Close();
    if ( _pNotDoneWindow )
        _pNotDoneWindow->Close();
    for ( CGraphicalObject* pObject : { _pLogo, _pDefaultBackground, _pCreditsBackground, _pMainDefaultBackground, _pPointer } )
        if ( pObject )
            pObject->Hide();
    // The screens go before the GUI is cleared, while the widgets they hold still exist.
    delete _pCurrentScreen;
    _pCurrentScreen = nullptr;
    delete _pQueuedScreen;
    _pQueuedScreen = nullptr;
    _pGui->Clear();
    // The clear has taken the windows, so the pointers must not be used again; OnRequest, Update
    // and ShowNotDoneWindow test them for null.
    _pMainWindow = nullptr;
    _pNotDoneWindow = nullptr;
    // The loop goes over the addresses of the members, so that it can set each pointer to null
    // after deleting its object.
    for ( CGraphicalObject** ppObject : { &_pDefaultBackground, &_pCreditsBackground, &_pMainDefaultBackground, &_pLogo } )
    {
        if ( *ppObject )
            _pGraphics->DeleteSceneObject( *ppObject, &_BackgroundScene );
        *ppObject = nullptr;
    }
    if ( _pPointer )
        _pGraphics->DeleteObject( _pPointer );
    _pPointer = nullptr;
    _bLeft = true;
}

// Returns from a screen to the main menu. The caller may be the screen itself, so it is not
// deleted here but parked for the end of Update. A nonzero argument asks Update to remove the
// transient players too.
void CMainMenu::OnRequest( int nRemoveTransientPlayers )
{
    PlayClick();
    // From here to the hidden backdrops this undoes what OpenScreen did.
    if ( _pMainWindow )
        _pMainWindow->Show();
    for ( CGraphicalObject* pObject : { _pLogo, _pMainDefaultBackground } )
        if ( pObject )
            pObject->Show();
    for ( CGraphicalObject* pObject : { _pDefaultBackground, _pCreditsBackground } )
        if ( pObject )
            pObject->Hide();
    // A second request in the same frame must not lose the first screen.
    delete _pQueuedScreen;
    _pQueuedScreen = _pCurrentScreen;
    // With no current screen, Update stops updating the one that is going.
    _pCurrentScreen = nullptr;
    // The last request of a frame decides; the flag is not combined with an earlier one.
    _bRemoveTransientPlayers = nRemoveTransientPlayers != 0;
}

void CMainMenu::OnKeyMessage( uint32_t nMessage, uintptr_t nKey )
{
    // Every key message joins the manager's queue, so fast typing between
    // two frames loses no character.
    _LastKeyEvent = CKeyEvent( uint32_t( nKey ), nMessage );
    _pGui->PostKeyEvent( _LastKeyEvent );
}

// One frame of the menu. Deletions and rebuilding stand at the end, after the GUI, the sessions
// and the current screen have had their turn, so that none of them is removed while its own code
// is running.
void CMainMenu::Update()
{
    CMusic* pMusic = GetMusic();
    // Starts the theme when a piece has ended or nothing plays; music that is still running is
    // left alone.
    if ( pMusic->PollEnded() || !pMusic->IsPlaying() )
    {
        pMusic->PlayFile( CString( MAIN_THEME ) );
        pMusic->Play();
    }
    // Runs once after a player first appears; the flag keeps later frames from resetting the
    // button states.
    if ( _pApplication->GetCurrentPlayer().Get() && !_bButtonsEnabled && _pMainWindow )
    {
        _bButtonsEnabled = true;
        for ( const char* pName : { "MainMenuMetaserverButton", "MainMenuSingleGameButton", "MainMenuSandboxButton",
                                    "MainMenuMultiplayerGameButton" } )
            if ( CButton* pButton = _pMainWindow->GetButton( CString( pName ) ) )
                pButton->SetState( CButton::STATE_NORMAL );
    }
    if ( _pMouse && _pKeyboard )
    {
        _pMouse->Poll();
        _pKeyboard->Poll();
        if ( _pPointer )
            _pPointer->SetPosition( _pMouse->GetPosition() );
    }
    // Drawing comes before the GUI's turn, so what a click changes is seen in the next frame.
    Render();
    // The key event passed is empty because OnKeyMessage has already put the real ones in the
    // GUI's queue.
    if ( _pMouse && _pKeyboard )
        _pGui->Update( *_pMouse, *_pKeyboard, CKeyEvent() );
    _LastKeyEvent.Clear();
    if ( _pGameSession )
        _pGameSession->Update();
    if ( _pMetaserverSession )
        _pMetaserverSession->Update();
    // The pointer is tested now and not earlier, as a click handled by the GUI above may have
    // opened or closed a screen.
    if ( _pCurrentScreen )
        _pCurrentScreen->Update();
    std::this_thread::yield();
    if ( _pQueuedScreen )
    {
        // The screen goes first and the transient players after it, so it cannot outlive players
        // it may refer to.
        delete _pQueuedScreen;
        _pQueuedScreen = nullptr;
        if ( _bRemoveTransientPlayers )
            GetPlayerRepository().RemoveTransientPlayers();
    }
    _bRemoveTransientPlayers = false;
    // This has to follow the deletion above, so that the old settings screen is gone before a new
    // one is made. If another screen is current, the change waits for a later frame.
    if ( _bRelocalise && !_pCurrentScreen )
        Relocalise();
    // StartGame only raised the flag; the session is deleted here, when its own Update and the
    // screen's have returned.
    if ( _bGameStarted )
    {
        delete _pGameSession;
        _pGameSession = nullptr;
        _bGameStarted = false;
    }
}

void CMainMenu::Render()
{
    // Without a usable device, before Enter or after Leave, the whole frame is skipped and nothing
    // is presented.
    if ( !_pGraphics->CheckDevice() || !_pDisplayWindow )
        return;
    _AvatarScene.Update();
    _BackgroundScene.Update();
    _pGraphics->Clear();
    // The layers are drawn from back to front: backdrop, interface sprites, figures, then the
    // overlay.
    _pGraphics->RenderDisplayWindow( _pDisplayWindow, &_BackgroundScene );
    // The interface lies over the backdrop whatever depth the backdrop left.
    _pGraphics->ClearZBuffer();
    _pGraphics->RenderSpriteLayer();
    // The depth is cleared a second time so that the figures are not hidden by depth the sprites
    // left.
    _pGraphics->ClearZBuffer();
    _pGraphics->RenderDisplayWindow( _pDisplayWindow, &_AvatarScene );
    _pGraphics->RenderOverlayLayer();
    _pGraphics->Present();
}

// The common path of the button handlers: hide the main menu, show the backdrop and make the
// screen. Make is a plain function pointer, so the lambdas given to it capture nothing and receive
// the menu as their argument.
void CMainMenu::OpenScreen( bool bClickSound, EBackground Background, CFrontEndScreen* ( *Make )( CMainMenu& ) )
{
    if ( bClickSound )
        PlayClick();
    if ( _pMainWindow )
        _pMainWindow->Hide();
    for ( CGraphicalObject* pObject : { _pLogo, _pMainDefaultBackground } )
        if ( pObject )
            pObject->Hide();
    // Any value other than the credits one takes the default backdrop.
    CGraphicalObject* pBackground = Background == BACKGROUND_CREDITS ? _pCreditsBackground : _pDefaultBackground;
    if ( pBackground )
        pBackground->Show();
    // The buttons are hidden while a screen is current; should a handler
    // run anyway, the screen it replaces is not leaked.
    delete _pCurrentScreen;
    _pCurrentScreen = Make( *this );
}

// The screen is given the menu's own profile, so its changes land there directly; they reach the
// application only through ApplyProfile. It also receives the avatar scene.
void CMainMenu::OnAvatarButton()
{
    OpenScreen( false, BACKGROUND_DEFAULT, []( CMainMenu& Menu ) -> CFrontEndScreen* {
        return new CUserSetupScreen( &Menu, Menu._pGui, Menu._pGraphics, &Menu.GetAvatarRepository(), &Menu._Profile,
                                     &Menu._BackgroundScene, &Menu._AvatarScene );
    } );
}

void CMainMenu::OnCreditsButton()
{
    OpenScreen( true, BACKGROUND_CREDITS, []( CMainMenu& Menu ) -> CFrontEndScreen* {
        return new CCreditsScreen( &Menu, Menu._pGui, Menu._pGraphics, &Menu._BackgroundScene );
    } );
}

void CMainMenu::OnTutorialButton()
{
    OpenScreen( true, BACKGROUND_DEFAULT,
                []( CMainMenu& Menu ) -> CFrontEndScreen* { return new CTutorialSetupScreen( Menu ); } );
}

// BuildWindows hooks no button to this; Enter calls it when the menu is made to open on the
// campaign.
void CMainMenu::OnCampaignButton()
{
    OpenScreen( true, BACKGROUND_DEFAULT,
                []( CMainMenu& Menu ) -> CFrontEndScreen* { return new CCampaignSetupScreen( Menu ); } );
}

void CMainMenu::OnSingleGameButton()
{
    OpenScreen( true, BACKGROUND_DEFAULT,
                []( CMainMenu& Menu ) -> CFrontEndScreen* { return new CSinglePlayerSetupScreen( Menu ); } );
}

void CMainMenu::OnSandboxButton()
{
    OpenScreen( true, BACKGROUND_DEFAULT,
                []( CMainMenu& Menu ) -> CFrontEndScreen* { return new CSandboxSetupScreen( Menu ); } );
}

void CMainMenu::OnMultiplayerButton()
{
    // The test stands before OpenScreen, so without network menus the click leaves the main menu
    // as it is.
    if ( !_pNetworkMenus )
        return;
    OpenScreen( true, BACKGROUND_DEFAULT, []( CMainMenu& Menu ) -> CFrontEndScreen* {
        return Menu._pNetworkMenus->MakeLocalNetworkMenu( Menu );
    } );
}

void CMainMenu::OnMetaserverButton()
{
    // As for the local network menu, nothing is hidden or played when there are no network menus.
    if ( !_pNetworkMenus )
        return;
    OpenScreen( true, BACKGROUND_DEFAULT, []( CMainMenu& Menu ) -> CFrontEndScreen* {
        return Menu._pNetworkMenus->MakeLobbyMenu( Menu );
    } );
}

// Relocalise calls this as well, to reopen the settings over the rebuilt windows.
void CMainMenu::OnSettingsButton()
{
    OpenScreen( true, BACKGROUND_DEFAULT, []( CMainMenu& Menu ) -> CFrontEndScreen* {
        return new CSettingsScreen( &Menu, Menu._pGui, Menu._pGraphics, &Menu._BackgroundScene );
    } );
}

void CMainMenu::OnQuitButton()
{
    // This only posts the message; the menu is not taken down here.
    PlatformPostQuitMessage( 0 );
}

void CMainMenu::OnNotDone()
{
    PlayClick();
    ShowNotDoneWindow();
}

// Shows the window without the click sound, which OnNotDone adds for a button.
void CMainMenu::ShowNotDoneWindow()
{
    if ( _pNotDoneWindow )
    {
        _pNotDoneWindow->Show();
        // Raised as well as shown, so that it does not stay behind a window already open.
        _pNotDoneWindow->BringToFront();
    }
}

void CMainMenu::OnNotDoneOK()
{
    PlayClick();
    if ( _pNotDoneWindow )
        _pNotDoneWindow->Hide();
}

// The three public starts differ only in the screen mode they pass to StartGame.
void CMainMenu::StartLocalGame( Match* pMatch, const CSessionInfo* pInfo )
{
    StartGame( pMatch, pInfo, GAME_SCREEN_LOCAL );
}

void CMainMenu::StartSandboxGame( Match* pMatch, const CSessionInfo* pInfo )
{
    StartGame( pMatch, pInfo, GAME_SCREEN_SANDBOX );
}

void CMainMenu::StartTutorialGame( Match* pMatch, const CSessionInfo* pInfo )
{
    StartGame( pMatch, pInfo, GAME_SCREEN_TUTORIAL );
}

void CMainMenu::StartGame( Match* pMatch, const CSessionInfo* pInfo, int nMode )
{
    // Marks the set-up session for deletion at the end of Update; it is not deleted here, because
    // the call may come from code that is still using it.
    _bGameStarted = true;
    StartGameScreen( *_pApplication, pMatch, pInfo, nMode );
}
