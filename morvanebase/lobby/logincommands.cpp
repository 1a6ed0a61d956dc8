/*
 * Carries logins and logouts between client and lobby server as commands that write, read and
 * execute themselves. On the server, Execute of a login hands the credentials to
 * CMetaserverApplication together with a callback made by Answer, which posts a CLoginResponce
 * once the result is known. On the client, CLoginResponce::Execute passes that result to the
 * receiver named by the login's reference. Each Write has a ReadToken that takes the same keys, so
 * a new field has to go into both.
 */
#include "lobby/logincommands.h"

#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/metaserverapplication.h"
#include "lobby/usercommands.h"

namespace
{
const char* const UNLOGGED = "UNLOGGED";
}

// requestlogin

CRequestLogin::CRequestLogin() : TLobbyCommand( KW_requestlogin, CString() ) {}

CRequestLogin::CRequestLogin( const CString& Name, const CString& Password, const CRef& LoginClient )
    : TLobbyCommand( KW_requestlogin, CString( UNLOGGED ) ),
      _Name( Name ),
      _LoginPassword( Password ),
      _LoginClient( LoginClient )
{
}

// Goes to COrder::Write directly, where CIngameLogin and CLogout use CMetaserverCommand::Write;
// that keeps the base's credentials out of the message. ReadToken falls back to COrder in the same
// way.
void CRequestLogin::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    Writer.WriteString( KW_name, _Name );
    Writer.WriteString( KW_password, _LoginPassword );
    WriteLobbyReference( Writer, KW_loginclient, _LoginClient, true );
}

void CRequestLogin::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_password:
        Parser.ReadString( _LoginPassword );
        break;
    case KW_loginclient:
        Parser.ReadRef( _LoginClient );
        break;
    default:
        COrder::ReadToken( Parser, nKey );
        break;
    }
}

namespace
{
// The answer of a login: the result, and for a good one the ticket and the
// account's name; a password login also gets the message of the day.
CMetaserverApplication::TLoginAnswer Answer( const CString& SessionName, const CRef& LoginClient, std::uint32_t nAddress,
                                            std::uint16_t nPort, int nClientId, bool bMotd )
{
    // Captures by value, because a password login is answered after Execute has returned and the
    // command may be gone by then.
    return [ = ]( CMetaserverApplication& App, int nResult, int nUserId ) {
        int nUserType = 0;
        // Stays null for a refused login, and also when the user is no longer logged in; the reply
        // then has neither name nor ticket.
        CMetaserverUser* pUser = nResult == LOGIN_OK ? App.FindUserById( nUserId ) : nullptr;
        if ( pUser )
        {
            // A failed read costs only the type, which stays 0; the login itself is still answered
            // as good.
            try
            {
                nUserType = App.GetStore().GetLoginType( nUserId );
            }
            catch ( const CDatabaseException& )
            {
                MORVANE_LOG( LOG_METASERVER ) << "Error: failed to get usertype for user id: " << nUserId << std::endl;
            }
        }
        auto* pResponce = new CLoginResponce( nResult, LoginClient, nAddress, nPort, unsigned( nUserId ), nUserType );
        if ( pUser )
        {
            pResponce->SetName( pUser->GetName() );
            // Only a password login gets a new ticket. A ticket login goes on with the one it came
            // with.
            if ( bMotd )
                pResponce->SetTicket( App.IssueTicket( pUser->GetName(), nClientId ) );
        }
        PostLobbyReply( SessionName, pResponce, nAddress, nPort );
        if ( pUser && bMotd )
            PostLobbyReply( SessionName, new CMotd( App.GetMotd(), nAddress, nPort ), nAddress, nPort );
    };
}
}

// ExecuteRequest has put the sender's address and port into the recipient fields, so what is read
// here is where the answer goes. Without an application to ask, the request ends unanswered.
void CRequestLogin::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    const std::uint32_t nAddress = GetRecipientAdress();
    const std::uint16_t nPort = GetRecipientPort();
    pApp->CheckLogin( _Name, _LoginPassword, nAddress, nPort, GetSenderId(),
                      Answer( _SessionName, _LoginClient, nAddress, nPort, GetSenderId(), true ) );
}

// loginresponce

CLoginResponce::CLoginResponce() : TLobbyCommand( KW_loginresponce, 0, 0 ), _nResult( 0 ), _nUserType( 0 ), _nUserId( 0 )
{
}

CLoginResponce::CLoginResponce( int nResult, const CRef& LoginClient, std::uint32_t nAddress, std::uint16_t nPort,
                                unsigned int nUserId, int nUserType )
    : TLobbyCommand( KW_loginresponce, nAddress, nPort ),
      _nResult( nResult ),
      _nUserType( nUserType ),
      _nUserId( nUserId ),
      _LoginClient( LoginClient )
{
}

