#include "multiplayer/mygameshandler.h"

#include "foundation/internationalizedtext.h"
#include "foundation/log.h"
#include "gamemodel/gamemodeltext.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "lobby/listcommands.h"
#include "lobby/lobbyids.h"
#include "multiplayer/metaservermain.h"
#include "network/session.h"

CMyGamesHandler::CReceiver::CReceiver( const CString& SessionName, CMyGamesHandler& Handler )
    : CGameListReceiver( MYGAMES_HANDLER_ID, SessionName ), _Handler( Handler )
{
}

CMyGamesHandler::CMyGamesHandler( CMetaserverMainScreen& Screen )
    : _Screen( Screen ), _StartedDelegate( this, &CMyGamesHandler::RequestStartedGames ),
      _ActiveDelegate( this, &CMyGamesHandler::RequestActiveGames ), _StartDelegate( this, &CMyGamesHandler::StartGame ),
      _BackDelegate( this, &CMyGamesHandler::OnBack )
{
    CGui* pGui = _Screen.GetGui();
    _pList = MakeScrollingLobbyList<TGameRow>( pGui, _Screen.GetGraphics(), "MygamesListing", "ChannelListScrollbar" );
    if ( _pList )
    {
        _pList->SetSingleChoice( true );
        _pList->AddListener( this );
    }
    _pWindow = pGui->CreateFixedWindow( CString( "MyGamesActionWindow" ), _Screen.GetScene() );
    PlaceAtLobbyLayout( pGui, _pWindow, "AdditionalInfoWindow" );
    if ( _pWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "RefreshOwnButton" ) ), &_StartedDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "RefreshStartedButton" ) ), &_ActiveDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "StartButton" ) ), &_StartDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
        _pWindow->Hide();
    }
    _pInfoWindow = pGui->CreateFixedWindow( CString( "GamesInfowindow" ), _Screen.GetScene() );
    if ( _pInfoWindow )
    {
        if ( CTextBox* pText = _pInfoWindow->GetTextBox( CString( "GameInfoBox" ) ) )
            pText->SetText( InfoText( CString(), CString() ) );
        _pInfoWindow->Hide();
    }
    if ( CSession* pSession = _Screen.GetSession() )
        _pReceiver = std::make_unique<CReceiver>( pSession->GetName(), *this );
}

CMyGamesHandler::~CMyGamesHandler()
{
    _Hookups.Unhook();
    if ( _pList )
    {
        _pList->RemoveListener( this );
        _pList->Close();
    }
    for ( CWindow* pWindow : { _pInfoWindow, _pWindow } )
        if ( pWindow )
            pWindow->Close();
}

CString CMyGamesHandler::InfoText( const CString& Creator, const CString& Date ) const
{
    return GameInfoText( CONTEXT, Creator, Date );
}

void CMyGamesHandler::Show()
{
    _bShown = true;
    for ( CWindow* pWindow : { _pWindow, _pInfoWindow } )
        if ( pWindow )
        {
            pWindow->Show();
            pWindow->BringToFront();
        }
    if ( _pList )
        _pList->Show();
}

void CMyGamesHandler::Hide()
{
    _bShown = false;
    for ( CWindow* pWindow : { _pWindow, _pInfoWindow } )
        if ( pWindow )
            pWindow->Hide();
    if ( _pList )
        _pList->Hide();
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
        for ( const CHostedGameRecord* pGame : Games )
            if ( pGame )
            {
                MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "My games row: " << pGame->GetName() << std::endl;
                _pList->AddItem( new TGameRow( CString( "ChannelSelectionButton" ), CString( "ChatListTextBox" ),
                                               pGame->GetName(), *pGame, _Screen.GetGui() ) );
            }
    } );
    if ( _bShown )
        _pList->Show();
    else
        _pList->Hide();
}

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

void CMyGamesHandler::ShowGameInfo()
{
    TGameRow* pRow = Selected();
    if ( !pRow || !_pInfoWindow )
        return;
    CString Date;
    pRow->GetValue().GetDateTimeText( Date );
    if ( CTextBox* pText = _pInfoWindow->GetTextBox( CString( "GameInfoBox" ) ) )
        pText->SetText( InfoText( pRow->GetValue().GetCreator(), Date ) );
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
    if ( CSession* pSession = _Screen.GetSession() )
        pSession->PostOrder( new CRequest( REQUEST_SAVEDGAME, _Screen.GetIdentity().GetName(), 0, _nAskedFor ) );
}

void CMyGamesHandler::OpenSavedGame( const CHostedGameRecord* pGame )
{
    if ( !pGame || _nAskedFor == 0 || pGame->GetIdentity() != _nAskedFor )
        return;
    _nAskedFor = 0;
    // A copy: opening may rebuild this list.
    const CHostedGameRecord Game = *pGame;
    _Screen.OpenGame( Game );
}

void CMyGamesHandler::OnBack()
{
    _Screen.ShowMainWindows();
}

std::vector<CMyGamesHandler::TGameRow*> CMyGamesHandler::GetRows() const
{
    return _pList ? _pList->GetItems() : std::vector<TGameRow*>();
}
