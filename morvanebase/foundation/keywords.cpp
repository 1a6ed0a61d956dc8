#include "foundation/keywords.h"

#include "foundation/exception.h"
#include "foundation/keywordtree.h"
#include "foundation/ternary.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace
{
struct SKeywordEntry
{
    int _nIdentifier;
    const TCHAR* _pText;
    int _nLength;
};

// The table, in identifier order: 11 first, then 21 upward.
constexpr SKeywordEntry s_Keywords[] = {
#define KEYWORD(id, name, text) {id, u"" text, int(sizeof(u"" text) / sizeof(TCHAR)) - 1},
#include "foundation/keywordlist.inc"
#undef KEYWORD
};

constexpr int NO_OF_KEYWORDS = int(sizeof(s_Keywords) / sizeof(s_Keywords[0]));

// Identifier -> index into the table, -1 for numbers that are no keyword.
struct SKeywordIndex
{
    int _nIndex[TOKEN_LAST_KEYWORD + 1];
    constexpr SKeywordIndex() : _nIndex()
    {
        for (int i = 0; i <= TOKEN_LAST_KEYWORD; ++i)
            _nIndex[i] = -1;
        for (int i = 0; i < NO_OF_KEYWORDS; ++i)
            _nIndex[s_Keywords[i]._nIdentifier] = i;
    }
};
constexpr SKeywordIndex s_KeywordIndex;

constexpr SKindTextTable MakeKindTexts()
{
    SKindTextTable Table{};
    for (int nKind = 0; nKind <= TOKEN_LAST_KEYWORD; ++nKind) {
        const TCHAR* pText = nullptr;
        switch (nKind) {
        case TOKEN_EQUALS: pText = u"="; break;
        case TOKEN_QUOTE: pText = u"\""; break;
        case TOKEN_OPEN_BRACE: pText = u"{"; break;
        case TOKEN_CLOSE_BRACE: pText = u"}"; break;
        case TOKEN_OPEN_PARENTHESIS: pText = u"("; break;
        case TOKEN_CLOSE_PARENTHESIS: pText = u")"; break;
        case TOKEN_COMMA: pText = u","; break;
        case TOKEN_COMMENT: pText = u"#"; break;
        case TOKEN_NEWLINE: pText = u"\n"; break;
        case TOKEN_INDENT: pText = u"    "; break;
        case TOKEN_BLANK: pText = u" "; break;
        default:
            if (s_KeywordIndex._nIndex[nKind] >= 0)
                pText = s_Keywords[s_KeywordIndex._nIndex[nKind]]._pText;
            break;
        }
        int nLength = 0;
        while (pText && pText[nLength])
            ++nLength;
        Table._pText[nKind] = pText;
        Table._nLength[nKind] = nLength;
    }
    return Table;
}

// Lookup of a keyword by text, letter case (A to Z) ignored, through an
// open-addressing hash of the case-folded text. It answers exactly as the
// keyword tree does and is what the lexers use per word; it is constant data.
constexpr TCHAR FoldCase(TCHAR Unit)
{
    return (Unit >= u'A' && Unit <= u'Z') ? TCHAR(Unit + (u'a' - u'A')) : Unit;
}

// Only the length and three units take part, so a word costs a few steps
// before the one comparison that decides.
constexpr uint32_t HashFolded(const TCHAR* pText, int nLength)
{
    uint32_t nHash = uint32_t(nLength) * 0x9E3779B1u;
    nHash = (nHash ^ FoldCase(pText[0])) * 0x85EBCA77u;
    nHash = (nHash ^ FoldCase(pText[nLength - 1])) * 0xC2B2AE3Du;
    nHash = (nHash ^ FoldCase(pText[nLength / 2])) * 0x27D4EB2Fu;
    return nHash ^ (nHash >> 16);
}

constexpr int KEYWORD_HASH_SIZE = 2048; // a power of two, under a quarter full

struct SKeywordHash
{
    short _nEntry[KEYWORD_HASH_SIZE]; // index into the table + 1, 0 for none
    constexpr SKeywordHash() : _nEntry()
    {
        for (int i = 0; i < KEYWORD_HASH_SIZE; ++i)
            _nEntry[i] = 0;
        for (int i = 0; i < NO_OF_KEYWORDS; ++i) {
            if (s_Keywords[i]._nLength == 0)
                continue; // no text names the entry without text
            uint32_t nSlot = HashFolded(s_Keywords[i]._pText, s_Keywords[i]._nLength) & (KEYWORD_HASH_SIZE - 1);
            while (_nEntry[nSlot] != 0)
                nSlot = (nSlot + 1) & (KEYWORD_HASH_SIZE - 1);
            _nEntry[nSlot] = short(i + 1);
        }
    }
};
constexpr SKeywordHash s_KeywordHash;

[[gnu::always_inline]] inline int FindKeywordByHash(const TCHAR* pText, int nLength)
{
    if (nLength <= 0)
        return -1;
    uint32_t nSlot = HashFolded(pText, nLength) & (KEYWORD_HASH_SIZE - 1);
    for (;;) {
        int nEntry = s_KeywordHash._nEntry[nSlot];
        if (nEntry == 0)
            return -1;
        const SKeywordEntry& Entry = s_Keywords[nEntry - 1];
        if (Entry._nLength == nLength) {
            // Four units at a time while they match exactly (the usual
            // case), then unit by unit with the letter case folded.
            int i = 0;
            for (; i + 4 <= nLength; i += 4) {
                uint64_t nWord, nKeyword;
                std::memcpy(&nWord, pText + i, sizeof(nWord));
                std::memcpy(&nKeyword, Entry._pText + i, sizeof(nKeyword));
                if (nWord != nKeyword)
                    break;
            }
            while (i < nLength && (pText[i] == Entry._pText[i] || FoldCase(pText[i]) == FoldCase(Entry._pText[i])))
                ++i;
            if (i == nLength)
                return Entry._nIdentifier;
        }
        nSlot = (nSlot + 1) & (KEYWORD_HASH_SIZE - 1);
    }
}

// The keyword tree: keyword text -> heap-allocated identifier.
class CKeywordTree : public CTernaryTree<int*>
{
public:
    ~CKeywordTree() override
    {
        ForEach([](int* pIdentifier) { delete pIdentifier; });
    }
};

CKeywordTree s_KeywordTree;
std::atomic<bool> s_bKeywordTreeBuilt{false};
std::mutex s_KeywordTreeBuildLock;

void BuildKeywordTree()
{
    if (s_KeywordTree.IsLocked())
        OnAssertionFailed("!_isLocked", __FILE__, __LINE__);
    s_KeywordTree.Lock();
    for (int i = 0; i < NO_OF_KEYWORDS; ++i) {
        // The entry without text (194) is no key: no text can name it.
        if (s_Keywords[i]._nLength == 0)
            continue;
        s_KeywordTree.Insert(CString(s_Keywords[i]._pText), new int(s_Keywords[i]._nIdentifier));
    }
    s_KeywordTree.Unlock();
}
} // namespace

