/*
 * Hands the row's text to the check-box base; only the game form also stores a session
 * description.
 */
#include "gameentry/localgameoption.h"

CLocalGameOption::CLocalGameOption( const CSessionInfo& Game, const CString& TypeName, CGui* pGui )
    : CCheckboxRow( TypeName, Game.GetDisplayName(), pGui ), _Game( Game )
{
}

CLocalGameOption::CLocalGameOption( const CString& Text, const CString& TypeName, CGui* pGui )
    : CCheckboxRow( TypeName, Text, pGui )
{
}
