/*
 * Holds text as a sequence of TCHAR units and converts it from and to bytes, numbers and streams.
 * Positions are int, with -1 for "not found", and an end position is exclusive. Bytes are widened
 * one to one on the way in and cut to their low eight bits by GetCharPtr on the way out; UTF-8
 * appears only on streams marked with MarkUtf8Stream. The split methods are built from the
 * searches and SubString, and the number parsers return 0 when no number can be read.
 */
#include "foundation/string.h"

#include "foundation/exception.h"
#include "foundation/utf8.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

namespace
{
    // The searches cast the library's result straight to int and rely on npos turning into -1.
    static_assert( static_cast<int>( _tstring::npos ) == -1, "no-position must read as -1" );

    // Carriage return is not in this set, although IsNumberSpace accepts it.
    bool IsTrimUnit( TCHAR Unit )
    {
        return Unit == u'\n' || Unit == u'\t' || Unit == u' ';
    }

    bool IsNumberSpace( TCHAR Unit )
    {
        return Unit == u' ' || Unit == u'\t' || Unit == u'\n' || Unit == u'\r' || Unit == u'\v' || Unit == u'\f';
    }

    void WidenBytesInto( _tstring& Result, const char* pText, std::size_t nLength )
    {
        Result.resize( nLength );
        TCHAR* pOut = Result.data();
        // The step through unsigned char keeps bytes from 0x80 up positive: 0xE9 becomes unit
        // 0x00E9, where a signed char would be extended to 0xFFE9.
        for ( std::size_t i = 0; i < nLength; ++i )
            pOut[i] = static_cast<TCHAR>( static_cast<unsigned char>( pText[i] ) );
    }

    _tstring WidenBytes( const char* pText, std::size_t nLength )
    {
        _tstring Result;
        WidenBytesInto( Result, pText, nLength );
        return Result;
    }

    // "%g" with six significant digits, the exponent written with its sign
    // and at least three digits.
    _tstring FormatFloat( double fValue )
    {
        char Buffer[64];
        std::snprintf( Buffer, sizeof( Buffer ), "%g", fValue );
        std::string Text( Buffer );
        const std::size_t nE = Text.find( 'e' );
        // For 1234567, "%g" gives "1.23457e+06"; the text is cut after the sign and "06" is padded
        // to "006", giving "1.23457e+006". Text without an 'e', such as "0.5" or "inf", passes
        // unchanged.
        if ( nE != std::string::npos && nE + 2 <= Text.size() )
        {
            const std::string Mantissa = Text.substr( 0, nE + 2 );   // up to and including the sign
            std::string Digits = Text.substr( nE + 2 );
            while ( Digits.size() < 3 )
                Digits.insert( Digits.begin(), '0' );
            Text = Mantissa + Digits;
        }
        return WidenBytes( Text.data(), Text.size() );
    }

    // The leading part of a text that may form a decimal floating-point
    // number, as 8-bit characters (other units end it).
    std::string NumberPrefix( const _tstring& Text )
    {
        // "12.5abc" gives "12.5" and "0x1F" gives "0", so the hexadecimal, "inf" and "nan" forms
        // that strtod would accept never reach it. Leading white space may stay, as strtod skips
        // it.
        std::string Result;
        for ( TCHAR Unit : Text )
        {
            const bool bNumberUnit = ( Unit >= u'0' && Unit <= u'9' ) || Unit == u'+' || Unit == u'-' ||
                                     Unit == u'.' || Unit == u'e' || Unit == u'E' || IsNumberSpace( Unit );
            if ( !bNumberUnit )
                break;
            Result.push_back( static_cast<char>( Unit ) );
        }
        return Result;
    }
}

CString::CString() = default;

CString::CString( const char* pText )
{
    if ( pText )
        WidenBytesInto( _str, pText, std::strlen( pText ) );
}

CString::CString( const char* pText, int nLength )
{
    if ( pText && nLength > 0 )
        WidenBytesInto( _str, pText, static_cast<std::size_t>( nLength ) );
}

CString::CString( const TCHAR* pText )
{
    if ( pText )
        _str = pText;
}

