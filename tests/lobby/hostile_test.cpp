// The lobby server on loopback under floods and tricks from its own clients:
// nobody is locked out, nothing counts twice, nobody logs in as a ghost.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>

#include "lobbyservertestsupport.h"
#include "playedupdate.h"
#include "lobby/gameresults.h"
#include "network/metaserver.h"
#include "network/wireformat.h"

namespace
{
// The answers of logins checked directly, in the order they came.
struct TAnswers
{
    CMetaserverApplication::TLoginAnswer For( const std::string& Who )
    {
        return [ this, Who ]( CMetaserverApplication&, int nResult, int ) { List.push_back( Who + " " + std::to_string( nResult ) ); };
    }
    std::vector<std::string> List;
};
}

TEST_P( LobbyServer, AConnectionThatClosesDuringItsPasswordCheckIsNotLoggedIn )
{
    // A slow hash keeps the check under way while the connection goes.
    App().GetStore().AddAccount( CString( "anna" ), HashPassword( CString( "pw" ), CPasswordStrength::Moderate() ),
                                 CString( USER_TYPE_NORMAL ) );
    CTestClient& Client = Connect();
    Client.Login( "anna", "pw" );
    Client._Session.Update();
    ASSERT_TRUE( Pump( [ & ] { return App().GetPendingLoginCount() == 1; } ) );
    _Clients.clear();
    ASSERT_TRUE( Pump( [ & ] { return App().GetPendingLoginCount() == 0; }, 20.0 ) );
    Settle();
    EXPECT_FALSE( App().FindUser( CString( "anna" ) ) );
    EXPECT_FALSE( App().GetStore().FindUser( CString( "anna" ), false ).IsLoggedIn() );
}

TEST_P( LobbyServer, PasswordChecksAreCappedAndTakeTurnsConnectionByConnection )
{
    Account( "anna", "pw" );
    CTestClient& First = Connect();
    CTestClient& Second = Connect();
    auto Where = [ & ]( CTestClient& Client ) {
        CSession::TConnection Connection{};
        EXPECT_TRUE( _pSession->GetPeerAddress( Client._Session.GetClientId(), Connection ) );
        return Connection;
    };
    const CSession::TConnection A = Where( First ), B = Where( Second );
    const int nA = First._Session.GetClientId(), nB = Second._Session.GetClientId();
    TAnswers Answers;

    // One connection floods: past its cap each login is an error at once.
    const int nCap = App().GetSettings().nMaxPendingLoginsPerConnection;
    for ( int i = 0; i < nCap + 3; ++i )
        App().CheckLogin( CString( ( "name" + std::to_string( i ) ).c_str() ), CString( "x" ), A._nAddress, A._nPort, nA,
                          Answers.For( "A" ) );
    EXPECT_EQ( Answers.List, TLines( 3, "A " + std::to_string( LOGIN_ERROR ) ) );
    EXPECT_EQ( App().GetPendingLoginCount(), nCap );
    Answers.List.clear();
    // The other connection's login is checked in the next turn, not after
    // the whole flood. One check at a time makes the turns the order of the
    // answers.
    App().GetSettings().nParallelLoginChecks = 1;
    App().CheckLogin( CString( "anna" ), CString( "pw" ), B._nAddress, B._nPort, nB, Answers.For( "B" ) );
    ASSERT_TRUE( Pump( [ & ] { return Answers.List.size() == size_t( nCap ) + 1; } ) );
    const auto At = std::find( Answers.List.begin(), Answers.List.end(), "B " + std::to_string( LOGIN_OK ) );
    ASSERT_NE( At, Answers.List.end() );
    EXPECT_EQ( At - Answers.List.begin(), 1 ) << "B waited behind the whole flood";
    App().GetSettings().nParallelLoginChecks = 2;

    // An unknown name is checked like a known one, not answered at once,
    // and gets the answer of a wrong password.
    Answers.List.clear();
    App().CheckLogin( CString( "nobody" ), CString( "x" ), A._nAddress, A._nPort, nA, Answers.For( "A" ) );
    EXPECT_EQ( App().GetPendingLoginCount(), 1 );
    ASSERT_TRUE( Pump( [ & ] { return Answers.List.size() == 1; } ) );
    EXPECT_EQ( Answers.List.back(), "A " + std::to_string( LOGIN_BAD_PASSWORD ) );

    // A check under way for one connection does not hold up another's: both
    // run at once. The slow hash is the strongest there is, so that a busy
    // machine cannot hold the quick check back for as long.
    App().GetStore().AddAccount( CString( "slow" ), HashPassword( CString( "pw" ), CPasswordStrength::Moderate() ),
                                 CString( USER_TYPE_NORMAL ) );
    App().CheckLogin( CString( "slow" ), CString( "no" ), A._nAddress, A._nPort, nA, Answers.For( "A" ) );
    App().CheckLogin( CString( "anna" ), CString( "pw" ), B._nAddress, B._nPort, nB, Answers.For( "B" ) );
    EXPECT_EQ( App().GetCheckingCount(), 2 );
    ASSERT_TRUE( Pump( [ & ] { return Answers.List.size() == 3; }, 20.0 ) );
    EXPECT_EQ( Answers.List[ 1 ], "B " + std::to_string( LOGIN_OK ) ) << "B waited behind A's slow check";
}

