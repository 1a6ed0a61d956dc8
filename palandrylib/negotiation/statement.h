#ifndef PALANDRY_NEGOTIATION_STATEMENT_H
#define PALANDRY_NEGOTIATION_STATEMENT_H

// What was said, with its context: a statement context and the expressions
// stated in it. Written as dimension = {...} expression = {...}.

#include "foundation/persistent.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"

class CStatement : public CPersistent
{
public:
    CStatement();
    CStatement( const CDimension& Dimension, const CExpressionSet& Expressions );
    ~CStatement() override;

    const CDimension& GetDimension() const { return _Dimension; }
    CDimension& GetDimension() { return _Dimension; }
    const CExpressionSet& GetExpressionSet() const { return _Expressions; }
    CExpressionSet& GetExpressionSet() { return _Expressions; }

    void WriteBlock( CWriter& Writer ) const override;
    // dimension and expression, in any order; an expression block given
    // twice adds both. Any other key is recorded as unexpected.
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    CDimension _Dimension;
    CExpressionSet _Expressions;
};

#endif
