#ifndef MORVANE_LOBBY_LOGINCOMMANDS_H
#define MORVANE_LOBBY_LOGINCOMMANDS_H

// Logging in to the lobby and out of it: `requestlogin` (answered by
// `loginresponce` and, on success, the message of the day), `ingamelogin`
// (the same from inside a started lobby game, with a ticket, answered by a
// `loginresponce` without the message) and `logout`.
//
// A successful `loginresponce` carries, under `password`, a login ticket:
// the client gives it as the `password` of its `ingamelogin`, so that the
// user's own password is sent only once (see CMetaserverApplication::
// IssueTicket); and under `name` the account's own spelling of the name,
// which the client signs its requests with. `logout` logs out the user of
// the connection it comes on.

#include "foundation/ref.h"
#include "foundation/keywordids.h"
#include "lobby/metaservercommand.h"

class CRequestLogin : public TLobbyCommand<CRequestLogin, CMetaserverCommand, KW_requestlogin>
{
public:
    CRequestLogin();
    // The credentials of the request base are "UNLOGGED" and not sent.
    CRequestLogin( const CString& Name, const CString& Password, const CRef& LoginClient );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // Looks the account up and checks the password on the server's password
    // worker; the answer follows when the check is done.
    void Execute() override;

    const CString& GetName() const { return _Name; }

private:
    CString _Name;
    CString _LoginPassword;
    CRef _LoginClient;
};

class CLoginResponce : public TLobbyCommand<CLoginResponce, CMetaserverReply, KW_loginresponce>
{
public:
    CLoginResponce();
    CLoginResponce( int nResult, const CRef& LoginClient, std::uint32_t nAddress, std::uint16_t nPort,
                    unsigned int nUserId, int nUserType );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

    // The login ticket of a successful login (empty otherwise).
    void SetTicket( const CString& Ticket ) { _Ticket = Ticket; }
    // The account's name as the server has it (empty: as given).
    void SetName( const CString& Name ) { _Name = Name; }
    const CString& GetName() const { return _Name; }
    const CString& GetTicket() const { return _Ticket; }
    int GetResult() const { return _nResult; }
    unsigned int GetUserId() const { return _nUserId; }
    int GetUserType() const { return _nUserType; }

private:
    int _nResult;
    int _nUserType;
    unsigned int _nUserId;
    CRef _LoginClient;
    CString _Ticket;
    CString _Name;
};

class CIngameLogin : public TLobbyCommand<CIngameLogin, CMetaserverCommand, KW_ingamelogin>
{
public:
    CIngameLogin();
    // Password: the login ticket of the user's lobby login; a password is
    // never taken here. LoginClient: the receiver of the answer, if any.
    CIngameLogin( const CString& Name, const CString& Password, const CRef& LoginClient = CRef() );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

private:
    CString _Name;
    CString _LoginPassword;
    CRef _LoginClient;
};

class CLogout : public TLobbyCommand<CLogout, CMetaserverCommand, KW_logout>
{
public:
    CLogout();
    // Name: the connection's user.
    CLogout( const CString& Name );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // Only the sender itself can be logged out.
    void Execute() override;

private:
    CString _Name;
};

#endif
