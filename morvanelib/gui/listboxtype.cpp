/*
 * Fills a list's geometry from parsed tokens and supplies the hooks through which unset values
 * come from a parent type. ReadToken stores one value per key. For inheritance,
 * GetInheritableProperties names the candidate keys, IsPropertySet tells whether this type already
 * has a value, and CopyProperty takes one from the parent.
 */
#include "gui/listboxtype.h"

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "gui/orientation.h"

void CListBoxType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_parent:
        Parser.ReadString( _Parent );
        break;
    case KW_position:
        Parser.ReadObject( _Position );
        break;
    case KW_size:
        Parser.ReadObject( _Size );
        break;
    case KW_borderSize:
        Parser.ReadObject( _BorderSize );
        break;
    case KW_background:
        Parser.ReadString( _Background );
        break;
    case KW_step:
        Parser.ReadInt( _nStep );
        break;
    case KW_orientation:
        ReadOrientation( Parser, _Orientation );
        break;
    case KW_priority:
        Parser.ReadFloat( _fPriority );
        break;
    case KW_dropDown:
        Parser.ReadString( _DropDown );
        break;
    case KW_heading:
        Parser.ReadString( _Heading );
        break;
    default:
        // Keys not handled here go to the base class, so a new key needs a case above to reach
        // this type's fields.
        CGuiType::ReadToken( Parser, nKey );
        break;
    }
}

int CListBoxType::GetOrientation() const
{
    return GetOrientationCode( _Orientation );
}

const std::vector<int>& CListBoxType::GetInheritableProperties() const
{
    // Each key here needs a case in both IsPropertySet and CopyProperty: without them it reads as
    // unset and nothing is copied.
    static const std::vector<int> s_Keys{ KW_size, KW_position, KW_background, KW_borderSize };
    return s_Keys;
}

bool CListBoxType::IsPropertySet( int nKey ) const
{
    switch ( nKey )
    {
    case KW_size:
        return IsPointSet( _Size );
    case KW_position:
        return IsPointSet( _Position );
    case KW_background:
        return !_Background.IsEmpty();
    case KW_borderSize:
        return IsPointSet( _BorderSize );
    default:
        return false;
    }
}

void CListBoxType::CopyProperty( int nKey, const CGuiType& Parent )
{
    // The cast gives null for a parent of another class; that is reported and this type's fields
    // stay as they were.
    const CListBoxType* pParent = dynamic_cast<const CListBoxType*>( &Parent );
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
    case KW_borderSize:
        _BorderSize = pParent->_BorderSize;
        break;
    default:
        break;
    }
}
