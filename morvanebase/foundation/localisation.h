#ifndef MORVANE_FOUNDATION_LOCALISATION_H
#define MORVANE_FOUNDATION_LOCALISATION_H

// The text database: maps a context (the asking source file) and a text key
// (the text in the code's own words) to a text entry holding the key's own
// text and its translations, each possibly in several grammatical variants.
// It is filled once from the localisation table "interface\text.csv" and
// lives as one global instance; a key that the table lacks is added on the
// spot, with the key itself as its only text.
//
// Table rows: context;key;english;german;french;swedish. A translation cell
// holds variants separated by "~", each optionally followed by "£" and its
// grammar marks ("B£PLURAL"). Rows whose first cell begins with "#" are
// comments; the first of them is the header.

#include "foundation/formatstring.h"
#include "foundation/grammar.h"
#include "foundation/string.h"
#include "foundation/texttable.h"

#include <memory>
#include <unordered_map>
#include <vector>

class CFile;
class CInternationalizedText;
class CTextArgumentTable;
class CTextDatabase;

// One grammatical variant of a text: the grammar it was written for (its
// language and marks) and its format.
struct CTextVariant
{
    CGrammar _Grammar;
    CTextFormat _Format;
};

// The most variants one entry keeps, over all its languages.
const std::size_t MAX_VARIANTS_PER_ENTRY = 256;

class CTextEntry
{
public:
    // An entry whose variants are taken from the cell text for the language.
    CTextEntry( CTextDatabase& Db, const CString& Context, const CString& CellText, int nLanguage );
    CTextEntry( const CTextEntry& Other );
    CTextEntry& operator=( const CTextEntry& ) = delete;
    ~CTextEntry();

    // Adds the "~"-separated variants of one translation cell.
    void AddTranslation( const CString& CellText, int nLanguage );
    // A variant equal in text and grammar to one the entry has already is
    // never selected: it is not added again, so repeating a cell or a row
    // costs nothing. Variants beyond MAX_VARIANTS_PER_ENTRY are dropped.
    void AddVariant( const CString& FormatText, const CGrammar& Grammar );

    // The format of the variant that suits the request best; the
    // database's empty format when the entry has no variants.
    const CTextFormat& SelectVariant( const CGrammar& Requested ) const;
    CString Format( const CGrammar& Requested, const CTextArgumentTable& Arguments ) const;
    CInternationalizedText MakeText() const;
    // The names the placeholders of the key's own text use, in text order.
    std::vector<CString> GetVariableNames() const;
    CGrammar GetGrammar( const CGrammar& Requested ) const;
    int GetMaxLanguage() const;
    // The cell text that writes the variants of that language back.
    CString ExportLanguage( int nLanguage ) const;

    const CString& GetContext() const { return _Context; }
    CTextDatabase& GetDatabase() const { return *_pDb; }
    int GetNoOfVariants() const { return static_cast<int>( _Variants.size() ); }

private:
    CTextDatabase* _pDb;
    std::vector<std::unique_ptr<CTextVariant>> _Variants;
    CString _Context;
};

class CTextDatabase
{
public:
    // An empty database.
    CTextDatabase();
    // The database built from the rows of a localisation table.
    explicit CTextDatabase( const CTable& Table );
    CTextDatabase( const CTextDatabase& ) = delete;
    CTextDatabase& operator=( const CTextDatabase& ) = delete;
    ~CTextDatabase();

    // The entry for key and context, created when missing. The empty key
    // gives the default entry; a key beginning with "^" is global and
    // ignores the context.
    CTextEntry& Lookup( const CString& Key, const CString& Context );
    // A new localised text of that entry, without arguments.
    CInternationalizedText GetText( const CString& Context, const CString& Key );
    // The database as a table: header, comment rows and one row per entry,
    // sorted.
    CTable Export() const;

    const CTextFormat& GetEmptyFormat() const { return *_pEmptyFormat; }
    int GetNoOfEntries() const { return _nNoOfRecords; }

    // D:\top\lib\file gives lib\file; "/" count as "\" (see the source).
    static CString ReduceContext( const CString& Context );

private:
    struct SEntryRecord
    {
        CString _Key;          // as asked, "^" included for a global key
        CTextEntry _Entry;
    };

    std::unique_ptr<CTextFormat> _pEmptyFormat;
    std::unique_ptr<CTextEntry> _pDefaultEntry;
    std::vector<CTable::TRow> _CommentRows;
    // By reduced context followed by the key; the table grows with the
    // entries, so a lookup costs the same however many there are.
    struct SKeyHash
    {
        std::size_t operator()( const CString& Key ) const noexcept;
    };
    std::unordered_map<CString, std::unique_ptr<SEntryRecord>, SKeyHash> _Records;
    int _nNoOfRecords;
};


// Reads the whole open file as a localisation table and installs the
// database built from it.
void LoadTextDatabase( CFile& File );
// The installed database; without one, a new empty database is installed
// (owned) and returned.
CTextDatabase& GetTextDatabase();
// Installs the database (owned from then on), destroying the installed one
// when it was owned and differs; none releases the global database.
void SetTextDatabase( CTextDatabase* pDb );
// Writes the installed database as a table to the open file.
void SaveTextDatabase( CFile& File );

#endif
