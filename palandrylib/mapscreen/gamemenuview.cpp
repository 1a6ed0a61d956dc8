// The game screen's menus and the quit question.

#include "mapscreen/gamemenuview.h"

#include "gamecommands/commands.h"
#include "gameworld/gameworld.h"
#include "graphics/graphics.h"
#include "gui/button.h"
#include "gui/fixedwindow.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "mapscreen/savingview.h"
#include "mapscreen/settingsview.h"
#include "network/session.h"

// Only references to the saving and settings views are kept, and menu buttons are wired straight
// to them, so both must outlive this view's windows.
CGameMenuView::CGameMenuView( CGameScreenHost& Host, CSavingView& Saving, CSettingsView& Settings )
    : CGameScreenView( Host ), _Saving( Saving ), _Settings( Settings )
{
}

void CGameMenuView::BuildQuitDialog()
{
    // It asks before the game is left: nothing behind it takes a click.
    if ( CFixedWindow* pDialog = _QuitDialog.Open( _Host, CString( "QuitGameConfirmDialog" ), 0 ) )
        pDialog->SetCapturesInput( true );
    _QuitDialog.Show( false );
    _QuitDialog.Wire( "OKButton", this, &CGameMenuView::ConfirmQuit );
    _QuitDialog.Wire( "CancelButton", this, &CGameMenuView::CancelQuit );
}

void CGameMenuView::BuildSandboxMenu()
{
    _SandboxMenu.Open( _Host, CString( "SandboxFloater" ), 0 );
    _SandboxMenu.Wire( "QuitButton", this, &CGameMenuView::ShowQuitDialog );
    // Quit has two handlers: one raises the question, the other closes the menu. The button can
    // only be clicked while the menu is open, so toggling means closing.
    _SandboxMenu.Wire( "QuitButton", this, &CGameMenuView::ToggleMenuWindow );
    _SandboxMenu.Wire( "CloseButton", this, &CGameMenuView::ToggleMenuWindow );
    _SandboxMenu.Wire( "SaveButton", &_Saving, &CSavingView::OpenSaveWindow );
    _SandboxMenu.Wire( "SaveButton", this, &CGameMenuView::ToggleMenuWindow );
    // No toggle is wired to this button, so the menu stays open behind the settings.
    _SandboxMenu.Wire( "SettingsButton", &_Settings, &CSettingsView::OpenSettingsWindow );
    _SandboxMenu.Show( false );
}

void CGameMenuView::BuildSinglePlayerMenu()
{
    _SinglePlayerMenu.Open( _Host, CString( "SinglePlayerFloater" ), 4 );
    _SinglePlayerMenu.Wire( "QuitButton", this, &CGameMenuView::ShowQuitDialog );
    _SinglePlayerMenu.Wire( "SaveButton", &_Saving, &CSavingView::OpenSaveWindow );
    // The save window replaces the menu: the menu button works again.
    _SinglePlayerMenu.Wire( "SaveButton", this, &CGameMenuView::ToggleMenuWindow );
    _SinglePlayerMenu.Wire( "SettingsButton", &_Settings, &CSettingsView::OpenSettingsWindow );
    // For "QuitButton" this comes on top of ShowQuitDialog wired above, so the menu closes as the
    // question appears.
    for ( const char* pClose : { "CloseButton", "WinCloseButton", "QuitButton" } )
        _SinglePlayerMenu.Wire( pClose, this, &CGameMenuView::ToggleMenuWindow );
    _SinglePlayerMenu.Show( false );
    // Matches the menu just hidden; were it left true, the next toggle would try to close instead
    // of open.
    _bMenuWindowOpen = false;
}

void CGameMenuView::BuildMultiPlayerMenu()
{
    _MultiPlayerMenu.Open( _Host, CString( "MultiPlayerFloater" ), 4 );
    _MultiPlayerMenu.Wire( "QuitButton", this, &CGameMenuView::ShowQuitDialog );
    _MultiPlayerMenu.Show( false );
}

// Works only on menus already built, as one without a window is skipped; it therefore has to come
// after the Build calls.
void CGameMenuView::RaiseMenusOverStatusLine()
{
    for ( const CViewWindow* pMenu : { &_SandboxMenu, &_SinglePlayerMenu } )
        if ( *pMenu )
            _pGraphics->SetParent( ( *pMenu )->GetRoot(), nullptr );
}

void CGameMenuView::Close()
{
    _QuitDialog.Close();
    _SandboxMenu.Close();
    _SinglePlayerMenu.Close();
    _MultiPlayerMenu.Close();
    // The flag goes back with the windows, so a menu built later starts out closed. The
    // _OnMenuShown callback is not told of this.
    _bMenuWindowOpen = false;
}

void CGameMenuView::ToggleMenuWindow()
{
    // Any state other than the sandbox gets the single player's menu. Both share one open flag,
    // which decides the direction, not the window's own visibility.
    CViewWindow& Menu = _pGameWorld->GetState() == GAME_WORLD_SANDBOX ? _SandboxMenu : _SinglePlayerMenu;
    if ( !_bMenuWindowOpen )
    {
        PlaySound( SOUND_WINDOW_OPEN );
        Menu.Show( true );
        // The menu the player opens stands over any notice raised before.
        if ( Menu )
            Menu->BringToFront();
        _bMenuWindowOpen = true;
    }
    else
    {
        PlaySound( SOUND_WINDOW_CLOSE );
        Menu.Show( false );
        _bMenuWindowOpen = false;
    }
    // Called after the flag has changed, so a callback that asks IsMenuWindowOpen gets the same
    // answer as its argument.
    if ( _OnMenuShown )
        _OnMenuShown( _bMenuWindowOpen );
}

void CGameMenuView::ShowQuitDialog()
{
    if ( !_QuitDialog )
        return;
    // Through the screen, which then knows it stands open.
    _QuitDialog.Show( true );
    _QuitDialog->BringToFront();
}

// The host ends the game for everybody; anyone else leaves alone.
void CGameMenuView::ConfirmQuit()
{
    // The question goes first, then the lobby hears of the quit, and only then is the game ended
    // or left, whichever branch follows.
    _QuitDialog.Show( false );
    // Leaving is no result of the game, unless it ends a draw everybody
    // agreed to.
    if ( CIngameLobbyConnection* pLobby = _Host.GetLobbyConnection() )
        pLobby->OnHostQuits();
    // On a network host the posted order is all that happens here; ExitToMainMenu is not called on
    // this path. A client, or a game without a network, goes straight to the main menu.
    if ( IsNetworkKind( _nKind ) && _pSession->IsHost() )
    {
        _pSession->PostOrder( new CEndGame );
        return;
    }
    _Host.ExitToMainMenu( 0 );
}

void CGameMenuView::CancelQuit()
{
    _QuitDialog.Show( false );
}

void CGameMenuView::RaiseOpenMenus()
{
    // What is raised last stands on top: the menu first, then the settings, and the quit question
    // above both.
    for ( const CViewWindow* pMenu : { &_SandboxMenu, &_SinglePlayerMenu } )
        if ( *pMenu && pMenu->IsShown() )
            ( *pMenu )->BringToFront();
    _Settings.RaiseSettingsWindow();
    if ( _QuitDialog && _QuitDialog.IsShown() )
        _QuitDialog->BringToFront();
}

bool CGameMenuView::IsQuitDialogShown() const
{
    // False as long as there is no quit window, so it can be asked before BuildQuitDialog.
    return _QuitDialog && _QuitDialog->IsShown();
}
