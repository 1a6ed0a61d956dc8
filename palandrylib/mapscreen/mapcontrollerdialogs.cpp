// The game screen's dialogs and menus: the game menu, quit, the lost
// server, preferences and settings, the end-of-year review and the orders
// window.

#include "mapscreen/mapcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "adjudication/agreementconflictfinder.h"
#include "adjudication/endofturnwarning.h"
#include "adjudication/match.h"
#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywords.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "gamecommands/commands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gameentry/settingsscreen.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gamemodel/province.h"
#include "gameworld/gameworld.h"
#include "gameworld/interfacesettings.h"
#include "graphics/camera.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "graphics/light.h"
#include "gui/button.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "mapscreen/avatarrow.h"
#include "gameentry/chatmemberoption.h"
#include "map3d/graphicalmap.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "map3d/maplightrig.h"
#include "mapscreen/preferencesdialog.h"
#include "markers/resolutiondirector.h"
#include "mapscreen/savefileoption.h"
#include "mapscreen/savingview.h"
#include "mapscreen/speaktooption.h"
#include "markers/currentorderrow.h"
#include "markers/markercontroller.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "panels/endofyeardialog.h"
#include "panels/ingamepanels.h"
#include "panels/tutorial.h"
#include "system/clock.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/sound.h"
#include "system/systemconfig.h"

// Builds the game screen's dialogs in a hidden state, wires their buttons to the controller, and
// shows, raises or hides them on request. The window for a lost server does double duty: it also
// carries news of the lobby, and a flag together with two saved texts decides whether confirming
// it merely closes it or saves and leaves the game. Leaving also has two paths, since the host of
// a network game posts an order that ends it while others go straight to the main menu.
void CMapController::ToggleEndOfYearDialog()
{
    // A dialog that does not exist yet counts as closed, so the first toggle opens it.
    const CEndOfYearDialog* pDialog = _pPanels ? _pPanels->GetEndOfYearDialog() : nullptr;
    ShowEndOfYearDialog( !pDialog || !pDialog->IsShown() );
}

// Asks for a state instead of flipping one, so repeating a request changes nothing. The panels'
// own toggle is called only while the dialog is missing or hidden; on an open one it would work
// against the request.
void CMapController::ShowEndOfYearDialog( bool bShow )
{
    if ( !_pPanels )
        return;
    CEndOfYearDialog* pDialog = _pPanels->GetEndOfYearDialog();
    if ( bShow )
    {
        if ( !pDialog || !pDialog->IsShown() )
            _pPanels->ToggleEndOfYearDialog();
    }
    else if ( pDialog && pDialog->IsShown() )
        pDialog->Hide();
}

void CMapController::LayoutNegotiationPanels( bool bCloseDragged )
{
    if ( !_pPanels )
        return;
    // The dragged item is let go before the panels are rebuilt, so that no drag is still under way
    // when their contents are replaced.
    if ( bCloseDragged && _pMarkers )
        _pMarkers->SetDraggedItem( nullptr );
    _pPanels->Rebuild();
}

void CMapController::BuildEndOfTurnDialog()
{
    _pEndOfTurnDialog = MakeWindow( CString( "EndOfTurnConfirmDialog" ), 4 );
    Wire( _pEndOfTurnDialog, "OKButton", &CMapController::ConfirmEndOfTurn );
    Wire( _pEndOfTurnDialog, "CancelButton", &CMapController::CancelEndOfTurn );
    ShowWindow( _pEndOfTurnDialog, false );
}

void CMapController::BuildPreferencesDialog()
{
    CFixedWindow* pPreferences = MakeWindow( CString( "PreferencesDialog" ), 4 );
    // The dialog object is made even when the window could not be, so _pPreferences is set after
    // this method in both cases; only filling the window depends on it.
    _pPreferences = std::make_unique<CPreferencesDialog>( _pGui );
    if ( pPreferences )
        _pPreferences->Show( pPreferences, this );
    Wire( pPreferences, "OKPreferencesButton", &CMapController::ClosePreferences );
    Wire( pPreferences, "CloseButton", &CMapController::ClosePreferences );
    ShowWindow( pPreferences, false );
}

void CMapController::ShowPreferences()
{
    if ( CFixedWindow* pWindow = GetWindow( CString( "PreferencesDialog" ) ) )
    {
        ShowWindow( pWindow, true );
        pWindow->BringToFront();
    }
}

void CMapController::ClosePreferences()
{
    ShowWindow( GetWindow( CString( "PreferencesDialog" ) ), false );
}

