#include "lobby/listcommands.h"

#include <algorithm>
#include <memory>

#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "lobby/lists.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbylimits.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/lobbywriter.h"
#include "lobby/lobbystore.h"
#include "lobby/metaserverapplication.h"
#include "lobby/usercommands.h"

// request

CRequest::CRequest() : TLobbyCommand( KW_request, CString() ), _nType( REQUEST_NOT_INITIALIZED ) {}

CRequest::CRequest( int nType, const CString& UserName, int nPage, int nIdentity )
    : TLobbyCommand( KW_request, UserName ), _nType( nType ), _nPage( nPage ), _nIdentity( nIdentity )
{
}

void CRequest::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    Writer.WriteInt( KW_type, _nType );
    if ( _nPage != 0 )
        Writer.WriteInt( KW_page, _nPage );
    if ( _nIdentity != 0 )
        Writer.WriteInt( KW_identity, _nIdentity );
}

void CRequest::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_type )
        Parser.ReadInt( _nType );
    else if ( nKey == KW_page )
        Parser.ReadInt( _nPage );
    else if ( nKey == KW_identity )
        Parser.ReadInt( _nIdentity );
    else
        CMetaserverCommand::ReadToken( Parser, nKey );
}

void CRequest::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser )
        return;
    CLobbyStore& Store = pApp->GetStore();
    try
    {
        switch ( _nType )
        {
        case REQUEST_CHANNELLIST:
            Reply( new CChannelListReply( 0, 0, pApp->GetChannels() ) );
            break;
        case REQUEST_GAMELIST:
        {
            std::vector<std::unique_ptr<CHostedGameRecord>> Games;
            for ( CHostedGameRecord* pGame : pApp->GetGames() )
                Games.push_back( pGame->GetPublicCopy() );
            Reply( new CGameList( 0, 0, std::move( Games ), GAMELIST_OPEN ) );
            break;
        }
        case REQUEST_ALLUSERS:
            if ( !pUser->IsAdministrator() )
            {
                MORVANE_LOG( LOG_METASERVER ) << "Refused the list of users to " << pUser->GetName() << std::endl;
                break;
            }
            Reply( new CAllUserList( 0, 0, Store.GetAllUsers(), USERLIST_ALL ) );
            break;
        case REQUEST_OWNGAMES:
        case REQUEST_SAVEDGAME:
        {
            // Read with the writes, off the network thread; the answer goes
            // from the network thread once read, to the connection if it is
            // still there.
            using TGames = std::vector<std::unique_ptr<CHostedGameRecord>>;
            auto pGames = std::make_shared<TGames>();
            const CString Creator = pUser->GetName();
            const int nType = _nType, nIdentity = _nIdentity;
            pApp->GetWriter().Post(
                [ pGames, Creator, nType, nIdentity ]( CLobbyStore& Own ) {
                    if ( nType == REQUEST_OWNGAMES )
                        *pGames = Own.GetSavedGames( Creator );
                    else if ( auto pGame = Own.GetSavedGame( Creator, nIdentity ) )
                        pGames->push_back( std::move( pGame ) );
                },
                [ pGames, nType, Session = _SessionName, nAddress = GetRecipientAdress(), nPort = GetRecipientPort() ] {
                    PostLobbyReply( Session,
                                    new CGameList( 0, 0, std::move( *pGames ),
                                                   nType == REQUEST_OWNGAMES ? GAMELIST_OWN : GAMELIST_SAVED ),
                                    nAddress, nPort );
                } );
            break;
        }
        case REQUEST_USERGAMES:
        {
            std::vector<std::unique_ptr<CHostedGameRecord>> Games;
            for ( const CString& Creator : Store.GetCreatorsOfGamesOf( pUser->GetId() ) )
                if ( CHostedGameRecord* pGame = pApp->FindGame( Creator ) )
                    Games.push_back( pGame->GetPublicCopy() );
            Reply( new CGameList( 0, 0, std::move( Games ), GAMELIST_OWN ) );
            break;
        }
        case REQUEST_LADDER:
        {
            // One page at a time: a reply stays small however long the
            // ladder grows.
            const std::vector<CUserRecord>& Ladder = pApp->GetLadder();
            const int nTotal = static_cast<int>( Ladder.size() );
            const int nPage = std::max( 0, _nPage );
            const long long nFirst = std::min<long long>( nTotal, static_cast<long long>( nPage ) * LOBBY_LADDER_PAGE_ROWS );
            const long long nEnd = std::min<long long>( nTotal, nFirst + LOBBY_LADDER_PAGE_ROWS );
            Reply( new CAllUserList( 0, 0, std::vector<CUserRecord>( Ladder.begin() + nFirst, Ladder.begin() + nEnd ),
                                     USERLIST_LADDER, nPage, nTotal ) );
            break;
        }
        default:
            MORVANE_LOG( LOG_METASERVER ) << "Unknown request type " << _nType << std::endl;
            break;
        }
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed request of type " << _nType << ": " << Exception.GetDescription()
                                      << std::endl;
    }
}

