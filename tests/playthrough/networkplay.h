#ifndef PALANDRY_TESTS_PLAYTHROUGH_NETWORKPLAY_H
#define PALANDRY_TESTS_PLAYTHROUGH_NETWORKPLAY_H

// Machines of a network game as people play them: each one is the real game
// program in a scratch working folder of its own, on a virtual X server of
// its own, driven by the X server's test extension (pointer and keys) and
// watched through its window's pixels and its logs.

#include <gtest/gtest.h>

#include <array>

// The game's headers come before Xlib's, whose macros would clash with them.
#include "application/graphicssettings.h"
#include "clientbase/clientapplication.h"
#include "display.h"
#include "foundation/grammar.h"
#include "gui/orientation.h"
#include "platform/render/image.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "screenreader.h"
#include "tests/client/xwindowpixels.h"

namespace netplay
{

namespace fs = std::filesystem;

inline fs::path ShotFolder()
{
    return fs::path( PALANDRY_OUTPUT_DIR ) / "playthrough";
}

// Waits for the condition, looking again every 20 ms; false at the end of
// the time allowed.
inline bool WaitFor( const std::function<bool()>& Done, double fSeconds )
{
    const auto End = std::chrono::steady_clock::now() + std::chrono::duration<double>( fSeconds );
    while ( !Done() )
    {
        if ( std::chrono::steady_clock::now() > End )
            return Done();
        std::this_thread::sleep_for( std::chrono::milliseconds( 20 ) );
    }
    return true;
}

inline std::string ReadWhole( const fs::path& File )
{
    std::ifstream In( File, std::ios::binary );
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// A private virtual X server, larger than the game's window of 1024 by 768
// (which stands a little off the corner); ended with the object.
class CXServer
{
public:
    CXServer() { _Display = testsupport::StartXvfb( _nPid ); }
    ~CXServer()
    {
        if ( _nPid > 0 )
        {
            kill( _nPid, SIGTERM );
            waitpid( _nPid, nullptr, 0 );
        }
    }
    CXServer( const CXServer& ) = delete;
    CXServer& operator=( const CXServer& ) = delete;

    const std::string& Display() const { return _Display; }

private:
    pid_t _nPid = -1;
    std::string _Display;
};

// The pointer and the keyboard of one X server, through its test
// extension; the libraries are loaded at run time like the pixel reader's.
class CXInput
{
public:
    explicit CXInput( const std::string& DisplayName )
    {
        _pX11 = dlopen( "libX11.so.6", RTLD_NOW | RTLD_LOCAL );
        _pXtst = dlopen( "libXtst.so.6", RTLD_NOW | RTLD_LOCAL );
        if ( !_pX11 || !_pXtst )
            return;
        Load( _pX11, _OpenDisplay, "XOpenDisplay" );
        Load( _pX11, _CloseDisplay, "XCloseDisplay" );
        Load( _pX11, _Flush, "XFlush" );
        Load( _pX11, _StringToKeysym, "XStringToKeysym" );
        Load( _pX11, _KeysymToKeycode, "XKeysymToKeycode" );
        Load( _pX11, _Translate, "XTranslateCoordinates" );
        Load( _pXtst, _Motion, "XTestFakeMotionEvent" );
        Load( _pXtst, _Button, "XTestFakeButtonEvent" );
        Load( _pXtst, _Key, "XTestFakeKeyEvent" );
        if ( _OpenDisplay && _Translate && _Motion && _Button && _Key )
            _pDisplay = _OpenDisplay( DisplayName.c_str() );
    }
    ~CXInput()
    {
        if ( _pDisplay )
            _CloseDisplay( _pDisplay );
        if ( _pXtst )
            dlclose( _pXtst );
        if ( _pX11 )
            dlclose( _pX11 );
    }
    CXInput( const CXInput& ) = delete;
    CXInput& operator=( const CXInput& ) = delete;

    bool IsOpen() const { return _pDisplay != nullptr; }

    // Where the window's upper left corner stands on the screen.
    void Origin( Window hWindow, int& x, int& y )
    {
        Window hChild = 0;
        x = y = 0;
        _Translate( _pDisplay, hWindow, DefaultRootWindow( _pDisplay ), 0, 0, &x, &y, &hChild );
    }
    // The pointer to a point of the screen.
    void Move( int x, int y )
    {
        _Motion( _pDisplay, -1, x, y, 0 );
        _Flush( _pDisplay );
        Pause();
    }
    // A left click at a point of the screen: the pointer moves there first,
    // and the button goes down and up a moment apart so the game sees each.
    void Click( int x, int y )
    {
        _Motion( _pDisplay, -1, x, y, 0 );
        _Flush( _pDisplay );
        Pause();
        _Button( _pDisplay, 1, True, 0 );
        _Flush( _pDisplay );
        Pause();
        _Button( _pDisplay, 1, False, 0 );
        _Flush( _pDisplay );
        Pause();
    }
    // Presses the left button at one point, moves to another through the
    // middle and lets go there; each step held long enough for a slow
    // frame to see it.
    void Drag( int x0, int y0, int x1, int y1 )
    {
        const auto Hold = [] { std::this_thread::sleep_for( std::chrono::milliseconds( 600 ) ); };
        _Motion( _pDisplay, -1, x0, y0, 0 );
        _Flush( _pDisplay );
        Hold();
        _Button( _pDisplay, 1, True, 0 );
        _Flush( _pDisplay );
        Hold();
        _Motion( _pDisplay, -1, ( x0 + x1 ) / 2, ( y0 + y1 ) / 2, 0 );
        _Flush( _pDisplay );
        Hold();
        _Motion( _pDisplay, -1, x1, y1, 0 );
        _Flush( _pDisplay );
        Hold();
        _Button( _pDisplay, 1, False, 0 );
        _Flush( _pDisplay );
        Hold();
    }
    // Types plain letters, digits and spaces.
    void Type( const std::string& Text )
    {
        for ( char c : Text )
        {
            const std::string Name = c == ' ' ? std::string( "space" ) : std::string( 1, c );
            Key( Name );
        }
    }
    void Key( const std::string& KeysymName )
    {
        const unsigned nCode = _KeysymToKeycode( _pDisplay, _StringToKeysym( KeysymName.c_str() ) );
        _Key( _pDisplay, nCode, True, 0 );
        _Flush( _pDisplay );
        Pause();
        _Key( _pDisplay, nCode, False, 0 );
        _Flush( _pDisplay );
        Pause();
    }

private:
    // The game reads its events once a frame; a press and its release in
    // the same frame are still two events, the pause only spreads them out.
    static void Pause() { std::this_thread::sleep_for( std::chrono::milliseconds( 40 ) ); }

    template <class F>
    static void Load( void* pLibrary, F& Function, const char* pName )
    {
        Function = reinterpret_cast<F>( dlsym( pLibrary, pName ) );
    }

    void* _pX11 = nullptr;
    void* _pXtst = nullptr;
    Display* _pDisplay = nullptr;
    Display* ( *_OpenDisplay )( const char* ) = nullptr;
    int ( *_CloseDisplay )( Display* ) = nullptr;
    int ( *_Flush )( Display* ) = nullptr;
    KeySym ( *_StringToKeysym )( const char* ) = nullptr;
    KeyCode ( *_KeysymToKeycode )( Display*, KeySym ) = nullptr;
    Bool ( *_Translate )( Display*, Window, Window, int, int, int*, int*, Window* ) = nullptr;
    int ( *_Motion )( Display*, int, int, int, unsigned long ) = nullptr;
    int ( *_Button )( Display*, unsigned int, Bool, unsigned long ) = nullptr;
    int ( *_Key )( Display*, unsigned int, Bool, unsigned long ) = nullptr;
};

// A rectangle of a window, the right and lower edges outside.
struct SRect
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Where the screens' windows and their widgets stand on a screen of the
// size, read from the interface definitions the game itself loads (a
// window placed by its orientation; a widget's position is within its
// window, and it places its whole box by its orientation too: a size, a
// text's greatest width and height, or one frame of its picture).
class CLayout
{
public:
    CLayout( const std::vector<fs::path>& Files, int nWidth, int nHeight ) : _nWidth( nWidth ), _nHeight( nHeight )
    {
        ReadSprites( ReadWhole( fs::path( "interface/graphics.txt" ) ) );
        for ( const fs::path& File : Files )
            Read( ReadWhole( File ) );
    }
    // The rectangle of a window on the screen; false when the definitions
    // hold none of the name.
    bool FindWindow( const std::string& WindowName, SRect& Rect ) const
    {
        const auto Found = _Windows.find( WindowName );
        if ( Found == _Windows.end() )
            return false;
        Rect = Found->second;
        return true;
    }
    // The screen point of a widget of a window, moved by the offset; false
    // when the definitions hold no such pair.
    bool Find( const std::string& WindowName, const std::string& Widget, int& x, int& y ) const
    {
        const auto Found = _Points.find( WindowName + "/" + Widget );
        if ( Found == _Points.end() )
            return false;
        x = Found->second.first;
        y = Found->second.second;
        return true;
    }

private:
    // One frame of each one-line sprite definition: its picture's size (of
    // a PNG or a TGA file), its width shared by its frames side by side.
    void ReadSprites( const std::string& Text )
    {
        static const std::regex Sprite(
            R"re(spriteType\s*=\s*\{\s*name\s*=\s*"([^"]*)"\s*textureFile\s*=\s*"([^"]*)"(\s*noOfFrames\s*=\s*(\d+))?)re" );
        for ( std::sregex_iterator It( Text.begin(), Text.end(), Sprite ), End; It != End; ++It )
        {
            const std::string Picture = ReadWhole( fs::path( ( *It )[2].str() ) );
            if ( Picture.size() < 24 )
                continue;
            const auto Byte = [&]( size_t i ) { return int( static_cast<unsigned char>( Picture[i] ) ); };
            const bool bPng = Picture.compare( 1, 3, "PNG" ) == 0;
            const int w = bPng ? ( Byte( 18 ) << 8 ) | Byte( 19 ) : Byte( 12 ) | ( Byte( 13 ) << 8 );
            const int h = bPng ? ( Byte( 22 ) << 8 ) | Byte( 23 ) : Byte( 14 ) | ( Byte( 15 ) << 8 );
            const int nFrames = ( *It )[4].matched ? std::max( 1, std::stoi( ( *It )[4] ) ) : 1;
            _Sprites[( *It )[1].str()] = { w / nFrames, h };
        }
    }
    // The box a widget's line gives: its size, its text's greatest width and
    // height, or its picture's frame; none when it gives none.
    std::pair<int, int> BoxOf( const std::string& Line ) const
    {
        static const std::regex Size( R"(\bsize\s*=\s*\{\s*x\s*=\s*(\d+)\s*y\s*=\s*(\d+))" );
        static const std::regex Text( R"(maxWidth\s*=\s*(\d+)\s*maxHeight\s*=\s*(\d+))" );
        static const std::regex Face( R"re(quadTextureSprite\s*=\s*"([^"]*)")re" );
        std::smatch Found;
        if ( std::regex_search( Line, Found, Size ) || std::regex_search( Line, Found, Text ) )
            return { std::stoi( Found[1] ), std::stoi( Found[2] ) };
        if ( std::regex_search( Line, Found, Face ) )
        {
            const auto Sprite = _Sprites.find( Found[1].str() );
            if ( Sprite != _Sprites.end() )
                return Sprite->second;
        }
        return { 0, 0 };
    }
    void Read( const std::string& Text )
    {
        static const std::regex Name( R"(name\s*=\s*"([^"]*)\")" );
        static const std::regex Position( R"(position\s*=\s*\{\s*x\s*=\s*(-?\d+)\s*y\s*=\s*(-?\d+))" );
        // Each window's block, by counting braces from "windowType = {".
        size_t nAt = 0;
        while ( ( nAt = Text.find( "windowType", nAt ) ) != std::string::npos )
        {
            const size_t nOpen = Text.find( '{', nAt );
            if ( nOpen == std::string::npos )
                return;
            int nDepth = 0;
            size_t nEnd = nOpen;
            for ( ; nEnd < Text.size(); ++nEnd )
            {
                if ( Text[nEnd] == '{' )
                    ++nDepth;
                else if ( Text[nEnd] == '}' && --nDepth == 0 )
                    break;
            }
            ReadWindow( Text.substr( nOpen + 1, nEnd - nOpen - 1 ), Name, Position );
            nAt = nEnd;
        }
    }
    void ReadWindow( const std::string& Block, const std::regex& Name, const std::regex& Position )
    {
        // The window's own name and position come before its widgets, on
        // lines of their own; each widget is one line.
        std::istringstream Lines( Block );
        std::string Line, WindowName;
        int nWindowX = 0, nWindowY = 0, nWindowWidth = 0, nWindowHeight = 0;
        static const std::regex Size( R"(^\s*size\s*=\s*\{\s*x\s*=\s*(\d+)\s*y\s*=\s*(\d+))" );
        // A widget's position is measured from its orientation's point of the
        // window; a window anchored to an edge spans the screen's width.
        static const std::regex Orientation( R"re(orientation\s*=\s*"([A-Z_]*)")re" );
        const auto OrientationOf = [&]( const std::string& Text ) {
            std::smatch Anchor;
            return std::regex_search( Text, Anchor, Orientation ) ? GetOrientationCode( CString( Anchor[1].str().c_str() ) )
                                                                  : int( ORIENTATION_UPPER_LEFT );
        };
        bool bSpansEdge = false;
        int nWindowMargin = 0, nWindowCode = ORIENTATION_UPPER_LEFT;
        std::vector<std::pair<std::string, std::array<int, 5>>> Widgets;
        std::smatch Match;
        while ( std::getline( Lines, Line ) )
        {
            const bool bWidget = Line.find( "Type" ) != std::string::npos;
            if ( !bWidget )
            {
                if ( WindowName.empty() && std::regex_search( Line, Match, Name ) )
                    WindowName = Match[1];
                else if ( nWindowWidth == 0 && std::regex_search( Line, Match, Size ) )
                {
                    nWindowWidth = std::stoi( Match[1] );
                    nWindowHeight = std::stoi( Match[2] );
                }
                else
                {
                    // A window's own corner, edge middle or centre that its
                    // orientation names stands at that point of the screen,
                    // moved by its position (placed once its size is known).
                    if ( Line.find( "orientation" ) != std::string::npos )
                    {
                        nWindowCode = OrientationOf( Line );
                        bSpansEdge = Line.find( "_EDGE\"" ) != std::string::npos;
                    }
                    if ( std::regex_search( Line, Match, Position ) )
                    {
                        nWindowX = std::stoi( Match[1] );
                        nWindowY = std::stoi( Match[2] );
                        nWindowMargin = nWindowX;
                    }
                }
                continue;
            }
            std::smatch At;
            if ( std::regex_search( Line, Match, Name ) )
            {
                const std::string WidgetName = Match[1];
                int x = 0, y = 0;
                if ( std::regex_search( Line, At, Position ) )
                {
                    x = std::stoi( At[1] );
                    y = std::stoi( At[2] );
                }
                const auto [w, h] = BoxOf( Line );
                Widgets.push_back( { WidgetName, { x, y, OrientationOf( Line ), w, h } } );
            }
        }
        if ( bSpansEdge )
            nWindowWidth = _nWidth - 2 * nWindowMargin;
        const CPoint Corner = AnchorBox( nWindowCode, nWindowX, nWindowY, nWindowWidth, nWindowHeight, _nWidth, _nHeight );
        nWindowX = Corner.x;
        nWindowY = Corner.y;
        for ( const auto& [WidgetName, At] : Widgets )
        {
            const CPoint Placed = AnchorBox( At[2], At[0], At[1], At[3], At[4], nWindowWidth, nWindowHeight );
            _Points[WindowName + "/" + WidgetName] = { nWindowX + Placed.x, nWindowY + Placed.y };
        }
        if ( !WindowName.empty() && !_Windows.count( WindowName ) )
            _Windows[WindowName] = { nWindowX, nWindowY, nWindowX + nWindowWidth, nWindowY + nWindowHeight };
    }

    int _nWidth;
    int _nHeight;
    std::map<std::string, std::pair<int, int>> _Points;
    std::map<std::string, SRect> _Windows;
    std::map<std::string, std::pair<int, int>> _Sprites;
};

// The layout of a screen of the size (the game's menus and game screen).
inline const CLayout& Layout( int nWidth = 1024, int nHeight = 768 )
{
    static std::map<std::pair<int, int>, std::unique_ptr<CLayout>> s_Layouts;
    std::unique_ptr<CLayout>& pLayout = s_Layouts[{ nWidth, nHeight }];
    if ( !pLayout )
        pLayout = std::make_unique<CLayout>(
            std::vector<fs::path>{ "interface/gameentryguitypes.txt", "interface/mapguitypes.txt" }, nWidth, nHeight );
    return *pLayout;
}

// The settings' line of a window of the size.
inline std::string WindowOfSize( int nWidth, int nHeight )
{
    return "graphics = { fullScreen = no size = { x = " + std::to_string( nWidth ) + " y = " + std::to_string( nHeight ) +
           " } }\n";
}

// One machine: the game program, its X server, its working folder.
class CGameMachine
{
public:
    // Starts the game as the named player, with the settings' extra lines
    // (the local network's ports and addresses, for one); its shots' names
    // begin with the prefix.
    CGameMachine( const std::string& Name, const std::string& ExtraSettings, const std::string& ShotPrefix = "net_" )
        : _Name( Name ), _ShotPrefix( ShotPrefix )
    {
        // The language the settings choose, for reading the screens, and the
        // size of the window (1024 by 768 unless they name one).
        static const std::regex Language( R"(language\s*=\s*(\w+))" );
        static const std::regex WindowSize( R"(graphics\s*=\s*\{[^\n]*size\s*=\s*\{\s*x\s*=\s*(\d+)\s*y\s*=\s*(\d+))" );
        std::smatch Chosen;
        const bool bSized = std::regex_search( ExtraSettings, Chosen, WindowSize );
        if ( bSized )
        {
            _nWidth = std::stoi( Chosen[1] );
            _nHeight = std::stoi( Chosen[2] );
        }
        // The interface is laid out in its own units, as many pixels each
        // as the window's size makes it.
        {
            CGraphicsSettings Graphics;
            Graphics.SetSize( CPoint( _nWidth, _nHeight ) );
            _fScale = Graphics.GetInterfaceScale();
            _InterfaceSize = Graphics.GetInterfaceSize();
        }
        if ( std::regex_search( ExtraSettings, Chosen, Language ) )
            _nLanguage = Chosen[1] == "german" ? LANGUAGE_GERMAN : Chosen[1] == "french" ? LANGUAGE_FRENCH
                                                              : Chosen[1] == "swedish" ? LANGUAGE_SWEDISH : LANGUAGE_ENGLISH;
        // Beside the build's other outputs, so the data can be hard links.
        fs::create_directories( ShotFolder() );
        std::string Template = ( ShotFolder() / "machine-XXXXXX" ).string();
        if ( !mkdtemp( Template.data() ) )
            return;
        _Folder = Template;
        // A copy of the game's data (the game reads no file through a link
        // that leads out of its folder); what the game writes (settings,
        // logs, saves) stays in the scratch folder.
        for ( const auto& Entry : fs::directory_iterator( fs::current_path() ) )
        {
            const std::string Leaf = Entry.path().filename().string();
            if ( Leaf == "settings.txt" || Leaf == "logs" || Leaf == "saves" )
                continue;
            std::error_code Code;
            fs::copy( Entry.path(), _Folder / Leaf, fs::copy_options::recursive | fs::copy_options::create_hard_links,
                      Code );
            if ( Code )
                fs::copy( Entry.path(), _Folder / Leaf, fs::copy_options::recursive | fs::copy_options::overwrite_existing );
        }
        fs::create_directories( _Folder / "logs" );
        std::ofstream( _Folder / "settings.txt" )
            << "last_playername = \"" << Name << "\"\n"
            << "avatar = 0\n"
            << ( bSized ? std::string() : WindowOfSize( _nWidth, _nHeight ) ) << ExtraSettings;
        if ( _X.Display().empty() )
            return;
        const pid_t nParent = getpid();
        _nPid = fork();
        if ( _nPid == 0 )
        {
            prctl( PR_SET_PDEATHSIG, SIGKILL );
            if ( getppid() != nParent )
                _exit( 1 );
            if ( chdir( _Folder.c_str() ) != 0 )
                _exit( 126 );
            const int nOut = open( "stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644 );
            const int nErr = open( "stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644 );
            dup2( nOut, 1 );
            dup2( nErr, 2 );
            setenv( "DISPLAY", _X.Display().c_str(), 1 );
            // No sound card here: OpenAL Soft plays into its null output.
            setenv( "ALSOFT_DRIVERS", "null", 1 );
            // The steps are read from the game's debug lines.
            setenv( "PALANDRY_DEBUG", "1", 1 );
            execl( PALANDRY_GAME_PROGRAM, PALANDRY_GAME_PROGRAM, nullptr );
            _exit( 127 );
        }
        _pInput = std::make_unique<CXInput>( _X.Display() );
    }
    ~CGameMachine()
    {
        Stop();
        // A failed test keeps the machine's folder (logs, settings, saves);
        // PALANDRY_KEEP_MACHINES set keeps every machine's.
        std::error_code Ignored;
        if ( !_Folder.empty() && !::testing::Test::HasFailure() && !std::getenv( "PALANDRY_KEEP_MACHINES" ) )
            fs::remove_all( _Folder, Ignored );
    }
    CGameMachine( const CGameMachine& ) = delete;
    CGameMachine& operator=( const CGameMachine& ) = delete;

    const std::string& Name() const { return _Name; }
    const fs::path& Folder() const { return _Folder; }
    int Language() const { return _nLanguage; }
    bool IsRunning()
    {
        if ( _nPid <= 0 )
            return false;
        int nStatus = 0;
        if ( waitpid( _nPid, &nStatus, WNOHANG ) == _nPid )
        {
            _nPid = -1;
            _nExit = WIFEXITED( nStatus ) ? WEXITSTATUS( nStatus ) : 128 + WTERMSIG( nStatus );
            return false;
        }
        return true;
    }
    // Ends the game as Ctrl-C does (the settings are written), waiting for
    // it a bounded time; its exit code, or -1 when it had to be killed.
    int Stop()
    {
        if ( !IsRunning() )
            return _nExit;
        kill( _nPid, SIGTERM );
        if ( !WaitFor( [this] { return !IsRunning(); }, 30 ) )
        {
            kill( _nPid, SIGKILL );
            waitpid( _nPid, nullptr, 0 );
            _nPid = -1;
            _nExit = -1;
        }
        return _nExit;
    }

    // Everything the game wrote: its log file, then its standard streams.
    std::string Log() const
    {
        return ReadWhole( _Folder / "logs" / "palandryclient.log" ) + ReadWhole( _Folder / "stdout.txt" ) +
               ReadWhole( _Folder / "stderr.txt" );
    }
    // The last lines of the game's debug output (each with its time), what a
    // failed wait prints of every machine.
    std::string LogTail( size_t nLines = 40 ) const
    {
        const std::string All = ReadWhole( _Folder / "stderr.txt" );
        size_t nAt = All.size();
        for ( size_t n = 0; n <= nLines && nAt != std::string::npos && nAt > 0; ++n )
            nAt = All.rfind( '\n', nAt - 1 );
        return "--- the last lines of " + _Name + " ---\n" + All.substr( nAt == std::string::npos ? 0 : nAt + 1 );
    }
    bool LogHas( const std::string& Text ) const { return Log().find( Text ) != std::string::npos; }
    // How often the text stands in the logs.
    int LogCount( const std::string& Text ) const
    {
        const std::string All = Log();
        int nCount = 0;
        for ( size_t nAt = All.find( Text ); nAt != std::string::npos; nAt = All.find( Text, nAt + Text.size() ) )
            ++nCount;
        return nCount;
    }
    bool WaitForLog( const std::string& Text, double fSeconds ) const
    {
        return WaitFor( [&] { return LogHas( Text ); }, fSeconds );
    }
    // The log's lines that tell of a fault: a failed assertion, a type or a
    // file the game looked for and did not find.
    std::vector<std::string> FaultLines() const
    {
        static const std::regex Fault( R"(assert|missing|not found|no such|cannot open|could not (open|load|find)|does not exist|unknown type)",
                                       std::regex::icase );
        std::vector<std::string> Lines;
        std::istringstream In( Log() );
        std::string Line;
        while ( std::getline( In, Line ) )
            if ( std::regex_search( Line, Fault ) )
                Lines.push_back( Line );
        return Lines;
    }

    // The window's pixels, once it is on the screen.
    bool Grab( xpixels::SShot& Shot )
    {
        setenv( "DISPLAY", _X.Display().c_str(), 1 );
        xpixels::CXDisplay X;
        return X.Grab( X.FindWindow( CClientApplication::APPLICATION_NAME ), Shot );
    }
    // Keeps the window's picture in the build folder; the picture itself.
    // The rectangles named hold others' words (a lobby's message of the day,
    // written by its operator in one language for all): they are not read.
    xpixels::SShot Shot( const std::string& Step, const std::vector<SRect>& OthersWords = {} )
    {
        xpixels::SShot Picture;
        EXPECT_TRUE( Grab( Picture ) ) << _Name << " " << Step;
        xpixels::SaveShot( Picture, ShotFolder() / ( _ShotPrefix + Step + "_" + _Name + ".png" ) );
        ExpectNoEnglishWords( Picture, Step, OthersWords );
        return Picture;
    }
    // In another language than English, no word the window shows may be
    // one that only the English texts use (words read with confidence,
    // four letters or more).
    void ExpectNoEnglishWords( xpixels::SShot Picture, const std::string& Step, const std::vector<SRect>& OthersWords = {} )
    {
        if ( _nLanguage == LANGUAGE_ENGLISH || Picture.nWidth <= 0 )
            return;
        // Painted over in the colour of their corner.
        for ( const SRect& Area : OthersWords )
        {
            const int x0 = std::clamp( Area.x0, 0, Picture.nWidth - 1 ), y0 = std::clamp( Area.y0, 0, Picture.nHeight - 1 );
            const uint32_t Ground = Picture.At( x0, y0 );
            for ( int y = y0; y < std::min( Area.y1, Picture.nHeight ); ++y )
                for ( int x = x0; x < std::min( Area.x1, Picture.nWidth ); ++x )
                    Picture.Pixels[ size_t( y ) * size_t( Picture.nWidth ) + size_t( x ) ] = Ground;
        }
        static std::map<int, screenreader::CVocabulary> s_Vocabularies;
        if ( !s_Vocabularies.count( _nLanguage ) )
            s_Vocabularies.emplace( _nLanguage, screenreader::CVocabulary( "interface/text.csv", _nLanguage ) );
        std::ofstream Report( ShotFolder() / ( _ShotPrefix + Step + "_" + _Name + ".ocr.txt" ) );
        for ( const auto& [Read, fConfidence] : screenreader::ReaderFor( _nLanguage ).Words( Picture ) )
        {
            std::string Word = Read;
            while ( !Word.empty() && !std::isalpha( static_cast<unsigned char>( Word.back() ) ) && static_cast<unsigned char>( Word.back() ) < 0x80 )
                Word.pop_back();
            while ( !Word.empty() && !std::isalpha( static_cast<unsigned char>( Word.front() ) ) && static_cast<unsigned char>( Word.front() ) < 0x80 )
                Word.erase( Word.begin() );
            const bool bEnglish = fConfidence >= 80 && Word.size() >= 4 && s_Vocabularies.at( _nLanguage ).IsEnglishOnly( Word );
            Report << int( fConfidence ) << " " << Read << ( bEnglish ? "  <- English" : "" ) << "\n";
            EXPECT_FALSE( bEnglish ) << _Name << " " << Step << ": the window shows the English word \"" << Word << "\"";
        }
    }
    // Waits until a twentieth of the window's rectangle differs from the
    // picture: the screen has answered a click (a button lit under the
    // pointer is less).
    bool WaitForChange( const xpixels::SShot& Before, int x0, int y0, int x1, int y1, double fSeconds )
    {
        // Within the picture.
        x0 = std::clamp( x0, 0, Before.nWidth );
        x1 = std::clamp( x1, 0, Before.nWidth );
        y0 = std::clamp( y0, 0, Before.nHeight );
        y1 = std::clamp( y1, 0, Before.nHeight );
        if ( x1 <= x0 || y1 <= y0 )
            return false;
        return WaitFor(
            [&] {
                xpixels::SShot Now;
                if ( !Grab( Now ) || Now.nWidth != Before.nWidth || Now.nHeight != Before.nHeight )
                    return false;
                int nChanged = 0;
                for ( int y = y0; y < y1; ++y )
                    for ( int x = x0; x < x1; ++x )
                        nChanged += !xpixels::Near( Now.At( x, y ), Before.At( x, y ), 24 );
                return nChanged > ( x1 - x0 ) * ( y1 - y0 ) / 20;
            },
            fSeconds );
    }

    bool WaitForChange( const xpixels::SShot& Before, const SRect& Area, double fSeconds )
    {
        return WaitForChange( Before, Area.x0, Area.y0, Area.x1, Area.y1, fSeconds );
    }

    // The size of the game's window, as its settings ask.
    int Width() const { return _nWidth; }
    int Height() const { return _nHeight; }
    // The layout in units of the interface (the definitions' own units).
    const CLayout& ScreenLayout() const { return Layout( _InterfaceSize.x, _InterfaceSize.y ); }
    // Pixels of the window a unit of the interface takes.
    float Scale() const { return _fScale; }
    // A place in units of the interface, in the window's pixels.
    int Pixels( int n ) const { return int( std::lround( float( n ) * _fScale ) ); }
    // Where a window stands on this machine's screen in pixels, as the
    // definitions place it; an unknown window fails and gives the whole
    // screen.
    SRect Rect( const std::string& WindowName ) const
    {
        return Rect( WindowName, 0, 0, -1, -1 );
    }
    // A rectangle within a window, measured in units of the interface from
    // its upper left corner (-1, -1 for its lower right), in pixels.
    SRect Rect( const std::string& WindowName, int x0, int y0, int x1, int y1 ) const
    {
        SRect Window{ 0, 0, _InterfaceSize.x, _InterfaceSize.y };
        EXPECT_TRUE( ScreenLayout().FindWindow( WindowName, Window ) ) << WindowName;
        if ( x1 < 0 && y1 < 0 )
            return { Pixels( Window.x0 + x0 ), Pixels( Window.y0 + y0 ), Pixels( Window.x1 ), Pixels( Window.y1 ) };
        return { Pixels( Window.x0 + x0 ), Pixels( Window.y0 + y0 ), Pixels( Window.x0 + x1 ), Pixels( Window.y0 + y1 ) };
    }
    // A point within a window, measured in units of the interface from its
    // upper left corner, in pixels.
    std::pair<int, int> Point( const std::string& WindowName, int dx, int dy ) const
    {
        const SRect Window = Rect( WindowName, dx, dy, dx, dy );
        return { Window.x0, Window.y0 };
    }

    // Clicks a widget of a window where the definitions place it, a little
    // inside its upper left corner (the offset in units of the interface).
    void Click( const std::string& WindowName, const std::string& Widget, int dx = 24, int dy = 14 )
    {
        int x = 0, y = 0;
        ASSERT_TRUE( ScreenLayout().Find( WindowName, Widget, x, y ) ) << WindowName << "/" << Widget;
        ClickAt( Pixels( x + dx ), Pixels( y + dy ) );
    }
    // Clicks a point of a window, measured from its upper left corner.
    void ClickIn( const std::string& WindowName, int dx, int dy )
    {
        const auto [x, y] = Point( WindowName, dx, dy );
        ClickAt( x, y );
    }
    // Clicks a point of the game's window.
    void ClickAt( int x, int y )
    {
        int nLeft = 0, nTop = 0;
        ASSERT_NO_FATAL_FAILURE( WindowOrigin( nLeft, nTop ) );
        _pInput->Click( nLeft + x, nTop + y );
    }
    // The pointer to a point of the game's window.
    void MoveTo( int x, int y )
    {
        int nLeft = 0, nTop = 0;
        ASSERT_NO_FATAL_FAILURE( WindowOrigin( nLeft, nTop ) );
        _pInput->Move( nLeft + x, nTop + y );
    }
    // Drags from one point of the game's window to another.
    void DragBetween( int x0, int y0, int x1, int y1 )
    {
        int nLeft = 0, nTop = 0;
        ASSERT_NO_FATAL_FAILURE( WindowOrigin( nLeft, nTop ) );
        _pInput->Drag( nLeft + x0, nTop + y0, nLeft + x1, nTop + y1 );
    }
    void Type( const std::string& Text )
    {
        ASSERT_TRUE( _pInput && _pInput->IsOpen() );
        _pInput->Type( Text );
    }

private:
    // Where the game's window stands on its screen, for the pointer.
    void WindowOrigin( int& nLeft, int& nTop )
    {
        ASSERT_TRUE( _pInput && _pInput->IsOpen() );
        setenv( "DISPLAY", _X.Display().c_str(), 1 );
        xpixels::CXDisplay X;
        const Window hWindow = X.FindWindow( CClientApplication::APPLICATION_NAME );
        ASSERT_NE( hWindow, Window( 0 ) ) << _Name;
        _pInput->Origin( hWindow, nLeft, nTop );
    }

    std::string _Name;
    std::string _ShotPrefix;
    int _nLanguage = LANGUAGE_ENGLISH;
    int _nWidth = 1024;
    int _nHeight = 768;
    float _fScale = 1.0f;
    CPoint _InterfaceSize{ 1024, 768 };
    fs::path _Folder;
    CXServer _X;
    std::unique_ptr<CXInput> _pInput;
    pid_t _nPid = -1;
    int _nExit = -1;
};

// The picture made smaller by the factor, each pixel the mean of its block:
// references stay small and the software renderer's small differences
// fade.
inline xpixels::SShot Shrink( const xpixels::SShot& Shot, int nFactor )
{
    xpixels::SShot Small;
    Small.nWidth = Shot.nWidth / nFactor;
    Small.nHeight = Shot.nHeight / nFactor;
    for ( int y = 0; y < Small.nHeight; ++y )
        for ( int x = 0; x < Small.nWidth; ++x )
            Small.Pixels.push_back( Shot.Mean( x * nFactor, y * nFactor, ( x + 1 ) * nFactor, ( y + 1 ) * nFactor ) );
    return Small;
}

// The mean difference per channel of two pictures of the same size; 255
// when the sizes differ.
inline double MeanDifference( const xpixels::SShot& a, const SImage& b )
{
    if ( uint32_t( a.nWidth ) != b.nWidth || uint32_t( a.nHeight ) != b.nHeight || a.Pixels.empty() )
        return 255;
    double fSum = 0;
    for ( size_t i = 0; i < a.Pixels.size(); ++i )
        for ( int nShift : { 0, 8, 16 } )
            fSum += std::abs( int( ( a.Pixels[i] >> nShift ) & 0xFF ) - int( ( b.Pixels[i] >> nShift ) & 0xFF ) );
    return fSum / ( 3.0 * double( a.Pixels.size() ) );
}

// Claims the nation of a row of the set-up's nation list with a click on
// the row's figure, until the host's row names the player (a screen that
// has just opened may not have its rows yet). The rows stand 60 apart from
// (24, 108) in the set-up's window, each point under its figure (40 to its
// right, some 45 above its feet) and left of its player's button (150 to
// the right, 40 above).
inline void Claim( CGameMachine& Machine, CGameMachine& Host, int nRow )
{
    const int x = 24, y = 108 + nRow * 60;
    for ( int nTry = 0; nTry < 5; ++nTry )
    {
        xpixels::SShot Before;
        ASSERT_TRUE( Host.Grab( Before ) );
        Machine.ClickIn( "HostGameWindow", x + 40, y - 45 );
        if ( Host.WaitForChange( Before, Host.Rect( "HostGameWindow", x + 156, y - 36, x + 294, y - 20 ), 10 ) )
            return;
    }
    FAIL() << Machine.Name() << " could not claim row " << nRow;
}

// Whether the shot shows the main menu: a whole window with the menu's
// column drawn over its map on a desk, and no longer the loading screen,
// whose red progress bar stays on screen until the menu's first frame
// replaces it. (The desk and the map's margin tell the menu from a game
// screen, which also fills the window.)
inline bool ShowsMainMenu( const xpixels::SShot& Shot )
{
    // The points of a screen of 1024 by 768, moved to the shot's size: the
    // menu's picture stands at the window's height, its middle part of 4:3
    // in the middle of the window.
    const auto X = [ & ]( int x ) { return ( Shot.nWidth - Shot.nHeight * 4 / 3 ) / 2 + x * Shot.nHeight / 768; };
    const auto Y = [ & ]( int y ) { return y * Shot.nHeight / 768; };
    if ( Shot.nWidth < 1024 || Shot.nHeight < 768 || Shot.Mean( X( 400 ), Y( 240 ), X( 620 ), Y( 700 ) ) == 0 )
        return false;
    const uint32_t Bar = Shot.At( X( 512 ), Y( 697 ) );
    const bool bLoadingBar = ( ( Bar >> 16 ) & 0xFF ) > 200 && ( ( Bar >> 8 ) & 0xFF ) < 100;
    // The desk's dark wood at the sides, the map sheet's pale margin
    // between them (the loading screen is dark wood there too).
    const auto Channels = [ & ]( int x, int y ) {
        const uint32_t Pixel = Shot.At( X( x ), Y( y ) );
        return std::array<int, 3>{ int( ( Pixel >> 16 ) & 0xFF ), int( ( Pixel >> 8 ) & 0xFF ), int( Pixel & 0xFF ) };
    };
    const auto Wood = [ & ]( int x, int y ) {
        const auto [r, g, b] = Channels( x, y );
        return r < 90 && g < 70 && b < 50 && r > b + 10;
    };
    const auto Paper = [ & ]( int x, int y ) {
        const auto [r, g, b] = Channels( x, y );
        return r > 170 && g > 160 && b > 120 && r > b;
    };
    return !bLoadingBar && Wood( 40, 40 ) && Wood( 980, 200 ) && Paper( 197, 40 ) && Paper( 200, 150 );
}

// Compares a shot, made eight times smaller, with the committed reference
// picture of the name; a missing reference is written in the build folder
// for a person to look at and commit, and fails.
inline void ExpectLikeReference( const xpixels::SShot& Shot, const std::string& Name, double fTolerance )
{
    const xpixels::SShot Small = Shrink( Shot, 8 );
    const fs::path Reference = fs::path( PALANDRY_TEST_DIR ) / "reference" / ( Name + ".png" );
    SImage Image;
    std::string Error;
    const std::string Bytes = ReadWhole( Reference );
    if ( Bytes.empty() ||
         !image::DecodePNG( reinterpret_cast<const unsigned char*>( Bytes.data() ), Bytes.size(), Image, Error ) )
    {
        xpixels::SaveShot( Small, ShotFolder() / "new-references" / ( Name + ".png" ) );
        ADD_FAILURE() << "no reference picture " << Reference << " (" << Error << ")";
        return;
    }
    const double fDifference = MeanDifference( Small, Image );
    EXPECT_LE( fDifference, fTolerance ) << Name;
    if ( fDifference > fTolerance )
        xpixels::SaveShot( Small, ShotFolder() / "mismatch" / ( Name + ".png" ) );
}

// The last debug lines of each machine, for a wait that failed.
inline std::string LogTails( const std::vector<CGameMachine*>& Machines )
{
    std::string Tails;
    for ( const CGameMachine* pMachine : Machines )
        Tails += pMachine->LogTail() + "\n";
    return Tails;
}

// Until the main menu stands on the window.
inline void WaitForMenu( CGameMachine& Machine )
{
    ASSERT_TRUE( Machine.WaitForLog( "Palandry running", 120 ) ) << Machine.Name() << "\n" << Machine.Log();
    ASSERT_TRUE( WaitFor(
        [ & ] {
            xpixels::SShot Picture;
            return Machine.Grab( Picture ) && ShowsMainMenu( Picture );
        },
        120 ) )
        << Machine.Name();
}

// Until the window stands still: two pictures a moment apart alike (the
// camera has come to rest, a window has opened).
inline bool WaitForStill( CGameMachine& Machine, double fSeconds )
{
    xpixels::SShot Last;
    return WaitFor(
        [ & ] {
            xpixels::SShot Now;
            if ( !Machine.Grab( Now ) )
                return false;
            int nChanged = Last.Pixels.size() == Now.Pixels.size() ? 0 : 1 << 30;
            for ( size_t i = 0; i < Now.Pixels.size() && nChanged < 200; ++i )
                nChanged += !xpixels::Near( Now.Pixels[ i ], Last.Pixels[ i ], 24 );
            Last = std::move( Now );
            std::this_thread::sleep_for( std::chrono::milliseconds( 250 ) );
            return nChanged < 200;
        },
        fSeconds );
}

// What the tesseract program reads in a picture file, with its
// dictionaries off (a damaged letter stays damaged): the options before
// them, the output's configuration after. One thread, and a bound in
// seconds: a picture with no text in it takes long.
inline std::string Tesseract( const fs::path& File, const std::string& Options, const std::string& Output, int nSeconds )
{
    const std::string Command = "OMP_THREAD_LIMIT=1 timeout " + std::to_string( nSeconds ) + " tesseract '" + File.string() +
                                "' stdout " + Options + " -c load_system_dawg=0 -c load_freq_dawg=0" + Output + " 2>/dev/null";
    std::string Text;
    if ( FILE* pOut = popen( Command.c_str(), "r" ) )
    {
        char Buffer[ 4096 ];
        size_t nRead = 0;
        while ( ( nRead = fread( Buffer, 1, sizeof( Buffer ), pOut ) ) > 0 )
            Text.append( Buffer, nRead );
        pclose( pOut );
    }
    return Text;
}

// The words tesseract reads in a shot made larger by the factor, each
// with the middle of its box on the shot, lower case (dictionaries off).
struct SWordSeen
{
    std::string Word;
    double x = 0, y = 0;
};
inline std::vector<SWordSeen> WordsSeen( const xpixels::SShot& Shot, int nFactor, const std::string& Name )
{
    xpixels::SShot Large;
    Large.nWidth = nFactor * Shot.nWidth;
    Large.nHeight = nFactor * Shot.nHeight;
    Large.Pixels.reserve( size_t( Large.nWidth ) * size_t( Large.nHeight ) );
    for ( int y = 0; y < Large.nHeight; ++y )
        for ( int x = 0; x < Large.nWidth; ++x )
            Large.Pixels.push_back( Shot.At( x / nFactor, y / nFactor ) );
    const fs::path File = ShotFolder() / "read" / ( Name + ".png" );
    fs::create_directories( File.parent_path() );
    std::vector<SWordSeen> Words;
    if ( !xpixels::SaveShot( Large, File ) )
        return Words;
    // Sparse text: the map's names stand scattered over it.
    const std::string Text = Tesseract( File, "--psm 11", " tsv", 60 );
    // level page block paragraph line word left top width height confidence text
    std::istringstream Lines( Text );
    std::string Line;
    std::getline( Lines, Line );
    while ( std::getline( Lines, Line ) )
    {
        std::vector<std::string> Fields;
        std::istringstream Columns( Line );
        for ( std::string Field; std::getline( Columns, Field, '\t' ); )
            Fields.push_back( Field );
        if ( Fields.size() < 12 )
            continue;
        std::string Word;
        for ( char c : Fields[ 11 ] )
            if ( std::isalpha( static_cast<unsigned char>( c ) ) || static_cast<unsigned char>( c ) >= 0x80 )
                Word += char( std::tolower( static_cast<unsigned char>( c ) ) );
        if ( Word.size() < 4 )
            continue;
        const double fLeft = std::stod( Fields[ 6 ] ), fTop = std::stod( Fields[ 7 ] );
        const double fWidth = std::stod( Fields[ 8 ] ), fHeight = std::stod( Fields[ 9 ] );
        Words.push_back( { Word, ( fLeft + fWidth / 2 ) / nFactor, ( fTop + fHeight / 2 ) / nFactor } );
    }
    return Words;
}

// The letters one word must change to become the other.
inline size_t EditDistance( const std::string& a, const std::string& b )
{
    std::vector<size_t> Row( b.size() + 1 );
    for ( size_t j = 0; j <= b.size(); ++j )
        Row[ j ] = j;
    for ( size_t i = 0; i < a.size(); ++i )
    {
        size_t nDiagonal = Row[ 0 ];
        Row[ 0 ] = i + 1;
        for ( size_t j = 0; j < b.size(); ++j )
        {
            const size_t nAbove = Row[ j + 1 ];
            Row[ j + 1 ] = std::min( { Row[ j + 1 ] + 1, Row[ j ] + 1, nDiagonal + ( a[ i ] == b[ j ] ? 0 : 1 ) } );
            nDiagonal = nAbove;
        }
    }
    return Row[ b.size() ];
}

// The map's places as the game draws them: where each location's unit and
// each province's name stand on the ground (the map's frames, across and
// along), and the provinces' names in each language. Where the camera
// shows them is learnt from a machine's screen: the names read there fix
// the map's projection, as a person finds a place by the names around it.
class CMapPlaces
{
public:
    CMapPlaces()
    {
        static const std::regex Frame( R"(Frame (\w+) \{\s*FrameTransformMatrix \{\s*([^;]*);;)" );
        const std::string Text = ReadWhole( "gfx/map/default/positions.x" );
        for ( auto It = std::sregex_iterator( Text.begin(), Text.end(), Frame ); It != std::sregex_iterator(); ++It )
        {
            std::vector<double> Matrix;
            std::istringstream Numbers( ( *It )[ 2 ].str() );
            for ( std::string Number; std::getline( Numbers, Number, ',' ); )
                Matrix.push_back( std::stod( Number ) );
            if ( Matrix.size() == 16 )
                _Frames[ ( *It )[ 1 ].str() ] = { Matrix[ 12 ], Matrix[ 14 ] };
        }
        // The provinces' names: "gamemodel\map.cpp;key;English;German;French;Swedish",
        // in Latin-1.
        std::ifstream Table( "interface/text.csv", std::ios::binary );
        for ( std::string Line; std::getline( Table, Line ); )
        {
            if ( Line.rfind( "gamemodel\\map.cpp;", 0 ) != 0 )
                continue;
            std::vector<std::string> Columns;
            std::istringstream Fields( Line );
            for ( std::string Field; std::getline( Fields, Field, ';' ); )
                Columns.push_back( Field );
            for ( size_t nLanguage = 1; nLanguage <= 4 && nLanguage + 1 < Columns.size(); ++nLanguage )
            {
                std::string Name;
                for ( char c : Columns[ nLanguage + 1 ] )
                {
                    const unsigned char u = static_cast<unsigned char>( std::tolower( static_cast<unsigned char>( c ) ) );
                    if ( u < 0x80 )
                        Name += char( u );
                    else
                    {
                        const unsigned char l = u >= 0xC0 && u <= 0xDE && u != 0xD7 ? u + 0x20 : u;
                        Name += char( 0xC0 | ( l >> 6 ) );
                        Name += char( 0x80 | ( l & 0x3F ) );
                    }
                }
                // One word to a name: a name of two words is read as two.
                if ( Name.find( ' ' ) == std::string::npos && _Frames.count( Columns[ 1 ] + "_label" ) )
                    _Names[ int( nLanguage ) ].push_back( { Name, Columns[ 1 ] } );
            }
        }
    }

    static const CMapPlaces& Get()
    {
        static const CMapPlaces s_Places;
        return s_Places;
    }

    // Where the camera of the shot shows the locations: false, and the
    // names read, when too few of the map's names could be read there.
    bool Find( const xpixels::SShot& Shot, int nLanguage, const std::vector<std::string>& Locations,
               std::vector<std::pair<int, int>>& Points, const std::string& Name, std::string& Read ) const
    {
        // Names read where the map's frames place them: ground and screen.
        struct SMatch
        {
            double u, v, x, y;
        };
        std::vector<SMatch> Matches;
        // Larger, where too few names read (a camera far away).
        for ( int nFactor : { 2, 3 } )
        {
            Matches.clear();
            Read.clear();
            for ( const SWordSeen& Seen : WordsSeen( Shot, nFactor, Name ) )
            {
                Read += Seen.Word + " ";
                const std::pair<std::string, std::string>* pBest = nullptr;
                size_t nBest = 0;
                for ( const auto& Province : _Names.at( nLanguage ) )
                {
                    const size_t nLength = Province.first.size();
                    const size_t nAllowed = nLength < 5 ? 0 : nLength < 8 ? 1 : 2;
                    const size_t nDistance = EditDistance( Seen.Word, Province.first );
                    if ( nDistance <= nAllowed && ( !pBest || nDistance < nBest ) )
                    {
                        pBest = &Province;
                        nBest = nDistance;
                    }
                }
                if ( pBest )
                {
                    const auto& [ u, v ] = _Frames.at( pBest->second + "_label" );
                    Matches.push_back( { u, v, Seen.x, Seen.y } );
                }
            }
            if ( Fit( Matches, Shot.nWidth ) )
                break;
        }
        if ( !Fit( Matches, Shot.nWidth ) )
            return false;
        Points.clear();
        for ( const std::string& Location : Locations )
        {
            const auto Found = _Frames.find( Location );
            if ( Found == _Frames.end() )
                return false;
            const auto& [ u, v ] = Found->second;
            Points.push_back( { int( std::lround( _X[ 0 ] * u + _X[ 1 ] * v + _X[ 2 ] ) ),
                                int( std::lround( _Y[ 0 ] * u + _Y[ 1 ] * v + _Y[ 2 ] ) ) } );
        }
        return true;
    }

private:
    // The affine map from the ground to the screen that most names agree
    // with (a word read elsewhere, in a list of units or a window, agrees
    // with none): fitted to every three names, kept with those that fall
    // near it, and fitted again to all of them. At least four agree.
    template <class SMatch>
    bool Fit( const std::vector<SMatch>& Matches, int nScreenWidth ) const
    {
        const double fNear = 12.0 * nScreenWidth / 1024.0;
        std::vector<size_t> Best;
        double X[ 3 ] = {}, Y[ 3 ] = {};
        const size_t n = Matches.size();
        for ( size_t a = 0; a < n; ++a )
            for ( size_t b = a + 1; b < n; ++b )
                for ( size_t c = b + 1; c < n; ++c )
                {
                    if ( !Solve( Matches, { a, b, c }, X, Y ) )
                        continue;
                    std::vector<size_t> Agree;
                    for ( size_t i = 0; i < n; ++i )
                        if ( std::hypot( X[ 0 ] * Matches[ i ].u + X[ 1 ] * Matches[ i ].v + X[ 2 ] - Matches[ i ].x,
                                         Y[ 0 ] * Matches[ i ].u + Y[ 1 ] * Matches[ i ].v + Y[ 2 ] - Matches[ i ].y ) < fNear )
                            Agree.push_back( i );
                    if ( Agree.size() > Best.size() )
                        Best = Agree;
                }
        return Best.size() >= 4 && Solve( Matches, Best, _X, _Y );
    }
    // The least squares' affine map through the matches chosen.
    template <class SMatch>
    static bool Solve( const std::vector<SMatch>& Matches, const std::vector<size_t>& Chosen, double* X, double* Y )
    {
        double M[ 3 ][ 3 ] = {}, Bx[ 3 ] = {}, By[ 3 ] = {};
        for ( size_t i : Chosen )
        {
            const double Row[ 3 ] = { Matches[ i ].u, Matches[ i ].v, 1.0 };
            for ( int r = 0; r < 3; ++r )
            {
                for ( int c = 0; c < 3; ++c )
                    M[ r ][ c ] += Row[ r ] * Row[ c ];
                Bx[ r ] += Row[ r ] * Matches[ i ].x;
                By[ r ] += Row[ r ] * Matches[ i ].y;
            }
        }
        // Cramer's rule.
        const auto Det = []( const double A[ 3 ][ 3 ] ) {
            return A[ 0 ][ 0 ] * ( A[ 1 ][ 1 ] * A[ 2 ][ 2 ] - A[ 1 ][ 2 ] * A[ 2 ][ 1 ] ) -
                   A[ 0 ][ 1 ] * ( A[ 1 ][ 0 ] * A[ 2 ][ 2 ] - A[ 1 ][ 2 ] * A[ 2 ][ 0 ] ) +
                   A[ 0 ][ 2 ] * ( A[ 1 ][ 0 ] * A[ 2 ][ 1 ] - A[ 1 ][ 1 ] * A[ 2 ][ 0 ] );
        };
        const double fDet = Det( M );
        if ( std::abs( fDet ) < 1e-9 )
            return false;
        for ( int k = 0; k < 3; ++k )
        {
            double Mx[ 3 ][ 3 ], My[ 3 ][ 3 ];
            for ( int r = 0; r < 3; ++r )
                for ( int c = 0; c < 3; ++c )
                {
                    Mx[ r ][ c ] = c == k ? Bx[ r ] : M[ r ][ c ];
                    My[ r ][ c ] = c == k ? By[ r ] : M[ r ][ c ];
                }
            X[ k ] = Det( Mx ) / fDet;
            Y[ k ] = Det( My ) / fDet;
        }
        return true;
    }

    std::map<std::string, std::pair<double, double>> _Frames;
    std::map<int, std::vector<std::pair<std::string, std::string>>> _Names;
    mutable double _X[ 3 ] = {}, _Y[ 3 ] = {};
};

// Where near the point the pointer lights a unit up (a unit under the
// pointer is drawn brighter), looking from the point outwards as a person
// who aims at a small ship does; false when no unit lights up. The map
// stands still meanwhile.
inline bool FindUnitNear( CGameMachine& Machine, int& x, int& y )
{
    // The pointer away in the middle of the bottom bar first (not at the
    // screen's edge, which scrolls the map): nothing lit.
    const SRect Bar = Machine.Rect( "ButtomWindow" );
    Machine.MoveTo( ( Bar.x0 + Bar.x1 ) / 2, ( Bar.y0 + Bar.y1 ) / 2 );
    std::this_thread::sleep_for( std::chrono::milliseconds( 300 ) );
    xpixels::SShot Unlit;
    if ( !Machine.Grab( Unlit ) )
        return false;
    const int nStep = std::max( 4, 5 * Machine.Width() / 1024 ), nReach = 4 * nStep;
    std::vector<std::pair<int, int>> Tries = { { 0, 0 } };
    for ( int nRing = 1; nRing <= 3; ++nRing )
        for ( const auto& [ dx, dy ] : std::vector<std::pair<int, int>>{ { 0, -1 }, { 1, 0 }, { -1, 0 }, { 0, 1 }, { 1, -1 }, { -1, -1 }, { 1, 1 }, { -1, 1 } } )
            Tries.push_back( { dx * nRing * nStep, dy * nRing * nStep } );
    for ( const auto& [ dx, dy ] : Tries )
    {
        const int px = x + dx, py = y + dy;
        Machine.MoveTo( px, py );
        std::this_thread::sleep_for( std::chrono::milliseconds( 250 ) );
        xpixels::SShot Now;
        if ( !Machine.Grab( Now ) || Now.nWidth != Unlit.nWidth || Now.nHeight != Unlit.nHeight )
            continue;
        // Around the point, but for the pointer's own picture.
        int nLit = 0;
        for ( int ay = std::max( 0, py - nReach ); ay < std::min( Now.nHeight, py + nReach ); ++ay )
            for ( int ax = std::max( 0, px - nReach ); ax < std::min( Now.nWidth, px + nReach ); ++ax )
                if ( ( ax < px - 2 || ax > px + 24 || ay < py - 2 || ay > py + 32 ) && !xpixels::Near( Now.At( ax, ay ), Unlit.At( ax, ay ), 24 ) )
                    ++nLit;
        if ( nLit > 20 )
        {
            x = px;
            y = py;
            return true;
        }
    }
    return false;
}

// A person's order: a unit dragged from the location where it stands to a
// neighbouring one (each found on the screen, by the map's names around
// it), and the row of the command menu that opens there chosen; the shots'
// names begin with the step's. A drag in a slow frame may go unseen (the
// host's computer players think at the start of the phase): the person
// tries again.
inline void GiveOrder( CGameMachine& Machine, const std::string& From, const std::string& To, const std::string& Step )
{
    for ( int nTry = 0; nTry < 3; ++nTry )
    {
        WaitForStill( Machine, 20 );
        const xpixels::SShot Before = Machine.Shot( Step + "_before_order" );
        std::vector<std::pair<int, int>> Points;
        std::string Read;
        ASSERT_TRUE( CMapPlaces::Get().Find( Before, Machine.Language(), { From, To }, Points,
                                             Step + "_map_" + Machine.Name(), Read ) )
            << Machine.Name() << ": too few of the map's names read: " << Read;
        for ( const auto& [ x, y ] : Points )
            ASSERT_TRUE( x > 0 && x < Machine.Width() && y > 0 && y < Machine.Height() )
                << Machine.Name() << ": " << From << " to " << To << " off the screen at " << x << "," << y;
        auto [ x0, y0 ] = Points[ 0 ];
        const auto [ x1, y1 ] = Points[ 1 ];
        ASSERT_TRUE( FindUnitNear( Machine, x0, y0 ) ) << Machine.Name() << ": no unit lights up near " << x0 << "," << y0;
        Machine.DragBetween( x0, y0, x1, y1 );
        if ( !Machine.WaitForChange( Before, x1 - 80, y1 - 20, x1 + 80, y1 + 20, 10 ) )
            continue;
        const xpixels::SShot Menu = Machine.Shot( Step + "_command_menu" );
        Machine.ClickAt( x1, y1 + 8 );
        ASSERT_TRUE( Machine.WaitForChange( Menu, x1 - 80, y1 - 20, x1 + 80, y1 + 20, 20 ) ) << Machine.Name() << ": the menu stays";
        WaitForStill( Machine, 20 );
        Machine.Shot( Step + "_ordered" );
        return;
    }
    FAIL() << Machine.Name() << ": no command menu after the drag";
}

// Every person ends the turn; the warning of units without orders or builds
// not used, where it opens, is confirmed.
inline void EndTurnEverywhere( const std::vector<CGameMachine*>& Machines, const std::string& Step )
{
    std::vector<xpixels::SShot> Before;
    for ( CGameMachine* pMachine : Machines )
    {
        Before.push_back( pMachine->Shot( Step + "_before_end_turn" ) );
        pMachine->Click( "ButtomWindow", "ResolveButton" );
    }
    for ( size_t i = 0; i < Machines.size(); ++i )
        // The warning's lower half, below where the waiting window stands.
        if ( Machines[ i ]->WaitForChange( Before[ i ], Machines[ i ]->Rect( "EndOfTurnConfirmDialog", 0, 116, 400, 200 ), 5 ) )
        {
            Machines[ i ]->Shot( Step + "_warning" );
            Machines[ i ]->Click( "EndOfTurnConfirmDialog", "OKButton" );
        }
}

// Every unit of the machine's save of the new year, board after board, as
// "location nation".
inline std::vector<std::string> UnitsSaved( const CGameMachine& Machine )
{
    static const std::regex Unit( R"re(unit=\{\s*location="([^"]*)"\s*nation="([^"]*)")re" );
    const std::string Text = ReadWhole( Machine.Folder() / "saves" / "autosave.txt" );
    std::vector<std::string> Units;
    for ( auto It = std::sregex_iterator( Text.begin(), Text.end(), Unit ); It != std::sregex_iterator(); ++It )
        Units.push_back( ( *It )[ 1 ].str() + " " + ( *It )[ 2 ].str() );
    return Units;
}

// The words read from a rectangle of a shot, as a person reads them: the
// rectangle, made twice as large, goes to tesseract with its dictionaries
// off (a damaged letter stays damaged); lower case, one space between
// words. The rectangle is kept beside the shots under the name.
inline std::string ReadTextIn( const xpixels::SShot& Shot, int x0, int y0, int x1, int y1, const std::string& Name )
{
    xpixels::SShot Crop;
    Crop.nWidth = 2 * ( x1 - x0 );
    Crop.nHeight = 2 * ( y1 - y0 );
    for ( int y = 0; y < Crop.nHeight; ++y )
        for ( int x = 0; x < Crop.nWidth; ++x )
            Crop.Pixels.push_back( Shot.At( x0 + x / 2, y0 + y / 2 ) );
    const fs::path File = ShotFolder() / "read" / ( Name + ".png" );
    fs::create_directories( File.parent_path() );
    if ( !xpixels::SaveShot( Crop, File ) )
        return "<not saved>";
    const std::string Text = Tesseract( File, "--psm 6", "", 20 );
    std::string Words;
    for ( char c : Text )
    {
        const bool bSpace = std::isspace( static_cast<unsigned char>( c ) ) != 0;
        if ( bSpace && ( Words.empty() || Words.back() == ' ' ) )
            continue;
        Words += bSpace ? ' ' : char( std::tolower( static_cast<unsigned char>( c ) ) );
    }
    while ( !Words.empty() && Words.back() == ' ' )
        Words.pop_back();
    return Words;
}

// Waits until the rectangle of the machine's window reads the words (each
// somewhere in it); the shot of that moment is kept under the step's name.
// The rectangle is read once it stands still (a busy picture takes the
// reader long); what was read last is left for the failure's message.
inline bool WaitForWords( CGameMachine& Machine, int x0, int y0, int x1, int y1,
                          const std::vector<std::string>& Words, const std::string& Step, double fSeconds,
                          std::string& Read )
{
    xpixels::SShot Last;
    return WaitFor(
        [ & ] {
            xpixels::SShot Now;
            if ( !Machine.Grab( Now ) || Now.nWidth < x1 || Now.nHeight < y1 )
                return false;
            bool bStill = Last.nWidth == Now.nWidth && Last.nHeight == Now.nHeight;
            for ( int y = y0; bStill && y < y1; ++y )
                for ( int x = x0; bStill && x < x1; ++x )
                    bStill = xpixels::Near( Now.At( x, y ), Last.At( x, y ), 24 );
            Last = Now;
            if ( !bStill )
            {
                std::this_thread::sleep_for( std::chrono::milliseconds( 300 ) );
                return false;
            }
            Read = ReadTextIn( Now, x0, y0, x1, y1, Step + "_" + Machine.Name() );
            for ( const std::string& Word : Words )
                if ( Read.find( Word ) == std::string::npos )
                    return false;
            Machine.Shot( Step );
            return true;
        },
        fSeconds );
}

// Kills the machine's game program at once, as a crash or a power cut
// would (nothing is written, nobody is told): the process of this test
// whose working folder is the machine's. False when none is found.
inline bool KillAtOnce( const CGameMachine& Machine )
{
    std::error_code Code;
    for ( const auto& Entry : fs::directory_iterator( "/proc", Code ) )
    {
        const std::string Leaf = Entry.path().filename().string();
        if ( Leaf.empty() || Leaf.find_first_not_of( "0123456789" ) != std::string::npos )
            continue;
        std::error_code Ignored;
        if ( fs::read_symlink( Entry.path() / "cwd", Ignored ) != Machine.Folder() )
            continue;
        // The machine's own program, a child of this test.
        std::ifstream ProcessStatus( Entry.path() / "status" );
        std::string Line;
        int nParent = -1;
        while ( std::getline( ProcessStatus, Line ) )
            if ( Line.rfind( "PPid:", 0 ) == 0 )
                nParent = std::stoi( Line.substr( 5 ) );
        if ( nParent == getpid() && kill( pid_t( std::stoi( Leaf ) ), SIGKILL ) == 0 )
            return true;
    }
    return false;
}

} // namespace netplay

#endif
