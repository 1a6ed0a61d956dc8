// The map camera as the player drives it: arrow keys, screen edges, wheel and
// the right mouse button, frame by frame with a hand-moved clock; the two
// views; and the scripted camera moves of the tutorial pages.

#include <gtest/gtest.h>

#include "assertionguard.h"
#include "graphicalmapworld.h"

#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "graphics/scene.h"
#include "map3d/mapcamera.h"
#include "platform/render/d3dxmath.h"
#include "system/inputdevice.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
class CTestKeyboard : public CKeyboard
{
public:
    bool Update() override { return true; }
    bool IsKeyDown( int nKey ) override { return _Held.count( nKey ) > 0; }
    std::set<int> _Held;
};

class CTestMouse : public CMouse
{
public:
    bool Update() override { return true; }
    CPoint GetPosition() override { return _Position; }
    CPoint GetMovement() override { return _Movement; }
    int GetWheelDelta() override { return _nWheel; }
    bool IsRightButtonDown() override { return _bRight; }
    void SetPosition( const CPoint& Position ) override { _Position = Position; }
    CPoint _Position = CPoint( 512, 384 );
    CPoint _Movement;
    int _nWheel = 0;
    bool _bRight = false;
};

float Distance( const CVector3& a, const CVector3& b )
{
    return std::sqrt( ( a.x - b.x ) * ( a.x - b.x ) + ( a.y - b.y ) * ( a.y - b.y ) + ( a.z - b.z ) * ( a.z - b.z ) );
}

class MapCameraTest : public ::testing::Test
{
protected:
    MapCameraTest()
        : _Window( CRect16( CPoint16( 0, 0 ), CPoint16( 1024, 768 ) ), &_Eye, &_LookAt, &_Up, false, 0.8f, 4.0f / 3.0f,
                   0.1f, 100.0f, true )
    {
        _Camera.Attach( &_Window, CPoint( 1024, 768 ) );
        _Camera.SetView( CVector3( 0, 3, -3 ), CVector3( 0, 0, 0 ) );
    }
    // Updates at 50 frames a second for the time given.
    void Run( float fSeconds )
    {
        const int nFrames = int( std::lround( fSeconds * 50 ) );
        for ( int i = 0; i < nFrames; ++i )
        {
            _fNow += 0.02f;
            _Camera.Update( _fNow, _Speeds, &_Keyboard, &_Mouse, nullptr );
        }
    }
    CVector3 _Eye = CVector3( 0, 3, -3 ), _LookAt = CVector3( 0, 0, 0 ), _Up = CVector3( 0, 1, 0 );
    CDisplayWindow _Window;
    CMapCamera _Camera;
    CTestKeyboard _Keyboard;
    CTestMouse _Mouse;
    SCameraSpeeds _Speeds = SCameraSpeeds( 50, 50, 50 );
    float _fNow = 100.0f;
};

TEST_F( MapCameraTest, TheSpeedsOfTheDefaultSettings )
{
    EXPECT_FLOAT_EQ( _Speeds.fScroll, 5.5f );
    EXPECT_FLOAT_EQ( _Speeds.fRotation, 1.55f );
    EXPECT_FLOAT_EQ( _Speeds.fZoomRate, 0.105f );
    EXPECT_FLOAT_EQ( _Speeds.fOrthoStep, 2.0f );
}

TEST_F( MapCameraTest, TheLookAtPointStaysPutWithoutInput )
{
    // Also with the eye straight above the look-at point.
    for ( const CVector3& Eye : { CVector3( 0, 3, -3 ), CVector3( 0, 5, 0 ) } )
    {
        _Camera.SetView( Eye, CVector3( 0, 0, 0 ) );
        Run( 10.0f );
        EXPECT_EQ( _Camera.GetLookAt(), CVector3( 0, 0, 0 ) );
        EXPECT_EQ( _Camera.GetEye(), Eye );
    }
    // And after moving, it stays where the movement left it.
    _Keyboard._Held = { KEY_UP };
    Run( 0.5f );
    _Keyboard._Held.clear();
    const CVector3 Left = _Camera.GetLookAt();
    Run( 5.0f );
    EXPECT_EQ( _Camera.GetLookAt(), Left );
    EXPECT_EQ( _Window.GetCamera()->GetLookAt(), Left );
}

