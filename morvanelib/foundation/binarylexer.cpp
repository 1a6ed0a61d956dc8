/*
 * Reads tokens from a binary file, where each token is a two-byte little-endian kind followed by a
 * payload for numbers, floats, truth values and strings. NextToken gets its bytes through
 * ReadBytes, which takes them from the chunk buffer or straight from the file, and leaves the
 * token in _Token with its value as text. It returns 1 for a token and 0 at the end or on a fault,
 * and both of these set _bStopped, so that later calls read nothing more.
 */
#include "foundation/lexer.h"

#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/tokennumbers.h"

#include <bit>
#include <cstdint>
#include <cstring>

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

uint32_t ReadLittleEndian32(const unsigned char* p)
{
    // Each byte is widened before the shift: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
} // namespace

CBinaryLexer::CBinaryLexer(CFile* pFile) : CLexer(pFile)
{
    // OnAssertionFailed only prints and returns, so the lexer is still built over a file of the
    // wrong sort.
    if (pFile && !pFile->IsBinary())
        OnAssertionFailed("File->IsBinary()", __FILE__, __LINE__);
}

// Returns nLength on success and less when the data ends early. Without chunks a short result is
// just 1 or 0, telling "something was there" from "nothing left", so callers compare with the full
// length.
int CBinaryLexer::ReadBytes(void* pData, int nLength)
{
    unsigned char* p = static_cast<unsigned char*>(pData);
    if (!_bChunked) {
        if (_pFile->ReadData(p, nLength))
            return nLength;
        // A failed read of a memory file moves nothing: find out whether a
        // part of the field is there.
        return nLength > 1 && _pFile->ReadData(p, 1) ? 1 : 0;
    }
    // Short fields that lie wholly in the chunk, such as kinds and numbers, are copied here
    // without entering the refill loop.
    if (_nChunkEnd - _nChunkPos >= nLength && nLength <= 8) {
        const unsigned char* pChunk = _pChunk.get() + _nChunkPos;
        for (int i = 0; i < nLength; ++i)
            p[i] = pChunk[i];
        _nChunkPos += nLength;
        return nLength;
    }
    int nRead = 0;
    while (nRead < nLength) {
        if (_nChunkPos == _nChunkEnd && !RefillChunk())
            break;
        // A field may straddle chunks: with 1 byte left and 4 wanted, the first round copies 1,
        // the refill follows and the next round copies 3.
        int nPiece = nLength - nRead < _nChunkEnd - _nChunkPos ? nLength - nRead : _nChunkEnd - _nChunkPos;
        std::memcpy(p + nRead, _pChunk.get() + _nChunkPos, size_t(nPiece));
        _nChunkPos += nPiece;
        nRead += nPiece;
    }
    return nRead;
}

int CBinaryLexer::NextToken()
{
    // A pending result is handed out again before anything is read, even when the lexer has
    // stopped.
    if (_bPending) {
        _bPending = false;
        return _nPendingResult;
    }
    if (_bStopped || _pFile == nullptr)
        return 0;
    if (!_bChunked && !UseChunks() && !_pFile->IsValid())
        return 0;

    // Every fault stops the reading: the data after it cannot be trusted.
    auto Stop = [this](const char* szWhat) {
        SetFault("Malformed", CString(szWhat));
        _bStopped = true;
        // The token is reset so that no half-read text stays behind; the 0 returned is NextToken's
        // own result.
        _Token.Set(TOKEN_EOF, u"", 0);
        return 0;
    };

    unsigned char Head[4];
    int nHead = ReadBytes(Head, 2);
    if (nHead != 2) {
        // Nothing left is the normal end; a single stray byte is not.
        if (nHead == 1)
            return Stop("truncated token kind");
        _bStopped = true;
        return 0;
    }
    const int nKind = int(Head[0]) | (int(Head[1]) << 8);
    char Buffer[64];

    switch (nKind) {
    case TOKEN_NUMBER:
    case TOKEN_UNSIGNED: {
        if (ReadBytes(Head, 4) != 4)
            return Stop("truncated number");
        // Both integer kinds come out as TOKEN_NUMBER, so users of the token meet a single kind.
        _Token.SetAscii(TOKEN_NUMBER, Buffer, FormatInt(Buffer, int32_t(ReadLittleEndian32(Head))));
        return 1;
    }
    case TOKEN_FLOAT: {
        if (ReadBytes(Head, 4) != 4)
            return Stop("truncated number");
        // The four bytes are the float's bit pattern: 00 00 80 3F gives 0x3F800000, which is 1.0.
        float fValue = std::bit_cast<float>(ReadLittleEndian32(Head));
        _Token.SetAscii(TOKEN_FLOAT, Buffer, FormatExactFloat(Buffer, sizeof(Buffer), fValue));
        return 1;
    }
    case TOKEN_BOOL: {
        if (ReadBytes(Head, 1) != 1)
            return Stop("truncated truth value");
        if (Head[0] == 1)
            _Token.SetAscii(TOKEN_BOOL, "yes", 3);
        else if (Head[0] == 0)
            _Token.SetAscii(TOKEN_BOOL, "no", 2);
        else
            return Stop("bad truth value");
        return 1;
    }
    case TOKEN_STRING: {
        if (ReadBytes(Head, 2) != 2)
            return Stop("truncated string length");
        const int nLength = int(Head[0]) | (int(Head[1]) << 8);
        // The length counts 16-bit units, not bytes, and one place in the token's buffer is kept
        // for the closing zero.
        if (nLength > MAX_TOKEN_SIZE - 1)
            return Stop("string too long");
        TCHAR* pText = _Token._Text;
        if (nLength > 0 && ReadBytes(pText, nLength * 2) != nLength * 2)
            return Stop("truncated string");
        if constexpr (std::endian::native == std::endian::big) {
            for (int i = 0; i < nLength; ++i)
                pText[i] = TCHAR((pText[i] >> 8) | (pText[i] << 8));
        }
        pText[nLength] = 0;
        _Token._nLength = nLength;
        _Token._nKind = TOKEN_STRING;
        return 1;
    }
    default:
        break;
    }

    int nLength = 0;
    // Kinds outside these groups get no text and end as a fault below, as does a permitted kind
    // for which the table has no text.
    const TCHAR* pText = IsBareKind(nKind) || nKind == TOKEN_KEYWORD_ID || (nKind >= TOKEN_FIRST_KEYWORD && nKind <= TOKEN_LAST_KEYWORD)
                             ? GetTokenTextPtr(nKind, &nLength)
                             : nullptr;
    if (pText == nullptr || nLength == 0)
        return Stop("unknown token kind");
    _Token.Set(nKind, pText, nLength);
    return 1;
}
