#include "foundation/localisation.h"

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/internationalizedtext.h"

#include <algorithm>
#include <string_view>

namespace
{
    const TCHAR VARIANT_SEPARATOR = u'~';
    const TCHAR GRAMMAR_SEPARATOR = 0x00A3;   // "£"
    const TCHAR GLOBAL_KEY = u'^';
    // "~" and "£" between two of these belong to the text.
    const CString& Brackets()
    {
        static const CString BRACKETS( "$@" );
        return BRACKETS;
    }

    bool IsCommentRow( const CString& FirstCell )
    {
        return !FirstCell.IsEmpty() && FirstCell.GetAt( 0 ) == u'#';
    }

    // The database installed for the whole program.
    CTextDatabase* g_pTextDatabase = nullptr;
    bool g_bOwnsTextDatabase = false;
}

//
// CTextEntry
//

CTextEntry::CTextEntry( CTextDatabase& Db, const CString& Context, const CString& CellText, int nLanguage )
    : _pDb( &Db ), _Context( Context )
{
    AddTranslation( CellText, nLanguage );
}

CTextEntry::CTextEntry( const CTextEntry& Other )
    : _pDb( Other._pDb ), _Context( Other._Context )
{
    _Variants.reserve( Other._Variants.size() );
    for ( const std::unique_ptr<CTextVariant>& pVariant : Other._Variants )
        _Variants.push_back( std::make_unique<CTextVariant>( *pVariant ) );
}

CTextEntry::~CTextEntry() = default;

void CTextEntry::AddTranslation( const CString& CellText, int nLanguage )
{
    if ( CellText.IsEmpty() )
        return;
    for ( const CString& Piece : CellText.SplitOutside( VARIANT_SEPARATOR, Brackets(), Brackets() ) )
    {
        const int nMarks = Piece.FindOutside( GRAMMAR_SEPARATOR, 0, Brackets(), Brackets() );
        CGrammar Grammar;
        CString FormatText = Piece;
        if ( nMarks >= 0 )
        {
            FormatText = Piece.SubString( 0, nMarks );
            Grammar = CGrammar( Piece.SubString( nMarks + 1, Piece.GetLength() ) );
        }
        Grammar.SetLanguage( nLanguage );
        AddVariant( FormatText, Grammar );
    }
}

void CTextEntry::AddVariant( const CString& FormatText, const CGrammar& Grammar )
{
    // An entry holds a few variants per language (one per grammatical form);
    // beyond the limit a table only makes the entry cost more to search.
    if ( _Variants.size() >= MAX_VARIANTS_PER_ENTRY )
        return;
    std::unique_ptr<CTextVariant> pNew( new CTextVariant{ Grammar, CTextFormat( *_pDb, FormatText, _Context ) } );
    CString Text;
    for ( const std::unique_ptr<CTextVariant>& pVariant : _Variants )
    {
        if ( !( pVariant->_Grammar == Grammar ) )
            continue;
        if ( Text.IsEmpty() )
            Text = pNew->_Format.ToText();
        if ( pVariant->_Format.ToText() == Text )
            return;
    }
    _Variants.push_back( std::move( pNew ) );
}

const CTextFormat& CTextEntry::SelectVariant( const CGrammar& Requested ) const
{
    const CTextVariant* pBest = nullptr;
    int nBestScore = 0;
    for ( const std::unique_ptr<CTextVariant>& pVariant : _Variants )
    {
        const int nScore = Requested.GetScore( pVariant->_Grammar );
        if ( !pBest || nScore > nBestScore )
        {
            pBest = pVariant.get();
            nBestScore = nScore;
        }
    }
    return pBest ? pBest->_Format : _pDb->GetEmptyFormat();
}

CString CTextEntry::Format( const CGrammar& Requested, const CTextArgumentTable& Arguments ) const
{
    return SelectVariant( Requested ).Render( Arguments, Requested );
}

CInternationalizedText CTextEntry::MakeText() const
{
    return CInternationalizedText( *this );
}

std::vector<CString> CTextEntry::GetVariableNames() const
{
    return SelectVariant( CGrammar() ).GetVariableNames();
}

