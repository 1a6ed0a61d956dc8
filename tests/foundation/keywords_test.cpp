/*
 * Checks the fixed table of keywords, the ternary tree that finds them without regard to case, and
 * a second lookup that must give the same answers. The table is the source: its entries have a
 * number and a text, the searches turn a text into that number or -1, and GetKeywordText turns the
 * number back into the text. The tree template is also tested alone with pointers as data, both
 * with direct insertion and with the batch build between Lock and Unlock.
 */
#include "foundation/keywords.h"
#include "foundation/keywordtree.h"
#include "foundation/lexer.h"
#include "foundation/ternary.h"

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <algorithm>
#include <set>
#include <vector>

TEST(KeywordTable, HoldsTheFixedIdentifiers)
{
    // A fatal check, because the lines below index the table by this count.
    ASSERT_EQ(GetNoOfKeywords(), 517);
    EXPECT_EQ(GetKeyword(0).GetKind(), 11);
    EXPECT_EQ(GetKeyword(0).GetString(), CString("id"));
    EXPECT_EQ(GetKeyword(1).GetKind(), 21);
    EXPECT_EQ(GetKeyword(GetNoOfKeywords() - 1).GetKind(), 538);

    std::set<int> Identifiers;
    int nPrevious = 0;
    // Strictly rising numbers cannot repeat. From 11 to 538 there are 528 numbers for 517
    // keywords, and the 11 unused ones are 12 to 20, 229 and 230.
    for (int i = 0; i < GetNoOfKeywords(); ++i) {
        int nId = GetKeyword(i).GetKind();
        EXPECT_GT(nId, nPrevious);
        nPrevious = nId;
        Identifiers.insert(nId);
    }
    EXPECT_EQ(Identifiers.count(229), 0u);
    EXPECT_EQ(Identifiers.count(230), 0u);

    // The misspelt words are expected letter for letter, since the text is what the lookup
    // matches.
    struct
    {
        int nId;
        const char* szText;
    } Samples[] = {
        {KW_province, "province"},      {KW_noOfFrames, "noOfFrames"},
        {KW_3dButtonType, "3dButtonType"}, {KW_immidiate_suggestion, "immidiate_suggestion"},
        {KW_requsteddraw, "requsteddraw"}, {KW_loginresponce, "loginresponce"},
        {KW_auto_save, "auto_save"},     {KW_army, "army"},
        {KW_suggestion_seen, "suggestion_seen"},
    };
    EXPECT_EQ(KW_3dButtonType, 168);
    EXPECT_EQ(KW_army, 301);
    EXPECT_EQ(KW_auto_save, 529);
    for (const auto& Sample : Samples)
        EXPECT_EQ(CString(GetKeywordText(Sample.nId)), CString(Sample.szText)) << Sample.szText;
    // 194 is a keyword with an empty text, while 229 is no keyword at all and gives a null
    // pointer.
    EXPECT_EQ(CString(GetKeywordText(194)), CString(""));
    EXPECT_EQ(GetKeywordText(229), nullptr);
}

TEST(KeywordTree, FindsEveryKeywordIgnoringCase)
{
    for (int i = 0; i < GetNoOfKeywords(); ++i) {
        CToken Keyword = GetKeyword(i);
        // An empty text is never found, so a keyword without one cannot be looked up.
        if (Keyword.IsEmpty())
            continue;
        EXPECT_EQ(FindKeyword(Keyword.GetString()), Keyword.GetKind());
    }
    // A keyword may be the beginning of another, as textureFile is of textureFile1. A text that
    // stops short of a keyword or runs past it gives -1.
    struct
    {
        const char* szText;
        int nId;
    } Cases[] = {{"ID", 11},           {"Id", 11},           {"3dbuttontype", 168}, {"Map", 281},
                 {"textureFile", 36},  {"textureFile1", 37}, {"textureFil", -1},    {"", -1},
                 {"textureFile10", -1}, {"mapx", -1}};
    for (const auto& Case : Cases)
        EXPECT_EQ(FindKeyword(CString(Case.szText)), Case.nId) << Case.szText;
}

TEST(KeywordTree, StandardTokenTexts)
{
    CExpectAssertions Provoked;
    EXPECT_EQ(CLexer::GetTokenText(16), CString("\n"));
    EXPECT_EQ(CLexer::GetTokenText(17), CString("    "));
    EXPECT_EQ(CLexer::GetTokenText(4), CString("}"));
    EXPECT_EQ(CLexer::GetTokenText(301), CString("army"));
    EXPECT_EQ(CLexer::GetTokenText(7), CString(""));
    // An unused number gives an empty string here, not the null pointer that GetKeywordText
    // returns.
    EXPECT_EQ(CLexer::GetTokenText(230), CString(""));
    EXPECT_TRUE(Provoked.Saw("false"));
}

