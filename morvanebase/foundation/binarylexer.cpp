/*
 * Reads tokens from a binary file in which each token is a 16-bit little-endian kind followed by a
 * payload that depends on the kind. NextToken first delivers a pending result, then tries to
 * decode straight from the buffer, and otherwise falls back to ReadTokenSlowly. That picks a byte
 * source, the buffer or the file itself, and ReadToken decodes from either one through the same
 * Take call. A result of 1 means that _Token holds a new token; 0 means the end, a fault or no
 * usable file. After the end or a fault _bStopped keeps later calls from reading on.
 */
#include "foundation/lexer.h"

#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/keywordtree.h"
#include "foundation/tokennumbers.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
// Kinds that may stand in the binary encoding without a payload.
bool IsBareKind(int nKind)
{
    switch (nKind) {
    case TOKEN_EQUALS:
    case TOKEN_OPEN_BRACE:
    case TOKEN_CLOSE_BRACE:
    case TOKEN_OPEN_PARENTHESIS:
    case TOKEN_CLOSE_PARENTHESIS:
    case TOKEN_COMMA:
        return true;
    default:
        return false;
    }
}

// Little-endian units into the token, four at a time: short texts are the
// rule, and a block copy's start-up costs more than they take.
inline void CopyUnits(TCHAR* pText, const unsigned char* p, int nLength)
{
    int i = 0;
    // Going through a local with memcpy lets p have any alignment. The bytes are copied unchanged,
    // so this loop is right only on a little-endian machine, which the caller checks first.
    for (; i + 4 <= nLength; i += 4) {
        uint64_t nBlock;
        std::memcpy(&nBlock, p + 2 * i, sizeof(nBlock));
        std::memcpy(pText + i, &nBlock, sizeof(nBlock));
    }
    // Takes the last zero to three units: with nLength 6, one block covers units 0 to 3 and this
    // loop units 4 and 5.
    for (; i < nLength; ++i)
        pText[i] = TCHAR(p[2 * i] | (p[2 * i + 1] << 8));
}

uint32_t ReadLittleEndian32(const unsigned char* p)
{
    // Each byte is widened before its shift, so the top byte cannot overflow a signed int, and the
    // result does not depend on the machine's byte order.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
} // namespace

CBinaryLexer::CBinaryLexer(CFile* pFile) : CLexer(pFile)
{
    // A null file is accepted here; NextToken then returns 0.
    if (pFile && !pFile->IsBinary())
        OnAssertionFailed("File->IsBinary()", __FILE__, __LINE__);
}

namespace
{
// Bytes straight from the file: each request is one read.
struct CFileBytes
{
    CFile* _pFile;
    // Every Take overwrites this memory, so a caller must finish with the bytes of one request
    // before making the next.
    unsigned char* _pScratch;
    const unsigned char* Take(int nLength) { return _pFile->ReadData(_pScratch, nLength) ? _pScratch : nullptr; }
};
} // namespace

// Bytes from the lexer's buffer over a memory file.
struct CBinaryLexerChunkBytes
{
    CBinaryLexer* _pLexer;
    const unsigned char* Take(int nLength)
    {
        CBinaryLexer& Lexer = *_pLexer;
        // Refills only when fewer than nLength bytes are left. The pointer is worked out
        // afterwards, so it uses the buffer and position as the refill left them.
        if (Lexer._nChunkEnd - Lexer._nChunkPos < nLength && !Lexer.FillChunk(nLength))
            return nullptr;
        const unsigned char* p = Lexer._pChunk.get() + Lexer._nChunkPos;
        // Moves only on success; a Take(2) that fails does not step over a last single byte here,
        // and ReadToken can still ask for it.
        Lexer._nChunkPos += nLength;
        return p;
    }
};

int CBinaryLexer::NextToken()
{
    // A stored result is handed out once, before the stop flag is looked at, so it is delivered
    // even if reading has already stopped.
    if (_bPending) {
        _bPending = false;
        return _nPendingResult;
    }
    if (_bStopped || _pFile == nullptr)
        return 0;
    if (_bChunked) {
        // The common tokens, when the buffer holds them whole.
        const unsigned char* p = _pChunk.get() + _nChunkPos;
        const int nAvailable = _nChunkEnd - _nChunkPos;
        // Six bytes hold the longest fixed-size token, a 2-byte kind and a 4-byte number, so one
        // test covers them all. Shorter remainders go to the slow path.
        if (nAvailable >= 6) {
            const int nKind = int(p[0]) | (int(p[1]) << 8);
            // This range test also guards the g_KindTexts lookup below: only keyword kinds,
            // TOKEN_KEYWORD_ID and the bare kinds may be used as an index.
            if (nKind >= TOKEN_FIRST_KEYWORD ? nKind <= TOKEN_LAST_KEYWORD
                                             : (nKind == TOKEN_KEYWORD_ID || IsBareKind(nKind))) {
                const int nLength = g_KindTexts._nLength[nKind];
                // A kind without text falls through with the position unchanged, and ReadToken
                // reports it as unknown.
                if (nLength > 0) {
                    _Token.SetConstant(nKind, g_KindTexts._pText[nKind], nLength);
                    _nChunkPos += 2;
                    return 1;
                }
            } else if (nKind == TOKEN_STRING) {
                const int nLength = int(p[2]) | (int(p[3]) << 8);
                // The whole string must be in the buffer: 5 units need 4 + 10 = 14 bytes. Strings
                // that are too long or cut off by the buffer's end are left to the slow path,
                // which refills or reports.
                if (nLength <= MAX_TOKEN_TEXT_LENGTH && nAvailable >= 4 + 2 * nLength && std::endian::native == std::endian::little) {
                    TCHAR* pText = _Token.BeginWrite();
                    CopyUnits(pText, p + 4, nLength);
                    pText[nLength] = 0;
                    _Token._nLength = nLength;
                    _Token._nKind = TOKEN_STRING;
                    _nChunkPos += 4 + 2 * nLength;
                    return 1;
                }
            } else if (nKind == TOKEN_NUMBER || nKind == TOKEN_UNSIGNED) {
                _Token.SetInt(int32_t(ReadLittleEndian32(p + 2)));
                _nChunkPos += 6;
                return 1;
            } else if (nKind == TOKEN_FLOAT) {
                _Token.SetExactFloat(std::bit_cast<float>(ReadLittleEndian32(p + 2)));
                _nChunkPos += 6;
                // A payload byte other than 0 or 1 is left to ReadToken, which raises the fault.
                return 1;
            } else if (nKind == TOKEN_BOOL && p[2] <= 1) {
                if (p[2] == 1)
                    _Token.SetAscii(TOKEN_BOOL, "yes", 3);
                else
                    _Token.SetAscii(TOKEN_BOOL, "no", 2);
                _nChunkPos += 3;
                return 1;
            }
        }
    }
    // The fast path has consumed nothing when control gets here, so the token is read again from
    // its kind.
    return ReadTokenSlowly();
}

