/*
 * Carries the lobby's orders about hosted games: announcing, removing, joining, launching and
 * updating them, and the answers that go back. An order writes its fields under keyword keys and
 * reads them back one key at a time, handing a key it does not know to its base class. On the
 * server a request finds the application, authenticates its user, checks that user's right to the
 * game, and then changes the live game list or the store. On a client the answers look up a
 * receiver on a screen and pass their contents on. Live games are named by their creator, stored
 * ones by identity.
 */
#include "lobby/gamecommands.h"

#include <sodium.h>

#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "lobby/lists.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbylimits.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/metaserverapplication.h"

namespace
{
// A deep copy, so that a copied command owns a record of its own; null stays null, which lets a
// command without a game be copied too.
std::unique_ptr<CHostedGameRecord> CopyOf( const std::unique_ptr<CHostedGameRecord>& pGame )
{
    return pGame ? std::make_unique<CHostedGameRecord>( *pGame ) : nullptr;
}

std::unique_ptr<CBlob> CopyOf( const std::unique_ptr<CBlob>& pData )
{
    return pData ? std::make_unique<CBlob>( *pData ) : nullptr;
}

// The game of that identity when the user created it.
bool IsCreatorOf( CMetaserverApplication& App, const CMetaserverUser& User, int nIdentity )
{
    // The store is asked, not the live list, so this also works for a game that is no longer
    // hosted. An identity the store does not know gives no creator and is refused like somebody
    // else's game.
    std::optional<CString> Creator = App.GetStore().GetGameCreator( nIdentity );
    if ( Creator && *Creator == User.GetName() )
        return true;
    MORVANE_LOG( LOG_METASERVER ) << User.GetName() << " is not the creator of game " << nIdentity << std::endl;
    return false;
}
}

// announce

CAnnounce::CAnnounce() : TLobbyCommand( KW_announce, CString() ), _bNew( true ) {}

CAnnounce::CAnnounce( const CHostedGameRecord& Game, const CString& UserName, bool bNew )
    : TLobbyCommand( KW_announce, UserName ), _pGame( std::make_unique<CHostedGameRecord>( Game ) ), _bNew( bNew )
{
}

CAnnounce::CAnnounce( const CAnnounce& Other ) : TLobbyCommand( Other ), _pGame( CopyOf( Other._pGame ) ), _bNew( Other._bNew )
{
}

void CAnnounce::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    // A missing game is left out of the text, so the reading side keeps a null pointer and Execute
    // stops there.
    if ( _pGame )
        Writer.WriteObject( KW_game, *_pGame );
    Writer.WriteBool( KW_type, _bNew );
}

void CAnnounce::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_type:
        Parser.ReadBool( _bNew );
        break;
    case KW_game:
        // Starts from a fresh record, so a key that comes twice leaves just the last game and no
        // mixture of the two.
        _pGame = std::make_unique<CHostedGameRecord>();
        Parser.ReadObject( *_pGame );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

// Turns an announcement into a live game in which its creator is the first player. A new game gets
// its date and identity here; a repeated announcement keeps both, but must name a stored game of
// the same user. The store comes before the live list, so a database failure leaves the creator's
// earlier live game as it was.
void CAnnounce::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp || !_pGame )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser )
        return;
    // The announcement has to name the authenticated user as creator, because the later rights to
    // remove, launch and join without a password are decided by comparing that name.
    if ( _pGame->GetCreator() != pUser->GetName() || _pGame->GetName().GetLength() > LOBBY_MAX_NAME_LENGTH ||
         _pGame->GetPassword().GetLength() > LOBBY_MAX_PASSWORD_LENGTH )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Refused a game announced by " << pUser->GetName() << std::endl;
        return;
    }
    // What the server keeps of the game: no players yet, no data. The game
    // is hosted where its creator is: the address the server sees the
    // request come from, whatever the announcement says.
    auto pGame = std::make_unique<CHostedGameRecord>( _pGame->GetType(), GetRecipientAdress(), _pGame->GetPort(),
                                                      _pGame->GetName(), _pGame->GetCreator(), _pGame->IsLadder(),
                                                      _pGame->GetPassword(), _pGame->GetDateTime() );
    try
    {
        if ( _bNew )
        {
            pGame->SetDateTime( CMetaserverApplication::GetCurrentDateTime() );
            pGame->SetIdentity( pApp->GetStore().CreateGame( *pGame ) );
        }
        else
        {
            // This check reads the store as well, so it belongs inside the try. Without it a
            // client could take over another user's stored game by sending its identity.
            if ( !IsCreatorOf( *pApp, *pUser, _pGame->GetIdentity() ) )
                return;
            pGame->SetIdentity( _pGame->GetIdentity() );
        }
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to announce a game: " << Exception.GetDescription() << std::endl;
        return;
    }
    // AddGame drops the live game the creator had before and takes ownership of the new one. From
    // here on the returned pointer is the one to use, since pGame has been moved from.
    CHostedGameRecord* pHosted = pApp->AddGame( std::move( pGame ) );
    pUser->JoinGame( *pHosted, pApp->GetOutbox() );
    if ( _bNew )
        Reply( new CAnnounceDone( *pHosted, 0, 0 ) );
    MORVANE_LOG( LOG_METASERVER ) << pHosted->GetCreator() << " creates game " << pHosted->GetName() << " with id "
                                  << pHosted->GetIdentity() << std::endl;
}

