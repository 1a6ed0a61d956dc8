#ifndef MORVANE_LOBBY_CHATCOMMANDS_H
#define MORVANE_LOBBY_CHATCOMMANDS_H

// Lobby chat: `joinchannel` and `message` from a client; `channeluserlist`,
// `distributechat` and `chatuserschange` back to it.

#include <functional>
#include <memory>
#include <vector>

#include "foundation/keywordids.h"
#include "foundation/ref.h"
#include "lobby/lobbyoutbox.h"
#include "lobby/metaservercommand.h"
#include "network/chatbuffer.h"

class CJoinChannel : public TLobbyCommand<CJoinChannel, CMetaserverCommand, KW_joinchannel>
{
public:
    CJoinChannel();
    CJoinChannel( const CString& Channel, unsigned int nUserId, const CString& ChannelPassword,
                  const CString& UserName, const CRef& Handler );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // Only the sender joins; a refused password shows nothing of the
    // channel.
    void Execute() override;

private:
    CString _Channel;
    unsigned int _nUserId;
    CRef _Handler;
    CString _ChannelPassword;
};

class CMessage : public TLobbyCommand<CMessage, CMetaserverCommand, KW_message>
{
public:
    CMessage();
    CMessage( const CString& Text, unsigned int nUserId, const CString& UserName );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // Only the sender's own lines are taken.
    void Execute() override;

private:
    CString _Text;
    unsigned int _nUserId;
};

class CChannelUserList : public TLobbyCommand<CChannelUserList, CMetaserverReply, KW_channeluserlist>
{
public:
    CChannelUserList();
    CChannelUserList( const CString& Channel, std::uint32_t nAddress, std::uint16_t nPort,
                      const std::vector<CString>& Users, const CRef& Handler );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

    const std::vector<CString>& GetUsers() const { return _Users; }
    const CString& GetChannel() const { return _Channel; }

private:
    std::vector<CString> _Users;
    CRef _Handler;
    CString _Channel;
};

class CDistributeChat : public TLobbyCommand<CDistributeChat, CMetaserverReply, KW_distributechat>
{
public:
    CDistributeChat();
    CDistributeChat( const CString& Text, std::uint32_t nAddress, std::uint16_t nPort, bool bNotice );
    CDistributeChat( const CDistributeChat& Other );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

    const CStandardChatMessage* GetMessage() const { return _pMessage.get(); }
    bool IsNotice() const { return _bNotice; }

private:
    std::unique_ptr<CStandardChatMessage> _pMessage;
    bool _bNotice;
};

class CChatUsersChange : public TLobbyCommand<CChatUsersChange, CMetaserverReply, KW_chatuserschange>
{
public:
    CChatUsersChange();
    CChatUsersChange( bool bJoined, const CString& User, const CString& Channel, std::uint32_t nAddress,
                      std::uint16_t nPort );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

private:
    CString _User;
    bool _bJoined;
    CString _Channel;
};

// The server's outbox: posts `chatuserschange` and `distributechat` through
// the named session to each user's connection.
class CSessionOutbox : public CLobbyOutbox
{
public:
    explicit CSessionOutbox( const CString& SessionName ) : _SessionName( SessionName ) {}
    void SendUsersChange( const CMetaserverUser& To, const CString& UserName, const CString& Channel,
                          bool bJoined ) override;
    void SendChat( const CMetaserverUser& To, const CString& Text, bool bNotice ) override;
    // Written once and sealed for each member: a line to a channel of
    // hundreds costs the server one command's writing, not hundreds.
    void SendUsersChangeToAll( const std::vector<CMetaserverUser*>& To, const CString& UserName, const CString& Channel,
                               bool bJoined ) override;
    void SendChatToAll( const std::vector<CMetaserverUser*>& To, const CString& Text, bool bNotice ) override;

private:
    // The reply to each user; one made by MakeOrder for each when the
    // session's server cannot send one to many.
    void PostToAll( const std::vector<CMetaserverUser*>& To, const std::function<COrder*()>& MakeOrder );

    CString _SessionName;
};

#endif
