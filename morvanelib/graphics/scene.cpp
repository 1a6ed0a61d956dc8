/*
 * Maintains a scene's object tree and lights, and converts between interface units, pixels and the
 * view plane for windows. An added object hangs below _Root and also stands in _Objects: Update
 * walks the tree, deletion walks the list. Lights are not owned; scene and light each list the
 * other, and whichever is destroyed first takes itself out of the other's list.
 */
#include "graphics/scene.h"

#include <cmath>
#include <algorithm>

CScene::CScene() = default;

CScene::~CScene()
{
    CScene::DeleteAllObjects();
    for ( CList<CLight*>::CNode* pNode = _Lights.GetHead(); pNode; pNode = pNode->_pNext )
    {
        std::vector<CScene*>& Scenes = pNode->_Value->_Scenes;
        Scenes.erase( std::remove( Scenes.begin(), Scenes.end(), this ), Scenes.end() );
    }
    _Lights.RemoveAll();
}

void CScene::DeleteAllObjects()
{
    // All objects are detached before the first is deleted, so no link between them leads to a
    // freed one. Each object may be listed only once, since the second loop deletes per node.
    for ( TObjectList::CNode* pNode = _Objects.GetHead(); pNode; pNode = pNode->_pNext )
        pNode->_Value->Detach();
    for ( TObjectList::CNode* pNode = _Objects.GetHead(); pNode; pNode = pNode->_pNext )
        delete pNode->_Value;
    _Objects.RemoveAll();
}

// Forgets the objects without detaching or deleting them, so the caller must keep track of them.
void CScene::ClearObjects()
{
    _Objects.RemoveAll();
}

void CScene::Update()
{
    UpdateWorldMatrices( CMatrix(), &_Root );
}

void CScene::UpdateWorldMatrices( const CMatrix& ParentWorld, CGraphicalObjectInterface* pFirst )
{
    for ( CGraphicalObjectInterface* o = pFirst; o; o = o->GetNextSibling() )
    {
        // The parent's world matrix must be final before its children are visited: a child at
        // local x 2 below an unturned, unscaled parent at world x 10 lands at 12.
        o->SetWorldMatrix( o->GetLocalMatrix() * ParentWorld );
        if ( CGraphicalObjectInterface* pChild = o->GetFirstChild() )
            UpdateWorldMatrices( o->GetWorldMatrix(), pChild );
    }
}

void CScene::AddObject( CGraphicalObject* pObject )
{
    pObject->AttachTo( &_Root );
    _Objects.AddTail( pObject );
}

void CScene::RemoveObject( CGraphicalObject* pObject )
{
    pObject->Detach();
    _Objects.Remove( pObject );
}

int CScene::ApplyLights( render::IRenderDevice* pDevice )
{
    uint32_t i = 0;
    // A hidden light switches off the index that the next visible one then takes. With visible,
    // hidden, visible, the lights get 0 and 1, indices 2 to 7 are switched off below, and the
    // result is 2.
    for ( CList<CLight*>::CNode* pNode = _Lights.GetHead(); pNode; pNode = pNode->_pNext )
    {
        CLight* pLight = pNode->_Value;
        if ( pLight->IsVisible() )
        {
            pDevice->SetLight( i, pLight->GetLight() );
            pDevice->LightEnable( i, true );
            ++i;
        }
        else
            pDevice->LightEnable( i, false );
    }
    for ( uint32_t j = i; j < 8; ++j )
        pDevice->LightEnable( j, false );
    return int( i );
}

void CScene::AddLight( CLight* pLight )
{
    _Lights.AddTail( pLight );
    pLight->_Scenes.push_back( this );
}

void CScene::RemoveLight( CLight* pLight )
{
    // AddLight does not check for duplicates, so the light is removed until no entry is left.
    while ( _Lights.Remove( pLight ) )
    {
    }
    std::vector<CScene*>& Scenes = pLight->_Scenes;
    Scenes.erase( std::remove( Scenes.begin(), Scenes.end(), this ), Scenes.end() );
}

