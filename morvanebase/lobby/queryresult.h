#ifndef MORVANE_LOBBY_QUERYRESULT_H
#define MORVANE_LOBBY_QUERYRESULT_H

// The answer of one database statement: rows of text fields, numbers in
// decimal, NULL as the empty text.
//
// The fields are kept as they come from the database, UTF-8 bytes one after
// another in a single buffer, and become texts only when asked for: a list
// of ten thousand rows is a few allocations, not one per field.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"

class CQueryResult : public CPersistent
{
public:
    CQueryResult();
    ~CQueryResult() override;

    void AddRow( const std::vector<CString>& Row );
    // How the databases fill a result: the UTF-8 bytes of each field of a
    // row in column order, then the end of the row.
    // A result holds less than 4 GiB of text; AddField throws
    // std::length_error beyond.
    void AddField( const char* pBytes, size_t nLength );
    void EndRow();
    // Room for about that many rows of that many bytes each.
    void Reserve( int nRows, int nColumns, size_t nBytesPerRow );

    int GetRowCount() const { return static_cast<int>( _RowEnds.size() ); }
    bool IsEmpty() const { return _RowEnds.empty(); }
    int GetFieldCount( int nRow ) const;
    // Outside the table: an empty row, an empty text.
    std::vector<CString> GetRow( int nRow ) const;
    CString GetField( int nRow, int nColumn ) const;
    // The field's UTF-8 bytes (empty outside the table), for comparing with
    // a fixed text without making a CString.
    std::string_view GetBytes( int nRow, int nColumn ) const;
    // GetField( nRow, nColumn ).ToInt().
    int GetInt( int nRow, int nColumn ) const;

    // `row` = { fields } for every row that has fields.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    // Where the fields of the row start in _FieldEnds.
    size_t RowStart( int nRow ) const { return nRow == 0 ? 0 : _RowEnds[ nRow - 1 ]; }

    std::string _Bytes;
    // The end of every field in _Bytes, row after row.
    std::vector<uint32_t> _FieldEnds;
    // The end of every row in _FieldEnds.
    std::vector<uint32_t> _RowEnds;
};

// One line per row, its fields separated by single blanks.
std::ostream& operator<<( std::ostream& Stream, const CQueryResult& Result );

#endif
