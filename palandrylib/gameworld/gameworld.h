#ifndef PALANDRY_GAMEWORLD_GAMEWORLD_H
#define PALANDRY_GAMEWORLD_GAMEWORLD_H

// The game world: the session object of a running game, registered in its
// session under GAME_WORLD_ID so that every game command executing on any
// machine finds it. It owns the match and is the only code that drives it
// through a turn: readiness reported by the participants resolves the
// phase, playback reported done applies it and passes over the retreat and
// build phases that nobody needs.
//
// Ownership: whoever starts the game (the game screen, the multiplayer
// configuration at game start, a test) hands the match over to the world,
// which deletes it with itself.
//
// The world also tells which network client plays which player (the
// client's record in the session keeps it), so the host can refuse a
// client's command that speaks for somebody else.

#include <map>
#include <set>
#include <vector>

#include "foundation/id.h"
#include "foundation/list.h"
#include "foundation/listenerlist.h"
#include "foundation/refobject.h"
#include "foundation/string.h"
#include "gamemodel/orderset.h"

class CResolution;
class CSession;
class CConversation;
class CExpression;
class CNationSet;
class CStage;
class Match;
class TMap;
class TNation;
class TPalandryTime;
class TParticipant;
class TPlayer;

// The identifier of the game world in its session.
inline constexpr CID GAME_WORLD_ID( 0u, 0, 35u );
static_assert( IsWellKnownIDNumber( GAME_WORLD_ID.GetNumber() ), "session counters must never hand out the game world's number" );

// Game-world states, as chosen by whoever creates the world.
enum EGameWorldState
{
    GAME_WORLD_LOCAL = 0,
    GAME_WORLD_NETWORK = 1,
    GAME_WORLD_SANDBOX = 2,
    GAME_WORLD_TUTORIAL = 3,
    GAME_WORLD_LOBBY = 4
};

// Games with people on other machines.
inline bool IsNetworkGameKind( int nKind )
{
    return nKind == GAME_WORLD_NETWORK || nKind == GAME_WORLD_LOBBY;
}

// What the world announces as a game goes on, on the machine where it
// happens, while the command that caused it runs: a watcher that must not act
// inside a command subscribes to the news through CGameWorldEvents, which
// delivers it at the screen's point of the frame.
class CGameWorldListener
{
public:
    // The game entered a new phase: a resolution phase when every player was
    // ready, an order phase when everyone had watched it.
    virtual void OnPhaseStarted( const TPalandryTime& ) {}
    // The phase was resolved: the resolution waits to be watched.
    virtual void OnResolutionReady( const TPalandryTime& ) {}
    // Every player has watched the resolution; it is applied next.
    virtual void OnEveryoneResolved() {}
    // A player's machine is known to play the player now, or it was lost.
    virtual void OnPlayerArrived( const CString& ) {}
    virtual void OnPlayerLost( const CString& ) {}
    // Another player plays the participant's nation now: a computer player
    // took over a lost player's, or its player was given it back.
    virtual void OnParticipantChanged( TParticipant* ) {}
    // A power of the game has lost its last supply centre: told once, as the
    // phase that finds it so starts.
    virtual void OnNationEliminated( TNation* ) {}
    virtual void OnGameEnded() {}
    // The match's board or statements changed: an order, a proposal, an
    // answer, a deal (told for every change).
    virtual void OnOrdersChanged() {}

protected:
    ~CGameWorldListener() = default;
};

class CGameWorld : public CRefObject, public TOrderSetListener
{
public:
    // Takes ownership of the match, stores the session name as the thread
    // string "SessionName", listens to the match's board and registers the
    // world under GAME_WORLD_ID in the session.
    CGameWorld( Match* pMatch, const CString& SessionName, int nState );
    CGameWorld( const CString& SessionName, Match* pMatch ) : CGameWorld( pMatch, SessionName, GAME_WORLD_LOCAL ) {}
    ~CGameWorld() override;
    CGameWorld( const CGameWorld& ) = delete;
    CGameWorld& operator=( const CGameWorld& ) = delete;

    Match* GetMatch() const { return _pMatch; }
    Match* GetCurrentMatch() const { return _pMatch; }
    TMap* GetMap() const;
    // The match's board, through which commands change units and re-notify
    // its listeners.
    TOrderSet& GetOrderSet();
    std::vector<TParticipant*>& GetParticipants();
    const TPalandryTime& GetTurn() const;
    CString GetYearText() const;

    // Participants, players and nations.
    TPlayer* GetPlayerOfNation( const TNation* pNation ) const;
    bool IsNationLocal( const TNation* pNation ) const;
    TPlayer* GetFirstLocalPlayer() const;
    TNation* GetFirstLocalNation() const;
    // Exactly the participants of the named nation become local.
    void SetLocalNation( const CString& NationName );
    // The participant a player name plays, or null.
    TParticipant* FindParticipantOfPlayer( const CString& PlayerName ) const;

