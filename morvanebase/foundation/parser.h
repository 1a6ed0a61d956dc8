#pragma once

// Reads persistent objects from a lexer (which the parser owns). Problems in
// the data never stop the reading: each is recorded as an error (message,
// line, token text) and reading goes on; the errors can be read as text
// afterwards. Nesting is limited to MAX_PARSER_DEPTH blocks; deeper blocks
// are recorded and skipped without recursion.

#include "foundation/string.h"
#include "foundation/token.h"
#include "foundation/lexer.h"
#include "foundation/symboltable.h"
#include "foundation/persistent.h"

#include <type_traits>
#include <utility>
#include <vector>

class CBlob;
class CID;
class CRef;

const int MAX_PARSER_DEPTH = 256;
const int MAX_PARSER_ERRORS = 10000;

struct CParseError
{
    CString _Message;
    int _nLine;
    CString _Token;
};

class CParser
{
public:
    // Takes ownership of the lexer.
    CParser(CLexer* pLexer, const CString& SessionName);
    // The same with a copy of the given symbols.
    CParser(CLexer* pLexer, const CString& SessionName, const CSymbolTable& Symbols);
    virtual ~CParser();

    CParser(const CParser&) = delete;
    CParser& operator=(const CParser&) = delete;

    // Tokens.
    int NextToken();  // consumes one token; non-zero when one was delivered
    // Reads an entry head: key, "=" and the value's first token. Returns the
    // lexer's result for the value, or the kind of the token after the key
    // when it is not "=", or 0 at the end.
    int Advance();
    // The next token is "}" or the end of the data.
    bool AtBlockEnd()
    {
        if (_pLexer == nullptr)
            return true;
        const int nKind = PeekToken().GetKind();
        return nKind == TOKEN_CLOSE_BRACE || nKind == TOKEN_EOF;
    }

    const CToken& GetKeyToken() const { return _KeyToken; }
    const CToken& GetEqualsToken() const { return _EqualsToken; }
    const CToken& GetValueToken() const { return _ValueToken; }
    int GetKey() const { return _KeyToken.GetKind(); }
    // True when the last Advance read a whole entry head: key, "=" and value.
    bool HasEntry() const { return _bEntry; }
    // True when the value just read is "{" and its block has not been read;
    // clears that state (the caller reads or skips the block).
    bool TakeValueBlock();
    int GetValueKind() const { return _ValueToken.GetKind(); }
    // The lexer's current token (the last one read).
    const CToken& GetCurrentToken() const { return _pLexer->GetToken(); }
    CLexer* GetLexer() const { return _pLexer; }
    int GetLine() const;

    // Errors.
    void Unexpected();  // "Unexpected" with the key's text; skips the value
    void Malformed();   // "Malformed" with the current token's text
    void AddError(const CString& Message, const CString& Token);
    bool HasNoErrors() const { return _Errors.empty(); }
    // Errors beyond MAX_PARSER_ERRORS are counted, not kept.
    int GetNoOfSuppressedErrors() const { return _nSuppressedErrors; }
    int GetNoOfErrors() const { return int(_Errors.size()); }
    const CParseError& GetError(int nIndex) const { return _Errors[nIndex]; }
    // One line per error: message, " token: ", token, ", near line: ", line.
    CString GetErrorText() const;

