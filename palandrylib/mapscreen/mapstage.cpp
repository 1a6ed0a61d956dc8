#include "mapscreen/mapstage.h"

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "adjudication/match.h"
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/log.h"
#include "graphics/flatview.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "gameworld/gameworld.h"
#include "gamemodel/mapdefinition.h"
#include "graphics/camera.h"
#include "graphics/graphicalobject.h"
#include "graphics/scene.h"
#include "graphics/graphics.h"
#include "graphics/signature.h"
#include "map3d/graphicalmap.h"
#include "map3d/maplightrig.h"

CMapStage::CMapStage( CGraphics* pGraphics, CGameWorld* pWorld ) : _pGraphics( pGraphics ), _pWorld( pWorld ) {}

CMapStage::~CMapStage()
{
    ReleaseMap();
}

void CMapStage::OpenViews( const CPoint& Screen )
{
    if ( _pViews[0] )
        return;
    const CRect16 Rect( CPoint16( 0, 0 ), CPoint16( int16_t( Screen.x ), int16_t( Screen.y ) ) );
    const float fAspect = Screen.y ? float( Screen.x ) / float( Screen.y ) : 1.0f;
    _pViews[0] = _pGraphics->CreateDisplayWindow( Rect, CVector3( 0, 20, -2 ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), false,
                                                  0.785f, fAspect, 1.0f, 50.0f, true );
    // The avatars' view is as wide as the screen's shape asks, so that a
    // figure keeps its own.
    _pViews[1] = _pGraphics->CreateDisplayWindow( Rect, CVector3( 0, 0, -3.6f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), true,
                                                  3.0f * fAspect, 3.0f, 10.0f, -10.0f, false );
    _pViews[2] = _pGraphics->CreateDisplayWindow( Rect, CVector3( 0, 0, -3.6f ), CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), true,
                                                  4.0f, 3.0f, 10.0f, -10.0f, false );
    _pViews[1]->AddScene( &_Scenes[SCENE_AVATARS] );
    _pViews[2]->AddScene( &_Scenes[SCENE_INTERFACE] );
    _pViews[0]->GetCamera()->Show();
    _pViews[2]->GetCamera()->Show();
}

CGraphicalObject* CMapStage::ShowLoadingPicture()
{
    if ( !_pViews[2] || !_pGraphics->FindObjectType( CString( "LoadingScreen" ) ) )
        return nullptr;
    CGraphicalObject* pLoading = _pGraphics->Create3dObject( CString( "LoadingScreen" ), &_Scenes[SCENE_INTERFACE] );
    if ( pLoading )
    {
        // The picture is a backdrop: while it is up, the interface's view is
        // as wide as the screen's shape asks and the picture keeps its shape.
        const CPoint Screen = _pGraphics->GetScreenSize();
        const float fViewWidth = FlatViewWidth( Screen.x, Screen.y );
        _pViews[2]->SetProjection( true, fViewWidth, FLAT_VIEW_HEIGHT );
        if ( BackdropCoverScale( fViewWidth ) > 1.0f )
            pLoading->Scale( BackdropCoverScale( fViewWidth ) );
        pLoading->Show();
        _Scenes[SCENE_INTERFACE].Update();
        _pGraphics->RenderAndPresent( _pViews[2] );
    }
    return pLoading;
}

void CMapStage::RemoveLoadingPicture( CGraphicalObject* pLoading )
{
    if ( pLoading )
    {
        _pGraphics->DeleteSceneObject( pLoading, &_Scenes[SCENE_INTERFACE] );
        if ( _pViews[2] )
            _pViews[2]->SetProjection( true, 4.0f, 3.0f );
    }
}

