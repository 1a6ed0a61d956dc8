/*
 * Aims an orthographic shadow camera along a light's direction, and reads the name token of named
 * definition objects.
 */
#include "graphics/light.h"

#include <cmath>

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "platform/render/d3dxmath.h"

CLight::CLight()
{
    _Light.Type = render::LIGHT_SPOT;
    _ShadowView = d3dx::LookAtLH( CVector3( 0, 0, 0 ), CVector3( 0, -1, 0 ), CVector3( 1, 0, 0 ) );
    _ShadowProjection = d3dx::OrthoOffCenterLH( -10, 10, -10, 10, 1, 50 );
}

void CLight::UpdateShadowMatrices( void* )
{
    const CVector3 d = _Light.Direction;
    float px = d.x, py = d.y, qx = d.z, qy = d.y;
    // A pair of zeros has no direction; it keeps a square map (cos 0).
    d3dx::Normalize2( px, py );
    d3dx::Normalize2( qx, qy );
    // The normalised components serve as angles in radians: direction (0, -1, 0) gives a 22 x 22
    // map, while (1, -1, 0) has px 0.71 and so a height of about 16.7.
    _ShadowProjection = d3dx::OrthoLH( 22.0f * std::cos( qx ), 22.0f * std::cos( px ), 5.0f, 50.0f );
    // For a unit direction this puts the world origin at depth 15, between the planes at 5 and 50.
    const CVector3 Eye = d * -15.0f;
    const CVector3 At = Eye + d;
    _ShadowView = d3dx::LookAtLH( Eye, At, CVector3( 1, 0, 0 ) );
}

void CNamedType::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_name )
        Parser.ReadString( _Name, false );
    else
        CPersistent::ReadToken( Parser, nKey );
}
