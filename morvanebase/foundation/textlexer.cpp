#include "foundation/lexer.h"

#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/keywordtree.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The same for every byte of 8-bit text.
struct SByteEndsWord
{
    bool _bEnds[256];
    constexpr SByteEndsWord() : _bEnds()
    {
        for (int i = 0; i < 256; ++i)
            _bEnds[i] = i < 128 && s_WordEnd._bEnds[i];
    }
};
constexpr SByteEndsWord s_ByteEndsWord;

// Appends a run of 8-bit units to the token text, as far as it has room.
inline void CopyRun(TCHAR* pText, int& nLength, bool& bCut, const unsigned char* pStart, const unsigned char* pStop,
                    TCHAR& LastUnit)
{
    int nRun = int(pStop - pStart);
    if (nRun == 0)
        return;
    int nRoom = MAX_TOKEN_TEXT_LENGTH - nLength;
    if (nRun > nRoom) {
        bCut = true;
        nRun = nRoom;
    }
    TCHAR* pTarget = pText + nLength;
    for (int i = 0; i < nRun; ++i)
        pTarget[i] = pStart[i];
    nLength += nRun;
    LastUnit = pStop[-1];
}

// Skips blanks and tabs in the buffer; runs of blanks (indentation) are
// passed sixteen at a time.
inline void SkipBlanks(const unsigned char*& p, const unsigned char* pEnd, TCHAR& LastUnit)
{
    if (p == pEnd || (*p != ' ' && *p != '\t'))
        return; // the usual case: no blank at all
    const unsigned char* pStart = p;
#if defined(__SSE2__)
    const __m128i Blanks = _mm_set1_epi8(' ');
    while (pEnd - p >= 16) {
        const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned int nOther = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(Bytes, Blanks))) & 0xFFFFu;
        if (nOther != 0) {
            p += __builtin_ctz(nOther);
            break;
        }
        p += 16;
    }
#endif
    while (p < pEnd && (*p == ' ' || *p == '\t'))
        ++p;
    if (p != pStart)
        LastUnit = p[-1];
}

#if defined(__SSE2__)
// A bit for each of the sixteen bytes that ends a bare word (the bytes of
// SByteEndsWord).
inline unsigned int WordEndMask(__m128i Bytes)
{
    auto Equals = [Bytes](char Byte) { return _mm_cmpeq_epi8(Bytes, _mm_set1_epi8(Byte)); };
    // 9 to 13: the byte minus 9 is at most 4, unsigned.
    const __m128i Shifted = _mm_sub_epi8(Bytes, _mm_set1_epi8(9));
    __m128i Ends = _mm_cmpeq_epi8(_mm_min_epu8(Shifted, _mm_set1_epi8(4)), Shifted);
    Ends = _mm_or_si128(Ends, _mm_or_si128(Equals(' '), Equals('=')));
    Ends = _mm_or_si128(Ends, _mm_or_si128(Equals('"'), Equals('{')));
    Ends = _mm_or_si128(Ends, _mm_or_si128(Equals('}'), Equals('(')));
    Ends = _mm_or_si128(Ends, _mm_or_si128(Equals(')'), Equals(',')));
    Ends = _mm_or_si128(Ends, _mm_or_si128(Equals('#'), Equals('!')));
    Ends = _mm_or_si128(Ends, Equals(';'));
    return unsigned(_mm_movemask_epi8(Ends));
}
#endif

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
    if (_bChunked && !_b16Bit && !_bUngetPending)
        return ReadToken8();
    return ReadTokenSlowly();
}

int CTextLexer::ReadTokenSlowly()
{
    if (!_bChunked && !UseChunks()) {
        CFileSource Source{_pFile};
        return ReadToken(Source, !_pFile->Is16BitUnits());
    }
    if (!_b16Bit && !_bUngetPending)
        return ReadToken8();
    // The source's state lives in the lexer between calls.
    CTextLexerChunkSource Source{this, _nLine, _b16Bit, _LastUnit, _bUngetPending, _bEnded};
    int nResult = ReadToken(Source, false);
    _LastUnit = Source._LastUnit;
    _bUngetPending = Source._bUngetPending;
    _bEnded = Source._bEnded;
    return nResult;
}

template <class TSource>
int CTextLexer::ReadToken(TSource& Source, bool bFoldLineEnds)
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
                if (Unit == u'\r' && bFoldLineEnds) {
                    if (Source.Read() == u'\n')
                        Unit = u'\n';
                    else
                        Source.Unget();
                }
                if (nLength < MAX_TOKEN_TEXT_LENGTH)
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
            if (nLength < MAX_TOKEN_TEXT_LENGTH)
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

