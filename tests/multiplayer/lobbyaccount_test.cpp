// The result of a lobby game is counted for the lobby accounts of its
// players, whatever their profiles call them: each joining machine names its
// account to the host over the game's session with the seat key the lobby
// gave it, and the host believes only an account that joined the game in the
// lobby, whose key the lobby gave the host too, that is not its own, that no
// other machine holds, for the players the machine holds. Real ENet on
// 127.0.0.1; the lobby server program for the way to the ladder.

#include "tests/gamecommands/gamedriver.h"
#include "tests/multiplayer/lobbytestsupport.h"

#include "adjudication/match.h"
#include "gamecommands/lobbyaccounts.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "lobby/gamecommands.h"
#include "lobby/gameresults.h"
#include "lobby/listcommands.h"
#include "lobby/lobbyids.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/metaservercommand.h"
#include "lobby/usercommands.h"
#include "lobbydatabase/sqlitedatabase.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "clientbase/knownlobbies.h"

using gamedriver::TGameDriver;
using gamedriver::TMachine;

namespace
{
// The first participants are people (the host's own first), the rest
// computer players; everybody would settle for a draw. Put back as they
// were at the end.
struct TPeopleAtTheTable
{
    // As the world of machine nMachine (0: the host) sees them: the first
    // nPeople participants are people, participant nMachine this machine's.
    TPeopleAtTheTable( TGameDriver& Game, size_t nPeople, size_t nMachine = 0 )
        : _Participants( Game.Client( nMachine ).Game().GetParticipants() )
    {
        for ( size_t i = 0; i < _Participants.size(); ++i )
        {
            _Types.push_back( _Participants[ i ]->GetPlayer()->GetType() );
            _Participants[ i ]->GetPlayer()->SetType( i < nPeople ? PLAYERTYPE_REMOTE_HUMAN : PLAYERTYPE_COMPUTER );
            _Participants[ i ]->SetLocalPlayer( i == nMachine );
            _Participants[ i ]->SetAcceptDraw( true );
        }
    }
    ~TPeopleAtTheTable()
    {
        for ( size_t i = 0; i < _Participants.size(); ++i )
        {
            _Participants[ i ]->GetPlayer()->SetType( _Types[ i ] );
            _Participants[ i ]->SetAcceptDraw( false );
        }
    }
    std::vector<TParticipant*>& _Participants;
    std::vector<int> _Types;
};

std::string AccountOf( TGameDriver& Game, CLobbyAccounts& Accounts, size_t nParticipant )
{
    return lobbytest::Narrow( Accounts.AccountOf( *Game.Host().Game().GetParticipants()[ nParticipant ] ) );
}

// Each claim in turn, from the client of its row, carried through the host
// before the next one goes.
struct SClaim
{
    size_t nClient;
    std::string Account;
    // The key the machine gives: the lobby's for the account unless set.
    const char* pKey = nullptr;
};
// The lobby's seat keys of the accounts of the game.
const std::map<CString, CString> KEYS = { { CString( "hanna" ), CString( "key-h" ) },
                                          { CString( "otto" ), CString( "key-o" ) },
                                          { CString( "lotte" ), CString( "key-l" ) },
                                          { CString( "fritz" ), CString( "key-f" ) } };
void ClaimInTurn( TGameDriver& Game, CLobbyAccounts& Accounts, const std::vector<SClaim>& Claims,
                  const std::map<CString, CString>& Keys = KEYS )
{
    for ( const SClaim& Claim : Claims )
    {
        TMachine& Client = Game.Client( Claim.nClient );
        const int nHeard = Accounts.GetClaimsHeard();
        const CString Account( Claim.Account.c_str() );
        const CString Key = Claim.pKey ? CString( Claim.pKey ) : Keys.count( Account ) ? Keys.at( Account ) : CString();
        Client.Post( new CLobbyUserName( Account, Client.Name(), Key ) );
        ASSERT_TRUE( Game.AdvanceUntil( [ & ] { return Accounts.GetClaimsHeard() > nHeard; } ) ) << Claim.Account;
    }
}
} // namespace

