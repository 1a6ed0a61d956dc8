/*
 * Keeps the board as a vector that runs parallel to the map's province list, so a province's index
 * is also the index of its entry. BuildUnits sets up that order, and the lookups by province go
 * through EntryIndex, which rejects provinces that do not belong to the map. SetUnit and SetOrder
 * store first and then call NotifyChanged, so listeners see the new state. Reset and SetTime tell
 * nobody, and neither does a write through the references from GetUnit or GetUnitArray; such
 * callers must call NotifyChanged themselves if listeners are to hear of it.
 */
#include "gamemodel/orderset.h"

#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"

// ---------------------------------------------------------------------------
// TUnit

TUnit::TUnit( TNation* pNation, TLocation* pLocation )
    : _pLocation( pLocation ), _pNation( pNation ), _Order( TPalandryOrder::MakeNoOrder( pLocation->GetProvince() ) )
{
}

// The order is taken as given; nothing here checks that it names the province of pLocation.
TUnit::TUnit( TNation* pNation, TLocation* pLocation, const TPalandryOrder& Order )
    : _pLocation( pLocation ), _pNation( pNation ), _Order( Order )
{
}

TProvince* TUnit::GetProvince() const
{
    return _pLocation->GetProvince();
}

// The null nation is the mark of an empty entry. Its location pointer stays set, so GetProvince()
// works on empty entries too.
bool TUnit::IsEmpty() const
{
    return _pNation == TNation::Null();
}

// ---------------------------------------------------------------------------
// TOrderSet

TOrderSet::TOrderSet( TMap* pMap ) : _pMap( pMap )
{
    BuildUnits();
}

// Passing Other to the base copies no listeners, because the copy constructor of CObservable
// ignores its argument.
TOrderSet::TOrderSet( const TOrderSet& Other )
    : TObservableOrderSet( Other ),
      _pMap( Other._pMap ),
      _Units( Other._Units ),
      _ReadinessMarkers( Other._ReadinessMarkers ),
      _Time( Other._Time )
{
}

TOrderSet& TOrderSet::operator=( const TOrderSet& Other )
{
    // Self-assignment skips the copying but still announces a change.
    if ( this != &Other )
    {
        _pMap = Other._pMap;
        _Units = Other._Units;
        _Time = Other._Time;
    }
    NotifyChanged();
    return *this;
}

TOrderSet::~TOrderSet()
{
    // A board must not be destroyed while its listener list is locked.
    MORVANE_ASSERT( _Listeners.IsLocked() == false );
}

void TOrderSet::BuildUnits()
{
    _Units.clear();
    _Units.reserve( _pMap->GetProvinces().size() );
    // Entries are appended in the map's province order, which EntryIndex depends on; skipping a
    // province would shift the entries after it.
    for ( TProvince* pProvince : _pMap->GetProvinces() )
    {
        MORVANE_ASSERT( pProvince->GetLocations().size() != 0 );
        // front() on an empty vector is undefined, so a province without locations takes the null
        // location if the assertion lets it pass.
        TLocation* pFirst =
            pProvince->GetLocations().empty() ? TMap::GetNullLocation() : pProvince->GetLocations().front();
        // An empty entry still names its province, through both its first location and its order.
        TUnit Unit( TNation::Null(), pFirst, TPalandryOrder::MakeNoOrder( pProvince ) );
        _Units.push_back( Unit );
    }
}

void TOrderSet::Reset()
{
    // The readiness markers are left as they are; only the entries and the time start afresh.
    BuildUnits();
    _Time = TPalandryTime();
}

void TOrderSet::NotifyChanged()
{
    Notify( []( TOrderSetListener* pListener ) { pListener->OnChanged(); } );
}

int TOrderSet::EntryIndex( const TProvince* pProvince ) const
{
    int nIndex = pProvince->GetId();
    // The range test comes first because it guards the array access after it. The pointer
    // comparison is needed as well: the null province, or province 0 of another map, has an index
    // that is in range here, but it is not the province found at that index.
    if ( nIndex >= static_cast<int>( _Units.size() ) || _pMap->GetProvinces()[ nIndex ] != pProvince )
    {
        // A province of another map, or the null province: no entry of
        // this board belongs to it.
        MORVANE_ASSERT( nIndex < static_cast<int>( _Units.size() ) );
        throw CException( __LINE__, CString( __FILE__ ),
                          CString( "Province without an entry: " ) + pProvince->GetName() );
    }
    return nIndex;
}

