/*
 * Turns names from code and data into paths the file system accepts, and opens, creates and lists
 * what they point to. ToSystemPath converts the 16-bit text to UTF-8 with forward slashes, and
 * ResolveSystemPath then corrects the letter case piece by piece against the folders on disc.
 * ResolvePath joins the two, and ListFolder starts with it. CreateFoldersOfPath and OpenSystemFile
 * expect a path that has already been converted.
 */
#include "foundation/filepath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "foundation/utf8.h"

namespace
{

bool PathExists( const std::string& Path )
{
    struct stat Info;
    return ::stat( Path.c_str(), &Info ) == 0;
}

bool IsFolder( const std::string& Path )
{
    struct stat Info;
    return ::stat( Path.c_str(), &Info ) == 0 && S_ISDIR( Info.st_mode );
}

// Only A to Z are folded. Other bytes, including those of longer UTF-8 sequences, must match
// exactly, so an accented letter still differs from its capital.
bool EqualNoCase( const std::string& A, const std::string& B )
{
    if ( A.size() != B.size() )
        return false;
    for ( size_t i = 0; i < A.size(); ++i )
    {
        char a = A[i], b = B[i];
        if ( a >= 'A' && a <= 'Z' ) a = static_cast<char>( a - 'A' + 'a' );
        if ( b >= 'A' && b <= 'Z' ) b = static_cast<char>( b - 'A' + 'a' );
        if ( a != b )
            return false;
    }
    return true;
}

// Sorted names of a folder without "." and ".."; false when it cannot be read.
bool ReadFolder( const std::string& Folder, std::vector<std::string>& Names )
{
    DIR* pDir = ::opendir( Folder.empty() ? "." : Folder.c_str() );
    if ( !pDir )
        return false;
    while ( struct dirent* pEntry = ::readdir( pDir ) )
    {
        std::string Name = pEntry->d_name;
        if ( Name != "." && Name != ".." )
            Names.push_back( Name );
    }
    ::closedir( pDir );
    // The system returns entries in no fixed order; sorting makes both the listing and the first
    // case-blind match repeatable.
    std::sort( Names.begin(), Names.end() );
    return true;
}

} // namespace

std::string ToSystemPath( const CString& Name )
{
    std::string Out;
    const int nLength = Name.GetLength();
    Out.reserve( nLength );
    for ( int i = 0; i < nLength; ++i )
    {
        uint32_t nUnit = Name.GetAt( i );
        if ( nUnit == '\\' )
            nUnit = '/';
        if ( nUnit >= 0xD800 && nUnit < 0xDC00 && i + 1 < nLength )
        {
            const uint32_t nLow = Name.GetAt( i + 1 );
            if ( nLow >= 0xDC00 && nLow < 0xE000 )
            {
                // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = 0x1F600. A surrogate without its partner is passed on alone.
                nUnit = 0x10000 + ( ( nUnit - 0xD800 ) << 10 ) + ( nLow - 0xDC00 );
                ++i;
            }
        }
        AppendUtf8( Out, nUnit );
    }
    return Out;
}

CString FromSystemPath( const std::string& Path )
{
    std::u16string Units;
    size_t i = 0;
    while ( i < Path.size() )
    {
        const unsigned char c = static_cast<unsigned char>( Path[i] );
        uint32_t nCode = c;
        size_t nMore = 0;
        // The lead byte tells how many bytes follow and holds the top bits: C3 A9 starts with 3
        // and becomes (3 << 6) | 0x29 = 0xE9.
        if ( c >= 0xF0 ) { nCode = c & 0x07; nMore = 3; }
        else if ( c >= 0xE0 ) { nCode = c & 0x0F; nMore = 2; }
        else if ( c >= 0xC0 ) { nCode = c & 0x1F; nMore = 1; }
        // Catches a continuation byte without a lead, a lead byte from F8 up and a sequence cut
        // off by the end of the path. The last test also keeps the loop below inside the string.
        if ( ( c >= 0x80 && c < 0xC0 ) || c >= 0xF8 || i + nMore >= Path.size() )
        {
            // Not UTF-8: keep the byte as it is.
            Units += static_cast<char16_t>( c );
            ++i;
            continue;
        }
        bool bValid = true;
        for ( size_t k = 1; k <= nMore; ++k )
        {
            const unsigned char d = static_cast<unsigned char>( Path[i + k] );
            if ( ( d & 0xC0 ) != 0x80 ) { bValid = false; break; }
            nCode = ( nCode << 6 ) | ( d & 0x3F );
        }
        if ( !bValid )
        {
            // Only the lead byte is used up; the bytes after it are examined again on their own.
            Units += static_cast<char16_t>( c );
            ++i;
            continue;
        }
        i += nMore + 1;
        if ( nCode >= 0x10000 )
        {
            // Splits the code point back into a pair: 0x1F600 leaves 0xF600, which gives D83D and
            // DE00.
            nCode -= 0x10000;
            Units += static_cast<char16_t>( 0xD800 + ( nCode >> 10 ) );
            Units += static_cast<char16_t>( 0xDC00 + ( nCode & 0x3FF ) );
        }
        else
        {
            Units += static_cast<char16_t>( nCode );
        }
    }
    return CString( Units.c_str() );
}