void CMapStage::BuildMap()
{
    if ( _pGraphics->FindObjectType( CString( "Backdrop" ) ) )
    {
        _pBackdrop = _pGraphics->Create3dObject( CString( "Backdrop" ), &_Scenes[SCENE_BACKDROP] );
        _pBackdrop->Show();
    }
    const char* WaterNames[2] = { "WaterPlane", "WaterPlane2" };
    for ( int i = 0; i < 2; ++i )
        if ( _pGraphics->FindObjectType( CString( WaterNames[i] ) ) )
        {
            _pWaterPlanes[i] = _pGraphics->Create3dObject( CString( WaterNames[i] ), &_Scenes[SCENE_WATER] );
            _pWaterPlanes[i]->Show();
            _pWaterPlanes[i]->SetTransparent( true );
        }

    Match& Game = *_pWorld->GetMatch();
    if ( TMapDefinition* pDefinition = Game.GetMapDefinition() )
    {
        const CString Types = MakeProvinceMeshTypes( *pDefinition );
        const std::string Text( Types.GetCharPtr() );
        CBlob Blob;
        Blob.Append( Text.data(), int( Text.size() ) );
        CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
        _MeshTypeNames = _pGraphics->AddObjectTypes( Parser );
        _pMap = std::make_unique<CGraphicalMap>( _pGraphics, &_Scenes[SCENE_MAP], &_Scenes[SCENE_MARKERS], _pWorld->GetMap(),
                                                 pDefinition->GetPath(), _MeshTypeNames, _pWorld->GetFirstLocalNation() );
    }
    // The map view, back to front: the reflections of the markers, the
    // water, the map's sea and land, the markers and the map's labels. The
    // map scene itself is drawn through the map's own layers. The
    // reflections go first: drawn later, they would cover the markers.
    if ( _pViews[0] && _pViews[0]->GetScenes().empty() )
    {
        CDisplayWindow* pView = _pViews[0];
        pView->AddScene( &_Scenes[SCENE_OVERLAY] );
        pView->AddScene( &_Scenes[SCENE_WATER] );
        if ( _pMap )
        {
            pView->AddScene( _pMap->GetSeaScene() );
            pView->AddScene( _pMap->GetLandScene() );
        }
        pView->AddScene( &_Scenes[SCENE_MARKERS] );
        if ( _pMap )
            pView->AddScene( _pMap->GetLabelScene() );
        // The markers and the names join the kept picture of the sea and
        // the land while they hold still: a frame with nothing moving on
        // the map then copies one picture.
        _Scenes[SCENE_MARKERS].KeepPictureWhenStill( true );
    }

    _pGraphics->DeleteLights();
    _pMapLight = _pGraphics->CreateLight( CString( "MapLight" ), &_Scenes[SCENE_MARKERS] );
    if ( _pMapLight )
    {
        _pLightRig = std::make_unique<CMapLightRig>( _pWorld, _pMapLight );
        _bLightApplied = false;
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
        if ( _pMap )
            for ( CScene* pScene : { _pMap->GetSeaScene(), _pMap->GetLandScene() } )
                if ( pScene )
                    pScene->AddLight( _pMapLight );
    }

    // The avatars' own lights, in their scene.
    for ( const char* pName : { "AvatarLight1", "AvatarLight2", "AvatarLight3", "AvatarLight4" } )
        _pGraphics->CreateLight( CString( pName ), &_Scenes[SCENE_AVATARS] )->Show();

    if ( _pMap )
    {
        _pMap->ResetProvinceColors();
        _pMap->ShowTerritorialColors( Game );
        _pMap->ShowSupplyCenterOwners( Game );
    }
}

void CMapStage::SelectSeasonLight( double fNow )
{
    _bLightAsked = true;
    _fLightAskedAt = fNow;
}

void CMapStage::ApplySeasonLight()
{
    if ( !_bLightAsked || !_pLightRig || !_pViews[0] )
        return;
    _bLightAsked = false;
    CCamera* pCamera = _pViews[0]->GetCamera();
    const auto Same = []( const CMatrix& a, const CMatrix& b ) { return std::memcmp( a.m, b.m, sizeof( a.m ) ) == 0; };
    const bool bViewMoved =
        !Same( pCamera->GetViewMatrix(), _LightView ) || !Same( pCamera->GetProjectionMatrix(), _LightProjection );
    int nSet = _pLightRig->GetSelectedSet();
    float fHeight = 0.0f;
    if ( Match* pGame = _pWorld ? _pWorld->GetMatch() : nullptr )
        CMapLightRig::GetSetOfPhase( pGame->GetTurn().GetPhase(), nSet, fHeight );
    const bool bDue = !_bLightApplied || bViewMoved || nSet != _pLightRig->GetSelectedSet() ||
                      _fLightAskedAt - _fLightAppliedAt >= LIGHT_STEP_SECONDS || _fLightAskedAt < _fLightAppliedAt;
    if ( !bDue )
        return;
    _pLightRig->SelectForSeason( pCamera );
    // A new light over a view that held still may show a frame late: the
    // sea and land are then drawn again behind the view as it was.
    if ( !bViewMoved )
        _pViews[0]->LetChangeLand();
    _bLightApplied = true;
    _fLightAppliedAt = _fLightAskedAt;
    _LightView = pCamera->GetViewMatrix();
    _LightProjection = pCamera->GetProjectionMatrix();
}

