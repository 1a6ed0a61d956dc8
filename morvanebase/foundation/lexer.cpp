/*
 * Shared base of the lexers: it holds the file, buffers memory files, keeps one pending fault and
 * sorts words into token kinds. Once UseChunks succeeds, bytes come from a buffer that RefillChunk
 * and FillChunk top up through ReadData, and the lexer keeps the line number itself. Classify
 * tells numbers, keywords and strings apart by the characters and the keyword lookup.
 */
#include "foundation/lexer.h"

#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/keywordtree.h"
#include "foundation/memoryfile.h"

#include <cstring>

CLexer::CLexer(const CString& FileName)
    : _bOwnsFile(true), _pFile(nullptr), _nPendingResult(0), _bPending(false), _pFaultMessage(nullptr), _nFaultLine(0)
{
    // Mode 2 reads UTF-16 when the file starts with a byte-order mark and
    // 8-bit text otherwise.
    _pFile = new CDiscFile(FileName, FILE_MODE_UTF16, false);
    PrepareKeywordTree();
}

CLexer::CLexer(CFile* pFile)
    : _bOwnsFile(true), _pFile(pFile), _nPendingResult(0), _bPending(false), _pFaultMessage(nullptr), _nFaultLine(0)
{
    MORVANE_ASSERT(pFile);
    PrepareKeywordTree();
}

CLexer::~CLexer()
{
    if (_bOwnsFile)
        delete _pFile;
}

void CLexer::PrepareKeywordTree()
{
    PrepareKeywordTreeOnce();
    _Token.Set(TOKEN_NO_CLASS, u"", 0);
}

int CLexer::GetLine() const
{
    // With chunks the file is read ahead of the tokens, so its own line would run ahead too.
    if (_bChunked)
        return _nLine;
    return _pFile ? _pFile->GetLine() : 0;
}

bool CLexer::UseChunks()
{
    // Only memory files: a failed ReadData there moves nothing, so the last
    // piece can be found by halving the request.
    if (_bChunked || dynamic_cast<CMemoryFile*>(_pFile) == nullptr)
        return _bChunked;
    _nLine = _pFile->GetLine();
    _pChunk = std::make_unique<unsigned char[]>(CHUNK_SIZE);
    _bChunked = true;
    return true;
}

// Unread bytes move to the front first, so new ones can be added behind them. nLength must not
// exceed CHUNK_SIZE: with a full buffer no request is made and the data count as ended.
bool CLexer::FillChunk(int nLength)
{
    int nKept = _nChunkEnd - _nChunkPos;
    if (nKept > 0 && _nChunkPos > 0)
        std::memmove(_pChunk.get(), _pChunk.get() + _nChunkPos, size_t(nKept));
    _nChunkPos = 0;
    _nChunkEnd = nKept;
    while (_nChunkEnd < nLength && !_bChunkEnded) {
        bool bRead = false;
        for (int nRequest = CHUNK_SIZE - _nChunkEnd; nRequest > 0; nRequest /= 2)
            if (_pFile->ReadData(_pChunk.get() + _nChunkEnd, nRequest)) {
                _nChunkEnd += nRequest;
                bRead = true;
                break;
            }
        if (!bRead)
            _bChunkEnded = true;
    }
    return _nChunkEnd >= nLength;
}

bool CLexer::RefillChunk()
{
    // Drops whatever the buffer holds, so call this only when every byte is used up, as GetByte
    // does.
    _nChunkPos = _nChunkEnd = 0;
    if (_bChunkEnded)
        return false;
    // With 5 bytes left, the requests from 16384 down to 8 fail and 4 succeeds; the next call gets
    // the last byte, and the one after marks the end.
    for (int nRequest = CHUNK_SIZE; nRequest > 0; nRequest /= 2)
        if (_pFile->ReadData(_pChunk.get(), nRequest)) {
            _nChunkEnd = nRequest;
            return true;
        }
    _bChunkEnded = true;
    return false;
}

void CLexer::SetFault(const char* szMessage, const CString& Token)
{
    // Keep the first fault until the parser has collected it.
    if (_pFaultMessage)
        return;
    // Only the pointer is kept, so the message must outlive the fault, as a string literal does.
    _pFaultMessage = szMessage;
    _FaultToken = Token;
    _nFaultLine = GetLine();
}

int CLexer::CharClass(TCHAR Unit)
{
    switch (Unit) {
    case u'=': return TOKEN_EQUALS;
    case u'"': return TOKEN_QUOTE;
    case u'{': return TOKEN_OPEN_BRACE;
    case u'}': return TOKEN_CLOSE_BRACE;
    case u'(': return TOKEN_OPEN_PARENTHESIS;
    case u')': return TOKEN_CLOSE_PARENTHESIS;
    case u',': return TOKEN_COMMA;
    case u'#':
    case u'!':
    case u';': return TOKEN_COMMENT;
    default: return TOKEN_NO_CLASS;
    }
}

int CLexer::Classify() const
{
    return Classify(_Token.GetText(), _Token.GetLength());
}

int CLexer::Classify(const TCHAR* pText, int nLength)
{
    // No keyword is made of digits, full stops and minus signs only, so
    // numbers need no keyword lookup.
    if (nLength > 0 && ((pText[0] >= u'0' && pText[0] <= u'9') || pText[0] == u'.' || pText[0] == u'-')) {
        int i = 1;
        while (i < nLength && ((pText[i] >= u'0' && pText[i] <= u'9') || pText[i] == u'.' || pText[i] == u'-'))
            ++i;
        // "-1.5" ends here; "12a" stops at i = 2 and goes on to the keyword lookup.
        if (i == nLength)
            return TOKEN_NUMBER;
    }
    int nKeyword = FindKeywordInBuiltTree(pText, nLength);
    if (nKeyword >= 0)
        return nKeyword;
    // Without this test an empty text would skip the loop below and count as a number.
    if (nLength == 0)
        return TOKEN_STRING;
    for (int i = 0; i < nLength; ++i) {
        TCHAR Unit = pText[i];
        if (!((Unit >= u'0' && Unit <= u'9') || Unit == u'.' || Unit == u'-'))
            return TOKEN_STRING;
    }
    return TOKEN_NUMBER;
}

const TCHAR* CLexer::GetTokenTextPtr(int nKind, int* pLength)
{
    if (nKind < 0 || nKind > TOKEN_LAST_KEYWORD)
        return nullptr;
    if (pLength)
        *pLength = g_KindTexts._nLength[nKind];
    // Null, with length 0, for a number in range that has no text.
    return g_KindTexts._pText[nKind];
}

CString CLexer::GetTokenText(int nKind)
{
    const TCHAR* pText = GetTokenTextPtr(nKind);
    if (pText == nullptr) {
        OnAssertionFailed("false", __FILE__, __LINE__);
        return CString();
    }
    return CString(pText);
}
