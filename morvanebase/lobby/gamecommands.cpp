/*
 * Carries hosted games through the lobby, from announcing and joining to launching, storing their
 * data and reporting their status, together with the replies a client gets. A command writes
 * itself as keyed values, is rebuilt token by token in ReadToken and then does its work in
 * Execute. On the server Execute finds the application, authenticates the sender and checks the
 * sender's right to the game before it changes the game list or the store; replies hand their
 * contents to a client screen. Password work and the row of a new game finish in callbacks, which
 * look users and games up again before they go on.
 */
#include "lobby/gamecommands.h"

#include <algorithm>

#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "lobby/gameresults.h"
#include "lobby/lists.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbylimits.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/metaserverapplication.h"

namespace
{
// A unique_ptr cannot be copied, so the copy constructors of the commands call this to give each
// copy an object of its own. An absent game stays absent.
std::unique_ptr<CHostedGameRecord> CopyOf( const std::unique_ptr<CHostedGameRecord>& pGame )
{
    return pGame ? std::make_unique<CHostedGameRecord>( *pGame ) : nullptr;
}

// The same rule for the data of a game, needed by the copy constructor of CGameDataCommand.
std::unique_ptr<CBlob> CopyOf( const std::unique_ptr<CBlob>& pData )
{
    return pData ? std::make_unique<CBlob>( *pData ) : nullptr;
}

// The game of that identity when the user created it.
bool IsCreatorOf( CMetaserverApplication& App, const CMetaserverUser& User, int nIdentity )
{
    // Asked of the store and not of the hosted list, because a saved game that is about to be
    // hosted again need not be listed. When the store names no creator the user is refused.
    std::optional<CString> Creator = App.GetStore().GetGameCreator( nIdentity );
    if ( Creator && *Creator == User.GetName() )
        return true;
    MORVANE_LOG( LOG_METASERVER ) << User.GetName() << " is not the creator of game " << nIdentity << std::endl;
    return false;
}

// The machine that hosts the game reports it: its creator's, or, once the
// creator has left the lobby (its machine died and another took the game
// over), the machine of one of the game's players: the first to report,
// whom the lobby holds to while it stays.
bool IsHostOf( CMetaserverApplication& App, const CMetaserverUser& User, int nIdentity )
{
    const std::optional<CString> Creator = App.GetStore().GetGameCreator( nIdentity );
    if ( Creator && *Creator == User.GetName() )
        return true;
    // A user who took the game over earlier is recognised here, without another look at the stored
    // players.
    const CString* pHost = App.FindTakeOverHost( nIdentity );
    if ( pHost && *pHost == User.GetName() )
        return true;
    // A takeover needs both places vacant: the creator is not connected, and there is no earlier
    // takeover host or that one is not connected either. With creator A and host B both gone, a
    // stored player C becomes the host; while B is still connected, C is refused. If A comes back,
    // the first test accepts A again whoever took over.
    if ( Creator && !App.FindUser( *Creator ) && ( !pHost || !App.FindUser( *pHost ) ) )
    {
        const std::vector<CString> Players = App.GetStore().GetPlayersOf( nIdentity );
        if ( std::find( Players.begin(), Players.end(), User.GetName() ) != Players.end() )
        {
            App.SetTakeOverHost( nIdentity, User.GetName() );
            MORVANE_LOG( LOG_METASERVER ) << User.GetName() << CMetaserverApplication::From( User ) << " took game "
                                          << nIdentity << " over from " << ( pHost ? *pHost : *Creator )
                                          << ", who left the lobby" << std::endl;
            return true;
        }
    }
    MORVANE_LOG( LOG_METASERVER ) << User.GetName() << " does not host game " << nIdentity << std::endl;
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
    // Without a game the key is left out, and a command read back from such a text has a null
    // _pGame, which Execute treats as nothing to do.
    if ( _pGame )
        Writer.WriteObject( KW_game, *_pGame );
    Writer.WriteBool( KW_type, _bNew );
}

// Takes the two keys of its own and leaves the rest to the base class, whose part Write put out
// first. The keys may come in either order, and a repeated game key replaces the game read before.
void CAnnounce::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_type:
        Parser.ReadBool( _bNew );
        break;
    case KW_game:
        _pGame = std::make_unique<CHostedGameRecord>();
        Parser.ReadObject( *_pGame );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

// Checks the announcement, builds the record the server will keep and passes it to FinishAnnounce:
// at once when there is no password, otherwise from the worker's callback. The callback is given
// copies of what it needs and does not hold this command, so it does not depend on how long the
// command lives.
void CAnnounce::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp || !_pGame )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser )
        return;
    // Whatever spelling SameUserName lets pass, the record below is built with the account's own
    // name, because later checks compare the creator with plain equality. A name or password of
    // exactly the maximum length is still accepted.
    if ( !SameUserName( _pGame->GetCreator(), pUser->GetName() ) || _pGame->GetName().GetLength() > LOBBY_MAX_NAME_LENGTH ||
         _pGame->GetPassword().GetLength() > LOBBY_MAX_PASSWORD_LENGTH )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Refused a game announced by " << pUser->GetName() << std::endl;
        return;
    }
    // Announcements come at a bounded pace per account.
    if ( !pApp->TakeAnnounceAllowance( *pUser ) )
    {
        // Reached after the checks above, so an announcement refused for its creator or its
        // lengths has not asked for an allowance.
        MORVANE_LOG( LOG_METASERVER ) << "Refused a game announced by " << pUser->GetName()
                                      << CMetaserverApplication::From( *pUser ) << ": too many announcements" << std::endl;
        return;
    }
    // What the server keeps of the game: no players yet, no data, and of its
    // password only a hash. The game is hosted where its creator is: the
    // address the server sees the request come from, whatever the
    // announcement says.
    auto pGame = std::make_unique<CHostedGameRecord>( _pGame->GetType(), GetRecipientAdress(), _pGame->GetPort(),
                                                      _pGame->GetName(), pUser->GetName(), _pGame->IsLadder(),
                                                      CString(), _pGame->GetDateTime() );
    // This identity comes from the client and matters when an existing game is hosted again, where
    // FinishAnnounce checks it against the store. For a new game it is replaced by the identity
    // the store returns.
    pGame->SetIdentity( _pGame->GetIdentity() );
    const CString Password = _pGame->GetPassword();
    // An empty hash is passed on in place of a password. FinishAnnounce takes it as an open game
    // when the game is new, and as "keep the stored password" when the game is hosted again.
    if ( Password.IsEmpty() )
    {
        FinishAnnounce( *pApp, std::move( pGame ), std::string(), _SessionName, GetRecipientAdress(),
                        GetRecipientPort(), _bNew );
        return;
    }
    // Hashing is slow on purpose: the worker does it, and the announcement
    // goes on when it is done.
    auto pHash = std::make_shared<std::string>();
    // The game's unique_ptr sits inside a shared_ptr so that the lambda holding it can be copied,
    // as a std::function requires. The callback moves the game out of it, so the holder serves a
    // single run.
    auto pWaiting = std::make_shared<std::unique_ptr<CHostedGameRecord>>( std::move( pGame ) );
    // Read here and captured by value, so the hashing job works on its own copies and does not
    // touch the application.
    const CPasswordStrength Strength = pApp->GetPasswordStrength();
    const CString SessionName = _SessionName;
    const std::uint32_t nAddress = GetRecipientAdress();
    const std::uint16_t nPort = GetRecipientPort();
    const bool bNew = _bNew;
    // The first function fills pHash and the second reads it, so the second must not start before
    // the first has ended. Only the second one uses the application and its users.
    pApp->GetPasswordWorker().Run( [ pHash, Password, Strength ] { *pHash = HashPassword( Password, Strength ); },
                                   [ pApp, pHash, pWaiting, SessionName, nAddress, nPort, bNew ] {
                                       FinishAnnounce( *pApp, std::move( *pWaiting ), *pHash, SessionName, nAddress,
                                                       nPort, bNew );
                                   } );
}

