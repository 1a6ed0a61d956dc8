#ifndef MORVANE_GUI_GUIOBJECT_H
#define MORVANE_GUI_GUIOBJECT_H

// The bases every widget and every GUI type share:
// - CShortPair, a packed pair of signed 16-bit values for positions and sizes;
// - CSubject<T>, the listener list through which widgets tell what happened;
// - CGuiObject, a widget made and owned by the GUI manager, picked under the
//   mouse by the graphics object and stepped once per frame;
// - CGuiType, a type read from a GUI definition file, which inherits the
//   properties it leaves unset from the type named as its parent.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/listenerlist.h"
#include "foundation/persistent.h"
#include "foundation/string.h"
#include "foundation/ternary.h"
#include "graphics/graphics.h"
#include "platform/render/graphicstypes.h"
#include "gui/keyevent.h"
#include "gui/orientation.h"

class CGui;
class CInputDevice;
class CPropertyArray;

class CShortPair
{
public:
    constexpr CShortPair() = default;
    constexpr CShortPair( int16_t nFirst, int16_t nSecond ) : _nFirst( nFirst ), _nSecond( nSecond ) {}
    // The packed word: first in the low half, second in the high half.
    static CShortPair FromPacked( uint32_t nPacked )
    {
        return CShortPair( int16_t( uint16_t( nPacked & 0xFFFF ) ), int16_t( uint16_t( nPacked >> 16 ) ) );
    }
    uint32_t GetPacked() const { return uint32_t( uint16_t( _nFirst ) ) | ( uint32_t( uint16_t( _nSecond ) ) << 16 ); }
    int16_t GetFirst() const { return _nFirst; }
    int16_t GetSecond() const { return _nSecond; }
    bool operator==( const CShortPair& Other ) const = default;

private:
    int16_t _nFirst = 0;
    int16_t _nSecond = 0;
};

// Where a widget's position is measured from: the point that its
// orientation names (a corner, an edge's middle or the centre) of its anchor
// area, the screen for widgets the manager makes and the window for a
// window's children. Every widget places its whole box through one: the
// box's own point of the orientation stands at the area's point, so a
// widget oriented CENTER at (0, 0) is centred and one oriented LOWER_RIGHT
// at (0, 0) fills the area's lower right corner.
class CAnchor
{
public:
    CAnchor() = default;
    CAnchor( int nOrientation, int nWidth, int nHeight )
        : _nOrientation( nOrientation ), _nWidth( nWidth ), _nHeight( nHeight )
    {
    }
    int GetOrientation() const { return _nOrientation; }
    int GetWidth() const { return _nWidth; }
    int GetHeight() const { return _nHeight; }
    // The point of the area that a position stands for.
    CPoint Place( int x, int y ) const { return PlaceByOrientation( _nOrientation, x, y, _nWidth, _nHeight ); }
    CPoint Place( CShortPair Position ) const { return Place( Position.GetFirst(), Position.GetSecond() ); }
    // The top-left corner of a w x h box whose own point of the orientation
    // stands at the area's point, moved by (x, y): a box anchored CENTER at
    // (0, 0) is centred.
    CPoint PlaceBox( int x, int y, int w, int h ) const
    {
        return AnchorBox( _nOrientation, x, y, w, h, _nWidth, _nHeight );
    }

private:
    int _nOrientation = ORIENTATION_UPPER_LEFT;
    int _nWidth = 0, _nHeight = 0;
};

// The listener list of a widget over one listener interface.
template <class T>
using CSubject = CListenerList<T>;

class CGuiObject : public CPickTarget
{
public:
    explicit CGuiObject( CGui* pOwner );
    CGuiObject( const CGuiObject& ) = delete;
    CGuiObject& operator=( const CGuiObject& ) = delete;

    // Picked under the mouse in this frame (called by the graphics object).
    void Activate() override;
    // Tells the owner, so that neither its active nor its focused widget
    // is left pointing here.
    ~CGuiObject() override;

