/*
 * Moves the eye and look-at point of a map view, by the player's input or by a scripted move read
 * from a parsed block. Input changes the stored eye and look-at point; these are held within
 * bounds, corrected so that the view stays over the map, and handed to the window's camera. That
 * correction needs both an attached window and a map box with some extent, and until then it
 * leaves points as they are. A scripted move works out both its ends at its first update and then
 * blends between them by the clock, and its points also become the stored ones, so the player goes
 * on from where it left off.
 */
#include "map3d/mapcamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "graphics/camera.h"
#include "graphics/graphicalobject.h"
#include "graphics/scene.h"
#include "map3d/graphicalmap.h"
#include "platform/render/d3dxmath.h"
#include "system/inputdevice.h"

namespace
{
// Vectors are multiplied from the left, so the fourth row holds the translation. The identity
// matrix, which the map gives for an unknown frame name, yields the origin.
CVector3 Translation( const CMatrix& Matrix )
{
    return CVector3( Matrix.m[3][0], Matrix.m[3][1], Matrix.m[3][2] );
}

float Length( const CVector3& v )
{
    return std::sqrt( v.x * v.x + v.y * v.y + v.z * v.z );
}

// The horizontal direction of v, of length 1. A vector without horizontal
// length (the eye straight above the look-at point) gives the map's "up",
// +z, so that scrolling never moves by a direction that is not a number.
CVector3 GroundDirection( const CVector3& v )
{
    const float fLength = std::sqrt( v.x * v.x + v.z * v.z );
    // Written as a negated comparison so that a length that is not a number also takes the
    // fallback.
    if ( !( fLength > 1e-6f ) )
        return CVector3( 0.0f, 0.0f, 1.0f );
    return CVector3( v.x / fLength, 0.0f, v.z / fLength );
}

// Blends each component in a straight line: o = 0 gives From and o = 1 gives To. The up vector is
// blended the same way and is not brought back to length 1.
SCameraRecord Interpolate( const SCameraRecord& From, const SCameraRecord& To, float o )
{
    auto Mix = [o]( const CVector3& a, const CVector3& b ) { return a + ( b - a ) * o; };
    return { Mix( From.Eye, To.Eye ), Mix( From.Up, To.Up ), Mix( From.LookAt, To.LookAt ) };
}

void CheckLookAt( const CVector3& LookAt )
{
    // The text names the look-at member of the game screen.
    const float _LookAt_x = LookAt.x;
    // The negated form also fails for a coordinate that is not a number, which a plain test for
    // "out of range" would let through.
    if ( !( _LookAt_x < 1000 && _LookAt_x > -1000 ) )
        OnAssertionFailed( "_LookAt.x < 1000 && _LookAt.x > -1000", __FILE__, __LINE__ );
}
} // namespace

// ---------------------------------------------------------------------------
// CCameraMove

CCameraMove::CCameraMove()
    : _StartUp( 0, 1, 0 ), _StopUp( 0, 1, 0 ), _bDone( true ), _bStarted( false ), _bHasStart( false ),
      _fStartTime( 0.0f ), _bDurationGiven( true ), _fDuration( 0.0f ), _fSpeed( 0.0f )
{
}

CCameraMove::~CCameraMove() = default;

// Reads one end of a move. An entry that the block leaves out keeps the value the caller passed
// in, which is how the default up vectors set by Read survive.
void CCameraMove::ReadEnd( CParser& Parser, CVector3& Offset, CVector3& Up, CString& Target )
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
        if ( !Parser.HasEntry() )
            continue;
        switch ( Parser.GetKey() )
        {
        case KW_camera:
            Parser.ReadFloat3( Offset.x, Offset.y, Offset.z );
            break;
        case KW_target:
            Parser.ReadString( Target );
            break;
        case KW_up:
            Parser.ReadFloat3( Up.x, Up.y, Up.z );
            break;
        default:
            // An unknown key is reported and its value skipped, so that the loop can go on with
            // the next entry.
            Parser.Malformed();
            Parser.SkipValue();
            break;
        }
    }
    Parser.NextToken();
    Parser.LeaveBlock();
}

