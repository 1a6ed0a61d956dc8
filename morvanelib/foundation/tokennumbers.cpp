/*
 * Converts floats to characters and back without regard to the locale. The formatters write to the
 * caller's buffer, add no closing zero and return the length, so the caller must use that length.
 * FormatExactFloat starts from FormatGeneralFloat's short form and goes to more digits only when
 * that form does not read back as the same value.
 */
#include "foundation/tokennumbers.h"

#include <charconv>
#include <cmath>
#include <cstring>

int FormatFixedFloat(char* pBuffer, int nSize, float fValue)
{
    // Six decimals in every case: 1.5 becomes "1.500000". A buffer that is too small gives 0.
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
    // Text without an exponent, "inf" and "nan" included, is copied as it is and cut to the
    // buffer's size.
    if (nExponent < 0 || nExponent + 2 > nRaw) {
        if (nRaw > nSize)
            nRaw = nSize;
        std::memcpy(pBuffer, Raw, nRaw);
        return nRaw;
    }
    // For "1.5e-05" the exponent mark is at 3, the digits start at 5 and number 2, so one zero is
    // put in: "1.5e-005".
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

bool ScanFloat(const TCHAR* p, float& fResult)
{
    while (IsScanSpace(*p))
        ++p;
    // A narrow copy of the number's characters; nothing longer than the
    // buffer can be part of a float that "%f" would read differently.
    char Buffer[128];
    int n = 0;
    bool bNegative = false;
    // The sign is taken off by hand because std::from_chars does not accept a leading plus.
    if (*p == u'+' || *p == u'-') {
        bNegative = *p == u'-';
        ++p;
    }
    while (n < int(sizeof(Buffer)) && *p && *p < 0x80 && !IsScanSpace(*p))
        Buffer[n++] = char(*p++);
    // A second sign is refused here; otherwise from_chars would take the minus in "+-5".
    if (n > 0 && (Buffer[0] == '+' || Buffer[0] == '-'))
        return false;
    float fValue = 0;
    // Reading stops at the first character that does not fit, so "1.5abc" gives 1.5. On failure, a
    // value out of range included, fResult keeps its old value.
    auto Result = std::from_chars(Buffer, Buffer + n, fValue, std::chars_format::general);
    if (Result.ec != std::errc() || Result.ptr == Buffer)
        return false;
    fResult = bNegative ? -fValue : fValue;
    return true;
}

int FormatExactFloat(char* pBuffer, int nSize, float fValue)
{
    int nLength = FormatGeneralFloat(pBuffer, nSize, fValue);
    // NaN never equals itself, so the comparison below could not succeed.
    if (fValue != fValue)
        return nLength; // NaN
    char Copy[64];
    if (nLength > 0 && nLength < int(sizeof(Copy))) {
        std::memcpy(Copy, pBuffer, nLength);
        Copy[nLength] = 0;
        float fBack = 0;
        auto Result = std::from_chars(Copy, Copy + nLength, fBack, std::chars_format::general);
        // The signs are compared as well because -0 and 0 count as equal.
        if (Result.ec == std::errc() && fBack == fValue && std::signbit(fBack) == std::signbit(fValue))
            return nLength;
    }
    char Raw[64];
    // Nine significant digits identify any float. 16777216 is "1.67772e+007" in the short form,
    // which reads back as 16777200, so it is written as "16777216" here.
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
