#ifndef MORVANE_LOBBY_LOGTEXT_H
#define MORVANE_LOBBY_LOGTEXT_H

// Text from outside (names, chat lines, commands) as the server's log and
// console show it: every character that is not printable becomes an escape
// (\r, \t, \xNN, \u{NNNN}), so that no text can end a line, move the
// cursor of a terminal, reorder what follows or forge a line of its own.
// Bytes that are no UTF-8 show as \xNN.

#include <string>

#include "foundation/string.h"

std::string PrintableText( const std::string& Utf8 );
std::string PrintableText( const CString& Text );

#endif
