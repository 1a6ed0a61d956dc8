/*
 * Shows a list of the player's games and acts on the selected row. A refresh sets the mode, puts
 * up a waiting row and posts a request to the session; the answer arrives later through SetGames,
 * which replaces the rows. What StartGame does then depends on that mode: an active game is joined
 * straight from its row, while a started one takes a second request, whose answer comes to
 * OnSavedGame. _nAskedFor links that second request to its answer.
 */
#include "multiplayer/mygameshandler.h"

#include "foundation/log.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "lobby/listcommands.h"
#include "lobby/lobbyids.h"
#include "multiplayer/metaservermain.h"
#include "network/session.h"

CMyGamesHandler::CMyGamesHandler( CMetaserverMainScreen& Screen )
    : CGameListPanel( Screen, CONTEXT, MYGAMES_HANDLER_ID ), _StartedDelegate( this, &CMyGamesHandler::RequestStartedGames ),
      _ActiveDelegate( this, &CMyGamesHandler::RequestActiveGames ), _StartDelegate( this, &CMyGamesHandler::StartGame ),
      _BackDelegate( this, &CMyGamesHandler::OnBack )
{
    // The list and windows are made first, because the hooks below look their buttons up in
    // _pWindow. The button names differ from the delegates: RefreshOwnButton lists the started
    // games and RefreshStartedButton the active ones.
    MakeList( "MygamesListing" );
    MakeWindows( "MyGamesActionWindow" );
    if ( _pWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "RefreshOwnButton" ) ), &_StartedDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "RefreshStartedButton" ) ), &_ActiveDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "StartButton" ) ), &_StartDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
    }
}

CMyGamesHandler::~CMyGamesHandler()
{
    // The buttons let go of the delegates before they go.
    _Hookups.Unhook();
}

void CMyGamesHandler::RequestStartedGames()
{
    Refresh( "My Started Games", MODE_STARTED, REQUEST_OWNGAMES );
}

void CMyGamesHandler::RequestActiveGames()
{
    Refresh( "My Active Games", MODE_ACTIVE, REQUEST_USERGAMES );
}

void CMyGamesHandler::Refresh( const char* pHeading, int nMode, int nRequest )
{
    if ( _pWindow )
        if ( CTextBox* pText = _pWindow->GetTextBox( CString( "ChannelListActionHeadingTextBox" ) ) )
            pText->SetText( _Screen.GetGui()->Localise( CONTEXT, CString( pHeading ) ) );
    // The mode changes at once, not when the answer comes, so StartGame already follows the new
    // list's rule while the waiting row is up.
    _nMode = nMode;
    if ( _pList )
    {
        // One row says that the answer is awaited; it holds no game.
        _pList->Batch( [ & ] {
            _pList->DeleteAll();
            _pList->AddItem( new TGameRow( CString( "ChannelSelectionButton" ), CString( "ChatListTextBox" ),
                                           _Screen.GetGui()->Localise( CONTEXT, CString( "Getting Games..." ) ),
                                           CHostedGameRecord(), _Screen.GetGui() ) );
        } );
        if ( _bShown )
            _pList->Show();
    }
    // Without a session nothing is posted, and the waiting row stays until a later refresh or
    // SetGames replaces it.
    if ( CSession* pSession = _Screen.GetSession() )
        pSession->PostOrder( new CRequest( nRequest, _Screen.GetIdentity().GetName() ) );
}

void CMyGamesHandler::SetGames( const std::vector<CHostedGameRecord*>& Games )
{
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "My games: " << Games.size() << " listed" << std::endl;
    if ( !_pList )
        return;
    _pList->Batch( [ & ] {
        _pList->DeleteAll();
        // Null entries are skipped, so the list may show fewer rows than the count logged above.
        for ( const CHostedGameRecord* pGame : Games )
            if ( pGame )
            {
                MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "My games row: " << pGame->GetName() << std::endl;
                _pList->AddItem( new TGameRow( CString( "ChannelSelectionButton" ), CString( "ChatListTextBox" ),
                                               pGame->GetName(), *pGame, _Screen.GetGui() ) );
            }
    } );
    ShowListAsPanel();
}

// The first selected row counts and further ones are ignored. An empty creator is what marks the
// waiting row, so a game record without a creator can't be started either.
CMyGamesHandler::TGameRow* CMyGamesHandler::Selected() const
{
    if ( !_pList )
        return nullptr;
    const std::vector<TGameRow*> Rows = _pList->GetSelected();
    // The row that awaits the answer holds no game.
    if ( Rows.empty() || Rows.front()->GetValue().GetCreator().IsEmpty() )
        return nullptr;
    return Rows.front();
}

void CMyGamesHandler::StartGame()
{
    TGameRow* pRow = Selected();
    if ( !pRow )
        return;
    // A copy: opening or joining may rebuild this list.
    const CHostedGameRecord Game = pRow->GetValue();
    if ( _nMode == MODE_ACTIVE )
    {
        _Screen.JoinGame( Game );
        return;
    }
    // The list carries no game's data: the chosen game's comes on its own.
    _nAskedFor = Game.GetIdentity();
    // A later choice overwrites _nAskedFor: after asking for game 7 and then game 9, the answer
    // for 7 is dropped and the one for 9 opens.
    if ( CSession* pSession = _Screen.GetSession() )
        pSession->PostOrder( new CRequest( REQUEST_SAVEDGAME, _Screen.GetIdentity().GetName(), 0, _nAskedFor ) );
}

void CMyGamesHandler::OnSavedGame( const CHostedGameRecord* pGame )
{
    if ( !pGame || _nAskedFor == 0 || pGame->GetIdentity() != _nAskedFor )
        return;
    // Cleared before the game opens, so a repeated answer for the same game finds 0 and is
    // ignored.
    _nAskedFor = 0;
    // A copy: opening may rebuild this list.
    const CHostedGameRecord Game = *pGame;
    _Screen.OpenGame( Game );
}
