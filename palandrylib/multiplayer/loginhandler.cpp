/*
 * Carries one login to the lobby server and holds its outcome for the listeners. Login clears the
 * earlier outcome before it posts the request, so a result read in between counts as unanswered.
 */
#include "multiplayer/loginhandler.h"

#include "foundation/id.h"
#include "foundation/session.h"
#include "lobby/logincommands.h"
#include "network/session.h"

CLoginHandler::CLoginHandler( CSession* pSession ) : _pSession( pSession )
{
    if ( _pSession )
    {
        const CString Name = _pSession->GetName();
        SetID( CID( 0, NewIDNumber( Name ) ), Name );
    }
}

CLoginHandler::~CLoginHandler() = default;

void CLoginHandler::Login( const CString& Name, const CString& Password )
{
    _Identity = TPlayerInfo( Name, CString(), 0 );
    _Ticket = CString();
    _bAnswered = false;
    _nResult = LOGIN_ERROR;
    if ( !_pSession )
        return;
    _pSession->PostOrder( new CRequestLogin( Name, Password, CRef( this ) ) );
}

void CLoginHandler::OnLoginResult( int nResult, unsigned int nUserId, int nUserType )
{
    // The name is kept and the id filled in. OnLoginName resets the id to 0, so the account's
    // spelling has to arrive before this result.
    _Identity = TPlayerInfo( _Identity.GetName(), CString(), int( nUserId ) );
    _nUserType = nUserType;
    _nResult = nResult;
    _bAnswered = true;
    // Listeners read the result back from the handler, so the fields are set first.
    NotifyListeners();
}

void CLoginHandler::NotifyListeners()
{
    Notify( []( CLoginListener* pListener ) { pListener->OnLoginResult(); } );
}
