/*
 * Implements a byte buffer on top of a vector, with appending of raw bytes, integers, 16-bit text
 * and Base64. The appending methods make room through Grow, which sets the growth policy in one
 * place. Base64 input is first narrowed to 8-bit characters and decoded into a temporary buffer,
 * and only a complete result reaches Append, so a failed decode leaves the content as it was.
 */
#include "foundation/blob.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "foundation/base64.h"

CBlob::CBlob() = default;

CBlob::CBlob( int nCapacity )
{
    // Only reserves memory; the size stays 0. A zero or negative capacity reserves nothing.
    if ( nCapacity > 0 )
        _Data.reserve( static_cast<size_t>( nCapacity ) );
}

CBlob::CBlob( const CBlob& Other ) = default;
CBlob::CBlob( CBlob&& Other ) noexcept = default;
CBlob& CBlob::operator=( const CBlob& Other ) = default;
CBlob& CBlob::operator=( CBlob&& Other ) noexcept = default;
CBlob::~CBlob() = default;

void CBlob::Grow( size_t nMore )
{
    const size_t nNeeded = _Data.size() + nMore;
    if ( nNeeded <= _Data.capacity() )
        return;
    // Doubling keeps a long run of small appends from reallocating each time. With size and
    // capacity 4, one more byte reserves 8, while ten more need 14 and reserve exactly that.
    size_t nCapacity = _Data.empty() ? 1 : _Data.size() * 2;
    if ( nCapacity < nNeeded )
        nCapacity = nNeeded;
    _Data.reserve( nCapacity );
}

void CBlob::Resize( int nSize )
{
    // A negative size counts as 0 and empties the blob.
    _Data.resize( nSize > 0 ? static_cast<size_t>( nSize ) : 0 );
}

int CBlob::Append( const void* pData, int nLength )
{
    // Nothing is appended here: null data with a positive length returns 0, and a zero or negative
    // length is returned as it came.
    if ( !pData || nLength <= 0 )
        return nLength > 0 ? 0 : nLength;
    const uint8_t* pBytes = static_cast<const uint8_t*>( pData );
    // Growing may move the vector's memory, which would leave pBytes pointing at freed storage.
    if ( !_Data.empty() && pBytes >= _Data.data() && pBytes < _Data.data() + _Data.size() )
    {
        // Appending a piece of this very buffer: copy it before growing.
        const std::vector<uint8_t> Copy( pBytes, pBytes + nLength );
        // Recurses only once, because the copy lies outside _Data and fails the overlap test.
        return Append( Copy.data(), nLength );
    }
    Grow( static_cast<size_t>( nLength ) );
    _Data.insert( _Data.end(), pBytes, pBytes + nLength );
    return nLength;
}

void CBlob::AppendByte( uint8_t nValue )
{
    Grow( 1 );
    _Data.push_back( nValue );
}

void CBlob::AppendInt( int32_t nValue )
{
    // Shifting the unsigned form is well defined for negative values too; 258 is stored as 2, 1,
    // 0, 0.
    const uint32_t nBits = static_cast<uint32_t>( nValue );
    const uint8_t Bytes[4] = { static_cast<uint8_t>( nBits ), static_cast<uint8_t>( nBits >> 8 ),
                               static_cast<uint8_t>( nBits >> 16 ), static_cast<uint8_t>( nBits >> 24 ) };
    Append( Bytes, 4 );
}

void CBlob::AppendString( const CString& Text )
{
    const int nLength = Text.GetLength();
    const TCHAR* pUnits = Text.GetTCharPtr();
    // Two bytes for each unit and two for the closing zero: "ab" takes 6 bytes.
    Grow( static_cast<size_t>( nLength ) * 2 + 2 );
    for ( int i = 0; i <= nLength; ++i )   // the terminating zero unit included
    {
        _Data.push_back( static_cast<uint8_t>( pUnits[i] & 0xFF ) );
        _Data.push_back( static_cast<uint8_t>( pUnits[i] >> 8 ) );
    }
}

