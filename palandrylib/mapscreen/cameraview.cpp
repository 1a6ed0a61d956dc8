// The camera over the game screen's map.

#include "mapscreen/cameraview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "foundation/exception.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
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

namespace
{
// A unit's figure stands about as high as its footprint is wide (in units
// of its place's scale).
constexpr float UNIT_HEIGHT = 0.9f;

float ScaleOf( const CMatrix& Frame )
{
    return std::hypot( Frame.m[0][0], Frame.m[0][1], Frame.m[0][2] );
}
} // namespace

void CCameraView::MeasureEdgeRoom()
{
    TMap* pBoard = _pGameWorld ? _pGameWorld->GetMap() : nullptr;
    if ( !_pMap || !pBoard )
        return;
    float fFar = -1e30f, fNear = 1e30f;
    for ( const TLocation* pLocation : pBoard->GetLocations() )
    {
        const CMatrix Frame = _pMap->GetObjectMatrix( pLocation );
        const float fScale = ScaleOf( Frame );
        fFar = std::max( fFar, Frame.m[3][2] + ( CGraphicalMap::UNIT_RADIUS + CGraphicalMap::UNIT_LEAN ) * fScale );
        fNear = std::min( fNear, Frame.m[3][2] - CGraphicalMap::UNIT_RADIUS * fScale );
    }
    for ( TProvince* pProvince : pBoard->GetProvinces() )
        if ( pProvince->IsSupplyCenter() )
        {
            const CMatrix Frame = _pMap->GetFrameMatrix( pProvince->GetName() + CString( "_center" ) );
            fFar = std::max( fFar, Frame.m[3][2] + CGraphicalMap::CENTRE_RADIUS * ScaleOf( Frame ) );
            fNear = std::min( fNear, Frame.m[3][2] - CGraphicalMap::CENTRE_RADIUS * ScaleOf( Frame ) );
        }
    if ( fFar >= fNear )
        _MapCamera.SetEdgeRoom( _pMap->GetMaxCorner().z - fFar, fNear - _pMap->GetMinCorner().z );
}

CRect16 CCameraView::PieceRect( const CMatrix& Frame, bool bUnit, const CMatrix& ToScreen, CPoint Screen )
{
    const float fScale = ScaleOf( Frame );
    const float x = Frame.m[3][0], y = Frame.m[3][1], z = Frame.m[3][2];
    const float r = ( bUnit ? CGraphicalMap::UNIT_RADIUS : CGraphicalMap::CENTRE_RADIUS ) * fScale;
    const CVector3 Points[] = { { x - r, y, z }, { x + r, y, z }, { x, y, z - r }, { x, y, z + r },
                                bUnit ? CVector3( x, y + UNIT_HEIGHT * fScale, z + CGraphicalMap::UNIT_LEAN * fScale ) : CVector3( x, y, z ) };
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for ( const CVector3& Point : Points )
    {
        CVector4 p( Point.x, Point.y, Point.z, 1.0f );
        p.Transform( ToScreen );
        if ( !( p.w > 1e-4f ) )
            return CRect16( CPoint16( -1, -1 ), CPoint16( 0, 0 ) );
        const float sx = ( p.x / p.w * 0.5f + 0.5f ) * float( Screen.x ), sy = ( 0.5f - p.y / p.w * 0.5f ) * float( Screen.y );
        x0 = std::min( x0, sx );
        x1 = std::max( x1, sx );
        y0 = std::min( y0, sy );
        y1 = std::max( y1, sy );
    }
    const auto Clamp = []( float f ) { return int16_t( std::clamp( f, -16000.0f, 16000.0f ) ); };
    return CRect16( CPoint16( Clamp( std::floor( x0 ) ), Clamp( std::floor( y0 ) ) ),
                    CPoint16( Clamp( std::ceil( x1 ) - std::floor( x0 ) ), Clamp( std::ceil( y1 ) - std::floor( y0 ) ) ) );
}

