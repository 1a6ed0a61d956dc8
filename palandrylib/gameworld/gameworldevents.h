#ifndef PALANDRY_GAMEWORLD_GAMEWORLDEVENTS_H
#define PALANDRY_GAMEWORLD_GAMEWORLDEVENTS_H

// CGameWorldEvents: the world's news delivered outside the command that
// made it. Each announcement of the world waits, in the order it was made,
// until the screen calls Deliver at its own point of the frame; then it goes
// to every subscriber, which implements the CGameWorldListener methods it
// wants. So a watcher acts on the news itself, with no flag of its own, and
// never inside a command.

#include <functional>
#include <vector>

#include "gameworld/gameworld.h"

class CGameWorldEvents : private CGameWorldListener
{
public:
    // Listens to the world until it goes; the world must outlive it.
    explicit CGameWorldEvents( CGameWorld& World );
    ~CGameWorldEvents();
    CGameWorldEvents( const CGameWorldEvents& ) = delete;
    CGameWorldEvents& operator=( const CGameWorldEvents& ) = delete;

    // A subscriber hears the news delivered from now on, once however often
    // it subscribes, until it unsubscribes (it may do so while the news is
    // delivered, also for others).
    void Subscribe( CGameWorldListener* pListener );
    void Unsubscribe( CGameWorldListener* pListener );

    // The news made before the call goes to the subscribers, in its order,
    // each piece to the subscribers in the order they came; news made
    // meanwhile (by a command a subscriber ran at once) waits for the next
    // call. The changes of the orders since the last call are one piece,
    // heard first. Then the screen's own requests run, those made before
    // the call and those the news itself made, each once, in the order
    // they came.
    void Deliver();
    // Whether news other than changed orders waits: the changes of orders
    // wait for the next frame at whatever pace the screen runs.
    bool HasNews() const { return !_Queue.empty(); }

    // The phase the world stands in is news, as if it had just started: a
    // screen hears of its first phase as of every other.
    void AnnounceCurrentPhase();

    // A request of the screen itself (a view made anew after a click, a
    // change of language or a piece of news) runs at the end of the next
    // delivery, after the world's news; it does not hurry the frames.
    void Post( std::function<void()> Request );

private:
    void Queue( std::function<void( CGameWorldListener& )> News );

    void OnPhaseStarted( const TPalandryTime& Turn ) override;
    void OnResolutionReady( const TPalandryTime& Turn ) override;
    void OnEveryoneResolved() override;
    void OnPlayerArrived( const CString& PlayerName ) override;
    void OnPlayerLost( const CString& PlayerName ) override;
    void OnParticipantChanged( TParticipant* pParticipant ) override;
    void OnNationEliminated( TNation* pNation ) override;
    void OnGameEnded() override;
    void OnOrdersChanged() override { _bOrdersChanged = true; }

    CGameWorld& _World;
    bool _bOrdersChanged = false;
    std::vector<std::function<void( CGameWorldListener& )>> _Queue;
    std::vector<std::function<void()>> _Requests;
    std::vector<CGameWorldListener*> _Subscribers;
};

#endif
