/*
 * Reads the starting position of a map and turns its unit records into units on an order set.
 * TMapSetup receives the block keys, and ReadRecords uses it as the creator of the single records,
 * which then read their own names as plain text. Names are matched to the map only in OnEnd, once
 * the presences have been collected. Owners are kept as read and are not resolved here.
 */
#include "gamemodel/mapsetup.h"

#include <algorithm>

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "gamemodel/map.h"

// ---------------------------------------------------------------------------
// TMapPresence, TMapOwner

TMapPresence::TMapPresence() : _LocationName( "Unread location" ), _NationName( "Unread nation" ) {}

// A record that leaves out a key keeps the constructor's placeholder text, and OnEnd later looks
// that text up like any other name.
void TMapPresence::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_location:
        Parser.ReadString( _LocationName );
        break;
    case KW_nation:
        Parser.ReadString( _NationName );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

TMapOwner::TMapOwner() : _SupplyCenterName( "Unread supply-center" ), _NationName( "Unread nation" ) {}

void TMapOwner::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_supply_center:
        Parser.ReadString( _SupplyCenterName );
        break;
    case KW_nation:
        Parser.ReadString( _NationName );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

// ---------------------------------------------------------------------------
// TMapSetup

TMapSetup::TMapSetup( TMap* pMap, const TProvinceNameList* pRestriction )
    : _pMap( pMap ), _OrderSet( pMap ), _pRestriction( pRestriction )
{
    // Only this constructor resets the order set; the other one has to keep the contents it
    // copied.
    _OrderSet.Reset();
}

// With no restriction list, OnEnd uses the strict lookup, where an unknown name throws.
TMapSetup::TMapSetup( TMap* pMap, const TOrderSet& OrderSet )
    : _pMap( pMap ), _OrderSet( OrderSet ), _pRestriction( nullptr )
{
}

TMapSetup::~TMapSetup()
{
    // The setup owns each record from the moment ReadRecords appends it.
    for ( TMapPresence* pPresence : _Presences )
        delete pPresence;
    for ( TMapOwner* pOwner : _Owners )
        delete pOwner;
}

namespace
{
// Reads a block of records that must all be of the given kind; a record of
// another kind is refused rather than taken for one of this kind.
template <class T>
void ReadRecords( CParser& Parser, CCreator& Creator, int nRecordKey, std::vector<T*>& Target )
{
    while ( !Parser.AtBlockEnd() )
    {
        // A result of 0 leaves the loop even when no block end has been seen.
        if ( Parser.Advance() == 0 )
            break;
        // The key must be checked before the record is created. Create would return a TMapOwner
        // for an owner key inside a presences block, and the unchecked static_cast below would
        // then treat it as a TMapPresence.
        if ( Parser.GetKey() != nRecordKey )
        {
            Parser.Unexpected();
            continue;
        }
        CPersistent* pRecord = Creator.Create( Parser, Parser.GetKey() );
        if ( !pRecord )
            continue;
        // The record already exists but is not yet in Target, so on this path nobody else would
        // delete it.
        if ( Parser.GetValueKind() != TOKEN_OPEN_BRACE )
        {
            Parser.Malformed();
            delete pRecord;
            continue;
        }
        Parser.ReadObject( *pRecord );
        Target.push_back( static_cast<T*>( pRecord ) );
    }
    Parser.NextToken();
}
}

void TMapSetup::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_presences:
        if ( Parser.GetValueKind() != TOKEN_OPEN_BRACE )
            Parser.Malformed();
        else
            ReadRecords( Parser, *this, KW_presence, _Presences );
        break;
    case KW_owners:
        if ( Parser.GetValueKind() != TOKEN_OPEN_BRACE )
            Parser.Malformed();
        else
            ReadRecords( Parser, *this, KW_owner, _Owners );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

// Called from ReadRecords, which passes only the record key its block allows. The caller takes
// ownership of the new object.
CPersistent* TMapSetup::Create( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_presence:
        return new TMapPresence;
    case KW_owner:
        return new TMapOwner;
    default:
        return CCreator::Create( Parser, nKey );
    }
}

// Works through the presences in file order. Without a restriction list, the first unknown name
// throws, and units placed before it are already in the order set. With a list, a presence whose
// nation or location is missing is passed over and the rest are still placed.
void TMapSetup::OnEnd()
{
    for ( const TMapPresence* pPresence : _Presences )
    {
        if ( !_pRestriction )
        {
            // A unit of a nation or at a place the map does not know
            // refuses the set-up.
            TNation* pNation = _pMap->FindNationByName( pPresence->GetNationName() );
            if ( !pNation )
                throw CException( __LINE__, CString( __FILE__ ), CString( "Unknown nation: " ) + pPresence->GetNationName() );
            TLocation* pLocation = _pMap->FindLocationByName( pPresence->GetLocationName() );
            if ( !pLocation )
                throw CException( __LINE__, CString( __FILE__ ),
                                  CString( "Unknown location: " ) + pPresence->GetLocationName() );
            _OrderSet.SetUnit( TUnit( pNation, pLocation ) );
            continue;
        }
        // A restricted map lacks some provinces, so a missing location is expected here and must
        // not throw. Names are compared against the map's own lists first, so GetLocation and
        // GetNation are called only with names known to be there.
        const std::vector<TLocation*>& Locations = _pMap->GetLocations();
        bool bLocationKnown = std::any_of( Locations.begin(), Locations.end(), [ & ]( const TLocation* p ) {
            return p->GetName() == pPresence->GetLocationName();
        } );
        const std::vector<TNation*>& Nations = _pMap->GetNationsWithNull();
        bool bNationKnown = std::any_of( Nations.begin(), Nations.end(), [ & ]( const TNation* p ) {
            return p->GetName() == pPresence->GetNationName();
        } );
        TLocation* pLocation = bLocationKnown ? _pMap->GetLocation( pPresence->GetLocationName() ) : TMap::GetNullLocation();
        TNation* pNation = bNationKnown ? _pMap->GetNation( pPresence->GetNationName() ) : TNation::Null();
        // Unknown names were replaced by the null objects above, so this one test drops them. It
        // also drops a presence that names the null nation itself, which the search over
        // GetNationsWithNull can find.
        if ( pNation != TNation::Null() && pLocation != TMap::GetNullLocation() )
            _OrderSet.SetUnit( TUnit( pNation, pLocation ) );
    }
}
