#include "foundation/tokennumbers.h"

#include <charconv>
#include <cmath>
#include <cstring>

int FormatFixedFloat(char* pBuffer, int nSize, float fValue)
{
    auto Result = std::to_chars(pBuffer, pBuffer + nSize, fValue, std::chars_format::fixed, 6);
    if (Result.ec != std::errc())
        return 0;
    return int(Result.ptr - pBuffer);
}

int FormatGeneralFloat(char* pBuffer, int nSize, float fValue)
{
    char Raw[64];
    auto Result = std::to_chars(Raw, Raw + sizeof(Raw), fValue, std::chars_format::general, 6);
    if (Result.ec != std::errc())
        return 0;
    int nRaw = int(Result.ptr - Raw);
    // Widen the exponent to three digits: 1e+06 becomes 1e+006.
    int nExponent = -1;
    for (int i = 0; i < nRaw; ++i)
        if (Raw[i] == 'e') {
            nExponent = i;
            break;
        }
    int nOut = 0;
    if (nExponent < 0 || nExponent + 2 > nRaw) {
        if (nRaw > nSize)
            nRaw = nSize;
        std::memcpy(pBuffer, Raw, nRaw);
        return nRaw;
    }
    int nDigitsStart = nExponent + 2; // after "e" and the sign
    int nDigits = nRaw - nDigitsStart;
    int nPad = nDigits < 3 ? 3 - nDigits : 0;
    if (nRaw + nPad > nSize)
        return 0;
    std::memcpy(pBuffer, Raw, nDigitsStart);
    nOut = nDigitsStart;
    for (int i = 0; i < nPad; ++i)
        pBuffer[nOut++] = '0';
    std::memcpy(pBuffer + nOut, Raw + nDigitsStart, nDigits);
    nOut += nDigits;
    return nOut;
}

namespace
{
// Plain decimals ("12", "0.250000") whose digits, without trailing zeros,
// form an integer of at most 24 bits over a power of ten up to 10^10: both
// are exact floats, so one division gives the correctly rounded result, as
// the general conversion would. Anything else is left to it.
bool ScanPlainDecimal(const TCHAR* p, bool bNegative, float& fResult)
{
    static constexpr float POWERS_OF_TEN[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    uint64_t nMantissa = 0;
    int nDigits = 0;
    int nFraction = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p, ++nDigits)
        nMantissa = nMantissa * 10 + uint64_t(*p - u'0');
    if (*p == u'.')
        for (++p; *p >= u'0' && *p <= u'9'; ++p, ++nDigits, ++nFraction)
            nMantissa = nMantissa * 10 + uint64_t(*p - u'0');
    if (*p != 0 || nDigits == 0 || nDigits > 18)
        return false;
    while (nFraction > 0 && nMantissa % 10 == 0) {
        nMantissa /= 10;
        --nFraction;
    }
    if (nMantissa > (uint64_t(1) << 24) || nFraction > 10)
        return false;
    float fValue = float(nMantissa) / POWERS_OF_TEN[nFraction];
    fResult = bNegative ? -fValue : fValue;
    return true;
}
} // namespace

bool ScanFloat(const TCHAR* p, float& fResult)
{
    while (IsScanSpace(*p))
        ++p;
    if (ScanPlainDecimal(*p == u'-' || *p == u'+' ? p + 1 : p, *p == u'-', fResult))
        return true;
    // A narrow copy of the number's characters; nothing longer than the
    // buffer can be part of a float that "%f" would read differently.
    char Buffer[128];
    int n = 0;
    bool bNegative = false;
    if (*p == u'+' || *p == u'-') {
        bNegative = *p == u'-';
        ++p;
    }
    while (n < int(sizeof(Buffer)) && *p && *p < 0x80 && !IsScanSpace(*p))
        Buffer[n++] = char(*p++);
    if (n > 0 && (Buffer[0] == '+' || Buffer[0] == '-'))
        return false;
    float fValue = 0;
    auto Result = std::from_chars(Buffer, Buffer + n, fValue, std::chars_format::general);
    if (Result.ec != std::errc() || Result.ptr == Buffer)
        return false;
    fResult = bNegative ? -fValue : fValue;
    return true;
}

int FormatExactFloat(char* pBuffer, int nSize, float fValue)
{
    int nLength = FormatGeneralFloat(pBuffer, nSize, fValue);
    if (fValue != fValue)
        return nLength; // NaN
    char Copy[64];
    if (nLength > 0 && nLength < int(sizeof(Copy))) {
        std::memcpy(Copy, pBuffer, nLength);
        Copy[nLength] = 0;
        float fBack = 0;
        auto Result = std::from_chars(Copy, Copy + nLength, fBack, std::chars_format::general);
        if (Result.ec == std::errc() && fBack == fValue && std::signbit(fBack) == std::signbit(fValue))
            return nLength;
    }
    char Raw[64];
    auto Result = std::to_chars(Raw, Raw + sizeof(Raw), fValue, std::chars_format::general, 9);
    if (Result.ec != std::errc())
        return nLength;
    int nRaw = int(Result.ptr - Raw);
    // Widen the exponent to three digits as above.
    int nOut = 0;
    for (int i = 0; i < nRaw && nOut < nSize; ++i) {
        pBuffer[nOut++] = Raw[i];
        if (Raw[i] == 'e' && i + 1 < nRaw && nOut < nSize) {
            pBuffer[nOut++] = Raw[++i]; // the sign
            int nDigits = nRaw - (i + 1);
            for (int nPad = nDigits; nPad < 3 && nOut < nSize; ++nPad)
                pBuffer[nOut++] = '0';
        }
    }
    return nOut;
}