CGrammar CTextEntry::GetGrammar( const CGrammar& Requested ) const
{
    return SelectVariant( Requested ).GetGrammar();
}

int CTextEntry::GetMaxLanguage() const
{
    int nMax = 0;
    for ( const std::unique_ptr<CTextVariant>& pVariant : _Variants )
        nMax = std::max( nMax, pVariant->_Grammar.GetLanguage() );
    return nMax;
}

CString CTextEntry::ExportLanguage( int nLanguage ) const
{
    CString Cell;
    bool bFirst = true;
    for ( const std::unique_ptr<CTextVariant>& pVariant : _Variants )
    {
        if ( pVariant->_Grammar.GetLanguage() != nLanguage )
            continue;
        if ( !bFirst )
            Cell += CString( VARIANT_SEPARATOR );
        bFirst = false;
        Cell += pVariant->_Format.ToText();
        const CString Marks = pVariant->_Grammar.ToText();
        if ( !Marks.IsEmpty() )
            Cell += CString( GRAMMAR_SEPARATOR ) + Marks;
    }
    return Cell;
}

//
// CTextDatabase
//

CTextDatabase::CTextDatabase()
    : _nNoOfRecords( 0 )
{
    _pEmptyFormat = std::make_unique<CTextFormat>( *this, CString(), CString() );
    _pDefaultEntry = std::make_unique<CTextEntry>( *this, CString(), CString(), 0 );
}

CTextDatabase::CTextDatabase( const CTable& Table )
    : CTextDatabase()
{
    const int nRows = Table.GetNoOfRows();
    const int nColumns = Table.GetNoOfColumns();
    for ( int r = 0; r < nRows; ++r )
    {
        if ( IsCommentRow( Table.Get( 0, r ) ) )
        {
            _CommentRows.push_back( Table.GetRow( r ) );
            continue;
        }
        // A table without a key column holds no texts: its rows are skipped.
        if ( nColumns < 2 )
            continue;
        CTextEntry& Entry = Lookup( Table.Get( 1, r ), Table.Get( 0, r ) );
        for ( int c = 2; c < nColumns; ++c )
            Entry.AddTranslation( Table.Get( c, r ), c - 1 );
    }
}

CTextDatabase::~CTextDatabase() = default;

std::size_t CTextDatabase::SKeyHash::operator()( const CString& Key ) const noexcept
{
    return std::hash<std::u16string_view>()(
        std::u16string_view( Key.GetTCharPtr(), static_cast<std::size_t>( Key.GetLength() ) ) );
}

CString CTextDatabase::ReduceContext( const CString& Context )
{
    // A source path is reduced to its last folder and file name. Both "\"
    // and "/" separate folders (the build records paths with "/" here), so a
    // source file gives the same context wherever the tree was built.
    CString Reduced = Context;
    Reduced.Replace( u'/', u'\\' );
    const int nLast = Reduced.ReverseFind( u'\\', -1 );
    if ( nLast >= 0 )
    {
        const int nSecondLast = Reduced.ReverseFind( u'\\', nLast );
        if ( nSecondLast >= 0 )
            return Reduced.SubString( nSecondLast + 1, Reduced.GetLength() );
    }
    return Reduced;
}

CTextEntry& CTextDatabase::Lookup( const CString& Key, const CString& Context )
{
    if ( Key.IsEmpty() )
        return *_pDefaultEntry;

    CString OwnText;
    CString ReducedContext;
    if ( Key.GetAt( 0 ) == GLOBAL_KEY )
        OwnText = Key.SubString( 1, Key.GetLength() );
    else
    {
        OwnText = Key;
        ReducedContext = ReduceContext( Context );
    }
    const CString LookupKey = ReducedContext + OwnText;

    std::unique_ptr<SEntryRecord>& pRecord = _Records[ LookupKey ];
    if ( !pRecord )
    {
        // A key the table lacks shows its own text.
        pRecord.reset( new SEntryRecord{ Key, CTextEntry( *this, ReducedContext, OwnText, LANGUAGE_CODE ) } );
        ++_nNoOfRecords;
    }
    return pRecord->_Entry;
}

