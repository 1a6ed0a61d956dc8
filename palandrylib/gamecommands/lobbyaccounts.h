#ifndef PALANDRY_GAMECOMMANDS_LOBBYACCOUNTS_H
#define PALANDRY_GAMECOMMANDS_LOBBYACCOUNTS_H

// Whose lobby account each player of a lobby game is. The players of a game
// carry the names of the people's local profiles, which need not be their
// lobby accounts; the lobby counts a result by account. So every joining
// machine tells the host its lobby account (`username`) with the seat key
// the lobby gave that account for this game, and the host keeps the
// accounts it believed: only an account of the lobby's own list of who
// joined the game whose key the lobby gave the host too (so that no machine
// claims another's account), not the host's own, not one another machine
// holds, and one per machine, for the players that machine holds in the
// game. A player whose account is not known is named by no account. The
// lobby takes a game's result from each player's own machine, never from
// the host's word about these accounts.

#include <map>
#include <vector>

#include "foundation/id.h"
#include "foundation/refobject.h"
#include "foundation/string.h"
#include "network/order.h"

class CSession;
class Match;
class TParticipant;

// Where a host keeps the accounts in its game's session.
inline constexpr CID LOBBY_ACCOUNTS_ID( 0u, 1, 35u );

// Longest account name a machine may give.
constexpr int MAX_LOBBY_ACCOUNT_LENGTH = 64;

class CLobbyAccounts : public CRefObject
{
public:
    // Registers itself in the game's session. HostAccount: the game's
    // creator, who plays this machine's players; Users: the lobby's list of
    // who joined the game; Keys: their seat keys as the lobby gave them.
    CLobbyAccounts( const CString& SessionName, const CString& HostAccount, const std::vector<CString>& Users,
                    const std::map<CString, CString>& Keys = {} );
    CLobbyAccounts( const CLobbyAccounts& ) = delete;
    CLobbyAccounts& operator=( const CLobbyAccounts& ) = delete;

    // A machine's claim of an account, with the account's seat key, for the
    // players it holds; false (and logged) when it is refused.
    bool Claim( int nClientId, const CString& Account, const CString& Key, const std::vector<CString>& Players );

    // The account of the participant's player: empty for a computer player
    // and for a player whose account is not known.
    CString AccountOf( const TParticipant& Participant ) const;
    // The result as the lobby counts it: the winner's account, or the
    // accounts of a draw's players.
    void AccountsOfResult( Match& Game, CString& Winner, std::vector<CString>& Drawers ) const;

    const CString& GetHostAccount() const { return _HostAccount; }
    // How many claims the host has looked at, believed or not.
    int GetClaimsHeard() const { return _nClaimsHeard; }
    const std::vector<CString>& GetUsers() const { return _Users; }

private:
    CString _HostAccount;
    std::vector<CString> _Users;
    std::map<CString, CString> _Keys;
    std::map<int, CString> _AccountOfClient;
    std::map<CString, CString> _AccountOfPlayer;
    int _nClaimsHeard = 0;
};

// The lobby accounts of the session, or null (on every machine but a lobby
// game's host).
CLobbyAccounts* FindLobbyAccounts( const CString& SessionName );

// `username`: a joining machine's lobby account and its seat key (under
// `password`), for the host alone. The host takes it only from a machine
// that holds players of the game.
class CLobbyUserName : public COrder
{
public:
    CLobbyUserName( const CString& Account = CString(), const CString& SessionName = CString(),
                    const CString& Key = CString() );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;
    // Only a host that keeps accounts takes it.
    bool IsValid() const override;
    // The host believes a machine's claim for the players it holds: those
    // its set-up secret admitted it as, or else those bound to it.
    void OnAcceptedByHost( CSession& Session ) override;

    const CString& GetAccount() const { return _Account; }

private:
    CString _Account;
    CString _Key;
};

#endif
