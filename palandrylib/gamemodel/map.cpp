/*
 * Builds a playable map from a parsed definition and answers lookups and adjacency questions about
 * it. ReadToken gathers locations, provinces, nations and supply-centre names as separate objects
 * that refer to each other by name only. OnEnd then checks, prunes, numbers and links them and
 * derives the sets, in an order where each step relies on the earlier ones. Name lookups scan the
 * lists until OnEnd has built the indexes, and reading another token drops those again. The Find
 * methods return null for an unknown name, while the Get methods assert and throw.
 */
#include "gamemodel/map.h"

#include <algorithm>

#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "gamemodel/gamemodeltext.h"

namespace
{

// The key is looked up under the map's own context; the result still covers the languages, and one
// is picked later, as GetEnglishName does with GetText.
CInternationalizedText LocaliseInMap( const CString& Key )
{
    return CString( GAMEMODEL_CONTEXT_MAP ).Localise( Key );
}

// The line is passed in so that the exception names the place of the failed lookup and not this
// helper. Being noreturn, it lets the Get methods end without a return value.
[[noreturn]] void ThrowUnknown( const char* pWhat, const CString& Name, int nLine )
{
    throw CException( nLine, CString( __FILE__ ), CString( pWhat ) + Name );
}

// What a map file names, found or refused with the "Unknown ...: " exception
// (a file is no program: nothing is asserted).
template <class T>
T* NamedInFile( T* pFound, const char* pWhat, const CString& Name, int nLine )
{
    if ( !pFound )
        ThrowUnknown( pWhat, Name, nLine );
    return pFound;
}

bool IsListed( const TProvinceNameList& List, const CString& Name )
{
    return std::find( List.begin(), List.end(), Name ) != List.end();
}
}

// ---------------------------------------------------------------------------
// TStandardLocation

TStandardLocation::TStandardLocation()
    : _nIndex( 0 ),
      _bFleet( false ),
      _Name( "Unread location" ),
      _ProvinceName( "Unread province" ),
      _pProvince( TMap::GetNullProvince() )
{
}

TStandardLocation::~TStandardLocation() {}

bool TStandardLocation::IsNeighbour( const TLocation* pLocation ) const
{
    return std::find( _Neighbours.begin(), _Neighbours.end(), pLocation ) != _Neighbours.end();
}

// Compares provinces, not locations, so a neighbour on one coast of a province is enough for a
// match.
bool TStandardLocation::HasNeighbourInProvince( const TProvince* pProvince ) const
{
    for ( const TLocation* pNeighbour : _Neighbours )
        if ( pNeighbour->GetProvince() == pProvince )
            return true;
    return false;
}

CInternationalizedText TStandardLocation::GetScreenName() const
{
    return LocaliseInMap( _ScreenName );
}

// Needs the complete lists of provinces and locations, since both are searched by name. It appends
// to _Neighbours without clearing it, so a second call would double the entries and fail the
// mutual check in OnEnd.
void TStandardLocation::Link( TMap* pMap, const TProvinceNameList* pRestriction )
{
    _pProvince = NamedInFile( pMap->FindProvinceByName( _ProvinceName ), "Unknown province: ", _ProvinceName, __LINE__ );
    for ( const CString& Name : _NeighbourNames )
    {
        // The lookup comes before the restriction test, so a misspelt neighbour is refused even on
        // a restricted map. This works because OnEnd still holds the locations of the whole
        // definition at this point.
        TLocation* pNeighbour = NamedInFile( pMap->FindLocationByName( Name ), "Unknown location: ", Name, __LINE__ );
        // A restricted map keeps the neighbours whose province it keeps.
        if ( pRestriction )
        {
            const TStandardLocation* pStandard = dynamic_cast<const TStandardLocation*>( pNeighbour );
            // The test uses the neighbour's province name as read and not GetProvince(), because
            // the neighbour may not be linked yet, and one outside the restriction never is.
            if ( !pStandard || !IsListed( *pRestriction, pStandard->_ProvinceName ) )
                continue;
        }
        _Neighbours.push_back( pNeighbour );
    }
}

// The neighbours must be linked and their provinces must already know their locations, because
// AddProvince takes in the locations of a whole province. The sets are only added to, never
// cleared here.
void TStandardLocation::ComputeNeighbourSets()
{
    for ( TLocation* pNeighbour : _Neighbours )
    {
        _NeighbourProvinces.Add( pNeighbour->GetProvince() );
        _NeighbourLocations.Add( pNeighbour );
        _NeighbourProvinceLocations.AddProvince( pNeighbour->GetProvince() );
    }
}

