/*
 * Checks that a point is read from its block of x and y and survives being written and read again,
 * in text and in binary form. A small document object holds the point under one key, and a helper
 * picks the lexer that fits the file mode.
 */
#include "foundation/blob.h"
#include "foundation/binarylexer.h"
#include "foundation/keywordids.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/point.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    class TSizeDocument : public CPersistent
    {
    public:
        void Write( CWriter& Writer ) const override { Writer.WriteObject( KW_size, _Size ); }
        void ReadToken( CParser& Parser, int nKey ) override
        {
            if ( nKey == KW_size )
                Parser.ReadObject( _Size );
            else
                CPersistent::ReadToken( Parser, nKey );
        }
        CPoint _Size;
    };

    // Returns whether the document was read without errors. The blob must already be completely
    // written.
    bool ReadDocument( CBlob& Blob, int nMode, CPersistent& Document )
    {
        // The cast gives both branches a common type, which the conditional needs because the two
        // lexer classes differ.
        CLexer* pLexer = nMode == FILE_MODE_BINARY
                             ? static_cast<CLexer*>( new CBinaryLexer( new CMemoryFile( &Blob, false, nMode ) ) )
                             : new CTextLexer( new CMemoryFile( &Blob, false, nMode ) );
        CParser Parser( pLexer, "UNNAMED_SESSION" );
        Document.Read( Parser );
        return Parser.HasNoErrors();
    }
}

TEST( PointTest, ReadsItsBlockAndRoundTrips )
{
    const char* pText = "size = { x = 1024 y = -768 }";
    CBlob Text;
    Text.Append( pText, static_cast<int>( std::strlen( pText ) ) );
    TSizeDocument Read;
    EXPECT_TRUE( ReadDocument( Text, FILE_MODE_TEXT, Read ) );
    EXPECT_EQ( Read._Size, CPoint( 1024, -768 ) );

    for ( int nMode : { FILE_MODE_TEXT, FILE_MODE_BINARY } )
    {
        CBlob Blob;
        {
            // The inner block destroys the writer, and the file with it, before the blob is read
            // back.
            CWriter Writer( new CMemoryFile( &Blob, true, nMode ) );
            Read.Write( Writer );
        }
        TSizeDocument Again;
        EXPECT_TRUE( ReadDocument( Blob, nMode, Again ) );
        EXPECT_EQ( Again._Size, Read._Size );
    }
}
