#ifndef PALANDRY_TESTS_MARKERS_MARKERFIXTURE_H
#define PALANDRY_TESTS_MARKERS_MARKERFIXTURE_H

// The markers of the standard game on the map of Europe, drawn by the
// OpenGL device headless on Mesa at 1024 x 768 and seen from straight
// above, with the game screen's GUI definitions and one local session whose
// game world has France at this machine. The test mouse drives the GUI
// manager as the game screen does each frame.

#include <gtest/gtest.h>

#include <memory>

#include "../gamecommands/gamedriver.h"
#include "../gui/guitestsupport.h"
#include "../map3d/graphicalmapworld.h"

#include "adjudication/match.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/province.h"
#include "gui/gui.h"
#include "gui/guitypeclasses.h"
#include "markers/mapmarker.h"
#include "markers/markercontroller.h"
#include "markers/unitmarker.h"
#include "negotiation/expressionset.h"
#include "screenpoints.h"

namespace markertest
{

class MarkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _pDriver = std::make_unique<gamedriver::TGameDriver>( false, 0, GAME_WORLD_LOCAL );
        World().SetLocalNation( CString( "France" ) );
        CGraphicalMapWorld& Map = CGraphicalMapWorld::Get();
        Map.LookDownOnWholeMap();
        // Picking looks through a shown camera only.
        Map.Window()->GetCamera()->Show();
        // The graphical map over the game's own map, so that a picked
        // province is the match's province.
        _pMap = std::make_unique<CGraphicalMap>( &Map.Graphics(), &_MapScene, &_MarkerScene, matchtest::DefaultMap(),
                                                 CString( "gfx/map/default" ), Map.MeshTypes(), TNation::Null() );
        // The sun of the map shines, as the screen's light rig has it.
        Map.Light()->Show();
        _MarkerScene.AddLight( Map.Light() );
        _pMap->GetLandScene()->AddLight( Map.Light() );
        _pMap->GetSeaScene()->AddLight( Map.Light() );
        _pGui = std::make_unique<CGui>( &Map.Graphics(), nullptr );
        RegisterGuiTypeClasses( *_pGui );
        ASSERT_TRUE( _pGui->ReadFile( CString( "interface\\gameentryguitypes.txt" ) ) );
        ASSERT_TRUE( _pGui->ReadFile( CString( "interface\\mapguitypes.txt" ) ) );
        _pMarkers = std::make_unique<CMarkerController>(
            &Map.Graphics(), _pGui.get(), &World(), _pMap.get(), &_MarkerScene, &_MirrorScene, Map.Window(), &_Mouse,
            [this]( std::unique_ptr<CCommand> pCommand ) {
                _pDriver->Host().Post( pCommand.release() );
                _pDriver->Advance( 2 );
                ++_nPosted;
            } );
    }
    void TearDown() override
    {
        _pMarkers.reset();
        _pGui.reset();
        _pMap.reset();
        _MapScene.ClearObjects();
        _pDriver.reset();
    }

    CGameWorld& World() { return _pDriver->Host().World(); }
    Match& Game() { return _pDriver->Host().Game(); }
    CGraphicalMapWorld& MapWorld() { return CGraphicalMapWorld::Get(); }

    // One frame of the screen: the markers drawn over the map, then the
    // GUI manager's step with the mouse.
    std::vector<uint32_t> Frame()
    {
        CGraphics& Graphics = MapWorld().Graphics();
        Graphics.Clear();
        for ( CScene* pScene : { _pMap->GetSeaScene(), _pMap->GetLandScene(), &_MarkerScene } )
        {
            pScene->Update();
            Graphics.RenderDisplayWindow( MapWorld().Window(), pScene );
        }
        Graphics.RenderSpriteLayer();
        _pGui->Update( _Mouse, _Keyboard, CKeyEvent() );
        return glpixels::BackBuffer( MapWorld().Device(), CGraphicalMapWorld::WIDTH, CGraphicalMapWorld::HEIGHT );
    }

    // Where a location's frame shows on the screen.
    CPoint ScreenPointOf( const char* pLocation )
    {
        const CVector4 p = MapWorld().ScreenPoint( _pMap->GetObjectMatrix( matchtest::Location( pLocation ) ) );
        return CPoint( int( p.x ), int( p.y ) );
    }

    CUnitMarker* UnitMarkerAt( const char* pLocation )
    {
        for ( CMapMarker* pMarker : _pMarkers->GetLiveMarkers() )
            if ( auto* pUnit = dynamic_cast<CUnitMarker*>( pMarker ) )
                if ( pUnit->GetLocation() == matchtest::Location( pLocation ) )
                    return pUnit;
        return nullptr;
    }

    // Press on one point, move to another, release: a frame each.
    void DragBetween( CPoint From, CPoint To )
    {
        _Mouse._Position = From;
        Frame();
        _Mouse._bLeft = true;
        Frame();
        _Mouse._Position = To;
        Frame();
        _Mouse._bLeft = false;
        Frame();
    }
    // Press on one location's unit, move to another, release.
    void Drag( const char* pFrom, const char* pTo ) { DragBetween( ScreenPointOf( pFrom ), ScreenPointOf( pTo ) ); }

    // A click on a point: press and release, a frame each.
    void Click( CPoint At )
    {
        _Mouse._Position = At;
        Frame();
        _Mouse._bLeft = true;
        Frame();
        _Mouse._bLeft = false;
        Frame();
    }

    // The menu row whose title reads so, clicked with the mouse.
    bool Choose( const std::string& Title )
    {
        CArmyCommandOption* pRow = RowTitled( *_pMarkers, Title );
        if ( !pRow )
            return false;
        Click( MiddleOf( *pRow ) );
        return true;
    }

    std::vector<std::string> MenuTitles()
    {
        std::vector<std::string> Titles;
        if ( CUnitCommandMenu* pMenu = _pMarkers->GetCommandMenu() )
            for ( CArmyCommandOption* pRow : pMenu->GetItems() )
                Titles.push_back( pRow->GetCommand()->GetTitle().GetText( 0 ).GetCharPtr() );
        return Titles;
    }

    std::unique_ptr<gamedriver::TGameDriver> _pDriver;
    std::unique_ptr<CGraphicalMap> _pMap;
    std::unique_ptr<CGui> _pGui;
    std::unique_ptr<CMarkerController> _pMarkers;
    CScene _MapScene;
    CScene _MarkerScene;
    CScene _MirrorScene;
    CTestMouse _Mouse;
    CTestMouse _Keyboard;
    int _nPosted = 0;
};

}

#endif
