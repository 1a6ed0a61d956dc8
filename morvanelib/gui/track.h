#ifndef MORVANE_GUI_TRACK_H
#define MORVANE_GUI_TRACK_H

// The track: the clickable bar of a scroll bar. It behaves like a standard
// push button, and its sprite can be stretched to a size.

#include "gui/button.h"
#include "gui/hovertooltip.h"

class CTrack : public CButton
{
public:
    CTrack( CGraphics* pGraphics, CGui* pOwner, const SButtonSettings& Settings );
    ~CTrack() override;

    void Close() override;
    void Show() override;
    void Hide() override;
    void SetLayer( CGraphicalObjectInterface* pLayer ) override;
    // Screen (or layer) pixels as given; the tooltip box follows.
    void SetPosition( CShortPair Position ) override;
    void UpdateVisual( CInputDevice& Mouse ) override;

    // The drawn size, for a cornered tile or resizeable sprite.
    void SetSize( int16_t nWidth, int16_t nHeight );
    CShortPair GetPositionValue() const { return _BasePosition; }
    void SetPositionValue( CShortPair Position ) { _BasePosition = Position; }
    void SetSpriteRotation( float fQuarterTurns );
    CGraphicalObject* GetSprite() const { return _pSprite; }
    CShortPair GetCurrentPosition() const { return _Position; }
    CTextBox* GetTooltipBox() const { return _Tooltip.GetBox(); }

private:
    CGraphics* _pGraphics;
    CShortPair _Position;
    CShortPair _BasePosition;
    CGraphicalObject* _pSprite = nullptr;
    CHoverTooltip _Tooltip;
    CString _TooltipType, _TooltipText, _DelayedTooltipText;
};

#endif
