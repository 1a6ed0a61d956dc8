#ifndef PALANDRY_TESTS_GRAPHICSTYPES_READBLOCK_H
#define PALANDRY_TESTS_GRAPHICSTYPES_READBLOCK_H

// Reads a persistent object (a type, a font, the graphics object) from the
// text of its block, as the definition files give it.

#include <string>

#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"

template <typename TObject>
void ReadBlock( TObject& Object, const std::string& Text )
{
    CBlob Blob;
    Blob.Append( Text.data(), static_cast<int>( Text.size() ) );
    CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "test" ) );
    Object.Read( Parser );
}

#endif
