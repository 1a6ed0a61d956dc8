#pragma once

// Lexers turn a file into the tokens of the keyword data format, one at a
// time, for the parser. CTextLexer reads the text encoding, CBinaryLexer the
// binary encoding. A lexer owns its file and deletes it.
//
// Faults in the data (a text longer than a token, a binary length beyond the
// data, an unknown binary kind, ...) are not thrown: the lexer keeps one
// pending fault, which the parser collects and records as a parse error.
// A binary lexer stops at its first fault.

#include "foundation/string.h"
#include "foundation/token.h"

#include <memory>

class CFile;

class CLexer
{
public:
    // Opens the named file as text (8-bit, or UTF-16 with a byte-order mark).
    // Throws the file layer's exception when it cannot be opened.
    explicit CLexer(const CString& FileName);
    // Takes ownership of an open file.
    explicit CLexer(CFile* pFile);
    virtual ~CLexer();

    CLexer(const CLexer&) = delete;
    CLexer& operator=(const CLexer&) = delete;

    // Consumes a token: a pending one, or the next one read. Returns non-zero
    // when a token was delivered, 0 at the end of the data.
    virtual int NextToken() = 0;

    // NextToken with the pending token taken here, without a virtual call.
    int Consume()
    {
        if (_bPending) {
            _bPending = false;
            return _nPendingResult;
        }
        return CountBlocks(NextToken());
    }

    // Makes the current token pending again, as if it had only been looked
    // at; nResult is what reading it returned (0: the end, kind 19).
    void GiveBack(int nResult)
    {
        if (nResult == 0)
            _Token.SetConstant(TOKEN_EOF, u"", 0);
        _nPendingResult = nResult;
        _bPending = true;
    }

    // The next token without consuming it; kind 19 at the end of the data.
    const CToken& Peek()
    {
        if (!_bPending) {
            int nResult = CountBlocks(NextToken());
            _nPendingResult = nResult;
            if (nResult == 0)
                _Token.SetConstant(TOKEN_EOF, u"", 0);
            _bPending = true;
        }
        return _Token;
    }

    // The token most recently read.
    const CToken& GetToken() const { return _Token; }
    // The line of the last character read (text encoding).
    int GetLine() const;
    CFile* GetFile() const { return _pFile; }

    // A fault in the data, waiting to be collected by the parser.
    bool HasFault() const { return _pFaultMessage != nullptr; }
    const char* GetFaultMessage() const { return _pFaultMessage; }
    const CString& GetFaultToken() const { return _FaultToken; }
    int GetFaultLine() const { return _nFaultLine; }
    void ClearFault() { _pFaultMessage = nullptr; }

    // Builds the keyword tree once (under a lock) and sets
    // the current token to kind 0 with an empty text.
    void PrepareKeywordTree();

    // "=" 1, '"' 2, "{" 3, "}" 4, "(" 5, ")" 6, "," 8, "#" "!" ";" 9, else 0.
    static int CharClass(TCHAR Unit);
    // The kind of the current token's text as a bare word: its keyword
    // identifier, else 12 for digits, "." and "-" only, else 15.
    int Classify() const;
    static int Classify(const TCHAR* pText, int nLength);
    // The standard text of a token kind or keyword identifier (empty, with
    // an assertion, for an unknown number).
    static CString GetTokenText(int nKind);
    // The same without allocation: null for an unknown number.
    static const TCHAR* GetTokenTextPtr(int nKind, int* pLength = nullptr);

protected:
    void SetFault(const char* szMessage, const CString& Token);

    // Keeps the balance of the braces read from the data (each token counted
    // once, however often it is looked at): the data ending inside a block,
    // and a closing brace that closes nothing, are faults.
    int CountBlocks(int nResult)
    {
        if (nResult == 0) {
            if (_nOpenBlocks > 0) {
                _nOpenBlocks = 0;
                SetFault("Unexpected end of data", CString());
            }
            return 0;
        }
        const int nKind = _Token.GetKind();
        if (nKind == TOKEN_OPEN_BRACE)
            ++_nOpenBlocks;
        else if (nKind == TOKEN_CLOSE_BRACE) {
            if (_nOpenBlocks == 0)
                SetFault("Unexpected", CString("}"));
            else
                --_nOpenBlocks;
        }
        return nResult;
    }

    // A memory file is read in large pieces into a buffer of the lexer
    // instead of one character or field at a time.
    static constexpr int CHUNK_SIZE = 16384;
    bool UseChunks();
    // The next piece; false at the end of the data.
    bool RefillChunk();
    // Makes at least nLength bytes available from the read position, keeping
    // those not read yet; false (nothing consumed) when the data end first.
    bool FillChunk(int nLength);
    int GetByte()
    {
        if (_nChunkPos == _nChunkEnd && !RefillChunk())
            return -1;
        return _pChunk[_nChunkPos++];
    }

    bool _bOwnsFile;
    CFile* _pFile;
    int _nPendingResult;
    bool _bPending;
    CToken _Token;
    const char* _pFaultMessage;
    CString _FaultToken;
    int _nFaultLine;
    bool _bChunked = false;
    bool _bChunkEnded = false;
    int _nChunkPos = 0;
    int _nChunkEnd = 0;
    int _nLine = 1;
    int _nOpenBlocks = 0;
    std::unique_ptr<unsigned char[]> _pChunk;
};

class CTextLexer : public CLexer
{
public:
    explicit CTextLexer(const CString& FileName);
    explicit CTextLexer(CFile* pFile); // asserts "!File->IsBinary()"
    int NextToken() override;

private:
    friend struct CTextLexerChunkSource;
    // bFoldLineEnds: a carriage return and line feed inside a quoted string
    // read as one line feed, undoing what an 8-bit text file on disc stores
    // for each line feed written.
    template <class TSource>
    int ReadToken(TSource& Source, bool bFoldLineEnds);
    // ReadToken over the buffer of an 8-bit memory file.
    int ReadToken8();
    // Everything else: the first read, disc files and 16-bit text.
    [[gnu::noinline]] int ReadTokenSlowly();

    // State of the buffered reading of a memory file.
    bool _b16Bit = false;
    TCHAR _LastUnit = 0;
    bool _bUngetPending = false;
    bool _bEnded = false;
};

class CBinaryLexer : public CLexer
{
public:
    explicit CBinaryLexer(CFile* pFile); // asserts "File->IsBinary()"
    int NextToken() override;

private:
    friend struct CBinaryLexerChunkBytes;
    template <class TBytes>
    int ReadToken(TBytes& Bytes);
    // Every token the buffered fast path of NextToken does not take.
    [[gnu::noinline]] int ReadTokenSlowly();
    bool _bStopped = false;
    std::unique_ptr<unsigned char[]> _pScratch; // for files read field by field
};
