// What one account's requests of its saved games cost the others: the lobby
// program (palandry_lobby, or the program that PALANDRY_SAVEDGAMES_LOBBY
// names) on SQLite in a folder of its own; the account anna has ten saved
// games of 1.46 MB of stored text each. While bo says a line in a channel
// every half second and cy hears it, anna asks for her saved games 1, 5 and
// 50 times at once and then reads nothing more (her answers cost the server
// alone, not the benchmark's own loop). Reported for each: the longest time
// a line took from bo to cy (ms), from the requests until every line sent
// has come and five seconds have passed (at most 120 s; a line still
// missing then counts as 120 s), and the server's peak resident memory
// (MB). A run in which a login or the channel is missing fails.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "lobby/chatcommands.h"
#include "lobby/listcommands.h"
#include "lobby/lobbystore.h"
#include "lobby/logincommands.h"
#include "lobbydatabase/sqlitedatabase.h"

#include "lobbyplayer.h"

namespace
{
using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// 1,095,000 bytes are 365,000 groups of three, each four Base64 characters, so a game takes
// 1,460,000 characters without padding and the ten take 14.6 MB.
constexpr int SAVED_GAMES = 10;
// Stored as Base64: 1.46 MB of text.
constexpr int GAME_BYTES = 1'095'000;

// Reads the kernel's high-water mark of resident memory, given in kB: "VmHWM: 204800 kB" gives
// 200.0, as atof skips the blanks and stops at the unit. The mark does not fall while the process
// runs, so a later round's figure includes the peaks of the rounds before it. Without such a line,
// as when the process is gone, the result is -1.
double PeakMegabytes( pid_t nProcess )
{
    std::ifstream Status( "/proc/" + std::to_string( nProcess ) + "/status" );
    std::string Line;
    while ( std::getline( Status, Line ) )
        if ( Line.rfind( "VmHWM:", 0 ) == 0 )
            return std::atof( Line.c_str() + 6 ) / 1024.0;
    return -1.0;
}

// Round goes into the session name but not the user name, so one account can have several sessions
// here: "Savedanna", then "Savedanna1", "Savedanna5" and "Savedanna50".
struct CPlayer : CLobbyBenchPlayer
{
    CPlayer( const std::string& UserName, int nPort, const std::string& Round = "" )
        : CLobbyBenchPlayer( "Saved" + UserName + Round, UserName, nPort, "bench" ), Games( *this )
    {
    }
    void OnChat( const CStandardChatMessage& Message, bool bNotice ) override
    {
        if ( bNotice )
            return;
        const std::string Text = Message.GetMessage().GetCharPtr();
        const size_t nAt = Text.find( "line " );
        if ( nAt != std::string::npos )
            Heard.push_back( { std::atoi( Text.c_str() + nAt + 5 ), TClock::now() } );
    }
    struct CGames : CGameListReceiver
    {
        explicit CGames( CPlayer& Player ) : CGameListReceiver( MYGAMES_HANDLER_ID, Player.SessionName ), _Player( Player ) {}
        void OnGameList( const std::vector<CHostedGameRecord*>& ) override { ++_Player.nLists; }
        CPlayer& _Player;
    } Games;
    int nLists = 0;
    std::vector<std::pair<int, TClock::time_point>> Heard;
};

// The shell's status for a pipeline is that of its last command, so a program that fails after the
// pipe makes this false, as does a cd that fails before it.
bool Run( const std::string& Command )
{
    return std::system( Command.c_str() ) == 0;
}

void BM_SavedGamesAgainstChat( benchmark::State& State )
{
    const char* pProgram = std::getenv( "PALANDRY_SAVEDGAMES_LOBBY" );
    const std::string Program = pProgram ? pProgram : PALANDRY_LOBBY_SERVER;
    const std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ( "palandry-savedgames-" + std::to_string( getpid() ) );
    std::filesystem::remove_all( Folder );
    std::filesystem::create_directories( Folder );
    // The process number spreads runs over ports 32100 to 32299: process 4321 gets 32221.
    const int nPort = 32100 + int( getpid() % 200 );
    PrepareLobbyPlayers();
    for ( auto _ : State )
    {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a program starts. The channel's name must be the one that bo and cy join below.
        std::ofstream( Folder / "channels.txt" )
            << "channellist = {\n    channel = { name = \"Main\" type = 1 password = \"\" }\n}\n";
        std::ofstream( Folder / "motd.txt" ) << "Welcome\n";
        // The program itself adds the accounts, run inside the folder and given the password on
        // its standard input. The logins below must use the same password.
        for ( const char* pName : { "anna", "bo", "cy" } )
            if ( !Run( "cd '" + Folder.string() + "' && printf 'long enough\\n' | '" + Program +
                       "' --create-schema --password-strength minimum --add-account " + pName + " >/dev/null" ) )
            {
                State.SkipWithError( "accounts could not be added" );
                return;
            }
        {
            CSqliteDatabase Database( ( Folder / "metaserver.db" ).string() );
            if ( !Database.Connect( CString() ) )
            {
                State.SkipWithError( "the database could not be opened" );
                return;
            }
            CLobbyStore Store( Database );
            // The fixed seed gives the same bytes in every run, and one generator runs on through
            // all the games, so their contents differ from each other.
            std::mt19937 Random( 7 );
            for ( int i = 0; i < SAVED_GAMES; ++i )
            {
                CHostedGameRecord Record( 1, 0, 0, CString( ( "saved " + std::to_string( i ) ).c_str() ), CString( "anna" ),
                                          false, CString(), CDateTime{ 2026, 12, 17, 9, 5 } );
                const int nGame = Store.CreateGame( Record );
                std::string Bytes( GAME_BYTES, '\0' );
                for ( char& c : Bytes )
                    c = char( Random() );
                CBlob Data;
                Data.Append( Bytes.data(), int( Bytes.size() ) );
                Store.LaunchGame( nGame, Data, {}, false );
                Store.SetGameStatus( nGame, 1 );
            }
            Store.CleanupGames( CString( "anna" ) );
        }
        pid_t nServer = fork();
        if ( nServer == 0 )
        {
            // The server runs in the folder prepared above, and its output goes to a file there
            // instead of into the benchmark's report.
            if ( chdir( Folder.c_str() ) != 0 || !freopen( "out.txt", "w", stdout ) )
                _exit( 1 );
            const std::string Port = std::to_string( nPort );
            execl( Program.c_str(), Program.c_str(), "--bind", "127.0.0.1", "--port", Port.c_str(), "--version", "bench",
                   "--password-strength", "minimum", static_cast<char*>( nullptr ) );
            // Reached only if execl failed. _exit ends the child without running the exit handlers
            // or flushing the stdio buffers it copied from the benchmark.
            _exit( 1 );
        }
        // Each player tries to connect only once, so the server must be listening by the end of
        // this wait.
        std::this_thread::sleep_for( 2s );
        CPlayer Anna( "anna", nPort ), Bo( "bo", nPort ), Cy( "cy", nPort );
        CPlayer* const Players[] = { &Anna, &Bo, &Cy };
        bool bAnnaReads = true;
        auto Pump = [ & ] {
            for ( CPlayer* pPlayer : Players )
                if ( pPlayer != &Anna || bAnnaReads )
                    pPlayer->Session.Update();
            std::this_thread::sleep_for( 1ms );
        };
        // Pumps before it tests, so the connections are serviced while waiting; false means that
        // the limit passed first.
        auto Until = [ & ]( auto Done, std::chrono::seconds Limit ) {
            for ( const auto End = TClock::now() + Limit; TClock::now() < End; )
            {
                Pump();
                if ( Done() )
                    return true;
            }
            return false;
        };
        // Once a step fails, bReady stays false and the later steps are skipped, their 30-second
        // waits included.
        bool bReady = true;
        for ( CPlayer* pPlayer : Players )
        {
            bReady = bReady && pPlayer->Session.Connect();
            if ( bReady )
                pPlayer->Session.PostOrder(
                    new CRequestLogin( pPlayer->Name, CString( "long enough" ), CRef( &pPlayer->Login ) ) );
        }
        bReady = bReady && Until( [ & ] { return Anna.nResult == LOGIN_OK && Bo.nResult == LOGIN_OK && Cy.nResult == LOGIN_OK; }, 30s );
        for ( CPlayer* pPlayer : { &Bo, &Cy } )
            if ( bReady )
                pPlayer->Session.PostOrder( new CJoinChannel( CString( "Main" ), pPlayer->nUserId, CString(), pPlayer->Name,
                                                              CRef( &pPlayer->Channels ) ) );
        // Both must be in the channel before the first line: one that cy missed would count as 120
        // s.
        bReady = bReady && Until( [ & ] { return Bo.bInChannel && Cy.bInChannel; }, 30s );
        if ( !bReady )
        {
            kill( nServer, SIGTERM );
            waitpid( nServer, nullptr, 0 );
            State.SkipWithError( "the players could not log in" );
            return;
        }
        bAnnaReads = false;
        // Line numbers run on through all rounds and Sent grows with them, so Sent[ n ] is the
        // time of line n.
        int nLine = 0;
        std::vector<TClock::time_point> Sent;
        for ( int nRequests : { 1, 5, 50 } )
        {
            // A connection of her own for each round: the last one may have
            // been dropped for its unread answers.
            auto pAnna = std::make_unique<CPlayer>( "anna", nPort, std::to_string( nRequests ) );
            if ( !pAnna->Session.Connect() )
            {
                State.SkipWithError( "anna could not connect again" );
                break;
            }
            pAnna->Session.PostOrder( new CRequestLogin( pAnna->Name, CString( "long enough" ), CRef( &pAnna->Login ) ) );
            // Pump does not know this connection, so the condition updates it itself.
            if ( !Until( [ & ] {
                     pAnna->Session.Update();
                     return pAnna->nResult == LOGIN_OK;
                 }, 30s ) )
            {
                State.SkipWithError( "anna could not log in again" );
                break;
            }
            for ( int i = 0; i < nRequests; ++i )
                pAnna->Session.PostOrder( new CRequest( REQUEST_OWNGAMES, pAnna->Name ) );
            // The last update of her connection in this round; whatever arrives later stays
            // unread.
            pAnna->Session.Update();
            const size_t nFirstLine = Sent.size();
            const auto Start = TClock::now();
            auto NextLine = Start;
            // An undisturbed round sends ten lines, at 0 to 4.5 s, and ends at 5 s. While a line
            // is missing, new ones still go out every half second.
            while ( TClock::now() < Start + 120s && ( TClock::now() < Start + 5s || Cy.Heard.size() < Sent.size() ) )
            {
                if ( TClock::now() >= NextLine )
                {
                    Bo.Session.PostOrder( new CMessage( CString( ( "line " + std::to_string( nLine++ ) ).c_str() ), Bo.nUserId, Bo.Name ) );
                    Sent.push_back( TClock::now() );
                    // Counted from the planned time, not from now, so a late pass does not shift
                    // the lines after it; overdue ones follow one per pass.
                    NextLine += 500ms;
                }
                Pump();
            }
            double fWorst = 0.0;
            for ( size_t n = nFirstLine; n < Sent.size(); ++n )
            {
                // Stays at 120 s unless cy heard line n, so a single lost line decides the round's
                // worst time.
                double fMs = 120000.0;
                for ( const auto& [ nHeard, At ] : Cy.Heard )
                    if ( nHeard == int( n ) )
                        fMs = std::chrono::duration<double, std::milli>( At - Sent[ n ] ).count();
                fWorst = std::max( fWorst, fMs );
            }
            State.counters[ "chat_ms_" + std::to_string( nRequests ) ] = fWorst;
            // Must come before the server is stopped, while its status can still be read.
            State.counters[ "peak_MB_" + std::to_string( nRequests ) ] = PeakMegabytes( nServer );
        }
        // A failed round leaves its loop with break, not return, so the server is stopped here and
        // the folder removed in that case too.
        kill( nServer, SIGTERM );
        waitpid( nServer, nullptr, 0 );
    }
    std::filesystem::remove_all( Folder );
}
// One iteration only: the folder is made once, so a second would add the same accounts to the same
// database again.
BENCHMARK( BM_SavedGamesAgainstChat )->Iterations( 1 )->Unit( benchmark::kSecond );
} // namespace
