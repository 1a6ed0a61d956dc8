// The manager's factories of edit boxes, windows, 3D buttons and icons.

#include "gui/editbox.h"
#include "gui/gui.h"

CEditBox* CGui::CreateEditBox( const CString& TypeName )
{
    const CPoint Screen = GetScreenSize();
    CEditBoxType* pType = GetTypeOf<CEditBoxType>( TypeName );
    if ( !pType )
        return nullptr;
    CEditBox* pBox = pType->CreateInstance( _pGraphics, this, nullptr, Screen.x, Screen.y );
    PushObject( pBox );
    return pBox;
}
