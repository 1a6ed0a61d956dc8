// Fuzz target: result rows as a PostgreSQL server hands them to the lobby
// server. The input is a run of results, one for each statement the server
// runs in turn: a byte of columns and one of rows, then every field as a
// length byte (255 for NULL) and its bytes, which may be anything a text
// column holds. Each result is built with libpq's own functions, read as
// the PostgreSQL database reads a result, and answers the statement; the
// server's every question is asked of such answers. A question may fail
// with the database's exception; nothing may crash.
#include "fuzzlobbystore.h"
#include "foundation/blob.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/lobbystore.h"
#include "lobbydatabase/postgresdatabase.h"

#include <libpq-fe.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The results of the input, one per statement; empty ones when it is used
// up.
class CRecordedServer : public CDatabase
{
public:
    CRecordedServer( const uint8_t* pData, size_t nSize ) : _pData( pData ), _nSize( nSize ) {}
    bool Connect( const CString& ) override { return true; }
    void Close() override {}
    CQueryResult Query( const CString& Statement, const TSqlValues& ) override
    {
        const CString Text = Statement;
        if ( Text == CString( "BEGIN" ) || Text == CString( "COMMIT" ) || Text == CString( "ROLLBACK" ) )
            return CQueryResult();
        // The server's refusal of a statement is an answer too.
        if ( Byte() == 0xEE )
            throw MORVANE_DATABASE_EXCEPTION( CString( "refused" ) );
        const int nColumns = Byte() % 17;
        const int nRows = Byte() % 9;
        PGresult* pResult = PQmakeEmptyPGresult( nullptr, PGRES_TUPLES_OK );
        std::vector<std::string> Names( static_cast<size_t>( nColumns ) );
        std::vector<PGresAttDesc> Columns( static_cast<size_t>( nColumns ) );
        for ( int i = 0; i < nColumns; ++i )
        {
            Names[size_t( i )] = "c" + std::to_string( i );
            Columns[size_t( i )] = PGresAttDesc{ Names[size_t( i )].data(), 0, 0, 0, 25 /* text */, -1, -1 };
        }
        if ( nColumns > 0 )
            PQsetResultAttrs( pResult, nColumns, Columns.data() );
        for ( int nRow = 0; nColumns > 0 && nRow < nRows; ++nRow )
            for ( int nColumn = 0; nColumn < nColumns; ++nColumn )
            {
                const int nLength = Byte();
                std::string Field;
                for ( int i = 0; nLength != 255 && i < nLength && !AtEnd(); ++i )
                    Field.push_back( char( Byte() ) );
                PQsetvalue( pResult, nRow, nColumn, nLength == 255 ? nullptr : Field.data(),
                            nLength == 255 ? -1 : int( Field.size() ) );
            }
        CQueryResult Result = ReadResultRows( pResult );
        PQclear( pResult );
        return Result;
    }

private:
    bool AtEnd() const { return _nAt >= _nSize; }
    uint8_t Byte() { return _nAt < _nSize ? _pData[_nAt++] : 0; }

    const uint8_t* _pData;
    size_t _nSize;
    size_t _nAt = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    CRecordedServer Server( pData, nSize );
    CLobbyStore Store( Server );
    AskEveryUserQuestion( Store, { CString( "anna" ) } );
    AskStore( [&] { Store.SetBanned( CString( "anna" ), true ); } );
    AskStore( [&] { Store.GetGameCreator( 1 ); } );
    AskStore( [&] { Store.StoreGameData( 1, CBlob() ); } );
    AskStore( [&] { Store.SetGameStatus( 1, 0 ); } );
    AskStore( [&] { Store.GetResultReports( 1 ); } );
    AskStore( [&] { Store.CountReports( 1, { { 1, REPORT_WON }, { 2, REPORT_LOST } } ); } );
    return 0;
}
