#ifndef PALANDRY_TESTS_MAP3D_GRAPHICALMAPWORLD_H
#define PALANDRY_TESTS_MAP3D_GRAPHICALMAPWORLD_H

// The default map of the data folder built into a graphical map, drawn by
// the OpenGL device headless on Mesa's software renderer at 1024 x 768, as
// the game screen builds it: the graphics definitions, the map's generated
// province types, the map light. Made once for the whole test program.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "application/graphicssettings.h"
#include "foundation/blob.h"
#include "foundation/file.h"
#include "foundation/localisation.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/nation.h"
#include "platform/render/d3dxmath.h"
#include "graphics/graphics.h"
#include "platform/render/image.h"
#include "graphics/scene.h"
#include "graphicstypes/gfxtypefactory.h"
#include "map3d/graphicalmap.h"
#include "map3d/mapcamera.h"
#include "platform/render/gl/gldevice.h"
#include "tests/graphicstypes/glpixels.h"
#include "playenvironment.h"

class CGraphicalMapWorld
{
public:
    static constexpr uint32_t WIDTH = 1024;
    static constexpr uint32_t HEIGHT = 768;

    static CGraphicalMapWorld& Get()
    {
        static std::unique_ptr<CGraphicalMapWorld> s_pWorld( new CGraphicalMapWorld );
        // A test of the program may have drawn with a device of its own
        // since: this one draws with its context again.
        s_pWorld->_pDevice->MakeCurrent();
        return *s_pWorld;
    }

    ~CGraphicalMapWorld()
    {
        _pMap.reset();
        // As the game screen leaves its map scene: without deleting.
        _MapScene.ClearObjects();
        if ( _pGraphics )
        {
            _pGraphics->RemoveObjectTypes( _MeshTypes );
            _pGraphics->DeleteDisplayWindow( _pWindow );
        }
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
    }

    // The system configuration, the maps and the players of a game.
    static CPlayEnvironment& Environment()
    {
        static CPlayEnvironment s_Environment( "UNNAMED_SESSION" );
        return s_Environment;
    }

    CGraphics& Graphics() { return *_pGraphics; }
    CGraphicalMap& Map() { return *_pMap; }
    TMap* GameMap() { return _pDefinition->GetMap(); }
    CDisplayWindow* Window() { return _pWindow; }
    CLight* Light() { return _pLight; }
    render::CGLDevice* Device() { return _pDevice; }
    const std::vector<CString>& MeshTypes() const { return _MeshTypes; }

    // The whole map seen from straight above, as the top-down view shows it
    // zoomed out to take in all of Europe.
    void LookAtWholeMap()
    {
        CMapCamera Camera;
        Camera.Attach( _pWindow, CPoint( int( WIDTH ), int( HEIGHT ) ) );
        Camera.SetTopDownView();
        _pWindow->SetProjection( true, 27.6f, 20.7f );
    }

    // The whole map in the perspective view, from high above and a little
    // to the south.
    void LookDownOnWholeMap()
    {
        CMapCamera Camera;
        Camera.Attach( _pWindow, CPoint( int( WIDTH ), int( HEIGHT ) ) );
        _pWindow->SetProjection( false, 20.0f, 15.0f );
        Camera.PlaceCamera( CVector3( 0, 0, 0 ), CVector3( 0, 28, -1 ) );
        const CVector3 Up( 0, 1, 0 );
        _pWindow->GetCamera()->SetUp( &Up );
    }

    // Sea, land, labels and the supply centres, in the game screen's order.
    std::vector<uint32_t> Draw()
    {
        _pGraphics->Clear();
        for ( CScene* pScene : { &_WaterScene, _pMap->GetSeaScene(), _pMap->GetLandScene(), &_MarkerScene, _pMap->GetLabelScene() } )
        {
            pScene->Update();
            _pGraphics->RenderDisplayWindow( _pWindow, pScene );
        }
        return glpixels::BackBuffer( _pDevice, WIDTH, HEIGHT );
    }

    // Where the frame's position shows on the screen, in pixels.
    CVector4 ScreenPoint( const CMatrix& Frame )
    {
        CCamera* pCamera = _pWindow->GetCamera();
        CVector4 p( Frame.m[3][0], Frame.m[3][1], Frame.m[3][2], 1.0f );
        p.Transform( pCamera->GetViewMatrix() );
        p.Transform( pCamera->GetProjectionMatrix() );
        return CVector4( ( p.x / p.w * 0.5f + 0.5f ) * float( WIDTH ), ( 0.5f - p.y / p.w * 0.5f ) * float( HEIGHT ), 0,
                         1 );
    }

