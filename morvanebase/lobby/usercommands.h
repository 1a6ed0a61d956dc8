#ifndef MORVANE_LOBBY_USERCOMMANDS_H
#define MORVANE_LOBBY_USERCOMMANDS_H

// Keeping a login alive (`keepalive`), looking users up (`finduser`,
// answered by `finduserresponce`), banning (`banuser`, for administrators),
// the lists of users (`alluserlist`) and the server's notices
// (`notconnected`, `motd`).

#include <vector>

#include "foundation/keywordids.h"
#include "lobby/metaservercommand.h"
#include "lobby/userrecord.h"

enum EUserListType
{
    USERLIST_ALL = 0,
    USERLIST_LADDER = 1,
    USERLIST_TYPES
};

class CKeepAlive : public TLobbyCommand<CKeepAlive, CMetaserverCommand, KW_keepalive>
{
public:
    CKeepAlive();
    CKeepAlive( const CString& UserName );
    void Execute() override;
};

class CAllUserList : public TLobbyCommand<CAllUserList, CMetaserverReply, KW_alluserlist>
{
public:
    CAllUserList();
    CAllUserList( std::uint32_t nAddress, std::uint16_t nPort, std::vector<CUserRecord> Users, int nListType );
    // One page of a longer list: its number (from 0) under `page` and the
    // whole list's length under `size`.
    CAllUserList( std::uint32_t nAddress, std::uint16_t nPort, std::vector<CUserRecord> Users, int nListType,
                  int nPage, int nTotal );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

    const std::vector<CUserRecord>& GetUsers() const { return _Users; }
    int GetListType() const { return _nListType; }
    int GetPage() const { return _nPage; }
    // The whole list's length; -1 for a list sent whole.
    int GetTotal() const { return _nTotal; }

private:
    std::vector<CUserRecord> _Users;
    int _nListType;
    int _nPage = 0;
    int _nTotal = -1;
};

class CFindUser : public TLobbyCommand<CFindUser, CMetaserverCommand, KW_finduser>
{
public:
    CFindUser();
    CFindUser( const CString& User, const CString& UserName, int nListType );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // Plain lookups are for administrators; ladder lookups for everyone.
    void Execute() override;

private:
    CString _User;
    int _nListType;
};

class CFindUserResponce : public TLobbyCommand<CFindUserResponce, CMetaserverReply, KW_finduserresponce>
{
public:
    CFindUserResponce();
    CFindUserResponce( const CUserRecord& User, std::uint32_t nAddress, std::uint16_t nPort, int nListType );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

    const CUserRecord& GetUser() const { return _User; }

private:
    CUserRecord _User;
    int _nListType;
};

class CBanUser : public TLobbyCommand<CBanUser, CMetaserverCommand, KW_banuser>
{
public:
    CBanUser();
    // bBan false lifts a ban.
    CBanUser( const CString& User, bool bBan, const CString& UserName );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // For administrators only; a banned user who is logged in is logged out.
    void Execute() override;

private:
    CString _User;
    bool _bBan;
};

// Why a connection speaks for nobody (`type` of `notconnected`; absent: it
// never logged in). The server closes the connection after the last three.
enum ENotConnectedReason
{
    NOTCONNECTED_NOT_LOGGED_IN = 0,
    NOTCONNECTED_ELSEWHERE = 1,
    NOTCONNECTED_BANNED = 2,
    NOTCONNECTED_LOBBY_FULL = 3
};

class CNotConnected : public TLobbyCommand<CNotConnected, CMetaserverReply, KW_notconnected>
{
public:
    CNotConnected();
    CNotConnected( std::uint32_t nAddress, std::uint16_t nPort, int nReason = NOTCONNECTED_NOT_LOGGED_IN );
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetReason() const { return _nReason; }

private:
    int _nReason = NOTCONNECTED_NOT_LOGGED_IN;
};

class CMotd : public TLobbyCommand<CMotd, CMetaserverReply, KW_motd>
{
public:
    CMotd();
    CMotd( const CString& Text, std::uint32_t nAddress, std::uint16_t nPort );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

    const CString& GetText() const { return _Text; }

private:
    CString _Text;
};

#endif
