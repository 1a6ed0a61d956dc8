/*
 * Shows a server-ranked ladder page by page and turns the list's scroll bar into a pager. A
 * request notes the page asked for; the reply in OnUserListPage fills the rows, hooks the bar and
 * places it at the top or bottom as the request wanted. OnValueSet watches the bar and asks for a
 * neighbouring page when it is pushed at an end. The asked page, the last bar value and the
 * placing flag together keep one push from causing several requests.
 */
#include "multiplayer/ladder.h"

#include <algorithm>

#include "gui/textbox.h"
#include "gui/window.h"
#include "lobby/listcommands.h"
#include "lobby/lobbylimits.h"
#include "lobby/lobbyids.h"
#include "lobby/usercommands.h"
#include "multiplayer/metaservermain.h"

CLadder::CLadder( CMetaserverMainScreen& Screen )
    : CLobbyUserScreen( Screen, { CONTEXT, "LadderActionwindow", "LadderInfowindow", "LadderFindUserEditBox" },
                        LADDER_HANDLER_ID, USERLIST_LADDER ),
      _LadderDelegate( this, &CLadder::RequestLadder )
{
    if ( _pWindow )
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "ListLadderButton" ) ), &_LadderDelegate );
    // Tried here and again after each page, since the list may have no bar yet or may have got
    // another one.
    HookBar();
    // Until somebody is shown only the labels stand.
    SetInfo( Label( "Name:" ) + CString( "\n" ) + Label( "Games started:" ) + CString( "\n" ) + Label( "Games Finished:" ) +
             CString( "\n" ) + Label( "Score:" ) + CString( "\n" ) + Label( "Rank:" ) );
    SetResults( Label( "Won:" ) + CString( "\n" ) + Label( "Drawn:" ) + CString( "\n" ) + Label( "Lost:" ) );
}

void CLadder::SetResults( const CString& Text )
{
    if ( CTextBox* pText = _pInfoWindow ? _pInfoWindow->GetTextBox( CString( "UserResultsBox" ) ) : nullptr )
        pText->SetText( Text );
}

CLadder::~CLadder()
{
    // A bar that was deleted earlier has already cleared this pointer through OnScrollBarDeleted.
    if ( _pBar )
        _pBar->RemoveListener( this );
}

void CLadder::HookBar()
{
    CScrollBar* pBar = GetList() ? GetList()->GetScrollBar() : nullptr;
    // Returning for the same bar keeps the ladder from being added to it as a listener twice.
    if ( !pBar || pBar == _pBar )
        return;
    if ( _pBar )
        _pBar->RemoveListener( this );
    _pBar = pBar;
    _pBar->AddListener( this );
}

void CLadder::OnScrollBarDeleted( CScrollBar* pBar )
{
    if ( pBar == _pBar )
        _pBar = nullptr;
}

CString CLadder::RowText( const CUserRecord& User )
{
    return CString( User.GetRank() ) + CString( " " ) + User.GetName() + CString( " " ) + CString( User.GetScore() );
}

void CLadder::Show()
{
    CLobbyUserScreen::Show();
    OnListFilled();
    RequestLadder();
}

void CLadder::RequestLadder()
{
    if ( GetList() )
        GetList()->Show();
    // Asks for the current page again, not the first, and shows it from its top.
    _eLanding = LAND_TOP;
    RequestPage( _nPage );
}

void CLadder::RequestPage( int nPage )
{
    // While this is 0 or more, OnValueSet asks for nothing further; the arriving page sets it back
    // to -1.
    _nAsked = nPage;
    PostRequest( REQUEST_LADDER, nPage );
}

void CLadder::OnUserList( const std::vector<CUserRecord>& Users )
{
    // A ladder sent whole is one page.
    OnUserListPage( Users, 0, static_cast<int>( Users.size() ) );
}

void CLadder::OnUserListPage( const std::vector<CUserRecord>& Users, int nPage, int nTotal )
{
    _nAsked = -1;
    _nPage = nPage;
    // The larger of the usual page size and the rows received, and at least 1 so that the division
    // holds. With 50 rows a page, 101 players give (101 + 49) / 50 = 3 pages, and an empty ladder
    // still counts as one. A ladder of 120 sent whole also gives one page.
    const int nRows = std::max<int>( 1, std::max<int>( LOBBY_LADDER_PAGE_ROWS, static_cast<int>( Users.size() ) ) );
    _nPageCount = std::max( 1, ( nTotal + nRows - 1 ) / nRows );
    FillUsers( Users, "Rank/Name/Score", &CLadder::RowText );
    // The rows come first, as filling can give the list its bar, and SetBar needs the bar.
    HookBar();
    SetBar( _eLanding == LAND_BOTTOM );
    _eLanding = LAND_TOP;
}

