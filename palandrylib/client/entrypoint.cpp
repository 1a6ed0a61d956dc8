#include "client/entrypoint.h"

#include <csignal>
#include <exception>
#include <memory>

#include "client/palandryapplication.h"
#include "client/commandprototypes.h"
#include "clientbase/gamesettings.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/localisation.h"
#include "foundation/log.h"
#include "foundation/session.h"
#include "network/order.h"
#include "platform/devices/devices.h"
#include "platform/devices/hardwareprobe.h"
#include "platform/window/window.h"
#include "system/devicefactory.h"
#include "system/mswindxsysconfig.h"

namespace
{

CLogCategory s_MainDebug( 0x10000, "Palandry Client Main Debug" );
CLogCategory s_MainRelease( 0x10003, "Palandry Client Main Release" );
CLogCategory s_Ai( 0x10004, "Ai" );

constexpr uint32_t LOG_MAIN_DEBUG = 0x10000;
constexpr uint32_t LOG_MAIN_RELEASE = 0x10003;
constexpr int MINIMUM_VIDEO_MEMORY = 28;

void LoadLocalisation()
{
    try
    {
        CDiscFile File( "interface\\text.csv", FILE_MODE_TEXT, false );
        LoadTextDatabase( File );
    }
    catch ( const CFileException& )
    {
        // The game runs with the texts' own keys.
    }
}

// The client's log, and how many earlier ones are kept beside it.
const char* const CLIENT_LOG = "logs\\palandryclient.log";
constexpr int KEPT_CLIENT_LOGS = 4;

void SetUpLogging()
{
    CDefaultLogger* pLogger = new CDefaultLogger;
    // The debug lines (computer players, expressions, the network) reach
    // standard error only when asked for.
    if ( IsDebugOutputRequested() )
        SetDebugSink( new CDebugLogger );
    else
        SetDebugSink( new CNullLogger );
    try
    {
        static std::unique_ptr<CFileLogger> s_pFileLogger;
        s_pFileLogger.reset();
        RotateLogFiles( CLIENT_LOG, KEPT_CLIENT_LOGS );
        s_pFileLogger.reset( new CFileLogger( new CDiscFile( CLIENT_LOG, FILE_MODE_TEXT, true ) ) );
        RegisterLogger( LOG_MAIN_RELEASE, s_pFileLogger.get() );
        RegisterLogger( LOG_KERNEL_RELEASE, s_pFileLogger.get() );
    }
    catch ( const CFileException& )
    {
        // No log file: the lines go to the debug output.
    }
    SetLogger( pLogger );
}

// Logs the error and shows it in the box.
void ReportFatal( const CString& Text, const CString& BoxText )
{
    MORVANE_LOG( LOG_MAIN_RELEASE ) << Text << std::endl;
    PlatformMessageBox( nullptr, BoxText.GetCharPtr(), "Programming error!", MB_OK | MB_ICONWARNING );
}

// Runs the body and reports what escapes it; true when nothing escaped.
// Engine exceptions are thrown as objects, some older code throws pointers
// to new ones: both are reported (and the pointed-to object deleted).
template <class F>
bool Guarded( F Body )
{
    auto Describe = []( const CException& Error ) -> CString {
        if ( dynamic_cast<const CD3DException*>( &Error ) )
            return "D3D exception:\n" + Error.GetDescription();
        return "CException: " + Error.GetDescription();
    };
    CString Text;
    try
    {
        Body();
        return true;
    }
    catch ( const CException& Error )
    {
        Text = Describe( Error );
    }
    catch ( CException* pError )
    {
        Text = Describe( *pError );
        delete pError;
    }
    catch ( const std::exception& Error )
    {
        Text = CString( "C++ exception: " ) + CString( Error.what() );
    }
    catch ( ... )
    {
        Text = "Unknown exception!";
    }
    ReportFatal( Text, Text );
    return false;
}

} // namespace

