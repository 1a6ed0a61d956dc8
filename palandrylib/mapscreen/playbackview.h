#ifndef PALANDRY_MAPSCREEN_PLAYBACKVIEW_H
#define PALANDRY_MAPSCREEN_PLAYBACKVIEW_H

// CPlaybackView: the playback of a resolved phase and the waits around it.
// While the player's turn is ended and others are still to end theirs, a
// window says so; a new resolution starts its playback (with the immediate
// turn resolver every order shows at once and a window lets the player end
// it: news of the world the view subscribes to), each frame runs it to the
// screen's clock, the avatars play the nations' reactions and the camera
// follows it, and once it has played out (or was skipped) the screen is
// told, once, that the player has seen it.

#include <functional>

#include "gameworld/gameworld.h"
#include "mapscreen/gamescreenview.h"
#include "mapscreen/viewwindow.h"

class CAvatarsView;
class CCameraView;

class CPlaybackView : public CGameScreenView, private CGameWorldListener
{
public:
    // OnStarted runs as a playback starts, OnWatched once it has been seen.
    CPlaybackView( CGameScreenHost& Host, CCameraView& Camera, CAvatarsView& Avatars, std::function<void()> OnStarted,
                   std::function<void()> OnWatched );
    ~CPlaybackView() override;

    // How many of the coming steps a swing of the camera tries to take in.
    static constexpr size_t COMING_STEPS_IN_SWING = 3;

    // The wait for the other nations and the end of an immediate playback,
    // both hidden.
    void BuildWaitingDialog();
    void BuildDoneDialog();
    // Before the screen's GUI goes.
    void Close();

    // The wait for the other nations shows or goes.
    void ShowWaiting( bool bShow ) { _WaitingDialog.Show( bShow ); }
    // Each frame.
    void Update();
    // The player ends the playback (the immediate resolver's OK).
    void Skip();

private:
    // A new resolution's playback starts, unless the game went on already.
    void OnResolutionReady( const TPalandryTime& Turn ) override;
    void Start();
    // The flags of the nations ready, while the player waits for the others.
    void UpdateWaitingFlags();
    double Now() const;

    CCameraView& _Camera;
    CAvatarsView& _Avatars;
    std::function<void()> _OnStarted;
    std::function<void()> _OnWatched;
    CViewWindow _WaitingDialog;
    CViewWindow _DoneDialog;
    bool _bSkipRequested = false;
    // The screen is yet to be told that the playback was seen: after each
    // playback, and for a resolution the game was loaded with.
    bool _bWatchPending = true;
};

#endif
