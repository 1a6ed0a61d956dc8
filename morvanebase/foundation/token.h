#pragma once

// One token of the keyword data format: a kind (a token kind or a keyword
// identifier) and a zero-terminated text held in a fixed buffer inside the
// token. Tokens never allocate: copying one copies its kind and the used part
// of its text. The standard texts of keywords and punctuation are constant
// for the whole run; a token may refer to such a text instead of holding a
// copy of it.

#include "foundation/string.h"
#include "foundation/keywordids.h"

const int MAX_TOKEN_SIZE = 4096;
// The longest text a lexer takes from the data: the longest string the writer
// writes, so that whatever is read can be saved again whole.
const int MAX_TOKEN_TEXT_LENGTH = MAX_TOKEN_SIZE - 2;

// Token kinds. Keyword identifiers (11 and 21 to 533) share this number space.
enum ETokenKind : int
{
    TOKEN_NO_CLASS = 0,        // an ordinary character (text lexer only)
    TOKEN_EQUALS = 1,          // =
    TOKEN_QUOTE = 2,           // " (text lexer only)
    TOKEN_OPEN_BRACE = 3,      // {
    TOKEN_CLOSE_BRACE = 4,     // }
    TOKEN_OPEN_PARENTHESIS = 5,
    TOKEN_CLOSE_PARENTHESIS = 6,
    TOKEN_COMMA = 8,
    TOKEN_COMMENT = 9,         // # ! ; (text lexer only)
    TOKEN_KEYWORD_ID = 11,     // the keyword "id"
    TOKEN_NUMBER = 12,         // integer (text encoding: any number)
    TOKEN_FLOAT = 13,
    TOKEN_BOOL = 14,           // "yes" or "no"
    TOKEN_STRING = 15,
    TOKEN_NEWLINE = 16,        // a single line feed
    TOKEN_INDENT = 17,         // four blanks
    TOKEN_BLANK = 18,          // one blank
    TOKEN_EOF = 19,
    TOKEN_UNSIGNED = 20,
    TOKEN_FIRST_KEYWORD = 21,
    TOKEN_LAST_KEYWORD = 538
};

class CToken
{
public:
    // Kind 0 and an empty text.
    CToken() : _nKind(TOKEN_NO_CLASS), _nLength(0), _bNumber(false), _nPendingText(0), _nNumber(0), _pText(_Text) { _Text[0] = 0; }
    CToken(const CToken& Other) { CopyFrom(Other); }
    CToken& operator=(const CToken& Other)
    {
        if (this != &Other)
            CopyFrom(Other);
        return *this;
    }

    // Setters: each stores the kind and writes the text.
    void SetUnsigned(unsigned int nValue);      // kind 20, "%u"
    void SetInt(int nValue);                    // kind 12, "%d"
    void SetFloat(float fValue);                // kind 13, "%f"
    void SetBool(bool bValue);                  // kind 14, "yes" / "no"
    void SetString(const CString& String);      // kind 15; fewer than MAX_TOKEN_SIZE - 1 units
    void SetString(const TCHAR* szString);      // kind 15; fewer than MAX_TOKEN_SIZE - 1 units
    void Set(int nKind, const CString& String); // the given kind and text
    // The given kind and text of the given length (cut to the buffer).
    void Set(int nKind, const TCHAR* pText, int nLength);
    void SetKind(int nKind) { _nKind = nKind; }

    // Getters: a numeric getter succeeds when the conversion matched at least
    // one field; on failure the target is unchanged (GetUShort: set to 0).
    bool GetInt(int& nValue) const;                    // "%i"
    bool GetLong(int& nValue) const;                   // "%i"
    bool GetLong(long& nValue) const;                  // "%i", 32-bit result
    bool GetUnsigned(unsigned int& nValue) const;      // "%u"
    bool GetUnsignedLong(unsigned int& nValue) const;  // "%u"
    bool GetUnsignedLong(unsigned long& nValue) const; // "%u", 32-bit result
    bool GetUShort(unsigned short& nValue) const;      // "%u", low 16 bits
    bool GetFloat(float& fValue) const;                // "%f"
    bool GetBool(bool& bValue) const;                  // yes / no, any letter case
    bool GetString(CString& String) const;             // never fails
    CString GetString() const;

    int GetKind() const { return _nKind; }
    const TCHAR* GetText() const
    {
        if (_nPendingText)
            WriteNumberText();
        return _pText;
    }
    int GetLength() const
    {
        if (_nPendingText)
            WriteNumberText();
        return _nLength;
    }
    bool IsEmpty() const { return GetLength() == 0; }
    // True when the text equals the 8-bit text exactly.
    bool TextEquals(const char* szText) const;

private:
    friend class CLexer;
    friend class CTextLexer;
    friend class CBinaryLexer;

    void CopyFrom(const CToken& Other)
    {
        _nKind = Other._nKind;
        _nLength = Other._nLength;
        _bNumber = Other._bNumber;
        _nNumber = Other._nNumber;
        _nPendingText = Other._nPendingText;
        if (_nPendingText) {
            _pText = _Text; // written when first asked for
            return;
        }
        if (Other._pText != Other._Text) {
            _pText = Other._pText; // a constant standard text
            return;
        }
        _pText = _Text;
        if (Other._nLength < 16) {
            for (int i = 0; i <= Other._nLength; ++i)
                _Text[i] = Other._Text[i];
        } else
            CopyLongText(Other);
    }
    void CopyLongText(const CToken& Other);
    // Writes the decimal text of a number whose text is pending.
    void WriteNumberText() const;
    void SetAscii(int nKind, const char* pText, int nLength);
    // Kind 13 with the exact (read-back) text of the value, written when
    // first asked for.
    void SetExactFloat(float fValue);
    // Refers to a text that stays unchanged for the whole run.
    void SetConstant(int nKind, const TCHAR* pText, int nLength)
    {
        _bNumber = false;
        _nPendingText = 0;
        _nKind = nKind;
        _nLength = nLength;
        _pText = pText;
    }
    // The buffer, for a lexer to write the text into.
    TCHAR* BeginWrite()
    {
        _bNumber = false;
        _nPendingText = 0;
        _pText = _Text;
        return _Text;
    }

    int _nKind;
    mutable int _nLength; // units before the terminating zero
    // When set, the text is the decimal form of this 32-bit integer (signed
    // or unsigned), so the integer getters need not convert the text.
    bool _bNumber;
    // 1 or 2: the text is the signed or unsigned decimal form of the number
    // and is written only when asked for; 3: the text is the exact form of
    // the float whose bits _nNumber holds, written only when asked for.
    mutable signed char _nPendingText;
    unsigned int _nNumber;
    const TCHAR* _pText; // _Text, or a constant standard text
    mutable TCHAR _Text[MAX_TOKEN_SIZE];
};