// Continues an announcement whose password is already hashed. A new game is written through the
// writer and published from that job's callback; a game hosted again is checked and updated
// directly in the store and published at the end of this method. A database failure in the direct
// part is logged here and the game is not listed.
void CAnnounce::FinishAnnounce( CMetaserverApplication& App, std::unique_ptr<CHostedGameRecord> pGame,
                                const std::string& PasswordHash, const CString& SessionName, std::uint32_t nAddress,
                                std::uint16_t nPort, bool bNew )
{
    // The creator may have gone while the password was hashed.
    CMetaserverUser* pUser = App.FindUserByConnection( nAddress, nPort );
    // Finding a user at the address and port is not enough: another account may be on that
    // connection by now, so the name has to match the creator as well.
    if ( !pUser || pUser->GetName() != pGame->GetCreator() )
        return;
    try
    {
        if ( bNew )
        {
            // An empty hash becomes an empty password, which CJoinGame::Execute reads as a game
            // that anyone may join without one.
            pGame->SetPassword( CString( PasswordHash.c_str() ) );
            // The server's clock replaces the date the client announced. A game hosted again does
            // not pass here and keeps the announced date.
            pGame->SetDateTime( CMetaserverApplication::GetCurrentDateTime() );
            // The row is written off the network thread, in place of the
            // creator's earlier game that was never launched; the game is
            // listed once it is there.
            auto pIdentity = std::make_shared<int>( 0 );
            // The job and its callback share this copy of the record, because pGame is destroyed
            // when this method returns, which may be before the row is written.
            auto pWritten = std::make_shared<CHostedGameRecord>( *pGame );
            CMetaserverApplication* pApp = &App;
            App.GetWriter().Post(
                [ pWritten, pIdentity ]( CLobbyStore& Store ) { *pIdentity = Store.ReplaceCreatedGame( *pWritten ); },
                [ pApp, pWritten, pIdentity, SessionName, nAddress, nPort ] {
                    // Zero is both the starting value and the sign that no row was made. Without
                    // an identity the game could not be found for a launch, so it is not
                    // published.
                    if ( *pIdentity == 0 )
                        return;
                    // The creator is looked up once more, since the user found at the top of the
                    // method may have left while the row was being written. The captured address
                    // and port are what can still be relied on.
                    CMetaserverUser* pCreator = pApp->FindUserByConnection( nAddress, nPort );
                    if ( !pCreator || pCreator->GetName() != pWritten->GetCreator() )
                        return;
                    auto pGame = std::make_unique<CHostedGameRecord>( *pWritten );
                    // The number of the stored row becomes the identity of the listed game, so a
                    // launch that names it finds both the listed game and the row.
                    pGame->SetIdentity( *pIdentity );
                    PublishGame( *pApp, *pCreator, std::move( pGame ), SessionName, nAddress, nPort, true );
                } );
            // The callback above does the publishing. Going on to the end of the method would list
            // the game before its row and identity exist.
            return;
        }
        else
        {
            if ( !IsCreatorOf( App, *pUser, pGame->GetIdentity() ) )
                return;
            if ( App.GetStore().IsGameFinished( pGame->GetIdentity() ) )
            {
                MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << " cannot host game " << pGame->GetIdentity()
                                              << " again: it has finished" << std::endl;
                return;
            }
            // A saved game hosted again keeps its password unless given a
            // new one.
            if ( PasswordHash.empty() )
                pGame->SetPassword( App.GetStore().GetGamePassword( pGame->GetIdentity() ) );
            else
            {
                pGame->SetPassword( CString( PasswordHash.c_str() ) );
                // Stored as well as kept in the listed record, so that the next hosting without a
                // password finds this hash and not the earlier one.
                App.GetStore().SetGamePassword( pGame->GetIdentity(), pGame->GetPassword() );
            }
        }
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to announce a game: " << Exception.GetDescription() << std::endl;
        return;
    }
    // Only a game hosted again gets this far, so bNew is false here and PublishGame sends no
    // announcedone.
    PublishGame( App, *pUser, std::move( pGame ), SessionName, nAddress, nPort, bNew );
}

