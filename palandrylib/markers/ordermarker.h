#ifndef PALANDRY_MARKERS_ORDERMARKER_H
#define PALANDRY_MARKERS_ORDERMARKER_H

// COrderMarker: an order or a board fact on the map, an arrow for a move,
// a retreat, a support or a convoy, a small mesh for a hold, a build, a
// disband, a bounce, a demilitarised zone or the owner of a supply centre.
// Builds and disbands can be dragged back onto their province in the build
// phase to withdraw them; nothing else is ever dragged.

#include <memory>

#include "markers/mapmarker.h"

class CExpression;
class TLocation;

class COrderMarker : public CMapMarker
{
public:
    COrderMarker( CGui* pOwner, const CExpression& Expression );
    ~COrderMarker() override;

    bool IsDraggable() override;
    TCommandList GetDropCommands( TProvince* pProvince ) override;
    void HighlightTargets( CGraphicalMap* pMap ) override;
    CGraphicalObject* CreateDragIcon() override;
    CGraphicalObject* CreateObject( CScene* pScene ) override;
    bool IsValid() const override;
    void SetHighlight( bool bOn ) override;
    // A statement of the board (an order given) is never see-through,
    // whoever the player speaks to.
    CColor GetColor() const override;
    void Show() override;
    void Hide() override;
    void Close() override;
    // The dark edge under an arrow on the map (not in the reflection), or
    // null for a marker that is no arrow.
    CGraphicalObject* GetEdge() const { return _pEdge; }
    // The edge's colour (ink) is as see-through as the arrow.
    static CColor EdgeColor() { return CColor( 0.12f, 0.08f, 0.03f, 1.0f ); }
    // How far below the arrow its edge runs.
    static constexpr float EDGE_DROP = 0.015f;
    // The least length of an arrow beyond its unit's footprint
    // (CGraphicalMap::UNIT_RADIUS), in units of its place's scale: a move
    // to a near neighbour still shows its shaft and head.
    static constexpr float LEAST_LENGTH = 0.5f;
    // An arrow from a unit's place moved clear of the unit: its start to the
    // footprint's edge towards the end, its end at least LEAST_LENGTH
    // beyond that.
    static void ClearOfUnit( CMatrix& Start, CMatrix& End );

    const CExpression& GetExpression() const { return *_pExpression; }
    // The type of the object shown ("moveArrow", "holdOrder", ...).
    CString GetObjectTypeName() const;

private:
    bool IsWithdrawable() const;
    // The unit location a build or disband stands on; else null.
    TLocation* GetOrderLocation() const;
    CMatrix FrameOf( const TLocation* pLocation ) const;
    CMatrix CentreOf( const TProvince* pProvince ) const;
    CMatrix AttackFrame( const TProvince* pFrom, const TLocation* pTo, bool bCentreFallback ) const;
    CGraphicalObject* MakeArrow( CScene* pScene, const CMatrix& Start, const CMatrix& End );
    CGraphicalObject* MakeMesh( CScene* pScene, const CString& Type, const CMatrix& Frame, float fRise ) const;

    std::unique_ptr<CExpression> _pExpression;
    CGraphicalObject* _pEdge = nullptr;
    CScene* _pEdgeScene = nullptr;
};

#endif
