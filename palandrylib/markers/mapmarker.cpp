/*
 * Gives a marker its body on the 3D map: one object in the scene layer and, where wanted, a twin
 * in the overlay layer, mirrored through Y = 0. BuildVisual makes both once a controller and
 * graphics are attached, and calls for colour, visibility and placement then go to whichever of
 * the two exist. Placement and colour are also remembered, so that AddReflection can bring a twin
 * made later into step. Close only unregisters and hides; the destructor deletes the objects.
 */
#include "markers/mapmarker.h"

#include <algorithm>

#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "map3d/graphicalmap.h"
#include "system/clock.h"
#include "system/systemconfig.h"

CMatrix MirrorMatrix()
{
    // Only the Y scale is changed, which relies on a new matrix being the identity: the point (2,
    // 3, 5) becomes (2, -3, 5).
    CMatrix m;
    m.m[1][1] = -1.0f;
    return m;
}

CMapMarker::CMapMarker( CGui* pOwner ) : CDraggableItem( pOwner )
{
    CSystemConfig* pConfig = GetSystemConfig();
    _pClock.reset( pConfig ? pConfig->CreateClock() : nullptr );
    if ( !_pClock )
        _pClock = std::make_unique<CNullClock>();
}

CMapMarker::~CMapMarker()
{
    if ( _pSceneObject && _pGraphics )
    {
        // Unregistering and lifting the still-picture mark both name the object, so they come
        // before its deletion.
        _pGraphics->Unregister3dWidget( _pSceneObject, this );
        if ( _pScene )
            _pScene->KeepOutOfStillPicture( _pSceneObject, false );
        _pGraphics->DeleteSceneObject( _pSceneObject, _pScene );
    }
    if ( _pMirrorObject && _pGraphics )
        _pGraphics->DeleteSceneObject( _pMirrorObject, _pMirrorScene );
}

void CMapMarker::BuildVisual()
{
    if ( !_pController || !_pGraphics )
        return;
    _pScene = _pController->GetSceneLayer();
    _pMirrorScene = _pController->GetOverlayLayer();
    _pSceneObject = CreateObject( _pScene );
    // Drawn only where it can show: the pieces' reflections make half of
    // what the markers cost the renderer.
    if ( MayShowReflection() )
    {
        _pMirrorObject = CreateObject( _pMirrorScene );
        if ( _pMirrorObject )
        {
            _pMirrorObject->MultiplyLocal( MirrorMatrix() );
            _pMirrorObject->Show();
        }
    }
    if ( _pSceneObject )
        _pGraphics->Register3dWidget( _pSceneObject, this );
}

void CMapMarker::AddReflection()
{
    if ( _pMirrorObject || !_pMirrorScene || !_pGraphics )
        return;
    _pMirrorObject = CreateObject( _pMirrorScene );
    if ( !_pMirrorObject )
        return;
    // SetLocalMatrix replaces whatever CreateObject left, while MultiplyLocal builds on it; with
    // no recorded placement, the object's own matrix is all there is to mirror.
    if ( _bPlaced )
        _pMirrorObject->SetLocalMatrix( MirrorMatrix() * _Placement );
    else
        _pMirrorObject->MultiplyLocal( MirrorMatrix() );
    if ( _bColored )
        _pMirrorObject->SetColor( _ReflectionColor, true );
    if ( _pSceneObject && !_pSceneObject->IsVisible() )
        _pMirrorObject->Hide();
    else
        _pMirrorObject->Show();
}

CColor CMapMarker::GetColor() const
{
    return _pGraphicalMap ? _pGraphicalMap->GetContextColor( _Context ) : CColor();
}

void CMapMarker::SetHighlight( bool bOn )
{
    CColor Color = GetColor();
    if ( IsDragged() )
        Color.SetAlpha( DRAGGED_ALPHA );
    if ( bOn )
        Color = Color.Shade( HOVER_SHADE );
    // Statements still pending are see-through on the map; their
    // reflection keeps its solid look.
    CColor SceneColor = Color;
    const int nStage = _Context.GetStage().GetStage();
    // The minimum can only lower alpha: an opaque draft drops to 0.6, while a colour arriving with
    // 0.47 from a drag keeps 0.47.
    if ( nStage == DRAFT || nStage == SUGGESTION || nStage == ULTIMATUM )
        SceneColor.SetAlpha( std::min( SceneColor.a, PENDING_ALPHA ) );
    if ( _pSceneObject )
        _pSceneObject->SetColor( SceneColor, true );
    if ( _pMirrorObject )
        _pMirrorObject->SetColor( Color, true );
    // Stored even when there is no reflection, since AddReflection colours a later one from it.
    _ReflectionColor = Color;
    _bColored = true;
    _ShownColor = SceneColor;
}

void CMapMarker::Show()
{
    if ( _pSceneObject )
        _pSceneObject->Show();
    if ( _pMirrorObject )
        _pMirrorObject->Show();
}

void CMapMarker::Hide()
{
    if ( _pSceneObject )
        _pSceneObject->Hide();
    if ( _pMirrorObject )
        _pMirrorObject->Hide();
}

void CMapMarker::Close()
{
    if ( _pSceneObject && _pGraphics )
        _pGraphics->Unregister3dWidget( _pSceneObject, this );
    Hide();
    CDraggableItem::Close();
}

void CMapMarker::KeepOutOfStillPicture( bool bOut )
{
    if ( _pScene && _pSceneObject )
        _pScene->KeepOutOfStillPicture( _pSceneObject, bOut );
}

void CMapMarker::SetPlacement( const CMatrix& m )
{
    _Placement = m;
    _bPlaced = true;
    if ( _pSceneObject )
        _pSceneObject->SetLocalMatrix( m );
    if ( _pMirrorObject )
    {
        // Set afresh from m rather than multiplied onto the current matrix, so repeated calls do
        // not flip the reflection back and forth.
        _pMirrorObject->SetLocalMatrix( MirrorMatrix() * m );
    }
}
