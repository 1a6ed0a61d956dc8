#include "multiplayer/gamelisthandler.h"

#include <unordered_map>

#include "gui/fixedwindow.h"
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
    : _Screen( Screen ), _RefreshDelegate( this, &CGameListHandler::OnRefresh ),
      _JoinDelegate( this, &CGameListHandler::OnJoin ), _BackDelegate( this, &CGameListHandler::OnBack )
{
    CGui* pGui = _Screen.GetGui();
    _pWindow = pGui->CreateFixedWindow( CString( "GameListActionWindow" ), _Screen.GetScene() );
    if ( _pWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "RefreshButton" ) ), &_RefreshDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "JoinButton" ) ), &_JoinDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
        _pWindow->Hide();
    }
    _pList = MakeScrollingLobbyList<TGameRow>( pGui, _Screen.GetGraphics(), "GameListing", "ChannelListScrollbar" );
    if ( _pList )
        _pList->SetSingleChoice( true );
    if ( CSession* pSession = _Screen.GetSession() )
        _pReceiver = std::make_unique<CReceiver>( pSession->GetName(), *this );
}

CGameListHandler::~CGameListHandler()
{
    _Hookups.Unhook();
    if ( _pList )
        _pList->Close();
    if ( _pWindow )
        _pWindow->Close();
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
    if ( _pWindow )
        _pWindow->Show();
    if ( _pList )
        _pList->Show();
    OnRefresh();
}

void CGameListHandler::Hide()
{
    _bShown = false;
    if ( _pWindow )
        _pWindow->Hide();
    if ( _pList )
        _pList->Hide();
}

void CGameListHandler::OnRefresh()
{
    if ( CSession* pSession = _Screen.GetSession() )
    {
        const TPlayerInfo Identity = _Screen.GetIdentity();
        pSession->PostOrder( new CRequest( REQUEST_GAMELIST, Identity.GetName() ) );
    }
}

void CGameListHandler::OnJoin()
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
