#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "application/graphicssettings.h"
#include "clientbase/clientapplication.h"
#include "client/entrypoint.h"
#include "clientbase/soundtable.h"
#include "foundation/exception.h"
#include "foundation/log.h"
#include "platform/render/image.h"
#include "platform/render/gl/gldevice.h"
#include "platform/sound/audiodevice.h"
#include "platform/devices/openalsound.h"
#include "platform/window/window.h"
#include "system/sound.h"
#include "system/systemconfig.h"
#include "clientfixture.h"
#include "display.h"

namespace
{

struct TBox
{
    std::string Text;
    std::string Caption;
};

class CMemoryProbe : public CHardwareProbe
{
public:
    explicit CMemoryProbe( uint64_t nBytes ) : _nBytes( nBytes ) {}
    THardwareCaps Probe() override
    {
        THardwareCaps Caps = CBaselineHardwareProbe().Probe();
        Caps.bVideoMemoryKnown = true;
        Caps.nVideoMemoryBytes = _nBytes;
        return Caps;
    }

private:
    uint64_t _nBytes;
};

// Within a small tolerance per channel (the picture is a JPEG).
bool NearColor( uint32_t nPixel, uint32_t nColor )
{
    for ( int nShift : { 0, 8, 16 } )
        if ( std::abs( int( ( nPixel >> nShift ) & 0xFF ) - int( ( nColor >> nShift ) & 0xFF ) ) > 12 )
            return false;
    return true;
}

class CThrowingState : public CNullApplicationState
{
public:
    void Update() override { throw CD3DException( __LINE__, __FILE__, "lost device" ); }
};

struct EntryPointTest : CWorkingFolderFixture
{
    void SetUp() override
    {
        ASSERT_TRUE( testsupport::RequireDisplay() );
        CWorkingFolderFixture::SetUp();
        // Windowed, so no mode change is asked of the display.
        std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no size = { x = 800 y = 600 } }\n";
        PlatformSetMessageBoxHandler( [this]( TWindowHandle, const std::string& Text, const std::string& Caption,
                                              unsigned ) { Boxes.push_back( TBox{ Text, Caption } ); } );
        CAudioDevice::UseLoopback( 44100 );
    }
    void TearDown() override
    {
        PlatformSetMessageBoxHandler( nullptr );
        SetHardwareProbe( nullptr );
        SetSound( new CNullSound );
        CAudioDevice::UseLoopback( 0 );
        // A window destroyed at shutdown leaves its quit message behind: the
        // next run in this process starts with an empty queue.
        TWindowMessage Message;
        while ( PlatformPeekMessage( Message ) )
        {
        }
        CWorkingFolderFixture::TearDown();
    }

    std::vector<TBox> Boxes;
};

} // namespace

TEST_F( EntryPointTest, ClosingTheWindowEndsWithZeroAndWritesTheSettings )
{
    TClientOptions Options;
    bool bStarted = false;
    Options.OnStarted = [&bStarted]( CClientApplication& Application ) {
        bStarted = true;
        // Every sound of the table is loaded under its number.
        COpenALSound* pSound = dynamic_cast<COpenALSound*>( GetSound() );
        ASSERT_NE( pSound, nullptr );
        EXPECT_EQ( pSound->GetTrackCount(), SOUND_COUNT );
        EXPECT_EQ( pSound->GetTrack( 7 ), 0 );       // the intro sounds load first
        EXPECT_EQ( pSound->GetTrack( 0 ), 7 );
        EXPECT_GE( pSound->GetTrack( 82 ), 0 );
        // The graphics object runs on the window, with the loading screen and
        // the graphics definitions read and the loading screen taken down.
        CGraphics* pGraphics = Application.GetGraphics();
        ASSERT_NE( pGraphics, nullptr );
        EXPECT_EQ( pGraphics->GetScreenSize(), CPoint( 800, 600 ) );
        EXPECT_EQ( pGraphics->GetGraphicsSettings(), &Application.GetGraphicsSettings() );
        // The display (1280 x 1024) offers its mode to the settings screen.
        EXPECT_FALSE( Application.GetGraphicsSettings().GetDisplayModes().empty() );
        EXPECT_NE( pGraphics->FindObjectType( CString( "FirstLoadingScreen" ) ), nullptr );
        EXPECT_FALSE( pGraphics->IsLoadingScreenUp() );
        auto* pDevice = dynamic_cast<render::CGLDevice*>( pGraphics->GetDevice() );
        ASSERT_NE( pDevice, nullptr );
        SImage Shown;
        ASSERT_TRUE( pDevice->ReadPresented( Shown ) );
        // The window shows the loading screen's last step: the picture with
        // the full bar in its frame (800 x 600: the bar from x 31 to 769,
        // y 539 to 553).
        ASSERT_EQ( Shown.nWidth, 800u );
        ASSERT_EQ( Shown.nHeight, 600u );
        struct
        {
            int x, y;
            uint32_t nColor;
        } Expected[] = { { 400, 546, 0xFF3333 },    // the bar
                         { 40, 546, 0xFF3333 },     // its left end
                         { 760, 546, 0xFF3333 },    // and its right end
                         { 400, 414, 0x375E3B } };  // the conference table's baize above
        for ( const auto& Point : Expected )
            EXPECT_TRUE( NearColor( Shown.Pixels[size_t( Point.y ) * Shown.nWidth + size_t( Point.x )], Point.nColor ) )
                << Point.x << "," << Point.y << ": " << std::hex << Shown.Pixels[size_t( Point.y ) * 800 + size_t( Point.x )];
        PlatformInjectClose( Application.GetWindow() );
    };
    EXPECT_EQ( RunClient( Options ), CLIENT_EXIT_OK );
    EXPECT_TRUE( bStarted );
    EXPECT_TRUE( Boxes.empty() );
    EXPECT_NE( ReadText( "settings.txt" ).find( "firstRun=no" ), std::string::npos );
    const std::string Log = ReadText( "logs/palandryclient.log" );
    EXPECT_EQ( Log.rfind( "Palandry Client Main Release", 0 ), 0u );
    EXPECT_NE( Log.find( "Palandry starting..." ), std::string::npos );
    EXPECT_NE( Log.find( "Palandry running" ), std::string::npos ) << "the main loop's start is logged";
}

