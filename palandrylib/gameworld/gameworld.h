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
// The world also knows which network client plays which player, so the
// host can refuse a client's command that speaks for somebody else.

#include <map>
#include <set>
#include <vector>

#include "foundation/id.h"
#include "foundation/list.h"
#include "foundation/refobject.h"
#include "foundation/string.h"
#include "gamemodel/orderset.h"

class CAdjudicator;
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
    bool HasNewResolution() const { return _bNewResolution; }
    void ClearNewResolution() { _bNewResolution = false; }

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

    // End of the game.
    bool HasGameEnded() const { return _bGameEnded; }
    void EndGame() { _bGameEnded = true; }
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
    const CAdjudicator& GetAdjudicator() const;
    CList<TParticipant*> GetDrawParticipants();
    bool HasChangedParticipants() const;
    CList<TParticipant*> TakeChangedParticipants();
    // The first local player of the given world (this one when none is given).
    TPlayer* GetFirstLocalPlayerOf( const CGameWorld* pWorld ) const;
    // A sandbox world (2) becomes a local one (0); any other becomes 2.
    void ToggleState() { _nState = _nState == GAME_WORLD_SANDBOX ? GAME_WORLD_LOCAL : GAME_WORLD_SANDBOX; }
    bool IsSandbox() const { return _nState == GAME_WORLD_SANDBOX; }

    // Which network client plays which player. The host binds them at game
    // start; its own commands and commands replayed from the log carry the
    // host's id or none and speak for every player.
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
    void ResolvePhase();
    void ApplyResolution();
    int CountUnits( const TNation* pNation, const TPalandryTime& Turn, bool bFleets ) const;

    CString _SessionName;
    Match* _pMatch;
    int _nState;
    bool _bResolutionPending;
    bool _bNewResolution;
    bool _bGameEnded;
    bool _bResolving;
    std::map<CString, int> _ClientOfPlayer;
};

// The game world of a session, by session name; none when there is none.
CGameWorld* GetGameWorld( const CString& SessionName );

#endif
