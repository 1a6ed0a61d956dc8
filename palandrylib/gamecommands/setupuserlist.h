#ifndef PALANDRY_GAMECOMMANDS_SETUPUSERLIST_H
#define PALANDRY_GAMECOMMANDS_SETUPUSERLIST_H

// The set-up user list: the replicated session object that records which
// people take part in a game being set up (or running) and which player has
// been chosen for which nation. It changes only through its three commands,
// which every machine of the session executes on its own copy; screens
// hear of the changes through its listeners. The players it adds are
// appended to the player repository the creator hands in.
//
// Who is this machine's user is decided by client id: an add command
// carries the client id of the machine whose user the player is, and each
// machine compares it with its own. Only a command without one (made
// outside a network session) falls back to comparing the profile's name.
//
// On the host a client may add only its own user, one person per machine,
// under a name nobody has yet, and may choose only its own player for a
// nation that no other client's player holds, and for one nation only; it
// may give the nation its own player holds to a computer player (to take
// another one after); removing players is the host's alone.

#include <map>
#include <memory>
#include <vector>

#include "foundation/list.h"
#include "foundation/listenerlist.h"
#include "foundation/refobject.h"
#include "foundation/string.h"
#include "gamecommands/sessionobjectref.h"
#include "gamemodel/nation.h"
#include "network/order.h"

class TPlayer;
class TPlayerProfile;
class TPlayerRepository;

class CSetupUserListListener
{
public:
    virtual ~CSetupUserListListener() {}
    // The player was appended to the repository (the repository's object).
    virtual void OnPlayerAdded( TPlayer* pPlayer ) = 0;
    // The repository's player of that name is about to leave it.
    virtual void OnPlayerRemoved( TPlayer* pPlayer ) = 0;
    // The nation's selection list now holds these players.
    virtual void OnPlayerSelected( CList<TPlayer*>& Players, const TNumericId& Nation ) = 0;
};

// A player taken out of the repository may still be pointed at by the
// selection lists, by participant records of a match built during the
// set-up and by screens; it is kept, unlisted, until the program ends. It
// keeps a profile of its own but lets a shared one (this machine's user's)
// go, as that may end first.
void RetirePlayer( TPlayer* pPlayer );

class CSetupUserList : public CRefObject
{
public:
    // Registers the list in the named session under the session's next
    // object number. Neither the repository nor the profile is owned.
    CSetupUserList( const CString& SessionName, TPlayerRepository* pRepository, TPlayerProfile* pLocalProfile );
    ~CSetupUserList() override;
    CSetupUserList( const CSetupUserList& ) = delete;
    CSetupUserList& operator=( const CSetupUserList& ) = delete;

    CListenerList<CSetupUserListListener>& GetListeners() { return _Listeners; }

    // Called by the commands' Execute only. nOwnerClientId is the client id
    // of the machine whose user the player is (NO_CLIENT_ID: unknown).
    void AddHumanPlayer( TPlayer* pPlayer, int nOwnerClientId );
    void RemoveHumanPlayer( TPlayer* pPlayer );
    void SelectPlayer( TPlayer* pPlayer, const TNumericId& Nation );

    TPlayerProfile* GetLocalProfile() const { return _pLocalProfile; }
    TPlayerRepository* GetPlayerRepository() const { return _pRepository; }
    // The players chosen for the nation; null before its first selection.
    const CList<TPlayer*>* GetSelection( const TNumericId& Nation ) const;
    // The nations with a selection, in ascending unsigned order.
    std::vector<int> GetSelectedNations() const;
    // The client whose user the named player is; NO_CLIENT_ID when unknown.
    int GetOwnerClientId( const CString& PlayerName ) const;
    // Whether a person of the client is in the game.
    bool HasPersonOf( int nClientId ) const;

private:
    CListenerList<CSetupUserListListener> _Listeners;
    TPlayerRepository* _pRepository;
    TPlayerProfile* _pLocalProfile;
    // Keys are the nations' unsigned 8-bit indices.
    std::map<unsigned char, std::unique_ptr<CList<TPlayer*>>> _Selection;
    std::map<CString, int> _OwnerOfPlayer;
};

// The newest set-up user list of the session, or null. While a game runs in
// the session its set-up was made in, the list says which client's person
// each player is: the host lets only that client arrive as the player.
CSetupUserList* FindSetupUserList( const CString& SessionName );

// The base of the three commands: the reference to the list and the
// player, which the command owns unless it is the null player.
class CSetupUserListCommand : public COrder
{
public:
    ~CSetupUserListCommand() override;
    CSetupUserListCommand& operator=( const CSetupUserListCommand& ) = delete;

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetType() const override { return _nType; }

    TPlayer* GetPlayer() const { return _pPlayer; }

protected:
    CSetupUserListCommand( int nType );
    CSetupUserListCommand( int nType, CSetupUserList* pTarget, const CString& SessionName );
    CSetupUserListCommand( const CSetupUserListCommand& Other );

    CSetupUserList* Target() const { return _Target.Get<CSetupUserList>(); }
    // The target, or the assertion "result" when it is gone.
    CSetupUserList* TargetForExecute() const;
    // A copy of the player that keeps its type; the null player itself.
    static TPlayer* CopyPlayer( const TPlayer* pPlayer );
    void SetPlayer( TPlayer* pPlayer );
    virtual void WritePayload( CWriter& Writer ) const;

    int _nType;
    CSessionObjectRef _Target;
    TPlayer* _pPlayer;
};

// `addhumanplayertogamecommand`: adds a person to the game.
class CAddHumanPlayerToGameCommand : public CSetupUserListCommand
{
public:
    CAddHumanPlayerToGameCommand();
    // nOwnerClientId: the machine whose user the player is; by default the
    // machine that makes the command. The game screen, adding the player of
    // a participant whose arrival was announced, passes the client id the
    // announcement carried (the host refuses a client's add for another
    // machine's user, and its own add of that player stands for all).
    CAddHumanPlayerToGameCommand( CSetupUserList* pTarget, const TPlayer* pPlayer, const CString& SessionName,
                                  int nOwnerClientId = -1 );

    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;

    int GetOwnerClientId() const { return _nOwnerClientId; }

private:
    void WritePayload( CWriter& Writer ) const override;

    int _nOwnerClientId;
};

// `removehumanplayerfromgamecommand`: the host takes a person out.
class CRemoveHumanPlayerFromGameCommand : public CSetupUserListCommand
{
public:
    CRemoveHumanPlayerFromGameCommand();
    CRemoveHumanPlayerFromGameCommand( CSetupUserList* pTarget, const TPlayer* pPlayer, const CString& SessionName );

    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    bool IsHostOnly() const override { return true; }
};

// `selectplayercommand`: a player is chosen for a nation.
class CSelectPlayerCommand : public CSetupUserListCommand
{
public:
    CSelectPlayerCommand();
    CSelectPlayerCommand( CSetupUserList* pTarget, TPlayer* pPlayer, const TNumericId& Nation,
                          const CString& SessionName );

    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;

    const TNumericId& GetNation() const { return _Nation; }

private:
    void WritePayload( CWriter& Writer ) const override;
    bool IsReleaseBy( const CSetupUserList& Target, int nSender ) const;

    TNumericId _Nation;
};

#endif
