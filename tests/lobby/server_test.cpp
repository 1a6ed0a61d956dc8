#include <gtest/gtest.h>

#include "assertionguard.h"

#include <fstream>

#include "lobbyservertestsupport.h"
#include "playedupdate.h"
#include "lobby/gameresults.h"
#include "lobby/lobbylimits.h"
#include "network/order.h"

TEST_P( LobbyServer, LoginResultsAndTheMessageOfTheDay )
{
    Account( "anna", "Secret", USER_TYPE_ADMIN );
    Account( "bo", "pw" );
    App().GetStore().SetBanned( CString( "bo" ), true );
    CTestClient& Client = Connect();
    const struct
    {
        const char* pName;
        const char* pPassword;
        TLines Expected;
    } Cases[] = {
        // An unknown name is answered as a wrong password, and a ban is
        // told only to who knows the password: the answers tell nobody
        // which accounts exist.
        { "nobody", "Secret", { "login 2 type 0 no id" } },
        { "anna", "secret", { "login 2 type 0 no id" } },
        { "bo", "wrong", { "login 2 type 0 no id" } },
        { "bo", "pw", { "login 5 type 0 no id" } },
        { "x\" OR \"1\"=\"1", "Secret", { "login 2 type 0 no id" } },
        // A name is one account whatever the case of its letters.
        { "ANNA", "Secret", { "name anna", "login 1 type 2 id", "motd Welcome" } },
    };
    for ( const auto& Case : Cases )
    {
        Client.Login( Case.pName, Case.pPassword );
        EXPECT_TRUE( Pump( [ & ] { return Client.Lines.size() >= Case.Expected.size(); } ) ) << Case.pName;
        Settle( 0.05 );
        EXPECT_EQ( Client.Take(), Case.Expected ) << Case.pName;
    }
    EXPECT_TRUE( Pump( [ & ] { return App().GetStore().FindUser( CString( "anna" ), false ).IsLoggedIn(); } ) );
    EXPECT_EQ( App().GetUserCount(), 1 );
    ASSERT_TRUE( App().FindUser( CString( "anna" ) ) );

    // The same name from a second connection moves the user there; the
    // first is told why and closed.
    CTestClient& Second = Connect();
    Second.Login( "anna", "Secret" );
    EXPECT_TRUE( Pump( [ & ] { return Second.Has( "motd Welcome" ); } ) );
    EXPECT_EQ( App().GetUserCount(), 1 );
    Client.Post( new CRequest( REQUEST_CHANNELLIST, Client.Name ) );
    Second.Post( new CRequest( REQUEST_CHANNELLIST, Second.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Second.Has( "channels Main Secret" ); } ) );
    Settle();
    EXPECT_FALSE( Client.Has( "channels Main Secret" ) ) << "the old connection speaks for nobody";
    EXPECT_TRUE( Client.Has( "login ended " + std::to_string( NOTCONNECTED_ELSEWHERE ) ) );
    EXPECT_TRUE( Pump( [ & ] { return Client.IsLost(); } ) );
}

TEST_P( LobbyServer, KeepalivesHoldALoginThatIdlenessEnds )
{
    Account( "anna", "pw" );
    Account( "bo", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    for ( int nPass = 0; nPass < 35; ++nPass )
    {
        _fNow += 1.5;
        if ( nPass % 5 == 0 )
            Anna.Post( new CKeepAlive( Anna.Name ) );
        Settle( 0.01 );
    }
    Settle();
    EXPECT_TRUE( App().FindUser( CString( "anna" ) ) );
    EXPECT_FALSE( App().FindUser( CString( "bo" ) ) ) << "35 passes of a second each";
    EXPECT_FALSE( App().GetStore().FindUser( CString( "bo" ), false ).IsLoggedIn() );

    // A keepalive in another user's name is dropped and does not count.
    App().FindUser( CString( "anna" ) )->SetIdleTime( 25 );
    Anna.Post( new CKeepAlive( CString( "bo" ) ) );
    Settle();
    EXPECT_TRUE( Anna.Take().empty() );
    EXPECT_EQ( App().FindUser( CString( "anna" ) )->GetIdleTime(), 25 );
    // The connection of a user logged out for idling learns that it is.
    Bo.Post( new CKeepAlive( Bo.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Bo.Has( "notconnected" ); } ) );
    EXPECT_FALSE( App().FindUser( CString( "bo" ) ) );
}

