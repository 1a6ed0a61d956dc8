#ifndef MORVANE_GUI_WINDOW_H
#define MORVANE_GUI_WINDOW_H

// CWindow: what screens use of a window, whichever kind it is: its widgets
// by name, showing, hiding, placing and closing it, and its listeners.
// CWindowChildren keeps one kind of a window's widgets by name in creation
// order; the manager owns the widgets, so an entry whose widget has been
// deleted reads as none.

#include <memory>
#include <vector>

#include "foundation/string.h"
#include "foundation/ternary.h"
#include "gui/guiobject.h"

class CButton;
class CCheckBox;
class CEditBox;
class CTextBox;
class C3dIcon;

class CWindowListener
{
public:
    virtual ~CWindowListener() {}
    // The window is being hidden.
    virtual void OnHide() {}
};

class CWindow : public CSubject<CWindowListener>
{
public:
    virtual bool Query() { return true; }
    virtual void Signal( int32_t ) {}
    // Fixed windows: the offset from the centre of the screen; resizeable
    // windows: the top left corner in screen pixels.
    virtual void SetPosition( CShortPair Position ) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void SetMoveable( bool bOn ) = 0;
    // Draws the window above the others.
    virtual void BringToFront() = 0;
    // The child of the name (letter case aside). None is reported and gives
    // an inert stand-in, kept under the name and closed with the window.
    virtual CGuiObject* GetObject( const CString& Name ) = 0;
    virtual CButton* GetButton( const CString& Name ) = 0;
    virtual CTextBox* GetTextBox( const CString& Name ) = 0;
    virtual CEditBox* GetEditBox( const CString& Name ) = 0;
    virtual C3dIcon* GetIcon( const CString& Name ) = 0;
    virtual CCheckBox* GetCheckBox( const CString& Name ) = 0;
    // Closes the window and every widget it made.
    virtual void Close() = 0;
    virtual CGraphicalObjectInterface* GetRoot() = 0;
    // Shows, hides, closes and finds a widget made elsewhere with the
    // window's own.
    virtual void AddObject( const CString& Name, CGuiObject* pObject ) = 0;
    virtual CShortPair& GetHandleSize( CShortPair& Size ) = 0;
    virtual CShortPair& GetPosition( CShortPair& Position ) = 0;

    void NotifyHide()
    {
        Notify( []( CWindowListener* p ) { p->OnHide(); } );
    }
};

// One kind of a window's widgets, by name and in creation order.
template <class T>
class CWindowChildren
{
public:
    // A name given twice keeps both widgets in the order; the later one is
    // found by the name.
    void Add( const CString& Name, T* pWidget )
    {
        _Entries.push_back( std::make_unique<SEntry>( Name, pWidget ) );
        _ByName.Insert( Name, _Entries.back().get() );
    }
    // The live widget of the name, or null.
    T* Get( const CString& Name ) const
    {
        const SEntry* pEntry = _ByName.Find( Name );
        return pEntry ? pEntry->Widget.Get() : nullptr;
    }
    // Every live widget in creation order.
    template <class F>
    void ForEach( F&& f ) const
    {
        for ( const auto& pEntry : _Entries )
            if ( T* pWidget = pEntry->Widget.Get() )
                f( pWidget );
    }
    bool IsEmpty() const { return _Entries.empty(); }

private:
    struct SEntry
    {
        SEntry( const CString& N, T* p ) : Name( N ), Widget( p ) {}
        CString Name;
        CWidgetRef<T> Widget;
    };
    std::vector<std::unique_ptr<SEntry>> _Entries;
    CTernaryTree<SEntry*> _ByName;
};

// A window's lookup that found nothing: logged for the kind of window
// ("window", "resizeable window") and reported with the lookup's expression.
void ReportMissingChild( const char* pWindowKind, const char* pExpression, const CString& Name );
// Hands an inert stand-in widget to its manager, which owns it.
void AdoptStandIn( CGuiObject* pWidget );

// A lookup that found nothing still gives a widget: an inert one made from
// the manager's stand-in type, kept under the name so the same one comes
// back and the window closes it with the rest.
template <class T, class W>
W* KeepStandIn( CWindowChildren<T>& Children, const CString& Name, W* pWidget )
{
    AdoptStandIn( pWidget );
    Children.Add( Name, pWidget );
    return pWidget;
}

// The widget of the name among the children; when there is none, the miss
// is reported and the stand-in that MakeStandIn gives is kept instead.
template <class T, class F>
T* FindOrStandIn( CWindowChildren<T>& Children, const CString& Name, const char* pWindowKind,
                  const char* pExpression, F&& MakeStandIn )
{
    if ( T* pFound = Children.Get( Name ) )
        return pFound;
    ReportMissingChild( pWindowKind, pExpression, Name );
    return KeepStandIn( Children, Name, MakeStandIn() );
}

#endif