// The last step for new games and games hosted again alike. The game is listed first and its
// creator seated second, because JoinGame works on the listed record and not on the one passed in.
void CAnnounce::PublishGame( CMetaserverApplication& App, CMetaserverUser& Creator,
                             std::unique_ptr<CHostedGameRecord> pGame, const CString& SessionName,
                             std::uint32_t nAddress, std::uint16_t nPort, bool bNew )
{
    CMetaserverUser* pUser = &Creator;
    // The list takes the game over and hands back a pointer to the listed record. The unique_ptr
    // is empty after the move, so everything below has to use pHosted.
    CHostedGameRecord* pHosted = App.AddGame( std::move( pGame ) );
    pUser->JoinGame( *pHosted, App.GetOutbox() );
    if ( bNew )
    {
        // The creator's copy names no hash.
        auto pAnswer = std::make_unique<CAnnounceDone>( *pHosted->GetPublicCopy(), 0, 0 );
        // The reply is built with address 0 and port 0; where it goes is decided by the address
        // and port given here. The release gives up ownership of the reply to the call.
        PostLobbyReply( SessionName, pAnswer.release(), nAddress, nPort );
    }
    MORVANE_LOG( LOG_METASERVER ) << pHosted->GetCreator() << CMetaserverApplication::From( *pUser ) << " creates game \""
                                  << pHosted->GetName() << "\" with id " << pHosted->GetIdentity()
                                  << ( pHosted->HasPassword() ? ", locked" : "" ) << std::endl;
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

// Keys other than the game go to COrder, the class that wrote them in Write. The two methods have
// to name the same base, or keys would be written that no one reads.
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
    if ( !_pGame )
        return;
    // The release passes the game to the screen, which owns it from then on; executing the command
    // again would find no game and return. When the screen is not there, the game stays with this
    // command and is destroyed with it.
    if ( auto* pReceiver = FindReceiver<CAnnounceReceiver>( METASERVER_SCREEN_ID ) )
        pReceiver->OnAnnounceDone( _pGame.release() );
}

