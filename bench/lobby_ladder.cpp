// Speed of the lobby server's database work on SQLite: the ladder list of
// 10,000 users (goal: under 30 ms; measured 17 ms, median of three, on the
// project's eight-core machine under load), one user's ladder lookup with
// its rank, and a login's account lookup. The server reads the ladder once
// for all the ladder requests of a few seconds.
//
// Run with --benchmark_repetitions=N to get the median of N runs.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "lobby/lobbystore.h"
#include "lobby/usercommands.h"
#include "network/order.h"
#include "lobbydatabase/sqlitedatabase.h"

namespace
{
const int USERS = 10000;

// A database file of 10,000 users with ladder rows, made once.
struct CLadderDatabase
{
    CLadderDatabase()
        : Folder( std::filesystem::temp_directory_path() / ( "palandry_bench_ladder_" + std::to_string( getpid() ) ) )
    {
        std::filesystem::create_directories( Folder );
        pDatabase = std::make_unique<CSqliteDatabase>( ( Folder / "lobby.db" ).string() );
        pDatabase->Connect( CString( "metaserver" ) );
        pDatabase->CreateSchema();
        CLobbyStore Store( *pDatabase );
        CDatabaseTransaction Transaction( *pDatabase );
        for ( int nUser = 0; nUser < USERS; ++nUser )
        {
            const int nId = Store.AddAccount( CString( ( "user" + std::to_string( nUser ) ).c_str() ), "hash",
                                              CString( USER_TYPE_NORMAL ) );
            pDatabase->Query( "INSERT INTO palandry_ladder VALUES ($1, $2, $3, $4, $5, $6, $7)",
                              { nId, nUser % 50, nUser % 40, nUser % 20, nUser % 15, nUser % 5, ( nUser * 7919 ) % 20000 } );
        }
        Transaction.Commit();
    }
    ~CLadderDatabase()
    {
        pDatabase->Close();
        std::filesystem::remove_all( Folder );
    }

    std::filesystem::path Folder;
    std::unique_ptr<CSqliteDatabase> pDatabase;
};

CLadderDatabase& Database()
{
    static CLadderDatabase s_Database;
    return s_Database;
}

void BM_LadderOf10000Users( benchmark::State& State )
{
    CLobbyStore Store( *Database().pDatabase );
    size_t nRows = 0;
    for ( auto _ : State )
        nRows = Store.GetLadder().size();
    if ( nRows != size_t( USERS ) )
        State.SkipWithError( "the ladder lacks users" );
}
BENCHMARK( BM_LadderOf10000Users )->Unit( benchmark::kMillisecond );

// The whole answer to a ladder request: the query, the records and the reply
// packet as it goes on the wire.
void BM_LadderReplyOf10000Users( benchmark::State& State )
{
    CLobbyStore Store( *Database().pDatabase );
    int64_t nBytes = 0;
    for ( auto _ : State )
    {
        CAllUserList Reply( 0x7F000001u, 1634, Store.GetLadder(), USERLIST_LADDER );
        nBytes = WriteCommandToBlob( Reply ).GetSize();
    }
    State.counters[ "packet_kB" ] = double( nBytes ) / 1024.0;
}
BENCHMARK( BM_LadderReplyOf10000Users )->Unit( benchmark::kMillisecond );

void BM_LadderLookupWithRank( benchmark::State& State )
{
    CLobbyStore Store( *Database().pDatabase );
    int nUser = 0;
    for ( auto _ : State )
        benchmark::DoNotOptimize(
            Store.FindUser( CString( ( "user" + std::to_string( nUser++ % USERS ) ).c_str() ), true ).GetRank() );
}
BENCHMARK( BM_LadderLookupWithRank )->Unit( benchmark::kMicrosecond );

void BM_LoginAccountLookup( benchmark::State& State )
{
    CLobbyStore Store( *Database().pDatabase );
    int nUser = 0;
    for ( auto _ : State )
        benchmark::DoNotOptimize( Store.FindLogin( CString( ( "user" + std::to_string( nUser++ % USERS ) ).c_str() ) ) );
}
BENCHMARK( BM_LoginAccountLookup )->Unit( benchmark::kMicrosecond );
}
