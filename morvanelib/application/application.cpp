#include "application/application.h"
#include "application/framepacing.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <chrono>
#if defined( __GLIBC__ )
#include <malloc.h>
#endif
#include <thread>
#include <time.h>

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "platform/render/renderdevice.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/sound.h"
#include "system/systemconfig.h"

namespace
{

CApplication* s_pApplicationInstance = nullptr;

// Room left above a centred window for its frame's title bar.
constexpr int WINDOW_FRAME_ROOM = 40;

// Where the main window opens: centred on the desktop, or covering it
// without a frame when it is as large as the desktop.
void PlaceWindow( TWindowDesc& Desc, const std::vector<TDisplayModeInfo>& Modes )
{
    // The display's own mode comes first in the list: the desktop the window
    // opens on. Without one nothing is known and the window goes to the
    // upper left.
    Desc.x = Desc.y = 0;
    if ( Modes.empty() || Desc.bFullScreen )
        return;
    const int nScreenWidth = Modes.front().nWidth, nScreenHeight = Modes.front().nHeight;
    if ( Desc.nWidth >= nScreenWidth || Desc.nHeight >= nScreenHeight )
    {
        // As large as the desktop or larger: a frame would be cut off, so the
        // window covers the desktop without one.
        Desc.bFramed = false;
        return;
    }
    // Centred, with room above it for the frame's title where there is any.
    const int nFrame = std::min( WINDOW_FRAME_ROOM, ( nScreenHeight - Desc.nHeight ) / 2 );
    Desc.x = ( nScreenWidth - Desc.nWidth ) / 2;
    Desc.y = std::max( nFrame, ( nScreenHeight - Desc.nHeight ) / 2 );
}

} // namespace

int MouseSpeedToSensitivity( float fMouseSpeed )
{
    const float fFactor = 0.04f;
    return static_cast<int>( static_cast<double>( fMouseSpeed ) * static_cast<double>( fFactor ) + 1.0 );
}

CApplication* CApplication::GetInstance()
{
    return s_pApplicationInstance;
}

CApplication::CApplication( CSystemConfig* pSystemConfig, CSettings* pSettings, const CString& Name,
                            const CString& VersionName )
    : _Version( VersionName ), _Name( Name ), _hWnd( nullptr ), _CurrentState( new CNullApplicationState, true ),
      _bSwitchPending( false ), _pSystemConfig( pSystemConfig ), _Mouse( new CNullMouse, true ),
      _Keyboard( new CNullKeyboard, true ), _pSettings( pSettings ), _fLastSoundVolume( -1.0f ),
      _fLastMusicVolume( -1.0f ), _bStarted( false ), _bQuit( false ), _bEnded( false ), _nExitCode( 0 )
{
    MORVANE_ASSERT( 0 == s_pApplicationInstance );
    s_pApplicationInstance = this;
    CreateMainWindow();
}

CApplication::~CApplication()
{
    // The window goes with the application; that asks no loop to end.
    _bDestroying = true;
    if ( _nPresentListener )
        render::RemovePresentListener( _nPresentListener );
    if ( _hWnd && PlatformIsWindow( _hWnd ) )
        PlatformDestroyWindow( _hWnd );
    _hWnd = nullptr;
    _Keyboard.Reset();
    _Mouse.Reset();
    _PendingState.Reset();
    _CurrentState.Reset();
    if ( s_pApplicationInstance == this )
        s_pApplicationInstance = nullptr;
}

void CApplication::WriteBlock( CWriter& ) const
{
    MORVANE_ASSERT( false );
}

void CApplication::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_name )
        Parser.ReadString( _Name );
    else
        CPersistent::ReadToken( Parser, nKey );
}

