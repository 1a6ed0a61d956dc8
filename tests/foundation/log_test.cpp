/*
 * Checks the logging code from the formatted line to the loggers that receive it: the table of
 * named categories, the stream behind MORVANE_LOG, the default logger that routes by category, and
 * the loggers that write to standard error and to a file. A statement collects its text in a
 * temporary stream, which posts it to the current logger when the stream ends. The current logger,
 * the debug sink and the registrations are global state, so the fixture takes them down after each
 * test. Log file rotation and the environment switch for debug output are tested at the end.
 */
#include <gtest/gtest.h>
#include "assertionguard.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "foundation/file.h"
#include "foundation/log.h"

namespace
{

struct SLine
{
    uint32_t nCategory;
    std::string File;
    int nLine;
    std::string Text;
};

// Stores the lines in a vector that belongs to the test, because loggers handed to SetLogger or
// SetDebugSink are not kept by the test. The vector must still exist whenever a line is logged.
class CRecordingLogger : public CLogger
{
public:
    explicit CRecordingLogger( std::vector<SLine>* pLines ) : _pLines( pLines ) {}
    void Log( uint32_t nCategory, const CString& SourceFile, int nLine, const CString& Text ) override
    {
        // Building the string from pointer and length keeps any zero unit inside the text, so a
        // text that arrives shortened was cut before it got here, not by this copy.
        _pLines->push_back( { nCategory, SourceFile.GetCharPtr(), nLine, std::string( Text.GetCharPtr(), Text.GetLength() ) } );
    }

private:
    std::vector<SLine>* _pLines;
};

class LogTest : public ::testing::Test
{
protected:
    // Runs after each test, including one ended early by a failed ASSERT, so that no registration
    // or global logger carries over into the next test.
    void TearDown() override
    {
        for ( CLogger* pLogger : _Registered )
            UnregisterLogger( pLogger );
        SetLogger( nullptr );
        SetDebugSink( nullptr );
    }
    // Tests register through this method rather than calling RegisterLogger directly, so that
    // TearDown knows what to take out again.
    void Register( uint32_t nCategory, CLogger* pLogger )
    {
        RegisterLogger( nCategory, pLogger );
        _Registered.push_back( pLogger );
    }
    std::vector<CLogger*> _Registered;
};

TEST_F( LogTest, FormattedLines )
{
    struct SCase
    {
        uint32_t nCategory;
        const char* pSource;
        int nLine;
        const char* pText;
        const char* pExpected;
    };
    // The directory is cut off at the last slash or backslash, and nothing is added after the
    // text, so a line feed appears only where the text has one. An unknown category is printed as
    // a signed number: 0xFFFF0000 is 4294901760, and less 2^32 that gives -65536.
    const SCase Cases[] = {
        { 3, "c:\\dev\\morvane\\main.cpp", 51, "hello\n", "Kernel Release[main.cpp:51]: hello\n" },
        { 770, "c:\\dev\\main.cpp", 51, "hello\n", "Application debug[main.cpp:51]: hello\n" },
        { 12345, "c:\\dev\\main.cpp", 7, "x", "UNKNOWN CATEGORY: 12345  [main.cpp:7]: x" },
        { 0xFFFF0000u, "a.cpp", 1, "", "UNKNOWN CATEGORY: -65536  [a.cpp:1]: " },
        { 261, "plain.cpp", 2, "t", "Clock Coarse[plain.cpp:2]: t" },
        { 4, "src/net/server.cpp", -3, "t", "Metaserver[server.cpp:-3]: t" },
    };
    for ( const SCase& Case : Cases )
    {
        const CString Line = FormatLogLine( Case.nCategory, Case.pSource, Case.nLine, Case.pText );
        EXPECT_STREQ( Line.GetCharPtr(), Case.pExpected );
    }
}

TEST_F( LogTest, EngineCategoriesAreRegistered )
{
    const std::pair<uint32_t, const char*> Expected[] = {
        { 0, "Kernel Debug" }, { 1, "Kernel Coarse" }, { 2, "Kernel Fine" }, { 3, "Kernel Release" },
        { 4, "Metaserver" }, { 257, "System Debug" }, { 258, "System Coarse" }, { 259, "System Fine" },
        { 260, "Clock Debug" }, { 261, "Clock Coarse" }, { 262, "Clock Fine" }, { 263, "System Interface" },
        { 769, "Messaging debug" }, { 770, "Application debug" },
    };
    for ( const auto& Entry : Expected )
    {
        const CLogCategory* pCategory = AccessCategories()->Find( Entry.first );
        // This has to be an ASSERT, because the next line dereferences the pointer.
        ASSERT_NE( pCategory, nullptr ) << Entry.first;
        EXPECT_STREQ( pCategory->GetName().GetCharPtr(), Entry.second );
    }

    {
        // A category enters the table when it is constructed and leaves it when it is destroyed.
        // The inner block ends its life, so the lookup after it must find nothing.
        CLogCategory Local( 0x20001, "Local" );
        EXPECT_EQ( AccessCategories()->Find( 0x20001 ), &Local );
    }
    EXPECT_EQ( AccessCategories()->Find( 0x20001 ), nullptr );
}

TEST_F( LogTest, StatementsBeforeAnyLoggerAreDropped )
{
    // Setting null must not leave the log macro without a target: GetLogger still returns a
    // logger, and the statement below runs into it without throwing.
    SetLogger( nullptr );
    EXPECT_NE( GetLogger(), nullptr );
    EXPECT_NO_THROW( MORVANE_LOG( 3 ) << "lost" << std::endl );
}

TEST_F( LogTest, DefaultLoggerRoutesByCategory )
{
    std::vector<SLine> FileLines, LaterLines, SinkLines;
    CRecordingLogger FileLogger( &FileLines ), LaterLogger( &LaterLines );
    SetDebugSink( new CRecordingLogger( &SinkLines ) );
    // One logger may be registered under several categories. The line of category 3 must still
    // reach it once, which the size check on FileLines confirms.
    Register( 0x10003, &FileLogger );
    Register( 3, &FileLogger );
    SetLogger( new CDefaultLogger );

    MORVANE_LOG( 3 ) << "kernel " << 42 << " " << CString( "text" ) << std::endl;
    // Nothing is registered for 770 or 12345, so both lines go to the debug sink. The line of
    // category 3 does not appear there, since a registered logger took it.
    MORVANE_LOG( 770 ) << "debug";
    // A statement with nothing streamed into it is still posted, with an empty text.
    MORVANE_LOG( 12345 );
    // Registering a second logger for the same category replaces the first: the next line reaches
    // LaterLogger, and FileLines stays at one entry.
    Register( 3, &LaterLogger );
    // The length 8 covers "cut", the zero and "here"; without it the std::string itself would stop
    // at the zero. The logger is still expected to receive just "cut".
    MORVANE_LOG( 3 ) << std::string( "cut\0here", 8 );

    ASSERT_EQ( FileLines.size(), 1u );
    EXPECT_EQ( FileLines[0].nCategory, 3u );
    EXPECT_EQ( FileLines[0].Text, "kernel 42 text\n" );
    EXPECT_EQ( FileLines[0].File, __FILE__ );
    EXPECT_GT( FileLines[0].nLine, 0 );

    ASSERT_EQ( SinkLines.size(), 2u );
    EXPECT_EQ( SinkLines[0].Text, "debug" );
    EXPECT_EQ( SinkLines[1].nCategory, 12345u );
    EXPECT_EQ( SinkLines[1].Text, "" );

    ASSERT_EQ( LaterLines.size(), 1u );
    EXPECT_EQ( LaterLines[0].Text, "cut" );
}

TEST_F( LogTest, OpenLogStreamPostsWhenTheStorageEnds )
{
    std::vector<SLine> Lines;
    SetLogger( new CRecordingLogger( &Lines ) );
    {
        std::optional<CLogStream> Storage;
        // The stream lives in the caller's optional, so the text is held back past the end of this
        // statement and posted when the optional is destroyed at the closing brace.
        OpenLogStream( Storage, "x\\y.cpp", 9, 769 ) << "one";
        EXPECT_TRUE( Lines.empty() );
    }
    ASSERT_EQ( Lines.size(), 1u );
    EXPECT_EQ( Lines[0].Text, "one" );
    EXPECT_EQ( Lines[0].nLine, 9 );

    // Without storage the statement ends with its full expression.
    OpenLogStream( "x\\y.cpp", 10, 769 ) << "two " << 2;
    ASSERT_EQ( Lines.size(), 2u );
    EXPECT_EQ( Lines[1].Text, "two 2" );
}

TEST_F( LogTest, DebugLoggerWritesToStandardError )
{
    CDebugLogger Logger;
    ::testing::internal::CaptureStderr();
    // The text brings its own line feed and the debug logger adds one more, hence the two at the
    // end of the pattern below.
    Logger.Log( 770, "c:\\src\\main.cpp", 51, "hi\n" );
    const std::string Output = ::testing::internal::GetCapturedStderr();
    // The line begins with the seconds since the program started.
    EXPECT_TRUE( std::regex_match( Output, std::regex( R"(\[ *\d+\.\d{3}\] Application debug\[main\.cpp:51\]: hi\n\n)" ) ) )
        << Output;
}

class FileLoggerTest : public LogTest
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char Template[] = "/tmp/logtestXXXXXX";
        ASSERT_NE( ::mkdtemp( Template ), nullptr );
        _Root = Template;
    }
    void TearDown() override
    {
        // The loggers are detached first, so nothing is still routed to a file in the directory
        // when it is removed.
        LogTest::TearDown();
        std::filesystem::remove_all( _Root );
    }
    std::string _Root;
};