    // The turn protocol (by player name, as the commands carry it).
    void SetPlayerReadyToResolve( const CString& PlayerName, bool bValue );
    void SetPlayerResolved( const CString& PlayerName, bool bValue );
    bool IsLocalPlayerReadyToResolve() const;
    bool IsResolutionPending() const { return _bResolutionPending; }

    // The same by player, for callers that hold one.
    void SetResolveReadiness( const TPlayer* pPlayer, bool bReady );
    void SetResolveDone( const TPlayer* pPlayer, bool bDone );

    // Statements. Adding an order replaces the order of the same unit in
    // that set; a truth-stage statement is also applied to the board, and
    // removing a truth-stage order takes the unit's order off the board.
    void AddExpression( const TPalandryTime& Turn, const CStage& Stage, const CNationSet& Recipients,
                        const CExpression& Expression );
    void RemoveExpression( const TPalandryTime& Turn, const CStage& Stage, const CNationSet& Recipients,
                           const CExpression& Expression );
    std::vector<CConversation*> GetConversationsOf( const TNation* pNation ) const;

    // The watchers of the game's course; not owned. Each is told in the
    // order it was added and may leave while it is told.
    void AddListener( CGameWorldListener* pListener ) { _Listeners.AddListener( pListener ); }
    void RemoveListener( CGameWorldListener* pListener ) { _Listeners.RemoveListener( pListener ); }
    // A player's machine is lost (the world's own binding is the host's
    // business): the watchers are told.
    void AnnouncePlayerLost( const CString& PlayerName );

    // End of the game.
    bool HasGameEnded() const { return _bGameEnded; }
    void EndGame();
    // The player named To plays the nation of the player named From from
    // now on; the watchers are told of the participant.
    void ChangePlayer( const CString& From, const CString& To );
    void SetAcceptDraw( const CString& PlayerName, bool bDraw );
    bool TestVictoryCondition();
    TNation* GetWinner();

    // End-of-year counts over the truth of a turn.
    int GetNoOfSupplyCenters( const TNation* pNation, const TPalandryTime& Turn ) const;
    int GetNoOfArmies( const TNation* pNation, const TPalandryTime& Turn ) const;
    int GetNoOfFleets( const TNation* pNation, const TPalandryTime& Turn ) const;

    int GetState() const { return _nState; }

    // Forwarders to the match, for the screens.
    const CResolution& GetResolution() const;
    CList<TParticipant*> GetDrawParticipants();
    // A sandbox world (2) becomes a local one (0); any other becomes 2.
    void ToggleState() { _nState = _nState == GAME_WORLD_SANDBOX ? GAME_WORLD_LOCAL : GAME_WORLD_SANDBOX; }
    bool IsSandbox() const { return _nState == GAME_WORLD_SANDBOX; }

    // Which network client plays which player. The host binds them at game
    // start; its own commands and commands replayed from the log carry the
    // host's id or none and speak for every player. The binding lives in
    // the client's record in the session of the same name and goes with
    // it: a client the session has no record of is bound to nothing.
    void BindClient( int nClientId, const CString& PlayerName );
    void UnbindPlayer( const CString& PlayerName );
    bool MaySpeakForPlayer( int nSenderId, const CString& PlayerName ) const;
    // The client bound to the player; NO_CLIENT_ID (0) when none is.
    int GetClientOfPlayer( const CString& PlayerName ) const;
    bool MaySpeakForNation( int nSenderId, const TNation* pNation ) const;
    static bool IsTrustedSender( int nSenderId );

    void OnChanged() override;
    void OnReadyToResolve() override;
    void OnReadyToResolveRetreats() override;

private:
    TPlayer* FindPlayer( const CString& Name ) const;
    // The network session this world plays in; null when there is none.
    CSession* FindNetworkSession() const;
    void ResolvePhase();
    void ApplyResolution();
    // Tells the watchers of a phase that started since the turn Before.
    void AnnouncePhaseChange( const TPalandryTime& Before );
    int CountUnits( const TNation* pNation, const TPalandryTime& Turn, bool bFleets ) const;

    CString _SessionName;
    Match* _pMatch;
    int _nState;
    bool _bResolutionPending;
    bool _bGameEnded;
    bool _bResolving;
    // The participants' nations that still held a supply centre when the
    // last phase started.
    std::vector<TNation*> _NationsInGame;
    CListenerList<CGameWorldListener> _Listeners;
};

// The game world of a session, by session name; none when there is none.
CGameWorld* GetGameWorld( const CString& SessionName );

#endif