TEST_F( EntryPointTest, CtrlCAndTerminationEndLikeTheQuitButtonAndWriteTheSettings )
{
    for ( const int nSignal : { SIGINT, SIGTERM } )
    {
        std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no size = { x = 800 y = 600 } }\n";
        TClientOptions Options;
        Options.OnStarted = [nSignal]( CClientApplication& ) { std::raise( nSignal ); };
        EXPECT_EQ( RunClient( Options ), CLIENT_EXIT_OK ) << nSignal;
        EXPECT_NE( ReadText( "settings.txt" ).find( "firstRun=no" ), std::string::npos ) << nSignal;
    }
}

TEST_F( EntryPointTest, WithoutTheGraphicsDefinitionsTheProcessEndsAtOnce )
{
    std::filesystem::remove( "interface/graphics.txt" );
    const std::string Before = ReadText( "settings.txt" );
    // The process ends with the box shown: its text goes to the error output.
    GTEST_FLAG_SET( death_test_style, "threadsafe" );
    PlatformSetMessageBoxHandler( []( TWindowHandle, const std::string& Text, const std::string& Caption, unsigned ) {
        std::cerr << Caption << " " << Text << std::endl;
    } );
    // The child process ends without tearing its test down: it makes its
    // working folder in a folder of this test's own, which goes afterwards.
    char Children[] = "/tmp/palandry_deathXXXXXX";
    ASSERT_NE( mkdtemp( Children ), nullptr );
    setenv( "PALANDRY_CLIENT_TEST_TMP", Children, 1 );
    EXPECT_EXIT( RunClient(), testing::ExitedWithCode( 255 ),
                 "Error! Couldn't find the file \"interface.graphics.txt\"..Please check your working directory." );
    unsetenv( "PALANDRY_CLIENT_TEST_TMP" );
    EXPECT_EQ( std::distance( std::filesystem::directory_iterator( Children ), std::filesystem::directory_iterator() ), 1 );
    std::filesystem::remove_all( Children );
    EXPECT_EQ( ReadText( "settings.txt" ), Before );
}

TEST_F( EntryPointTest, TooLittleVideoMemoryStopsWithOneAndWritesNothing )
{
    SetHardwareProbe( new CMemoryProbe( 27999999 ) );
    // The last run's log is kept beside the new one; debug lines were not
    // asked for and go nowhere.
    std::filesystem::create_directories( "logs" );
    std::ofstream( "logs/palandryclient.log" ) << "the last run";
    unsetenv( "PALANDRY_DEBUG" );
    const std::string Before = ReadText( "settings.txt" );
    EXPECT_EQ( RunClient(), CLIENT_EXIT_VIDEO_MEMORY );
    ASSERT_EQ( Boxes.size(), 1u );
    EXPECT_EQ( Boxes[0].Text, "32MB of video memory required to run this game!" );
    EXPECT_EQ( ReadText( "settings.txt" ), Before );
    EXPECT_NE( ReadText( "logs/palandryclient.log" ).find( "ERROR, 32MB of memory is required, you have 27." ),
               std::string::npos );
    EXPECT_EQ( ReadText( "logs/palandryclient.log.1" ), "the last run" );
    EXPECT_NE( dynamic_cast<CNullLogger*>( GetDebugSink() ), nullptr );
}

