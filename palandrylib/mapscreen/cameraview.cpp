// The camera over the game screen's map.

#include "mapscreen/cameraview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/exception.h"
#include "gamemodel/location.h"
#include "gamemodel/nation.h"
#include "gamemodel/map.h"
#include "gamemodel/orderset.h"
#include "gamemodel/province.h"
#include "gamemodel/unit.h"
#include "gameworld/gameworld.h"
#include "graphics/camera.h"
#include "graphics/graphics.h"
#include "map3d/graphicalmap.h"
#include "platform/render/d3dxmath.h"
#include "system/inputdevice.h"

void CCameraView::Attach( CDisplayWindow* pView, CGraphicalMap* pMap )
{
    _pView = pView;
    _pMap = pMap;
    _MapCamera.Attach( pView, _pGraphics->GetScreenSize() );
    if ( pMap )
        _MapCamera.FitToMap( *pMap );
}

std::vector<CVector3> CCameraView::PiecesOnTheBoard() const
{
    std::vector<CVector3> Points;
    TMap* pBoard = _pGameWorld ? _pGameWorld->GetMap() : nullptr;
    if ( !_pMap || !pBoard )
        return Points;
    for ( TProvince* pProvince : pBoard->GetProvinces() )
        if ( pProvince->IsSupplyCenter() )
        {
            const CMatrix Frame = _pMap->GetFrameMatrix( pProvince->GetName() + CString( "_center" ) );
            Points.emplace_back( Frame.m[3][0], Frame.m[3][1], Frame.m[3][2] );
        }
    // A unit stands about as high as it is wide (0.84 at its full size)
    // and leans away from the eye.
    for ( const TUnit& Unit : _pGameWorld->GetOrderSet().GetUnitArray() )
    {
        if ( Unit.IsEmpty() || !Unit.GetLocation() )
            continue;
        const CMatrix Frame = _pMap->GetObjectMatrix( Unit.GetLocation() );
        const float fScale = std::hypot( Frame.m[0][0], Frame.m[0][1], Frame.m[0][2] );
        const CVector3 Foot( Frame.m[3][0], Frame.m[3][1], Frame.m[3][2] );
        Points.push_back( Foot );
        Points.emplace_back( Foot.x - 0.42f * fScale, Foot.y, Foot.z );
        Points.emplace_back( Foot.x + 0.42f * fScale, Foot.y, Foot.z );
        Points.emplace_back( Foot.x, Foot.y + 0.9f * fScale, Foot.z + 0.3f * fScale );
    }
    return Points;
}