CString::CString( const TCHAR* pText, int nLength )
{
    if ( pText && nLength > 0 )
        _str.assign( pText, static_cast<std::size_t>( nLength ) );
}

CString& CString::Assign( const TCHAR* pText, int nLength )
{
    if ( pText && nLength > 0 )
        _str.assign( pText, static_cast<std::size_t>( nLength ) );
    else
        _str.clear();
    return *this;
}

CString::CString( const wchar_t* pText )
{
    if ( pText )
        for ( ; *pText; ++pText )
            _str.push_back( static_cast<TCHAR>( *pText ) );
}

// A number becomes its decimal digits, while the character constructors further down make a single
// unit: 65 gives "65", but 'A' gives "A".
CString::CString( int nValue )
{
    const std::string Text = std::to_string( nValue );
    _str = WidenBytes( Text.data(), Text.size() );
}

CString::CString( unsigned int nValue )
{
    const std::string Text = std::to_string( nValue );
    _str = WidenBytes( Text.data(), Text.size() );
}

CString::CString( float fValue ) : _str( FormatFloat( fValue ) ) {}

CString::CString( double fValue ) : _str( FormatFloat( fValue ) ) {}

CString::CString( TCHAR Unit ) : _str( 1, Unit ) {}

CString::CString( wchar_t Unit ) : _str( 1, static_cast<TCHAR>( Unit ) ) {}

CString::CString( char Unit ) : _str( 1, static_cast<TCHAR>( static_cast<unsigned char>( Unit ) ) ) {}

// Copies the text only. The copy builds its own narrow buffer when GetCharPtr is first called on
// it.
CString::CString( const CString& Other ) : _str( Other._str ) {}


CString& CString::operator=( const CString& Other )
{
    if ( this != &Other )
        _str = Other._str;
    return *this;
}




// Refills a buffer owned by this object on each call, so the pointer holds only until the next
// call or the end of the object, and later changes to the text do not show in it. Units above 0xFF
// lose their high bits: 0x0141 comes out as 0x41, 'A'.
const char* CString::GetCharPtr() const
{
    if ( !_pNarrow )
        _pNarrow = std::make_unique<std::string>();
    std::string& Narrow = *_pNarrow;
    Narrow.resize( _str.size() );
    for ( std::size_t i = 0; i < _str.size(); ++i )
        Narrow[i] = static_cast<char>( _str[i] & 0xFF );
    return Narrow.c_str();
}



TCHAR& CString::operator[]( int index )
{
    if ( index < 0 || index >= GetLength() )
    {
        MORVANE_ASSERT( index >= 0 && index < GetLength() );
        // Out of range: hand out a scratch unit rather than memory outside
        // the text.
        thread_local TCHAR s_Scratch;
        // Cleared on each use, so a value written through an earlier bad index is not read back.
        s_Scratch = 0;
        return s_Scratch;
    }
    return _str[static_cast<std::size_t>( index )];
}

TCHAR CString::operator[]( int index ) const
{
    return GetAt( index );
}

TCHAR CString::GetAt( int index ) const
{
    if ( index < 0 || index >= GetLength() )
    {
        MORVANE_ASSERT( index >= 0 && index < GetLength() );
        return 0;
    }
    return _str[static_cast<std::size_t>( index )];
}

// Wraps modulo 2^32. For "AB": ( 0 + 65 ) * 61 = 3965, then ( 3965 + 66 ) * 61 = 245891. The empty
// text hashes to 0.
unsigned int CString::GetHash() const
{
    std::uint32_t h = 0;
    for ( TCHAR Unit : _str )
        h = ( h + Unit ) * 61u;
    return h;
}


bool CString::operator!=( const CString& Other ) const
{
    return _str != Other._str;
}

// Orders by unit value, not by language rules, so "B" comes before "a".
bool CString::operator<( const CString& Other ) const
{
    return _str < Other._str;
}

CString CString::operator+( const CString& Other ) const
{
    CString Result( *this );
    Result._str += Other._str;
    return Result;
}

CString& CString::operator+=( const CString& Other )
{
    _str += Other._str;
    return *this;
}

