/*
 * Reads a window's definition, completes it by inheritance and creates the window and its widgets
 * from it. ReadToken fills the plain properties and passes child definitions to ReadChild, which
 * files each type in _ChildTypes and its name in the list of its kind. Resolve belongs between
 * reading and creating, since it fills in inherited properties and works out sizes that depend on
 * the screen. The child creators then find a type by name, build the widget and hand it to the
 * manager.
 */
#include "gui/windowtype.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "graphics/graphics.h"
#include "gui/3dbutton.h"
#include "gui/button.h"
#include "gui/buttondrag.h"
#include "gui/buttondragresizeable.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/resizeablewindow.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"

CWindowType::~CWindowType()
{
    for ( CGuiType* pType : _AllChildTypes )
        delete pType;
}

void CWindowType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_parent: Parser.ReadString( _Parent ); break;
    case KW_position: Parser.ReadObject( _Position ); break;
    case KW_orientation: ReadOrientation( Parser, _Orientation, true ); break;
    case KW_size: Parser.ReadObject( _Size ); break;
    case KW_fullScreen: Parser.ReadBool( _bFullScreen ); break;
    case KW_background: Parser.ReadString( _Background ); break;
    case KW_priority: Parser.ReadFloat( _fPriority ); break;
    case KW_moveable: Parser.ReadUShort( _nMoveable ); break;
    case KW_verticalScrollbar: Parser.ReadString( _VerticalScrollbar ); break;
    case KW_horizontalScrollbar: Parser.ReadString( _HorizontalScrollbar ); break;
    case KW_horizontalBorder: Parser.ReadString( _HorizontalBorder ); break;
    case KW_verticalBorder: Parser.ReadString( _VerticalBorder ); break;
    case KW_guiButtonType:
    case KW_multiSpriteButtonType:
    case KW_checkboxType:
    case KW_3dButtonType:
    case KW_textBoxType:
    case KW_scrollbarType:
    case KW_editBoxType:
    case KW_iconType:
        ReadChild( Parser, nKey );
        break;
    default:
        CGuiType::ReadToken( Parser, nKey );
        break;
    }
}

void CWindowType::ReadChild( CParser& Parser, int nKey )
{
    CGuiType* pType = nullptr;
    switch ( nKey )
    {
    case KW_guiButtonType:
    case KW_multiSpriteButtonType:
    // Three keywords share this class, so the type object's class does not say which was used; the
    // name lists filled below keep them apart.
    case KW_checkboxType: pType = new CButtonType( _pGraphics ); break;
    case KW_3dButtonType: pType = new C3dButtonType( _pGraphics, _pGui ); break;
    case KW_textBoxType: pType = new CTextBoxType( _pGraphics ); break;
    case KW_editBoxType: pType = new CEditBoxType( _pGraphics ); break;
    case KW_iconType: pType = new CIconType( _pGraphics, _pGui ); break;
    default:
        // Scroll bars are the manager's type class.
        pType = _pGui ? _pGui->CreateType( Parser, nKey ) : nullptr;
        if ( !pType )
            return;
        break;
    }
    Parser.ReadObject( pType );
    // From here the destructor deletes the type. This comes before the name check, so a type
    // refused for its name is still owned, though no name list mentions it.
    _AllChildTypes.push_back( pType );
    const CString& Name = pType->GetName();
    // Names are unique within a window type, across all kinds.
    if ( !FileDefinition( _ChildTypes, pType, Name, "a window type" ) )
        return;
    // Each list keeps the order of definition. The two background tests compare with the
    // background read so far, so the background key has to come before its button: with background
    // "Panel" already read, a button "Panel" is filed in _ChildTypes but stays out of the list.
    switch ( nKey )
    {
    case KW_guiButtonType:
        // The background's button is made only as the window's handle.
        if ( !( Name == _Background ) )
            _ButtonNames.push_back( Name );
        break;
    case KW_multiSpriteButtonType:
        if ( !( Name == _Background ) )
            _MultiSpriteButtonNames.push_back( Name );
        break;
    case KW_checkboxType: _CheckBoxNames.push_back( Name ); break;
    case KW_3dButtonType: _3dButtonNames.push_back( Name ); break;
    case KW_textBoxType: _TextBoxNames.push_back( Name ); break;
    case KW_scrollbarType: _ScrollbarNames.push_back( Name ); break;
    case KW_editBoxType: _EditBoxNames.push_back( Name ); break;
    case KW_iconType: _IconNames.push_back( Name ); break;
    default: break;
    }
}

