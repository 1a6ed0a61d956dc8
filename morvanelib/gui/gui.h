#ifndef MORVANE_GUI_GUI_H
#define MORVANE_GUI_GUI_H

// CGui, the GUI manager. The client makes one, reads the GUI definition
// files into it (one registry of GUI types, one name space), and every
// screen creates its widgets through it by type name, updates it once per
// frame and clears it when the screen goes away. Drawing is the graphics
// object's: widgets register their graphical objects there, and picking
// activates the widget under the mouse.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "foundation/list.h"
#include "foundation/persistent.h"
#include "foundation/string.h"
#include "gui/guiobject.h"

class CButton;
class CButtonDrag;
class CButtonStandard;
class CCheckBox;
class CEditBox;
class CFixedWindow;
class CResizeableWindow;
class CScene;
class C3dButton;
class C3dIcon;
class CGrammar;
class CInternationalizedText;
class CGraphics;
class CRadioButtonGroup;
class CRadioScrollbarGroupInterface;
class CScrollBar;
class CTextBox;
class CTextBuffer;
class CTrack;

class CGui : public CPersistent, public CCreator
{
public:
    // Makes an empty type object for a keyword of a "guitypes" block.
    typedef std::function<CGuiType*( CGraphics* pGraphics, CGui* pGui )> TTypeMaker;

    CGui( CGraphics* pGraphics, const CGrammar* pGrammar );
    ~CGui() override;
    CGui( const CGui& ) = delete;
    CGui& operator=( const CGui& ) = delete;

    // One frame: closed widgets are deleted, the widget under the mouse is
    // picked (only among the widgets of the topmost window that captures
    // the input, CFixedWindow::SetCapturesInput, while one is up), every
    // widget gets its input step, and the focus moves to the last widget
    // that asked for it.
    // Several keystrokes of one frame are not lost: the frame's event joins
    // the queue and the widgets get the queue's oldest event, one a frame.
    virtual void Update( CInputDevice& Mouse, CInputDevice& Keyboard, CKeyEvent KeyEvent );
    // Esc presses the cancel, close or back button of the window on top,
    // Enter its default button (CFixedWindow::GetEscapeButton and
    // GetDefaultButton), before any widget sees the key. An Esc that no
    // window took is left to the screen: this answers whether the last
    // update had one.
    bool WasEscapeUnused() const { return _bEscapeUnused; }
    // What is open over a window (a drop-down's list) takes Esc first: the
    // newest handler is asked first, and one that closed something answers
    // true, so that Esc closes only the topmost open thing.
    void AddEscapeHandler( const void* pOwner, std::function<bool()> Handler )
    {
        _EscapeHandlers.emplace_back( pOwner, std::move( Handler ) );
    }
    void RemoveEscapeHandlers( const void* pOwner );
    // The grammar the manager was given now speaks another language: every
    // widget looks up again the texts it took from keys, and then each
    // screen's handler redoes the texts it formats itself (a date, a
    // caption), oldest handler first. What the screen holds (its state, its
    // open windows) stays as it is.
    void ChangeLanguage();
    void AddLanguageHandler( const void* pOwner, std::function<void()> Handler )
    {
        _LanguageHandlers.emplace_back( pOwner, std::move( Handler ) );
    }
    void RemoveLanguageHandlers( const void* pOwner );
    // Queues a keyboard message for the coming updates (a screen posts
    // every message the window procedure gives it).
    void PostKeyEvent( CKeyEvent KeyEvent );
    // The most keyboard messages waiting; later ones are dropped.
    static constexpr size_t MAX_QUEUED_KEYS = 256;

    // Widgets by type name, owned by the manager. A missing type is
    // reported and gives an inert widget made from the stand-in type of its
    // class; text boxes first fall back to "defaultTextBox" and show an
    // error text naming the missing type.
    virtual CTextBox* CreateTextBox( const CString& TypeName );
    virtual CButtonStandard* CreateButton( const CString& TypeName );
    virtual CButtonDrag* CreateDragButton( const CString& TypeName );
    virtual CCheckBox* CreateCheckBox( const CString& TypeName );
    virtual CRadioButtonGroup* CreateRadioButtonGroup( const CString& TypeName );
    virtual CRadioScrollbarGroupInterface* CreateRadioScrollbarGroup( const CString& TypeName );
    virtual CScrollBar* CreateScrollBar( const CString& TypeName );
    virtual CTrack* CreateTrack( const CString& TypeName );
    virtual CEditBox* CreateEditBox( const CString& TypeName );
    // A window with all its widgets; its 3D buttons and icons stand in the
    // scene.
    virtual CFixedWindow* CreateFixedWindow( const CString& TypeName, CScene* pScene );
    virtual CResizeableWindow* CreateResizeableWindow( const CString& TypeName );
    virtual C3dButton* Create3dButton( const CString& TypeName, CScene* pScene );
    virtual C3dIcon* CreateIcon( const CString& TypeName, CScene* pScene );
    // Loads what an icon of the type draws (its model or sprite), so that
    // the first icon made of it later does not wait for it; false for a
    // name that is no icon type.
    bool ReadyIconType( const CString& TypeName );
    // The registered type of the name when it is of class T; a missing one
    // or one of another class is reported ("pType") and gives null.
    template <class T>
    T* GetTypeOf( const CString& Name ) const
    {
        T* pType = dynamic_cast<T*>( GetType( Name ) );
        if ( !pType )
            ReportMissingType( Name );
        return pType;
    }
    // The empty type of class T the manager keeps for widgets whose type is
    // missing: no sprites, no font, no texts, so what it makes draws
    // nothing and does nothing.
    template <class T>
    T* GetStandInType()
    {
        std::unique_ptr<CGuiType>& pSlot = _StandInTypes[std::type_index( typeid( T ) )];
        if ( !pSlot )
        {
            if constexpr ( std::is_constructible_v<T, CGraphics*, CGui*> )
                pSlot = std::make_unique<T>( _pGraphics, this );
            else if constexpr ( std::is_constructible_v<T, CGraphics*> )
                pSlot = std::make_unique<T>( _pGraphics );
            else
                pSlot = std::make_unique<T>();
            pSlot->Resolve( _Registry );
        }
        return static_cast<T*>( pSlot.get() );
    }
    // The registered type of the name, or after the report the stand-in.
    template <class T>
    T* GetTypeOrStandIn( const CString& Name )
    {
        if ( T* pType = GetTypeOf<T>( Name ) )
            return pType;
        return GetStandInType<T>();
    }
    // The localised text of a key of a GUI file under the context, in the
    // grammar the manager was given.
    CString Localise( const char* pContext, const CString& Key ) const;
    // A localised text with its arguments, in that grammar.
    CString Localise( const CInternationalizedText& Text ) const;