// Marks the move as unplayed before reading, so a move whose block cannot be entered still counts
// as pending. With the constructor's duration of 0, such a move starts at its first Update and is
// done at its second.
void CCameraMove::Read( CParser& Parser )
{
    _StartUp = CVector3( 0, 1, 0 );
    _StopUp = CVector3( 0, 1, 0 );
    _bHasStart = false;
    _bDone = false;
    _bStarted = false;

    Parser.TakeValueBlock();
    if ( !Parser.EnterBlock() )
    {
        Parser.SkipBlock();
        return;
    }

    // start (optional), stop, then duration or speed.
    int nStep = 0;
    // nStep is the place in the fixed order: 0 expects start or stop, 1 stop, 2 duration or speed,
    // 3 nothing more. "stop, duration" runs 0, 2, 3. A wrong key in the place of stop uses up that
    // place, so a block that begins with duration has both that entry and the stop after it
    // reported.
    while ( !Parser.AtBlockEnd() )
    {
        Parser.Advance();
        if ( !Parser.HasEntry() )
            continue;
        const int nKey = Parser.GetKey();
        if ( nStep == 0 && nKey == KW_start )
        {
            _bHasStart = true;
            ReadEnd( Parser, _StartOffset, _StartUp, _StartTarget );
            nStep = 1;
        }
        else if ( nStep <= 1 )
        {
            if ( nKey == KW_stop )
                ReadEnd( Parser, _StopOffset, _StopUp, _StopTarget );
            else
            {
                Parser.Malformed();
                Parser.SkipValue();
            }
            nStep = 2;
        }
        else if ( nStep == 2 && nKey == KW_duration )
        {
            _bDurationGiven = true;
            float fDuration = 0.0f;
            if ( Parser.ReadFloat( fDuration ) )
            {
                // A negative duration is reported and the earlier value stays. The step still
                // counts as taken, so the check after the loop does not report it again.
                if ( fDuration < 0.0f )
                    Parser.Malformed();
                else
                    _fDuration = fDuration;
            }
            nStep = 3;
        }
        else if ( nStep == 2 && nKey == KW_speed )
        {
            _bDurationGiven = false;
            float fSpeed = 0.0f;
            if ( Parser.ReadFloat( fSpeed ) )
            {
                if ( fSpeed <= 0.0f )
                    Parser.Malformed();
                else
                    _fSpeed = fSpeed;
            }
            MORVANE_ASSERT( 0 && "speed not yet inplemented, go bug a programmer" );
            nStep = 3;
        }
        else
        {
            Parser.Malformed();
            Parser.SkipValue();
        }
    }
    if ( nStep < 3 )
        Parser.Malformed();
    Parser.NextToken();
    Parser.LeaveBlock();

    // Straight up is no up vector for a camera that looks down.
    if ( _StopUp.x == 0.0f && _StopUp.z == 0.0f )
        _StopUp.z = 0.01f;
}

// The first call only fixes the start time and the two end records and returns the start; blending
// begins with the second call. The target frames are looked up just that once.
SCameraRecord CCameraMove::Update( const CGraphicalMap& Map, CCamera* pCamera, float fTime )
{
    if ( !_bStarted )
    {
        _fStartTime = fTime;
        const CVector3 T1 = Translation( Map.GetFrameMatrix( _StartTarget ) );
        _StartRecord = { T1 + _StartOffset, _StartUp, T1 };
        const CVector3 T2 = Translation( Map.GetFrameMatrix( _StopTarget ) );
        _StopRecord = { T2 + _StopOffset, _StopUp, T2 };
        // Without a start entry the move sets out from where the camera stands now. With no camera
        // to ask, the record built from the start members serves instead.
        if ( _bHasStart || !pCamera )
            _CurrentRecord = _StartRecord;
        else
        {
            _StartRecord = { pCamera->GetEye(), pCamera->GetUp(), pCamera->GetLookAt() };
            _CurrentRecord = _StartRecord;
        }
        _bStarted = true;
        return _CurrentRecord;
    }

    const float e = fTime - _fStartTime;
    if ( e >= _fDuration )
        _bDone = true;
    // A move of no length is at its end at once.
    const float u = _fDuration > 0.0f ? e / _fDuration : 1.0f;
    // Eases in and out: o is 0 at u = 0, 0.1 at 0.2, 0.5 at 0.5, 0.9 at 0.8 and 1 at 1. The sine
    // pieces have no speed at u = 0 and u = 1, and the three pieces meet in value at 0.1 and 0.9.
    const float fPi = std::numbers::pi_v<float>;
    float o;
    if ( u <= 0.2f )
        o = 0.1f - 0.1f * std::sin( ( 0.2f - u ) * fPi * 2.5f );
    else if ( u < 0.8f )
        o = ( u - 0.2f ) * 1.3333333f + 0.1f;
    else
        o = 0.9f + 0.1f * std::sin( ( u - 0.8f ) * fPi * 2.5f );
    _CurrentRecord = Interpolate( _StartRecord, _StopRecord, o );
    return _CurrentRecord;
}

// ---------------------------------------------------------------------------
// CMapCamera