// 8-bit text straight from the lexer's buffer: the same tokens, faults and
// line numbers as ReadToken, without a call per character. The line counter
// advances when the unit after a line feed is read, as the file's does.
int CTextLexer::ReadToken8()
{
    const unsigned char* p = _pChunk.get() + _nChunkPos;
    const unsigned char* pEnd = _pChunk.get() + _nChunkEnd;
    TCHAR LastUnit = _LastUnit;
    int nLine = _nLine;
    // The next unit, consumed; -1 at the end of the data.
    auto Next = [&]() -> int {
        if (p == pEnd) {
            _nChunkPos = _nChunkEnd;
            if (_bEnded || !RefillChunk()) {
                p = pEnd = _pChunk.get() + _nChunkPos;
                if (LastUnit == u'\n')
                    ++nLine;
                LastUnit = END_UNIT;
                _bEnded = true;
                return -1;
            }
            p = _pChunk.get();
            pEnd = p + _nChunkEnd;
        }
        if (LastUnit == u'\n')
            ++nLine;
        LastUnit = *p++;
        return LastUnit;
    };
    auto Finish = [&](int nResult) {
        _nChunkPos = int(p - _pChunk.get());
        _LastUnit = LastUnit;
        _nLine = nLine;
        return nResult;
    };
    TCHAR* pText = _Token.BeginWrite();
    for (;;) {
        int Unit;
        do {
            // Blanks and tabs after anything but a line feed change no line.
            if (LastUnit != u'\n')
                SkipBlanks(p, pEnd, LastUnit);
            Unit = Next();
        } while (Unit >= 0 && IsWhiteSpace(TCHAR(Unit)));
        if (Unit < 0)
            return Finish(0);

        int nClass = Unit < 128 ? s_UnitClass._nClass[Unit] : int(TOKEN_NO_CLASS);
        if (nClass == TOKEN_COMMENT) {
            do {
                Unit = Next();
            } while (Unit != u'\n' && Unit >= 0);
            continue;
        }
        if (nClass == TOKEN_QUOTE) {
            int nLength = 0;
            bool bCut = false;
            for (;;) {
                // Runs of units without a quote or a line feed in the buffer.
                if (LastUnit != u'\n') {
                    const unsigned char* pStart = p;
                    while (p < pEnd && *p != '"' && *p != '\n')
                        ++p;
                    CopyRun(pText, nLength, bCut, pStart, p, LastUnit);
                }
                Unit = Next();
                if (Unit == u'"' || Unit < 0)
                    break;
                if (nLength < MAX_TOKEN_TEXT_LENGTH)
                    pText[nLength++] = TCHAR(Unit);
                else
                    bCut = true;
            }
            pText[nLength] = 0;
            _Token._nLength = nLength;
            _Token._nKind = TOKEN_STRING;
            Finish(1);
            if (bCut)
                SetFault("Malformed", CString(pText));
            return 1;
        }
        if (nClass != TOKEN_NO_CLASS) {
            _Token.SetConstant(nClass, GetTokenTextPtr(nClass), 1);
            return Finish(1);
        }

        // A bare word: up to white space, a special character or the end.
        // No unit inside it is a line feed.
        int nLength = 0;
        bool bCut = false;
        pText[nLength++] = TCHAR(Unit);
        for (;;) {
            // The run of word bytes in the buffer, copied as it is scanned.
            const unsigned char* pStart = p;
            const int nRoom = MAX_TOKEN_TEXT_LENGTH - nLength;
            const unsigned char* pStop = pEnd - p > nRoom ? p + nRoom : pEnd;
            TCHAR* pTarget = pText + nLength;
#if defined(__SSE2__)
            // Sixteen bytes at a time while the token has room for them all:
            // all sixteen are stored widened, the length counts only the
            // word's own.
            const __m128i Zero = _mm_setzero_si128();
            while (pStop - p >= 16) {
                const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pTarget), _mm_unpacklo_epi8(Bytes, Zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(pTarget + 8), _mm_unpackhi_epi8(Bytes, Zero));
                const unsigned int nEnds = WordEndMask(Bytes);
                if (nEnds != 0) {
                    const int nWord = __builtin_ctz(nEnds);
                    p += nWord;
                    pTarget += nWord;
                    break;
                }
                p += 16;
                pTarget += 16;
            }
#endif
            while (p < pStop && !s_ByteEndsWord._bEnds[*p])
                *pTarget++ = *p++;
            nLength = int(pTarget - pText);
            if (p == pStop && pStop != pEnd) {
                // No room left: the rest of the run is cut.
                const unsigned char* pRest = p;
                while (p < pEnd && !s_ByteEndsWord._bEnds[*p])
                    ++p;
                if (p != pRest)
                    bCut = true;
            }
            if (p != pStart)
                LastUnit = p[-1];
            Unit = Next();
            if (Unit < 0)
                break;
            if (EndsWord(TCHAR(Unit))) {
                if (!IsWhiteSpace(TCHAR(Unit))) {
                    // Given back: not consumed. It is never a line feed.
                    --p;
                    LastUnit = pText[nLength - 1];
                }
                break;
            }
            if (nLength < MAX_TOKEN_TEXT_LENGTH)
                pText[nLength++] = TCHAR(Unit);
            else
                bCut = true;
        }
        pText[nLength] = 0;
        _Token._nLength = nLength;
        _Token._nKind = Classify(pText, nLength);
        Finish(1);
        if (bCut)
            SetFault("Malformed", CString(pText));
        return 1;
    }
}
