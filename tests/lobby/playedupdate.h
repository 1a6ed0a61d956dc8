#pragma once

// A host's update of its lobby game with the game's record as a played
// game stands at its end: the winner holds the 18 centres that win, every
// other nation one.

#include <initializer_list>

#include "foundation/blob.h"
#include "lobby/gamecommands.h"

inline CUpdateGame* PlayedUpdate( int nIdentity, const CString& Host, int nTurn, const char* pWinner,
                                  std::initializer_list<const char*> Others )
{
    auto* pUpdate = new CUpdateGame( nIdentity, new CBlob(), Host );
    CGameRecordSummary Record;
    Record.nTurn = nTurn;
    Record.nGoal = 18;
    Record.Nations.emplace_back( pWinner );
    Record.Centres.push_back( 18 );
    for ( const char* pOther : Others )
    {
        Record.Nations.emplace_back( pOther );
        Record.Centres.push_back( 1 );
    }
    Record.Accounts.resize( Record.Nations.size() );
    pUpdate->SetRecord( Record );
    return pUpdate;
}
