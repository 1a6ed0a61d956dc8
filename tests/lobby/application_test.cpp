/*
 * Drives the lobby application through logins, chat, channel joins, idle passes, games and
 * start-up, and checks what it sends, stores and logs. The fixture hands it a test database, a
 * recording outbox, a string stream as console and a clock read from _fNow, so time passes when a
 * test raises that number and calls Idle. Users enter through Login and speak through Say; the
 * effects come back as outbox lines whose first word is the receiver. Take also empties the
 * outbox, so tests call it to drop lines of no interest before the next check.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <type_traits>

#include "foundation/exception.h"
#include "lobby/lobbylimits.h"
#include "lobby/metaserverapplication.h"
#include "lobbytestsupport.h"
#include "recordingoutbox.h"
#include "testdatabases.h"

namespace
{
// True if a TUser can be asked to check a password. It has to be a template: outside one, a
// requires expression that names a missing member is a compile error instead of false.
template <class TUser>
constexpr bool CanCheckPassword = requires( const TUser& User ) { User.CheckPassword( CString() ); };
}

using TLines = std::vector<std::string>;

namespace
{
std::filesystem::path WriteFile( const std::string& Text )
{
    const auto Path = std::filesystem::temp_directory_path() / UniqueName( "palandry_lobby_file_" );
    // The stream is a temporary and closes at the end of this statement, so the text is in the
    // file before the path is returned. The caller removes the file.
    std::ofstream( Path ) << Text;
    return Path;
}

class MetaserverApplication : public ::testing::TestWithParam<CEngine>
{
protected:
    void SetUp() override
    {
        _pTest = GetParam().Make();
        _pTest->Get().CreateSchema();
        auto* pMain = new CMetaserverChannel( CString( "Main" ), 1, false );
        _Channels.AddChannel( pMain );
        CMetaserverChannel* pSecret = nullptr;
        {
            // This list dies at the end of the block while its channel lives on: a CChannelList
            // does not delete its channels, so the pointer can still be handed to _Channels.
            CChannelList FromFile;
            const auto Path = WriteFile( "channellist = { channel = { name = \"Secret\" password = \"pw\" } }" );
            EXPECT_EQ( FromFile.ReadFile( CString( Path.c_str() ) ), 0 );
            std::filesystem::remove( Path );
            pSecret = FromFile.GetChannels().at( 0 );
        }
        _Channels.AddChannel( pSecret );
        _pApp = std::make_unique<CMetaserverApplication>( _Channels, _pTest->Get(), _Outbox, CString( "Welcome" ),
                                                          [ this ] { return _fNow; } );
        // Set before Start, which may already write to the console, as it does when the database
        // cannot be reached.
        _pApp->SetConsole( &_Console );
        ASSERT_TRUE( _pApp->Start() );
    }
    // The application goes first, while the channels, the database, the outbox and the console it
    // was given still exist.
    void TearDown() override { _pApp.reset(); }

    CMetaserverUser* Login( const char* pName, uint16_t nPort )
    {
        if ( !App().GetStore().FindLogin( CString( pName ) ) )
            App().GetStore().AddAccount( CString( pName ), "hash", CString( USER_TYPE_NORMAL ) );
        const int nId = App().GetStore().GetUserId( CString( pName ) );
        App().GetStore().SetPresent( CString( pName ), true );
        return App().AddUser(
            std::make_unique<CMetaserverUser>( CString( pName ), nId, 0x7F000001u, nPort ) );
    }
    void Say( CMetaserverUser* pUser, const char* pText ) { pUser->HandleChatInput( CString( pText ), App() ); }
    CMetaserverApplication& App() { return *_pApp; }
    // Runs idle passes until the clock reaches fTime, one per fStep.
    void PassTime( double fSeconds, double fStep )
    {
        // The small tolerance keeps rounding in the summed steps from losing the last pass. With
        // 30 seconds in steps of 1.5 there are 20 passes; a rest shorter than one step is not run,
        // and the clock does not move by it.
        for ( double fEnd = _fNow + fSeconds; _fNow + fStep <= fEnd + 1e-9; )
        {
            _fNow += fStep;
            App().Idle();
        }
    }

    std::unique_ptr<CTestDatabase> _pTest;
    CChannelList _Channels;
    CRecordingOutbox _Outbox;
    std::ostringstream _Console;
    double _fNow = 100.0;
    std::unique_ptr<CMetaserverApplication> _pApp;
};
}

TEST_P( MetaserverApplication, ChatReachesTheChannelAndJoinMovesUsers )
{
    CMetaserverUser* pAnn = Login( "ann", 1 );
    CMetaserverUser* pBo = Login( "bo", 2 );
    CMetaserverChannel* pMain = App().FindChannel( CString( "Main" ) );
    ASSERT_TRUE( pMain );
    EXPECT_TRUE( pAnn->JoinChannel( *pMain, CString(), App().GetOutbox() ) );
    EXPECT_TRUE( pBo->JoinChannel( *pMain, CString(), App().GetOutbox() ) );
    // A join is told to the members, the newcomer included: ann hears her own while alone, then
    // both hear bo's.
    EXPECT_EQ( _Outbox.Take(), ( TLines{ "ann change ann Main joined", "ann change bo Main joined",
                                         "bo change bo Main joined" } ) );

    // Blanks around the text are cut, yet a line of nothing but blanks still goes out as an empty
    // one. Capitals matter in the command word: "/JOIN" is refused here, while "/join" and "/Join"
    // work below. A refused command is told to its sender alone.
    const struct
    {
        const char* pInput;
        TLines Expected;
    } Cases[] = {
        { "  hello \t", { "ann chat ann> hello", "bo chat ann> hello" } },
        { "   ", { "ann chat ann> ", "bo chat ann> " } },
        { "/JOIN Other", { "ann notice Illegal Command!" } },
        { "/who", { "ann notice Illegal Command!" } },
    };
    for ( const auto& Case : Cases )
    {
        Say( pAnn, Case.pInput );
        EXPECT_EQ( _Outbox.Take(), Case.Expected ) << Case.pInput;
    }

    // "/join" makes a channel of the users; the old channel hears the leave.
    Say( pAnn, "/join lobby" );
    // The new channel is joined before the old one is left, and the user who leaves still hears of
    // the leave.
    EXPECT_EQ( _Outbox.Take(), ( TLines{ "ann change ann lobby joined", "ann change ann Main left",
                                         "bo change ann Main left" } ) );
    CMetaserverChannel* pLobby = App().FindChannel( CString( "lobby" ) );
    ASSERT_TRUE( pLobby );
    EXPECT_EQ( pLobby->GetType(), 0 );
    EXPECT_TRUE( pLobby->IsUserCreated() );
    EXPECT_EQ( pAnn->GetChannel(), pLobby );
    Say( pBo, "/Join lobby" );
    EXPECT_EQ( pBo->GetChannel(), pLobby );
    EXPECT_EQ( pMain->GetMembers().size(), 0u );
    _Outbox.Take();

    // Joining the channel one is in changes nothing and tells nobody.
    EXPECT_TRUE( pBo->JoinChannel( *pLobby, CString(), App().GetOutbox() ) );
    EXPECT_EQ( pLobby->GetMembers().size(), 2u );
    EXPECT_TRUE( _Outbox.Take().empty() );

    // Out of any channel, chat goes nowhere.
    pBo->LeaveChannel( App().GetOutbox() );
    _Outbox.Take();
    Say( pBo, "anyone?" );
    // Even an unknown command brings no notice here, although the same "/who" did while its sender
    // was in a channel.
    Say( pBo, "/who" );
    EXPECT_TRUE( _Outbox.Take().empty() );

    // Long lines are cut; names that are too long make no channel.
    Say( pAnn, std::string( 3000, 'a' ).c_str() );
    const TLines Long = _Outbox.Take();
    ASSERT_EQ( Long.size(), 1u );
    // The limit counts the typed text alone; the 14 characters of "ann chat ann> " come on top.
    // There is a single line because ann is the only member left in the channel.
    EXPECT_EQ( Long[ 0 ].size(), std::string( "ann chat ann> " ).size() + LOBBY_MAX_CHAT_LENGTH );
    Say( pAnn, ( "/join " + std::string( 100, 'n' ) ).c_str() );
    // The notice is the only line: no leave is reported, so a refused name does not take ann out
    // of her channel.
    EXPECT_EQ( _Outbox.Take(), ( TLines{ "ann notice No such channel can be made." } ) );
}

TEST_P( MetaserverApplication, ChannelPasswordsAreChecked )
{
    CMetaserverUser* pAnn = Login( "ann", 1 );
    CMetaserverChannel* pMain = App().FindChannel( CString( "Main" ) );
    CMetaserverChannel* pSecret = App().FindChannel( CString( "Secret" ) );
    ASSERT_TRUE( pSecret );
    EXPECT_TRUE( pSecret->HasPassword() );
    EXPECT_FALSE( pSecret->GetPublicCopy().HasPassword() );
    pAnn->JoinChannel( *pMain, CString(), App().GetOutbox() );
    _Outbox.Take();

    // Wrong tries slow the next ones down: half a second after the first,
    // a second after the second; a try too soon is refused unchecked.
    const TLines TooSoon{ "ann notice Too many wrong passwords; try again in a moment." };
    // The clock starts at 100. The wrong "PW" closes the channel to ann until 100.5, so the right
    // password at 100 is turned away. At 100.5 the wait is just over, and the missing password
    // counts as the second wrong try, which closes it until 101.5. The right password is too soon
    // at 101.1 and gets in at 101.6. Tries refused as too soon do not lengthen the wait, or the
    // last one would fail too.
    Say( pAnn, "/join Secret PW" );
    EXPECT_EQ( _Outbox.Take(), ( TLines{ "ann notice Bad password, very bad." } ) );
    EXPECT_EQ( pAnn->GetChannel(), pMain );
    Say( pAnn, "/join Secret pw" );
    EXPECT_EQ( _Outbox.Take(), TooSoon );
    EXPECT_EQ( pAnn->GetChannel(), pMain );
    _fNow += 0.5;
    Say( pAnn, "/join Secret" );
    EXPECT_EQ( _Outbox.Take(), ( TLines{ "ann notice Bad password, very bad." } ) );
    _fNow += 0.6;
    Say( pAnn, "/join Secret pw" );
    EXPECT_EQ( _Outbox.Take(), TooSoon );
    _fNow += 0.5;
    Say( pAnn, "/join Secret pw" );
    EXPECT_EQ( pAnn->GetChannel(), pSecret );
    // Nothing of what was typed reaches the log's command line.
    EXPECT_EQ( _Console.str().find( "pw" ), std::string::npos );
}

TEST_P( MetaserverApplication, IdleUsersAreLoggedOutAndEmptyUserChannelsGo )
{
    CMetaserverUser* pAnn = Login( "ann", 1 );
    CMetaserverUser* pBo = Login( "bo", 2 );
    // "/join" works for a user who is in no channel yet. Leaving at once makes an empty user
    // channel for the idle passes to remove.
    Say( pBo, "/join corner" );
    pBo->LeaveChannel( App().GetOutbox() );
    _fNow += 0.9;
    App().Idle();
    EXPECT_EQ( pAnn->GetIdleTime(), 0 ) << "under a second counts nothing";
    EXPECT_TRUE( App().FindChannel( CString( "corner" ) ) );

    // Passes 1.5 s apart count one second each (the first also the 0.9 s
    // before it).
    PassTime( 1.5 * 20, 1.5 );
    // A pass counts the whole seconds since the last count and drops the fraction. The first pass
    // here sees 0.9 + 1.5 = 2.4 seconds and counts 2, the other 19 see 1.5 and count 1 each: 2 +
    // 19 = 21. Carrying the fractions over would give 30.
    EXPECT_EQ( pAnn->GetIdleTime(), 21 );
    EXPECT_FALSE( App().FindChannel( CString( "corner" ) ) ) << "an empty user channel goes";
    EXPECT_TRUE( App().FindChannel( CString( "Main" ) ) ) << "channels of the file stay";
    App().ResetIdle( *pBo );
    PassTime( 1.5 * 9, 1.5 );
    // Nine more passes make 21 + 9 = 30, which is still allowed; the logout comes when the count
    // goes past 30. The count of bo began again at 0, so he is at 10 when ann goes.
    EXPECT_EQ( pAnn->GetIdleTime(), 30 );
    EXPECT_EQ( App().FindUser( CString( "ann" ) ), pAnn );
    _fNow += 1.5;
    App().Idle();
    EXPECT_FALSE( App().FindUser( CString( "ann" ) ) ) << "logged out on the pass that takes it to 31";
    EXPECT_TRUE( App().FindUser( CString( "bo" ) ) );
    // The logout also reaches the stored account, not just the list of users in memory.
    EXPECT_FALSE( App().GetStore().FindUser( CString( "ann" ), false ).IsLoggedIn() );
    EXPECT_NE( _Console.str().find( "User ann logged out." ), std::string::npos );
}

TEST_P( MetaserverApplication, ACrowdOfIdleUsersGoesAFewPerStep )
{
    App().GetSettings().nIdleLogoutsPerStep = 2;
    for ( int nUser = 0; nUser < 5; ++nUser )
        Login( ( "idle" + std::to_string( nUser ) ).c_str(), uint16_t( 10 + nUser ) );
    CMetaserverUser* pKept = Login( "kept", 20 );
    // Fifteen passes of 2 seconds bring all six users to exactly 30, so nobody has gone yet. The
    // next pass would take them past the limit, and the reset spares one of them.
    PassTime( 30.0, 2.0 );
    EXPECT_EQ( App().GetUserCount(), 6 );
    App().ResetIdle( *pKept );
    _fNow += 2.0;
    App().Idle();
    EXPECT_EQ( App().GetUserCount(), 4 ) << "two of the five idle users went";
    // The clock stands still for these two passes: they only work off the users left over, two in
    // the first and the last one in the second, so the count goes from 4 to 2 to 1.
    App().Idle();
    App().Idle();
    EXPECT_EQ( App().GetUserCount(), 1 ) << "the others in the next steps, without waiting for a second";
    EXPECT_TRUE( App().FindUser( CString( "kept" ) ) );
}

TEST_P( MetaserverApplication, ASecondLoginMovesTheUserToItsConnection )
{
    CMetaserverUser* pFirst = Login( "ann", 1 );
    CMetaserverUser* pSecond = Login( "ann", 2 );
    EXPECT_EQ( pFirst, pSecond );
    EXPECT_EQ( App().GetUserCount(), 1 );
    EXPECT_EQ( pFirst->GetPort(), 2 );
    // Nothing of a password stays with the logged-in user.
    static_assert( !CanCheckPassword<CMetaserverUser> );
    // There is no constructor with a second string after the name, which is where a password could
    // be handed in.
    static_assert( !std::is_constructible_v<CMetaserverUser, CString, CString, int, uint32_t, uint16_t> );
    EXPECT_EQ( App().FindUserByConnection( 0x7F000001u, 2 ), pFirst );
    EXPECT_FALSE( App().FindUserByConnection( 0x7F000001u, 1 ) );
    // The port moved from 1 to 2 with the second login, so a late loss of the first connection
    // must not log the user out.
    App().OnConnectionLost( 0x7F000001u, 1 );
    EXPECT_EQ( App().GetUserCount(), 1 ) << "the old connection is nobody's";
    App().OnConnectionLost( 0x7F000001u, 2 );
    EXPECT_EQ( App().GetUserCount(), 0 );
}

TEST_P( MetaserverApplication, LogoutCleansUpTheUsersGamesAndChannel )
{
    CMetaserverUser* pAnn = Login( "ann", 1 );
    CMetaserverUser* pBo = Login( "bo", 2 );
    CMetaserverChannel* pMain = App().FindChannel( CString( "Main" ) );
    pAnn->JoinChannel( *pMain, CString(), App().GetOutbox() );
    pBo->JoinChannel( *pMain, CString(), App().GetOutbox() );
    auto pGame = std::make_unique<CHostedGameRecord>( 1, 0, 0, CString( "g" ), CString( "ann" ), true, CString(),
                                                      CMetaserverApplication::GetCurrentDateTime() );
    // The store gives the game its id, and the record must carry it before the application takes
    // the record over. The id is copied out because pGame is empty after the move.
    pGame->SetIdentity( App().GetStore().CreateGame( *pGame ) );
    const int nIdentity = pGame->GetIdentity();
    App().AddGame( std::move( pGame ) );
    _Outbox.Take();

    App().Logout( pAnn );
    EXPECT_EQ( _Outbox.Take(), ( TLines{ "ann change ann Main left", "bo change ann Main left" } ) );
    EXPECT_FALSE( App().FindGame( CString( "ann" ) ) );
    EXPECT_FALSE( App().GetStore().GetGameCreator( nIdentity ) );
    EXPECT_EQ( pMain->GetMembers().size(), 1u );
}

TEST_P( MetaserverApplication, MarkedGamesAndWaitingResultsGoInTheIdleStep )
{
    Login( "ann", 1 );
    // Stores a game and hands it to the application, returning the application's pointer. A second
    // game of the same creator takes the place of the first, so the pointer to the first is not
    // kept.
    auto AddGame = [ & ]( const char* pCreator ) {
        auto pGame = std::make_unique<CHostedGameRecord>( 1, 0, 0, CString( "g" ), CString( pCreator ), false,
                                                          CString(), CDateTime{ 2026, 1, 2, 3, 4 } );
        pGame->SetIdentity( App().GetStore().CreateGame( *pGame ) );
        return App().AddGame( std::move( pGame ) );
    };
    AddGame( "ann" );
    CHostedGameRecord* pSecond = AddGame( "ann" );
    EXPECT_EQ( App().GetGames().size(), 1u ) << "one game per creator";
    CHostedGameRecord* pOther = AddGame( "cy" );
    pSecond->RemoveUser( CString( "ann" ) );
    App().AddResult( std::make_unique<CLadderCalculator>( -1, std::vector<int>{}, std::vector<int>{} ) );
    // Half a second is too short to count as idle time, yet marked games and waiting results are
    // cleared in this pass all the same.
    _fNow += 0.5;
    App().Idle();
    EXPECT_EQ( App().GetResultCount(), 0 );
    EXPECT_EQ( App().GetGames(), ( std::vector<CHostedGameRecord*>{ pOther } ) );
    // Takes the first id given out to be 1, that of ann's first game, which her second one
    // replaced.
    EXPECT_FALSE( App().GetStore().GetGameCreator( 1 ) );
    EXPECT_TRUE( App().GetStore().GetGameCreator( pOther->GetIdentity() ) );
}

// Runs the tests above once for each entry of ENGINES. The engine's name becomes part of the test
// name, so it must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P( Engines, MetaserverApplication, ::testing::ValuesIn( ENGINES ),
                          []( const ::testing::TestParamInfo<CEngine>& Info ) { return Info.param.pName; } );

TEST( MetaserverFiles, ChannelFileAndMessageOfTheDay )
{
    // The "colour" entry outside the list neither counts as an error nor makes a channel, and
    // "room" is read as a channel just like "channel". A channel without a type gets type 1.
    const auto Channels = WriteFile( "colour = 3\n"
                                     "channellist = {\n"
                                     "  channel = { name = \"Main\" }\n"
                                     "  room = { name = \"Tea\" type = 4 password = \"x\" size = 10 }\n"
                                     "}\n" );
    CChannelList List;
    EXPECT_EQ( List.ReadFile( CString( Channels.c_str() ) ), 0 );
    std::filesystem::remove( Channels );
    ASSERT_EQ( List.GetChannels().size(), 2u );
    EXPECT_EQ( Narrow( List.GetChannels()[ 0 ]->GetName() ), "Main" );
    EXPECT_EQ( List.GetChannels()[ 0 ]->GetType(), 1 );
    EXPECT_FALSE( List.GetChannels()[ 0 ]->HasPassword() );
    EXPECT_EQ( List.GetChannels()[ 1 ]->GetType(), 4 );
    EXPECT_TRUE( List.GetChannels()[ 1 ]->CheckPassword( CString( "x" ) ) );
    // The list does not own its channels, so they are deleted by hand.
    for ( CMetaserverChannel* pChannel : List.GetChannels() )
        delete pChannel;
    EXPECT_THROW( List.ReadFile( CString( "/nonexistent/channels.txt" ) ), CFileException );

    // The "\n" inside the quotes is a real line break in the file, so a message may run over
    // several lines.
    const auto Motd = WriteFile( "motd = \"Welcome\nto the lobby\"\n" );
    EXPECT_EQ( Narrow( CMetaserverApplication::ReadMotd( CString( Motd.c_str() ) ) ), "Welcome\nto the lobby" );
    std::filesystem::remove( Motd );
    const auto Empty = WriteFile( "motd = \"\"\n" );
    EXPECT_EQ( Narrow( CMetaserverApplication::ReadMotd( CString( Empty.c_str() ) ) ), "" );
    std::filesystem::remove( Empty );
}

TEST( MetaserverStart, AnUnreachableDatabaseIsReported )
{
    UseTestPostgres();
    // The PostgreSQL client takes a host that begins with a slash as the folder of a local socket.
    // This one does not exist, so connecting fails without any network. The variable holds for the
    // whole process, hence the second UseTestPostgres below.
    setenv( "PGHOST", "/nonexistent/socket/folder", 1 );
    CPostgresDatabase Database;
    CRecordingOutbox Outbox;
    CChannelList Channels;
    std::ostringstream Console;
    {
        CMetaserverApplication App( Channels, Database, Outbox, CString() );
        App.SetConsole( &Console );
        EXPECT_FALSE( App.Start() );
    }
    UseTestPostgres();
    EXPECT_NE( Console.str().find( "Database connection Failed! Exiting." ), std::string::npos );
}