TEST_F( FileLoggerTest, WritesTextLinesToItsFile )
{
    const std::string Path = _Root + "/logs/client.log";
    // The path uses backslashes and names a directory that does not exist yet. The file must end
    // up at the slash path above, so opening it for writing has to convert the separators and
    // create "logs".
    CFileLogger* pLogger = new CFileLogger( new CDiscFile( ( _Root + "\\logs\\client.log" ).c_str(), FILE_MODE_TEXT, true ) );
    Register( 3, pLogger );
    SetDebugSink( new CNullLogger );
    SetLogger( new CDefaultLogger );

    MORVANE_LOG( 3 ) << "first" << std::endl;
    MORVANE_LOG( 770 ) << "elsewhere" << std::endl;
    pLogger->Log( 3, "c:\\a\\b.cpp", 51, "second\n" );

    // The logger is still open here, so its lines must already have reached the disc. Binary mode
    // keeps the "\r\n" that text mode writes for each line feed.
    std::ifstream In( Path, std::ios::binary );
    const std::string Content( ( std::istreambuf_iterator<char>( In ) ), std::istreambuf_iterator<char>() );
    const std::string Expected = "Kernel Release[log_test.cpp:";
    EXPECT_EQ( Content.rfind( Expected, 0 ), 0u ) << Content;
    // The search starts at "]: first" because the number before it is the source line of the log
    // statement, which moves with every edit above it.
    EXPECT_NE( Content.find( "]: first\r\nKernel Release[b.cpp:51]: second\r\n" ), std::string::npos ) << Content;
    EXPECT_EQ( Content.find( "elsewhere" ), std::string::npos );

    UnregisterLogger( pLogger );
    delete pLogger;
}

