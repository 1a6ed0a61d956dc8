#ifndef MORVANE_LOBBY_DATABASE_H
#define MORVANE_LOBBY_DATABASE_H

// The lobby server's database, reached only through CDatabase. Statements
// are fixed texts with numbered places ($1, $2, ...) for their values; the
// values travel apart from the text and are never spliced into it, so no
// name or password can change what a statement does.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "foundation/exception.h"
#include "foundation/string.h"
#include "lobby/queryresult.h"

// Every failure of the database: connecting, preparing, running, a lost
// connection.
class CDatabaseException : public CException
{
public:
    using CException::CException;
};

#define MORVANE_DATABASE_EXCEPTION( Description ) CDatabaseException( __LINE__, CString( __FILE__ ), ( Description ) )

// One value for a numbered place of a statement: a text or a whole number.
class CSqlValue
{
public:
    CSqlValue( const CString& Text ) : _Text( Text ) {}
    CSqlValue( const char* pText ) : _Text( pText ) {}
    CSqlValue( int nValue ) : _bNumber( true ), _nNumber( nValue ) {}
    CSqlValue( unsigned int nValue ) : _bNumber( true ), _nNumber( nValue ) {}
    CSqlValue( int64_t nValue ) : _bNumber( true ), _nNumber( nValue ) {}

    bool IsNumber() const { return _bNumber; }
    int64_t GetNumber() const { return _nNumber; }
    const CString& GetText() const { return _Text; }

private:
    bool _bNumber = false;
    int64_t _nNumber = 0;
    CString _Text;
};

using TSqlValues = std::vector<CSqlValue>;

class CDatabase
{
public:
    virtual ~CDatabase() {}

    // Opens the connection; true when it is open. The server calls it once,
    // with "metaserver", before its loop.
    virtual bool Connect( const CString& Name ) = 0;
    virtual void Close() = 0;
    // Runs one statement with its values bound to $1, $2, ... in order.
    // Every field comes back as text (numbers in decimal, NULL as the empty
    // text); statements without rows give an empty result. Throws
    // CDatabaseException on any failure.
    virtual CQueryResult Query( const CString& Statement, const TSqlValues& Values = {} ) = 0;
};

// The database the server installed (null before).
CDatabase* GetDatabase();
void SetDatabase( CDatabase* pDatabase );

// One transaction around the statements of one command: begun at
// construction, rolled back at destruction unless committed. Destruction
// never throws; a failing rollback is logged.
class CDatabaseTransaction
{
public:
    explicit CDatabaseTransaction( CDatabase& Database );
    ~CDatabaseTransaction();
    CDatabaseTransaction( const CDatabaseTransaction& ) = delete;
    CDatabaseTransaction& operator=( const CDatabaseTransaction& ) = delete;

    void Commit();

private:
    CDatabase& _Database;
    bool _bOpen;
};

#endif