void CMapController::OpenSettingsWindow()
{
    // The old settings screen is destroyed before the new one is built. With make_unique assigned
    // directly, both would exist for a moment and share the same scene.
    _pSettingsWindow.reset();
    _pSettingsWindow = std::make_unique<CSettingsScreen>( this, _pGui, _pGraphics, &_Scenes[4] );
    // The game screen's own options open from the settings' Game page.
    _pSettingsWindow->SetMapDisplayHandler( [this] { ShowPreferences(); } );
}

void CMapController::ShowQuitDialog()
{
    if ( !_pQuitDialog )
        return;
    // Through the screen, which then knows it stands open.
    ShowWindow( _pQuitDialog, true );
    _pQuitDialog->BringToFront();
}

// The host ends the game for everybody; anyone else leaves alone.
void CMapController::ConfirmQuit()
{
    ShowWindow( _pQuitDialog, false );
    // Leaving is no result of the game, unless it ends a draw everybody
    // agreed to.
    if ( _pLobby )
        _pLobby->OnHostQuits();
    // The host of a network game does not leave at this point: it posts the order and returns, so
    // the exit below is reached only by other machines and by games off the network. The kind is
    // tested first, so the session is asked only in a network game.
    if ( IsNetworkKind( _nKind ) && _pSession->IsHost() )
    {
        _pSession->PostOrder( new CEndGame );
        return;
    }
    ExitToMainMenu( 0 );
}

void CMapController::CancelQuit()
{
    ShowWindow( _pQuitDialog, false );
}

// Borrows the lost-server window for a lobby notice. The window's own title and text are saved
// first and put back when the notice is confirmed.
void CMapController::ShowLobbyMessage( const char* pKey )
{
    // The game server's loss has the window already and says more.
    if ( !_pServerLost || ( IsShown( _pServerLost ) && !_bLobbyMessage ) )
        return;
    CTextBox* pText = _pServerLost->GetTextBox( CString( "Infotext" ) );
    // Saved only for the first notice. When a second one arrives while the first is still open,
    // the box already holds lobby text, and saving that would lose the window's original words.
    if ( pText && !_bLobbyMessage )
        _ServerLostText = pText->GetText();
    // The window's title speaks of the lobby, not of the game's host.
    CTextBox* pTitle = _pServerLost->GetTextBox( CString( "Title" ) );
    if ( pTitle && !_bLobbyMessage )
        _ServerLostTitle = pTitle->GetText();
    SetWindowText( _pServerLost, "Title", Localise( "News of the lobby" ) );
    SetWindowText( _pServerLost, "Infotext", Localise( pKey ) );
    // From here on, confirming the window closes it instead of ending the game.
    _bLobbyMessage = true;
    ShowWindow( _pServerLost, true );
    _pServerLost->BringToFront();
}

void CMapController::OnServerLostConfirmed()
{
    // The flag tells the window's two uses apart. A lobby notice gives the texts back and returns
    // early, so it neither saves nor disconnects.
    if ( _bLobbyMessage )
    {
        _bLobbyMessage = false;
        SetWindowText( _pServerLost, "Title", _ServerLostTitle );
        SetWindowText( _pServerLost, "Infotext", _ServerLostText );
        ShowWindow( _pServerLost, false );
        return;
    }
    // The quick save comes first because CancelGame disconnects the session and leaves the screen.
    _pSaving->QuickSave();
    CancelGame();
}

void CMapController::CancelGame()
{
    _pSession->Disconnect();
    ExitToMainMenu( 0 );
}

void CMapController::ToggleMenuWindow()
{
    CButton* pToggle = _pButtomWindow ? _pButtomWindow->GetButton( CString( "sandboxwindowtogglebutton" ) ) : nullptr;
    CFixedWindow* pMenu = _pGameWorld->GetState() == GAME_KIND_SANDBOX ? _pSandboxFloater : _pSinglePlayerFloater;
    // The flag, not the window's visibility, decides the direction, and both branches must set it,
    // or the next call would repeat the same step.
    if ( !_bMenuWindowOpen )
    {
        if ( pToggle )
            pToggle->Disable();
        PlaySound( SOUND_WINDOW_OPEN );
        ShowWindow( pMenu, true );
        // The menu the player opens stands over any notice raised before.
        if ( pMenu )
            pMenu->BringToFront();
        _bMenuWindowOpen = true;
    }
    else
    {
        if ( pToggle )
            pToggle->Enable();
        PlaySound( SOUND_WINDOW_CLOSE );
        ShowWindow( pMenu, false );
        _bMenuWindowOpen = false;
    }
}
