/*
 * Reads the description of a drop-down menu from a parser and completes it from its parents.
 * ReadToken stores the raw values of a block; Resolve must run afterwards, since it fills gaps by
 * inheritance and turns the orientation text into a code. The three functions after it tell the
 * inheritance walk which properties exist, which are set and how to copy one.
 */
#include "gui/dropdownmenutype.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "gui/orientation.h"

void CDropDownMenuType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_parent:
        Parser.ReadString( _Parent );
        break;
    case KW_position:
        Parser.ReadObject( _Position );
        break;
    case KW_orientation:
        ReadOrientation( Parser, _Orientation );
        break;
    case KW_heading:
        Parser.ReadString( _Heading );
        break;
    case KW_dropDown:
        Parser.ReadString( _DropDown );
        break;
    case KW_priority:
        Parser.ReadFloat( _fPriority );
        break;
    default:
        CGuiType::ReadToken( Parser, nKey );
        break;
    }
}

void CDropDownMenuType::Resolve( const TGuiTypeRegistry& Registry )
{
    InheritFromParents( Registry );
    // The code stays 0 until this runs. Orientation is not among the inheritable keys, so the
    // block's own text or the default decides it.
    _nOrientation = GetOrientationCode( _Orientation );
}

// The size and the background have no key in a drop-down block; the walk
// names them by the keywords a list box type reads them with.
const std::vector<int>& CDropDownMenuType::GetInheritableProperties() const
{
    // A new inheritable property needs an entry here and a case in both functions below: without
    // them it counts as unset and copies nothing.
    static const std::vector<int> s_Keys{ KW_size, KW_position, KW_background };
    return s_Keys;
}

bool CDropDownMenuType::IsPropertySet( int nKey ) const
{
    switch ( nKey )
    {
    case KW_size:
        return IsPointSet( _Size );
    case KW_position:
        return IsPointSet( _Position );
    case KW_background:
        return !_Background.IsEmpty();
    default:
        return false;
    }
}

void CDropDownMenuType::CopyProperty( int nKey, const CGuiType& Parent )
{
    // A parent of another class lacks these fields; it is reported and this type's values stay
    // unchanged.
    const CDropDownMenuType* pParent = dynamic_cast<const CDropDownMenuType*>( &Parent );
    if ( !pParent )
    {
        ReportWrongParentClass( *this, Parent );
        return;
    }
    switch ( nKey )
    {
    case KW_size:
        _Size = pParent->_Size;
        break;
    case KW_position:
        _Position = pParent->_Position;
        break;
    case KW_background:
        _Background = pParent->_Background;
        break;
    default:
        break;
    }
}
