#pragma once

// The keyword table: every key of every data format has a fixed identifier
// and a text (see keywordlist.inc). The table is constant from before the
// entry point to the end of the program and may be read from any thread.

#include "foundation/token.h"

// Fills the table; it is filled by static initialisation, so calling this is
// never needed (it does nothing more).
void InitKeywordTable();

// Number of entries (508).
int GetNoOfKeywords();

// The entry at an index from 0: kind = identifier, text = keyword.
CToken GetKeyword(int nIndex);

// The text of a keyword identifier, or null when no keyword has it.
// (Identifier 194 has an empty text.)
const TCHAR* GetKeywordText(int nIdentifier);

// The keyword identifier of a text, letter case ignored, or -1 when the
// text is no keyword. Builds the keyword tree when it is not built yet.
int FindKeyword(const CString& Text);
int FindKeyword(const TCHAR* pText, int nLength);
