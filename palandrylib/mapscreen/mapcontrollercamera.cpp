// The game screen's map: its meshes, water, backdrop and light, the
// markers over it, and the camera's views.

#include "mapscreen/mapcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "adjudication/agreementconflictfinder.h"
#include "adjudication/endofturnwarning.h"
#include "adjudication/match.h"
#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "clientbase/clientapplication.h"
#include "clientbase/gamesettings.h"
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywords.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "gamecommands/commands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gameentry/settingsscreen.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gamemodel/province.h"
#include "gameworld/gameworld.h"
#include "gameworld/interfacesettings.h"
#include "graphics/camera.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "graphics/light.h"
#include "gui/button.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "mapscreen/avatarrow.h"
#include "gameentry/chatmemberoption.h"
#include "map3d/graphicalmap.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "map3d/maplightrig.h"
#include "mapscreen/preferencesdialog.h"
#include "markers/resolutiondirector.h"
#include "mapscreen/savefileoption.h"
#include "mapscreen/speaktooption.h"
#include "markers/currentorderrow.h"
#include "markers/markercontroller.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "panels/ingamepanels.h"
#include "panels/tutorial.h"
#include "system/clock.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/sound.h"
#include "system/systemconfig.h"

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

    _MapCamera.Attach( _pDisplayWindows[0], _pGraphics->GetScreenSize() );
    if ( _pGraphicalMap )
    {
        _MapCamera.FitToMap( *_pGraphicalMap );
        _pGraphicalMap->ResetProvinceColors();
        _pGraphicalMap->ShowTerritorialColors( *GetMatch() );
        _pGraphicalMap->ShowSupplyCenterOwners( *GetMatch() );
        _pMarkers = std::make_unique<CMarkerController>(
            _pGraphics, _pGui, _pGameWorld.get(), _pGraphicalMap.get(), &_Scenes[0], &_Scenes[NO_OF_SCENES - 1],
            _pDisplayWindows[0], _pMouse, [this]( std::unique_ptr<CCommand> pCommand ) { _pSession->PostOrder( pCommand.release() ); } );
        _pMarkers->SetRefusalTeller( [this]( const CString& Why ) { ShowNotice( Why ); } );
    }
}

// The look-at point over the home provinces of the player's nation, the eye
// 20 above and 2 behind it (nearer where the window is wider than the map).
// The camera state follows, so that scrolling starts from there.
void CMapController::PlaceHomeView()
{
    if ( !_pGraphicalMap )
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
            const CMatrix Frame = _pGraphicalMap->GetFrameMatrix( pProvince->GetLocations()[0]->GetName() );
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

void CMapController::PlaceCameraOn( const std::vector<TProvince*>& Provinces )
{
    if ( !_pGraphicalMap )
        return;
    // The middle of the provinces' box (the map's centre for none), seen
    // from the south at a height drawn between a half and a full right
    // angle, fifteen units away; the look-at point stays near the map.
    const CVector4 Min = _pGraphicalMap->GetProvincesMinCorner( Provinces );
    const CVector4 Max = _pGraphicalMap->GetProvincesMaxCorner( Provinces );
    const CVector3 Centre( ( Min.x + Max.x ) * 0.5f, ( Min.y + Max.y ) * 0.5f, ( Min.z + Max.z ) * 0.5f );
    const int r = std::max( 1, std::rand() % 32768 );
    const float fElevation = ( float( r ) / 32767.0f + 1.0f ) * 0.785f;
    CVector3 LookAt( std::clamp( Centre.x, -6.0f, 6.0f ), Centre.y, std::clamp( Centre.z, -6.0f, 6.0f ) );
    CVector3 Eye( LookAt.x + 15.0f * std::cos( fElevation ) * std::cos( -1.57f ), 15.0f * std::sin( fElevation ),
                  LookAt.z + 15.0f * std::cos( fElevation ) * std::sin( -1.57f ) );
    if ( _MapCamera.IsTopDownView() )
    {
        LookAt = Centre;
        Eye = CVector3( Centre.x, 10.0f, Centre.z );
    }
    // Only the camera moves: when the playback is over the player's own
    // view comes back.
    _MapCamera.PlaceCamera( LookAt, Eye );
}

void CMapController::SetTopDownView()
{
    _MapCamera.SetTopDownView();
}

void CMapController::SetPerspectiveView()
{
    if ( _pGraphicalMap )
        _MapCamera.SetPerspectiveView( *_pGraphicalMap );
}