// removegame

CRemoveGame::CRemoveGame() : TLobbyCommand( KW_removegame, CString() ), _Game( "0" ) {}

// A game is named by its creator, not by its title or identity, and FindGame looks it up by that
// name. The join command names its game in the same way.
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
    if ( !pGame->IsMarkedForRemoval() )
        MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << CMetaserverApplication::From( *pUser ) << " closed the set-up of its game \""
                                      << pGame->GetName() << "\"" << std::endl;
    // Only the mark is set here and the record is not taken out of the list. A repeated request
    // sets the mark again without another log line. While a game is marked, CJoinGame::Execute
    // refuses to kick players from it.
    pGame->MarkForRemoval();
}

// joingame

CJoinGame::CJoinGame() : TLobbyCommand( KW_joingame, CString() ), _bJoin( true ) {}

// One class serves several messages, told apart by its fields. With _bJoin true it is a join, with
// false a leave, and with false and a name in _Kicked it is a kick. Sent back by the server it is
// the answer: _bJoin then tells whether the join succeeded, and _GamePassword carries the seat key
// instead of a password.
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
    // Written for a kick only. A plain join or leave carries no such key, so _Kicked stays empty
    // at the reader and Execute does not mistake the message for a kick.
    if ( !_Kicked.IsEmpty() )
        Writer.WriteString( KW_name, _Kicked );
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
    case KW_name:
        Parser.ReadString( _Kicked );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

// A kick is built as a leave that also names another player, with no password since none is
// checked for it. The caller owns the returned command.
CJoinGame* CJoinGame::MakeKick( const CString& Creator, const CString& UserName, const CString& Kicked )
{
    auto* pKick = new CJoinGame( Creator, UserName, false, CString() );
    pKick->_Kicked = Kicked;
    return pKick;
}

