#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/graphicssettings.h"
#include "client/clientapplication.h"
#include "client/entrypoint.h"
#include "client/soundtable.h"
#include "foundation/exception.h"
#include "platform/sound/audiodevice.h"
#include "platform/sound/openalsound.h"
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
        PlatformInjectClose( Application.GetWindow() );
    };
    EXPECT_EQ( RunClient( Options ), CLIENT_EXIT_OK );
    EXPECT_TRUE( bStarted );
    EXPECT_TRUE( Boxes.empty() );
    EXPECT_NE( ReadText( "settings.txt" ).find( "firstRun=no" ), std::string::npos );
    const std::string Log = ReadText( "logs/palandryclient.log" );
    EXPECT_EQ( Log.rfind( "Palandry Client Main Release", 0 ), 0u );
    EXPECT_NE( Log.find( "Palandry starting..." ), std::string::npos );
    EXPECT_EQ( Log.find( "Hello world!" ), std::string::npos );
}

TEST_F( EntryPointTest, TooLittleVideoMemoryStopsWithOneAndWritesNothing )
{
    SetHardwareProbe( new CMemoryProbe( 27999999 ) );
    const std::string Before = ReadText( "settings.txt" );
    EXPECT_EQ( RunClient(), CLIENT_EXIT_VIDEO_MEMORY );
    ASSERT_EQ( Boxes.size(), 1u );
    EXPECT_EQ( Boxes[0].Text, "32MB of video memory required to run this game!" );
    EXPECT_EQ( ReadText( "settings.txt" ), Before );
    EXPECT_NE( ReadText( "logs/palandryclient.log" ).find( "ERROR, 32MB of memory is required, you have 27." ),
               std::string::npos );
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

using NoDisplayTest = CWorkingFolderFixture;

TEST_F( NoDisplayTest, NoWindowStopsWithAMessage )
{
    // A video driver that does not exist: no window can be made.
    setenv( "SDL_VIDEODRIVER", "no_such_driver", 1 );
    std::vector<TBox> Boxes;
    PlatformSetMessageBoxHandler( [&Boxes]( TWindowHandle, const std::string& Text, const std::string& Caption,
                                            unsigned ) { Boxes.push_back( TBox{ Text, Caption } ); } );
    EXPECT_EQ( RunClient(), CLIENT_EXIT_FATAL );
    PlatformSetMessageBoxHandler( nullptr );
    ASSERT_EQ( Boxes.size(), 1u );
    EXPECT_NE( Boxes[0].Text.find( "window could not be opened" ), std::string::npos );
}
