/*
 * Checks the system configuration, the factory and service object behind files, threads, locks and
 * devices. The null configuration is compared with what callers may expect of it, and the real one
 * is run against a temporary folder tree and extra threads. Installing a configuration changes
 * global state, so the test that does it puts the earlier one back. The platform exceptions are
 * checked for their common base class and their message format.
 */
#include <gtest/gtest.h>
#include "assertionguard.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <memory>

#include "system/inputdevice.h"
#include "system/platformexceptions.h"
#include "system/music.h"
#include "system/process.h"
#include "system/sound.h"
#include "system/sysinfo.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

namespace
{

// Turns the texts into std::string so that whole lists can be compared with literal ones and
// printed when they differ.
std::vector<std::string> Narrow( const std::vector<CString>& Texts )
{
    std::vector<std::string> Out;
    for ( const CString& Text : Texts )
        Out.push_back( Text.GetCharPtr() );
    return Out;
}

TEST( SystemConfig, NullConfigurationUntilOneIsInstalled )
{
    CSystemConfig* pFirst = GetSystemConfig();
    ASSERT_NE( pFirst, nullptr );
    EXPECT_EQ( GetSystemConfig(), pFirst );

    CMsWinDxSysConfig Config;
    SetSystemConfig( &Config );
    EXPECT_EQ( GetSystemConfig(), &Config );
    // The global keeps the address of the local Config, so the first configuration has to return
    // before Config is destroyed.
    SetSystemConfig( pFirst );
    EXPECT_EQ( GetSystemConfig(), pFirst );
}

TEST( SystemConfig, NullConfigurationDoesNothing )
{
    CNullSystemConfig Config;
    // The file and folders asked for do exist, which shows that the null configuration does not
    // look at the disk.
    EXPECT_FALSE( Config.FileExists( PALANDRY_TEST_DIR "/systemconfig_test.cpp" ) );
    EXPECT_TRUE( Config.FindFiles( PALANDRY_TEST_DIR ).empty() );
    EXPECT_TRUE( Config.FindDirectories( PALANDRY_SOURCE_DIR ).empty() );
    Config.SetThreadString( "SessionName", "game" );
    EXPECT_TRUE( Config.GetThreadString( "SessionName" ).IsEmpty() );
    // Threads and locks come back as null pointers, unlike the devices below, so callers have to
    // check for them.
    EXPECT_EQ( Config.CreateThread(), nullptr );
    EXPECT_EQ( Config.CreateMutex( "MORVANE_REFOBJ_MUTEX" ), nullptr );

    // The clock is a real object the caller must delete, but its calls have no effect: it stays at
    // 0 and never runs, even after Resume.
    CClock* pClock = Config.CreateClock();
    pClock->Start();
    pClock->Pause();
    pClock->Resume();
    EXPECT_EQ( pClock->GetTime(), 0.0 );
    EXPECT_FALSE( pClock->IsRunning() );
    delete pClock;

    // Every device it makes is a stand-in; each system information is new.
    std::unique_ptr<CKeyboard> pKeyboard( Config.CreateKeyboard() );
    std::unique_ptr<CMouse> pMouse( Config.CreateMouse( nullptr ) );
    std::unique_ptr<CSound> pSound( Config.CreateSound() );
    std::unique_ptr<CMusic> pMusic( Config.CreateMusic() );
    std::unique_ptr<CProcess> pProcess( Config.CreateProcess( "true" ) );
    EXPECT_NE( dynamic_cast<CNullKeyboard*>( pKeyboard.get() ), nullptr );
    EXPECT_NE( dynamic_cast<CNullMouse*>( pMouse.get() ), nullptr );
    EXPECT_NE( dynamic_cast<CNullSound*>( pSound.get() ), nullptr );
    EXPECT_NE( dynamic_cast<CNullMusic*>( pMusic.get() ), nullptr );
    EXPECT_FALSE( pProcess->IsRunning() );
    // Both objects are alive at once, so different addresses prove they are separate. The caller
    // owns each of them.
    std::unique_ptr<CSysInfo> pInfo1( Config.GetSysInfo() ), pInfo2( Config.GetSysInfo() );
    EXPECT_NE( pInfo1.get(), pInfo2.get() );
}

// Gives each test its own small tree in a fresh temporary folder and removes it afterwards. The
// names mix upper and lower case so that lookups with another spelling can be tried.
class SysConfigFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/sysconfigtestXXXXXX";
        // If no folder can be made, this assertion ends SetUp and the test body is not run.
        ASSERT_NE( ::mkdtemp( Template ), nullptr );
        _Root = Template;
        std::filesystem::create_directories( _Root + "/Maps/beta" );
        std::filesystem::create_directories( _Root + "/Maps/Alpha" );
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the test looks for it.
        std::ofstream( _Root + "/Maps/setup.txt" ) << "x";
        std::ofstream( _Root + "/Maps/Alpha/definition.txt" ) << "x";
    }
    void TearDown() override { std::filesystem::remove_all( _Root ); }

    CString Path( const std::string& Name ) const { return ( _Root + Name ).c_str(); }

    std::string _Root;
    CMsWinDxSysConfig _Config;
};

