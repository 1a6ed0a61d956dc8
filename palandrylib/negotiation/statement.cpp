/*
 * Writes a statement as two nested blocks, the dimension before the expressions. Reading goes by
 * key, so a missing block leaves that member as it was.
 */
#include "negotiation/statement.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

CStatement::CStatement()
{
}

CStatement::CStatement( const CDimension& Dimension, const CExpressionSet& Expressions )
    : _Dimension( Dimension ), _Expressions( Expressions )
{
}

CStatement::~CStatement()
{
}

void CStatement::WriteBlock( CWriter& Writer ) const
{
    Writer.BeginBlock();
    Writer.WriteObject( KW_dimension, _Dimension );
    Writer.WriteObject( KW_expression, _Expressions );
    Writer.EndBlock();
}

void CStatement::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    // ReadBlockValue's result can be dropped: a malformed value is already recorded by then.
    case KW_dimension:
        ReadBlockValue( Parser, _Dimension );
        break;
    case KW_expression:
        ReadBlockValue( Parser, _Expressions );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}