// announcedone

CAnnounceDone::CAnnounceDone() : TLobbyCommand( KW_announcedone, 0, 0 ) {}

CAnnounceDone::CAnnounceDone( const CHostedGameRecord& Game, std::uint32_t nAddress, std::uint16_t nPort )
    : TLobbyCommand( KW_announcedone, nAddress, nPort ), _pGame( std::make_unique<CHostedGameRecord>( Game ) )
{
}

CAnnounceDone::CAnnounceDone( const CAnnounceDone& Other ) : TLobbyCommand( Other ), _pGame( CopyOf( Other._pGame ) ) {}

void CAnnounceDone::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    if ( _pGame )
        Writer.WriteObject( KW_game, *_pGame );
}

void CAnnounceDone::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_game )
    {
        COrder::ReadToken( Parser, nKey );
        return;
    }
    _pGame = std::make_unique<CHostedGameRecord>();
    Parser.ReadObject( *_pGame );
}

void CAnnounceDone::Execute()
{
    // The order owns the record until a receiver is found. The release hands it over for good, so
    // a second Execute would find null and do nothing; without a receiver the record is freed
    // together with the order.
    if ( !_pGame )
        return;
    if ( auto* pReceiver = FindReceiver<CAnnounceReceiver>( METASERVER_SCREEN_ID ) )
        pReceiver->OnAnnounceDone( _pGame.release() );
}

// removegame

CRemoveGame::CRemoveGame() : TLobbyCommand( KW_removegame, CString() ), _Game( "0" ) {}

// The game is given by its creator's name, which is enough because AddGame keeps one live game per
// creator.
CRemoveGame::CRemoveGame( const CString& Creator, const CString& UserName )
    : TLobbyCommand( KW_removegame, UserName ), _Game( Creator )
{
}

void CRemoveGame::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    Writer.WriteString( KW_game, _Game );
}

void CRemoveGame::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_game )
        Parser.ReadString( _Game );
    else
        CMetaserverCommand::ReadToken( Parser, nKey );
}

void CRemoveGame::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser )
        return;
    CHostedGameRecord* pGame = pApp->FindGame( _Game );
    if ( !pGame )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Warning: Tried to remove non existand game " << _Game << std::endl;
        return;
    }
    if ( pGame->GetCreator() != pUser->GetName() )
    {
        MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << " may not remove the game of " << _Game << std::endl;
        return;
    }
    // Sets a mark and leaves the record alive. The application's Idle collects marked games later
    // and removes them from the store and the live list, so pointers to the game stay usable for
    // the rest of this request.
    pGame->MarkForRemoval();
}

// joingame

CJoinGame::CJoinGame() : TLobbyCommand( KW_joingame, CString() ), _bJoin( true ) {}

CJoinGame::CJoinGame( const CString& Creator, const CString& UserName, bool bJoin, const CString& GamePassword )
    : TLobbyCommand( KW_joingame, UserName ), _Game( Creator ), _GamePassword( GamePassword ), _bJoin( bJoin )
{
}

void CJoinGame::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    Writer.WriteString( KW_game, _Game );
    Writer.WriteString( KW_password, _GamePassword );
    Writer.WriteBool( KW_type, _bJoin );
}

void CJoinGame::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_game:
        Parser.ReadString( _Game );
        break;
    case KW_password:
        Parser.ReadString( _GamePassword );
        break;
    case KW_type:
        Parser.ReadBool( _bJoin );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

