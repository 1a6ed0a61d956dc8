#ifndef PALANDRY_NEGOTIATION_EXPRESSIONSET_H
#define PALANDRY_NEGOTIATION_EXPRESSIONSET_H

// The one container of expressions: seventeen typed arrays, one per kind,
// and an optional owner nation. Expressions are held by value; duplicates are
// allowed. Every comparison is CExpression::Equals.
//
// Two orders exist. The member order (unit, dislodged_unit, move,
// offensive_support, defensive_support, hold, convoy, retreat, build,
// disband, bounce, supply_center_ownership, demilitarized, in_debt, alliance,
// offensive_alliance, non_aggression_pact) is that of the members. The
// listing order, used by GetAll, the text form, AddSet and Union, puts
// disband before build and demilitarized before supply_center_ownership.

#include <vector>

#include "foundation/array.h"
#include "foundation/list.h"
#include "foundation/persistent.h"
#include "gamemodel/mapset.h"
#include "negotiation/expressions.h"

class TMap;
class TOrderSet;

class CExpressionSet : public CPersistent
{
public:
    CExpressionSet();
    CExpressionSet( const CExpressionSet& Other );
    CExpressionSet& operator=( const CExpressionSet& Other );
    // Takes the other set's expressions (and owner); the other set is left empty.
    CExpressionSet& operator=( CExpressionSet&& Other ) noexcept;
    ~CExpressionSet() override;

    // { kind = { fields } ... } in listing order; the owner is not written.
    void WriteBlock( CWriter& Writer ) const override;
    // Reads the set's block, adding what it reads to what the set holds.
    void Read( CParser& Parser ) override;

    int GetSize() const;
    bool IsEmpty() const { return GetSize() == 0; }
    // Every expression in listing order. The pointers point into the set and
    // stay valid while the set is unchanged.
    std::vector<CExpression*> GetAll();
    std::vector<const CExpression*> GetAll() const;
    void GetAll( CList<const CExpression*>& List ) const;
    void GetAll( CList<CExpression*>& List );

    // Per kind: the array, an add (appends a copy) and a remove (removes the
    // first equal expression; false, and nothing changed, when none is held).
    const CArray<CUnitExpression>& GetUnits() const { return _Units; }
    const CArray<CDislodgedUnitExpression>& GetDislodgedUnits() const { return _DislodgedUnits; }
    const CArray<CMoveExpression>& GetMoves() const { return _Moves; }
    const CArray<COffensiveSupportExpression>& GetOffensiveSupports() const { return _OffensiveSupports; }
    const CArray<CDefensiveSupportExpression>& GetDefensiveSupports() const { return _DefensiveSupports; }
    const CArray<CHoldExpression>& GetHolds() const { return _Holds; }
    const CArray<CConvoyExpression>& GetConvoys() const { return _Convoys; }
    const CArray<CRetreatExpression>& GetRetreats() const { return _Retreats; }
    const CArray<CBuildExpression>& GetBuilds() const { return _Builds; }
    const CArray<CDisbandExpression>& GetDisbands() const { return _Disbands; }
    const CArray<CBounceExpression>& GetBounces() const { return _Bounces; }
    const CArray<CSupplyCenterOwnershipExpression>& GetSupplyCenterOwnerships() const { return _SupplyCenterOwnerships; }
    const CArray<CDemilitarizedExpression>& GetDemilitarizedZones() const { return _DemilitarizedZones; }
    const CArray<CInDebtExpression>& GetDebts() const { return _Debts; }
    const CArray<CAllianceExpression>& GetAlliances() const { return _Alliances; }
    const CArray<COffensiveAllianceExpression>& GetOffensiveAlliances() const { return _OffensiveAlliances; }
    const CArray<CNonAggressionPactExpression>& GetNonAggressionPacts() const { return _NonAggressionPacts; }