SCameraSpeeds::SCameraSpeeds( float fScrollSetting, float fRotationSetting, float fZoomSetting )
    : fScroll( fScrollSetting * 0.09f + 1.0f ), fRotation( fRotationSetting * 0.029f + 0.1f ),
      fZoomRate( fZoomSetting * 0.0019f + 0.01f ), fOrthoStep( fZoomSetting * 0.04f )
{
}

// The look-at bounds of 400 either way hold until FitToMap replaces those of x and z; those of y
// stay.
CMapCamera::CMapCamera()
    : _pWindow( nullptr ), _LookAt( 0.0f, 0.0f, 2.0f ), _Eye( -3.0f, 3.0f, -2.9f ),
      _LookAtMin( -400.0f, -400.0f, -400.0f ), _LookAtMax( 400.0f, 400.0f, 400.0f ), _bHasMap( false ), _nLeft( 0 ), _nTop( 0 ),
      _nRight( 0 ), _nBottom( 0 ), _nMargin( EDGE_MARGIN ), _fOrthoWidth( 8.0f ), _fOrthoHeight( 6.0f ),
      _bTopDown( false ), _bRotating( false ), _fLastUpdate( 0.0f ), _bHasLastUpdate( false ),
      _bMovePlaying( false )
{
}

// The screen rectangle stored here drives the scrolling at the screen's edges and the shape of the
// top-down view: a width of 8 on a 1600 by 900 screen gives a height of 4.5. An empty screen size
// leaves the height alone, which avoids a division by zero.
void CMapCamera::Attach( CDisplayWindow* pWindow, CPoint ScreenSize )
{
    _pWindow = pWindow;
    _nLeft = 0;
    _nTop = 0;
    _nRight = ScreenSize.x;
    _nBottom = ScreenSize.y;
    // The top-down view keeps the screen's shape.
    if ( ScreenSize.x > 0 && ScreenSize.y > 0 )
        _fOrthoHeight = _fOrthoWidth * float( ScreenSize.y ) / float( ScreenSize.x );
    // A window of another shape sees another part of the map.
    if ( _bHasMap )
        GiveCamera();
}

// Takes the bounds from the map's box and puts the eye over its middle, keeping the eye's height.
// The look-at point is not clamped here; GiveCamera only slides it together with the eye.
void CMapCamera::FitToMap( const CGraphicalMap& Map )
{
    const CVector4 Min = Map.GetMinCorner();
    const CVector4 Max = Map.GetMaxCorner();
    _LookAtMin.x = Min.x;
    _LookAtMin.z = Min.z;
    _LookAtMax.x = Max.x;
    _LookAtMax.z = Max.z;
    _Eye.x = ( Min.x + Max.x ) / 2.0f;
    _Eye.z = ( Min.z + Max.z ) / 2.0f;
    // The map's sheet lies flat: its plane is the top of its box.
    _MapMin = CVector3( Min.x, Max.y, Min.z );
    _MapMax = CVector3( Max.x, Max.y, Max.z );
    // A box without width or depth counts as no map, which switches KeepViewOnMap off. This must
    // be set before GiveCamera, which depends on it.
    _bHasMap = Min.x < Max.x && Min.z < Max.z;
    GiveCamera();
}

// Changes only the stored points; the window's camera gets them at the next GiveCamera. If the
// view cannot be measured, they stay exactly as given.
void CMapCamera::SetView( const CVector3& Eye, const CVector3& LookAt )
{
    _Eye = Eye;
    _LookAt = LookAt;
    KeepViewOnMap( _Eye, _LookAt, CameraUp() );
}

// The up vector lives in the window's camera, not here, so a change of view must set it there
// before the view is measured.
CVector3 CMapCamera::CameraUp() const
{
    return _pWindow ? _pWindow->GetCamera()->GetUp() : CVector3( 0.0f, 1.0f, 0.0f );
}

// Corrects the stored points themselves, not copies, so that the next input starts from what the
// camera really shows.
void CMapCamera::GiveCamera()
{
    if ( !_pWindow )
        return;
    KeepViewOnMap( _Eye, _LookAt, CameraUp() );
    _pWindow->GetCamera()->SetLookAt( &_LookAt );
    _pWindow->GetCamera()->SetEye( &_Eye );
}

bool CMapCamera::GetViewCorners( const CVector3& Eye, const CVector3& LookAt, const CVector3& Up, CVector3 Corners[4] ) const
{
    return GetRowCorners( Eye, LookAt, Up, 1.0f, -1.0f, Corners );
}

