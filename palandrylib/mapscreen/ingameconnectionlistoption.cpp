/*
 * Label makes the row's text from name and state, for the constructor and SetReady alike, so both
 * word it the same way.
 */
#include "mapscreen/ingameconnectionlistoption.h"

#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"

namespace
{
// The texts of the waiting room stand among the game screen's.
constexpr const char* WAITING_ROOM_CONTEXT = "mapscreen\\mapcontroller.cpp";
} // namespace

// The base is built before _PlayerName and _bReady exist, so the static Label gets the parameter
// and a false that matches _bReady's initial value.
CIngameConnectionListOption::CIngameConnectionListOption( const CString& TypeName, const CString& PlayerName, int nIndex,
                                                          CGui* pGui, CGraphics* )
    : CChatMemberOption( TypeName, CString(), Label( PlayerName, false ), pGui ), _PlayerName( PlayerName ),
      _nIndex( nIndex )
{
}

void CIngameConnectionListOption::SetReady( bool bReady )
{
    _bReady = bReady;
    SetText( Label( _PlayerName, bReady ) );
}

CString CIngameConnectionListOption::Label( const CString& PlayerName, bool bReady )
{
    // The text is looked up with its placeholder still in it, so one translation serves any name.
    CInternationalizedText Text =
        CString( WAITING_ROOM_CONTEXT ).Localise( CString( bReady ? "$Name:%s$ is here" : "$Name:%s$ is awaited" ) );
    Text.SetStringArgument( CString( "Name" ), PlayerName );
    return Text.GetText( GetScreenLanguage() );
}
