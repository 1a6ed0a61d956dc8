#ifndef MORVANE_LOBBY_GAMERESULTS_H
#define MORVANE_LOBBY_GAMERESULTS_H

// A finished lobby game's result, as each player's own machine reports it
// (`gameresult`): the turn the game ended in, the winning nation or the
// nations of a draw, and the nations that player played. The lobby keeps
// one report per player and game and counts a result only as the players
// confirm it:
// - a result stands once more than half of the game's players reported it,
//   or once every report agrees and every player who has not reported has
//   left the lobby;
// - it counts for each player whose own report gives it, as won, drawn or
//   lost by that player's own nations; nobody else's word changes a
//   player's ladder row, so a player who never reports is not counted;
// - a report that disagrees with the others, or two players who claim the
//   same nation, count nothing, and the lobby logs them;
// - a game that was never played (its host never sent it after a phase)
//   counts only a draw that every player reported drawing;
// - a played game's result counts only as far as the game's record, as
//   its host stored it with each phase (CGameRecordSummary), supports it:
//   the host stored the game at the result's turn, at a later turn at
//   least once a year since it began, and there the winner holds the
//   centres that win, or each nation of a draw holds a centre;
// - a report that claims a nation the record gives to another player
//   counts nothing, and costs nobody else's report anything.

#include <string>
#include <vector>

#include "foundation/keywordids.h"
#include "lobby/metaservercommand.h"

class CMetaserverApplication;

// A result's turn is year x TURNS_OF_A_YEAR + phase.
constexpr int TURNS_OF_A_YEAR = 10;

// Longest nation name, and most nations, a report may hold.
constexpr int MAX_REPORTED_NATION_LENGTH = 32;
constexpr int MAX_REPORTED_NATIONS = 16;

// A nation's name as a report or a game's record may give it: letters,
// digits, blanks, '_', '-' and '.', up to MAX_REPORTED_NATION_LENGTH.
bool IsNationName( const CString& Name );

class CGameResult : public TLobbyCommand<CGameResult, CMetaserverCommand, KW_gameresult>
{
public:
    CGameResult();
    // nTurn: the turn the game ended in (year x TURNS_OF_A_YEAR + phase);
    // Winner: the winning nation (empty: none); Drawers: the
    // nations of a draw; Nations: the nations the sender played.
    CGameResult( int nIdentity, int nTurn, const CString& Winner, const std::vector<CString>& Drawers,
                 const std::vector<CString>& Nations, const CString& UserName );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // Keeps the sender's report and counts what the reports agree on.
    void Execute() override;

    int GetIdentity() const { return _nIdentity; }
    const CString& GetWinner() const { return _Winner; }
    const std::vector<CString>& GetDrawers() const { return _Drawers; }
    const std::vector<CString>& GetNations() const { return _Nations; }

private:
    int _nIdentity;
    int _nTurn;
    CString _Winner;
    std::vector<CString> _Drawers;
    std::vector<CString> _Nations;
};

// Counts, for the players who confirmed it, the result the reports of the
// game agree on. Gives null when it counted, else why it counts nothing
// yet. Database failures are CDatabaseException.
const char* SettleGameResult( CMetaserverApplication& App, int nIdentity );

// Settles the games awaiting reports in which the user plays (run when the
// user left the lobby, as one who left no longer holds a result up).
void SettleGameResultsOf( CMetaserverApplication& App, int nUserId );

#endif
