/*
 * Gives a block of memory the reading and writing interface of a file. The constructor settles
 * whether a unit is one byte or two. Reads then share one byte position, while writes append at
 * the blob's end and leave that position alone. With a null blob, reads fail or deliver
 * END_OF_DATA and writes do nothing.
 */
#include "foundation/memoryfile.h"

#include <cstring>

#include "foundation/exception.h"

CMemoryFile::CMemoryFile( CBlob* pBlob, bool bWrite, int nMode )
    : _pBlob( pBlob )
    , _nPosition( 0 )
{
    MORVANE_ASSERT( pBlob );
    SetMode( nMode, bWrite );
    if ( nMode == FILE_MODE_UTF16 && !_pBlob )
        throw CFileException( __LINE__, __FILE__, "Could not open file Memfile" );
    if ( !_pBlob )
        return;

    if ( bWrite )
    {
        if ( nMode == FILE_MODE_UTF16 )
        {
            // The byte-order mark of little-endian units, as a disc file
            // writes it, so that every reader finds the units' order.
            _pBlob->AppendByte( 0xFF );
            _pBlob->AppendByte( 0xFE );
            _b16BitUnits = true;
        }
        return;
    }

    const int nSize = _pBlob->GetSize();
    // No mark equals -1, so a blob of under two bytes counts as unmarked. The bytes FF FE give
    // 0xFF | 0xFE << 8 = 0xFEFF.
    int nMark = -1;
    if ( nSize >= 2 )
        nMark = _pBlob->GetData()[0] | ( _pBlob->GetData()[1] << 8 );
    const bool bHasMark = nMark == 0xFEFF || nMark == 0xFFFE;
    if ( nMode == FILE_MODE_TEXT && bHasMark )
    {
        _b16BitUnits = true;
        _nPosition = 2;
    }
    else if ( nMode == FILE_MODE_UTF16 )
    {
        // Without a mark the first two bytes are already text, so the position must stay at 0.
        _b16BitUnits = true;
        _nPosition = bHasMark ? 2 : 0;
    }
}

CMemoryFile::~CMemoryFile() = default;

TCHAR CMemoryFile::ReadChar()
{
    return NextChar();
}

TCHAR CMemoryFile::ReadRawUnit()
{
    const int nSize = _pBlob ? _pBlob->GetSize() : 0;
    const int nStep = _b16BitUnits ? 2 : 1;
    TCHAR nUnit = END_OF_DATA;
    // A unit must fit whole. With three bytes and 16-bit units the first read takes bytes 0 and 1;
    // the second finds 2 + 2 > 3, returns END_OF_DATA and moves the position to 4. There it stays,
    // so repeated reads at the end cannot overflow it.
    if ( _nPosition >= 0 && _nPosition + nStep <= nSize )
    {
        const uint8_t* pData = _pBlob->GetData() + _nPosition;
        nUnit = _b16BitUnits ? static_cast<TCHAR>( pData[0] | ( pData[1] << 8 ) ) : static_cast<TCHAR>( pData[0] );
    }
    // The position moves on even at the end, so that IsValid turns false.
    if ( _nPosition <= nSize )
        _nPosition += nStep;
    return nUnit;
}

bool CMemoryFile::ReadBlob( CBlob& Blob )
{
    MORVANE_ASSERT( !_bWriteMode );
    if ( !_pBlob )
        return false;
    // The caller may pass the very blob this file reads, which needs no copy.
    if ( &Blob != _pBlob )
        Blob = *_pBlob;
    _nPosition += Blob.GetSize();
    return true;
}

bool CMemoryFile::ReadData( void* pBuffer, int nLength )
{
    if ( !_pBlob || nLength < 0 )
        return false;
    // All or nothing: a read that does not fit leaves buffer and position untouched. The sum is
    // taken in 64 bits, since a large nLength could overflow an int.
    if ( _nPosition < 0 || static_cast<int64_t>( _nPosition ) + nLength > _pBlob->GetSize() )
        return false;
    if ( nLength > 0 )
        std::memcpy( pBuffer, _pBlob->GetData() + _nPosition, static_cast<size_t>( nLength ) );
    _nPosition += nLength;
    return true;
}

void CMemoryFile::WriteString( const CString& Text )
{
    MORVANE_ASSERT( _bWriteMode );
    if ( !_pBlob )
        return;
    const int nLength = Text.GetLength();
    const TCHAR* pUnits = Text.GetTCharPtr();
    // Converted in pieces and appended a piece at a time.
    uint8_t Bytes[1024];
    const int nStep = _b16BitUnits ? 2 : 1;
    // 1024 bytes hold 512 two-byte units, so 1300 units go out as 512, 512 and 276.
    const int nUnitsPerPiece = static_cast<int>( sizeof( Bytes ) ) / nStep;
    for ( int nStart = 0; nStart < nLength; nStart += nUnitsPerPiece )
    {
        const int nCount = nLength - nStart < nUnitsPerPiece ? nLength - nStart : nUnitsPerPiece;
        for ( int i = 0; i < nCount; ++i )
        {
            const TCHAR Unit = pUnits[nStart + i];
            // With one-byte units only this low byte is kept: 0x20AC is written as AC.
            Bytes[i * nStep] = static_cast<uint8_t>( Unit & 0xFF );
            if ( _b16BitUnits )
                Bytes[i * nStep + 1] = static_cast<uint8_t>( Unit >> 8 );
        }
        _pBlob->Append( Bytes, nCount * nStep );
    }
}

void CMemoryFile::WriteLong( int32_t nValue )
{
    if ( _pBlob )
        _pBlob->AppendInt( nValue );
}

void CMemoryFile::WriteByte( uint8_t nValue )
{
    if ( _pBlob )
        _pBlob->AppendByte( nValue );
}

void CMemoryFile::WriteData( const void* pData, int nLength )
{
    if ( _pBlob && pData && nLength > 0 )
        _pBlob->Append( pData, nLength );
}

bool CMemoryFile::IsValid() const
{
    // A position equal to the size is still valid; only a read that failed at the end moves past
    // it.
    return _pBlob && _nPosition <= _pBlob->GetSize();
}

bool CMemoryFile::Rewind()
{
    _nPosition = 0;
    return true;
}

int CMemoryFile::GetSize() const
{
    return _pBlob ? _pBlob->GetSize() : 0;
}
