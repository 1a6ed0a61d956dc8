/*
 * Keeps one modifier source shared by all events and turns character messages into text.
 */
#include "gui/keyevent.h"

namespace
{
CKeyEvent::TModifierQuery s_pModifierQuery = nullptr;
}

void CKeyEvent::SetModifierQuery( TModifierQuery pQuery )
{
    s_pModifierQuery = pQuery;
}

bool CKeyEvent::IsHeld( EModifier Modifier )
{
    return s_pModifierQuery != nullptr && s_pModifierQuery( Modifier );
}

CString CKeyEvent::GetCharacter() const
{
    // Only the low 16 bits are kept.
    return IsCharacter() ? CString( TCHAR( _nKey & 0xFFFF ) ) : CString();
}
