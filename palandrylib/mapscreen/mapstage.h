#ifndef PALANDRY_MAPSCREEN_MAPSTAGE_H
#define PALANDRY_MAPSCREEN_MAPSTAGE_H

// CMapStage: what the game screen is drawn on. It keeps the screen's scenes
// and its three display windows (the map view, the avatars' view and the
// interface's), and builds the map of the match in them: the province
// meshes, the water and the backdrop, the map's light for the season and
// the avatars' lights. Each frame the water moves, no name of the map shows
// under a window, and every display window is drawn.

#include <memory>
#include <vector>

#include "foundation/string.h"
#include "graphics/scene.h"
#include "foundation/point.h"
#include "platform/render/graphicstypes.h"

class CDisplayWindow;
class CGameWorld;
class CGraphicalMap;
class CGraphicalObject;
class CGraphics;
class CLight;
class CMapLightRig;

class CMapStage
{
public:
    static constexpr int NO_OF_SCENES = 8;
    // The scenes of the screen by their part.
    enum EScene
    {
        SCENE_MARKERS = 0,
        SCENE_WATER = 1,
        SCENE_AVATARS = 3,
        SCENE_INTERFACE = 4,
        SCENE_BACKDROP = 5,
        SCENE_MAP = 6,
        SCENE_OVERLAY = NO_OF_SCENES - 1
    };

    CMapStage( CGraphics* pGraphics, CGameWorld* pWorld );
    ~CMapStage();
    CMapStage( const CMapStage& ) = delete;
    CMapStage& operator=( const CMapStage& ) = delete;

    CScene* GetScene( int nIndex ) { return &_Scenes[nIndex]; }
    // The display windows over the whole screen, made once.
    void OpenViews( const CPoint& Screen );
    CDisplayWindow* GetMapView() const { return _pViews[0]; }
    CDisplayWindow* GetAvatarView() const { return _pViews[1]; }
    // The loading picture over the interface, drawn at once, while the map
    // loads; null without its type.
    CGraphicalObject* ShowLoadingPicture();
    void RemoveLoadingPicture( CGraphicalObject* pLoading );

    // The map of the match, its water and backdrop and its lights, coloured
    // as the match stands. Objects whose types are not defined are left out.
    void BuildMap();
    CGraphicalMap* GetGraphicalMap() const { return _pMap.get(); }

    // Each frame: the map's light for the season the camera shows, the
    // water at the time, the names of the map under the rectangles hidden.
    // The light follows its sweep through the phase when the frame is
    // drawn, and only on a frame whose map view moved (the picture of the
    // sea and the land is made again anyway), when the phase's light set
    // changes, or once LIGHT_STEP_SECONDS of the clock (fNow) passed since
    // it last did: each step of the sweep makes that picture again, a frame
    // of 100-170 ms at 1920x1080. The names are looked at again only when
    // the rectangles, the map view or the names changed.
    void SelectSeasonLight( double fNow );
    static constexpr double LIGHT_STEP_SECONDS = 10.0;
    void MoveWater( double t );
    void HideLabelsUnder( const std::vector<CRect16>& Covered );
    // Draws every display window, once the device is ready.
    void Render();

    // The display windows and what the stage put into the scenes go; the
    // map stays until ReleaseMap.
    void CloseViews();
    // The map, its meshes and its light go.
    void ReleaseMap();

private:
    CGraphics* _pGraphics;
    CGameWorld* _pWorld;
    CScene _Scenes[NO_OF_SCENES];
    CDisplayWindow* _pViews[3] = { nullptr, nullptr, nullptr };
    CGraphicalObject* _pWaterPlanes[2] = { nullptr, nullptr };
    CGraphicalObject* _pBackdrop = nullptr;
    std::unique_ptr<CGraphicalMap> _pMap;
    std::vector<CString> _MeshTypeNames;
    // The light applied before the frame is drawn, when it is due.
    void ApplySeasonLight();

    std::unique_ptr<CMapLightRig> _pLightRig;
    CLight* _pMapLight = nullptr;
    // The light asked for this frame at the time; the time it was last
    // applied and the map view's matrices then.
    bool _bLightAsked = false;
    double _fLightAskedAt = 0.0;
    bool _bLightApplied = false;
    double _fLightAppliedAt = 0.0;
    CMatrix _LightView, _LightProjection;
    // What the names were last hidden under (HideLabelsUnder).
    bool _bLabelsPlaced = false;
    uint64_t _nLabelsSignature = 0;
};

#endif
