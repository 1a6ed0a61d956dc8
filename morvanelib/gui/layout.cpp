#include "gui/layout.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "gui/orientation.h"

void CPositionType::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_position )
        Parser.ReadObject( _Position );
    else if ( nKey == KW_orientation )
        Parser.ReadString( _Orientation );
    else
        CGuiType::ReadToken( Parser, nKey );
}

CPoint CPositionType::Place( int W, int H ) const
{
    return PlaceByOrientation( GetOrientationCode( _Orientation ), _Position.x, _Position.y, W, H );
}

CPoint CLayout::Place( const CString& Name, const CPoint& Area, const CPoint& Fallback ) const
{
    const CPositionType* pPoint = GetPosition( Name );
    return pPoint ? pPoint->Place( Area ) : Fallback;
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
