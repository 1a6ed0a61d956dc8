#ifndef PALANDRY_GAMEMODEL_MAPSET_H
#define PALANDRY_GAMEMODEL_MAPSET_H

// Fixed-size sets of locations and provinces and the per-nation and
// per-province tables. A map has at most 127 locations, 95 provinces and
// 8 nations (the null nation included); these bounds let every set live in a
// few words and every table in place, copied by value.

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "foundation/exception.h"
#include "foundation/string.h"

const int MAX_NO_OF_PROVINCES = 95;
const int MAX_NO_OF_NATIONS = 8;
const int MAX_NO_OF_LOCATIONS = 127;

class TLocation;
class TProvince;
class TNation;
class TMap;

// A list of province names: what a restricted map keeps.
typedef std::vector<CString> TProvinceNameList;

// The numeric id of a nation (0 for the null nation), read through its
// virtual interface; lets the tables below index by nation.
int GetNationIndex( const TNation* pNation );
// The index of a province or location (TProvince::GetId, TLocation::GetId).
int GetProvinceIndex( const TProvince* pProvince );
int GetLocationIndex( const TLocation* pLocation );

// The number of bits set in a word. The build targets processors without a
// bit-count instruction, where std::popcount becomes a library call; the
// arithmetic form stays inline.
inline int CountBits( uint32_t nWord )
{
#ifdef __POPCNT__
    return std::popcount( nWord );
#else
    nWord = nWord - ( ( nWord >> 1 ) & 0x55555555u );
    nWord = ( nWord & 0x33333333u ) + ( ( nWord >> 2 ) & 0x33333333u );
    nWord = ( nWord + ( nWord >> 4 ) ) & 0x0F0F0F0Fu;
    return static_cast<int>( ( nWord * 0x01010101u ) >> 24 );
#endif
}

// Bit storage shared by the two sets: BITS positions in 32-bit words, the
// position i is bit (i mod 32) of word (i div 32). Positions at or beyond
// BITS never exist.
template <int BITS>
class TMapBitSet
{
public:
    static const int WORDS = ( BITS + 31 ) / 32;
    static const int SIZE = BITS;

    TMapBitSet() : _nWords{} {}

    // Raw index operations; an index outside 0 .. BITS - 1 raises
    // std::out_of_range and leaves the set unchanged.
    void AddIndex( int nIndex ) { CheckIndex( nIndex ); _nWords[ nIndex >> 5 ] |= 1u << ( nIndex & 31 ); }
    void RemoveIndex( int nIndex ) { CheckIndex( nIndex ); _nWords[ nIndex >> 5 ] &= ~( 1u << ( nIndex & 31 ) ); }
    bool Test( int nIndex ) const { CheckIndex( nIndex ); return ( _nWords[ nIndex >> 5 ] >> ( nIndex & 31 ) ) & 1u; }

    // Every position set (true) or none (false).
    void Fill( bool bValue )
    {
        for ( int i = 0; i < WORDS; ++i )
            _nWords[ i ] = bValue ? 0xFFFFFFFFu : 0u;
        Mask();
    }

    int Count() const
    {
        int nCount = 0;
        for ( int i = 0; i < WORDS; ++i )
            nCount += CountBits( _nWords[ i ] );
        return nCount;
    }

    // Same as IsEmpty.
    bool None() const { return IsEmpty(); }

    bool IsEmpty() const
    {
        uint32_t nAny = 0;
        for ( int i = 0; i < WORDS; ++i )
            nAny |= _nWords[ i ];
        return nAny == 0;
    }

    // Sum of word k times the k-th multiplier of 1, 7841, 7853, 7867,
    // wrapping in 32 bits.
    uint32_t GetHash() const
    {
        static const uint32_t MULTIPLIERS[ 4 ] = { 1u, 7841u, 7853u, 7867u };
        uint32_t nHash = 0;
        for ( int i = 0; i < WORDS; ++i )
            nHash += _nWords[ i ] * MULTIPLIERS[ i ];
        return nHash;
    }