TEST_P( LobbyServer, AFloodOfWrongLoginsSlowsItsConnectionAndAddressNeverTheNamesOwner )
{
    Account( "anna", "pw" );
    CTestClient& Flood = Connect();
    CTestClient& Owner = Connect();
    CSession::TConnection F{}, O{};
    ASSERT_TRUE( _pSession->GetPeerAddress( Flood._Session.GetClientId(), F ) );
    ASSERT_TRUE( _pSession->GetPeerAddress( Owner._Session.GetClientId(), O ) );
    const int nFree = App().GetSettings().nFreeLoginFailures;
    // The connections stay while the clock moves past a pause.
    App().GetSettings().fLoginGraceSeconds = 1000.0;
    TAnswers Answers;
    auto Try = [ & ]( CTestClient& Client, const CSession::TConnection& At, const char* pWho, const char* pPassword ) {
        const size_t nBefore = Answers.List.size();
        App().CheckLogin( CString( "anna" ), CString( pPassword ), At._nAddress, At._nPort, Client._Session.GetClientId(),
                          Answers.For( pWho ) );
        // Each answer comes: a check takes what a busy machine gives it.
        EXPECT_TRUE( Pump( [ & ] { return Answers.List.size() > nBefore; }, 120.0 ) );
        return Answers.List.back();
    };
    // Each wrong login of the flood is checked until the connection has
    // used its free ones; then its logins are refused unchecked, the right
    // password too, and none of them waits in any queue.
    for ( int i = 0; i <= nFree; ++i )
        EXPECT_EQ( Try( Flood, F, "F", "wrong" ), "F " + std::to_string( LOGIN_BAD_PASSWORD ) ) << i;
    for ( int i = 0; i < 20; ++i )
        EXPECT_EQ( Try( Flood, F, "F", i < 19 ? "wrong" : "pw" ), "F " + std::to_string( LOGIN_ERROR ) ) << i;
    EXPECT_EQ( App().GetPendingLoginCount(), 0 );
    // No cap counts by name: the owner logs in on a connection of her own.
    EXPECT_EQ( Try( Owner, O, "O", "pw" ), "O " + std::to_string( LOGIN_OK ) );

    // An address that floods from many connections is slowed as a whole.
    App().GetSettings().nFreeAddressFailures = 1;
    CTestClient& Other = Connect();
    CSession::TConnection X{};
    ASSERT_TRUE( _pSession->GetPeerAddress( Other._Session.GetClientId(), X ) );
    EXPECT_EQ( Try( Other, X, "X", "wrong" ), "X " + std::to_string( LOGIN_BAD_PASSWORD ) );
    EXPECT_EQ( Try( Other, X, "X", "pw" ), "X " + std::to_string( LOGIN_ERROR ) );
    // The pause ends.
    _fNow += 61.0;
    EXPECT_EQ( Try( Other, X, "X", "pw" ), "X " + std::to_string( LOGIN_OK ) );
}

