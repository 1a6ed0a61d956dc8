/*
 * Loads animation files and keeps one controller for each base file name. GetIndex looks the name
 * up in _NameMap and, on a miss, calls Load and appends to _Animations and _Names together, so
 * index n stands at element n - 1 of both. LoadFolder goes through GetIndex too. Entries are never
 * removed, which keeps an index valid for the handler's life.
 */
#include "graphics/animationhandler.h"

#include "foundation/exception.h"
#include "platform/render/image.h"
#include "graphicstypes/animationset.h"
#include "platform/mesh/xfile.h"
#include "system/systemconfig.h"

namespace
{

// The cached controllers are only read: one track, no events.
const int CACHED_TRACKS = 1;
const int CACHED_EVENTS = 1;

} // namespace

CAnimationHandler::TController CAnimationHandler::Load( const std::string& Path )
{
    std::vector<unsigned char> Bytes;
    std::string Error;
    if ( !image::ReadDataFile( Path, Bytes, Error, platform::MAX_XFILE_BYTES ) )
        return nullptr;
    platform::TXFile File;
    // An unreadable file, a parse failure and a file without sets all end as null; the error text
    // is dropped.
    if ( !platform::ReadXMemory( Bytes.data(), Bytes.size(), File, Error ) || File.AnimationSets.empty() )
        return nullptr;
    const int nSets = static_cast<int>( File.AnimationSets.size() );
    // The controller is given room for exactly as many sets as the loop registers.
    auto pController = std::make_shared<graphicstypes::CAnimationController>( 1, nSets, CACHED_TRACKS, CACHED_EVENTS );
    for ( const platform::TXAnimationSet& Set : File.AnimationSets )
        pController->RegisterAnimationSet( graphicstypes::CKeyframedAnimationSet::FromXFile( Set ) );
    return pController;
}

CString CAnimationHandler::BaseFileName( const CString& Path )
{
    const std::string Text = Path.GetCharPtr();
    // A slash counts only when there is no backslash: "data/walk.x" gives "walk.x", but "a\b/c.x"
    // gives "b/c.x".
    size_t nAt = Text.find_last_of( '\\' );
    if ( nAt == std::string::npos )
        nAt = Text.find_last_of( '/' );
    return CString( nAt == std::string::npos ? Text.c_str() : Text.c_str() + nAt + 1 );
}

uint32_t CAnimationHandler::GetIndex( const CString& Path )
{
    // A missing device is only reported; loading goes on, as Load does not use it.
    if ( !_pDevice )
        OnAssertionFailed( "NULL", "animationhandler", __LINE__ );
    // The folder is not part of the key, so files of the same name in two folders share the entry
    // that was loaded first.
    const CString Key = BaseFileName( Path );
    const auto Found = _NameMap.find( Key );
    if ( Found != _NameMap.end() && Found->second != 0 )
        return Found->second;
    TController pController = Load( Path.GetCharPtr() );
    if ( !pController )
        return 0;
    _Animations.push_back( pController );
    ++_nCount;
    _NameMap[Key] = _nCount;
    _Names.push_back( Key );
    return _nCount;
}

void CAnimationHandler::LoadFolder( const CString& Folder )
{
    for ( const CString& File : GetSystemConfig()->FindFiles( Folder ) )
    {
        const CString Path = Folder + CString( "/" ) + File;
        const int n = Path.GetLength();
        // The test is case-sensitive, so a file ending in ".X" is passed over.
        if ( n >= 2 && Path[n - 2] == u'.' && Path[n - 1] == u'x' )
            GetIndex( Path );
    }
}

CAnimationHandler::TController CAnimationHandler::GetAnimation( uint32_t nIndex ) const
{
    if ( nIndex == 0 )
        return nullptr;
    // Indices start at 1, so one equal to the size is still valid and means the last entry.
    if ( nIndex > _Animations.size() )
    {
        OnAssertionFailed( "n >= 0 && n < GetSize()", "animationhandler", __LINE__ );
        return nullptr;
    }
    return _Animations[nIndex - 1];
}

CAnimationHandler::TController CAnimationHandler::GetAnimation( const CString& Name ) const
{
    // The name is not shortened here: it must already be a base file name.
    const auto Found = _NameMap.find( Name );
    return Found == _NameMap.end() ? nullptr : GetAnimation( Found->second );
}

CString CAnimationHandler::GetName( int nPosition ) const
{
    // Positions start at 0, so the entry with index n has position n - 1.
    if ( nPosition < 0 || nPosition >= int( _nCount ) )
        return CString( "Animation dosn't exict" );
    return _Names[size_t( nPosition )];
}
