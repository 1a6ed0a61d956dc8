/*
 * Reads and writes a disc file through a buffered C stream. The constructor resolves the name,
 * opens the stream and settles, from the mode and any byte-order mark, whether a character takes
 * one or two bytes; ReadRawUnit and WriteString depend on those flags later. Character reads pass
 * through the push-back and line counting of CFile, which calls back into ReadRawUnit, while
 * ReadData and ReadBlob take bytes straight from the stream. The text, integer, byte and data
 * writers share WriteBytes and turn its false into a CFileException.
 */
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/filepath.h"

CDiscFile::CDiscFile( const CString& FileName, int nMode, bool bWrite, const CString& OpenModeSuffix )
    : _File( nullptr )
{
    // Records the mode that WriteBytes consults later to decide whether line feeds are expanded.
    SetMode( nMode, bWrite );

    const std::string Path = ResolvePath( FileName );
    std::string OpenMode = bWrite ? "wb" : "rb";
    // The suffix is added to "wb" or "rb", so "+" gives "rb+"; in UTF-16 mode it is ignored.
    if ( nMode != FILE_MODE_UTF16 )
        OpenMode += OpenModeSuffix.GetCharPtr();

    // Opening for writing creates the file but not its folders, so they have to exist first.
    // Pieces that ResolvePath could not find are created as spelled.
    if ( bWrite )
        CreateFoldersOfPath( Path );
    _File = OpenSystemFile( Path, OpenMode.c_str() );
    if ( !_File )
        throw CFileException( __LINE__, __FILE__, "Could not open file: " + FileName );

    if ( nMode == FILE_MODE_UTF16 )
    {
        if ( bWrite )
        {
            static const uint8_t BYTE_ORDER_MARK[2] = { 0xFF, 0xFE };
            // The mark is U+FEFF stored low byte first, the same order in which WriteString stores
            // its units.
            if ( std::fwrite( BYTE_ORDER_MARK, 1, 2, _File ) != 2 )
            {
                // The destructor does not run when a constructor throws, so the stream must be
                // closed here.
                std::fclose( _File );
                _File = nullptr;
                throw CFileException( __LINE__, __FILE__, "Could not open file: " + FileName );
            }
            _b16BitUnits = true;
        }
        else
        {
            uint8_t Mark[2] = { 0, 0 };
            const size_t nRead = std::fread( Mark, 1, 2, _File );
            // A recognised mark stays consumed, which leaves the stream at the first character.
            if ( nRead == 2 && Mark[0] == 0xFF && Mark[1] == 0xFE )
            {
                _b16BitUnits = true;
            }
            else if ( nRead == 2 && Mark[0] == 0xFE && Mark[1] == 0xFF )
            {
                _b16BitUnits = true;
                _bByteSwap = true;
            }
            else
            {
                // Without a mark the bytes read are content: go back and read the file as 8-bit
                // units, although IsUTF16 still answers true.
                std::fseek( _File, 0, SEEK_SET );
            }
        }
    }
}

CDiscFile::~CDiscFile()
{
    if ( _File )
        std::fclose( _File );
}

TCHAR CDiscFile::ReadChar()
{
    return NextChar();
}

// Delivers one unit to NextChar. With two-byte units the bytes 41 00 give 0x0041; in a
// byte-swapped file 00 41 is first put together as 0x4100 and then turned into 0x0041. A single
// byte left at the end counts as end of data.
TCHAR CDiscFile::ReadRawUnit()
{
    if ( !_File )
        return END_OF_DATA;
    TCHAR nUnit = END_OF_DATA;
    if ( _b16BitUnits )
    {
        uint8_t Bytes[2];
        if ( std::fread( Bytes, 1, 2, _File ) == 2 )
        {
            nUnit = static_cast<TCHAR>( Bytes[0] | ( Bytes[1] << 8 ) );
            if ( _bByteSwap )
                nUnit = static_cast<TCHAR>( ( nUnit >> 8 ) | ( ( nUnit & 0xFF ) << 8 ) );
            return nUnit;
        }
    }
    else
    {
        const int nByte = std::fgetc( _File );
        // The byte arrives as 0 to 255, so a 0xFF in the text becomes 0x00FF and is not mistaken
        // for END_OF_DATA.
        if ( nByte != EOF )
            return static_cast<TCHAR>( nByte );
    }
    // Coming here at the end of the file is normal; only a stream error is reported.
    MORVANE_ASSERT( !ferror( _File ) );
    return END_OF_DATA;
}

bool CDiscFile::ReadData( void* pBuffer, int nLength )
{
    // Zero bytes succeed without touching the stream; a negative length fails.
    if ( nLength <= 0 )
        return nLength == 0;
    if ( !_File )
        return false;
    const size_t nRead = std::fread( pBuffer, 1, static_cast<size_t>( nLength ), _File );
    if ( nRead == static_cast<size_t>( nLength ) )
        return true;
    if ( std::ferror( _File ) )
        throw CFileException( __LINE__, __FILE__, "Error reading datafile" );
    // The file ended early. The buffer may already hold the bytes that were there.
    return false;
}

