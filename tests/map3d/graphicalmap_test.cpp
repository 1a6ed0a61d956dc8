// The graphical map of the default map, drawn on Mesa's software renderer:
// the whole of Europe against a reference picture, picking every province at
// its name and every location inside its province, the borders of the
// meshes against the board, and the map's files read with their faults.

#include <gtest/gtest.h>

#include "assertionguard.h"
#include "graphicalmapworld.h"
#include "scratchpath.h"

#include "adjudication/match.h"
#include "clientbase/gamesettings.h"
#include "gamemodel/location.h"
#include "gamemodel/province.h"
#include "gameworld/gameworld.h"
#include "graphics/light.h"
#include "graphicstypes/maptext.h"
#include "map3d/maplightrig.h"
#include "map3d/xdataobjects.h"
#include "negotiation/language.h"
#include "platform/mesh/xfile.h"
#include "system/systemconfig.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace
{
// The tests reach one shared world through this. Camera, projection and light set here stay set
// for whatever runs next, so tests that move the view put the whole-map view back at their end.
CGraphicalMapWorld& World()
{
    return CGraphicalMapWorld::Get();
}

// Walks the board's provinces and compares names. A code that matches none gives null, so callers
// that go on to use the result must pass a code that is on the board.
TProvince* Province( const char* pCode )
{
    for ( TProvince* p : World().GameMap()->GetProvinces() )
        if ( p->GetName() == CString( pCode ) )
            return p;
    return nullptr;
}

// Binary mode keeps the bytes as they are on disk, which the PNG decoder and the file comparison
// rely on. A file that cannot be opened gives an empty string and no error, so the caller has to
// notice that itself.
std::string ReadWhole( const std::filesystem::path& Path )
{
    std::ifstream In( Path, std::ios::binary );
    return std::string( std::istreambuf_iterator<char>( In ), std::istreambuf_iterator<char>() );
}

// Pixels whose colour differs by more than the tolerance in any channel.
int CountDifferent( const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int nTolerance )
{
    return glpixels::CountDifferent( a, b, nTolerance );
}

// ---------------------------------------------------------------------------
// Drawing

TEST( GraphicalMapPicture, WholeMapMatchesTheReferencePicture )
{
    // View and light are both set before drawing, since an earlier test may have left others
    // behind and the reference picture holds for this one setting only.
    World().LookAtWholeMap();
    World().Light()->SetDiffuse( 1, 1, 1, 1 );
    World().Light()->SetDirection( -0.5f, -0.8f, 0.3f );
    const std::vector<uint32_t> Pixels = World().Draw();
    // Saved before any check, so that each failure message can name a picture to look at.
    const std::string Saved = CGraphicalMapWorld::SavePicture( Pixels, "map_europe.png" );

    const std::string Reference = PALANDRY_TEST_DIR "/data/map_europe_reference.png";
    SImage Image;
    std::string Error;
    std::vector<unsigned char> Bytes;
    {
        // A missing reference arrives here as an empty text; the decoding below is then what stops
        // the test, with the path in its message.
        const std::string Text = ReadWhole( Reference );
        Bytes.assign( Text.begin(), Text.end() );
    }
    ASSERT_TRUE( image::DecodePNG( Bytes.data(), Bytes.size(), Image, Error ) )
        << Reference << ": " << Error << " (the picture drawn now is " << Saved << ")";
    // The sizes must agree before the pixels are compared, because pixel by pixel counting means
    // nothing between pictures of different width.
    ASSERT_EQ( Image.nWidth, CGraphicalMapWorld::WIDTH );
    ASSERT_EQ( Image.nHeight, CGraphicalMapWorld::HEIGHT );
    // Renderers round a little differently: a few channel steps anywhere,
    // and edges may move by a pixel.
    EXPECT_LE( CountDifferent( Pixels, Image.Pixels, 24 ), int( Pixels.size() / 100 ) ) << Saved;
}

// Reads the light sets from the game's own file, draws the same view once for each of five phases
// and compares the pictures pair by pair. It proves that the sets are read without error and also
// that choosing among them reaches the drawn picture.
TEST( GraphicalMapPicture, EachSeasonsLightChangesThePicture )
{
    World().LookAtWholeMap();
    CPlayEnvironment& Environment = CGraphicalMapWorld::Environment();
    // The game world owns its match.
    Match* pGame = new Match( &Environment.Maps, &Environment.Players );
    // The match is handed over here, but pGame stays usable below for as long as this object
    // lives.
    CGameWorld GameWorld( pGame, CString( "UNNAMED_SESSION" ), 0 );
    {
        CParser Parser( new CTextLexer( new CDiscFile( CString( "interface/lights.txt" ), FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        // The rig works on the shared light through a pointer. It lives in the inner block, so it
        // is gone before the light is put back at the end of the test.
        CMapLightRig Rig( &GameWorld, World().Light() );
        Rig.Read( Parser );
        EXPECT_TRUE( Parser.HasNoErrors() ) << Parser.GetErrorText().GetCharPtr();
        std::vector<std::vector<uint32_t>> Pictures;
        for ( int nPhase : { 0, 2, 4, 6, 8 } )
        {
            // The phase has to be set before the rig selects, and the rig has to select before the
            // drawing; in any other order a picture would show the light of the phase before.
            pGame->GetTurn().SetPhase( nPhase );
            Rig.SelectForSeason( World().Window()->GetCamera() );
            Pictures.push_back( World().Draw() );
            CGraphicalMapWorld::SavePicture( Pictures.back(), "map_europe_phase" + std::to_string( nPhase ) + ".png" );
        }
        // Five pictures make ten pairs. In each pair more than a tenth of the pixels must differ
        // by more than 4 steps, so a mere rounding difference does not count as another light.
        for ( size_t i = 0; i < Pictures.size(); ++i )
            for ( size_t j = i + 1; j < Pictures.size(); ++j )
                EXPECT_GT( CountDifferent( Pictures[i], Pictures[j], 4 ), int( Pictures[i].size() / 10 ) )
                    << "the light sets " << i << " and " << j << " look alike";
    }
    // Puts back the light that the reference picture is drawn with, as the light is shared between
    // the tests.
    World().Light()->SetDiffuse( 1, 1, 1, 1 );
    World().Light()->SetDirection( -0.5f, -0.8f, 0.3f );
}

// ---------------------------------------------------------------------------
// Picking

TEST( GraphicalMapPicking, EveryProvinceIsPickedWhereItsNameSits )
{
    // The picking tests look down in perspective, not with the view of the reference picture, so a
    // ray through the mouse point has to be worked out from the camera for each pick.
    World().LookDownOnWholeMap();
    CGraphicalMapWorld::SavePicture( World().Draw(), "map_europe_perspective.png" );
    int nChecked = 0;
    for ( TProvince* pProvince : World().GameMap()->GetProvinces() )
    {
        // A frame name that the map does not know comes back as the identity matrix. Without the
        // check below, a missing label would be tested at the map's origin and reported as a wrong
        // pick there.
        const CMatrix Frame = World().Map().GetFrameMatrix( pProvince->GetName() + CString( "_label" ) );
        ASSERT_FALSE( Frame == CMatrix() ) << pProvince->GetName().GetCharPtr();
        // Projects the frame's position to the screen; x and y then serve as the mouse position
        // for the pick, so projecting and picking are tested as each other's inverse.
        const CVector4 p = World().ScreenPoint( Frame );
        EXPECT_EQ( World().Map().PickProvince( p.x, p.y, World().Window() ), pProvince )
            << pProvince->GetName().GetCharPtr() << " at " << p.x << ", " << p.y;
        ++nChecked;
    }
    // Fails if the board's list is empty or short, in which case the loop above would pass without
    // having tested much.
    EXPECT_EQ( nChecked, 75 );
    World().LookAtWholeMap();
}

// Uses the frames on which units stand, one for each location, so a province with several coasts
// is tested at every one of them. Each has to pick the same province, whichever coast it belongs
// to.
TEST( GraphicalMapPicking, EveryLocationLiesInsideItsProvince )
{
    World().LookDownOnWholeMap();
    for ( TProvince* pProvince : World().GameMap()->GetProvinces() )
        for ( const TLocation* pLocation : pProvince->GetLocations() )
        {
            const CMatrix Frame = World().Map().GetObjectMatrix( pLocation );
            const CVector4 p = World().ScreenPoint( Frame );
            EXPECT_EQ( World().Map().PickProvince( p.x, p.y, World().Window() ), pProvince )
                << pLocation->GetName().GetCharPtr();
        }
    World().LookAtWholeMap();
}

TEST( GraphicalMapPicking, ThePerspectiveViewPicksTheProvinceUnderTheMouse )
{
    CMapCamera Camera;
    Camera.Attach( World().Window(), CPoint( 1024, 768 ) );
    // The first argument chooses between an orthographic (true) and a perspective (false)
    // projection; the other two are the width and height of the view.
    World().Window()->SetProjection( false, 20, 15 );
    // The point looked at comes first and the eye second. North is +z, so an eye at z -4 and
    // height 6 looks down on the centre of the map from the south.
    Camera.PlaceCamera( CVector3( 0, 0, 0 ), CVector3( 0, 6, -4 ) );
    const CVector3 Up( 0, 1, 0 );
    World().Window()->GetCamera()->SetUp( &Up );
    for ( const char* pCode : { "mun", "boh", "tyr", "vie", "ven" } )
    {
        const CVector4 p = World().ScreenPoint( World().Map().GetFrameMatrix( CString( pCode ) + CString( "_label" ) ) );
        EXPECT_EQ( World().Map().PickProvince( p.x, p.y, World().Window() ), Province( pCode ) ) << pCode;
    }
    // Beside the map, and on land of no province (Iceland, on the decoration
    // mesh): no province.
    World().LookDownOnWholeMap();
    // Picking beside the map gives the null province object and not a null pointer, so callers
    // compare with TMap::GetNullProvince().
    EXPECT_EQ( World().Map().PickProvince( 1, 1, World().Window() ), TMap::GetNullProvince() );
    CMatrix Iceland;
    // Places longitude 18.5 west, latitude 65 north on the map: degrees from the centre at 12.5
    // east and 50.5 north, times 0.48, with x shrunk by the cosine of 52 degrees. That gives x =
    // -31 * 0.6157 * 0.48, about -9.16, and z = 14.5 * 0.48 = 6.96.
    Iceland.m[3][0] = float( ( -18.5 - 12.5 ) * std::cos( 52.0 * M_PI / 180.0 ) * 0.48 );
    Iceland.m[3][1] = 0.08f;
    Iceland.m[3][2] = float( ( 65.0 - 50.5 ) * 0.48 );
    const CVector4 OnIceland = World().ScreenPoint( Iceland );
    EXPECT_EQ( World().Map().PickProvince( OnIceland.x, OnIceland.y, World().Window() ), TMap::GetNullProvince() );
    // The graphical map's own list ends with the null province, so code that walks it together
    // with the meshes or labels must expect an entry that is no province of the board.
    EXPECT_EQ( World().Map().GetProvinces().back(), TMap::GetNullProvince() );
    World().LookAtWholeMap();
}

TEST( GraphicalMapPicking, TheTopDownViewPicksEveryProvinceWhereItsNameSits )
{
    // The game screen's top-down view: orthographic, straight down, z up on
    // the screen. Picked where each name sits, and beside the map nothing.
    CMapCamera Camera;
    Camera.Attach( World().Window(), CPoint( 1024, 768 ) );
    World().Window()->SetProjection( true, 20, 15 );
    Camera.PlaceCamera( CVector3( 0, 0, 0 ), CVector3( 0, 3, 0 ) );
    // The eye stands straight above the point looked at, so the view runs along y. An up vector of
    // (0, 1, 0) would be parallel to it and leave the turn of the picture undefined; +z puts north
    // at the top.
    const CVector3 Up( 0, 0, 1 );
    World().Window()->GetCamera()->SetUp( &Up );
    CGraphicalMapWorld::SavePicture( World().Draw(), "map_europe_topdown.png" );
    for ( TProvince* pProvince : World().GameMap()->GetProvinces() )
    {
        // Here a frame is used without a check for identity; the first picking test already
        // asserts that each province has its label frame.
        const CVector4 p = World().ScreenPoint( World().Map().GetFrameMatrix( pProvince->GetName() + CString( "_label" ) ) );
        EXPECT_EQ( World().Map().PickProvince( p.x, p.y, World().Window() ), pProvince )
            << pProvince->GetName().GetCharPtr() << " at " << p.x << ", " << p.y;
    }
    // Zoomed out, the corner of the screen lies beside the map.
    World().Window()->SetProjection( true, 40, 30 );
    // At 20 by 15 the corner may still show part of the map, so the view is widened to 40 by 30
    // before the corner is taken as a point beside it.
    EXPECT_EQ( World().Map().PickProvince( 1, 1, World().Window() ), TMap::GetNullProvince() );
    // Goes back to perspective, which the other tests expect; the orthographic setting belongs to
    // the shared window and would outlast the local camera.
    World().Window()->SetProjection( false, 20, 15 );
    World().LookAtWholeMap();
}

// Every camera the game screen gives: the perspective view as it opens, at
// its closest zoom and turned to look from the east and from the north; the
// top-down view whole, zoomed in and scrolled. Wherever a province's name
// shows, a click there picks that province.
TEST( GraphicalMapPicking, EveryCameraPicksTheProvinceWhereItsNameShows )
{
    // One camera setting. The width and height are read only for a top-down view; the perspective
    // rows leave them at 0 and get 20 by 15 in the loop below.
    struct SView
    {
        const char* pName;
        bool bTopDown;
        float fWidth, fHeight; // of the top-down view
        CVector3 LookAt, Eye, Up;
    };
    const SView Views[] = {
        { "perspective, closest zoom", false, 0, 0, { 1.0f, 0.0f, 0.5f }, { 1.0f, 3.0f, -0.4f }, { 0, 1, 0 } },
        { "perspective, from the east", false, 0, 0, { 0.0f, 0.0f, 0.0f }, { 7.0f, 6.0f, 0.0f }, { 0, 1, 0 } },
        { "perspective, from the north", false, 0, 0, { 0.0f, 0.0f, 1.0f }, { 0.5f, 6.0f, 7.0f }, { 0, 1, 0 } },
        { "top-down, whole", true, 27.6f, 20.7f, { 0, 0, 0 }, { 0, 3, 0 }, { 0, 0, 1 } },
        { "top-down, zoomed and scrolled", true, 8.0f, 6.0f, { 3.0f, 0.0f, -2.0f }, { 3.0f, 3.0f, -2.0f }, { 0, 0, 1 } },
    };
    // Picks at each name that shows in the view now set and demands that at least nAtLeast of them
    // showed. The lower bound matters: a camera that looks past the map would skip each name and
    // otherwise pass.
    auto PickEveryName = [&]( const char* pView, int nAtLeast ) {
        int nShown = 0;
        for ( TProvince* pProvince : World().GameMap()->GetProvinces() )
        {
            const CVector4 p = World().ScreenPoint( World().Map().GetFrameMatrix( pProvince->GetName() + CString( "_label" ) ) );
            // Names off the screen, or within two pixels of its edge, are left out: a click could
            // not reach them, or rounding at the edge could decide the result.
            if ( p.x < 2 || p.y < 2 || p.x > float( CGraphicalMapWorld::WIDTH - 2 ) || p.y > float( CGraphicalMapWorld::HEIGHT - 2 ) )
                continue;
            ++nShown;
            const TProvince* pPicked = World().Map().PickProvince( p.x, p.y, World().Window() );
            EXPECT_EQ( pPicked, pProvince ) << pView << ": " << pProvince->GetName().GetCharPtr() << " at " << p.x << ", "
                                            << p.y << " picks " << ( pPicked ? pPicked->GetName().GetCharPtr() : "nothing" );
        }
        EXPECT_GE( nShown, nAtLeast ) << pView;
    };
    // The perspective view as the game screen opens it.
    {
        CMapCamera Camera;
        Camera.Attach( World().Window(), CPoint( 1024, 768 ) );
        // The perspective view is entered from a top-down view already fitted to the map, and the
        // three calls keep that order. At least 20 names must then show, far more than the 4 asked
        // of the closer views.
        Camera.SetTopDownView();
        Camera.FitToMap( World().Map() );
        Camera.SetPerspectiveView( World().Map() );
        PickEveryName( "perspective, as it opens", 20 );
    }
    for ( const SView& View : Views )
    {
        CMapCamera Camera;
        Camera.Attach( World().Window(), CPoint( 1024, 768 ) );
        // The projection is set anew for each row, so a perspective row does not inherit the
        // orthographic setting of the row before it, nor the other way round.
        World().Window()->SetProjection( View.bTopDown, View.bTopDown ? View.fWidth : 20.0f,
                                         View.bTopDown ? View.fHeight : 15.0f );
        Camera.PlaceCamera( View.LookAt, View.Eye );
        World().Window()->GetCamera()->SetUp( &View.Up );
        // Four names are enough here, because the closest zoom shows only a small part of the map.
        PickEveryName( View.pName, 4 );
    }
    World().Window()->SetProjection( false, 20, 15 );
    World().LookAtWholeMap();
}

// Visits each pair of neighbouring locations in both directions, since an arrow from one to the
// other has a frame of its own for each way. Checks that the frame exists and that its position
// lies over the destination.
TEST( GraphicalMapPicking, ArrowFramesEndInsideTheirDestinationsBox )
{
    for ( TProvince* pProvince : World().GameMap()->GetProvinces() )
        for ( const TLocation* pLocation : pProvince->GetLocations() )
            for ( const TLocation* pNeighbour : pLocation->GetNeighbours() )
            {
                // The map forms the name of the frame itself, so the test looks under the same
                // name that the drawing of arrows uses.
                const CString Key = CGraphicalMap::GetArrowKey( pLocation, pNeighbour );
                const CMatrix Frame = World().Map().GetFrameMatrix( Key );
                ASSERT_FALSE( Frame == CMatrix() ) << Key.GetCharPtr();
                const std::vector<TProvince*> Destination = { pNeighbour->GetProvince() };
                const CVector4 Min = World().Map().GetProvincesMinCorner( Destination );
                const CVector4 Max = World().Map().GetProvincesMaxCorner( Destination );
                // Only x and z count, as the height of an arrow says nothing about its place. The
                // box is wider than the province's real outline, so this finds arrows that end
                // somewhere else but not one that ends just over a winding border.
                EXPECT_TRUE( Min.x < Frame.m[3][0] && Frame.m[3][0] < Max.x && Min.z < Frame.m[3][2] &&
                             Frame.m[3][2] < Max.z )
                    << Key.GetCharPtr();
            }
}

// ---------------------------------------------------------------------------
// The meshes' borders against the board

// The outline of a province mesh: the edges of its upward faces that no
// other upward face of the mesh shares.
struct SEdge
{
    // Both ends on the ground plane; the height is dropped. Outline() stores the smaller end
    // first, by x and then by z.
    float x0, z0, x1, z1;
};

// Returns the outline edges of all meshes in one file, in the coordinates the file gives. The
// matrices of the frames are not applied, so the meshes must already lie in map coordinates. A
// read error is reported with EXPECT because gtest's ASSERT macros need a function that returns
// void.
std::vector<SEdge> Outline( const std::string& Path )
{
    platform::TXFile File;
    std::string Error;
    EXPECT_TRUE( platform::ReadXFile( Path, File, Error ) ) << Path << ": " << Error;
    std::vector<SEdge> Result;
    // Held in a std::function so that the lambda can call itself for the child frames; a lambda
    // declared with auto could not name itself.
    std::function<void( const platform::TXFrame& )> Visit = [&]( const platform::TXFrame& Frame ) {
        for ( const platform::TXMesh& Mesh : Frame.Meshes )
        {
            // Corners are compared by their position and not by their index, since a mesh may
            // store one point several times with different normals. The comparison is exact, so
            // faces that join must use the very same numbers.
            auto Key = [&]( uint32_t i ) { return std::make_pair( Mesh.Positions[i * 3], Mesh.Positions[i * 3 + 2] ); };
            std::map<std::pair<std::pair<float, float>, std::pair<float, float>>, int> Count;
            for ( size_t t = 0; t < Mesh.GetTriangleCount(); ++t )
            {
                // Looks at the normal of the triangle's first corner and skips faces that tilt
                // more than about 26 degrees from level (a cosine of 0.9). Side walls would
                // otherwise add their own edges along the border and spoil the count.
                if ( Mesh.Normals[Mesh.Indices[t * 3] * 3 + 1] < 0.9f )
                    continue;
                for ( int k = 0; k < 3; ++k )
                {
                    // The remainder closes the triangle: for k = 2 the second corner is number 0
                    // again. It applies to k + 1 alone, before t * 3 is added.
                    auto a = Key( Mesh.Indices[t * 3 + size_t( k )] ), b = Key( Mesh.Indices[t * 3 + size_t( k + 1 ) % 3] );
                    // Two adjoining faces run along their common edge in opposite directions.
                    // Sorting the ends makes both count under one key.
                    ++Count[{ std::min( a, b ), std::max( a, b ) }];
                }
            }
            // An edge counted once has a face on one side only. In a square of two triangles the
            // diagonal counts 2 and drops out, and the four sides count 1 and stay.
            for ( const auto& [Edge, n] : Count )
                if ( n == 1 )
                    Result.push_back( { Edge.first.first, Edge.first.second, Edge.second.first, Edge.second.second } );
        }
        for ( const platform::TXFrame& Child : Frame.Children )
            Visit( Child );
    };
    Visit( File.Root );
    return Result;
}

// How far the point lies from the edge.
float Distance( float x, float z, const SEdge& e )
{
    const float dx = e.x1 - e.x0, dz = e.z1 - e.z0, f = dx * dx + dz * dz;
    // The share of the way along the edge at which the nearest point lies, held between the two
    // ends. For the edge (0,0) to (2,0) and the point (3,1) it is 6 / 4 = 1.5, held to 1, so the
    // distance is measured to the end (2,0): about 1.41. An edge of no length gives 0 and no
    // division.
    const float t = f > 0 ? std::clamp( ( ( x - e.x0 ) * dx + ( z - e.z0 ) * dz ) / f, 0.0f, 1.0f ) : 0.0f;
    return std::hypot( x - ( e.x0 + t * dx ), z - ( e.z0 + t * dz ) );
}

// Gathers two sets of province pairs, those whose meshes touch and those whose locations are
// neighbours on the board, and demands that they are equal. Throughout the test a province is
// known by its index in the board's list.
TEST( GraphicalMapContent, NeighboursAndOnlyNeighboursShareABorder )
{
    const std::vector<TProvince*>& Provinces = World().GameMap()->GetProvinces();
    // Every outline edge in the squares of a coarse grid that it crosses.
    const float fSquare = 0.1f;
    std::vector<std::vector<SEdge>> Outlines;
    // From a square's column and row to the edges in it, each given as the province's index and
    // the edge's index in that province's outline. Without it, each edge would have to be measured
    // against the edges of the whole map.
    std::map<std::pair<int, int>, std::vector<std::pair<int, size_t>>> Squares;
    for ( size_t p = 0; p < Provinces.size(); ++p )
    {
        Outlines.push_back( Outline( "gfx/map/default/province_" + std::string( Provinces[p]->GetName().GetCharPtr() ) + ".x" ) );
        for ( size_t e = 0; e < Outlines[p].size(); ++e )
        {
            const SEdge& Edge = Outlines[p][e];
            // Enters the edge in each square that its bounding box covers: x from 0.05 to 0.25
            // gives columns 0 to 2. Rounding with floor matters left of and below the origin,
            // where cutting off the fraction would put -0.05 into the same column as 0.05.
            for ( int i = int( std::floor( std::min( Edge.x0, Edge.x1 ) / fSquare ) ); i <= int( std::floor( std::max( Edge.x0, Edge.x1 ) / fSquare ) ); ++i )
                for ( int j = int( std::floor( std::min( Edge.z0, Edge.z1 ) / fSquare ) ); j <= int( std::floor( std::max( Edge.z0, Edge.z1 ) / fSquare ) ); ++j )
                    Squares[{ i, j }].push_back( { int( p ), e } );
        }
    }
    // Two provinces share a border where edges of one lie on edges of the
    // other, for more than a touch.
    std::map<std::pair<int, int>, float> Shared;
    for ( size_t p = 0; p < Provinces.size(); ++p )
        for ( const SEdge& Edge : Outlines[p] )
        {
            // The middle of the edge is tested and not its ends, because provinces that meet only
            // in a corner have ends in common. Measuring to the other edge, instead of looking for
            // an equal one, lets the two meshes divide the same border at different points.
            const float x = ( Edge.x0 + Edge.x1 ) / 2, z = ( Edge.z0 + Edge.z1 ) / 2;
            // A set, since the middle may lie close to two edges of the same province, and the
            // length must then be added only once.
            std::set<int> Others;
            for ( const auto& [q, e] : Squares[{ int( std::floor( x / fSquare ) ), int( std::floor( z / fSquare ) ) }] )
                if ( q != int( p ) && Distance( x, z, Outlines[size_t( q )][e] ) < 2e-5f )
                    Others.insert( q );
            // Both provinces add their own edges to the same pair, so a border cut alike on both
            // sides counts with about twice its length. The limit of 0.02 below thus stands for
            // about 0.01 of real border.
            for ( int q : Others )
                Shared[{ std::min( int( p ), q ), std::max( int( p ), q ) }] += std::hypot( Edge.x1 - Edge.x0, Edge.z1 - Edge.z0 );
        }
    std::set<std::pair<int, int>> Touching;
    for ( const auto& [Pair, fLength] : Shared )
        if ( fLength > 0.02f )
            Touching.insert( Pair );
    std::set<std::pair<int, int>> Board;
    for ( size_t p = 0; p < Provinces.size(); ++p )
        for ( const TLocation* pLocation : Provinces[p]->GetLocations() )
            for ( const TLocation* pNeighbour : pLocation->GetNeighbours() )
            {
                const int q = int( std::find( Provinces.begin(), Provinces.end(), pNeighbour->GetProvince() ) - Provinces.begin() );
                // Neighbouring locations become pairs of provinces, smaller index first. Both
                // directions, and the several coasts of one province, fall together into one
                // entry.
                Board.insert( { std::min( int( p ), q ), std::max( int( p ), q ) } );
            }
    auto Name = [&]( const std::pair<int, int>& Pair ) {
        return std::string( Provinces[size_t( Pair.first )]->GetName().GetCharPtr() ) + "-" +
               Provinces[size_t( Pair.second )]->GetName().GetCharPtr();
    };
    // The two loops report different faults: the first a gap in the meshes where units may move,
    // the second a border on the map that the board does not know.
    for ( const auto& Pair : Board )
        EXPECT_TRUE( Touching.count( Pair ) ) << "neighbours without a border: " << Name( Pair );
    for ( const auto& Pair : Touching )
        EXPECT_TRUE( Board.count( Pair ) ) << "a border between provinces that are no neighbours: " << Name( Pair );
}

// Every province's name, in each of the four languages, lies clear of
// every unit's place and supply centre as the default camera shows them: a
// unit's figure covers a disc of 0.42 (times its frame's scale) at its foot
// and leaning 0.3 north on the screen, a centre's star a disc of 0.15. The
// name's ink is measured on its picture (128 x 64 laid on 1.2 x 0.6).
// Every nation's army and fleet, as the board shows them, stands inside the
// place the map keeps free of names (the discs of the test below: 0.42
// around the place and the same 0.15 and 0.3 north of it), seen from the
// camera's height: so a piece never covers the name beside it.
TEST( GraphicalMapContent, EveryPieceStandsInsideThePlaceKeptFreeOfNames )
{
    for ( const char* pKind : { "army", "navy" } )
        for ( const char* pNation : { "austria", "england", "france", "germany", "italy", "russia", "turkey" } )
        {
            const std::string Path = std::string( PALANDRY_DATA_DIR ) + "/gfx/units/" + pKind + "_" + pNation + ".x";
            platform::TXFile File;
            std::string Error;
            ASSERT_TRUE( platform::ReadXFile( Path, File, Error ) ) << Path << ": " << Error;
            // For each vertex the nearest of three disc centres is taken, and over the vertices
            // the largest of those distances is kept. The model fits into the discs together
            // exactly when this value is at most their radius.
            float fFarthest = 0.0f;
            std::function<void( const platform::TXFrame& )> Visit = [&]( const platform::TXFrame& Frame ) {
                for ( const platform::TXMesh& Mesh : Frame.Meshes )
                    for ( size_t i = 0; i < Mesh.GetVertexCount(); ++i )
                    {
                        // Height is ignored, and the positions are in the model's own size, before
                        // the scale of a place is applied. The test below multiplies both the
                        // radius and the lean by that scale, so the two agree.
                        const float x = Mesh.Positions[i * 3], z = Mesh.Positions[i * 3 + 2];
                        float fNearest = 1e9f;
                        // The centres lie at z = 0, 0.15 and 0.3. A vertex at (0.3, 0.5) is about
                        // 0.58, 0.46 and 0.36 away from them; the last counts, and it is within
                        // 0.42.
                        for ( float t : { 0.0f, 0.5f, 1.0f } )
                            fNearest = std::min( fNearest, std::hypot( x, z - 0.3f * t ) );
                        fFarthest = std::max( fFarthest, fNearest );
                    }
                for ( const platform::TXFrame& Child : Frame.Children )
                    Visit( Child );
            };
            Visit( File.Root );
            EXPECT_LE( fFarthest, 0.42f ) << Path;
        }
}

// Collects the discs to be kept free, then measures the ink of each name in each language and
// checks its rectangle against every disc, those of other provinces included.
TEST( GraphicalMapContent, NoNameTouchesAUnitOrASupplyCentre )
{
    // A circle on the ground plane; the name serves only the failure message.
    struct SDisc
    {
        float x, z, r;
        std::string Name;
    };
    std::vector<SDisc> Discs;
    for ( TProvince* pProvince : World().GameMap()->GetProvinces() )
    {
        for ( const TLocation* pLocation : pProvince->GetLocations() )
        {
            const CMatrix m = World().Map().GetObjectMatrix( pLocation );
            // The length of the matrix's first row is the scale of the frame, also when the frame
            // is turned.
            const float fScale = std::hypot( m.m[0][0], m.m[0][1], m.m[0][2] );
            // Three discs along the lean stand for the whole figure. The scale applies to the
            // radius and to the shift, so a smaller piece also leans less far.
            for ( float t : { 0.0f, 0.5f, 1.0f } )
                Discs.push_back( { m.m[3][0], m.m[3][2] + 0.3f * t * fScale, 0.42f * fScale, pLocation->GetName().GetCharPtr() } );
        }
        if ( pProvince->IsSupplyCenter() )
        {
            const CMatrix m = World().Map().GetFrameMatrix( pProvince->GetName() + CString( "_center" ) );
            // A star is flat, so one disc is enough, and its radius takes no scale.
            Discs.push_back( { m.m[3][0], m.m[3][2], 0.15f, std::string( pProvince->GetName().GetCharPtr() ) + " centre" } );
        }
    }
    // Each location gives three discs, so this asks for a board with its full set of locations;
    // with few or none the loops below would prove nothing.
    ASSERT_GT( Discs.size(), 120u * 3 );
    // The names as the table of texts gives them (8-bit text, one row a
    // line: file;code;English;German;French;Swedish).
    std::map<std::string, std::vector<std::string>> Names;
    std::ifstream Table( std::filesystem::path( PALANDRY_DATA_DIR ) / "interface" / "text.csv", std::ios::binary );
    for ( std::string Line; std::getline( Table, Line ); )
    {
        std::vector<std::string> Cells;
        std::istringstream Row( Line );
        for ( std::string Cell; std::getline( Row, Cell, ';' ); )
            Cells.push_back( Cell );
        // Only rows whose first cell is this file name hold names of the board, with a single
        // backslash in the table itself. Shorter rows are passed over, and if a code comes twice
        // the later row counts.
        if ( Cells.size() >= 6 && Cells[0] == "gamemodel\\map.cpp" )
            Names[Cells[1]].assign( Cells.begin() + 2, Cells.begin() + 6 );
    }
    for ( int nLanguage = 0; nLanguage < 4; ++nLanguage )
        for ( TProvince* pProvince : World().GameMap()->GetProvinces() )
        {
            const auto Forms = Names.find( pProvince->GetName().GetCharPtr() );
            ASSERT_TRUE( Forms != Names.end() ) << pProvince->GetName().GetCharPtr();
            const CString Text( Forms->second[size_t( nLanguage )].c_str() );
            // Drawn by the same function and at the same size as the size the measures below are
            // based on, so the ink box belongs to the real lettering and not to an estimate from
            // the number of letters.
            const platform::CTextImage Image = RenderMapText( Text, 128, 64 );
            // The box starts inside out, so the first pixel with ink sets all four sides. Without
            // any ink x1 stays -1, which the assertion below catches.
            int x0 = Image.GetWidth(), y0 = Image.GetHeight(), x1 = -1, y1 = -1;
            // Any pixel whose top byte is not zero counts as ink, so the faint rim of a letter
            // belongs to the box too.
            for ( int y = 0; y < Image.GetHeight(); ++y )
                for ( int x = 0; x < Image.GetWidth(); ++x )
                    if ( Image.GetPixel( x, y ) >> 24 )
                        x0 = std::min( x0, x ), y0 = std::min( y0, y ), x1 = std::max( x1, x ), y1 = std::max( y1, y );
            ASSERT_GE( x1, 0 ) << pProvince->GetName().GetCharPtr() << " has no ink in language " << nLanguage;
            const CMatrix Label = World().Map().GetFrameMatrix( pProvince->GetName() + CString( "_label" ) );
            // Turns pixel columns into map units around the label's position: column 0 lies at
            // -0.6, and x1 = 127 gives +0.6. The added 1 takes in the full width of the last
            // pixel.
            const float fLeft = Label.m[3][0] - 0.6f + 1.2f * float( x0 ) / 128.0f;
            const float fRight = Label.m[3][0] - 0.6f + 1.2f * float( x1 + 1 ) / 128.0f;
            // Picture rows run down while z runs north, so the last row with ink gives the lower
            // side: y1 = 63 lies at -0.3 and y0 = 0 at +0.3.
            const float fBottom = Label.m[3][2] + 0.3f - 0.6f * float( y1 + 1 ) / 64.0f;
            const float fTop = Label.m[3][2] + 0.3f - 0.6f * float( y0 ) / 64.0f;
            for ( const SDisc& Disc : Discs )
            {
                // The point of the name's rectangle nearest to the disc's centre. If the centre
                // lies inside the rectangle, it is the centre itself, the distance is 0 and the
                // check fails as it should.
                const float x = std::clamp( Disc.x, fLeft, fRight ), z = std::clamp( Disc.z, fBottom, fTop );
                EXPECT_GE( std::hypot( x - Disc.x, z - Disc.z ), Disc.r - 1e-4f )
                    << "the name of " << pProvince->GetName().GetCharPtr() << " (" << Text.GetCharPtr() << ", language "
                    << nLanguage << ") touches " << Disc.Name;
            }
        }
}

// Every unit is drawn at one size, as pieces on a printed board: a piece may
// overhang a small province, but no piece covers a supply centre's star,
// and the feet of two provinces' pieces overlap only where they always
// have (the pairs of provinces below, at most 28 pairs of places: coasts
// and straits where two places lie closer than a piece is wide).
TEST( GraphicalMapContent, EveryUnitStandsAtOneSizeClearOfStarsAndOtherFeet )
{
    // A place where a unit stands, with the position and scale taken from its frame.
    struct SPlace
    {
        const TLocation* pLocation;
        float x, z, fScale;
    };
    std::vector<SPlace> Places;
    std::vector<std::pair<std::string, CMatrix>> Stars;
    for ( TProvince* pProvince : World().GameMap()->GetProvinces() )
    {
        for ( const TLocation* pLocation : pProvince->GetLocations() )
        {
            const CMatrix m = World().Map().GetObjectMatrix( pLocation );
            Places.push_back( { pLocation, m.m[3][0], m.m[3][2], std::hypot( m.m[0][0], m.m[0][1], m.m[0][2] ) } );
        }
        if ( pProvince->IsSupplyCenter() )
            Stars.emplace_back( pProvince->GetName().GetCharPtr(),
                                World().Map().GetFrameMatrix( pProvince->GetName() + CString( "_center" ) ) );
    }
    // More places than provinces, because some provinces have one for each coast. It also makes
    // sure that front() below has an element.
    ASSERT_GT( Places.size(), 75u );
    ASSERT_EQ( Stars.size(), 34u );
    const auto Name = []( const SPlace& Place ) { return std::string( Place.pLocation->GetName().GetCharPtr() ); };
    const auto ProvinceName = []( const SPlace& Place ) {
        return std::string( Place.pLocation->GetProvince()->GetName().GetCharPtr() );
    };
    const float fSize = Places.front().fScale;
    // The loop below only compares the places with each other, so this limit is what keeps them
    // from all being small alike.
    EXPECT_GT( fSize, 0.5f );
    for ( const SPlace& Place : Places )
        EXPECT_NEAR( Place.fScale, fSize, 1e-4f ) << Name( Place ) << " is drawn at another size than " << Name( Places.front() );
    // Taken from the map's own constant, so the test follows the radius that the map itself works
    // with.
    const float r = CGraphicalMap::UNIT_RADIUS;
    // Each place is held against each star and not only the one of its own province, as a piece
    // may overhang the border. The centres must be at least the piece's radius plus the star's
    // 0.15 apart, with 0.001 to spare for rounding.
    for ( const SPlace& Place : Places )
        for ( const auto& [Province, Star] : Stars )
            for ( const float t : { 0.0f, 0.5f, 1.0f } )
                EXPECT_GE( std::hypot( Star.m[3][0] - Place.x, Star.m[3][2] - ( Place.z + 0.3f * t * Place.fScale ) ),
                           r * Place.fScale + 0.15f - 1e-3f )
                    << "the piece at " << Name( Place ) << " covers the star of " << Province;
    // Within each pair the codes stand in alphabetical order, because the lookup below sorts its
    // two names first. A pair written the other way round would not be found.
    const std::set<std::pair<std::string, std::string>> Close = {
        { "adr", "tri" }, { "aeg", "gre" }, { "apu", "nap" }, { "bel", "pic" }, { "bel", "eng" },
        { "bul", "con" }, { "den", "kie" }, { "edi", "yor" }, { "eng", "lon" }, { "eng", "pic" },
        { "lon", "pic" }, { "lyo", "mar" }, { "mun", "tyr" } };
    int nOverlapping = 0;
    for ( size_t a = 0; a < Places.size(); ++a )
        for ( size_t b = a + 1; b < Places.size(); ++b )
        {
            // Places of one province, such as its two coasts, may lie as close as they like; the
            // rule concerns different provinces.
            if ( Places[a].pLocation->GetProvince() == Places[b].pLocation->GetProvince() )
                continue;
            // Compares the feet only, without the lean: two circles are apart when their centres
            // are at least the sum of the two scaled radii away from each other.
            if ( std::hypot( Places[a].x - Places[b].x, Places[a].z - Places[b].z ) >= r * ( Places[a].fScale + Places[b].fScale ) )
                continue;
            ++nOverlapping;
            // Kept in named variables, because std::minmax returns references to its arguments and
            // not copies.
            const std::string First = ProvinceName( Places[a] ), Second = ProvinceName( Places[b] );
            EXPECT_TRUE( Close.count( std::minmax( First, Second ) ) ) << "the feet at " << Name( Places[a] ) << " and " << Name( Places[b] ) << " overlap";
        }
    // Counts pairs of places, not of provinces, so one entry of the list can count more than once
    // where a province has several coasts.
    EXPECT_LE( nOverlapping, 28 );
}

// A dislodged unit stands beside the unit that took its place, the two side
// by side, and covers neither its province's name as drawn nor its star.
TEST( GraphicalMapContent, ADislodgedUnitStandsBesideItsPlaceClearOfItsName )
{
    const CGraphicalMap& Map = World().Map();
    int nPlaces = 0;
    for ( size_t i = 0; i < Map.GetProvinces().size(); ++i )
    {
        const TProvince* pProvince = Map.GetProvinces()[i];
        // Provinces and labels run in step by index. The cast gives null for a missing label as
        // well as for an object of another kind.
        const auto* pLabel = dynamic_cast<const CMapTextObject*>( Map.GetLabels()[i] );
        if ( !pLabel )
            continue; // a province of no place on the map
        CVector3 Min, Max;
        // The box of the ink in the label's own coordinates; the world matrix below carries two
        // opposite corners onto the map, so the name is measured where it is really drawn.
        pLabel->GetInkBox( Min, Max );
        const CMatrix& Drawn = Map.GetLabels()[i]->GetWorldMatrix();
        const CVector4 a = Drawn.Transform( Min.x, 0.0f, Min.z, 1.0f ), b = Drawn.Transform( Max.x, 0.0f, Max.z, 1.0f );
        // Sorted again after the transformation, since a label that is turned or mirrored can swap
        // the corners, and clamping needs the smaller bound first.
        const float x0 = std::min( a.x, b.x ), x1 = std::max( a.x, b.x ), z0 = std::min( a.z, b.z ), z1 = std::max( a.z, b.z );
        // For a province without a supply centre this is the identity matrix, so it may be used
        // only behind the check for a supply centre below.
        const CMatrix Centre = Map.GetFrameMatrix( pProvince->GetName() + CString( "_center" ) );
        for ( const TLocation* pLocation : pProvince->GetLocations() )
        {
            ++nPlaces;
            const CMatrix Place = Map.GetObjectMatrix( pLocation );
            // The second matrix is a shift relative to the place, not a position on the map, so it
            // has to be combined with the frame of the place.
            const CMatrix Beside = Place * Map.GetBesideMatrix( pLocation );
            const float fScale = std::hypot( Place.m[0][0], Place.m[0][1], Place.m[0][2] );
            const float x = Beside.m[3][0], z = Beside.m[3][2];
            const std::string Name = pLocation->GetName().GetCharPtr();
            // Two feet of radius 0.42 just touch at 0.84 times the scale. The limit of 0.8 lets
            // them overlap by 0.04 at most.
            EXPECT_GE( std::hypot( x - Place.m[3][0], z - Place.m[3][2] ), 0.8f * fScale ) << Name << ": the two pieces overlap";
            for ( const float t : { 0.0f, 0.5f, 1.0f } )
            {
                // The same three discs as for a unit in its place, now counted from the shifted
                // position.
                const float dz = z + 0.3f * t * fScale, r = 0.42f * fScale;
                EXPECT_GE( std::hypot( std::clamp( x, x0, x1 ) - x, std::clamp( dz, z0, z1 ) - dz ), r - 1e-3f )
                    << Name << ": the dislodged unit covers its province's name";
                if ( pProvince->IsSupplyCenter() )
                {
                    EXPECT_GE( std::hypot( Centre.m[3][0] - x, Centre.m[3][2] - dz ), r + 0.15f - 1e-3f )
                        << Name << ": the dislodged unit covers the supply centre";
                }
            }
        }
    }
    EXPECT_GT( nPlaces, 75 );
}

// Runs the generator into an empty folder and compares each file it writes with the one in the
// data folder, byte by byte. After a change to the generator or to its facts the data files must
// therefore be written anew.
TEST( GraphicalMapContent, TheGeneratorWritesTheCommittedFiles )
{
    std::error_code Code;
    // The link leads to the running test program on Linux, and the generator is looked for beside
    // it, whatever the current directory is.
    const std::filesystem::path Tool = std::filesystem::read_symlink( "/proc/self/exe", Code ).parent_path() / "map3dgen";
    ASSERT_TRUE( std::filesystem::exists( Tool ) ) << Tool;
    const std::filesystem::path Out = UniqueScratchPath( "map3dgen" );
    // A folder left from an earlier run would bring old files into the comparison.
    std::filesystem::remove_all( Out );
    // Only the normal output is thrown away; error messages of the generator still reach the
    // test's output.
    const std::string Command = Tool.string() + " " PALANDRY_SOURCE_DIR "/tools/facts " + Out.string() + " > /dev/null";
    ASSERT_EQ( std::system( Command.c_str() ), 0 ) << Command;
    int nCompared = 0;
    // Goes by the files written now. A file in the data folder that the generator does not write
    // is not looked at.
    for ( const auto& Entry : std::filesystem::recursive_directory_iterator( Out ) )
    {
        if ( !Entry.is_regular_file() )
            continue;
        const std::filesystem::path Relative = std::filesystem::relative( Entry.path(), Out );
        // Compared inside EXPECT_TRUE, so a difference prints the name below and not the whole
        // contents of both files.
        EXPECT_TRUE( ReadWhole( Entry.path() ) == ReadWhole( std::filesystem::path( PALANDRY_DATA_DIR ) / Relative ) )
            << Relative << " differs from the committed file";
        ++nCompared;
    }
    EXPECT_GE( nCompared, 75 + 10 );
    std::filesystem::remove_all( Out );
}

// ---------------------------------------------------------------------------
// The map's files, their faults and the answers of the map

// A map folder of its own for the default board: position files and colours
// as the test writes them (no province files: the meshes come from the
// types registered for the default map).
class CTestFolder
{
public:
    // Makes an empty folder under a name of its own; the destructor removes it with whatever the
    // test has written.
    CTestFolder() : _Path( UniqueScratchPath( "graphicalmap_folder" ) )
    {
        std::filesystem::remove_all( _Path );
        std::filesystem::create_directories( _Path );
    }
    ~CTestFolder() { std::filesystem::remove_all( _Path ); }
    // The temporary stream is closed at the end of the statement, so the file is complete when a
    // map is built after it. Writing the same name again replaces the file.
    void Write( const std::string& Name, const std::string& Text ) { std::ofstream( _Path / Name, std::ios::binary ) << Text; }
    CString Path() const { return CString( _Path.string().c_str() ); }

    // Builds a map that reads this folder but takes the graphics, the board and the mesh types
    // from the shared world. The files must be written before the call. The scenes are passed by
    // pointer and must live longer than the map.
    std::unique_ptr<CGraphicalMap> Build( CScene& MapScene, CScene& MarkerScene, TNation* pLocal = TNation::Null() )
    {
        return std::make_unique<CGraphicalMap>( &World().Graphics(), &MapScene, &MarkerScene, World().GameMap(), Path(),
                                                World().MeshTypes(), pLocal );
    }

private:
    std::filesystem::path _Path;
};

// The red of each extra colour is its index divided by 10, so a test can tell from the red alone
// which one was chosen. Only three nations get a colour.
const char* const GOOD_COLORS = "nationcolors = {\n Austria = { 0.9 0.9 0.6 }\n England = { 0.5 0.9 0.9 }\n"
                                " France = { 0.1 0.2 0.3 }\n}\nextracolors = {\n"
                                " a = { 0 0 0 } b = { 0.1 0 0 } c = { 0.2 0 0 } d = { 0.3 0 0 }\n"
                                " e = { 0.4 0 0 } f = { 0.5 0 0 } g = { 0.6 0 0 } h = { 0.7 0 0 }\n}\n";

// Writes one named frame holding a matrix, in the text form of the position files; Numbers is
// sixteen values with commas between them.
std::string Frame( const std::string& Name, const std::string& Numbers )
{
    return "Frame " + Name + " {\n FrameTransformMatrix {\n  " + Numbers + ";;\n }\n}\n";
}

// Both are unturned and unscaled, with the position in the last four numbers. They differ in every
// coordinate, so any one of them shows which frame was read.
const std::string MATRIX_1 = "1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1";
const std::string MATRIX_2 = "1,0,0,0,0,1,0,0,0,0,1,0,4,5,6,1";

struct SScenes
{
    // Declared before the map in each test, so the map is destroyed first. The destructor then
    // takes the objects out of the map scene before the scenes themselves go.
    CScene Map, Marker;
    ~SScenes() { Map.ClearObjects(); }
};

TEST( GraphicalMapFiles, FramesAreReadAsTheFramesOfTheFilesGiveThem )
{
    CTestFolder Folder;
    Folder.Write( "positions.x",
                  "xof 0303txt 0032\n"
                  // An unnamed object before any named one stores nothing.
                  "FrameTransformMatrix { " + MATRIX_2 + ";; }\n" +
                  Frame( "LON_LABEL", MATRIX_1 ) + Frame( "both", MATRIX_1 ) +
                  // A data object shorter than a matrix is refused.
                  "Frame short {\n FrameTransformMatrix {\n  1,2,3;;\n }\n}\n" +
                  // A named object directly followed by another stores nothing under the first.
                  "Frame outer {\n Frame inner {\n  FrameTransformMatrix { " + MATRIX_2 + ";; }\n }\n}\n" );
    // The name "both" stands in two files with different matrices, which shows below which file
    // counts.
    Folder.Write( "arrow_positions_land.x", "xof 0303txt 0032\n" + Frame( "both", MATRIX_2 ) + Frame( "arrow", MATRIX_2 ) );
    Folder.Write( "colors.txt", GOOD_COLORS );
    SScenes Scenes;
    CExpectAssertions Expected; // the missing arrow frames assert
    std::unique_ptr<CGraphicalMap> pMap = Folder.Build( Scenes.Map, Scenes.Marker );

    // Letter case is ignored; the first file's frame wins.
    EXPECT_FLOAT_EQ( pMap->GetFrameMatrix( CString( "lon_label" ) ).m[3][2], 3.0f );
    EXPECT_FLOAT_EQ( pMap->GetFrameMatrix( CString( "both" ) ).m[3][0], 1.0f );
    EXPECT_FLOAT_EQ( pMap->GetFrameMatrix( CString( "ARROW" ) ).m[3][1], 5.0f );
    EXPECT_TRUE( pMap->GetFrameMatrix( CString( "short" ) ) == CMatrix() );
    EXPECT_TRUE( pMap->GetFrameMatrix( CString( "outer" ) ) == CMatrix() );
    EXPECT_FLOAT_EQ( pMap->GetFrameMatrix( CString( "inner" ) ).m[3][2], 6.0f );
    // The four are lon_label, both, arrow and inner. The unnamed object, the short one and the
    // outer frame store nothing.
    EXPECT_EQ( pMap->GetFrameCount(), 4 );
    // A location without a frame: identity, and an assertion unless it is
    // the null location.
    EXPECT_TRUE( pMap->GetObjectMatrix( TMap::GetNullLocation() ) == CMatrix() );
    // Has to come before the lookup for Munich, which does assert; after it the guard could no
    // longer tell the two apart.
    EXPECT_FALSE( Expected.Saw( "pMatrix" ) );
    EXPECT_TRUE( pMap->GetObjectMatrix( Province( "mun" )->GetLocations().front() ) == CMatrix() );
    EXPECT_TRUE( Expected.Saw( "pMatrix" ) );
    // Highlights reach every mesh of the province and are cleared.
    pMap->HighlightProvince( Province( "mun" ), 0x80FF0000u );
    const auto& Provinces = pMap->GetProvinces();
    // Meshes and provinces run in step by index, so the place of Munich in one list finds its mesh
    // in the other.
    CGraphicalObject* pMunich = pMap->GetMeshes()[size_t( std::find( Provinces.begin(), Provinces.end(), Province( "mun" ) ) - Provinces.begin() )];
    EXPECT_EQ( pMunich->GetHighlightColor(), 0x80FF0000u );
    pMap->ClearHighlights();
    EXPECT_EQ( pMunich->GetHighlightColor(), 0u );
    // The meshes are there all the same (no decoration mesh in this folder).
    EXPECT_EQ( pMap->GetMeshes().size(), 75u );
}

TEST( GraphicalMapFiles, ShortDataObjectsAreNeverReadPastTheirEnd )
{
    // Every cut of a frame file reads without fault, and no frame is made
    // from fewer than sixteen numbers.
    const std::string Whole = "xof 0303txt 0032\n" + Frame( "a", MATRIX_1 ) + Frame( "b", MATRIX_2 );
    // Runs from the empty text to the whole one, so the file is broken off once after every single
    // character.
    for ( size_t n = 0; n <= Whole.size(); ++n )
    {
        std::string Error;
        // A matrix is sixteen floats of four bytes, 64 in all, so a child may hold that much or
        // less but not more. The error text is not looked at, as many of the cuts are rightly
        // faulty.
        ReadXDataObjects( Whole.substr( 0, n ), [&]( const SXDataObject& Object ) {
            for ( const SXDataObject& Child : Object.Children )
                EXPECT_TRUE( Child.GetDataSize() == 64u || Child.GetDataSize() < 64u );
        }, Error );
    }
    CTestFolder Folder;
    Folder.Write( "positions.x", "xof 0303txt 0032\nFrame a {\n FrameTransformMatrix {\n  1.5;;\n }\n}\n" + Frame( "b", MATRIX_2 ) );
    Folder.Write( "colors.txt", GOOD_COLORS );
    SScenes Scenes;
    CExpectAssertions Expected;
    std::unique_ptr<CGraphicalMap> pMap = Folder.Build( Scenes.Map, Scenes.Marker );
    // The short frame is refused by itself, and the frame after it is still read.
    EXPECT_TRUE( pMap->GetFrameMatrix( CString( "a" ) ) == CMatrix() );
    EXPECT_FLOAT_EQ( pMap->GetFrameMatrix( CString( "b" ) ).m[3][0], 4.0f );
}

TEST( GraphicalMapFiles, FaultyColourFilesLeaveAMapThatShows )
{
    struct SCase
    {
        const char* pName;
        const char* pText; // null: no file
        size_t nNations, nExtras;
    };
    // In the second row Austria is kept, but reading ends at the unknown nation: England and the
    // extra colours after it are not read, hence no extras. In the broken block not even Austria
    // counts.
    const SCase Cases[] = {
        { "missing", nullptr, 0, 0 },
        { "unknown nation", "nationcolors = { Austria = { 1 0 0 } Atlantis = { 0 1 0 } England = { 0 0 1 } }\nextracolors = { a = { 1 1 1 } }\n", 1, 0 },
        { "no extracolors", "nationcolors = { Austria = { 1 0 0 } }\n", 1, 0 },
        { "broken block", "nationcolors = { Austria = { 1 0 \n", 0, 0 },
        { "empty extracolors", "extracolors = { }\n", 0, 0 },
    };
    for ( const SCase& Case : Cases )
    {
        // A new folder for each case, so no colour file is left over for the case in which it is
        // missing.
        CTestFolder Folder;
        if ( Case.pText )
            Folder.Write( "colors.txt", Case.pText );
        SScenes Scenes;
        CExpectAssertions Expected;
        std::unique_ptr<CGraphicalMap> pMap;
        ASSERT_NO_THROW( pMap = Folder.Build( Scenes.Map, Scenes.Marker ) ) << Case.pName;
        EXPECT_EQ( pMap->GetMeshes().size(), 75u ) << Case.pName;
        EXPECT_EQ( pMap->GetExtraColorCount(), Case.nExtras ) << Case.pName;
        // An empty list of extra colours is no division by zero.
        TMap* pGameMap = World().GameMap();
        // Three recipients are what makes the map turn to the extra colours. None of these cases
        // has any, so the answer must be the plain 0.5 grey.
        CNationSet Three( pGameMap->GetNation( CString( "Austria" ) ), pGameMap->GetNation( CString( "England" ) ) );
        Three.Add( pGameMap->GetNation( CString( "France" ) ) );
        const CColor Color = pMap->GetContextColor( CDimension( TPalandryTime(), CStage(), Three ) );
        EXPECT_FLOAT_EQ( Color.r, 0.5f ) << Case.pName;
    }
}

TEST( GraphicalMapFiles, AColourFileNamingANationItLacksOrTwiceIsLoggedNotAsserted )
{
    // No assertion may be reported (the guard fails the test on one): a
    // colour file is input.
    struct SCase
    {
        const char* pName;
        const char* pText;
        size_t nNations, nExtras;
        float fAustriaRed;
    };
    // An unknown nation ends the reading, but a repeated one is only passed over: the first
    // Austria keeps its red of 1, and England and the extra colour are still read, giving 2 and 1.
    const SCase Cases[] = {
        { "unknown nation", "nationcolors = { Austria = { 1 0 0 } Atlantis = { 0 1 0 } England = { 0 0 1 } }\nextracolors = { a = { 1 1 1 } }\n", 1, 0, 1.0f },
        { "twice", "nationcolors = { Austria = { 1 0 0 } Austria = { 0 1 0 } England = { 0 0 1 } }\nextracolors = { a = { 1 1 1 } }\n", 2, 1, 1.0f },
    };
    for ( const SCase& Case : Cases )
    {
        CTestFolder Folder;
        Folder.Write( "colors.txt", Case.pText );
        std::vector<std::pair<TNation*, CColor*>> Nations;
        std::vector<CColor*> Extras;
        // Called directly, without building a map, since building one in this folder would assert
        // for the missing frames and hide what is tested here.
        CGraphicalMap::ReadColorFile( Folder.Path() + CString( "/colors.txt" ), *World().GameMap(), Nations, Extras );
        EXPECT_EQ( Nations.size(), Case.nNations ) << Case.pName;
        EXPECT_EQ( Extras.size(), Case.nExtras ) << Case.pName;
        ASSERT_FALSE( Nations.empty() ) << Case.pName;
        EXPECT_EQ( Nations[0].first, World().GameMap()->FindNationByName( CString( "Austria" ) ) ) << Case.pName;
        EXPECT_FLOAT_EQ( Nations[0].second->r, Case.fAustriaRed ) << Case.pName;
        // The function fills the lists with colours made for the caller, who has to delete them.
        for ( auto& Entry : Nations )
            delete Entry.second;
        for ( CColor* pColor : Extras )
            delete pColor;
    }
}

TEST( GraphicalMapFiles, ColoursOfNationsAndContexts )
{
    CTestFolder Folder;
    Folder.Write( "colors.txt", GOOD_COLORS );
    SScenes Scenes;
    CExpectAssertions Expected;
    TMap* pGameMap = World().GameMap();
    TNation* pAustria = pGameMap->GetNation( CString( "Austria" ) );
    TNation* pEngland = pGameMap->GetNation( CString( "England" ) );
    TNation* pFrance = pGameMap->GetNation( CString( "France" ) );
    // Austria is the local nation here, which decides the colour of a conversation between two.
    std::unique_ptr<CGraphicalMap> pMap = Folder.Build( Scenes.Map, Scenes.Marker, pAustria );

    const CColor Null = pMap->GetNationColor( TNation::Null() );
    EXPECT_FLOAT_EQ( Null.g, 0.8f );
    EXPECT_FLOAT_EQ( pMap->GetNationColor( pEngland ).r, 0.5f );

    // Asks for the colour of a conversation among the given nations at the given stage. A draft
    // needs a nation it belongs to, here Austria; the other stages get none.
    auto Context = [&]( std::vector<TNation*> Nations, int nStage ) {
        CNationSet Set;
        for ( TNation* p : Nations )
            Set.Add( p );
        return pMap->GetContextColor( CDimension( TPalandryTime(), CStage( nStage, nStage == CStage::DRAFT ? pAustria : nullptr ), Set ) );
    };
    // One recipient: its colour, also when it is the local nation.
    EXPECT_FLOAT_EQ( Context( { pAustria }, CStage::TRUTH ).b, 0.6f );
    // Two recipients, neither local: grey.
    EXPECT_FLOAT_EQ( Context( { pEngland, pFrance }, CStage::TRUTH ).r, 0.5f );
    EXPECT_FLOAT_EQ( Context( { pEngland, pFrance }, CStage::TRUTH ).g, 0.5f );
    // Two with the local nation: the other's.
    EXPECT_FLOAT_EQ( Context( { pAustria, pFrance }, CStage::TRUTH ).b, 0.3f );
    // A draft is see-through, more so when it is not the conversation shown
    // (with the setting to show inactive negotiations see-through on).
    ASSERT_TRUE( GetSettings()->GetInterfaceSettings().GetShowInactiveNegotiationsTransparent() );
    // From here on the conversation shown is the one with England, so England's draft is the
    // active one and France's is not.
    pMap->SetSpeakToNationsQuery( [&]() { return CNationSet( pEngland ); } );
    EXPECT_FLOAT_EQ( Context( { pEngland }, CStage::DRAFT ).a, 0.4f );
    EXPECT_FLOAT_EQ( Context( { pEngland }, CStage::TRUTH ).a, 1.0f );
    // The reduction applies twice: 0.4 for the draft, times 0.4 for the conversation not shown,
    // makes 0.16.
    EXPECT_FLOAT_EQ( Context( { pFrance }, CStage::DRAFT ).a, 0.16f );
    // Three recipients: extra colour 79 * 3 + 23 * (sum of their ids) modulo 8.
    const int nIds = pAustria->GetNumericId().GetId() + pEngland->GetNumericId().GetId() + pFrance->GetNumericId().GetId();
    // If the ids added up to 3, it would be 237 + 69 = 306, which leaves 2 when divided by 8:
    // extra colour 2 with a red of 0.2.
    const float fExpected = float( ( 79 * 3 + 23 * nIds ) % 8 ) / 10.0f;
    EXPECT_NEAR( Context( { pAustria, pEngland, pFrance }, CStage::TRUTH ).r, fExpected, 1e-6f );
    // The same nations in another order give the same colour, as only the number and the sum of
    // the ids enter into it.
    EXPECT_NEAR( Context( { pFrance, pAustria, pEngland }, CStage::TRUTH ).r, fExpected, 1e-6f );
}

TEST( GraphicalMapFiles, TheGamesColourFileGivesEveryNationItsOwnColour )
{
    // Holds the colours met so far. Inserting one a second time reports false, which names the
    // second nation of the pair.
    std::set<std::tuple<float, float, float>> Seen;
    for ( const TNation* pNation : World().GameMap()->GetNations() )
    {
        const CColor Color = World().Map().GetNationColor( pNation );
        EXPECT_TRUE( Seen.insert( { Color.r, Color.g, Color.b } ).second ) << pNation->GetName().GetCharPtr();
    }
    EXPECT_EQ( Seen.size(), 7u );
    EXPECT_EQ( World().Map().GetExtraColorCount(), 8u );
    EXPECT_EQ( World().Map().GetSupplyCenterMarkers().size(), 34u );
}

TEST( GraphicalMapFiles, TerritorialColoursShadeHomesAndHoldings )
{
    CTestFolder Folder;
    Folder.Write( "colors.txt", GOOD_COLORS );
    SScenes Scenes;
    CExpectAssertions Expected;
    std::unique_ptr<CGraphicalMap> pMap = Folder.Build( Scenes.Map, Scenes.Marker );
    CPlayEnvironment& Environment = CGraphicalMapWorld::Environment();
    // An ordinary local here, as the map only takes a reference to it; the match given to a game
    // world has to be made with new.
    Match Game( &Environment.Maps, &Environment.Players );
    // Goes first, so that provinces the territorial colours leave alone stay white.
    pMap->ResetProvinceColors();
    pMap->ShowTerritorialColors( Game );
    auto MeshOf = [&]( const char* pCode ) {
        const auto& Provinces = pMap->GetProvinces();
        return pMap->GetMeshes()[size_t( std::find( Provinces.begin(), Provinces.end(), Province( pCode ) ) - Provinces.begin() )];
    };
    // Austria's homes (0.9 0.9 0.6) darkened, England's (0.5 0.9 0.9) lightened.
    EXPECT_NEAR( MeshOf( "vie" )->GetColor().r, 0.225f, 1e-5f );
    // Darkening leaves a quarter of each channel: 0.9 becomes 0.225 and 0.6 becomes 0.15. The
    // colour mode is off for a darkened province and on for a lightened one.
    EXPECT_NEAR( MeshOf( "vie" )->GetColor().b, 0.15f, 1e-5f );
    EXPECT_FALSE( MeshOf( "vie" )->GetColorMode() );
    EXPECT_NEAR( MeshOf( "lon" )->GetColor().r, 0.6667f, 1e-3f );
    // Lightening leaves two thirds of the distance to white: 0.5 becomes 1 - 0.5 * 2 / 3 = 0.667,
    // and 0.9 becomes 0.933.
    EXPECT_NEAR( MeshOf( "lon" )->GetColor().g, 0.9333f, 1e-3f );
    EXPECT_TRUE( MeshOf( "lon" )->GetColorMode() );
    // France's (0.1 0.2 0.3), dark in every channel, lightened further: its
    // land never takes the shade of its units.
    EXPECT_NEAR( MeshOf( "par" )->GetColor().r, 0.64f, 1e-3f );
    // For a dark colour only 0.4 of the distance to white is left: 0.1 becomes 1 - 0.9 * 0.4 =
    // 0.64, and 0.3 becomes 0.72.
    EXPECT_NEAR( MeshOf( "par" )->GetColor().b, 0.72f, 1e-3f );
    EXPECT_TRUE( MeshOf( "par" )->GetColorMode() );
    // Nobody's home, nobody's holding: white.
    EXPECT_FLOAT_EQ( MeshOf( "boh" )->GetColor().r, 1.0f );

    // Without any province the search for the smallest corner keeps its starting value, so the
    // result is no place on the map.
    const CVector4 None = pMap->GetProvincesMinCorner( {} );
    EXPECT_FLOAT_EQ( None.x, 99999.0f );
    EXPECT_FLOAT_EQ( None.w, 0.0f );
}

TEST( GraphicalMapFiles, ArrowKeysDropTheCoastOfTheLocation )
{
    TMap* pGameMap = World().GameMap();
    // Searches by the location's own name, with the coast in it, and gives the null location when
    // nothing matches.
    auto Location = [&]( const char* pName ) {
        for ( TProvince* p : pGameMap->GetProvinces() )
            for ( TLocation* l : p->GetLocations() )
                if ( l->GetName() == CString( pName ) )
                    return l;
        return TMap::GetNullLocation();
    };
    EXPECT_EQ( std::string( CGraphicalMap::GetArrowKey( Location( "mun" ), Location( "boh" ) ).GetCharPtr() ), "mun_boh" );
    // Only the start loses its coast. Arrows leaving either coast of a province for the same place
    // share one frame, while an arrow arriving keeps the coast, as the next line shows with
    // mao_spa_nc.
    EXPECT_EQ( std::string( CGraphicalMap::GetArrowKey( Location( "spa_nc" ), Location( "mao" ) ).GetCharPtr() ), "spa_mao" );
    EXPECT_EQ( std::string( CGraphicalMap::GetArrowKey( Location( "mao" ), Location( "spa_nc" ) ).GetCharPtr() ), "mao_spa_nc" );
}
} // namespace
