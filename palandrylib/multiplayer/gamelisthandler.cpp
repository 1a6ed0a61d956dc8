#include "multiplayer/gamelisthandler.h"

#include <unordered_map>

#include "foundation/internationalizedtext.h"
#include "foundation/log.h"
#include "gamemodel/gamemodeltext.h"
#include "gui/fixedwindow.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "lobby/listcommands.h"
#include "lobby/lobbyids.h"
#include "multiplayer/lobbylists.h"
#include "multiplayer/metaservermain.h"
#include "network/session.h"

CGameListHandler::CReceiver::CReceiver( const CString& SessionName, CGameListHandler& Handler )
    : CGameListReceiver( GAMELIST_HANDLER_ID, SessionName ), _Handler( Handler )
{
}

CGameListHandler::CGameListHandler( CMetaserverMainScreen& Screen )
    : _Screen( Screen ), _RefreshDelegate( this, &CGameListHandler::Refresh ),
      _JoinDelegate( this, &CGameListHandler::JoinSelectedGame ), _BackDelegate( this, &CGameListHandler::OnBack )
{
    CGui* pGui = _Screen.GetGui();
    _pWindow = pGui->CreateFixedWindow( CString( "GameListActionWindow" ), _Screen.GetScene() );
    PlaceAtLobbyLayout( pGui, _pWindow, "AdditionalInfoWindow" );
    if ( _pWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "RefreshButton" ) ), &_RefreshDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "JoinButton" ) ), &_JoinDelegate );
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
    _pList = MakeScrollingLobbyList<TGameRow>( pGui, _Screen.GetGraphics(), "GameListing", "ChannelListScrollbar" );
    if ( _pList )
    {
        _pList->SetSingleChoice( true );
        _pList->AddListener( this );
    }
    if ( CSession* pSession = _Screen.GetSession() )
        _pReceiver = std::make_unique<CReceiver>( pSession->GetName(), *this );
}

CGameListHandler::~CGameListHandler()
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

CString CGameListHandler::InfoText( const CString& Creator, const CString& Date ) const
{
    return GameInfoText( CONTEXT, Creator, Date );
}

void CGameListHandler::ShowGameInfo()
{
    if ( !_pList || !_pInfoWindow )
        return;
    const std::vector<TGameRow*> Selected = _pList->GetSelected();
    if ( Selected.empty() )
        return;
    CString Date;
    Selected.front()->GetValue().GetDateTimeText( Date );
    if ( CTextBox* pText = _pInfoWindow->GetTextBox( CString( "GameInfoBox" ) ) )
        pText->SetText( InfoText( Selected.front()->GetValue().GetCreator(), Date ) );
}

CString CGameListHandler::RowText( const CHostedGameRecord& Game )
{
    CString Text = Game.GetName() + CString( " (" ) + Game.GetCreator() + CString( ")" );
    if ( Game.HasPassword() )
        Text = Text + CString( " *" );
    return Text;
}

void CGameListHandler::Show()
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
    Refresh();
}

void CGameListHandler::Hide()
{
    _bShown = false;
    for ( CWindow* pWindow : { _pWindow, _pInfoWindow } )
        if ( pWindow )
            pWindow->Hide();
    if ( _pList )
        _pList->Hide();
}

void CGameListHandler::Refresh()
{
    if ( CSession* pSession = _Screen.GetSession() )
    {
        const TPlayerInfo Identity = _Screen.GetIdentity();
        pSession->PostOrder( new CRequest( REQUEST_GAMELIST, Identity.GetName() ) );
    }
}

void CGameListHandler::JoinSelectedGame()
{
    if ( !_pList )
        return;
    const std::vector<TGameRow*> Selected = _pList->GetSelected();
    if ( !Selected.empty() )
        _Screen.JoinGame( Selected.front()->GetValue() );
}

void CGameListHandler::OnBack()
{
    _Screen.ShowMainWindows();
}

void CGameListHandler::SetGames( const std::vector<CHostedGameRecord*>& Games )
{
    if ( !_pList )
        return;
    std::unordered_map<int, TGameRow*> Listed;
    const std::vector<TGameRow*> Old = _pList->GetItems();
    for ( TGameRow* pRow : Old )
        Listed.emplace( pRow->GetValue().GetIdentity(), pRow );
    _pList->Batch( [ & ] {
        _pList->RemoveAll();
        for ( const CHostedGameRecord* pGame : Games )
        {
            if ( !pGame )
                continue;
            MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Open games row: " << RowText( *pGame ) << std::endl;
            auto Found = Listed.find( pGame->GetIdentity() );
            if ( Found != Listed.end() )
            {
                TGameRow* pRow = Found->second;
                Listed.erase( Found );
                pRow->SetValue( *pGame );
                pRow->SetText( RowText( *pGame ) );
                _pList->AddItem( pRow );
            }
            else
                _pList->AddItem( new TGameRow( CString( "ChannelSelectionButton" ), CString( "ChatListTextBox" ),
                                               RowText( *pGame ), *pGame, _Screen.GetGui() ) );
        }
    } );
    // The games that are gone.
    for ( auto& [nIdentity, pRow] : Listed )
        delete pRow;
    if ( _bShown )
        _pList->Show();
    else
        _pList->Hide();
}

std::vector<CGameListHandler::TGameRow*> CGameListHandler::GetRows() const
{
    return _pList ? _pList->GetItems() : std::vector<TGameRow*>();
}
