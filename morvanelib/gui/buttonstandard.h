#ifndef MORVANE_GUI_BUTTONSTANDARD_H
#define MORVANE_GUI_BUTTONSTANDARD_H

// The ordinary push button: one sprite with four looks (frames 1 normal,
// 2 pressed, 3 over, 4 disabled), an optional label drawn on the sprite and
// an optional hover tooltip. The multi-sprite button carries further small
// sprites in columns on top of its own, switching looks with it.

#include <vector>

#include "gui/button.h"
#include "gui/hovertooltip.h"

// Draws the text centred over a face that cannot carry text itself (a plain
// picture): a text sprite hung under the face, made on first use into
// pLabel and changed after. False when the face is a text sprite, which
// takes the text itself.
bool PlaceLabelOverFace( CGraphics* pGraphics, CGraphicalObject* pFace, CGraphicalObject*& pLabel, const CString& Text,
                         CD3DFont* pFont );

class CButtonStandard : public CButton
{
public:
    CButtonStandard( CGraphics* pGraphics, CGui* pOwner, const SButtonSettings& Settings );
    ~CButtonStandard() override;

    // Hides the sprite and the tooltip, closes the tooltip box and leaves
    // picking.
    void Close() override;
    void Show() override;
    void Hide() override;
    // Where it stands in its reference area (its window, or the screen):
    // the position as set, its orientation applied.
    CShortPair GetPosition() const override;
    void SetLayer( CGraphicalObjectInterface* pLayer ) override;
    // Places the sprite by the orientation in the reference area.
    void SetPosition( CShortPair Position ) override;
    // A label set here is kept as it stands when the language changes.
    void SetText( const CString& Text, CD3DFont* pFont ) override;
    void OnLanguageChanged() override;
    void UpdateVisual( CInputDevice& Mouse ) override;
    virtual void ShowNormal();
    virtual void ShowPressed();
    virtual void ShowOver();
    virtual void ShowDisabled();

    CGraphicalObject* GetSprite() const { return _pSprite; }
    CShortPair GetPositionValue() const { return _BasePosition; }
    void SetPositionValue( CShortPair Position ) { _BasePosition = Position; }
    // The sprite's width and height.
    CShortPair GetSpriteSize() const;
    void SetSpriteRotation( float fQuarterTurns );
    void SetCrop( uint16_t nRight, uint16_t nBottom, uint16_t nLeft, uint16_t nTop );
    // Hangs the sprite under the remembered layer again.
    void AttachToLayer();
    const CString& GetLabelText() const { return _LabelText; }
    CTextBox* GetTooltipBox() const { return _Tooltip.GetBox(); }
    // The tooltip's texts, for a button whose explanation is known only
    // when the screen fills it (a nation's row, a saved game).
    void SetTooltipText( const CString& Text, const CString& DelayedText = CString() )
    {
        _TooltipText = Text;
        _DelayedTooltipText = DelayedText;
        _Keys.Tooltip = _Keys.DelayedTooltip = CString();
    }
    const CString& GetTooltipText() const { return _TooltipText; }
    // What a greyed button says when hovered: why it is greyed and what
    // opens it. None by default: a greyed button without one shows nothing.
    void SetDisabledTooltipText( const CString& Text ) { _DisabledTooltipText = Text; }
    // A latched button keeps its pressed look while it is not pressed: the
    // tab whose page is on show.
    void SetLatched( bool bLatched ) { _bLatched = bLatched; }
    bool IsLatched() const { return _bLatched; }
    // The text drawn over a face that is a plain picture; none until the
    // button has a label and a font.
    CGraphicalObject* GetLabelSprite() const { return _pLabel; }

protected:
    // Draws the text centred over the face when the face itself cannot
    // carry text (a plain picture): a text sprite hung under the face.
    // False when the face is a text sprite, which takes the text itself.
    bool SetLabelOverFace( const CString& Text, CD3DFont* pFont );

    CGraphics* _pGraphics;
    CShortPair _Position;
    CShortPair _BasePosition;
    CGraphicalObject* _pSprite = nullptr;
    CGraphicalObject* _pLabel = nullptr;
    CHoverTooltip _Tooltip;
    CString _TooltipType, _TooltipText, _DelayedTooltipText, _LabelText, _DisabledTooltipText;
    SButtonTextKeys _Keys;
    // Where the pointer was at the last update, for the tooltip.
    CPoint _Pointer;
    bool _bLatched = false;
    CD3DFont* _pLabelFont = nullptr;
    CGraphicalObjectInterface* _pLayer = nullptr;
};

class CButtonMultiSprite : public CButtonStandard
{
public:
    // Placed exactly at the position (no orientation), without a label.
    CButtonMultiSprite( CGraphics* pGraphics, CGui* pOwner, const SButtonSettings& Settings );
    ~CButtonMultiSprite() override;

    // "sprites": sprite type names separated by ";", laid out in columns
    // from the top left of the button's sprite.
    void SetProperties( const CPropertyArray& Properties ) override;
    void ShowNormal() override;
    void ShowPressed() override;
    void ShowOver() override;
    void ShowDisabled() override;

    const std::vector<CGraphicalObject*>& GetExtraSprites() const { return _ExtraSprites; }

private:
    void SetExtraFrames( uint16_t nFrame );

    std::vector<CGraphicalObject*> _ExtraSprites;
};

#endif