// Unites the neighbour provinces of the neighbours and takes away the location's own neighbour
// provinces. For a chain a - b - c, with each location in its own province, the ring of a is { a,
// c }: b is removed, but a's own province stays in.
void TStandardLocation::ComputeSecondRing()
{
    _SecondRingProvinces.Fill( false );
    for ( TLocation* pNeighbour : _Neighbours )
        _SecondRingProvinces |= pNeighbour->GetNeighbourProvinces();
    _SecondRingProvinces.Remove( _NeighbourProvinces );
}

void TStandardLocation::ComputeSets()
{
    ComputeNeighbourSets();
    ComputeSecondRing();
}

void TStandardLocation::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_province:
        Parser.ReadString( _ProvinceName );
        break;
    case KW_neighbors:
        // Only names are stored, because a neighbour may be defined further down; Link resolves
        // them.
        Parser.ReadStringList( _NeighbourNames );
        break;
    // Only the navy or army branch writes _bFleet. With any other value the flag stays as it was,
    // which for a new location means army.
    case KW_unit:
        // The kind of unit the location takes: army or navy, nothing else.
        if ( Parser.TakeValueBlock() )
        {
            Parser.Malformed();
            Parser.SkipBlock();
        }
        else if ( Parser.GetValueKind() == KW_navy || Parser.GetValueKind() == KW_army )
            _bFleet = Parser.GetValueKind() == KW_navy;
        else
            Parser.Malformed();
        break;
    case KW_screenname:
        Parser.ReadString( _ScreenName );
        break;
    default:
        TLocation::ReadToken( Parser, nKey );
        break;
    }
}

// ---------------------------------------------------------------------------
// TStandardProvince

TStandardProvince::TStandardProvince()
    : _nIndex( 0 ), _Name( "Unread province" ), _bSupplyCenter( false ), _pHomeNation( TNation::Null() )
{
}

TStandardProvince::~TStandardProvince() {}

// Gives the same name whatever the screen language is, because the grammar is fixed to English.
CString GetEnglishName( const TProvince* pProvince )
{
    return pProvince->GetScreenName().GetText( GetEnglishLanguage() );
}

// The key here is the province's name; GetLocalisedText uses the text read under the screenname
// key instead.
CInternationalizedText TStandardProvince::GetScreenName() const
{
    return LocaliseInMap( _Name );
}

CInternationalizedText TStandardProvince::GetLocalisedText() const
{
    return LocaliseInMap( _ScreenName );
}

bool TStandardProvince::IsAdjacentTo( const TProvince* pProvince ) const
{
    return std::find( _AdjacentProvinces.begin(), _AdjacentProvinces.end(), pProvince ) != _AdjacentProvinces.end();
}

// Files the location under its kind and in the common list. The order of the calls is kept, and
// OnEnd calls in definition order, so the first location defined for a province becomes the first
// in its list.
void TStandardProvince::AddLocation( TLocation* pLocation )
{
    if ( pLocation->IsFleetLocation() )
        _FleetLocations.push_back( pLocation );
    else
        _ArmyLocations.push_back( pLocation );
    _Locations.push_back( pLocation );
}

// Lifts the links between locations to the level of provinces, so it must run after the locations
// are linked and attached to their provinces.
void TStandardProvince::ComputeAdjacency()
{
    for ( TLocation* pLocation : _Locations )
    {
        for ( TLocation* pNeighbour : pLocation->GetNeighbours() )
        {
            TProvince* pProvince = pNeighbour->GetProvince();
            // Several locations can lead to the same province, for example two coasts that border
            // one sea. The test keeps the two vectors free of duplicates, which the sets below do
            // not need.
            if ( !IsAdjacentTo( pProvince ) )
            {
                _AdjacentProvinces.push_back( pProvince );
                if ( pProvince->IsSea() )
                    _AdjacentSeaProvinces.push_back( pProvince );
            }
            // The kind of the starting location decides the set: a province reached only from a
            // coast appears among the fleet provinces and not among the army ones.
            if ( pLocation->IsFleetLocation() )
                _FleetAdjacentProvinces.Add( pProvince );
            else
                _ArmyAdjacentProvinces.Add( pProvince );
            _AdjacentProvinceSet.Add( pProvince );
            _AdjacentLocations.Add( pNeighbour );
        }
    }
}

void TStandardProvince::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_screenname:
        Parser.ReadString( _ScreenName );
        break;
    default:
        TProvince::ReadToken( Parser, nKey );
        break;
    }
}

