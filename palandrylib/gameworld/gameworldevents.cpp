/*
 * Turns the world's immediate announcements into closures that wait in a queue. Each announcement
 * override except the one for changed orders wraps a call of the same listener method, with its
 * arguments captured, and Queue appends it. Deliver later replays the closures to the subscribers
 * and then runs the posted requests.
 */
#include "gameworld/gameworldevents.h"

#include <algorithm>
#include <utility>

#include "gamemodel/palandrytime.h"

CGameWorldEvents::CGameWorldEvents( CGameWorld& World ) : _World( World )
{
    _World.AddListener( this );
}

CGameWorldEvents::~CGameWorldEvents()
{
    _World.RemoveListener( this );
}

void CGameWorldEvents::Subscribe( CGameWorldListener* pListener )
{
    if ( pListener && std::find( _Subscribers.begin(), _Subscribers.end(), pListener ) == _Subscribers.end() )
        _Subscribers.push_back( pListener );
}

void CGameWorldEvents::Unsubscribe( CGameWorldListener* pListener )
{
    std::erase( _Subscribers, pListener );
}

void CGameWorldEvents::Deliver()
{
    std::vector<std::function<void( CGameWorldListener& )>> News;
    // The flag is reset before any subscriber runs, so an order changed during delivery sets it
    // again for the next call. Five order changes and one phase start give two pieces here, the
    // orders first.
    if ( std::exchange( _bOrdersChanged, false ) )
        News.push_back( []( CGameWorldListener& Listener ) { Listener.OnOrdersChanged(); } );
    News.insert( News.end(), _Queue.begin(), _Queue.end() );
    // Emptied before the calls below: clearing afterwards would drop news that a subscriber causes
    // while it listens.
    _Queue.clear();
    for ( const auto& Piece : News )
    {
        // A subscriber that left meanwhile hears no more.
        const std::vector<CGameWorldListener*> Subscribers = _Subscribers;
        // The loop walks a copy because a callback may change _Subscribers. Somebody who
        // subscribes during one piece hears the next piece.
        for ( CGameWorldListener* pListener : Subscribers )
            if ( std::find( _Subscribers.begin(), _Subscribers.end(), pListener ) != _Subscribers.end() )
                Piece( *pListener );
    }
    // A request made by a request waits for the next delivery.
    std::vector<std::function<void()>> Requests;
    // Taken only after the news loop, so requests posted by subscribers still run in this call.
    Requests.swap( _Requests );
    for ( const auto& Request : Requests )
        Request();
}

void CGameWorldEvents::Post( std::function<void()> Request )
{
    _Requests.push_back( std::move( Request ) );
}

void CGameWorldEvents::AnnounceCurrentPhase()
{
    OnPhaseStarted( _World.GetTurn() );
}

void CGameWorldEvents::Queue( std::function<void( CGameWorldListener& )> News )
{
    _Queue.push_back( std::move( News ) );
}

void CGameWorldEvents::OnPhaseStarted( const TPalandryTime& Turn )
{
    // Turn is captured by value, since the closure runs after the caller's reference may be gone.
    Queue( [ Turn ]( CGameWorldListener& Listener ) { Listener.OnPhaseStarted( Turn ); } );
}

void CGameWorldEvents::OnResolutionReady( const TPalandryTime& Turn )
{
    Queue( [ Turn ]( CGameWorldListener& Listener ) { Listener.OnResolutionReady( Turn ); } );
}

void CGameWorldEvents::OnEveryoneResolved()
{
    Queue( []( CGameWorldListener& Listener ) { Listener.OnEveryoneResolved(); } );
}

void CGameWorldEvents::OnPlayerArrived( const CString& PlayerName )
{
    Queue( [ PlayerName ]( CGameWorldListener& Listener ) { Listener.OnPlayerArrived( PlayerName ); } );
}

void CGameWorldEvents::OnPlayerLost( const CString& PlayerName )
{
    Queue( [ PlayerName ]( CGameWorldListener& Listener ) { Listener.OnPlayerLost( PlayerName ); } );
}

void CGameWorldEvents::OnParticipantChanged( TParticipant* pParticipant )
{
    // Only the pointer is kept, so the participant must still exist at delivery.
    Queue( [ pParticipant ]( CGameWorldListener& Listener ) { Listener.OnParticipantChanged( pParticipant ); } );
}

void CGameWorldEvents::OnNationEliminated( TNation* pNation )
{
    Queue( [ pNation ]( CGameWorldListener& Listener ) { Listener.OnNationEliminated( pNation ); } );
}

void CGameWorldEvents::OnGameEnded()
{
    Queue( []( CGameWorldListener& Listener ) { Listener.OnGameEnded(); } );
}