TEST_P( LobbyServer, RequestsTakeTurnsConnectionByConnectionAndChatIsLimited )
{
    Account( "anna", "pw" );
    Account( "bo", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    for ( CTestClient* pClient : { &Anna, &Bo } )
        pClient->Post( new CJoinChannel( CString( "Main" ), pClient->nUserId, CString(), pClient->Name, pClient->ChannelHandler() ) );
    ASSERT_TRUE( Pump( [ & ] { return Bo.Has( "members Main: anna bo" ); } ) );
    Anna.Take();
    Bo.Take();

    // Anna floods; Bo's one line waits for one of hers, not for all.
    App().GetSettings().nRequestsPerStep = 2;
    App().GetSettings().nMaxWaitingPerConnection = 150;
    for ( int i = 0; i < 200; ++i )
        Anna.Post( new CMessage( CString( "flood" ), Anna.nUserId, Anna.Name ) );
    Anna._Session.Update();
    ASSERT_TRUE( Pump( [ & ] { return App().GetWaitingRequestCount() > 100; } ) );
    Bo.Post( new CMessage( CString( "bo here" ), Bo.nUserId, Bo.Name ) );
    int nWaitingWhenServed = 0;
    ASSERT_TRUE( Pump( [ & ] {
        nWaitingWhenServed = App().GetWaitingRequestCount();
        return Anna.Has( "chat bo> bo here" );
    } ) );
    EXPECT_GT( nWaitingWhenServed, 50 );
    // A connection holds so many waiting requests and no more; of the
    // flood, a burst of lines is spoken.
    EXPECT_TRUE( Pump( [ & ] { return App().GetWaitingRequestCount() == 0; } ) );
    Settle();
    const long nSpoken = std::count( Bo.Lines.begin(), Bo.Lines.end(), "chat anna> flood" );
    EXPECT_GE( nSpoken, 1 );
    EXPECT_LE( nSpoken, long( App().GetSettings().fChatBurst ) + 1 );
    EXPECT_LE( App().GetExecutedCount(), 2 + 2 + 1 + 150 + 1 );
}

TEST_P( LobbyServer, OnlyTheCreatorChangesAGameWhichIsListedWhereItsCreatorIsAndCountsOnce )
{
    Account( "anna", "pw" );
    Account( "bo", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    // The announcement claims an address elsewhere.
    CHostedGameRecord Game( 1, AddressFromText( "10.9.8.7" ), 1632, CString( "War" ), CString( "anna" ), true, CString(),
                            CDateTime() );
    Anna.Post( new CAnnounce( Game, Anna.Name, true ) );
    ASSERT_TRUE( Pump( [ & ] { return Anna.Has( "announced War" ); } ) );
    const int nIdentity = Anna.Announced.at( 0 )->GetIdentity();
    ASSERT_TRUE( App().FindGame( CString( "anna" ) ) );
    EXPECT_EQ( App().FindGame( CString( "anna" ) )->GetAddress(), AddressFromText( "127.0.0.1" ) );
    Bo.Post( new CJoinGame( CString( "anna" ), Bo.Name, true, CString() ) );
    ASSERT_TRUE( Pump( [ & ] { return App().FindGame( CString( "anna" ) )->GetUsers().size() == 2u; } ) );
    auto* pData = new CBlob();
    pData->Append( "anna's", 6 );
    Anna.Post( new CLaunch( nIdentity, pData, Anna.Name ) );
    ASSERT_TRUE( Pump( [ & ] { return Anna.Has( "launched" ); } ) );

    // Bo neither removes nor overwrites Anna's game.
    auto* pBos = new CBlob();
    pBos->Append( "bo's game data", 14 );
    Bo.Post( new CUpdateGame( nIdentity, pBos, Bo.Name ) );
    Bo.Post( new CRemoveGame( CString( "anna" ), Bo.Name ) );
    Settle();
    ASSERT_TRUE( App().FindGame( CString( "anna" ) ) );
    EXPECT_FALSE( App().FindGame( CString( "anna" ) )->IsMarkedForRemoval() );
    CBlob Launched;
    Launched.Append( "anna's", 6 );
    EXPECT_EQ( _pTest->Get().Query( "SELECT games FROM palandry_stored_games WHERE id = $1", { nIdentity } ).GetField( 0, 0 ),
               Launched.ToBase64() );
    // A phase is played: its host sends the game.
    Anna.Post( PlayedUpdate( nIdentity, Anna.Name, 19053, "England", { "France" } ) );

    // Finished (both players' machines report Bo's win), set running
    // again and reported again: counted once.
    auto Reports = [ & ] {
        Anna.Post( new CGameResult( nIdentity, 19053, CString( "England" ), {}, { CString( "France" ) }, Anna.Name ) );
        Bo.Post( new CGameResult( nIdentity, 19053, CString( "England" ), {}, { CString( "England" ) }, Bo.Name ) );
    };
    Reports();
    Settle();
    Anna.Post( new CUpdateGameStatus( nIdentity, 1, Anna.Name, CString(), {} ) );
    Reports();
    Settle();
    EXPECT_EQ( App().GetStore().FindUser( CString( "bo" ), true ).GetWin(), 1 );

    // Its creator launches the finished game again and reports another
    // win: the game stays finished and nothing counts again.
    Anna.Take();
    Anna.Post( new CLaunch( nIdentity, new CBlob(), Anna.Name ) );
    Reports();
    Settle();
    EXPECT_FALSE( Anna.Has( "launched" ) );
    EXPECT_EQ( Text( _pTest->Get().Query( "SELECT status FROM created_palandry_games WHERE id = $1", { nIdentity } )
                         .GetField( 0, 0 ) ),
               "FINNISHED" );
    const CUserRecord Bo2 = App().GetStore().FindUser( CString( "bo" ), true );
    EXPECT_EQ( Bo2.GetWin(), 1 );
    EXPECT_EQ( Bo2.GetStarted(), 1 );
}

TEST_P( LobbyServer, AfterItsLoginAConnectionSpeaksForItsUserAndNoPasswordFollows )
{
    Account( "anna", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    ASSERT_FALSE( Anna.Ticket.IsEmpty() );
    EXPECT_NE( Text( Anna.Ticket ), "pw" );
    Anna.Post( new CJoinChannel( CString( "Main" ), Anna.nUserId, CString(), Anna.Name, Anna.ChannelHandler() ) );
    ASSERT_TRUE( Pump( [ & ] { return Anna.Has( "members Main: anna" ); } ) );
    Anna.Take();

    // A connection that never logged in speaks for nobody, whatever name
    // its requests give.
    CTestClient& Mallory = Connect();
    Mallory.Post( new CMessage( CString( "forged" ), Anna.nUserId, Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Mallory.Has( "notconnected" ); } ) );
    Settle();
    EXPECT_FALSE( Anna.Has( "chat anna> forged" ) );
    // Neither does a wrong ticket log it in.
    Mallory.Post( new CIngameLogin( Anna.Name, CString( "0123456789abcdef0123456789abcdef0123" ) ) );
    Settle();
    EXPECT_TRUE( Pump( [ & ] { return App().GetPendingLoginCount() == 0; } ) );
    Mallory.Take();
    Mallory.Post( new CKeepAlive( Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Mallory.Has( "notconnected" ); } ) );

    // The user's own game logs in with the ticket, and its connection now
    // speaks for the user; the lobby connection it had is told and closed.
    CTestClient& Game = Connect();
    Game.Post( new CIngameLogin( Anna.Name, Anna.Ticket ) );
    Game.Post( new CMessage( CString( "from the game" ), Anna.nUserId, Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Game.Has( "chat anna> from the game" ); } ) );
    EXPECT_FALSE( Game.Has( "notconnected" ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "login ended " + std::to_string( NOTCONNECTED_ELSEWHERE ) ); } ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.IsLost(); } ) );
    ASSERT_TRUE( App().FindUser( Anna.Name ) );
    EXPECT_EQ( App().FindUser( Anna.Name )->GetClientId(), Game._Session.GetClientId() );

    // A connection speaks for one user: another's login on it logs the
    // first out.
    Account( "bo", "pw" );
    Game.Login( "bo", "pw" );
    ASSERT_TRUE( Pump( [ & ] { return Game.Has( "motd Welcome" ); } ) );
    EXPECT_FALSE( App().FindUser( CString( "anna" ) ) );
    EXPECT_TRUE( App().FindUser( CString( "bo" ) ) );
}

TEST_P( LobbyServer, TheServerChecksAGamesPasswordAtASlowingPaceAndKeepsIt )
{
    Account( "anna", "pw" );
    Account( "bo", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    CHostedGameRecord Game( 1, 0, 1632, CString( "War" ), CString( "anna" ), false, CString( "sesame" ), CDateTime() );
    Anna.Post( new CAnnounce( Game, Anna.Name, true ) );
    ASSERT_TRUE( Pump( [ & ] { return Anna.Has( "announced War" ); } ) );
    Bo.Post( new CRequest( REQUEST_GAMELIST, Bo.Name ) );
    ASSERT_TRUE( Pump( [ & ] { return Bo.Has( "open games War*" ); } ) );
    EXPECT_TRUE( Bo.Games.at( 0 ).GetPassword().IsEmpty() ) << "the password stays on the server";
    auto Listed = [ & ]( const char* pName ) {
        const std::vector<CString>& Users = App().FindGame( CString( "anna" ) )->GetUsers();
        return std::find( Users.begin(), Users.end(), CString( pName ) ) != Users.end();
    };

    // Wrong, then right but too soon, then right once the pause is over.
    const struct
    {
        const char* pPassword;
        double fWait;
        const char* pAnswer;
    } Tries[] = { { "Sesame", 0.0, "refused anna" }, { "sesame", 0.0, "refused anna" }, { "sesame", 1.0, "joined anna" } };
    for ( const auto& Try : Tries )
    {
        _fNow += Try.fWait;
        Bo.Take();
        Bo.Post( new CJoinGame( CString( "anna" ), Bo.Name, true, CString( Try.pPassword ) ) );
        ASSERT_TRUE( Pump( [ & ] { return !Bo.Lines.empty(); } ) ) << Try.pPassword;
        EXPECT_EQ( Bo.Take(), TLines{ Try.pAnswer } ) << Try.pPassword;
        EXPECT_EQ( Listed( "bo" ), std::string( Try.pAnswer ) == "joined anna" ) << Try.pPassword;
    }
    // The creator needs no password for its own game.
    Anna.Take();
    Anna.Post( new CJoinGame( CString( "anna" ), Anna.Name, true, CString() ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "joined anna" ); } ) );
}