TEST( LobbyAccountTest, AMachineNamesOnlyAnAccountOfTheGameThatIsNotTheHostsNorAnotherMachinesForItsOwnPlayers )
{
    TGameDriver Game( true, 3 );
    ASSERT_TRUE( Game.IsJoined() );
    TPeopleAtTheTable People( Game, 4 );
    // The third client holds no player of the game.
    Game.Host().World().UnbindPlayer( Game.PlayerOf( 3 ) );
    CLobbyAccounts Accounts( Game.Host().Name(), CString( "hanna" ),
                             { CString( "hanna" ), CString( "otto" ), CString( "lotte" ), CString( "fritz" ) }, KEYS );

    ClaimInTurn( Game, Accounts, {
                           { 1, "mallory" },                     // never joined the game in the lobby
                           { 1, "hanna" },                       // the host's own
                           { 1, "otto", "key-l" },               // another account's key: the lobby
                           { 1, "otto", "" },                    // gave this machine none of otto's
                           { 3, "fritz" },                       // a machine without a player
                           { 1, std::string( 65, 'o' ) },        // no account is that long
                           { 1, "otto" },                        // believed
                           { 2, "otto" },                        // another machine's now
                           { 1, "lotte" },                       // the first machine has named its own
                           { 1, "otto" },                        // said again: stays
                           { 2, "lotte" },                       // believed
                       } );
    EXPECT_EQ( AccountOf( Game, Accounts, 0 ), "hanna" ) << "the host's own player";
    EXPECT_EQ( AccountOf( Game, Accounts, 1 ), "otto" );
    EXPECT_EQ( AccountOf( Game, Accounts, 2 ), "lotte" );
    EXPECT_EQ( AccountOf( Game, Accounts, 3 ), "" ) << "no account believed";
    EXPECT_EQ( AccountOf( Game, Accounts, 4 ), "" ) << "a computer player";

    // Everybody settles for a draw: the lobby hears the accounts of the
    // game's people, never the players' names.
    CString Winner;
    std::vector<CString> Drawers;
    Accounts.AccountsOfResult( Game.Host().Game(), Winner, Drawers );
    EXPECT_TRUE( Winner.IsEmpty() );
    EXPECT_EQ( Drawers, ( std::vector<CString>{ CString( "hanna" ), CString( "otto" ), CString( "lotte" ) } ) );
}

TEST( LobbyAccountTest, InAGameItsSetUpsClientsEnterBySecretAMachinesAccountStandsForThePlayersItsSecretNames )
{
    TGameDriver Game( true, 2 );
    ASSERT_TRUE( Game.IsJoined() );
    TPeopleAtTheTable People( Game, 3 );
    CSession& Host = *Game.Host()._pSession;
    Host.GetSessionInfo().GetAdmission()._bBySeat = true;
    // The second machine's secret names the players of both rows; the first
    // machine's none.
    Host.SetSeatsOfClient( Game.Client( 2 )._pSession->GetClientId(), { Game.PlayerOf( 1 ), Game.PlayerOf( 2 ) } );
    Host.SetSeatsOfClient( Game.Client( 1 )._pSession->GetClientId(), {} );
    CLobbyAccounts Accounts( Game.Host().Name(), CString( "hanna" ),
                             { CString( "hanna" ), CString( "otto" ), CString( "lotte" ) }, KEYS );
    ClaimInTurn( Game, Accounts, { { 1, "otto" }, { 2, "lotte" } } );
    EXPECT_EQ( AccountOf( Game, Accounts, 1 ), "lotte" );
    EXPECT_EQ( AccountOf( Game, Accounts, 2 ), "lotte" );
}