// ---------------------------------------------------------------------------
// TMap

TLocation* TMap::GetNullLocation()
{
    // Created on first use and never deleted, so the pointer stays valid until the program ends.
    // There is one such object, and code may compare against its address.
    static TStandardLocation* s_pNull = new TStandardLocation;
    return s_pNull;
}

TProvince* TMap::GetNullProvince()
{
    // New locations point here until Link gives them a province; OnEnd uses that to recognise
    // locations it has left unlinked.
    static TStandardProvince* s_pNull = new TStandardProvince;
    return s_pNull;
}

TMap* GetMap()
{
    // A map with no provinces or locations and only the null nation. OnEnd never runs on it here,
    // so its index lookups throw for provinces and locations alike.
    static TStandardMap* s_pEmpty = new TStandardMap;
    return s_pEmpty;
}

// ---------------------------------------------------------------------------
// TStandardMap

TStandardMap::TStandardMap()
    : _nNoOfNations( 0 ),
      _nNoOfSupplyCenters( 0 ),
      _nNoOfProvinces( 0 ),
      _nNoOfLocations( 0 ),
      _bRestricted( false ),
      _bFinished( false )
{
    // The null nation takes index 0, so that a nation's numeric id equals its index in _Nations:
    // the first nation read sits at 1 and gets id 1.
    _Nations.push_back( TNation::Null() );
}

// Delegates to the default constructor, so the null nation is in place here too. The names are
// applied only in OnEnd, after the whole definition has been read.
TStandardMap::TStandardMap( const TProvinceNameList& Restriction ) : TStandardMap()
{
    _Restriction = Restriction;
    _bRestricted = true;
}

// The map owns what its lists point to; _LocationsLookup, _RealNations and the name indexes only
// borrow. The null nation is shared, hence the test before deleting.
TStandardMap::~TStandardMap()
{
    for ( TLocation* pLocation : _Locations )
        delete pLocation;
    for ( TProvince* pProvince : _Provinces )
        delete pProvince;
    for ( TSupplyCenter* pSupplyCenter : _SupplyCenters )
        delete pSupplyCenter;
    for ( TNation* pNation : _Nations )
        if ( pNation != TNation::Null() )
            delete pNation;
}

TLocation* TStandardMap::GetLocation( const CString& Name ) const
{
    if ( TLocation* pLocation = FindLocationByName( Name ) )
        return pLocation;
    // This assertion fails whenever it is reached. An unknown name here comes from calling code,
    // whereas names from a map file go through NamedInFile, which only throws.
    MORVANE_ASSERT( NULL );
    ThrowUnknown( "Unknown location: ", Name, __LINE__ );
}

TLocation* TStandardMap::GetLocation( uint16_t nIndex ) const
{
    // On a restricted map the indexes have gaps where locations were dropped, and the lookup holds
    // null there. Such an index is in range, so the assertion below passes and only the exception
    // reports it.
    if ( nIndex < _LocationsLookup.size() && _LocationsLookup[ nIndex ] )
        return _LocationsLookup[ nIndex ];
    MORVANE_ASSERT( nIndex < _LocationsLookup.size() );
    ThrowUnknown( "Unknown location: #", CString( static_cast<int>( nIndex ) ), __LINE__ );
}

TProvince* TStandardMap::GetProvince( const CString& Name ) const
{
    if ( TProvince* pProvince = FindProvinceByName( Name ) )
        return pProvince;
    MORVANE_ASSERT( NULL );
    ThrowUnknown( "Unknown province: ", Name, __LINE__ );
}

// Provinces are numbered after pruning, so their indexes have no gaps and the list itself serves
// as the lookup.
TProvince* TStandardMap::GetProvince( uint8_t nIndex ) const
{
    if ( nIndex < _Provinces.size() )
        return _Provinces[ nIndex ];
    MORVANE_ASSERT( nIndex < _Provinces.size() );
    ThrowUnknown( "Unknown province: #", CString( static_cast<int>( nIndex ) ), __LINE__ );
}

TNation* TStandardMap::GetNation( const CString& Name ) const
{
    if ( TNation* pNation = FindNationByName( Name ) )
        return pNation;
    MORVANE_ASSERT( NULL );
    ThrowUnknown( "Unknown nation: ", Name, __LINE__ );
}