// The flat list has to be emptied here, because the base destructor calls CScene's own version,
// which knows only _Objects.
CFlatScene::~CFlatScene()
{
    CFlatScene::DeleteAllObjects();
}

void CFlatScene::DeleteAllObjects()
{
    _FlatObjects.DeleteAll();
}

CLight::~CLight()
{
    // Copy: RemoveLight edits the list being walked.
    const std::vector<CScene*> Scenes = _Scenes;
    for ( CScene* pScene : Scenes )
        pScene->RemoveLight( this );
}

CDisplayWindow::CDisplayWindow( const CRect16& Rect, const CVector3* pEye, const CVector3* pLookAt,
                                const CVector3* pUp, bool bOrthographic, float a, float b, float fNear, float fFar,
                                bool bPickable, float fScale )
    : _bPickable( bPickable ), _Camera( bOrthographic, a, b, fNear, fFar ), _bOrthographic( bOrthographic ),
      _fScale( fScale > 0.0f ? fScale : 1.0f )
{
    // Reads the 16 bits as unsigned, so values above 32767 survive, and rounds to the nearest
    // pixel: 101 units at scale 1.5 become 152.
    const auto Pixels = [this]( int16_t n ) { return uint32_t( std::lround( float( uint16_t( n ) ) * _fScale ) ); };
    _Viewport.X = Pixels( Rect._Position.x );
    _Viewport.Y = Pixels( Rect._Position.y );
    _Viewport.Width = Pixels( Rect._Size.x );
    _Viewport.Height = Pixels( Rect._Size.y );
    _Camera.SetLookAt( pLookAt );
    _Camera.SetEye( pEye );
    _Camera.SetUp( pUp );
}

void CDisplayWindow::SetViewport( uint32_t x, uint32_t y, uint32_t w, uint32_t h, float fMinZ, float fMaxZ )
{
    _Viewport = { x, y, w, h, fMinZ, fMaxZ };
}

void CDisplayWindow::SetProjection( bool bOrthographic, float a, float b )
{
    // Must stay in step with the camera, as ScreenToPlane uses this flag to decide whether the
    // projection holds the view's size.
    _bOrthographic = bOrthographic;
    _Camera.SetProjection( bOrthographic, a, b );
}

CVector3 CDisplayWindow::ScreenToPlane( CPoint16 p ) const
{
    // A flat view's width and height are read back from its projection.
    float fWidth = 4.0f, fHeight = 3.0f;
    const CMatrix& Projection = _Camera.GetProjectionMatrix();
    if ( _bOrthographic && Projection.m[0][0] != 0.0f && Projection.m[1][1] != 0.0f )
    {
        // An orthographic matrix holds 2 / width here, so an entry of 0.5 means a view 4 wide.
        fWidth = 2.0f / std::fabs( Projection.m[0][0] );
        fHeight = 2.0f / std::fabs( Projection.m[1][1] );
    }
    // The point counts from the window's corner: at scale 2 in a viewport 800 wide, x 200 is the
    // centre and gives 0. The viewport's sides must not be zero.
    return { ( float( p.x ) * _fScale / float( _Viewport.Width ) - 0.5f ) * fWidth,
             -( float( p.y ) * _fScale / float( _Viewport.Height ) - 0.5f ) * fHeight, 0.0f };
}

// Takes a point on the screen, not relative to the window as in ScreenToPlane. As edges count, a
// point on the border of two adjoining windows lies in both.
bool CDisplayWindow::Contains( float x, float y ) const
{
    x *= _fScale;
    y *= _fScale;
    return float( _Viewport.X ) <= x && x <= float( _Viewport.X + _Viewport.Width ) && float( _Viewport.Y ) <= y &&
           y <= float( _Viewport.Y + _Viewport.Height );
}