TEST_F( FileLoggerTest, WriteErrorsNeverLeaveALogStatement )
{
    // Takes in the assertions that the failing writes raise, so that they can be checked by their
    // condition text at the end.
    CExpectAssertions Provoked;
    // A file opened for reading refuses every write.
    {
        std::ofstream( _Root + "/readonly.log" ) << "x";
    }
    CFileLogger* pLogger = new CFileLogger( new CDiscFile( ( _Root + "/readonly.log" ).c_str(), FILE_MODE_TEXT, false ) );
    Register( 3, pLogger );
    SetDebugSink( new CNullLogger );
    SetLogger( new CDefaultLogger );

    EXPECT_NO_THROW( MORVANE_LOG( 3 ) << "lost" << std::endl );
    EXPECT_NO_THROW( pLogger->Log( 3, "a.cpp", 1, "lost" ) );
    // Category 99999 is in no table, which provokes the assertion on Find. The two calls before it
    // use the registered category 3 and fail at the write.
    EXPECT_NO_THROW( pLogger->Log( 99999, "a.cpp", 1, "unknown category" ) );

    UnregisterLogger( pLogger );
    delete pLogger;
    EXPECT_TRUE( Provoked.Saw( "AccessCategories()->Find( nCategory )" ) );
    EXPECT_TRUE( Provoked.Saw( "_bWriteMode" ) );
    EXPECT_TRUE( Provoked.Saw( "_pFile && _pFile->IsValid()" ) );
}

} // namespace

