/*
 * Carries the state that widgets share from frame to frame and completes GUI types from their
 * parents. Picking sets a widget's activated flag, the input step reads it, and the flag then
 * becomes history for the next frame. Activation, its cancelling and destruction are also passed
 * to the manager, which keeps pointers to widgets it must not use after their end. A type fills
 * its unset properties by following parent names through the registry. The report functions only
 * log, and their callers decide how to go on.
 */
#include "gui/guiobject.h"

#include <algorithm>
#include <cmath>

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "gui/gui.h"

CGuiObject::CGuiObject( CGui* pOwner ) : _pOwner( pOwner )
{
}

CGuiObject::~CGuiObject()
{
    if ( _pOwner )
        _pOwner->OnObjectDeleted( this );
}

void CGuiObject::Activate()
{
    _bActivated = true;
    if ( _pOwner )
        _pOwner->SetActiveObject( this );
}

void CGuiObject::CancelActivation()
{
    _bActivated = false;
    // Another widget may have been activated since, so the manager's pointer is cleared only while
    // it still names this one.
    if ( _pOwner && _pOwner->GetActiveObject() == this )
        _pOwner->SetActiveObject( nullptr );
}

void CGuiObject::SetProperties( const CPropertyArray& )
{
}

void CGuiObject::SetLayer( CGraphicalObjectInterface* )
{
    MORVANE_ASSERT( false );
}

void CGuiObject::SetColor( CColor )
{
}

CShortPair CGuiObject::AnchoredSprite( CShortPair Position, const CGraphicalObjectInterface* pSprite ) const
{
    const SSize16 Size = pSprite ? pSprite->GetSize() : SSize16();
    return Anchored( Position, Size.nWidth, Size.nHeight );
}

void CGuiObject::AddShownSpriteRect( const CGraphicalObjectInterface* pSprite, std::vector<CRect16>& Rects, int nWidth )
{
    if ( !pSprite || !pSprite->IsVisible() )
        return;
    CRect16 Rect = SpriteRect( *pSprite );
    // The limit can only narrow the rectangle: a sprite 200 wide gives 120 for a limit of 120 and
    // stays 200 for a limit of 300. A limit of 0 leaves no width, and the check below then adds
    // nothing.
    if ( nWidth >= 0 )
        Rect._Size.x = std::min( Rect._Size.x, int16_t( nWidth ) );
    if ( Rect._Size.x <= 0 || Rect._Size.y <= 0 )
        return;
    Rects.push_back( Rect );
}

CRect16 CGuiObject::SpriteRect( const CGraphicalObjectInterface& Sprite )
{
    const SPosition At = Sprite.GetPosition();
    const SSize16 Size = Sprite.GetSize();
    // Positions are rounded to the nearest unit, halves away from zero: 10.5 becomes 11 and -0.5
    // becomes -1.
    return CRect16( CPoint16( int16_t( std::lround( At.x ) ), int16_t( std::lround( At.y ) ) ),
                    CPoint16( int16_t( Size.nWidth ), int16_t( Size.nHeight ) ) );
}

void CGuiObject::HandleInput( CInputDevice& Mouse, CInputDevice&, CKeyEvent KeyEvent )
{
    // The step must come first: it needs this frame's pick, the previous frame's flag and the key
    // event stored by the previous call. Clearing the flag last means that a widget not picked
    // again reads as inactive in the next step.
    Update( Mouse );
    _bPreviouslyActivated = _bActivated;
    _LastKeyEvent = KeyEvent;
    _bActivated = false;
}

void CGuiType::ReadOrientation( CParser& Parser, CString& Name, bool bEdges )
{
    Parser.ReadString( Name );
    // The unknown name stays in Name; only the error is added to the parser.
    if ( !IsOrientationName( Name, bEdges ) )
        Parser.AddError( CString( "Unknown orientation" ), Name );
}

void CGuiType::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_name )
        Parser.ReadString( _Name );
    else
        Parser.SkipValue();
}

