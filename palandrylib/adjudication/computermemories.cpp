/*
 * Keeps one memory entry per nation and moves the whole table to and from a saved game through a
 * TAiMemoryTable built for each call.
 */
#include "adjudication/computermemories.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/nation.h"

TAiRelations& CComputerMemories::Get( const TNation* pNation )
{
    const int nIndex = pNation ? GetNationIndex( pNation ) : -1;
    if ( nIndex < 0 || nIndex >= MAX_NO_OF_NATIONS )
    {
        // The scratch entry is reset on each bad request, so values written through an earlier
        // scratch reference are lost.
        OnAssertionFailed( "( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_NATIONS )", __FILE__, __LINE__ );
        _Scratch = TAiRelations();
        return _Scratch;
    }
    return _Memories[ pNation ];
}

void CComputerMemories::Write( CWriter& Writer, TMap* pMap ) const
{
    // The table takes a non-const pointer because Read fills the memories through the same type.
    TAiMemoryTable Table( const_cast<TNationArray<TAiRelations>*>( &_Memories ), pMap );
    Writer.WriteObject( KW_ai_memories, Table );
}

void CComputerMemories::Read( CParser& Parser, TMap* pMap )
{
    TAiMemoryTable Table( &_Memories, pMap );
    ReadBlockValue( Parser, Table );
}
