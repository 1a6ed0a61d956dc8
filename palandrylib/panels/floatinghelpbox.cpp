/*
 * Reads a help window's settings from a parser and opens or closes a window built from them. Show
 * applies the stored type, position, lock and text once, as it creates the window, so values read
 * later do not reach a window already open.
 */
#include "panels/floatinghelpbox.h"

#include "foundation/internationalizedtext.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "gamemodel/gamemodeltext.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "panels/readentries.h"

// This type stands when the data has no windowType.
CFloatingHelpBoxWindow::CFloatingHelpBoxWindow() : _WindowType( "FloatingHelpBoxWindow" ) {}

CFloatingHelpBoxWindow::~CFloatingHelpBoxWindow()
{
    Close();
}

void CFloatingHelpBoxWindow::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_text:
        Parser.ReadString( _Text, true );
        break;
    case KW_windowType:
        Parser.ReadString( _WindowType );
        break;
    case KW_position:
        panelfiles::ReadPoint( Parser, _Position );
        break;
    case KW_locked:
        Parser.ReadBool( _bLocked );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}

void CFloatingHelpBoxWindow::Show( CGui* pGui, CScene* pScene )
{
    // A second call while a window is held does nothing; Close() clears the reference, after which
    // Show can open a new one.
    if ( !pGui || _Window.Get() )
        return;
    CFixedWindow* pWindow = pGui->CreateFixedWindow( _WindowType, pScene );
    if ( !pWindow )
        return;
    _Window.Reset( pWindow );
    pWindow->SetPosition( CShortPair( short( _Position.x ), short( _Position.y ) ) );
    pWindow->SetMoveable( !_bLocked );
    pWindow->Show();
    // _Text is the key, looked up in the "briefing" context.
    if ( CTextBox* pText = pWindow->GetTextBox( CString( "Text" ) ) )
        pText->SetText( CString( "briefing" ).Localise( _Text ) );
}

void CFloatingHelpBoxWindow::Close()
{
    if ( CFixedWindow* pWindow = _Window.Get() )
    {
        pWindow->Hide();
        pWindow->Close();
    }
    _Window.Reset( nullptr );
}