namespace
{
// The lobby's launch answer as the host's lobby screen takes it.
struct CLaunchUsers : CGameLaunchReceiver
{
    explicit CLaunchUsers( const CString& SessionName ) : CGameLaunchReceiver( HOSTGAME_SCREEN_ID, SessionName ) {}
    void OnGameUsers( const std::vector<CString>& Users ) override { _Users = Users; }
    void OnSeatKeys( const std::vector<CString>& Users, const std::vector<CString>& Keys ) override
    {
        for ( size_t n = 0; n < Users.size(); ++n )
            _Keys[ Users[ n ] ] = Keys[ n ];
    }
    std::map<CString, CString> _Keys;
    void SendStartGame() override { _bLaunched = true; }
    std::vector<CString> _Users;
    bool _bLaunched = false;
};

class LobbyAccountResultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gamedriver::PrepareProcess();
        if ( !FindCommandPrototype( KW_loginresponce ) )
            RegisterLobbyCommandPrototypes();
        _Folder = std::filesystem::temp_directory_path() / ( "palandry_lobbyaccount_" + std::to_string( getpid() ) );
        std::filesystem::create_directories( _Folder );
        // Each test's lobby has a new key: the lobbies the game knows are
        // the test's own.
        CKnownLobbies::FileName = ( _Folder / "known_lobbies.txt" ).string();
    }
    void TearDown() override
    {
        CKnownLobbies::FileName = CKnownLobbies::DEFAULT_FILE_NAME;
        CIngameLobbyConnection::SetGameSessionName( CString( "MapControllerSession" ) );
        CIngameLobbyConnection::SetSeatKeys( {} );
        std::filesystem::remove_all( _Folder );
    }
    static bool Until( const std::function<bool()>& Done, const std::function<void()>& Tick )
    {
        for ( int i = 0; i < 3000; ++i )
        {
            Tick();
            if ( Done() )
                return true;
            std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
        }
        return false;
    }
    // won, draw, lost of the account's ladder row.
    std::string LadderOf( const char* pName )
    {
        CSqliteDatabase Database( ( _Folder / "metaserver.db" ).string() );
        if ( !Database.Connect( CString( "metaserver" ) ) )
            return "<no database>";
        CQueryResult Result = Database.Query( CString( "SELECT l.won, l.draw, l.lost FROM palandry_ladder l"
                                                       " JOIN users ON users.id = l.\"user\" WHERE users.username = $1" ),
                                              { CString( pName ) } );
        std::string Row = "<no row>";
        if ( Result.GetRowCount() > 0 )
            Row = "won " + lobbytest::Narrow( Result.GetField( 0, 0 ) ) + " draw " +
                  lobbytest::Narrow( Result.GetField( 0, 1 ) ) + " lost " + lobbytest::Narrow( Result.GetField( 0, 2 ) );
        Database.Close();
        return Row;
    }

    std::filesystem::path _Folder;
};
} // namespace

