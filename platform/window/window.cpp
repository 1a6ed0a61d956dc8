/*
 * Turns SDL events into a queue of Windows-style messages and, beside it, keeps input state per
 * window that a frame loop can poll. PlatformPeekMessage pumps SDL once the queue is empty;
 * Translate finds the window by its SDL id, updates its keys, mouse sums and pointer, and posts
 * messages, which PlatformDispatchMessage hands to the window's procedure. The take functions read
 * the same state and clear what has gathered since the last take. Registry, queue and main window
 * sit in one static object without locks, so calls belong on one thread; only the quit request is
 * atomic. The inject functions push SDL events, so their input travels the same path as the
 * user's.
 */
#include "platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <iostream>
#include <map>

#include "platform/window/nativewindow.h"

// The object behind a TWindowHandle: made by PlatformCreateWindow, freed by PlatformDestroyWindow,
// and listed in the registry in between. Input not yet taken is lost with it.
struct TPlatformWindow
{
    // Owned: destroyed just before this object is deleted.
    SDL_Window* pWindow = nullptr;
    // The registry key, and the id by which SDL's events name their window.
    Uint32 nId = 0;
    // May be empty; messages for the window are then dropped at dispatch and it gets no
    // WM_DESTROY.
    TWindowProc Proc;
    bool bOpenGL = false;
    // Presses and releases, oldest first, until PlatformTakeKeyEvents removes them.
    std::deque<TWindowKeyEvent> KeyEvents;
    // 1 while a key is down, indexed by the nKeyOffset of KEY_MAP; the highest offset there is
    // 0xDD, so 256 entries are enough.
    uint8_t KeyTable[256] = {};
    // Movement summed since the last take, and the wheel at 120 per notch.
    int dx = 0, dy = 0, nWheel = 0;
    // Whether left, right and middle are held now, in that order.
    bool Buttons[3] = { false, false, false };
    // Presses since the last take: a button pressed and let go between two
    // frames is still seen down for one frame, so a quick click is not lost.
    bool Pressed[3] = { false, false, false };
    // Where the system's pointer last stood over the window, and whether it
    // moved there since the last take.
    int nPointerX = 0, nPointerY = 0;
    bool bPointerMoved = false;
    // The size of the picture the window shows; 0 while it is the window's.
    int nPictureWidth = 0, nPictureHeight = 0;
};

