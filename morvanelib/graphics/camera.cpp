/*
 * Holds a camera's eye, look-at point and up vector and derives its matrices from them. SetEye and
 * SetLookAt set the home value along with the current one, while Zoom and Look start again from
 * the home values, so repeated calls do not add up. The view is worked out anew at each request,
 * but the projection changes only when it is set.
 */
#include "graphics/camera.h"

#include "foundation/exception.h"
#include "platform/render/d3dxmath.h"

// The right-handed orthographic matrix; near above far maps depths from far
// to near onto 0 to 1.
static CMatrix OrthographicRH( float w, float h, float fNear, float fFar )
{
    return d3dx::OrthoRH( w, h, fNear, fFar );
}

CCamera::CCamera( bool bOrthographic, float a, float b, float fNear, float fFar )
    : _Position( 5, 0, 5 ), _LookAt( 0, 0, 0 ), _Up( 0, 1, 0 ), _HomePosition( 5, 0, 5 ), _HomeLookAt( 0, 0, 0 ),
      _a( a ), _b( b ), _fNear( fNear ), _fFar( fFar ), _bOrthographic( bOrthographic )
{
    _Projection = bOrthographic ? OrthographicRH( a, b, fNear, fFar ) : d3dx::PerspectiveFovLH( a, b, fNear, fFar );
}

CCamera::CCamera()
    : _Position( 5, 0, 5 ), _LookAt( 0, 0, 0 ), _Up( 0, 1, 0 ), _HomePosition( 5, 0, 5 ), _HomeLookAt( 0, 0, 0 ),
      _a( 0 ), _b( 0 ), _fNear( 0 ), _fFar( 0 ), _bOrthographic( false )
{
}

void CCamera::Translate( const CVector3& v )
{
    OnAssertionFailed( "NULL", "camera", __LINE__ );
    _Position = _HomePosition + v;
    _LookAt = _HomeLookAt + v;
}

const CMatrix& CCamera::GetViewMatrix()
{
    const CMatrix& W = GetWorldMatrix();
    // The fourth component of 1 lets the world matrix's translation act on the points. The up
    // vector is used as it is, without the world matrix.
    const CVector4 e = W.Transform( _Position.x, _Position.y, _Position.z, 1.0f );
    const CVector4 t = W.Transform( _LookAt.x, _LookAt.y, _LookAt.z, 1.0f );
    _View = d3dx::LookAtLH( CVector3( e.x, e.y, e.z ), CVector3( t.x, t.y, t.z ), _Up );
    return _View;
}

// _a, _b, _fNear and _fFar are not part of a placement, so a later switch to perspective uses this
// camera's own values.
void CCamera::SetPlacement( const SPlacement& Placement )
{
    _Position = Placement.Position;
    _LookAt = Placement.LookAt;
    _Up = Placement.Up;
    _HomePosition = Placement.HomePosition;
    _HomeLookAt = Placement.HomeLookAt;
    _Projection = Placement.Projection;
    _bOrthographic = Placement.bOrthographic;
}

void CCamera::SetProjection( bool bOrthographic, float w, float h )
{
    _bOrthographic = bOrthographic;
    // w and h count only for the orthographic case. Perspective is rebuilt from the stored values,
    // which is also when an aspect given to SetAspect takes effect.
    _Projection = bOrthographic ? OrthographicRH( w, h, 40.0f, -40.0f ) : d3dx::PerspectiveFovLH( _a, _b, _fNear, _fFar );
}

void CCamera::SetEye( const CVector3* p )
{
    _HomePosition = _Position = *p;
}

void CCamera::SetLookAt( const CVector3* q )
{
    _HomeLookAt = _LookAt = *q;
}

void CCamera::SetUp( const CVector3* u )
{
    _Up = *u;
}

void CCamera::Zoom( float t )
{
    // t scales the home distance: with home (5, 0, 5) looking at the origin, 0.5 puts the eye at
    // (2.5, 0, 2.5) and 1 puts it back home.
    _Position = _HomeLookAt - ( _HomeLookAt - _HomePosition ) * t;
}

void CCamera::Look( const CVector3* v )
{
    // v->y is the yaw and v->z the pitch; v->x is not used. The turned home direction is added to
    // the current eye, so Look has to follow Zoom to take in the zoomed position.
    const CMatrix R = d3dx::RotationYawPitchRoll( v->y, v->z, 0.0f );
    _LookAt = _Position + d3dx::TransformNormal( _HomeLookAt - _HomePosition, R );
}