// The values are parts of the screen's height. The limit of 0.45 keeps a strip between the two
// rows: with both at the limit they lie at 0.1 and -0.1 on the scale from 1 (top) to -1 (bottom).
void CMapCamera::SetCoveredEdges( float fTop, float fBottom )
{
    const auto Part = []( float f ) { return std::isfinite( f ) ? std::clamp( f, 0.0f, 0.45f ) : 0.0f; };
    _fCoveredTop = Part( fTop );
    _fCoveredBottom = Part( fBottom );
}

// These are distances along the map's depth, in map units. The finite test comes first because
// std::max would let a value that is not a number through.
void CMapCamera::SetEdgeRoom( float fFar, float fNear )
{
    _fFarRoom = std::isfinite( fFar ) ? std::max( fFar, 0.0f ) : 0.0f;
    _fNearRoom = std::isfinite( fNear ) ? std::max( fNear, 0.0f ) : 0.0f;
}

// Finds where the ends of two screen rows meet the map's plane, by sending screen points back
// through the inverted view and projection. False means no window, a matrix without inverse or a
// ray that misses the plane; Corners may then be partly written and must not be used.
bool CMapCamera::GetRowCorners( const CVector3& Eye, const CVector3& LookAt, const CVector3& Up, float fTop, float fBottom,
                                CVector3 Corners[4] ) const
{
    if ( !_pWindow )
        return false;
    CMatrix ScreenToWorld;
    if ( !d3dx::Inverse( ScreenToWorld, d3dx::LookAtLH( Eye, LookAt, Up ) * _pWindow->GetCamera()->GetProjectionMatrix() ) )
        return false;
    const bool bOrthographic = _pWindow->IsOrthographic();
    const float fPlane = _bHasMap ? _MapMax.y : 0.0f;
    // Upper left, upper right, lower right, lower left, in projected coordinates that run from -1
    // to 1.
    const float Sides[4][2] = { { -1.0f, fTop }, { 1.0f, fTop }, { 1.0f, fBottom }, { -1.0f, fBottom } };
    for ( int i = 0; i < 4; ++i )
    {
        // Two points of the corner's ray: on the near and on the far plane.
        const CVector3 Near = d3dx::TransformCoord( CVector3( Sides[i][0], Sides[i][1], 0.0f ), ScreenToWorld );
        const CVector3 Far = d3dx::TransformCoord( CVector3( Sides[i][0], Sides[i][1], 1.0f ), ScreenToWorld );
        const CVector3 Direction = Far - Near;
        // A perspective ray must go down to meet the map; a parallel one
        // meets the plane either way unless it runs along it.
        if ( bOrthographic ? std::fabs( Direction.y ) < 1e-6f : !( Direction.y < -1e-6f ) )
            return false;
        // Direction spans the whole way from near to far plane, so the factor is a share of it:
        // from height 3 with a drop of 6, the plane at 0 is met at 0.5.
        Corners[i] = Near + Direction * ( ( fPlane - Near.y ) / Direction.y );
    }
    return true;
}

