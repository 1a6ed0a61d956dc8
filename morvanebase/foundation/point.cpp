/*
 * Saves and loads a pair of numbers under the keys x and y, leaving any other key to the base
 * class, which records it as unexpected.
 */
#include "foundation/point.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

void CPoint::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteInt( KW_x, x );
    Writer.WriteInt( KW_y, y );
}

void CPoint::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_x:
        Parser.ReadInt( x );
        break;
    case KW_y:
        Parser.ReadInt( y );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}