TEST_F( MapCameraTest, ArrowsScrollAlongTheGroundAtTheScrollSpeed )
{
    Run( 0.02f ); // the first update has no time step
    const CVector3 Eye = _Camera.GetEye(), LookAt = _Camera.GetLookAt();
    _Keyboard._Held = { KEY_UP };
    Run( 1.0f );
    EXPECT_NEAR( Distance( _Camera.GetLookAt(), LookAt ), 5.5f, 1e-3f );
    EXPECT_NEAR( _Camera.GetLookAt().z - LookAt.z, 5.5f, 1e-3f );
    EXPECT_NEAR( _Camera.GetEye().z - Eye.z, 5.5f, 1e-3f );
    EXPECT_FLOAT_EQ( _Camera.GetEye().y, Eye.y );
    // Left moves west.
    _Keyboard._Held = { KEY_LEFT };
    Run( 1.0f );
    EXPECT_NEAR( _Camera.GetLookAt().x - LookAt.x, -5.5f, 1e-3f );
}

TEST_F( MapCameraTest, ACornerOfTheScreenScrollsAlongBothAxes )
{
    Run( 0.02f );
    const CVector3 LookAt = _Camera.GetLookAt();
    _Mouse._Position = CPoint( 2, 2 );
    Run( 0.2f );
    EXPECT_LT( _Camera.GetLookAt().x, LookAt.x - 0.5f );
    EXPECT_GT( _Camera.GetLookAt().z, LookAt.z + 0.5f );
}

TEST_F( MapCameraTest, RotationStartsBeyondFifteenAndKeepsItsAngle )
{
    Run( 0.02f );
    _Mouse._bRight = true;
    _Mouse._Movement = CPoint( 15, 0 );
    const CVector3 Eye = _Camera.GetEye();
    Run( 0.5f );
    EXPECT_LT( Distance( _Camera.GetEye(), Eye ), 1e-4f );
    _Mouse._Movement = CPoint( 16, 0 );
    Run( 0.5f );
    EXPECT_GT( Distance( _Camera.GetEye(), Eye ), 0.5f );
    EXPECT_NEAR( Distance( _Camera.GetEye(), _Camera.GetLookAt() ), Distance( Eye, CVector3( 0, 0, 0 ) ), 1e-4f );
    // Upwards and downwards the eye's angle from above stays in [0.1, 1.4].
    for ( int nY : { 40, -40 } )
    {
        _Mouse._Movement = CPoint( 0, nY );
        Run( 5.0f );
        const CVector3 v = _Camera.GetEye() - _Camera.GetLookAt();
        const float fTheta = std::acos( v.y / Distance( _Camera.GetEye(), _Camera.GetLookAt() ) );
        EXPECT_GE( fTheta, 0.1f - 1e-4f );
        EXPECT_LE( fTheta, 1.4f + 1e-4f );
    }
    // Letting go puts the mouse back where the rotation began.
    _Mouse._bRight = false;
    _Mouse._Position = CPoint( 3, 3 );
    Run( 0.02f );
    EXPECT_EQ( _Mouse._Position, CPoint( 512, 384 ) );
    EXPECT_FALSE( _Camera.IsRotating() );
}

TEST_F( MapCameraTest, PerspectiveZoomStopsAtItsHeights )
{
    Run( 0.02f );
    _Keyboard._Held = { KEY_END };
    Run( 5.0f );
    EXPECT_GE( _Camera.GetEye().y, 20.0f );
    const float fHigh = _Camera.GetEye().y;
    Run( 1.0f );
    EXPECT_FLOAT_EQ( _Camera.GetEye().y, fHigh );
    _Keyboard._Held = { KEY_HOME };
    Run( 10.0f );
    EXPECT_LE( _Camera.GetEye().y, 3.0f );
    const float fLow = _Camera.GetEye().y;
    Run( 1.0f );
    EXPECT_FLOAT_EQ( _Camera.GetEye().y, fLow );
}