TEST_P( LobbyServer, ChatInChannelsWithJoinAndPasswords )
{
    Account( "anna", "pw" );
    Account( "bo", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    Anna.Post( new CJoinChannel( CString( "Main" ), Anna.nUserId, CString(), Anna.Name, Anna.ChannelHandler() ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "members Main: anna" ); } ) );
    Bo.Post( new CJoinChannel( CString( "Main" ), Bo.nUserId, CString(), Bo.Name, Bo.ChannelHandler() ) );
    EXPECT_TRUE( Pump( [ & ] { return Bo.Has( "members Main: anna bo" ); } ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "bo joined Main" ); } ) );
    Anna.Take();
    Bo.Take();

    Anna.Post( new CMessage( CString( "  hello  " ), Anna.nUserId, Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "chat anna> hello" ) && Bo.Has( "chat anna> hello" ); } ) );
    // A line under another user's id is not taken.
    Bo.Post( new CMessage( CString( "forged" ), Anna.nUserId, Bo.Name ) );
    Settle();
    EXPECT_FALSE( Anna.Has( "chat anna> forged" ) );
    EXPECT_FALSE( Anna.Has( "chat bo> forged" ) );

    // "/join" opens a channel of the users.
    Bo.Post( new CMessage( CString( "/join corner" ), Bo.nUserId, Bo.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "bo left Main" ) && Bo.Has( "bo joined corner" ); } ) );

    // A wrong channel password shows nothing of the channel.
    Anna.Take();
    Anna.Post( new CJoinChannel( CString( "Secret" ), Anna.nUserId, CString( "open" ), Anna.Name, Anna.ChannelHandler() ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "notice Bad password, very bad." ); } ) );
    Settle();
    EXPECT_EQ( Anna.Take(), ( TLines{ "notice Bad password, very bad." } ) );
    // The next try waits out the slow-down of the wrong one.
    _fNow += 1.0;
    Anna.Post( new CJoinChannel( CString( "Secret" ), Anna.nUserId, CString( "sesame" ), Anna.Name, Anna.ChannelHandler() ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "members Secret: anna" ); } ) );
    // Joining as somebody else is refused.
    Bo.Post( new CJoinChannel( CString( "Main" ), Anna.nUserId, CString(), Bo.Name, Bo.ChannelHandler() ) );
    Settle();
    EXPECT_EQ( App().FindUser( CString( "anna" ) )->GetChannel(), App().FindChannel( CString( "Secret" ) ) );
}

