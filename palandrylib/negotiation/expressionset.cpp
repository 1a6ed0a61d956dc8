/*
 * Stores the expressions of a statement by kind, in seventeen typed arrays, and offers set
 * operations, a text form and conversion to and from the board's order set. An expression of
 * unknown kind reaches its array through double dispatch: its Accept calls the inserter or
 * remover, whose Visit calls the typed add or remove. Equality is that of Equals, by content and
 * not by address, and duplicates are kept. Adding a retreat or a disband also changes the other's
 * array, so code that fills those two arrays directly must keep the pairing itself. Counts,
 * adjustment and automatic disbands are computed afresh from the arrays at each call.
 */
#include "negotiation/expressionset.h"

#include <utility>

#include <initializer_list>
#include <memory>

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "gamemodel/map.h"
#include "gamemodel/orderset.h"

namespace
{
// Adds a copy without looking for an equal one. An array may therefore hold the same expression
// twice, and it then takes two calls of RemoveEqual to get rid of it.
template <class T>
void Append( CArray<T>& Array, const T& Expression )
{
    Array.Add( Expression );
    MORVANE_ASSERT( Array.GetSize() != 0 );
}

// Every expression of the source after those of the target, in order.
template <class T>
void AppendAll( CArray<T>& Target, const CArray<T>& Source )
{
    // Nothing to add, so the target is not asked to make room either.
    if ( Source.IsEmpty() )
        return;
    // Makes room for both parts at once, so the loop below does not grow the array step by step.
    // Target and Source must be different arrays: the loop walks the source while the target
    // changes. AddSet copies the set first when it is added to itself.
    Target.Reserve( Target.GetSize() + Source.GetSize() );
    for ( const T& Expression : Source )
        Target.Add( Expression );
}

// A linear search by Equals, which takes an equal written text of the same kind as a match; two
// separate objects that name the same places are equal. The first match is returned. The array is
// not sorted, so the cost grows with its size.
template <class T>
int FindEqual( const CArray<T>& Array, const CExpression& Expression )
{
    for ( int i = 0; i < Array.GetSize(); ++i )
        if ( Array[i].Equals( Expression ) )
            return i;
    // No valid index is negative, so callers test the sign.
    return -1;
}

// Removes the first element equal to the expression. An expression that the
// array does not hold leaves it unchanged.
template <class T>
bool RemoveEqual( CArray<T>& Array, const T& Expression )
{
    // The lookup is finished before the array changes, and the expression is not read again after
    // the removal.
    const int nIndex = FindEqual( Array, Expression );
    if ( nIndex < 0 )
        return false;
    // One element goes per call. With the array [a, b, a] and the expression a, the result is [b,
    // a]: the order of the rest is expected by the listings.
    Array.Remove( typename CArray<T>::CIterator( Array, nIndex ) );
    return true;
}

// Takes the base type, so that Contains can pass an expression whose kind it knows by keyword
// alone.
template <class T>
bool ContainsEqual( const CArray<T>& Array, const CExpression& Expression )
{
    return FindEqual( Array, Expression ) >= 0;
}

// Gives null for a null location, so a unit that has no location can be tested without a check at
// each caller.
TProvince* ProvinceOf( const TLocation* pLocation )
{
    return pLocation ? pLocation->GetProvince() : nullptr;
}

// Keeps the elements of the first array that have an equal one in the second, in the order of the
// first. Duplicates follow the first array too: [a, a] with [a] gives [a, a], while [a] with [a,
// a] gives [a]. Swapping the arguments can thus change the result.
template <class T>
void IntersectArray( const CArray<T>& Mine, const CArray<T>& Theirs, CArray<T>& Result )
{
    for ( const T& Expression : Mine )
        if ( ContainsEqual( Theirs, Expression ) )
            Append( Result, Expression );
}

// Tests presence, not number: [a] includes [a, a], because both elements on the right find the
// same one on the left. An empty right side is included in anything.
template <class T>
bool IncludesArray( const CArray<T>& Mine, const CArray<T>& Theirs )
{
    for ( const T& Expression : Theirs )
        if ( !ContainsEqual( Mine, Expression ) )
            return false;
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Construction

CExpressionSet::CExpressionSet() : _pOwner( nullptr )
{
}

// The base is default-constructed and not copied from the other set. The owner pointer is copied,
// so both sets then name the same owner. A member added to the class must be entered here and in
// both assignments, since none of the three is generated.
CExpressionSet::CExpressionSet( const CExpressionSet& Other )
    : CPersistent(),
      _Units( Other._Units ),
      _DislodgedUnits( Other._DislodgedUnits ),
      _Moves( Other._Moves ),
      _OffensiveSupports( Other._OffensiveSupports ),
      _DefensiveSupports( Other._DefensiveSupports ),
      _Holds( Other._Holds ),
      _Convoys( Other._Convoys ),
      _Retreats( Other._Retreats ),
      _Builds( Other._Builds ),
      _Disbands( Other._Disbands ),
      _Bounces( Other._Bounces ),
      _SupplyCenterOwnerships( Other._SupplyCenterOwnerships ),
      _DemilitarizedZones( Other._DemilitarizedZones ),
      _Debts( Other._Debts ),
      _Alliances( Other._Alliances ),
      _OffensiveAlliances( Other._OffensiveAlliances ),
      _NonAggressionPacts( Other._NonAggressionPacts ),
      _pOwner( Other._pOwner )
{
}

// Replaces the contents and the owner; the base part is not assigned. If an array copy throws
// midway, the arrays before it already hold the new contents and those after it the old ones.
CExpressionSet& CExpressionSet::operator=( const CExpressionSet& Other )
{
    // A set assigned to itself needs no work.
    if ( this == &Other )
        return *this;
    _Units = Other._Units;
    _DislodgedUnits = Other._DislodgedUnits;
    _Moves = Other._Moves;
    _OffensiveSupports = Other._OffensiveSupports;
    _DefensiveSupports = Other._DefensiveSupports;
    _Holds = Other._Holds;
    _Convoys = Other._Convoys;
    _Retreats = Other._Retreats;
    _Builds = Other._Builds;
    _Disbands = Other._Disbands;
    _Bounces = Other._Bounces;
    _SupplyCenterOwnerships = Other._SupplyCenterOwnerships;
    _DemilitarizedZones = Other._DemilitarizedZones;
    _Debts = Other._Debts;
    _Alliances = Other._Alliances;
    _OffensiveAlliances = Other._OffensiveAlliances;
    _NonAggressionPacts = Other._NonAggressionPacts;
    _pOwner = Other._pOwner;
    return *this;
}

// Takes over the arrays where the copying form would duplicate their elements. Being noexcept, it
// ends the program if the move of an array throws, so the array type must not throw here.
CExpressionSet& CExpressionSet::operator=( CExpressionSet&& Other ) noexcept
{
    if ( this == &Other )
        return *this;
    _Units = std::move( Other._Units );
    _DislodgedUnits = std::move( Other._DislodgedUnits );
    _Moves = std::move( Other._Moves );
    _OffensiveSupports = std::move( Other._OffensiveSupports );
    _DefensiveSupports = std::move( Other._DefensiveSupports );
    _Holds = std::move( Other._Holds );
    _Convoys = std::move( Other._Convoys );
    _Retreats = std::move( Other._Retreats );
    _Builds = std::move( Other._Builds );
    _Disbands = std::move( Other._Disbands );
    _Bounces = std::move( Other._Bounces );
    _SupplyCenterOwnerships = std::move( Other._SupplyCenterOwnerships );
    _DemilitarizedZones = std::move( Other._DemilitarizedZones );
    _Debts = std::move( Other._Debts );
    _Alliances = std::move( Other._Alliances );
    _OffensiveAlliances = std::move( Other._OffensiveAlliances );
    _NonAggressionPacts = std::move( Other._NonAggressionPacts );
    // A plain pointer is copied by a move: the source set keeps its owner as well.
    _pOwner = Other._pOwner;
    return *this;
}

// The arrays destroy their elements themselves. The owner is not deleted, since the set merely
// refers to it.
CExpressionSet::~CExpressionSet()
{
}

// Empties the arrays but leaves the owner as it is, so a cleared set can be filled again in the
// same place.
void CExpressionSet::Clear()
{
    ForEachArray( []( auto& Array ) { Array.RemoveAll(); } );
}

// ---------------------------------------------------------------------------
// Text form

void CExpressionSet::WriteBlock( CWriter& Writer ) const
{
    // An empty set still writes a block, one without entries. Each entry is a kind keyword
    // followed by the fields, which is the form Read expects.
    Writer.BeginBlock();
    ForEachExpression( [&]( const CExpression& Expression ) {
        Writer.WriteObject( Expression.GetTypeKeyword(), Expression );
    } );
    Writer.EndBlock();
}

// Adds to what the set already holds; a caller that wants just the text's contents has to call
// Clear first. Entries may come in any order of kinds, as each is sorted into its array by its own
// type.
void CExpressionSet::Read( CParser& Parser )
{
    CExpressionInserter Inserter( this );
    Parser.TakeValueBlock();
    while ( !Parser.AtBlockEnd() )
    {
        Parser.Advance();
        // An advance that yields no entry is passed over, and the block end is tested again before
        // the next one.
        if ( !Parser.HasEntry() )
            continue;
        // The key alone decides the kind. The object is temporary: the inserter stores a copy of
        // it, and the pointer frees the original at the end of the pass, on the early continue as
        // well.
        std::unique_ptr<CExpression> pExpression( CreateExpression( Parser.GetKey() ) );
        if ( !pExpression )
        {
            // Not an expression kind: an error, never a statement dropped
            // in silence.
            Parser.Unexpected();
            continue;
        }
        // An expression whose block could not be read is left out, and reading goes on with the
        // next entry. A half-filled expression thus never enters the set.
        if ( !ReadBlockValue( Parser, *pExpression ) )
            continue;
        // Goes through the typed adds, so the retreat and disband rule holds for read text too: if
        // both stand in the block for one location, the later entry displaces the earlier.
        pExpression->Accept( Inserter );
    }
    // The loop stops at the block end without going past it; this step leaves the parser at what
    // follows the block.
    Parser.NextToken();
}

// ---------------------------------------------------------------------------
// Size and listing

int CExpressionSet::GetSize() const
{
    // Duplicates count one by one, so this is the number of stored expressions and not of
    // different ones.
    int nSize = 0;
    ForEachArray( [&]( const auto& Array ) { nSize += Array.GetSize(); } );
    return nSize;
}

// The pointers lead into the arrays and are not owned by the caller. They hold until an add, a
// remove or an assignment changes the array concerned. Changes made through them change the set
// itself.
std::vector<CExpression*> CExpressionSet::GetAll()
{
    std::vector<CExpression*> Result;
    Result.reserve( static_cast<size_t>( GetSize() ) );
    ForEachArray( [&]( auto& Array ) {
        for ( auto& Expression : Array )
            Result.push_back( &Expression );
    } );
    return Result;
}

std::vector<const CExpression*> CExpressionSet::GetAll() const
{
    std::vector<const CExpression*> Result;
    Result.reserve( static_cast<size_t>( GetSize() ) );
    ForEachExpression( [&]( const CExpression& Expression ) { Result.push_back( &Expression ); } );
    return Result;
}

// Adds to the end of the caller's list without clearing it, so several sets can be gathered in one
// list. The pointers have the same limited life as those of the vector form.
void CExpressionSet::GetAll( CList<const CExpression*>& List ) const
{
    ForEachExpression( [&]( const CExpression& Expression ) { List.AddTail( &Expression ); } );
}

void CExpressionSet::GetAll( CList<CExpression*>& List )
{
    ForEachArray( [&]( auto& Array ) {
        for ( auto& Expression : Array )
            List.AddTail( &Expression );
    } );
}

// ---------------------------------------------------------------------------
// Per-kind adds and removes

void CExpressionSet::AddUnit( const CUnitExpression& Expression ) { Append( _Units, Expression ); }
// A dislodged unit does not push out a standing unit of the same place: both arrays may name the
// same location, as when the attacker has moved in.
void CExpressionSet::AddDislodgedUnit( const CDislodgedUnitExpression& Expression ) { Append( _DislodgedUnits, Expression ); }
void CExpressionSet::AddMove( const CMoveExpression& Expression ) { Append( _Moves, Expression ); }
void CExpressionSet::AddOffensiveSupport( const COffensiveSupportExpression& Expression ) { Append( _OffensiveSupports, Expression ); }
void CExpressionSet::AddDefensiveSupport( const CDefensiveSupportExpression& Expression ) { Append( _DefensiveSupports, Expression ); }
void CExpressionSet::AddHold( const CHoldExpression& Expression ) { Append( _Holds, Expression ); }
void CExpressionSet::AddConvoy( const CConvoyExpression& Expression ) { Append( _Convoys, Expression ); }
void CExpressionSet::AddBuild( const CBuildExpression& Expression ) { Append( _Builds, Expression ); }
void CExpressionSet::AddBounce( const CBounceExpression& Expression ) { Append( _Bounces, Expression ); }
// A second owner for a province does not replace the first. Both entries stay, and
// GetNoOfSupplyCenters counts the province for both nations, so remove the old ownership before
// adding a new one.
void CExpressionSet::AddSupplyCenterOwnership( const CSupplyCenterOwnershipExpression& Expression ) { Append( _SupplyCenterOwnerships, Expression ); }
void CExpressionSet::AddDemilitarized( const CDemilitarizedExpression& Expression ) { Append( _DemilitarizedZones, Expression ); }
void CExpressionSet::AddInDebt( const CInDebtExpression& Expression ) { Append( _Debts, Expression ); }
void CExpressionSet::AddAlliance( const CAllianceExpression& Expression ) { Append( _Alliances, Expression ); }
void CExpressionSet::AddOffensiveAlliance( const COffensiveAllianceExpression& Expression ) { Append( _OffensiveAlliances, Expression ); }
void CExpressionSet::AddNonAggressionPact( const CNonAggressionPactExpression& Expression ) { Append( _NonAggressionPacts, Expression ); }

// A dislodged unit either retreats or disbands, so a new retreat displaces a disband at the same
// location. The units are matched by location pointer alone; the nation is not compared. A retreat
// already held for that location is not replaced.
void CExpressionSet::AddRetreat( const CRetreatExpression& Expression )
{
    const TLocation* pLocation = Expression.GetDislodgedUnit().GetLocation();
    // The loop runs to the end, so with several disbands at the location the last one is the
    // match.
    int nLast = -1;
    for ( int i = 0; i < _Disbands.GetSize(); ++i )
        if ( _Disbands[i].GetUnit().GetLocation() == pLocation )
            nLast = i;
    if ( nLast >= 0 )
    {
        // A copy, so the value compared does not lie in the array that is being changed.
        // RemoveEqual takes the first equal element, which may stand before nLast if the disband
        // is there twice; what remains has the same contents either way.
        const CDisbandExpression Match( _Disbands[nLast] );
        RemoveEqual( _Disbands, Match );
    }
    Append( _Retreats, Expression );
}

// The mirror image of AddRetreat: the newest decision about a unit wins. After AddRetreat and then
// AddDisband for one location, the disband is left and the retreat is gone.
void CExpressionSet::AddDisband( const CDisbandExpression& Expression )
{
    const TLocation* pLocation = Expression.GetUnit().GetLocation();
    int nLast = -1;
    for ( int i = 0; i < _Retreats.GetSize(); ++i )
        if ( _Retreats[i].GetDislodgedUnit().GetLocation() == pLocation )
            nLast = i;
    if ( nLast >= 0 )
    {
        // Copied for the same reason as the disband in AddRetreat.
        const CRetreatExpression Match( _Retreats[nLast] );
        RemoveEqual( _Retreats, Match );
    }
    Append( _Disbands, Expression );
}

// The typed removes return whether an equal expression was found and removed. Fields have to agree
// in full: a move to the same place with another convoy flag is a different expression and stays.
bool CExpressionSet::RemoveUnit( const CUnitExpression& Expression ) { return RemoveEqual( _Units, Expression ); }
bool CExpressionSet::RemoveDislodgedUnit( const CDislodgedUnitExpression& Expression ) { return RemoveEqual( _DislodgedUnits, Expression ); }
bool CExpressionSet::RemoveMove( const CMoveExpression& Expression ) { return RemoveEqual( _Moves, Expression ); }
bool CExpressionSet::RemoveOffensiveSupport( const COffensiveSupportExpression& Expression ) { return RemoveEqual( _OffensiveSupports, Expression ); }
bool CExpressionSet::RemoveDefensiveSupport( const CDefensiveSupportExpression& Expression ) { return RemoveEqual( _DefensiveSupports, Expression ); }
bool CExpressionSet::RemoveHold( const CHoldExpression& Expression ) { return RemoveEqual( _Holds, Expression ); }
bool CExpressionSet::RemoveConvoy( const CConvoyExpression& Expression ) { return RemoveEqual( _Convoys, Expression ); }
// Does not bring back a disband that this retreat displaced when it was added; the unit is then
// left with neither.
bool CExpressionSet::RemoveRetreat( const CRetreatExpression& Expression ) { return RemoveEqual( _Retreats, Expression ); }
bool CExpressionSet::RemoveBuild( const CBuildExpression& Expression ) { return RemoveEqual( _Builds, Expression ); }
bool CExpressionSet::RemoveDisband( const CDisbandExpression& Expression ) { return RemoveEqual( _Disbands, Expression ); }
bool CExpressionSet::RemoveBounce( const CBounceExpression& Expression ) { return RemoveEqual( _Bounces, Expression ); }
bool CExpressionSet::RemoveSupplyCenterOwnership( const CSupplyCenterOwnershipExpression& Expression ) { return RemoveEqual( _SupplyCenterOwnerships, Expression ); }
bool CExpressionSet::RemoveDemilitarized( const CDemilitarizedExpression& Expression ) { return RemoveEqual( _DemilitarizedZones, Expression ); }
bool CExpressionSet::RemoveInDebt( const CInDebtExpression& Expression ) { return RemoveEqual( _Debts, Expression ); }
bool CExpressionSet::RemoveAlliance( const CAllianceExpression& Expression ) { return RemoveEqual( _Alliances, Expression ); }
bool CExpressionSet::RemoveOffensiveAlliance( const COffensiveAllianceExpression& Expression ) { return RemoveEqual( _OffensiveAlliances, Expression ); }
bool CExpressionSet::RemoveNonAggressionPact( const CNonAggressionPactExpression& Expression ) { return RemoveEqual( _NonAggressionPacts, Expression ); }

// ---------------------------------------------------------------------------
// Whole-set operations

void CExpressionSet::AddSet( const CExpressionSet& Other )
{
    // Adding a set to itself would walk arrays that are growing. The copy is a different object,
    // so the inner call takes the normal path and goes no deeper. A set with three units ends up
    // with six.
    if ( &Other == this )
    {
        const CExpressionSet Copy( Other );
        AddSet( Copy );
        return;
    }
    // Kind by kind, each array grown once. Only a retreat and a disband touch
    // another kind's array (AddRetreat, AddDisband); they go one by one, in
    // listing order.
    AppendAll( _Units, Other._Units );
    AppendAll( _DislodgedUnits, Other._DislodgedUnits );
    AppendAll( _Moves, Other._Moves );
    AppendAll( _OffensiveSupports, Other._OffensiveSupports );
    AppendAll( _DefensiveSupports, Other._DefensiveSupports );
    AppendAll( _Holds, Other._Holds );
    AppendAll( _Convoys, Other._Convoys );
    // Here a retreat of the other set removes a disband of this one at the same location, so the
    // set added last has the say.
    for ( const CRetreatExpression& Retreat : Other._Retreats )
        AddRetreat( Retreat );
    // Disbands come after retreats. Should the other set hold both for one location, its disband
    // removes the retreat that was added just above.
    for ( const CDisbandExpression& Disband : Other._Disbands )
        AddDisband( Disband );
    AppendAll( _Builds, Other._Builds );
    AppendAll( _Bounces, Other._Bounces );
    AppendAll( _DemilitarizedZones, Other._DemilitarizedZones );
    AppendAll( _SupplyCenterOwnerships, Other._SupplyCenterOwnerships );
    AppendAll( _Debts, Other._Debts );
    AppendAll( _Alliances, Other._Alliances );
    AppendAll( _OffensiveAlliances, Other._OffensiveAlliances );
    AppendAll( _NonAggressionPacts, Other._NonAggressionPacts );
}

// Joins the contents without merging equal expressions: two units and three units give five, even
// if one is in both sets. Where one set retreats a unit and the other disbands it, the choice of
// Other stands, because it is added second.
CExpressionSet CExpressionSet::Union( const CExpressionSet& Other ) const
{
    CExpressionSet Result;
    Result.AddSet( *this );
    Result.AddSet( Other );
    // The result is a free-standing set, whatever owners the two sources have.
    Result._pOwner = nullptr;
    return Result;
}

// Fills the result arrays directly, past AddRetreat and AddDisband. That is in order because the
// result takes its elements from this set alone, so it cannot pair a retreat and a disband that
// this set does not already hold together.
CExpressionSet CExpressionSet::Intersect( const CExpressionSet& Other ) const
{
    CExpressionSet Result;
    IntersectArray( _Units, Other._Units, Result._Units );
    IntersectArray( _DislodgedUnits, Other._DislodgedUnits, Result._DislodgedUnits );
    IntersectArray( _Moves, Other._Moves, Result._Moves );
    IntersectArray( _OffensiveSupports, Other._OffensiveSupports, Result._OffensiveSupports );
    IntersectArray( _DefensiveSupports, Other._DefensiveSupports, Result._DefensiveSupports );
    IntersectArray( _Holds, Other._Holds, Result._Holds );
    IntersectArray( _Convoys, Other._Convoys, Result._Convoys );
    IntersectArray( _Retreats, Other._Retreats, Result._Retreats );
    IntersectArray( _Builds, Other._Builds, Result._Builds );
    IntersectArray( _Disbands, Other._Disbands, Result._Disbands );
    IntersectArray( _Bounces, Other._Bounces, Result._Bounces );
    IntersectArray( _SupplyCenterOwnerships, Other._SupplyCenterOwnerships, Result._SupplyCenterOwnerships );
    IntersectArray( _DemilitarizedZones, Other._DemilitarizedZones, Result._DemilitarizedZones );
    IntersectArray( _Debts, Other._Debts, Result._Debts );
    IntersectArray( _Alliances, Other._Alliances, Result._Alliances );
    IntersectArray( _OffensiveAlliances, Other._OffensiveAlliances, Result._OffensiveAlliances );
    IntersectArray( _NonAggressionPacts, Other._NonAggressionPacts, Result._NonAggressionPacts );
    return Result;
}

// Only the array of the expression's own kind can hold an equal expression.
bool CExpressionSet::Contains( const CExpression& Expression ) const
{
    switch ( Expression.GetTypeKeyword() )
    {
    case KW_unit: return ContainsEqual( _Units, Expression );
    case KW_dislodged_unit: return ContainsEqual( _DislodgedUnits, Expression );
    case KW_move: return ContainsEqual( _Moves, Expression );
    case KW_offensive_support: return ContainsEqual( _OffensiveSupports, Expression );
    case KW_defensive_support: return ContainsEqual( _DefensiveSupports, Expression );
    case KW_hold: return ContainsEqual( _Holds, Expression );
    case KW_convoy: return ContainsEqual( _Convoys, Expression );
    case KW_retreat: return ContainsEqual( _Retreats, Expression );
    case KW_build: return ContainsEqual( _Builds, Expression );
    case KW_disband: return ContainsEqual( _Disbands, Expression );
    case KW_bounce: return ContainsEqual( _Bounces, Expression );
    case KW_supply_center_ownership: return ContainsEqual( _SupplyCenterOwnerships, Expression );
    case KW_demilitarized: return ContainsEqual( _DemilitarizedZones, Expression );
    case KW_in_debt: return ContainsEqual( _Debts, Expression );
    case KW_alliance: return ContainsEqual( _Alliances, Expression );
    case KW_offensive_alliance: return ContainsEqual( _OffensiveAlliances, Expression );
    case KW_non_aggression_pact: return ContainsEqual( _NonAggressionPacts, Expression );
    // A kind without a case is reported as not contained, even if the set stores it. A new kind
    // therefore needs its line here as well as in the other lists of arrays.
    default: return false;
    }
}

// True if each expression of Other has an equal one here. An empty Other is included in any set,
// and owners play no part. The chain stops at the first kind that fails.
bool CExpressionSet::Includes( const CExpressionSet& Other ) const
{
    return IncludesArray( _Units, Other._Units ) && IncludesArray( _DislodgedUnits, Other._DislodgedUnits )
        && IncludesArray( _Moves, Other._Moves ) && IncludesArray( _OffensiveSupports, Other._OffensiveSupports )
        && IncludesArray( _DefensiveSupports, Other._DefensiveSupports ) && IncludesArray( _Holds, Other._Holds )
        && IncludesArray( _Convoys, Other._Convoys ) && IncludesArray( _Retreats, Other._Retreats )
        && IncludesArray( _Builds, Other._Builds ) && IncludesArray( _Disbands, Other._Disbands )
        && IncludesArray( _Bounces, Other._Bounces )
        && IncludesArray( _SupplyCenterOwnerships, Other._SupplyCenterOwnerships )
        && IncludesArray( _DemilitarizedZones, Other._DemilitarizedZones ) && IncludesArray( _Debts, Other._Debts )
        && IncludesArray( _Alliances, Other._Alliances ) && IncludesArray( _OffensiveAlliances, Other._OffensiveAlliances )
        && IncludesArray( _NonAggressionPacts, Other._NonAggressionPacts );
}

// Tests in the same direction as Includes: this set must hold what Other holds. Thirteen kinds are
// compared; debts, alliances, offensive alliances and non-aggression pacts do not affect the
// result, so it can be true where Includes is false.
bool CExpressionSet::IsSubset( const CExpressionSet& Other ) const
{
    return IncludesArray( _Bounces, Other._Bounces ) && IncludesArray( _DemilitarizedZones, Other._DemilitarizedZones )
        && IncludesArray( _Builds, Other._Builds ) && IncludesArray( _Convoys, Other._Convoys )
        && IncludesArray( _DefensiveSupports, Other._DefensiveSupports ) && IncludesArray( _Disbands, Other._Disbands )
        && IncludesArray( _DislodgedUnits, Other._DislodgedUnits )
        && IncludesArray( _OffensiveSupports, Other._OffensiveSupports ) && IncludesArray( _Retreats, Other._Retreats )
        && IncludesArray( _Units, Other._Units ) && IncludesArray( _Moves, Other._Moves )
        && IncludesArray( _Holds, Other._Holds )
        && IncludesArray( _SupplyCenterOwnerships, Other._SupplyCenterOwnerships );
}

// ---------------------------------------------------------------------------
// Counts

int CExpressionSet::GetNoOfSupplyCenters( const TNation* pNation ) const
{
    // A comparison adds 1 or 0. Nations are compared by pointer, so the argument must come from
    // the same map as the expressions.
    int nCount = 0;
    for ( const auto& Expression : _SupplyCenterOwnerships )
        nCount += Expression.GetNation() == pNation;
    return nCount;
}

// Dislodged units count as well, since they still exist until they disband: four standing and one
// dislodged give five. A unit entered in both arrays would count twice.
int CExpressionSet::GetNoOfUnits( const TNation* pNation ) const
{
    int nCount = 0;
    for ( const auto& Expression : _Units )
        nCount += Expression.GetNation() == pNation;
    for ( const auto& Expression : _DislodgedUnits )
        nCount += Expression.GetNation() == pNation;
    return nCount;
}

int CExpressionSet::GetNoOfBuilds( const TNation* pNation ) const
{
    int nCount = 0;
    for ( const auto& Expression : _Builds )
        nCount += Expression.GetUnit().GetNation() == pNation;
    return nCount;
}

// Counts entries and not units; a disband that is held twice counts as two and shifts the
// adjustment accordingly.
int CExpressionSet::GetNoOfDisbands( const TNation* pNation ) const
{
    int nCount = 0;
    for ( const auto& Expression : _Disbands )
        nCount += Expression.GetUnit().GetNation() == pNation;
    return nCount;
}

// What is still open after the builds and disbands already entered. Five centers, three units and
// one build give 5 - 3 - 1 + 0 = 1, one build left. Three centers, five units and one disband give
// 3 - 5 - 0 + 1 = -1, one unit still to disband. Zero means settled.
int CExpressionSet::GetAdjustment( const TNation* pNation ) const
{
    return GetNoOfSupplyCenters( pNation ) - GetNoOfUnits( pNation ) - GetNoOfBuilds( pNation ) + GetNoOfDisbands( pNation );
}

// ---------------------------------------------------------------------------
// Presence tests

bool CExpressionSet::HasUnitInProvince( const TProvince* pProvince, const TNation* pNation ) const
{
    // The first unit found in the province gives the answer, standing units before dislodged ones.
    // A null nation asks for a unit of any nation.
    for ( const auto& Unit : _Units )
        if ( ProvinceOf( Unit.GetLocation() ) == pProvince )
            return !pNation || Unit.GetNation() == pNation;
    for ( const auto& Unit : _DislodgedUnits )
        if ( ProvinceOf( Unit.GetLocation() ) == pProvince )
            return !pNation || Unit.GetNation() == pNation;
    return false;
}

// Stricter than the province test: the location itself must match, so a unit at another location
// of the same province is not found.
bool CExpressionSet::HasUnitAtLocation( const TLocation* pLocation, const TNation* pNation ) const
{
    for ( const auto& Unit : _Units )
        if ( Unit.GetLocation() == pLocation )
            return !pNation || Unit.GetNation() == pNation;
    for ( const auto& Unit : _DislodgedUnits )
        if ( Unit.GetLocation() == pLocation )
            return !pNation || Unit.GetNation() == pNation;
    return false;
}

bool CExpressionSet::HasBounceInProvince( const TProvince* pProvince ) const
{
    for ( const auto& Bounce : _Bounces )
        if ( Bounce.GetProvince() == pProvince )
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Orders by province

const CExpression* CExpressionSet::FindOrderInProvince( const TProvince* pProvince ) const
{
    // Searches in a fixed order of kinds, the same as in GetOrdersByProvince, so both pick the
    // same order where a province has several. The result points into the set and is null if there
    // is none.
    const CExpression* pFound = nullptr;
    auto Search = [&]( const auto& Array ) {
        // A return inside the lambda ends that one search and not the method. This test turns the
        // remaining calls into no-ops once an order is found.
        if ( pFound )
            return;
        for ( const auto& Expression : Array )
            if ( Expression.GetUnitProvince() == pProvince )
            {
                pFound = &Expression;
                return;
            }
    };
    Search( _Moves );
    Search( _DefensiveSupports );
    Search( _OffensiveSupports );
    Search( _Convoys );
    Search( _Holds );
    Search( _Builds );
    Search( _Disbands );
    Search( _Retreats );
    return pFound;
}

void CExpressionSet::GetOrdersByProvince( TProvinceArray<const CExpression*>& Orders ) const
{
    // The table belongs to the caller and may hold entries of an earlier call. Since Fill leaves
    // non-null entries alone, old ones would otherwise survive.
    for ( int i = 0; i < MAX_NO_OF_PROVINCES; ++i )
        Orders[i] = nullptr;
    auto Fill = [&]( const auto& Array ) {
        for ( const auto& Expression : Array )
        {
            // An order of a unit that stands nowhere has no province entry.
            const TProvince* pProvince = Expression.GetUnitProvince();
            if ( !pProvince || pProvince == TMap::GetNullProvince() )
                continue;
            // A reference to the table slot, so the assignment below writes into the table. The
            // province's id is the index and must be below MAX_NO_OF_PROVINCES.
            const CExpression*& pEntry = Orders[pProvince->GetId()];
            // The first order entered keeps the slot, so the order of the Fill calls is the
            // ranking: a province with both a move and a hold shows the move.
            if ( !pEntry )
                pEntry = &Expression;
        }
    };
    Fill( _Moves );
    Fill( _DefensiveSupports );
    Fill( _OffensiveSupports );
    Fill( _Convoys );
    Fill( _Holds );
    Fill( _Builds );
    Fill( _Disbands );
    Fill( _Retreats );
}

// The table is returned by value, but its entries still point into this set. It must not outlive
// the set or a change of its arrays.
TProvinceArray<const CExpression*> CExpressionSet::GetOrdersByProvince() const
{
    TProvinceArray<const CExpression*> Orders;
    GetOrdersByProvince( Orders );
    return Orders;
}

// ---------------------------------------------------------------------------
// Carry-over and automatic disbands

void CExpressionSet::Reserve( int nUnits, int nDislodgedUnits, int nSupplyCenterOwnerships )
{
    // The arguments are numbers of additional elements: with ten units held and nUnits 5, room is
    // made for fifteen. The contents do not change.
    _Units.Reserve( _Units.GetSize() + nUnits );
    _DislodgedUnits.Reserve( _DislodgedUnits.GetSize() + nDislodgedUnits );
    _SupplyCenterOwnerships.Reserve( _SupplyCenterOwnerships.GetSize() + nSupplyCenterOwnerships );
}

// What holds on into a later stage: zones, center ownership and debts as they are, and the three
// alliance-like kinds unless marked as ending. Units, orders, retreats, adjustments and bounces
// are left out. The permanent flag is not consulted.
CExpressionSet CExpressionSet::GetContinuingTerms() const
{
    CExpressionSet Result;
    Result._DemilitarizedZones = _DemilitarizedZones;
    Result._SupplyCenterOwnerships = _SupplyCenterOwnerships;
    Result._Debts = _Debts;
    for ( const auto& Expression : _Alliances )
        if ( !Expression.IsEnding() )
            Append( Result._Alliances, Expression );
    for ( const auto& Expression : _OffensiveAlliances )
        if ( !Expression.IsEnding() )
            Append( Result._OffensiveAlliances, Expression );
    for ( const auto& Expression : _NonAggressionPacts )
        if ( !Expression.IsEnding() )
            Append( Result._NonAggressionPacts, Expression );
    return Result;
}

CExpressionSet CExpressionSet::MakeAutomaticDisbands( TNation* pNation ) const
{
    CExpressionSet Result;
    // Turns a shortfall into a positive number: three centers and five units give an adjustment of
    // -2, so two disbands are owed. Disbands already entered have lowered this number.
    int nOwed = -GetAdjustment( pNation );
    // Nothing is owed at zero or with builds open. The null test may come after the adjustment
    // because the counts merely compare the pointer.
    if ( nOwed < 1 || !pNation )
        return Result;

    // The nation's units by province, fleets and armies apart. A unit that
    // already has a disband here is counted as disbanded by the adjustment
    // and is not disbanded a second time.
    TProvinceArray<const CUnitExpression*> Fleets;
    // One slot per province and unit type, with pointers into this set's units. Should two armies
    // of the nation stand in one province, the later entry takes the slot.
    TProvinceArray<const CUnitExpression*> Armies;
    // Candidates are the standing units. Dislodged units count in the adjustment but are not
    // picked here.
    for ( const auto& Unit : _Units )
    {
        if ( Unit.GetNation() != pNation || !Unit.GetLocation() )
            continue;
        const TProvince* pProvince = Unit.GetLocation()->GetProvince();
        // The null province must not be used as an index, as its entry would be that of a real
        // province.
        if ( !pProvince || pProvince == TMap::GetNullProvince() )
            continue;
        ( Unit.GetLocation()->IsFleetLocation() ? Fleets : Armies )[pProvince->GetId()] = &Unit;
    }
    // Rejects a unit without a real nation and one whose location already has a disband, either in
    // this set or among those chosen so far. The second check keeps a unit from being taken twice
    // if its province is listed more than once.
    auto IsEligible = [&]( const CUnitExpression* pUnit ) {
        if ( !pUnit || !pUnit->GetNation() || pUnit->GetNation() == TNation::Null() )
            return false;
        for ( const auto& Disband : _Disbands )
            if ( Disband.GetUnit().GetLocation() == pUnit->GetLocation() )
                return false;
        for ( const auto& Disband : Result._Disbands )
            if ( Disband.GetUnit().GetLocation() == pUnit->GetLocation() )
                return false;
        return true;
    };

    // Civil disorder as the rules have it: farthest from home first; at the
    // same distance fleets before armies, then by the provinces' English
    // names.
    struct SCandidate
    {
        bool _bArmy;
        CString _EnglishName;
        const CUnitExpression* _pUnit;
    };
    const std::vector<TDistanceGroup>& Groups = pNation->GetProvincesByDistance();
    // Counts down from the farthest distance and stops as soon as nothing is owed. With four
    // groups it tries 3, 2, 1 and 0, so the groups' distances must lie below the number of groups
    // to be reached.
    for ( int nDistance = static_cast<int>( Groups.size() ) - 1; nDistance >= 0 && nOwed > 0; --nDistance )
    {
        std::vector<SCandidate> Candidates;
        // Groups are chosen by their distance and not by their position, so they need not be
        // sorted, and several with the same distance are pooled before sorting.
        for ( const TDistanceGroup& Group : Groups )
            if ( Group._nDistance == nDistance )
                for ( const TProvince* pProvince : Group._Provinces )
                    for ( TProvinceArray<const CUnitExpression*>* pTable : { &Fleets, &Armies } )
                        if ( const CUnitExpression* pUnit = ( *pTable )[pProvince->GetId()] )
                            Candidates.push_back( { pTable == &Armies, GetEnglishName( pProvince ), pUnit } );
        // Stable, so candidates that tie in type and name keep the order in which they were
        // gathered, and the same board gives the same disbands.
        std::stable_sort( Candidates.begin(), Candidates.end(), []( const SCandidate& A, const SCandidate& B ) {
            // When the types differ, A goes first exactly if B is the army, which puts fleets
            // ahead. The name is compared within one type only.
            if ( A._bArmy != B._bArmy )
                return B._bArmy;
            return A._EnglishName < B._EnglishName;
        } );
        // The number owed is tested for each candidate, as a distance may offer more units than
        // needed. With two owed, one unit at distance 3 and three at distance 2, the first is
        // taken and then the best-ranked of the three.
        for ( const SCandidate& Candidate : Candidates )
            if ( nOwed > 0 && IsEligible( Candidate._pUnit ) )
            {
                --nOwed;
                Result.AddDisband( CDisbandExpression( *Candidate._pUnit ) );
            }
    }
    // Contains the new disbands alone; this set is unchanged, and the caller adds them if they are
    // to take effect. There are fewer than owed if the eligible units run out.
    return Result;
}

// ---------------------------------------------------------------------------
// Board conversion

TOrderSet CExpressionSet::MakeOrderSet( const CExpressionSet& Set, TMap* pMap )
{
    TOrderSet Orders( pMap );
    // A unit that stands nowhere is not placed: its entry would be that of
    // the map's first province.
    for ( const auto& Unit : Set._Units )
        if ( ProvinceOf( Unit.GetLocation() ) && ProvinceOf( Unit.GetLocation() ) != TMap::GetNullProvince() )
            Orders.SetUnit( TUnit( Unit.GetNation(), Unit.GetLocation() ) );
    // The whole set can be passed through, because kinds other than the five orders do nothing in
    // AddToOrderSet.
    Set.ForEachExpression( [&]( const CExpression& Expression ) { Expression.AddToOrderSet( Orders ); } );
    return Orders;
}

TOrderSet CExpressionSet::MakeOrderSet( TMap* pMap ) const
{
    return MakeOrderSet( *this, pMap );
}

// Builds and returns a new set from the board; despite the name, this set is neither read nor
// changed.
CExpressionSet CExpressionSet::AddOrderSetResults( const TOrderSet& Orders )
{
    CExpressionSet Result;
    const std::vector<TUnit>& Units = Orders.GetUnitArray();
    for ( const TUnit& Unit : Units )
        if ( !Unit.IsEmpty() )
            Result.AddUnit( CUnitExpression( Unit.GetLocation(), Unit.GetNation() ) );
    // Nations and centers come from the map, so without one the result has the units and nothing
    // else.
    TMap* pMap = Orders.GetMap();
    if ( !pMap )
        return Result;
    for ( TNation* pNation : pMap->GetNations() )
    {
        for ( const TPalandryOrder& Order : Orders.GetMoveOrdersOfNation( pNation ) )
        {
            // The order names its unit by an index into the order set; the unit supplies the
            // location and nation the move expression needs.
            const TUnit& Unit = Orders.GetUnit( Order.GetUnit() );
            Result.AddMove( CMoveExpression( CUnitExpression( Unit.GetLocation(), Unit.GetNation() ), Order.GetDestination(),
                                             Order.IsViaConvoy() ) );
        }
        // Ownership is derived from the map: each nation is given the supply centers among its
        // home provinces. The orders have no influence on it.
        for ( TProvince* pProvince : pNation->GetHomeProvinces() )
            if ( pProvince && pProvince->IsSupplyCenter() )
                Result.AddSupplyCenterOwnership( CSupplyCenterOwnershipExpression( pProvince, pNation ) );
    }
    return Result;
}

void CExpressionSet::AddOrderByType( TMap* pMap, const CString& NationName, const CString& LocationName, int nOrderType,
                                     const CString& TargetName1, const CString& TargetName2, bool bByConvoy )
{
    MORVANE_ASSERT( pMap );
    // Still needed where the assertion does not stop the program; the lookups below dereference
    // the map.
    if ( !pMap )
        return;
    TNation* pNation = LookupNation( *pMap, NationName );
    const CUnitExpression Unit( LookupLocation( *pMap, LocationName ), pNation );
    // The unit is entered before the type is looked at, so it is in the set even if the order type
    // is not handled below.
    AddUnit( Unit );

    // Turns a province name into a location by taking the province's first one. Supports and
    // convoys name their targets by province, whereas a plain move names its destination by
    // location. A province without locations gives the null location.
    auto FirstLocation = [&]( const CString& ProvinceName ) -> TLocation* {
        const std::vector<TLocation*>& Locations = LookupProvince( *pMap, ProvinceName )->GetLocations();
        MORVANE_ASSERT( Locations.size() != 0 );
        return Locations.empty() ? TMap::GetNullLocation() : Locations.front();
    };

    switch ( nOrderType )
    {
    case TPalandryOrder::HOLD_ORDER:
        AddHold( CHoldExpression( Unit ) );
        break;
    case TPalandryOrder::MOVE:
        // The one case that uses bByConvoy and reads the first target name as a location.
        AddMove( CMoveExpression( Unit, LookupLocation( *pMap, TargetName1 ), bByConvoy ) );
        break;
    // The supported and the convoyed move are marked as moves that may go by
    // convoy, whatever the flag says (it is the flag of a plain move).
    case TPalandryOrder::OFFENSIVE_SUPPORT:
        // The first target is where the supported unit stands and the second is where it goes.
        // That unit is entered under the same nation as the supporting one.
        AddOffensiveSupport( COffensiveSupportExpression(
            Unit, CMoveExpression( CUnitExpression( FirstLocation( TargetName1 ), pNation ), FirstLocation( TargetName2 ), true ) ) );
        break;
    case TPalandryOrder::DEFENSIVE_SUPPORT:
        // Needs just the first target, the province of the supported unit; the second name is
        // ignored.
        AddDefensiveSupport( CDefensiveSupportExpression( Unit, CUnitExpression( FirstLocation( TargetName1 ), pNation ) ) );
        break;
    case TPalandryOrder::CONVOY:
        AddConvoy( CConvoyExpression(
            Unit, CMoveExpression( CUnitExpression( FirstLocation( TargetName1 ), pNation ), FirstLocation( TargetName2 ), true ) ) );
        break;
    // Any other type adds no order; the unit entered above remains.
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Inserter and remover

void CExpressionInserter::Visit( const CNonAggressionPactExpression& Expression ) { _pSet->AddNonAggressionPact( Expression ); }
// Overload resolution on the parameter type picks the typed add, so the inserter needs no switch
// on the keyword. A new kind needs a Visit in both visitors.
void CExpressionInserter::Visit( const COffensiveAllianceExpression& Expression ) { _pSet->AddOffensiveAlliance( Expression ); }
void CExpressionInserter::Visit( const CAllianceExpression& Expression ) { _pSet->AddAlliance( Expression ); }
void CExpressionInserter::Visit( const CInDebtExpression& Expression ) { _pSet->AddInDebt( Expression ); }
void CExpressionInserter::Visit( const CSupplyCenterOwnershipExpression& Expression ) { _pSet->AddSupplyCenterOwnership( Expression ); }
void CExpressionInserter::Visit( const CBounceExpression& Expression ) { _pSet->AddBounce( Expression ); }
void CExpressionInserter::Visit( const CDemilitarizedExpression& Expression ) { _pSet->AddDemilitarized( Expression ); }
// Like the retreat below, this has a side effect: inserting a disband can remove a retreat at the
// same location.
void CExpressionInserter::Visit( const CDisbandExpression& Expression ) { _pSet->AddDisband( Expression ); }
void CExpressionInserter::Visit( const CBuildExpression& Expression ) { _pSet->AddBuild( Expression ); }
void CExpressionInserter::Visit( const CRetreatExpression& Expression ) { _pSet->AddRetreat( Expression ); }
void CExpressionInserter::Visit( const CConvoyExpression& Expression ) { _pSet->AddConvoy( Expression ); }
void CExpressionInserter::Visit( const CHoldExpression& Expression ) { _pSet->AddHold( Expression ); }
void CExpressionInserter::Visit( const CDefensiveSupportExpression& Expression ) { _pSet->AddDefensiveSupport( Expression ); }
void CExpressionInserter::Visit( const COffensiveSupportExpression& Expression ) { _pSet->AddOffensiveSupport( Expression ); }
void CExpressionInserter::Visit( const CMoveExpression& Expression ) { _pSet->AddMove( Expression ); }
void CExpressionInserter::Visit( const CDislodgedUnitExpression& Expression ) { _pSet->AddDislodgedUnit( Expression ); }
void CExpressionInserter::Visit( const CUnitExpression& Expression ) { _pSet->AddUnit( Expression ); }

// The remover drops the result of the typed removes, so a visitor's caller does not learn whether
// the expression was there. Call the typed remove directly, or Contains beforehand, where that
// matters.
void CExpressionRemover::Visit( const CNonAggressionPactExpression& Expression ) { _pSet->RemoveNonAggressionPact( Expression ); }
void CExpressionRemover::Visit( const COffensiveAllianceExpression& Expression ) { _pSet->RemoveOffensiveAlliance( Expression ); }
void CExpressionRemover::Visit( const CAllianceExpression& Expression ) { _pSet->RemoveAlliance( Expression ); }
void CExpressionRemover::Visit( const CInDebtExpression& Expression ) { _pSet->RemoveInDebt( Expression ); }
void CExpressionRemover::Visit( const CSupplyCenterOwnershipExpression& Expression ) { _pSet->RemoveSupplyCenterOwnership( Expression ); }
void CExpressionRemover::Visit( const CBounceExpression& Expression ) { _pSet->RemoveBounce( Expression ); }
void CExpressionRemover::Visit( const CDemilitarizedExpression& Expression ) { _pSet->RemoveDemilitarized( Expression ); }
// Removes an equal disband and nothing more; unlike the insertion, it does not touch the retreats.
void CExpressionRemover::Visit( const CDisbandExpression& Expression ) { _pSet->RemoveDisband( Expression ); }
void CExpressionRemover::Visit( const CBuildExpression& Expression ) { _pSet->RemoveBuild( Expression ); }
void CExpressionRemover::Visit( const CRetreatExpression& Expression ) { _pSet->RemoveRetreat( Expression ); }
void CExpressionRemover::Visit( const CConvoyExpression& Expression ) { _pSet->RemoveConvoy( Expression ); }
void CExpressionRemover::Visit( const CHoldExpression& Expression ) { _pSet->RemoveHold( Expression ); }
void CExpressionRemover::Visit( const CDefensiveSupportExpression& Expression ) { _pSet->RemoveDefensiveSupport( Expression ); }
void CExpressionRemover::Visit( const COffensiveSupportExpression& Expression ) { _pSet->RemoveOffensiveSupport( Expression ); }
void CExpressionRemover::Visit( const CMoveExpression& Expression ) { _pSet->RemoveMove( Expression ); }
void CExpressionRemover::Visit( const CDislodgedUnitExpression& Expression ) { _pSet->RemoveDislodgedUnit( Expression ); }
void CExpressionRemover::Visit( const CUnitExpression& Expression ) { _pSet->RemoveUnit( Expression ); }
