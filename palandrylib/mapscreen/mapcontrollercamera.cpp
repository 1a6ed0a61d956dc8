// The game screen's map: its meshes, water, backdrop and light, the
// markers over it, and the camera's views.

#include "adjudication/match.h"
#include "mapscreen/mapcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "gamecommands/commands.h"
#include "gameentry/settingsscreen.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "graphics/graphicalobject.h"
#include "gui/listbox.h"
#include "gui/textbox.h"
#include "map3d/graphicalmap.h"
#include "map3d/maplightrig.h"
#include "markers/markercontroller.h"
// The map of the match, its water and backdrop, its light and the camera
// bounds. Objects whose types are not defined are left out.
void CMapController::BuildMap()
{
    if ( _pGraphics->FindObjectType( CString( "Backdrop" ) ) )
    {
        _pBackdrop = _pGraphics->Create3dObject( CString( "Backdrop" ), &_Scenes[5] );
        _pBackdrop->Show();
    }
    const char* WaterNames[2] = { "WaterPlane", "WaterPlane2" };
    for ( int i = 0; i < 2; ++i )
        if ( _pGraphics->FindObjectType( CString( WaterNames[i] ) ) )
        {
            _pWaterPlanes[i] = _pGraphics->Create3dObject( CString( WaterNames[i] ), &_Scenes[1] );
            _pWaterPlanes[i]->Show();
            _pWaterPlanes[i]->SetTransparent( true );
        }

    TMapDefinition* pDefinition = GetMatch()->GetMapDefinition();
    if ( pDefinition )
    {
        const CString Types = MakeProvinceMeshTypes( *pDefinition );
        const std::string Text( Types.GetCharPtr() );
        CBlob Blob;
        Blob.Append( Text.data(), int( Text.size() ) );
        CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
        _MeshTypeNames = _pGraphics->AddObjectTypes( Parser );
        _pGraphicalMap = std::make_unique<CGraphicalMap>( _pGraphics, &_Scenes[6], &_Scenes[0], _pGameWorld->GetMap(),
                                                          pDefinition->GetPath(), _MeshTypeNames,
                                                          _pGameWorld->GetFirstLocalNation(), this );
    }
    // The map view, back to front: the reflections of the markers, the
    // water, the map's sea and land, the markers and the map's labels. The
    // map scene itself is drawn through the map's own layers. The
    // reflections go first: drawn later, they would cover the markers.
    if ( _pDisplayWindows[0] && _pDisplayWindows[0]->GetScenes().empty() )
    {
        CDisplayWindow* pView = _pDisplayWindows[0];
        pView->AddScene( &_Scenes[NO_OF_SCENES - 1] );
        pView->AddScene( &_Scenes[1] );
        if ( _pGraphicalMap )
        {
            pView->AddScene( _pGraphicalMap->GetSeaScene() );
            pView->AddScene( _pGraphicalMap->GetLandScene() );
        }
        pView->AddScene( &_Scenes[0] );
        if ( _pGraphicalMap )
            pView->AddScene( _pGraphicalMap->GetLabelScene() );
        // The markers and the names join the kept picture of the sea and
        // the land while they hold still: a frame with nothing moving on
        // the map then copies one picture.
        _Scenes[0].KeepPictureWhenStill( true );
    }

    _pGraphics->DeleteLights();
    _pMapLight = _pGraphics->CreateLight( CString( "MapLight" ), &_Scenes[0] );
    if ( _pMapLight )
    {
        _pLightRig = std::make_unique<CMapLightRig>( _pGameWorld.get(), _pMapLight );
        try
        {
            CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\lights.txt" ), FILE_MODE_TEXT, false ) ),
                            CString( "UNNAMED_SESSION" ) );
            _pLightRig->Read( Parser );
        }
        catch ( const CException& Error )
        {
            MORVANE_LOG( LOG_APPLICATION_DEBUG ) << Error.GetDescription() << std::endl;
        }
        for ( int nScene : { 1, 2, 6, 7 } )
            _Scenes[nScene].AddLight( _pMapLight );
        if ( _pGraphicalMap )
            for ( CScene* pScene : { _pGraphicalMap->GetSeaScene(), _pGraphicalMap->GetLandScene() } )
                if ( pScene )
                    pScene->AddLight( _pMapLight );
    }

    // The avatars' own lights, in their scene.
    for ( const char* pName : { "AvatarLight1", "AvatarLight2", "AvatarLight3", "AvatarLight4" } )
        _pGraphics->CreateLight( CString( pName ), &_Scenes[3] )->Show();

    _pCamera->Attach( _pDisplayWindows[0], _pGraphicalMap.get() );
    if ( _pGraphicalMap )
    {
        _pGraphicalMap->ResetProvinceColors();
        _pGraphicalMap->ShowTerritorialColors( *GetMatch() );
        _pGraphicalMap->ShowSupplyCenterOwners( *GetMatch() );
        _pMarkers = std::make_unique<CMarkerController>(
            _pGraphics, _pGui, _pGameWorld.get(), _pGraphicalMap.get(), &_Scenes[0], &_Scenes[NO_OF_SCENES - 1],
            _pDisplayWindows[0], _pMouse, [this]( std::unique_ptr<CCommand> pCommand ) { _pSession->PostOrder( pCommand.release() ); } );
        _pMarkers->SetRefusalTeller( [this]( const CString& Why ) { ShowNotice( Why ); } );
    }
}