void CCameraView::PlaceClearOf( const SScreenCover& Cover )
{
    const CPoint Screen = _pGraphics->GetScreenSize();
    TMap* pBoard = _pGameWorld ? _pGameWorld->GetMap() : nullptr;
    if ( !_pMap || !_pView || !pBoard || Screen.x <= 0 || Screen.y <= 0 || _MapCamera.IsCameraMovePlaying() )
        return;
    // The board's pieces, the player's own first.
    struct SPiece
    {
        CMatrix Frame;
        bool bUnit, bOwn;
    };
    std::vector<SPiece> Pieces;
    const TNation* pNation = _pGameWorld->GetFirstLocalNation();
    const bool bNation = pNation && pNation != TNation::Null();
    for ( TProvince* pProvince : pBoard->GetProvinces() )
        if ( pProvince->IsSupplyCenter() )
            Pieces.push_back( { _pMap->GetFrameMatrix( pProvince->GetName() + CString( "_center" ) ), false,
                                bNation && pProvince->GetHomeNation() == pNation } );
    for ( const TUnit& Unit : _pGameWorld->GetOrderSet().GetUnitArray() )
        if ( !Unit.IsEmpty() && Unit.GetLocation() )
            Pieces.push_back( { _pMap->GetObjectMatrix( Unit.GetLocation() ), true, bNation && Unit.GetNation() == pNation } );
    if ( Pieces.empty() )
        return;
    const auto Meets = []( const CRect16& a, const CRect16& b ) {
        return a._Position.x < b._Position.x + b._Size.x && b._Position.x < a._Position.x + a._Size.x &&
               a._Position.y < b._Position.y + b._Size.y && b._Position.y < a._Position.y + a._Size.y;
    };
    // How well a view shows the pieces: the player's own inside the screen
    // clear of everything that covers it, then the units clear of the
    // bands, then all the pieces so, then all of them clear of the talks'
    // panels and the orders list too; then the nearer the home view the
    // better.
    const CMatrix& Projection = _pView->GetCamera()->GetProjectionMatrix();
    const CVector3 Up = _pView->GetCamera()->GetUp();
    const auto Score = [&]( const CVector3& Eye, const CVector3& At ) {
        const CMatrix ToScreen = d3dx::LookAtLH( Eye, At, Up ) * Projection;
        std::array<int, 4> Counts{};
        for ( const SPiece& Piece : Pieces )
        {
            const CRect16 Box = PieceRect( Piece.Frame, Piece.bUnit, ToScreen, Screen );
            if ( Box._Position.x < 0 || Box._Position.y < Cover.nTop || Box._Position.x + Box._Size.x > Screen.x ||
                 Box._Position.y + Box._Size.y > Screen.y - Cover.nBottom )
                continue;
            const bool bClear = std::none_of( Cover.Others.begin(), Cover.Others.end(), [&]( const CRect16& o ) { return Meets( Box, o ); } );
            Counts[0] += Piece.bOwn && bClear;
            Counts[1] += Piece.bUnit;
            ++Counts[2];
            Counts[3] += bClear;
        }
        return Counts;
    };
    // Over a grid of the map's box, each place kept within the scroll
    // limits as the player's own scrolling is.
    const CVector3 Home = _MapCamera.GetLookAt(), Offset = _MapCamera.GetEye() - _MapCamera.GetLookAt();
    const CVector4 Min = _pMap->GetMinCorner(), Max = _pMap->GetMaxCorner();
    static constexpr int STEPS = 64;
    std::array<int, 4> Best = Score( Home + Offset, Home );
    CVector3 BestAt = Home, BestEye = Home + Offset;
    float fBestAside = 0.0f;
    for ( int i = 0; i <= STEPS; ++i )
        for ( int k = 0; k <= STEPS; ++k )
        {
            CVector3 At( Min.x + ( Max.x - Min.x ) * float( i ) / STEPS, Home.y, Min.z + ( Max.z - Min.z ) * float( k ) / STEPS );
            CVector3 Eye = At + Offset;
            if ( !_MapCamera.KeepViewOnMap( Eye, At, Up ) )
                continue;
            const std::array<int, 4> Counts = Score( Eye, At );
            const float fAside = std::hypot( At.x - Home.x, At.z - Home.z );
            if ( Counts > Best || ( Counts == Best && fAside < fBestAside ) )
            {
                Best = Counts;
                BestAt = At;
                BestEye = Eye;
                fBestAside = fAside;
            }
        }
    _MapCamera.SetView( BestEye, BestAt );
    GiveCamera();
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
    if ( _CoverFinder && _pView )
    {
        if ( !_bEdgeRoomMeasured )
        {
            _bEdgeRoomMeasured = true;
            MeasureEdgeRoom();
        }
        const SScreenCover Cover = _CoverFinder();
        const CPoint Screen = _pGraphics->GetScreenSize();
        if ( Screen.y > 0 )
            _MapCamera.SetCoveredEdges( float( Cover.nTop ) / float( Screen.y ), float( Cover.nBottom ) / float( Screen.y ) );
        // The home view, once the screen's pictures stand where the first
        // frame drew them.
        if ( _bHomeViewPlaced && _nCoveredFrames < 2 && ++_nCoveredFrames == 2 )
            PlaceClearOf( Cover );
    }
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
