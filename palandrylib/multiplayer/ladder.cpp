#include "multiplayer/ladder.h"

#include "gui/window.h"
#include "lobby/listcommands.h"
#include "lobby/lobbyids.h"
#include "lobby/usercommands.h"

CLadder::CLadder( CMetaserverMainScreen& Screen )
    : CLobbyUserScreen( Screen, { CONTEXT, "LadderActionwindow", "LadderInfowindow", "LadderFindUserEditBox" },
                        LADDER_HANDLER_ID, USERLIST_LADDER ),
      _LadderDelegate( this, &CLadder::RequestLadder )
{
    if ( _pWindow )
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "ListLadderButton" ) ), &_LadderDelegate );
    // Until somebody is shown only the labels stand.
    SetInfo( Label( "Name:" ) + CString( "\n" ) + Label( "Games started:" ) + CString( "\n" ) + Label( "Games Finished:" ) +
             CString( "\n" ) + Label( "Score:" ) + CString( "\n" ) + Label( "Rank:" ) );
}

CLadder::~CLadder() = default;

CString CLadder::RowText( const CUserRecord& User )
{
    return CString( User.GetRank() ) + CString( " " ) + User.GetName() + CString( " " ) + CString( User.GetScore() );
}

void CLadder::Show()
{
    CLobbyUserScreen::Show();
    RequestLadder();
}

void CLadder::RequestLadder()
{
    if ( GetList() )
        GetList()->Show();
    PostRequest( REQUEST_LADDER );
}

void CLadder::OnUserList( const std::vector<CUserRecord>& Users )
{
    FillUsers( Users, "Rank/Name/Score", &CLadder::RowText );
}

void CLadder::ShowUserInfo()
{
    SetInfo( Label( "Name:" ) + _Shown.GetName() + CString( "\n" ) + Label( "Games started:" ) +
             CString( _Shown.GetStarted() ) + CString( "\n" ) + Label( "Games Finished:" ) + CString( _Shown.GetFinished() ) +
             CString( "\n" ) + Label( "Score:" ) + CString( _Shown.GetScore() ) + CString( "\n" ) + Label( "Rank:" ) +
             CString( _Shown.GetRank() ) );
}
