#ifndef MORVANE_GRAPHICS_SCENE_H
#define MORVANE_GRAPHICS_SCENE_H

// Scenes (sets of 3D objects and lights, drawn together) and display
// windows (a rectangle of the screen with its own camera and an ordered list
// of scenes).

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/list.h"
#include "graphics/camera.h"
#include "graphics/light.h"

typedef CList<CGraphicalObject*> TObjectList;

// A box of a window: its sides as shares of the window's width and height.
struct SWindowBox
{
    float fLeft = 0, fTop = 0, fRight = 0, fBottom = 0;
};

class CScene
{
public:
    CScene();
    virtual ~CScene();
    CScene( const CScene& ) = delete;
    CScene& operator=( const CScene& ) = delete;

    virtual void DeleteAllObjects();
    virtual void ClearObjects();
    virtual void Update();
    // The scene owns an added object until it is removed again.
    virtual void AddObject( CGraphicalObject* pObject );
    virtual void RemoveObject( CGraphicalObject* pObject );
    virtual TObjectList& GetObjects() { return _Objects; }
    // Lights the device: visible lights take indices 0, 1, ... in list order;
    // the unused indices below 8 are switched off. Returns the count.
    virtual int ApplyLights( render::IRenderDevice* pDevice );
    virtual void AddLight( CLight* pLight );
    virtual void Invalidate() {}

    // A still scene: the graphics object keeps its picture between frames
    // and draws it again only when something that shows in it changed (see
    // CGraphics::RenderAllDisplayWindows).
    void KeepPicture( bool bKeep ) { _bKeepPicture = bKeep; }
    bool IsPictureKept() const { return _bKeepPicture; }
    // A kept scene that lies flat in the plane y = fHeight of the world (a
    // map): while the camera moves, its picture is laid as one surface in
    // that plane and seen through the moving camera instead of being drawn
    // again, and made again once the camera stops.
    void KeepPictureOnPlane( float fHeight )
    {
        _bOnPlane = true;
        _fPlaneHeight = fHeight;
    }
    bool IsPictureOnPlane() const { return _bOnPlane; }
    float GetPlaneHeight() const { return _fPlaneHeight; }
    // A scene that often changes (markers, labels) right after kept ones:
    // while it and they hold still it joins their picture; a frame where it
    // changed draws it over the picture of the kept ones.
    void KeepPictureWhenStill( bool bKeep ) { _bKeepPictureWhenStill = bKeep; }
    bool IsPictureKeptWhenStill() const { return _bKeepPictureWhenStill; }
    // An animated scene that shows only inside a box of the window (its
    // sides as shares of the window's width and height, from its top
    // left): drawn into a picture of that box fPosesPerSecond times a
    // second, or at once when what shows in it moved, and laid from that
    // picture in between (scenepicture.h). A rate of 0 draws it straight.
    void KeepPictureAtRate( float fPosesPerSecond, const SWindowBox& Box )
    {
        _fPictureRate = fPosesPerSecond;
        _PictureBox = Box;
    }
    float GetPictureRate() const { return _fPictureRate; }
    const SWindowBox& GetPictureBox() const { return _PictureBox; }
    // A scene kept while still whose objects that draw themselves (with no
    // render blocks: the map's names) show what the kept picture's
    // signature sees of them (visibility, placement, colours) and what
    // NoteLookChanged announces: they join the picture too, and are not
    // drawn again at every frame.
    void HoldSelfDrawnWhenStill( bool bHold ) { _bHoldSelfDrawn = bHold; }
    bool HoldsSelfDrawnWhenStill() const { return _bHoldSelfDrawn; }
    // Something an object shows changed that its placement and colours do
    // not tell (a name written again in another language): a kept picture
    // of the scene is made again.
    void NoteLookChanged() { ++_nLookVersion; }
    uint64_t GetLookVersion() const { return _nLookVersion; }
    // An object about to change (a marker that starts to move in a moment)
    // stays out of the picture of a scene kept while still until it is let
    // in again: its change then makes no picture again.
    void KeepOutOfStillPicture( const CGraphicalObject* pObject, bool bOut )
    {
        const auto Found = std::find( _KeptOutOfStill.begin(), _KeptOutOfStill.end(), pObject );
        if ( bOut && Found == _KeptOutOfStill.end() )
            _KeptOutOfStill.push_back( pObject );
        else if ( !bOut && Found != _KeptOutOfStill.end() )
            _KeptOutOfStill.erase( Found );
    }
    bool IsKeptOutOfStillPicture( const CGraphicalObject* pObject ) const
    {
        return std::find( _KeptOutOfStill.begin(), _KeptOutOfStill.end(), pObject ) != _KeptOutOfStill.end();
    }

