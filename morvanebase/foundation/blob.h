#ifndef MORVANE_FOUNDATION_BLOB_H
#define MORVANE_FOUNDATION_BLOB_H

// CBlob: the engine's growable byte buffer, a value type.

#include <cstdint>
#include <vector>

#include "foundation/string.h"

class CBlob
{
public:
    CBlob();
    explicit CBlob( int nCapacity );
    CBlob( const CBlob& Other );
    CBlob( CBlob&& Other ) noexcept;
    CBlob& operator=( const CBlob& Other );
    CBlob& operator=( CBlob&& Other ) noexcept;
    ~CBlob();

    uint8_t* GetData() { return _Data.data(); }
    const uint8_t* GetData() const { return _Data.data(); }
    int GetSize() const { return static_cast<int>( _Data.size() ); }
    int GetCapacity() const { return static_cast<int>( _Data.capacity() ); }

    // Grows with zero bytes or cuts to the size.
    void Resize( int nSize );
    // Appends the bytes; returns nLength.
    int Append( const void* pData, int nLength );
    void AppendByte( uint8_t nValue );
    // 4 bytes, low byte first.
    void AppendInt( int32_t nValue );
    // The text's units, two bytes each low byte first, then a zero unit.
    void AppendString( const CString& Text );

    // The content as text: with b16Bit, units of two bytes low byte first;
    // otherwise bytes. Carriage returns become line feeds in 16-bit mode and
    // are dropped in 8-bit mode; the text ends at the first zero.
    CString ToText( bool b16Bit ) const;

    // The content as Base64 text (no line breaks, "=" padding).
    CString ToBase64() const;
    // Decodes the Base64 text and appends the bytes. A length that is not a
    // multiple of 4 throws std::runtime_error("Invalid source, size is not a
    // multiple of 4"); a character outside the alphabet or a misplaced "="
    // throws std::runtime_error("Invalid source, bad character"). Nothing is
    // appended when it throws.
    void AppendBase64( const CString& Text );
    // The same without throwing: false, and the blob unchanged, when the text
    // is not well-formed Base64.
    bool TryAppendBase64( const CString& Text );

    // The bytes from nBegin up to but not including nEnd; empty when nEnd
    // lies beyond the size or the range is empty or negative.
    CBlob SubRange( int nBegin, int nEnd ) const;

    bool operator==( const CBlob& Other ) const { return _Data == Other._Data; }
    bool operator!=( const CBlob& Other ) const { return _Data != Other._Data; }

private:
    // Makes room for nMore bytes: twice the size (1 when empty), or more
    // when that is not enough.
    void Grow( size_t nMore );

    std::vector<uint8_t> _Data;
};

#endif
