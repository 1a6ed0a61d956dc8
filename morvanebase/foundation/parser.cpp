/*
 * Turns the lexer's tokens into "key = value" entries and converts their values. Advance reads an
 * entry head and keeps key and value; then one of the Read methods, or SkipValue, deals with the
 * value before the next Advance. When the value is a block, its contents are still in the lexer,
 * and the flag _bValueBlockOpen says that nobody has consumed them yet. Faults are collected in
 * one bounded list, and after each the methods try to resume at a sensible token.
 */
#include "foundation/parser.h"

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/id.h"
#include "foundation/ref.h"

#include <cstdint>
#include <cstring>
#include <string>

CParser::CParser(CLexer* pLexer, const CString& SessionName)
    : _pLexer(pLexer), _SessionName(SessionName), _nDepth(0), _bEntry(false), _bValueBlockOpen(false), _nSuppressedErrors(0)
{
    MORVANE_ASSERT(pLexer);
    // Set once here, so that Advance need not copy the "=" of each entry.
    _EqualsToken.Set(TOKEN_EQUALS, u"=", 1);
}

CParser::CParser(CLexer* pLexer, const CString& SessionName, const CSymbolTable& Symbols)
    : _pLexer(pLexer), _SessionName(SessionName), _Symbols(Symbols), _nDepth(0), _bEntry(false), _bValueBlockOpen(false),
      _nSuppressedErrors(0)
{
    MORVANE_ASSERT(pLexer);
    _EqualsToken.Set(TOKEN_EQUALS, u"=", 1);
}

CParser::~CParser()
{
    delete _pLexer;
}

// Records the lexer's own fault with the line and token the lexer noted for it. The fault must be
// cleared afterwards, or the next Fetch or PeekToken would record it again.
void CParser::CollectFault()
{
    if (_Errors.size() < size_t(MAX_PARSER_ERRORS))
        _Errors.push_back(CParseError{CString(_pLexer->GetFaultMessage()), _pLexer->GetFaultLine(), _pLexer->GetFaultToken()});
    else
        ++_nSuppressedErrors;
    _pLexer->ClearFault();
}

int CParser::NextToken()
{
    return Fetch();
}

int CParser::GetLine() const
{
    return _pLexer ? _pLexer->GetLine() : 0;
}

// The result alone does not tell whether an entry was read: "a = }" returns 0 although the data
// goes on, and a stray "=" returns its kind. Loops therefore test _bEntry, which is set only after
// key, "=" and value have all been found.
int CParser::Advance()
{
    _bEntry = false;
    _bValueBlockOpen = false;
    if (!Fetch())
        return 0;
    _KeyToken = _pLexer->GetToken();
    const int nKeyKind = _KeyToken.GetKind();
    if (nKeyKind == TOKEN_OPEN_BRACE) {
        // A block without a key: recorded and skipped whole, so that its
        // closing brace does not end the enclosing block.
        Malformed();
        SkipBlock();
        return TOKEN_OPEN_BRACE;
    }
    if (nKeyKind == TOKEN_CLOSE_BRACE || nKeyKind == TOKEN_EQUALS) {
        Malformed();
        return nKeyKind;
    }

    // The token after the key is read and, when it is no "=", given back to
    // the lexer, so that a closing brace still ends its block.
    int nNext = Fetch();
    const CToken& Next = _pLexer->GetToken();
    if (nNext == 0 || Next.GetKind() != TOKEN_EQUALS) {
        if (nNext == 0) {
            Malformed();
            return 0;
        }
        // The kind is saved first because SkipBlock fetches further tokens. In "a b = 1" the "b"
        // is recorded and given back, so that the next Advance reads "b = 1"; in "a { .. }" the
        // whole block is dropped.
        const int nNextKind = Next.GetKind();
        Malformed();
        if (nNextKind == TOKEN_OPEN_BRACE)
            SkipBlock();
        else
            _pLexer->GiveBack(nNext);
        return nNextKind;
    }
    // _EqualsToken holds the "=" already.

    int nResult = Fetch();
    const CToken& Value = _pLexer->GetToken();
    if (nResult == 0 || Value.GetKind() == TOKEN_CLOSE_BRACE) {
        // No value: the closing brace belongs to the enclosing block.
        Malformed();
        _pLexer->GiveBack(nResult);
        return 0;
    }
    _ValueToken = Value;
    _bEntry = true;
    _bValueBlockOpen = _ValueToken.GetKind() == TOKEN_OPEN_BRACE;
    return nResult;
}

