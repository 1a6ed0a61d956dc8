#ifndef PALANDRY_MARKERS_DEALMARKER_H
#define PALANDRY_MARKERS_DEALMARKER_H

// The three deal markers of a conversation panel: the player's draft, the
// suggestion (or ultimatum) on the table and the confirmed deal. Each shows
// by its picture whether its stage holds anything in the current turn, and
// is the handle that moves a statement set on: a click, or a drop on a
// sibling marker or on the screen's first conversation panel, opens the
// command menu with the negotiation steps of that gesture.

#include <vector>

#include "markers/draggableitem.h"
#include "negotiation/expressionset.h"

class CConversation;
class CDealMarkerBase;

// What a deal marker needs of the conversation panel that carries it.
class CDealPanel
{
public:
    virtual CConversation* GetConversation() const = 0;
    virtual CDealMarkerBase* GetDraftMarker() const = 0;
    virtual CDealMarkerBase* GetSuggestionMarker() const = 0;
    virtual CDealMarkerBase* GetDealMarker() const = 0;
    // Whether the screen's first conversation panel, when it is not this
    // one, is under the mouse in this frame (or, when asked, was in the
    // frame before).
    virtual bool IsFirstOtherPanelActive( bool bThisFrame ) const = 0;

protected:
    ~CDealPanel() = default;
};

class CDealMarkerBase : public CDraggableItem
{
public:
    enum EKind
    {
        DRAFT_MARKER,
        SUGGESTION_MARKER,
        DEAL_MARKER
    };
    // The target of a drop, from what is under the mouse.
    enum ETarget
    {
        TARGET_NONE,
        TARGET_OWN,
        TARGET_DRAFT,
        TARGET_SUGGESTION,
        TARGET_DEAL,
        TARGET_FIRST_PANEL
    };

    CDealMarkerBase( CGui* pOwner, CDealPanel* pPanel, EKind Kind );
    ~CDealMarkerBase() override;

    void BuildVisual() override;
    bool IsDraggable() override;
    TCommandList GetDropCommands( TProvince* ) override { return TCommandList(); }
    // The point is not used: the target is what the mouse is over.
    void DropAt( CPoint Point, CDisplayWindow* pCamera ) override;
    void HighlightTargets( CGraphicalMap* ) override {}
    CGraphicalObject* CreateDragIcon() override;
    // What the marker holds and what a click or a drop on it does.
    CString GetTooltipText() const override;
    void Close() override;
    void Show() override;
    void Hide() override;

    // Hangs the marker's picture under the panel's background.
    void AttachToPanel( CGraphicalObject* pParent );
    // The commands of a gesture onto a target, in menu order.
    TCommandList GetCommandsFor( ETarget Target );
    ETarget FindTarget() const;

    EKind GetKind() const { return _Kind; }
    // The name of the picture chosen when the marker was built.
    const CString& GetSpriteName() const { return _SpriteName; }
    CGraphicalObject* GetSprite() const { return _pSprite; }
    const std::vector<CGraphicalObject*>& GetConfirmations() const { return _Confirmations; }

    // The offset of the i-th acceptance tick of n from the suggestion.
    static int ConfirmationStep( int nAccepting );

private:
    // The statements of a stage of the panel's conversation in this turn.
    CExpressionSet Statements( int nStage ) const;
    CExpressionSet Drafts() const;
    TNation* LocalNation() const;
    CString ChooseSprite() const;
    void AddConfirmations();

    CDealPanel* _pPanel;
    EKind _Kind;
    CString _SpriteName;
    CGraphicalObject* _pSprite = nullptr;
    std::vector<CGraphicalObject*> _Confirmations;
};

class CDraftMarker final : public CDealMarkerBase
{
public:
    CDraftMarker( CGui* pOwner, CDealPanel* pPanel ) : CDealMarkerBase( pOwner, pPanel, DRAFT_MARKER ) {}
};

class CSuggestionMarker final : public CDealMarkerBase
{
public:
    CSuggestionMarker( CGui* pOwner, CDealPanel* pPanel ) : CDealMarkerBase( pOwner, pPanel, SUGGESTION_MARKER ) {}
};

class CDealMarker final : public CDealMarkerBase
{
public:
    CDealMarker( CGui* pOwner, CDealPanel* pPanel ) : CDealMarkerBase( pOwner, pPanel, DEAL_MARKER ) {}
};

#endif