TEST(TernaryTree, InsertFindAndReplace)
{
    CExpectAssertions Provoked;
    // The tree stores the addresses and does not own the integers, so a result is identified by
    // which address comes back.
    int a = 1, b = 2, c = 3;
    CTernaryTree<int*> Tree;
    EXPECT_EQ(Tree.Find(CString("anything")), nullptr);
    EXPECT_EQ(Tree.Find(CString("")), nullptr);

    Tree.Insert(CString("Alpha"), &a);
    Tree.Insert(CString("alpha"), &b); // asserts; the later data win
    EXPECT_EQ(Tree.Find(CString("ALPHA")), &b);
    Tree.Insert(CString("alphabet"), &c);
    // The path for "alph" exists inside the stored keys, but no data ends there, so the search
    // gives null.
    EXPECT_EQ(Tree.Find(CString("alph")), nullptr);
    EXPECT_EQ(Tree.Find(CString("Alphabet")), &c);
    Tree.Insert(CString(""), &a); // the empty key is never stored
    EXPECT_EQ(Tree.Find(CString("")), nullptr);

    Tree.Clear();
    EXPECT_EQ(Tree.Find(CString("alpha")), nullptr);
    EXPECT_EQ(Tree.GetCount(), 0);
    EXPECT_TRUE(Provoked.Saw("( *ppNode )->_Data == INVALID"));
}

TEST(TernaryTree, BatchBuildInsertsTheMedianFirst)
{
    // Single-unit keys: the root holds the first key inserted, and the walk
    // visits the root first.
    const char* Keys[] = {"c", "a", "e", "b", "d"};
    for (int n = 1; n <= 5; ++n) {
        int Values[5];
        CTernaryTree<int*> Tree;
        Tree.Lock();
        for (int i = 0; i < n; ++i) {
            // The value is the character code of the key, so sorting the values sorts the keys as
            // well.
            Values[i] = Keys[i][0];
            Tree.Insert(CString(Keys[i]), &Values[i]);
        }
        EXPECT_EQ(Tree.Find(CString(Keys[0])), nullptr); // nothing until unlocked
        Tree.Unlock();
        std::vector<int> Visited;
        Tree.ForEach([&](int* p) { Visited.push_back(*p); });
        ASSERT_EQ(int(Visited.size()), n);
        std::vector<int> Sorted(Values, Values + n);
        std::sort(Sorted.begin(), Sorted.end());
        // For n = 4 the keys c, a, e, b sort to a, b, c, e, and index 4 / 2 = 2 makes "c" the
        // root. With an even count the upper of the two middle keys is taken.
        EXPECT_EQ(Visited[0], Sorted[n / 2]) << n;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(Tree.Find(CString(Keys[i])), &Values[i]);
    }
}

// The lexers' hash lookup must answer as the keyword tree does: every
// keyword in three letter cases, and near misses (cut, lengthened, changed).
TEST(KeywordTree, HashLookupAgreesWithTheTree)
{
    std::vector<std::u16string> Words = {u"", u"yes", u"Bohemia", u"3d", u"idd", u"i", u"_", u"\u00e9"};
    for (int i = 0; i < GetNoOfKeywords(); ++i) {
        std::u16string Text(GetKeyword(i).GetText());
        if (Text.empty())
            continue;
        // Only the letters a to z and A to Z are shifted by 32; digits and underscores stay as
        // they are.
        std::u16string Upper = Text, Lower = Text;
        for (char16_t& Unit : Upper)
            Unit = (Unit >= u'a' && Unit <= u'z') ? char16_t(Unit - 32) : Unit;
        for (char16_t& Unit : Lower)
            Unit = (Unit >= u'A' && Unit <= u'Z') ? char16_t(Unit + 32) : Unit;
        std::u16string Changed = Text;
        // Empty texts were skipped above, so this index and the cuts by one unit below stay within
        // the word.
        Changed[Changed.size() / 2] = u'#';
        Words.insert(Words.end(), {Text, Upper, Lower, Text.substr(1), Text.substr(0, Text.size() - 1), Text + u"s", Changed});
    }
    // The two lookups are compared with each other and not with a fixed answer, because a changed
    // word may itself be a keyword: textureFile1 without its last unit is textureFile.
    for (const std::u16string& Word : Words)
        EXPECT_EQ(FindKeywordInBuiltTree(Word.data(), int(Word.size())), FindKeywordInTree(Word.data(), int(Word.size())))
            << CString(Word.c_str()).GetCharPtr();
}