// Hands over the duty to consume the block, once. After a Read method has taken it, a later
// SkipValue finds the flag clear and does not skip into the enclosing block.
bool CParser::TakeValueBlock()
{
    bool bOpen = _bValueBlockOpen;
    _bValueBlockOpen = false;
    return bOpen;
}

void CParser::AddError(const CString& Message, const CString& Token)
{
    if (_Errors.size() < size_t(MAX_PARSER_ERRORS))
        _Errors.push_back(CParseError{Message, GetLine(), Token});
    else
        ++_nSuppressedErrors;
}

// Names the key, whereas Malformed names the lexer's current token, which right after Advance is
// the value.
void CParser::Unexpected()
{
    AddError(CString("Unexpected"), _KeyToken.GetString());
    SkipValue();
}

void CParser::Malformed()
{
    AddError(CString("Malformed"), _pLexer ? _pLexer->GetToken().GetString() : CString());
}

CString CParser::GetErrorText() const
{
    CString Text;
    for (const CParseError& Error : _Errors)
        Text += Error._Message + CString(" token: ") + Error._Token + CString(", near line: ") + CString(Error._nLine) +
                CString("\n");
    // The count takes the token's place, as in "Too many errors token: 5 more, near line: 80". The
    // line is the one reached when the text is made, not that of a dropped error.
    if (_nSuppressedErrors > 0)
        Text += CString("Too many errors token: ") + CString(_nSuppressedErrors) + CString(" more, near line: ") +
                CString(GetLine()) + CString("\n");
    return Text;
}

void CParser::SkipBlock()
{
    // Counts braces instead of descending, so no input can exhaust the stack.
    int nOpen = 1;
    while (nOpen > 0 && Fetch()) {
        int nKind = _pLexer->GetToken().GetKind();
        if (nKind == TOKEN_OPEN_BRACE)
            ++nOpen;
        else if (nKind == TOKEN_CLOSE_BRACE)
            --nOpen;
    }
}

void CParser::SkipValue()
{
    if (TakeValueBlock())
        SkipBlock();
}

// 256 nested blocks pass and the next one is refused. Only a true result may be paired with
// LeaveBlock; after a false one the depth is unchanged and the caller still has to skip the block.
bool CParser::EnterBlock()
{
    if (_nDepth >= MAX_PARSER_DEPTH) {
        AddError(CString("Nested too deeply"), CString("{"));
        return false;
    }
    ++_nDepth;
    return true;
}

// Gate for the single-value readers: true only when _ValueToken holds a value that is not a block.
// The value is not used up, so it can be read again.
bool CParser::ScalarValue()
{
    if (!_bEntry) {
        Malformed();
        return false;
    }
    if (TakeValueBlock()) {
        // A block where a single value belongs: recorded and skipped.
        Malformed();
        SkipBlock();
        return false;
    }
    return true;
}

// Needs no test of _bEntry, because Advance clears the block flag before it reads and sets it only
// with a whole entry.
bool CParser::OpenValueBlock()
{
    if (TakeValueBlock())
        return true;
    Malformed();
    return false;
}

template <class T> bool CParser::ReadScalar(T& Value, bool (CToken::*pGet)(T&) const)
{
    if (!ScalarValue())
        return false;
    // On false the message shows the lexer's current token, so this must run before anything else
    // is fetched.
    if ((_ValueToken.*pGet)(Value))
        return true;
    Malformed();
    return false;
}

