// The window "ServerLost": the lost host and the lobby's news.

#include "mapscreen/servermessageview.h"

#include "gui/fixedwindow.h"
#include "gui/textbox.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "mapscreen/savingview.h"
#include "network/session.h"
#include "system/clock.h"

CServerMessageView::CServerMessageView( CGameScreenHost& Host, CSavingView& Saving ) : CGameScreenView( Host ), _Saving( Saving ) {}

void CServerMessageView::Build()
{
    _ServerLost.Open( _Host, CString( "ServerLost" ), 0 );
    _ServerLost.Show( false );
    _ServerLost.Wire( "OKButton", this, &CServerMessageView::OnServerLostConfirmed );
}

void CServerMessageView::Close()
{
    _ServerLost.Close();
}

// Tries the login at most once. A call that finds no lobby connection returns before the flag is
// set, so it does not use up the attempt.
void CServerMessageView::ConnectToLobby()
{
    CIngameLobbyConnection* pLobby = _Host.GetLobbyConnection();
    if ( !pLobby || _bLobbyTried )
        return;
    // Set before the attempt, so a login that fails is told once and not tried again by a later
    // call.
    _bLobbyTried = true;
    if ( !pLobby->Connect( _pClock ? _pClock->GetTime() : 0.0 ) )
        ShowLobbyMessage( "Connection to metaserver failed" );
}

void CServerMessageView::UpdateLobby( double fNow )
{
    CIngameLobbyConnection* pLobby = _Host.GetLobbyConnection();
    if ( !pLobby )
        return;
    // The connection runs before its message is taken, so news that this update brings can be
    // shown in the same frame.
    pLobby->Update( fNow );
    // What happened to the lobby, once; the game goes on in any case.
    if ( const CIngameLobbyConnection::EMessage eMessage = pLobby->TakeMessage() )
        if ( const char* pKey = CIngameLobbyConnection::GetMessageKey( eMessage ); *pKey )
            ShowLobbyMessage( pKey );
}

void CServerMessageView::ShowLobbyMessage( const char* pKey )
{
    // The game server's loss has the window already and says more.
    if ( !_ServerLost || ( _ServerLost.IsShown() && !_bLobbyMessage ) )
        return;
    CTextBox* pText = _ServerLost->GetTextBox( CString( "Infotext" ) );
    // Kept for the first news only. When a second comes while the first is up, the window holds
    // the lobby's words, and keeping those would lose the window's own text.
    if ( pText && !_bLobbyMessage )
        _ServerLostText = pText->GetText();
    // The window's title speaks of the lobby, not of the game's host.
    CTextBox* pTitle = _ServerLost->GetTextBox( CString( "Title" ) );
    if ( pTitle && !_bLobbyMessage )
        _ServerLostTitle = pTitle->GetText();
    SetWindowText( _ServerLost.Get(), "Title", Localise( "News of the lobby" ) );
    SetWindowText( _ServerLost.Get(), "Infotext", Localise( pKey ) );
    // While this is set, OK puts the window back and the game goes on; while it is clear, OK saves
    // and leaves the game.
    _bLobbyMessage = true;
    _ServerLost.Show( true );
    _ServerLost->BringToFront();
}

void CServerMessageView::ShowHostLost( bool bHostLeft )
{
    // Lobby news still up goes first, by the way its own OK takes. Otherwise the host's loss would
    // stand under the lobby's title, and OK would close the window without leaving the game.
    if ( _bLobbyMessage )
        OnServerLostConfirmed();
    // The refused rejoin is asked first and wins over bHostLeft. With neither true, the window
    // keeps the text it has.
    if ( _pSession->WasRejoinRefusedAhead() )
        SetWindowText( _ServerLost.Get(), "Infotext",
                       Localise( "The host has left the game. This machine received messages from it that the new "
                                 "host never got, so it cannot rejoin. The others play on without it." ) );
    else if ( bHostLeft )
        SetWindowText( _ServerLost.Get(), "Infotext", Localise( "The host has left the game and no machine could take it over." ) );
    _ServerLost.Show( true );
    if ( _ServerLost )
        _ServerLost->BringToFront();
    PlaySound( SOUND_PLAYER_EVENT );
}

void CServerMessageView::OnServerLostConfirmed()
{
    if ( _bLobbyMessage )
    {
        _bLobbyMessage = false;
        SetWindowText( _ServerLost.Get(), "Title", _ServerLostTitle );
        SetWindowText( _ServerLost.Get(), "Infotext", _ServerLostText );
        _ServerLost.Show( false );
        return;
    }
    // The quick save comes before CancelGame, which disconnects the session.
    _Saving.QuickSave();
    CancelGame();
}

void CServerMessageView::CancelGame()
{
    _pSession->Disconnect();
    _Host.ExitToMainMenu( 0 );
}
