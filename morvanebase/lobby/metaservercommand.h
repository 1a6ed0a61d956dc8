#ifndef MORVANE_LOBBY_METASERVERCOMMAND_H
#define MORVANE_LOBBY_METASERVERCOMMAND_H

// The lobby protocol: requests from a client to the lobby server, all
// derived from CMetaserverCommand, and replies from the server to one
// client, derived from COrder. Every lobby command is asynchronous.
//
// A password leaves the client only in a login (`requestlogin`, and
// `ingamelogin` with the ticket the login gave it). The server ties the
// user who logged in to the connection the login came on, and every later
// request is the request of that connection's user: requests carry the
// sender's name (`verifieduser`) but no password. A request of a
// connection without a logged-in user is answered with `notconnected`; one
// whose `verifieduser` names somebody else than the connection's user is
// dropped. An old client's `verifiedpass` is read and ignored. The rights
// of each request are checked by its Execute.
//
// Long replies (lists) are sent in pieces: see lobbypieces.h.

#include <cstdint>

#include "foundation/refobject.h"
#include "foundation/session.h"
#include "foundation/string.h"
#include "network/order.h"

class CMetaserverApplication;
class CMetaserverUser;
class CSession;

// Whether two user names are one account's: names differ by more than the
// case of their letters (Latin letters, accented ones included).
bool SameUserName( const CString& First, const CString& Second );

class CMetaserverCommand : public COrder
{
public:
    // A request to the server (asynchronous, recipient the host) in the
    // name of the connection's logged-in user.
    CMetaserverCommand( int nType, const CString& UserName );

    // COrder's keys, then verifieduser.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    bool IsValid() const override { return true; }

    const CString& GetUserName() const { return _UserName; }

protected:
    // The server application of this command's session, or null.
    CMetaserverApplication* FindApplication() const;
    // The user logged in on the connection this request came from, when
    // the request names no one else; its idle time starts again. A
    // connection without a logged-in user is answered with `notconnected`;
    // a request in another user's name gets no answer.
    CMetaserverUser* Authenticate( CMetaserverApplication& Application );
    // Addresses the reply to this request's sender and posts it.
    void Reply( COrder* pReply ) const;
    // The session the command was read in.
    CSession* FindSession() const;

    CString _UserName;
};

// The shared shape of every lobby command class: its keyword, its copy.
template <class TCommand, class TBase, int KEYWORD>
class TLobbyCommand : public TBase
{
public:
    static constexpr int COMMAND_KEYWORD = KEYWORD;

    using TBase::TBase;
    int GetType() const override { return KEYWORD; }
    COrder* Clone( const CString& SessionName ) const override
    {
        auto* pCopy = new TCommand( static_cast<const TCommand&>( *this ) );
        pCopy->SetSessionName( SessionName );
        return pCopy;
    }
    bool IsValid() const override { return true; }
};

// A reply of the server: asynchronous, to one connection.
class CMetaserverReply : public COrder
{
public:
    CMetaserverReply( int nType, std::uint32_t nAddress, std::uint16_t nPort );

protected:
    // The receiver registered under the identifier in this command's
    // session, if it is of the expected kind.
    template <class TReceiver>
    TReceiver* FindReceiver( const CID& Id ) const
    {
        return dynamic_cast<TReceiver*>( FindObjectByID( Id, _SessionName ) );
    }
};

// A type of list that a reply carries and the receiver the list goes to.
struct TListReceiver
{
    int nListType;
    const CID* pReceiver;
};

// Whether the table names the receivers of the types 0 to nTypes - 1, each
// once and in their order: checked where a table is made, so that a type
// added without its receiver does not compile. (Whether a receiver is null
// is not asked: the sanitizers' build makes the addresses of objects no
// constants to compare.)
template <size_t N>
constexpr bool CoversListTypes( const TListReceiver ( &Table )[ N ], int nTypes )
{
    if ( int( N ) != nTypes )
        return false;
    for ( size_t i = 0; i < N; ++i )
        if ( Table[ i ].nListType != int( i ) )
            return false;
    return true;
}

// The receiver of a list type out of such a table; null for a type the
// table does not know (a peer's number).
template <size_t N>
const CID* FindListReceiver( const TListReceiver ( &Table )[ N ], int nListType )
{
    return nListType >= 0 && size_t( nListType ) < N ? Table[ nListType ].pReceiver : nullptr;
}

// Posts a reply to one connection through the named session.
void PostLobbyReply( const CString& SessionName, COrder* pReply, std::uint32_t nAddress, std::uint16_t nPort );

// key = { id idtype machineid } and a line break. With bResolve the
// reference is written only when it names an object of its session (a
// client's own receiver); otherwise the key is left out.
void WriteLobbyReference( CWriter& Writer, int nKey, const class CRef& Reference, bool bResolve );

// Both read the one table of lobby commands (metaservercommand.cpp): a
// command is registered by its entry there, and it is a request when its
// class is a CMetaserverCommand, a reply when it is a CMetaserverReply.
// Registers the prototypes of every lobby command.
void RegisterLobbyCommandPrototypes();
// Whether the keyword is one of the requests a client may send the server.
bool IsLobbyRequest( int nType );

#endif
