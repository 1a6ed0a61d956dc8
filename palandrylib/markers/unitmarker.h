#ifndef PALANDRY_MARKERS_UNITMARKER_H
#define PALANDRY_MARKERS_UNITMARKER_H

// The units on the map. A unit marker shows a `unit` expression, a
// dislodged unit marker a `dislodged_unit`; dropped on a province they
// answer with the orders, imagined moves, draft proposals or free
// placements the drop allows. Both can slide from one placement to another
// for the playback of a turn.

#include "markers/mapmarker.h"
#include "negotiation/expressions.h"

class CExpressionSet;
class TLocation;

class CUnitMarker : public CMapMarker
{
public:
    CUnitMarker( CGui* pOwner, const CUnitExpression& Unit );

    void Update( CInputDevice& Mouse ) override;
    bool IsDraggable() override;
    TCommandList GetDropCommands( TProvince* pProvince ) override;
    void StartMotion( SMotion Motion ) override;
    void HighlightTargets( CGraphicalMap* pMap ) override;
    CGraphicalObject* CreateDragIcon() override;
    CString GetTooltipText() const override;
    CGraphicalObject* CreateObject( CScene* pScene ) override;
    CColor GetColor() const override;
    bool IsValid() const override;
    // At sea or on a coast; a piece that sets out for somewhere else gets
    // its reflection when its slide starts.
    bool MayShowReflection() const override;

    virtual TLocation* GetLocation() const { return _Unit.GetLocation(); }
    virtual TNation* GetNation() const { return _Unit.GetNation(); }
    const CUnitExpression& GetUnit() const { return _Unit; }
    bool IsSliding() const { return _bSliding; }
    // From ExpectMotion or the start of a slide to the slide's end.
    bool IsMoving() const { return _bExpecting || _bSliding; }
    // The marker is about to slide: it stays out of the still picture of
    // the markers until its slide is over, so that the slide's start makes
    // no picture again.
    void ExpectMotion();
    // A marker held after its motion stays out of the still picture when
    // its slide ends, until LetIntoStillPicture: a unit that stops a moment
    // before the picture is made again anyway (the camera swings) or before
    // another one moves makes no picture of its own.
    void HoldAfterMotion( bool bHold ) { _bHoldAfterMotion = bHold; }
    // Lets a marker that does not move into the still picture.
    void LetIntoStillPicture();
    // The expression the marker stands for.
    virtual const CExpression& GetShownExpression() const { return _Unit; }
    // One step of the slide at a time since its start.
    void Slide( float fSeconds );

protected:
    // The mesh type of the unit: "armyUnit"/"navyUnit" and the nation.
    CString GetObjectTypeName() const;

    CMatrix _Start;
    CMatrix _End;
    float _fDuration = 0.0f;
    bool _bSliding = false;
    bool _bExpecting = false;
    bool _bHoldAfterMotion = false;

private:
    CUnitExpression _Unit;
};

// A dislodged unit stands upright beside its place, marked by a red ring
// and post (on the map, not in its reflection).
class CDislodgedUnitMarker : public CUnitMarker
{
public:
    CDislodgedUnitMarker( CGui* pOwner, const CDislodgedUnitExpression& Unit );
    ~CDislodgedUnitMarker() override;
    void Show() override;
    void Hide() override;
    void Close() override;
    CGraphicalObject* GetMark() const { return _pMark; }

    bool IsDraggable() override;
    TCommandList GetDropCommands( TProvince* pProvince ) override;
    CGraphicalObject* CreateObject( CScene* pScene ) override;
    // It stands beside its place, wherever that is.
    bool MayShowReflection() const override { return true; }
    TLocation* GetLocation() const override { return _Dislodged.GetLocation(); }
    TNation* GetNation() const override { return _Dislodged.GetNation(); }
    const CDislodgedUnitExpression& GetDislodgedUnit() const { return _Dislodged; }
    const CExpression& GetShownExpression() const override { return _Dislodged; }

private:
    CDislodgedUnitExpression _Dislodged;
    CGraphicalObject* _pMark = nullptr;
    CScene* _pMarkScene = nullptr;
};

#endif
