// How lobby games end when people leave them, as the people who stay meet
// it: the lobby server program on 127.0.0.1 with a temporary SQLite
// database, game programs side by side, each on its own screen, driven
// only by the pointer and the keys, their messages read from the windows'
// pixels.

#include "lobbyplay.h"

#include <sstream>

// A namespace of its own: the play-throughs are built together.
namespace lobbyendings
{
using lobbyplay::CGameMachine;
using lobbyplay::CLobby;
using netplay::WaitForStill;

constexpr const char* PREFIX = "lobbyend_";

// The sanitizer build runs the game programs several times slower: it
// plays each walk as far as its set-up (and, where the lobby matters
// beyond it, the game's start), where the lobby's and the set-up's code has
// run on every machine.
#ifdef __SANITIZE_ADDRESS__
constexpr bool SHORT_WALK = true;
#else
constexpr bool SHORT_WALK = false;
#endif

// The rectangle of a window of the game screen's centre, 400 wide.
struct SArea
{
    int x0, y0, x1, y1;
};
constexpr SArea HOST_LOST_WINDOW = { 312, 260, 712, 500 };   // a player lost, this machine decides
constexpr SArea SET_UP_MESSAGE = { 312, 294, 712, 474 };     // the set-up's messages
constexpr SArea LOBBY_LOST_WINDOW = { 312, 284, 712, 484 };  // the lobby's connection lost
constexpr SArea GAME_OVER_WINDOW = { 272, 76, 752, 300 };     // the briefing at the game's end

// Waits until the area reads the words; fails with what it read.
void ExpectWords( CGameMachine& Machine, const SArea& Area, const std::vector<std::string>& Words,
                  const std::string& Step, double fSeconds = 60 )
{
    std::string Read;
    EXPECT_TRUE( netplay::WaitForWords( Machine, Area.x0, Area.y0, Area.x1, Area.y1, Words, Step, fSeconds, Read ) )
        << Machine.Name() << " at " << Step << " read: \"" << Read << "\"\n"
        << "looked for: " << ::testing::PrintToString( Words );
}

// Until the main menu stands on the window again.
void WaitForMainMenu( CGameMachine& Machine, const std::string& Step )
{
    ASSERT_TRUE( netplay::WaitFor(
        [ & ] {
            xpixels::SShot Picture;
            return Machine.Grab( Picture ) && netplay::ShowsMainMenu( Picture );
        },
        60 ) )
        << Machine.Name() << "\n"
        << Machine.Log();
    Machine.Shot( Step + "_back_in_the_menu" );
}

// The person opens the game menu and quits the game.
void QuitTheGame( CGameMachine& Machine, const std::string& Step )
{
    WaitForStill( Machine, 20 );
    const xpixels::SShot Playing = Machine.Shot( Step + "_map" );
    Machine.Click( "ButtomWindow", "sandboxwindowtogglebutton", 40, 10 );
    ASSERT_TRUE( Machine.WaitForChange( Playing, 362, 200, 662, 320, 30 ) ) << Machine.Name();
    const xpixels::SShot Menu = Machine.Shot( Step + "_game_menu" );
    Machine.Click( "SinglePlayerFloater", "QuitButton", 40, 10 );
    ASSERT_TRUE( Machine.WaitForChange( Menu, 312, 284, 712, 484, 30 ) ) << Machine.Name();
    Machine.Shot( Step + "_quit" );
    Machine.Click( "QuitGameConfirmDialog", "OKButton", 40, 10 );
}

// The host names the game and opens its set-up.
void CreateGame( CGameMachine& Host, const std::string& Name, const std::string& Step )
{
    const xpixels::SShot Lobby = Host.Shot( Step + "_lobby" );
    Host.Click( "MetaseverMainWindow", "CreateGame" );
    ASSERT_TRUE( Host.WaitForChange( Lobby, 304, 340, 816, 640, 30 ) );
    lobbyplay::TypeInto( Host, "CreateMetaGameWindow", "HostEditBox", 432, 28, Name );
    ASSERT_FALSE( ::testing::Test::HasFatalFailure() );
    const xpixels::SShot Named = Host.Shot( Step + "_name_of_the_game" );
    Host.Click( "CreateMetaGameWindow", "StartGameButton" );
    // The lobby answers before the set-up opens: on a loaded machine that
    // may take a while.
    ASSERT_TRUE( Host.WaitForChange( Named, 32, 64, 992, 704, 60 ) )
        << Host.Name() << ( Host.IsRunning() ? " is running" : " has ended" ) << "\n"
        << Host.Log();
    Host.Shot( Step + "_set_up" );
}

// The person lists the open games and joins the first; the set-up opens.
void JoinTheGame( CGameMachine& Machine, const std::string& Step )
{
    const xpixels::SShot Lobby = Machine.Shot( Step + "_lobby" );
    Machine.Click( "MetaseverMainWindow", "ListGames" );
    ASSERT_TRUE( Machine.WaitForChange( Lobby, 304, 168, 1004, 200, 30 ) ) << Machine.Name() << ": no row of a game";
    Machine.Shot( Step + "_games_listed" );
    Machine.ClickAt( 304 + 40, 168 + 14 );
    // The chosen game's creator stands below the list.
    std::string Read;
    ASSERT_TRUE( netplay::WaitForWords( Machine, 304, 536, 1004, 600, { "creator: anna" }, Step + "_game_found", 30, Read ) )
        << "no information on the game: \"" << Read << "\"";
    xpixels::SShot Found;
    ASSERT_TRUE( Machine.Grab( Found ) );
    Machine.Click( "GameListActionWindow", "JoinButton" );
    ASSERT_TRUE( Machine.WaitForChange( Found, 32, 64, 992, 704, 30 ) ) << Machine.Log();
    WaitForStill( Machine, 10 );
    Machine.Shot( Step + "_set_up" );
}

// The host starts; every machine leaves the set-up for the map, and the
// game begins when every player has arrived; the briefing is put away.
void StartAndArrive( CGameMachine& Host, const std::vector<CGameMachine*>& Machines, const std::string& Step )
{
    std::vector<xpixels::SShot> SetUps;
    for ( CGameMachine* pMachine : Machines )
        SetUps.push_back( pMachine->Shot( Step + "_set_up" ) );
    Host.Click( "HostGameWindow", "StartButton" );
    for ( size_t i = 0; i < Machines.size(); ++i )
        ASSERT_TRUE( Machines[ i ]->WaitForChange( SetUps[ i ], 0, 720, 1024, 768, 120 ) ) << Machines[ i ]->Log();
    for ( CGameMachine* pMachine : Machines )
        ASSERT_TRUE( pMachine->WaitForLog( "All players are here.", 120 ) ) << pMachine->Name() << "\n" << netplay::LogTails( Machines );
    for ( CGameMachine* pMachine : Machines )
    {
        pMachine->Shot( Step + "_briefing" );
        pMachine->Click( "BriefingWindow", "ContinueButton" );
    }
    for ( CGameMachine* pMachine : Machines )
        EXPECT_TRUE( WaitForStill( *pMachine, 60 ) ) << pMachine->Name();
}

// What the lobby's ladder holds of an account: won, drawn and lost games.
std::string LadderOf( CLobby& Lobby, const std::string& Account )
{
    return Lobby.Query( ( "SELECT l.won, l.draw, l.lost FROM palandry_ladder l JOIN users u ON u.id = l.\"user\""
                          " WHERE u.username = '" +
                          Account + "'" )
                            .c_str() );
}

// The person opens the lobby's ladder: its rows (rank, account, score) as
// the screen drew them, read from the pixels.
std::string ReadTheLadder( CGameMachine& Machine, int nRows, const std::string& Step )
{
    constexpr int ROWS_LEFT = 752, ROWS_TOP = 168, ROWS_RIGHT = 1008, ROWS_BOTTOM = 300;
    const xpixels::SShot Lobby = Machine.Shot( Step + "_lobby" );
    const int nBefore = Machine.LogCount( "ladder row: " );
    Machine.Click( "MetaseverMainWindow", "Ladders" );
    xpixels::SShot Ladder;
    EXPECT_TRUE( netplay::WaitFor(
        [ & ] {
            return Machine.Grab( Ladder ) &&
                   lobbyplay::CountChanged( Lobby, Ladder, ROWS_LEFT, ROWS_TOP, ROWS_RIGHT, ROWS_BOTTOM ) > 200 &&
                   Machine.LogCount( "ladder row: " ) >= nBefore + nRows;
        },
        30 ) )
        << Machine.Log();
    WaitForStill( Machine, 20 );
    Ladder = Machine.Shot( Step + "_ladder" );
    return netplay::ReadTextIn( Ladder, ROWS_LEFT, ROWS_TOP, ROWS_RIGHT, ROWS_BOTTOM, Step + "_ladder_rows" );
}

// The last three numbers the ladder's read rows show on the account's line:
// its games won, drawn and lost, read from their columns (an O read as 0,
// an l, I or | as 1).
std::vector<std::string> ResultColumns( const std::string& Ladder, const std::string& Account )
{
    std::istringstream Lines( Ladder );
    std::string Line;
    while ( std::getline( Lines, Line ) )
    {
        const size_t nAt = Line.find( Account );
        if ( nAt == std::string::npos )
            continue;
        std::string Rest = Line.substr( nAt + Account.size() );
        for ( char& c : Rest )
            c = ( c == 'O' || c == 'o' ) ? '0' : ( c == 'l' || c == 'I' || c == '|' ) ? '1' : c;
        std::vector<std::string> Numbers;
        std::istringstream Words( Rest );
        std::string Word;
        while ( Words >> Word )
            if ( !Word.empty() && Word.find_first_not_of( "0123456789" ) == std::string::npos )
                Numbers.push_back( Word );
        if ( Numbers.size() >= 3 )
            return std::vector<std::string>( Numbers.end() - 3, Numbers.end() );
    }
    return {};
}

class LobbyEndingsTest : public ::testing::Test
{
};

// Anna and Bert set a game up in the lobby, where Carl administers. Anna
// first removes Bert from a set-up: he is told he may come back, the lobby
// logs the kick, and he joins her next set-up. Once they play, Anna's
// program is killed: Bert's machine hosts from now on, he is told the host
// left and lets the computer play her nation, and plays the spring on. Then
// Bert, the host now, quits through his game menu: the game ends, and his
// screen says the host ended it undecided. Nobody reached a result, and
// Carl's ladder says so. Back in the lobby, Carl bans Bert while he is
// logged in: he is told, logged out, and cannot log in again.
TEST_F( LobbyEndingsTest, TheHostIsKilledTheNextHostQuitsAndTheLadderCountsNothingThenABanEndsALogin )
{
    CLobby Lobby( { { "anna", "annas1secret", "normal" },
                    { "bert", "berts1secret", "normal" },
                    { "carl", "carls1secret", "admin" } } );
    ASSERT_FALSE( HasFailure() ) << Lobby.Output();
    CGameMachine Anna( "annette", lobbyplay::LobbySettings( 0 ), PREFIX ),
        Bert( "bertram", lobbyplay::LobbySettings( 1 ), PREFIX ), Carl( "carlotta", lobbyplay::LobbySettings( 2 ), PREFIX );
    const std::vector<CGameMachine*> Machines = { &Anna, &Bert, &Carl };
    for ( CGameMachine* pMachine : Machines )
        netplay::WaitForMenu( *pMachine );
    ASSERT_FALSE( HasFatalFailure() );
    lobbyplay::LogIn( Anna, "anna", "annas1secret", "01" );
    lobbyplay::LogIn( Bert, "bert", "berts1secret", "01" );
    lobbyplay::LogIn( Carl, "carl", "carls1secret", "01" );
    ASSERT_FALSE( HasFatalFailure() );

    // Anna removes Bert from her first set-up with the cross by his name.
    CreateGame( Anna, "annas", "02" );
    ASSERT_FALSE( HasFatalFailure() ) << Lobby.Output();
    const xpixels::SShot Alone = Anna.Shot( "02_alone" );
    JoinTheGame( Bert, "02" );
    ASSERT_FALSE( HasFatalFailure() );
    // His name and its buttons come below hers in the players' list.
    ASSERT_TRUE( lobbyplay::WaitForPixels( Anna, Alone, 640, 182, 860, 206 ) );
    WaitForStill( Anna, 10 );
    Anna.Shot( "03_bert_joined" );
    // His row is the second of the players' list; its kick button stands
    // a hundred pixels right of his name.
    Anna.ClickAt( 755, 196 );
    ExpectWords( Bert, SET_UP_MESSAGE, { "removed", "join", "again" }, "03_removed" );
    // The lobby hears of it from her and logs it.
    EXPECT_TRUE( Lobby.WaitForOutput( " kicked bert from the set-up of \"", 30 ) ) << Lobby.Output();
    Anna.Shot( "03_bert_removed" );
    Bert.Click( "KickedWindow", "OK_Button" );
    WaitForStill( Bert, 20 );
    Bert.Shot( "03_after_removal" );

    // Anna leaves that set-up and opens another; Bert and Carl join it.
    {
        const xpixels::SShot SetUp = Anna.Shot( "04_leaving" );
        Anna.Click( "HostGameWindow", "BackButton" );
        ASSERT_TRUE( Anna.WaitForChange( SetUp, 32, 64, 992, 704, 30 ) );
        WaitForStill( Anna, 20 );
    }
    // The box keeps the name of her last game, which she lengthens.
    CreateGame( Anna, "war", "04" );
    ASSERT_FALSE( HasFatalFailure() ) << Lobby.Output();
    JoinTheGame( Bert, "04" );
    ASSERT_FALSE( HasFatalFailure() );
    netplay::Claim( Anna, Anna, 0 );
    netplay::Claim( Bert, Anna, 1 );
    ASSERT_FALSE( HasFatalFailure() );
    if ( SHORT_WALK )
        return;
    Anna.Click( "HostGameWindow", "RulesTurnTimerLongButton", 8, 8 );
    StartAndArrive( Anna, { &Anna, &Bert }, "05" );
    ASSERT_FALSE( HasFatalFailure() );

    // Anna's program is killed: Bert's machine hosts from now on, and he is
    // told that the host left.
    ASSERT_TRUE( netplay::KillAtOnce( Anna ) );
    ExpectWords( Bert, HOST_LOST_WINDOW, { "host has left", "this machine hosts", "anna" }, "06_host_killed", 90 );
    // He lets the computer play Anna's nation.
    Bert.Click( "PlayerLostwindowHost", "UseAI", 40, 10 );
    WaitForStill( Bert, 20 );
    Bert.Shot( "07_playing_on" );

    // He plays on: he ends the spring, the computers play the others, and
    // the next phase begins.
    netplay::EndTurnEverywhere( { &Bert }, "08_spring" );
    EXPECT_TRUE(
        netplay::WaitFor( [ & ] { return Bert.LogHas( "Turn 0/2 begins." ) || Bert.LogHas( "Turn 0/4 begins." ); }, 240 ) )
        << Bert.Log();
    WaitForStill( Bert, 30 );
    Bert.Shot( "08_spring_resolved" );

    // Bert, the host now, quits: the game ends, undecided, and his screen
    // says so, not that the powers agreed to a draw.
    ASSERT_NO_FATAL_FAILURE( QuitTheGame( Bert, "09" ) );
    ExpectWords( Bert, GAME_OVER_WINDOW, { "host has ended the game", "no result" }, "10_game_over" );
    Bert.Click( "BriefingWindow", "ContinueButton" );
    ASSERT_NO_FATAL_FAILURE( WaitForMainMenu( Bert, "10" ) );

    // Nobody reached a result: the lobby counts none, and the ladder Carl
    // reads in the lobby shows the two players with a new player's score.
    for ( const char* pAccount : { "anna", "bert" } )
        EXPECT_EQ( LadderOf( Lobby, pAccount ), "0 0 0" ) << pAccount;
    EXPECT_EQ( Lobby.Output().find( "reported the result" ), std::string::npos ) << Lobby.Output();
    // Bert's machine told the lobby that its host ended the game undecided
    // (the lobby names a game whose creator has left by its number alone).
    EXPECT_TRUE( netplay::WaitFor(
        [ & ] {
            return std::regex_search( Lobby.Output(), std::regex( R"(bert from 127\.0\.0\.1:\d+ ended game \d+( ".*")? undecided)" ) );
        },
        30 ) )
        << Lobby.Output();
    const std::string Ladder = ReadTheLadder( Carl, 2, "11" );
    for ( const char* pAccount : { "anna", "bert" } )
    {
        EXPECT_NE( Ladder.find( pAccount ), std::string::npos ) << pAccount << " in \"" << Ladder << "\"";
        EXPECT_TRUE( std::regex_search( Carl.Log(), std::regex( std::string( R"(ladder row: \d+ )" ) + pAccount + " 1000" ) ) )
            << pAccount << "\n"
            << Carl.Log();
    }
    Carl.Click( "LadderActionwindow", "BackButton" );

    // Bert comes back to the lobby; Carl finds him in the administration
    // and bans him.
    lobbyplay::LogIn( Bert, "bert", "berts1secret", "12" );
    ASSERT_FALSE( HasFatalFailure() );
    const xpixels::SShot Lobby3 = Carl.Shot( "13_lobby" );
    Carl.Click( "MetaseverMainWindow", "Admin" );
    ASSERT_TRUE( Carl.WaitForChange( Lobby3, 304, 120, 728, 168, 30 ) ) << Carl.Log();
    lobbyplay::TypeInto( Carl, "AdminActionwindow", "AdminFindUserEditBox", 256, 28, "bert" );
    ASSERT_FALSE( HasFatalFailure() );
    const xpixels::SShot Typed = Carl.Shot( "13_admin_find" );
    Carl.Click( "AdminActionwindow", "FindUserButton" );
    // His data stands below the search, with the button that bans him.
    ASSERT_TRUE( lobbyplay::WaitForPixels( Carl, Typed, 304, 296, 728, 386 ) ) << Carl.Log();
    WaitForStill( Carl, 10 );
    Carl.Shot( "13_admin_found" );
    Carl.Click( "AdminInfowindow", "BanUserButton" );

    // Bert is told, and his lobby has gone: the login window is back, its
    // line of results saying why.
    constexpr SArea LOGIN_RESULT = { lobbyplay::LOGIN_LEFT, 340, lobbyplay::LOGIN_RIGHT, 376 };
    ExpectWords( Bert, LOGIN_RESULT, { "administrator banned you" }, "14_banned" );
    EXPECT_EQ( Lobby.Query( "SELECT status FROM users WHERE username = 'bert'" ), "ban" );
    Carl.Shot( "14_admin_banned" );
    // He cannot log in again with his password.
    lobbyplay::TypeInto( Bert, "MetaserverLoginWindow", "LoginPassEditbox", 432, 28, "berts1secret" );
    ASSERT_FALSE( HasFatalFailure() );
    Bert.Click( "MetaserverLoginWindow", "LoginButton" );
    ExpectWords( Bert, LOGIN_RESULT, { "you have been banned" }, "15_refused" );

    for ( CGameMachine* pMachine : { &Bert, &Carl } )
    {
        const std::vector<std::string> Faults = pMachine->FaultLines();
        EXPECT_TRUE( Faults.empty() ) << pMachine->Name() << ":\n" << ::testing::PrintToString( Faults );
    }
}

// The lobby server is killed and started again while Anna and Bert play:
// each is told the lobby was lost and that the game goes on; the game finds
// the lobby again, and when both have settled for a draw, which ends the
// game, the draw reaches the lobby, whose ladder shows it.
TEST_F( LobbyEndingsTest, TheLobbyRestartsDuringAGameAndItsDrawStillReachesTheLadder )
{
    CLobby Lobby( { { "anna", "annas1secret", "normal" }, { "bert", "berts1secret", "normal" } } );
    ASSERT_FALSE( HasFailure() ) << Lobby.Output();
    CGameMachine Anna( "annette", lobbyplay::LobbySettings( 0 ), std::string( PREFIX ) + "restart_" ),
        Bert( "bertram", lobbyplay::LobbySettings( 1 ), std::string( PREFIX ) + "restart_" );
    const std::vector<CGameMachine*> Machines = { &Anna, &Bert };
    for ( CGameMachine* pMachine : Machines )
        netplay::WaitForMenu( *pMachine );
    ASSERT_FALSE( HasFatalFailure() );
    lobbyplay::LogIn( Anna, "anna", "annas1secret", "01" );
    lobbyplay::LogIn( Bert, "bert", "berts1secret", "01" );
    CreateGame( Anna, "annaswar", "02" );
    JoinTheGame( Bert, "02" );
    ASSERT_FALSE( HasFatalFailure() );
    netplay::Claim( Anna, Anna, 0 );
    netplay::Claim( Bert, Anna, 1 );
    ASSERT_FALSE( HasFatalFailure() );
    Anna.Click( "HostGameWindow", "RulesTurnTimerLongButton", 8, 8 );
    StartAndArrive( Anna, Machines, "03" );
    ASSERT_FALSE( HasFatalFailure() );
    for ( CGameMachine* pMachine : Machines )
        ASSERT_TRUE( pMachine->WaitForLog( "Logging on", 30 ) ) << pMachine->Name();
    if ( SHORT_WALK )
        return;

    // The lobby server is killed and started again: each screen says the
    // lobby was lost and the game goes on; its OK closes the message.
    Lobby.Restart();
    for ( CGameMachine* pMachine : Machines )
    {
        ExpectWords( *pMachine, LOBBY_LOST_WINDOW, { "lobby", "lost", "game goes on" }, "04_lobby_lost", 90 );
        pMachine->Click( "ServerLost", "OKButton", 40, 10 );
    }
    // The game finds the lobby again and logs in with its ticket.
    for ( CGameMachine* pMachine : Machines )
        EXPECT_TRUE( pMachine->WaitForLog( "The lobby is back: logged in again", 90 ) ) << pMachine->Name();

    // Both settle for a draw: the bottom bar's box ticked and its question
    // answered. Once both have, the game ends in a draw by itself.
    for ( CGameMachine* pMachine : Machines )
    {
        WaitForStill( *pMachine, 20 );
        const xpixels::SShot Playing = pMachine->Shot( "05_map" );
        pMachine->Click( "ButtomWindow", "acceptdraw", 10, 10 );
        ASSERT_TRUE( pMachine->WaitForChange( Playing, 312, 284, 712, 484, 30 ) ) << pMachine->Name();
        const xpixels::SShot Asked = pMachine->Shot( "05_accept_a_draw" );
        pMachine->Click( "AcceptDrawConfirmDialog", "OKButton", 40, 10 );
        ASSERT_TRUE( pMachine->WaitForChange( Asked, 312, 284, 712, 484, 30 ) ) << pMachine->Name();
    }

    // The draw reaches the restarted lobby; both screens tell of the draw,
    // and each person goes back to the menu.
    EXPECT_TRUE( netplay::WaitFor( [ & ] { return LadderOf( Lobby, "anna" ) == "0 1 0" && LadderOf( Lobby, "bert" ) == "0 1 0"; },
                                   60 ) )
        << "anna: " << LadderOf( Lobby, "anna" ) << ", bert: " << LadderOf( Lobby, "bert" ) << "\n"
        << Lobby.Output();
    for ( CGameMachine* pMachine : Machines )
    {
        ExpectWords( *pMachine, GAME_OVER_WINDOW, { "agreed", "draw" }, "07_game_over" );
        pMachine->Click( "BriefingWindow", "ContinueButton" );
    }
    for ( CGameMachine* pMachine : Machines )
        ASSERT_NO_FATAL_FAILURE( WaitForMainMenu( *pMachine, "07" ) );

    // Bert reads the ladder: both accounts, their scores after a draw of
    // equals unchanged.
    lobbyplay::LogIn( Bert, "bert", "berts1secret", "08" );
    ASSERT_FALSE( HasFatalFailure() );
    const std::string Ladder = ReadTheLadder( Bert, 2, "09" );
    for ( const char* pAccount : { "anna", "bert" } )
    {
        EXPECT_NE( Ladder.find( pAccount ), std::string::npos ) << pAccount << " in \"" << Ladder << "\"";
        // The draw in the row's own columns: none won, one drawn, none lost.
        EXPECT_EQ( ResultColumns( Ladder, pAccount ), ( std::vector<std::string>{ "0", "1", "0" } ) ) << Ladder;
    }

    for ( CGameMachine* pMachine : Machines )
    {
        const std::vector<std::string> Faults = pMachine->FaultLines();
        EXPECT_TRUE( Faults.empty() ) << pMachine->Name() << ":\n" << ::testing::PrintToString( Faults );
    }
}

} // namespace lobbyendings