TEST_P( LobbyServer, GamesFromAnnouncementToTheLadder )
{
    Account( "anna", "pw" );
    Account( "bo", "pw" );
    Account( "cy", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    CTestClient& Cy = LoggedIn( "cy", "pw" );

    CHostedGameRecord Game( 1, 0x7F000001u, 1632, CString( "Spring war" ), CString( "anna" ), true,
                            CString( "letmein" ), CDateTime() );
    Anna.Post( new CAnnounce( Game, Anna.Name, true ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "announced Spring war" ); } ) );
    const int nIdentity = Anna.Announced.at( 0 )->GetIdentity();
    EXPECT_GT( nIdentity, 0 );
    // A game under somebody else's name is refused.
    CHostedGameRecord Forged( 1, 0, 1632, CString( "forged" ), CString( "anna" ), true, CString(), CDateTime() );
    Bo.Post( new CAnnounce( Forged, Bo.Name, true ) );

    Bo.Post( new CJoinGame( CString( "anna" ), Bo.Name, true, CString( "letmein" ) ) );
    Cy.Post( new CJoinGame( CString( "anna" ), Cy.Name, true, CString( "letmein" ) ) );
    EXPECT_TRUE( Pump( [ & ] { return Bo.Has( "joined anna" ) && Cy.Has( "joined anna" ); } ) );
    // The server keeps the password's hash only.
    const std::string Stored =
        Text( _pTest->Get().Query( "SELECT password FROM created_palandry_games WHERE id = $1", { nIdentity } ).GetField( 0, 0 ) );
    EXPECT_EQ( Stored.rfind( "$argon2id$", 0 ), 0u ) << Stored;
    EXPECT_TRUE( VerifyPassword( Stored, CString( "letmein" ) ) );
    Cy.Post( new CRequest( REQUEST_GAMELIST, Cy.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Cy.Has( "open games Spring war*" ); } ) ) << "one game, with a password";
    ASSERT_EQ( Cy.Games.size(), 1u );
    EXPECT_TRUE( Cy.Games[ 0 ].GetPassword().IsEmpty() ) << "the password stays on the server";
    EXPECT_EQ( Cy.Games[ 0 ].GetUsers().size(), 3u );

    // Only the creator launches; a second launch counts nothing again.
    Bo.Post( new CLaunch( nIdentity, new CBlob(), Bo.Name ) );
    Settle();
    EXPECT_FALSE( Bo.Has( "launched" ) );
    auto* pData = new CBlob();
    pData->Append( "saved game", 10 );
    Anna.Post( new CLaunch( nIdentity, pData, Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "launched" ); } ) );
    Anna.Post( new CLaunch( nIdentity, new CBlob(), Anna.Name ) );
    Settle();
    // A phase is played: the host sends the game.
    Anna.Post( PlayedUpdate( nIdentity, Anna.Name, 19053, "Italy", { "France", "Russia" } ) );
    Settle();

    // Each player's machine reports Cy's win for its own account; the
    // result counts once for each.
    for ( int nReport = 0; nReport < 2; ++nReport )
        for ( auto [ pPlayer, pNation ] : { std::pair{ &Anna, "France" }, { &Bo, "Russia" }, { &Cy, "Italy" } } )
            pPlayer->Post( new CGameResult( nIdentity, 19053, CString( "Italy" ), {}, { CString( pNation ) },
                                            pPlayer->Name ) );
    Settle();
    Cy.Post( new CRequest( REQUEST_LADDER, Cy.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Cy.Has( "ladder users anna bo cy" ); } ) );
    ASSERT_EQ( Cy.Users.size(), 3u );
    for ( const CUserRecord& User : Cy.Users )
    {
        EXPECT_EQ( User.GetStarted(), 1 ) << Text( User.GetName() );
        EXPECT_EQ( User.GetFinished(), 1 ) << Text( User.GetName() );
        EXPECT_EQ( User.GetWin(), User.GetName() == CString( "cy" ) ? 1 : 0 ) << Text( User.GetName() );
        EXPECT_EQ( User.GetScore(), 1000 );
    }
    EXPECT_EQ( App().GetResultCount(), 0 ) << "the rating work ran in the idle step";
    Cy.Post( new CFindUser( CString( "  cy\t" ), Cy.Name, USERLIST_LADDER ) );
    EXPECT_TRUE( Pump( [ & ] { return Cy.Has( "ladder found cy status 0 rank 1" ); } ) );

    // A finished game stays finished.
    Anna.Post( new CUpdateGameStatus( nIdentity, 3, Anna.Name, CString(), {} ) );
    Anna.Post( new CRequest( REQUEST_OWNGAMES, Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "mine games" ); } ) );
    EXPECT_TRUE( Anna.Games.empty() );

    // The creator's own saved games, and the games of the games one plays
    // in.
    CHostedGameRecord Autumn( 1, 0x7F000001u, 1632, CString( "Autumn war" ), CString( "anna" ), true,
                              CString( "letmein" ), CDateTime() );
    Anna.Post( new CAnnounce( Autumn, Anna.Name, true ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "announced Autumn war" ); } ) );
    const int nAutumn = Anna.Announced.at( 1 )->GetIdentity();
    Bo.Post( new CJoinGame( CString( "anna" ), Bo.Name, true, CString() ) );
    auto* pAutumnData = new CBlob();
    pAutumnData->Append( "autumn state", 12 );
    Anna.Post( new CLaunch( nAutumn, pAutumnData, Anna.Name ) );
    Anna.Post( new CUpdateGameStatus( nAutumn, 3, Anna.Name, CString(), {} ) );
    Anna.Post( new CRequest( REQUEST_OWNGAMES, Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "mine games Autumn war*" ); } ) );
    ASSERT_EQ( Anna.Games.size(), 1u );
    // The list carries no game's data; one game asked for by its number
    // comes with its own, and only to its creator.
    EXPECT_FALSE( Anna.Games[ 0 ].GetGame() );
    Bo.Post( new CRequest( REQUEST_SAVEDGAME, Bo.Name, 0, nAutumn ) );
    EXPECT_TRUE( Pump( [ & ] { return Bo.Has( "saved none" ); } ) );
    Anna.Post( new CRequest( REQUEST_SAVEDGAME, Anna.Name, 0, nAutumn ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "saved Autumn war 12" ); } ) );
    EXPECT_EQ( Anna.Saved.GetIdentity(), nAutumn );
    Bo.Post( new CRequest( REQUEST_USERGAMES, Bo.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Bo.Has( "mine games Autumn war*" ); } ) );
}