// Works on copies and writes Eye and LookAt only on success, so after false they are unchanged.
// True also covers the case where there is no map or window to measure against.
bool CMapCamera::KeepViewOnMap( CVector3& Eye, CVector3& LookAt, const CVector3& Up )
{
    if ( !_bHasMap || !_pWindow )
        return true;
    CVector3 E = Eye, L = LookAt;
    CVector3 Corners[4];
    float x0 = 0.0f, x1 = 0.0f, z0 = 0.0f, z1 = 0.0f;
    // Refreshes the box around the view's four corners on the map. It reads E and L by reference,
    // so it must run again after each change to them or to the projection.
    auto Measure = [&]() {
        if ( !GetViewCorners( E, L, Up, Corners ) )
            return false;
        x0 = x1 = Corners[0].x;
        z0 = z1 = Corners[0].z;
        for ( const CVector3& c : Corners )
        {
            x0 = std::min( x0, c.x );
            x1 = std::max( x1, c.x );
            z0 = std::min( z0, c.z );
            z1 = std::max( z1, c.z );
        }
        return true;
    };
    if ( !Measure() )
        return false;
    // Wider or deeper than the map: bring the eye nearer the look-at point
    // (which shrinks the view about it), or narrow the top-down view. The
    // look-at point may stand off the map's plane, so measure again.
    const float fWidth = _MapMax.x - _MapMin.x;
    const float fDepth = _MapMax.z - _MapMin.z;
    // The tighter of the two ratios decides: a view 50 wide and 20 deep over a map 40 by 30 gives
    // min(0.8, 1.5) * 0.999, about 0.8. The 0.999 brings the view just inside the limit, and the
    // count of 8 ends the loop if it does not settle.
    for ( int nTry = 0; nTry < 8 && ( x1 - x0 > fWidth || z1 - z0 > fDepth ); ++nTry )
    {
        const float f = std::min( fWidth / ( x1 - x0 ), fDepth / ( z1 - z0 ) ) * 0.999f;
        if ( _pWindow->IsOrthographic() )
        {
            const CMatrix& Projection = _pWindow->GetCamera()->GetProjectionMatrix();
            // An orthographic matrix holds 2 / width in m[0][0] and 2 / height in m[1][1], so the
            // size in use is read back from it: 0.1 means 20 units.
            _fOrthoWidth = 2.0f / std::fabs( Projection.m[0][0] ) * f;
            _fOrthoHeight = 2.0f / std::fabs( Projection.m[1][1] ) * f;
            _pWindow->SetProjection( true, _fOrthoWidth, _fOrthoHeight );
        }
        else
            E = L + ( E - L ) * f;
        if ( !Measure() )
            return false;
    }
    // Then slide the view back over the map: across, the whole view; along
    // the depth, the rows between what covers the screen's top and bottom,
    // less the room the board leaves at that edge, so that a piece at the
    // map's edge can come out from under the panels there (turned, the view
    // keeps more of itself over the map).
    const float fSeen = z1 - z0;
    const float fTop = fSeen > 0.0f ? std::max( 0.0f, _fCoveredTop - _fFarRoom / fSeen ) : 0.0f;
    const float fBottom = fSeen > 0.0f ? std::max( 0.0f, _fCoveredBottom - _fNearRoom / fSeen ) : 0.0f;
    if ( fTop > 0.0f || fBottom > 0.0f )
    {
        CVector3 Inner[4];
        // Only the depth is replaced; x0 and x1 still describe the whole view. If the rows cannot
        // be found, the depth of the whole view stands.
        if ( GetRowCorners( E, L, Up, 1.0f - 2.0f * fTop, -1.0f + 2.0f * fBottom, Inner ) )
        {
            z0 = z1 = Inner[0].z;
            for ( const CVector3& c : Inner )
            {
                z0 = std::min( z0, c.z );
                z1 = std::max( z1, c.z );
            }
        }
    }
    // On a map from 0 to 100, a view starting at -5 slides by +5 and one ending at 103 by -3. If
    // both sides stick out, the lower side wins. Moving eye and look-at point alike keeps angle
    // and distance, so the corners shift by just this much.
    const CVector3 Slide( x0 < _MapMin.x ? _MapMin.x - x0 : ( x1 > _MapMax.x ? _MapMax.x - x1 : 0.0f ), 0.0f,
                          z0 < _MapMin.z ? _MapMin.z - z0 : ( z1 > _MapMax.z ? _MapMax.z - z1 : 0.0f ) );
    Eye = E + Slide;
    LookAt = L + Slide;
    return true;
}

void CMapCamera::ApplyBoundsAndCamera()
{
    const CVector3 P( std::clamp( _LookAt.x, _LookAtMin.x, _LookAtMax.x ),
                      std::clamp( _LookAt.y, _LookAtMin.y, _LookAtMax.y ),
                      std::clamp( _LookAt.z, _LookAtMin.z, _LookAtMax.z ) );
    // The eye takes the same shift as the clamped point: a look-at x of 405 with a bound of 400
    // moves both by -5. It must come before _LookAt is overwritten, as it needs the old value.
    _Eye = _Eye - ( _LookAt - P );
    _LookAt = P;
    CheckLookAt( _LookAt );
    GiveCamera();
}