// The camera state follows the home view, so that scrolling starts from
// there; where the pieces need a view wider than the map (the panels take
// the screen's top and bottom), the table shows beside it.
void CCameraView::PlaceHomeView( const std::vector<CRect16>& Covered )
{
    if ( _bHomeViewPlaced )
        return;
    _bHomeViewPlaced = true;
    if ( !_pMap )
        return;
    CVector3 LookAt = _MapCamera.GetLookAt();
    TNation* pNation = _pGameWorld->GetFirstLocalNation();
    if ( pNation && pNation != TNation::Null() && !pNation->GetHomeProvinces().empty() )
    {
        CVector3 Sum( 0, 0, 0 );
        int nCount = 0;
        for ( TProvince* pProvince : pNation->GetHomeProvinces() )
        {
            MORVANE_ASSERT( !pProvince->GetLocations().empty() );
            if ( pProvince->GetLocations().empty() )
                continue;
            const CMatrix Frame = _pMap->GetFrameMatrix( pProvince->GetLocations()[0]->GetName() );
            Sum.x += Frame.m[3][0];
            Sum.y += Frame.m[3][1];
            Sum.z += Frame.m[3][2];
            ++nCount;
        }
        if ( nCount )
            LookAt = CVector3( Sum.x / float( nCount ), Sum.y / float( nCount ), Sum.z / float( nCount ) );
    }
    const CVector3 Behind( 0.0f, 20.0f, -2.0f );
    const std::vector<CVector3> Points = PiecesOnTheBoard();
    const CPoint Screen = _pGraphics->GetScreenSize();
    if ( !_pView || Points.empty() || Screen.x <= 0 || Screen.y <= 0 )
    {
        _MapCamera.SetView( LookAt + Behind, LookAt );
        _MapCamera.GiveCamera();
        return;
    }
    // Whether every point stands in the view, clear of the screen's edges
    // and of every covered part.
    const CMatrix& Projection = _pView->GetCamera()->GetProjectionMatrix();
    const CVector3 Up = _pView->GetCamera()->GetUp();
    const float fMargin = 4.0f;
    const auto ShowsAll = [&]( const CVector3& Eye, const CVector3& At ) {
        const CMatrix ToScreen = d3dx::LookAtLH( Eye, At, Up ) * Projection;
        for ( const CVector3& Point : Points )
        {
            CVector4 p( Point.x, Point.y, Point.z, 1.0f );
            p.Transform( ToScreen );
            if ( p.w <= 1e-4f )
                return false;
            const float x = ( p.x / p.w * 0.5f + 0.5f ) * float( Screen.x );
            const float y = ( 0.5f - p.y / p.w * 0.5f ) * float( Screen.y );
            if ( x < fMargin || y < fMargin || x > float( Screen.x ) - fMargin || y > float( Screen.y ) - fMargin )
                return false;
            for ( const CRect16& Box : Covered )
                if ( x > float( Box._Position.x ) - fMargin && x < float( Box._Position.x + Box._Size.x ) + fMargin &&
                     y > float( Box._Position.y ) - fMargin && y < float( Box._Position.y + Box._Size.y ) + fMargin )
                    return false;
        }
        return true;
    };
    // The middle of the pieces, from which the view may move aside a little
    // to clear the panels.
    CVector3 Low = Points.front(), High = Points.front();
    for ( const CVector3& Point : Points )
    {
        Low = CVector3( std::min( Low.x, Point.x ), std::min( Low.y, Point.y ), std::min( Low.z, Point.z ) );
        High = CVector3( std::max( High.x, Point.x ), std::max( High.y, Point.y ), std::max( High.z, Point.z ) );
    }
    const CVector3 Middle( ( Low.x + High.x ) * 0.5f, LookAt.y, ( Low.z + High.z ) * 0.5f );
    // From the nearest view up, the first that shows every piece; at each
    // distance the place nearest the pieces' middle.
    bool bFound = false;
    CVector3 BestEye = LookAt + Behind, BestAt = LookAt;
    for ( float fFar = 0.5f; fFar <= 2.5f && !bFound; fFar *= 1.03f )
    {
        const CVector3 Offset = Behind * fFar;
        // How wide and deep this view reaches over the map's plane: the
        // camera may show the table beside the map as far as that.
        CVector3 Corners[4];
        if ( !_MapCamera.GetViewCorners( Middle + Offset, Middle, Up, Corners ) )
            continue;
        float x0 = Corners[0].x, x1 = Corners[0].x, z0 = Corners[0].z, z1 = Corners[0].z;
        for ( const CVector3& c : Corners )
        {
            x0 = std::min( x0, c.x );
            x1 = std::max( x1, c.x );
            z0 = std::min( z0, c.z );
            z1 = std::max( z1, c.z );
        }
        _MapCamera.AllowWideView( ( x1 - x0 ) * 1.001f, ( z1 - z0 ) * 1.001f );
        float fNearest = 1e30f;
        for ( int i = -6; i <= 6; ++i )
            for ( int k = -6; k <= 6; ++k )
            {
                const float fAside = std::hypot( float( i ), float( k ) ) * 0.5f;
                if ( fAside >= fNearest )
                    continue;
                CVector3 At( Middle.x + float( i ) * 0.5f, Middle.y, Middle.z + float( k ) * 0.5f );
                CVector3 Eye = At + Offset;
                if ( !_MapCamera.KeepViewOnMap( Eye, At, Up ) || !ShowsAll( Eye, At ) )
                    continue;
                fNearest = fAside;
                BestEye = Eye;
                BestAt = At;
                bFound = true;
            }
    }
    if ( !bFound )
        _MapCamera.AllowWideView( 0.0f, 0.0f );
    _MapCamera.SetView( bFound ? BestEye : LookAt + Behind, bFound ? BestAt : LookAt );
    // A lesson's camera move already playing keeps the camera.
    if ( !_MapCamera.IsCameraMovePlaying() )
        _MapCamera.GiveCamera();
}

bool CCameraView::ShowsWell( const std::vector<TProvince*>& Provinces ) const
{
    if ( !_pMap || !_pView || Provinces.empty() )
        return false;
    // Seen from no farther than a little beyond the swing's own distance:
    // a view of the whole map (about 20 units away) shows a move too small
    // to follow.
    CCamera* pCamera = _pView->GetCamera();
    const CVector3 Sight = pCamera->GetLookAt() - pCamera->GetEye();
    if ( std::sqrt( Sight.x * Sight.x + Sight.y * Sight.y + Sight.z * Sight.z ) > SWING_DISTANCE * 1.2f )
        return false;
    // The middle of each province's box on the map's sheet in the inner
    // part of the view, where the panels along the screen's edges leave it
    // in sight (the largest provinces reach past any view near the map's
    // edge), and in front of the eye.
    const CMatrix ToScreen = pCamera->GetViewMatrix() * pCamera->GetProjectionMatrix();
    for ( TProvince* pProvince : Provinces )
    {
        const std::vector<TProvince*> One( 1, pProvince );
        const CVector4 Min = _pMap->GetProvincesMinCorner( One );
        const CVector4 Max = _pMap->GetProvincesMaxCorner( One );
        if ( !( Min.x <= Max.x && Min.z <= Max.z ) )
            return false;
        CVector4 p( ( Min.x + Max.x ) * 0.5f, Max.y, ( Min.z + Max.z ) * 0.5f, 1.0f );
        p.Transform( ToScreen );
        if ( p.w <= 1e-4f || std::fabs( p.x / p.w ) > INNER_VIEW || std::fabs( p.y / p.w ) > INNER_VIEW )
            return false;
    }
    return true;
}

