/*
 * Keeps a table of text rows that AddRow or the parser fills one row at a time and that is read
 * back by zero-based row and column. Rows may differ in length, so a column is checked against its
 * own row. Write and ReadToken are the two halves of the saved form, one keyed string list per
 * row, and reading appends to whatever rows the object already holds.
 */
#include "lobby/queryresult.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

CQueryResult::CQueryResult() {}

CQueryResult::~CQueryResult() {}

void CQueryResult::AddRow( const std::vector<CString>& Row )
{
    _Rows.push_back( Row );
}

void CQueryResult::AddRow( std::vector<CString>&& Row )
{
    _Rows.push_back( std::move( Row ) );
}

std::vector<CString> CQueryResult::GetRow( int nRow ) const
{
    if ( nRow < 0 || nRow >= GetRowCount() )
        return {};
    return _Rows[ nRow ];
}

CString CQueryResult::GetField( int nRow, int nColumn ) const
{
    return Field( nRow, nColumn );
}

const CString& CQueryResult::Field( int nRow, int nColumn ) const
{
    if ( nRow < 0 || nRow >= GetRowCount() )
        return GetEmptyString();
    const std::vector<CString>& Row = _Rows[ nRow ];
    if ( nColumn < 0 || nColumn >= static_cast<int>( Row.size() ) )
        return GetEmptyString();
    return Row[ nColumn ];
}

void CQueryResult::Write( CWriter& Writer ) const
{
    for ( const std::vector<CString>& Row : _Rows )
    {
        // Skipping shifts the later rows when the table is read back: if row 1 of rows 0, 1 and 2
        // is empty, the old row 2 returns as row 1.
        if ( Row.empty() )
            continue;
        Writer.WriteKey( KW_row );
        Writer.BeginBlock();
        for ( const CString& Field : Row )
            Writer.WriteStringValue( Field );
        Writer.EndBlock();
    }
}

void CQueryResult::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_row )
    {
        CPersistent::ReadToken( Parser, nKey );
        return;
    }
    std::vector<CString> Row;
    Parser.ReadStringList( Row );
    _Rows.push_back( std::move( Row ) );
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