namespace
{

// A point of the window in the pixels of the picture it shows.
void ToPicture( const TPlatformWindow* pWindow, int x, int y, int& px, int& py )
{
    // The unscaled point is the answer wherever the function returns early: no picture size set, a
    // window without size, or equal sizes.
    px = x;
    py = y;
    int ww = 0, wh = 0;
    SDL_GetWindowSize( pWindow->pWindow, &ww, &wh );
    if ( pWindow->nPictureWidth <= 0 || pWindow->nPictureHeight <= 0 || ww <= 0 || wh <= 0 ||
         ( ww == pWindow->nPictureWidth && wh == pWindow->nPictureHeight ) )
        return;
    int fx = 0, fy = 0, fw = 0, fh = 0;
    PlatformFitPicture( pWindow->nPictureWidth, pWindow->nPictureHeight, ww, wh, fx, fy, fw, fh );
    // Rounding can bring one side of a very flat picture to 0 (800x1 in a window 100 wide gives
    // 100 * 1 / 800 = 0), and the divisions below need both sides positive.
    if ( fw <= 0 || fh <= 0 )
        return;
    // An 800x600 picture in a 1920x1080 window is shown 1440 wide from x 240. Window x 960 gives
    // (960 - 240) * 800 / 1440 = 400; x 100 lies in the left bar, gives -77 and is clamped to 0,
    // so the pointer stays on the picture's edge.
    px = std::clamp( ( x - fx ) * pWindow->nPictureWidth / fw, 0, pWindow->nPictureWidth - 1 );
    py = std::clamp( ( y - fy ) * pWindow->nPictureHeight / fh, 0, pWindow->nPictureHeight - 1 );
}

// The mouse id of the events the tests inject: they move the game's
// cursor by their movement alone, as a captured mouse does.
constexpr Uint32 INJECTED_MOUSE = 0x51A7;

// Keys beyond this many unread events are dropped, oldest first.
constexpr size_t MAX_KEY_EVENTS = 256;

// One physical key in three numberings: SDL's scancode, the index into the key table, and the
// virtual key that key messages carry.
struct TKeyMap
{
    SDL_Scancode nScancode;
    // Must stay below 256 and must not be 0, which PlatformScancodeToKeyOffset answers for an
    // unknown key.
    int nKeyOffset;
    int nVirtualKey;
};

// Scancodes and offsets occur once each, so the table can be searched both ways by them. Virtual
// keys repeat (both Shift keys give VK_SHIFT, both Enter keys VK_RETURN), so they cannot be traced
// back to one key. A key without an entry here is ignored altogether by OnKey.
const TKeyMap KEY_MAP[] = {
    { SDL_SCANCODE_ESCAPE, 0x01, VK_ESCAPE }, { SDL_SCANCODE_1, 0x02, '1' }, { SDL_SCANCODE_2, 0x03, '2' },
    { SDL_SCANCODE_3, 0x04, '3' }, { SDL_SCANCODE_4, 0x05, '4' }, { SDL_SCANCODE_5, 0x06, '5' },
    { SDL_SCANCODE_6, 0x07, '6' }, { SDL_SCANCODE_7, 0x08, '7' }, { SDL_SCANCODE_8, 0x09, '8' },
    { SDL_SCANCODE_9, 0x0A, '9' }, { SDL_SCANCODE_0, 0x0B, '0' }, { SDL_SCANCODE_MINUS, 0x0C, 189 },
    { SDL_SCANCODE_EQUALS, 0x0D, 187 }, { SDL_SCANCODE_BACKSPACE, 0x0E, VK_BACK }, { SDL_SCANCODE_TAB, 0x0F, VK_TAB },
    { SDL_SCANCODE_Q, 0x10, 'Q' }, { SDL_SCANCODE_W, 0x11, 'W' }, { SDL_SCANCODE_E, 0x12, 'E' },
    { SDL_SCANCODE_R, 0x13, 'R' }, { SDL_SCANCODE_T, 0x14, 'T' }, { SDL_SCANCODE_Y, 0x15, 'Y' },
    { SDL_SCANCODE_U, 0x16, 'U' }, { SDL_SCANCODE_I, 0x17, 'I' }, { SDL_SCANCODE_O, 0x18, 'O' },
    { SDL_SCANCODE_P, 0x19, 'P' }, { SDL_SCANCODE_LEFTBRACKET, 0x1A, 219 }, { SDL_SCANCODE_RIGHTBRACKET, 0x1B, 221 },
    { SDL_SCANCODE_RETURN, 0x1C, VK_RETURN }, { SDL_SCANCODE_LCTRL, 0x1D, VK_CONTROL }, { SDL_SCANCODE_A, 0x1E, 'A' },
    { SDL_SCANCODE_S, 0x1F, 'S' }, { SDL_SCANCODE_D, 0x20, 'D' }, { SDL_SCANCODE_F, 0x21, 'F' },
    { SDL_SCANCODE_G, 0x22, 'G' }, { SDL_SCANCODE_H, 0x23, 'H' }, { SDL_SCANCODE_J, 0x24, 'J' },
    { SDL_SCANCODE_K, 0x25, 'K' }, { SDL_SCANCODE_L, 0x26, 'L' }, { SDL_SCANCODE_SEMICOLON, 0x27, 186 },
    { SDL_SCANCODE_APOSTROPHE, 0x28, 222 }, { SDL_SCANCODE_GRAVE, 0x29, 192 }, { SDL_SCANCODE_LSHIFT, 0x2A, VK_SHIFT },
    { SDL_SCANCODE_BACKSLASH, 0x2B, 220 }, { SDL_SCANCODE_Z, 0x2C, 'Z' }, { SDL_SCANCODE_X, 0x2D, 'X' },
    { SDL_SCANCODE_C, 0x2E, 'C' }, { SDL_SCANCODE_V, 0x2F, 'V' }, { SDL_SCANCODE_B, 0x30, 'B' },
    { SDL_SCANCODE_N, 0x31, 'N' }, { SDL_SCANCODE_M, 0x32, 'M' }, { SDL_SCANCODE_COMMA, 0x33, 188 },
    { SDL_SCANCODE_PERIOD, 0x34, 190 }, { SDL_SCANCODE_SLASH, 0x35, 191 }, { SDL_SCANCODE_RSHIFT, 0x36, VK_SHIFT },
    { SDL_SCANCODE_KP_MULTIPLY, 0x37, 106 }, { SDL_SCANCODE_LALT, 0x38, VK_MENU }, { SDL_SCANCODE_SPACE, 0x39, VK_SPACE },
    { SDL_SCANCODE_CAPSLOCK, 0x3A, 20 }, { SDL_SCANCODE_F1, 0x3B, 112 }, { SDL_SCANCODE_F2, 0x3C, 113 },
    { SDL_SCANCODE_F3, 0x3D, 114 }, { SDL_SCANCODE_F4, 0x3E, 115 }, { SDL_SCANCODE_F5, 0x3F, 116 },
    { SDL_SCANCODE_F6, 0x40, 117 }, { SDL_SCANCODE_F7, 0x41, 118 }, { SDL_SCANCODE_F8, 0x42, 119 },
    { SDL_SCANCODE_F9, 0x43, 120 }, { SDL_SCANCODE_F10, 0x44, 121 }, { SDL_SCANCODE_NUMLOCKCLEAR, 0x45, 144 },
    { SDL_SCANCODE_SCROLLLOCK, 0x46, 145 }, { SDL_SCANCODE_KP_7, 0x47, 103 }, { SDL_SCANCODE_KP_8, 0x48, 104 },
    { SDL_SCANCODE_KP_9, 0x49, 105 }, { SDL_SCANCODE_KP_MINUS, 0x4A, 109 }, { SDL_SCANCODE_KP_4, 0x4B, 100 },
    { SDL_SCANCODE_KP_5, 0x4C, 101 }, { SDL_SCANCODE_KP_6, 0x4D, 102 }, { SDL_SCANCODE_KP_PLUS, 0x4E, 107 },
    { SDL_SCANCODE_KP_1, 0x4F, 97 }, { SDL_SCANCODE_KP_2, 0x50, 98 }, { SDL_SCANCODE_KP_3, 0x51, 99 },
    { SDL_SCANCODE_KP_0, 0x52, 96 }, { SDL_SCANCODE_KP_PERIOD, 0x53, 110 }, { SDL_SCANCODE_F11, 0x57, 122 },
    { SDL_SCANCODE_F12, 0x58, 123 }, { SDL_SCANCODE_KP_ENTER, 0x9C, VK_RETURN }, { SDL_SCANCODE_RCTRL, 0x9D, VK_CONTROL },
    { SDL_SCANCODE_KP_DIVIDE, 0xB5, 111 }, { SDL_SCANCODE_PRINTSCREEN, 0xB7, 44 }, { SDL_SCANCODE_RALT, 0xB8, VK_MENU },
    { SDL_SCANCODE_PAUSE, 0xC5, VK_PAUSE }, { SDL_SCANCODE_HOME, 0xC7, VK_HOME }, { SDL_SCANCODE_UP, 0xC8, VK_UP },
    { SDL_SCANCODE_PAGEUP, 0xC9, VK_PRIOR }, { SDL_SCANCODE_LEFT, 0xCB, VK_LEFT }, { SDL_SCANCODE_RIGHT, 0xCD, VK_RIGHT },
    { SDL_SCANCODE_END, 0xCF, VK_END }, { SDL_SCANCODE_DOWN, 0xD0, VK_DOWN }, { SDL_SCANCODE_PAGEDOWN, 0xD1, VK_NEXT },
    { SDL_SCANCODE_INSERT, 0xD2, VK_INSERT }, { SDL_SCANCODE_DELETE, 0xD3, VK_DELETE }, { SDL_SCANCODE_LGUI, 0xDB, 91 },
    { SDL_SCANCODE_RGUI, 0xDC, 92 }, { SDL_SCANCODE_APPLICATION, 0xDD, 93 },
};

// Null for a key the table lacks; callers must check. The entry is static and stays valid.
const TKeyMap* FindScancode( int nScancode )
{
    for ( const TKeyMap& Entry : KEY_MAP )
    {
        if ( Entry.nScancode == nScancode )
            return &Entry;
    }
    return nullptr;
}

struct TPlatform
{
    // True while the SDL video and event subsystems are held by this code; polling, cursor and
    // message box calls depend on it.
    bool bVideo = false;
    // The registry of live windows: a handle counts as valid exactly while it is listed here.
    std::map<Uint32, TPlatformWindow*> Windows;
    TWindowHandle hMainWindow = nullptr;
    // Messages waiting for PlatformPeekMessage, in the order posted. A null window marks one that
    // belongs to no window, such as WM_QUIT.
    std::deque<TWindowMessage> Queue;
    // Empty means DefaultMessageBox is used.
    TMessageBoxHandler MessageBoxHandler;
    Uint32 nInjectedWindow = 0;
};

// Built on the first call, so it can be used during static initialisation elsewhere without
// depending on the order of files.
TPlatform& Access()
{
    static TPlatform s_Platform;
    return s_Platform;
}

// Null for an id that is not registered, which is how events arriving late for a destroyed window
// get dropped.
TPlatformWindow* FindWindow( Uint32 nId )
{
    auto it = Access().Windows.find( nId );
    return it == Access().Windows.end() ? nullptr : it->second;
}

// Packs x into the low and y into the high 16 bits. A negative value keeps only its low half, so
// readers must widen each half as a signed 16-bit number: (-1, 2) becomes 0x0002FFFF.
intptr_t PackPoint( int x, int y )
{
    return static_cast<intptr_t>( ( static_cast<uint32_t>( y & 0xFFFF ) << 16 ) | static_cast<uint32_t>( x & 0xFFFF ) );
}

// Only queues; the window's procedure runs later, from PlatformDispatchMessage. The window may be
// null.
void Post( TPlatformWindow* pWindow, uint32_t nMessage, uintptr_t wParam, intptr_t lParam )
{
    Access().Queue.push_back( TWindowMessage{ pWindow, nMessage, wParam, lParam } );
}

// One key change feeds three readers: the key table, the event list and the message queue. SDL's
// repeats of a held key are not filtered, so they add further down events and WM_KEYDOWN messages
// while the table simply stays at 1.
void OnKey( TPlatformWindow* pWindow, const SDL_KeyboardEvent& Key )
{
    const TKeyMap* pEntry = FindScancode( Key.keysym.scancode );
    if ( !pEntry )
        return;
    const bool bDown = Key.state == SDL_PRESSED;
    pWindow->KeyTable[pEntry->nKeyOffset] = bDown ? 1 : 0;
    // Makes room before adding, so the list never exceeds the limit even when nobody takes the
    // events.
    if ( pWindow->KeyEvents.size() >= MAX_KEY_EVENTS )
        pWindow->KeyEvents.pop_front();
    pWindow->KeyEvents.push_back( TWindowKeyEvent{ pEntry->nKeyOffset, bDown } );
    Post( pWindow, bDown ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>( pEntry->nVirtualKey ), 1 );
    // These keys give characters but no text event.
    const int vk = pEntry->nVirtualKey;
    // Their virtual key codes equal the control characters (8, 9, 13, 27), so the code itself is
    // sent. Only a press sends it, or each keystroke would give two characters.
    if ( bDown && ( vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE ) )
        Post( pWindow, WM_CHAR, static_cast<uintptr_t>( vk ), 1 );
}

// Decodes UTF-8 into UTF-16 units, one character message each; malformed
// bytes are skipped.
void OnText( TPlatformWindow* pWindow, const char* pText )
{
    // Unsigned, so that bytes from 0x80 up compare and widen as positive values.
    const unsigned char* p = reinterpret_cast<const unsigned char*>( pText );
    while ( *p )
    {
        // The lead byte gives the number of bytes to follow and the top bits of the value. For
        // 0xC3 0xA9: 0xC3 & 0x1F is 3, one byte follows, and (3 << 6) | 0x29 gives 0xE9.
        uint32_t c = *p;
        int nMore = 0;
        if ( c < 0x80 )
            nMore = 0;
        else if ( ( c & 0xE0 ) == 0xC0 )
            c &= 0x1F, nMore = 1;
        else if ( ( c & 0xF0 ) == 0xE0 )
            c &= 0x0F, nMore = 2;
        else if ( ( c & 0xF8 ) == 0xF0 )
            c &= 0x07, nMore = 3;
        else
        {
            // A stray continuation byte, or one from 0xF8 up, cannot begin a character; stepping
            // over it keeps the loop moving.
            ++p;
            continue;
        }
        ++p;
        bool bValid = true;
        for ( int i = 0; i < nMore; ++i )
        {
            // The terminating zero fails this test as well, so a sequence cut short never reads
            // past the end. The failing byte is not consumed: the outer loop tries it as a new
            // lead byte.
            if ( ( *p & 0xC0 ) != 0x80 )
            {
                bValid = false;
                break;
            }
            c = ( c << 6 ) | ( *p & 0x3F );
            ++p;
        }
        // Four-byte forms can encode values up to 0x1FFFFF, beyond what UTF-16 can express.
        if ( !bValid || c > 0x10FFFF )
            continue;
        // Beyond 16 bits a character becomes a surrogate pair, high unit first: 0x1F600 less
        // 0x10000 is 0xF600, which gives 0xD83D and then 0xDE00. The receiver has to join the two
        // messages.
        if ( c >= 0x10000 )
        {
            c -= 0x10000;
            Post( pWindow, WM_CHAR, 0xD800 + ( c >> 10 ), 1 );
            Post( pWindow, WM_CHAR, 0xDC00 + ( c & 0x3FF ), 1 );
        }
        else
            Post( pWindow, WM_CHAR, c, 1 );
    }
}

// State changes here, when SDL is polled, while the message waits in the queue. A procedure
// handling an older message may therefore already find newer state in the take functions.
void Translate( const SDL_Event& Event )
{
    switch ( Event.type )
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if ( TPlatformWindow* pWindow = FindWindow( Event.key.windowID ) )
            OnKey( pWindow, Event.key );
        break;
    case SDL_TEXTINPUT:
        if ( TPlatformWindow* pWindow = FindWindow( Event.text.windowID ) )
            OnText( pWindow, Event.text.text );
        break;
    case SDL_MOUSEMOTION:
        if ( TPlatformWindow* pWindow = FindWindow( Event.motion.windowID ) )
        {
            // Added up rather than replaced, as several motions can arrive between two takes.
            // Injected motions count here too.
            pWindow->dx += Event.motion.xrel;
            pWindow->dy += Event.motion.yrel;
            // The pointer's first report over the window (on entering it)
            // carries no movement and moves nothing.
            if ( Event.motion.which != INJECTED_MOUSE && ( Event.motion.xrel || Event.motion.yrel ) )
            {
                // Stored in picture pixels, using the picture size in force at this moment.
                ToPicture( pWindow, Event.motion.x, Event.motion.y, pWindow->nPointerX, pWindow->nPointerY );
                pWindow->bPointerMoved = true;
            }
            // The message carries window coordinates, unlike the stored pointer position, which is
            // in picture pixels.
            Post( pWindow, WM_MOUSEMOVE, 0, PackPoint( Event.motion.x, Event.motion.y ) );
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if ( TPlatformWindow* pWindow = FindWindow( Event.button.windowID ) )
        {
            const bool bDown = Event.type == SDL_MOUSEBUTTONDOWN;
            // Stays -1 for extra mouse buttons, which are ignored.
            int nButton = -1;
            uint32_t nMessage = 0;
            if ( Event.button.button == SDL_BUTTON_LEFT )
                nButton = 0, nMessage = bDown ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            else if ( Event.button.button == SDL_BUTTON_RIGHT )
                nButton = 1, nMessage = bDown ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            else if ( Event.button.button == SDL_BUTTON_MIDDLE )
                nButton = 2, nMessage = bDown ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            if ( nButton >= 0 )
            {
                pWindow->Buttons[nButton] = bDown;
                // A release leaves the flag set; PlatformTakeMouseState clears it.
                pWindow->Pressed[nButton] = pWindow->Pressed[nButton] || bDown;
                Post( pWindow, nMessage, 0, PackPoint( Event.button.x, Event.button.y ) );
            }
        }
        break;
    case SDL_MOUSEWHEEL:
        if ( TPlatformWindow* pWindow = FindWindow( Event.wheel.windowID ) )
        {
            // SDL reverses the sign when the system scrolls the flipped way; negating it again
            // gives one meaning to the direction.
            int nNotches = Event.wheel.y;
            if ( Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED )
                nNotches = -nNotches;
            pWindow->nWheel += nNotches * 120;
            // The amount goes into the high 16 bits, cast to unsigned before the shift. One notch
            // of -1 gives 0xFF880000, whose high half read as signed is -120.
            Post( pWindow, WM_MOUSEWHEEL, static_cast<uintptr_t>( static_cast<uint32_t>( nNotches * 120 ) << 16 ), 0 );
        }
        break;
    case SDL_WINDOWEVENT:
        if ( TPlatformWindow* pWindow = FindWindow( Event.window.windowID ) )
        {
            // Only asks: the window lives on until its procedure, or PlatformDefWindowProc,
            // destroys it.
            if ( Event.window.event == SDL_WINDOWEVENT_CLOSE )
                Post( pWindow, WM_CLOSE, 0, 0 );
            else if ( Event.window.event == SDL_WINDOWEVENT_FOCUS_LOST )
            {
                // Keys let go while another window had the focus never
                // reach us: nothing is held once the focus is gone.
                std::memset( pWindow->KeyTable, 0, sizeof( pWindow->KeyTable ) );
                // The first parameter is 0 when focus is lost and 1 when it is gained.
                Post( pWindow, WM_ACTIVATE, 0, 0 );
            }
            else if ( Event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED )
                Post( pWindow, WM_ACTIVATE, 1, 0 );
            else if ( Event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED )
                Post( pWindow, WM_SIZE, 0, PackPoint( Event.window.data1, Event.window.data2 ) );
        }
        break;
    default:
        break;
    }
}

// Shows SDL's own box, and writes to the error stream when video is not running or the box cannot
// be shown, so the text is not lost. An owner that is no longer a window gives a box without
// parent.
void DefaultMessageBox( TWindowHandle hOwner, const std::string& Text, const std::string& Caption, unsigned nFlags )
{
    Uint32 nSdlFlags = SDL_MESSAGEBOX_INFORMATION;
    // The icon choice sits in bits 4 to 7 of the flags; other bits are ignored, and any other icon
    // shows as information.
    if ( ( nFlags & 0xF0 ) == MB_ICONERROR )
        nSdlFlags = SDL_MESSAGEBOX_ERROR;
    else if ( ( nFlags & 0xF0 ) == MB_ICONWARNING )
        nSdlFlags = SDL_MESSAGEBOX_WARNING;
    if ( Access().bVideo &&
         SDL_ShowSimpleMessageBox( nSdlFlags, Caption.c_str(), Text.c_str(), PlatformGetNativeWindow( hOwner ) ) == 0 )
        return;
    std::cerr << Caption << ": " << Text << std::endl;
}

} // namespace