// Turning with the right button takes the whole update and returns early. Otherwise scrolling
// comes first and then zooming, both on the stored points, and the bounds are applied once at the
// end if something changed.
void CMapCamera::Update( float fNow, const SCameraSpeeds& Speeds, CKeyboard* pKeyboard, CMouse* pMouse,
                         CGraphicalObject* pCursor )
{
    // The first update has no previous one: it moves by nothing.
    const float dt = _bHasLastUpdate ? std::max( fNow - _fLastUpdate, 0.0f ) : 0.0f;
    _fLastUpdate = fNow;
    _bHasLastUpdate = true;
    // The look-at point moves only by the player's input: no drift of its
    // own from one update to the next.

    const bool bOrthographic = _pWindow && _pWindow->IsOrthographic();
    if ( pMouse && pMouse->IsRightButtonDown() && !bOrthographic )
    {
        // Only the first update of a turn saves the mouse position, so that the release can put
        // the cursor back where the turn began.
        if ( !_bRotating )
        {
            if ( pCursor )
                pCursor->Hide();
            _SavedCursor = pMouse->GetPosition();
            _bRotating = true;
        }
        // The mouse movement gives only the direction, and only beyond 15; the angle comes from
        // the elapsed time. Movements of 16 and 200 therefore turn equally far.
        const CPoint m = pMouse->GetMovement();
        float dTheta = 0.0f, dPhi = 0.0f;
        if ( m.y < -15 )
            dTheta = dt * Speeds.fRotation;
        else if ( m.y > 15 )
            dTheta = -dt * Speeds.fRotation;
        if ( m.x < -15 )
            dPhi = dt * Speeds.fRotation;
        else if ( m.x > 15 )
            dPhi = -dt * Speeds.fRotation;

        // The eye is taken as a point on a sphere about the look-at point: fTheta is the angle
        // from straight up, fPhi the angle about the vertical, and the radius r is kept. With r =
        // 0 there is no direction to turn.
        const CVector3 v = _Eye - _LookAt;
        const float r = Length( v );
        if ( r > 0.0f )
        {
            float fTheta = std::acos( std::clamp( v.y / r, -1.0f, 1.0f ) );
            const float fHorizontal = std::sqrt( v.x * v.x + v.z * v.z );
            // The arc cosine covers only half a turn, so the sign of v.z tells the two halves
            // apart: a horizontal offset of (0, 1) gives a quarter turn and (0, -1) a quarter turn
            // the other way.
            const float s = v.z >= 0.01f ? 1.0f : ( v.z <= -0.01f ? -1.0f : 0.0f );
            float fPhi = fHorizontal > 0.0f ? s * std::acos( std::clamp( v.x / fHorizontal, -1.0f, 1.0f ) ) : 0.0f;
            if ( ( dTheta > 0.0f && fTheta < 1.4f ) || ( dTheta <= 0.0f && fTheta > 0.1f ) )
                fTheta += dTheta;
            // A larger angle means a lower eye. The limit 0.1 keeps it off the vertical, where the
            // view would run along a +y up vector, and 1.4 keeps it above the level of the look-at
            // point. The clamp also catches a single turn that jumps past a limit.
            fTheta = std::clamp( fTheta, 0.1f, 1.4f );
            fPhi += dPhi;
            CVector3 Eye = _LookAt + CVector3( r * std::sin( fTheta ) * std::cos( fPhi ), r * std::cos( fTheta ),
                                               r * std::sin( fTheta ) * std::sin( fPhi ) );
            // The turn stops where the view would reach above the horizon.
            CVector3 LookAt = _LookAt;
            if ( KeepViewOnMap( Eye, LookAt, CameraUp() ) )
            {
                _Eye = Eye;
                _LookAt = LookAt;
            }
        }
        GiveCamera();
        return;
    }
    // The first update after the turn ends only restores the cursor; scrolling and zooming wait
    // for the next one.
    if ( _bRotating )
    {
        if ( pCursor )
        {
            pCursor->Show();
            pCursor->SetPosition( _SavedCursor );
        }
        if ( pMouse )
            pMouse->SetPosition( _SavedCursor );
        _bRotating = false;
        return;
    }

    auto Key = [pKeyboard]( int nKey ) { return pKeyboard && pKeyboard->IsKeyDown( nKey ); };
    // The moves made in steps (a zoom while its key is held, the top-down
    // view's whole units) come STEPS_PER_SECOND times a second by the
    // clock, whatever the frame rate; a turn of the wheel is one step.
    _fStepsDue = std::min( _fStepsDue + dt * STEPS_PER_SECOND, 4.0f * STEPS_PER_SECOND );
    // The small addition makes up for rounding, so that 0.9995 counts as a full step. The rest is
    // carried over: 2.4 steps due give 2 now and leave 0.4.
    const int nSteps = int( _fStepsDue + 1e-3f );
    _fStepsDue -= float( nSteps );
    // Without a mouse the middle of the screen stands in, so that no edge scrolls.
    const CPoint Mouse = pMouse ? pMouse->GetPosition() : CPoint( ( _nLeft + _nRight ) / 2, ( _nTop + _nBottom ) / 2 );
    const int nWheel = pMouse ? pMouse->GetWheelDelta() : 0;
    bool bMoved = false;
    const float fStep = Speeds.fScroll * dt;

    // Back and forward.
    for ( int nDirection : { -1, 1 } )
    {
        // Screen y grows downwards, so the bottom edge means back. Each direction has its own
        // pass, and opposite keys held together cancel out in the perspective view.
        const bool bAct = nDirection < 0 ? ( Key( KEY_DOWN ) || Mouse.y > _nBottom - _nMargin )
                                         : ( Key( KEY_UP ) || Mouse.y < _nTop + _nMargin );
        if ( !bAct )
            continue;
        if ( !_bTopDown )
        {
            const CVector3 d = GroundDirection( _LookAt - _Eye ) * ( fStep * float( nDirection ) );
            _Eye += d;
            _LookAt += d;
            bMoved = true;
        }
        else
            for ( int i = 0; i < nSteps && ( nDirection < 0 ? _LookAtMin.z < _Eye.z - 1.0f : _LookAtMax.z > _Eye.z + 1.0f );
                  ++i )
            {
                // Whole units, with the bound tested before each: with a _LookAtMax.z of 10, an
                // eye at 8.5 steps to 9.5 and stops there.
                _Eye.z += float( nDirection );
                _LookAt.z += float( nDirection );
                bMoved = true;
            }
    }
    // Left and right.
    for ( int nDirection : { -1, 1 } )
    {
        const bool bAct = nDirection < 0 ? ( Key( KEY_LEFT ) || Mouse.x < _nLeft + _nMargin )
                                         : ( Key( KEY_RIGHT ) || Mouse.x > _nRight - _nMargin );
        if ( !bAct )
            continue;
        if ( !_bTopDown )
        {
            // Looking along +z, f is (0, 0, 1): the left pass then moves by fStep along -x and the
            // right pass by fStep along +x.
            const CVector3 f = GroundDirection( _LookAt - _Eye );
            // Left is the forward direction turned a quarter to the left.
            const CVector3 s = CVector3( -f.z, 0.0f, f.x ) * ( fStep * float( -nDirection ) );
            _Eye += s;
            _LookAt += s;
            bMoved = true;
        }
        else
            for ( int i = 0; i < nSteps && ( nDirection < 0 ? _LookAtMin.x < _Eye.x - 1.0f : _LookAtMax.x > _Eye.x + 1.0f );
                  ++i )
            {
                _Eye.x += float( nDirection );
                _LookAt.x += float( nDirection );
                bMoved = true;
            }
    }

    // Height over width, so that zooming the top-down view keeps the screen's shape; 0.75 serves
    // while there is no screen width to divide by.
    const float fAspect = _nRight > _nLeft ? float( _nBottom - _nTop ) / float( _nRight - _nLeft ) : 0.75f;
    // A top-down zoom moves no point but can widen the view beyond the map.
    bool bZoomed = false;
    // Zoom out, then in: a held key zooms by the steps of its time, a turn
    // of the wheel by one.
    for ( int nDirection : { 1, -1 } )
    {
        const bool bWheel = nDirection > 0 ? nWheel < 0 : nWheel > 0;
        const bool bKey = Key( nDirection > 0 ? KEY_END : KEY_HOME );
        if ( !bWheel && !bKey )
            continue;
        const float fSteps = ( bWheel ? 1.0f : 0.0f ) + ( bKey ? dt * STEPS_PER_SECOND : 0.0f );
        // With a zoom rate of 0.02, one step out multiplies the distance by 1.1, two by 1.21, and
        // one step in by 0.9. The floor of 0.01 keeps the base positive, since a fractional power
        // of a negative number is not a number.
        if ( !_bTopDown )
        {
            // Each step scales the eye's distance from the look-at point; the
            // zoom stops at the eye heights 20 and 3, whatever its steps.
            const float fScale = std::pow( std::max( 1.0f + float( nDirection ) * 5.0f * Speeds.fZoomRate, 0.01f ), fSteps );
            const float fStop = nDirection > 0 ? 20.0f : 3.0f;
            // Only an eye on the near side of the stop is moved, so one already above 20 can still
            // zoom in, and one below 3 can still zoom out.
            if ( nDirection > 0 ? _Eye.y < fStop : _Eye.y > fStop )
            {
                CVector3 Eye = _LookAt + ( _Eye - _LookAt ) * fScale;
                // Past the stop: only as far as it, where the eye's line
                // reaches that height.
                const float fToStop =
                    std::fabs( _Eye.y - _LookAt.y ) > 1e-6f ? ( fStop - _LookAt.y ) / ( _Eye.y - _LookAt.y ) : 0.0f;
                if ( ( nDirection > 0 ? Eye.y > fStop : Eye.y < fStop ) && fToStop > 0.0f )
                {
                    // With the look-at point at height 0 and the eye at 18, a scale of 1.2 would
                    // reach 21.6; the factor 20 / 18 stops at 20 instead. Setting the height
                    // outright removes the rounding, so the next update sees the stop as reached.
                    Eye = _LookAt + ( _Eye - _LookAt ) * fToStop;
                    Eye.y = fStop;
                }
                _Eye = Eye;
            }
            bMoved = true;
        }
        else if ( nDirection > 0 ? _fOrthoWidth < 29.0f : _fOrthoWidth > 8.0f )
        {
            // This is the change in width and hides the scrolling distance of the same name
            // outside the loop.
            const float fStep = Speeds.fOrthoStep * fSteps * float( nDirection );
            _fOrthoWidth += fStep;
            _fOrthoHeight += fStep * fAspect;
            if ( _pWindow )
                _pWindow->SetProjection( true, _fOrthoWidth, _fOrthoHeight );
            bZoomed = bZoomed || nDirection > 0;
        }
    }

    if ( bMoved || ( bZoomed && _bHasMap ) )
        ApplyBoundsAndCamera();
}

