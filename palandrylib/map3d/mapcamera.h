#ifndef PALANDRY_MAP3D_MAPCAMERA_H
#define PALANDRY_MAP3D_MAPCAMERA_H

// The camera of the map view. CMapCamera is the camera state that the game
// screen keeps and its control, run once a frame: arrow keys and screen
// edges scroll, the mouse wheel, Home and End zoom, the right mouse button
// rotates; a perspective view and an orthographic top-down view; placements
// for the turn playback. CCameraMove is a scripted move between two frames
// of the graphical map that tutorial pages play.

#include "foundation/persistent.h"
#include "foundation/point.h"
#include "foundation/string.h"
#include "platform/render/graphicstypes.h"

class CCamera;
class CDisplayWindow;
class CGraphicalMap;
class CGraphicalObject;
class CKeyboard;
class CMouse;
class CParser;

// Eye, up vector and look-at point of one moment of a camera move.
struct SCameraRecord
{
    CVector3 Eye;
    CVector3 Up;
    CVector3 LookAt;
};

class CCameraMove : public CPersistent
{
public:
    CCameraMove();
    ~CCameraMove() override;
    CCameraMove( const CCameraMove& ) = default;
    CCameraMove& operator=( const CCameraMove& ) = default;

    // start = { camera = { x y z } target = "frame" up = { x y z } }
    // stop = { ... } duration = seconds. Errors are recorded as "Malformed".
    void Read( CParser& Parser ) override;
    bool IsDone() const { return _bDone; }
    // The first call fixes the start and stop records and returns the start;
    // later calls interpolate by the time since the first call.
    SCameraRecord Update( const CGraphicalMap& Map, CCamera* pCamera, float fTime );

    const CVector3& GetStopUp() const { return _StopUp; }
    const CString& GetStartTarget() const { return _StartTarget; }
    const CString& GetStopTarget() const { return _StopTarget; }
    float GetDuration() const { return _fDuration; }
    bool HasStart() const { return _bHasStart; }

private:
    void ReadEnd( CParser& Parser, CVector3& Offset, CVector3& Up, CString& Target );

    CVector3 _StartOffset;
    CVector3 _StartUp;
    CString _StartTarget;
    CVector3 _StopOffset;
    CVector3 _StopUp;
    CString _StopTarget;
    bool _bDone;
    SCameraRecord _StartRecord;
    SCameraRecord _StopRecord;
    SCameraRecord _CurrentRecord;
    bool _bStarted;
    bool _bHasStart;
    float _fStartTime;
    bool _bDurationGiven;
    float _fDuration;
    float _fSpeed;
};

// The speeds of the camera control, from the settings' values (0 to 100).
struct SCameraSpeeds
{
    SCameraSpeeds( float fScroll, float fRotation, float fZoom );
    float fScroll;       // map units per second
    float fRotation;     // radians per second
    float fZoomRate;     // perspective zoom, per step
    float fOrthoStep;    // top-down zoom, units per step
};

class CMapCamera
{
public:
    static constexpr int EDGE_MARGIN = 10;
    // The stepped moves (zoom, the top-down view's moves) a second.
    static constexpr float STEPS_PER_SECOND = 50.0f;

    CMapCamera();

    // The display window whose camera is driven and the screen rectangle
    // whose edges scroll.
    void Attach( CDisplayWindow* pWindow, CPoint ScreenSize );
    // While the screen is built, once the graphical map exists: the look-at
    // bounds take the map's box, the eye its centre; the camera is set.
    void FitToMap( const CGraphicalMap& Map );

    // The camera control of one frame. fNow is the game screen's clock in
    // seconds; the cursor may be null.
    void Update( float fNow, const SCameraSpeeds& Speeds, CKeyboard* pKeyboard, CMouse* pMouse,
                 CGraphicalObject* pCursor );

    void SetPerspectiveView( const CGraphicalMap& Map );
    void SetTopDownView();
    bool IsTopDownView() const { return _bTopDown; }

