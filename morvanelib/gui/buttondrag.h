#ifndef MORVANE_GUI_BUTTONDRAG_H
#define MORVANE_GUI_BUTTONDRAG_H

// The drag button: the slider of a scroll bar and the move handle of a
// window. It does not move by itself: while it is dragged it tells its
// listeners OnClick every frame and its owner moves it after the mouse.

#include "foundation/point.h"
#include "gui/button.h"
#include "gui/hovertooltip.h"

class CButtonDrag : public CButton
{
public:
    CButtonDrag( CGraphics* pGraphics, CGui* pOwner, const CString& SpriteName, const CString& TooltipType,
                 CShortPair Position, CGraphicalObjectInterface* pLayer );
    ~CButtonDrag() override;

    // A drag starts when the left button goes down while the cursor has
    // rested on the button for a frame; from then on every frame with the
    // button held tells OnClick.
    void Update( CInputDevice& Mouse ) override;
    bool IsGrabbing() const override { return _bGrab; }
    void Close() override;
    void Show() override;
    void Hide() override;
    CShortPair GetPosition() const override { return _Position; }
    void SetLayer( CGraphicalObjectInterface* pLayer ) override;
    void UpdateVisual( CInputDevice& Mouse ) override;
    // Screen (or layer) pixels as given; no orientation applies.
    void SetPosition( CShortPair Position ) override;

    void SetGrab( bool bGrab, void* pWindow )
    {
        _bGrab = bGrab;
        _pGrabbingWindow = pWindow;
    }
    void* GetGrabbingWindow() const { return _pGrabbingWindow; }
    void MoveBy( CShortPair Delta );
    CGraphicalObject* GetSprite() const { return _pSprite; }
    CShortPair GetSpriteSize() const;

private:
    CGraphicalObject* _pSprite = nullptr;
    CGraphics* _pGraphics;
    CShortPair _Position;
    CPoint _LastCursor;
    CHoverTooltip _Tooltip;
    bool _bGrab = false;
    void* _pGrabbingWindow = nullptr;
};

#endif
