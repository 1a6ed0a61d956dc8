/*
 * Parses separated text into cells held column by column, changes and sorts them, and joins them
 * back into text. Row access, appending and sorting all rest on two rules: the column vectors have
 * equal lengths, and there is at least one of them. The first column can therefore give the row
 * count even in an empty table. Code that adds or removes cells must treat every column alike.
 */
#include "foundation/texttable.h"

#include "foundation/exception.h"

#include <algorithm>
#include <numeric>

namespace
{
    const TCHAR SEPARATOR = u';';
    const TCHAR LINE_FEED = u'\n';

    bool IsHeaderRow( const CString& FirstCell )
    {
        // The emptiness test comes first because an empty cell has no unit 0 to read.
        return !FirstCell.IsEmpty() && FirstCell.GetAt( 0 ) == u'#';
    }
}

CTable::CTable()
    : _Columns( 1 )
{
}

CTable::CTable( const CString& Text )
    : _Columns( 1 )
{
    const TCHAR* pText = Text.GetTCharPtr();
    const int nLength = Text.GetLength();
    // A last line without a line feed is completed into a row, so that the
    // table stays rectangular and no cell of the file is lost.
    const bool bOpenLastLine = nLength > 0 && pText[nLength - 1] != LINE_FEED;

    // First pass: the widest line (in separators) decides the column count.
    int nWidth = 0;
    int nSeparators = 0;
    for ( int i = 0; i < nLength; ++i )
    {
        if ( pText[i] == SEPARATOR )
            ++nSeparators;
        else if ( pText[i] == LINE_FEED )
        {
            nWidth = std::max( nWidth, nSeparators );
            nSeparators = 0;
        }
    }
    if ( bOpenLastLine )
        nWidth = std::max( nWidth, nSeparators );

    // A line has one cell more than separators: "a;b;c" counts two and gives three columns. Empty
    // text leaves one column without rows.
    _Columns.assign( static_cast<std::size_t>( nWidth ) + 1, std::vector<CString>() );

    // Second pass: cells are the stretches between separators and line feeds.
    // Every line yields nWidth + 1 cells, padded with empty cells on the right.
    std::size_t nColumn = 0;
    int nCellStart = 0;
    // Stores the row's last cell, then pads the columns it did not reach. With three columns, the
    // line "x" puts "x" in column 0 and empty cells in columns 1 and 2.
    const auto EndRow = [&]( int nCellEnd ) {
        _Columns[nColumn].push_back( Text.SubString( nCellStart, nCellEnd ) );
        for ( std::size_t c = nColumn + 1; c < _Columns.size(); ++c )
            _Columns[c].push_back( CString() );
        nColumn = 0;
    };
    for ( int i = 0; i < nLength; ++i )
    {
        if ( pText[i] == SEPARATOR )
        {
            // The first pass counted the separators of every line, so nColumn stays within
            // _Columns here.
            _Columns[nColumn].push_back( Text.SubString( nCellStart, i ) );
            ++nColumn;
            nCellStart = i + 1;
        }
        else if ( pText[i] == LINE_FEED )
        {
            EndRow( i );
            nCellStart = i + 1;
        }
    }
    if ( bOpenLastLine )
        EndRow( nLength );
}

int CTable::GetNoOfRows() const
{
    return static_cast<int>( _Columns[0].size() );
}

int CTable::GetNoOfColumns() const
{
    // The column kept by an empty table is only storage and is not counted.
    return GetNoOfRows() == 0 ? 0 : static_cast<int>( _Columns.size() );
}

CString& CTable::Get( int nColumn, int nRow )
{
    // The indexes are not checked here. The reference points into the column's vector, so AddRow,
    // Sort or Clear may invalidate it.
    return _Columns[nColumn][nRow];
}

const CString& CTable::Get( int nColumn, int nRow ) const
{
    return _Columns[nColumn][nRow];
}

