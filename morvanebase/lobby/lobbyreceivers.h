#ifndef MORVANE_LOBBY_LOBBYRECEIVERS_H
#define MORVANE_LOBBY_LOBBYRECEIVERS_H

// What the lobby's replies call on the client. A screen that waits for a
// reply implements one of these and registers in the lobby session, under
// its fixed identifier (lobbyids.h) or under the identifier its request
// carried.

#include <vector>

#include "foundation/refobject.h"
#include "foundation/string.h"

class CHostedGameRecord;
class CMetaserverChannel;
class CStandardChatMessage;
class CUserRecord;

// `loginresponce`, found through the request's `loginclient`.
class CLoginReceiver : public CRefObject
{
public:
    using CRefObject::CRefObject;
    virtual void OnLoginResult( int nResult, unsigned int nUserId, int nUserType ) = 0;
    // Before the result of a good login: the ticket its game gives in
    // `ingamelogin` in place of the password.
    virtual void OnLoginTicket( const CString& /*Ticket*/ ) {}
    // Before the ticket: the account's own spelling of the name.
    virtual void OnLoginName( const CString& /*Name*/ ) {}
};

// CHANNEL_HANDLER_ID (and the `handler` of `joinchannel`).
class CChannelReceiver : public CRefObject
{
public:
    using CRefObject::CRefObject;
    virtual void OnChannelList( const std::vector<CMetaserverChannel*>& Channels ) = 0;
    virtual void OnChannelUserList( const std::vector<CString>& Users, const CString& Channel ) = 0;
    virtual void OnChatUsersChange( const CString& User, const CString& Channel, bool bJoined ) = 0;
};

// MESSAGE_HANDLER_ID.
class CChatReceiver : public CRefObject
{
public:
    using CRefObject::CRefObject;
    virtual void OnChatMessage( const CStandardChatMessage& Message, bool bNotice ) = 0;
};

// GAMELIST_HANDLER_ID (open games) and MYGAMES_HANDLER_ID (own games).
class CGameListReceiver : public CRefObject
{
public:
    using CRefObject::CRefObject;
    virtual void OnGameList( const std::vector<CHostedGameRecord*>& Games ) = 0;
    // One saved game with its data, asked for; null when there is none.
    virtual void OnSavedGame( const CHostedGameRecord* ) {}
};

// METASERVER_ADMIN_ID (lists of type 0) and LADDER_HANDLER_ID (type 1).
class CUserListReceiver : public CRefObject
{
public:
    using CRefObject::CRefObject;
    virtual void OnUserList( const std::vector<CUserRecord>& Users ) = 0;
    // One page (nPage, from 0) of a list of nTotal users.
    virtual void OnUserListPage( const std::vector<CUserRecord>& Users, int nPage, int nTotal )
    {
        (void)nPage;
        (void)nTotal;
        OnUserList( Users );
    }
    // A record with an empty name: nobody of that name.
    virtual void OnFindUserResponce( const CUserRecord& User ) = 0;
};

// METASERVER_SCREEN_ID: the announced game with the identity the server gave
// it; the receiver takes the record over.
class CAnnounceReceiver : public CRefObject
{
public:
    using CRefObject::CRefObject;
    virtual void OnAnnounceDone( CHostedGameRecord* pGame ) = 0;
};

// Also METASERVER_SCREEN_ID (the same object may be both): the server's
// answer to this client's `joingame`. bJoined false: the password was
// wrong, or tried again too soon after a wrong one. Found with a cast from
// the registered object, so it is an interface only.
class CJoinGameReceiver
{
public:
    virtual ~CJoinGameReceiver() = default;
    virtual void OnJoinGameResult( const CString& Creator, bool bJoined ) = 0;
    // Before a good result: the key with which this player's machine proves
    // its account to the game's host.
    virtual void OnSeatKey( const CString& /*Creator*/, const CString& /*Key*/ ) {}
};

// HOSTGAME_SCREEN_ID.
class CGameLaunchReceiver : public CRefObject
{
public:
    using CRefObject::CRefObject;
    // The lobby's list of who joined the launched game, before the start.
    virtual void OnGameUsers( const std::vector<CString>& Users ) { (void)Users; }
    // Their seat keys, in the same order, which their machines prove their
    // accounts with.
    virtual void OnSeatKeys( const std::vector<CString>& /*Users*/, const std::vector<CString>& /*Keys*/ ) {}
    virtual void SendStartGame() = 0;
};

// MOTD_HANDLER_ID.
class CNoticeReceiver : public CRefObject
{
public:
    using CRefObject::CRefObject;
    virtual void OnNotConnected() = 0;
    // The server ended this connection's login and closes it: a reason of
    // ENotConnectedReason (usercommands.h).
    virtual void OnLoginEnded( int /*nReason*/ ) { OnNotConnected(); }
    virtual void OnMotd( const CString& Text ) = 0;
};

#endif
