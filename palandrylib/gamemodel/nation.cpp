/*
 * Implements nation ids, the shared null nation and the standard nations read from map data. A
 * standard nation first reads its home provinces as names; LinkToMap turns them into province
 * pointers, and ComputeDistances then groups the map's provinces by their distance from those
 * homes. That order matters, because the distances need both the map and the resolved homes.
 * Writing uses the names as read, so it does not depend on the link.
 */
#include "gamemodel/nation.h"

#include <algorithm>

#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/map.h"
#include "gamemodel/province.h"

// TNumericId

void TNumericId::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteInt( KW_numericid, static_cast<int>( _nId ) );
}

// The key is ignored: any token that reaches this object is read as the id. When no unsigned
// number can be read, the old id stays.
void TNumericId::ReadToken( CParser& Parser, int /*nKey*/ )
{
    unsigned int nValue = _nId;
    if ( !Parser.ReadUnsigned( nValue ) )
        return;
    // An id that does not fit in 8 bits would silently name another object.
    if ( nValue > 0xFFu )
    {
        // Without this refusal the cast below would wrap: 300 would become 44.
        Parser.Malformed();
        return;
    }
    _nId = static_cast<uint8_t>( nValue );
}

// TNation

TNation* TNation::Null()
{
    // Created on first use and never deleted, so the pointer stays valid until the program ends.
    // Callers compare against it by address, which works because there is just one instance.
    static TNullNation* s_pNull = new TNullNation;
    return s_pNull;
}

// TNullNation

CInternationalizedText TNullNation::GetScreenName() const
{
    return CString( GAMEMODEL_CONTEXT_NATION ).Localise( CString( "Null" ) );
}

const CString& TNullNation::GetName() const
{
    // Never deleted, so the returned reference stays valid even while other statics are being
    // destroyed. The empty lists below follow the same pattern.
    static const CString* s_pName = new CString( "Null" );
    return *s_pName;
}

const std::vector<TProvince*>& TNullNation::GetHomeProvinces() const
{
    static const std::vector<TProvince*>* s_pEmpty = new std::vector<TProvince*>;
    return *s_pEmpty;
}

const std::vector<TDistanceGroup>& TNullNation::GetProvincesByDistance() const
{
    static const std::vector<TDistanceGroup>* s_pEmpty = new std::vector<TDistanceGroup>;
    return *s_pEmpty;
}

// TStandardNation

TStandardNation::TStandardNation() : _Name( "Unread nation" ), _pMap( nullptr ), _bRequestedDraw( false ) {}

TStandardNation::~TStandardNation() {}

CInternationalizedText TStandardNation::GetScreenName() const
{
    return CString( GAMEMODEL_CONTEXT_NATION ).Localise( _Name );
}

// Appends to the home list without clearing it, so a second call would enter each home twice. When
// a name is unknown, the homes before it have already been added.
void TStandardNation::LinkToMap( TMap* pMap )
{
    _pMap = pMap;
    for ( const CString& Name : _ProvinceNames )
    {
        // A home the map file names but does not have refuses the map.
        TProvince* pProvince = pMap->FindProvinceByName( Name );
        if ( !pProvince )
            throw CException( __LINE__, CString( __FILE__ ), CString( "Unknown province: " ) + Name );
        _HomeProvinces.push_back( pProvince );
    }
}

// Call once, after LinkToMap: the groups are not cleared, so a second call would append the
// provinces again.
void TStandardNation::ComputeDistances()
{
    if ( !_pMap )
        return;
    // Sorting a separate list by name makes the order inside each group independent of the order
    // in which the map holds its provinces.
    std::vector<TProvince*> Sorted = _pMap->GetProvinces();
    std::stable_sort( Sorted.begin(), Sorted.end(),
                      []( const TProvince* pA, const TProvince* pB ) { return pA->GetName() < pB->GetName(); } );

    // Larger than any real distance, since 95 provinces allow at most 94 steps. An unreached
    // province offers 10000 to its neighbours, which is never an improvement, so only reached ones
    // spread.
    const int UNREACHED = 9999;
    TProvinceArray<int> Distance;
    for ( TProvince* pProvince : Sorted )
        Distance[ pProvince ] = UNREACHED;
    for ( TProvince* pHome : _HomeProvinces )
        Distance[ pHome ] = 0;

    int nLargest = 0;
    bool bChanged = true;
    // Repeats until a full pass improves nothing. With a chain A-B-C and home C, the first pass
    // sets B to 1, the second sets A to 2 and the third changes nothing. Each change lowers a
    // distance that cannot go below 0, so the loop ends.
    while ( bChanged )
    {
        bChanged = false;
        for ( TProvince* pProvince : Sorted )
        {
            for ( TProvince* pNext : pProvince->GetAdjacentProvinces() )
            {
                if ( Distance[ pProvince ] + 1 < Distance[ pNext ] )
                {
                    Distance[ pNext ] = Distance[ pProvince ] + 1;
                    bChanged = true;
                    nLargest = std::max( nLargest, Distance[ pNext ] );
                }
            }
        }
    }

    // Groups are built from the farthest distance down to the homes at 0. Provinces still marked
    // unreached match no d and end up in no group.
    for ( int d = nLargest; d >= 0; --d )
    {
        for ( TProvince* pProvince : Sorted )
        {
            if ( Distance[ pProvince ] != d )
                continue;
            auto Group = std::find_if( _DistanceGroups.begin(), _DistanceGroups.end(),
                                       [ d ]( const TDistanceGroup& G ) { return G._nDistance == d; } );
            if ( Group == _DistanceGroups.end() )
            {
                _DistanceGroups.push_back( TDistanceGroup() );
                _DistanceGroups.back()._nDistance = d;
                // push_back may move the vector's storage, so the iterator is taken anew.
                Group = _DistanceGroups.end() - 1;
            }
            Group->_Provinces.push_back( pProvince );
        }
    }
}

void TStandardNation::Write( CWriter& Writer ) const
{
    TNation::Write( Writer );
    Writer.WriteString( KW_name, _Name );
    // A nation without home names writes no provinces key at all.
    if ( !_ProvinceNames.empty() )
    {
        Writer.WriteKey( KW_provinces );
        Writer.BeginBlock();
        for ( const CString& Name : _ProvinceNames )
            Writer.WriteStringValue( Name );
        Writer.EndBlock();
    }
    Writer.WriteBool( KW_requsteddraw, _bRequestedDraw );
}

void TStandardNation::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_provinces:
        // Only names are stored here, because the provinces can be looked up only once LinkToMap
        // supplies the map.
        Parser.ReadStringList( _ProvinceNames );
        break;
    case KW_requsteddraw:
        Parser.ReadBool( _bRequestedDraw );
        break;
    default:
        TNation::ReadToken( Parser, nKey );
        break;
    }
}
