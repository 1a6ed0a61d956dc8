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
    CGraphicalObject* MakeArrow( CScene* pScene, const CMatrix& Start, const CMatrix& End ) const;
    CGraphicalObject* MakeMesh( CScene* pScene, const CString& Type, const CMatrix& Frame, float fRise ) const;

    std::unique_ptr<CExpression> _pExpression;
};

#endif
