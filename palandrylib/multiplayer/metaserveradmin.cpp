#include "multiplayer/metaserveradmin.h"

#include "gui/editbox.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/fixedwindow.h"
#include "gui/window.h"
#include "lobby/lobbyids.h"
#include "lobby/usercommands.h"
#include "multiplayer/metaservermain.h"
#include "network/session.h"

namespace
{
const char* const CONTEXT = "multiplayer\\metaserveradmin.cpp";
} // namespace

CMetaserverAdmin::CReceiver::CReceiver( const CString& SessionName, CMetaserverAdmin& Admin )
    : CUserListReceiver( METASERVER_ADMIN_ID, SessionName ), _Admin( Admin )
{
}

CMetaserverAdmin::CMetaserverAdmin( CMetaserverMainScreen& Screen )
    : _Screen( Screen ), _FindDelegate( this, &CMetaserverAdmin::OnFind ), _BanDelegate( this, &CMetaserverAdmin::OnBan ),
      _UnbanDelegate( this, &CMetaserverAdmin::OnUnban ), _BackDelegate( this, &CMetaserverAdmin::OnBack )
{
    _pWindow = _Screen.GetGui()->CreateFixedWindow( CString( "MetaserverAdminWindow" ), _Screen.GetScene() );
    if ( _pWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "FindUserButton" ) ), &_FindDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BanUserButton" ) ), &_BanDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "UnbanUserButton" ) ), &_UnbanDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
        _pWindow->Hide();
    }
    if ( CSession* pSession = _Screen.GetSession() )
        _pReceiver = std::make_unique<CReceiver>( pSession->GetName(), *this );
}

CMetaserverAdmin::~CMetaserverAdmin()
{
    _Hookups.Unhook();
    if ( _pWindow )
        _pWindow->Close();
}

CString CMetaserverAdmin::Text( const char* pKey ) const
{
    return _Screen.GetGui()->Localise( CONTEXT, CString( pKey ) );
}

void CMetaserverAdmin::Show()
{
    if ( !_pWindow )
        return;
    _pWindow->Show();
    if ( CEditBox* pEdit = _pWindow->GetEditBox( CString( "AdminFindUserEditBox" ) ) )
        _Screen.GetGui()->SetFocus( pEdit );
}

void CMetaserverAdmin::Hide()
{
    if ( _pWindow )
        _pWindow->Hide();
}

void CMetaserverAdmin::OnBack()
{
    _Screen.ShowMainWindows();
}

void CMetaserverAdmin::OnFind()
{
    CSession* pSession = _Screen.GetSession();
    CEditBox* pEdit = _pWindow ? _pWindow->GetEditBox( CString( "AdminFindUserEditBox" ) ) : nullptr;
    if ( !pSession || !pEdit )
        return;
    const CString Name = pEdit->GetUnwrappedText().Trim();
    if ( Name.IsEmpty() )
        return;
    const TPlayerInfo Identity = _Screen.GetIdentity();
    pSession->PostOrder( new CFindUser( Name, Identity.GetName(), USERLIST_ALL ) );
}

void CMetaserverAdmin::OnFound( const CUserRecord& User )
{
    _Found = User;
    CTextBox* pInfo = _pWindow ? _pWindow->GetTextBox( CString( "UserInfoBox" ) ) : nullptr;
    if ( !pInfo )
        return;
    if ( User.GetName().IsEmpty() )
    {
        pInfo->SetText( Text( "No such user." ) );
        return;
    }
    pInfo->SetText( User.GetName() + CString( ": " ) +
                    Text( User.GetStatus() != 0 ? "banned" : ( User.IsLoggedIn() ? "online" : "offline" ) ) );
}

void CMetaserverAdmin::Ban( bool bBan )
{
    CSession* pSession = _Screen.GetSession();
    if ( !pSession || _Found.GetName().IsEmpty() )
        return;
    const TPlayerInfo Identity = _Screen.GetIdentity();
    pSession->PostOrder( new CBanUser( _Found.GetName(), bBan, Identity.GetName() ) );
}

void CMetaserverAdmin::OnBan()
{
    Ban( true );
}

void CMetaserverAdmin::OnUnban()
{
    Ban( false );
}
