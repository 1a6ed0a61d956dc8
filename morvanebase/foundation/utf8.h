#ifndef MORVANE_FOUNDATION_UTF8_H
#define MORVANE_FOUNDATION_UTF8_H

// Texts in UTF-8, as files, the system and databases keep them; the
// engine's texts are UTF-16.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "foundation/string.h"

// Appends the UTF-8 bytes of one code point (below 0x110000).
void AppendUtf8( std::string& Out, uint32_t nCode );

// Surrogates without their partner become U+FFFD.
std::string ToUtf8( const CString& Text );
// Malformed sequences become U+FFFD, one per byte that starts none.
CString FromUtf8( const char* pText, size_t nLength );

// Marks an 8-bit stream as one that takes texts in UTF-8 (a log
// statement): a CString written to it arrives whole, every character,
// where another 8-bit stream takes each character's low byte.
void MarkUtf8Stream( std::ostream& Stream );

#endif