// A held zoom key and the top-down view's steps go by the clock: a slow
// frame rate zooms and moves as far in the same time as a fast one.
TEST( MapCameraTiming, SteppedMovesFollowTheClockNotTheFrameRate )
{
    struct SCase
    {
        const char* pWhat;
        bool bTopDown;
        int nKey;
        float fZoomSetting; // slow enough for the perspective zoom to stop short of its ends
    };
    for ( const SCase& Case : { SCase{ "zoom in", false, KEY_HOME, 0 }, SCase{ "zoom out", false, KEY_END, 0 },
                                SCase{ "top-down right", true, KEY_RIGHT, 50 }, SCase{ "top-down zoom out", true, KEY_END, 50 } } )
    {
        SCOPED_TRACE( Case.pWhat );
        std::vector<CVector3> Eyes;
        std::vector<float> Widths;
        for ( int nFps : { 60, 12 } )
        {
            CVector3 Eye( 0, 8, -8 ), LookAt( 0, 0, 0 ), Up( 0, 1, 0 );
            CDisplayWindow Window( CRect16( CPoint16( 0, 0 ), CPoint16( 1024, 768 ) ), &Eye, &LookAt, &Up, false, 0.8f,
                                   4.0f / 3.0f, 0.1f, 100.0f, true );
            CMapCamera Camera;
            Camera.Attach( &Window, CPoint( 1024, 768 ) );
            Camera.SetView( CVector3( 0, 8, -8 ), CVector3( 0, 0, 0 ) );
            if ( Case.bTopDown )
                Camera.SetTopDownView();
            CTestKeyboard Keyboard;
            CTestMouse Mouse;
            const SCameraSpeeds Speeds( 50, 50, Case.fZoomSetting );
            double fNow = 10.0;
            Camera.Update( float( fNow ), Speeds, &Keyboard, &Mouse, nullptr );
            Keyboard._Held = { Case.nKey };
            for ( int i = 0; i < nFps / 12; ++i )
                Camera.Update( float( fNow += 1.0 / nFps ), Speeds, &Keyboard, &Mouse, nullptr );
            Eyes.push_back( Camera.GetEye() );
            Widths.push_back( Camera.GetOrthoWidth() );
        }
        EXPECT_NEAR( Distance( Eyes[0], Eyes[1] ), 0.0f, 0.05f ) << Eyes[0].y << " against " << Eyes[1].y;
        EXPECT_NEAR( Widths[0], Widths[1], 0.05f );
        EXPECT_TRUE( Distance( Eyes[0], CVector3( 0, 8, -8 ) ) > 0.5f || Case.bTopDown ) << "it moved";
    }
}

TEST_F( MapCameraTest, TopDownViewMovesByWholeUnitsAndZoomsWithinItsRange )
{
    _Camera.SetTopDownView();
    EXPECT_TRUE( _Camera.IsTopDownView() );
    EXPECT_TRUE( _Window.IsOrthographic() );
    EXPECT_EQ( _Window.GetCamera()->GetEye(), CVector3( 0, 3, 0 ) );
    Run( 0.02f );
    _Keyboard._Held = { KEY_RIGHT };
    Run( 0.1f ); // five updates
    EXPECT_FLOAT_EQ( _Camera.GetLookAt().x, 5.0f );
    _Keyboard._Held = { KEY_END };
    Run( 2.0f );
    EXPECT_GE( _Camera.GetOrthoWidth(), 29.0f );
    EXPECT_LT( _Camera.GetOrthoWidth(), 29.0f + 2.0f );
    _Keyboard._Held = { KEY_HOME };
    Run( 2.0f );
    EXPECT_LE( _Camera.GetOrthoWidth(), 8.0f );
    EXPECT_GT( _Camera.GetOrthoWidth(), 8.0f - 2.0f );
}

