#ifndef MORVANE_GUI_BUTTONDRAGRESIZEABLE_H
#define MORVANE_GUI_BUTTONDRAGRESIZEABLE_H

// The resizeable drag button: the resize handle of a resizeable window.
// Pressing the left button over it starts the drag at once; every frame
// with the button held tells OnDrag, every frame without it OnOut.

#include "foundation/point.h"
#include "gui/button.h"
#include "gui/hovertooltip.h"

class CButtonDragResizeable : public CButton
{
public:
    CButtonDragResizeable( CGraphics* pGraphics, CGui* pOwner, const SButtonSettings& Settings );
    ~CButtonDragResizeable() override;

    void Update( CInputDevice& Mouse ) override;
    bool IsGrabbing() const override { return _bGrab; }
    void Close() override;
    void Show() override;
    void Hide() override;
    void SetPosition( CShortPair Position ) override;
    void UpdateVisual( CInputDevice& Mouse ) override;

    void SetGrab( bool bGrab, void* pWindow )
    {
        _bGrab = bGrab;
        _pGrabbingWindow = pWindow;
    }
    void* GetGrabbingWindow() const { return _pGrabbingWindow; }
    // The drawn size of the handle's stretchable sprite.
    void SetSize( int16_t nWidth, int16_t nHeight );
    CShortPair GetSize() const { return _Size; }
    CGraphicalObject* GetSprite() const { return _pSprite; }
    CTextBox* GetTooltipBox() const { return _Tooltip.GetBox(); }

private:
    CGraphicalObject* _pSprite = nullptr;
    CGraphics* _pGraphics;
    CShortPair _Position;
    CPoint _LastCursor;
    CHoverTooltip _Tooltip;
    bool _bGrab = false;
    void* _pGrabbingWindow = nullptr;
    CShortPair _Size;
    CString _TooltipType, _TooltipText, _DelayedTooltipText;
};

#endif
