/*
 * Runs the playback of a resolved phase on the game screen, together with its waiting and done
 * dialogs. The world's event starts it, and Update then drives the markers' playback by the clock
 * until it has run out, is skipped or the game has moved on. While it runs, its director sends
 * reactions to the avatars and camera swings to the camera view. At the end the camera is given
 * back and the owner is told once that it was watched.
 */
#include "mapscreen/playbackview.h"

#include <utility>
#include <vector>

#include "adjudication/match.h"
#include "gameworld/gameworld.h"
#include "gameworld/gameworldevents.h"
#include "gameworld/interfacesettings.h"
#include "gamemodel/nation.h"
#include "gamemodel/palandrytime.h"
#include "gamemodel/participant.h"
#include "mapscreen/avatarsview.h"
#include "mapscreen/cameraview.h"
#include "markers/markercontroller.h"
#include "markers/playbackreaction.h"
#include "markers/resolutiondirector.h"
#include "system/clock.h"
#include "turnflow/turnflow.h"

CPlaybackView::CPlaybackView( CGameScreenHost& Host, CCameraView& Camera, CAvatarsView& Avatars, std::function<void()> OnStarted,
                              std::function<void()> OnWatched )
    : CGameScreenView( Host ), _Camera( Camera ), _Avatars( Avatars ), _OnStarted( std::move( OnStarted ) ),
      _OnWatched( std::move( OnWatched ) )
{
    _Host.GetWorldEvents().Subscribe( this );
}

// Unsubscribing comes first, so that no event can start a playback on dialogs that are being
// closed.
CPlaybackView::~CPlaybackView()
{
    _Host.GetWorldEvents().Unsubscribe( this );
    Close();
}

void CPlaybackView::BuildWaitingDialog()
{
    _WaitingDialog.Open( _Host, CString( "WaitingForNationsDialog" ), 4 );
    _WaitingDialog.Show( false );
}

void CPlaybackView::BuildDoneDialog()
{
    _DoneDialog.Open( _Host, CString( "DoneWithResolveDialog" ), 4 );
    _DoneDialog.Wire( "OKButton", this, &CPlaybackView::Skip );
    _DoneDialog.Show( false );
}

void CPlaybackView::Close()
{
    _WaitingDialog.Close();
    _DoneDialog.Close();
}

double CPlaybackView::Now() const
{
    return _pClock ? _pClock->GetTime() : 0.0;
}

void CPlaybackView::UpdateWaitingFlags()
{
    const Match* pMatch = _pGameWorld->GetMatch();
    // The flags matter only once the local player is ready and waits for the others; until then
    // they stay as they are.
    if ( !_WaitingDialog || !pMatch->IsReadyToResolve( _pGameWorld->GetFirstLocalPlayer() ) )
        return;
    // The button's name is "Flag" followed by the nation's name, and an enabled flag means that
    // nation is ready. A nation without such a button is passed over.
    for ( TParticipant* pParticipant : pMatch->GetParticipants() )
        if ( CButton* pFlag = _WaitingDialog->GetButton( CString( "Flag" ) + pParticipant->GetNation()->GetName() ) )
        {
            if ( pMatch->IsReadyToResolve( pParticipant->GetPlayer() ) )
                pFlag->Enable();
            else
                pFlag->Disable();
        }
}

void CPlaybackView::Update()
{
    UpdateWaitingFlags();
    const TPalandryTime& Turn = _pGameWorld->GetMatch()->GetTurn();
    const double fNow = Now();
    CMarkerController* pMarkers = _Host.GetMarkers();
    if ( !Turn.IsResolutionPhase() || !_pGameWorld->IsResolutionPending() )
    {
        // The game went on before this playback ran out: it ends now, and
        // the board's markers come back.
        if ( pMarkers && pMarkers->IsPlaying() )
        {
            _DoneDialog.Show( false );
            // The playback moved only the camera: the player's view returns.
            _Camera.GiveCamera();
        }
        // The second argument ends the playback at once. This path returns without calling
        // _OnWatched.
        if ( pMarkers )
            pMarkers->UpdatePlayback( fNow, true );
        _Avatars.RestAvatars();
        return;
    }
    // Without a clock the playback could never run out: it ends at once.
    if ( pMarkers && !pMarkers->UpdatePlayback( fNow, _bSkipRequested || !_pClock ) )
        return;
    _DoneDialog.Show( false );
    _Avatars.RestAvatars();
    // Update can come here again while the resolution is still pending; clearing the flag as it is
    // read makes the report happen once per Start.
    if ( std::exchange( _bWatchPending, false ) )
    {
        _Camera.GiveCamera();
        _OnWatched();
    }
}

void CPlaybackView::OnResolutionReady( const TPalandryTime& )
{
    // The same test as in Update, which would otherwise end the playback on its next call.
    if ( _pGameWorld->GetMatch()->GetTurn().IsResolutionPhase() && _pGameWorld->IsResolutionPending() )
        Start();
}

void CPlaybackView::Start()
{
    const double fNow = Now();
    _bWatchPending = true;
    _bSkipRequested = false;
    _OnStarted();
    _Avatars.HideAvatars();
    // Every nation is ready: nobody is waited for any more.
    _WaitingDialog.Show( false );
    // With the immediate turn resolver (never in a tutorial) every order
    // shows at once and the player dismisses them.
    const CInterfaceSettings* pPreferences = _Host.GetPlayerPreferences();
    const bool bImmediate = _nKind != GAME_WORLD_TUTORIAL && pPreferences && pPreferences->GetImmidiateTurnResolver();
    if ( bImmediate )
        _DoneDialog.Show( true );
    CMarkerController* pMarkers = _Host.GetMarkers();
    // With no markers there is nothing to play. _bWatchPending stays set, so the next Update
    // during the resolution reports it as watched.
    if ( !pMarkers )
        return;
    pMarkers->StartPlayback( fNow, bImmediate );
    if ( CResolutionDirector* pPlayback = pMarkers->GetPlayback() )
    {
        // The sinks can be set only after StartPlayback, which provides the director. They capture
        // this view, so the director must not call them once the view is gone.
        pPlayback->SetReactionSink( [this]( const TReactionTable& Reactions ) { _Avatars.ShowReactions( Reactions ); } );
        // A swing takes in the next few steps' provinces where they fit.
        pPlayback->SetCameraSink( [this, pPlayback]( const std::vector<TProvince*>& Provinces ) {
            return _Camera.PlaceCameraOn( Provinces, pPlayback->GetComingPlacements( COMING_STEPS_IN_SWING ) );
        } );
    }
}

// Only notes the wish: the next Update hands it to the markers, which end the playback there.
// Start clears it for the next one.
void CPlaybackView::Skip()
{
    _bSkipRequested = true;
    _DoneDialog.Show( false );
}
