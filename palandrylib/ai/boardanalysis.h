#ifndef PALANDRY_AI_BOARDANALYSIS_H
#define PALANDRY_AI_BOARDANALYSIS_H

// One world state condensed, for one nation, into the sets and counts the
// tactics and the plan score ask about: who holds which units and centres,
// which nations are partners (members of a confirmed deal with terms),
// which centres are worth taking, how many units of each nation reach each
// province and how many enemy units threaten it. "Enemy" is every other
// nation that is not a partner. A fixed-size record: building and
// computing it allocates nothing.

#include <array>
#include <memory>

#include "ai/planrecords.h"
#include "gamemodel/mapset.h"

typedef std::array<int, MAX_NO_OF_PROVINCES> TProvinceCounts;

// What an analysis holds: its inputs and the tables computed from them.
struct SBoardAnalysisState
{
    // What Compute fills. The plan score reads only part of the tables;
    // with SCORE_TABLES the others stay empty: the location sets, the owned
    // centres' locations, the maximum enemy reach, and the reach and second
    // ring of every nation but the analysis's own.
    enum EScope
    {
        ALL_TABLES,
        SCORE_TABLES
    };

    // Inputs.
    TNation* _pNation;
    CAIMemories* _pMemories;
    const TPlanList* _pDeals;
    TPalandryTime _Turn;
    const CExpressionSet* _pWorldState;
    TMap* _pMap;
    EScope _eScope;

    TNationArray<int> _CenterCounts;
    TNationArray<bool> _BasePartners;
    TNationArray<bool> _EffectivePartners;
    TNationArray<TProvinceSet> _OwnedCenters;
    TNationArray<TLocationSet> _OwnedCenterLocations;
    TNationArray<TProvinceSet> _FleetProvinces;
    TNationArray<TProvinceSet> _ArmyProvinces;
    TNationArray<TProvinceSet> _UnitProvinces;
    TNationArray<TProvinceSet> _DislodgedFleetProvinces;
    TNationArray<TProvinceSet> _DislodgedArmyProvinces;
    TNationArray<TProvinceSet> _DislodgedUnitProvinces;
    TNationArray<TLocationSet> _UnitLocations;
    TNationArray<TProvinceCounts> _Reach;
    TNationArray<TProvinceCounts> _SecondRing;
    // The nations whose rows of the two tables above hold counts (one bit
    // per nation index); the other rows are all zero.
    uint32_t _nCountedNations;

    TProvinceSet _TargetCenters;
    TLocationSet _TargetCenterLocations;
    TProvinceSet _FreeTargetCenters;
    TProvinceSet _OccupiedProvinces;
    TLocationSet _AllUnitLocations;
    TLocationSet _ArmyUnitLocations;
    TLocationSet _FleetUnitLocations;
    TLocationSet _OccupiedProvinceLocations;
    TProvinceSet _EnemyUnitProvinces;
    TProvinceSet _PartnerUnitProvinces;
    TLocationSet _EnemyUnitLocations;
    TLocationSet _PartnerUnitLocations;
    TLocationSet _EnemyProvinceLocations;
    int _nCohesion;
    TProvinceSet _FreeTargetFleetReach;
    TProvinceSet _FreeTargetArmyReach;
    TProvinceSet _TargetFleetReach;
    TProvinceSet _TargetArmyReach;
    TProvinceSet _EnemyFleetReach;
    TProvinceSet _EnemyArmyReach;
    TProvinceSet _PartnerFleetReach;
    TProvinceSet _PartnerArmyReach;
    TProvinceCounts _EnemyThreat;
    TProvinceCounts _MaxEnemyReach;
    int _nHostileOffensiveAlliances;
    int _nPartnerPacts;
};

class CBoardAnalysis : private SBoardAnalysisState
{
public:
    // What Compute fills (see SBoardAnalysisState::EScope).
    using SBoardAnalysisState::EScope;
    using SBoardAnalysisState::ALL_TABLES;
    using SBoardAnalysisState::SCORE_TABLES;

    // Keeps the inputs by pointer (they must outlive the analysis) and
    // computes everything.
    CBoardAnalysis( TNation* pNation, CAIMemories* pMemories, const TPlanList* pDeals, const TPalandryTime& Turn,
                    const CExpressionSet* pWorldState, EScope eScope = ALL_TABLES );
    // A fresh analysis of the other's inputs, of the same scope.
    CBoardAnalysis( const CBoardAnalysis& Other );
    CBoardAnalysis& operator=( const CBoardAnalysis& ) = delete;
    // A copy of the tables as they stand, for inputs unchanged since they
    // were last computed (the copy constructor reads the inputs again).
    std::unique_ptr<CBoardAnalysis> Clone() const;