    void AddUnit( const CUnitExpression& Expression );
    void AddDislodgedUnit( const CDislodgedUnitExpression& Expression );
    void AddMove( const CMoveExpression& Expression );
    void AddOffensiveSupport( const COffensiveSupportExpression& Expression );
    void AddDefensiveSupport( const CDefensiveSupportExpression& Expression );
    void AddHold( const CHoldExpression& Expression );
    void AddConvoy( const CConvoyExpression& Expression );
    // A dislodged unit either retreats or disbands: adding a retreat first
    // removes the disband of the unit at the same location (the first equal
    // to the last such disband), and adding a disband the retreat.
    void AddRetreat( const CRetreatExpression& Expression );
    void AddBuild( const CBuildExpression& Expression );
    void AddDisband( const CDisbandExpression& Expression );
    void AddBounce( const CBounceExpression& Expression );
    void AddSupplyCenterOwnership( const CSupplyCenterOwnershipExpression& Expression );
    void AddDemilitarized( const CDemilitarizedExpression& Expression );
    void AddInDebt( const CInDebtExpression& Expression );
    void AddAlliance( const CAllianceExpression& Expression );
    void AddOffensiveAlliance( const COffensiveAllianceExpression& Expression );
    void AddNonAggressionPact( const CNonAggressionPactExpression& Expression );

    bool RemoveUnit( const CUnitExpression& Expression );
    bool RemoveDislodgedUnit( const CDislodgedUnitExpression& Expression );
    bool RemoveMove( const CMoveExpression& Expression );
    bool RemoveOffensiveSupport( const COffensiveSupportExpression& Expression );
    bool RemoveDefensiveSupport( const CDefensiveSupportExpression& Expression );
    bool RemoveHold( const CHoldExpression& Expression );
    bool RemoveConvoy( const CConvoyExpression& Expression );
    bool RemoveRetreat( const CRetreatExpression& Expression );
    bool RemoveBuild( const CBuildExpression& Expression );
    bool RemoveDisband( const CDisbandExpression& Expression );
    bool RemoveBounce( const CBounceExpression& Expression );
    bool RemoveSupplyCenterOwnership( const CSupplyCenterOwnershipExpression& Expression );
    bool RemoveDemilitarized( const CDemilitarizedExpression& Expression );
    bool RemoveInDebt( const CInDebtExpression& Expression );
    bool RemoveAlliance( const CAllianceExpression& Expression );
    bool RemoveOffensiveAlliance( const COffensiveAllianceExpression& Expression );
    bool RemoveNonAggressionPact( const CNonAggressionPactExpression& Expression );

    // Whole-set operations.
    // Adds every expression of the other set, in listing order, by the adds
    // of its kinds. The owner is not touched.
    void AddSet( const CExpressionSet& Other );
    // This set's expressions, then the other's, added to an empty set.
    [[nodiscard]] CExpressionSet Union( const CExpressionSet& Other ) const;
    // Per kind, this set's expressions (in order, duplicates kept) that have
    // an equal expression in the other set.
    [[nodiscard]] CExpressionSet Intersect( const CExpressionSet& Other ) const;
    bool Contains( const CExpression& Expression ) const;
    // Every expression of the other set has an equal one here (however often
    // either set holds it). IsMissingAnyOf is the negation.
    bool Includes( const CExpressionSet& Other ) const;
    bool IsMissingAnyOf( const CExpressionSet& Other ) const { return !Includes( Other ); }
    // Every expression of the other set, except its debts and alliance-like
    // agreements, has an equal one here.
    bool IsSubset( const CExpressionSet& Other ) const;

    void SetOwner( TNation* pOwner ) { _pOwner = pOwner; }
    TNation* GetOwner() const { return _pOwner; }

    // Counts, by nation pointer.
    int GetNoOfSupplyCenters( const TNation* pNation ) const;
    // unit plus dislodged_unit expressions.
    int GetNoOfUnits( const TNation* pNation ) const;
    int GetNoOfBuilds( const TNation* pNation ) const;
    int GetNoOfDisbands( const TNation* pNation ) const;
    // Supply centres - units - builds + disbands: builds still open when
    // positive, disbands still owed when negative.
    int GetAdjustment( const TNation* pNation ) const;

