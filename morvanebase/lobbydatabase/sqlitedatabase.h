#ifndef MORVANE_LOBBYDATABASE_SQLITEDATABASE_H
#define MORVANE_LOBBYDATABASE_SQLITEDATABASE_H

// The lobby's database in one SQLite file, the server's default.

#include <string>
#include <unordered_map>

#include "lobbydatabase/sqldatabase.h"

struct sqlite3;
struct sqlite3_stmt;

class CSqliteDatabase : public CSqlDatabase
{
public:
    // The file to open; ":memory:" keeps the database in memory.
    explicit CSqliteDatabase( std::string FileName );
    ~CSqliteDatabase() override;
    CSqliteDatabase( const CSqliteDatabase& ) = delete;
    CSqliteDatabase& operator=( const CSqliteDatabase& ) = delete;

    // Opens (and creates) the file; the name is not used, the file names the
    // database.
    bool Connect( const CString& Name ) override;
    void Close() override;
    CQueryResult Query( const CString& Statement, const TSqlValues& Values = {} ) override;

protected:
    // A row's number is never given again once the row is gone (SQLite
    // would otherwise reuse the highest), as PostgreSQL's identity does.
    const char* GetIdColumnType() const override { return "INTEGER PRIMARY KEY AUTOINCREMENT"; }
    const char* GetDateTimeColumnType() const override { return "TEXT"; }

private:
    sqlite3_stmt* Prepare( const std::string& Statement );
    [[noreturn]] void Fail( const char* pDoing, const std::string& Statement ) const;

    std::string _FileName;
    sqlite3* _pDatabase;
    // Prepared statements by their text, kept for the life of the connection.
    std::unordered_map<std::string, sqlite3_stmt*> _Statements;
};

#endif