TEST_F( SysConfigFiles, ListsFoldersAndFilesSorted )
{
    // The lists hold bare names, not paths, and cover one level only: definition.txt inside Alpha
    // does not appear. Files and folders are kept apart.
    EXPECT_EQ( Narrow( _Config.FindDirectories( Path( "/Maps" ) ) ), ( std::vector<std::string>{ "Alpha", "beta" } ) );
    EXPECT_EQ( Narrow( _Config.FindFiles( Path( "/Maps" ) ) ), ( std::vector<std::string>{ "setup.txt" } ) );
    // A trailing separator, another letter case and backslashes find the same folder.
    EXPECT_EQ( Narrow( _Config.FindDirectories( Path( "/maps/" ) ) ), ( std::vector<std::string>{ "Alpha", "beta" } ) );
    EXPECT_EQ( Narrow( _Config.FindFiles( Path( "\\MAPS\\alpha" ) ) ), ( std::vector<std::string>{ "definition.txt" } ) );
    EXPECT_TRUE( _Config.FindFiles( Path( "/missing" ) ).empty() );
    // A missing folder, or a file given as a folder, yields an empty list and no exception.
    EXPECT_TRUE( _Config.FindDirectories( Path( "/Maps/setup.txt" ) ).empty() );
}

TEST_F( SysConfigFiles, FileExistsAndDeleteFile )
{
    EXPECT_TRUE( _Config.FileExists( Path( "/Maps/setup.txt" ) ) );
    EXPECT_TRUE( _Config.FileExists( Path( "\\maps\\ALPHA\\Definition.txt" ) ) );
    EXPECT_FALSE( _Config.FileExists( Path( "/Maps/none.txt" ) ) );
    EXPECT_FALSE( _Config.FileExists( "" ) );
    EXPECT_FALSE( _Config.FileExists( Path( "/Maps/Alpha" ) ) );   // a folder is no file

    // Deleting matches names in any letter case, just as FileExists does.
    _Config.DeleteFile( Path( "/maps/SETUP.txt" ) );
    EXPECT_FALSE( _Config.FileExists( Path( "/Maps/setup.txt" ) ) );
    // Deleting a file that is already gone must pass quietly.
    EXPECT_NO_THROW( _Config.DeleteFile( Path( "/Maps/setup.txt" ) ) );
}

TEST( MsWinDxSysConfig, ThreadStringsBelongToTheirThread )
{
    // Asking for a missing key raises an assertion. This object collects it so that the test can
    // look for it at the end.
    CExpectAssertions Provoked;
    CMsWinDxSysConfig Config;
    Config.SetThreadString( "SessionName", "first" );
    // Setting a key again replaces its value, and other keys are not touched.
    Config.SetThreadString( "SessionName", "game" );
    Config.SetThreadString( "Other", "o" );
    EXPECT_STREQ( Config.GetThreadString( "SessionName" ).GetCharPtr(), "game" );
    EXPECT_STREQ( Config.GetThreadString( "Other" ).GetCharPtr(), "o" );

    // The starting text differs from the expected empty result, so the check fails if the thread
    // never stored anything.
    std::string SeenElsewhere = "unset";
    std::thread Other( [&]() {
        SeenElsewhere = Config.GetThreadString( "SessionName" ).GetCharPtr();
        Config.SetThreadString( "SessionName", "mine" );
    } );
    // The join must come before the checks, as it makes the other thread's writes visible here.
    Other.join();
    EXPECT_EQ( SeenElsewhere, "" );
    // The value "mine" set by the other thread must not have reached this one.
    EXPECT_STREQ( Config.GetThreadString( "SessionName" ).GetCharPtr(), "game" );
    EXPECT_TRUE( Config.GetThreadString( "Missing" ).IsEmpty() );
    EXPECT_TRUE( Provoked.Saw( "_ThreadSpecificStrings.Get( ::GetCurrentThreadId() ).Contains( Key )" ) );
}

TEST( MsWinDxSysConfig, OwnLockIsTheSystemLock )
{
    CMsWinDxSysConfig Config;
    CMutex* pLock = Config.CreateMutex( MORVANE_SYSTEM_MUTEX_NAME );
    pLock->Lock();
    // This starts as true, so the test passes only if TryLock really ran and failed.
    bool bOtherGot = true;
    std::thread Other( [&]() {
        // A second object made from the same name shares the lock. The attempt runs on another
        // thread because the holder itself could take the lock again.
        CMutex* pSame = Config.CreateMutex( MORVANE_SYSTEM_MUTEX_NAME );
        bOtherGot = pSame->TryLock();
        if ( bOtherGot )
            pSame->Unlock();
        delete pSame;
    } );
    Other.join();
    EXPECT_FALSE( bOtherGot );
    pLock->Unlock();
    delete pLock;
}

TEST( PlatformExceptions, CarryTheirDescription )
{
    try
    {
        // Caught through CException, so code that knows only the base class still gets the full
        // text with file and line.
        throw CClockException( 12, "clock.cpp", "Clock rate is zero!" );
    }
    catch ( const CException& Error )
    {
        EXPECT_STREQ( Error.GetDescription().GetCharPtr(), "Exception in: clock.cpp, line: 12. Description: Clock rate is zero!" );
    }
    EXPECT_THROW( throw CThreadException( 1, "t", "Thread Creation failed!" ), CException );
}

} // namespace
