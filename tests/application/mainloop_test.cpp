/*
 * Drives a real CApplication on the test display and checks what its loop does with states, input,
 * volumes, frame pacing, window size and shutdown. The fixture builds the application from a
 * temporary settings file; recording states, sound and music write into the fixture's lists, which
 * the tests compare after running frames. A state given to SetNextState is entered only when a
 * frame runs, so tests run one frame before they look at its behaviour. Input is injected at the
 * platform's window and reaches the state or the devices through later frames. The idle wait and
 * the mouse speed mapping are tested as plain functions, without a window.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "application/application.h"
#include "application/framepacing.h"
#include "foundation/log.h"
#include "platform/devices/devices.h"
#include "platform/window/window.h"
#include "system/devicefactory.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/mswindxsysconfig.h"
#include "system/sound.h"
#include "display.h"

namespace
{

// Writes the log of every call it gets into a shared list.
class CRecordingState : public CApplicationState
{
public:
    // The list is held by reference and must outlive the state, since even the destructor writes
    // to it.
    CRecordingState( const std::string& Name, std::vector<std::string>& Log ) : _Name( Name ), _Log( Log ) {}
    ~CRecordingState() override { _Log.push_back( _Name + " deleted" ); }
    // The line is written before OnUpdate runs, so whatever the callback causes stands after it in
    // the list. An empty OnUpdate is skipped.
    void Update() override { _Log.push_back( _Name + " update" ); if ( OnUpdate ) OnUpdate(); }
    void SetInputDevices( CMouse* pMouse, CKeyboard* pKeyboard ) override
    {
        _Log.push_back( _Name + " devices" );
        Mouse = pMouse;
        Keyboard = pKeyboard;
    }
    void Enter() override { _Log.push_back( _Name + " enter" ); }
    void Leave() override { _Log.push_back( _Name + " leave" ); }
    void OnEntered() override { _Log.push_back( _Name + " entered" ); }
    // Key messages go into a list of their own, so they do not disturb the tests that compare the
    // order of calls in _Log.
    void OnKeyMessage( uint32_t nMessage, uintptr_t wParam ) override { Keys.push_back( { nMessage, wParam } ); }

    std::function<void()> OnUpdate;
    std::vector<std::pair<uint32_t, uintptr_t>> Keys;
    // Null until the application hands the devices over, which it does just before Enter.
    CMouse* Mouse = nullptr;
    CKeyboard* Keyboard = nullptr;

private:
    std::string _Name;
    std::vector<std::string>& _Log;
};

class CVolumeSound : public CNullSound
{
public:
    explicit CVolumeSound( std::vector<float>& Log ) : _Log( Log ) {}
    // Declaring one SetVolume hides the base's overloads of that name; the using-declaration below
    // makes them visible again.
    void SetVolume( float fLevel ) override { _Log.push_back( fLevel ); }
    using CNullSound::SetVolume;

private:
    std::vector<float>& _Log;
};

class CVolumeMusic : public CNullMusic
{
public:
    explicit CVolumeMusic( std::vector<float>& Log ) : _Log( Log ) {}
    bool SetVolume( float fLevel ) override { _Log.push_back( fLevel ); return true; }
    using CNullMusic::SetVolume;

private:
    std::vector<float>& _Log;
};

class CEndListener : public CApplicationListener
{
public:
    void OnApplicationEnd() override { ++nCalls; }
    int nCalls = 0;
};

// Owns everything the application is given pointers to, so a test can change Settings between
// frames and see the loop react.
struct MainLoopTest : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE( testsupport::RequireDisplay() );
        // The program installs the platform's devices at start-up.
        SetDeviceFactory( &Devices );
        SetSystemConfig( &Config );
        // mkstemp writes the unique name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char Name[] = "/tmp/palandry_settingsXXXXXX";
        const int nFd = mkstemp( Name );
        ASSERT_GE( nFd, 0 );
        // Only the name is needed: the file is opened again by name below.
        close( nFd );
        SettingsFile = Name;
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before Load reads it.
        std::ofstream( SettingsFile ) << "graphics = { fullScreen = no size = { x = 640 y = 480 } }\n";
        Settings.Load( SettingsFile.c_str() );
        // Sound and music write into vectors of this fixture, so TearDown replaces them while the
        // vectors still exist.
        SetSound( new CVolumeSound( SoundVolumes ) );
        SetMusic( new CVolumeMusic( MusicVolumes ) );
        pApplication.reset( new CApplication( &Config, &Settings, "Test", "Test v1" ) );
        ASSERT_NE( pApplication->GetWindow(), nullptr );
    }
    void TearDown() override
    {
        // The application goes first, while the sound, the music and the device factory it ran
        // with are still installed.
        pApplication.reset();
        SetSound( new CNullSound );
        ClearMusic();
        SetDeviceFactory( nullptr );
        std::remove( SettingsFile.c_str() );
    }
    // Runs frames until the condition holds (bounded).
    template <class F>
    bool RunUntil( F Condition )
    {
        // The condition is tested before each frame, so one that already holds runs no frame.
        // After 200 frames the loop gives up, and the last evaluation below decides the result.
        for ( int i = 0; i < 200 && !Condition(); ++i )
            pApplication->RunFrames( 1 );
        return Condition();
    }

    CPlatformDevices Devices;
    CMsWinDxSysConfig Config;
    CSettings Settings;
    std::string SettingsFile;
    std::vector<float> SoundVolumes, MusicVolumes;
    std::vector<std::string> Log;
    // Declared last and therefore destroyed first, ahead of the settings, the configuration and
    // the lists that it and its states refer to. TearDown normally empties it before that.
    std::unique_ptr<CApplication> pApplication;
};

} // namespace

TEST_F( MainLoopTest, TwoStateChangesInOneFrameEnterOnlyTheSecond )
{
    CRecordingState* pFirst = new CRecordingState( "first", Log );
    pApplication->SetNextState( pFirst );
    pApplication->RunFrames( 1 );
    Log.clear();
    // Set only after the first frame, so the two changes fall into the second one. That frame also
    // deletes pFirst, so the callback runs once.
    pFirst->OnUpdate = [this] {
        pApplication->SetNextState( new CRecordingState( "a", Log ) );
        pApplication->SetNextState( new CRecordingState( "b", Log ) );
    };
    pApplication->RunFrames( 1 );
    // The second SetNextState deletes the waiting "a" at once, and "a" never got devices or an
    // enter. The change itself comes after the update: the old state is left and deleted before
    // "b" gets its devices. "b" is not updated in the frame that enters it.
    EXPECT_EQ( Log, ( std::vector<std::string>{ "first update", "a deleted", "first leave", "first deleted",
                                                "b devices", "b enter", "b entered" } ) );
    EXPECT_NE( pApplication->GetCurrentState(), nullptr );
}

TEST_F( MainLoopTest, TheSameStateAgainIsReenteredNotDeleted )
{
    CRecordingState* pState = new CRecordingState( "s", Log );
    pApplication->SetNextState( pState );
    pApplication->RunFrames( 1 );
    Log.clear();
    pApplication->SetNextState( pState );
    pApplication->RunFrames( 1 );
    // The state goes through a full leave and enter, but "s deleted" must not appear: the pointer
    // waiting is the current one, and deleting it would leave the loop with a dead state.
    EXPECT_EQ( Log, ( std::vector<std::string>{ "s update", "s leave", "s devices", "s enter", "s entered" } ) );
    EXPECT_EQ( pApplication->GetCurrentState(), pState );
}

TEST_F( MainLoopTest, VolumesArePushedOnceWhenTheyChange )
{
    Settings.master_volume = 50.0f;
    Settings.music_volume = 80.0f;
    pApplication->RunFrames( 3 );
    // Volumes are percentages and the master volume scales both: 50 gives 0.5 for the sound, and
    // 50 with 80 gives 0.5 * 0.8 = 0.4 for the music. Three frames ran, yet each was pushed once.
    EXPECT_EQ( SoundVolumes, std::vector<float>{ 0.5f } );
    ASSERT_EQ( MusicVolumes.size(), 1u );
    EXPECT_FLOAT_EQ( MusicVolumes[0], 0.4f );
    Settings.sound_fx_volume = 0.0f;
    pApplication->RunFrames( 2 );
    // Sound effects at 0 give 0.5 * 0 = 0. The music's product did not change, so it gets no
    // second push.
    EXPECT_EQ( SoundVolumes, ( std::vector<float>{ 0.5f, 0.0f } ) );
    EXPECT_EQ( MusicVolumes.size(), 1u );
}

TEST_F( MainLoopTest, InjectedKeysArriveAsVirtualKeysAndCharacters )
{
    CRecordingState* pState = new CRecordingState( "s", Log );
    pApplication->SetNextState( pState );
    pApplication->RunFrames( 1 );
    const TWindowHandle hWnd = pApplication->GetWindow();
    PlatformInjectKey( hWnd, KEY_BACK, true );
    PlatformInjectKey( hWnd, KEY_BACK, false );
    PlatformInjectKey( hWnd, KEY_A, true );
    // The text is UTF-8: the two bytes C3 A9 are one character and arrive as a single WM_CHAR with
    // 0xE9.
    PlatformInjectText( hWnd, "a\xC3\xA9" );
    PlatformInjectKey( hWnd, KEY_UP, true );
    ASSERT_TRUE( RunUntil( [pState] { return pState->Keys.size() >= 6; } ) );
    // Backspace brings its own WM_CHAR with 8, while the letter's character comes only from the
    // injected text: KEY_A alone gives just WM_KEYDOWN 65. The arrow key gives no character, and
    // the release of backspace is not passed to the state.
    const std::vector<std::pair<uint32_t, uintptr_t>> Expected = {
        { WM_KEYDOWN, 8 }, { WM_CHAR, 8 }, { WM_KEYDOWN, 65 }, { WM_CHAR, 'a' }, { WM_CHAR, 0xE9 }, { WM_KEYDOWN, 38 } };
    EXPECT_EQ( pState->Keys, Expected );
    // The keyboard reads the same keys by scan offset.
    ASSERT_NE( pState->Keyboard, nullptr );
    pState->Keyboard->Update();
    EXPECT_TRUE( pState->Keyboard->IsKeyDown( KEY_UP ) );
    EXPECT_TRUE( pState->Keyboard->IsKeyDown( KEY_A ) );
    EXPECT_FALSE( pState->Keyboard->IsKeyDown( KEY_BACK ) );
    // Backspace is up again by now, but its press is still reported as an event, so a key tapped
    // between two updates is not lost.
    EXPECT_TRUE( pState->Keyboard->IsKeyEvent( KEY_BACK, true ) );
}

TEST_F( MainLoopTest, MouseReadsInjectedMovementWheelAndButtons )
{
    CRecordingState* pState = new CRecordingState( "s", Log );
    pApplication->SetNextState( pState );
    pApplication->RunFrames( 1 );
    CMouse* pMouse = pState->Mouse;
    ASSERT_NE( pMouse, nullptr );
    // Read once before anything is injected, so that the second Update takes in what is injected
    // after this point.
    pMouse->Update();
    const TWindowHandle hWnd = pApplication->GetWindow();
    PlatformInjectMouseMotion( hWnd, 30, 20 );
    PlatformInjectWheel( hWnd, -1 );
    PlatformInjectMouseButton( hWnd, 1, true );
    pApplication->RunFrames( 2 );
    pMouse->Update();
    // mouse_speed 50 gives sensitivity 2: movement unscaled.
    EXPECT_EQ( pMouse->GetPosition(), CPoint( 30, 20 ) );
    // One notch counts 120 and the reading is a hundred times that, so a turn of -1 gives -12000.
    EXPECT_EQ( pMouse->GetWheelDelta(), -120 * 100 );
    // Button number 1 of the injection is the right button here.
    EXPECT_TRUE( pMouse->IsRightButtonDown() );
}

// A screen whose only changes are slow animations of its own: once nobody
// has touched the window for a second, the program's loop draws it at the
// rate it asks for, and a message brings the full rate back at once. A
// screen that animates, and one that cannot tell while its pictures change,
// keep the full rate.
TEST_F( MainLoopTest, AnUntouchedScreenIsDrawnAtTheRateItAsksFor )
{
    using Clock = std::chrono::steady_clock;
    struct CPacedState : CRecordingState
    {
        using CRecordingState::CRecordingState;
        std::chrono::milliseconds GetIdleFrameInterval() const override { return Interval; }
        std::chrono::milliseconds Interval{ 0 };
    };
    // Only 200 is a real interval. The two framepacing constants are marks, not positive times,
    // and take the else branch below.
    for ( const int nInterval : { 200, int( framepacing::UNKNOWN.count() ), int( framepacing::ANIMATING.count() ) } )
    {
        SCOPED_TRACE( nInterval );
        CPacedState* pState = new CPacedState( "s", Log );
        pState->Interval = std::chrono::milliseconds( nInterval );
        std::vector<Clock::time_point> Updates;
        pState->OnUpdate = [&Updates] { Updates.push_back( Clock::now() ); };
        pApplication->SetNextState( pState );
        pApplication->RunFrames( 1 );
        Updates.clear();
        const Clock::time_point Start = Clock::now();
        pApplication->RunFor( std::chrono::milliseconds( 3000 ) );
        auto Between = [&]( int nFrom, int nTo ) {
            return std::count_if( Updates.begin(), Updates.end(), [&]( Clock::time_point At ) {
                return At >= Start + std::chrono::milliseconds( nFrom ) && At < Start + std::chrono::milliseconds( nTo );
            } );
        };
        // The first span ends before the second of quiet is over, and the other starts well after
        // it. The time from 900 to 1300 ms, where the rate changes, is left out.
        const auto nTouched = Between( 0, 900 ), nUntouched = Between( 1300, 3000 );
        // The full rate is many frames a second even in a sanitizer build on
        // a loaded machine; the paced rate is at most five a second.
        EXPECT_GT( nTouched, 12 ) << "the full rate while the window was touched lately";
        if ( nInterval > 0 )
        {
            // For 200 ms this is 1700 / 200 = 8 in whole numbers, plus 2 for frames at the edges
            // and for jitter: at most 10 updates.
            EXPECT_LE( nUntouched, 1700 / nInterval + 2 ) << "the rate asked for";
            // A slow rate must not become a standstill: the screen still has to be drawn now and
            // then.
            EXPECT_GE( nUntouched, 2 );
            // A message: the next frame comes at once, and the full rate.
            PlatformInjectMouseMotion( pApplication->GetWindow(), 5, 5 );
            const Clock::time_point Moved = Clock::now();
            // Emptied after the injection, so the front entry is the first frame that follows the
            // movement.
            Updates.clear();
            pApplication->RunFor( std::chrono::milliseconds( 400 ) );
            ASSERT_FALSE( Updates.empty() );
            EXPECT_LT( Updates.front() - Moved, std::chrono::milliseconds( 100 ) );
            // At the paced rate 400 ms would hold about two updates, so more than ten means that
            // the full rate is back.
            EXPECT_GT( Updates.size(), 10u );
        }
        else
            EXPECT_GT( nUntouched, 20 ) << "animating, or no rate asked for: no wait without the pictures' say";
    }
}

// The loop's wait after a frame. A screen that says it animates is never
// waited for, however many of its pictures came out the same in a row (a
// playback's pause between two steps) and however long its frames took; a
// screen that cannot tell waits once its pictures stopped changing; one
// that knows its interval gets it, stretched so the program takes at most a
// twelfth of a core.
TEST( MainLoopWaitTest, TheWaitAfterAFrameFollowsWhatTheScreenSays )
{
    using std::chrono::milliseconds;
    const milliseconds ANIMATING = framepacing::ANIMATING, UNKNOWN = framepacing::UNKNOWN;
    // Interval is what the screen answers, fCycleCpu the processor time of one cycle in seconds,
    // and nUnchanged the number of equal pictures in a row.
    struct SCase
    {
        const char* pWhat;
        bool bUntouched;
        milliseconds Interval, SinceFrameStart;
        double fCycleCpu;
        int nUnchanged;
        milliseconds Wait;
    };
    for ( const SCase& Case : {
              SCase{ "animating, its pictures the same", true, ANIMATING, milliseconds( 5 ), 0.005, 12, milliseconds( 0 ) },
              SCase{ "animating, a long frame", true, ANIMATING, milliseconds( 120 ), 0.3, 3, milliseconds( 0 ) },
              SCase{ "touched lately", false, UNKNOWN, milliseconds( 5 ), 0.005, 12, milliseconds( 0 ) },
              SCase{ "cannot tell, pictures changing", true, UNKNOWN, milliseconds( 5 ), 0.005, 2, milliseconds( 0 ) },
              SCase{ "cannot tell, three the same", true, UNKNOWN, milliseconds( 5 ), 0.005, 3, milliseconds( 200 ) },
              SCase{ "its own interval", true, milliseconds( 250 ), milliseconds( 10 ), 0.005, 0, milliseconds( 240 ) },
              SCase{ "a twelfth of a core", true, milliseconds( 250 ), milliseconds( 10 ), 0.05, 0, milliseconds( 590 ) },
              SCase{ "at most two seconds", true, milliseconds( 250 ), milliseconds( 10 ), 1.0, 0, milliseconds( 1990 ) },
              SCase{ "touched, its own interval", false, milliseconds( 250 ), milliseconds( 10 ), 0.05, 0, milliseconds( 0 ) } } )
    {
        SCOPED_TRACE( Case.pWhat );
        // The wait is the larger of the interval and twelve times the processor time, at most 2000
        // ms, less the time since the frame began. With 250 ms and 0.005 s it is 250 - 10 = 240;
        // with 0.05 s, 600 - 10 = 590; with 1.0 s, 2000 - 10 = 1990. A screen that cannot tell
        // gets the whole 200 ms from the third equal picture on. A window touched lately gets no
        // wait.
        EXPECT_EQ( std::chrono::duration_cast<milliseconds>( framepacing::IdleWait(
                       Case.bUntouched, Case.Interval, Case.SinceFrameStart, Case.fCycleCpu, Case.nUnchanged ) ),
                   Case.Wait );
    }
}

// With debug output asked for, each screen left writes its frames to the
// log: how many were made and shown, their median and 95th-percentile time.
TEST_F( MainLoopTest, WithDebugOutputEachScreenLeftLogsItsFrames )
{
    struct CLines : CLogger
    {
        void Log( uint32_t, const CString&, int, const CString& Text ) override { Lines.push_back( Text.GetCharPtr() ); }
        std::vector<std::string> Lines;
    } Collector;
    SetLogger( new CDefaultLogger() );
    RegisterLogger( LOG_KERNEL_RELEASE, &Collector );
    const char* pWas = std::getenv( "PALANDRY_DEBUG" );
    // Copied into a string, because the pointer from getenv need not stay valid once setenv or
    // unsetenv changes the variable.
    const std::string Was = pWas ? pWas : "";
    for ( const bool bDebug : { false, true } )
    {
        SCOPED_TRACE( bDebug ? "debug" : "no debug" );
        if ( bDebug )
            setenv( "PALANDRY_DEBUG", "1", 1 );
        else
            unsetenv( "PALANDRY_DEBUG" );
        pApplication->SetNextState( new CRecordingState( "s", Log ) );
        pApplication->RunFrames( 1 );
        // In the second round, entering "s" leaves the "t" of the first round with debug output
        // already on. Clearing here keeps the lines of that change out of the count.
        Collector.Lines.clear();
        pApplication->RunFrames( 4 );
        pApplication->SetNextState( new CRecordingState( "t", Log ) );
        pApplication->RunFrames( 1 );
        std::vector<std::string> Frames;
        for ( const std::string& Line : Collector.Lines )
            if ( Line.find( "frames of" ) != std::string::npos )
                Frames.push_back( Line );
        if ( !bDebug )
        {
            EXPECT_TRUE( Frames.empty() );
            continue;
        }
        ASSERT_EQ( Frames.size(), 1u );
        // Five frames are four from RunFrames( 4 ) and the one that still updates "s" before "t"
        // takes over. The frame that entered "s" is not counted.
        EXPECT_NE( Frames[0].find( "CRecordingState: 5 made, 0 shown; median " ), std::string::npos ) << Frames[0];
        EXPECT_NE( Frames[0].find( " ms, 95th percentile " ), std::string::npos ) << Frames[0];
    }
    // The environment belongs to the whole process, so the value found at the start is put back,
    // or the variable removed if there was none.
    if ( pWas )
        setenv( "PALANDRY_DEBUG", Was.c_str(), 1 );
    else
        unsetenv( "PALANDRY_DEBUG" );
    UnregisterLogger( &Collector );
    SetLogger( new CNullLogger() );
}

TEST_F( MainLoopTest, ClosingTheWindowLeavesTheStateAndEndsTheLoop )
{
    CEndListener Listener;
    pApplication->AddListener( &Listener );
    pApplication->SetNextState( new CRecordingState( "s", Log ) );
    pApplication->RunFrames( 1 );
    PlatformInjectClose( pApplication->GetWindow() );
    Log.clear();
    // Run would go on for as long as the window stays open; the close injected above is what lets
    // it return.
    EXPECT_EQ( pApplication->Run(), 0 );
    ASSERT_FALSE( Log.empty() );
    // Only the last line is compared, since an update may come before it. It is "leave" and not
    // "deleted": the state still exists when Run returns.
    EXPECT_EQ( Log.back(), "s leave" );
    EXPECT_EQ( Listener.nCalls, 1 );
    EXPECT_EQ( pApplication->GetWindow(), nullptr );
}

TEST_F( MainLoopTest, AnApplicationGoneLeavesNothingToEndTheNext )
{
    // Another application in the same process runs on: the window the first
    // one took down with it asks no loop to end.
    pApplication.reset();
    pApplication.reset( new CApplication( &Config, &Settings, "Test", "Test v1" ) );
    ASSERT_NE( pApplication->GetWindow(), nullptr );
    // False means that the loop was not asked to end. A quit message left by the first window
    // would be met within these frames.
    EXPECT_FALSE( pApplication->RunFrames( 3 ) );
    EXPECT_NE( pApplication->GetWindow(), nullptr );
}

// The test display is 2560 x 1440: the window stands in its middle.
TEST_F( MainLoopTest, ClientAreaHasTheConfiguredSizeCentredOnTheDisplay )
{
    int nWidth = 0, nHeight = 0, x = 0, y = 0;
    PlatformGetClientRect( pApplication->GetWindow(), nWidth, nHeight );
    PlatformGetWindowPosition( pApplication->GetWindow(), x, y );
    EXPECT_EQ( nWidth, 640 );
    EXPECT_EQ( nHeight, 480 );
    // The space left over is halved: x is 1920 / 2 = 960 and y is 960 / 2 = 480.
    EXPECT_EQ( x, ( 2560 - 640 ) / 2 );
    EXPECT_EQ( y, ( 1440 - 480 ) / 2 );
    EXPECT_TRUE( PlatformIsOpenGLWindow( pApplication->GetWindow() ) );
}

// A first start, whose settings name no size, opens on the whole display; a
// size larger than the display in either direction becomes the display's, so
// that nothing of the window is cut off; a smaller size is kept.
TEST_F( MainLoopTest, TheWindowNeverExceedsTheDisplay )
{
    struct TCase { const char* pSettings; int nWidth, nHeight; };
    // One direction too large is enough to replace both: 3000 x 1000 becomes 2560 x 1440, not 2560
    // x 1000.
    const TCase Cases[] = { { "graphics = { fullScreen = no }", 2560, 1440 },
                            { "graphics = { fullScreen = no size = { x = 3000 y = 1000 } }", 2560, 1440 },
                            { "graphics = { fullScreen = no size = { x = 2000 y = 1600 } }", 2560, 1440 },
                            { "graphics = { fullScreen = no size = { x = 1280 y = 720 } }", 1280, 720 } };
    for ( const TCase& Case : Cases )
    {
        pApplication.reset();
        std::ofstream( SettingsFile ) << Case.pSettings << "\n";
        // A new object for each case, so that a size read in an earlier round cannot stand in for
        // one the file does not name.
        CSettings Fresh;
        Fresh.Load( SettingsFile.c_str() );
        pApplication.reset( new CApplication( &Config, &Fresh, "Test", "Test v1" ) );
        ASSERT_NE( pApplication->GetWindow(), nullptr ) << Case.pSettings;
        // The position starts at -1, so a call that did not fill it in would fail the checks for
        // at least 0.
        int nWidth = 0, nHeight = 0, x = -1, y = -1;
        PlatformGetClientRect( pApplication->GetWindow(), nWidth, nHeight );
        PlatformGetWindowPosition( pApplication->GetWindow(), x, y );
        EXPECT_EQ( nWidth, Case.nWidth ) << Case.pSettings;
        EXPECT_EQ( nHeight, Case.nHeight ) << Case.pSettings;
        EXPECT_GE( x, 0 ) << Case.pSettings;
        EXPECT_GE( y, 0 ) << Case.pSettings;
        EXPECT_LE( x + nWidth, 2560 ) << Case.pSettings;
        EXPECT_LE( y + nHeight, 1440 ) << Case.pSettings;
        // The size chosen is the one the settings keep and the screens lay out for.
        EXPECT_EQ( Fresh.GetGraphicsSettings().GetSize().x, Case.nWidth ) << Case.pSettings;
        EXPECT_EQ( Fresh.GetGraphicsSettings().GetSize().y, Case.nHeight ) << Case.pSettings;
        // Fresh ends with this round and the application was given its address, so the application
        // has to go before it.
        pApplication.reset();
    }
}

TEST( MouseSpeedTest, SpeedsMapToSensitivities )
{
    struct TCase { float fSpeed; int nSensitivity; };
    // Each step covers 25 and includes its upper end: 25 gives 1 and 26 gives 2. Speed 0 still
    // gives 1, and the steps go on above 100, where 101 gives 5.
    const TCase Cases[] = { { 0, 1 }, { 25, 1 }, { 26, 2 }, { 50, 2 }, { 51, 3 }, { 75, 3 }, { 76, 4 }, { 100, 4 },
                            { 101, 5 } };
    for ( const TCase& Case : Cases )
        EXPECT_EQ( MouseSpeedToSensitivity( Case.fSpeed ), Case.nSensitivity ) << Case.fSpeed;
}