bool CApplication::CreateMainWindow()
{
    const std::vector<TDisplayModeInfo> Modes = PlatformListDisplayModes();
    if ( !Modes.empty() )
        GetGraphicsSettings().FitToDesktop( Modes.front().nWidth, Modes.front().nHeight );
    const CPoint Size = GetGraphicsSettings().GetSize();
    TWindowDesc Desc;
    Desc.Title = _Name.GetCharPtr();
    Desc.nWidth = Size.x;
    Desc.nHeight = Size.y;
    Desc.bFullScreen = GetGraphicsSettings().IsFullScreen();
    Desc.bFramed = !Desc.bFullScreen;
    PlaceWindow( Desc, Modes );
    Desc.bOpenGL = true;
    // Shown at once: the loading screen is drawn into it while Init runs.
    Desc.bHidden = false;
    _hWnd = PlatformCreateWindow( Desc, [this]( TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam,
                                               intptr_t lParam ) { return WindowProc( hWnd, nMessage, wParam, lParam ); } );
    if ( !_hWnd )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "The main window could not be made" << std::endl;
        return false;
    }
    PlatformSetMainWindow( _hWnd );
    // The picture stays the configured size whatever the window becomes.
    PlatformSetPictureSize( _hWnd, Size.x, Size.y );
    PlatformShowCursor( false );
    return true;
}

void CApplication::Init()
{
}

void CApplication::OnRun()
{
}

intptr_t CApplication::WindowProc( TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam )
{
    switch ( nMessage )
    {
    case WM_DESTROY:
        if ( hWnd == _hWnd )
            _hWnd = nullptr;
        if ( !_bDestroying )
            PlatformPostQuitMessage( 0 );
        return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
        _CurrentState->OnKeyMessage( nMessage, wParam );
        return PlatformDefWindowProc( hWnd, nMessage, wParam, lParam );
    default:
        if ( _Mouse->HandleWindowMessage( nMessage, wParam, lParam ) )
            return 0;
        return PlatformDefWindowProc( hWnd, nMessage, wParam, lParam );
    }
}

void CApplication::SetNextState( CApplicationState* pState, bool bOwned )
{
    _bSwitchPending = true;
    _PendingState.Set( pState, bOwned );
}

void CApplication::ReplaceCurrentState( CApplicationState* pState, bool bOwned )
{
    _CurrentState.Set( pState, bOwned );
}

void CApplication::LogScreenFrames()
{
    if ( IsDebugOutputRequested() && !_FrameMilliseconds.empty() )
    {
        std::vector<float> Sorted = _FrameMilliseconds;
        std::sort( Sorted.begin(), Sorted.end() );
        const size_t n = Sorted.size();
        const char* pName = typeid( *_CurrentState.Get() ).name();
        int nStatus = -1;
        char* pReadable = abi::__cxa_demangle( pName, nullptr, nullptr, &nStatus );
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "frames of " << ( nStatus == 0 && pReadable ? pReadable : pName ) << ": "
                                          << n << " made, " << _nShownFrames << " shown; median "
                                          << Sorted[n / 2] << " ms, 95th percentile "
                                          << Sorted[std::min( n - 1, ( n * 95 + 99 ) / 100 - 1 )] << " ms" << std::endl;
        std::free( pReadable );
    }
    // A long screen's times go with it (a game's can be a million frames).
    std::vector<float>().swap( _FrameMilliseconds );
    _nShownFrames = 0;
}

void CApplication::SwitchState()
{
    LogScreenFrames();
    _CurrentState->Leave();
    bool bOwned = false;
    CApplicationState* pNext = _PendingState.Release( bOwned );
    if ( pNext )
        _CurrentState.Set( pNext, bOwned );
    _bSwitchPending = false;
    OnStateLeft();
    _CurrentState->SetInputDevices( _Mouse.Get(), _Keyboard.Get() );
    _CurrentState->Enter();
    _CurrentState->OnEntered();
#if defined( __GLIBC__ )
    // What the screen left freed goes back to the system: the C library
    // would keep it for later allocations.
    malloc_trim( 0 );
#endif
    _nFramesSinceSwitch = 0;
}