void CMapStage::MoveWater( double t )
{
    if ( _pWaterPlanes[0] )
        _pWaterPlanes[0]->SetTransform( 0.0f, 3.14f, 0.0f,
                                        CVector3( float( 0.5 * std::cos( 0.2 * t ) ), 0.0f, float( 0.74 * std::cos( 0.5 * t ) + 0.25 ) ) );
    if ( _pWaterPlanes[1] )
        _pWaterPlanes[1]->SetTransform( 0.0f, 0.0f, 0.0f,
                                        CVector3( float( 0.5 * std::sin( t / 3.0 ) ), 0.0f, float( 0.3 * std::cos( 0.25 * t ) + 0.25 ) ) );
    _Scenes[SCENE_WATER].Invalidate();
}

void CMapStage::HideLabelsUnder( const std::vector<CRect16>& Covered )
{
    if ( !_pMap || !_pViews[0] )
        return;
    // Which names a rectangle covers changes only with the rectangles, the
    // map view's camera and place, or the names themselves (a new language
    // is a new look of their scene): a frame where none changed leaves
    // them as they are.
    CSignature Signature;
    for ( const CRect16& Rect : Covered )
        for ( int16_t n : { Rect._Position.x, Rect._Position.y, Rect._Size.x, Rect._Size.y } )
            Signature.Add( n );
    CDisplayWindow* pView = _pViews[0];
    const render::SViewport Viewport = pView->GetViewport();
    for ( uint32_t n : { Viewport.X, Viewport.Y, Viewport.Width, Viewport.Height } )
        Signature.Add( n );
    Signature.Add( pView->GetScale() );
    Signature.Add( pView->GetCamera()->GetViewMatrix() );
    Signature.Add( pView->GetCamera()->GetProjectionMatrix() );
    Signature.Add( _pMap->GetLabels().size() );
    if ( const CScene* pLabels = _pMap->GetLabelScene() )
        Signature.Add( pLabels->GetLookVersion() );
    if ( _bLabelsPlaced && Signature.Get() == _nLabelsSignature )
        return;
    _pMap->HideLabelsUnder( Covered, pView );
    _bLabelsPlaced = true;
    _nLabelsSignature = Signature.Get();
}

void CMapStage::Render()
{
    if ( !_pGraphics->IsDeviceReady() || !_pViews[0] )
        return;
    ApplySeasonLight();
    for ( CScene& Scene : _Scenes )
        Scene.Update();
    _pGraphics->RenderAllDisplayWindows();
}

void CMapStage::CloseViews()
{
    _bLabelsPlaced = false;
    for ( CDisplayWindow*& pView : _pViews )
    {
        if ( pView )
            _pGraphics->DeleteDisplayWindow( pView );
        pView = nullptr;
    }
    for ( CGraphicalObject*& pWater : _pWaterPlanes )
    {
        if ( pWater )
            _pGraphics->DeleteSceneObject( pWater, &_Scenes[SCENE_WATER] );
        pWater = nullptr;
    }
    if ( _pBackdrop )
        _pGraphics->DeleteSceneObject( _pBackdrop, &_Scenes[SCENE_BACKDROP] );
    _pBackdrop = nullptr;
}

void CMapStage::ReleaseMap()
{
    _pLightRig.reset();
    _bLightApplied = false;
    _bLabelsPlaced = false;
    _pMap.reset();
    // The map's meshes went with the map: its scene only lets go of them.
    // The other scenes delete what is left in them (the supply-centre
    // markers the map put into the marker layer among it).
    _Scenes[SCENE_MAP].ClearObjects();
    if ( !_MeshTypeNames.empty() )
        _pGraphics->RemoveObjectTypes( _MeshTypeNames );
    _MeshTypeNames.clear();
}
