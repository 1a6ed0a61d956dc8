#pragma once

// The keyword tree behind the text lexer: keyword text (letter case ignored)
// to identifier. Built once, by the first lexer, under a lock.

#include "foundation/string.h"
#include "foundation/token.h"

// Builds the tree unless it is built already; safe to call from any thread.
void PrepareKeywordTreeOnce();
bool IsKeywordTreeBuilt();
// Lookup in a tree that is known to be built: the identifier or -1. Answers
// from a hash of the case-folded text, with the tree's results.
int FindKeywordInBuiltTree(const TCHAR* pText, int nLength);
// The same answer walked through the keyword tree itself (built if needed).
int FindKeywordInTree(const TCHAR* pText, int nLength);
// The text and length of a keyword identifier, or null.
const TCHAR* GetKeywordText(int nIdentifier, int* pLength);

// The standard text of every token kind and keyword identifier, by number
// (null where there is none). Constant data, ready before any code runs.
struct SKindTextTable
{
    const TCHAR* _pText[TOKEN_LAST_KEYWORD + 1];
    int _nLength[TOKEN_LAST_KEYWORD + 1];
};
extern const SKindTextTable g_KindTexts;
