#ifndef PALANDRY_ADJUDICATION_COMPUTERMEMORIES_H
#define PALANDRY_ADJUDICATION_COMPUTERMEMORIES_H

// CComputerMemories: what the computer player of each nation of a match
// remembers of the others (benevolence, trust, the balance of deals), kept
// with the match and in its saved game as the `ai_memories` block. The
// match settles deals into it; the computer players read and change it.

#include "adjudication/airelations.h"

class CParser;
class CWriter;
class TMap;
class TNation;

class CComputerMemories
{
public:
    // A fresh memory for the nation (whose index the caller checked).
    void Start( TNation* pNation ) { _Memories[ pNation ] = TAiRelations( pNation ); }
    // The memory of the nation. A nation outside the table is reported and
    // answered with a scratch entry that nothing keeps.
    TAiRelations& Get( const TNation* pNation );

    // The `ai_memories` block's contents: one pair per nation of the map.
    void Write( CWriter& Writer, TMap* pMap ) const;
    void Read( CParser& Parser, TMap* pMap );

private:
    TNationArray<TAiRelations> _Memories;
    TAiRelations _Scratch;
};

#endif
