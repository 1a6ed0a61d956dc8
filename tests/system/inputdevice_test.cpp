/*
 * Drives the mouse and keyboard classes with hand-made input, so that their reactions are checked
 * without hardware or real time. A test feeds raw states or key events through a derived device,
 * which hands them to the base class's ApplyState or ApplyEvents. A recorder registered in the
 * listener lists notes what comes out, and the test compares those notes with the device's own
 * getters. The mouse's clocks are replaced by ones that move only when a test waits. The null
 * devices are checked for neutral answers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "system/clock.h"
#include "system/inputdevice.h"

namespace
{

// A clock the test sets by hand.
class CManualClock : public CClock
{
public:
    // Starting does not zero fTime; only Reset does, so a stopped clock keeps its reading.
    int Start() override { bRunning = true; return 1; }
    void Reset() override { bRunning = false; fTime = 0.0; }
    void Pause() override { bRunning = false; }
    void Resume() override { bRunning = true; }
    double GetTime() override { return fTime; }
    bool IsRunning() override { return bRunning; }

    double fTime = 0.0;
    bool bRunning = false;
};

// A mouse fed with raw states; its clocks advance when the test says.
class CFedMouse : public CMouse
{
public:
    CFedMouse()
    {
        for ( int i = 0; i < 3; ++i )
        {
            // The clock already in the base's slot is freed before the slot is overwritten.
            // Clocks[i] is a second pointer to the same object, kept because the test needs the
            // concrete type to set fTime.
            delete _pClocks[i];
            _pClocks[i] = Clocks[i] = new CManualClock;
        }
        // With an area of 1000 by 1000, positions such as (100, 100) lie well inside the limits.
        SetArea( CPoint( 1000, 1000 ) );
    }
    bool Update() override { return true; }
    void Feed( int dx, int dy, int nWheel = 0, bool bLeft = false )
    {
        TMouseState State;
        State.dx = dx;
        State.dy = dy;
        State.nWheel = nWheel;
        State.Buttons[0] = bLeft;
        ApplyState( State );
    }
    // Time passes for every running clock.
    void Wait( double fSeconds )
    {
        // Paused and reset clocks are skipped, so elapsed time is counted only for a clock the
        // mouse has started or resumed.
        for ( CManualClock* pClock : Clocks )
            if ( pClock->bRunning )
                pClock->fTime += fSeconds;
    }
    CManualClock* Clocks[3];
};

struct CMouseRecorder : CMousePressListener, CMouseReleaseListener, CMouseDoubleClickListener, CMouseMoveListener,
                        CMouseWheelListener
{
    void OnPress( const CMouseButtonEvent& ) override { ++nPresses; }
    // The release event is copied because the tests look at its positions after the call has
    // returned.
    void OnRelease( const CMouseButtonEvent& Event ) override { ++nReleases; LastRelease = Event; }
    void OnDoubleClick( const CMouseButtonEvent& ) override { ++nDoubleClicks; }
    void OnMove( CPoint Position ) override { Moves.push_back( Position ); }
    void OnWheel( int nWheel ) override { Wheels.push_back( nWheel ); }

    int nPresses = 0, nReleases = 0, nDoubleClicks = 0;
    CMouseButtonEvent LastRelease;
    std::vector<CPoint> Moves;
    std::vector<int> Wheels;
};

struct CFixture : ::testing::Test
{
    void SetUp() override
    {
        // AddListener exists once for each listener type the mouse inherits, so the call has to
        // name the list it means.
        Mouse.CListenerList<CMousePressListener>::AddListener( &Recorder );
        Mouse.CListenerList<CMouseReleaseListener>::AddListener( &Recorder );
        Mouse.CListenerList<CMouseDoubleClickListener>::AddListener( &Recorder );
        Mouse.CListenerList<CMouseMoveListener>::AddListener( &Recorder );
        Mouse.CListenerList<CMouseWheelListener>::AddListener( &Recorder );
    }
    CFedMouse Mouse;
    CMouseRecorder Recorder;
};

using MouseTest = CFixture;

} // namespace

TEST_F( MouseTest, SensitivityScalesMovementAndCarriesRemainders )
{
    // 1 halves (remainder carried), 2 to 4 keep, 5 (the start value) doubles.
    Mouse.SetPosition( CPoint( 100, 100 ) );
    // This runs at the start value 5, where 4 doubles to 8. It has to come before the first
    // accepted SetSensitivity call.
    Mouse.Feed( 4, 0 );
    EXPECT_EQ( Mouse.GetMovement().x, 8 );
    Mouse.SetSensitivity( 1 );
    Mouse.Feed( 3, 0 );
    // Half of 3 is 1 with 1 left over. The next 3 is added to that remainder, so 4 halves to 2.
    EXPECT_EQ( Mouse.GetMovement().x, 1 );
    Mouse.Feed( 3, 0 );
    EXPECT_EQ( Mouse.GetMovement().x, 2 );
    for ( int nSensitivity : { 2, 3, 4 } )
    {
        Mouse.SetSensitivity( nSensitivity );
        Mouse.Feed( 7, -3 );
        EXPECT_EQ( Mouse.GetMovement(), CPoint( 7, -3 ) ) << nSensitivity;
    }
    // Values outside 1 to 4 are ignored, so 5 never comes back.
    Mouse.SetSensitivity( 5 );
    // Both 5 and 0 are refused, which leaves the 4 set last by the loop.
    Mouse.SetSensitivity( 0 );
    EXPECT_EQ( Mouse.GetSensitivity(), 4 );
}

TEST_F( MouseTest, MoveListenersSeeTheUnclampedPosition )
{
    Mouse.SetArea( CPoint( 1024, 768 ) );
    Mouse.SetSensitivity( 3 );
    Mouse.SetPosition( CPoint( 1000, 10 ) );
    Mouse.Feed( 50, -20 );
    ASSERT_EQ( Recorder.Moves.size(), 1u );
    // The listener gets 1000 + 50 = 1050 and 10 - 20 = -10. The stored position is then held to
    // the area, giving 1024 and 0, so the far edge itself is a permitted position.
    EXPECT_EQ( Recorder.Moves[0], CPoint( 1050, -10 ) );
    EXPECT_EQ( Mouse.GetPosition(), CPoint( 1024, 0 ) );
    // An update without movement must not call the move listeners again.
    Mouse.Feed( 0, 0 );
    EXPECT_EQ( Recorder.Moves.size(), 1u );
}

TEST_F( MouseTest, HeldButtonPressesEveryUpdateAndReleasesOnce )
{
    // No time passes between these updates, yet the repeated presses of a held button must not be
    // taken for a double click.
    for ( int i = 0; i < 3; ++i )
        Mouse.Feed( 0, 0, 0, true );
    EXPECT_TRUE( Mouse.IsLeftButtonDown() );
    Mouse.Feed( 0, 0, 0, false );
    EXPECT_EQ( Recorder.nPresses, 3 );
    EXPECT_EQ( Recorder.nReleases, 1 );
    EXPECT_EQ( Recorder.nDoubleClicks, 0 );
    // A button that was not released is marked by the position (-1, -1), while the released one
    // carries the mouse position.
    EXPECT_EQ( Recorder.LastRelease.Right, CPoint( -1, -1 ) );
    EXPECT_EQ( Recorder.LastRelease.Left, Mouse.GetPosition() );
}

TEST_F( MouseTest, DoubleClicksCountInPairsWithinTheTime )
{
    auto Click = [this] { Mouse.Feed( 0, 0, 0, true ); Mouse.Feed( 0, 0, 0, false ); };
    // Presses pair up as first and second, third and fourth. The first pair is 0.1 seconds apart
    // and counts. The second is 0.3 apart and does not, but it is still used up, so the fifth
    // press opens a new pair although it follows the fourth by only 0.05.
    Click();
    Mouse.Wait( 0.1 );
    Click();
    EXPECT_EQ( Recorder.nDoubleClicks, 1 );
    // A slow pair gives none, and a quick third press only starts the clock.
    Click();
    Mouse.Wait( 0.3 );
    Click();
    Mouse.Wait( 0.05 );
    Click();
    EXPECT_EQ( Recorder.nDoubleClicks, 1 );
}

TEST_F( MouseTest, WheelListenersGetTheNewDelta )
{
    // Listeners hear of a changed delta: 120 is reported, then the fall to 0, and the second 0 is
    // silent.
    Mouse.Feed( 0, 0, 120 );
    Mouse.Feed( 0, 0, 0 );
    Mouse.Feed( 0, 0, 0 );
    EXPECT_EQ( Recorder.Wheels, ( std::vector<int>{ 120, 0 } ) );
    // Listeners get the raw 120, but the getters work in hundredfold units, so 120 reads as 12000
    // and -240 as -24000.
    EXPECT_EQ( Mouse.GetWheelTotal(), 120 * 100 );
    Mouse.Feed( 0, 0, -240 );
    EXPECT_EQ( Mouse.GetWheelDelta(), -24000 );
}

TEST( NullInputTest, NullDevicesAnswerNothingAndConsumeNoMessage )
{
    CNullMouse Mouse;
    // The null mouse drops the position it is given and goes on answering (0, 0).
    Mouse.SetPosition( CPoint( 5, 5 ) );
    EXPECT_FALSE( Mouse.Update() );
    EXPECT_FALSE( Mouse.HandleWindowMessage( 0x201, 0, 0 ) );
    EXPECT_EQ( Mouse.GetPosition(), CPoint( 0, 0 ) );
    CNullKeyboard Keyboard;
    EXPECT_FALSE( Keyboard.Update() );
    EXPECT_FALSE( Keyboard.IsKeyDown( KEY_UP ) );
    EXPECT_TRUE( Keyboard.GetPressedKeys().empty() );
}

namespace
{

class CFedKeyboard : public CKeyboard
{
public:
    bool Update() override { return false; }
    // Events go straight to the base class, so Feed returns the result of ApplyEvents.
    bool Feed( std::vector<TKeyEvent> Events ) { return ApplyEvents( Events.data(), int( Events.size() ) ); }
};

struct CKeyRecorder : CKeyDownListener, CKeyUpListener
{
    // Downs are logged as the key and ups as its negative, so one list shows the order across both
    // listener types.
    void OnKeyDown( int nKey ) override { Log.push_back( nKey ); }
    void OnKeyUp( int nKey ) override { Log.push_back( -nKey ); }
    std::vector<int> Log;
};

} // namespace

TEST( KeyboardTest, EventsMarkKeysAndTellListenersInOrder )
{
    CFedKeyboard Keyboard;
    CKeyRecorder Recorder;
    Keyboard.CListenerList<CKeyDownListener>::AddListener( &Recorder );
    Keyboard.CListenerList<CKeyUpListener>::AddListener( &Recorder );
    EXPECT_TRUE( Keyboard.Feed( { { KEY_UP, true }, { KEY_A, true }, { KEY_A, false }, { KEY_A, true } } ) );
    EXPECT_TRUE( Keyboard.IsKeyDown( KEY_UP ) );
    EXPECT_TRUE( Keyboard.IsKeyDown( KEY_A ) );
    // The pressed list has one entry for each down event, so KEY_A, pressed twice within the
    // update, appears twice.
    EXPECT_EQ( Keyboard.GetPressedKeys(), ( std::vector<int>{ KEY_UP, KEY_A, KEY_A } ) );
    EXPECT_EQ( Recorder.Log, ( std::vector<int>{ KEY_UP, KEY_A, -KEY_A, KEY_A } ) );
    // The first event of a key decides; an update without events keeps them.
    EXPECT_TRUE( Keyboard.IsKeyEvent( KEY_A, true ) );
    // KEY_A was released in the update too, but its first event was a press, so asking for a
    // release answers false.
    EXPECT_FALSE( Keyboard.IsKeyEvent( KEY_A, false ) );
    EXPECT_FALSE( Keyboard.Feed( {} ) );
    EXPECT_TRUE( Keyboard.IsKeyEvent( KEY_UP, true ) );
    EXPECT_FALSE( Keyboard.IsKeyEvent( KEY_DOWN, true ) );
}

TEST( KeyboardTest, AnOffsetAbove255EndsTheUpdate )
{
    CFedKeyboard Keyboard;
    // KEY_LEFT comes before the bad offset 300 and stays applied. KEY_RIGHT comes after it and is
    // never reached, and the update as a whole reports false.
    EXPECT_FALSE( Keyboard.Feed( { { KEY_LEFT, true }, { 300, true }, { KEY_RIGHT, true } } ) );
    EXPECT_TRUE( Keyboard.IsKeyDown( KEY_LEFT ) );
    EXPECT_FALSE( Keyboard.IsKeyDown( KEY_RIGHT ) );
    EXPECT_FALSE( Keyboard.IsKeyDown( 300 ) );
}
