#include "foundation/lexer.h"

#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/keywordtree.h"

namespace
{
constexpr TCHAR END_UNIT = CFile::END_OF_DATA;

// Blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool IsWhiteSpace(TCHAR Unit)
{
    return Unit == u' ' || (Unit >= 9 && Unit <= 13);
}

// Units that end a bare word: white space and the special characters.
struct SWordEnd
{
    bool _bEnds[128];
    constexpr SWordEnd() : _bEnds()
    {
        for (int i = 0; i < 128; ++i)
            _bEnds[i] = false;
        for (int i = 9; i <= 13; ++i)
            _bEnds[i] = true;
        const char* szSpecial = " =\"{}(),#!;";
        for (const char* p = szSpecial; *p; ++p)
            _bEnds[int(*p)] = true;
    }
};
constexpr SWordEnd s_WordEnd;

// CLexer::CharClass of the units below 128.
struct SUnitClass
{
    int _nClass[128];
    constexpr SUnitClass() : _nClass()
    {
        for (int i = 0; i < 128; ++i)
            _nClass[i] = TOKEN_NO_CLASS;
        _nClass[int('=')] = TOKEN_EQUALS;
        _nClass[int('"')] = TOKEN_QUOTE;
        _nClass[int('{')] = TOKEN_OPEN_BRACE;
        _nClass[int('}')] = TOKEN_CLOSE_BRACE;
        _nClass[int('(')] = TOKEN_OPEN_PARENTHESIS;
        _nClass[int(')')] = TOKEN_CLOSE_PARENTHESIS;
        _nClass[int(',')] = TOKEN_COMMA;
        _nClass[int('#')] = TOKEN_COMMENT;
        _nClass[int('!')] = TOKEN_COMMENT;
        _nClass[int(';')] = TOKEN_COMMENT;
    }
};
constexpr SUnitClass s_UnitClass;

inline bool EndsWord(TCHAR Unit)
{
    return Unit < 128 && s_WordEnd._bEnds[Unit];
}
} // namespace

CTextLexer::CTextLexer(const CString& FileName) : CLexer(FileName)
{
}

CTextLexer::CTextLexer(CFile* pFile) : CLexer(pFile)
{
    if (pFile && pFile->IsBinary())
        OnAssertionFailed("!File->IsBinary()", __FILE__, __LINE__);
    _b16Bit = pFile && pFile->Is16BitUnits();
}

namespace
{
// Characters straight from the file.
struct CFileSource
{
    CFile* _pFile;
    TCHAR Read() { return _pFile->ReadChar(); }
    void Unget() { _pFile->UngetChar(); }
    bool IsValid() const { return _pFile->IsValid(); }
};
} // namespace

// Characters from the lexer's buffer over a memory file, with the file's
// line counting and one character of push-back.
struct CTextLexerChunkSource
{
    CTextLexer* _pLexer;
    int& _nLine;
    bool _b16Bit;
    TCHAR _LastUnit;
    bool _bUngetPending;
    bool _bEnded;

    TCHAR Read()
    {
        if (_LastUnit == u'\n')
            ++_nLine;
        if (_bUngetPending) {
            _bUngetPending = false;
            return _LastUnit;
        }
        int nLow = _pLexer->GetByte();
        if (nLow < 0) {
            _bEnded = true;
            return _LastUnit = END_UNIT;
        }
        if (!_b16Bit)
            return _LastUnit = TCHAR(nLow);
        int nHigh = _pLexer->GetByte();
        if (nHigh < 0) {
            _bEnded = true;
            return _LastUnit = END_UNIT;
        }
        return _LastUnit = TCHAR(nLow | (nHigh << 8));
    }
    void Unget()
    {
        _bUngetPending = true;
        if (_LastUnit == u'\n')
            --_nLine;
    }
    bool IsValid() const { return !_bEnded; }
};

int CTextLexer::NextToken()
{
    if (_bPending) {
        _bPending = false;
        return _nPendingResult;
    }
    if (_pFile == nullptr)
        return 0;
    if (!_bChunked && !UseChunks()) {
        CFileSource Source{_pFile};
        return ReadToken(Source);
    }
    // The source's state lives in the lexer between calls.
    CTextLexerChunkSource Source{this, _nLine, _b16Bit, _LastUnit, _bUngetPending, _bEnded};
    int nResult = ReadToken(Source);
    _LastUnit = Source._LastUnit;
    _bUngetPending = Source._bUngetPending;
    _bEnded = Source._bEnded;
    return nResult;
}

template <class TSource>
int CTextLexer::ReadToken(TSource& Source)
{
    TCHAR* pText = _Token.BeginWrite();
    // Comments are skipped by going round this loop, never by recursion.
    for (;;) {
        TCHAR Unit;
        do {
            Unit = Source.Read();
        } while (IsWhiteSpace(Unit));
        if (Unit == END_UNIT && !Source.IsValid())
            return 0;

        int nClass = Unit < 128 ? s_UnitClass._nClass[Unit] : int(TOKEN_NO_CLASS);
        if (nClass == TOKEN_COMMENT) {
            do {
                Unit = Source.Read();
            } while (Unit != u'\n' && !(Unit == END_UNIT && !Source.IsValid()));
            continue;
        }
        if (nClass == TOKEN_QUOTE) {
            // Everything up to the next double quote, line feeds included.
            int nLength = 0;
            bool bCut = false;
            for (;;) {
                Unit = Source.Read();
                if (Unit == u'"' || (Unit == END_UNIT && !Source.IsValid()))
                    break;
                if (nLength < MAX_TOKEN_SIZE - 1)
                    pText[nLength++] = Unit;
                else
                    bCut = true;
            }
            pText[nLength] = 0;
            _Token._nLength = nLength;
            _Token._nKind = TOKEN_STRING;
            if (bCut)
                SetFault("Malformed", CString(pText));
            return 1;
        }
        if (nClass != TOKEN_NO_CLASS) {
            _Token.SetConstant(nClass, GetTokenTextPtr(nClass), 1);
            return 1;
        }

        // A bare word: up to white space, a special character or the end.
        int nLength = 0;
        bool bCut = false;
        pText[nLength++] = Unit;
        for (;;) {
            Unit = Source.Read();
            if (EndsWord(Unit)) {
                if (!IsWhiteSpace(Unit))
                    Source.Unget();
                break;
            }
            if (Unit == END_UNIT && !Source.IsValid())
                break;
            if (nLength < MAX_TOKEN_SIZE - 1)
                pText[nLength++] = Unit;
            else
                bCut = true;
        }
        pText[nLength] = 0;
        _Token._nLength = nLength;
        _Token._nKind = Classify(pText, nLength);
        if (bCut)
            SetFault("Malformed", CString(pText));
        // A word ended by the end of the data is still delivered; the next
        // call finds the end.
        return 1;
    }
}
