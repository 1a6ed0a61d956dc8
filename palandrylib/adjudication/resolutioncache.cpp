/*
 * Remembers movement results by board, so that a position met again need not be adjudicated again.
 * A board is reduced to its occupied provinces and a hash; the hash leads through a table of slots
 * to an entry, and a full comparison confirms the hit. UseMap must come before Add, which stores
 * nothing without a map. When the entries run out, the least recently used quarter makes room.
 */
#include "adjudication/resolutioncache.h"

#include <algorithm>

#include "gamemodel/nation.h"

namespace
{

// One field into the running hash (multiply and fold); the whole is mixed
// once more at the end (Finish).
uint64_t Mix( uint64_t nHash, uint64_t nValue )
{
    // The running hash enters every step, so the order of the fields matters. Multiplication
    // carries bits upwards only, and the fold brings high ones back down.
    const uint64_t z = ( nHash ^ nValue ) * 0x9E3779B97F4A7C15ull;
    return z ^ ( z >> 29 );
}

uint64_t Finish( uint64_t z )
{
    // splitmix64's finaliser.
    z = ( z ^ ( z >> 30 ) ) * 0xBF58476D1CE4E5B9ull;
    z = ( z ^ ( z >> 27 ) ) * 0x94D049BB133111EBull;
    return z ^ ( z >> 31 );
}

// Pointers are hashed by address, so a hash has meaning within the running process alone.
uint64_t Bits( const void* p )
{
    return static_cast<uint64_t>( reinterpret_cast<uintptr_t>( p ) );
}

} // namespace

void CResolutionCache::CBoard::Assign( const std::vector<TUnit>& Units )
{
    _Units.clear();
    _nHash = 0;
    for ( size_t i = 0; i < Units.size(); ++i )
    {
        const TUnit& Unit = Units[ i ];
        // An entry without a nation is an empty province whatever else it
        // holds: the adjudicator makes it the plain empty entry.
        if ( !Unit.GetNation() || Unit.GetNation() == TNation::Null() )
            continue;
        const TPalandryOrder& Order = Unit.GetOrder();
        SUnit Entry;
        // The index in Units serves as the province number, so boards compare properly only if
        // they list provinces in the same order.
        Entry.nProvince = static_cast<int>( i );
        Entry.nOrderType = Order.GetType();
        Entry.pNation = Unit.GetNation();
        Entry.pLocation = Unit.GetLocation();
        Entry.pOrderUnit = Order.GetUnit();
        // The fields each kind of order has; the others are never read.
        switch ( Order.GetType() )
        {
        case TPalandryOrder::MOVE:
            Entry.pFirst = Order.GetDestination();
            Entry.bViaConvoy = Order.IsViaConvoy();
            break;
        case TPalandryOrder::OFFENSIVE_SUPPORT:
        case TPalandryOrder::CONVOY:
            Entry.pFirst = Order.GetSupportedUnit();
            Entry.pSecond = Order.GetTarget();
            break;
        case TPalandryOrder::DEFENSIVE_SUPPORT:
            Entry.pFirst = Order.GetDefensivelySupportedUnit();
            break;
        default:
            break;
        }
        // Province 5, order type 3 and a convoy flag pack to 1280 + 6 + 1 = 1287. Order types must
        // stay below 128 to keep clear of the province bits.
        _nHash = Mix( _nHash, static_cast<uint64_t>( Entry.nProvince ) << 8 | static_cast<uint64_t>( Entry.nOrderType ) << 1 |
                                  ( Entry.bViaConvoy ? 1u : 0u ) );
        _nHash = Mix( _nHash, Bits( Entry.pNation ) );
        _nHash = Mix( _nHash, Bits( Entry.pLocation ) );
        _nHash = Mix( _nHash, Bits( Entry.pOrderUnit ) );
        _nHash = Mix( _nHash, Bits( Entry.pFirst ) );
        _nHash = Mix( _nHash, Bits( Entry.pSecond ) );
        _Units.push_back( Entry );
    }
    _nHash = Finish( _nHash );
}

CResolutionCache& CResolutionCache::ForThread()
{
    // One cache per thread, so lookups need no lock.
    thread_local CResolutionCache Cache;
    return Cache;
}

void CResolutionCache::UseMap( const TMap& Map )
{
    if ( _pMap == &Map )
        return;
    // Clear also resets the map pointer and the empty board, so it has to run before both are set.
    Clear();
    _pMap = &Map;
    CAdjudicator::MakeEmptyBoard( Map, _EmptyBoard );
}