bool CDiscFile::ReadBlob( CBlob& Blob )
{
    MORVANE_ASSERT( !_bWriteMode );
    if ( !_File )
        return false;
    // Everything from the current position to the end.
    const long nPosition = std::ftell( _File );
    // GetSize puts the position back, so the read below starts where the caller left off. With 10
    // bytes and position 4, the remaining 6 are read.
    const int nSize = GetSize();
    const int nRemaining = nPosition < 0 ? nSize : nSize - static_cast<int>( nPosition );
    if ( nRemaining <= 0 )
    {
        Blob.Resize( 0 );
        return true;
    }
    Blob.Resize( nRemaining );
    const size_t nRead = std::fread( Blob.GetData(), 1, static_cast<size_t>( nRemaining ), _File );
    if ( std::ferror( _File ) )
        throw CFileException( __LINE__, __FILE__, "Error reading datafile" );
    // Cut the blob to what really arrived, so that its size never covers bytes that were not read.
    Blob.Resize( static_cast<int>( nRead ) );
    return nRead == static_cast<size_t>( nRemaining );
}

bool CDiscFile::WriteBytes( const void* pData, size_t nLength )
{
    if ( nLength == 0 )
        return true;
    if ( !_File )
        return false;
    // Binary data and UTF-16 text go out unchanged; only the 8-bit text mode expands line feeds.
    if ( _nMode != FILE_MODE_TEXT )
        return std::fwrite( pData, 1, nLength, _File ) == nLength;

    // 8-bit text: every line feed is stored as carriage return and line feed.
    const uint8_t* pBytes = static_cast<const uint8_t*>( pData );
    std::vector<uint8_t> Out;
    // Leaves room for one line feed in eight bytes; the vector grows if there are more.
    Out.reserve( nLength + nLength / 8 + 1 );
    for ( size_t i = 0; i < nLength; ++i )
    {
        if ( pBytes[i] == '\n' )
            Out.push_back( '\r' );
        Out.push_back( pBytes[i] );
    }
    // Compare with the expanded size: "a\nb" is 3 bytes on entry but 4 in the file.
    return std::fwrite( Out.data(), 1, Out.size(), _File ) == Out.size();
}

void CDiscFile::WriteString( const CString& Text )
{
    MORVANE_ASSERT( _bWriteMode );
    const int nLength = Text.GetLength();
    const TCHAR* pUnits = Text.GetTCharPtr();
    std::vector<uint8_t> Bytes;
    if ( _b16BitUnits )
    {
        Bytes.reserve( static_cast<size_t>( nLength ) * 2 );
        for ( int i = 0; i < nLength; ++i )
        {
            // Low byte first, whatever the byte order of the machine.
            Bytes.push_back( static_cast<uint8_t>( pUnits[i] & 0xFF ) );
            Bytes.push_back( static_cast<uint8_t>( pUnits[i] >> 8 ) );
        }
    }
    else
    {
        Bytes.reserve( static_cast<size_t>( nLength ) );
        for ( int i = 0; i < nLength; ++i )
            Bytes.push_back( static_cast<uint8_t>( pUnits[i] & 0xFF ) );
    }
    if ( !WriteBytes( Bytes.data(), Bytes.size() ) )
        throw CFileException( __LINE__, __FILE__, "Error while writing string: " + Text );
}

void CDiscFile::WriteLong( int32_t nValue )
{
    MORVANE_ASSERT( _bWriteMode );
    // Shifting the unsigned value is well defined for negative numbers too: -2 is stored as FE FF
    // FF FF.
    const uint32_t nBits = static_cast<uint32_t>( nValue );
    const uint8_t Bytes[4] = { static_cast<uint8_t>( nBits ), static_cast<uint8_t>( nBits >> 8 ),
                               static_cast<uint8_t>( nBits >> 16 ), static_cast<uint8_t>( nBits >> 24 ) };
    if ( !WriteBytes( Bytes, 4 ) )
        throw CFileException( __LINE__, __FILE__, "Error while writing long" );
}

void CDiscFile::WriteByte( uint8_t nValue )
{
    MORVANE_ASSERT( _bWriteMode );
    if ( !WriteBytes( &nValue, 1 ) )
        throw CFileException( __LINE__, __FILE__, "Error while writing byte" );
}

void CDiscFile::WriteData( const void* pData, int nLength )
{
    MORVANE_ASSERT( _bWriteMode );
    // Writing no bytes is no error.
    if ( nLength == 0 )
        return;
    // The checks run from left to right, so a negative length or a null pointer throws before
    // anything is written.
    if ( nLength < 0 || !pData || !WriteBytes( pData, static_cast<size_t>( nLength ) ) )
        throw CFileException( __LINE__, __FILE__, "Error while writing data" );
}

bool CDiscFile::IsValid() const
{
    // The end flag is set by a read that runs past the end, so this is still true just after the
    // last byte was read.
    return _File && !std::feof( _File ) && !std::ferror( _File );
}

bool CDiscFile::Seek( int nOffset )
{
    return _File && std::fseek( _File, nOffset, SEEK_SET ) == 0;
}

bool CDiscFile::Rewind()
{
    return _File && std::fseek( _File, 0, SEEK_SET ) == 0;
}

bool CDiscFile::Flush()
{
    return _File && std::fflush( _File ) == 0;
}

bool CDiscFile::Sync()
{
    // Flush comes first because fsync covers only data that has left the stream's buffer. It also
    // answers false without a file, which keeps fileno from being called on null.
    return Flush() && fsync( fileno( _File ) ) == 0;
}

int CDiscFile::GetSize() const
{
    if ( !_File )
        return 0;
    const long nPosition = std::ftell( _File );
    // Moving the position writes out buffered data first, so bytes not yet flushed are counted as
    // well.
    if ( std::fseek( _File, 0, SEEK_END ) != 0 )
        return 0;
    const long nSize = std::ftell( _File );
    std::fseek( _File, nPosition, SEEK_SET );
    return nSize < 0 ? 0 : static_cast<int>( nSize );
}
