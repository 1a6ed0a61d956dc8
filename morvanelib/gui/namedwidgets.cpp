/*
 * Compares widget names with only a to z folded to upper case; other characters must match
 * exactly.
 */
#include "gui/namedwidgets.h"

bool IsSameGuiName( const CString& a, const CString& b )
{
    if ( a.GetLength() != b.GetLength() )
        return false;
    const auto* p = a.GetTCharPtr();
    const auto* q = b.GetTCharPtr();
    for ( int i = 0; i < a.GetLength(); ++i )
    {
        auto x = p[i], y = q[i];
        // 'b' (98) becomes 98 - 97 + 65 = 66, 'B'.
        if ( x >= 'a' && x <= 'z' )
            x = decltype( x )( x - 'a' + 'A' );
        if ( y >= 'a' && y <= 'z' )
            y = decltype( y )( y - 'a' + 'A' );
        if ( x != y )
            return false;
    }
    return true;
}
