#ifndef PALANDRY_ADJUDICATION_AIRELATIONS_H
#define PALANDRY_ADJUDICATION_AIRELATIONS_H

// What one nation's computer player remembers of the other nations: how
// benevolent, trustworthy and indebted each one has been. The match keeps one
// entry per nation for the whole game and saves it with the game; the
// computer players read and change the entries.
//
// Persistent form of one entry (only when it has an owner):
//   benevolence = { pair = { nation = "<name>" value = <number> } ... }
//   trust = { ... }  saldo = { ... }
// with one pair per real nation of the owner's map, in map order. An older
// `credit` table is accepted and dropped.

#include "foundation/persistent.h"
#include "gamemodel/mapset.h"
#include "gamemodel/palandrytime.h"
#include "negotiation/mapref.h"

class CNationSet;
class TMap;
class TNation;

class CAIMemories : public CPersistent
{
public:
    // Without owner; every table 0, both times year 0 phase 0.
    CAIMemories();
    explicit CAIMemories( TNation* pOwner );
    CAIMemories( const CAIMemories& Other );
    CAIMemories& operator=( const CAIMemories& Other );
    ~CAIMemories() override;

    TNation* GetOwner() const { return _pOwner; }
    TNation* GetNation() const { return _pOwner; }
    void SetOwner( TNation* pOwner ) { _pOwner = pOwner; }

    // Indexed by the other nation's numeric id.
    TNationArray<float>& GetBenevolence() { return _Benevolence; }
    TNationArray<float>& GetTrust() { return _Trust; }
    TNationArray<float>& GetSaldo() { return _Saldo; }
    const TNationArray<float>& GetBenevolence() const { return _Benevolence; }
    const TNationArray<float>& GetTrust() const { return _Trust; }
    const TNationArray<float>& GetSaldo() const { return _Saldo; }

    // The two bookkeeping tables of one turn (0 or 1). Asking for a table
    // for another game time than the one it is stamped with first sets its
    // values to 0 and stamps it with that time. Not stored.
    TNationArray<float>& GetTurnTable( int nTable, const TPalandryTime& Time );
    const TPalandryTime& GetTurnTableTime( int nTable ) const;
    // The two tables by what the computer player counts in them: the
    // acceptances it saw withdrawn (table 0) and the rejections it gave
    // (table 1).
    TNationArray<float>& GetDroppedAcceptances( const TPalandryTime& Time ) { return GetTurnTable( 0, Time ); }
    TNationArray<float>& GetRejections( const TPalandryTime& Time ) { return GetTurnTable( 1, Time ); }

    // Every table to 0, the two per-turn ones included; their times stay.
    void Clear();

    // Settlement of a deal over its members (the memory's own nation
    // skipped), or towards its owner:
    // kept, seen by the owner: saldo + 1, trust + 1, benevolence = 0;
    void RecordKeptDealAsOwner( const CNationSet& Members );
    // kept, seen by another member: saldo - 1, trust + 1, benevolence = 0;
    void RecordKeptDeal( TNation* pOwner );
    // broken, seen by the owner: saldo = 0, trust = 0, benevolence - 1;
    void RecordBrokenDealAsOwner( const CNationSet& Members );
    // broken, seen by another member: saldo = 0, trust = 0.
    void RecordBrokenDeal( TNation* pOwner );

    // Nothing without an owner.
    void Write( CWriter& Writer ) const override;
    // Takes its owner from the parser's "LastNation" symbol when it has
    // none; without an owner the value of the key is passed over.
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    static bool IsValidIndex( const TNation* pNation );

    TNation* _pOwner;
    TNationArray<float> _Benevolence;
    TNationArray<float> _Trust;
    TNationArray<float> _Saldo;
    TNationArray<float> _TurnTables[ 2 ];
    TPalandryTime _TurnTableTimes[ 2 ];
};

// The name the match has always used for the memories.
using TAiRelations = CAIMemories;

// The `ai_memories` block of a match: one pair per real nation of the map,
// in map order. A view over the match's table, used only while writing or
// reading it.
class TAiMemoryTable : public CPersistent
{
public:
    TAiMemoryTable( TNationArray<CAIMemories>* pMemories, TMap* pMap );

    void Write( CWriter& Writer ) const override;
    // Reads `pair` blocks; a pair whose nation has no entry in the table is
    // recorded as an error and ignored.
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    TNationArray<CAIMemories>* _pMemories;
    TMap* _pMap;
};

// One pair of the `ai_memories` block: a nation and its memory.
class TNationValue : public CPersistent
{
public:
    TNationValue();
    TNationValue( TNation* pNation, const CAIMemories& Value );

    TNation* GetNation() const { return _Nation.Get(); }
    const CAIMemories& GetValue() const { return _Value; }

    // nation = "<name>" value = { ... }
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    CNationRef _Nation;
    CAIMemories _Value;
};

#endif