TEST_F( EntryPointTest, ExactlyTheMinimumStarts )
{
    SetHardwareProbe( new CMemoryProbe( 28000000 ) );
    TClientOptions Options;
    Options.OnStarted = []( CClientApplication& Application ) { PlatformInjectClose( Application.GetWindow() ); };
    EXPECT_EQ( RunClient( Options ), CLIENT_EXIT_OK );
    EXPECT_TRUE( Boxes.empty() );
}

TEST_F( EntryPointTest, AnExceptionInTheLoopIsReportedAndShutDownInOrder )
{
    TClientOptions Options;
    Options.OnStarted = []( CClientApplication& Application ) { Application.SetNextState( new CThrowingState ); };
    EXPECT_EQ( RunClient( Options ), CLIENT_EXIT_FATAL );
    ASSERT_EQ( Boxes.size(), 1u );
    EXPECT_EQ( Boxes[0].Caption, "Programming error!" );
    EXPECT_EQ( Boxes[0].Text.rfind( "D3D exception:\n", 0 ), 0u );
    EXPECT_NE( Boxes[0].Text.find( "lost device" ), std::string::npos );
    EXPECT_NE( ReadText( "settings.txt" ).find( "firstRun=no" ), std::string::npos );
}

TEST_F( EntryPointTest, AFileErrorIsReportedWithItsDescription )
{
    TClientOptions Options;
    Options.OnStarted = []( CClientApplication& ) {
        throw CFileException( __LINE__, __FILE__, "Could not open file: interface\\mapguitypes.txt" );
    };
    EXPECT_EQ( RunClient( Options ), CLIENT_EXIT_FATAL );
    ASSERT_EQ( Boxes.size(), 1u );
    EXPECT_EQ( Boxes[0].Text.rfind( "CException: ", 0 ), 0u );
    EXPECT_NE( Boxes[0].Text.find( "mapguitypes.txt" ), std::string::npos );
}

TEST( SoundTableTest, EveryNumberHasOneFileAndEveryFileExists )
{
    std::vector<int> Seen( SOUND_COUNT, 0 );
    for ( int i = 0; i < SOUND_COUNT; ++i )
    {
        const TSoundEntry& Entry = GetSoundTable()[i];
        ASSERT_GE( Entry.nNumber, 0 );
        ASSERT_LT( Entry.nNumber, SOUND_COUNT );
        ++Seen[Entry.nNumber];
        EXPECT_TRUE( GetSystemConfig()->FileExists( Entry.pFileName ) || std::ifstream(
            std::string( PALANDRY_DATA_DIR ) + "/sound/" + ( Entry.pFileName + 6 ) ).good() ) << Entry.pFileName;
    }
    EXPECT_EQ( Seen, std::vector<int>( SOUND_COUNT, 1 ) );
    EXPECT_STREQ( GetSoundFileName( 82 ), "sound\\windowopen.wav" );
    EXPECT_STREQ( GetSoundFileName( 0 ), "sound\\austria_short.wav" );
    EXPECT_STREQ( GetSoundFileName( 7 ), "sound\\austria_intro.wav" );
    EXPECT_EQ( GetSoundFileName( 83 ), nullptr );
}

// A video driver that does not exist: no window can be made. The video
// that an earlier client of the program started is let go first (no window
// of it is left), and the driver's name goes when the test ends, since the
// programs later tests start inherit it.
class NoDisplayTest : public CWorkingFolderFixture
{
protected:
    void SetUp() override
    {
        CWorkingFolderFixture::SetUp();
        if ( const char* pDriver = std::getenv( "SDL_VIDEODRIVER" ) )
            _OldDriver = pDriver;
        PlatformShutdownVideo();
        setenv( "SDL_VIDEODRIVER", "no_such_driver", 1 );
    }
    void TearDown() override
    {
        if ( _OldDriver )
            setenv( "SDL_VIDEODRIVER", _OldDriver->c_str(), 1 );
        else
            unsetenv( "SDL_VIDEODRIVER" );
        CWorkingFolderFixture::TearDown();
    }
    std::optional<std::string> _OldDriver;
};

TEST_F( NoDisplayTest, NoWindowStopsWithAMessage )
{
    std::vector<TBox> Boxes;
    PlatformSetMessageBoxHandler( [&Boxes]( TWindowHandle, const std::string& Text, const std::string& Caption,
                                            unsigned ) { Boxes.push_back( TBox{ Text, Caption } ); } );
    // Should a window open after all, the run is ended rather than left
    // waiting.
    TClientOptions Options;
    Options.OnStarted = []( CClientApplication& Application ) {
        ADD_FAILURE() << "a window was opened";
        PlatformInjectClose( Application.GetWindow() );
    };
    EXPECT_EQ( RunClient( Options ), CLIENT_EXIT_FATAL );
    PlatformSetMessageBoxHandler( nullptr );
    ASSERT_EQ( Boxes.size(), 1u );
    EXPECT_NE( Boxes[0].Text.find( "window could not be opened" ), std::string::npos );
}
