/*
 * Checks the parts that deal with the operating system: child processes, system figures and crash
 * reports. The process tests start real programs and follow them through waiting, termination and
 * reaping. The system information tests compare a null object with the one a real configuration
 * supplies. The crash tests format headers into fixed buffers and let a forked child fault, so
 * that the test runner survives.
 */
#include <gtest/gtest.h>

#include "assertionguard.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "system/crashreporter.h"
#include "system/mswindxsysconfig.h"
#include "system/process.h"
#include "system/sysinfo.h"

TEST( ProcessTest, CommandLinesSplitWithoutAShell )
{
    using TArgs = std::vector<std::string>;
    // Runs of spaces count as one separator, and backslashes stay as they are.
    EXPECT_EQ( CPosixProcess::SplitCommandLine( "gfx\\binkplay.exe a.bik  b.bik /C" ),
               ( TArgs{ "gfx\\binkplay.exe", "a.bik", "b.bik", "/C" } ) );
    // Quotes group words and are removed. A semicolon or $( ) has no special meaning and comes
    // through as ordinary text.
    EXPECT_EQ( CPosixProcess::SplitCommandLine( "echo \"two words\" ; rm -rf x $(id)" ),
               ( TArgs{ "echo", "two words", ";", "rm", "-rf", "x", "$(id)" } ) );
    // An empty pair of quotes still makes one empty argument, whereas blanks alone make none.
    EXPECT_EQ( CPosixProcess::SplitCommandLine( "  \"\"  " ), ( TArgs{ "" } ) );
    EXPECT_TRUE( CPosixProcess::SplitCommandLine( "   " ).empty() );
}

TEST( ProcessTest, ShellCharactersReachTheChildAsPlainArguments )
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char Folder[] = "/tmp/palandry_processXXXXXX";
    ASSERT_NE( mkdtemp( Folder ), nullptr );
    const std::string Marker = std::string( Folder ) + "/marker";
    // Through a shell the ";" would run touch; here it is only an argument.
    CPosixProcess Child( std::vector<std::string>{ "echo", "x;", "touch", Marker } );
    ASSERT_TRUE( Child.HasStarted() );
    EXPECT_EQ( Child.Wait(), 0 );
    EXPECT_FALSE( std::ifstream( Marker ).good() );
    // rmdir removes only an empty folder, which fits here because no marker was created.
    rmdir( Folder );
}

TEST( ProcessTest, RunningTerminatingAndMissingPrograms )
{
    // Thirty seconds is far longer than the test needs, so the child can only have ended through
    // Terminate.
    CPosixProcess Sleeper( std::vector<std::string>{ "sleep", "30" } );
    EXPECT_TRUE( Sleeper.IsRunning() );
    Sleeper.Terminate();
    EXPECT_FALSE( Sleeper.IsRunning() );

    CPosixProcess Quick( CString( "true" ) );
    EXPECT_EQ( Quick.Wait(), 0 );
    EXPECT_FALSE( Quick.IsRunning() );

    // A program that cannot be found gives an object that is not running, and terminating it must
    // do no harm.
    CPosixProcess Missing( CString( "gfx\\binkplay.exe gfx\\brenmark.bik" ) );
    EXPECT_FALSE( Missing.IsRunning() );
    Missing.Terminate();

    CNullProcess Null;
    EXPECT_FALSE( Null.IsRunning() );
}

TEST( ProcessTest, AChildLeftRunningIsReapedOnceItEnds )
{
    {
        // The object goes out of scope while its child still sleeps. The 400 ms wait outlasts the
        // 0.2 s sleep, so the child has ended by the time the next process is made.
        CPosixProcess Child( std::vector<std::string>{ "sleep", "0.2" } );
        ASSERT_TRUE( Child.IsRunning() );
    }
    std::this_thread::sleep_for( std::chrono::milliseconds( 400 ) );
    // Making another process reaps the orphan; then no child is left.
    CPosixProcess( CString( "true" ) ).Wait();
    // waitpid returns 0 while a child is still running and its id when one is waiting to be
    // reaped. Only -1 shows that no child is left, so earlier tests must not leave any behind
    // either.
    EXPECT_EQ( waitpid( -1, nullptr, WNOHANG ), -1 );
}

