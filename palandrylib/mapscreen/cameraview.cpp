// The camera over the game screen's map.

#include "mapscreen/cameraview.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/exception.h"
#include "gamemodel/location.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "gameworld/gameworld.h"
#include "graphics/camera.h"
#include "graphics/graphics.h"
#include "map3d/graphicalmap.h"
#include "system/inputdevice.h"

void CCameraView::Attach( CDisplayWindow* pView, CGraphicalMap* pMap )
{
    _pView = pView;
    _pMap = pMap;
    _MapCamera.Attach( pView, _pGraphics->GetScreenSize() );
    if ( pMap )
        _MapCamera.FitToMap( *pMap );
}

// The camera state follows the home view, so that scrolling starts from
// there (nearer where the window is wider than the map).
void CCameraView::PlaceHomeView()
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
    _MapCamera.SetView( CVector3( LookAt.x, LookAt.y + 20.0f, LookAt.z - 2.0f ), LookAt );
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
