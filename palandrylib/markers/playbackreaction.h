#ifndef PALANDRY_MARKERS_PLAYBACKREACTION_H
#define PALANDRY_MARKERS_PLAYBACKREACTION_H

// How the powers react to one fact of a resolved turn shown in its
// playback. The nation whose order it is answers with its own mood; the
// others react to what the order does to them: a broken agreement, a support
// that was agreed, an attack on their units or centres, a support given to
// them, or help given to an attack on them. The first of these that applies
// to a nation decides its reaction.

#include <utility>
#include <vector>

#include "gamemodel/palandrytime.h"
#include "foundation/string.h"

class CExpression;
class CExpressionSet;
class Match;
class TNation;

// A reaction an avatar plays: the key of its animation and its voice.
class CReaction
{
public:
    CReaction( bool bSet, const CString& Key, int nSound );
    virtual ~CReaction() {}
    CString GetKey() const { return _Key; }
    int GetSound() const { return _nSound; }
    bool IsSet() const { return _bSet; }

private:
    bool _bSet;
    CString _Key;
    int _nSound;
};

// Reaction keys (the avatars' animations) and the voices that go with them.
namespace reaction
{
inline constexpr const char* OWN_KEY = "4";
inline constexpr const char* AGGRESSION_KEY = "45";
inline constexpr int AGGRESSION_SOUND = 21;
inline constexpr const char* BROKEN_AGREEMENT_KEY = "46";
inline constexpr int BROKEN_AGREEMENT_SOUND = 22;
inline constexpr const char* HOSTILITY_KEY = "47";
inline constexpr int HOSTILITY_SOUND = 28;
inline constexpr const char* AGREED_SUPPORT_KEY = "48";
inline constexpr int AGREED_SUPPORT_SOUND = 31;
inline constexpr const char* SUPPORT_GIVEN_KEY = "49";
inline constexpr int SUPPORT_GIVEN_SOUND = 25;
inline constexpr const char* STRONG_ATTACK_KEY = "50";
inline constexpr int STRONG_ATTACK_SOUND = 25;
}

// At most one reaction per nation, in the order they were found.
typedef std::vector<std::pair<TNation*, CReaction>> TReactionTable;

// The reactions to the order of the given nation in the phase resolved at
// Resolved; Standing is that phase's truth. The null nation, or none, shows
// no reactions (an empty table).
TReactionTable FindReactions( const CExpression& Order, TNation* pNation, Match& Game, const CExpressionSet& Standing,
                              const TPalandryTime& Resolved );

// The reaction of a nation whose attack was strongly supported.
TReactionTable StrongAttackReaction( TNation* pNation );

#endif
