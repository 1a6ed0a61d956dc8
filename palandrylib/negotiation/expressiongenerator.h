#ifndef PALANDRY_NEGOTIATION_EXPRESSIONGENERATOR_H
#define PALANDRY_NEGOTIATION_EXPRESSIONGENERATOR_H

// Works out what could be said at a point of the game: given a statement
// context, a world state and the thing the player dragged with the province
// or nation it was dropped on, it lists every candidate expression (orders,
// retreats, disbands, builds, demilitarised zones, deals). It decides only
// what may be proposed, never whether it would succeed.

#include "foundation/array.h"
#include "gamemodel/mapset.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"

class TMap;
class TNation;
class TProvince;

// The provinces of a shortest convoy path from one province to another,
// through allowed provinces only; empty when no path of at most
// MAX_CONVOY_PATH_LENGTH steps exists. From a sea province the path goes on
// to any adjacent province, from a land province to an adjacent sea. Every
// province between the two ends is a sea province of the allowed set (a sea
// province holding a unit, that is a fleet).
const int MAX_CONVOY_PATH_LENGTH = 15;
TProvinceSet FindConvoyPath( const TProvince* pFrom, const TProvince* pTo, const TProvinceSet& Allowed );

class CExpressionGenerator
{
public:
    // The board is not read (any pointer may be passed); the context gives
    // the turn and stage of the candidates and is copied.
    CExpressionGenerator( const void* pBoard, const CDimension* pContext );
    CExpressionGenerator( const void* pBoard, const CDimension& Context );

    const CDimension& GetContext() const { return _Context; }

    // Entry operations: a set of the candidates of the listed generators.
    // Moves and convoyed moves.
    CExpressionSet GenerateForUnit( const CUnitExpression& Unit, const TProvince* pProvince, const CExpressionSet& World ) const;
    // Holds, moves, convoyed moves, defensive supports, offensive supports,
    // convoys and adjustment disbands.
    CExpressionSet GenerateOrders( const CUnitExpression& Unit, const TProvince* pProvince, const CExpressionSet& World ) const;
    // Disbands and retreats.
    CExpressionSet GenerateForDislodgedUnit( const CDislodgedUnitExpression& Unit, const TProvince* pProvince,
                                             const CExpressionSet& World ) const;
    // Builds and demilitarised zones.
    CExpressionSet GenerateForNation( TNation* pNation, const TProvince* pProvince, const CExpressionSet& World ) const;
    // The agreements nations A and B of the group may propose.
    CExpressionSet GenerateDeals( const TMap& Map, const CNationSet& Group, TNation* pNationA, TNation* pNationB,
                                  const CExpressionSet& Existing ) const;

    // Generators: each returns its distinct candidates and appends every one
    // of them to the output set.
    CArray<CHoldExpression> GenerateHolds( const CUnitExpression& Unit, const TProvince* pProvince, CExpressionSet& Output ) const;
    CArray<CMoveExpression> GenerateMoves( const CUnitExpression& Unit, const TProvince* pProvince, CExpressionSet& Output ) const;
    CArray<CMoveExpression> GenerateConvoyedMoves( const CUnitExpression& Unit, const TProvince* pProvince,
                                                   const CArray<CUnitExpression>& Units, CExpressionSet& Output ) const;
    CArray<CDefensiveSupportExpression> GenerateDefensiveSupports( const CUnitExpression& Unit, const TProvince* pProvince,
                                                                   const CArray<CUnitExpression>& Units,
                                                                   CExpressionSet& Output ) const;
    CArray<COffensiveSupportExpression> GenerateOffensiveSupports( const CUnitExpression& Unit, const TProvince* pProvince,
                                                                   const CArray<CMoveExpression>& Moves,
                                                                   CExpressionSet& Output ) const;
    CArray<CConvoyExpression> GenerateConvoys( const CUnitExpression& Fleet, const TProvince* pProvince,
                                               const CArray<CMoveExpression>& Moves, const CArray<CUnitExpression>& Units,
                                               CExpressionSet& Output ) const;
    CArray<CRetreatExpression> GenerateRetreats( const CDislodgedUnitExpression& Unit, const TProvince* pProvince,
                                                 const CExpressionSet& World, CExpressionSet& Output ) const;
    CArray<CDisbandExpression> GenerateDisbands( const CDislodgedUnitExpression& Unit, const TProvince* pProvince,
                                                 const CExpressionSet& World, CExpressionSet& Output ) const;
    CArray<CBuildExpression> GenerateBuilds( TNation* pNation, const TProvince* pProvince, const CExpressionSet& World,
                                             CExpressionSet& Output ) const;
    CArray<CDisbandExpression> GenerateAdjustmentDisbands( const CUnitExpression& Unit, const TProvince* pProvince,
                                                           const CExpressionSet& World, CExpressionSet& Output ) const;
    CArray<CDemilitarizedExpression> GenerateDemilitarizedZones( TNation* pNation, const TProvince* pProvince,
                                                                 const CExpressionSet& World, CExpressionSet& Output ) const;

private:
    bool IsMovementPhase() const;
    bool IsRetreatPhase() const;
    bool IsBuildPhase() const;

    [[maybe_unused]] const void* _pBoard;
    CDimension _Context;
};

#endif
