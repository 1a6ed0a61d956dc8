/*
 * Checks CTable, which holds text as rows of cells, with semicolons between cells and a line feed
 * after a row. Text goes in through the constructor and comes back through ToText; in between,
 * rows are padded with empty cells to the width of the widest. Sorting, adding, finding and
 * comparing rows are tested on small tables. CellsOf and RowOf translate between CTable and plain
 * 8-bit strings.
 */
#include "foundation/texttable.h"

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <string>
#include <vector>

namespace
{
    typedef std::vector<std::vector<std::string>> TCells;

    // The table row by row, as 8-bit texts.
    TCells CellsOf( const CTable& Table )
    {
        TCells Cells;
        for ( int r = 0; r < Table.GetNoOfRows(); ++r )
        {
            std::vector<std::string> Row;
            for ( const CString& Cell : Table.GetRow( r ) )
                Row.push_back( Cell.GetCharPtr() );
            Cells.push_back( Row );
        }
        return Cells;
    }

    // Lets a test spell a row as a braced list; its length may differ from the table's width,
    // which the AddRow test relies on.
    CTable::TRow RowOf( std::initializer_list<const char*> Cells )
    {
        CTable::TRow Row;
        for ( const char* pCell : Cells )
            Row.push_back( CString( pCell ) );
        return Row;
    }
}

TEST( TextTableTest, ParsesCellsAndPadsRows )
{
    struct SCase
    {
        const char* pText;
        TCells Expected;
    };
    // A semicolon separates and does not end a cell, so "a;b;" has three cells. A lone line feed
    // is a row with one empty cell, whereas an empty text has no rows.
    const SCase Cases[] = {
        { "", {} },
        { "a;b\n", { { "a", "b" } } },
        { "a;;b\n", { { "a", "", "b" } } },
        { ";a\n", { { "", "a" } } },
        { "a;b;\n", { { "a", "b", "" } } },
        { "\n", { { "" } } },
        { "x;y;z\nq\n", { { "x", "y", "z" }, { "q", "", "" } } },
        // Carriage returns and quotation marks are ordinary units.
        { "a;b\r\n", { { "a", "b\r" } } },
        { "\"a;b\"\n", { { "\"a", "b\"" } } },
        // A last line without a line feed is completed into a row, also when
        // it is the widest line.
        { "a;b\nc", { { "a", "b" }, { "c", "" } } },
        { "a\nb;c;d", { { "a", "", "" }, { "b", "c", "d" } } },
    };
    for ( const SCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pText );
        const CTable Table( ( CString( Case.pText ) ) );
        EXPECT_EQ( CellsOf( Table ), Case.Expected );
        EXPECT_EQ( Table.GetNoOfRows(), static_cast<int>( Case.Expected.size() ) );
        // Expected rows are already padded, so the first one gives the width. Without rows there
        // is no first one to ask, and the width is 0.
        EXPECT_EQ( Table.GetNoOfColumns(), Case.Expected.empty() ? 0 : static_cast<int>( Case.Expected[0].size() ) );
    }
}

TEST( TextTableTest, WritesEveryRowWithAllItsCells )
{
    EXPECT_EQ( CTable().ToText(), CString() );
    EXPECT_EQ( CTable( CString( "" ) ).ToText(), CString() );
    // Padding becomes part of the text: the one-cell row a is written as "a;" because the second
    // row has two cells.
    EXPECT_EQ( CTable( CString( "a\nb;c\n" ) ).ToText(), CString( "a;\nb;c\n" ) );

    // Zero units and other odd units survive the way through text.
    const CString Odd = CString( "x", 1 ) + CString( "\0;\xe9\n", 4 );
    // The text is x, zero, semicolon, \xe9 and line feed, giving the cells "x\0" and "\xe9". The
    // length constructor is needed, as a plain literal would end at the zero.
    const CTable Table( Odd );
    ASSERT_EQ( Table.GetNoOfColumns(), 2 );
    EXPECT_EQ( Table.Get( 0, 0 ), CString( "x\0", 2 ) );
    EXPECT_EQ( Table.ToText(), Odd );
    EXPECT_EQ( CTable( Table.ToText() ), Table );
}

TEST( TextTableTest, SortKeepsOnlyLeadingCommentRowsOnTop )
{
    CTable Table( CString( "#FILE;k\nb;1\n#x;2\na;3\n" ) );
    Table.Sort();
    // The row #x;2 comes before a;3 by plain unit order too, since # is 0x23 and a is 0x61.
    EXPECT_EQ( Table.ToText(), CString( "#FILE;k\n#x;2\na;3\nb;1\n" ) );

    // Later columns decide between equal first cells; a prefix sorts first;
    // units compare by their unsigned value.
    CTable Rows( CString( "b;2\nb;1\n\xe9;0\nz;0\nab;0\na;9\n" ) );
    Rows.Sort();
    // The second cell counts only between equal first cells, so a;9 stays ahead of ab;0.
    EXPECT_EQ( Rows.ToText(), CString( "a;9\nab;0\nb;1\nb;2\nz;0\n\xe9;0\n" ) );

    CTable Empty;
    Empty.Sort();
    EXPECT_EQ( Empty.GetNoOfRows(), 0 );
}

TEST( TextTableTest, AddRowGrowsAndPads )
{
    CTable Table( CString( "a;b\n" ) );
    // The wider row raises the table to three columns, so the existing row a;b gains an empty
    // cell; the short row after it is filled up to the same width.
    Table.AddRow( RowOf( { "p", "q", "r" } ) );
    Table.AddRow( RowOf( { "s" } ) );
    EXPECT_EQ( CellsOf( Table ), ( TCells{ { "a", "b", "" }, { "p", "q", "r" }, { "s", "", "" } } ) );

    CTable New;
    EXPECT_EQ( New.GetNoOfColumns(), 0 );
    // A table without columns takes its width from the first row added.
    New.AddRow( RowOf( { "x", "y" } ) );
    EXPECT_EQ( CellsOf( New ), ( TCells{ { "x", "y" } } ) );

    New.Clear();
    // Clearing must give back the state of a new table, so that equality with one holds.
    EXPECT_EQ( New, CTable() );
    EXPECT_EQ( New.GetNoOfRows(), 0 );
}

TEST( TextTableTest, FindRowGetAndCompare )
{
    CExpectAssertions Provoked;
    CTable Table( CString( "a;1\nb;2\nb;3\n" ) );
    // The first match wins: b stands in rows 1 and 2. The comparison minds the case, and -1 means
    // no row.
    EXPECT_EQ( Table.FindRow( 0, CString( "b" ) ), 1 );
    EXPECT_EQ( Table.FindRow( 1, CString( "3" ) ), 2 );
    EXPECT_EQ( Table.FindRow( 0, CString( "B" ) ), -1 );
    // A column out of range is reported and finds nothing.
    EXPECT_EQ( Table.FindRow( 2, CString( "a" ) ), -1 );

    CTable Copy = Table;
    EXPECT_EQ( Copy, Table );
    // Get takes the column first, then the row, and returns a cell that can be assigned. The
    // original must keep its "1".
    Copy.Get( 1, 0 ) = CString( "changed" );
    EXPECT_NE( Copy, Table );
    EXPECT_EQ( Table.Get( 1, 0 ), CString( "1" ) );
    // The width counts in comparison: one column is not equal to two, even if the extra cell is
    // empty.
    EXPECT_NE( CTable( CString( "a\n" ) ), CTable( CString( "a;\n" ) ) );
    EXPECT_TRUE( Provoked.Saw( "nColumn < GetNoOfColumns()" ) );
}
