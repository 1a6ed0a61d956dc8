/*
 * Turns an expression into a map marker by double dispatch: Create is the way in, the Visit
 * overload of the expression's kind decides what is made, and _pMade is the member that can carry
 * the result out of a Visit, which returns void.
 */
#ifndef PALANDRY_MARKERS_MARKERFACTORY_H
#define PALANDRY_MARKERS_MARKERFACTORY_H

// CMarkerFactory: makes the map marker of an expression's kind. Kinds that
// have no marker give none.

#include "negotiation/expressionvisitor.h"

class CGui;
class CMapMarker;
class CExpression;

class CMarkerFactory : public CExpressionVisitor
{
public:
    // The pointer is kept raw and the class declares no destructor, so the factory does not delete
    // the CGui.
    explicit CMarkerFactory( CGui* pGui ) : _pGui( pGui ) {}

    // A new, unattached marker for the expression, or null.
    CMapMarker* Create( const CExpression& Expression );

    // This and the next four kinds have empty bodies: visiting one makes nothing and leaves _pMade
    // as it was.
    void Visit( const CNonAggressionPactExpression& ) override {}
    void Visit( const COffensiveAllianceExpression& ) override {}
    void Visit( const CAllianceExpression& ) override {}
    void Visit( const CInDebtExpression& ) override {}
    void Visit( const CSupplyCenterOwnershipExpression& ) override {}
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
    CGui* _pGui;
    // Starts null, the value that stands for no marker made.
    CMapMarker* _pMade = nullptr;
};

#endif
