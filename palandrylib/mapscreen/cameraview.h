#ifndef PALANDRY_MAPSCREEN_CAMERAVIEW_H
#define PALANDRY_MAPSCREEN_CAMERAVIEW_H

// CCameraView: the camera over the game screen's map. The player scrolls,
// turns and zooms it at the speeds of the settings; a resolution's playback
// swings it to the provinces of its steps and gives the player's own view
// back when it is over; it starts over the home provinces of the player's
// nation, once per game, placed so that the pieces of the board stand clear
// of the panels over the map.

#include <functional>
#include <vector>

#include "mapscreen/gamescreenview.h"
#include "map3d/mapcamera.h"

class CDisplayWindow;
class CGraphicalMap;
class CGraphicalObject;
class CInputDevice;
class TProvince;

// What the interface puts over the map for good, in its units: the nation
// panels (with their tabs) along the screen's top and the bars along its
// bottom, as bands across the screen; the talks' panels and the orders list.
struct SScreenCover
{
    int nTop = 0;    // how deep the band along the top reaches
    int nBottom = 0; // how high the band along the bottom reaches
    std::vector<CRect16> Others;
};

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
    // What covers the map, asked each frame: the scroll limits let the view
    // pass the map's edge by the bands along the screen's top and bottom,
    // and at the second frame (the screen's pictures then stand where they
    // are drawn) the home view is placed clear of what covers.
    void SetCoverFinder( std::function<SScreenCover()> Finder ) { _CoverFinder = std::move( Finder ); }
    // Moves the home view (its distance kept), within the scroll limits, so
    // that as many as can of the player's own home supply centres and units
    // stand in the screen clear of everything that covers it; then of the
    // board's units clear of the bands; then of all the board's pieces so;
    // then of all of them clear of the talks' panels and the orders list
    // too; and, of views equal in that, the nearest the home view.
    void PlaceClearOf( const SScreenCover& Cover );
    // The rectangle, in the interface's units, that a piece at the frame
    // covers on the screen through the view given: a unit standing there
    // (its footprint and its figure) or a supply centre's star.
    static CRect16 PieceRect( const CMatrix& Frame, bool bUnit, const CMatrix& ToScreen, CPoint Screen );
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
    // Tells the camera how far in from the map's far and near edges the
    // board's pieces can stand: a unit at any place, a supply centre's star.
    void MeasureEdgeRoom();
    // The camera onto the provinces from the south at the elevation.
    void SwingTo( const std::vector<TProvince*>& Provinces, float fElevation );

    CMapCamera _MapCamera;
    CDisplayWindow* _pView = nullptr;
    CGraphicalMap* _pMap = nullptr;
    bool _bHomeViewPlaced = false;
    std::function<SScreenCover()> _CoverFinder;
    int _nCoveredFrames = 0;
    bool _bEdgeRoomMeasured = false;
    // The view of the last frame, and whether that frame moved it.
    CVector3 _LastEye, _LastLookAt;
    float _fLastOrthoWidth = 0.0f;
    bool _bViewMoved = false;
};

#endif