// channellistreply

CChannelListReply::CChannelListReply() : TLobbyCommand( KW_channellistreply, 0, 0 ) {}

CChannelListReply::CChannelListReply( std::uint32_t nAddress, std::uint16_t nPort,
                                      const std::vector<CMetaserverChannel*>& Channels )
    : TLobbyCommand( KW_channellistreply, nAddress, nPort )
{
    for ( const CMetaserverChannel* pChannel : Channels )
        _Channels.push_back( new CMetaserverChannel( pChannel->GetPublicCopy() ) );
}

CChannelListReply::CChannelListReply( const CChannelListReply& Other ) : TLobbyCommand( Other )
{
    for ( const CMetaserverChannel* pChannel : Other._Channels )
        _Channels.push_back( new CMetaserverChannel( pChannel->GetPublicCopy() ) );
}

CChannelListReply::~CChannelListReply()
{
    for ( CMetaserverChannel* pChannel : _Channels )
        delete pChannel;
}

void CChannelListReply::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    WriteElementList( Writer, KW_channellist, KW_channel, _Channels.size(),
                      [ this ]( size_t nIndex ) -> const CPersistent& { return *_Channels[ nIndex ]; } );
}

void CChannelListReply::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_channellist )
    {
        COrder::ReadToken( Parser, nKey );
        return;
    }
    ReadElementList( Parser, [ this ]( CParser& ElementParser ) {
        auto* pChannel = new CMetaserverChannel();
        _Channels.push_back( pChannel );
        ElementParser.ReadObject( *pChannel );
    } );
}

void CChannelListReply::Execute()
{
    if ( auto* pReceiver = FindReceiver<CChannelReceiver>( CHANNEL_HANDLER_ID ) )
        pReceiver->OnChannelList( _Channels );
}

// gamelist

namespace
{
constexpr TListReceiver GAME_LIST_RECEIVERS[] = { { GAMELIST_OWN, &MYGAMES_HANDLER_ID },
                                                  { GAMELIST_OPEN, &GAMELIST_HANDLER_ID },
                                                  { GAMELIST_SAVED, &MYGAMES_HANDLER_ID } };
static_assert( CoversListTypes( GAME_LIST_RECEIVERS, GAMELIST_TYPES ), "every type of game list needs its receiver" );
} // namespace

CGameList::CGameList() : TLobbyCommand( KW_gamelist, 0, 0 ), _nListType( GAMELIST_OPEN ) {}

CGameList::CGameList( std::uint32_t nAddress, std::uint16_t nPort,
                      std::vector<std::unique_ptr<CHostedGameRecord>> Games, int nListType )
    : TLobbyCommand( KW_gamelist, nAddress, nPort ), _nListType( nListType )
{
    for ( auto& pGame : Games )
        _Games.push_back( pGame.release() );
}

CGameList::CGameList( const CGameList& Other ) : TLobbyCommand( Other ), _nListType( Other._nListType )
{
    for ( const CHostedGameRecord* pGame : Other._Games )
        _Games.push_back( new CHostedGameRecord( *pGame ) );
}

CGameList::~CGameList()
{
    for ( CHostedGameRecord* pGame : _Games )
        delete pGame;
}

void CGameList::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    WriteHostedGameList( Writer, KW_gamelist, _Games );
    Writer.WriteInt( KW_type, _nListType );
}

void CGameList::ReadToken( CParser& Parser, int nKey )
{
    unsigned int nType = 0;
    switch ( nKey )
    {
    case KW_type:
        if ( Parser.ReadUnsigned( nType ) )
            _nListType = int( nType & 0xFF );
        break;
    case KW_gamelist:
        ReadHostedGameList( Parser, _Games );
        break;
    default:
        COrder::ReadToken( Parser, nKey );
        break;
    }
}

void CGameList::Execute()
{
    const CID* pId = FindListReceiver( GAME_LIST_RECEIVERS, _nListType );
    if ( !pId )
        return;
    if ( auto* pReceiver = FindReceiver<CGameListReceiver>( *pId ) )
    {
        if ( _nListType == GAMELIST_SAVED )
            pReceiver->OnSavedGame( _Games.empty() ? nullptr : _Games.front() );
        else
            pReceiver->OnGameList( _Games );
    }
}
