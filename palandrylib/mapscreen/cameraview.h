#ifndef PALANDRY_MAPSCREEN_CAMERAVIEW_H
#define PALANDRY_MAPSCREEN_CAMERAVIEW_H

// CCameraView: the camera over the game screen's map. The player scrolls,
// turns and zooms it at the speeds of the settings; a resolution's playback
// swings it to the provinces of its steps and gives the player's own view
// back when it is over; it starts over the home provinces of the player's
// nation, once per game.

#include <vector>

#include "mapscreen/gamescreenview.h"
#include "map3d/mapcamera.h"

class CDisplayWindow;
class CGraphicalMap;
class CGraphicalObject;
class CInputDevice;
class TProvince;

class CCameraView : public CGameScreenView
{
public:
    explicit CCameraView( CGameScreenHost& Host ) : CGameScreenView( Host ) {}

    CMapCamera& GetMapCamera() { return _MapCamera; }
    const CMapCamera& GetMapCamera() const { return _MapCamera; }

    // The camera works the map's view within the map's bounds; without a
    // map it only keeps the view.
    void Attach( CDisplayWindow* pView, CGraphicalMap* pMap );
    // The map's view goes with the screen's GUI.
    void Close() { _pView = nullptr; }
    // Once per game: the look-at point over the home provinces of the
    // player's nation, the eye 20 above and 2 behind it.
    void PlaceHomeView();
    // The camera swings to the provinces (the map's centre for none),
    // unless the view shows them well already; the swing takes in the
    // provinces of as many of the coming steps (in their order) as it
    // shows well with them. Answers whether the camera swung.
    bool PlaceCameraOn( const std::vector<TProvince*>& Provinces,
                        const std::vector<std::vector<TProvince*>>& Coming = {} );
    // Whether the middle of each province lies in the inner part of the
    // view, seen from no farther than a fifth more than the swing's
    // distance.
    bool ShowsWell( const std::vector<TProvince*>& Provinces ) const;
    // The player's own view returns after a playback moved the camera, at
    // once.
    void GiveCamera();
    void SetTopDownView();
    void SetPerspectiveView();

    // Each frame: a camera move plays on, or the player's keys and mouse
    // move the view; whether the view moved is noted for the pace of the
    // frames.
    void Update( float fNow, const SCameraSpeeds& Speeds, CInputDevice* pKeyboard, CInputDevice* pMouse,
                 CGraphicalObject* pPointer );
    bool HasViewMoved() const { return _bViewMoved; }

    // How far from its provinces the swing places the eye.
    static constexpr float SWING_DISTANCE = 15.0f;
    // The part of the view (in its -1..1 units each way) the panels along
    // the screen's edges leave in sight.
    static constexpr float INNER_VIEW = 0.75f;

private:
    // The camera onto the provinces from the south at the elevation.
    void SwingTo( const std::vector<TProvince*>& Provinces, float fElevation );

    CMapCamera _MapCamera;
    CDisplayWindow* _pView = nullptr;
    CGraphicalMap* _pMap = nullptr;
    bool _bHomeViewPlaced = false;
    // The view of the last frame, and whether that frame moved it.
    CVector3 _LastEye, _LastLookAt;
    float _fLastOrthoWidth = 0.0f;
    bool _bViewMoved = false;
};

#endif