void CApplication::RunFrame()
{
    const float fFactor = _pSettings->master_volume * 0.01f;
    const float fMusic = _pSettings->music_volume * fFactor * 0.01f;
    const float fSound = _pSettings->sound_fx_volume * fFactor * 0.01f;
    if ( fSound != _fLastSoundVolume )
        GetSound()->SetVolume( fSound );
    if ( fMusic != _fLastMusicVolume )
        GetMusic()->SetVolume( fMusic );
    _fLastSoundVolume = fSound;
    _fLastMusicVolume = fMusic;

    _Mouse->SetSensitivity( MouseSpeedToSensitivity( _pSettings->mouse_speed ) );
    _CurrentState->Update();
    if ( _bSwitchPending )
        SwitchState();
    else if ( _nFramesSinceSwitch >= 0 && ++_nFramesSinceSwitch >= STATE_SETTLING_FRAMES )
    {
        // The new screen has loaded and drawn what it draws: what the
        // freeing after the switch left (the renderer's, the threads' that
        // ended since) goes back to the system too.
        _nFramesSinceSwitch = -1;
        OnStateSettled();
#if defined( __GLIBC__ )
        malloc_trim( 0 );
#endif
    }
}

bool CApplication::PumpMessages()
{
    TWindowMessage Message;
    while ( PlatformPeekMessage( Message ) )
    {
        if ( Message.message == WM_QUIT )
        {
            _bQuit = true;
            _nExitCode = static_cast<int>( Message.wParam );
            return false;
        }
        PlatformDispatchMessage( Message );
        _bMessageSeen = true;
    }
    return true;
}

namespace
{
// The processor time of the whole process so far (all its threads: the
// renderer's too), in seconds.
double ProcessCpuSeconds()
{
    timespec Time{};
    clock_gettime( CLOCK_PROCESS_CPUTIME_ID, &Time );
    return double( Time.tv_sec ) + double( Time.tv_nsec ) * 1e-9;
}

// The processor time at the end of the paced loop's last frame, kept from
// one run of the loop to the next (a benchmark runs it in slices: the wait
// after a slice's last frame counts with the next slice's first); one
// application runs at a time.
double s_fLastFrameEndCpu = -1.0;
} // namespace

std::chrono::steady_clock::duration framepacing::IdleWait( bool bUntouched, std::chrono::milliseconds Interval,
                                                           std::chrono::steady_clock::duration SinceFrameStart,
                                                           double fCycleCpuSeconds, int nUnchangedPresents )
{
    typedef std::chrono::steady_clock::duration TDuration;
    if ( !bUntouched || Interval == ANIMATING )
        return TDuration::zero();
    if ( Interval <= UNKNOWN )
        return nUnchangedPresents >= UNCHANGED_BEFORE_WAIT ? TDuration( UNCHANGED_WAIT ) : TDuration::zero();
    const TDuration Budget = std::chrono::duration_cast<TDuration>(
        std::chrono::duration<double>( std::clamp( fCycleCpuSeconds * 12.0, 0.0, 2.0 ) ) );
    return std::max( TDuration::zero(), std::max<TDuration>( Interval, Budget ) - SinceFrameStart );
}

bool CApplication::RunFrames( int nFrames )
{
    return RunLoop( std::max( nFrames, 0 ), std::chrono::steady_clock::time_point::max() );
}

bool CApplication::RunFor( std::chrono::steady_clock::duration Time )
{
    return RunLoop( -1, std::chrono::steady_clock::now() + Time );
}

