#ifndef PALANDRY_MARKERS_MAPMARKER_H
#define PALANDRY_MARKERS_MAPMARKER_H

// CMapMarker: a draggable item that stands on the 3D map for one expression
// in one statement context. It owns its object in the screen's marker scene
// and, where its reflection can show, a mirrored copy in the reflection
// scene, colours them by context (or by nation), lights them up while
// hovered and shows pending statements see-through.

#include <memory>

#include "platform/render/graphicstypes.h"
#include "markers/draggableitem.h"

class CClock;
class CGraphicalObject;
class CScene;

class CMapMarker : public CDraggableItem
{
public:
    static constexpr float DRAGGED_ALPHA = 0.47f;
    static constexpr float PENDING_ALPHA = 0.6f;
    static constexpr float HOVER_SHADE = 1.4f;

    explicit CMapMarker( CGui* pOwner );
    ~CMapMarker() override;

    void BuildVisual() override;
    void SetHighlight( bool bOn ) override;
    void Show() override;
    void Hide() override;
    void Close() override;

    // The kind's object made in a scene, placed and shown.
    virtual CGraphicalObject* CreateObject( CScene* pScene ) = 0;
    virtual CColor GetColor() const;
    // False once a place, unit or nation the marker names is gone: such a
    // marker is removed, never used.
    virtual bool IsValid() const { return true; }
    // Whether the marker's reflection can show in the water where it
    // stands; a marker whose reflection the land always covers has none.
    virtual bool MayShowReflection() const { return true; }

    CGraphicalObject* GetSceneObject() const { return _pSceneObject; }
    // Keeps the marker's object out of the still picture of its scene (it
    // is drawn at every frame), or lets it in again.
    void KeepOutOfStillPicture( bool bOut );
    CGraphicalObject* GetMirrorObject() const { return _pMirrorObject; }
    const CMatrix& GetPlacement() const { return _Placement; }
    // The colour last given to the objects.
    CColor GetShownColor() const { return _ShownColor; }

protected:
    void SetPlacement( const CMatrix& m );
    // Makes the marker's reflection where it had none (a marker setting out
    // for the water), placed, coloured and shown as its object is.
    void AddReflection();

    CGraphicalObject* _pSceneObject = nullptr;
    CGraphicalObject* _pMirrorObject = nullptr;
    CScene* _pScene = nullptr;
    CScene* _pMirrorScene = nullptr;
    CMatrix _Placement;
    bool _bPlaced = false;
    CColor _ShownColor;
    // The colour of the reflection (never see-through), once given.
    CColor _ReflectionColor;
    bool _bColored = false;
    std::unique_ptr<CClock> _pClock;
};

// The mirror through the plane Y = 0.
CMatrix MirrorMatrix();

#endif