const std::vector<int>& CWindowType::GetInheritableProperties() const
{
    // Each key here needs a case in both IsSet and SetProperty; without one, IsSet answers false
    // and SetProperty asserts. Orientation is not listed because it comes along with the position.
    // Parent, priority and the scroll bars have cases there but are not offered for inheritance.
    static const std::vector<int> s_Keys{ KW_size, KW_position, KW_background, KW_verticalBorder,
                                          KW_horizontalBorder };
    return s_Keys;
}

// Unset is told by the value, not by a flag, so a priority written as 0 reads the same as none at
// all. Keys without a case, such as the orientation, count as unset.
bool CWindowType::IsSet( int nKey ) const
{
    switch ( nKey )
    {
    case KW_size: return IsPointSet( _Size );
    case KW_position: return IsPointSet( _Position );
    case KW_parent: return !_Parent.IsEmpty();
    case KW_background: return !_Background.IsEmpty();
    case KW_verticalScrollbar: return !_VerticalScrollbar.IsEmpty();
    case KW_horizontalScrollbar: return !_HorizontalScrollbar.IsEmpty();
    case KW_horizontalBorder: return !_HorizontalBorder.IsEmpty();
    case KW_verticalBorder: return !_VerticalBorder.IsEmpty();
    case KW_priority: return _fPriority != 0.0f;
    default: return false;
    }
}

void CWindowType::SetProperty( int nKey, const CWindowType& From )
{
    switch ( nKey )
    {
    case KW_size: _Size = From._Size; break;
    case KW_position:
        _Position = From._Position;
        // A position is an offset from its anchor, so the two are copied together, but an
        // orientation the window gives itself wins: one that says "UPPER_EDGE" keeps it and takes
        // only the numbers.
        if ( _Orientation.IsEmpty() )
            _Orientation = From._Orientation;
        break;
    case KW_parent: _Parent = From._Parent; break;
    case KW_background: _Background = From._Background; break;
    case KW_verticalScrollbar: _VerticalScrollbar = From._VerticalScrollbar; break;
    case KW_horizontalScrollbar: _HorizontalScrollbar = From._HorizontalScrollbar; break;
    case KW_horizontalBorder: _HorizontalBorder = From._HorizontalBorder; break;
    case KW_verticalBorder: _VerticalBorder = From._VerticalBorder; break;
    case KW_priority: _fPriority = From._fPriority; break;
    default: MORVANE_ASSERT( NULL ); break;
    }
}

void CWindowType::CopyProperty( int nKey, const CGuiType& Parent )
{
    // The parent arrives as the base class and may be another kind of type; then the mismatch is
    // reported and the property stays as it was.
    if ( const CWindowType* pParent = dynamic_cast<const CWindowType*>( &Parent ) )
        SetProperty( nKey, *pParent );
    else
        ReportWrongParentClass( *this, Parent );
}

void CWindowType::Resolve( const TGuiTypeRegistry& Registry )
{
    // An inline type inherits only from a sibling in the same window type.
    _ChildTypes.ForEach( [&]( CGuiType* pType ) { pType->Resolve( _ChildTypes ); } );
    // Has to come before the sizing below, which reads the position and orientation and overwrites
    // the size, all of which may be inherited.
    InheritFromParents( Registry );
    // Full screen is tested first, so it replaces a given or inherited size and the edge rule is
    // not tried. Both rules use the screen size at the moment of this call. For an edge window
    // only the width changes: on a screen 1920 wide, a position x of 10 gives 1920 - 20 = 1900,
    // and an x of 1000 would give -80, which is held at 0.
    if ( _bFullScreen && _pGraphics )
    {
        const CPoint Screen = _pGraphics->GetScreenSize();
        _Size = CPoint16( int16_t( Screen.x ), int16_t( Screen.y ) );
    }
    // A window anchored to both ends of the lower or upper edge (orientation
    // "LOWER_EDGE" or "UPPER_EDGE") spans the edge, its position's x the
    // margin at either end: a bar along the screen at every size, whose
    // widgets anchor to its ends and middle as in any window.
    else if ( SpansEdge( _Orientation ) && _pGraphics )
        _Size.x = int16_t( std::max( 0, _pGraphics->GetScreenSize().x - 2 * _Position.x ) );
}

// The parent window type is looked up by name on each call and is passed as null when there is no
// manager. The creators below take a null result to mean no such child and make nothing.
template <class T>
T* CWindowType::FindChild( const CString& Name ) const
{
    return FindNestedType<T>( *this, _pGui ? _pGui->GetType( _Parent ) : nullptr, Name );
}

// Gives the new widget to the manager, which owns it, and returns the same pointer so that a
// creator can build, register and return in one expression.
template <class T>
T* CWindowType::Keep( T* pWidget )
{
    if ( _pGui )
        _pGui->PushObject( pWidget );
    return pWidget;
}