// ---------------------------------------------------------------------------
// The view stays on the map

// Where the corners of the window (or of the rows given, in the view's
// -1..1 units) show on the map's plane, through the matrices the camera
// draws with.
std::vector<CVector3> ViewCorners( CDisplayWindow& Window, float fPlane, float fTop = 1.0f, float fBottom = -1.0f )
{
    CCamera* pCamera = Window.GetCamera();
    CMatrix ScreenToWorld;
    EXPECT_TRUE( d3dx::Inverse( ScreenToWorld, pCamera->GetViewMatrix() * pCamera->GetProjectionMatrix() ) );
    std::vector<CVector3> Corners;
    for ( const auto& [x, y] : { std::pair( -1.0f, fTop ), std::pair( 1.0f, fTop ), std::pair( 1.0f, fBottom ), std::pair( -1.0f, fBottom ) } )
    {
        const CVector3 a = d3dx::TransformCoord( CVector3( x, y, 0.0f ), ScreenToWorld );
        const CVector3 b = d3dx::TransformCoord( CVector3( x, y, 1.0f ), ScreenToWorld );
        EXPECT_GT( std::fabs( b.y - a.y ), 1e-6f );
        Corners.push_back( a + ( b - a ) * ( ( fPlane - a.y ) / ( b.y - a.y ) ) );
    }
    return Corners;
}

