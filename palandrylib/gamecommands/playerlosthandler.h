#ifndef PALANDRY_GAMECOMMANDS_PLAYERLOSTHANDLER_H
#define PALANDRY_GAMECOMMANDS_PLAYERLOSTHANDLER_H

// The lost-player handler: the replicated session object through which the
// host tells every machine of a running network game that a player's
// connection is lost (`playerlost`) and what it decided
// (`playerlosthandled`: a computer player takes the nation over, or the
// game is saved and ends). It holds no record, only listeners; both
// commands are the host's alone.
//
// The host's side of the decision is here too: HandOverLostPlayer takes the
// lost client's rights away, lets the game's computer players take the
// nation over and announces it; SaveAndEndLostGame writes the match to
// "multiplayersave.txt" and announces the end.

#include <cstdint>
#include <map>
#include <string>

#include "foundation/listenerlist.h"
#include "foundation/refobject.h"
#include "foundation/string.h"
#include "gamecommands/sessionobjectref.h"
#include "network/order.h"

class CGameWorld;
class CSession;
class TParticipant;

enum EPlayerLostType
{
    PLAYER_LOST_TAKEN_OVER = 1,
    PLAYER_LOST_GAME_SAVED = 2,
    // The player's machine came back and plays the nation again.
    PLAYER_LOST_HANDED_BACK = 3
};

class CPlayerLostListener
{
public:
    virtual ~CPlayerLostListener() {}
    virtual void OnHostSavedGame() = 0;
    virtual void OnPlayerTakenOver( const CString& PlayerName ) = 0;
    virtual void OnPlayerLost( const CString& PlayerName ) = 0;
    virtual void OnPlayerHandedBack( const CString& ) {}
    // The lost player is the player of the host that left, and the machine
    // of NewHost (its player's name) hosts the game from now on; told just
    // before OnPlayerLost of that player.
    virtual void OnHostTakenOver( const CString& /*LostHost*/, const CString& /*NewHost*/ ) {}
};

class CPlayerLostHandler : public CRefObject
{
public:
    // Registers the handler in the named session under the session's next
    // object number.
    explicit CPlayerLostHandler( const CString& SessionName );
    CPlayerLostHandler( const CPlayerLostHandler& ) = delete;
    CPlayerLostHandler& operator=( const CPlayerLostHandler& ) = delete;

    CListenerList<CPlayerLostListener>& GetListeners() { return _Listeners; }

    // Called by the commands' Execute only.
    void NotifyPlayerLost( const CString& PlayerName );
    void NotifyHostTakenOver( const CString& LostHost, const CString& NewHost );
    void NotifyPlayerTakenOver( const CString& PlayerName );
    void NotifyGameSavedByHost();
    void NotifyPlayerHandedBack( const CString& PlayerName );

    // On the host: which computer player took a lost player's nation
    // over, to give it back when the player's machine returns.
    void NoteTakenOver( const CString& PlayerName, const CString& ComputerName );
    // The computer player that plays the lost player's nation (forgotten
    // with the call); empty when none does.
    CString TakeComputerOf( const CString& PlayerName );

private:
    CListenerList<CPlayerLostListener> _Listeners;
    std::map<std::string, CString> _ComputerOfPlayer;
};

// `playerlost`: the host announces a lost player. A machine that took the
// game over names itself (its player) with the player of the host that left.
class CPlayerLost : public COrder
{
public:
    CPlayerLost( CPlayerLostHandler* pHandler = nullptr, const CString& PlayerName = CString(),
                 const CString& SessionName = CString(), const CString& NewHost = CString() );
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    bool IsHostOnly() const override { return true; }

    const CString& GetPlayerName() const { return _PlayerName; }
    const CString& GetNewHost() const { return _NewHost; }

private:
    CSessionObjectRef _Target;
    CString _PlayerName;
    // Empty unless the lost player is the host's that left.
    CString _NewHost;
};

// `playerlosthandled`: the host's decision; type 1 a computer player took
// the nation over, type 3 the player's machine came back and plays it
// again, any other type the game was saved and ends.
class CPlayerLostHandled : public COrder
{
public:
    CPlayerLostHandled( CPlayerLostHandler* pHandler = nullptr, int nType = 0, const CString& PlayerName = CString(),
                        const CString& SessionName = CString() );
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    bool IsHostOnly() const override { return true; }

    int GetLostType() const { return _nLostType; }
    const CString& GetPlayerName() const { return _PlayerName; }

private:
    CSessionObjectRef _Target;
    std::uint8_t _nLostType;
    CString _PlayerName;
};

// What lets a computer player play a participant's nation from now on; the
// game's computer players implement it (the game screen hands in the one of
// its game).
class CComputerTakeOver
{
public:
    virtual ~CComputerTakeOver() {}
    // A computer player starts playing the participant's nation on this
    // machine; false when none can.
    virtual bool TakeOver( TParticipant* pParticipant ) = 0;
};

// On the host: the named player's client loses its right to speak for the
// player, the player becomes a computer player, TakeOver starts the
// computer player and `playerlosthandled` (type 1) tells every machine.
// False, with nothing changed, when this machine is not the host, the name
// plays no participant or no computer player could take over.
bool HandOverLostPlayer( CSession& Session, CGameWorld& World, CPlayerLostHandler& Handler,
                         const CString& PlayerName, CComputerTakeOver& Computer );

// On the host: the match is saved to "multiplayersave.txt" (in the working
// folder, or to FileName) and `playerlosthandled` (type 2) tells every
// machine that the game ends. False, with nothing posted, when this machine
// is not the host or the file could not be written.
bool SaveAndEndLostGame( CSession& Session, CGameWorld& World, CPlayerLostHandler& Handler,
                         const CString& FileName = CString() );

#endif