// Does nothing unless the top-down view is on, so a repeated call does not throw away the player's
// position.
void CMapCamera::SetPerspectiveView( const CGraphicalMap& Map )
{
    if ( !_bTopDown )
        return;
    _Eye = CVector3( -3.0f, 7.0f, -2.9f );
    _nMargin = EDGE_MARGIN;
    _LookAt = CVector3( 0.0f, 0.0f, 2.0f );
    const CVector4 Min = Map.GetMinCorner();
    const CVector4 Max = Map.GetMaxCorner();
    _Eye.x = ( Min.x + Max.x ) / 2.0f;
    _Eye.z = ( Min.z + Max.z ) / 2.0f;
    if ( _pWindow )
    {
        CCamera* pCamera = _pWindow->GetCamera();
        pCamera->SetEye( &_Eye );
        pCamera->SetLookAt( &_LookAt );
        pCamera->SetEye( &_Eye );
        const CVector3 Up( 0.0f, 1.0f, 0.0f );
        pCamera->SetUp( &Up );
        _pWindow->SetProjection( false, 20.0f, 15.0f );
    }
    _bTopDown = false;
    // Comes last because the correction measures through the camera's up vector and the window's
    // projection, which must already be those of the perspective view.
    GiveCamera();
}

void CMapCamera::SetTopDownView()
{
    if ( _bTopDown )
        return;
    _bTopDown = true;
    _Eye = CVector3( 0.0f, 3.0f, 0.0f );
    _LookAt = CVector3( 0.0f, 0.0f, 0.0f );
    if ( _pWindow )
    {
        // 20 units across, as tall as the screen's shape makes it.
        const float fWidth = 20.0f;
        const float fHeight = _nRight > _nLeft ? fWidth * float( _nBottom - _nTop ) / float( _nRight - _nLeft ) : 15.0f;
        _pWindow->SetProjection( true, fWidth, fHeight );
        CCamera* pCamera = _pWindow->GetCamera();
        pCamera->SetLookAt( &_LookAt );
        pCamera->SetEye( &_Eye );
        // The view looks straight down, along the y axis, so +y cannot serve as up. +z puts the
        // far side of the map at the top of the screen, and it must be set before GiveCamera
        // measures the view.
        const CVector3 Up( 0.0f, 0.0f, 1.0f );
        pCamera->SetUp( &Up );
        GiveCamera();
    }
}

