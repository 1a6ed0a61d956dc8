#ifndef PALANDRY_ADJUDICATION_RESOLUTIONCACHE_H
#define PALANDRY_ADJUDICATION_RESOLUTIONCACHE_H

// The movement results of the boards the look-ahead resolved last. The
// computer player tries its candidate order sets against the same guesses
// again and again within a phase; a board adjudicated once is not
// adjudicated again. A board is the unit array the adjudicator is built
// over, and its movement results depend on that array and the map alone.
//
// Each thread keeps its own cache (ForThread); it keeps the boards of one
// map at a time, the most recently used ones up to a fixed number, and
// that map's empty board to read boards into. A match that ends clears the
// cache of its thread, so no board outlives the map it was read on.

#include <cstdint>
#include <vector>

#include "adjudication/adjudicator.h"
#include "gamemodel/unit.h"

class TMap;

class CResolutionCache
{
public:
    static const int CAPACITY = 1024;

    // The key of a board: its units (the entries of provinces that hold
    // one) with the fields of their orders that the rules read.
    class CBoard
    {
    public:
        // Takes the unit array (one entry per province, in index order).
        void Assign( const std::vector<TUnit>& Units );
        uint64_t GetHash() const { return _nHash; }
        bool operator==( const CBoard& Other ) const { return _nHash == Other._nHash && _Units == Other._Units; }

    private:
        struct SUnit
        {
            int nProvince = 0;
            int nOrderType = 0;
            const void* pNation = nullptr;
            const void* pLocation = nullptr;
            const void* pOrderUnit = nullptr;
            const void* pFirst = nullptr;
            const void* pSecond = nullptr;
            bool bViaConvoy = false;

            bool operator==( const SUnit& Other ) const = default;
        };

        std::vector<SUnit> _Units;
        uint64_t _nHash = 0;
    };

    // The cache of the calling thread.
    static CResolutionCache& ForThread();

    // Makes this the cache of the map: the boards of another map go.
    void UseMap( const TMap& Map );
    const TMap* GetMap() const { return _pMap; }
    // The unit array of the map with every province empty.
    const std::vector<TUnit>& GetEmptyBoard() const { return _EmptyBoard; }
    // The movement results of the board; null when not kept.
    const CAdjudicator::SMovementResults* Find( const CBoard& Board );
    // Keeps the movement results of a board.
    void Add( const CBoard& Board, const CAdjudicator::SMovementResults& Results );
    // Drops everything kept and the memory it held; the cache is of no map.
    void Clear();
    // The number of boards kept.
    int GetSize() const { return static_cast<int>( _Entries.size() - _Free.size() ); }

private:
    struct SEntry
    {
        CBoard Board;
        CAdjudicator::SMovementResults Results;
        uint64_t nLastUse = 0;
    };

    // The entry of the hash, or -1; the slot it is in or would go to.
    int Lookup( uint64_t nHash, size_t& nSlot ) const;
    // Drops the least recently used quarter of the boards.
    void Evict();

    const TMap* _pMap = nullptr;
    std::vector<TUnit> _EmptyBoard;
    // Entries stay where they are made, so that a board that takes the
    // place of a dropped one reuses its memory; _Free lists the dropped.
    std::vector<SEntry> _Entries;
    std::vector<int> _Free;
    // Open addressing by board hash: entry index or -1. Boards of equal
    // hash share the entry of the last one added.
    std::vector<int> _Slots;
    uint64_t _nClock = 0;
};

#endif