// Anna hosts, Bert joins in the lobby; at the table their players carry the
// names of the test's computer records. Bert's machine names his account,
// the game ends in a draw, and the ladder counts the draw for anna and bert.
TEST_F( LobbyAccountResultTest, TheLobbyCountsTheResultForTheAccountsTheMachinesNamed )
{
    const int nPort = TestPortOf( TEST_PORTS_LOBBY, 2 );
    lobbytest::CLobbyServer Server( _Folder, nPort,
                                    { { "anna", "anna secret", "normal" }, { "bert", "bert secret", "normal" } } );
    lobbytest::CRawLobbyClient Anna( "AnnaAccountSession", nPort ), Bert( "BertAccountSession", nPort );
    for ( lobbytest::CRawLobbyClient* pClient : { &Anna, &Bert } )
        ASSERT_TRUE( pClient->Connect() );
    Anna.Login( "anna", "anna secret" );
    Bert.Login( "bert", "bert secret" );
    auto Tick = [ & ] {
        Anna.Update();
        Bert.Update();
    };
    ASSERT_TRUE( Until( [ & ] { return Anna.Has( "login 1" ) && Bert.Has( "login 1" ); }, Tick ) ) << Server.Process().Output();
    Anna.Post( new CAnnounce( CHostedGameRecord( 1, 0, 0, CString( "Accounts" ), CString( "anna" ), true, CString(),
                                                 CDateTime() ),
                              CString( "anna" ), true ) );
    ASSERT_TRUE( Until( [ & ] { return Anna.nAnnounced != 0; }, Tick ) );
    const int nGame = Anna.nAnnounced;
    Bert.Post( new CJoinGame( CString( "anna" ), CString( "bert" ), true, CString() ) );
    int nTicks = 0;
    ASSERT_TRUE( Until(
        [ & ] {
            if ( nTicks++ % 40 == 0 )
                Bert.Post( new CRequest( REQUEST_GAMELIST, CString( "bert" ) ) );
            return Bert.Games.size() == 1 && Bert.Games[ 0 ].GetUsers().size() == 2;
        },
        Tick ) );

    // The launch's answer tells the host who joined.
    CLaunchUsers Launched( Anna._SessionName );
    Anna.Post( new CLaunch( nGame, new CBlob(), CString( "anna" ) ) );
    ASSERT_TRUE( Until( [ & ] { return Launched._bLaunched; }, Tick ) );
    EXPECT_EQ( Launched._Users, ( std::vector<CString>{ CString( "anna" ), CString( "bert" ) } ) );

    // The table: anna's machine hosts, bert's joins.
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TPeopleAtTheTable People( Game, 2 );
    ASSERT_NE( Game.PlayerOf( 1 ), CString( "bert" ) );
    auto* pRecord = new CHostedGameRecord( 1, 0, 0, CString( "Accounts" ), CString( "anna" ), true, CString(), CDateTime() );
    pRecord->SetIdentity( nGame );
    pRecord->SetUsers( Launched._Users );
    Game.Host().Game().SetGameRecord( pRecord );

    // The lobby gave bert's machine the key it gave the host for bert.
    ASSERT_FALSE( Bert.SeatKey.IsEmpty() );
    EXPECT_EQ( Launched._Keys.at( CString( "bert" ) ), Bert.SeatKey );

    // Anna's game logs in to the lobby with her ticket and keeps the
    // accounts; bert's machine names his with his key.
    CIngameLobbyConnection::SetGameSessionName( Game.Host().Name() );
    CIngameLobbyConnection::SetSeatKeys( Launched._Keys );
    CIngameLobbyConnection Connection( CString( "127.0.0.1" ), TestPortOf( TEST_PORTS_LOBBY, 2 ), CString( "anna" ),
                                       Anna.Ticket );
    Connection.SetGameSession( Game.Host()._pSession.get() );
    ASSERT_TRUE( Connection.Connect( 0.0 ) );
    Connection.Update( 0.0 );
    ASSERT_NE( Connection.GetAccounts(), nullptr );
    ClaimInTurn( Game, *Connection.GetAccounts(), { { 1, "anna" }, { 1, "bert" } },
                 { { CString( "bert" ), Bert.SeatKey } } );
    ASSERT_EQ( AccountOf( Game, *Connection.GetAccounts(), 1 ), "bert" );

    // A phase was played: the host sent the game as it stood, with its
    // record (whose accounts play which nation).
    auto* pUpdate = new CUpdateGame( nGame, new CBlob(), CString( "anna" ) );
    pUpdate->SetRecord( CIngameLobbyConnection::MakeRecord( Game.Host().Game(), Connection.GetAccounts() ) );
    Connection.GetSession()->PostOrder( pUpdate );
    // The game ends in a draw. Anna's machine reports it for her account
    // alone: the lobby waits for Bert's, who is still in the lobby.
    Game.Host().Post( new CEndGame() );
    ASSERT_TRUE( Until( [ & ] { return Connection.IsResultSent(); },
                        [ & ] {
                            Game.Advance();
                            Connection.Update( 0.0 );
                            Tick();
                        } ) );
    for ( int i = 0; i < 200; ++i )
    {
        Connection.Update( 0.0 );
        Tick();
    }
    EXPECT_EQ( LadderOf( "anna" ), "won 0 draw 0 lost 0" ) << Server.Process().Output();

    // Bert's machine reports the draw as its world saw it, for his account:
    // both count.
    TPeopleAtTheTable BertsTable( Game, 2, 1 );
    ASSERT_TRUE( Until( [ & ] { return Game.Client( 1 ).World().HasGameEnded(); }, [ & ] { Game.Advance(); } ) );
    COrder* pBertsReport = CIngameLobbyConnection::MakeResult( nGame, Game.Client( 1 ).Game(), CString( "bert" ) );
    ASSERT_NE( pBertsReport, nullptr );
    EXPECT_EQ( dynamic_cast<CGameResult*>( pBertsReport )->GetNations(), std::vector<CString>{ Game.NationOf( 1 ) } );
    Bert.Post( pBertsReport );
    ASSERT_TRUE( Until( [ & ] { return LadderOf( "bert" ) == "won 0 draw 1 lost 0"; },
                        [ & ] {
                            Connection.Update( 0.0 );
                            Tick();
                        } ) )
        << LadderOf( "bert" ) << "\n"
        << Server.Process().Output();
    EXPECT_EQ( LadderOf( "anna" ), "won 0 draw 1 lost 0" );
}

