#pragma once

// Writing lobby records to text and reading them back.

#include <string>

#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/persistent.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"

// The object's entries as keyword text.
inline std::string WriteEntries( const CPersistent& Object )
{
    CBlob Buffer;
    {
        CWriter Writer( new CMemoryFile( &Buffer, true, FILE_MODE_TEXT ) );
        Object.Write( Writer );
    }
    return Buffer.ToText( false ).GetCharPtr();
}

// Runs Read on a parser over the text; gives the parser's error count.
template <class TRead>
int ReadEntries( const std::string& Text, TRead&& Read )
{
    CBlob Buffer;
    Buffer.Append( Text.data(), static_cast<int>( Text.size() ) );
    CParser Parser( new CTextLexer( new CMemoryFile( &Buffer, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
    Read( Parser );
    return Parser.GetNoOfErrors();
}

inline int ReadObject( const std::string& Text, CPersistent& Object )
{
    return ReadEntries( Text, [ & ]( CParser& Parser ) { Object.Read( Parser ); } );
}

inline std::string Narrow( const CString& Text )
{
    return Text.GetCharPtr();
}