// Runs on both sides: without an application this is a client receiving an answer, with one it is
// the server handling a request. The server tests for a kick, then a leave, then a join. The kick
// has to come first, because its _bJoin is false too and it would otherwise make the creator leave
// its own game.
void CJoinGame::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
    {
        // On a client: the server's answer to this client's join.
        if ( auto* pReceiver = dynamic_cast<CJoinGameReceiver*>( FindObjectByID( METASERVER_SCREEN_ID, _SessionName ) ) )
        {
            // The key is handed over before the result, so the screen already has it when it
            // learns that it joined. A refusal carries no key and goes straight to the result.
            if ( _bJoin && !_GamePassword.IsEmpty() )
                pReceiver->OnSeatKey( _Game, _GamePassword );
            pReceiver->OnJoinGameResult( _Game, _bJoin );
        }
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
    if ( !_bJoin && !_Kicked.IsEmpty() )
    {
        // Only the game's creator removes others, and only its players.
        const std::vector<CString>& Players = pGame->GetUsers();
        // In a game created by A with players A and B, A may kick B. A may not kick itself, for
        // which there is the plain leave, nor C, who is not in the game; B may kick no one. Once
        // the set-up is marked for removal, nobody is kicked any more.
        if ( pGame->GetCreator() != pUser->GetName() || _Kicked == pUser->GetName() || pGame->IsMarkedForRemoval() ||
             std::find( Players.begin(), Players.end(), _Kicked ) == Players.end() )
        {
            MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << CMetaserverApplication::From( *pUser ) << " may not remove "
                                          << _Kicked << " from the game of " << pGame->GetCreator() << std::endl;
            return;
        }
        MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << CMetaserverApplication::From( *pUser ) << " kicked " << _Kicked
                                      << " from the set-up of \"" << pGame->GetName() << "\"" << std::endl;
        // Works on the game by name, so the kicked player need not be connected at this moment.
        pGame->RemoveUser( _Kicked );
        return;
    }
    if ( !_bJoin )
    {
        MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << CMetaserverApplication::From( *pUser )
                                      << " left the game of " << pGame->GetCreator() << std::endl;
        pUser->LeaveGame( *pGame );
        return;
    }
    // A player is listed once, however often it joins. Others than the
    // creator give the game's password, which the server holds as a hash
    // only; wrong tries slow the next ones down, by account and address.
    const std::vector<CString>& Users = pGame->GetUsers();
    const bool bListed = std::find( Users.begin(), Users.end(), pUser->GetName() ) != Users.end();
    // Three kinds of join need no password: by a player already listed, by the creator, and into a
    // game without one. A listed player is not added a second time but still gets the answer with
    // its seat key, so a client may repeat its join.
    if ( bListed || pGame->GetCreator() == pUser->GetName() || pGame->GetPassword().IsEmpty() )
    {
        if ( !bListed )
        {
            MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << CMetaserverApplication::From( *pUser )
                                          << " joined the game of " << pGame->GetCreator() << std::endl;
            pUser->JoinGame( *pGame, pApp->GetOutbox() );
        }
        Reply( MakeAnswer( pGame->GetCreator(), true, pGame->GetSeatKey( pUser->GetName() ) ) );
        return;
    }
    // Asked before the worker gets anything to do, so a user who has to wait costs no password
    // check. The answer is the same as for a wrong password, and this attempt is not passed to
    // CountPasswordTry.
    if ( !pApp->MayTryPassword( *pUser ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << " tried the password of the game of "
                                      << pGame->GetCreator() << " too soon after a wrong one" << std::endl;
        Reply( MakeAnswer( pGame->GetCreator(), false ) );
        return;
    }
    // The callback gets copies of the names and the address instead of pUser and pGame, because
    // the user may log out and the game may be removed while the password is being checked.
    const CString SessionName = _SessionName;
    const CString Name = pUser->GetName();
    const CString Creator = pGame->GetCreator();
    const std::uint32_t nAddress = GetRecipientAdress();
    const std::uint16_t nPort = GetRecipientPort();
    pApp->GetPasswordWorker().Verify(
        pGame->GetPassword().GetCharPtr(), _GamePassword, [ pApp, SessionName, Name, Creator, nAddress, nPort ]( bool bRight ) {
            CMetaserverUser* pJoiner = pApp->FindUserByConnection( nAddress, nPort );
            CHostedGameRecord* pJoined = pApp->FindGame( Creator );
            // If the joiner has left, if another account is on its connection or if the creator no
            // longer has a listed game, the verdict has no use and nothing is sent.
            if ( !pJoiner || pJoiner->GetName() != Name || !pJoined )
                return;
            pApp->CountPasswordTry( *pJoiner, bRight );
            if ( bRight )
            {
                MORVANE_LOG( LOG_METASERVER ) << Name << CMetaserverApplication::From( *pJoiner )
                                              << " joined the game of " << Creator << std::endl;
                pJoiner->JoinGame( *pJoined, pApp->GetOutbox() );
            }
            // The seat key is fetched after JoinGame has seated the player, and a wrong password
            // is answered with false and an empty key. The answer goes out through the captured
            // session and address, since the callback holds no command whose Reply it could call.
            PostLobbyReply( SessionName, MakeAnswer( Creator, bRight, bRight ? pJoined->GetSeatKey( Name ) : CString() ),
                            nAddress, nPort );
        } );
}

// The seat key travels in the field that holds the password on the way to the server, and the
// client's branch of Execute reads it from there. The user name is left empty because the server
// is the sender. The caller owns the result.
CJoinGame* CJoinGame::MakeAnswer( const CString& Creator, bool bJoined, const CString& SeatKey )
{
    return new CJoinGame( Creator, CString(), bJoined, SeatKey );
}

// The shared keys of launch and updategame

CGameDataCommand::CGameDataCommand( int nType, int nIdentity, CBlob* pData, const CString& UserName )
    : CMetaserverCommand( nType, UserName ), _nIdentity( nIdentity ), _pData( pData )
{
}

CGameDataCommand::CGameDataCommand( const CGameDataCommand& Other )
    : CMetaserverCommand( Other ), _nIdentity( Other._nIdentity ), _pData( CopyOf( Other._pData ) ),
      _Record( Other._Record )
{
}

void CGameDataCommand::Write( CWriter& Writer ) const
{
    CMetaserverCommand::Write( Writer );
    if ( _pData )
        Writer.WriteBlob( KW_game, *_pData );
    Writer.WriteInt( KW_identity, _nIdentity );
    // A negative turn means that there is no record to send, so all the keys of the record are
    // left out together.
    if ( _Record.nTurn < 0 )
        return;
    Writer.WriteInt( KW_turn, _Record.nTurn );
    Writer.WriteInt( KW_supply_centers_for_victory, _Record.nGoal );
    WriteNameList( Writer, KW_nations, _Record.Nations );
    std::vector<CString> Centres;
    for ( int nCentres : _Record.Centres )
        Centres.emplace_back( std::to_string( nCentres ).c_str() );
    // The counts were turned into decimal texts so that they can use the same list form as the
    // names. The three lists run in parallel: place n in each of them belongs to the same nation,
    // so their order must not be changed separately.
    WriteNameList( Writer, KW_supply_centers, Centres );
    WriteNameList( Writer, KW_userslist, _Record.Accounts );
}

void CGameDataCommand::ReadToken( CParser& Parser, int nKey )
{
    std::vector<CString> Centres;
    switch ( nKey )
    {
    case KW_identity:
        Parser.ReadInt( _nIdentity );
        break;
    case KW_game:
        _pData = std::make_unique<CBlob>();
        Parser.ReadBlob( *_pData );
        break;
    case KW_turn:
        Parser.ReadInt( _Record.nTurn );
        break;
    case KW_supply_centers_for_victory:
        Parser.ReadInt( _Record.nGoal );
        break;
    case KW_nations:
        Parser.ReadStringList( _Record.Nations );
        break;
    case KW_supply_centers:
        Parser.ReadStringList( Centres );
        for ( const CString& Count : Centres )
        {
            const std::string Text( Count.GetCharPtr() );
            // A count is one to four digits and nothing else, which keeps atoi far from overflow.
            // "12" gives 12, while "-3", "12345" and an empty text give -1. The bad entry is kept
            // as -1 and not dropped, so the list keeps its length and StoreRecord refuses the
            // record for the right place.
            const bool bNumber = !Text.empty() && Text.size() <= 4 &&
                                 Text.find_first_not_of( "0123456789" ) == std::string::npos;
            _Record.Centres.push_back( bNumber ? std::atoi( Text.c_str() ) : -1 );
        }
        break;
    case KW_userslist:
        Parser.ReadStringList( _Record.Accounts );
        break;
    default:
        CMetaserverCommand::ReadToken( Parser, nKey );
        break;
    }
}

// Checks the record sent along with a launch or an update and stores it whole or not at all: one
// bad entry discards everything. Failures of the database leave here as exceptions, and both
// callers catch them.
void CGameDataCommand::StoreRecord( CMetaserverApplication& App, const CMetaserverUser& User )
{
    // Neither a turn nor nations means that the sender gave no record, which needs no log line. A
    // negative turn together with nations goes on and is refused by the checks below.
    if ( _Record.nTurn < 0 && _Record.Nations.empty() )
        return;
    CLobbyStore& Store = App.GetStore();
    const std::vector<CString> Players = Store.GetPlayersOf( _nIdentity );
    const std::size_t nNations = _Record.Nations.size();
    // The sizes are compared before the loop because it uses one index for all three lists. With
    // three nations but two counts bGood is false, the loop body does not run and nothing is read
    // past the end. A record with no nations passes when its turn and goal are not negative.
    bool bGood = _Record.nTurn >= 0 && _Record.nGoal >= 0 && nNations <= std::size_t( MAX_REPORTED_NATIONS ) &&
                 _Record.Centres.size() == nNations && _Record.Accounts.size() == nNations;
    std::vector<CRecordNation> Nations;
    for ( std::size_t n = 0; bGood && n < nNations; ++n )
    {
        bGood = IsNationName( _Record.Nations[ n ] ) && _Record.Centres[ n ] >= 0;
        // Naming a nation twice spoils the record. Each name is compared with those already taken,
        // which stays cheap because MAX_REPORTED_NATIONS bounds their number.
        for ( const CRecordNation& Other : Nations )
            bGood = bGood && Other.Name != _Record.Nations[ n ].GetCharPtr();
        // Only an account that plays the game names a nation's player.
        const CString& Account = _Record.Accounts[ n ];
        // An account that is not among the stored players does not spoil the record: its nation is
        // kept with user id 0, and the named account is not looked up.
        const bool bPlayer = std::find( Players.begin(), Players.end(), Account ) != Players.end();
        Nations.push_back( CRecordNation{ _Record.Nations[ n ].GetCharPtr(), _Record.Centres[ n ],
                                          bPlayer ? Store.GetUserId( Account ) : 0 } );
    }
    if ( !bGood )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Did not keep the record of game " << _nIdentity << " sent by " << User.GetName()
                                      << CMetaserverApplication::From( User ) << ": it makes no sense" << std::endl;
        return;
    }
    if ( !Store.StoreGameRecord( _nIdentity, _Record.nTurn, _Record.nGoal, Nations ) )
        MORVANE_LOG( LOG_METASERVER ) << "Did not keep the record of game " << _nIdentity << " sent by " << User.GetName()
                                      << CMetaserverApplication::From( User ) << ": its turn " << _Record.nTurn
                                      << " is before the turn stored" << std::endl;
}