CString CBlob::ToText( bool b16Bit ) const
{
    if ( b16Bit )
    {
        std::u16string Units;
        Units.reserve( _Data.size() / 2 );
        // Needs a whole pair each time, so an odd last byte is ignored.
        for ( size_t i = 0; i + 1 < _Data.size(); i += 2 )
        {
            char16_t nUnit = static_cast<char16_t>( _Data[i] | ( _Data[i + 1] << 8 ) );
            if ( nUnit == 0 )
                break;
            if ( nUnit == u'\r' )
                nUnit = u'\n';
            Units += nUnit;
        }
        return CString( Units.c_str() );
    }

    std::string Bytes;
    Bytes.reserve( _Data.size() );
    for ( uint8_t nByte : _Data )
    {
        if ( nByte == 0 )
            break;
        if ( nByte != '\r' )
            Bytes += static_cast<char>( nByte );
    }
    return CString( Bytes.c_str(), static_cast<int>( Bytes.size() ) );
}

CString CBlob::ToBase64() const
{
    // Sized exactly, as Base64Encode writes no terminator; the length it returns is passed on to
    // CString.
    std::string Text( static_cast<size_t>( Base64EncodedLength( GetSize() ) ), '\0' );
    const int nLength = Base64Encode( Text.data(), _Data.data(), GetSize() );
    return CString( Text.data(), nLength );
}

namespace
{

// The text's 8-bit copy; false when a unit does not fit in 8 bits (such a
// unit can never be Base64).
bool ToBase64Characters( const CString& Text, std::string& Out )
{
    const int nLength = Text.GetLength();
    const TCHAR* pUnits = Text.GetTCharPtr();
    Out.resize( static_cast<size_t>( nLength ) );
    bool bNarrow = true;
    for ( int i = 0; i < nLength; ++i )
    {
        // The loop carries on after a wide unit so that Out gets its full length, which
        // AppendBase64 tests before it looks at bNarrow.
        if ( pUnits[i] > 0xFF )
            bNarrow = false;
        Out[static_cast<size_t>( i )] = static_cast<char>( pUnits[i] & 0xFF );
    }
    return bNarrow;
}

} // namespace

void CBlob::AppendBase64( const CString& Text )
{
    std::string Characters;
    const bool bNarrow = ToBase64Characters( Text, Characters );
    const int nChars = static_cast<int>( Characters.size() );
    // Length comes before characters, the same order as in Base64TryDecode, so a text with both
    // faults is reported for its length.
    if ( nChars % 4 != 0 )
        throw std::runtime_error( "Invalid source, size is not a multiple of 4" );
    if ( !bNarrow )
        throw std::runtime_error( "Invalid source, bad character" );
    if ( nChars == 0 )
        return;
    // Capacity ignores padding, so nDecoded can be one or two less; only that many bytes are
    // appended.
    std::vector<uint8_t> Bytes( static_cast<size_t>( Base64DecodedCapacity( nChars ) ) );
    const int nDecoded = Base64Decode( Bytes.data(), Characters.data(), nChars );
    Append( Bytes.data(), nDecoded );
}

bool CBlob::TryAppendBase64( const CString& Text )
{
    std::string Characters;
    if ( !ToBase64Characters( Text, Characters ) )
        return false;
    const int nChars = static_cast<int>( Characters.size() );
    if ( nChars == 0 )
        return true;
    std::vector<uint8_t> Bytes( static_cast<size_t>( Base64DecodedCapacity( nChars ) ) );
    int nDecoded = 0;
    // Also catches a length that is not a multiple of 4, so no separate test is needed here.
    if ( Base64TryDecode( Bytes.data(), Characters.data(), nChars, nDecoded ) != BASE64_OK )
        return false;
    Append( Bytes.data(), nDecoded );
    return true;
}

CBlob CBlob::SubRange( int nBegin, int nEnd ) const
{
    CBlob Result;
    // These tests keep the pointer arithmetic below inside the buffer. For 2 and 5, bytes 2, 3 and
    // 4 are copied.
    if ( nBegin < 0 || nEnd > GetSize() || nEnd <= nBegin )
        return Result;
    Result.Append( _Data.data() + nBegin, nEnd - nBegin );
    return Result;
}