namespace
{

TEST_F( FileLoggerTest, RotationKeepsTheLastLogsAndDropsTheOldest )
{
    const std::string Base = _Root + "/logs/client.log";
    std::filesystem::create_directories( _Root + "/logs" );
    auto Write = []( const std::string& Path, const char* pText ) { std::ofstream( Path ) << pText; };
    auto Read = []( const std::string& Path ) {
        std::ifstream In( Path );
        return std::string( ( std::istreambuf_iterator<char>( In ) ), std::istreambuf_iterator<char>() );
    };
    // A gap in the numbers (no .2) is skipped; the oldest kept one goes.
    Write( Base, "run 5" );
    Write( Base + ".1", "run 4" );
    Write( Base + ".3", "run 2" );
    Write( Base + ".4", "run 1" );
    // With 4 logs kept, "run 1" in .4 is dropped, .3 moves to .4, .1 to .2 and the current log to
    // .1. The missing .2 leaves a gap that moves up to .3.
    RotateLogFiles( ( _Root + "\\logs\\client.log" ).c_str(), 4 );
    EXPECT_FALSE( std::filesystem::exists( Base ) );
    EXPECT_EQ( Read( Base + ".1" ), "run 5" );
    EXPECT_EQ( Read( Base + ".2" ), "run 4" );
    EXPECT_FALSE( std::filesystem::exists( Base + ".3" ) );
    EXPECT_EQ( Read( Base + ".4" ), "run 2" );
    EXPECT_FALSE( std::filesystem::exists( Base + ".5" ) );
    // Nothing there yet: nothing happens.
    RotateLogFiles( ( _Root + "/none/client.log" ).c_str(), 4 );
    // Rotating a log that does not exist must not create its directory either.
    EXPECT_FALSE( std::filesystem::exists( _Root + "/none" ) );
}

TEST( DebugOutputTest, AskedForByTheEnvironmentOnly )
{
    const char* pOld = std::getenv( "PALANDRY_DEBUG" );
    // The value is copied because the setenv calls below may invalidate the pointer from getenv.
    const std::optional<std::string> Old = pOld ? std::optional<std::string>( pOld ) : std::nullopt;
    struct
    {
        // Null stands for an unset variable. Unset, empty and "0" all mean no; "1" and "yes" mean
        // yes.
        const char* pValue;
        bool bAsked;
    } Cases[] = { { nullptr, false }, { "", false }, { "0", false }, { "1", true }, { "yes", true } };
    for ( const auto& Case : Cases )
    {
        if ( Case.pValue )
            setenv( "PALANDRY_DEBUG", Case.pValue, 1 );
        else
            unsetenv( "PALANDRY_DEBUG" );
        EXPECT_EQ( IsDebugOutputRequested(), Case.bAsked ) << ( Case.pValue ? Case.pValue : "(unset)" );
    }
    // Puts back the value found at the start, since the environment is shared by all tests in the
    // process. The loop uses EXPECT and not ASSERT, so a failure still gets here.
    if ( Old )
        setenv( "PALANDRY_DEBUG", Old->c_str(), 1 );
    else
        unsetenv( "PALANDRY_DEBUG" );
}

} // namespace