int CString::Find( TCHAR Unit, int nStartPos ) const
{
    MORVANE_ASSERT( nStartPos >= 0 );
    if ( nStartPos < 0 || nStartPos >= GetLength() )
        return -1;
    return static_cast<int>( _str.find( Unit, static_cast<std::size_t>( nStartPos ) ) );
}

int CString::FindString( const CString& Text, int nStartPos ) const
{
    MORVANE_ASSERT( nStartPos >= 0 );
    // Unlike in Find, a start equal to the length is allowed, because an empty text can be found
    // there. The text sought is passed as a pointer and so ends at its first zero unit.
    if ( nStartPos < 0 || nStartPos > GetLength() )
        return -1;
    return static_cast<int>( _str.find( Text.GetTCharPtr(), static_cast<std::size_t>( nStartPos ) ) );
}

// Looks only at positions before nEndPos; a negative value searches the whole text. In "a,b,c" a
// comma is found at 3 with -1, and at 1 with 3.
int CString::ReverseFind( TCHAR Unit, int nEndPos ) const
{
    if ( nEndPos < 0 )
        return static_cast<int>( _str.rfind( Unit ) );
    // Without this case nEndPos - 1 would turn into npos, and the whole text would be searched.
    if ( nEndPos == 0 )
        return -1;
    if ( nEndPos > GetLength() )
        nEndPos = GetLength();
    return static_cast<int>( _str.rfind( Unit, static_cast<std::size_t>( nEndPos - 1 ) ) );
}

// Finds the separator where the counter d is zero. In "a(b,c),d" the parenthesis raises d to 1,
// the comma at 3 is passed over, the closing one brings d back to 0 and the comma at 6 is
// returned. A closing unit met at zero makes d -1, where it stays, so the result is -1.
int CString::FindOutside( TCHAR Separator, int nStartPos, const CString& Opening, const CString& Closing ) const
{
    if ( nStartPos < 0 )
        nStartPos = 0;
    int d = 0;
    for ( int nPos = nStartPos; nPos < GetLength(); ++nPos )
    {
        const TCHAR Unit = _str[static_cast<std::size_t>( nPos )];
        if ( d == 0 && Unit == Separator )
            return nPos;
        const bool bOpening = Opening._str.find( Unit ) != _tstring::npos;
        const bool bClosing = Closing._str.find( Unit ) != _tstring::npos;
        // The parity decides which set is asked first, so a unit in both sets, such as a quote,
        // opens at an even count and closes at an odd one: in "\"a,b\",c" only the second comma
        // counts.
        if ( d % 2 == 0 )
        {
            if ( bOpening )
                ++d;
            else if ( bClosing )
                --d;
        }
        else if ( d > 0 )
        {
            if ( bClosing )
                --d;
            else if ( bOpening )
                ++d;
        }
        // Negative and odd: the counter no longer changes.
    }
    return -1;
}

// From "abcdef", 2 and 4 give "cd"; an end of 99 is cut to the length and gives "cdef".
CString CString::SubString( int nStartPos, int nEndPos ) const
{
    MORVANE_ASSERT( nStartPos >= 0 );
    if ( nStartPos < 0 )
        nStartPos = 0;
    if ( nEndPos > GetLength() )
        nEndPos = GetLength();
    MORVANE_ASSERT( nEndPos >= nStartPos );
    // A start beyond the end, or an end before the start, gives the empty
    // text instead of failing.
    if ( nStartPos >= GetLength() || nEndPos <= nStartPos )
        return CString();
    CString Result;
    Result._str = _str.substr( static_cast<std::size_t>( nStartPos ), static_cast<std::size_t>( nEndPos - nStartPos ) );
    return Result;
}

CString CString::Trim() const
{
    std::size_t nFirst = 0;
    while ( nFirst < _str.size() && IsTrimUnit( _str[nFirst] ) )
        ++nFirst;
    // Text made up of trim units alone is returned unchanged. Past this test a unit to keep
    // exists, which stops the backward loop before nLast can wrap below zero.
    if ( nFirst == _str.size() )
        return *this;
    std::size_t nLast = _str.size() - 1;
    while ( IsTrimUnit( _str[nLast] ) )
        --nLast;
    CString Result;
    Result._str = _str.substr( nFirst, nLast - nFirst + 1 );
    return Result;
}

