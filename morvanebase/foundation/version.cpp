/*
 * Reduces a build to a name and two 32-bit sums that can be compared, shown as a short text and
 * stored in the keyword format. File bytes flow through GetFileByteSum into the executable sum;
 * the data sum starts at 0 and changes here only when it is read back.
 */
#include "foundation/version.h"

#include "foundation/filepath.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "foundation/writer.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    // Adds as unsigned because overflow of signed integers is undefined in C++; 0x7FFFFFFF + 1
    // comes out as the lowest negative value.
    std::int32_t WrappingAdd( std::int32_t a, std::int32_t b )
    {
        return static_cast<std::int32_t>( static_cast<std::uint32_t>( a ) + static_cast<std::uint32_t>( b ) );
    }
}

CVersion::CVersion( const CString& Name ) : _nExecutable( 0 ), _nData( 0 ), _Name( Name ) {}

std::int32_t CVersion::GetFileByteSum( const CString& FileName )
{
    // The name as the game writes it ("\" separators, any letter case).
    std::FILE* pFile = OpenSystemFile( ResolvePath( FileName ), "rb" );
    if ( !pFile )
        return 0;
    std::uint32_t nSum = 0;
    unsigned char Buffer[4096];
    std::size_t nRead;
    while ( ( nRead = std::fread( Buffer, 1, sizeof( Buffer ), pFile ) ) > 0 )
        for ( std::size_t i = 0; i < nRead; ++i )
            nSum += Buffer[i];
    std::fclose( pFile );
    return static_cast<std::int32_t>( nSum );
}

// Addition makes the order of files irrelevant, but a file added twice counts twice.
std::int32_t CVersion::AddFileChecksum( const CString& FileName )
{
    const std::int32_t nSum = GetFileByteSum( FileName );
    _nExecutable = WrappingAdd( _nExecutable, nSum );
    return nSum;
}

bool CVersion::operator==( const CVersion& Other ) const
{
    return _nExecutable == Other._nExecutable && _nData == Other._nData && _Name == Other._Name;
}

CString CVersion::GetText() const
{
    // Only the total of both sums shows in the letters, so unequal versions can share a text. A
    // total of 1000 is shifted to 1000, 62, 3 and 0, whose remainders 12, 10, 3 and 0 give "MKDA".
    const std::int32_t s = WrappingAdd( _nExecutable, _nData );
    char Letters[5];
    for ( int k = 0; k < 4; ++k )
    {
        const std::int32_t t = s >> ( 4 * k );   // arithmetic shift keeps the sign
        Letters[k] = static_cast<char>( 'A' + std::abs( t % 26 ) );
    }
    Letters[4] = 0;
    return _Name + " (" + Letters + ")";
}

void CVersion::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteInt( KW_executable, _nExecutable );
    Writer.WriteInt( KW_data, _nData );
    Writer.WriteString( KW_name, _Name );
}

void CVersion::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name, false );
        break;
    case KW_executable:
    {
        // Starts from the current value, so the field keeps it if ReadInt sets nothing.
        int nValue = _nExecutable;
        Parser.ReadInt( nValue );
        _nExecutable = nValue;
        break;
    }
    case KW_data:
    {
        int nValue = _nData;
        Parser.ReadInt( nValue );
        _nData = nValue;
        break;
    }
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
}
