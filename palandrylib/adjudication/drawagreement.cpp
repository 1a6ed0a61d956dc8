/*
 * Decides whether a draw is agreed and between which nations, with one walk over the participants
 * serving both questions.
 */
#include "adjudication/drawagreement.h"

#include <algorithm>

#include "adjudication/match.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"

namespace
{
// The people still in the game: persons whose nation owns a centre; false
// when one of them has not accepted a draw.
bool PeopleStillIn( Match& Game, std::vector<TNation*>& Nations )
{
    Nations.clear();
    if ( Game.GetWinner() )
        return false;
    const CExpressionSet& Truth = Game.GetTruth();
    for ( TParticipant* pParticipant : Game.GetParticipants() )
    {
        const TPlayer* pPlayer = pParticipant ? pParticipant->GetPlayer() : nullptr;
        TNation* pNation = pParticipant ? pParticipant->GetNation() : nullptr;
        // Those skipped here have no say: their refusal cannot block a draw, and they get no share
        // in it.
        if ( !pPlayer || pPlayer == TPlayer::Null() || pPlayer->GetType() == PLAYERTYPE_COMPUTER || !pNation ||
             Truth.GetNoOfSupplyCenters( pNation ) < 1 )
            continue;
        // Leaving early can leave Nations partly filled, which is why GetDrawNations clears it on
        // false.
        if ( !pParticipant->AcceptsDraw() )
            return false;
        // Two persons sharing a nation must both accept, but the nation is listed once.
        if ( std::find( Nations.begin(), Nations.end(), pNation ) == Nations.end() )
            Nations.push_back( pNation );
    }
    return !Nations.empty();
}
} // namespace

bool IsDrawAgreed( Match& Game )
{
    std::vector<TNation*> Nations;
    return PeopleStillIn( Game, Nations );
}

std::vector<TNation*> GetDrawNations( Match& Game )
{
    std::vector<TNation*> Nations;
    if ( !PeopleStillIn( Game, Nations ) )
        Nations.clear();
    return Nations;
}
