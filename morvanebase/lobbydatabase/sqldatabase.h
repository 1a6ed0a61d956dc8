#ifndef MORVANE_LOBBYDATABASE_SQLDATABASE_H
#define MORVANE_LOBBYDATABASE_SQLDATABASE_H

// What the lobby's SQL databases share beyond CDatabase: the schema, written
// once with the few column types in which the engines differ.

#include <string>
#include <vector>

#include "lobby/database.h"

class CSqlDatabase : public CDatabase
{
public:
    // Creates every table and index that is missing; existing ones and their
    // rows are kept.
    void CreateSchema();
    // Whether the lobby's tables exist (the users table answers).
    bool HasSchema();
    // The lobby's tables that do not exist (outside a transaction).
    std::vector<std::string> MissingTables();

protected:
    // An integer key that the database assigns when an insert leaves it out.
    virtual const char* GetIdColumnType() const = 0;
    // A date and time without time zone, read back as
    // "year-month-day hour:minute:second".
    virtual const char* GetDateTimeColumnType() const = 0;
};

#endif