void CLadder::SetBar( bool bBottom )
{
    if ( !_pBar )
        return;
    const CDiscreteRange Range = _pBar->GetRange();
    // Setting the value can call OnValueSet; the flag keeps the ladder's own move from being taken
    // for the player's.
    _bPlacing = true;
    _pBar->SetValueFixed( bBottom ? std::min( CFixed( 1.0f ), Range.GetMaximum() ) : Range.GetMinimum() );
    _bPlacing = false;
    // Read back after placing, so the next move is compared with where the bar now stands.
    _fLastValue = _pBar->GetValue();
}

void CLadder::OnValueSet( CScrollBar* pBar, CFixed Value )
{
    if ( _bPlacing || pBar != _pBar || HasChannelUsers() )
        return;
    const float fLast = _fLastValue;
    // Stored before the check for a pending request, so the value stays current while a page is on
    // its way.
    _fLastValue = Value.ToFloat();
    if ( _nAsked >= 0 )
        return;
    // Only a push past an end the list already stood at turns the page:
    // the rows at either end stay readable.
    // The list reads the bar's value as the fraction scrolled: from 1 on it
    // shows its last rows, whatever the bar's own range.
    const CDiscreteRange Range = pBar->GetRange();
    const float fMin = Range.GetMinimum().ToFloat();
    const float fMax = std::min( 1.0f, Range.GetMaximum().ToFloat() );
    // With an end at 1.0, a move from 0.8 to 1.0 only reaches it, because the earlier value was
    // below; a further set at 1.0 turns the page. Pages count from 0, so of three pages number 2
    // is the last.
    if ( _fLastValue >= fMax && fLast >= fMax && _nPage + 1 < _nPageCount )
    {
        _eLanding = LAND_TOP;
        RequestPage( _nPage + 1 );
    }
    else if ( _fLastValue <= fMin && fLast <= fMin && _nPage > 0 )
    {
        // The page before is entered from its bottom, so that reading goes on upwards without a
        // jump.
        _eLanding = LAND_BOTTOM;
        RequestPage( _nPage - 1 );
    }
}

void CLadder::ShowUserInfo()
{
    SetInfo( Label( "Name:" ) + _Shown.GetName() + CString( "\n" ) + Label( "Games started:" ) +
             CString( _Shown.GetStarted() ) + CString( "\n" ) + Label( "Games Finished:" ) + CString( _Shown.GetFinished() ) +
             CString( "\n" ) + Label( "Score:" ) + CString( _Shown.GetScore() ) + CString( "\n" ) + Label( "Rank:" ) +
             CString( _Shown.GetRank() ) );
    // The games the player finished, by how each ended, in a column of
    // their own beside.
    SetResults( Label( "Won:" ) + CString( _Shown.GetWin() ) + CString( "\n" ) + Label( "Drawn:" ) + CString( _Shown.GetDraw() ) +
                CString( "\n" ) + Label( "Lost:" ) + CString( _Shown.GetLoss() ) );
}

void CLadder::AddColumns( TUserRow& Row, const CUserRecord& User ) const
{
    // Each type also gives its column's place in the row, so a missing type drops that column
    // alone.
    Row.AddColumn( CString( "LadderWonColumn" ), CString( User.GetWin() ), _Screen.GetGui() );
    Row.AddColumn( CString( "LadderDrawnColumn" ), CString( User.GetDraw() ), _Screen.GetGui() );
    Row.AddColumn( CString( "LadderLostColumn" ), CString( User.GetLoss() ), _Screen.GetGui() );
}

void CLadder::OnListFilled()
{
    // The columns' headings stand over the ladder, not over the channel's
    // users.
    for ( const char* pHeading : { "LadderWonHeading", "LadderDrawnHeading", "LadderLostHeading" } )
        if ( CTextBox* pText = _pWindow ? _pWindow->GetTextBox( CString( pHeading ) ) : nullptr )
        {
            if ( HasChannelUsers() )
                pText->Hide();
            else
                pText->Show();
        }
}
