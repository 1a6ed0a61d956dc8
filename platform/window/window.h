#ifndef PLATFORM_WINDOW_WINDOW_H
#define PLATFORM_WINDOW_WINDOW_H

// Windows, the message queue and message boxes, in the shape the engine
// expects of them: a window has a window procedure; events arrive as
// window messages taken one at a time from one queue (PlatformPeekMessage)
// and handed to the procedure (PlatformDispatchMessage); the quit message
// ends a main loop. Key-down messages carry virtual-key codes (letters 65
// to 90, Backspace 8, Tab 9, Return 13, Pause 19, Escape 27, End 35,
// Home 36, arrows 37 to 40, Insert 45, Delete 46, ...); character messages
// carry UTF-16 units, and Backspace, Tab, Return and Escape also give the
// characters 8, 9, 13 and 27 right after their key-down message.
//
// Nothing here exposes the library underneath; platform code that needs the
// native window includes platform/window/nativewindow.h.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct TPlatformWindow* TWindowHandle;

// Window messages (the numbers of the window system the game was written
// for).
enum EWindowMessage : uint32_t
{
    WM_NULL = 0x0000,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A
};

// Virtual-key codes of the keys the game names.
enum EVirtualKey
{
    VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
    VK_PAUSE = 19, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35,
    VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45,
    VK_DELETE = 46, VK_F1 = 112
};

