/*
 * Condenses a world state into per-nation tables, seen from one nation. Refresh reads centre
 * counts and partners from the inputs and ends in Compute, which derives the other tables;
 * ExcludePartners changes only the partner table and runs Compute again. Compute works in a fixed
 * order: owned centres, then target centres, then units, then the reach sets and deal counts that
 * build on them. The inputs are held by pointer and read again on each Compute.
 */
#include "ai/boardanalysis.h"

#include <algorithm>

#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"

namespace
{
// Covers every slot up to MAX_NO_OF_NATIONS, including those for which the map has no nation.
template <class T>
void Fill( TNationArray<T>& Table, const T& Value )
{
    for ( int i = 0; i < MAX_NO_OF_NATIONS; ++i )
        Table[ i ] = Value;
}

// Keeps the larger value per province: a target of 2, 0 and a row of 1, 3 give 2, 3.
void MaxInto( TProvinceCounts& Target, const TProvinceCounts& Row )
{
    for ( int p = 0; p < MAX_NO_OF_PROVINCES; ++p )
        Target[ p ] = std::max( Target[ p ], Row[ p ] );
}
}

CBoardAnalysis::CBoardAnalysis( TNation* pNation, CAIMemories* pMemories, const TPlanList* pDeals,
                                const TPalandryTime& Turn, const CExpressionSet* pWorldState, EScope eScope )
{
    _pNation = pNation;
    _pMemories = pMemories;
    _pDeals = pDeals;
    _Turn = Turn;
    _pWorldState = pWorldState;
    // A null nation leaves the map null too, and Compute then stops after clearing.
    _pMap = pNation ? pNation->GetMap() : nullptr;
    _eScope = eScope;
    _nCountedNations = 0;
    ClearTables();
    Refresh();
}

// Copies the whole state through the base class and computes nothing, so partners left out by
// ExcludePartners stay left out in the copy.
CBoardAnalysis::CBoardAnalysis( const CBoardAnalysis& Other, TCloneTag ) : SBoardAnalysisState( Other )
{
}

// Takes over only the inputs and the scope. Refresh starts from the base partners, so exclusions
// in force in the other analysis are not carried over; Clone keeps them.
CBoardAnalysis::CBoardAnalysis( const CBoardAnalysis& Other )
{
    _pNation = Other._pNation;
    _pMemories = Other._pMemories;
    _pDeals = Other._pDeals;
    _Turn = Other._Turn;
    _pWorldState = Other._pWorldState;
    _pMap = Other._pMap;
    _eScope = Other._eScope;
    _nCountedNations = 0;
    ClearTables();
    Refresh();
}

std::unique_ptr<CBoardAnalysis> CBoardAnalysis::Clone() const
{
    std::unique_ptr<CBoardAnalysis> pCopy( new CBoardAnalysis( *this, TCloneTag() ) );
    return pCopy;
}

void CBoardAnalysis::ClearTables()
{
    Fill( _CenterCounts, 0 );
    Fill( _BasePartners, false );
    Fill( _EffectivePartners, false );
}

void CBoardAnalysis::Refresh()
{
    Fill( _CenterCounts, 0 );
    Fill( _BasePartners, false );
    if ( _pWorldState )
        for ( const CSupplyCenterOwnershipExpression& Ownership : _pWorldState->GetSupplyCenterOwnerships() )
            if ( Ownership.GetNation() )
                _CenterCounts[ Ownership.GetNation() ] += 1;
    // Every member of a deal with terms becomes a partner, and that can include the analysis's own
    // nation. Compute therefore tests for its own nation before it asks about partners. A deal
    // without terms makes nobody a partner.
    if ( _pDeals )
        for ( const CPlan& Deal : *_pDeals )
            if ( Deal.GetExpressionSet().GetSize() > 0 )
                for ( const CNationRef& Member : Deal.GetNations().GetNations() )
                    if ( Member.Get() )
                        _BasePartners[ Member.Get() ] = true;
    // Drops any exclusion made earlier.
    _EffectivePartners = _BasePartners;
    Compute();
}