TEST_P( LobbyServer, AListLongerThanAPacketReachesTheClientWholeInPieces )
{
    Account( "anna", "pw", USER_TYPE_ADMIN );
    const int nUsers = 1500;
    {
        CDatabaseTransaction Transaction( _pTest->Get() );
        const std::string Hash = HashPassword( CString( "pw" ), CPasswordStrength::Minimum() );
        for ( int nUser = 0; nUser < nUsers; ++nUser )
            App().GetStore().AddAccount( CString( ( "a player with a rather long name " + std::to_string( nUser ) ).c_str() ),
                                         Hash, CString( USER_TYPE_NORMAL ) );
        Transaction.Commit();
    }
    const CBlob Whole = WriteCommandToBlob( CAllUserList( 0, 0, App().GetStore().GetAllUsers(), USERLIST_ALL ) );
    ASSERT_GT( Whole.GetSize(), 2 * MAX_COMMAND_PACKET_SIZE ) << "the list must need several pieces";

    CTestClient& Anna = LoggedIn( "anna", "pw" );
    Anna.Post( new CRequest( REQUEST_ALLUSERS, Anna.Name ) );
    // A short reply after the long one comes after it.
    Anna.Post( new CFindUser( CString( "anna" ), Anna.Name, USERLIST_ALL ) );
    ASSERT_TRUE( Pump( [ & ] { return Anna.Lines.size() == 2u; }, 20.0 ) );
    EXPECT_EQ( Anna.Lines[ 1 ], "admin found anna status 0 rank -1" );
    ASSERT_EQ( Anna.Lines[ 0 ].rfind( "admin users ", 0 ), 0u );
    EXPECT_NE( Anna.Lines[ 0 ].find( " a player with a rather long name 0 " ), std::string::npos );
    EXPECT_NE( Anna.Lines[ 0 ].find( " a player with a rather long name 1499" ), std::string::npos );
}

TEST_P( LobbyServer, ATicketBelongsToOneConnectionDiesWithItsLoginAndIsNoPassword )
{
    Account( "anna", "password" );
    CTestClient& Lobby = LoggedIn( "anna", "password" );
    const CString Ticket = Lobby.Ticket;
    ASSERT_FALSE( Ticket.IsEmpty() );
    const std::string OK = "login 1 type 0 id", WRONG = "login 2 type 0 no id";
    auto Answer = [ & ]( CTestClient& Client ) {
        EXPECT_TRUE( Pump( [ & ] { return !Client.Lines.empty(); } ) );
        Settle( 0.05 );
        return Client.Take();
    };

    // Given as the password of a login it is a wrong password, and the
    // ticket still works.
    CTestClient& Thief = Connect();
    Thief.Login( Lobby.Name, Ticket );
    EXPECT_EQ( Answer( Thief ), TLines{ WRONG } );

    // A login with the ticket is checked before any cap of waiting logins:
    // a flood of password logins cannot refuse it.
    App().GetSettings().nMaxPendingLogins = 0;
    CTestClient& Game = Connect();
    Game.TicketLogin( Lobby.Name, Ticket );
    EXPECT_EQ( Answer( Game ), TLines{ OK } );
    App().GetSettings().nMaxPendingLogins = 8192;
    // The user moved: the lobby connection is told and closed.
    EXPECT_TRUE( Pump( [ & ] { return Lobby.Has( "login ended " + std::to_string( NOTCONNECTED_ELSEWHERE ) ); } ) );
    // A second connection with the ticket takes the login over; the user
    // is never logged in twice.
    CTestClient& Second = Connect();
    Second.TicketLogin( Lobby.Name, Ticket );
    EXPECT_EQ( Answer( Second ), TLines{ OK } );
    EXPECT_EQ( App().GetUserCount(), 1 );
    EXPECT_TRUE( Pump( [ & ] { return Game.Has( "login ended " + std::to_string( NOTCONNECTED_ELSEWHERE ) ); } ) );

    // The ticket dies at logout.
    Second.Post( new CLogout( Second.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return App().GetUserCount() == 0; } ) );
    CTestClient& Late = Connect();
    Late.TicketLogin( Lobby.Name, Ticket );
    EXPECT_EQ( Answer( Late ), TLines{ WRONG } );

    // And a short while after its connection is lost.
    CTestClient& Again = LoggedIn( "anna", "password" );
    const CString Lost = Again.Ticket;
    ASSERT_NE( Text( Lost ), Text( Ticket ) );
    Again._Session.Disconnect();
    EXPECT_TRUE( Pump( [ & ] { return App().GetUserCount() == 0; } ) );
    _fNow += App().GetSettings().fTicketGraceSeconds + 1.0;
    CTestClient& After = Connect();
    After.TicketLogin( Lobby.Name, Lost );
    EXPECT_EQ( Answer( After ), TLines{ WRONG } );

    // A server that stops and starts again still knows the tickets of whom
    // it logged out: a game logs in again after the restart.
    const CString Kept = LoggedIn( "anna", "password" ).Ticket;
    _Clients.clear();
    RestartServer();
    CTestClient& Back = Connect();
    Back.TicketLogin( CString( "anna" ), Kept );
    EXPECT_EQ( Answer( Back ), TLines{ OK } );
}