    // The widget's own per-frame step; the activated flag tells whether it
    // was picked in this frame.
    virtual void Update( CInputDevice& Mouse ) = 0;
    virtual CString GetText() const { return CString(); }
    virtual void SetPriority( float fPriority ) { _fPriority = fPriority; }
    virtual float GetPriority() const { return _fPriority; }
    // True while the widget holds the mouse for a drag.
    virtual bool IsGrabbing() const { return false; }
    // Marks the widget; the manager deletes it at its next update.
    virtual void Close() { _bClosed = true; }
    virtual bool IsClosed() const { return _bClosed; }
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual CShortPair GetPosition() const { return CShortPair(); }
    virtual void SetProperties( const CPropertyArray& Properties );
    virtual void OnFocus() {}
    virtual void OnLoseFocus() {}
    // Re-parents the widget's graphical objects; widgets that cannot say so.
    virtual void SetLayer( CGraphicalObjectInterface* pLayer );
    virtual void SetColor( CColor Color );
    // Adds the rectangles of the screen that the widget's own background
    // covers while it is up (a window, a panel), in the interface's units;
    // none by default. What the screens keep clear of the map's names.
    virtual void AddCoveredRects( std::vector<CRect16>& ) const {}
    // Adds the rectangle a shown sprite is drawn in, its width cut to
    // nWidth when that is given; nothing for a missing or hidden sprite.
    static void AddShownSpriteRect( const CGraphicalObjectInterface* pSprite, std::vector<CRect16>& Rects, int nWidth = -1 );
    // The rectangle a sprite stands in, shown or not.
    static CRect16 SpriteRect( const CGraphicalObjectInterface& Sprite );
    // The manager's language changed: the texts the widget took from keys
    // (its GUI file's, or a localised text it was given) are looked up
    // again. Texts the screen set as they stand are left as they are.
    virtual void OnLanguageChanged() {}

    // The manager's per-frame call: the widget's step, then one frame of
    // history for the activated flag and the key event of this frame, which
    // the widget sees in its next step.
    void HandleInput( CInputDevice& Mouse, CInputDevice& Keyboard, CKeyEvent KeyEvent );
    bool IsActivated() const { return _bActivated; }
    // Not picked after all in this frame (a window that captures the input
    // stands over the screen): neither activated nor the manager's active
    // widget.
    void CancelActivation();
    // Picked in the previous frame.
    bool WasActivated() const { return _bPreviouslyActivated; }
    // Picked in this frame or the one before.
    bool IsActive() const { return _bActivated || _bPreviouslyActivated; }
    // Picked in this frame (true) or in the one before (false): where one of
    // several widgets is the target, the one under the pointer now comes
    // before the one it has just left.
    bool IsActivatedIn( bool bThisFrame ) const { return bThisFrame ? _bActivated : _bPreviouslyActivated; }
    void RequestFocus() { _bFocusRequest = true; }
    bool TakeFocusRequest()
    {
        const bool bRequest = _bFocusRequest;
        _bFocusRequest = false;
        return bRequest;
    }
    CGui* GetOwner() const { return _pOwner; }
    const CKeyEvent& GetLastKeyEvent() const { return _LastKeyEvent; }
    // Expires when the widget is deleted: what CWidgetRef watches.
    std::weak_ptr<const void> GetLifeToken() const { return _pLife; }

    // Where the widget's positions are measured from.
    const CAnchor& GetAnchor() const { return _Anchor; }
    int GetOrientation() const { return _Anchor.GetOrientation(); }

protected:
    // Picked in this frame, without becoming the manager's active widget.
    void MarkActivated() { _bActivated = true; }
    void SetAnchor( const CAnchor& Anchor ) { _Anchor = Anchor; }
    // The top-left corner of the widget's w x h box at a position, as a pair.
    CShortPair Anchored( CShortPair Position, int w, int h ) const
    {
        const CPoint At = _Anchor.PlaceBox( Position.GetFirst(), Position.GetSecond(), w, h );
        return CShortPair( int16_t( At.x ), int16_t( At.y ) );
    }
    // The same for a sprite's box (none for a missing sprite).
    CShortPair AnchoredSprite( CShortPair Position, const CGraphicalObjectInterface* pSprite ) const;

    CGui* _pOwner;

private:
    CAnchor _Anchor;
    std::shared_ptr<const int> _pLife = std::make_shared<const int>( 0 );
    bool _bActivated = false;
    bool _bPreviouslyActivated = false;
    bool _bClosed = false;
    float _fPriority = 0.0f;
    CKeyEvent _LastKeyEvent;
    bool _bFocusRequest = false;
};