void CBoardAnalysis::ExcludePartners( const CNationSet& Nations )
{
    // Starts from the base partners, not the current ones, so exclusions replace each other
    // instead of adding up. With base partners A and B, excluding A leaves B; excluding B
    // afterwards leaves A.
    TNationArray<bool> Partners = _BasePartners;
    for ( const CNationRef& Member : Nations.GetNations() )
        if ( Member.Get() )
            Partners[ Member.Get() ] = false;
    bool bSame = true;
    for ( int i = 0; i < MAX_NO_OF_NATIONS; ++i )
        bSame = bSame && Partners[ i ] == _EffectivePartners[ i ];
    if ( bSame )
        return;
    _EffectivePartners = Partners;
    Compute();
}

// Rebuilds the tables for the current partners. Counts are built by adding, so they must be back
// at zero before the loops run. Centre counts and the partner tables are inputs here and are left
// alone.
void CBoardAnalysis::Compute()
{
    const TProvinceCounts Zero{};
    Fill( _OwnedCenters, TProvinceSet() );
    Fill( _OwnedCenterLocations, TLocationSet() );
    Fill( _FleetProvinces, TProvinceSet() );
    Fill( _ArmyProvinces, TProvinceSet() );
    Fill( _UnitProvinces, TProvinceSet() );
    Fill( _DislodgedFleetProvinces, TProvinceSet() );
    Fill( _DislodgedArmyProvinces, TProvinceSet() );
    Fill( _DislodgedUnitProvinces, TProvinceSet() );
    Fill( _UnitLocations, TLocationSet() );
    // Only the rows of nations that had units last time hold counts.
    for ( int n = 0; n < MAX_NO_OF_NATIONS; ++n )
        if ( _nCountedNations & ( 1u << n ) )
        {
            _Reach[ n ] = Zero;
            _SecondRing[ n ] = Zero;
        }
    _nCountedNations = 0;
    _TargetCenters = TProvinceSet();
    _TargetCenterLocations = TLocationSet();
    _FreeTargetCenters = TProvinceSet();
    _OccupiedProvinces = TProvinceSet();
    _AllUnitLocations = TLocationSet();
    _ArmyUnitLocations = TLocationSet();
    _FleetUnitLocations = TLocationSet();
    _OccupiedProvinceLocations = TLocationSet();
    _EnemyUnitProvinces = TProvinceSet();
    _PartnerUnitProvinces = TProvinceSet();
    _EnemyUnitLocations = TLocationSet();
    _PartnerUnitLocations = TLocationSet();
    _EnemyProvinceLocations = TLocationSet();
    _nCohesion = 0;
    _EnemyThreat = Zero;
    _MaxEnemyReach = Zero;
    _nHostileOffensiveAlliances = 0;
    _nPartnerPacts = 0;
    if ( !_pMap || !_pWorldState || !_pNation )
        return;
    const bool bAll = _eScope == ALL_TABLES;
    const int nNation = GetNationIndex( _pNation );

    for ( const CSupplyCenterOwnershipExpression& Ownership : _pWorldState->GetSupplyCenterOwnerships() )
    {
        TNation* pOwner = Ownership.GetNation();
        TProvince* pProvince = Ownership.GetProvince();
        if ( !pOwner || !pProvince )
            continue;
        const int nOwner = GetNationIndex( pOwner );
        _OwnedCenters[ nOwner ].AddIndex( pProvince->GetId() );
        if ( bAll )
            _OwnedCenterLocations[ nOwner ].AddProvince( pProvince );
    }

    // Targets are all supply centres less those of partners and of the nation itself, so unowned
    // and enemy centres remain. Of 10 centres with 3 own and 2 held by a partner, 5 are targets.
    // The ownership loop must be finished first, since the removal uses its sets.
    _TargetCenters = _pMap->GetSupplyCenterProvinces();
    if ( bAll )
        _TargetCenterLocations = _pMap->GetSupplyCenterLocations();
    for ( TNation* pOther : _pMap->GetNations() )
        if ( _EffectivePartners[ pOther ] )
        {
            _TargetCenters.Remove( _OwnedCenters[ pOther ] );
            _TargetCenterLocations.Remove( _OwnedCenterLocations[ pOther ] );
        }
    _TargetCenters.Remove( _OwnedCenters[ _pNation ] );
    _TargetCenterLocations.Remove( _OwnedCenterLocations[ _pNation ] );

    for ( const CUnitExpression& Unit : _pWorldState->GetUnits() )
    {
        TLocation* pLocation = Unit.GetLocation();
        TNation* pOwner = Unit.GetNation();
        if ( !pLocation || !pOwner )
            continue;
        // Each table is indexed once per unit: nation, province and location
        // numbers are read through the map's virtual interface.
        const int nOwner = GetNationIndex( pOwner );
        TProvince* pProvince = pLocation->GetProvince();
        const int nProvince = pProvince->GetId();
        const int nLocation = pLocation->GetId();
        const std::vector<TLocation*>& ProvinceLocations = pProvince->GetLocations();
        TProvinceSet& OwnerUnits = _UnitProvinces[ nOwner ];
        // The unit's own province is added to OwnerUnits further down, so this finds only units
        // handled earlier and counts each adjacent pair once. Three units in mutually adjacent
        // provinces add 0, 1 and 2, a cohesion of 3.
        if ( pOwner == _pNation )
            _nCohesion += ( pProvince->GetAdjacentProvinceSet() & OwnerUnits ).Count();
        else if ( _EffectivePartners[ nOwner ] )
        {
            _PartnerUnitProvinces.AddIndex( nProvince );
            _PartnerUnitLocations.AddIndex( nLocation );
        }
        else
        {
            _EnemyUnitProvinces.AddIndex( nProvince );
            _EnemyUnitLocations.AddIndex( nLocation );
            if ( bAll )
                for ( const TLocation* pOther : ProvinceLocations )
                    _EnemyProvinceLocations.AddIndex( pOther->GetId() );
            // Threat goes by province adjacency and ignores whether the unit is a fleet or an
            // army. The reach counts below use the unit's location instead, so the two can differ
            // for the same unit.
            _EnemyThreat[ nProvince ] += 1;
            pProvince->GetAdjacentProvinceSet().ForEachIndex( [ & ]( int p ) { _EnemyThreat[ p ] += 1; } );
        }
        // The kind of location decides between fleet and army; the unit expression itself is not
        // asked.
        if ( pLocation->IsFleetLocation() )
        {
            _FleetProvinces[ nOwner ].AddIndex( nProvince );
            _FleetUnitLocations.AddIndex( nLocation );
        }
        else
        {
            _ArmyProvinces[ nOwner ].AddIndex( nProvince );
            _ArmyUnitLocations.AddIndex( nLocation );
        }
        OwnerUnits.AddIndex( nProvince );
        _OccupiedProvinces.AddIndex( nProvince );
        _UnitLocations[ nOwner ].AddIndex( nLocation );
        _AllUnitLocations.AddIndex( nLocation );
        // With SCORE_TABLES a foreign unit stops here. The skip must come after the sets above,
        // which need the units of all nations in both scopes.
        if ( !bAll )
        {
            if ( nOwner != nNation )
                continue;
        }
        else
            for ( const TLocation* pOther : ProvinceLocations )
                _OccupiedProvinceLocations.AddIndex( pOther->GetId() );

        // One bit per nation in a uint32_t, so nation indexes must stay below 32. The bit also
        // tells the next Compute to zero this nation's rows; counting without setting it would let
        // old counts pile up.
        _nCountedNations |= 1u << nOwner;
        TProvinceCounts& Reach = _Reach[ nOwner ];
        // A unit counts for the province it stands in as well as for those it can reach.
        Reach[ nProvince ] += 1;
        pLocation->GetReachableProvinces().ForEachIndex( [ & ]( int p ) { Reach[ p ] += 1; } );
        TProvinceCounts& SecondRing = _SecondRing[ nOwner ];
        pLocation->GetSecondRingProvinces().ForEachIndex( [ & ]( int p ) { SecondRing[ p ] += 1; } );
    }

    for ( TNation* pOther : _pMap->GetNations() )
    {
        const int nOther = GetNationIndex( pOther );
        // A nation without units reaches nothing (and with SCORE_TABLES
        // only the analysis's own nation is counted).
        if ( pOther != _pNation && !_EffectivePartners[ nOther ] && ( _nCountedNations & ( 1u << nOther ) ) )
            MaxInto( _MaxEnemyReach, _Reach[ nOther ] );
    }

    // Dislodged units get tables of their own. They add nothing to occupied provinces, threat,
    // reach or cohesion.
    for ( const CDislodgedUnitExpression& Dislodged : _pWorldState->GetDislodgedUnits() )
    {
        TLocation* pLocation = Dislodged.GetLocation();
        TNation* pOwner = Dislodged.GetNation();
        if ( !pLocation || !pOwner )
            continue;
        TProvince* pProvince = pLocation->GetProvince();
        if ( pLocation->IsFleetLocation() )
            _DislodgedFleetProvinces[ pOwner ].Add( pProvince );
        else
            _DislodgedArmyProvinces[ pOwner ].Add( pProvince );
        _DislodgedUnitProvinces[ pOwner ].Add( pProvince );
    }

    // Needs the finished unit loop, since a unit of any nation, the own one included, makes a
    // target not free. The reach sets that follow are taken from the map for these final sets.
    _FreeTargetCenters = _TargetCenters - _OccupiedProvinces;
    _FreeTargetFleetReach = _pMap->GetFleetReach( _FreeTargetCenters );
    _FreeTargetArmyReach = _pMap->GetArmyReach( _FreeTargetCenters );
    _TargetFleetReach = _pMap->GetFleetReach( _TargetCenters );
    _TargetArmyReach = _pMap->GetArmyReach( _TargetCenters );
    _EnemyFleetReach = _pMap->GetFleetReach( _EnemyUnitProvinces );
    _EnemyArmyReach = _pMap->GetArmyReach( _EnemyUnitProvinces );
    _PartnerFleetReach = _pMap->GetFleetReach( _PartnerUnitProvinces );
    _PartnerArmyReach = _pMap->GetArmyReach( _PartnerUnitProvinces );

    // Without deals both deal counts stay 0.
    if ( !_pDeals )
        return;
    for ( const CPlan& Deal : *_pDeals )
    {
        bool bAllFriendly = true;
        // A member that is neither the own nation nor a current partner, or that is null, makes
        // the deal unfriendly. Members of deals with terms were all made base partners by Refresh,
        // so apart from null members it is ExcludePartners that brings this about.
        for ( const CNationRef& Member : Deal.GetNations().GetNations() )
            if ( Member.Get() != _pNation && !( Member.Get() && _EffectivePartners[ Member.Get() ] ) )
                bAllFriendly = false;
        const CExpressionSet& Terms = Deal.GetExpressionSet();
        // A friendly deal with 2 non-aggression pacts and 1 alliance adds 3, and its offensive
        // alliances are not looked at. In an unfriendly deal only offensive alliances count,
        // unless their target is a current partner; one without a target counts too.
        if ( bAllFriendly )
            _nPartnerPacts += Terms.GetNonAggressionPacts().GetSize() + Terms.GetAlliances().GetSize();
        else
            for ( const COffensiveAllianceExpression& Alliance : Terms.GetOffensiveAlliances() )
                if ( !Alliance.GetTarget() || !_EffectivePartners[ Alliance.GetTarget() ] )
                    _nHostileOffensiveAlliances += 1;
    }
}