int CBinaryLexer::ReadTokenSlowly()
{
    // Once _bChunked is set, UseChunks is no longer asked.
    if (_bChunked || UseChunks()) {
        CBinaryLexerChunkBytes Bytes{this};
        return ReadToken(Bytes);
    }
    if (!_pFile->IsValid())
        return 0;
    // Allocated for the first token read directly from a file and kept for the later ones.
    if (!_pScratch)
        _pScratch = std::make_unique<unsigned char[]>(2 * MAX_TOKEN_SIZE);
    CFileBytes Bytes{_pFile, _pScratch.get()};
    return ReadToken(Bytes);
}

template <class TBytes>
int CBinaryLexer::ReadToken(TBytes& Bytes)
{
    // Every fault stops the reading: the data after it cannot be trusted.
    auto Stop = [this](const char* szWhat) {
        // Returns 0 so that a caller can write "return Stop(...)". The token becomes an empty
        // TOKEN_EOF, so no half-read text is left in it.
        SetFault("Malformed", CString(szWhat));
        _bStopped = true;
        _Token.Set(TOKEN_EOF, u"", 0);
        return 0;
    };

    const unsigned char* p = Bytes.Take(2);
    if (p == nullptr) {
        // Nothing left is the normal end; a single stray byte is not.
        if (Bytes.Take(1))
            return Stop("truncated token kind");
        _bStopped = true;
        return 0;
    }
    const int nKind = int(p[0]) | (int(p[1]) << 8);

    switch (nKind) {
    case TOKEN_NUMBER:
    case TOKEN_UNSIGNED:
        if ((p = Bytes.Take(4)) == nullptr)
            return Stop("truncated number");
        _Token.SetInt(int32_t(ReadLittleEndian32(p)));
        return 1;
    case TOKEN_FLOAT: {
        if ((p = Bytes.Take(4)) == nullptr)
            return Stop("truncated number");
        // The text is made only when someone asks for it.
        _Token.SetExactFloat(std::bit_cast<float>(ReadLittleEndian32(p)));
        return 1;
    }
    case TOKEN_BOOL:
        if ((p = Bytes.Take(1)) == nullptr)
            return Stop("truncated truth value");
        if (p[0] == 1)
            _Token.SetAscii(TOKEN_BOOL, "yes", 3);
        else if (p[0] == 0)
            _Token.SetAscii(TOKEN_BOOL, "no", 2);
        else
            return Stop("bad truth value");
        return 1;
    case TOKEN_STRING: {
        if ((p = Bytes.Take(2)) == nullptr)
            return Stop("truncated string length");
        // The length must be saved before the next Take, which may overwrite the bytes p points
        // to.
        const int nLength = int(p[0]) | (int(p[1]) << 8);
        if (nLength > MAX_TOKEN_TEXT_LENGTH)
            return Stop("string too long");
        TCHAR* pText = _Token.BeginWrite();
        // An empty string has no payload to request and is still a valid token.
        if (nLength > 0) {
            if ((p = Bytes.Take(2 * nLength)) == nullptr)
                return Stop("truncated string");
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(pText, p, sizeof(TCHAR) * size_t(nLength));
            else
                for (int i = 0; i < nLength; ++i)
                    pText[i] = TCHAR(p[2 * i] | (p[2 * i + 1] << 8));
        }
        pText[nLength] = 0;
        _Token._nLength = nLength;
        _Token._nKind = TOKEN_STRING;
        return 1;
    }
    default:
        break;
    }

    // Has to come before the table lookup, because nKind comes from the file and can be any value
    // up to 65535.
    if (!(IsBareKind(nKind) || nKind == TOKEN_KEYWORD_ID || (nKind >= TOKEN_FIRST_KEYWORD && nKind <= TOKEN_LAST_KEYWORD)))
        return Stop("unknown token kind");
    const int nLength = g_KindTexts._nLength[nKind];
    if (nLength == 0)
        return Stop("unknown token kind");
    _Token.SetConstant(nKind, g_KindTexts._pText[nKind], nLength);
    return 1;
}
