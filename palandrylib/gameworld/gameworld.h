#ifndef PALANDRY_GAMEWORLD_GAMEWORLD_H
#define PALANDRY_GAMEWORLD_GAMEWORLD_H

// The game world: the session object of a running game. It owns the match
// and is the only code that drives it through a turn: readiness reported by
// the participants resolves the phase, playback reported done applies it and
// passes over the retreat and build phases that nobody needs.

#include "foundation/string.h"
#include "gamemodel/orderset.h"

class CExpression;
class CNationSet;
class CStage;
class Match;
class TMap;
class TPalandryTime;
class TPlayer;

class CGameWorld : public TOrderSetListener
{
public:
    // Takes ownership of the match, stores the session name as the thread
    // string "SessionName", listens to the match's board and registers the
    // world under the session name.
    CGameWorld( const CString& SessionName, Match* pMatch );
    ~CGameWorld() override;
    CGameWorld( const CGameWorld& ) = delete;
    CGameWorld& operator=( const CGameWorld& ) = delete;

    const CString& GetSessionName() const { return _SessionName; }
    Match* GetMatch() const { return _pMatch; }
    // The match's board.
    TOrderSet& GetOrderSet();

    // A participant has ended its turn (or taken it back); when every
    // participant is ready the phase is resolved.
    void SetResolveReadiness( const TPlayer* pPlayer, bool bReady );
    // A participant has watched the resolution; when every participant has,
    // the pending resolution is applied and the phases nobody needs are
    // passed over.
    void SetResolveDone( const TPlayer* pPlayer, bool bDone );
    bool IsResolutionPending() const { return _bResolutionPending; }

    // Adds a statement: an order replaces the order of the same unit's
    // province in that set; a truth-stage expression is also applied to the
    // board.
    void AddExpression( const TPalandryTime& Turn, const CStage& Stage, const CNationSet& Recipients,
                        const CExpression& Expression );

    void OnChanged() override;
    void OnReadyToResolve() override;
    void OnReadyToResolveRetreats() override;

private:
    void ResolvePhase();
    void ApplyPendingResolution();

    CString _SessionName;
    Match* _pMatch;
    bool _bResolutionPending;
    bool _bResolving;
};

// The game world of a session, by session name; none when there is none.
CGameWorld* GetGameWorld( const CString& SessionName );

#endif
