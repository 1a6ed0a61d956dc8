/*
 * Fetches the screen's parts from the host as a view is made, and looks texts up by key in the
 * screen's context and language.
 */
#include "mapscreen/gamescreenview.h"

#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"

// The pointers are read once and are const, so the host must have these parts ready before any
// view is made.
CGameScreenView::CGameScreenView( CGameScreenHost& Host )
    : _Host( Host ), _pGraphics( Host.GetGraphics() ), _pGui( Host.GetGui() ), _pSession( Host.GetSession() ),
      _pGameWorld( Host.GetGameWorld() ), _pClock( Host.GetClock() ), _nKind( Host.GetKind() )
{
}

CString CGameScreenView::Localise( const char* pKey ) const
{
    return CString( CONTEXT ).Localise( CString( pKey ) ).GetText( GetScreenLanguage() );
}