    // Gives the camera the look-at point and the eye, kept on the map; the
    // stored state stays.
    void PlaceCamera( const CVector3& LookAt, const CVector3& Eye );

    // The points of the map's plane that the four corners of the view show
    // (top left, top right, bottom right, bottom left) for the eye, look-at
    // point and up vector given, through the display window's projection;
    // false when a corner looks above the horizon or there is no window.
    bool GetViewCorners( const CVector3& Eye, const CVector3& LookAt, const CVector3& Up, CVector3 Corners[4] ) const;
    // Once the map is known: moves the eye and the look-at point together,
    // and brings the eye nearer (or narrows the top-down view) where the
    // view is wider than the map, so that every corner of the view shows
    // the map. Along the map's depth the view may pass the map's edge by
    // what covers the screen's top and bottom (SetCoveredEdges), so that a
    // piece at that edge can be brought clear of it. False, with nothing
    // changed, when no view of that direction can (a corner above the
    // horizon).
    bool KeepViewOnMap( CVector3& Eye, CVector3& LookAt, const CVector3& Up );
    // How deep the interface covers the screen's top and bottom for good
    // (the nation panels, the bars), as parts of the screen's height, each
    // from 0 to under a half; and how far the farthest places of the
    // board's pieces stand in from the map's far (+z) and near edges, in
    // the map's units. The view passes an edge only by what of its band
    // the pieces there would still leave under it.
    void SetCoveredEdges( float fTop, float fBottom );
    void SetEdgeRoom( float fFar, float fNear );
    bool HasMapExtent() const { return _bHasMap; }

    void StartCameraMove( const CCameraMove& Move );
    bool IsCameraMovePlaying() const { return _bMovePlaying; }
    void UpdateCameraMove( float fTime, CCamera* pCamera, const CGraphicalMap& Map );

    const CVector3& GetEye() const { return _Eye; }
    const CVector3& GetLookAt() const { return _LookAt; }
    const CVector3& GetLookAtMin() const { return _LookAtMin; }
    const CVector3& GetLookAtMax() const { return _LookAtMax; }
    float GetOrthoWidth() const { return _fOrthoWidth; }
    float GetOrthoHeight() const { return _fOrthoHeight; }
    bool IsRotating() const { return _bRotating; }
    // Sets the stored view (eye and look-at) without touching the camera.
    void SetView( const CVector3& Eye, const CVector3& LookAt );
    // Gives the camera the stored view, kept on the map (after a view that
    // moved only the camera, such as a turn's playback).
    void GiveCamera();

private:
    // The points of the map's plane under the rows of the view at fTop and
    // fBottom (in its -1..1 units, up positive), at its left and right
    // edges, in the order of GetViewCorners.
    bool GetRowCorners( const CVector3& Eye, const CVector3& LookAt, const CVector3& Up, float fTop, float fBottom,
                        CVector3 Corners[4] ) const;
    void ApplyBoundsAndCamera();
    CVector3 CameraUp() const;

    CDisplayWindow* _pWindow;
    CVector3 _LookAt;
    CVector3 _Eye;
    CVector3 _LookAtMin;
    CVector3 _LookAtMax;
    // The map's extent: its box across x and z, and the height of its
    // plane.
    bool _bHasMap;
    CVector3 _MapMin;
    CVector3 _MapMax;
    int _nLeft, _nTop, _nRight, _nBottom;
    int _nMargin;
    float _fOrthoWidth;
    float _fOrthoHeight;
    bool _bTopDown;
    bool _bRotating;
    CPoint _SavedCursor;
    float _fLastUpdate;
    bool _bHasLastUpdate;
    float _fStepsDue = 0.0f; // steps of the stepped moves not yet made
    float _fCoveredTop = 0.0f, _fCoveredBottom = 0.0f;
    float _fFarRoom = 0.0f, _fNearRoom = 0.0f;
    CCameraMove _Move;
    bool _bMovePlaying;
};

#endif
