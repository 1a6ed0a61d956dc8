#ifndef MORVANE_GUI_RESIZEABLEWINDOW_H
#define MORVANE_GUI_RESIZEABLEWINDOW_H

// The resizeable window: a frame that moves the window when dragged, right
// and bottom edges that resize it (left and top edges only frame it), and
// two scroll bars ("Scroll" along the bottom, "Scroll2" along the right)
// that scroll its buttons and text boxes when they do not fit. The widgets
// are clipped to the frame. Position is the frame's top left corner in
// screen pixels.

#include <memory>

#include "foundation/point.h"
#include "gui/button.h"
#include "gui/scrollbar.h"
#include "gui/window.h"

class CButtonDragResizeable;
class CButtonStandard;
class CWindowType;

class CResizeableWindow : public CGuiObject, public CWindow
{
public:
    // The frame is never resized to this size or less.
    static constexpr int MINIMUM_SIZE = 140;

    CResizeableWindow( CGraphics* pGraphics, CGui* pOwner, CWindowType* pType );
    ~CResizeableWindow() override;

    void Update( CInputDevice& Mouse ) override;
    bool IsGrabbing() const override { return true; }
    CShortPair GetPosition() const override { return _Position; }
    // The frame, buttons and text boxes get the priority and a little more.
    void SetPriority( float fPriority ) override;
    // The frame, buttons and text boxes; the scroll bars follow the layout.
    void Show() override;
    void Hide() override;
    // Closes the window and everything it made.
    void Close() override;

    void SetPosition( CShortPair Position ) override;
    void SetMoveable( bool bOn ) override;
    void BringToFront() override;
    CGuiObject* GetObject( const CString& Name ) override;
    CButton* GetButton( const CString& Name ) override;
    CTextBox* GetTextBox( const CString& Name ) override;
    // A resizeable window holds no edit boxes, icons or check boxes: these
    // lookups are reported and give inert stand-ins.
    CEditBox* GetEditBox( const CString& Name ) override;
    C3dIcon* GetIcon( const CString& Name ) override;
    CCheckBox* GetCheckBox( const CString& Name ) override;
    CGraphicalObjectInterface* GetRoot() override { return &_Root; }
    // Not kept: a resizeable window holds only what its type makes.
    void AddObject( const CString&, CGuiObject* ) override {}
    CShortPair& GetHandleSize( CShortPair& Size ) override;
    CShortPair& GetPosition( CShortPair& Position ) override;

    // Shows the scroll bars that the contents need, crops every widget to
    // the frame and sizes the scroll bars and edges to it.
    void Layout();

    CButtonDragResizeable* GetFrame() const { return _Frame.Get(); }
    CButtonDragResizeable* GetBottomEdge() const { return _BottomEdge.Get(); }
    CScrollBar* GetHorizontalBar() const { return _Scroll.Get(); }
    CScrollBar* GetVerticalBar() const { return _Scroll2.Get(); }
    CShortPair GetScrollOffset() const { return CShortPair( _nScrollX, _nScrollY ); }

private:
    class CMoveListener : public CButtonListener
    {
    public:
        explicit CMoveListener( CResizeableWindow* pWindow ) : _pWindow( pWindow ) {}
        void OnDrag() override { _pWindow->Move(); }
        void OnOut() override { _pWindow->_bResizing = false; }

    private:
        CResizeableWindow* _pWindow;
    };
    class CResizeListener : public CButtonListener
    {
    public:
        explicit CResizeListener( CResizeableWindow* pWindow ) : _pWindow( pWindow ) {}
        void OnDrag() override { _pWindow->Resize(); }
        void OnOut() override { _pWindow->_bResizing = false; }

    private:
        CResizeableWindow* _pWindow;
    };
    class CScrollListener : public CScrollBarListener
    {
    public:
        CScrollListener( CResizeableWindow* pWindow, bool bHorizontal )
            : _pWindow( pWindow ), _bHorizontal( bHorizontal )
        {
        }
        void OnChanged() override { _pWindow->Scroll( _bHorizontal ); }

    private:
        CResizeableWindow* _pWindow;
        bool _bHorizontal;
    };

    // The place and size of a widget as the layout sees them.
    struct SBox
    {
        int x, y, w, h;
    };
    template <class F>
    void ForEachChild( F&& f );
    SBox BoxOf( CButtonStandard* pButton ) const;
    CButtonStandard* StandInButton( const CString& Name );
    SBox BoxOf( CTextBox* pBox ) const;
    CShortPair FrameSize() const;
    void Move();
    void Resize();
    void Scroll( bool bHorizontal );

    CGraphics* _pGraphics;
    CWindowType* _pType;
    CMoveListener _MoveListener{ this };
    CScrollListener _HorizontalListener{ this, true };
    CScrollListener _VerticalListener{ this, false };
    CResizeListener _ResizeListener{ this };
    CWidgetRef<CButtonDragResizeable> _Frame;
    CShortPair _Position;
    CShortPair _Size;
    CPoint _LastMouse;
    CInputDevice* _pMouse = nullptr;
    uint16_t _nMoveable;
    CWindowChildren<CButtonStandard> _Buttons;
    CWindowChildren<CTextBox> _TextBoxes;
    // Inert widgets given for lookups that found nothing.
    CWindowChildren<CEditBox> _StandInEditBoxes;
    CWindowChildren<C3dIcon> _StandInIcons;
    CWindowChildren<CCheckBox> _StandInCheckBoxes;
    int16_t _nScrollX = 0, _nScrollY = 0;
    bool _bResizing = false;
    bool _bHandledThisFrame = false;
    CWidgetRef<CScrollBar> _Scroll2, _Scroll;
    CWidgetRef<CButtonDragResizeable> _RightEdge, _LeftEdge, _TopEdge, _BottomEdge;
    C2dObject _Root;
};

#endif