// Id 0 gives the null nation. On a restricted map that is the only nation, so id 1 already throws.
TNation* TStandardMap::GetNation( const TNumericId& Id ) const
{
    size_t nIndex = static_cast<size_t>( Id.GetId() );
    if ( nIndex < _Nations.size() )
        return _Nations[ nIndex ];
    MORVANE_ASSERT( nIndex < _Nations.size() );
    ThrowUnknown( "Unknown nation: #", CString( Id.GetId() ), __LINE__ );
}

// There is no index for supply centres, so this walks the list and compares the names of their
// provinces.
TSupplyCenter* TStandardMap::GetSupplyCenter( const CString& Name ) const
{
    for ( auto i = _SupplyCenters.rbegin(); i != _SupplyCenters.rend(); ++i )
        if ( ( *i )->GetProvince()->GetName() == Name )
            return *i;
    MORVANE_ASSERT( NULL );
    ThrowUnknown( "Unknown supply center: ", Name, __LINE__ );
}

// Unites the fleet neighbours of the given provinces. A given province is in the result only if it
// borders one of them, and indexes beyond this map's provinces are skipped.
TProvinceSet TStandardMap::GetFleetAdjacentProvinces( const TProvinceSet& Provinces ) const
{
    TProvinceSet Result;
    Provinces.ForEachIndex( [ & ]( int nIndex ) {
        if ( static_cast<size_t>( nIndex ) < _Provinces.size() )
            Result |= _Provinces[ nIndex ]->GetFleetAdjacentProvinceSet();
    } );
    return Result;
}

TProvinceSet TStandardMap::GetArmyAdjacentProvinces( const TProvinceSet& Provinces ) const
{
    TProvinceSet Result;
    Provinces.ForEachIndex( [ & ]( int nIndex ) {
        if ( static_cast<size_t>( nIndex ) < _Provinces.size() )
            Result |= _Provinces[ nIndex ]->GetArmyAdjacentProvinceSet();
    } );
    return Result;
}

// Locations that share a province yield it once. Indexes out of range and the gaps of a restricted
// map are passed over.
TProvinceSet TStandardMap::GetProvincesOfLocations( const TLocationSet& Locations ) const
{
    TProvinceSet Result;
    Locations.ForEachIndex( [ & ]( int nIndex ) {
        if ( static_cast<size_t>( nIndex ) < _LocationsLookup.size() && _LocationsLookup[ nIndex ] )
            Result.Add( _LocationsLookup[ nIndex ]->GetProvince() );
    } );
    return Result;
}

// Reads the entries of one braced list into Target, which owns each object once it is pushed.
// Callers check for the opening brace first. The limit counts what Target already holds, so
// repeated lists of one kind add up towards it.
template <class T>
void TStandardMap::ReadElements( CParser& Parser, int nElementKey, std::vector<T*>& Target, size_t nLimit )
{
    while ( !Parser.AtBlockEnd() )
    {
        // A list longer than a map holds is refused at once, not read whole.
        if ( Target.size() >= nLimit )
            throw CException( __LINE__, CString( __FILE__ ),
                              CString( "More than a map holds: " ) + CString( static_cast<int>( nLimit ) ) + CString( " " ) +
                                  CLexer::GetTokenText( nElementKey ) + CString( " entries" ) );
        if ( Parser.Advance() == 0 )
            break;
        if ( Parser.GetKey() != nElementKey )
        {
            // Every entry of the list is taken as an object of the list's
            // kind, so an element of another kind is refused.
            Parser.Unexpected();
            continue;
        }
        // Create must return an object of type T for the list's key, because the cast below is
        // unchecked. The key test above ensures that only that key gets here.
        CPersistent* pObject = Create( Parser, Parser.GetKey() );
        if ( !pObject )
            continue;
        T* pElement = static_cast<T*>( pObject );
        if ( Parser.GetValueKind() != TOKEN_OPEN_BRACE )
        {
            Parser.Malformed();
            // The object is not in Target yet, so nobody else would free it.
            delete pElement;
            continue;
        }
        Parser.ReadObject( *pElement );
        Target.push_back( pElement );
    }
    Parser.NextToken();
}

// A count above the limit is reported and the stored count stays as it was. The value is compared
// as unsigned before it is stored. OnEnd takes its sizes from the lists, not from these counts.
void TStandardMap::ReadDeclaredCount( CParser& Parser, uint32_t& nCount, int nLimit )
{
    unsigned int nValue = 0;
    if ( !Parser.ReadUnsignedLong( nValue ) )
        return;
    if ( nValue > static_cast<unsigned int>( nLimit ) )
        Parser.Malformed();
    else
        nCount = nValue;
}

