#ifndef PALANDRY_MULTIPLAYER_LADDER_H
#define PALANDRY_MULTIPLAYER_LADDER_H

// CLadder: the lobby's ladder. It asks the server for the rated players and
// lists them as the server ranks them, under the heading Rank/Name/Score;
// selecting a row, or finding a player by name, shows that player's ladder
// games started and finished, score and rank. The list can show the users
// of the chat channel the player is in instead.

#include "multiplayer/lobbylists.h"

class CLadder : public CLobbyUserScreen
{
public:
    static constexpr const char* CONTEXT = "ladder";

    explicit CLadder( CMetaserverMainScreen& Screen );
    ~CLadder() override;

    // Opening the view asks for the ladder at once.
    void Show();
    // The button "ListLadderButton": the ladder's rows are asked for; the
    // rows held are shown meanwhile.
    void RequestLadder();
    void OnUserList( const std::vector<CUserRecord>& Users ) override;
    void ShowUserInfo() override;
    // The label of a player's row: rank, name and score.
    static CString RowText( const CUserRecord& User );

private:
    CMemberButtonDelegate<CLadder> _LadderDelegate;
};

#endif
