#ifndef MORVANE_GUI_CHECKBOX_H
#define MORVANE_GUI_CHECKBOX_H

// The check box: a two-state toggle with an optional label on its sprite
// and an optional hover tooltip (frames 1 unchecked, 2 checked, 4
// disabled). A radio button group marks its boxes as members, which turns
// them into radio buttons: a member is not unchecked by its own click.

#include "gui/button.h"
#include "gui/hovertooltip.h"

class CCheckBoxBase;

class CCheckBoxListener
{
public:
    virtual ~CCheckBoxListener() {}
    virtual void OnClick() {}
    virtual void OnCheck() {}
    virtual void OnUncheck() {}
    virtual void OnSelect( CCheckBoxBase* pBox ) { (void)pBox; }
    // The box is being deleted: a listener that keeps it forgets it.
    virtual void OnCheckBoxDeleted( CCheckBoxBase* pBox ) { (void)pBox; }
};

class CCheckBoxBase : public CSubject<CCheckBoxListener>
{
public:
    virtual void SetPosition( CShortPair Position ) = 0;
    // The sprite's width and height.
    virtual CShortPair GetSize() const = 0;
    virtual void UpdateVisual( CInputDevice& Mouse ) = 0;
};

class CCheckBox : public CGuiObject, public CCheckBoxBase
{
public:
    enum EState
    {
        STATE_UNCHECKED = 0,
        STATE_CHECKED = 1,
        STATE_HOVERED = 2,
        STATE_DISABLED = 3
    };

    CCheckBox( CGraphics* pGraphics, CGui* pOwner, const SButtonSettings& Settings );
    ~CCheckBox() override;

    // The toggle: a release of the left button over the box completes it.
    void Update( CInputDevice& Mouse ) override;
    // Hides the sprite and the tooltip, closes the tooltip box and leaves
    // picking.
    void Close() override;
    void Show() override;
    void Hide() override;
    // Where it stands in its reference area, its orientation applied.
    CShortPair GetPosition() const override;
    void SetLayer( CGraphicalObjectInterface* pLayer ) override;

    // Placed by the orientation in the reference area.
    void SetPosition( CShortPair Position ) override;
    CShortPair GetSize() const override;
    void UpdateVisual( CInputDevice& Mouse ) override;

    void Check();
    void CheckSilently();
    void Uncheck();
    void SetUnchecked();
    void Disable();
    // Normal and unchecked, whatever it was.
    void Enable();
    bool IsChecked() const { return _nValue == STATE_CHECKED; }
    // The just-clicked flag, cleared by reading it.
    bool TakeClicked();
    // A label set here is kept as it stands when the language changes.
    void SetText( const CString& Text, CD3DFont* pFont );
    void OnLanguageChanged() override;
    CShortPair GetBasePosition() const { return _BasePosition; }
    void SetBasePosition( CShortPair Position ) { _BasePosition = Position; }
    void AttachToLayer();
    // Leaves picking: the box can no longer be pressed.
    void UnregisterSprite();
    void SetGroupMember( bool bMember ) { _bGroupMember = bMember; }

    int GetState() const { return _nState; }
    int GetValue() const { return _nValue; }
    CGraphicalObject* GetSprite() const { return _pSprite; }
    // The text drawn over a face that is a plain picture; none until the
    // box has a label and a font.
    CGraphicalObject* GetLabelSprite() const { return _pLabel; }
    CTextBox* GetTooltipBox() const { return _Tooltip.GetBox(); }
    const CString& GetLabelText() const { return _LabelText; }

private:
    int _nState = STATE_UNCHECKED;
    CGraphicalObject* _pSprite = nullptr;
    CGraphicalObject* _pLabel = nullptr;
    CGraphics* _pGraphics;
    CShortPair _Position, _BasePosition;
    CHoverTooltip _Tooltip;
    CString _TooltipType, _TooltipText, _DelayedTooltipText;
    bool _bGroupMember = false;
    bool _bClicked = false;
    int _nValue = STATE_UNCHECKED;
    CString _LabelText;
    SButtonTextKeys _Keys;
    CD3DFont* _pLabelFont = nullptr;
    CGraphicalObjectInterface* _pLayer = nullptr;
};

#endif