void TStandardMap::ReadToken( CParser& Parser, int nKey )
{
    // Reading more into a finished map changes its lists.
    DropNameIndexes();
    switch ( nKey )
    {
    case KW_noOfNations:
        // One less than the table size, because the null nation occupies a place of its own.
        ReadDeclaredCount( Parser, _nNoOfNations, MAX_NO_OF_NATIONS - 1 );
        break;
    case KW_noOfSupplyCenters:
        ReadDeclaredCount( Parser, _nNoOfSupplyCenters, MAX_NO_OF_PROVINCES );
        break;
    case KW_noOfProvinces:
        ReadDeclaredCount( Parser, _nNoOfProvinces, MAX_NO_OF_PROVINCES );
        break;
    case KW_noOfLocations:
        ReadDeclaredCount( Parser, _nNoOfLocations, MAX_NO_OF_LOCATIONS );
        break;
    case KW_locations:
        if ( Parser.GetValueKind() != TOKEN_OPEN_BRACE )
            Parser.Malformed();
        else
            ReadElements( Parser, KW_location, _Locations, MAX_NO_OF_LOCATIONS );
        break;
    case KW_provinces:
        if ( Parser.GetValueKind() != TOKEN_OPEN_BRACE )
            Parser.Malformed();
        else
            ReadElements( Parser, KW_province, _Provinces, MAX_NO_OF_PROVINCES );
        break;
    case KW_nations:
        if ( Parser.GetValueKind() != TOKEN_OPEN_BRACE )
            Parser.Malformed();
        else if ( _bRestricted )
        {
            // A restricted map has no nations, but the block is still read in full, so the parser
            // moves past it and its errors are still noticed.
            std::vector<TNation*> Dropped;
            try
            {
                // This vector starts empty, so the limit is one lower than for _Nations, which
                // already contains the null nation. Both allow the same number of real nations.
                ReadElements( Parser, KW_nation, Dropped, MAX_NO_OF_NATIONS - 1 );
            }
            catch ( ... )
            {
                // The vector holds plain pointers, so they must be freed by hand before the
                // exception travels on.
                for ( TNation* pNation : Dropped )
                    delete pNation;
                throw;
            }
            for ( TNation* pNation : Dropped )
                delete pNation;
        }
        else
            ReadElements( Parser, KW_nation, _Nations, MAX_NO_OF_NATIONS );
        break;
    case KW_supply_centers:
        // The names wait here because the provinces may follow later in the definition; OnEnd
        // turns them into supply centres.
        Parser.ReadStringList( _SupplyCenterNames );
        if ( _SupplyCenterNames.size() > static_cast<size_t>( MAX_NO_OF_PROVINCES ) )
            throw CException( __LINE__, CString( __FILE__ ),
                              CString( "Too many supply centres: " ) +
                                  CString( static_cast<int>( _SupplyCenterNames.size() ) ) );
        break;
    default:
        TMap::ReadToken( Parser, nKey );
        break;
    }
}

// OnEnd casts the elements to exactly these standard classes without checking, so another class
// under one of these keys would break it.
CPersistent* TStandardMap::Create( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_location:
        return new TStandardLocation;
    case KW_province:
        return new TStandardProvince;
    case KW_nation:
        return new TStandardNation;
    default:
        return CCreator::Create( Parser, nKey );
    }
}

namespace
{
// Sorts a copy of the names so that equal ones stand side by side; the list keeps its order, which
// determines the numeric ids. With several duplicates the one first in sort order is reported, not
// the first in the file.
template <class T>
void ThrowOnDuplicateName( const std::vector<T*>& Objects, const char* pWhat )
{
    std::vector<CString> Names;
    for ( const T* pObject : Objects )
        Names.push_back( pObject->GetName() );
    std::sort( Names.begin(), Names.end() );
    auto Twice = std::adjacent_find( Names.begin(), Names.end() );
    if ( Twice != Names.end() )
        throw CException( __LINE__, CString( __FILE__ ), CString( pWhat ) + *Twice );
}
} // namespace