// launch

CLaunch::CLaunch() : TLobbyCommand( KW_launch, 0, nullptr, CString() ) {}

CLaunch::CLaunch( int nIdentity, CBlob* pData, const CString& UserName )
    : TLobbyCommand( KW_launch, nIdentity, pData, UserName )
{
}

// Stores the game as launched, then its record, and last answers the host with the players and
// their seat keys. The game must be listed and belong to the sender. Storing the game decides
// whether the launch happens; until that has succeeded, each failure returns without a reply.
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
    // The store wants user ids, which are taken from the connected users, so a listed player who
    // is not found is passed over here.
    for ( const CString& Name : pGame->GetUsers() )
        if ( CMetaserverUser* pPlayer = pApp->FindUser( Name ) )
            Players.push_back( pPlayer->GetId() );
    try
    {
        // A launch starts a game for the ladder's players.
        pApp->ForgetLadder();
        // A launch without data is stored with an empty blob. A false result is a refusal by the
        // store and a failure of the database comes as an exception; both end the launch before
        // the reply.
        if ( !pApp->GetStore().LaunchGame( _nIdentity, _pData ? *_pData : CBlob(), Players, pGame->IsLadder() ) )
        {
            MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << " cannot launch game " << _nIdentity
                                          << ": it has finished, or its creator's stored games would pass their bound"
                                          << std::endl;
            return;
        }
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to store game, game not launched. " << Exception.GetDescription()
                                      << std::endl;
        return;
    }
    // This has a try block of its own because the game is already stored as launched. A record
    // that cannot be kept is logged, and the host still gets the reply that starts the game.
    try
    {
        StoreRecord( *pApp, *pUser );
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to store the record of game " << _nIdentity << ". "
                                      << Exception.GetDescription() << std::endl;
    }
    std::string Names;
    // The separator goes in front of each name but the first, so three players are logged as "A,
    // B, C" with no comma at the end.
    for ( const CString& Name : pGame->GetUsers() )
        Names += ( Names.empty() ? "" : ", " ) + std::string( Name.GetCharPtr() );
    MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << CMetaserverApplication::From( *pUser ) << " launched game "
                                  << _nIdentity << " \"" << pGame->GetName() << "\" with " << Names << std::endl;
    // Built by walking the users in the same order in which they are sent, so the key at place n
    // belongs to the user at place n. The client pairs the two lists by place alone.
    std::vector<CString> Keys;
    for ( const CString& Name : pGame->GetUsers() )
        Keys.push_back( pGame->GetSeatKey( Name ) );
    Reply( new CGameLaunched( 0, 0, pGame->GetUsers(), Keys ) );
}