const std::vector<int>& CGuiType::GetInheritableProperties() const
{
    static const std::vector<int> s_None;
    return s_None;
}

bool CGuiType::IsPropertySet( int ) const
{
    // Goes with the empty property list above: a class that overrides neither has nothing to
    // inherit, and its walk ends before a parent is looked up.
    return true;
}

void CGuiType::CopyProperty( int, const CGuiType& )
{
}

// Copies from the nearest ancestor outwards. If the type lacks a font and a size, its parent sets
// only the font and its grandparent sets both, the font comes from the parent and the size from
// the grandparent. Once nothing is unset the walk stops, so a broken chain further up goes
// unreported.
void CGuiType::InheritFromParents( const TGuiTypeRegistry& Registry )
{
    const std::vector<int>& Properties = GetInheritableProperties();
    auto AllSet = [&]() {
        return std::all_of( Properties.begin(), Properties.end(), [&]( int nKey ) { return IsPropertySet( nKey ); } );
    };
    if ( AllSet() )
        return;
    CString ParentName = GetParentName();
    if ( ParentName.IsEmpty() )
        return;
    // Starting with this type catches a parent name that leads straight back to it, and the later
    // entries catch a loop among the ancestors that does not pass through it, which would
    // otherwise never end.
    std::vector<const CGuiType*> Visited{ this };
    const CGuiType* pType = Registry.Find( ParentName );
    for ( ;; )
    {
        if ( pType == nullptr )
        {
            ReportMissingParent( *this );
            return;
        }
        if ( std::find( Visited.begin(), Visited.end(), pType ) != Visited.end() )
        {
            ReportParentLoop( *this );
            return;
        }
        Visited.push_back( pType );
        for ( int nKey : Properties )
            if ( !IsPropertySet( nKey ) )
                CopyProperty( nKey, *pType );
        if ( AllSet() )
            return;
        ParentName = pType->GetParentName();
        // Compares names where the list compares objects: the registry may hold a different object
        // under this type's name. The first parent name is not tested this way, so a type can
        // inherit from a registered type that shares its name.
        if ( ParentName == _Name )
        {
            ReportParentLoop( *this );
            return;
        }
        if ( ParentName.IsEmpty() )
            return;
        pType = Registry.Find( ParentName );
    }
}

void ReportMissingParent( const CGuiType& Type )
{
    MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << "The GUI type " << Type.GetName() << " names a parent that is not there: "
                                        << "what it leaves unset keeps its defaults" << std::endl;
}

void ReportParentLoop( const CGuiType& Type )
{
    MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << "The parents of the GUI type " << Type.GetName()
                                        << " come back round to it: the walk ends there" << std::endl;
}

void ReportWrongParentClass( const CGuiType& Type, const CGuiType& Parent )
{
    MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << "The GUI type " << Type.GetName() << " names " << Parent.GetName()
                                        << ", a type of another class, as its parent" << std::endl;
}

void ReportMissingNestedType( const CGuiType& Outer, const CString& Name )
{
    MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << "The GUI type " << Outer.GetName() << " has no type " << Name
                                        << " of the kind asked for" << std::endl;
}

std::u16string RegistryKey( const CString& Name )
{
    std::u16string Key;
    const TCHAR* pUnits = Name.GetTCharPtr();
    for ( int i = 0; i < Name.GetLength(); ++i )
    {
        const char16_t Unit = char16_t( pUnits[i] );
        // Only A to Z are folded, so "MyType1" and "MYTYPE1" both give "mytype1", while accented
        // letters keep their case and stay distinct.
        Key.push_back( Unit >= u'A' && Unit <= u'Z' ? char16_t( Unit + ( u'a' - u'A' ) ) : Unit );
    }
    return Key;
}

void ReportRepeatedName( const CString& Name, const char* pWhere )
{
    MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << "The name " << Name << " is given twice in " << pWhere
                                        << ": the later definition is left out" << std::endl;
}
