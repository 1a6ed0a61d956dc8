#ifndef PALANDRY_MAPSCREEN_GAMESCREENVIEW_H
#define PALANDRY_MAPSCREEN_GAMESCREENVIEW_H

// CGameScreenView: the base of the game screen's views (chat, saving, ...).
// A view keeps the screen's parts it works with at hand, plays the screen's
// sounds and says its texts in the screen's context.

#include "foundation/string.h"
#include "mapscreen/gamescreenhost.h"

class CClock;
class CFixedWindow;
class CGameWorld;
class CGraphics;
class CGui;
class CSession;

class CGameScreenView
{
public:
    explicit CGameScreenView( CGameScreenHost& Host );
    virtual ~CGameScreenView() = default;
    CGameScreenView( const CGameScreenView& ) = delete;
    CGameScreenView& operator=( const CGameScreenView& ) = delete;

    // Interface sounds of the screen, by their number in the sound bank.
    enum EMapSound
    {
        SOUND_RESOLVE_BUTTON = 14,
        SOUND_CHAT = 15,
        SOUND_PLAYER_EVENT = 16,
        SOUND_ELIMINATION = 50,
        SOUND_PHASE_BUILD = 51,
        SOUND_PHASE_RETREAT = 52,
        SOUND_PHASE_RESOLVE = 53,
        SOUND_PHASE_FALL = 54,
        SOUND_PHASE_SPRING = 55,
        SOUND_OWN_ELIMINATION = 56,
        SOUND_TIMER_WARNING = 80,
        SOUND_WINDOW_CLOSE = 81,
        SOUND_WINDOW_OPEN = 82
    };
    // The context of the game screen's texts.
    static constexpr const char* CONTEXT = "mapscreen\\mapcontroller.cpp";
    // The layout that places what the screen puts up itself (banners, the
    // flag, the negotiation panels).
    static constexpr const char* INGAME_LAYOUT = "IngameLayout";

protected:
    static bool IsNetworkKind( int nKind ) { return IsNetworkGameKind( nKind ); }
    CString Localise( const char* pKey ) const;
    void PlaySound( int nSound ) { _Host.PlaySound( nSound ); }
    void SetStatusText( const CString& Text ) { _Host.SetStatusText( Text ); }
    void ShowWindow( CFixedWindow* pWindow, bool bShow ) { _Host.ShowWindow( pWindow, bShow ); }
    bool IsShown( CFixedWindow* pWindow ) const { return _Host.IsShown( pWindow ); }
    void SetWindowText( CFixedWindow* pWindow, const char* pBox, const CString& Text ) { _Host.SetWindowText( pWindow, pBox, Text ); }

    CGameScreenHost& _Host;
    CGraphics* const _pGraphics;
    CGui* const _pGui;
    CSession* const _pSession;
    CGameWorld* const _pGameWorld;
    CClock* const _pClock;
    const int _nKind;
};

#endif