// A reply is written only for a connection that is there to take it: one
// whose connection has gone costs nothing.
TEST_P( LobbyServer, NoReplyIsWrittenForAConnectionThatHasGone )
{
    Account( "anna", "pw" );
    LoggedIn( "anna", "pw" );
    static int s_nWrites;
    s_nWrites = 0;
    struct TCounted : CNotConnected
    {
        using CNotConnected::CNotConnected;
        void Write( CWriter& Writer ) const override
        {
            ++s_nWrites;
            CNotConnected::Write( Writer );
        }
    };
    ASSERT_EQ( _pSession->GetPeerList().size(), 1u );
    CClientAddress Anna;
    ASSERT_TRUE( _pSession->GetServer()->GetClientRecord( _pSession->GetPeerList().front(), Anna ) );
    PostLobbyReply( _pSession->GetName(), new TCounted( 0, 0 ), Anna._nAddress, std::uint16_t( Anna._nPort + 1 ) );
    EXPECT_EQ( s_nWrites, 0 );
    PostLobbyReply( _pSession->GetName(), new TCounted( 0, 0 ), Anna._nAddress, Anna._nPort );
    EXPECT_EQ( s_nWrites, 1 );
}

TEST_P( LobbyServer, OnlyAdministratorsBanAndListUsers )
{
    Account( "anna", "pw", USER_TYPE_ADMIN );
    Account( "bo", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );

    Bo.Post( new CBanUser( CString( "anna" ), true, Bo.Name ) );
    Bo.Post( new CRequest( REQUEST_ALLUSERS, Bo.Name ) );
    Bo.Post( new CFindUser( CString( "anna" ), Bo.Name, USERLIST_ALL ) );
    Settle();
    EXPECT_TRUE( Bo.Take().empty() );
    EXPECT_FALSE( App().GetStore().FindLogin( CString( "anna" ) )->bBanned );

    Anna.Post( new CRequest( REQUEST_ALLUSERS, Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "admin users anna bo" ); } ) );
    Anna.Post( new CBanUser( CString( "bo" ), true, Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "admin found bo status 1 rank -1" ); } ) );
    EXPECT_FALSE( App().FindUser( CString( "bo" ) ) ) << "a banned user is logged out";
    // Bo is told why and closed.
    EXPECT_TRUE( Pump( [ & ] { return Bo.Has( "login ended " + std::to_string( NOTCONNECTED_BANNED ) ); } ) );
    EXPECT_TRUE( Pump( [ & ] { return Bo.IsLost(); } ) );
    CTestClient& BoAgain = Connect();
    BoAgain.Login( "bo", "pw" );
    EXPECT_TRUE( Pump( [ & ] { return BoAgain.Has( "login 5 type 0 no id" ); } ) );
    Anna.Post( new CBanUser( CString( "bo" ), false, Anna.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "admin found bo status 0 rank -1" ); } ) );
    Anna.Post( new CBanUser( CString( "nobody" ), true, Anna.Name ) );
    Anna.Take();
    Settle();
    EXPECT_TRUE( Anna.Take().empty() );
}