constexpr SKindTextTable g_KindTexts = MakeKindTexts();

void InitKeywordTable()
{
    // The table is constant data, ready before the entry point runs.
}

int GetNoOfKeywords()
{
    return NO_OF_KEYWORDS;
}

CToken GetKeyword(int nIndex)
{
    CToken Token;
    if (nIndex < 0 || nIndex >= NO_OF_KEYWORDS) {
        OnAssertionFailed("nIndex >= 0 && nIndex < GetNoOfKeywords()", __FILE__, __LINE__);
        return Token;
    }
    Token.Set(s_Keywords[nIndex]._nIdentifier, s_Keywords[nIndex]._pText, s_Keywords[nIndex]._nLength);
    return Token;
}

const TCHAR* GetKeywordText(int nIdentifier)
{
    return GetKeywordText(nIdentifier, nullptr);
}

const TCHAR* GetKeywordText(int nIdentifier, int* pLength)
{
    if (nIdentifier < 0 || nIdentifier > TOKEN_LAST_KEYWORD)
        return nullptr;
    int nIndex = s_KeywordIndex._nIndex[nIdentifier];
    if (nIndex < 0)
        return nullptr;
    if (pLength)
        *pLength = s_Keywords[nIndex]._nLength;
    return s_Keywords[nIndex]._pText;
}

void PrepareKeywordTreeOnce()
{
    if (s_bKeywordTreeBuilt.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> Guard(s_KeywordTreeBuildLock);
    if (!s_bKeywordTreeBuilt.load(std::memory_order_relaxed)) {
        BuildKeywordTree();
        s_bKeywordTreeBuilt.store(true, std::memory_order_release);
    }
}

bool IsKeywordTreeBuilt()
{
    return s_bKeywordTreeBuilt.load(std::memory_order_acquire);
}

int FindKeyword(const TCHAR* pText, int nLength)
{
    PrepareKeywordTreeOnce();
    return FindKeywordByHash(pText, nLength);
}

int FindKeywordInBuiltTree(const TCHAR* pText, int nLength)
{
    return FindKeywordByHash(pText, nLength);
}

int FindKeywordInTree(const TCHAR* pText, int nLength)
{
    PrepareKeywordTreeOnce();
    int* pIdentifier = s_KeywordTree.Find(pText, nLength);
    return pIdentifier ? *pIdentifier : -1;
}

int FindKeyword(const CString& Text)
{
    return FindKeyword(Text.GetTCharPtr(), Text.GetLength());
}
