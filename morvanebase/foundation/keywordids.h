#pragma once

// Identifiers of the keyword table, named KW_ plus the keyword's text.
enum EKeyword : int
{
#define KEYWORD(id, name, text) name = id,
#include "foundation/keywordlist.inc"
#undef KEYWORD
};