TEST( SysInfoTest, FiguresSaturateAndTheDefaultKnowsNothing )
{
    // 0x100000000 is one more than 32 bits can hold, so it becomes the largest 32-bit value
    // instead of wrapping to 0.
    EXPECT_EQ( SaturateToU32( 0x1'0000'0000ull ), 0xFFFFFFFFu );
    EXPECT_EQ( SaturateToU32( 123 ), 123u );
    {
        // The default knows nothing and says so when asked.
        CExpectAssertions Expected;
        CNullSysInfo Null;
        EXPECT_EQ( Null.GetNumberOfHardDrives(), 0 );
        EXPECT_EQ( Null.GetTotalPhysicalMemory(), 0u );
        // Each of the two queries raises one assertion and still returns zero.
        EXPECT_EQ( Expected.GetCount(), 2 );
    }

    CMsWinDxSysConfig Config;
    CSysInfo* pInfo = Config.GetSysInfo();
    // Repeated calls hand out the same object.
    EXPECT_EQ( pInfo, Config.GetSysInfo() );
    EXPECT_GT( pInfo->GetTotalPhysicalMemory(), 0u );
    EXPECT_LE( pInfo->GetAvailablePhysicalMemory(), pInfo->GetTotalPhysicalMemory() );
    EXPECT_LE( pInfo->GetMemoryLoad(), 100u );
    EXPECT_GE( pInfo->GetTotalVirtualMemory(), pInfo->GetTotalPhysicalMemory() );
    for ( int i = 0; i < pInfo->GetNumberOfHardDrives(); ++i )
        EXPECT_FALSE( pInfo->GetHardDriveName( i ).IsEmpty() );
    CExpectAssertions Expected;
    // The number of drives is itself the first index out of range. It raises the assertion and
    // yields an empty name.
    EXPECT_EQ( pInfo->GetHardDriveName( pInfo->GetNumberOfHardDrives() ), CString() );
    EXPECT_TRUE( Expected.Saw( "n < GetNumberOfHardDrives()" ) );
}

TEST( CrashReporterTest, HeaderIsFormattedIntoAFixedBuffer )
{
    char Buffer[128];
    const size_t n = CrashReporterFormatHeader( Buffer, sizeof( Buffer ), CRASH_REPORT_SIMPLE, 11, 1,
                                                reinterpret_cast<void*>( 0xBEEF ) );
    // Both numbers are padded to eight hex digits, so signal 11 becomes 0x0000000B. The returned
    // length leaves out the terminator.
    EXPECT_EQ( std::string( Buffer, n ), "######## EXCEPTION: 0x0000000B at address: 0x0000BEEF: ACCESS VIOLATION\n" );
    char Small[16];
    // A header too long for the buffer is cut: 16 bytes hold 15 characters and the terminator.
    EXPECT_EQ( CrashReporterFormatHeader( Small, sizeof( Small ), CRASH_REPORT_XML, 8, 1, nullptr ), 15u );
}

TEST( CrashReporterTest, AnInstalledReporterLogsTheFaultAndEndsTheProcess )
{
    char Folder[] = "/tmp/palandry_crashXXXXXX";
    ASSERT_NE( mkdtemp( Folder ), nullptr );
    // The fault is raised in a child because the reporter ends the process it runs in.
    const pid_t nChild = fork();
    ASSERT_GE( nChild, 0 );
    if ( nChild == 0 )
    {
        // The log path is relative, so the child moves into the temporary folder first. It leaves
        // with _exit, which skips the exit handlers copied from the parent. Code 3 means the move
        // failed, 4 that the raise returned.
        if ( chdir( Folder ) != 0 )
            _exit( 3 );
        CrashReporterInstallFilter( CRASH_REPORT_SIMPLE );
        raise( SIGSEGV );
        _exit( 4 );
    }
    int nStatus = 0;
    waitpid( nChild, &nStatus, 0 );
    // The child must end by a normal exit with 255, not be killed by the signal.
    ASSERT_TRUE( WIFEXITED( nStatus ) );
    EXPECT_EQ( WEXITSTATUS( nStatus ), 255 );
    const std::string Log = std::string( Folder ) + "/logs/Palandry.exceptions.log";
    std::ifstream File( Log );
    std::stringstream Text;
    Text << File.rdbuf();
    EXPECT_NE( Text.str().find( "######## EXCEPTION: 0x0000000B" ), std::string::npos );
    EXPECT_NE( Text.str().find( "ACCESS VIOLATION" ), std::string::npos );
    // The log, its folder and the outer folder go in this order because rmdir needs each folder to
    // be empty.
    std::remove( Log.c_str() );
    rmdir( ( std::string( Folder ) + "/logs" ).c_str() );
    rmdir( Folder );
}

TEST( CrashReporterTest, AllocationsAreTrackedByAddress )
{
    int a = 0, b = 0;
    CrashReporterTrackAllocation( &a, nullptr, 4 );
    CrashReporterTrackAllocation( &b, nullptr, 4 );
    EXPECT_EQ( CrashReporterLiveAllocations(), 2u );
    EXPECT_TRUE( CrashReporterUntrackAllocation( &a ) );
    // The address was already removed, so a second removal reports false.
    EXPECT_FALSE( CrashReporterUntrackAllocation( &a ) );
    EXPECT_TRUE( CrashReporterUntrackAllocation( &b ) );
}