SDL_Window* PlatformGetNativeWindow( TWindowHandle hWnd )
{
    return PlatformIsWindow( hWnd ) ? hWnd->pWindow : nullptr;
}

// May be called repeatedly: once video runs it returns at once, and after a failure the next call
// tries again. Creating a window or listing display modes calls it, so an explicit call first is
// optional.
bool PlatformInitVideo()
{
    if ( Access().bVideo )
        return true;
    // Set before the subsystem starts, because SDL looks at it then. Without it SDL would catch
    // interrupt signals and turn them into a quit event, which Translate ignores.
    SDL_SetHint( SDL_HINT_NO_SIGNAL_HANDLERS, "1" );
    SDL_SetHint( SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0" );
    if ( SDL_InitSubSystem( SDL_INIT_VIDEO | SDL_INIT_EVENTS ) != 0 )
        return false;
    Access().bVideo = true;
    return true;
}

// Does nothing while any window is registered, so windows have to be destroyed first.
void PlatformShutdownVideo()
{
    TPlatform& Platform = Access();
    if ( !Platform.bVideo || !Platform.Windows.empty() )
        return;
    SDL_QuitSubSystem( SDL_INIT_VIDEO | SDL_INIT_EVENTS );
    Platform.bVideo = false;
}

// Answers null when video cannot start or SDL refuses the window. The caller gets a handle to pass
// to PlatformDestroyWindow. The first window made while there is no main window becomes it.
TWindowHandle PlatformCreateWindow( const TWindowDesc& Desc, TWindowProc Proc )
{
    if ( !PlatformInitVideo() )
        return nullptr;
    Uint32 nFlags = Desc.bHidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if ( Desc.bOpenGL )
        nFlags |= SDL_WINDOW_OPENGL;
    // Full screen takes precedence over bFramed; a framed window can be resized, and one that is
    // neither has no border.
    if ( Desc.bFullScreen )
        nFlags |= SDL_WINDOW_FULLSCREEN;
    else if ( Desc.bFramed )
        nFlags |= SDL_WINDOW_RESIZABLE;
    else
        nFlags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* pSdlWindow = SDL_CreateWindow( Desc.Title.c_str(), Desc.x, Desc.y, Desc.nWidth, Desc.nHeight, nFlags );
    if ( !pSdlWindow )
        return nullptr;
    TPlatformWindow* pWindow = new TPlatformWindow;
    pWindow->pWindow = pSdlWindow;
    pWindow->nId = SDL_GetWindowID( pSdlWindow );
    pWindow->Proc = std::move( Proc );
    pWindow->bOpenGL = Desc.bOpenGL;
    // Events are matched through this entry; without it none would reach the window.
    Access().Windows[pWindow->nId] = pWindow;
    if ( !Access().hMainWindow )
        Access().hMainWindow = pWindow;
    return pWindow;
}

// Compares the pointer without following it, so a handle whose window has been destroyed can be
// asked about.
bool PlatformIsWindow( TWindowHandle hWnd )
{
    if ( !hWnd )
        return false;
    for ( const auto& Entry : Access().Windows )
    {
        if ( Entry.second == hWnd )
            return true;
    }
    return false;
}

// WM_DESTROY goes straight to the procedure, not through the queue, while the window is still
// intact. After that the window leaves the registry, its messages are removed, the context hook
// runs, and the SDL window goes last.
void PlatformDestroyWindow( TWindowHandle hWnd )
{
    if ( !PlatformIsWindow( hWnd ) )
        return;
    // A copy: the procedure may destroy the window itself.
    if ( TWindowProc Proc = hWnd->Proc )
        Proc( hWnd, WM_DESTROY, 0, 0 );
    TPlatform& Platform = Access();
    // If the procedure destroyed the window, the object is already freed and must not be touched
    // again.
    if ( !PlatformIsWindow( hWnd ) )
        return;
    // Unregistered first, so code called from the hook already sees the handle as dead.
    Platform.Windows.erase( hWnd->nId );
    // Waiting messages would otherwise carry a pointer to freed memory. Those with a null window,
    // such as WM_QUIT, stay.
    std::erase_if( Platform.Queue, [hWnd]( const TWindowMessage& Message ) { return Message.hWnd == hWnd; } );
    if ( Platform.hMainWindow == hWnd )
        Platform.hMainWindow = nullptr;
    if ( auto* pHook = static_cast<TWindowDestroyHook*>( SDL_GetWindowData( hWnd->pWindow, WINDOW_DESTROY_HOOK ) ) )
        pHook->pFunction( pHook->pContext, hWnd->pWindow );
    SDL_DestroyWindow( hWnd->pWindow );
    delete hWnd;
}

void PlatformShowWindow( TWindowHandle hWnd )
{
    if ( PlatformIsWindow( hWnd ) )
    {
        SDL_ShowWindow( hWnd->pWindow );
        SDL_RaiseWindow( hWnd->pWindow );
    }
}

// Null before the first window, and again once the main window is destroyed until another is
// created or set.
TWindowHandle PlatformGetMainWindow()
{
    return Access().hMainWindow;
}

// The handle is stored unchecked. Setting null makes the next window created the main one.
void PlatformSetMainWindow( TWindowHandle hWnd )
{
    Access().hMainWindow = hWnd;
}

// The window's own size, whatever picture size is set; 0 by 0 for a handle that is not a window.
void PlatformGetClientRect( TWindowHandle hWnd, int& nWidth, int& nHeight )
{
    nWidth = nHeight = 0;
    if ( PlatformIsWindow( hWnd ) )
        SDL_GetWindowSize( hWnd->pWindow, &nWidth, &nHeight );
}

void PlatformGetWindowPosition( TWindowHandle hWnd, int& x, int& y )
{
    x = y = 0;
    if ( PlatformIsWindow( hWnd ) )
        SDL_GetWindowPosition( hWnd->pWindow, &x, &y );
}

// Affects pointer positions from the next motion on; one already stored is not rescaled. A size of
// 0 turns scaling off.
void PlatformSetPictureSize( TWindowHandle hWnd, int nWidth, int nHeight )
{
    if ( !PlatformIsWindow( hWnd ) )
        return;
    hWnd->nPictureWidth = nWidth;
    hWnd->nPictureHeight = nHeight;
}

// Finds the largest centred rectangle with the picture's proportions. For 800x600 in 1920x1080,
// 1920 * 600 exceeds 1080 * 800, so the height is kept, the width is 1080 * 800 / 600 = 1440 and x
// is 240. The products are 64-bit so that large sizes do not overflow. ToPicture relies on the
// same result, so a picture drawn elsewhere in the window would not match the pointer.
void PlatformFitPicture( int pw, int ph, int ww, int wh, int& x, int& y, int& w, int& h )
{
    x = y = 0;
    w = ww;
    h = wh;
    // Without usable sizes the rectangle is the whole window, and the divisions are never reached.
    if ( pw <= 0 || ph <= 0 || ww <= 0 || wh <= 0 )
        return;
    // As wide as the window, unless that makes it too high.
    if ( int64_t( ww ) * ph <= int64_t( wh ) * pw )
        h = int( int64_t( ww ) * ph / pw );
    else
        w = int( int64_t( wh ) * pw / ph );
    x = ( ww - w ) / 2;
    y = ( wh - h ) / 2;
}

// Uses the desktop's current mode, whereas a window created with bFullScreen asks SDL for real
// full screen, which may change the display mode.
bool PlatformSetFullScreen( TWindowHandle hWnd, bool bFullScreen )
{
    if ( !PlatformIsWindow( hWnd ) )
        return false;
    return SDL_SetWindowFullscreen( hWnd->pWindow, bFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0 ) == 0;
}

bool PlatformIsFullScreen( TWindowHandle hWnd )
{
    return PlatformIsWindow( hWnd ) &&
           ( SDL_GetWindowFlags( hWnd->pWindow ) & ( SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP ) ) != 0;
}

bool PlatformIsOpenGLWindow( TWindowHandle hWnd )
{
    return PlatformIsWindow( hWnd ) && hWnd->bOpenGL;
}

// Lists the first display only. Modes differing just in refresh rate appear separately. The list
// is empty if video cannot start; a negative count on failure skips the loop.
std::vector<TDisplayModeInfo> PlatformListDisplayModes()
{
    std::vector<TDisplayModeInfo> Modes;
    if ( !PlatformInitVideo() )
        return Modes;
    const int nCount = SDL_GetNumDisplayModes( 0 );
    for ( int i = 0; i < nCount; ++i )
    {
        SDL_DisplayMode Mode;
        if ( SDL_GetDisplayMode( 0, i, &Mode ) == 0 )
            Modes.push_back( TDisplayModeInfo{ Mode.w, Mode.h, Mode.refresh_rate } );
    }
    return Modes;
}

void PlatformShowCursor( bool bShow )
{
    if ( Access().bVideo )
        SDL_ShowCursor( bShow ? SDL_ENABLE : SDL_DISABLE );
}

namespace
{
// Set by PlatformRequestQuit, which may run in a signal handler.
std::atomic<bool> s_bQuitRequested{ false };
// A signal handler may only use atomics that take no lock; this stops the build where that does
// not hold.
static_assert( std::atomic<bool>::is_always_lock_free );
}

// Only sets the flag, since adding to the queue could allocate memory, which a signal handler must
// not do. PlatformPeekMessage turns it into WM_QUIT.
void PlatformRequestQuit()
{
    s_bQuitRequested.store( true );
}

// Takes the next message out of the queue and never waits. SDL is polled only when the queue is
// empty, so messages already posted come first.
bool PlatformPeekMessage( TWindowMessage& Message )
{
    TPlatform& Platform = Access();
    // Reads and clears in one step, so a request yields one WM_QUIT; several made before this
    // point merge into one. It queues behind messages already waiting.
    if ( s_bQuitRequested.exchange( false ) )
        PlatformPostQuitMessage( 0 );
    if ( Platform.Queue.empty() && Platform.bVideo )
    {
        SDL_Event Event;
        while ( SDL_PollEvent( &Event ) )
            Translate( Event );
    }
    // Checked again because many SDL events produce no message.
    if ( Platform.Queue.empty() )
        return false;
    Message = Platform.Queue.front();
    Platform.Queue.pop_front();
    return true;
}

// A message without a live window, WM_QUIT included, is answered with 0 here, so the message loop
// has to look for WM_QUIT itself.
intptr_t PlatformDispatchMessage( const TWindowMessage& Message )
{
    if ( !PlatformIsWindow( Message.hWnd ) || !Message.hWnd->Proc )
        return 0;
    // A copy: handling the message may destroy the window.
    TWindowProc Proc = Message.hWnd->Proc;
    return Proc( Message.hWnd, Message.message, Message.wParam, Message.lParam );
}

// Closing destroys the window by default; a procedure that wants to keep it open must not pass
// WM_CLOSE on to here.
intptr_t PlatformDefWindowProc( TWindowHandle hWnd, uint32_t nMessage, uintptr_t, intptr_t )
{
    if ( nMessage == WM_CLOSE )
        PlatformDestroyWindow( hWnd );
    return 0;
}

// The handle is not checked here; a dead one is caught at dispatch.
void PlatformPostMessage( TWindowHandle hWnd, uint32_t nMessage, uintptr_t wParam, intptr_t lParam )
{
    Post( hWnd, nMessage, wParam, lParam );
}

// Belongs to no window, so it survives the destruction of them all; the exit code travels in
// wParam.
void PlatformPostQuitMessage( int nExitCode )
{
    Post( nullptr, WM_QUIT, static_cast<uintptr_t>( nExitCode ), 0 );
}

void PlatformMessageBox( TWindowHandle hOwner, const std::string& Text, const std::string& Caption, unsigned nFlags )
{
    if ( Access().MessageBoxHandler )
        Access().MessageBoxHandler( hOwner, Text, Caption, nFlags );
    else
        DefaultMessageBox( hOwner, Text, Caption, nFlags );
}

// Replaces the built-in box entirely; an empty handler brings it back.
void PlatformSetMessageBoxHandler( TMessageBoxHandler Handler )
{
    Access().MessageBoxHandler = std::move( Handler );
}

namespace
{

// Goes into SDL's queue, so nothing changes until PlatformPeekMessage next polls SDL. The caller
// must have checked the handle.
void PushKey( TWindowHandle hWnd, SDL_Scancode nScancode, bool bDown )
{
    SDL_Event Event{};
    Event.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    Event.key.windowID = hWnd->nId;
    Event.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    Event.key.keysym.scancode = nScancode;
    Event.key.keysym.sym = SDL_GetKeyFromScancode( nScancode );
    SDL_PushEvent( &Event );
}

} // namespace

void PlatformInjectKey( TWindowHandle hWnd, int nKeyOffset, bool bDown )
{
    const int nScancode = PlatformKeyOffsetToScancode( nKeyOffset );
    if ( PlatformIsWindow( hWnd ) && nScancode != SDL_SCANCODE_UNKNOWN )
        PushKey( hWnd, static_cast<SDL_Scancode>( nScancode ), bDown );
}

void PlatformInjectText( TWindowHandle hWnd, const std::string& Utf8 )
{
    if ( !PlatformIsWindow( hWnd ) )
        return;
    SDL_Event Event{};
    Event.type = SDL_TEXTINPUT;
    Event.text.windowID = hWnd->nId;
    // Text longer than the event's fixed buffer is cut off, so long input has to be injected in
    // pieces.
    std::strncpy( Event.text.text, Utf8.c_str(), sizeof( Event.text.text ) - 1 );
    SDL_PushEvent( &Event );
}

void PlatformInjectMouseMotion( TWindowHandle hWnd, int dx, int dy )
{
    if ( !PlatformIsWindow( hWnd ) )
        return;
    SDL_Event Event{};
    Event.type = SDL_MOUSEMOTION;
    Event.motion.windowID = hWnd->nId;
    // The mark that makes Translate add the movement but leave the stored pointer position alone.
    Event.motion.which = INJECTED_MOUSE;
    Event.motion.xrel = dx;
    Event.motion.yrel = dy;
    SDL_PushEvent( &Event );
}

void PlatformInjectMouseButton( TWindowHandle hWnd, int nButton, bool bDown )
{
    if ( !PlatformIsWindow( hWnd ) || nButton < 0 || nButton > 2 )
        return;
    // The same order as TPlatformWindow::Buttons: 0 left, 1 right, 2 middle.
    static const Uint8 BUTTONS[] = { SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE };
    SDL_Event Event{};
    Event.type = bDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    Event.button.windowID = hWnd->nId;
    Event.button.which = INJECTED_MOUSE;
    Event.button.button = BUTTONS[nButton];
    Event.button.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent( &Event );
}

void PlatformInjectWheel( TWindowHandle hWnd, int nNotches )
{
    if ( !PlatformIsWindow( hWnd ) )
        return;
    SDL_Event Event{};
    Event.type = SDL_MOUSEWHEEL;
    Event.wheel.windowID = hWnd->nId;
    Event.wheel.y = nNotches;
    Event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent( &Event );
}

// Takes the same route as the user closing the window, so the procedure still decides what
// happens.
void PlatformInjectClose( TWindowHandle hWnd )
{
    if ( !PlatformIsWindow( hWnd ) )
        return;
    SDL_Event Event{};
    Event.type = SDL_WINDOWEVENT;
    Event.window.windowID = hWnd->nId;
    Event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent( &Event );
}

// Hands over at most nMax events, oldest first, and keeps the rest for the next call; the answer
// is how many were written.
int PlatformTakeKeyEvents( TWindowHandle hWnd, TWindowKeyEvent* pEvents, int nMax )
{
    if ( !PlatformIsWindow( hWnd ) )
        return 0;
    int n = 0;
    while ( n < nMax && !hWnd->KeyEvents.empty() )
    {
        pEvents[n++] = hWnd->KeyEvents.front();
        hWnd->KeyEvents.pop_front();
    }
    return n;
}

// Never null: a dead handle gets a table with every key up. Otherwise this is the live table, not
// a copy; it changes as events are polled and is gone once the window is destroyed.
const uint8_t* PlatformGetKeyTable( TWindowHandle hWnd )
{
    static const uint8_t EMPTY[256] = {};
    return PlatformIsWindow( hWnd ) ? hWnd->KeyTable : EMPTY;
}

void PlatformTakeMouseState( TWindowHandle hWnd, int& dx, int& dy, int& nWheel, bool Buttons[3] )
{
    dx = dy = nWheel = 0;
    Buttons[0] = Buttons[1] = Buttons[2] = false;
    if ( !PlatformIsWindow( hWnd ) )
        return;
    dx = hWnd->dx;
    dy = hWnd->dy;
    nWheel = hWnd->nWheel;
    hWnd->dx = hWnd->dy = hWnd->nWheel = 0;
    for ( int i = 0; i < 3; ++i )
    {
        // After a quick click Buttons is already false but Pressed is true, so this take reports
        // the button down and the next one reports it up.
        Buttons[i] = hWnd->Buttons[i] || hWnd->Pressed[i];
        hWnd->Pressed[i] = false;
    }
}

// False when the pointer has not moved since the last take; x and y are then left as they were.
// The position is in picture pixels.
bool PlatformTakePointerPosition( TWindowHandle hWnd, int& x, int& y )
{
    if ( !PlatformIsWindow( hWnd ) || !hWnd->bPointerMoved )
        return false;
    x = hWnd->nPointerX;
    y = hWnd->nPointerY;
    hWnd->bPointerMoved = false;
    return true;
}

// 0 means no such key, as no table entry uses it.
int PlatformScancodeToKeyOffset( int nScancode )
{
    const TKeyMap* pEntry = FindScancode( nScancode );
    return pEntry ? pEntry->nKeyOffset : 0;
}

int PlatformScancodeToVirtualKey( int nScancode )
{
    const TKeyMap* pEntry = FindScancode( nScancode );
    return pEntry ? pEntry->nVirtualKey : 0;
}

// The reverse of PlatformScancodeToKeyOffset, used to inject keys by offset; an offset without a
// key gives SDL_SCANCODE_UNKNOWN.
int PlatformKeyOffsetToScancode( int nKeyOffset )
{
    for ( const TKeyMap& Entry : KEY_MAP )
    {
        if ( Entry.nKeyOffset == nKeyOffset )
            return Entry.nScancode;
    }
    return SDL_SCANCODE_UNKNOWN;
}