CTable::TRow CTable::GetRow( int nRow ) const
{
    TRow Row;
    Row.reserve( _Columns.size() );
    for ( const std::vector<CString>& Column : _Columns )
        Row.push_back( Column[nRow] );
    return Row;
}

void CTable::AddRow( const TRow& Row )
{
    const std::size_t nCells = Row.size();
    if ( static_cast<int>( nCells ) > GetNoOfColumns() )
    {
        // Without rows, widening needs no filling. Otherwise each new column first receives one
        // empty cell per existing row, so that the push below leaves all columns equally long.
        if ( GetNoOfRows() == 0 )
            _Columns.resize( std::max<std::size_t>( nCells, 1 ) );
        else
            _Columns.resize( nCells, std::vector<CString>( _Columns[0].size() ) );
    }
    for ( std::size_t c = 0; c < _Columns.size(); ++c )
        _Columns[c].push_back( c < nCells ? Row[c] : CString() );
}

int CTable::FindRow( int nColumn, const CString& Text ) const
{
    MORVANE_ASSERT( nColumn < GetNoOfColumns() );
    // This test gives -1 even where the assertion lets execution go on. A table without rows has
    // no valid column.
    if ( nColumn < 0 || nColumn >= GetNoOfColumns() )
        return -1;
    const std::vector<CString>& Column = _Columns[nColumn];
    for ( std::size_t r = 0; r < Column.size(); ++r )
    {
        if ( Column[r] == Text )
            return static_cast<int>( r );
    }
    return -1;
}

bool CTable::operator==( const CTable& Other ) const
{
    if ( GetNoOfRows() != Other.GetNoOfRows() || GetNoOfColumns() != Other.GetNoOfColumns() )
        return false;
    return GetNoOfRows() == 0 || _Columns == Other._Columns;
}

CString CTable::ToText() const
{
    const CString Separator( SEPARATOR );
    const CString LineFeed( LINE_FEED );
    CString Text;
    const int nRows = GetNoOfRows();
    for ( int r = 0; r < nRows; ++r )
    {
        // Padding cells are written too: "a;b" followed by a line "c" comes back with "c;" as its
        // second line.
        for ( std::size_t c = 0; c < _Columns.size(); ++c )
        {
            if ( c != 0 )
                Text += Separator;
            Text += _Columns[c][r];
        }
        Text += LineFeed;
    }
    return Text;
}

void CTable::Sort()
{
    const int nRows = GetNoOfRows();
    if ( nRows == 0 )
        return;
    int nHeaderRows = 0;
    // Only the unbroken run at the top counts as header; a "#" row further down is sorted like the
    // others.
    while ( nHeaderRows < nRows && IsHeaderRow( _Columns[0][nHeaderRows] ) )
        ++nHeaderRows;

    // A row's cells are spread over the columns, so row numbers are sorted first and the cells
    // follow in one go.
    std::vector<int> Order( static_cast<std::size_t>( nRows ) );
    std::iota( Order.begin(), Order.end(), 0 );
    std::stable_sort( Order.begin() + nHeaderRows, Order.end(), [this]( int nRow1, int nRow2 ) {
        for ( const std::vector<CString>& Column : _Columns )
        {
            // The first differing column decides. Equal rows must yield false, as the sort
            // requires a strict ordering.
            if ( Column[nRow1] != Column[nRow2] )
                return Column[nRow1] < Column[nRow2];
        }
        return false;
    } );

    std::vector<std::vector<CString>> Sorted( _Columns.size() );
    for ( std::size_t c = 0; c < _Columns.size(); ++c )
    {
        Sorted[c].reserve( Order.size() );
        // Order holds each row number once, so no cell is moved from twice. With Order 0, 2, 1 the
        // new row 1 takes old row 2. The comparison reads _Columns, so moving has to wait until
        // sorting is done.
        for ( int nRow : Order )
            Sorted[c].push_back( std::move( _Columns[c][nRow] ) );
    }
    _Columns = std::move( Sorted );
}

void CTable::Clear()
{
    _Columns.assign( 1, std::vector<CString>() );
}
