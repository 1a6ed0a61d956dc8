// Fuzz target: rows the lobby server reads back from its database. A
// database is shared with other programs and outlives versions of the
// server, so its rows may hold anything its columns allow (SQLite keeps
// texts in number columns): the bytes become rows of every table, written
// past the server's own checks, and then every question the server asks of
// those tables is asked. A question may fail with the database's exception;
// nothing may crash.
#include "fuzzlobbystore.h"
#include "foundation/blob.h"
#include "lobby/lobbystore.h"
#include "lobbydatabase/sqlitedatabase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// Reads the input as a run of small values.
class CBytes
{
public:
    CBytes( const uint8_t* pData, size_t nSize ) : _pData( pData ), _nSize( nSize ) {}
    bool AtEnd() const { return _nAt >= _nSize; }
    uint8_t Byte() { return _nAt < _nSize ? _pData[_nAt++] : 0; }
    // A text of up to 31 bytes, as stored: any bytes at all.
    CString Text()
    {
        const size_t nLength = Byte() % 32;
        std::string Text;
        for ( size_t i = 0; i < nLength && !AtEnd(); ++i )
            Text.push_back( char( Byte() ) );
        return CString( Text.c_str() );
    }
    // A number or a text, as the byte chooses: any column may hold either.
    CSqlValue Value()
    {
        switch ( Byte() % 4 )
        {
        case 0: return CSqlValue( int64_t( int8_t( Byte() ) ) );
        case 1: return CSqlValue( int64_t( 1 ) << ( Byte() % 63 ) );
        case 2: return CSqlValue( -( int64_t( 1 ) << ( Byte() % 63 ) ) - 1 );
        default: return Text();
        }
    }

private:
    const uint8_t* _pData;
    size_t _nSize;
    size_t _nAt = 0;
};

// The tables and their columns, every one written with a value of the input.
struct TTable
{
    const char* szInsert;
    int nValues;
};
const TTable TABLES[] = {
    { "INSERT OR IGNORE INTO users (id, username, password, idletime, type, status) VALUES ($1, $2, $3, $4, $5, $6)", 6 },
    { "INSERT OR IGNORE INTO created_palandry_games (id, name, creator, status, ladder, password, datetime) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7)",
      7 },
    { "INSERT OR IGNORE INTO palandry_stored_games (id, games) VALUES ($1, $2)", 2 },
    { "INSERT OR IGNORE INTO users_in_palandrygames (\"user\", game) VALUES ($1, $2)", 2 },
    { "INSERT OR IGNORE INTO palandry_ladder (\"user\", started, finnished, won, lost, draw, score) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7)",
      7 },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    CSqliteDatabase Database( ":memory:" );
    Database.Connect( "metaserver" );
    Database.CreateSchema();
    CBytes Bytes( pData, nSize );
    for ( int nRows = 0; nRows < 64 && !Bytes.AtEnd(); ++nRows )
    {
        const TTable& Table = TABLES[Bytes.Byte() % ( sizeof( TABLES ) / sizeof( TABLES[0] ) )];
        TSqlValues Values;
        for ( int i = 0; i < Table.nValues; ++i )
            Values.push_back( Bytes.Value() );
        AskStore( [&] { Database.Query( Table.szInsert, Values ); } );
    }

    CLobbyStore Store( Database );
    AskEveryUserQuestion( Store, {} );
    for ( int nGame = -1; nGame < 4; ++nGame )
        AskStore( [&] { Store.GetGameCreator( nGame ); } );
    return 0;
}