bool CCameraView::PlaceCameraOn( const std::vector<TProvince*>& Provinces,
                                 const std::vector<std::vector<TProvince*>>& Coming )
{
    if ( !_pMap )
        return false;
    // A step whose provinces the view already shows well keeps it: a swing
    // makes the pictures of the sea, the land and the still markers again.
    if ( ShowsWell( Provinces ) )
        return false;
    const int r = std::max( 1, std::rand() % 32768 );
    const float fElevation = ( float( r ) / 32767.0f + 1.0f ) * 0.785f;
    // The swing takes in as many of the coming steps, in their order, as
    // it shows well together with this one: they then need no swing of
    // their own.
    std::vector<std::vector<TProvince*>> Tries( 1, Provinces );
    if ( !Provinces.empty() )
        for ( const std::vector<TProvince*>& Next : Coming )
        {
            if ( Next.empty() )
                break;
            Tries.push_back( Tries.back() );
            Tries.back().insert( Tries.back().end(), Next.begin(), Next.end() );
        }
    for ( size_t k = Tries.size(); k-- > 0; )
    {
        SwingTo( Tries[k], fElevation );
        if ( k == 0 || ShowsWell( Tries[k] ) )
        {
            // A jump, however small, not the first step of a move: the
            // frame may show the view as it was while the new one is drawn.
            if ( _pView )
                _pView->LetChangeLand();
            return true;
        }
    }
    return false;
}

void CCameraView::GiveCamera()
{
    _MapCamera.GiveCamera();
    if ( _pView )
        _pView->LetChangeLand();
}

void CCameraView::SwingTo( const std::vector<TProvince*>& Provinces, float fElevation )
{
    // The middle of the provinces' box (the map's centre for none), seen
    // from the south at the elevation, fifteen units away; the look-at
    // point stays near the map.
    const CVector4 Min = _pMap->GetProvincesMinCorner( Provinces );
    const CVector4 Max = _pMap->GetProvincesMaxCorner( Provinces );
    const CVector3 Centre( ( Min.x + Max.x ) * 0.5f, ( Min.y + Max.y ) * 0.5f, ( Min.z + Max.z ) * 0.5f );
    CVector3 LookAt( std::clamp( Centre.x, -6.0f, 6.0f ), Centre.y, std::clamp( Centre.z, -6.0f, 6.0f ) );
    CVector3 Eye( LookAt.x + SWING_DISTANCE * std::cos( fElevation ) * std::cos( -1.57f ),
                  SWING_DISTANCE * std::sin( fElevation ),
                  LookAt.z + SWING_DISTANCE * std::cos( fElevation ) * std::sin( -1.57f ) );
    if ( _MapCamera.IsTopDownView() )
    {
        LookAt = Centre;
        Eye = CVector3( Centre.x, 10.0f, Centre.z );
    }
    // Only the camera moves: when the playback is over the player's own
    // view comes back.
    _MapCamera.PlaceCamera( LookAt, Eye );
}

void CCameraView::SetTopDownView()
{
    _MapCamera.SetTopDownView();
}

void CCameraView::SetPerspectiveView()
{
    if ( _pMap )
        _MapCamera.SetPerspectiveView( *_pMap );
}

void CCameraView::Update( float fNow, const SCameraSpeeds& Speeds, CInputDevice* pKeyboard, CInputDevice* pMouse,
                          CGraphicalObject* pPointer )
{
    if ( !_bHomeViewPlaced && _CoverFinder && ++_nFramesBeforeHome >= 2 )
        PlaceHomeView( _CoverFinder() );
    if ( _pMap && _pView )
    {
        if ( _MapCamera.IsCameraMovePlaying() )
            _MapCamera.UpdateCameraMove( fNow, _pView->GetCamera(), *_pMap );
        else
            _MapCamera.Update( fNow, Speeds, dynamic_cast<CKeyboard*>( pKeyboard ), dynamic_cast<CMouse*>( pMouse ), pPointer );
    }
    if ( !_pView )
        return;
    const CCamera* pCamera = _pView->GetCamera();
    _bViewMoved = !( pCamera->GetEye() == _LastEye ) || !( pCamera->GetLookAt() == _LastLookAt ) ||
                  _MapCamera.GetOrthoWidth() != _fLastOrthoWidth || _MapCamera.IsRotating() || _MapCamera.IsCameraMovePlaying();
    _LastEye = pCamera->GetEye();
    _LastLookAt = pCamera->GetLookAt();
    _fLastOrthoWidth = _MapCamera.GetOrthoWidth();
}
