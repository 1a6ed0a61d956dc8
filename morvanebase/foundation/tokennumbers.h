#pragma once

// Number conversions of token texts, written out by hand so that they are
// fast and allocate nothing. They follow the standard formatted conversions:
// "%d", "%u", "%f", "%g" (three-digit exponent) for output and "%i", "%u",
// "%f" for input.

#include "foundation/string.h"

#include <cstdint>

// Decimal digits (with a minus sign for negative values); returns the length.
// The buffer needs 12 characters.
inline int FormatUnsigned(char* pBuffer, unsigned int nValue)
{
    char Digits[12];
    int n = 0;
    do {
        Digits[n++] = char('0' + nValue % 10);
        nValue /= 10;
    } while (nValue);
    for (int i = 0; i < n; ++i)
        pBuffer[i] = Digits[n - 1 - i];
    return n;
}

inline int FormatInt(char* pBuffer, int nValue)
{
    if (nValue < 0) {
        pBuffer[0] = '-';
        return 1 + FormatUnsigned(pBuffer + 1, 0u - static_cast<unsigned int>(nValue));
    }
    return FormatUnsigned(pBuffer, static_cast<unsigned int>(nValue));
}

// "%f": six digits after the decimal point. Returns the length.
int FormatFixedFloat(char* pBuffer, int nSize, float fValue);

// "%g" with six significant digits and a three-digit exponent, as texts
// format floats (0.5, 1e+006). Returns the length.
int FormatGeneralFloat(char* pBuffer, int nSize, float fValue);

inline bool IsScanSpace(TCHAR Unit)
{
    return Unit == u' ' || (Unit >= 9 && Unit <= 13);
}

// "%i" (bAutoBase: decimal, "0x" hexadecimal, leading-zero octal) or "%u"
// (decimal): leading white space, an optional sign, at least one digit. Gives
// the sign and the magnitude; false without a digit or when the magnitude
// does not fit in 32 bits. The text ends at its first zero unit.
inline bool ScanIntegerParts(const TCHAR* p, bool bAutoBase, bool& bNegative, unsigned int& nMagnitude)
{
    while (IsScanSpace(*p))
        ++p;
    bNegative = false;
    if (*p == u'+' || *p == u'-') {
        bNegative = *p == u'-';
        ++p;
    }
    unsigned int nBase = 10;
    if (bAutoBase && *p == u'0') {
        TCHAR Next = p[1];
        TCHAR After = Next ? p[2] : TCHAR(0);
        bool bHexDigit = (After >= u'0' && After <= u'9') || (After >= u'a' && After <= u'f') || (After >= u'A' && After <= u'F');
        if ((Next == u'x' || Next == u'X') && bHexDigit) {
            nBase = 16;
            p += 2;
        } else
            nBase = 8;
    }
    uint64_t nValue = 0;
    int nDigits = 0;
    for (;; ++p) {
        unsigned int nDigit;
        TCHAR Unit = *p;
        if (Unit >= u'0' && Unit <= u'9')
            nDigit = Unit - u'0';
        else if (Unit >= u'a' && Unit <= u'f')
            nDigit = Unit - u'a' + 10;
        else if (Unit >= u'A' && Unit <= u'F')
            nDigit = Unit - u'A' + 10;
        else
            break;
        if (nDigit >= nBase)
            break;
        nValue = nValue * nBase + nDigit;
        if (nValue > 0xFFFFFFFFu)
            return false;
        ++nDigits;
    }
    if (nDigits == 0)
        return false;
    nMagnitude = static_cast<unsigned int>(nValue);
    return true;
}

// ScanIntegerParts into 32 bits; a minus sign gives the two's complement.
inline bool ScanInteger(const TCHAR* p, bool bAutoBase, unsigned int& nResult)
{
    bool bNegative = false;
    unsigned int nMagnitude = 0;
    if (!ScanIntegerParts(p, bAutoBase, bNegative, nMagnitude))
        return false;
    nResult = bNegative ? 0u - nMagnitude : nMagnitude;
    return true;
}

// As FormatGeneralFloat when its text reads back as the same float, else
// with nine significant digits, which always read back exactly.
int FormatExactFloat(char* pBuffer, int nSize, float fValue);

// "%f" (exponent forms, "inf" and "nan" accepted): true when a number was read.
bool ScanFloat(const TCHAR* pText, float& fResult);