// The game screen's map view at 4:3 and 16:9, and a window of 4:3 that
// becomes 16:9: the view of a nation's home (20 above, 2 behind), scrolled
// into each corner of the map, zoomed out as far as it goes, tilted by
// the right mouse button, and the top-down view zoomed out and scrolled,
// each shows nothing but map in the window's four corners.
TEST( MapCameraOnTheMap, EveryCornerOfTheViewShowsTheMap )
{
    CGraphicalMapWorld& World = CGraphicalMapWorld::Get();
    const CVector4 Min = World.Map().GetMinCorner(), Max = World.Map().GetMaxCorner();
    CTestKeyboard Keyboard;
    CTestMouse Mouse;
    const SCameraSpeeds Speeds( 50, 50, 50 );
    float fNow = 10.0f;

    for ( const CPoint& Size : { CPoint( 1024, 768 ), CPoint( 1920, 1080 ), CPoint( 0, 0 ) } )
    {
        const bool bResized = Size.x == 0;
        const CPoint First = bResized ? CPoint( 1024, 768 ) : Size;
        const CPoint Last = bResized ? CPoint( 1920, 1080 ) : Size;
        CVector3 Eye( 0, 20, -2 ), LookAt( 0, 0, 0 ), Up( 0, 1, 0 );
        auto MakeWindow = [&]( CPoint s ) {
            return std::make_unique<CDisplayWindow>( CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( s.x ), int16_t( s.y ) ) ),
                                                     &Eye, &LookAt, &Up, false, 0.785f, float( s.x ) / float( s.y ), 1.0f,
                                                     50.0f, true );
        };
        auto pWindow = MakeWindow( First );
        CMapCamera Camera;
        Camera.Attach( pWindow.get(), First );
        Camera.FitToMap( World.Map() );
        Mouse._Position = CPoint( First.x / 2, First.y / 2 );
        auto Run = [&]( std::set<int> Keys, float fSeconds ) {
            Keyboard._Held = std::move( Keys );
            for ( int i = 0; i < int( fSeconds * 50 ); ++i )
                Camera.Update( fNow += 0.02f, Speeds, &Keyboard, &Mouse, nullptr );
            Keyboard._Held.clear();
            Mouse._Movement = CPoint();
            Mouse._bRight = false;
            Camera.Update( fNow += 0.02f, Speeds, &Keyboard, &Mouse, nullptr );
        };
        auto ExpectOnMap = [&]( const std::string& What ) {
            const std::string Where = std::to_string( Last.x ) + "x" + std::to_string( Last.y ) + ( bResized ? " resized, " : ", " ) + What;
            for ( const CVector3& c : ViewCorners( *pWindow, Max.y ) )
            {
                EXPECT_GE( c.x, Min.x - 1e-3f ) << Where;
                EXPECT_LE( c.x, Max.x + 1e-3f ) << Where;
                EXPECT_GE( c.z, Min.z - 1e-3f ) << Where;
                EXPECT_LE( c.z, Max.z + 1e-3f ) << Where;
            }
        };

        for ( const char* pHome : { "lon", "mos", "smy", "por" } )
        {
            const CMatrix Frame = World.Map().GetFrameMatrix( CString( pHome ) );
            const CVector3 Home( Frame.m[3][0], Frame.m[3][1], Frame.m[3][2] );
            Camera.SetView( Home + CVector3( 0, 20, -2 ), Home );
            Camera.PlaceCamera( Camera.GetLookAt(), Camera.GetEye() );
            if ( bResized )
            {
                // The same camera in the window of the new shape.
                pWindow = MakeWindow( Last );
                Camera.Attach( pWindow.get(), Last );
                pWindow->GetCamera()->SetLookAt( &Camera.GetLookAt() );
                pWindow->GetCamera()->SetEye( &Camera.GetEye() );
            }
            ExpectOnMap( std::string( "home view over " ) + pHome );
            // The home view still shows a good part of the map.
            EXPECT_GT( Camera.GetEye().y - Camera.GetLookAt().y, 10.0f ) << pHome;
            if ( bResized )
            {
                pWindow = MakeWindow( First );
                Camera.Attach( pWindow.get(), First );
            }
        }
        if ( bResized )
        {
            pWindow = MakeWindow( Last );
            Camera.Attach( pWindow.get(), Last );
        }
        Run( {}, 0.02f );
        for ( const auto& [Keys, What] : { std::pair( std::set<int>{ KEY_LEFT, KEY_UP }, "scrolled north-west" ),
                                           std::pair( std::set<int>{ KEY_RIGHT, KEY_DOWN }, "scrolled south-east" ),
                                           std::pair( std::set<int>{ KEY_END }, "zoomed out" ),
                                           std::pair( std::set<int>{ KEY_LEFT, KEY_DOWN }, "zoomed out, scrolled south-west" ),
                                           std::pair( std::set<int>{ KEY_RIGHT, KEY_UP }, "zoomed out, scrolled north-east" ) } )
        {
            Run( Keys, 8.0f );
            ExpectOnMap( What );
        }
        // Zoomed out as far as it goes, the view takes in the map's whole
        // width or depth.
        {
            const std::vector<CVector3> c = ViewCorners( *pWindow, Max.y );
            EXPECT_TRUE( c[1].x - c[0].x > 0.95f * ( Max.x - Min.x ) || c[0].z - c[3].z > 0.9f * ( Max.z - Min.z ) );
        }
        // Tilted towards the horizon and turned, from a nearer eye.
        Run( { KEY_HOME }, 1.0f );
        Mouse._bRight = true;
        Mouse._Movement = CPoint( 40, -40 );
        Keyboard._Held.clear();
        for ( int i = 0; i < 100; ++i )
            Camera.Update( fNow += 0.02f, Speeds, &Keyboard, &Mouse, nullptr );
        ExpectOnMap( "tilted" );
        Mouse._bRight = false;
        Run( { KEY_LEFT }, 8.0f );
        ExpectOnMap( "tilted, scrolled west" );

        Camera.SetTopDownView();
        ExpectOnMap( "top-down" );
        for ( const auto& [Keys, What] : { std::pair( std::set<int>{ KEY_END }, "top-down, zoomed out" ),
                                           std::pair( std::set<int>{ KEY_LEFT, KEY_UP }, "top-down, scrolled north-west" ),
                                           std::pair( std::set<int>{ KEY_RIGHT, KEY_DOWN }, "top-down, scrolled south-east" ) } )
        {
            Run( Keys, 1.0f );
            ExpectOnMap( What );
        }
        Camera.SetPerspectiveView( World.Map() );
        ExpectOnMap( "back from top-down" );
    }
    World.LookAtWholeMap();
}