// A pointer to a widget that the holder does not own (the manager does):
// it reads null once the widget has been deleted, so a compound widget never
// reaches a part that went before it.
template <class T>
class CWidgetRef
{
public:
    CWidgetRef() = default;
    CWidgetRef( T* pWidget ) { Reset( pWidget ); }
    void Reset( T* pWidget )
    {
        _pWidget = pWidget;
        _Life = pWidget ? pWidget->GetLifeToken() : std::weak_ptr<const void>();
    }
    T* Get() const { return _pWidget && !_Life.expired() ? _pWidget : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    T* _pWidget = nullptr;
    std::weak_ptr<const void> _Life;
};

class CGuiType;
typedef CTernaryTree<CGuiType*> TGuiTypeRegistry;

class CGuiType : public CPersistent
{
public:
    CGuiType() = default;
    CGuiType( const CGuiType& ) = delete;
    CGuiType& operator=( const CGuiType& ) = delete;

    // Reads "name"; every other key that reaches the base is ignored.
    void ReadToken( CParser& Parser, int nKey ) override;
    // GUI types are only ever read.
    void Write( CWriter& ) const override {}

    const CString& GetName() const { return _Name; }
    void SetName( const CString& Name ) { _Name = Name; }
    // Completes the type after reading; running it again gives the same result.
    virtual void Resolve( const TGuiTypeRegistry& Registry ) = 0;
    virtual CString GetParentName() const = 0;

protected:
    // The inheritable properties of the class, as keyword identifiers in the
    // order the walk copies them, and the three operations on one of them.
    virtual const std::vector<int>& GetInheritableProperties() const;
    virtual bool IsPropertySet( int nKey ) const;
    virtual void CopyProperty( int nKey, const CGuiType& Parent );

    // Reads an `orientation` value; a name that is not an orientation (nor,
    // where bEdges allows, an edge) is an error of the file, which names it.
    static void ReadOrientation( CParser& Parser, CString& Name, bool bEdges = false );

    // The inheritance walk: each unset property is taken from the nearest
    // type up the parent chain; a missing parent or a chain that comes back
    // on itself ends the walk (reported), properties still unset keep their
    // defaults.
    void InheritFromParents( const TGuiTypeRegistry& Registry );

    CString _Name;
};

// Both coordinates non-zero: a point property of a GUI type counts as set.
inline bool IsPointSet( const CPoint16& Point )
{
    return Point.x != 0 && Point.y != 0;
}

// Log a parent name that names no type, and a parent chain that comes back
// on itself: what is still unset keeps its default.
void ReportMissingParent( const CGuiType& Type );
void ReportParentLoop( const CGuiType& Type );
// Logs a parent that is a type of another class: it gives nothing.
void ReportWrongParentClass( const CGuiType& Type, const CGuiType& Parent );

// The key under which a registry files a name: letter case aside.
std::u16string RegistryKey( const CString& Name );
// Logs a definition left out because its name was taken.
void ReportRepeatedName( const CString& Name, const char* pWhere );

// Files a definition just read under its name unless the name is taken
// there (or among pPending, the names filed while the registry collects
// them for later): a taken name is logged, saying where the definition was
// read, and the definition is left out, so the first of a name stands.
// Returns whether it was filed.
template <class T>
bool FileDefinition( CTernaryTree<T*>& Registry, std::type_identity_t<T>* pDefinition, const CString& Name, const char* pWhere,
                     std::set<std::u16string>* pPending = nullptr )
{
    bool bTaken = Registry.Find( Name ) != nullptr;
    if ( !bTaken && pPending && !Name.IsEmpty() )
        bTaken = !pPending->insert( RegistryKey( Name ) ).second;
    if ( bTaken )
    {
        ReportRepeatedName( Name, pWhere );
        return false;
    }
    Registry.Insert( Name, pDefinition );
    return true;
}

// Logs a lookup of a type defined inside another (a window's widget, a
// scroll bar's part, a group's member) that found none of the class asked.
void ReportMissingNestedType( const CGuiType& Outer, const CString& Name );

// The type called Name and of class T defined inside Outer; failing that,
// the one defined inside pFallback (the parent type, or the registered type
// of the same name) when that is of Outer's class. None is logged and
// gives null. TOuter gives its nested types by GetNestedTypes().
template <class T, class TOuter>
T* FindNestedType( const TOuter& Outer, const CGuiType* pFallback, const CString& Name )
{
    if ( T* pType = dynamic_cast<T*>( Outer.GetNestedTypes().Find( Name ) ) )
        return pType;
    if ( const auto* pOther = dynamic_cast<const TOuter*>( pFallback ) )
        if ( T* pType = dynamic_cast<T*>( pOther->GetNestedTypes().Find( Name ) ) )
            return pType;
    ReportMissingNestedType( Outer, Name );
    return nullptr;
}

#endif
