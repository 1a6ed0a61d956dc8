#ifndef MORVANE_LOBBY_LISTCOMMANDS_H
#define MORVANE_LOBBY_LISTCOMMANDS_H

// The lists a lobby screen asks for with `request`: the channels
// (`channellistreply`), games (`gamelist`) and users (`alluserlist`).

#include <memory>
#include <vector>

#include "foundation/keywordids.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/metaserverchannel.h"
#include "lobby/metaservercommand.h"

enum ERequestType
{
    REQUEST_NOT_INITIALIZED = 0,
    REQUEST_CHANNELLIST = 1,
    REQUEST_GAMELIST = 2,
    REQUEST_ALLUSERS = 3,
    REQUEST_OWNGAMES = 4,
    REQUEST_USERGAMES = 5,
    REQUEST_LADDER = 6,
    // One of one's own saved games with its data (`identity`: its number);
    // the list of them carries none.
    REQUEST_SAVEDGAME = 7
};

class CRequest : public TLobbyCommand<CRequest, CMetaserverCommand, KW_request>
{
public:
    CRequest();
    // nPage: the page of the ladder asked for (from 0; `page`, written
    // only when not 0). The ladder comes in pages of
    // LOBBY_LADDER_PAGE_ROWS rows.
    CRequest( int nType, const CString& UserName, int nPage = 0, int nIdentity = 0 );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // The list of users is for administrators only. Saved games are read
    // away from the network thread, with the lobby's writes.
    void Execute() override;

    int GetRequestType() const { return _nType; }
    int GetPage() const { return _nPage; }

private:
    int _nType;
    int _nPage = 0;
    int _nIdentity = 0;
};

// The channels as clients see them (without their passwords). The reply
// owns its copies.
class CChannelListReply : public TLobbyCommand<CChannelListReply, CMetaserverReply, KW_channellistreply>
{
public:
    CChannelListReply();
    CChannelListReply( std::uint32_t nAddress, std::uint16_t nPort, const std::vector<CMetaserverChannel*>& Channels );
    CChannelListReply( const CChannelListReply& Other );
    ~CChannelListReply() override;

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

    const std::vector<CMetaserverChannel*>& GetChannels() const { return _Channels; }

private:
    std::vector<CMetaserverChannel*> _Channels;
};

enum EGameListType
{
    GAMELIST_OWN = 0,
    GAMELIST_OPEN = 1,
    // One saved game with its data, or none (REQUEST_SAVEDGAME).
    GAMELIST_SAVED = 2,
    GAMELIST_TYPES
};

// A list of games; the reply owns its records.
class CGameList : public TLobbyCommand<CGameList, CMetaserverReply, KW_gamelist>
{
public:
    CGameList();
    // Takes the records over.
    CGameList( std::uint32_t nAddress, std::uint16_t nPort, std::vector<std::unique_ptr<CHostedGameRecord>> Games,
               int nListType );
    CGameList( const CGameList& Other );
    ~CGameList() override;

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

    const std::vector<CHostedGameRecord*>& GetGames() const { return _Games; }
    int GetListType() const { return _nListType; }

private:
    std::vector<CHostedGameRecord*> _Games;
    int _nListType;
};

#endif
