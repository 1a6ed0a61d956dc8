// The lobby server on loopback under floods and tricks from its own clients:
// nobody is locked out, nothing counts twice, nobody logs in as a ghost.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "lobbyservertestsupport.h"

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
    TAnswers Answers;
    auto Try = [ & ]( CTestClient& Client, const CSession::TConnection& At, const char* pWho, const char* pPassword ) {
        const size_t nBefore = Answers.List.size();
        App().CheckLogin( CString( "anna" ), CString( pPassword ), At._nAddress, At._nPort, Client._Session.GetClientId(),
                          Answers.For( pWho ) );
        EXPECT_TRUE( Pump( [ & ] { return Answers.List.size() > nBefore; } ) );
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

    // Finished, set running again and finished again: counted once.
    Anna.Post( new CUpdateGameStatus( nIdentity, GAME_STATUS_FINISHED, Anna.Name, CString( "bo" ), {} ) );
    Settle();
    Anna.Post( new CUpdateGameStatus( nIdentity, 1, Anna.Name, CString(), {} ) );
    Anna.Post( new CUpdateGameStatus( nIdentity, GAME_STATUS_FINISHED, Anna.Name, CString( "bo" ), {} ) );
    Settle();
    EXPECT_EQ( App().GetStore().FindUser( CString( "bo" ), true ).GetWin(), 1 );

    // Its creator launches the finished game again and reports another
    // win: the game stays finished and nothing counts again.
    Anna.Take();
    Anna.Post( new CLaunch( nIdentity, new CBlob(), Anna.Name ) );
    Anna.Post( new CUpdateGameStatus( nIdentity, GAME_STATUS_FINISHED, Anna.Name, CString( "bo" ), {} ) );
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
