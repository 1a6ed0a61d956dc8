#include "gui/guiobject.h"

#include <algorithm>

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

void CGuiObject::HandleInput( CInputDevice& Mouse, CInputDevice&, CKeyEvent KeyEvent )
{
    Update( Mouse );
    _bPreviouslyActivated = _bActivated;
    _LastKeyEvent = KeyEvent;
    _bActivated = false;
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
    return true;
}

void CGuiType::CopyProperty( int, const CGuiType& )
{
}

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
    std::vector<const CGuiType*> Visited{ this };
    const CGuiType* pType = Registry.Find( ParentName );
    for ( ;; )
    {
        if ( pType == nullptr )
        {
            MORVANE_ASSERT( pType ); // no such parent
            return;
        }
        if ( std::find( Visited.begin(), Visited.end(), pType ) != Visited.end() )
        {
            MORVANE_ASSERT( false ); // the chain comes back on itself
            return;
        }
        Visited.push_back( pType );
        for ( int nKey : Properties )
            if ( !IsPropertySet( nKey ) )
                CopyProperty( nKey, *pType );
        if ( AllSet() )
            return;
        ParentName = pType->GetParentName();
        if ( ParentName == _Name )
        {
            MORVANE_ASSERT( false );
            return;
        }
        if ( ParentName.IsEmpty() )
            return;
        pType = Registry.Find( ParentName );
    }
}

void ReportWrongParentClass( const CGuiType& Type, const CGuiType& Parent )
{
    MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << "The GUI type " << Type.GetName() << " names " << Parent.GetName()
                                        << ", a type of another class, as its parent" << std::endl;
}