// Anna's machine, which hosted the game, dies; Bert's machine hosts it from
// then on. The lobby takes the game's progress and result from Bert's
// machine once Anna has left it, and the game's end reaches the ladder.
TEST_F( LobbyAccountResultTest, TheMachineThatTookTheGameOverReportsItsResult )
{
    const int nPort = TestPortOf( TEST_PORTS_LOBBY, 2 );
    lobbytest::CLobbyServer Server( _Folder, nPort,
                                    { { "anna", "anna secret", "normal" }, { "bert", "bert secret", "normal" } } );
    lobbytest::CRawLobbyClient Anna( "AnnaTakeOverSession", nPort ), Bert( "BertTakeOverSession", nPort );
    for ( lobbytest::CRawLobbyClient* pClient : { &Anna, &Bert } )
        ASSERT_TRUE( pClient->Connect() );
    Anna.Login( "anna", "anna secret" );
    Bert.Login( "bert", "bert secret" );
    auto Tick = [ & ] {
        Anna.Update();
        Bert.Update();
    };
    ASSERT_TRUE( Until( [ & ] { return Anna.Has( "login 1" ) && Bert.Has( "login 1" ); }, Tick ) ) << Server.Process().Output();
    Anna.Post( new CAnnounce( CHostedGameRecord( 1, 0, 0, CString( "Taken" ), CString( "anna" ), true, CString(),
                                                 CDateTime() ),
                              CString( "anna" ), true ) );
    ASSERT_TRUE( Until( [ & ] { return Anna.nAnnounced != 0; }, Tick ) );
    const int nGame = Anna.nAnnounced;
    Bert.Post( new CJoinGame( CString( "anna" ), CString( "bert" ), true, CString() ) );
    ASSERT_TRUE( Until( [ & ] { return !Bert.SeatKey.IsEmpty(); }, Tick ) );
    CLaunchUsers Launched( Anna._SessionName );
    Anna.Post( new CLaunch( nGame, new CBlob(), CString( "anna" ) ) );
    ASSERT_TRUE( Until( [ & ] { return Launched._bLaunched; }, Tick ) );

    // Anna's machine is gone; the lobby logs her out. Bert stays.
    Anna._Session.Disconnect();
    int nWaits = 0;
    ASSERT_TRUE( Until( [ & ] { return Server.Process().Output().find( "User anna logged out" ) != std::string::npos; },
                        [ & ] {
                            if ( nWaits++ % 200 == 0 )
                                Bert.Post( new CKeepAlive( CString( "bert" ) ) );
                            Bert.Update();
                        } ) )
        << Server.Process().Output();

    // Bert's machine hosts the game now and reports it.
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TPeopleAtTheTable People( Game, 2 );
    auto* pRecord = new CHostedGameRecord( 1, 0, 0, CString( "Taken" ), CString( "anna" ), true, CString(), CDateTime() );
    pRecord->SetIdentity( nGame );
    pRecord->SetUsers( Launched._Users );
    Game.Host().Game().SetGameRecord( pRecord );
    CIngameLobbyConnection::SetGameSessionName( Game.Host().Name() );
    CIngameLobbyConnection::SetSeatKeys( { { CString( "bert" ), Bert.SeatKey } } );
    CIngameLobbyConnection Connection( CString( "127.0.0.1" ), nPort, CString( "bert" ), Bert.Ticket );
    Connection.SetGameSession( Game.Host()._pSession.get() );
    ASSERT_TRUE( Connection.Connect( 0.0 ) );
    ASSERT_TRUE( Until( [ & ] { return Connection.IsLoginConfirmed(); }, [ & ] { Connection.Update( 0.0 ); } ) );
    ASSERT_TRUE( Connection.IsLoggedIn() ) << Server.Process().Output();
    // A phase was played: the host sent the game as it stood.
    auto* pUpdate = new CUpdateGame( nGame, new CBlob(), CString( "bert" ) );
    pUpdate->SetRecord( CIngameLobbyConnection::MakeRecord( Game.Host().Game(), nullptr ) );
    Connection.GetSession()->PostOrder( pUpdate );
    Game.Host().Post( new CEndGame() );
    ASSERT_TRUE( Until( [ & ] { return Connection.IsResultSent(); },
                        [ & ] {
                            Game.Advance();
                            Connection.Update( 0.0 );
                        } ) )
        << Server.Process().Output();
    ASSERT_TRUE( Until( [ & ] { return LadderOf( "bert" ) == "won 0 draw 1 lost 0"; }, [ & ] { Connection.Update( 0.0 ); } ) )
        << LadderOf( "bert" ) << "\n"
        << Server.Process().Output();
    EXPECT_NE( Server.Process().Output().find( "bert from 127.0.0.1:" ), std::string::npos );
    EXPECT_NE( Server.Process().Output().find( " took game " + std::to_string( nGame ) + " over from anna" ),
               std::string::npos )
        << Server.Process().Output();
}
