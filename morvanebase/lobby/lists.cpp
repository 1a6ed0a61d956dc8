/*
 * Writes and reads the block form of a list: one key, then its elements between the block's begin
 * and end. The writers leave an empty list out altogether, so its reader meets no key at all.
 */
#include "lobby/lists.h"

#include "foundation/parser.h"
#include "foundation/persistent.h"
#include "foundation/writer.h"

void WriteElementList( CWriter& Writer, int nKey, int nElementKey, size_t nCount,
                       const std::function<const CPersistent&( size_t )>& GetElement )
{
    if ( nCount == 0 )
        return;
    Writer.WriteKey( nKey );
    Writer.BeginBlock();
    for ( size_t nIndex = 0; nIndex < nCount; ++nIndex )
        Writer.WriteObject( nElementKey, GetElement( nIndex ) );
    Writer.EndBlock();
}

void ReadElementList( CParser& Parser, const std::function<void( CParser& )>& ReadElement )
{
    // A value that is no block is reported as malformed, while a block that cannot be entered is
    // skipped whole; ReadElement is called in neither case.
    if ( !Parser.TakeValueBlock() )
    {
        Parser.Malformed();
        return;
    }
    if ( !Parser.EnterBlock() )
    {
        Parser.SkipBlock();
        return;
    }
    while ( !Parser.AtBlockEnd() )
    {
        Parser.Advance();
        if ( Parser.HasEntry() )
            ReadElement( Parser );
    }
    Parser.NextToken();
    Parser.LeaveBlock();
}

void WriteNameList( CWriter& Writer, int nKey, const std::vector<CString>& Names )
{
    if ( Names.empty() )
        return;
    Writer.WriteKey( nKey );
    Writer.BeginBlock();
    for ( const CString& Name : Names )
        Writer.WriteStringValue( Name );
    Writer.EndBlock();
}
