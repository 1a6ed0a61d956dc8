/*
 * Turns the server's list of open games into rows and the window's buttons into requests. Refresh
 * posts a request and returns at once; the reply comes later through the base class's receiver
 * into SetGames, which rebuilds the list around the rows it can keep. Joining reads the game
 * record stored in the selected row, so the stored values must be kept as fresh as the texts.
 */
#include "multiplayer/gamelisthandler.h"

#include <unordered_map>

#include "foundation/log.h"
#include "gui/window.h"
#include "lobby/listcommands.h"
#include "lobby/lobbyids.h"
#include "multiplayer/metaservermain.h"
#include "network/session.h"

CGameListHandler::CGameListHandler( CMetaserverMainScreen& Screen )
    : CGameListPanel( Screen, CONTEXT, GAMELIST_HANDLER_ID ), _RefreshDelegate( this, &CGameListHandler::Refresh ),
      _JoinDelegate( this, &CGameListHandler::JoinSelectedGame ), _BackDelegate( this, &CGameListHandler::OnBack )
{
    // Sets _pWindow, so it must run before the buttons are looked up.
    MakeWindows( "GameListActionWindow" );
    if ( _pWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "RefreshButton" ) ), &_RefreshDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "JoinButton" ) ), &_JoinDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
    }
    MakeList( "GameListing" );
}

// The base destructor unhooks too, but it runs after this class's delegates are destroyed, which
// would be too late.
CGameListHandler::~CGameListHandler()
{
    // The buttons let go of the delegates before they go.
    _Hookups.Unhook();
}

// A game "Duel" created by "Mira" reads "Duel (Mira)", and "Duel (Mira) *" when it has a password.
CString CGameListHandler::RowText( const CHostedGameRecord& Game )
{
    CString Text = Game.GetName() + CString( " (" ) + Game.GetCreator() + CString( ")" );
    if ( Game.HasPassword() )
        Text = Text + CString( " *" );
    return Text;
}

void CGameListHandler::Refresh()
{
    // Without a session nothing is asked and the present rows stay.
    if ( CSession* pSession = _Screen.GetSession() )
    {
        const TPlayerInfo Identity = _Screen.GetIdentity();
        pSession->PostOrder( new CRequest( REQUEST_GAMELIST, Identity.GetName() ) );
    }
}

void CGameListHandler::JoinSelectedGame()
{
    if ( TGameRow* pRow = Selected() )
        _Screen.JoinGame( pRow->GetValue() );
}

void CGameListHandler::SetGames( const std::vector<CHostedGameRecord*>& Games )
{
    if ( !_pList )
        return;
    // Old rows by game identity. With rows 1, 2, 3 and a reply of 2, 4, row 2 is reused, 4 gets a
    // new row, and 1 and 3 remain here to be deleted at the end.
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
                // Taking the row out of the map saves it from the deletion below.
                Listed.erase( Found );
                // Replaced even if the text is unchanged, because joining and the information
                // window read the value.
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
    ShowListAsPanel();
}