    // Takes ownership of a widget made elsewhere; AddObject also reports a
    // widget that is already there.
    virtual void PushObject( CGuiObject* pObject );
    virtual void AddObject( CGuiObject* pObject );
    virtual CGuiType* GetType( const CString& Name ) const;
    // The largest priority of the widgets, never below -1.
    virtual float GetHighestPriority() const;
    // A text buffer that shares the clipboard and measures with the font
    // "fps"; the caller owns it.
    virtual CTextBuffer* CreateTextBuffer( const CString& Unused );
    virtual void SetClipboard( const CString& Text ) { _Clipboard = Text; }
    const CString& GetClipboard() const { return _Clipboard; }
    CString& AccessClipboard() { return _Clipboard; }
    // Screen change: every widget goes at once and the current input pass ends.
    virtual void Clear();
    virtual void SetFocus( CGuiObject* pObject );

    CGuiObject* GetFocus() const { return _pFocus; }
    CGuiObject* GetActiveObject() const { return _pActive; }
    void SetActiveObject( CGuiObject* pObject ) { _pActive = pObject; }
    // Called by a widget's destructor: it is neither active nor focused any more.
    void OnObjectDeleted( CGuiObject* pObject );
    int GetObjectCount() const { return _guiObject.GetSize(); }
    // The topmost window up that captures the input, or null.
    CFixedWindow* GetCapturingWindow() const;
    // The rectangles of the screen that the widgets up now cover with their
    // backgrounds (CGuiObject::AddCoveredRects), in the interface's units.
    std::vector<CRect16> GetCoveredRects() const;
    CGraphics* GetGraphics() const { return _pGraphics; }
    // The back buffer's size; (0, 0) without a graphics object.
    CPoint GetScreenSize() const;
    const CGrammar* GetGrammar() const { return _pGrammar; }
    const TGuiTypeRegistry& GetRegistry() const { return _Registry; }

    // The type class made for a keyword of a "guitypes" block.
    void RegisterTypeClass( int nKey, TTypeMaker Maker ) { _TypeMakers[nKey] = std::move( Maker ); }

    // Reads one GUI definition file ("interface\\gameentryguitypes.txt").
    // Errors are logged; the types that were read are resolved all the same.
    bool ReadFile( const CString& FileName );
    // The errors of the files read so far, each after its file's name ("an
    // unknown orientation"...); empty when every file read cleanly.
    const CString& GetReadErrors() const { return _ReadErrors; }

    // Reading: "guitypes" blocks only; other top-level keys are ignored.
    void Read( CParser& Parser ) override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void OnEnd() override;
    void WriteBlock( CWriter& Writer ) const override;
    CPersistent* Create( CParser& Parser, int nKey ) override { return CreateType( Parser, nKey ); }
    CGuiType* CreateType( CParser& Parser, int nKey );

private:
    static void ReportMissingType( const CString& Name );
    // The window on top that answers Esc (or Enter), and its button; null
    // when no window that is up has one, or when Enter is a text box's
    // (CEditBox::TakesReturn) in that window or one above it.
    CButton* FindKeyButton( bool bEscape ) const;
    void ResolveTypes();
    void DeleteWidgets();

    CGraphics* _pGraphics;
    TGuiTypeRegistry _Registry;
    std::vector<CGuiType*> _AllTypes; // every type read, replaced ones included
    CList<CGuiObject*> _guiObject;
    CString _Clipboard;
    CGuiObject* _pActive = nullptr;
    bool _bInputConsumed = false;
    CGuiObject* _pFocus = nullptr;
    bool _bEscapeUnused = false;
    CString _ReadErrors;
    std::vector<CGuiObject*> _ClearedDuringPass; // removed by a Clear inside the input pass
    std::deque<CKeyEvent> _KeyQueue;
    std::vector<std::pair<const void*, std::function<bool()>>> _EscapeHandlers;
    std::vector<std::pair<const void*, std::function<void()>>> _LanguageHandlers;
    const CGrammar* _pGrammar;
    std::map<int, TTypeMaker> _TypeMakers;
    std::map<std::type_index, std::unique_ptr<CGuiType>> _StandInTypes;
};

#endif