    // Centre counts and partners from the inputs, then Compute.
    void Refresh();
    // The base partners less the given nations, then Compute when that
    // changes the partners (the tables stay those of the board as it was
    // last computed; Refresh reads the inputs again). An empty set restores
    // the base partners.
    void ExcludePartners( const CNationSet& Nations );
    void Compute();

    TNation* GetNation() const { return _pNation; }
    const TPalandryTime& GetTurn() const { return _Turn; }
    TMap* GetMap() const { return _pMap; }

    // Per nation.
    int GetCenterCount( const TNation* pNation ) const { return _CenterCounts[ pNation ]; }
    bool IsPartner( const TNation* pNation ) const { return _EffectivePartners[ pNation ]; }
    bool IsBasePartner( const TNation* pNation ) const { return _BasePartners[ pNation ]; }
    const TProvinceSet& GetOwnedCenters( const TNation* pNation ) const { return _OwnedCenters[ pNation ]; }
    const TProvinceSet& GetFleetProvinces( const TNation* pNation ) const { return _FleetProvinces[ pNation ]; }
    const TProvinceSet& GetArmyProvinces( const TNation* pNation ) const { return _ArmyProvinces[ pNation ]; }
    const TProvinceSet& GetUnitProvinces( const TNation* pNation ) const { return _UnitProvinces[ pNation ]; }
    const TProvinceSet& GetDislodgedFleetProvinces( const TNation* pNation ) const { return _DislodgedFleetProvinces[ pNation ]; }
    const TProvinceSet& GetDislodgedArmyProvinces( const TNation* pNation ) const { return _DislodgedArmyProvinces[ pNation ]; }
    const TProvinceSet& GetDislodgedUnitProvinces( const TNation* pNation ) const { return _DislodgedUnitProvinces[ pNation ]; }
    const TLocationSet& GetUnitLocations( const TNation* pNation ) const { return _UnitLocations[ pNation ]; }
    const TProvinceCounts& GetReach( const TNation* pNation ) const { return _Reach[ pNation ]; }
    const TProvinceCounts& GetSecondRing( const TNation* pNation ) const { return _SecondRing[ pNation ]; }

    // Single sets and counts.
    const TProvinceSet& GetTargetCenters() const { return _TargetCenters; }
    const TLocationSet& GetTargetCenterLocations() const { return _TargetCenterLocations; }
    const TProvinceSet& GetFreeTargetCenters() const { return _FreeTargetCenters; }
    const TProvinceSet& GetOccupiedProvinces() const { return _OccupiedProvinces; }
    const TLocationSet& GetAllUnitLocations() const { return _AllUnitLocations; }
    const TLocationSet& GetArmyUnitLocations() const { return _ArmyUnitLocations; }
    const TLocationSet& GetFleetUnitLocations() const { return _FleetUnitLocations; }
    const TLocationSet& GetOccupiedProvinceLocations() const { return _OccupiedProvinceLocations; }
    const TProvinceSet& GetEnemyUnitProvinces() const { return _EnemyUnitProvinces; }
    const TProvinceSet& GetPartnerUnitProvinces() const { return _PartnerUnitProvinces; }
    const TLocationSet& GetEnemyUnitLocations() const { return _EnemyUnitLocations; }
    const TLocationSet& GetPartnerUnitLocations() const { return _PartnerUnitLocations; }
    const TLocationSet& GetEnemyProvinceLocations() const { return _EnemyProvinceLocations; }
    int GetCohesion() const { return _nCohesion; }
    const TProvinceSet& GetFreeTargetFleetReach() const { return _FreeTargetFleetReach; }
    const TProvinceSet& GetFreeTargetArmyReach() const { return _FreeTargetArmyReach; }
    const TProvinceSet& GetTargetFleetReach() const { return _TargetFleetReach; }
    const TProvinceSet& GetTargetArmyReach() const { return _TargetArmyReach; }
    const TProvinceSet& GetEnemyFleetReach() const { return _EnemyFleetReach; }
    const TProvinceSet& GetEnemyArmyReach() const { return _EnemyArmyReach; }
    const TProvinceSet& GetPartnerFleetReach() const { return _PartnerFleetReach; }
    const TProvinceSet& GetPartnerArmyReach() const { return _PartnerArmyReach; }
    const TProvinceCounts& GetEnemyThreat() const { return _EnemyThreat; }
    const TProvinceCounts& GetMaxEnemyReach() const { return _MaxEnemyReach; }
    int GetHostileOffensiveAlliances() const { return _nHostileOffensiveAlliances; }
    int GetPartnerPacts() const { return _nPartnerPacts; }

private:
    struct TCloneTag
    {
    };
    // Every input and table of the other as it stands.
    CBoardAnalysis( const CBoardAnalysis& Other, TCloneTag );

    void ClearTables();
};

#endif
