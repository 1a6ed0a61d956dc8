/*
 * Packs a whole table into one byte buffer plus two arrays of end offsets, one for fields and one
 * for rows. Filling only appends: AddField stores bytes and the field's end, then EndRow closes
 * the row over the fields added since the last one. Reading goes the other way, from row to field
 * range to byte range, and makes a CString only at the last step. Write and ReadToken carry the
 * rows through the text format as string lists.
 */
#include "lobby/queryresult.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "foundation/utf8.h"

CQueryResult::CQueryResult() {}

CQueryResult::~CQueryResult() {}

void CQueryResult::AddRow( const std::vector<CString>& Row )
{
    for ( const CString& Field : Row )
    {
        const std::string Bytes = ToUtf8( Field );
        AddField( Bytes.data(), Bytes.size() );
    }
    EndRow();
}

// An empty field adds no bytes but still records an end, so it keeps its column. Until EndRow
// runs, the field belongs to no row and the getters cannot reach it.
void CQueryResult::AddField( const char* pBytes, size_t nLength )
{
    // Subtracting from the limit cannot wrap, as adding the two sizes could; this check also keeps
    // every offset within uint32_t.
    if ( nLength > UINT32_MAX - _Bytes.size() )
        throw std::length_error( "a query result of more than 4 GiB" );
    if ( nLength > 0 )
        _Bytes.append( pBytes, nLength );
    _FieldEnds.push_back( static_cast<uint32_t>( _Bytes.size() ) );
}

// Called with no new fields, this repeats the previous end and makes a row of zero fields.
void CQueryResult::EndRow()
{
    _RowEnds.push_back( static_cast<uint32_t>( _FieldEnds.size() ) );
}

// The counts come on top of what is already held. A negative column count is taken as zero.
void CQueryResult::Reserve( int nRows, int nColumns, size_t nBytesPerRow )
{
    if ( nRows <= 0 )
        return;
    _RowEnds.reserve( _RowEnds.size() + size_t( nRows ) );
    _FieldEnds.reserve( _FieldEnds.size() + size_t( nRows ) * size_t( std::max( nColumns, 0 ) ) );
    _Bytes.reserve( _Bytes.size() + size_t( nRows ) * nBytesPerRow );
}

int CQueryResult::GetFieldCount( int nRow ) const
{
    if ( nRow < 0 || nRow >= GetRowCount() )
        return 0;
    // With rows of two and three fields _RowEnds is {2, 5}, so row 1 has 5 - 2 = 3 fields.
    return static_cast<int>( _RowEnds[ nRow ] - RowStart( nRow ) );
}

std::vector<CString> CQueryResult::GetRow( int nRow ) const
{
    std::vector<CString> Row;
    const int nFields = GetFieldCount( nRow );
    Row.reserve( nFields );
    for ( int nColumn = 0; nColumn < nFields; ++nColumn )
        Row.push_back( GetField( nRow, nColumn ) );
    return Row;
}

// The view points into _Bytes, so adding fields may invalidate it. A bad row has a field count of
// 0, so the column test rejects it too.
std::string_view CQueryResult::GetBytes( int nRow, int nColumn ) const
{
    if ( nColumn < 0 || nColumn >= GetFieldCount( nRow ) )
        return {};
    // For rows {"ab", "c"} and {"def"}, _FieldEnds is {2, 3, 6} and _RowEnds {2, 3}. Row 1, column
    // 0 is field 2, bytes 3 to 6: "def".
    const size_t nField = RowStart( nRow ) + static_cast<size_t>( nColumn );
    const size_t nBegin = nField == 0 ? 0 : _FieldEnds[ nField - 1 ];
    return std::string_view( _Bytes ).substr( nBegin, _FieldEnds[ nField ] - nBegin );
}

CString CQueryResult::GetField( int nRow, int nColumn ) const
{
    const std::string_view Bytes = GetBytes( nRow, nColumn );
    return FromUtf8( Bytes.data(), Bytes.size() );
}

int CQueryResult::GetInt( int nRow, int nColumn ) const
{
    return GetField( nRow, nColumn ).ToInt();
}

void CQueryResult::Write( CWriter& Writer ) const
{
    for ( int nRow = 0; nRow < GetRowCount(); ++nRow )
    {
        const int nFields = GetFieldCount( nRow );
        // A row without fields leaves no trace in the output, so later rows move up when it is
        // read back.
        if ( nFields == 0 )
            continue;
        Writer.WriteKey( KW_row );
        Writer.BeginBlock();
        for ( int nColumn = 0; nColumn < nFields; ++nColumn )
            Writer.WriteStringValue( GetField( nRow, nColumn ) );
        Writer.EndBlock();
    }
}

// Each `row` key appends one row, so reading into a filled result extends it.
void CQueryResult::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_row )
    {
        CPersistent::ReadToken( Parser, nKey );
        return;
    }
    std::vector<CString> Row;
    Parser.ReadStringList( Row );
    AddRow( Row );
}

std::ostream& operator<<( std::ostream& Stream, const CQueryResult& Result )
{
    for ( int nRow = 0; nRow < Result.GetRowCount(); ++nRow )
    {
        const std::vector<CString> Row = Result.GetRow( nRow );
        for ( size_t nField = 0; nField < Row.size(); ++nField )
        {
            if ( nField > 0 )
                Stream << ' ';
            Stream << Row[ nField ];
        }
        Stream << '\n';
    }
    return Stream;
}