// Serves both directions. With an application present it is a client's request to join or leave;
// without one it is the server's answer and goes to the receiver, with _bJoin telling whether the
// join succeeded. On the server a leave is done without an answer, while a join gets one unless
// the user or the game is not found.
void CJoinGame::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
    {
        // On a client: the server's answer to this client's join.
        if ( auto* pReceiver = dynamic_cast<CJoinGameReceiver*>( FindObjectByID( METASERVER_SCREEN_ID, _SessionName ) ) )
            pReceiver->OnJoinGameResult( _Game, _bJoin );
        return;
    }
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser )
        return;
    CHostedGameRecord* pGame = pApp->FindGame( _Game );
    if ( !pGame )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Warning: Atempt to join non-existant game " << _Game << std::endl;
        return;
    }
    if ( !_bJoin )
    {
        pUser->LeaveGame( *pGame );
        return;
    }
    // A player is listed once, however often it joins. Others than the
    // creator give the game's password, which never leaves the server;
    // wrong tries slow the next ones down.
    const std::vector<CString>& Users = pGame->GetUsers();
    // Decides two things below: a listed player is not asked for the password again and is not
    // added a second time, but still gets a positive answer.
    const bool bListed = std::find( Users.begin(), Users.end(), pUser->GetName() ) != Users.end();
    if ( !bListed && pGame->GetCreator() != pUser->GetName() && !pGame->GetPassword().IsEmpty() )
    {
        bool bRight = false;
        // While the user has to wait, the password is not looked at and the try is not counted.
        // bRight stays false, so even the right password gets the ordinary refusal until the wait
        // is over.
        if ( pUser->MayTryPassword( pApp->Now() ) )
        {
            const std::string Given = CMetaserverUser::Digest( _GamePassword );
            const std::string Wanted = CMetaserverUser::Digest( pGame->GetPassword() );
            // sodium_memcmp takes the same time wherever the bytes differ, so the time of an
            // answer does not tell how much of a guess was right.
            bRight = sodium_memcmp( Given.data(), Wanted.data(), Given.size() ) == 0;
            pUser->CountPasswordTry( bRight, pApp->Now() );
        }
        if ( !bRight )
        {
            MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << " gave a wrong password for the game of "
                                          << pGame->GetCreator() << std::endl;
            Reply( MakeAnswer( pGame->GetCreator(), false ) );
            return;
        }
    }
    if ( !bListed )
        pUser->JoinGame( *pGame, pApp->GetOutbox() );
    Reply( MakeAnswer( pGame->GetCreator(), true ) );
}

// The answer uses the request's own class with empty user name and password, so the game's
// password is not sent back. The caller gets a new object, which Execute gives to Reply.
CJoinGame* CJoinGame::MakeAnswer( const CString& Creator, bool bJoined )
{
    return new CJoinGame( Creator, CString(), bJoined, CString() );
}

// The shared keys of launch and updategame

CGameDataCommand::CGameDataCommand( int nType, int nIdentity, CBlob* pData, const CString& UserName )
    : CMetaserverCommand( nType, UserName ), _nIdentity( nIdentity ), _pData( pData )
{
}

CGameDataCommand::CGameDataCommand( const CGameDataCommand& Other )
    : CMetaserverCommand( Other ), _nIdentity( Other._nIdentity ), _pData( CopyOf( Other._pData ) )
{
}

void CGameDataCommand::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    if ( _pData )
        Writer.WriteBlob( KW_game, *_pData );
    Writer.WriteInt( KW_identity, _nIdentity );
}

void CGameDataCommand::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_identity:
        Parser.ReadInt( _nIdentity );
        break;
    case KW_game:
        // Replaces data read earlier for the same key. When the key never comes, the pointer stays
        // null and the Execute methods store an empty blob instead.
        _pData = std::make_unique<CBlob>();
        Parser.ReadBlob( *_pData );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

// launch

CLaunch::CLaunch() : TLobbyCommand( KW_launch, 0, nullptr, CString() ) {}

CLaunch::CLaunch( int nIdentity, CBlob* pData, const CString& UserName )
    : TLobbyCommand( KW_launch, nIdentity, pData, UserName )
{
}

// Stores the start of a live game and answers with the names of its players. The game must still
// be in the live list and belong to the sender. If the store throws, no answer goes out, so the
// client is not told to start a game that was not saved.
void CLaunch::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser )
        return;
    CHostedGameRecord* pGame = pApp->FindGameByIdentity( _nIdentity );
    if ( !pGame || pGame->GetCreator() != pUser->GetName() )
    {
        MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << " cannot launch game " << _nIdentity << std::endl;
        return;
    }
    std::vector<int> Players;
    // The store wants ids, which come from users who are logged in now; a name without one is
    // skipped. With three names listed and one of them logged out, two ids are stored, while the
    // answer still carries all three names.
    for ( const CString& Name : pGame->GetUsers() )
        if ( CMetaserverUser* pPlayer = pApp->FindUser( Name ) )
            Players.push_back( pPlayer->GetId() );
    try
    {
        pApp->GetStore().LaunchGame( _nIdentity, _pData ? *_pData : CBlob(), Players, pGame->IsLadder() );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to store game, game not launched. " << Exception.GetDescription()
                                      << std::endl;
        return;
    }
    Reply( new CGameLaunched( 0, 0, pGame->GetUsers() ) );
}

