#include "gui/layout.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"

void CPositionType::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_position )
        Parser.ReadObject( _Position );
    else
        CGuiType::ReadToken( Parser, nKey );
}

CLayout::~CLayout()
{
    for ( CPositionType* pPoint : _AllPoints )
        delete pPoint;
}

void CLayout::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_positionType )
    {
        CGuiType::ReadToken( Parser, nKey );
        return;
    }
    CPositionType* pPoint = new CPositionType;
    Parser.ReadObject( pPoint );
    _AllPoints.push_back( pPoint );
    // Names are unique within a layout.
    FileDefinition( _Points, pPoint, pPoint->GetName(), "a layout" );
}
