#ifndef MORVANE_LOBBY_QUERYRESULT_H
#define MORVANE_LOBBY_QUERYRESULT_H

// The answer of one database statement: rows of text fields, numbers in
// decimal, NULL as the empty text.

#include <ostream>
#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"

class CQueryResult : public CPersistent
{
public:
    CQueryResult();
    ~CQueryResult() override;

    void AddRow( const std::vector<CString>& Row );
    void AddRow( std::vector<CString>&& Row );
    int GetRowCount() const { return static_cast<int>( _Rows.size() ); }
    bool IsEmpty() const { return _Rows.empty(); }
    // Outside the table: an empty row, an empty text.
    std::vector<CString> GetRow( int nRow ) const;
    CString GetField( int nRow, int nColumn ) const;
    // The same without a copy; the empty text outside the table.
    const CString& Field( int nRow, int nColumn ) const;

    // `row` = { fields } for every row that has fields.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    std::vector<std::vector<CString>> _Rows;
};

// One line per row, its fields separated by single blanks.
std::ostream& operator<<( std::ostream& Stream, const CQueryResult& Result );

#endif