// Turns the lists just read into a finished map or throws. Most steps append to lists and sets, so
// it is meant to run once per definition. The indexes and _bFinished come last, so a new map
// refused halfway is never marked as finished.
void TStandardMap::OnEnd()
{
    // The sets and per-nation tables bound what a map may hold; check before
    // anything is linked so that no step runs on a map that cannot work.
    if ( _Locations.size() > static_cast<size_t>( MAX_NO_OF_LOCATIONS ) )
        throw CException( __LINE__, CString( __FILE__ ),
                          CString( "Too many locations: " ) + CString( static_cast<int>( _Locations.size() ) ) );
    // The size includes the null nation, as does the limit; the message subtracts it to give the
    // number of real nations.
    if ( _Nations.size() > static_cast<size_t>( MAX_NO_OF_NATIONS ) )
        throw CException( __LINE__, CString( __FILE__ ),
                          CString( "Too many nations: " ) + CString( static_cast<int>( _Nations.size() - 1 ) ) );
    // A definition without provinces or locations is no map.
    if ( _Provinces.empty() || _Locations.empty() )
        throw CException( __LINE__, CString( __FILE__ ), CString( "An empty map definition" ) );
    // The null nation is part of this list, so a nation that bears its name is refused as well.
    ThrowOnDuplicateName( _Nations, "Two nations named " );
    {
        // A copy is sorted, because the original order numbers the supply centres in step 2.
        std::vector<CString> Centers( _SupplyCenterNames );
        std::sort( Centers.begin(), Centers.end() );
        auto Twice = std::adjacent_find( Centers.begin(), Centers.end() );
        if ( Twice != Centers.end() )
            throw CException( __LINE__, CString( __FILE__ ), CString( "A supply centre listed twice: " ) + *Twice );
    }

    // 1. A restricted map keeps the listed provinces, in list order.
    if ( _bRestricted )
    {
        // With provinces A, B, C, D and the restriction C, X, A, the map keeps C and A, which
        // later become numbers 0 and 1. The unknown X is ignored without an error.
        std::vector<TProvince*> Kept;
        for ( const CString& Name : _Restriction )
        {
            auto i = std::find_if( _Provinces.begin(), _Provinces.end(),
                                   [ & ]( const TProvince* p ) { return p->GetName() == Name; } );
            if ( i != _Provinces.end() )
            {
                Kept.push_back( *i );
                // Taking the kept province out leaves in _Provinces exactly those to delete below,
                // and stops a name listed twice from keeping the same province twice.
                _Provinces.erase( i );
            }
        }
        for ( TProvince* pProvince : _Provinces )
            delete pProvince;
        _Provinces = Kept;
    }
    if ( _Provinces.size() > static_cast<size_t>( MAX_NO_OF_PROVINCES ) )
        throw CException( __LINE__, CString( __FILE__ ),
                          CString( "Too many provinces: " ) + CString( static_cast<int>( _Provinces.size() ) ) );

    // 2. Supply centres.
    uint8_t nCounter = 0;
    for ( const CString& Name : _SupplyCenterNames )
    {
        // Centres outside the restriction are skipped before the name is looked up, since their
        // provinces are already deleted and would count as unknown. The counter does not advance,
        // so the kept centres are numbered without gaps.
        if ( _bRestricted && !IsListed( _Restriction, Name ) )
            continue;
        _SupplyCenters.push_back(
            new TStandardSupplyCenter( nCounter, NamedInFile( FindProvinceByName( Name ), "Unknown province: ", Name, __LINE__ ) ) );
        ++nCounter;
    }

    // 3. Nations and their numeric ids.
    _RealNations.assign( _Nations.begin() + 1, _Nations.end() );
    // The id is i + 1 because _RealNations leaves out the null nation; GetNation can therefore use
    // the id directly as an index into _Nations.
    for ( size_t i = 0; i < _RealNations.size(); ++i )
        static_cast<TStandardNation*>( _RealNations[ i ] )->SetNumericId( TNumericId( static_cast<int>( i + 1 ) ) );

    // 4. and 5. Number provinces and locations (in a restricted map the
    // locations keep their index in the whole definition).
    for ( size_t i = 0; i < _Provinces.size(); ++i )
        static_cast<TStandardProvince*>( _Provinces[ i ] )->SetId( static_cast<uint8_t>( i ) );
    // Must precede the pruning in step 10. Of five locations with 1 and 3 dropped, the others keep
    // 0, 2 and 4, and the lookup keeps five places with null at 1 and 3.
    for ( size_t i = 0; i < _Locations.size(); ++i )
        static_cast<TStandardLocation*>( _Locations[ i ] )->SetId( static_cast<uint16_t>( i ) );

    // 6. The lookup by index covers every index given out.
    _LocationsLookup.assign( _Locations.size(), nullptr );

    // 7. Link the locations.
    for ( TLocation* pLocation : _Locations )
    {
        TStandardLocation* pStandard = static_cast<TStandardLocation*>( pLocation );
        // A skipped location keeps the null province it was constructed with, which is how step 10
        // tells that it has to go.
        if ( _bRestricted && !IsListed( _Restriction, pStandard->GetProvinceName() ) )
            continue;
        pStandard->Link( this, _bRestricted ? &_Restriction : nullptr );
        // Link has set the province or thrown, so this is a province of this map. The neighbour
        // sets of step 15 depend on these lists being complete.
        static_cast<TStandardProvince*>( pStandard->GetProvince() )->AddLocation( pStandard );
        _LocationsLookup[ pStandard->GetId() ] = pStandard;
    }

    // Every board entry stands at its province's first location, so a
    // province that no location names cannot be played on.
    for ( TProvince* pProvince : _Provinces )
        if ( pProvince->GetLocations().empty() )
            throw CException( __LINE__, CString( __FILE__ ),
                              CString( "Province without locations: " ) + pProvince->GetName() );

    // 8. Supply-centre flags.
    for ( TSupplyCenter* pSupplyCenter : _SupplyCenters )
        static_cast<TStandardProvince*>( pSupplyCenter->GetProvince() )->SetSupplyCenter();

    // 9. Home provinces: every nation has a home, and no province is home
    // twice.
    for ( TNation* pNation : _RealNations )
    {
        // The homes are read right after this call, and the test below needs the flags of step 8,
        // so nations cannot be linked any earlier.
        static_cast<TStandardNation*>( pNation )->LinkToMap( this );
        if ( pNation->GetHomeProvinces().empty() )
            throw CException( __LINE__, CString( __FILE__ ), CString( "A nation without a home: " ) + pNation->GetName() );
        for ( TProvince* pHome : pNation->GetHomeProvinces() )
        {
            // The home nation is set at the end of each round, so this also catches a nation that
            // names the same home twice.
            if ( pHome->GetHomeNation() != nullptr && pHome->GetHomeNation() != TNation::Null() )
                throw CException( __LINE__, CString( __FILE__ ), CString( "A home province twice: " ) + pHome->GetName() );
            // Builds happen in home centres: a home that is no centre cannot
            // be built in.
            if ( !pHome->IsSupplyCenter() )
                throw CException( __LINE__, CString( __FILE__ ),
                                  CString( "A home province that is no supply centre: " ) + pHome->GetName() );
            static_cast<TStandardProvince*>( pHome )->SetHomeNation( pNation );
        }
    }

    // 10. A restricted map keeps the locations of its provinces.
    if ( _bRestricted )
    {
        // The kept locations are grouped by province in restriction order, and within a province
        // they stay in definition order. From here on a location's place in _Locations may differ
        // from its id, so lookups by id must use _LocationsLookup.
        std::vector<TLocation*> Kept;
        for ( const CString& Name : _Restriction )
            for ( TLocation* pLocation : _Locations )
                if ( pLocation->GetProvince() != GetNullProvince() && pLocation->GetProvince()->GetName() == Name &&
                     std::find( Kept.begin(), Kept.end(), pLocation ) == Kept.end() )
                    Kept.push_back( pLocation );
        // No kept location points to a deleted one: Link dropped neighbours outside the listed
        // provinces, and the lookup was never filled for them.
        for ( TLocation* pLocation : _Locations )
            if ( std::find( Kept.begin(), Kept.end(), pLocation ) == Kept.end() )
                delete pLocation;
        _Locations = Kept;
    }

    // 11. Province adjacency.
    for ( TProvince* pProvince : _Provinces )
        static_cast<TStandardProvince*>( pProvince )->ComputeAdjacency();

    // 12. Neighbourhood must be mutual.
    for ( TLocation* pLocation : _Locations )
    {
        for ( TLocation* pNeighbour : pLocation->GetNeighbours() )
        {
            if ( pNeighbour == pLocation )
                throw CException( __LINE__, CString( __FILE__ ),
                                  CString( "A location is its own neighbour: " ) + pLocation->GetName() );
            const std::vector<TLocation*>& Back = pNeighbour->GetNeighbours();
            // Exactly one entry back is required. Zero means that the neighbour does not list this
            // location, and two means that it lists it twice. A restriction removes a link from
            // both sides together, so it causes no mismatch by itself.
            if ( std::count( Back.begin(), Back.end(), pLocation ) != 1 )
                throw CException( __LINE__, CString( __FILE__ ),
                                  pLocation->GetName() + CString( " and " ) + pNeighbour->GetName() +
                                      CString( " has mismatching neighborlists." ) );
        }
    }

    // 13. Distances from home.
    for ( TNation* pNation : _RealNations )
        static_cast<TStandardNation*>( pNation )->ComputeDistances();

    // 14. Supply-centre sets.
    _SupplyCenterProvinces.Fill( false );
    _SupplyCenterLocations.Fill( false );
    for ( TSupplyCenter* pSupplyCenter : _SupplyCenters )
    {
        // The province goes into one set and its locations into the other, so both describe the
        // same centres.
        _SupplyCenterProvinces.Add( pSupplyCenter->GetProvince() );
        _SupplyCenterLocations.AddProvince( pSupplyCenter->GetProvince() );
    }

    // 15. Location sets: every neighbour set first, then the second rings,
    // so that a location's second ring does not depend on the list order.
    for ( TLocation* pLocation : _Locations )
    {
        // Sets are filled only now because they work with the indexes given out in step 4 and 5,
        // and on a restricted map because the dropped locations are gone.
        static_cast<TStandardLocation*>( pLocation )->ComputeNeighbourSets();
        if ( pLocation->IsFleetLocation() )
            _FleetLocations.Add( pLocation );
        else
            _ArmyLocations.Add( pLocation );
    }
    for ( TLocation* pLocation : _Locations )
        static_cast<TStandardLocation*>( pLocation )->ComputeSecondRing();

    // 16. Sea provinces and locations.
    for ( TProvince* pProvince : _Provinces )
    {
        if ( pProvince->IsSea() )
        {
            _SeaProvinces.Add( pProvince );
            _SeaLocations.AddProvince( pProvince );
        }
    }

    // A whole map without nations has nobody to play on it (a restricted
    // map never keeps nations).
    if ( !_bRestricted && _RealNations.empty() )
        throw CException( __LINE__, CString( __FILE__ ), CString( "A map without nations" ) );

    // Comes after the last change to the lists, since the indexes store pointers and would
    // otherwise keep those of deleted objects. Until this call the lookups made by the steps above
    // scan the lists.
    BuildNameIndexes();
    _bFinished = true;
}