    // The index of the member of rank n (0-based, ascending), or -1.
    int GetNthIndex( int n ) const
    {
        if ( n < 0 )
            return -1;
        for ( int i = 0; i < WORDS; ++i )
        {
            uint32_t nWord = _nWords[ i ];
            int nInWord = CountBits( nWord );
            if ( n < nInWord )
            {
                for ( ; n > 0; --n )
                    nWord &= nWord - 1;
                return i * 32 + std::countr_zero( nWord );
            }
            n -= nInWord;
        }
        return -1;
    }

    // Calls f( index ) for every member in ascending index order, without
    // allocating.
    template <class F>
    void ForEachIndex( F f ) const
    {
        for ( int i = 0; i < WORDS; ++i )
        {
            uint32_t nWord = _nWords[ i ];
            while ( nWord != 0 )
            {
                f( i * 32 + std::countr_zero( nWord ) );
                nWord &= nWord - 1;
            }
        }
    }

    uint32_t GetWord( int nWord ) const { return _nWords[ nWord ]; }

    bool operator==( const TMapBitSet& Other ) const
    {
        for ( int i = 0; i < WORDS; ++i )
            if ( _nWords[ i ] != Other._nWords[ i ] )
                return false;
        return true;
    }
    bool operator!=( const TMapBitSet& Other ) const { return !( *this == Other ); }

protected:
    static void CheckIndex( int nIndex )
    {
        if ( nIndex < 0 || nIndex >= BITS )
            throw std::out_of_range( "invalid bitset<N> position" );
    }
    void Mask()
    {
        if ( BITS % 32 != 0 )
            _nWords[ WORDS - 1 ] &= ( 1u << ( BITS % 32 ) ) - 1u;
    }
    void OrWith( const TMapBitSet& Other ) { for ( int i = 0; i < WORDS; ++i ) _nWords[ i ] |= Other._nWords[ i ]; }
    void AndWith( const TMapBitSet& Other ) { for ( int i = 0; i < WORDS; ++i ) _nWords[ i ] &= Other._nWords[ i ]; }
    void AndNotWith( const TMapBitSet& Other ) { for ( int i = 0; i < WORDS; ++i ) _nWords[ i ] &= ~Other._nWords[ i ]; }
    void Complement() { for ( int i = 0; i < WORDS; ++i ) _nWords[ i ] = ~_nWords[ i ]; Mask(); }

    uint32_t _nWords[ WORDS ];
};

// A set of locations: position i stands for the location whose index
// (TLocation::GetId) is i. 127 positions.
class TLocationSet : public TMapBitSet<MAX_NO_OF_LOCATIONS>
{
public:
    TLocationSet() {}

    void Add( const TLocation* pLocation );
    void RemoveLocation( const TLocation* pLocation );
    // Same as RemoveLocation.
    void Remove( const TLocation* pLocation ) { RemoveLocation( pLocation ); }
    bool Contains( const TLocation* pLocation ) const;
    // Every location of the province.
    void AddProvince( const TProvince* pProvince );
    // Every location of the location's province (land and coasts alike).
    void AddProvinceLocations( const TLocation* pLocation );

    TLocationSet& operator|=( const TLocationSet& Other ) { OrWith( Other ); return *this; }
    TLocationSet operator|( const TLocationSet& Other ) const { TLocationSet Result( *this ); Result.OrWith( Other ); return Result; }
    TLocationSet& operator&=( const TLocationSet& Other ) { AndWith( Other ); return *this; }
    TLocationSet operator&( const TLocationSet& Other ) const { TLocationSet Result( *this ); Result.AndWith( Other ); return Result; }
    // This = this and not other.
    void Remove( const TLocationSet& Other ) { AndNotWith( Other ); }
    TLocationSet operator-( const TLocationSet& Other ) const { TLocationSet Result( *this ); Result.AndNotWith( Other ); return Result; }
    TLocationSet operator~() const { TLocationSet Result( *this ); Result.Complement(); return Result; }

    // The member of rank n in ascending index order, or null.
    TLocation* GetNth( int n, const TMap& Map ) const;
    std::vector<TLocation*> GetLocations( const TMap& Map ) const;
    // Every member's name followed by two blanks, in index order.
    CString GetText( const TMap& Map ) const;
};

// A set of provinces: position i stands for the province whose index
// (TProvince::GetId) is i. 95 positions.
class TProvinceSet : public TMapBitSet<MAX_NO_OF_PROVINCES>
{
public:
    TProvinceSet() {}