// The panels cover a tenth of a 16:9 window at its top and at its bottom.
// Scrolled north and south as far as it goes, the view passes the map's
// edge by no more than the band, less the room the board's pieces leave
// at that edge: the map's edge then stands at the band's lower (upper)
// row, or as much nearer the screen's edge as the room allows; the view's
// sides stay on the map.
TEST( MapCameraOnTheMap, TheViewPassesAnEdgeUnderThePanelsOnlyAsFarAsThePiecesThereNeedIt )
{
    CGraphicalMapWorld& World = CGraphicalMapWorld::Get();
    const CVector4 Min = World.Map().GetMinCorner(), Max = World.Map().GetMaxCorner();
    CTestKeyboard Keyboard;
    CTestMouse Mouse;
    const SCameraSpeeds Speeds( 50, 50, 50 );
    float fNow = 10.0f;
    struct SCase
    {
        float fRoom; // in from the far and the near edge
        const char* pWhat;
    };
    for ( const SCase& Case : { SCase{ 0.0f, "no room" }, SCase{ 0.4f, "some room" }, SCase{ 1e6f, "room enough" } } )
    {
        CVector3 Eye( 0, 20, -2 ), LookAt( 0, 0, 0 ), Up( 0, 1, 0 );
        CDisplayWindow Window( CRect16( CPoint16( 0, 0 ), CPoint16( 1920, 1080 ) ), &Eye, &LookAt, &Up, false, 0.785f, 1920.0f / 1080.0f,
                               1.0f, 50.0f, true );
        CMapCamera Camera;
        Camera.Attach( &Window, CPoint( 1920, 1080 ) );
        Camera.SetCoveredEdges( 0.1f, 0.1f );
        Camera.SetEdgeRoom( Case.fRoom, Case.fRoom );
        Camera.FitToMap( World.Map() );
        const CVector3 Home( 0.0f, Max.y, 0.0f );
        Camera.SetView( Home + CVector3( 0, 20, -2 ), Home );
        Camera.GiveCamera();
        Mouse._Position = CPoint( 960, 540 );
        for ( const auto& [nKey, bNorth] : { std::pair( KEY_UP, true ), std::pair( KEY_DOWN, false ) } )
        {
            const std::string Where = std::string( Case.pWhat ) + ( bNorth ? ", scrolled north" : ", scrolled south" );
            Keyboard._Held = { nKey };
            for ( int i = 0; i < 20 * 50; ++i )
                Camera.Update( fNow += 0.02f, Speeds, &Keyboard, &Mouse, nullptr );
            Keyboard._Held.clear();
            Camera.Update( fNow += 0.02f, Speeds, &Keyboard, &Mouse, nullptr );
            const std::vector<CVector3> Whole = ViewCorners( Window, Max.y );
            const std::vector<CVector3> Inner = ViewCorners( Window, Max.y, 0.8f, -0.8f );
            for ( const CVector3& c : Whole )
            {
                EXPECT_GE( c.x, Min.x - 1e-3f ) << Where;
                EXPECT_LE( c.x, Max.x + 1e-3f ) << Where;
            }
            // How far the band's row and the screen's edge stand beyond the
            // map's edge.
            const float fRow = bNorth ? Inner[0].z - Max.z : Min.z - Inner[3].z;
            const float fEdge = bNorth ? Whole[0].z - Max.z : Min.z - Whole[3].z;
            const float fBand = bNorth ? Whole[0].z - Inner[0].z : Inner[3].z - Whole[3].z;
            if ( Case.fRoom > 1e5f )
                EXPECT_NEAR( fEdge, 0.0f, 1e-2f ) << Where << ": the map's edge at the screen's";
            else
            {
                EXPECT_GT( fBand, 0.5f ) << Where;
                EXPECT_NEAR( fRow, -Case.fRoom, 0.05f ) << Where << ": the map's edge under the band, as far as the room lets it";
                EXPECT_GT( fEdge, 0.1f ) << Where << ": the view passes the edge";
            }
        }
    }
    World.LookAtWholeMap();
}

