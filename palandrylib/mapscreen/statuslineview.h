#ifndef PALANDRY_MAPSCREEN_STATUSLINEVIEW_H
#define PALANDRY_MAPSCREEN_STATUSLINEVIEW_H

// CStatusLineView: the message line at the foot of the game screen. A
// message stands for a while (messages of one moment stand together), a
// notice about what the pointer just did stands beside the pointer for a
// few seconds, and on a network game's client the line says at once that
// the host has not answered for HOST_SILENCE_SECONDS, until it answers.

#include "foundation/string.h"
#include "mapscreen/gamescreenview.h"

class CTextBox;

class CStatusLineView : public CGameScreenView
{
public:
    explicit CStatusLineView( CGameScreenHost& Host ) : CGameScreenView( Host ) {}

    static constexpr double HOST_SILENCE_SECONDS = 2.0;

    // The line, empty.
    void Build();
    // Before the screen's GUI goes.
    void Close() { _pStatusBar = nullptr; }
    CTextBox* GetStatusBar() const { return _pStatusBar; }

    // The line's text; empty hides it.
    void SetStatusText( const CString& Text );
    // What the line shows now (empty when hidden).
    CString GetStatusText() const;
    void ShowMessage( const CString& Text );
    // A notice on the line that goes by itself after a few seconds.
    void ShowNotice( const CString& Text );

    // Each frame: whether the host is silent (a client of a network game
    // that has started)...
    void UpdateHostSilence( bool bGameStarted );
    // ... and whether a notice's time is up. While an order or deal menu is
    // open the line stands aside (it would be drawn over the menu) and comes
    // back after it if its time is not up.
    void UpdateNotice( double fNow, bool bMenuOpen );
    bool IsHostSilent() const { return _bHostSilent; }

private:
    static constexpr double NOTICE_SECONDS = 4.0;
    static constexpr double MESSAGE_SECONDS = 8.0;

    CTextBox* _pStatusBar = nullptr;
    // When the notice on the line goes; 0 without one.
    double _fNoticeUntil = 0.0;
    // When the last message came (messages of one moment stand together).
    double _fMessageAt = -1.0;
    bool _bHostSilent = false;
    bool _bAsideForMenu = false;
};

#endif