bool CApplication::RunLoop( int nFrames, std::chrono::steady_clock::time_point Until )
{
    if ( !_bStarted )
    {
        _bStarted = true;
        s_fLastFrameEndCpu = -1.0;
        _nPresentListener = render::AddPresentListener( [this]( render::TPresentClock::time_point ) { ++_nShownFrames; } );
        if ( _hWnd )
            PlatformShowWindow( _hWnd );
        _Keyboard.Set( _pSystemConfig->CreateKeyboard(), true );
        _Mouse.Set( _pSystemConfig->CreateMouse( _hWnd ), true );
        // The pointer is read in units of the interface.
        _Mouse->SetPixelsPerUnit( GetGraphicsSettings().GetInterfaceScale() );
        _Mouse->SetPosition( CPoint( 0, 0 ) );
        _Mouse->SetArea( GetScreenSize() );
        OnRun();
    }
    // The program's own loop (no count of frames) draws at most at the
    // display's refresh (60 a second when the display does not say): a
    // frame done sooner waits for the rest of its time. Once nobody has
    // touched the window for a second it waits longer as the screen says
    // (framepacing.h): never for a screen that animates; for one with slow
    // animations of its own, as long as they allow and the program takes at
    // most a twelfth of a core; for one that cannot tell, a fifth of a
    // second while its pictures stay the same (the network is still served
    // five times a second). A message ends every wait.
    typedef std::chrono::steady_clock TClock;
    const int nRate = GetGraphicsSettings().GetRefreshRate() > 0 ? GetGraphicsSettings().GetRefreshRate() : 60;
    const TClock::duration Period = std::chrono::microseconds( 1000000 / nRate );
    // The last message is kept from one run of the loop to the next (a
    // benchmark runs it in slices).
    TClock::time_point Next = TClock::now();
    TClock::time_point& LastMessage = _LastMessage;
    if ( LastMessage == TClock::time_point() )
        LastMessage = Next;
    double& fCycleStartCpu = s_fLastFrameEndCpu;
    for ( int nFrame = 0; !_bQuit && ( nFrames < 0 ? TClock::now() < Until : nFrame < nFrames ); ++nFrame )
    {
        _bMessageSeen = false;
        if ( !PumpMessages() )
            break;
        const TClock::time_point FrameStart = TClock::now();
        const double fCpuBefore = ProcessCpuSeconds();
        const double fCycleCpuStart = fCycleStartCpu >= 0.0 ? fCycleStartCpu : fCpuBefore;
        RunFrame();
        if ( _FrameMilliseconds.size() < 1000000 )
            _FrameMilliseconds.push_back(
                std::chrono::duration<float, std::milli>( TClock::now() - FrameStart ).count() );
        if ( nFrames >= 0 )
            continue;
        // What the program took since the last frame ended: the wait
        // after it and this frame.
        fCycleStartCpu = ProcessCpuSeconds();
        const double fCycleCpu = fCycleStartCpu - fCycleCpuStart;
        TClock::time_point Now = TClock::now();
        if ( _bMessageSeen )
            LastMessage = Now;
        const bool bUntouched = Now - LastMessage > std::chrono::seconds( 1 );
        const std::chrono::milliseconds Interval =
            bUntouched ? _CurrentState->GetIdleFrameInterval() : framepacing::ANIMATING;
        // Only a screen that cannot tell has its pictures compared.
        render::WatchUnchangedPresents( bUntouched && Interval == framepacing::UNKNOWN );
        const TClock::time_point WaitUntil =
            Now + framepacing::IdleWait( bUntouched, Interval, Now - FrameStart, fCycleCpu,
                                         render::GetUnchangedPresents() );
        if ( WaitUntil > Now )
        {
            for ( _bMessageSeen = false; !_bMessageSeen && !_bQuit && TClock::now() < WaitUntil; )
            {
                std::this_thread::sleep_for( std::min<TClock::duration>( std::chrono::milliseconds( 10 ),
                                                                         WaitUntil - TClock::now() ) );
                if ( !PumpMessages() )
                    break;
            }
            if ( _bMessageSeen )
                render::WatchUnchangedPresents( false );
            Next = TClock::now();
            LastMessage = _bMessageSeen ? Next : LastMessage;
            continue;
        }
        Next += Period;
        Now = TClock::now();
        if ( Next > Now )
            std::this_thread::sleep_until( Next );
        else
            Next = Now;
    }
    render::WatchUnchangedPresents( false );
    if ( _bQuit && !_bEnded )
    {
        _bEnded = true;
        LogScreenFrames();
        _CurrentState->Leave();
        Notify( []( CApplicationListener* pListener ) { pListener->OnApplicationEnd(); } );
    }
    return _bQuit;
}

int CApplication::Run()
{
    RunLoop( -1, std::chrono::steady_clock::time_point::max() );
    return _nExitCode;
}
