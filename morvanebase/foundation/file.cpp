/*
 * Holds the state shared by all kinds of file: mode flags, one character of push-back and the line
 * counter.
 */
#include "foundation/file.h"

#include "foundation/exception.h"

CFile::CFile()
    : _nMode( FILE_MODE_BINARY )
    , _nLine( 1 )
    , _b16BitUnits( false )
    , _bByteSwap( false )
    , _nLastChar( 0 )
    , _bUngetPending( false )
    , _bWriteMode( false )
    , _bUTF16Mode( false )
    , _bBinaryMode( false )
{
}

CFile::~CFile() = default;

bool CFile::Seek( int )
{
    return false;
}

bool CFile::Rewind()
{
    return false;
}

bool CFile::Flush()
{
    return false;
}

void CFile::SetMode( int nMode, bool bWrite )
{
    _nMode = nMode;
    _bWriteMode = bWrite;
    switch ( nMode )
    {
    case FILE_MODE_BINARY:
        _bBinaryMode = true;
        break;
    case FILE_MODE_TEXT:
        break;
    case FILE_MODE_UTF16:
        _bUTF16Mode = true;
        break;
    default:
        MORVANE_ASSERT( false );
        break;
    }
}

void CFile::UngetChar()
{
    MORVANE_ASSERT( !_bBinaryMode );
    MORVANE_ASSERT( !_bWriteMode );
    _bUngetPending = true;
    if ( _nLastChar == '\n' )
        --_nLine;
}

TCHAR CFile::NextChar()
{
    MORVANE_ASSERT( !_bWriteMode );
    MORVANE_ASSERT( !_bBinaryMode );
    // The line advances when reading goes on after a line feed, so the line feed itself still
    // belongs to the line it ends.
    if ( _nLastChar == '\n' )
        ++_nLine;
    if ( _bUngetPending )
    {
        _bUngetPending = false;
        return _nLastChar;
    }
    _nLastChar = ReadRawUnit();
    return _nLastChar;
}