    void RemoveLight( CLight* pLight );
    const CList<CLight*>& GetLights() const { return _Lights; }
    C3dObject& GetRoot() { return _Root; }

    // World := Local x parent's World for o and its following siblings, and
    // below each.
    static void UpdateWorldMatrices( const CMatrix& ParentWorld, CGraphicalObjectInterface* pFirst );

protected:
    TObjectList _Objects;
    C3dObject _Root;
    CList<CLight*> _Lights;
    bool _bKeepPicture = false;
    bool _bKeepPictureWhenStill = false;
    float _fPictureRate = 0.0f;
    SWindowBox _PictureBox;
    bool _bOnPlane = false;
    float _fPlaneHeight = 0.0f;
    bool _bHoldSelfDrawn = false;
    uint64_t _nLookVersion = 0;
    std::vector<const CGraphicalObject*> _KeptOutOfStill;
};

// A scene of a plain list: nothing is attached, and the owners set the
// world matrices themselves.
class CFlatScene : public CScene
{
public:
    CFlatScene() = default;
    ~CFlatScene() override;

    void DeleteAllObjects() override;
    void Update() override {}
    void AddObject( CGraphicalObject* pObject ) override { _FlatObjects.AddTail( pObject ); }
    void RemoveObject( CGraphicalObject* pObject ) override { _FlatObjects.Remove( pObject ); }
    TObjectList& GetObjects() override { return _FlatObjects; }

private:
    TObjectList _FlatObjects;
};

class CDisplayWindow
{
public:
    // The rectangle is in units of the interface, fScale pixels each; the
    // viewport is in pixels.
    CDisplayWindow( const CRect16& Rect, const CVector3* pEye, const CVector3* pLookAt, const CVector3* pUp,
                    bool bOrthographic, float a, float b, float fNear, float fFar, bool bPickable,
                    float fScale = 1.0f );
    CDisplayWindow( const CDisplayWindow& ) = delete;
    CDisplayWindow& operator=( const CDisplayWindow& ) = delete;

    render::SViewport GetViewport() const { return _Viewport; }
    void SetViewport( uint32_t x, uint32_t y, uint32_t w, uint32_t h, float fMinZ, float fMaxZ );
    int16_t GetX() const { return int16_t( _Viewport.X ); }
    int16_t GetY() const { return int16_t( _Viewport.Y ); }
    int16_t GetWidth() const { return int16_t( _Viewport.Width ); }
    int16_t GetHeight() const { return int16_t( _Viewport.Height ); }
    float GetMinZ() const { return _Viewport.MinZ; }
    float GetMaxZ() const { return _Viewport.MaxZ; }
    bool IsPickable() const { return _bPickable; }
    CCamera* GetCamera() { return &_Camera; }
    bool IsOrthographic() const { return _bOrthographic; }
    void SetProjection( bool bOrthographic, float a, float b );
    // Pixels per unit of the interface.
    float GetScale() const { return _fScale; }
    // The window onto the plane from (-2, 1.5) to (2, -1.5); the point in
    // units of the interface.
    CVector3 ScreenToPlane( CPoint16 p ) const;
    // Whether the point (in units of the interface) lies in the viewport,
    // edges included.
    bool Contains( float x, float y ) const;
    void AddScene( CScene* pScene ) { _Scenes.push_back( pScene ); }
    const std::vector<CScene*>& GetScenes() const { return _Scenes; }
    // What the window shows changes at once in the frame to come, and no
    // move follows (the camera jumps, however little; a new light comes):
    // the frame may show the view as it was while the new one is drawn
    // behind it. Taken by the frame drawn next.
    void LetChangeLand() { _bChangeMayLand = true; }
    bool TakeChangeMayLand() { return std::exchange( _bChangeMayLand, false ); }

private:
    render::SViewport _Viewport;
    bool _bPickable;
    CCamera _Camera;
    bool _bOrthographic;
    std::vector<CScene*> _Scenes;
    float _fScale;
    bool _bChangeMayLand = false;
};

#endif
