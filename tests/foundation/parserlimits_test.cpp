// The parser keeps at most MAX_PARSER_ERRORS errors and counts the rest.

#include <gtest/gtest.h>

#include <string>

#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/persistent.h"
#include "foundation/textlexer.h"

namespace
{
// Knows no key: every entry it reads is an error.
class CKnowsNothing : public CPersistent
{
};
}

TEST( ParserLimits, ErrorsBeyondTheCapAreCountedNotKept )
{
    const int nEntries = MAX_PARSER_ERRORS + 25;
    std::string Text;
    Text.reserve( static_cast<size_t>( nEntries ) * 8 );
    for ( int i = 0; i < nEntries; ++i )
        Text += "k = 1\n";
    CBlob Buffer;
    Buffer.Append( Text.data(), static_cast<int>( Text.size() ) );
    CParser Parser( new CTextLexer( new CMemoryFile( &Buffer, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
    CKnowsNothing Object;
    Object.Read( Parser );

    EXPECT_FALSE( Parser.HasNoErrors() );
    const std::string Errors = Parser.GetErrorText().GetCharPtr();
    size_t nLines = 0;
    for ( char c : Errors )
        nLines += c == '\n';
    // The kept errors, one a line, and one line for those that were not kept.
    EXPECT_EQ( nLines, static_cast<size_t>( MAX_PARSER_ERRORS ) + 1 );
    EXPECT_NE( Errors.find( "Too many errors token: 25 more" ), std::string::npos ) << Errors.substr( Errors.size() - 200 );
}
