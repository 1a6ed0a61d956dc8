#ifndef PALANDRY_MARKERS_NATIONFLAGMARKER_H
#define PALANDRY_MARKERS_NATIONFLAGMARKER_H

// CNationFlagMarker: one agreement between nations (a debt, an alliance, an
// offensive alliance or a non-aggression pact) shown as a small flag-like
// sprite on the panel of each nation concerned. Clicking or dragging it
// offers the commands that act on the agreement: withdrawing it while it is
// a draft, or giving notice to end a confirmed agreement that is not
// permanent. The drop does not depend on where the marker is released.

#include <memory>
#include <vector>

#include "markers/draggableitem.h"
#include "negotiation/expressions.h"

class CNationFlagMarker : public CDraggableItem
{
public:
    ~CNationFlagMarker() override;

    void BuildVisual() override;
    // Pictures on the panels can be picked up outside a resolution.
    bool IsDraggable() override;
    TCommandList GetDropCommands( TProvince* ) override { return TCommandList(); }
    // Wherever released: the agreement's commands, or the drop is cancelled.
    void DropAt( CPoint Point, CDisplayWindow* pCamera ) override;
    void SetHighlight( bool bOn ) override;
    void HighlightTargets( CGraphicalMap* ) override {}
    CGraphicalObject* CreateDragIcon() override;
    void Close() override;
    void Show() override;
    void Hide() override;

    // The commands of the agreement in menu order (the caller owns them).
    virtual TCommandList GetDealCommands();
    // The agreement's name and its nations.
    CString GetTooltipText() const override;
    CColor GetColor() const;
    // The nations whose panels carry the marker.
    virtual std::vector<TNation*> GetNations() const;
    const CExpression& GetExpression() const { return *_pExpression; }
    const std::vector<CGraphicalObject*>& GetBackgrounds() const { return _Backgrounds; }
    const std::vector<CGraphicalObject*>& GetDecorations() const { return _Decorations; }

protected:
    CNationFlagMarker( CGui* pOwner, const CExpression& Expression );
    // The kind's sprites on one background.
    virtual void Decorate( CGraphicalObject* pBackground ) = 0;
    // Whether the agreement is permanent; a debt never ends by notice.
    virtual bool CanEndByNotice() const = 0;
    void AddDecoration( const char* pName, CGraphicalObject* pBackground, int x, int y );
    void AddFrames( bool bPermanent, bool bEnding, CGraphicalObject* pBackground );

    std::unique_ptr<CExpression> _pExpression;
    std::vector<CGraphicalObject*> _Decorations;
    std::vector<CGraphicalObject*> _Backgrounds;
};

class CDebtMarker final : public CNationFlagMarker
{
public:
    CDebtMarker( CGui* pOwner, const CInDebtExpression& Debt ) : CNationFlagMarker( pOwner, Debt ) {}
    std::vector<TNation*> GetNations() const override;

private:
    void Decorate( CGraphicalObject* pBackground ) override;
    bool CanEndByNotice() const override { return false; }
};

class CAllianceMarker final : public CNationFlagMarker
{
public:
    CAllianceMarker( CGui* pOwner, const CAllianceExpression& Alliance ) : CNationFlagMarker( pOwner, Alliance ) {}

private:
    void Decorate( CGraphicalObject* pBackground ) override;
    bool CanEndByNotice() const override;
};

class COffensiveAllianceMarker final : public CNationFlagMarker
{
public:
    COffensiveAllianceMarker( CGui* pOwner, const COffensiveAllianceExpression& Alliance )
        : CNationFlagMarker( pOwner, Alliance )
    {
    }

private:
    void Decorate( CGraphicalObject* pBackground ) override;
    bool CanEndByNotice() const override;
};

class CNonAggressionPactMarker final : public CNationFlagMarker
{
public:
    CNonAggressionPactMarker( CGui* pOwner, const CNonAggressionPactExpression& Pact ) : CNationFlagMarker( pOwner, Pact )
    {
    }

private:
    void Decorate( CGraphicalObject* pBackground ) override;
    bool CanEndByNotice() const override;
};

// The flag marker of an agreement expression, or null for any other kind.
std::unique_ptr<CNationFlagMarker> MakeNationFlagMarker( CGui* pOwner, const CExpression& Expression );

#endif
