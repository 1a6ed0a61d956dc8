#ifndef MORVANE_APPLICATION_APPLICATION_H
#define MORVANE_APPLICATION_APPLICATION_H

// CApplication: the program's application object. It owns the main window,
// the main loop, the current state (the screen controller that gets the
// frames) and the state that is to replace it, and the keyboard and mouse.
// One instance exists at a time; the game's client application derives
// from it.
//
// The main loop handles every waiting window message before it runs a
// frame. A frame pushes changed volumes to the sound bank and the music
// player, the mouse sensitivity to the mouse, updates the current state and
// then carries out a pending state change.

#include <chrono>
#include <cstdint>
#include <vector>

#include "application/applicationstate.h"
#include "application/settings.h"
#include "foundation/listenerlist.h"
#include "foundation/persistent.h"
#include "foundation/point.h"
#include "foundation/string.h"
#include "foundation/version.h"
#include "platform/window/window.h"

class CSystemConfig;
class CMouse;
class CKeyboard;

class CApplication : public CPersistent, public CListenerList<CApplicationListener>
{
public:
    // Makes the null state current and the null devices, then the main
    // window (CreateMainWindow).
    CApplication( CSystemConfig* pSystemConfig, CSettings* pSettings, const CString& Name,
                  const CString& VersionName );
    ~CApplication() override;
    CApplication( const CApplication& ) = delete;
    CApplication& operator=( const CApplication& ) = delete;

    // Not supported: applications are not written as blocks.
    void WriteBlock( CWriter& Writer ) const override;
    // name: the application name.
    void ReadToken( CParser& Parser, int nKey ) override;

    // Makes the main window: client area of the configured size at (30, 30),
    // framed and sizable unless full screen. False when it cannot be made.
    virtual bool CreateMainWindow();
    virtual void Init();
    // Called by Run just before the loop.
    virtual void OnRun();
    // Called when a state has been left (and deleted when owned), before
    // the next one enters.
    virtual void OnStateLeft() {}
    // Called once when the state that entered last has run
    // STATE_SETTLING_FRAMES frames: what only the states before it needed
    // can go (the C library's freed memory goes back to the system after).
    virtual void OnStateSettled() {}
    static const int STATE_SETTLING_FRAMES = 20;

    // The state replaces the current one after the current frame. A state
    // already pending is deleted (when owned); storing the same state again
    // keeps it.
    void SetNextState( CApplicationState* pState, bool bOwned = true );
    // The main loop; returns the quit message's exit code.
    int Run();
    // Runs the main loop for at most nFrames frames (or until the quit
    // message), each frame at once; true when the quit message ended it.
    bool RunFrames( int nFrames );
    // Runs the program's own loop, paced as Run paces it, for the time
    // given (or until the quit message); true when the quit message ended
    // it. Benchmarks measure the screens through it.
    bool RunFor( std::chrono::steady_clock::duration Time );
    // Handles every waiting message; false when the quit message came.
    bool PumpMessages();
    // One frame: volumes, sensitivity, the state's update, the switch.
    void RunFrame();

    TWindowHandle GetWindow() const { return _hWnd; }
    CMouse* GetMouse() const { return _Mouse.Get(); }
    CKeyboard* GetKeyboard() const { return _Keyboard.Get(); }
    CSettings* GetSettings() const { return _pSettings; }
    CGraphicsSettings& GetGraphicsSettings() const { return _pSettings->GetGraphicsSettings(); }
    CGuiSettings& GetGuiSettings() const { return _pSettings->GetGuiSettings(); }
    // The picture's size in units of the interface (see the graphics).
    CPoint GetScreenSize() const { return GetGraphicsSettings().GetInterfaceSize(); }
    bool IsFullScreen() const { return GetGraphicsSettings().IsFullScreen(); }
    CApplicationState* GetCurrentState() const { return _CurrentState.Get(); }
    const CVersion& GetVersion() const { return _Version; }
    CVersion& GetVersion() { return _Version; }
    const CString& GetName() const { return _Name; }
    CSystemConfig* GetSystemConfig() const { return _pSystemConfig; }

    // The one application, or null.
    static CApplication* GetInstance();

protected:
    intptr_t WindowProc( TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam );
    // Replaces the current state at once (the old one is deleted when owned
    // and different); no state operation is called.
    void ReplaceCurrentState( CApplicationState* pState, bool bOwned );

    CVersion _Version;
    CString _Name;
    TWindowHandle _hWnd;

private:
    void SwitchState();
    // The loop: nFrames frames unpaced, or (nFrames < 0) paced until the
    // time given.
    bool RunLoop( int nFrames, std::chrono::steady_clock::time_point Until );
    // With debug output asked for: the current screen's frames shown, and
    // the median and 95th-percentile time its frames took, to the log; the
    // count starts again.
    void LogScreenFrames();

    TOwnedPtr<CApplicationState> _CurrentState;
    bool _bSwitchPending;
    CSystemConfig* _pSystemConfig;
    TOwnedPtr<CApplicationState> _PendingState;
    TOwnedPtr<CMouse> _Mouse;
    TOwnedPtr<CKeyboard> _Keyboard;
    CSettings* _pSettings;
    float _fLastSoundVolume;
    float _fLastMusicVolume;
    bool _bStarted;
    bool _bQuit;
    bool _bEnded;    // the state has been left after the loop
    bool _bDestroying = false;    // the destructor is taking the window down
    bool _bMessageSeen = false;   // PumpMessages has dispatched a message
    int _nExitCode;
    std::vector<float> _FrameMilliseconds; // the current screen's frames, for the log
    int _nShownFrames = 0;                 // frames of the current screen shown in the window
    int _nFramesSinceSwitch = 0;           // -1 once the current state has settled
    int _nPresentListener = 0;
    std::chrono::steady_clock::time_point _LastMessage; // when the loop last saw a message
};

// The mouse sensitivity for a mouse speed: speed x 0.04 (single precision)
// + 1, truncated; the default 50 gives 2.
int MouseSpeedToSensitivity( float fMouseSpeed );

#endif
