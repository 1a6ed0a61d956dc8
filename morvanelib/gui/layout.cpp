/*
 * Reads named points from a definition and places them on an area on request. CLayout looks a
 * point up by name, and the point then applies its position through an anchor built from its
 * orientation. Tokens that neither class handles go to the CGuiType base.
 */
#include "gui/layout.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"

void CPositionType::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_position )
        Parser.ReadObject( _Position );
    else if ( nKey == KW_orientation )
        ReadOrientation( Parser, _Orientation );
    else
        CGuiType::ReadToken( Parser, nKey );
}

CPoint CPositionType::Place( int W, int H ) const
{
    return CAnchor( GetOrientationCode( _Orientation ), W, H ).Place( _Position.x, _Position.y );
}

CPoint CLayout::Place( const CString& Name, const CPoint& Area ) const
{
    const CPositionType* pPoint = GetPosition( Name );
    if ( !pPoint )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "The layout " << GetName() << " has no point " << Name << std::endl;
        // The pointer is known to be null here; if execution continues past the assertion, the
        // return avoids dereferencing it.
        MORVANE_ASSERT( pPoint );
        return CPoint();
    }
    return pPoint->Place( Area );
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
    // This list owns the points: one replaced by a later duplicate name is still deleted by the
    // destructor.
    _AllPoints.push_back( pPoint );
    // Names are unique within a layout.
    FileDefinition( _Points, pPoint, pPoint->GetName(), "a layout" );
}