TEST_P( LobbyServer, ChannelPasswordsAreGuessedAtASlowingPaceAcrossLogins )
{
    Account( "anna", "password" );
    CTestClient& Anna = LoggedIn( "anna", "password" );
    auto Try = [ & ]( CTestClient& Client, const char* pPassword ) {
        Client.Take();
        Client.Post( new CJoinChannel( CString( "Secret" ), Client.nUserId, CString( pPassword ), Client.Name,
                                       Client.ChannelHandler() ) );
        EXPECT_TRUE( Pump( [ & ] { return !Client.Lines.empty(); } ) );
        Settle( 0.05 );
        return Client.Take();
    };
    EXPECT_EQ( Try( Anna, "guess" ), TLines{ "notice Bad password, very bad." } );
    // Logging in again with the ticket does not start the count afresh.
    CTestClient& Game = Connect();
    Game.TicketLogin( Anna.Name, Anna.Ticket );
    EXPECT_TRUE( Pump( [ & ] { return Game.Has( "login 1 type 0 id" ); } ) );
    EXPECT_EQ( Try( Game, "sesame" ), TLines{ "notice Too many wrong passwords; try again in a moment." } );
    _fNow += 1.0;
    EXPECT_EQ( Try( Game, "sesame" ), ( TLines{ "anna joined Secret", "members Secret: anna" } ) );
}

TEST_P( LobbyServer, AConnectionPastTheLimitIsToldTheLobbyIsFull )
{
    App().GetSettings().nMaxConnections = 2;
    CTestClient& First = Connect();
    CTestClient& Second = Connect();
    CTestClient& Third = Connect();
    EXPECT_TRUE( Pump( [ & ] { return Third.Has( "login ended " + std::to_string( NOTCONNECTED_LOBBY_FULL ) ); } ) );
    EXPECT_TRUE( Pump( [ & ] { return Third.IsLost(); } ) );
    Settle();
    EXPECT_FALSE( First.IsLost() );
    EXPECT_FALSE( Second.IsLost() );
}

TEST_P( LobbyServer, AGameUpdateLongerThanAPacketArrivesInPiecesUpToALimit )
{
    Account( "anna", "password" );
    CTestClient& Anna = LoggedIn( "anna", "password" );
    Anna.Post( new CAnnounce( CHostedGameRecord( 1, 0, 1632, CString( "Long" ), CString( "anna" ), false, CString(),
                                                 CDateTime() ),
                              Anna.Name, true ) );
    ASSERT_TRUE( Pump( [ & ] { return Anna.Has( "announced Long" ); } ) );
    const int nIdentity = Anna.Announced.at( 0 )->GetIdentity();
    Anna.Post( new CLaunch( nIdentity, new CBlob(), Anna.Name ) );
    ASSERT_TRUE( Pump( [ & ] { return Anna.Has( "launched" ); } ) );
    auto Stored = [ & ] {
        return _pTest->Get().Query( "SELECT games FROM palandry_stored_games WHERE id = $1", { nIdentity } ).GetField( 0, 0 );
    };
    auto Game = [ & ]( int nBytes, char cFill ) {
        auto* pData = new CBlob();
        const std::string Bytes( size_t( nBytes ), cFill );
        pData->Append( Bytes.data(), nBytes );
        return pData;
    };
    // Three packets' worth: joined and stored whole.
    std::unique_ptr<CBlob> pLong( Game( 3 * MAX_COMMAND_PACKET_SIZE, 'a' ) );
    Anna.Post( new CUpdateGame( nIdentity, new CBlob( *pLong ), Anna.Name ) );
    ASSERT_TRUE( Pump( [ & ] { return Stored() == pLong->ToBase64(); }, 20.0 ) ) << Stored().GetLength();
    // Past the limit: dropped, the stored copy stays, and what follows on
    // the connection is served.
    Anna.Post( new CUpdateGame( nIdentity, Game( MAX_LOBBY_PIECED_COMMAND_SIZE + 1, 'b' ), Anna.Name ) );
    Anna.Post( new CRequest( REQUEST_CHANNELLIST, Anna.Name ) );
    ASSERT_TRUE( Pump( [ & ] { return Anna.Has( "channels Main Secret" ); }, 30.0 ) );
    EXPECT_TRUE( Stored() == pLong->ToBase64() );
}