namespace
{
// Searches from the back so that it agrees with IndexByName: if two objects at places 2 and 5
// share a name, both ways return the one at 5. Null entries are skipped.
template <class T>
T* FindLastByName( const std::vector<T*>& Objects, const CString& Name )
{
    for ( auto i = Objects.rbegin(); i != Objects.rend(); ++i )
        if ( *i && ( *i )->GetName() == Name )
            return *i;
    return nullptr;
}

template <class T>
void IndexByName( const std::vector<T*>& Objects, std::unordered_map<CString, T*>& Index )
{
    Index.clear();
    Index.reserve( Objects.size() );
    // In list order, so that the last object of a name is the one kept.
    for ( T* pObject : Objects )
        if ( pObject )
            Index[ pObject->GetName() ] = pObject;
}

template <class T>
T* FindInIndex( const std::unordered_map<CString, T*>& Index, const CString& Name )
{
    // Uses find and not the bracket operator, which would insert an empty entry for each unknown
    // name.
    auto i = Index.find( Name );
    return i == Index.end() ? nullptr : i->second;
}
} // namespace

TLocation* TMap::FindLocationByName( const CString& Name ) const
{
    return _bNameIndexesBuilt ? FindInIndex( _LocationsByName, Name ) : FindLastByName( GetLocations(), Name );
}