bool CParser::ReadBool(bool& bValue)
{
    return ReadScalar(bValue, &CToken::GetBool);
}

bool CParser::ReadInt(int& nValue)
{
    return ReadScalar(nValue, &CToken::GetInt);
}

bool CParser::ReadLong(int& nValue)
{
    return ReadInt(nValue);
}

bool CParser::ReadLong(long& nValue)
{
    // Read through an int, so a wider long gains no range.
    int nValue32;
    if (!ReadInt(nValue32))
        return false;
    nValue = nValue32;
    return true;
}

bool CParser::ReadUnsigned(unsigned int& nValue)
{
    return ReadScalar(nValue, &CToken::GetUnsigned);
}

bool CParser::ReadUnsignedLong(unsigned int& nValue)
{
    return ReadUnsigned(nValue);
}

bool CParser::ReadUnsignedLong(unsigned long& nValue)
{
    unsigned int nValue32;
    if (!ReadUnsigned(nValue32))
        return false;
    nValue = nValue32;
    return true;
}

bool CParser::ReadUShort(unsigned short& nValue)
{
    // Does not use ReadScalar, since here the target must become 0 even when there is no single
    // value to convert.
    if (!ScalarValue()) {
        nValue = 0;
        return false;
    }
    if (_ValueToken.GetUShort(nValue))
        return true;
    Malformed();
    return false;
}

bool CParser::ReadFloat(float& fValue)
{
    return ReadScalar(fValue, &CToken::GetFloat);
}

// One pass over a token's text: whether it holds a line feed, and the units
// before its first zero unit (the text as a string ends there).
static bool ScanText(const TCHAR* pText, int nLength, int& nBeforeZero)
{
    // Tests four 16-bit units at once. Subtracting 1 from a zero unit borrows into its high bit,
    // which ~nWord lets through only if it was clear before: 0x0000 gives 0x8000, 0x0041 gives 0.
    // The XOR turns each line feed into zero, so the same test finds it. A borrow can mark a
    // neighbour wrongly, but only next to a real hit, so the yes or no is right.
    constexpr uint64_t LINE_FEEDS = 0x000A000A000A000Aull;
    constexpr uint64_t LOW_BITS = 0x0001000100010001ull;
    constexpr uint64_t HIGH_BITS = 0x8000800080008000ull;
    int i = 0;
    for (; i + 4 <= nLength; i += 4) {
        uint64_t nWord;
        std::memcpy(&nWord, pText + i, sizeof(nWord));
        const uint64_t nFeeds = nWord ^ LINE_FEEDS;
        if (((nWord - LOW_BITS) & ~nWord & HIGH_BITS) || ((nFeeds - LOW_BITS) & ~nFeeds & HIGH_BITS))
            break; // a zero or a line feed among these four: unit by unit
    }
    bool bLineFeed = false;
    nBeforeZero = -1;
    // Starts at the group that stopped the fast loop, or at the last units that fill no group. It
    // runs on past a zero unit, so a line feed behind the zero still counts.
    for (; i < nLength; ++i) {
        if (pText[i] == u'\n')
            bLineFeed = true;
        else if (pText[i] == 0 && nBeforeZero < 0)
            nBeforeZero = i;
    }
    if (nBeforeZero < 0)
        nBeforeZero = nLength;
    return bLineFeed;
}

bool CParser::ReadString(CString& Value, bool bAllowNewLines)
{
    if (!ScalarValue())
        return false;
    const TCHAR* pText = _ValueToken.GetText();
    int nBeforeZero = 0;
    const bool bLineFeed = ScanText(pText, _ValueToken.GetLength(), nBeforeZero);
    // The target is overwritten here, unlike after a failed ScalarValue, which leaves it as it
    // was.
    if (!bAllowNewLines && bLineFeed) {
        Malformed();
        Value = CString("Unreadable String");
        return false;
    }
    Value.Assign(pText, nBeforeZero);
    return true;
}

