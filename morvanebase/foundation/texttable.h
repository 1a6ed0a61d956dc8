#ifndef MORVANE_FOUNDATION_TEXTTABLE_H
#define MORVANE_FOUNDATION_TEXTTABLE_H

// CTable: a rectangular table of text cells, read from ';'-separated text
// with one row per line and written back in the same form. The format is
// bare: no quoting, no escaping, no trimming. ';' always separates two cells,
// a line feed always ends a row, and every other unit (blanks, tabs,
// quotation marks and carriage returns included) belongs to its cell.

#include "foundation/string.h"

#include <vector>

class CTable
{
public:
    typedef std::vector<CString> TRow;

    // One empty column and no rows.
    CTable();
    // The table parsed from the text. Every text gives a table; a last line
    // without a line feed is read as if one followed it.
    explicit CTable( const CString& Text );

    int GetNoOfRows() const;
    // 0 for a table without rows.
    int GetNoOfColumns() const;

    // The cell of a column and a row; both must be in range.
    CString& Get( int nColumn, int nRow );
    const CString& Get( int nColumn, int nRow ) const;
    // The row's cells from column 0 to the last column.
    TRow GetRow( int nRow ) const;
    // Appends a row; the table grows columns for a longer row and pads a
    // shorter one with empty cells on the right.
    void AddRow( const TRow& Row );
    // The first row whose cell in the column equals the text, or -1.
    int FindRow( int nColumn, const CString& Text ) const;

    bool operator==( const CTable& Other ) const;
    bool operator!=( const CTable& Other ) const { return !( *this == Other ); }

    // Every row's cells joined by ";", each row followed by a line feed.
    CString ToText() const;
    // Leading rows whose first cell begins with "#" stay on top in their
    // order; the other rows are sorted by their cells, column by column.
    void Sort();
    // Back to the single empty column of a new table.
    void Clear();

private:
    // Column by column: cell (c, r) is _Columns[c][r].
    std::vector<std::vector<CString>> _Columns;
};

#endif
