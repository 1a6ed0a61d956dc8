#ifndef PALANDRY_MAPSCREEN_BUTTONBARVIEW_H
#define PALANDRY_MAPSCREEN_BUTTONBARVIEW_H

// CButtonBarView: the bars over and under the map and the phase banners. The
// head-up bar shows the date; the bottom bar holds the resolve button (which
// ends the turn, after the end-of-turn check), the game menu's, the orders
// window's and the last year's buttons; the banner of a resolving phase
// stands while it plays back, and an order phase is named by a caption for
// its first seconds; the phase timer counts the phase's time down and ends
// the turn when it runs out. The banners, the captions and the year button
// follow the world's news of a new phase, not the turn compared each frame.

#include <vector>

#include "foundation/point.h"
#include "foundation/string.h"
#include "gamemodel/palandrytime.h"
#include "gameworld/gameworld.h"
#include "mapscreen/gamescreenview.h"
#include "mapscreen/viewwindow.h"
#include "platform/render/graphicstypes.h"

class CGameMenuView;
class CGraphicalObject;
class COrdersWindowView;
class CTextBox;
class CTurnDialogsView;

class CButtonBarView : public CGameScreenView, private CGameWorldListener
{
public:
    // The bar's toggles follow the game menu and the orders window.
    CButtonBarView( CGameScreenHost& Host, CTurnDialogsView& TurnDialogs, CGameMenuView& GameMenu, COrdersWindowView& Orders );
    ~CButtonBarView() override;

    // Each part where the screen makes it among its other windows (the
    // order of making is the order of drawing).
    // The banners, hidden, where the screen's layout places them.
    void BuildBanners();
    void BuildHeadUpWindow();
    // The bottom bar, shown, its buttons wired; the date stands on it.
    void BuildButtomWindow();
    // The captions of the phases, the flag of the local nation, the pause
    // caption and the phase timer; the bars show the phase the game stands
    // in, no caption yet.
    void BuildTexts();
    // Before the screen's GUI goes.
    void Close();

    CFixedWindow* GetButtomWindow() const { return _ButtomWindow.Get(); }
    // Adds where the bottom bar and the phase banners stand, in the
    // interface's units, the banners shown or not.
    void AddBarRects( std::vector<CRect16>& Rects ) const;

    // Each frame: the resolve button follows the player's readiness, and an
    // order phase's caption goes once its seconds are over.
    void Update();
    // The date on the head-up bar.
    void UpdatePhaseDisplay();
    void HidePhaseBanners();
    // The banners and the captions of every phase go.
    void HideCaptions();
    // The caption of the phase shown now ("OrdersText", "RetreatText",
    // "BuildText", "ResolveText"), or null.
    CTextBox* GetShownPhaseCaption() const;

    // Each frame: the phase clock runs (held while bMenuStops) and the turn
    // ends when its time is up.
    void UpdatePhaseTimer( bool bPaused, bool bMenuStops, bool bAllPlayersHere );
    // The text the phase timer shows.
    const CString& GetPhaseTimerText() const { return _PhaseTimerText; }
    // The text of the phase timer for a number of seconds left ("5:05").
    static CString FormatPhaseTime( int nSeconds );
    // The pause caption stands while the game is paused.
    void ShowPaused( bool bPaused );

    // The resolve button: the turn ends, after the end-of-turn check.
    void OnResolveButton();

private:
    static constexpr double PHASE_CAPTION_SECONDS = 5.0;

    void UpdateResolveButton();
    // A toggle of the bottom bar can be pressed while what it opens is shut.
    void FollowToggle( const char* pButton, bool bOpen );
    void UpdateYearButton();
    // The bars, banners and captions of the phase the game stands in.
    void ShowPhase();
    // A new phase is named for a while.
    void OnPhaseStarted( const TPalandryTime& Turn ) override;
    // A point of the screen's layout; a missing point is a fault of the GUI
    // files.
    CPoint Place( const char* pPoint ) const;

    CTurnDialogsView& _TurnDialogs;
    CGameMenuView& _GameMenu;
    COrdersWindowView& _Orders;
    CViewWindow _HeadUpWindow;
    CViewWindow _ButtomWindow;
    CTextBox* _pResolveText = nullptr;
    CTextBox* _pRetreatText = nullptr;
    CTextBox* _pBuildText = nullptr;
    CTextBox* _pOrdersText = nullptr;
    CTextBox* _pPauseText = nullptr;
    CTextBox* _pPhaseTimer = nullptr;
    CGraphicalObject* _pResolveBanner = nullptr;
    CGraphicalObject* _pRetreatBar = nullptr;
    CGraphicalObject* _pBuildBar = nullptr;
    CGraphicalObject* _pOrdersBar = nullptr;
    // The caption naming an order phase stands for a while after the phase
    // began (the season display names it all along): until when, negative
    // while none stands.
    double _fCaptionUntil = -1.0;
    CString _PhaseTimerText;
};

#endif