// Passes on the window's size as it stands, so for a full-screen or edge-spanning window Resolve
// must have run first.
CButtonStandard* CWindowType::CreateButtonChild( const CString& Name, CGraphicalObjectInterface* pParent )
{
    CButtonType* pType = FindChild<CButtonType>( Name );
    return pType ? Keep( pType->CreateButton( _pGraphics, _pGui, pParent, _Size.x, _Size.y ) ) : nullptr;
}

CButtonMultiSprite* CWindowType::CreateMultiSpriteButtonChild( const CString& Name,
                                                               CGraphicalObjectInterface* pParent )
{
    // Gets 0, 0 where the plain button gets the window's size.
    CButtonType* pType = FindChild<CButtonType>( Name );
    return pType ? Keep( pType->CreateMultiSpriteButton( _pGraphics, _pGui, pParent, 0, 0 ) ) : nullptr;
}

CButtonDrag* CWindowType::CreateDragButtonChild( const CString& Name, CGraphicalObjectInterface* pParent )
{
    CButtonType* pType = FindChild<CButtonType>( Name );
    return pType ? Keep( pType->CreateDragButton( _pGraphics, _pGui, pParent, _Size.x, _Size.y ) ) : nullptr;
}

// Made with no parent object and a size of 0, 0, while CreateDragButtonChild passes both.
CButtonDragResizeable* CWindowType::CreateResizeableDragChild( const CString& Name )
{
    CButtonType* pType = FindChild<CButtonType>( Name );
    return pType ? Keep( pType->CreateResizeableDragButton( _pGraphics, _pGui, nullptr, 0, 0 ) ) : nullptr;
}

CCheckBox* CWindowType::CreateCheckBoxChild( const CString& Name, CGraphicalObjectInterface* pParent )
{
    // The lookup goes by class and name, not by keyword, so the name should be one from the check
    // box list: a plain button's type has the same class.
    CButtonType* pType = FindChild<CButtonType>( Name );
    return pType ? Keep( pType->CreateCheckBox( _pGraphics, _pGui, pParent, _Size.x, _Size.y ) ) : nullptr;
}

CTextBox* CWindowType::CreateTextBoxChild( const CString& Name, CGraphicalObjectInterface* pParent )
{
    CTextBoxType* pType = FindChild<CTextBoxType>( Name );
    return pType ? Keep( pType->CreateInstance( _pGraphics, _pGui, pParent, _Size.x, _Size.y ) ) : nullptr;
}

CEditBox* CWindowType::CreateEditBoxChild( const CString& Name, CGraphicalObjectInterface* pParent )
{
    CEditBoxType* pType = FindChild<CEditBoxType>( Name );
    return pType ? Keep( pType->CreateInstance( _pGraphics, _pGui, pParent, _Size.x, _Size.y ) ) : nullptr;
}

// Placed in a scene instead of under a parent object; an icon, below, takes both.
C3dButton* CWindowType::Create3dButtonChild( const CString& Name, CScene* pScene )
{
    C3dButtonType* pType = FindChild<C3dButtonType>( Name );
    return pType ? Keep( pType->CreateInstance( _pGraphics, _pGui, pScene ) ) : nullptr;
}

C3dIcon* CWindowType::CreateIconChild( const CString& Name, CGraphicalObjectInterface* pParent, CScene* pScene )
{
    CIconType* pType = FindChild<CIconType>( Name );
    return pType ? Keep( pType->CreateInstance( _pGraphics, _pGui, pScene, pParent, _Size.x, _Size.y ) ) : nullptr;
}

// Unlike the child widgets, the window does not go through Keep: the caller receives it and must
// see to its ownership. It is built with the graphics and manager given here, not the type's own.
CFixedWindow* CWindowType::CreateFixedWindow( CGraphics* pGraphics, CGui* pGui, CScene* pScene )
{
    return new CFixedWindow( pGraphics, pGui, this, pScene );
}

// Neither a parent object nor the window's size is passed on, so the caller has to attach and
// place the bar.
CScrollBar* CWindowType::CreateScrollBarChild( const CString& Name )
{
    CScrollbarType* pType = FindChild<CScrollbarType>( Name );
    return pType ? Keep( pType->CreateInstance( _pGraphics, _pGui ) ) : nullptr;
}

// Handed to the caller in the same way as a fixed window, but without a scene.
CResizeableWindow* CWindowType::CreateResizeableWindow( CGraphics* pGraphics, CGui* pGui )
{
    return new CResizeableWindow( pGraphics, pGui, this );
}