// gamelaunched

CGameLaunched::CGameLaunched() : TLobbyCommand( KW_gamelaunched, 0, 0 ) {}

CGameLaunched::CGameLaunched( std::uint32_t nAddress, std::uint16_t nPort, const std::vector<CString>& Users,
                              const std::vector<CString>& Keys )
    : TLobbyCommand( KW_gamelaunched, nAddress, nPort ), _Users( Users ), _Keys( Keys )
{
}

void CGameLaunched::Write( CWriter& Writer ) const
{
    CMetaserverReply::Write( Writer );
    WriteNameList( Writer, KW_userslist, _Users );
    // The seat keys travel under the password key, as they do in the answer to a join.
    WriteNameList( Writer, KW_password, _Keys );
}

void CGameLaunched::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_userslist )
        Parser.ReadStringList( _Users );
    else if ( nKey == KW_password )
        Parser.ReadStringList( _Keys );
    else
        CMetaserverReply::ReadToken( Parser, nKey );
}

void CGameLaunched::Execute()
{
    if ( auto* pReceiver = FindReceiver<CGameLaunchReceiver>( HOSTGAME_SCREEN_ID ) )
    {
        pReceiver->OnGameUsers( _Users );
        // The keys can be matched to the users only when there is one for each. With lists of
        // different length the keys are left out, and the game is started all the same.
        if ( _Keys.size() == _Users.size() )
            pReceiver->OnSeatKeys( _Users, _Keys );
        // Comes last, so that the screen has the users and any keys before it is told to start.
        pReceiver->SendStartGame();
    }
}