// Yields one piece more than there are separators, keeping empty ones: "a,,b," gives "a", "", "b"
// and "". Empty text gives one empty piece.
std::vector<CString> CString::Split( TCHAR Separator ) const
{
    std::vector<CString> Pieces;
    int nStart = 0;
    for ( ;; )
    {
        const int nPos = Find( Separator, nStart );
        if ( nPos < 0 )
        {
            Pieces.push_back( SubString( nStart, GetLength() ) );
            return Pieces;
        }
        Pieces.push_back( SubString( nStart, nPos ) );
        nStart = nPos + 1;
    }
}

// Each search starts counting from zero again right after a separator. Once no further separator
// is found outside the brackets, all the remaining text becomes the last piece.
std::vector<CString> CString::SplitOutside( TCHAR Separator, const CString& Opening, const CString& Closing ) const
{
    std::vector<CString> Pieces;
    int nStart = 0;
    for ( ;; )
    {
        const int nPos = FindOutside( Separator, nStart, Opening, Closing );
        if ( nPos < 0 )
        {
            Pieces.push_back( SubString( nStart, GetLength() ) );
            return Pieces;
        }
        Pieces.push_back( SubString( nStart, nPos ) );
        nStart = nPos + 1;
    }
}

void CString::Replace( TCHAR From, TCHAR To )
{
    for ( TCHAR& Unit : _str )
        if ( Unit == From )
            Unit = To;
}

// Skips white space, takes one optional sign and stops at the first non-digit, so " -12abc" gives
// -12. Zero also stands for "no digits" and "out of range".
int CString::ToInt() const
{
    std::size_t i = 0;
    while ( i < _str.size() && IsNumberSpace( _str[i] ) )
        ++i;
    bool bNegative = false;
    if ( i < _str.size() && ( _str[i] == u'+' || _str[i] == u'-' ) )
    {
        bNegative = _str[i] == u'-';
        ++i;
    }
    std::int64_t nValue = 0;
    bool bDigits = false;
    for ( ; i < _str.size() && _str[i] >= u'0' && _str[i] <= u'9'; ++i )
    {
        bDigits = true;
        nValue = nValue * 10 + ( _str[i] - u'0' );
        // Tested after every digit, so the 64-bit value cannot overflow however long the text is.
        // The limit is one above the largest int to let "-2147483648" through; the same digits
        // without the minus are turned down below.
        if ( nValue > 2147483648LL )
            return 0;   // does not fit in 32 bits
    }
    if ( !bDigits )
        return 0;
    if ( bNegative )
        nValue = -nValue;
    if ( nValue > 2147483647LL )
        return 0;
    return static_cast<int>( nValue );
}

float CString::ToFloat() const
{
    const std::string Text = NumberPrefix( _str );
    return std::strtof( Text.c_str(), nullptr );
}

double CString::ToDouble() const
{
    const std::string Text = NumberPrefix( _str );
    return std::strtod( Text.c_str(), nullptr );
}

CString operator+( const char* pLeft, const CString& Right )
{
    return CString( pLeft ) + Right;
}

namespace
{
    int Utf8StreamIndex()
    {
        // The slot number is drawn once and shared by all streams. A stream's value in it starts
        // at 0, which means unmarked.
        static const int s_nIndex = std::ios_base::xalloc();
        return s_nIndex;
    }
}

void MarkUtf8Stream( std::ostream& Stream )
{
    Stream.iword( Utf8StreamIndex() ) = 1;
}

std::ostream& operator<<( std::ostream& Stream, const CString& Text )
{
    if ( Stream.iword( Utf8StreamIndex() ) != 0 )
        return Stream << ToUtf8( Text );
    return Stream << Text.GetCharPtr();
}

std::wostream& operator<<( std::wostream& Stream, const CString& Text )
{
    // Ends at the first zero unit, even if the text goes on after it.
    for ( const TCHAR* p = Text.GetTCharPtr(); *p; ++p )
        Stream.put( static_cast<wchar_t>( *p ) );
    return Stream;
}

const CString& GetEmptyString()
{
    // Built on first use, so code that runs during static initialisation can already call this.
    static const CString s_Empty;
    return s_Empty;
}