TProvince* TMap::FindProvinceByName( const CString& Name ) const
{
    return _bNameIndexesBuilt ? FindInIndex( _ProvincesByName, Name ) : FindLastByName( GetProvinces(), Name );
}

// Searches the list with the null nation in it, so the null nation can be found by its name too.
TNation* TMap::FindNationByName( const CString& Name ) const
{
    return _bNameIndexesBuilt ? FindInIndex( _NationsByName, Name ) : FindLastByName( GetNationsWithNull(), Name );
}

// The indexes are a snapshot, so code that changes the lists afterwards has to call
// DropNameIndexes. The flag is set last; if building throws on a map without indexes, lookups go
// on scanning.
void TMap::BuildNameIndexes()
{
    IndexByName( GetLocations(), _LocationsByName );
    IndexByName( GetProvinces(), _ProvincesByName );
    IndexByName( GetNationsWithNull(), _NationsByName );
    _bNameIndexesBuilt = true;
}

// ReadToken calls this for each key, so the early return keeps it cheap while a definition is
// being read. After a drop the lookups scan the lists until OnEnd builds the indexes again.
void TMap::DropNameIndexes()
{
    if ( !_bNameIndexesBuilt )
        return;
    _bNameIndexesBuilt = false;
    _LocationsByName.clear();
    _ProvincesByName.clear();
    _NationsByName.clear();
}