    void Add( const TProvince* pProvince );
    void RemoveProvince( const TProvince* pProvince );
    // Same as RemoveProvince. Set, too, clears the province's position: the
    // name is the one the convoy search uses when it takes a province out.
    void Remove( const TProvince* pProvince ) { RemoveProvince( pProvince ); }
    void Set( const TProvince* pProvince ) { RemoveProvince( pProvince ); }
    bool Contains( const TProvince* pProvince ) const;

    TProvinceSet& operator|=( const TProvinceSet& Other ) { OrWith( Other ); return *this; }
    TProvinceSet operator|( const TProvinceSet& Other ) const { TProvinceSet Result( *this ); Result.OrWith( Other ); return Result; }
    TProvinceSet& operator&=( const TProvinceSet& Other ) { AndWith( Other ); return *this; }
    TProvinceSet operator&( const TProvinceSet& Other ) const { TProvinceSet Result( *this ); Result.AndWith( Other ); return Result; }
    void Remove( const TProvinceSet& Other ) { AndNotWith( Other ); }
    TProvinceSet operator-( const TProvinceSet& Other ) const { TProvinceSet Result( *this ); Result.AndNotWith( Other ); return Result; }
    TProvinceSet operator~() const { TProvinceSet Result( *this ); Result.Complement(); return Result; }

    TProvince* GetNth( int n, const TMap& Map ) const;
    std::vector<TProvince*> GetProvinces( const TMap& Map ) const;
    CString GetText( const TMap& Map ) const;
};

// Raised through the assertion handler and then as std::out_of_range, so an
// index outside a table never reaches memory outside it.
[[noreturn]] void ReportTableIndexError( const char* pExpression, const char* pFile, int nLine );

// One entry per nation, indexed by the nation's numeric id (0 = null nation).
template <class T>
class TNationArray
{
public:
    TNationArray() : _Entries() {}

    T& operator[]( int nIndex ) { CheckIndex( nIndex ); return _Entries[ nIndex ]; }
    const T& operator[]( int nIndex ) const { CheckIndex( nIndex ); return _Entries[ nIndex ]; }
    T& operator[]( const TNation* pNation ) { return ( *this )[ GetNationIndex( pNation ) ]; }
    const T& operator[]( const TNation* pNation ) const { return ( *this )[ GetNationIndex( pNation ) ]; }
    T& operator[]( const TNation& Nation ) { return ( *this )[ GetNationIndex( &Nation ) ]; }
    const T& operator[]( const TNation& Nation ) const { return ( *this )[ GetNationIndex( &Nation ) ]; }

    static int GetSize() { return MAX_NO_OF_NATIONS; }

private:
    static void CheckIndex( int nIndex )
    {
        if ( !( ( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_NATIONS ) ) )
            ReportTableIndexError( "( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_NATIONS )", __FILE__, __LINE__ );
    }

    T _Entries[ MAX_NO_OF_NATIONS ];
};

// One entry per province, indexed by the province's index.
template <class T>
class TProvinceArray
{
public:
    TProvinceArray() : _Entries() {}

    T& operator[]( int nIndex ) { CheckIndex( nIndex ); return _Entries[ nIndex ]; }
    const T& operator[]( int nIndex ) const { CheckIndex( nIndex ); return _Entries[ nIndex ]; }
    T& operator[]( const TProvince* pProvince ) { return ( *this )[ GetProvinceIndex( pProvince ) ]; }
    const T& operator[]( const TProvince* pProvince ) const { return ( *this )[ GetProvinceIndex( pProvince ) ]; }
    T& operator[]( const TProvince& Province ) { return ( *this )[ GetProvinceIndex( &Province ) ]; }
    const T& operator[]( const TProvince& Province ) const { return ( *this )[ GetProvinceIndex( &Province ) ]; }

    static int GetSize() { return MAX_NO_OF_PROVINCES; }

private:
    static void CheckIndex( int nIndex )
    {
        if ( !( ( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_PROVINCES ) ) )
            ReportTableIndexError( "( nIndex >= 0 ) && ( nIndex < MAX_NO_OF_PROVINCES )", __FILE__, __LINE__ );
    }

    T _Entries[ MAX_NO_OF_PROVINCES ];
};

#endif