CInternationalizedText CTextDatabase::GetText( const CString& Context, const CString& Key )
{
    return CInternationalizedText( Lookup( Key, Context ) );
}

CTable CTextDatabase::Export() const
{
    int nMaxLanguage = _pDefaultEntry->GetMaxLanguage();
    for ( const auto& Record : _Records )
        nMaxLanguage = std::max( nMaxLanguage, Record.second->_Entry.GetMaxLanguage() );

    CTable Table;
    CTable::TRow Header{ CString( "#FILE" ) };
    for ( int nLanguage = 0; nLanguage <= nMaxLanguage; ++nLanguage )
        Header.push_back( GetLanguageName( nLanguage ) );
    Table.AddRow( Header );
    MORVANE_ASSERT( Table.GetNoOfColumns() > 1 );

    // The first comment row is the header of the table that was read.
    for ( std::size_t i = 1; i < _CommentRows.size(); ++i )
        Table.AddRow( _CommentRows[i] );

    const int nLanguageColumns = Table.GetNoOfColumns() - 2;
    const auto AddEntryRow = [&Table, nLanguageColumns]( const CString& Key, const CTextEntry& Entry ) {
        CTable::TRow Row{ Entry.GetContext(), Key };
        for ( int nLanguage = 1; nLanguage <= nLanguageColumns; ++nLanguage )
            Row.push_back( Entry.ExportLanguage( nLanguage ) );
        Table.AddRow( Row );
    };
    // Translations of the empty key would otherwise be lost on the way back.
    if ( _pDefaultEntry->GetMaxLanguage() > 0 )
        AddEntryRow( CString(), *_pDefaultEntry );
    for ( const auto& Record : _Records )
        AddEntryRow( Record.second->_Key, Record.second->_Entry );

    Table.Sort();
    return Table;
}

//
// The global database
//

namespace
{
    // The text of the table without the cells beyond the last language the
    // game knows: they hold nothing the database uses, and a table is
    // rectangular, so one long line would otherwise cost a cell in every
    // row for each of its cells.
    CString KeepLanguageColumns( const CString& Text )
    {
        const int nKeptSeparators = 1 + LANGUAGE_SWEDISH;   // context, key, one column per language
        const TCHAR* pText = Text.GetTCharPtr();
        const int nLength = Text.GetLength();
        std::u16string Kept;
        Kept.reserve( static_cast<std::size_t>( nLength ) );
        int nSeparators = 0;
        for ( int i = 0; i < nLength; ++i )
        {
            const TCHAR Unit = pText[i];
            if ( Unit == u'\n' )
                nSeparators = 0;
            else if ( Unit == u';' && ++nSeparators > nKeptSeparators )
                continue;
            if ( nSeparators <= nKeptSeparators )
                Kept.push_back( Unit );
        }
        return CString( Kept.c_str(), static_cast<int>( Kept.size() ) );
    }
}

void LoadTextDatabase( CFile& File )
{
    CBlob Blob;
    File.ReadBlob( Blob );   // an incomplete read keeps what was read
    // The file says whether its characters are 16-bit units (a UTF-16 file
    // with its byte-order mark) or single bytes.
    const CTable Table( KeepLanguageColumns( Blob.ToText( File.Is16BitUnits() ) ) );
    SetTextDatabase( new CTextDatabase( Table ) );
}

CTextDatabase& GetTextDatabase()
{
    if ( !g_pTextDatabase )
        SetTextDatabase( new CTextDatabase() );
    return *g_pTextDatabase;
}

void SetTextDatabase( CTextDatabase* pDb )
{
    if ( pDb != g_pTextDatabase )
    {
        if ( g_bOwnsTextDatabase )
            delete g_pTextDatabase;
        g_pTextDatabase = pDb;
    }
    g_bOwnsTextDatabase = pDb != nullptr;
}

void SaveTextDatabase( CFile& File )
{
    File.WriteString( GetTextDatabase().Export().ToText() );
}
