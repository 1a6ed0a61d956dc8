#ifndef PALANDRY_PANELS_READENTRIES_H
#define PALANDRY_PANELS_READENTRIES_H

// Reading the blocks of the panels' data files: the entries of a block
// handed one by one to the caller, and a point block { x = .. y = .. }.

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/point.h"

namespace panelfiles
{
// Reads the entries of the block whose value was just read, handing each
// complete entry to the function; a value that is no block is malformed.
template <class F>
void ReadEntries( CParser& Parser, F&& Entry )
{
    if ( !Parser.TakeValueBlock() )
    {
        Parser.Malformed();
        return;
    }
    if ( !Parser.EnterBlock() )
    {
        Parser.SkipBlock();
        return;
    }
    while ( !Parser.AtBlockEnd() )
    {
        Parser.Advance();
        if ( Parser.HasEntry() )
            Entry();
    }
    Parser.NextToken();
    Parser.LeaveBlock();
}

// position = { x = .. y = .. }; other keys are unexpected.
inline void ReadPoint( CParser& Parser, CPoint& Point )
{
    ReadEntries( Parser, [ & ] {
        if ( Parser.GetKey() == KW_x )
            Parser.ReadLong( Point.x );
        else if ( Parser.GetKey() == KW_y )
            Parser.ReadLong( Point.y );
        else
            Parser.Unexpected();
    } );
}
}

#endif