// Corrects copies and gives them to the window's camera alone. The stored points stay, so the next
// GiveCamera returns the view to them.
void CMapCamera::PlaceCamera( const CVector3& LookAt, const CVector3& Eye )
{
    if ( !_pWindow )
        return;
    CVector3 KeptLookAt = LookAt, KeptEye = Eye;
    KeepViewOnMap( KeptEye, KeptLookAt, CameraUp() );
    _pWindow->GetCamera()->SetLookAt( &KeptLookAt );
    _pWindow->GetCamera()->SetEye( &KeptEye );
}

// Plays a copy, so the caller's move is not advanced.
void CMapCamera::StartCameraMove( const CCameraMove& Move )
{
    _Move = Move;
    _bMovePlaying = true;
}

void CMapCamera::UpdateCameraMove( float fTime, CCamera* pCamera, const CGraphicalMap& Map )
{
    // Tested before the update, so the call that finishes the move still places the camera; the
    // call after it ends the playing.
    if ( _Move.IsDone() )
    {
        _bMovePlaying = false;
        return;
    }
    SCameraRecord Record = _Move.Update( Map, pCamera, fTime );
    // Only the window's own camera is corrected, because the measuring goes through that window's
    // projection and would not fit another camera.
    if ( _pWindow && pCamera == _pWindow->GetCamera() )
        KeepViewOnMap( Record.Eye, Record.LookAt, Record.Up );
    if ( pCamera )
    {
        pCamera->SetEye( &Record.Eye );
        pCamera->SetUp( &Record.Up );
        pCamera->SetLookAt( &Record.LookAt );
    }
    _Eye = Record.Eye;
    _LookAt = Record.LookAt;
    CheckLookAt( _LookAt );
}