    // The first unit standing in the province (else the first dislodged
    // unit); with a nation, whether that unit is of the nation.
    bool HasUnitInProvince( const TProvince* pProvince, const TNation* pNation = nullptr ) const;
    bool HasUnitAtLocation( const TLocation* pLocation, const TNation* pNation = nullptr ) const;
    bool HasBounceInProvince( const TProvince* pProvince ) const;

    // The first order whose unit stands in the province, searching move,
    // defensive_support, offensive_support, convoy, hold, build, disband,
    // retreat; null when none.
    const CExpression* FindOrderInProvince( const TProvince* pProvince ) const;
    // One order per province (null where none). Of several orders on one
    // province the first in the search order above is kept, the same one
    // FindOrderInProvince gives, so every machine of a game agrees.
    TProvinceArray<const CExpression*> GetOrdersByProvince() const;
    void GetOrdersByProvince( TProvinceArray<const CExpression*>& Orders ) const;

    // What outlasts the turn: demilitarised zones, ownerships, debts, and the
    // alliance-like agreements that are not ending.
    [[nodiscard]] CExpressionSet GetContinuingTerms() const;
    // The disbands the game makes for a nation that owes disbands: farthest
    // from home first, at equal distance fleets before armies. Each unit is
    // disbanded at most once.
    [[nodiscard]] CExpressionSet MakeAutomaticDisbands( TNation* pNation ) const;

    // Board conversion.
    // Units placed, then every order applied with AddToOrderSet.
    static TOrderSet MakeOrderSet( const CExpressionSet& Set, TMap* pMap );
    TOrderSet MakeOrderSet( TMap* pMap ) const;
    // A new set with the board's units, its MOVE orders and one ownership
    // per home supply centre of every nation.
    [[nodiscard]] static CExpressionSet AddOrderSetResults( const TOrderSet& Orders );
    // Adds a unit and one order of it described by names (TPalandryOrder
    // types 1 to 5; other types add the unit only). The flag is that of a
    // move; the move that a support or convoy names may always go by convoy.
    void AddOrderByType( TMap* pMap, const CString& NationName, const CString& LocationName, int nOrderType,
                         const CString& TargetName1, const CString& TargetName2, bool bByConvoy );

    // Room for that many more units, dislodged units and ownerships than
    // the set holds, so that adding them moves none of them again.
    void Reserve( int nUnits, int nDislodgedUnits, int nSupplyCenterOwnerships );

    // Empties every array; the owner stays.
    void Clear();

    // Calls f( const T& ) for every expression in listing order.
    template <class F>
    void ForEachExpression( F f ) const
    {
        ForEachArray( [&]( const auto& Array ) {
            for ( const auto& Expression : Array )
                f( Expression );
        } );
    }

private:
    template <class F>
    void ForEachArray( F f ) const
    {
        f( _Units );
        f( _DislodgedUnits );
        f( _Moves );
        f( _OffensiveSupports );
        f( _DefensiveSupports );
        f( _Holds );
        f( _Convoys );
        f( _Retreats );
        f( _Disbands );
        f( _Builds );
        f( _Bounces );
        f( _DemilitarizedZones );
        f( _SupplyCenterOwnerships );
        f( _Debts );
        f( _Alliances );
        f( _OffensiveAlliances );
        f( _NonAggressionPacts );
    }
    template <class F>
    void ForEachArray( F f )
    {
        f( _Units );
        f( _DislodgedUnits );
        f( _Moves );
        f( _OffensiveSupports );
        f( _DefensiveSupports );
        f( _Holds );
        f( _Convoys );
        f( _Retreats );
        f( _Disbands );
        f( _Builds );
        f( _Bounces );
        f( _DemilitarizedZones );
        f( _SupplyCenterOwnerships );
        f( _Debts );
        f( _Alliances );
        f( _OffensiveAlliances );
        f( _NonAggressionPacts );
    }