TEST_P( LobbyServer, ClientsCannotRunWhatIsNotARequest )
{
    Account( "anna", "pw" );
    Account( "bo", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    const int nUsers = App().GetUserCount();
    // Replies sent to the server are not executed there; nor is another
    // user's logout, nor a request in another user's name.
    Bo.Post( new CMotd( CString( "fake" ), 0, 0 ) );
    Bo.Post( new CGameLaunched( 0, 0 ) );
    Bo.Post( new CLogout( Anna.Name ) );
    {
        // A chat message for no buffer: the sending side asserts when it makes
        // and writes it; the server must add nothing of its own.
        CExpectAssertions Expected;
        Bo.Post( new CChatMessage( new CStandardChatMessage( CString( "x" ), CString( "y" ) ), nullptr, Bo._SessionName ) );
        Settle();
        EXPECT_EQ( Expected.GetExpressions(), ( std::vector<std::string>{ "pObject", "result" } ) );
    }
    EXPECT_EQ( App().GetUserCount(), nUsers );
    EXPECT_TRUE( App().FindUser( CString( "anna" ) ) );
    Bo.Post( new CLogout( Bo.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return !App().FindUser( CString( "bo" ) ); } ) );
    (void)Anna;
}

TEST_P( LobbyServer, TheLadderIsServedPageByPage )
{
    // 250 rated players, best first: player0 leads.
    const int nPlayers = 250;
    {
        CDatabaseTransaction Transaction( _pTest->Get() );
        for ( int i = 0; i < nPlayers; ++i )
        {
            const int nId = App().GetStore().AddAccount( CString( ( "player" + std::to_string( i ) ).c_str() ), "hash",
                                                         CString( USER_TYPE_NORMAL ) );
            _pTest->Get().Query( "INSERT INTO palandry_ladder (\"user\", score) VALUES ($1, $2)",
                                 { nId, 100000 - i } );
        }
        Transaction.Commit();
    }
    Account( "anna", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    // A request without a page is the first page; pages past the end are
    // empty; each tells the ladder's length.
    const struct
    {
        int nPage;
        int nFirst;
        int nRows;
    } Pages[] = { { 0, 0, LOBBY_LADDER_PAGE_ROWS }, { 1, 100, 100 }, { 2, 200, 50 }, { 7, 0, 0 } };
    for ( const auto& Page : Pages )
    {
        Anna.Take();
        Anna.Post( Page.nPage == 0 ? new CRequest( REQUEST_LADDER, Anna.Name )
                                   : new CRequest( REQUEST_LADDER, Anna.Name, Page.nPage ) );
        ASSERT_TRUE( Pump( [ & ] { return Anna.Has( "ladder page " + std::to_string( Page.nPage ) + " of 250" ); } ) )
            << Page.nPage;
        ASSERT_EQ( int( Anna.Users.size() ), Page.nRows ) << Page.nPage;
        for ( int i = 0; i < Page.nRows; ++i )
        {
            EXPECT_EQ( Text( Anna.Users[ size_t( i ) ].GetName() ), "player" + std::to_string( Page.nFirst + i ) );
            EXPECT_EQ( Anna.Users[ size_t( i ) ].GetRank(), Page.nFirst + i + 1 );
        }
    }
    // A page stays small however long the ladder grows.
    CAllUserList Reply( 0, 0, std::vector<CUserRecord>( App().GetLadder().begin(), App().GetLadder().begin() + 100 ),
                        USERLIST_LADDER, 0, nPlayers );
    EXPECT_LT( WriteCommandToBlob( Reply ).GetSize(), 32 * 1024 );
}

// A host that leaves the lobby with its game's set-up open closes the
// set-up, and the log says so; a set-up closed before says it once.
TEST_P( LobbyServer, AHostThatLeavesTheLobbyClosesItsSetUpAndTheLogSaysSo )
{
    CLogLines Log;
    Account( "anna", "pw" );
    Account( "bo", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    Anna.Post( new CAnnounce( CHostedGameRecord( 1, 0x7F000001u, 1632, CString( "Idle war" ), CString( "anna" ), true,
                                                 CString(), CDateTime() ),
                              Anna.Name, true ) );
    EXPECT_TRUE( Pump( [ & ] { return Anna.Has( "announced Idle war" ); } ) );
    Bo.Post( new CAnnounce( CHostedGameRecord( 1, 0x7F000001u, 1633, CString( "Closed war" ), CString( "bo" ), true,
                                               CString(), CDateTime() ),
                            Bo.Name, true ) );
    EXPECT_TRUE( Pump( [ & ] { return Bo.Has( "announced Closed war" ); } ) );
    Bo.Post( new CRemoveGame( CString( "bo" ), Bo.Name ) );
    EXPECT_TRUE( Pump( [ & ] { return Log.Has( "closed the set-up of its game \"Closed war\"" ); } ) );
    for ( const char* pName : { "anna", "bo" } )
        App().FindUser( CString( pName ) )->SetIdleTime( LOBBY_IDLE_LOGOUT_SECONDS + 1 );
    _fNow += 2.0;
    EXPECT_TRUE( Pump( [ & ] { return !App().FindUser( CString( "anna" ) ) && !App().FindUser( CString( "bo" ) ); } ) );
    EXPECT_TRUE( Log.Has( "The game \"Idle war\" of anna is no longer open: its host left the lobby" ) );
    EXPECT_FALSE( Log.Has( "\"Closed war\" of bo is no longer open" ) );
    EXPECT_EQ( App().FindGame( CString( "anna" ) ), nullptr );
}

// The creator of an open game tells the lobby of a user it kicked from the
// set-up: the lobby logs it and the user leaves the game's list. Nobody
// else may say it, and only of a player of that game.
TEST_P( LobbyServer, TheCreatorsKickInTheSetUpIsLoggedAndNoOneElsesIs )
{
    CLogLines Log;
    for ( const char* pName : { "anna", "bo", "cy", "dora" } )
        Account( pName, "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    CTestClient& Bo = LoggedIn( "bo", "pw" );
    CTestClient& Cy = LoggedIn( "cy", "pw" );
    LoggedIn( "dora", "pw" );
    Anna.Post( new CAnnounce( CHostedGameRecord( 1, 0x7F000001u, 1632, CString( "Kick war" ), CString( "anna" ), true,
                                                 CString(), CDateTime() ),
                              Anna.Name, true ) );
    ASSERT_TRUE( Pump( [ & ] { return Anna.Has( "announced Kick war" ); } ) );
    Bo.Post( new CJoinGame( CString( "anna" ), Bo.Name, true, CString() ) );
    Cy.Post( new CJoinGame( CString( "anna" ), Cy.Name, true, CString() ) );
    ASSERT_TRUE( Pump( [ & ] { return Bo.Has( "joined anna" ) && Cy.Has( "joined anna" ); } ) );
    auto Listed = [ & ]( const char* pName ) {
        const std::vector<CString>& Users = App().FindGame( CString( "anna" ) )->GetUsers();
        return std::find( Users.begin(), Users.end(), CString( pName ) ) != Users.end();
    };
    // A player who is not the creator, a user not in the game, the creator
    // itself: each refused, and the game's list stays.
    const struct
    {
        CTestClient* pSender;
        const char* pKicked;
    } Refused[] = { { &Bo, "cy" }, { &Anna, "dora" }, { &Anna, "nobody" }, { &Anna, "anna" } };
    for ( const auto& Try : Refused )
    {
        const std::string Sender = Text( Try.pSender->Name );
        Try.pSender->Post( CJoinGame::MakeKick( CString( "anna" ), Try.pSender->Name, CString( Try.pKicked ) ) );
        const std::string Refusal = std::string( " may not remove " ) + Try.pKicked + " from the game of anna";
        EXPECT_TRUE( Pump( [ & ] {
            bool bSaid = false;
            Log.ForEach( [ & ]( const std::string& Line ) {
                bSaid = bSaid || ( Line.find( Sender + " from " ) != std::string::npos && Line.find( Refusal ) != std::string::npos );
            } );
            return bSaid;
        } ) ) << Sender << Refusal;
        EXPECT_FALSE( Log.Has( " kicked " ) ) << Sender << " " << Try.pKicked;
    }
    EXPECT_TRUE( Listed( "bo" ) );
    EXPECT_TRUE( Listed( "cy" ) );
    // The creator's kick.
    Anna.Post( CJoinGame::MakeKick( CString( "anna" ), Anna.Name, CString( "cy" ) ) );
    EXPECT_TRUE( Pump( [ & ] { return Log.Has( "kicked cy from the set-up of \"Kick war\"" ); } ) );
    EXPECT_TRUE( Log.Has( "anna from " ) );
    EXPECT_FALSE( Listed( "cy" ) );
    EXPECT_TRUE( Listed( "bo" ) );
    Log.ForEach( [ & ]( const std::string& Line ) {
        if ( Line.find( " kicked " ) != std::string::npos )
        {
            EXPECT_NE( Line.find( "anna from " ), std::string::npos ) << Line;
        }
    } );
}

INSTANTIATE_TEST_SUITE_P( Engines, LobbyServer, ::testing::ValuesIn( ENGINES ),
                          []( const ::testing::TestParamInfo<CEngine>& Info ) { return Info.param.pName; } );

TEST_P( LobbyServer, ConnectionsThatNeverLogInOrCrowdOneAddressAreDropped )
{
    CLogLines Log;
    Account( "anna", "pw" );
    App().GetSettings().nMaxConnectionsPerAddress = 2;
    App().GetSettings().fLoginGraceSeconds = 10.0;
    // Anna on 127.0.0.3; a crowd that never logs in on 127.0.0.2.
    LoggedIn( "anna", "pw", "127.0.0.3" );
    Connect( "127.0.0.2" );
    Connect( "127.0.0.2" );
    EXPECT_TRUE( Pump( [ & ] { return _pSession->GetPeerList().size() == 3u; } ) );
    {
        // A third from 127.0.0.2 is refused as it connects.
        CTestClient Third( "Third", _nPort, "127.0.0.2" );
        std::atomic<bool> bStop{ false };
        std::thread Server( [ & ] {
            while ( !bStop )
            {
                _pApp->Step();
                std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
            }
        } );
        EXPECT_FALSE( Third._Session.Connect() );
        bStop = true;
        Server.join();
    }
    EXPECT_TRUE( Pump( [ & ] { return _pSession->GetPeerList().size() == 3u; } ) ) << "a third from 127.0.0.2 goes";
    // Anna's address is not the crowd's: a second connection of hers is
    // taken.
    Connect( "127.0.0.3" );
    EXPECT_TRUE( Pump( [ & ] { return _pSession->GetPeerList().size() == 4u; } ) );
    _fNow += 11.0;
    EXPECT_TRUE( Pump( [ & ] { return _pSession->GetPeerList().size() == 1u; } ) ) << "the ones that never logged in go";
    EXPECT_TRUE( App().FindUser( CString( "anna" ) ) );
    EXPECT_TRUE( Log.Has( ": it never logged in" ) );

    // Anna idles out; her connection, left without a user, goes after the
    // same grace, and the log says why as it was.
    App().FindUser( CString( "anna" ) )->SetIdleTime( LOBBY_IDLE_LOGOUT_SECONDS + 1 );
    _fNow += 2.0;
    EXPECT_TRUE( Pump( [ & ] { return !App().FindUser( CString( "anna" ) ); } ) );
    EXPECT_TRUE( Log.Has( "User anna logged out: idle too long" ) );
    _fNow += 11.0;
    EXPECT_TRUE( Pump( [ & ] { return _pSession->GetPeerList().size() == 0u; } ) ) << "anna's connection goes";
    EXPECT_TRUE( Log.Has( ": its user logged out" ) );
    int nNeverLoggedIn = 0;
    Log.ForEach( [ & ]( const std::string& Line ) { nNeverLoggedIn += Line.find( "never logged in" ) != std::string::npos; } );
    EXPECT_EQ( nNeverLoggedIn, 3 );
    EXPECT_TRUE( Log.Has( "127.0.0.2:" ) && Log.Has( "127.0.0.3:" ) );
}

// Against PostgreSQL alone: the lock that holds a query up is its own.
class LobbyServerOnPostgres : public LobbyServer
{
};

// Every few seconds the server asks the database which of its users logged
// in on another process since; while the database is slow to answer (here a
// table lock of another connection), the network thread still answers.
TEST_P( LobbyServerOnPostgres, RequestsAreAnsweredWhileTheLookAtOtherProcessesLoginsWaits )
{
    Account( "anna", "pw" );
    CTestClient& Anna = LoggedIn( "anna", "pw" );
    ASSERT_TRUE( Pump( [ & ] {
        return _pTest->Get().Query( CString( "SELECT count(*) FROM lobby_presence" ) ).GetField( 0, 0 ).ToInt() == 1;
    } ) );
    CPostgresDatabase Locker;
    ASSERT_TRUE( Locker.Connect( CString( "metaserver" ) ) ) << Locker.GetConnectError();
    Locker.Query( CString( "BEGIN" ) );
    Locker.Query( CString( "LOCK TABLE lobby_presence IN ACCESS EXCLUSIVE MODE" ) );
    // The lock goes once the server has answered, or after ten seconds for
    // a server that waits for it.
    std::atomic<bool> bAnswered{ false }, bReleased{ false };
    std::thread Release( [ & ] {
        const auto End = std::chrono::steady_clock::now() + std::chrono::seconds( 10 );
        while ( !bAnswered && std::chrono::steady_clock::now() < End )
            std::this_thread::sleep_for( std::chrono::milliseconds( 5 ) );
        bReleased = true;
        Locker.Query( CString( "ROLLBACK" ) );
    } );
    _fNow += 2.0 * CMetaserverApplication::PRESENCE_CHECK_SECONDS;
    Anna.Post( new CRequest( REQUEST_CHANNELLIST, Anna.Name ) );
    const bool bHeard = Pump( [ & ] { return bReleased || Anna.Has( "channels Main Secret" ); }, 15.0 ) &&
                        Anna.Has( "channels Main Secret" );
    const bool bBeforeRelease = bHeard && !bReleased;
    bAnswered = true;
    Release.join();
    EXPECT_TRUE( bBeforeRelease ) << "the answer waited for the lock";
    // The look, done once the lock went, moves nobody.
    Settle();
    EXPECT_TRUE( App().FindUser( CString( "anna" ) ) );
}

INSTANTIATE_TEST_SUITE_P( Engines, LobbyServerOnPostgres, ::testing::Values( ENGINES[ 1 ] ),
                          []( const ::testing::TestParamInfo<CEngine>& Info ) { return Info.param.pName; } );