// Returns the live entry, not a copy. The reference ends its life when the vector is rebuilt, as
// Reset does.
TUnit& TOrderSet::GetUnit( const TProvince* pProvince )
{
    return _Units[ EntryIndex( pProvince ) ];
}

const TUnit& TOrderSet::GetUnit( const TProvince* pProvince ) const
{
    return _Units[ EntryIndex( pProvince ) ];
}

TNation* TOrderSet::GetUnitNation( const TProvince* pProvince ) const
{
    return GetUnit( pProvince ).GetNation();
}

bool TOrderSet::HasUnitAt( const TLocation* pLocation ) const
{
    // One entry covers all locations of a province, so the location has to be compared too: a
    // fleet on "spa_nc" does not count as a unit at "spa".
    const TUnit& Unit = GetUnit( pLocation->GetProvince() );
    return !Unit.IsEmpty() && Unit.GetLocation() == pLocation;
}

TNation* TOrderSet::GetUnitNationAt( const TLocation* pLocation ) const
{
    // When the unit stands at another location of the province, the answer is the null nation, not
    // nullptr.
    return HasUnitAt( pLocation ) ? GetUnit( pLocation->GetProvince() ).GetNation() : TNation::Null();
}

void TOrderSet::SetUnit( const TUnit& Unit )
{
    // The whole entry goes, including a unit of another nation that stood there. EntryIndex throws
    // before anything is stored or announced.
    _Units[ EntryIndex( Unit.GetProvince() ) ] = Unit;
    NotifyChanged();
}

void TOrderSet::SetOrder( const TPalandryOrder& Order )
{
    int nType = Order.GetType();
    if ( nType == TPalandryOrder::READY_TO_RESOLVE || nType == TPalandryOrder::READY_TO_RESOLVE_RETREATS )
    {
        // The subject of a readiness marker is the null province, whose
        // index is that of the first province: storing it would overwrite
        // that province's order. Nothing is stored; listeners still hear
        // of the change as they would of any order.
        NotifyChanged();
        return;
    }
    // Only the order changes; nation and location of the entry stay. An empty entry accepts an
    // order as well, since occupancy is not checked.
    _Units[ EntryIndex( Order.GetUnit() ) ].SetOrder( Order );
    NotifyChanged();
}

void TOrderSet::PostReadinessOrder( const TPalandryOrder& Order )
{
    if ( Order.GetType() == TPalandryOrder::READY_TO_RESOLVE )
    {
        // The marker is the null nation whoever is ready, so only the number of markers tells
        // anything; the participant number in the order is not kept.
        _ReadinessMarkers.push_back( TNation::Null() );
        Notify( []( TOrderSetListener* pListener ) { pListener->OnReadyToResolve(); } );
    }
    else if ( Order.GetType() == TPalandryOrder::READY_TO_RESOLVE_RETREATS )
        Notify( []( TOrderSetListener* pListener ) { pListener->OnReadyToResolveRetreats(); } );
}

void TOrderSet::SetOrderByNames( const CString& NationName, const CString& LocationName, int nOrderType,
                                 const CString& ArgumentA, const CString& ArgumentB )
{
    TNation* pNation = _pMap->GetNation( NationName );
    TLocation* pLocation = _pMap->GetLocation( LocationName );
    TProvince* pProvince = pLocation->GetProvince();
    bool bKnownType = true;
    TPalandryOrder Order;
    switch ( nOrderType )
    {
    case TPalandryOrder::NO_ORDER:
        Order = TPalandryOrder::MakeNoOrder( pProvince );
        break;
    case TPalandryOrder::HOLD_ORDER:
        Order = TPalandryOrder::MakeHold( pProvince );
        break;
    case TPalandryOrder::MOVE:
        // ArgumentA is a location name for a move, because the coast matters, but a province name
        // for supports and convoys. Moves built here never carry the via-convoy flag.
        Order = TPalandryOrder::MakeMove( pProvince, _pMap->GetLocation( ArgumentA ), false );
        break;
    case TPalandryOrder::OFFENSIVE_SUPPORT:
        Order = TPalandryOrder::MakeOffensiveSupport( pProvince, _pMap->GetProvince( ArgumentA ),
                                                      _pMap->GetProvince( ArgumentB ) );
        break;
    case TPalandryOrder::DEFENSIVE_SUPPORT:
        Order = TPalandryOrder::MakeDefensiveSupport( pProvince, _pMap->GetProvince( ArgumentA ) );
        break;
    case TPalandryOrder::CONVOY:
        Order = TPalandryOrder::MakeConvoy( pProvince, _pMap->GetProvince( ArgumentA ),
                                            _pMap->GetProvince( ArgumentB ) );
        break;
    default:
        // The readiness types 6 and 7 land here too, so they place no unit.
        bKnownType = false;
        break;
    }
    if ( bKnownType )
        SetUnit( TUnit( pNation, pLocation, Order ) );
    NotifyChanged();
}