// gamelaunched

CGameLaunched::CGameLaunched() : TLobbyCommand( KW_gamelaunched, 0, 0 ) {}

CGameLaunched::CGameLaunched( std::uint32_t nAddress, std::uint16_t nPort, const std::vector<CString>& Users )
    : TLobbyCommand( KW_gamelaunched, nAddress, nPort ), _Users( Users )
{
}

void CGameLaunched::Write( CWriter& Writer ) const
{
    CMetaserverReply::Write( Writer );
    WriteNameList( Writer, KW_userslist, _Users );
}

void CGameLaunched::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_userslist )
        Parser.ReadStringList( _Users );
    else
        CMetaserverReply::ReadToken( Parser, nKey );
}

void CGameLaunched::Execute()
{
    if ( auto* pReceiver = FindReceiver<CGameLaunchReceiver>( HOSTGAME_SCREEN_ID ) )
    {
        // The receiver needs the list of players before it is told to start, so these two calls
        // must keep their order.
        pReceiver->OnGameUsers( _Users );
        pReceiver->SendStartGame();
    }
}

// updategame

CUpdateGame::CUpdateGame() : TLobbyCommand( KW_updategame, 0, nullptr, CString() ) {}

CUpdateGame::CUpdateGame( int nIdentity, CBlob* pData, const CString& UserName )
    : TLobbyCommand( KW_updategame, nIdentity, pData, UserName )
{
}

// Replaces the stored data of a game. Unlike launch it does not look at the live list: being the
// creator in the store is enough, so a game can be saved after its live record has gone. The
// client gets no answer, whether the data was stored or not.
void CUpdateGame::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser )
        return;
    MORVANE_LOG( LOG_METASERVER ) << "Storing update." << std::endl;
    try
    {
        if ( IsCreatorOf( *pApp, *pUser, _nIdentity ) )
            pApp->GetStore().StoreGameData( _nIdentity, _pData ? *_pData : CBlob() );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to store game. " << Exception.GetDescription() << std::endl;
    }
}

// updategamestatus

CUpdateGameStatus::CUpdateGameStatus()
    : TLobbyCommand( KW_updategamestatus, CString() ), _nIdentity( 0 ), _nStatus( 0 )
{
}

CUpdateGameStatus::CUpdateGameStatus( int nIdentity, int nStatus, const CString& UserName,
                                      const CString& Winner, const std::vector<CString>& Drawers )
    : TLobbyCommand( KW_updategamestatus, UserName ),
      _nIdentity( nIdentity ),
      _nStatus( nStatus & 0xFF ),
      _Winner( Winner ),
      _Drawers( Drawers )
{
}

void CUpdateGameStatus::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    Writer.WriteInt( KW_status, _nStatus );
    Writer.WriteInt( KW_identity, _nIdentity );
    Writer.WriteString( KW_winner, _Winner );
    WriteNameList( Writer, KW_userslist, _Drawers );
}

void CUpdateGameStatus::ReadToken( CParser& Parser, int nKey )
{
    unsigned int nStatus = 0;
    switch ( nKey )
    {
    case KW_status:
        // A value that cannot be read leaves the earlier status in place.
        if ( Parser.ReadUnsigned( nStatus ) )
            _nStatus = int( nStatus & 0xFF );
        break;
    case KW_identity:
        Parser.ReadInt( _nIdentity );
        break;
    case KW_winner:
        Parser.ReadString( _Winner );
        break;
    case KW_userslist:
        Parser.ReadStringList( _Drawers );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

// Records a new state for a game of the sender. An unfinished state is simply stored. A finished
// one goes through CountResult, which may have nothing to count; otherwise the winner, the
// eliminated and the drawers become a ladder calculation that waits for the application's next
// Idle.
void CUpdateGameStatus::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser )
        return;
    MORVANE_LOG( LOG_METASERVER ) << "Changing state..." << std::endl;
    try
    {
        if ( !IsCreatorOf( *pApp, *pUser, _nIdentity ) )
            return;
        if ( _nStatus != GAME_STATUS_FINISHED )
        {
            pApp->GetStore().SetGameStatus( _nIdentity, _nStatus );
            return;
        }
        std::optional<CCountedResult> Counted = pApp->GetStore().CountResult( _nIdentity, _Winner, _Drawers );
        if ( Counted )
            pApp->AddResult( std::make_unique<CLadderCalculator>( Counted->nWinner, std::move( Counted->Eliminated ),
                                                                  std::move( Counted->Drawers ) ) );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to store game. " << Exception.GetDescription() << std::endl;
    }
}
