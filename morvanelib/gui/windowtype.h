#ifndef MORVANE_GUI_WINDOWTYPE_H
#define MORVANE_GUI_WINDOWTYPE_H

// `windowType` (CWindowType): a window's own properties (position, size,
// background, edges, whether it can be dragged) and, inline in its block,
// the types of all its widgets, which only this type (and a window type
// that names it as its parent) can find. It makes fixed and resizeable
// windows, and their widgets by name on their behalf.

#include <list>
#include <vector>

#include "platform/render/graphicstypes.h"
#include "gui/guiobject.h"
#include "gui/orientation.h"

class CButtonDrag;
class CButtonDragResizeable;
class CButtonMultiSprite;
class CButtonStandard;
class CCheckBox;
class CEditBox;
class CFixedWindow;
class CResizeableWindow;
class CScene;
class CScrollBar;
class CTextBox;
class C3dButton;
class C3dIcon;

class CWindowType : public CGuiType
{
public:
    typedef std::vector<CString> TNames;

    CWindowType( CGraphics* pGraphics, CGui* pGui ) : _pGraphics( pGraphics ), _pGui( pGui ) {}
    ~CWindowType() override;

    void ReadToken( CParser& Parser, int nKey ) override;
    // Resolves the inline types against each other, inherits the unset
    // size, position, background and border names along the parent chain,
    // and takes the screen's size for a full-screen window.
    void Resolve( const TGuiTypeRegistry& Registry ) override;
    CString GetParentName() const override { return _Parent; }

    // Whether one of the inheritable properties has a value.
    bool IsSet( int nKey ) const;
    // Copies one inheritable property from another window type; any other
    // key is reported and changes nothing.
    void SetProperty( int nKey, const CWindowType& From );

    // The inline type of the name, or null.
    CGuiType* FindChildType( const CString& Name ) const { return _ChildTypes.Find( Name ); }
    const TGuiTypeRegistry& GetNestedTypes() const { return _ChildTypes; }

    CFixedWindow* CreateFixedWindow( CGraphics* pGraphics, CGui* pGui, CScene* pScene );
    CResizeableWindow* CreateResizeableWindow( CGraphics* pGraphics, CGui* pGui );

    // The widgets of inline types, made for the window's area and handed to
    // the manager. A name the type (and its parent window type) lacks, or
    // that names a type of another kind, is reported and makes nothing.
    CButtonStandard* CreateButtonChild( const CString& Name, CGraphicalObjectInterface* pParent );
    CButtonMultiSprite* CreateMultiSpriteButtonChild( const CString& Name, CGraphicalObjectInterface* pParent );
    CButtonDrag* CreateDragButtonChild( const CString& Name, CGraphicalObjectInterface* pParent );
    CButtonDragResizeable* CreateResizeableDragChild( const CString& Name );
    CCheckBox* CreateCheckBoxChild( const CString& Name, CGraphicalObjectInterface* pParent );
    CTextBox* CreateTextBoxChild( const CString& Name, CGraphicalObjectInterface* pParent );
    CEditBox* CreateEditBoxChild( const CString& Name, CGraphicalObjectInterface* pParent );
    C3dButton* Create3dButtonChild( const CString& Name, CScene* pScene );
    C3dIcon* CreateIconChild( const CString& Name, CGraphicalObjectInterface* pParent, CScene* pScene );
    CScrollBar* CreateScrollBarChild( const CString& Name );

    const CString& GetBackground() const { return _Background; }
    CPoint16 GetPosition() const { return _Position; }
    // Where the position of the window's top-left corner is measured from:
    // a corner, an edge's middle or the centre of the screen, as for widgets
    // (gui/orientation.h; without the key, the upper left). A window that
    // inherits its position inherits its orientation with it.
    int GetOrientation() const { return GetOrientationCode( _Orientation ); }
    const CString& GetOrientationName() const { return _Orientation; }
    CPoint16 GetSize() const { return _Size; }
    const CString& GetHorizontalBorder() const { return _HorizontalBorder; }
    const CString& GetVerticalBorder() const { return _VerticalBorder; }
    float GetPriority() const { return _fPriority; }
    uint16_t GetMoveable() const { return _nMoveable; }
    bool IsFullScreen() const { return _bFullScreen; }
    const TNames& GetButtonNames() const { return _ButtonNames; }
    const TNames& GetMultiSpriteButtonNames() const { return _MultiSpriteButtonNames; }
    const TNames& Get3dButtonNames() const { return _3dButtonNames; }
    const TNames& GetTextBoxNames() const { return _TextBoxNames; }
    const TNames& GetEditBoxNames() const { return _EditBoxNames; }
    const TNames& GetIconNames() const { return _IconNames; }
    const TNames& GetCheckBoxNames() const { return _CheckBoxNames; }

protected:
    const std::vector<int>& GetInheritableProperties() const override;
    bool IsPropertySet( int nKey ) const override { return IsSet( nKey ); }
    void CopyProperty( int nKey, const CGuiType& Parent ) override;

private:
    void ReadChild( CParser& Parser, int nKey );
    // The child type of the name, here or in the parent window type, when
    // it is of class T; logged and null otherwise.
    template <class T>
    T* FindChild( const CString& Name ) const;
    // Hands a new widget to the manager.
    template <class T>
    T* Keep( T* pWidget );

    CGraphics* _pGraphics;
    CGui* _pGui;
    CString _Parent;
    CString _Background;
    CPoint16 _Position;
    CString _Orientation;
    CPoint16 _Size;
    CString _VerticalScrollbar, _HorizontalScrollbar;
    CString _HorizontalBorder, _VerticalBorder;
    float _fPriority = 0.0f;
    uint16_t _nMoveable = 1;
    TGuiTypeRegistry _ChildTypes;
    std::vector<CGuiType*> _AllChildTypes; // replaced ones included
    TNames _ButtonNames, _MultiSpriteButtonNames, _3dButtonNames, _TextBoxNames, _ScrollbarNames, _EditBoxNames,
        _IconNames, _CheckBoxNames;
    bool _bFullScreen = false;
};

#endif
