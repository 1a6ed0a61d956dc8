/*
 * Lets code outside the expression classes handle each kind separately, through one pure virtual
 * overload per kind. The overload is picked from the static type of the argument, so the call has
 * to come from a place that knows the concrete class. Nothing is returned, so a visitor has to
 * keep any result in its own state. The kinds appear only as references, which is why forward
 * declarations are enough.
 */
#ifndef PALANDRY_NEGOTIATION_EXPRESSIONVISITOR_H
#define PALANDRY_NEGOTIATION_EXPRESSIONVISITOR_H

// Double dispatch over the seventeen expression kinds: an expression's Accept
// calls the Visit operation of its own kind with itself.

class CAllianceExpression;
class CBounceExpression;
class CBuildExpression;
class CConvoyExpression;
class CDefensiveSupportExpression;
class CDemilitarizedExpression;
class CDisbandExpression;
class CDislodgedUnitExpression;
class CHoldExpression;
class CInDebtExpression;
class CMoveExpression;
class CNonAggressionPactExpression;
class COffensiveAllianceExpression;
class COffensiveSupportExpression;
class CRetreatExpression;
class CSupplyCenterOwnershipExpression;
class CUnitExpression;

class CExpressionVisitor
{
public:
    // A visitor stays abstract until it overrides every overload, so a kind added here stops
    // concrete visitors from compiling until they handle it.
    virtual void Visit( const CNonAggressionPactExpression& Expression ) = 0;
    virtual void Visit( const COffensiveAllianceExpression& Expression ) = 0;
    virtual void Visit( const CAllianceExpression& Expression ) = 0;
    virtual void Visit( const CInDebtExpression& Expression ) = 0;
    virtual void Visit( const CSupplyCenterOwnershipExpression& Expression ) = 0;
    virtual void Visit( const CBounceExpression& Expression ) = 0;
    virtual void Visit( const CDemilitarizedExpression& Expression ) = 0;
    virtual void Visit( const CDisbandExpression& Expression ) = 0;
    virtual void Visit( const CBuildExpression& Expression ) = 0;
    virtual void Visit( const CRetreatExpression& Expression ) = 0;
    virtual void Visit( const CConvoyExpression& Expression ) = 0;
    virtual void Visit( const CHoldExpression& Expression ) = 0;
    virtual void Visit( const CDefensiveSupportExpression& Expression ) = 0;
    virtual void Visit( const COffensiveSupportExpression& Expression ) = 0;
    virtual void Visit( const CMoveExpression& Expression ) = 0;
    virtual void Visit( const CDislodgedUnitExpression& Expression ) = 0;
    virtual void Visit( const CUnitExpression& Expression ) = 0;

protected:
    // Protected and not virtual: a visitor can't be deleted through this interface, only as its
    // own type.
    ~CExpressionVisitor() = default;
};

#endif