std::string ResolveSystemPath( const std::string& Path )
{
    // A name that exists as written is taken at once, before any folder is searched.
    if ( Path.empty() || PathExists( Path ) )
        return Path;

    std::string Resolved;
    size_t nPos = 0;
    if ( Path[0] == '/' )
    {
        Resolved.push_back( '/' );
        nPos = 1;
    }
    // Becomes false at the first piece that has no match; the pieces after it are then added as
    // written without a search.
    bool bFound = true;
    // The position may equal the length, so a path ending in "/" yields one last empty piece and
    // the loop still ends.
    while ( nPos <= Path.size() )
    {
        size_t nEnd = Path.find( '/', nPos );
        if ( nEnd == std::string::npos )
            nEnd = Path.size();
        const std::string Piece = Path.substr( nPos, nEnd - nPos );
        const bool bLast = nEnd >= Path.size();

        // An empty piece comes from "//" or a closing slash and adds no name, only the slash.
        if ( !Piece.empty() )
        {
            std::string Candidate = Resolved + Piece;
            // An exact match wins over a case-blind one. With "gfx/Map.tga" on disc, "GFX/map.TGA"
            // first resolves to "gfx", and the second piece is then searched in "gfx/".
            if ( bFound && !PathExists( Candidate ) && Piece != "." && Piece != ".." )
            {
                std::vector<std::string> Names;
                bFound = false;
                if ( ReadFolder( Resolved.empty() ? std::string( "." ) : Resolved, Names ) )
                {
                    for ( const std::string& Name : Names )
                    {
                        if ( EqualNoCase( Name, Piece ) )
                        {
                            Candidate = Resolved + Name;
                            bFound = true;
                            break;
                        }
                    }
                }
            }
            Resolved = Candidate;
        }
        if ( !bLast )
            Resolved += '/';
        nPos = nEnd + 1;
    }
    return Resolved;
}

std::string ResolvePath( const CString& Name )
{
    return ResolveSystemPath( ToSystemPath( Name ) );
}

void CreateFoldersOfPath( const std::string& SystemPath )
{
    size_t nPos = 0;
    while ( ( nPos = SystemPath.find( '/', nPos ) ) != std::string::npos )
    {
        // Skips the root slash and the repeats in a double slash: "save//a/b.txt" creates "save"
        // and then "save//a".
        if ( nPos > 0 && SystemPath[nPos - 1] != '/' )
        {
            const std::string Folder = SystemPath.substr( 0, nPos );
            if ( !IsFolder( Folder ) )
                ::mkdir( Folder.c_str(), 0777 );
        }
        ++nPos;
    }
}

FILE* OpenSystemFile( const std::string& SystemPath, const char* pMode )
{
    FILE* pFile = std::fopen( SystemPath.c_str(), pMode );
    if ( !pFile )
        return nullptr;
    struct stat Info;
    // Asks the open stream rather than the path, so the answer concerns the very file that was
    // opened.
    if ( ::fstat( ::fileno( pFile ), &Info ) == 0 && S_ISDIR( Info.st_mode ) )
    {
        std::fclose( pFile );
        return nullptr;
    }
    return pFile;
}

bool ListFolder( const CString& Folder, std::vector<std::string>* pFolders, std::vector<std::string>* pFiles )
{
    std::string Path = ResolvePath( Folder );
    std::vector<std::string> Names;
    if ( !ReadFolder( Path.empty() ? std::string( "." ) : Path, Names ) )
        return false;
    // The names are joined to the path to be tested. An empty path stays empty, so that they
    // remain relative to the current folder.
    if ( !Path.empty() && Path.back() != '/' )
        Path += '/';
    for ( const std::string& Name : Names )
    {
        // Names are added to what the lists already hold. Either list may be null when the caller
        // does not want that kind.
        if ( IsFolder( Path + Name ) )
        {
            if ( pFolders )
                pFolders->push_back( Name );
        }
        else if ( pFiles )
        {
            pFiles->push_back( Name );
        }
    }
    return true;
}
