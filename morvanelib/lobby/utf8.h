#ifndef MORVANE_LOBBY_UTF8_H
#define MORVANE_LOBBY_UTF8_H

// The databases keep text as UTF-8; the engine's texts are UTF-16.

#include <cstddef>
#include <string>

#include "foundation/string.h"

// Surrogates without their partner become U+FFFD.
std::string ToUtf8( const CString& Text );
// Malformed sequences become U+FFFD, one per byte that starts none.
CString FromUtf8( const char* pText, size_t nLength );

#endif