    // A picture into the build folder (beside the test program).
    static std::string SavePicture( const std::vector<uint32_t>& Pixels, const std::string& Name )
    {
        std::error_code Code;
        const std::filesystem::path Folder = std::filesystem::read_symlink( "/proc/self/exe", Code ).parent_path();
        const std::string Path = ( Folder / Name ).string();
        SImage Image;
        Image.nWidth = WIDTH;
        Image.nHeight = HEIGHT;
        Image.Pixels = Pixels;
        for ( uint32_t& p : Image.Pixels )
            p |= 0xFF000000u;
        std::string Error;
        EXPECT_TRUE( image::WritePNG( Path, Image, Error ) ) << Error;
        return Path;
    }

private:
    CGraphicalMapWorld()
    {
        Environment();
        static bool s_bTexts = false;
        if ( !s_bTexts )
        {
            CDiscFile File( CString( "interface/text.csv" ), FILE_MODE_TEXT, false );
            LoadTextDatabase( File );
            s_bTexts = true;
        }
        InstallGfxTypeFactory();
        std::string Error;
        _pDevice = render::CGLDevice::CreateHeadless( WIDTH, HEIGHT, Error );
        if ( !_pDevice )
            throw std::runtime_error( Error );
        _Settings.SetSize( CPoint( int( WIDTH ), int( HEIGHT ) ) );
        _Settings.SetShadows( false );
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        // As the game does: a type loads when an object of it is first made.
        _pGraphics->SetLoadOnFirstUse( true );
        {
            CParser Parser( new CTextLexer( new CDiscFile( CString( "interface/graphics.txt" ), FILE_MODE_TEXT, false ) ),
                            CString( "UNNAMED_SESSION" ) );
            _pGraphics->Read( Parser );
        }
        _pDefinition.reset( LoadMapDefinition( CString( "gfx/map/default" ), nullptr ) );
        if ( !_pDefinition )
            throw std::runtime_error( "the default map does not load" );
        const std::string Types = MakeProvinceMeshTypes( *_pDefinition ).GetCharPtr();
        CBlob Blob;
        Blob.Append( Types.data(), static_cast<int>( Types.size() ) );
        CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
        _MeshTypes = _pGraphics->AddObjectTypes( Parser );

        _pWindow = _pGraphics->CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( int16_t( WIDTH ), int16_t( HEIGHT ) ) ),
                                                    CVector3( 0, 3, 0 ), CVector3( 0, 0, 0 ), CVector3( 0, 0, 1 ), false,
                                                    0.8f, 4.0f / 3.0f, 0.1f, 100.0f, true );
        _pLight = _pGraphics->CreateLight( CString( "MapLight" ), &_MarkerScene );
        _pMap = std::make_unique<CGraphicalMap>( _pGraphics.get(), &_MapScene, &_MarkerScene, _pDefinition->GetMap(),
                                                 _pDefinition->GetPath(), _MeshTypes, TNation::Null() );
        // The water and the backdrop around the map, as the game screen
        // makes them.
        for ( const char* pType : { "Backdrop", "WaterPlane2", "WaterPlane" } )
            if ( CGraphicalObject* pObject = _pGraphics->Create3dObject( CString( pType ), &_WaterScene ) )
                pObject->Show();
        _WaterScene.AddLight( _pLight );
        _pMap->GetSeaScene()->AddLight( _pLight );
        _pMap->GetLandScene()->AddLight( _pLight );
        _pLight->SetDiffuse( 1, 1, 1, 1 );
        _pLight->SetDirection( -0.5f, -0.8f, 0.3f );
        LookAtWholeMap();
    }

    CGraphicsSettings _Settings;
    render::CGLDevice* _pDevice = nullptr;
    std::unique_ptr<CGraphics> _pGraphics;
    std::unique_ptr<TMapDefinition> _pDefinition;
    std::vector<CString> _MeshTypes;
    // The game screen's map scene never deletes its objects: the graphical
    // map's own scenes do.
    CScene _MapScene;
    CScene _MarkerScene;
    CScene _WaterScene;
    CDisplayWindow* _pWindow = nullptr;
    CLight* _pLight = nullptr;
    std::unique_ptr<CGraphicalMap> _pMap;
};

#endif
