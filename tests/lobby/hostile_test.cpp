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

    // One name has a cap of its own, whichever connection asks.
    Answers.List.clear();
    App().GetSettings().nMaxPendingLoginsPerName = 1;
    App().CheckLogin( CString( "anna" ), CString( "no" ), A._nAddress, A._nPort, nA, Answers.For( "A" ) );
    App().CheckLogin( CString( "anna" ), CString( "no" ), B._nAddress, B._nPort, nB, Answers.For( "B" ) );
    EXPECT_EQ( Answers.List, TLines{ "B " + std::to_string( LOGIN_ERROR ) } );
    ASSERT_TRUE( Pump( [ & ] { return Answers.List.size() == 2; } ) );
    // An unknown name is checked like a known one, not answered at once.
    App().CheckLogin( CString( "nobody" ), CString( "x" ), A._nAddress, A._nPort, nA, Answers.For( "A" ) );
    EXPECT_EQ( App().GetPendingLoginCount(), 1 );
    ASSERT_TRUE( Pump( [ & ] { return Answers.List.size() == 3; } ) );
    EXPECT_EQ( Answers.List.back(), "A " + std::to_string( LOGIN_BAD_USERNAME ) );

    // A check under way for one connection does not hold up another's: both
    // run at once. The slow hash is the strongest there is, so that a busy
    // machine cannot hold the quick check back for as long.
    App().GetSettings().nMaxPendingLoginsPerName = 4;
    App().GetStore().AddAccount( CString( "slow" ), HashPassword( CString( "pw" ), CPasswordStrength::Moderate() ),
                                 CString( USER_TYPE_NORMAL ) );
    App().CheckLogin( CString( "slow" ), CString( "no" ), A._nAddress, A._nPort, nA, Answers.For( "A" ) );
    App().CheckLogin( CString( "anna" ), CString( "pw" ), B._nAddress, B._nPort, nB, Answers.For( "B" ) );
    EXPECT_EQ( App().GetCheckingCount(), 2 );
    ASSERT_TRUE( Pump( [ & ] { return Answers.List.size() == 5; }, 20.0 ) );
    EXPECT_EQ( Answers.List[ 3 ], "B " + std::to_string( LOGIN_OK ) ) << "B waited behind A's slow check";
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
    // speaks for the user; the lobby connection it had speaks for nobody.
    CTestClient& Game = Connect();
    Game.Post( new CIngameLogin( Anna.Name, Anna.Ticket ) );
    Game.Post( new CMessage( CString( "from the game" ), Anna.nUserId, Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Game.Has( "chat anna> from the game" ); } ) );
    EXPECT_FALSE( Game.Has( "notconnected" ) );
    Anna.Post( new CKeepAlive( Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "notconnected" ); } ) );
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
