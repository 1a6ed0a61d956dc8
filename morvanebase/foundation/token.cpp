/*
 * Stores values in tokens and converts them back, delaying the text of numbers until it is needed.
 * SetInt, SetUnsigned and SetExactFloat keep 32 bits and mark the text as pending; GetText or
 * GetLength then has WriteNumberText fill the buffer. The other setters write their text at once.
 * Getters use the stored number where it applies and scan the text otherwise. Because a const read
 * may write the buffer and length, threads must not share a token with pending text without
 * locking.
 */
#include "foundation/token.h"

#include "foundation/exception.h"
#include "foundation/tokennumbers.h"

#include <bit>
#include <cstring>

void CToken::CopyLongText(const CToken& Other)
{
    // The extra unit is the terminating zero. CopyFrom comes here only when the other token's text
    // lies in its own buffer.
    std::memcpy(_Text, Other._Text, sizeof(TCHAR) * (Other._nLength + 1));
}

void CToken::WriteNumberText() const
{
    char Buffer[64];
    int nLength;
    if (_nPendingText == 3)
        nLength = FormatExactFloat(Buffer, sizeof(Buffer), std::bit_cast<float>(_nNumber));
    else
        nLength = _nPendingText == 2 ? FormatUnsigned(Buffer, _nNumber) : FormatInt(Buffer, int(_nNumber));
    for (int i = 0; i < nLength; ++i)
        _Text[i] = TCHAR(Buffer[i]);
    _Text[nLength] = 0;
    _nLength = nLength;
    // Clearing the mark stops further formatting. _bNumber and _nNumber stay as they are, so
    // integer getters still skip the scan.
    _nPendingText = 0;
}

void CToken::SetAscii(int nKind, const char* pText, int nLength)
{
    // The length is not checked, so callers must leave room for the zero. The cast through
    // unsigned char keeps bytes from 0x80 up from being sign-extended.
    _bNumber = false;
    _nPendingText = 0;
    _nKind = nKind;
    _pText = _Text;
    for (int i = 0; i < nLength; ++i)
        _Text[i] = TCHAR(static_cast<unsigned char>(pText[i]));
    _Text[nLength] = 0;
    _nLength = nLength;
}

void CToken::SetExactFloat(float fValue)
{
    _nKind = TOKEN_FLOAT;
    // _nNumber holds float bits here, which the integer getters must not take for an integer: 1.0f
    // would read as 1065353216. With the flag off they scan the text "1" instead.
    _bNumber = false;
    _nNumber = std::bit_cast<unsigned int>(fValue);
    _nPendingText = 3;
    _pText = _Text;
}

void CToken::SetUnsigned(unsigned int nValue)
{
    _nKind = TOKEN_UNSIGNED;
    _bNumber = true;
    _nNumber = nValue;
    _nPendingText = 2;
    _pText = _Text;
}

void CToken::SetInt(int nValue)
{
    _nKind = TOKEN_NUMBER;
    _bNumber = true;
    // The cast keeps the bit pattern: -1 is stored as 0xFFFFFFFF, and converting back to int
    // restores it.
    _nNumber = static_cast<unsigned int>(nValue);
    _nPendingText = 1;
    _pText = _Text;
}

void CToken::SetFloat(float fValue)
{
    // The longest finite value takes a sign, 39 digits, a point and six decimals, 47 characters in
    // all. Smaller detail is lost: 0.0000001 becomes "0.000000" and reads back as 0.
    char Buffer[64];
    SetAscii(TOKEN_FLOAT, Buffer, FormatFixedFloat(Buffer, sizeof(Buffer), fValue));
}

void CToken::SetBool(bool bValue)
{
    if (bValue)
        SetAscii(TOKEN_BOOL, "yes", 3);
    else
        SetAscii(TOKEN_BOOL, "no", 2);
}

static int UnitLength(const TCHAR* pText)
{
    int n = 0;
    while (pText[n])
        ++n;
    return n;
}