    CArray<CUnitExpression> _Units;
    CArray<CDislodgedUnitExpression> _DislodgedUnits;
    CArray<CMoveExpression> _Moves;
    CArray<COffensiveSupportExpression> _OffensiveSupports;
    CArray<CDefensiveSupportExpression> _DefensiveSupports;
    CArray<CHoldExpression> _Holds;
    CArray<CConvoyExpression> _Convoys;
    CArray<CRetreatExpression> _Retreats;
    CArray<CBuildExpression> _Builds;
    CArray<CDisbandExpression> _Disbands;
    CArray<CBounceExpression> _Bounces;
    CArray<CSupplyCenterOwnershipExpression> _SupplyCenterOwnerships;
    CArray<CDemilitarizedExpression> _DemilitarizedZones;
    CArray<CInDebtExpression> _Debts;
    CArray<CAllianceExpression> _Alliances;
    CArray<COffensiveAllianceExpression> _OffensiveAlliances;
    CArray<CNonAggressionPactExpression> _NonAggressionPacts;
    TNation* _pOwner;
};

// Adds every visited expression to a set by the add of its kind.
class CExpressionInserter : public CExpressionVisitor
{
public:
    explicit CExpressionInserter( CExpressionSet* pSet ) : _pSet( pSet ) {}

    void Visit( const CNonAggressionPactExpression& Expression ) override;
    void Visit( const COffensiveAllianceExpression& Expression ) override;
    void Visit( const CAllianceExpression& Expression ) override;
    void Visit( const CInDebtExpression& Expression ) override;
    void Visit( const CSupplyCenterOwnershipExpression& Expression ) override;
    void Visit( const CBounceExpression& Expression ) override;
    void Visit( const CDemilitarizedExpression& Expression ) override;
    void Visit( const CDisbandExpression& Expression ) override;
    void Visit( const CBuildExpression& Expression ) override;
    void Visit( const CRetreatExpression& Expression ) override;
    void Visit( const CConvoyExpression& Expression ) override;
    void Visit( const CHoldExpression& Expression ) override;
    void Visit( const CDefensiveSupportExpression& Expression ) override;
    void Visit( const COffensiveSupportExpression& Expression ) override;
    void Visit( const CMoveExpression& Expression ) override;
    void Visit( const CDislodgedUnitExpression& Expression ) override;
    void Visit( const CUnitExpression& Expression ) override;

private:
    CExpressionSet* _pSet;
};

// Removes every visited expression from a set by the remove of its kind
// (the first equal copy; nothing when the set holds none).
class CExpressionRemover : public CExpressionVisitor
{
public:
    explicit CExpressionRemover( CExpressionSet* pSet ) : _pSet( pSet ) {}

    void Visit( const CNonAggressionPactExpression& Expression ) override;
    void Visit( const COffensiveAllianceExpression& Expression ) override;
    void Visit( const CAllianceExpression& Expression ) override;
    void Visit( const CInDebtExpression& Expression ) override;
    void Visit( const CSupplyCenterOwnershipExpression& Expression ) override;
    void Visit( const CBounceExpression& Expression ) override;
    void Visit( const CDemilitarizedExpression& Expression ) override;
    void Visit( const CDisbandExpression& Expression ) override;
    void Visit( const CBuildExpression& Expression ) override;
    void Visit( const CRetreatExpression& Expression ) override;
    void Visit( const CConvoyExpression& Expression ) override;
    void Visit( const CHoldExpression& Expression ) override;
    void Visit( const CDefensiveSupportExpression& Expression ) override;
    void Visit( const COffensiveSupportExpression& Expression ) override;
    void Visit( const CMoveExpression& Expression ) override;
    void Visit( const CDislodgedUnitExpression& Expression ) override;
    void Visit( const CUnitExpression& Expression ) override;

private:
    CExpressionSet* _pSet;
};

#endif
