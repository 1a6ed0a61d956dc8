#ifndef PALANDRY_ADJUDICATION_PLAN_H
#define PALANDRY_ADJUDICATION_PLAN_H

// A plan of a computer player: the nations that take part in it and the
// expression set of its planned orders and agreed terms.

#include "negotiation/expressionset.h"
#include "negotiation/language.h"

class CPlan
{
public:
    CPlan() {}
    CPlan( const CNationSet& Nations, const CExpressionSet& ExpressionSet )
        : _Nations( Nations ), _ExpressionSet( ExpressionSet )
    {
    }

    const CNationSet& GetNations() const { return _Nations; }
    const CExpressionSet& GetExpressionSet() const { return _ExpressionSet; }

private:
    CNationSet _Nations;
    CExpressionSet _ExpressionSet;
};

#endif