CString CParser::ReadString(bool bAllowNewLines)
{
    CString Value;
    ReadString(Value, bAllowNewLines);
    return Value;
}

// Reads exactly nCount numbers and then consumes the block's end. For three numbers, "{ 1 2 }"
// fills two places and leaves the third unchanged, while "{ 1 2 3 4 }" fills all three and still
// returns false.
bool CParser::ReadFloatBlock(float* pValues, int nCount)
{
    if (!OpenValueBlock())
        return false;
    bool bGood = true;
    for (int i = 0; i < nCount; ++i) {
        // Peeking leaves the brace unread, so the code after the loop can consume it in one place.
        int nKind = PeekToken().GetKind();
        if (nKind == TOKEN_CLOSE_BRACE || nKind == TOKEN_EOF) {
            // Too few numbers: the closing brace is left to end the block.
            Malformed();
            bGood = false;
            break;
        }
        Fetch();
        const CToken& Token = _pLexer->GetToken();
        if (Token.GetKind() == TOKEN_OPEN_BRACE) {
            Malformed();
            SkipBlock();
            bGood = false;
            // The nested block uses up this place in the array, whose old value stays.
            continue;
        }
        if (Token.GetKind() != TOKEN_NUMBER && Token.GetKind() != TOKEN_FLOAT) {
            Malformed();
            bGood = false;
        }
        if (!Token.GetFloat(pValues[i]))
            bGood = false;
    }
    // The closing brace; anything more in the block is recorded and skipped.
    int nKind = PeekToken().GetKind();
    if (nKind == TOKEN_CLOSE_BRACE)
        Fetch();
    else if (nKind != TOKEN_EOF) {
        Fetch();
        Malformed();
        // If the extra token opens a block, that block is skipped first; the second SkipBlock then
        // finishes the outer one.
        if (_pLexer->GetToken().GetKind() == TOKEN_OPEN_BRACE)
            SkipBlock();
        SkipBlock();
        bGood = false;
    }
    return bGood;
}

bool CParser::ReadFloat3(float* pValues)
{
    return ReadFloatBlock(pValues, 3);
}

bool CParser::ReadFloat4(float* pValues)
{
    return ReadFloatBlock(pValues, 4);
}

bool CParser::ReadFloat3(float& f0, float& f1, float& f2)
{
    // Filled with the callers' values, so that numbers which are not read are written back
    // unchanged.
    float Values[3] = {f0, f1, f2};
    bool bGood = ReadFloatBlock(Values, 3);
    f0 = Values[0];
    f1 = Values[1];
    f2 = Values[2];
    return bGood;
}

bool CParser::ReadFloat4(float& f0, float& f1, float& f2, float& f3)
{
    float Values[4] = {f0, f1, f2, f3};
    bool bGood = ReadFloatBlock(Values, 4);
    f0 = Values[0];
    f1 = Values[1];
    f2 = Values[2];
    f3 = Values[3];
    return bGood;
}

bool CParser::BeginStringList()
{
    return OpenValueBlock();
}

// Nested blocks are recorded and passed over, but an element with a line feed is still delivered,
// as a marker text, so the elements after it keep their places.
bool CParser::NextStringElement(CString& Element)
{
    while (!AtBlockEnd()) {
        Fetch();
        const CToken& Token = _pLexer->GetToken();
        if (Token.GetKind() == TOKEN_OPEN_BRACE) {
            Malformed();
            SkipBlock();
            continue;
        }
        const TCHAR* pText = Token.GetText();
        int nBeforeZero = 0;
        if (ScanText(pText, Token.GetLength(), nBeforeZero)) {
            Malformed();
            Element = CString("Unreadable String");
        } else
            Element.Assign(pText, nBeforeZero);
        return true;
    }
    Fetch(); // the closing brace
    return false;
}