// Returns copies in province order. A nullptr nation means no filter, whereas the null nation
// selects the orders of the empty entries.
std::vector<TPalandryOrder> TOrderSet::GetOrdersOfType( int nType, const TNation* pNation ) const
{
    std::vector<TPalandryOrder> Orders;
    for ( const TUnit& Unit : _Units )
        if ( Unit.GetOrder().GetType() == nType && ( !pNation || Unit.GetNation() == pNation ) )
            Orders.push_back( Unit.GetOrder() );
    return Orders;
}

std::vector<TPalandryOrder> TOrderSet::GetMoveOrdersOfNation( const TNation* pNation ) const
{
    return GetOrdersOfType( TPalandryOrder::MOVE, pNation );
}

std::vector<TPalandryOrder> TOrderSet::GetOffensiveSupportOrdersOfNation( const TNation* pNation ) const
{
    return GetOrdersOfType( TPalandryOrder::OFFENSIVE_SUPPORT, pNation );
}

std::vector<TPalandryOrder> TOrderSet::GetDefensiveSupportOrdersOfNation( const TNation* pNation ) const
{
    return GetOrdersOfType( TPalandryOrder::DEFENSIVE_SUPPORT, pNation );
}

std::vector<TPalandryOrder> TOrderSet::GetConvoyOrdersOfNation( const TNation* pNation ) const
{
    return GetOrdersOfType( TPalandryOrder::CONVOY, pNation );
}

CString TOrderSet::GetDebugText() const
{
    CString Text;
    for ( TNation* pNation : _pMap->GetNationsWithNull() )
    {
        // The null nation owns the empty entries, which would otherwise be listed as its units.
        if ( pNation == TNation::Null() )
            continue;
        bool bAny = false;
        // A nation without units gets no heading, so the entries are searched once before any text
        // is written.
        for ( const TUnit& Unit : _Units )
            bAny = bAny || Unit.GetNation() == pNation;
        if ( !bAny )
            continue;
        Text += pNation->GetName() + CString( ":\n" );
        for ( const TUnit& Unit : _Units )
        {
            if ( Unit.GetNation() != pNation )
                continue;
            const TPalandryOrder& Order = Unit.GetOrder();
            Text += Unit.GetLocation()->GetName();
            // The getters used below assert the order type, so each may be called only under the
            // cases it belongs to.
            switch ( Order.GetType() )
            {
            case TPalandryOrder::NO_ORDER:
                Text += CString( "No order" );
                break;
            case TPalandryOrder::HOLD_ORDER:
                Text += CString( " HOLD" );
                break;
            case TPalandryOrder::MOVE:
                Text += CString( " -> " ) + Order.GetDestination()->GetName();
                break;
            case TPalandryOrder::OFFENSIVE_SUPPORT:
                Text += CString( " S " ) + Order.GetSupportedUnit()->GetName() + CString( " -> " ) +
                        Order.GetTarget()->GetName();
                break;
            case TPalandryOrder::DEFENSIVE_SUPPORT:
                Text += CString( " S " ) + Order.GetDefensivelySupportedUnit()->GetName();
                break;
            case TPalandryOrder::CONVOY:
                Text += CString( " C " ) + Order.GetSupportedUnit()->GetName() + CString( " -> " ) +
                        Order.GetTarget()->GetName();
                break;
            default:
                break;
            }
            Text += CString( "\n" );
        }
    }
    return Text;
}