// updategame

CUpdateGame::CUpdateGame() : TLobbyCommand( KW_updategame, 0, nullptr, CString() ) {}

CUpdateGame::CUpdateGame( int nIdentity, CBlob* pData, const CString& UserName )
    : TLobbyCommand( KW_updategame, nIdentity, pData, UserName )
{
}

// Stores the data of a game as it goes on, with its record. Unlike a launch, which only the
// creator may send, this is also taken from a player's machine that took the game over, and the
// game need not be in the hosted list.
void CUpdateGame::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser )
        return;
    try
    {
        // The order of the two tests matters: the right to report is settled first, so nothing is
        // written for a user who does not host the game. When the store declines the data, the
        // record sent with it is not stored either.
        if ( !IsHostOf( *pApp, *pUser, _nIdentity ) ||
             !pApp->GetStore().StoreGameData( _nIdentity, _pData ? *_pData : CBlob() ) )
            return;
        StoreRecord( *pApp, *pUser );
        // A report that waited for the game's record may count now.
        if ( !pApp->GetStore().GetResultReports( _nIdentity ).empty() )
            SettleGameResult( *pApp, _nIdentity );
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

// Only the low byte of the status is kept, the same range that ReadToken gives: 257 becomes 1 and
// -1 becomes 255.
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
        // Read into a local first, so a value that cannot be read leaves the status as it was. The
        // mask brings the rest into 0 to 255.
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

// Sorts the host's report three ways: an ended game is stored as such, a finished one is refused,
// and another status is passed to the store as it is. The check for the host comes before all
// three, so a user who does not host the game changes nothing.
void CUpdateGameStatus::Execute()
{
    CMetaserverApplication* pApp = FindApplication();
    if ( !pApp )
        return;
    CMetaserverUser* pUser = Authenticate( *pApp );
    if ( !pUser )
        return;
    try
    {
        if ( !IsHostOf( *pApp, *pUser, _nIdentity ) )
            return;
        const CHostedGameRecord* pGame = pApp->FindGameByIdentity( _nIdentity );
        // The game need not be listed any more when its status comes in. The log then shows the
        // bare identity, such as 7, and otherwise the identity followed by the quoted name.
        const std::string Game = std::to_string( _nIdentity ) +
                                 ( pGame ? " \"" + std::string( pGame->GetName().GetCharPtr() ) + "\"" : std::string() );
        if ( _nStatus == GAME_STATUS_ENDED )
        {
            // The host quit a game nobody had won or agreed to draw: it
            // runs no more, and no result of it counts from the host.
            if ( pApp->GetStore().SetGameStatus( _nIdentity, _nStatus ) )
                MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << CMetaserverApplication::From( *pUser )
                                              << " ended game " << Game << " undecided" << std::endl;
            return;
        }
        if ( _nStatus != GAME_STATUS_FINISHED )
        {
            // A status without a text gives null, which must not be streamed as a string; the log
            // shows a question mark for it.
            const char* pStatus = GetGameStatusText( _nStatus );
            if ( pApp->GetStore().SetGameStatus( _nIdentity, _nStatus ) )
                MORVANE_LOG( LOG_METASERVER ) << pUser->GetName() << " set game " << Game << " to "
                                              << ( pStatus ? pStatus : "?" ) << std::endl;
            return;
        }
        // A finished game's result counts from its players' own reports
        // (`gameresult`), never from one machine's word for everyone.
        MORVANE_LOG( LOG_METASERVER ) << "Refused the result of game " << Game << " reported by " << pUser->GetName()
                                      << CMetaserverApplication::From( *pUser )
                                      << ": a result counts from each player's own report" << std::endl;
    }
    catch ( const CDatabaseException& Exception )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Failed to store game. " << Exception.GetDescription() << std::endl;
    }
}