bool CParser::ReadBlob(CBlob& Blob)
{
    if (!OpenValueBlock())
        return false;
    std::u16string Text;
    bool bGood = true;
    // The pieces are joined before decoding because a Base64 group may be split between tokens:
    // "QU" and "JD" decode together to "ABC". A nested block spoils the result, yet the loop goes
    // on so that the whole block is consumed.
    while (!AtBlockEnd()) {
        Fetch();
        const CToken& Token = _pLexer->GetToken();
        if (Token.GetKind() == TOKEN_OPEN_BRACE) {
            Malformed();
            SkipBlock();
            bGood = false;
            continue;
        }
        Text.append(Token.GetText(), Token.GetLength());
    }
    Fetch();
    if (!bGood)
        return false;
    if (!Blob.TryAppendBase64(CString(Text.c_str()))) {
        // Only the first 64 units go into the error, as the joined text can be very long.
        CString Shown(Text.substr(0, 64).c_str());
        AddError(CString("Malformed"), Shown);
        return false;
    }
    return true;
}

void CParser::ReadIDFields(unsigned int& nNumber, unsigned short& nType, unsigned int& nMachineId)
{
    // Cleared first, so a field that is missing, or a block that cannot be opened, reads as 0.
    // Fields may come in any order.
    nNumber = 0;
    nType = 0;
    nMachineId = 0;
    if (!OpenValueBlock())
        return;
    if (!EnterBlock()) {
        // OpenValueBlock has already taken the flag, so SkipValue would do nothing here.
        SkipBlock();
        return;
    }
    while (!AtBlockEnd()) {
        Advance();
        // A faulty head has been recorded and has consumed at least its first token, so the loop
        // still moves forward.
        if (!_bEntry)
            continue;
        switch (GetKey()) {
        case KW_id:
            ReadUnsigned(nNumber);
            break;
        case KW_idtype:
            ReadUShort(nType);
            break;
        case KW_machineid:
            ReadUnsigned(nMachineId);
            break;
        default:
            Malformed();
            SkipValue();
            break;
        }
    }
    Fetch();
    LeaveBlock();
}

void CParser::ReadID(CID& Id)
{
    unsigned int nNumber;
    unsigned short nType;
    unsigned int nMachineId;
    ReadIDFields(nNumber, nType, nMachineId);
    // The constructor takes the machine first and the number last, the reverse of ReadIDFields. Id
    // is replaced even after a failure, then with zeros.
    Id = CID(nMachineId, nType, nNumber);
}

void CParser::ReadRef(CRef& Ref)
{
    CID Id;
    ReadID(Id);
    Ref = CRef(Id, _SessionName);
}

void CParser::ReadObject(CPersistent& Object)
{
    // The flag is tested but not taken, so Object.Read begins with it still set. Only the refused
    // path below takes it, before skipping.
    if (!_bValueBlockOpen) {
        Malformed();
        return;
    }
    if (!EnterBlock()) {
        TakeValueBlock();
        SkipBlock();
        return;
    }
    Object.Read(*this);
    LeaveBlock();
}

void CParser::ReadObject(CPersistent* pObject)
{
    if (pObject == nullptr) {
        OnAssertionFailed("pObject", __FILE__, __LINE__);
        // The value is skipped so that reading can go on with the next entry.
        SkipValue();
        return;
    }
    ReadObject(*pObject);
}

CPersistent* CParser::CreateAndRead(CCreator& Creator)
{
    Advance();
    if (!_bEntry)
        return nullptr;
    // When Create makes nothing, the value is left as Create left it. HasEntry tells this case
    // from a missing entry, and SkipValue passes over a block not yet taken.
    CPersistent* pObject = Creator.Create(*this, GetKey());
    if (pObject)
        ReadObject(*pObject);
    return pObject;
}