namespace
{
// Ctrl-C and SIGTERM end the client as its quit button does, so the
// settings are written; the previous handlers come back afterwards.
class CQuitOnSignals
{
public:
    CQuitOnSignals()
    {
        struct sigaction Action = {};
        Action.sa_handler = []( int ) { PlatformRequestQuit(); };
        sigemptyset( &Action.sa_mask );
        sigaction( SIGINT, &Action, &_Interrupt );
        sigaction( SIGTERM, &Action, &_Terminate );
    }
    ~CQuitOnSignals()
    {
        sigaction( SIGINT, &_Interrupt, nullptr );
        sigaction( SIGTERM, &_Terminate, nullptr );
    }
    CQuitOnSignals( const CQuitOnSignals& ) = delete;
    CQuitOnSignals& operator=( const CQuitOnSignals& ) = delete;

private:
    struct sigaction _Interrupt = {}, _Terminate = {};
};
} // namespace

int RunClient( const TClientOptions& Options )
{
    const CQuitOnSignals QuitOnSignals;
    // The configuration and the platform's devices live as long as the
    // program.
    static CMsWinDxSysConfig* s_pConfig = nullptr;
    if ( !s_pConfig )
    {
        static CPlatformDevices s_Devices;
        SetDeviceFactory( &s_Devices );
        s_pConfig = new CMsWinDxSysConfig;
        SetSystemConfig( s_pConfig );
    }
    LoadLocalisation();
    InitIDSessions();
    FreeCommandPrototypes();
    RegisterClientCommandPrototypes();
    SetUpLogging();
    MORVANE_LOG( LOG_MAIN_RELEASE ) << "Palandry starting..." << std::endl;

    // The hardware detection measures the OpenGL renderer, unless a probe
    // of its own was installed.
    if ( dynamic_cast<CBaselineHardwareProbe*>( GetHardwareProbe() ) )
        SetHardwareProbe( new render::CGLHardwareProbe );
    CGameSettings* pSettings = GetSettings();
    if ( !Guarded( [pSettings] { pSettings->Load(); } ) )
        return CLIENT_EXIT_FATAL;

    std::unique_ptr<CClientApplication> pApplication( new CPalandryApplication( GetSystemConfig(), pSettings ) );
    if ( !pApplication->GetWindow() )
    {
        const char* pText = "The game window could not be opened. Please check the display.";
        MORVANE_LOG( LOG_MAIN_RELEASE ) << pText << std::endl;
        PlatformMessageBox( nullptr, pText, "Error", MB_OK | MB_ICONERROR );
        return CLIENT_EXIT_FATAL;
    }

    int nExitCode = CLIENT_EXIT_OK;
    const bool bRan = Guarded( [&] {
        const int nVideoMemory = pSettings->GetGraphicsSettings().GetVideoMemory();
        if ( nVideoMemory < MINIMUM_VIDEO_MEMORY )
        {
            MORVANE_LOG( LOG_MAIN_DEBUG ) << "ERROR, 32MB of memory is required, you have " << nVideoMemory << "." << std::endl;
            MORVANE_LOG( LOG_MAIN_RELEASE ) << "ERROR, 32MB of memory is required, you have " << nVideoMemory << "." << std::endl;
            PlatformMessageBox( nullptr, "32MB of video memory required to run this game!", "Error", MB_OK );
            nExitCode = CLIENT_EXIT_VIDEO_MEMORY;
            return;
        }
        pApplication->Init();
        if ( Options.OnStarted )
            Options.OnStarted( *pApplication );
        MORVANE_LOG( LOG_MAIN_RELEASE ) << "Palandry running" << std::endl;
        pApplication->Run();
    } );
    if ( nExitCode == CLIENT_EXIT_VIDEO_MEMORY )
    {
        // Nothing is written on this path.
        pApplication.reset();
        return nExitCode;
    }
    if ( !bRan )
        nExitCode = CLIENT_EXIT_FATAL;

    pApplication.reset();
    FreeCommandPrototypes();
    try
    {
        pSettings->Save();
    }
    catch ( ... )
    {
        MORVANE_LOG( LOG_MAIN_RELEASE ) << "settings.txt could not be written" << std::endl;
    }
    SetTextDatabase( nullptr );
    return nExitCode;
}