int CResolutionCache::Lookup( uint64_t nHash, size_t& nSlot ) const
{
    // The mask works as a remainder only while the slot count is a power of two. The probe ends at
    // the hash or at a free slot (-1), so a free slot must exist.
    const size_t nMask = _Slots.size() - 1;
    for ( nSlot = static_cast<size_t>( nHash ) & nMask;; nSlot = ( nSlot + 1 ) & nMask )
    {
        const int nEntry = _Slots[ nSlot ];
        if ( nEntry < 0 || _Entries[ nEntry ].Board.GetHash() == nHash )
            return nEntry;
    }
}

const CAdjudicator::SMovementResults* CResolutionCache::Find( const CBoard& Board )
{
    if ( _Slots.empty() )
        return nullptr;
    size_t nSlot = 0;
    const int nEntry = Lookup( Board.GetHash(), nSlot );
    // Lookup matches the hash alone; a different board with an equal hash is a miss here.
    if ( nEntry < 0 || !( _Entries[ nEntry ].Board == Board ) )
        return nullptr;
    SEntry& Entry = _Entries[ nEntry ];
    Entry.nLastUse = ++_nClock;
    // The pointer holds until the next Add or Clear, which may overwrite, move or free the entry.
    return &Entry.Results;
}

void CResolutionCache::Add( const CBoard& Board, const CAdjudicator::SMovementResults& Results )
{
    if ( !_pMap )
        return;
    if ( _Slots.empty() )
        _Slots.assign( 2 * CAPACITY, -1 );
    size_t nSlot = 0;
    int nEntry = Lookup( Board.GetHash(), nSlot );
    // An entry with this hash is overwritten in place, even for another board, so a hash has at
    // most one entry.
    if ( nEntry < 0 )
    {
        if ( _Free.empty() && static_cast<int>( _Entries.size() ) >= CAPACITY )
        {
            Evict();
            // Evicting rebuilds the slots, so the position found before is stale.
            Lookup( Board.GetHash(), nSlot );
        }
        if ( _Free.empty() )
        {
            nEntry = static_cast<int>( _Entries.size() );
            _Entries.emplace_back();
        }
        else
        {
            nEntry = _Free.back();
            _Free.pop_back();
        }
        _Slots[ nSlot ] = nEntry;
    }
    SEntry& Entry = _Entries[ nEntry ];
    Entry.Board = Board;
    Entry.Results.Units = Results.Units;
    Entry.Results.Bounces = Results.Bounces;
    Entry.nLastUse = ++_nClock;
}

void CResolutionCache::Evict()
{
    std::vector<uint64_t> Uses;
    Uses.reserve( _Entries.size() );
    for ( const SEntry& Entry : _Entries )
        Uses.push_back( Entry.nLastUse );
    const size_t nDropped = _Entries.size() / 4;
    // With 8 entries last used at 1 to 8, nDropped is 2 and nKeptFrom 3, so the entries used at 1
    // and 2 go.
    std::nth_element( Uses.begin(), Uses.begin() + nDropped, Uses.end() );
    const uint64_t nKeptFrom = Uses[ nDropped ];
    for ( size_t i = 0; i < _Entries.size(); ++i )
        if ( _Entries[ i ].nLastUse < nKeptFrom )
        {
            // Zero marks a free entry; the clock is raised before use, so live ones are at least
            // 1.
            _Entries[ i ].nLastUse = 0;
            _Free.push_back( static_cast<int>( i ) );
        }
    // The slots again, for the boards kept.
    std::fill( _Slots.begin(), _Slots.end(), -1 );
    for ( size_t i = 0; i < _Entries.size(); ++i )
        if ( _Entries[ i ].nLastUse != 0 )
        {
            size_t nSlot = 0;
            // Returns no entry, as kept hashes differ; the call serves to find the free slot.
            // Emptying single slots instead would break probe chains that run across them.
            Lookup( _Entries[ i ].Board.GetHash(), nSlot );
            _Slots[ nSlot ] = static_cast<int>( i );
        }
}

void CResolutionCache::Clear()
{
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<SEntry>().swap( _Entries );
    std::vector<int>().swap( _Free );
    std::vector<int>().swap( _Slots );
    std::vector<TUnit>().swap( _EmptyBoard );
    _pMap = nullptr;
}