void CToken::SetString(const CString& String)
{
    const TCHAR* pText = String.GetTCharPtr();
    int nLength = UnitLength(pText);
    // At most 4094 units are kept, the same limit as MAX_TOKEN_TEXT_LENGTH; a longer text is cut
    // if the assertion handler returns.
    if (!(nLength < MAX_TOKEN_SIZE - 1)) {
        OnAssertionFailed("_tcslen( str.GetTCharPtr() ) < MAX_TOKEN_SIZE - 1", __FILE__, __LINE__);
        nLength = MAX_TOKEN_SIZE - 2;
    }
    Set(TOKEN_STRING, pText, nLength);
}

void CToken::SetString(const TCHAR* szString)
{
    // A null pointer gives an empty string token, as UnitLength cannot take one.
    if (szString == nullptr) {
        Set(TOKEN_STRING, u"", 0);
        return;
    }
    int nLength = UnitLength(szString);
    if (!(nLength < MAX_TOKEN_SIZE - 1)) {
        OnAssertionFailed("_tcslen( szString ) < MAX_TOKEN_SIZE - 1", __FILE__, __LINE__);
        nLength = MAX_TOKEN_SIZE - 2;
    }
    Set(TOKEN_STRING, szString, nLength);
}

void CToken::Set(int nKind, const CString& String)
{
    const TCHAR* pText = String.GetTCharPtr();
    Set(nKind, pText, UnitLength(pText));
}

void CToken::Set(int nKind, const TCHAR* pText, int nLength)
{
    if (nLength < 0)
        nLength = 0;
    // One of the 4096 units is reserved for the terminating zero.
    if (nLength > MAX_TOKEN_SIZE - 1) {
        OnAssertionFailed("nLength < MAX_TOKEN_SIZE", __FILE__, __LINE__);
        nLength = MAX_TOKEN_SIZE - 1;
    }
    _bNumber = false;
    _nPendingText = 0;
    _nKind = nKind;
    // The source may lie inside this token's own buffer, hence memmove, and hence the zero is
    // written only afterwards, when it can no longer overwrite source units.
    if (nLength > 0)
        std::memmove(_Text, pText, sizeof(TCHAR) * nLength);
    _pText = _Text;
    _Text[nLength] = 0;
    _nLength = nLength;
}

bool CToken::GetInt(int& nValue) const
{
    if (_bNumber) {
        nValue = int(_nNumber);
        return true;
    }
    // A number beyond the range of the target is refused, never wrapped.
    bool bNegative = false;
    unsigned int nMagnitude = 0;
    if (!ScanIntegerParts(GetText(), true, bNegative, nMagnitude))
        return false;
    // A hexadecimal number is a bit pattern: colours are written as
    // 0xAARRGGBB and read into an int, so all 32 bits are kept.
    const TCHAR* pText = GetText();
    const bool bHex = !bNegative && GetLength() > 2 && pText[0] == '0' && (pText[1] == 'x' || pText[1] == 'X');
    // The negative side reaches one further: -2147483648 passes while 2147483648 is refused.
    // 0xFF112233 passes as a bit pattern.
    if (nMagnitude > (bNegative ? 0x80000000u : bHex ? 0xFFFFFFFFu : 0x7FFFFFFFu))
        return false;
    // Negating as unsigned avoids signed overflow for the magnitude 0x80000000.
    nValue = bNegative ? int(0u - nMagnitude) : int(nMagnitude);
    return true;
}

bool CToken::GetLong(int& nValue) const
{
    return GetInt(nValue);
}

bool CToken::GetLong(long& nValue) const
{
    int nValue32;
    if (!GetInt(nValue32))
        return false;
    nValue = nValue32;
    return true;
}

