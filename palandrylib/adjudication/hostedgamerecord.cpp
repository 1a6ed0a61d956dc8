/*
 * Holds keyed values without interpreting them. ReadToken turns each key and its value into one
 * tagged entry, and Write walks the entries and picks the writer call by the tag. A nested block
 * is a record of the same class, so reading, writing and copying all recurse.
 */
#include "adjudication/hostedgamerecord.h"

#include "foundation/parser.h"
#include "foundation/token.h"
#include "foundation/writer.h"

namespace
{
bool IsKeyword( int nKind )
{
    return nKind == TOKEN_KEYWORD_ID || ( nKind >= TOKEN_FIRST_KEYWORD && nKind <= TOKEN_LAST_KEYWORD );
}
}

CHostedGameRecord::CHostedGameRecord() {}

CHostedGameRecord::CHostedGameRecord( const CHostedGameRecord& Other ) : CPersistent()
{
    *this = Other;
}

// Copying the vector shares the block pointers, so each block is then replaced by a new record,
// whose copy constructor comes back here for the next level down.
CHostedGameRecord& CHostedGameRecord::operator=( const CHostedGameRecord& Other )
{
    if ( this == &Other )
        return *this;
    _Entries = Other._Entries;
    // Nested blocks are copied, not shared.
    for ( CEntry& Entry : _Entries )
        if ( Entry._pBlock )
            Entry._pBlock = std::make_shared<CHostedGameRecord>( *Entry._pBlock );
    return *this;
}

CHostedGameRecord::~CHostedGameRecord() {}

void CHostedGameRecord::Write( CWriter& Writer ) const
{
    for ( const CEntry& Entry : _Entries )
    {
        switch ( Entry._nKind )
        {
        case VALUE_INT:
            Writer.WriteInt( Entry._nKey, Entry._nValue );
            break;
        case VALUE_FLOAT:
            Writer.WriteFloat( Entry._nKey, Entry._fValue );
            break;
        case VALUE_BOOL:
            Writer.WriteBool( Entry._nKey, Entry._nValue != 0 );
            break;
        case VALUE_STRING:
            Writer.WriteString( Entry._nKey, Entry._Text );
            break;
        case VALUE_KEYWORD:
            Writer.WriteKeyword( Entry._nKey, Entry._nValue );
            break;
        case VALUE_BLOCK:
            Writer.WriteObject( Entry._nKey, *Entry._pBlock );
            break;
        }
    }
}

void CHostedGameRecord::ReadToken( CParser& Parser, int nKey )
{
    if ( !IsKeyword( nKey ) )
    {
        // Not a keyword: it could not be written back as a key.
        CPersistent::ReadToken( Parser, nKey );
        return;
    }
    CEntry Entry;
    Entry._nKey = nKey;
    int nKind = Parser.GetValueKind();
    bool bRead = false;
    switch ( nKind )
    {
    case TOKEN_OPEN_BRACE:
        Entry._nKind = VALUE_BLOCK;
        Entry._pBlock = std::make_shared<CHostedGameRecord>();
        Parser.ReadObject( *Entry._pBlock );
        bRead = true;
        break;
    case TOKEN_NUMBER:
    case TOKEN_UNSIGNED:
        Entry._nKind = VALUE_INT;
        bRead = Parser.ReadInt( Entry._nValue );
        // A number that does not read as an int is tried as a float; the tag changes with it, so
        // Write calls WriteFloat.
        if ( !bRead )
        {
            Entry._nKind = VALUE_FLOAT;
            bRead = Parser.ReadFloat( Entry._fValue );
        }
        break;
    case TOKEN_FLOAT:
        Entry._nKind = VALUE_FLOAT;
        bRead = Parser.ReadFloat( Entry._fValue );
        break;
    case TOKEN_BOOL:
    {
        bool bValue = false;
        Entry._nKind = VALUE_BOOL;
        bRead = Parser.ReadBool( bValue );
        // Flags share the integer field: true is kept as 1, and Write tests for nonzero.
        Entry._nValue = bValue ? 1 : 0;
        break;
    }
    case TOKEN_STRING:
        Entry._nKind = VALUE_STRING;
        bRead = Parser.ReadString( Entry._Text, true );
        break;
    default:
        if ( IsKeyword( nKind ) )
        {
            Entry._nKind = VALUE_KEYWORD;
            // The kind of a keyword value is the keyword itself, so nothing more is read from the
            // parser here.
            Entry._nValue = nKind;
            bRead = true;
        }
        else
            Parser.Malformed();
        break;
    }
    // A value that failed to read leaves no entry, so Write never meets a half-filled one.
    if ( bRead )
        _Entries.push_back( Entry );
}
