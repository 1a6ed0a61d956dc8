// The manager's localisation of GUI file texts, kept apart from the text
// buffer's headers (both have a text format class of their own).

#include "foundation/grammar.h"
#include "foundation/internationalizedtext.h"
#include "gui/gui.h"

CString CGui::Localise( const char* pContext, const CString& Key ) const
{
    return CString( pContext ).Localise( Key ).GetText( _pGrammar ? *_pGrammar : CGrammar() );
}

CString CGui::Localise( const CInternationalizedText& Text ) const
{
    // Without a grammar the screens speak English.
    return Text.GetText( _pGrammar ? *_pGrammar : CGrammar( 0, 0, 0, LANGUAGE_ENGLISH ) );
}
