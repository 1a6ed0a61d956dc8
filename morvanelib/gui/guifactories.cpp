// The manager's factories of edit boxes, windows, 3D buttons and icons.

#include "gui/3dbutton.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/resizeablewindow.h"
#include "gui/gui.h"
#include "gui/windowtype.h"

CEditBox* CGui::CreateEditBox( const CString& TypeName )
{
    // Without a graphics object the size is (0, 0), so the box is then placed against an empty
    // area.
    const CPoint Screen = GetScreenSize();
    CEditBoxType* pType = GetTypeOrStandIn<CEditBoxType>( TypeName );
    CEditBox* pBox = pType->CreateInstance( _pGraphics, this, nullptr, Screen.x, Screen.y );
    PushObject( pBox );
    return pBox;
}

CFixedWindow* CGui::CreateFixedWindow( const CString& TypeName, CScene* pScene )
{
    CWindowType* pType = GetTypeOrStandIn<CWindowType>( TypeName );
    // The window follows the widgets its construction handed over.
    CFixedWindow* pWindow = pType->CreateFixedWindow( _pGraphics, this, pScene );
    PushObject( pWindow );
    return pWindow;
}

CResizeableWindow* CGui::CreateResizeableWindow( const CString& TypeName )
{
    CWindowType* pType = GetTypeOrStandIn<CWindowType>( TypeName );
    CResizeableWindow* pWindow = pType->CreateResizeableWindow( _pGraphics, this );
    PushObject( pWindow );
    return pWindow;
}

C3dButton* CGui::Create3dButton( const CString& TypeName, CScene* pScene )
{
    C3dButtonType* pType = GetTypeOrStandIn<C3dButtonType>( TypeName );
    C3dButton* pButton = pType->CreateInstance( _pGraphics, this, pScene );
    PushObject( pButton );
    return pButton;
}

C3dIcon* CGui::CreateIcon( const CString& TypeName, CScene* pScene )
{
    const CPoint Screen = GetScreenSize();
    CIconType* pType = GetTypeOrStandIn<CIconType>( TypeName );
    C3dIcon* pIcon = pType->CreateInstance( _pGraphics, this, pScene, nullptr, Screen.x, Screen.y );
    PushObject( pIcon );
    return pIcon;
}

bool CGui::ReadyIconType( const CString& TypeName )
{
    const CIconType* pType = GetTypeOf<CIconType>( TypeName );
    if ( !pType || !_pGraphics )
        return false;
    // The mesh name serves both kinds of icon: a 2D type looks it up among the sprite types,
    // another among the object types. A lookup that gives null makes the answer false, so true
    // means that the drawing type was found.
    return ( pType->Is2d() ? _pGraphics->FindSpriteType( pType->GetButtonMesh() )
                           : _pGraphics->FindObjectType( pType->GetButtonMesh() ) ) != nullptr;
}
