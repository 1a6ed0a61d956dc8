#ifndef MORVANE_LOBBY_LOBBYOUTBOX_H
#define MORVANE_LOBBY_LOBBYOUTBOX_H

// How the lobby server's users and channels reach a client: each call sends
// one command to the connection of the receiving user. The server posts them
// through its session; tests record them.

#include <vector>

#include "foundation/string.h"

class CMetaserverUser;

class CLobbyOutbox
{
public:
    virtual ~CLobbyOutbox() {}

    // `chatuserschange`: UserName joined (or left) the channel.
    virtual void SendUsersChange( const CMetaserverUser& To, const CString& UserName, const CString& Channel,
                                  bool bJoined ) = 0;
    // `distributechat`: a chat line, or with bNotice a notice of the server.
    virtual void SendChat( const CMetaserverUser& To, const CString& Text, bool bNotice ) = 0;
    // The same to each of the users (a channel's members), in their order.
    virtual void SendUsersChangeToAll( const std::vector<CMetaserverUser*>& To, const CString& UserName,
                                       const CString& Channel, bool bJoined )
    {
        for ( const CMetaserverUser* pUser : To )
            SendUsersChange( *pUser, UserName, Channel, bJoined );
    }
    virtual void SendChatToAll( const std::vector<CMetaserverUser*>& To, const CString& Text, bool bNotice )
    {
        for ( const CMetaserverUser* pUser : To )
            SendChat( *pUser, Text, bNotice );
    }
};

#endif
