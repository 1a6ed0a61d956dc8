#ifndef MORVANE_GUI_FIXEDWINDOW_H
#define MORVANE_GUI_FIXEDWINDOW_H

// The fixed window: every dialog, panel and floater of the screens. It
// builds all its widgets from the inline types of its `windowType`, keeps
// them by name per kind, hangs their pictures under one root so the whole
// window moves as one, and can be dragged by its background (its handle).
// The manager owns the widgets; the window closes them when it closes.

#include "foundation/point.h"
#include "gui/button.h"
#include "gui/window.h"

class CButtonDrag;
class CScene;
class CWindowType;

class CFixedWindow : public CGuiObject, public CWindow
{
public:
    // Makes the widgets (handed to the manager before the window itself)
    // and places the window at the type's position.
    CFixedWindow( CGraphics* pGraphics, CGui* pOwner, CWindowType* pType, CScene* pScene );
    ~CFixedWindow() override;

    // Keeps the mouse for the handle's moves; the window takes no input.
    void Update( CInputDevice& Mouse ) override;
    bool IsGrabbing() const override { return true; }
    // Where the window stands: its top-left corner on the screen (for a
    // window without orientation, the position it was given).
    CShortPair GetPosition() const override;
    void Show() override;
    // Tells the window's listeners, then hides the handle and every widget.
    void Hide() override;
    void Close() override;

    void SetPosition( CShortPair Position ) override;
    void SetMoveable( bool bOn ) override { _nMoveable = bOn ? 1 : 0; }
    void BringToFront() override;
    CGuiObject* GetObject( const CString& Name ) override;
    // Whether the window has a child of the name, without the report a
    // missing one gives.
    bool HasChild( const CString& Name ) const;
    CButton* GetButton( const CString& Name ) override;
    CTextBox* GetTextBox( const CString& Name ) override;
    CEditBox* GetEditBox( const CString& Name ) override;
    C3dIcon* GetIcon( const CString& Name ) override;
    CCheckBox* GetCheckBox( const CString& Name ) override;
    CGraphicalObjectInterface* GetRoot() override { return &_Root; }
    void AddObject( const CString& Name, CGuiObject* pObject ) override;
    CShortPair& GetHandleSize( CShortPair& Size ) override;
    CShortPair& GetPosition( CShortPair& Position ) override;
    // Where the background is drawn, while the window is up.
    void AddCoveredRects( std::vector<CRect16>& Rects ) const override;

    // The window's top-left corner on the screen: the window's point that
    // its type's orientation names, at that point of the screen moved by the
    // position.
    CPoint GetTopLeft() const;
    // Puts the window's top-left corner at the point of the screen, keeping
    // its anchor.
    void PlaceAt( const CPoint& TopLeft );

    // Logs a widget that lies beyond the background's size.
    void CheckBounds( const CGuiObject* pChild );

    CButtonDrag* GetHandle() const { return _Handle.Get(); }

    // Whether the window is up (as Show and Hide last left it; a window is
    // up as made), and when it was last shown or raised: the window shown
    // or raised last is the one on top.
    bool IsShown() const { return _bShown; }
    uint64_t GetRaiseOrder() const { return _nRaised; }
    // The button that Esc presses (cancel, close or back; for a message
    // without one, its OK) and the one Enter presses (OK, save, apply,
    // start), when it is up and enabled; null otherwise.
    CButton* GetEscapeButton();
    CButton* GetDefaultButton();
    // Whether an edit box of the window takes Enter now (CEditBox::TakesReturn).
    bool HasEditBoxTakingReturn() const;

    // A window that asks something (a message to confirm, a question) takes
    // every click while it is up: nothing outside it is picked (CGui::Update).
    void SetCapturesInput( bool bOn ) { _bCapturesInput = bOn; }
    bool CapturesInput() const { return _bCapturesInput; }
    // Whether the widget is the window, its handle or one of its widgets.
    bool Holds( const CGuiObject* pObject ) const;

private:
    // An inert button, made from the manager's stand-in type, for a lookup that found nothing.
    CButtonStandard* StandInButton();
    // The handle's listener: each drag step moves the window.
    class CHandleListener : public CButtonListener
    {
    public:
        explicit CHandleListener( CFixedWindow* pWindow ) : _pWindow( pWindow ) {}
        void OnClick() override { _pWindow->Move(); }

    private:
        CFixedWindow* _pWindow;
    };

    // Every widget in the order of Show: buttons (the multi-sprite ones
    // with them), text boxes, 3D buttons, edit boxes, icons, added
    // objects, check boxes.
    template <class F>
    void ForEachChild( F&& f );
    void Move();
    CPoint ScreenSize() const;

    CGraphics* _pGraphics;
    CWindowType* _pType;
    CHandleListener _HandleListener{ this };
    CWidgetRef<CButtonDrag> _Handle;
    CShortPair _Position;
    CPoint _LastMouse;
    CInputDevice* _pMouse = nullptr;
    uint16_t _nMoveable;
    CWindowChildren<CButton> _Buttons;
    CWindowChildren<CButton> _MultiSpriteButtons;
    CWindowChildren<CTextBox> _TextBoxes;
    CWindowChildren<CButton> _3dButtons;
    CWindowChildren<CEditBox> _EditBoxes;
    CWindowChildren<C3dIcon> _Icons;
    CWindowChildren<CGuiObject> _Objects;
    CWindowChildren<CCheckBox> _CheckBoxes;
    C2dObject _Root;
    bool _bShown = true;
    bool _bCapturesInput = false;
    uint64_t _nRaised = 0;
};

#endif
