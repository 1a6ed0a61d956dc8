/*
 * Fills in the administration's part of the shared user view: it lists the registered users, shows
 * one user's type, login and status, and bans or unbans that user. Opening the view posts the
 * request for the list, and the reply ends in OnUserList. BanUser and ShowUserInfo both work from
 * the shown record, so the button's label and its effect follow the same ban flag.
 */
#include "multiplayer/metaserveradmin.h"

#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"
#include "gui/buttonstandard.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "lobby/listcommands.h"
#include "lobby/lobbyids.h"
#include "lobby/usercommands.h"
#include "multiplayer/metaservermain.h"
#include "network/session.h"

CMetaserverAdmin::CMetaserverAdmin( CMetaserverMainScreen& Screen )
    : CLobbyUserScreen( Screen, { CONTEXT, "AdminActionwindow", "AdminInfowindow", "AdminFindUserEditBox" },
                        METASERVER_ADMIN_ID, USERLIST_ALL ),
      _UsersDelegate( this, &CMetaserverAdmin::RequestUsers ), _BanDelegate( this, &CMetaserverAdmin::BanUser )
{
    if ( _pWindow )
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "ListRegisteredUsersButton" ) ), &_UsersDelegate );
    if ( _pInfoWindow )
        _Hookups.Hook<CButtonListener>( _pInfoWindow->GetButton( CString( "BanUserButton" ) ), &_BanDelegate );
    // Until somebody is shown only the labels stand.
    SetInfo( Label( "Name:" ) + CString( "\n" ) + Label( "Type:" ) + CString( "\n" ) + Label( "Logged in:" ) +
             CString( "\n" ) + Label( "Status:" ) );
}

CMetaserverAdmin::~CMetaserverAdmin() = default;

void CMetaserverAdmin::Show()
{
    // Show is not virtual: a call through the base class shows the windows but does not ask for
    // the users.
    CLobbyUserScreen::Show();
    RequestUsers();
}

void CMetaserverAdmin::RequestUsers()
{
    // The list appears at once with the rows it has; the reply replaces them when it comes.
    if ( GetList() )
        GetList()->Show();
    PostRequest( REQUEST_ALLUSERS );
}

void CMetaserverAdmin::BanUser()
{
    CSession* pSession = _Screen.GetSession();
    if ( !pSession || _Shown.GetName().IsEmpty() )
        return;
    // The second argument is the opposite of the present state: false for a banned user, which
    // lifts the ban, and true for the others. The shown record itself stays unchanged until a new
    // one arrives.
    pSession->PostOrder( new CBanUser( _Shown.GetName(), !_Shown.IsBanned(), _Screen.GetIdentity().GetName() ) );
}

void CMetaserverAdmin::OnUserList( const std::vector<CUserRecord>& Users )
{
    FillUsers( Users, "Registered Users", []( const CUserRecord& User ) { return User.GetName(); } );
}

void CMetaserverAdmin::ShowUserInfo()
{
    // The lobby's own staff keep their title in every language.
    CString Type = Text( "Normal" );
    // A type other than these two keeps the "Normal" set above.
    if ( _Shown.GetType() == USER_RECORD_STAFF )
        Type = CString( "Ostrell" );
    else if ( _Shown.GetType() == USER_RECORD_ADMINISTRATOR )
        Type = Text( "Administrator" );
    const bool bBanned = _Shown.IsBanned();
    // A ban ends the user's login: the record the ban is answered with may
    // still be the one from before its logout.
    const bool bLoggedIn = _Shown.IsLoggedIn() && !bBanned;
    CInternationalizedText Name = CString( CONTEXT ).Localise( CString( "Name: $name:%s$" ) );
    Name.SetStringArgument( CString( "name" ), _Shown.GetName() );
    // The lines stand in the order of the bare labels the constructor writes. A banned user whose
    // record still says logged in reads "Logged in: No" and "Status: Banned", and the button then
    // says "Unban".
    SetInfo( Name.GetText( GetScreenLanguage() ) + CString( "\n" ) + Label( "Type:" ) + Type + CString( "\n" ) +
             Label( "Logged in:" ) + Text( bLoggedIn ? "Yes" : "No" ) + CString( "\n" ) + Label( "Status:" ) +
             Text( bBanned ? "Banned" : "Normal" ) );
    // The button names what it will do for the shown user.
    if ( CTextBox* pLabel = _pInfoWindow ? _pInfoWindow->GetTextBox( CString( "BanUserLabel" ) ) : nullptr )
        pLabel->SetText( Text( bBanned ? "Unban" : "Ban" ) );
    // The tooltip is set on a CButtonStandard only; a button of another class keeps the one it
    // has.
    if ( auto* pBan = _pInfoWindow ? dynamic_cast<CButtonStandard*>( _pInfoWindow->GetButton( CString( "BanUserButton" ) ) )
                                   : nullptr )
        pBan->SetTooltipText( _Screen.GetGui()->Localise(
            "buttontype", CString( bBanned ? "Let the chosen user into the lobby again" : "Ban the chosen user from the lobby" ) ) );
}
