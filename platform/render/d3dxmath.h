#ifndef PLATFORM_RENDER_D3DXMATH_H
#define PLATFORM_RENDER_D3DXMATH_H

// The matrix, vector, plane and intersection helpers the graphics code uses,
// with the formulas of Direct3D's utility library: left-handed view and
// projection matrices, row vectors on the left.

#include "platform/render/graphicstypes.h"

struct CPlane
{
    float a = 0, b = 0, c = 0, d = 0;
};

namespace d3dx
{
float Dot( const CVector3& u, const CVector3& v );
CVector3 Cross( const CVector3& u, const CVector3& v );
float Length( const CVector3& v );
// A zero vector stays zero.
CVector3 Normalize( const CVector3& v );
// (x, y) normalised; (0, 0) stays (0, 0).
void Normalize2( float& x, float& y );

// (x, y, z, 1) x M divided by w; and (x, y, z, 0) x M.
CVector3 TransformCoord( const CVector3& v, const CMatrix& m );
CVector3 TransformNormal( const CVector3& v, const CMatrix& m );

CMatrix Translation( float x, float y, float z );
CMatrix Scaling( float x, float y, float z );
CMatrix RotationX( float fAngle );
CMatrix RotationY( float fAngle );
CMatrix RotationZ( float fAngle );
// Roll about z, then pitch about x, then yaw about y.
CMatrix RotationYawPitchRoll( float fYaw, float fPitch, float fRoll );

CMatrix LookAtLH( const CVector3& Eye, const CVector3& At, const CVector3& Up );
CMatrix PerspectiveFovLH( float fFovY, float fAspect, float fNear, float fFar );
CMatrix OrthoLH( float fWidth, float fHeight, float fNear, float fFar );
CMatrix OrthoRH( float fWidth, float fHeight, float fNear, float fFar );
CMatrix OrthoOffCenterLH( float fLeft, float fRight, float fBottom, float fTop, float fNear, float fFar );

// False (and the identity in Result) for a singular matrix.
bool Inverse( CMatrix& Result, const CMatrix& m );
CMatrix Transpose( const CMatrix& m );

CPlane PlaneFromPoints( const CVector3& p0, const CVector3& p1, const CVector3& p2 );
CPlane PlaneNormalize( const CPlane& p );
float PlaneDotCoord( const CPlane& p, const CVector3& v );

// Ray against triangle (Moller-Trumbore, both faces): the distance along
// the direction in units of its length and the barycentric u, v.
bool IntersectTri( const CVector3& p0, const CVector3& p1, const CVector3& p2, const CVector3& RayPos,
                   const CVector3& RayDir, float* pU, float* pV, float* pDist );
bool BoxBoundProbe( const CVector3& Min, const CVector3& Max, const CVector3& RayPos, const CVector3& RayDir );
bool SphereBoundProbe( const CVector3& Centre, float fRadius, const CVector3& RayPos, const CVector3& RayDir );
void ComputeBoundingBox( const CVector3* pPoints, int nCount, CVector3& Min, CVector3& Max );
// Centre is the mean of the points, radius the greatest distance from it.
void ComputeBoundingSphere( const CVector3* pPoints, int nCount, CVector3& Centre, float& fRadius );
} // namespace d3dx

#endif