    // Values of the entry just read by Advance. A value that cannot be
    // converted records "Malformed" and leaves the target unchanged (except
    // where said); each returns whether the value was read.
    bool ReadBool(bool& bValue);
    bool ReadInt(int& nValue);                      // "%i"
    bool ReadLong(int& nValue);
    bool ReadLong(long& nValue);
    bool ReadUnsigned(unsigned int& nValue);        // "%u"
    bool ReadUnsignedLong(unsigned int& nValue);
    bool ReadUnsignedLong(unsigned long& nValue);
    bool ReadUShort(unsigned short& nValue);        // 0 on failure
    bool ReadFloat(float& fValue);                  // "%f"
    // A text holding a line feed where none is allowed reads as
    // "Unreadable String" and is recorded as malformed.
    bool ReadString(CString& Value, bool bAllowNewLines = false);
    CString ReadString(bool bAllowNewLines = false);
    bool ReadFloat3(float* pValues);                // { a b c }
    bool ReadFloat4(float* pValues);                // { a b c d }
    bool ReadFloat3(float& f0, float& f1, float& f2);
    bool ReadFloat4(float& f0, float& f1, float& f2, float& f3);
    // A block of strings, appended to a container with Add or push_back.
    template <class TArray>
    void ReadStringList(TArray& List)
    {
        if (!BeginStringList())
            return;
        if constexpr (requires { List.capacity(); List.reserve(4); }) {
            // Lists are mostly short: one allocation instead of growing
            // through one, two and four elements.
            if (List.capacity() == 0)
                List.reserve(4);
        }
        CString Element;
        while (NextStringElement(Element)) {
            if constexpr (requires { List.emplace_back(std::move(Element)); })
                List.emplace_back(std::move(Element));
            else if constexpr (requires { List.push_back(std::move(Element)); })
                List.push_back(std::move(Element));
            else
                List.Add(Element);
        }
    }
    // A block of Base64 pieces, decoded and appended to the blob. Bad Base64
    // records "Malformed" and appends nothing.
    bool ReadBlob(CBlob& Blob);
    // An identifier block { id = .. idtype = .. machineid = .. }.
    void ReadID(CID& Id);
    void ReadIDFields(unsigned int& nNumber, unsigned short& nType, unsigned int& nMachineId);
    // An identifier block, bound to the parser's session name.
    void ReadRef(CRef& Ref);
    // The object's Read on this parser (the value token was "{").
    void ReadObject(CPersistent& Object);
    void ReadObject(CPersistent* pObject);
    // Reads the next entry head, lets the creator make the object for its key
    // and reads it. Returns the object (owned by the caller) or null, also
    // stored through the out pointer.
    CPersistent* CreateAndRead(CCreator& Creator);
    template <class T>
        requires std::is_base_of_v<CPersistent, T>
    T* CreateAndRead(T*& pOut, CCreator& Creator)
    {
        CPersistent* pObject = CreateAndRead(Creator);
        pOut = dynamic_cast<T*>(pObject);
        if (pObject && !pOut)
            delete pObject;
        return pOut;
    }

    // Skips the value of the entry just read (a block by counting braces).
    void SkipValue();

    // Block nesting: Enter returns false (and records the fault once) when
    // the limit is reached; the caller then skips the block.
    bool EnterBlock();
    void LeaveBlock() { --_nDepth; }
    // Blocks entered and not yet left; 0 at the level of the document.
    int GetDepth() const { return _nDepth; }
    // Skips the rest of the block whose opening brace has been read, and its
    // closing brace.
    void SkipBlock();

    const CString& GetSessionName() const { return _SessionName; }
    CSymbolTable& GetSymbols() { return _Symbols; }
    const CSymbolTable& GetSymbols() const { return _Symbols; }

private:
    // The lexer's next token, with its fault collected.
    int Fetch()
    {
        int nResult = _pLexer->Consume();
        if (_pLexer->HasFault())
            CollectFault();
        return nResult;
    }
    const CToken& PeekToken()
    {
        const CToken& Token = _pLexer->Peek();
        if (_pLexer->HasFault())
            CollectFault();
        return Token;
    }
    void CollectFault();
    bool BeginStringList();
    // The next element of the list, or false (closing brace consumed).
    bool NextStringElement(CString& Element);
    bool ReadFloatBlock(float* pValues, int nCount);
    bool ScalarValue();
    // A single value converted by one of the token's getters; a value the
    // getter refuses is recorded as malformed.
    template <class T> bool ReadScalar(T& Value, bool (CToken::*pGet)(T&) const);
    bool OpenValueBlock();

    std::vector<CParseError> _Errors;
    CLexer* _pLexer;
    CToken _KeyToken;
    CToken _EqualsToken;
    CToken _ValueToken;
    CString _SessionName;
    CSymbolTable _Symbols;
    int _nDepth;
    bool _bEntry;
    bool _bValueBlockOpen;
    int _nSuppressedErrors;
};