TEST_P( LobbyServer, RequestsOfAConnectionThatWentDoNotRun )
{
    Account( "anna", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    App().GetSettings().nRequestsPerStep = 1;
    for ( int i = 0; i < 500; ++i )
        Anna.Post( new CRequest( REQUEST_CHANNELLIST, Anna.Name ) );
    Anna._Session.Update();
    ASSERT_TRUE( Pump( [ & ] { return App().GetWaitingRequestCount() > 50; } ) );
    _Clients.clear();
    ASSERT_TRUE( Pump( [ & ] { return !App().FindUser( CString( "anna" ) ); } ) );
    const long nExecuted = App().GetExecutedCount();
    EXPECT_EQ( App().GetWaitingRequestCount(), 0 );
    Settle( 0.3 );
    EXPECT_EQ( App().GetExecutedCount(), nExecuted );
}

// A listener with room for a crowd.
class LobbyServerCrowd : public LobbyServer
{
protected:
    void SetUp() override
    {
        _nMaxPeers = 160;
        LobbyServer::SetUp();
        App().GetSettings().nMaxConnectionsPerAddress = 200;
    }
};

TEST_P( LobbyServerCrowd, EveryLoginOfACrowdLostInOneUpdateEnds )
{
    const int nCrowd = 100;
    for ( int i = 0; i < nCrowd; ++i )
    {
        const std::string Name = "user" + std::to_string( i );
        Account( Name.c_str(), "pw" );
        LoggedIn( Name.c_str(), "pw" );
    }
    ASSERT_EQ( App().GetUserCount(), nCrowd );
    // They all go while the server is not looking; it hears of them in one
    // update.
    _Clients.clear();
    std::this_thread::sleep_for( std::chrono::milliseconds( 300 ) );
    EXPECT_TRUE( Pump( [ & ] { return App().GetUserCount() == 0; } ) ) << App().GetUserCount() << " still logged in";
    EXPECT_TRUE( Pump( [ & ] { return !App().GetStore().FindUser( CString( "user99" ), false ).IsLoggedIn(); } ) );
}

INSTANTIATE_TEST_SUITE_P( Engines, LobbyServerCrowd, ::testing::ValuesIn( ENGINES ),
                          []( const ::testing::TestParamInfo<CEngine>& Info ) { return Info.param.pName; } );

TEST_P( LobbyServer, AClientThatLeavesItsRepliesUnreadIsDroppedBeforeThemPileUp )
{
    // A ladder long enough that each answer is tens of kilobytes.
    {
        CDatabaseTransaction Transaction( _pTest->Get() );
        for ( int i = 0; i < 400; ++i )
        {
            const int nId = App().GetStore().AddAccount( CString( ( "player" + std::to_string( i ) ).c_str() ), "hash",
                                                         CString( USER_TYPE_NORMAL ) );
            _pTest->Get().Query( "INSERT INTO palandry_ladder (\"user\", score) VALUES ($1, $2)", { nId, 1000 + i } );
        }
        Transaction.Commit();
    }
    Account( "anna", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    App().GetSettings().nMaxQueuedReplyBytes = 64 * 1024;
    const int nAsked = 40;
    for ( int i = 0; i < nAsked; ++i )
        Anna.Post( new CRequest( REQUEST_LADDER, Anna.Name ) );
    Anna._Session.Update();
    // Anna reads nothing while the server answers.
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds( 60 );
    while ( App().GetExecutedCount() < nAsked + 1 && std::chrono::steady_clock::now() < End )
    {
        App().Step();
        std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
    }
    ASSERT_GE( App().GetExecutedCount(), nAsked );
    // Once she reads again she learns that she was dropped, with few of
    // the answers she asked for.
    EXPECT_TRUE( Pump( [ & ] { return Anna.IsLost() && !App().FindUser( CString( "anna" ) ); }, 60.0 ) );
    const long nAnswers = std::count_if( Anna.Lines.begin(), Anna.Lines.end(),
                                         []( const std::string& Line ) { return Line.rfind( "ladder users", 0 ) == 0; } );
    EXPECT_LT( nAnswers, nAsked / 2 );
}

TEST_P( LobbyServer, OnlyALoggedInConnectionSendsALongCommandAndOnlyUpToALimit )
{
    auto* pServer = dynamic_cast<CMetaServer*>( _pSession->GetServer() );
    ASSERT_TRUE( pServer );
    size_t nMostHeld = 0;
    auto Held = [ & ] {
        nMostHeld = std::max( nMostHeld, pServer->GetHeldPieceBytes() );
        return false;
    };
    auto Long = [ & ]( int nBytes ) {
        auto* pData = new CBlob();
        const std::string Bytes( size_t( nBytes ), 'a' );
        pData->Append( Bytes.data(), nBytes );
        return pData;
    };
    // A connection that never logged in: none of its pieces is kept.
    CTestClient& Stranger = Connect();
    Stranger.Post( new CUpdateGame( 1, Long( 1024 * 1024 ), CString( "nobody" ) ) );
    Pump( Held, 1.5 );
    EXPECT_EQ( nMostHeld, 0u );

    // A logged-in one: the pieces of a command past the limit are not kept
    // beyond it.
    Account( "anna", "password" );
    CTestClient& Anna = LoggedIn( "anna", "password" );
    Anna.Post( new CUpdateGame( 1, Long( MAX_LOBBY_PIECED_COMMAND_SIZE + 2 * 1024 * 1024 ), Anna.Name ) );
    Anna.Post( new CRequest( REQUEST_CHANNELLIST, Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Held() || Anna.Has( "channels Main Secret" ); }, 60.0 ) );
    EXPECT_GT( nMostHeld, 0u );
    EXPECT_LE( nMostHeld, size_t( MAX_LOBBY_PIECED_COMMAND_SIZE ) );
}

TEST_P( LobbyServer, ATicketEndsAtItsTimeAtABanAndWhereverItWasEnded )
{
    Account( "anna", "password" );
    Account( "root", "password", USER_TYPE_ADMIN );
    const std::string OK = "login 1 type 0 id", WRONG = "login 2 type 0 no id";
    auto TicketLogin = [ & ]( const CString& Ticket ) {
        CTestClient& Game = Connect();
        Game.TicketLogin( CString( "anna" ), Ticket );
        EXPECT_TRUE( Pump( [ & ] { return !Game.Lines.empty(); } ) );
        Settle( 0.05 );
        const std::string Answer = Game.Lines.empty() ? "" : Game.Lines.front();
        Game._Session.Disconnect();
        Pump( [ & ] { return !App().FindUser( CString( "anna" ) ); } );
        return Answer;
    };
    auto Stored = [ & ] { return App().GetStore().GetTicket( CString( "anna" ) ).has_value(); };

    // Ended by another server of the database (its row deleted there): no
    // longer good here, though this server issued it.
    CString Ticket = LoggedIn( "anna", "password" ).Ticket;
    ASSERT_TRUE( Pump( [ & ] { return App().GetStore().GetTicket( CString( "anna" ) ).has_value(); } ) );
    Settle( 0.05 );
    App().GetStore().DeleteTicket( CString( "anna" ) );
    EXPECT_EQ( TicketLogin( Ticket ), WRONG ) << "ended elsewhere";
    _Clients.clear();
    Settle();

    // A logout's end is in the database by the time the logout ran.
    CTestClient& Lobby = LoggedIn( "anna", "password" );
    // The ticket is written by the database's own thread after the login.
    ASSERT_TRUE( Pump( Stored ) );
    Lobby.Post( new CLogout( Lobby.Name ) );
    ASSERT_TRUE( Pump( [ & ] { return !App().FindUser( CString( "anna" ) ); } ) );
    EXPECT_FALSE( Stored() ) << "a logout's end waited";
    _Clients.clear();
    Settle();

    // A ban ends it though its user is not logged in, and lifting the ban
    // does not bring it back.
    Ticket = LoggedIn( "anna", "password" ).Ticket;
    _Clients.clear();
    ASSERT_TRUE( Pump( [ & ] { return !App().FindUser( CString( "anna" ) ); } ) );
    CTestClient& Root = LoggedIn( "root", "password" );
    Root.Post( new CBanUser( CString( "anna" ), true, Root.Name ) );
    ASSERT_TRUE( Pump( [ & ] { return Root.Has( "admin found anna status 1 rank -1" ); } ) );
    Root.Post( new CBanUser( CString( "anna" ), false, Root.Name ) );
    ASSERT_TRUE( Pump( [ & ] { return Root.Has( "admin found anna status 0 rank -1" ); } ) );
    EXPECT_EQ( TicketLogin( Ticket ), WRONG ) << "after a ban";
    _Clients.clear();
    Settle();

    // Its grace after a lost connection ends while nobody is connected.
    Ticket = LoggedIn( "anna", "password" ).Ticket;
    _Clients.clear();
    ASSERT_TRUE( Pump( [ & ] { return !App().FindUser( CString( "anna" ) ); } ) );
    _fNow += App().GetSettings().fTicketGraceSeconds + 11.0;
    EXPECT_TRUE( Pump( [ & ] { return !Stored(); } ) ) << "a grace that ended with nobody connected";

    // And however it is used, it expires after its lifetime, also for the
    // next start of the server.
    Ticket = LoggedIn( "anna", "password" ).Ticket;
    _Clients.clear();
    RestartServer();
    // (The clock the first server saw ran ahead of the real one by the
    // minute this test moved it.)
    _fNow += App().GetSettings().fTicketLifetimeSeconds + 120.0;
    EXPECT_EQ( TicketLogin( Ticket ), WRONG ) << "past its lifetime";
}

// A ticket's grace after a lost connection ends at its time, checked as the
// ticket is used: the sweep of ended graces runs only every ten seconds,
// and the database's copy of the grace may be late or lost (here it is
// lost, as a write that failed leaves it: the copy gives the ticket its
// full life).
TEST_P( LobbyServer, ATicketsGraceAfterALostConnectionEndsAtItsTimeWhateverTheDatabaseSays )
{
    Account( "anna", "password" );
    App().GetSettings().fTicketGraceSeconds = 2.0;
    // The sweep has just run.
    _fNow += 11.0;
    Settle();
    CTestClient& Lost = LoggedIn( "anna", "password" );
    const CString Ticket = Lost.Ticket;
    Lost._Session.Disconnect();
    ASSERT_TRUE( Pump( [ & ] { return App().GetUserCount() == 0; } ) );
    App().GetWriter().Flush();
    const std::string Stored =
        Text( _pTest->Get().Query( "SELECT ticket FROM lobby_tickets WHERE username = 'anna'" ).GetField( 0, 0 ) );
    ASSERT_NE( Stored.find( ' ' ), std::string::npos ) << Stored;
    const std::string FullLife =
        Stored.substr( 0, Stored.find( ' ' ) ) + " " + std::to_string( std::time( nullptr ) + 30 * 24 * 3600 );
    _pTest->Get().Query( "UPDATE lobby_tickets SET ticket = $1 WHERE username = 'anna'", { CString( FullLife.c_str() ) } );
    _fNow += 3.0;
    CTestClient& After = Connect();
    After.TicketLogin( CString( "anna" ), Ticket );
    EXPECT_TRUE( Pump( [ & ] { return !After.Lines.empty(); } ) );
    Settle( 0.05 );
    EXPECT_EQ( After.Take(), TLines{ "login 2 type 0 no id" } );
}

TEST_P( LobbyServer, WrongTicketsSlowAConnectionAsWrongPasswordsDo )
{
    Account( "anna", "password" );
    const CString Ticket = LoggedIn( "anna", "password" ).Ticket;
    CTestClient& Flood = Connect();
    CSession::TConnection F{};
    ASSERT_TRUE( _pSession->GetPeerAddress( Flood._Session.GetClientId(), F ) );
    TAnswers Answers;
    for ( int i = 0; i <= App().GetSettings().nFreeLoginFailures + 3; ++i )
        App().CheckTicketLogin( CString( ( "name" + std::to_string( i ) ).c_str() ), CString( "0123456789abcdef" ),
                                F._nAddress, F._nPort, Flood._Session.GetClientId(), Answers.For( "F" ) );
    // The right ticket comes too soon after them.
    App().CheckTicketLogin( CString( "anna" ), Ticket, F._nAddress, F._nPort, Flood._Session.GetClientId(),
                            Answers.For( "F" ) );
    EXPECT_EQ( Answers.List.back(), "F " + std::to_string( LOGIN_ERROR ) );
    EXPECT_EQ( std::count( Answers.List.begin(), Answers.List.end(), "F " + std::to_string( LOGIN_BAD_PASSWORD ) ),
               App().GetSettings().nFreeLoginFailures + 1 );
}

TEST_P( LobbyServer, AnUnknownNameIsCheckedAtTheStrengthOfTheAccountsNotOfTheServer )
{
    // Accounts made at the interactive strength; the server hashes new
    // passwords at the least one.
    App().GetStore().AddAccount( CString( "anna" ), HashPassword( CString( "pw" ), CPasswordStrength::Interactive() ),
                                 CString( USER_TYPE_NORMAL ) );
    RestartServer();
    const std::optional<CPasswordStrength> Decoy = StrengthOf( App().GetDecoyHash() );
    ASSERT_TRUE( Decoy );
    EXPECT_EQ( Decoy->nOperations, CPasswordStrength::Interactive().nOperations );
    EXPECT_EQ( Decoy->nMemoryBytes, CPasswordStrength::Interactive().nMemoryBytes );
}

TEST_P( LobbyServer, AFloodOfAnnouncementsLeavesOneGameOfItsAccount )
{
    Account( "anna", "password" );
    CTestClient& Anna = LoggedIn( "anna", "password" );
    for ( int i = 0; i < 60; ++i )
        Anna.Post( new CAnnounce( CHostedGameRecord( 1, 0, 1632, CString( ( "Game" + std::to_string( i ) ).c_str() ),
                                                     CString( "anna" ), false, CString(), CDateTime() ),
                                  Anna.Name, true ) );
    ASSERT_TRUE( Pump( [ & ] { return Anna.Has( "announced Game0" ); } ) );
    Settle( 0.5 );
    const long nAnnounced = std::count_if( Anna.Lines.begin(), Anna.Lines.end(),
                                           []( const std::string& Line ) { return Line.rfind( "announced ", 0 ) == 0; } );
    EXPECT_LE( nAnnounced, long( App().GetSettings().fAnnounceBurst ) + 1 );
    const CString Rows =
        _pTest->Get().Query( "SELECT COUNT(*) FROM created_palandry_games WHERE creator = 'anna'" ).GetField( 0, 0 );
    EXPECT_EQ( Text( Rows ), "1" );
    // The game listed is the one the database keeps.
    ASSERT_NE( App().FindGame( CString( "anna" ) ), nullptr );
    const CString Kept = _pTest->Get().Query( "SELECT id FROM created_palandry_games WHERE creator = 'anna'" ).GetField( 0, 0 );
    EXPECT_EQ( Text( Kept ), std::to_string( App().FindGame( CString( "anna" ) )->GetIdentity() ) );
}

TEST_P( LobbyServer, PasswordGuessesAreSlowedByAccountAndByAddressEachOnItsOwn )
{
    Account( "anna", "pw" );
    Account( "bo", "pw" );
    const std::uint32_t A = 0x0A000001u, B = 0x0A000002u;
    auto LogIn = [ & ]( const char* pName, std::uint32_t nAddress, std::uint16_t nPort ) {
        const CString Name( pName );
        return App().AddUser( std::make_unique<CMetaserverUser>( Name, App().GetStore().GetUserId( Name ), nAddress, nPort ) );
    };
    CMetaserverUser* pAnna = LogIn( "anna", A, 1 );
    App().CountPasswordTry( *pAnna, false );
    // The same account from another address waits.
    pAnna = LogIn( "anna", B, 2 );
    EXPECT_FALSE( App().MayTryPassword( *pAnna ) ) << "the account's pause";
    // Another account from the first address waits too.
    CMetaserverUser* pBo = LogIn( "bo", A, 3 );
    EXPECT_FALSE( App().MayTryPassword( *pBo ) ) << "the address's pause";
    _fNow += 1.0;
    EXPECT_TRUE( App().MayTryPassword( *pBo ) );
}

TEST_P( LobbyServer, OneAddressHasSoManyPasswordChecksUnderWayAndNoMore )
{
    const int nPerAddress = App().GetSettings().nMaxPendingLoginsPerAddress;
    const int nPerConnection = App().GetSettings().nMaxPendingLoginsPerConnection;
    std::vector<std::pair<int, CSession::TConnection>> Connections;
    for ( int i = 0; i * nPerConnection <= nPerAddress; ++i )
    {
        CTestClient& Client = Connect();
        CSession::TConnection At{};
        ASSERT_TRUE( _pSession->GetPeerAddress( Client._Session.GetClientId(), At ) );
        Connections.emplace_back( Client._Session.GetClientId(), At );
    }
    TAnswers Answers;
    for ( const auto& [ nId, At ] : Connections )
        for ( int i = 0; i < nPerConnection; ++i )
            App().CheckLogin( CString( "nobody" ), CString( "x" ), At._nAddress, At._nPort, nId, Answers.For( "A" ) );
    // Nothing was checked yet: those past the address's limit were
    // refused at once.
    EXPECT_EQ( App().GetPendingLoginCount(), nPerAddress );
    EXPECT_EQ( Answers.List, TLines( Connections.size() * nPerConnection - nPerAddress, "A " + std::to_string( LOGIN_ERROR ) ) );
    EXPECT_TRUE( Pump( [ & ] { return App().GetPendingLoginCount() == 0; }, 60.0 ) );
}

TEST_P( LobbyServer, TheListenerTakesNoCommandFromAConnectionItDidNotAdmit )
{
    CNetEndpoint Stranger;
    ASSERT_TRUE( Stranger.Open( 1, 0, 0 ) );
    TPeerHandle pPeer = Stranger.Connect( AddressFromText( CString( "127.0.0.1" ) ), _nPort );
    ASSERT_TRUE( pPeer );
    TNetEvent Event;
    bool bConnected = false;
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds( 10 );
    while ( !bConnected && std::chrono::steady_clock::now() < End )
    {
        _pSession->Update();
        while ( Stranger.Service( Event, 0 ) )
            bConnected |= Event._eKind == TNetEvent::CONNECT;
        std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
    }
    ASSERT_TRUE( bConnected );
    // A command without asking for admission first.
    const CBlob Command = WriteCommandToBlob( CRequest( REQUEST_CHANNELLIST, CString( "anna" ) ) );
    ASSERT_TRUE( Stranger.Send( pPeer, CHANNEL_COMMANDS, Command.GetData(), size_t( Command.GetSize() ) ) );
    Stranger.Flush();
    for ( int i = 0; i < 100; ++i )
    {
        _pSession->Update();
        Stranger.Service( Event, 0 );
        std::this_thread::sleep_for( std::chrono::milliseconds( 2 ) );
    }
    EXPECT_FALSE( _pSession->HasIncomingCommands() );
}

TEST_P( LobbyServer, ConnectionsThatNeverFinishTheirHandshakeCountToTheirAddress )
{
    auto* pServer = dynamic_cast<CMetaServer*>( _pSession->GetServer() );
    ASSERT_TRUE( pServer );
    const std::uint32_t nLoopback = AddressFromText( CString( "127.0.0.1" ) );
    // A peer that asks for 40 connections and never answers the server's
    // half of the handshake.
    CNetEndpoint HalfOpen;
    ASSERT_TRUE( HalfOpen.Open( 40, 0, 0 ) );
    for ( int i = 0; i < 40; ++i )
        ASSERT_TRUE( HalfOpen.Connect( nLoopback, _nPort ) );
    HalfOpen.Flush();
    // Within a moment the address holds no more than its limit.
    Settle( 0.5 );
    EXPECT_LE( pServer->CountConnectionsFrom( nLoopback ), App().GetSettings().nMaxConnectionsPerAddress );
    // And they go after the admission time.
    EXPECT_TRUE( Pump( [ & ] { return pServer->CountConnectionsFrom( nLoopback ) == 0; },
                       App().GetSettings().fAdmissionSeconds + 10.0 ) );
}
