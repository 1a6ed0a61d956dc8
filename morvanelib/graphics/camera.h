#ifndef MORVANE_GRAPHICS_CAMERA_H
#define MORVANE_GRAPHICS_CAMERA_H

// The camera of a display window: view and projection matrices, a home
// position and look-at point from which zooming and looking around are
// computed, carried into the world by the camera's own world matrix.

#include "graphics/placement.h"

class CCamera : public C3dObject
{
public:
    // a and b: field of view and aspect (perspective) or view width and
    // height (orthographic).
    CCamera( bool bOrthographic, float a, float b, float fNear, float fFar );
    CCamera();

    // Reports a programming error, then moves position and look-at point
    // from their home values by v.
    void Translate( const CVector3& v ) override;

    virtual const CMatrix& GetViewMatrix();
    virtual const CMatrix& GetProjectionMatrix() const { return _Projection; }
    virtual void SetProjection( bool bOrthographic, float w, float h );
    // The projection as a matrix, for a picture that sees more than the
    // window (set back by the one who set it).
    void SetProjectionMatrix( const CMatrix& Projection ) { _Projection = Projection; }
    virtual void SetEye( const CVector3* p );
    virtual void SetLookAt( const CVector3* q );
    virtual void SetUp( const CVector3* u );
    virtual void SetAspect( float fAspect ) { _b = fAspect; }
    virtual void Zoom( float t );
    virtual void Look( const CVector3* v );

    const CVector3& GetEye() const { return _Position; }
    const CVector3& GetLookAt() const { return _LookAt; }
    const CVector3& GetUp() const { return _Up; }
    bool IsOrthographic() const { return _bOrthographic; }

    // Where the camera stands and looks and how it projects, taken and put
    // back whole: a frame may be drawn as the camera saw a moment ago.
    struct SPlacement
    {
        CVector3 Position, LookAt, Up, HomePosition, HomeLookAt;
        CMatrix Projection;
        bool bOrthographic = false;
    };
    SPlacement GetPlacement() const
    {
        return { _Position, _LookAt, _Up, _HomePosition, _HomeLookAt, _Projection, _bOrthographic };
    }
    void SetPlacement( const SPlacement& Placement );

private:
    CVector3 _Position;
    CVector3 _LookAt;
    CVector3 _Up;
    CVector3 _HomePosition;
    CVector3 _HomeLookAt;
    float _a, _b, _fNear, _fFar;
    bool _bOrthographic;
    CMatrix _Projection;
    CMatrix _View;
};

#endif
