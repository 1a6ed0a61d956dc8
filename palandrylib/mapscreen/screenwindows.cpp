/*
 * Records the windows and pictures it has made. Windows sit in two vectors that share an index,
 * with the shown state kept apart by pointer. When the screen is left, Forget must wait until the
 * GUI has deleted the windows.
 */
#include "mapscreen/screenwindows.h"

#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"

CFixedWindow* CScreenWindows::Make( const CString& TypeName, CScene* pScene )
{
    CFixedWindow* pWindow = _pGui->CreateFixedWindow( TypeName, pScene );
    // Name and window are always added together, even for a null window, or Get would pair them
    // wrongly.
    _Windows.push_back( pWindow );
    _Names.push_back( TypeName );
    return pWindow;
}

CFixedWindow* CScreenWindows::Get( const CString& TypeName ) const
{
    for ( size_t i = 0; i < _Names.size(); ++i )
        if ( _Names[i] == TypeName )
            return _Windows[i];
    return nullptr;
}

CGraphicalObject* CScreenWindows::MakeSprite( const CString& TypeName )
{
    if ( !_pGraphics->FindSpriteType( TypeName ) )
        return nullptr;
    CGraphicalObject* pSprite = _pGraphics->CreateObject( TypeName, nullptr, false );
    if ( pSprite )
        _Sprites.push_back( pSprite );
    return pSprite;
}

void CScreenWindows::Show( CFixedWindow* pWindow, bool bShow )
{
    if ( !pWindow )
        return;
    _Shown[pWindow] = bShow;
    if ( bShow )
        pWindow->Show();
    else
        pWindow->Hide();
}

bool CScreenWindows::IsShown( CFixedWindow* pWindow ) const
{
    // A window that Show never handled has no entry and counts as hidden.
    auto Found = _Shown.find( pWindow );
    return Found != _Shown.end() && Found->second;
}

void CScreenWindows::SetText( CFixedWindow* pWindow, const char* pBox, const CString& Text )
{
    if ( !pWindow )
        return;
    if ( CTextBox* pText = pWindow->GetTextBox( CString( pBox ) ) )
        if ( pText->GetText() != Text )
            pText->SetText( Text );
}

void CScreenWindows::HideAll()
{
    // Works on the windows directly, so the states in _Shown stay as they were.
    for ( CFixedWindow* pWindow : _Windows )
        if ( pWindow )
            pWindow->Hide();
}

void CScreenWindows::DeleteSprites()
{
    for ( CGraphicalObject* pSprite : _Sprites )
        _pGraphics->DeleteObject( pSprite );
    // Emptied so that a second call does not delete the same pictures again.
    _Sprites.clear();
}

void CScreenWindows::Forget()
{
    _Windows.clear();
    _Names.clear();
    _Shown.clear();
}
