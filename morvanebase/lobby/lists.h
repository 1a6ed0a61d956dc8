#ifndef MORVANE_LOBBY_LISTS_H
#define MORVANE_LOBBY_LISTS_H

// The list forms the lobby's replies carry: one key, then a block with one
// element per entry. An empty list is not written at all.

#include <cstddef>
#include <functional>
#include <vector>

#include "foundation/string.h"

class CParser;
class CPersistent;
class CWriter;

// key = { ElementKey = { element } ... }; nothing when nCount is 0.
void WriteElementList( CWriter& Writer, int nKey, int nElementKey, size_t nCount,
                       const std::function<const CPersistent&( size_t )>& GetElement );

// Reads the block of the list key just read: for every entry, whatever its
// key, ReadElement is called with the parser placed on the entry's value.
void ReadElementList( CParser& Parser, const std::function<void( CParser& )>& ReadElement );

// key = { "name" "name" ... }; nothing when the list is empty.
void WriteNameList( CWriter& Writer, int nKey, const std::vector<CString>& Names );

#endif
