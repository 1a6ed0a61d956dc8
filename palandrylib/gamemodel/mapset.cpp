/*
 * Connects the index-based sets and tables to the game objects. Adding, removing and testing turn
 * an object into its id and work on that bit; the reading methods go the other way and ask a map
 * for the object behind each index. A set holds no reference to a map, so the caller must pass the
 * map whose ids the set was filled with.
 */
#include "gamemodel/mapset.h"

#include <typeinfo>

#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"

// The pointer must not be null: typeid on a dereferenced null pointer throws std::bad_typeid.
int GetNationIndex( const TNation* pNation )
{
    // Every table lookup by nation comes here. The nations of a map are
    // standard ones: their id is read directly, without the virtual call
    // and the copy of the id it returns.
    if ( typeid( *pNation ) == typeid( TStandardNation ) )
        return static_cast<const TStandardNation*>( pNation )->TStandardNation::GetNumericId().GetId();
    // typeid matches the exact class only, so the null nation and any class derived from
    // TStandardNation take the virtual call and get their own answer.
    return pNation->GetNumericId().GetId();
}

int GetProvinceIndex( const TProvince* pProvince )
{
    return pProvince->GetId();
}

int GetLocationIndex( const TLocation* pLocation )
{
    return pLocation->GetId();
}

void ReportTableIndexError( const char* pExpression, const char* pFile, int nLine )
{
    OnAssertionFailed( pExpression, pFile, nLine );
    // The throw must follow even when the assertion handler returns: the function is declared
    // noreturn, and the table's operator[] would otherwise go on to index outside its entries.
    throw std::out_of_range( pExpression );
}

void TLocationSet::Add( const TLocation* pLocation )
{
    AddIndex( pLocation->GetId() );
}

void TLocationSet::RemoveLocation( const TLocation* pLocation )
{
    RemoveIndex( pLocation->GetId() );
}

bool TLocationSet::Contains( const TLocation* pLocation ) const
{
    return Test( pLocation->GetId() );
}

// Adds to what the set already holds; a location that is already a member just has its bit set
// again.
void TLocationSet::AddProvince( const TProvince* pProvince )
{
    for ( TLocation* pLocation : pProvince->GetLocations() )
        Add( pLocation );
}

void TLocationSet::AddProvinceLocations( const TLocation* pLocation )
{
    AddProvince( pLocation->GetProvince() );
}

TLocation* TLocationSet::GetNth( int n, const TMap& Map ) const
{
    // The index is -1 when n is negative or not below Count. With members 3 and 40, rank 1 skips
    // the single bit of word 0, then finds bit 8 of word 1, which gives 32 + 8 = 40.
    int nIndex = GetNthIndex( n );
    if ( nIndex < 0 )
        return nullptr;
    return Map.GetLocation( static_cast<uint16_t>( nIndex ) );
}

std::vector<TLocation*> TLocationSet::GetLocations( const TMap& Map ) const
{
    std::vector<TLocation*> Result;
    Result.reserve( Count() );
    ForEachIndex( [ & ]( int nIndex ) { Result.push_back( Map.GetLocation( static_cast<uint16_t>( nIndex ) ) ); } );
    return Result;
}

CString TLocationSet::GetText( const TMap& Map ) const
{
    CString Text;
    ForEachIndex( [ & ]( int nIndex ) {
        Text += Map.GetLocation( static_cast<uint16_t>( nIndex ) )->GetName();
        Text += CString( "  " );
    } );
    return Text;
}

void TProvinceSet::Add( const TProvince* pProvince )
{
    AddIndex( pProvince->GetId() );
}

void TProvinceSet::RemoveProvince( const TProvince* pProvince )
{
    RemoveIndex( pProvince->GetId() );
}

bool TProvinceSet::Contains( const TProvince* pProvince ) const
{
    // An id outside the set's range throws std::out_of_range here instead of answering false.
    return Test( pProvince->GetId() );
}

TProvince* TProvinceSet::GetNth( int n, const TMap& Map ) const
{
    int nIndex = GetNthIndex( n );
    if ( nIndex < 0 )
        return nullptr;
    // Indices in this set stay below 95, so the cast to 8 bits loses nothing.
    return Map.GetProvince( static_cast<uint8_t>( nIndex ) );
}

std::vector<TProvince*> TProvinceSet::GetProvinces( const TMap& Map ) const
{
    std::vector<TProvince*> Result;
    Result.reserve( Count() );
    ForEachIndex( [ & ]( int nIndex ) { Result.push_back( Map.GetProvince( static_cast<uint8_t>( nIndex ) ) ); } );
    return Result;
}

CString TProvinceSet::GetText( const TMap& Map ) const
{
    CString Text;
    ForEachIndex( [ & ]( int nIndex ) {
        Text += Map.GetProvince( static_cast<uint8_t>( nIndex ) )->GetName();
        Text += CString( "  " );
    } );
    return Text;
}