bool CToken::GetUnsigned(unsigned int& nValue) const
{
    if (_bNumber) {
        nValue = _nNumber;
        return true;
    }
    // A minus sign gives the two's complement, as in the text of an unsigned
    // number read from the binary encoding; anything beyond 32 bits is
    // refused.
    bool bNegative = false;
    unsigned int nMagnitude = 0;
    // Only decimal is read, so "0x10" gives 0 because the scan stops at the "x". "-1" gives
    // 0xFFFFFFFF.
    if (!ScanIntegerParts(GetText(), false, bNegative, nMagnitude) || (bNegative && nMagnitude > 0x80000000u))
        return false;
    nValue = bNegative ? 0u - nMagnitude : nMagnitude;
    return true;
}

bool CToken::GetUnsignedLong(unsigned int& nValue) const
{
    return GetUnsigned(nValue);
}

bool CToken::GetUnsignedLong(unsigned long& nValue) const
{
    unsigned int nValue32;
    if (!GetUnsigned(nValue32))
        return false;
    nValue = nValue32;
    return true;
}

bool CToken::GetUShort(unsigned short& nValue) const
{
    unsigned int nValue32;
    // 65535 passes and 65536 fails. "-1" fails as well, since it arrives as 0xFFFFFFFF.
    if (!GetUnsigned(nValue32) || nValue32 > 0xFFFF) {
        nValue = 0;
        return false;
    }
    nValue = static_cast<unsigned short>(nValue32);
    return true;
}

bool CToken::GetFloat(float& fValue) const
{
    // The exact text of a float reads back as that float, and the decimal
    // text of an integer as the integer rounded to the nearest float.
    if (_nPendingText == 3) {
        fValue = std::bit_cast<float>(_nNumber);
        return true;
    }
    if (_nPendingText == 1 || _nPendingText == 2) {
        // A signed number goes through int first; otherwise a stored -1 would become about 4.29e9.
        fValue = _nPendingText == 2 ? float(_nNumber) : float(int(_nNumber));
        return true;
    }
    return ScanFloat(GetText(), fValue);
}

static bool EqualsIgnoringCase(const TCHAR* pText, int nLength, const char* szWord)
{
    for (int i = 0; i < nLength; ++i) {
        TCHAR Unit = pText[i];
        if (Unit >= u'A' && Unit <= u'Z')
            Unit = TCHAR(Unit + (u'a' - u'A'));
        // Only the token's letters are folded, so szWord must be lower case. The zero test keeps a
        // longer token from reading past the word's end.
        if (szWord[i] == 0 || Unit != TCHAR(szWord[i]))
            return false;
    }
    return szWord[nLength] == 0;
}

bool CToken::GetBool(bool& bValue) const
{
    // The text alone decides, not the kind, so a string token "Yes" also reads as true.
    if (EqualsIgnoringCase(GetText(), GetLength(), "yes")) {
        bValue = true;
        return true;
    }
    if (EqualsIgnoringCase(GetText(), GetLength(), "no")) {
        bValue = false;
        return true;
    }
    return false;
}

namespace
{
// The units before the first zero unit (the text ends there as a string).
int UnitsBeforeZero(const TCHAR* pText, int nLength)
{
    for (int i = 0; i < nLength; ++i)
        if (pText[i] == 0)
            return i;
    return nLength;
}
} // namespace

bool CToken::GetString(CString& String) const
{
    const TCHAR* pText = GetText();
    // GetText has to run before _nLength is read, because the length of a pending number is set
    // only when its text is written.
    String.Assign(pText, UnitsBeforeZero(pText, _nLength));
    return true;
}

CString CToken::GetString() const
{
    const TCHAR* pText = GetText();
    return CString(pText, UnitsBeforeZero(pText, _nLength));
}

bool CToken::TextEquals(const char* szText) const
{
    const TCHAR* pText = GetText();
    // Each byte is compared with one unit and not decoded as UTF-8. The final test refuses a token
    // that is merely the beginning of szText.
    for (int i = 0; i < _nLength; ++i)
        if (szText[i] == 0 || pText[i] != TCHAR(static_cast<unsigned char>(szText[i])))
            return false;
    return szText[_nLength] == 0;
}