// One message. For the quit message wParam is the exit code; for mouse
// messages lParam holds x in its low and y in its next 16 bits; the wheel
// message's wParam holds the signed movement (120 a notch) in bits 16-31.
struct TWindowMessage
{
    TWindowHandle hWnd = nullptr;
    uint32_t message = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

typedef std::function<intptr_t( TWindowHandle, uint32_t, uintptr_t, intptr_t )> TWindowProc;

struct TWindowDesc
{
    std::string Title;
    // Position and size of the client area.
    int x = 30;
    int y = 30;
    int nWidth = 1024;
    int nHeight = 768;
    bool bFullScreen = false;
    // Overlapped, sizable frame (else a plain window).
    bool bFramed = true;
    // The window can carry an OpenGL context.
    bool bOpenGL = false;
    bool bHidden = true;
};

// Starts the video system; false when there is no display.
bool PlatformInitVideo();
// Stops the video system once no window is left (tests call it at the end).
void PlatformShutdownVideo();
// Null when the window cannot be made. The first window made is the main
// window until PlatformSetMainWindow says otherwise.
TWindowHandle PlatformCreateWindow( const TWindowDesc& Desc, TWindowProc Proc );
// Sends WM_DESTROY to the procedure, then destroys the window; its queued
// messages are dropped.
void PlatformDestroyWindow( TWindowHandle hWnd );
bool PlatformIsWindow( TWindowHandle hWnd );
void PlatformShowWindow( TWindowHandle hWnd );
TWindowHandle PlatformGetMainWindow();
void PlatformSetMainWindow( TWindowHandle hWnd );
// Client-area size and its top-left corner on the screen.
void PlatformGetClientRect( TWindowHandle hWnd, int& nWidth, int& nHeight );
void PlatformGetWindowPosition( TWindowHandle hWnd, int& x, int& y );
// Whether the window has been made OpenGL-capable.
bool PlatformIsOpenGLWindow( TWindowHandle hWnd );
// The display modes of the main display, in the order the system lists
// them; a refresh rate of 0 means the display does not say (virtual
// displays). Empty without a display.
struct TDisplayModeInfo
{
    int nWidth;
    int nHeight;
    int nRefreshRate;
};
std::vector<TDisplayModeInfo> PlatformListDisplayModes();
// The picture a window shows (the back buffer) may differ in size from the
// window (a window resized, or made full screen): it is shown whole, as
// large as fits, centred, its shape kept, black around it. The window's
// pointer positions are given in the picture's pixels. Without a picture
// size the picture is the window.
void PlatformSetPictureSize( TWindowHandle hWnd, int nWidth, int nHeight );
// Where a picture of pw x ph pixels goes in a window of ww x wh: the
// largest rectangle of its shape that fits, centred.
void PlatformFitPicture( int pw, int ph, int ww, int wh, int& x, int& y, int& w, int& h );
// Switches a window between full screen (the whole desktop, no mode
// change) and a window of its own; false when the system refuses.
bool PlatformSetFullScreen( TWindowHandle hWnd, bool bFullScreen );
bool PlatformIsFullScreen( TWindowHandle hWnd );
// Hides or shows the system mouse cursor over the game's windows.
void PlatformShowCursor( bool bShow );

// Takes the next message off the queue (after gathering what the system
// has delivered); false when none is waiting.
bool PlatformPeekMessage( TWindowMessage& Message );
// Hands the message to its window's procedure; 0 when it has none.
intptr_t PlatformDispatchMessage( const TWindowMessage& Message );
// The default handling: WM_CLOSE destroys the window; everything else 0.
intptr_t PlatformDefWindowProc( TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam );
void PlatformPostMessage( TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam );
// Queues WM_QUIT with the exit code.
void PlatformPostQuitMessage( int nExitCode );
// Asks for WM_QUIT with exit code 0, queued by the next PlatformPeekMessage.
// Safe to call from a signal handler.
void PlatformRequestQuit();

// Message boxes.
enum EMessageBoxFlags
{
    MB_OK = 0x0000,
    MB_ICONERROR = 0x0010,
    MB_ICONWARNING = 0x0030,
    MB_SYSTEMMODAL = 0x1000
};
// What shows a message box; tests and headless runs install their own.
typedef std::function<void( TWindowHandle hOwner, const std::string& Text, const std::string& Caption, unsigned nFlags )>
    TMessageBoxHandler;
// Shows the box and waits until it is closed. Without a display the text
// goes to the standard error stream instead.
void PlatformMessageBox( TWindowHandle hOwner, const std::string& Text, const std::string& Caption, unsigned nFlags );
// Replaces how boxes are shown; an empty handler restores the default.
void PlatformSetMessageBoxHandler( TMessageBoxHandler Handler );

// Injected input, delivered through the same path as real events: a key by
// its keyboard scan offset, text as UTF-8, mouse movement, buttons (0 left,
// 1 right, 2 middle), wheel notches, and the request to close the window.
void PlatformInjectKey( TWindowHandle hWnd, int nKeyOffset, bool bDown );
void PlatformInjectText( TWindowHandle hWnd, const std::string& Utf8 );
void PlatformInjectMouseMotion( TWindowHandle hWnd, int dx, int dy );
void PlatformInjectMouseButton( TWindowHandle hWnd, int nButton, bool bDown );
void PlatformInjectWheel( TWindowHandle hWnd, int nNotches );
void PlatformInjectClose( TWindowHandle hWnd );

// The input a window has gathered since the devices last read it.
struct TWindowKeyEvent
{
    int nKeyOffset;
    bool bDown;
};
// Takes up to nMax key events off the window's key buffer.
int PlatformTakeKeyEvents( TWindowHandle hWnd, TWindowKeyEvent* pEvents, int nMax );
// The window's 256-entry key table (nonzero = down), by scan offset.
const uint8_t* PlatformGetKeyTable( TWindowHandle hWnd );
// Movement, wheel movement (120 a notch) since the last call, and the
// buttons held now or pressed since the last call.
void PlatformTakeMouseState( TWindowHandle hWnd, int& dx, int& dy, int& nWheel, bool Buttons[3] );
// Where the system's pointer stands in the window's pixels; false when it
// has not moved over the window since the last call.
bool PlatformTakePointerPosition( TWindowHandle hWnd, int& x, int& y );

// Keyboard scan offset and virtual-key code of the library's scancodes.
int PlatformScancodeToKeyOffset( int nScancode );
int PlatformScancodeToVirtualKey( int nScancode );
int PlatformKeyOffsetToScancode( int nKeyOffset );

#endif
