#include "clientbase/clientapplication.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <unistd.h>

#include "clientbase/soundtable.h"
#include "foundation/file.h"
#include "gamemodel/gamemodeltext.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "graphicstypes/gfxtypefactory.h"
#include "platform/render/gl/windowhandledevice.h"
#include "platform/window/window.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/sound.h"
#include "system/systemconfig.h"

namespace
{

// The running program's own file, for the version's checksum.
CString GetExecutablePath()
{
    char Path[4096];
    const ssize_t n = readlink( "/proc/self/exe", Path, sizeof( Path ) - 1 );
    if ( n <= 0 )
        return CString();
    Path[n] = 0;
    return CString( Path );
}

const char* const GRAPHICS_DEFINITIONS = "interface\\graphics.txt";
// The front end's types first: the game screen's may refer to them.
const char* const GUI_DEFINITIONS[] = { "interface\\gameentryguitypes.txt", "interface\\mapguitypes.txt" };
// The loading screen's progress bar: margin, bottom, height and colour.
constexpr int LOADING_BAR_MARGIN = 40, LOADING_BAR_BOTTOM = 60, LOADING_BAR_HEIGHT = 20;
constexpr uint32_t LOADING_BAR_COLOR = 0xFFFF3333;

} // namespace

CClientApplication::CClientApplication( CSystemConfig* pSystemConfig, CGameSettings* pSettings )
    : CApplication( pSystemConfig, pSettings, APPLICATION_NAME, VERSION_NAME ), _pGameSettings( pSettings )
{
}

CClientApplication::~CClientApplication()
{
    GetMusic();
    ClearMusic();
    ReplaceCurrentState( new CNullApplicationState, true );
    // Players of a game may share the person's profile: they go first.
    _Players.DeleteAll();
    _CurrentPlayer.Delete();
    _pGui.reset();
    _pGraphics.reset();
    _Maps.Clear();
}

void CClientApplication::Init()
{
    InstallGfxTypeFactory();
    CGraphicsSettings& Settings = _pGameSettings->GetGraphicsSettings();
    // Windowed, the back buffer takes the window's client size.
    const uint32_t nWidth = Settings.IsFullScreen() ? uint32_t( Settings.GetSize().x ) : 0;
    const uint32_t nHeight = Settings.IsFullScreen() ? uint32_t( Settings.GetSize().y ) : 0;
    std::string Error;
    render::IRenderDevice* pDevice = render::CreateWindowDevice( GetWindow(), nWidth, nHeight, Error );
    if ( !pDevice )
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "No graphics device: " << Error << std::endl;
    // Without a device the graphics object throws the device exception.
    _pGraphics = std::make_unique<CGraphics>( pDevice, &Settings );
    // The main menu draws a small part of the graphics types: each loads
    // when a screen first asks for it.
    _pGraphics->SetLoadOnFirstUse( true );
    _pGraphics->ShowLoadingScreen( CString( "interface\\loadingscreen.txt" ), LOADING_BAR_MARGIN, LOADING_BAR_BOTTOM,
                                   LOADING_BAR_HEIGHT, LOADING_BAR_COLOR );

    GetMusic();
    SetMusic( GetSystemConfig()->CreateMusic() );
    GetSound();
    SetSound( GetSystemConfig()->CreateSound() );
    _Version.AddFileChecksum( GetExecutablePath() );
    LoadSounds();
    _pGraphics->PreloadAnimation( CString( "gfx/avatars/avatars_animation" ) );
    _pGraphics->PreloadAnimation( CString( "gfx/avatars/clothes_animation" ) );

    if ( !GetSystemConfig()->FileExists( CString( GRAPHICS_DEFINITIONS ) ) )
    {
        PlatformMessageBox( GetWindow(),
                            "Couldn't find the file \"interface\\graphics.txt\".\nPlease check your working directory.",
                            "Error!", MB_OK );
        // A fatal exit: nothing is shut down.
        std::_Exit( -1 );
    }
    {
        CParser Parser( new CTextLexer( new CDiscFile( CString( GRAPHICS_DEFINITIONS ), FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        // The file's top level is the graphics object's block.
        _pGraphics->Read( Parser );
    }
    // Every text the interface and the game model show is in the language
    // of the game settings.
    const CGrammar* pLanguage = _pGameSettings ? &_pGameSettings->GetGuiSettings().GetGrammar() : nullptr;
    SetScreenLanguage( pLanguage ? pLanguage->GetLanguage() : LANGUAGE_ENGLISH );
    _pGui = std::make_unique<CGui>( _pGraphics.get(), pLanguage );
    for ( const char* pFile : GUI_DEFINITIONS )
        if ( !_pGui->ReadFile( CString( pFile ) ) )
            MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Errors in " << pFile << std::endl;

    _Maps.Load( "gfx/map", nullptr, nullptr );
    TMap* pDefaultMap = _Maps.GetDefinitions().empty() ? nullptr : _Maps.GetMap( "default" );
    if ( pDefaultMap )
        _Players.Load( "players", pDefaultMap );
    else
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "No map found under gfx/map" << std::endl;
    StartMainMenu( 0, 0 );
}

void CClientApplication::OnRun()
{
    GetMouse()->SetSensitivity( 4 );
}

void CClientApplication::OnStateLeft()
{
    if ( !_pGraphics )
        return;
    _pGraphics->UnloadTypesSince( _nTypesLoadedBefore );
    _nTypesLoadedBefore = _pGraphics->MarkLoadedTypes();
}

void CClientApplication::OnStateSettled()
{
    // The programs only the screens before drew.
    if ( _pGraphics )
        _pGraphics->ReleaseUnusedPrograms( STATE_SETTLING_FRAMES );
}

void CClientApplication::LoadSounds()
{
    const TSoundEntry* pTable = GetSoundTable();
    for ( int i = 0; i < SOUND_COUNT; ++i )
        GetSound()->Load( pTable[i].nNumber, pTable[i].pFileName, true );
}