// ---------------------------------------------------------------------------
// Camera moves

CCameraMove ReadMove( const std::string& Text, CParser** ppParser = nullptr )
{
    CBlob Blob;
    Blob.Append( Text.data(), static_cast<int>( Text.size() ) );
    CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
    Parser.Advance();
    CCameraMove Move;
    Move.Read( Parser );
    EXPECT_TRUE( ppParser || Parser.HasNoErrors() ) << Parser.GetErrorText().GetCharPtr();
    return Move;
}

TEST( CameraMove, IsReadWithItsTargetsAndItsUpVector )
{
    const CCameraMove Move = ReadMove( "cameraMove = { start = { camera = { 0 4 -2 } target = \"lon_label\" up = { 0 1 0 } }"
                                       " stop = { camera = { 0 2 -1 } target = \"par_label\" up = { 0 1 0 } } duration = 2.5 }" );
    EXPECT_FALSE( Move.IsDone() );
    EXPECT_TRUE( Move.HasStart() );
    EXPECT_EQ( std::string( Move.GetStopTarget().GetCharPtr() ), "par_label" );
    EXPECT_FLOAT_EQ( Move.GetDuration(), 2.5f );
    // Straight up is read as a little off straight up.
    EXPECT_FLOAT_EQ( Move.GetStopUp().z, 0.01f );

    CExpectAssertions Expected;
    CParser* pNoCheck = nullptr;
    ReadMove( "cameraMove = { stop = { target = \"par\" } speed = 3 }", &pNoCheck );
    EXPECT_TRUE( Expected.Saw( "0 && \"speed not yet inplemented, go bug a programmer\"" ) );
}

TEST( CameraMove, GoesFromFrameToFrameEasedInAndOut )
{
    CGraphicalMapWorld& World = CGraphicalMapWorld::Get();
    CCameraMove Move = ReadMove( "cameraMove = { start = { camera = { 0 4 -2 } target = \"lon_label\" up = { 0 1 0 } }"
                                 " stop = { camera = { 0 2 -1 } target = \"par_label\" up = { 0 0 1 } } duration = 2 }" );
    const CMatrix London = World.Map().GetFrameMatrix( CString( "lon_label" ) );
    const CMatrix Paris = World.Map().GetFrameMatrix( CString( "par_label" ) );
    CCamera* pCamera = World.Window()->GetCamera();

    CMapCamera Camera;
    Camera.Attach( World.Window(), CPoint( 1024, 768 ) );
    Camera.StartCameraMove( Move );
    EXPECT_TRUE( Camera.IsCameraMovePlaying() );
    Camera.UpdateCameraMove( 10.0f, pCamera, World.Map() );
    EXPECT_FLOAT_EQ( Camera.GetLookAt().x, London.m[3][0] );
    EXPECT_FLOAT_EQ( Camera.GetEye().y, London.m[3][1] + 4.0f );
    // Half-way in time is half-way in place.
    Camera.UpdateCameraMove( 11.0f, pCamera, World.Map() );
    EXPECT_NEAR( Camera.GetLookAt().x, ( London.m[3][0] + Paris.m[3][0] ) / 2, 1e-4f );
    EXPECT_NEAR( pCamera->GetLookAt().z, ( London.m[3][2] + Paris.m[3][2] ) / 2, 1e-4f );
    // The update that reaches the end is still drawn; the next one ends it.
    Camera.UpdateCameraMove( 12.0f, pCamera, World.Map() );
    EXPECT_NEAR( Camera.GetLookAt().x, Paris.m[3][0], 1e-4f );
    EXPECT_TRUE( Camera.IsCameraMovePlaying() );
    Camera.UpdateCameraMove( 12.1f, pCamera, World.Map() );
    EXPECT_FALSE( Camera.IsCameraMovePlaying() );
    World.LookAtWholeMap();
}
} // namespace