// Ticket and name are left out when empty, so a refused login sends neither key and the reader's
// members stay as they were constructed.
void CLoginResponce::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    WriteLobbyReference( Writer, KW_loginclient, _LoginClient, false );
    Writer.WriteInt( KW_loginresult, _nResult );
    Writer.WriteUnsigned( KW_user, _nUserId );
    Writer.WriteInt( KW_type, _nUserType );
    if ( !_Ticket.IsEmpty() )
        Writer.WriteString( KW_password, _Ticket );
    if ( !_Name.IsEmpty() )
        Writer.WriteString( KW_name, _Name );
}

void CLoginResponce::ReadToken( CParser& Parser, int nKey )
{
    unsigned int nValue = 0;
    switch ( nKey )
    {
    case KW_loginclient:
        Parser.ReadRef( _LoginClient );
        break;
    case KW_loginresult:
        // Only the low eight bits are kept, so 0x102 becomes 2; a value that cannot be read leaves
        // the member unchanged. The type below is treated alike.
        if ( Parser.ReadUnsigned( nValue ) )
            _nResult = int( nValue & 0xFF );
        break;
    case KW_type:
        if ( Parser.ReadUnsigned( nValue ) )
            _nUserType = int( nValue & 0xFF );
        break;
    case KW_user:
        Parser.ReadUnsigned( _nUserId );
        break;
    case KW_password:
        Parser.ReadString( _Ticket );
        break;
    case KW_name:
        Parser.ReadString( _Name );
        break;
    default:
        COrder::ReadToken( Parser, nKey );
        break;
    }
}

void CLoginResponce::Execute()
{
    // The receiver may have gone while the login was under way, or the id may belong to an object
    // of another class; the cast then gives null and the answer is dropped.
    if ( auto* pReceiver = dynamic_cast<CLoginReceiver*>( FindObjectByID( _LoginClient.GetID(), _SessionName ) ) )
    {
        // Name and ticket are handed over before the result, so that the receiver already has both
        // when OnLoginResult tells it to go on.
        if ( !_Name.IsEmpty() )
            pReceiver->OnLoginName( _Name );
        if ( !_Ticket.IsEmpty() )
            pReceiver->OnLoginTicket( _Ticket );
        pReceiver->OnLoginResult( _nResult, _nUserId, _nUserType );
    }
}

// ingamelogin

CIngameLogin::CIngameLogin() : TLobbyCommand( KW_ingamelogin, CString() ) {}

CIngameLogin::CIngameLogin( const CString& Name, const CString& Password, const CRef& LoginClient )
    : TLobbyCommand( KW_ingamelogin, Name ), _Name( Name ), _LoginPassword( Password ), _LoginClient( LoginClient )
{
}

void CIngameLogin::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    Writer.WriteString( KW_name, _Name );
    Writer.WriteString( KW_password, _LoginPassword );
    // Without a receiver the key is left out, and the reader keeps its default reference.
    if ( _LoginClient.GetID() != NOID )
        WriteLobbyReference( Writer, KW_loginclient, _LoginClient, false );
}

void CIngameLogin::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_password:
        Parser.ReadString( _LoginPassword );
        break;
    case KW_loginclient:
        Parser.ReadRef( _LoginClient );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

void CIngameLogin::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    const std::uint32_t nAddress = GetRecipientAdress();
    const std::uint16_t nPort = GetRecipientPort();
    // The password field holds a ticket here. The false at the end makes Answer leave out the new
    // ticket and the message of the day.
    pApp->CheckTicketLogin( _Name, _LoginPassword, nAddress, nPort, GetSenderId(),
                            Answer( _SessionName, _LoginClient, nAddress, nPort, GetSenderId(), false ) );
}

// logout

CLogout::CLogout() : TLobbyCommand( KW_logout, CString() ) {}

CLogout::CLogout( const CString& Name )
    : TLobbyCommand( KW_logout, Name ), _Name( Name )
{
}

void CLogout::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    Writer.WriteString( KW_name, _Name );
}

void CLogout::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_name )
        Parser.ReadString( _Name );
    else
        CMetaserverCommand::ReadToken( Parser, nKey );
}

void CLogout::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    // The user comes from Authenticate and not from the name in the message; the name must then
    // agree with that user, or the request is ignored without a reply.
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser || !SameUserName( _Name, pUser->GetName() ) )
        return;
    // With this reason the logout also ends the user's ticket and waits until that is written.
    pApp->Logout( pUser, LOGOUT_ASKED );
}
