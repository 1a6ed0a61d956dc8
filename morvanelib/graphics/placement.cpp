/*
 * Builds local matrices from moves, turns and pixel positions, and answers size, picking and
 * visibility queries. Vectors are rows: the position sits in row 3, and a matrix multiplied on the
 * right acts after what is already there. Placement calls change _Local alone, while GetPosition,
 * the hit tests and IsInView read _World, so they see a change only once a new world matrix has
 * been set. Mesh objects hand the real work to their type and give a fixed answer when they have
 * none.
 */
#include "graphics/placement.h"

#include <cmath>

#include "platform/render/d3dxmath.h"
#include "graphics/gfxtype.h"

void C3dObject::Translate( const CVector3& v )
{
    _Local = _Local * d3dx::Translation( v.x, v.y, v.z );
}

void C3dObject::RotateXYZ( float ax, float ay, float az )
{
    // Only the upper-left 3 x 3 block turns; position and column 3 stay.
    const CMatrix R = d3dx::RotationX( ax ) * d3dx::RotationY( ay ) * d3dx::RotationZ( az );
    CMatrix Block;
    for ( int i = 0; i < 3; ++i )
        for ( int j = 0; j < 3; ++j )
            Block.m[i][j] = _Local.m[i][j];
    const CMatrix Turned = Block * R;
    for ( int i = 0; i < 3; ++i )
        for ( int j = 0; j < 3; ++j )
            _Local.m[i][j] = Turned.m[i][j];
}

// Multiplies the three axis rows and leaves row 3 alone, so the object grows about its own origin
// without moving.
void C3dObject::Scale( float s )
{
    for ( int i = 0; i < 3; ++i )
        for ( int j = 0; j < 4; ++j )
            _Local.m[i][j] *= s;
}

void C3dObject::SetTransform( float ax, float ay, float az, const CVector3& Position )
{
    // Without this reset the two calls below would add to the old placement; it also drops any
    // earlier scale.
    _Local.SetIdentity();
    RotateXYZ( ax, ay, az );
    Translate( Position );
}

// Turns a pixel point with y down into the centred position of the object's lower edge. In an 800
// x 600 area an object 40 high at (100, 50) gets (-300, 210); GetPosition reverses this with the
// height the object has when asked, so a changed height shifts its answer.
void C2dObject::SetPosition( const CPoint& p )
{
    const float h = float( GetSize().nHeight );
    _Local.SetIdentity();
    _Local.m[3][0] = float( p.x ) - float( _nWidth ) / 2.0f;
    _Local.m[3][1] = float( _nHeight ) / 2.0f - h - float( p.y );
    _Local.m[3][2] = -1.0f;
}

void C2dObject::MoveBy( const CPoint& d )
{
    _Local = _Local * d3dx::Translation( float( d.x ), float( d.y ), 0.0f );
}

SPosition C2dObject::GetPosition() const
{
    const float h = float( GetSize().nHeight );
    return { _World.m[3][0] + float( _nWidth ) / 2.0f, -( _World.m[3][1] - float( _nHeight ) / 2.0f + h ) };
}

SSize16 CSpriteBase::GetSize() const
{
    const CGfxType* pType = GetType();
    if ( !pType )
        return {};
    const CPoint Size = pType->GetImageSize();
    return { int16_t( Size.x ), int16_t( Size.y ) };
}

float CSpriteBase::HitTest( float x, float y, const CMatrix*, CVector3, CVector3*, bool )
{
    const CGfxType* pType = GetType();
    if ( !pType )
        return 0.0f;
    const SPosition q = GetPosition();
    const CPoint16 Position( int16_t( std::trunc( q.x ) ), int16_t( std::trunc( q.y ) ) );
    const CPoint16 Mouse( int16_t( std::trunc( x ) ), int16_t( std::trunc( y ) ) );
    if ( !pType->Contains( Mouse, Position ) )
        return 0.0f;
    // Cut after subtracting, not before: x 10.2 and q.x 3.9 give pixel 6, though Mouse and
    // Position lie 7 apart.
    const CPoint16 Local( int16_t( std::trunc( x - q.x ) ), int16_t( std::trunc( y - q.y ) ) );
    return pType->IsTransparentAt( Local, GetFrame() ) ? 0.0f : 1.0f;
}

void CMeshObject::Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pWorld, float fTime,
                          uint16_t nFrame, int nArgument )
{
    Update();
    if ( _pType )
        _pType->Render( pGraphics, pDevice, pWorld, fTime, nFrame, nArgument );
}

const TRenderBlocks* CMeshObject::GetRenderBlocks()
{
    return _pType ? _pType->GetRenderBlocks() : nullptr;
}

float CMeshObject::HitTest( float, float, const CMatrix* pView, CVector3 d, CVector3* pResult, bool bOrthographic )
{
    if ( !_pType || !pView )
        return -1.0f;
    CMatrix Inv;
    // World times view leads from object to view space; the inverse brings the ray into the
    // object's own space, where the type is tested.
    d3dx::Inverse( Inv, _World * *pView );
    CVector3 Start, Direction;
    if ( !bOrthographic )
    {
        // The eye is the origin of view space, so row 3 of the inverse is the eye as the object
        // sees it.
        Start = { Inv.m[3][0], Inv.m[3][1], Inv.m[3][2] };
        Direction = d3dx::TransformNormal( d, Inv );
    }
    else
    {
        // The picked point on the view plane, and the camera's own forward
        // axis: every orthographic camera looks along it, whichever way the
        // camera is turned (the top-down view looks straight down).
        const CVector4 p = Inv.Transform( d.x, d.y, d.z, 1.0f );
        Start = { p.x, p.y, p.z };
        Direction = d3dx::TransformNormal( CVector3( 0, 0, 1 ), Inv );
    }
    return _pType->Intersect( Start, Direction, pResult, bOrthographic );
}

void CMeshObject::SetHighlightColor( uint32_t nColor )
{
    _nHighlightColor = nColor;
    if ( const TRenderBlocks* pBlocks = GetRenderBlocks() )
        for ( CRenderBlock* pBlock : *pBlocks )
            pBlock->SetHighlightColor( nColor );
}

SBoundingBox& CMeshObject::GetBoundingBox( SBoundingBox& Result ) const
{
    return _pType ? _pType->GetBoundingBox( Result ) : ( Result = SBoundingBox() );
}

SBoundingSphere& CMeshObject::GetBoundingSphere( SBoundingSphere& Result ) const
{
    return _pType ? _pType->GetBoundingSphere( Result ) : ( Result = SBoundingSphere() );
}

bool CMeshObject::GetDrawnBox( CVector3& Min, CVector3& Max ) const
{
    return _pType && _pType->GetDrawnBox( Min, Max );
}

bool CMeshObject::IsInView( CDisplayWindow* pWindow )
{
    // An object without a type counts as in view; Render then only runs Update for it.
    return _pType ? _pType->IsInView( _World, pWindow ) : true;
}
