/*
 * Makes the engine's clocks, devices, processes, threads and mutexes for Linux, and answers its
 * file and folder queries. Devices come from the installed device factory, or are null devices
 * when there is none. The class also keeps a table of strings for each thread; all of these tables
 * sit behind the one mutex that the constructor makes.
 */
#include "system/mswindxsysconfig.h"

#include <cstdio>
#include <string>

#include "foundation/exception.h"
#include "foundation/filepath.h"
#include "system/devicefactory.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/process.h"
#include "system/sound.h"
#include "system/sysinfo.h"

CMsWinDxSysConfig::CMsWinDxSysConfig()
    : _pMutex( nullptr )
{
    // The qualified name fixes which version runs; a virtual call here could not reach a derived
    // class yet anyway.
    _pMutex = CMsWinDxSysConfig::CreateMutex( MORVANE_SYSTEM_MUTEX_NAME );
}

CMsWinDxSysConfig::~CMsWinDxSysConfig()
{
    delete _pMutex;
}

CClock* CMsWinDxSysConfig::CreateClock()
{
    return new CWinClock;
}

CKeyboard* CMsWinDxSysConfig::CreateKeyboard()
{
    // The factory is looked up at each call, so installing one later does not change devices
    // already made.
    if ( CDeviceFactory* pFactory = GetDeviceFactory() )
        return pFactory->CreateKeyboard();
    return new CNullKeyboard;
}

CMouse* CMsWinDxSysConfig::CreateMouse( TWindowHandle hWnd )
{
    if ( CDeviceFactory* pFactory = GetDeviceFactory() )
        return pFactory->CreateMouse( hWnd );
    return new CNullMouse;
}

CSound* CMsWinDxSysConfig::CreateSound()
{
    if ( CDeviceFactory* pFactory = GetDeviceFactory() )
        return pFactory->CreateSound();
    return new CNullSound;
}

CMusic* CMsWinDxSysConfig::CreateMusic()
{
    if ( CDeviceFactory* pFactory = GetDeviceFactory() )
        return pFactory->CreateMusic();
    return new CNullMusic;
}

CProcess* CMsWinDxSysConfig::CreateProcess( CString CommandLine )
{
    return new CPosixProcess( CommandLine );
}

CSysInfo* CMsWinDxSysConfig::GetSysInfo()
{
    // The cast gives null both when nothing is set and when another kind is set; either way a
    // CLinuxSysInfo takes its place. The :: is needed because this method hides the free function.
    if ( !dynamic_cast<CLinuxSysInfo*>( ::GetSysInfo() ) )
        SetSysInfo( new CLinuxSysInfo );
    return ::GetSysInfo();
}

void CMsWinDxSysConfig::DeleteFile( const CString& Path )
{
    // The result is dropped, so a missing file passes silently.
    std::remove( ResolvePath( Path ).c_str() );
}

bool CMsWinDxSysConfig::FileExists( const CString& Path )
{
    if ( Path.IsEmpty() )
        return false;
    // Existence is tested by opening, so a file that cannot be read counts as missing.
    FILE* pFile = OpenSystemFile( ResolvePath( Path ), "rb" );
    if ( !pFile )
        return false;
    std::fclose( pFile );
    return true;
}

CThread* CMsWinDxSysConfig::CreateThread()
{
    return new CWinThread;
}

CMutex* CMsWinDxSysConfig::CreateMutex( CString Name )
{
    return new CWinMutex( Name );
}

std::vector<CString> CMsWinDxSysConfig::FindDirectories( const CString& Directory )
{
    std::vector<std::string> Names;
    std::vector<CString> Result;
    // A folder that cannot be listed gives an empty result, the same as one without subfolders.
    if ( ListFolder( Directory, &Names, nullptr ) )
    {
        for ( const std::string& Name : Names )
            Result.push_back( FromSystemPath( Name ) );
    }
    return Result;
}

std::vector<CString> CMsWinDxSysConfig::FindFiles( const CString& Directory )
{
    std::vector<std::string> Names;
    std::vector<CString> Result;
    if ( ListFolder( Directory, nullptr, &Names ) )
    {
        for ( const std::string& Name : Names )
            Result.push_back( FromSystemPath( Name ) );
    }
    return Result;
}

CMsWinDxSysConfig::TStringTable& CMsWinDxSysConfig::GetThreadTable()
{
    // Creates an empty table on a thread's first call. That changes the shared map, so the caller
    // must hold _pMutex.
    return _ThreadSpecificStrings[std::this_thread::get_id()];
}

const CString& CMsWinDxSysConfig::GetThreadString( const CString& Key )
{
    CMutexGuard Guard( _pMutex );
    TStringTable& Table = GetThreadTable();
    for ( const auto& Entry : Table )
    {
        if ( Entry.first == Key )
            return Entry.second;
    }
    // A key that this thread never stored.
    OnAssertionFailed( "_ThreadSpecificStrings.Get( ::GetCurrentThreadId() ).Contains( Key )", __FILE__, __LINE__ );
    // Stores the key with an empty string, which gives the returned reference something to refer
    // to and lets the next lookup succeed.
    Table.emplace_back( Key, CString() );
    return Table.back().second;
}

void CMsWinDxSysConfig::SetThreadString( const CString& Key, const CString& Value )
{
    CMutexGuard Guard( _pMutex );
    MORVANE_ASSERT( Value != "" );
    TStringTable& Table = GetThreadTable();
    // Replacing in place keeps each key once per thread, which the first-match search in
    // GetThreadString relies on.
    for ( auto& Entry : Table )
    {
        if ( Entry.first == Key )
        {
            Entry.second = Value;
            return;
        }
    }
    Table.emplace_back( Key, Value );
}
