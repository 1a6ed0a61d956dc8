#ifndef PALANDRY_PANELS_NEGOTIATIONNEWS_H
#define PALANDRY_PANELS_NEGOTIATIONNEWS_H

// CNegotiationNews: what became of the suggestions in the player's talks
// since the screen last looked. The game screen looks after every change of
// the match and tells each step to the player: his suggestion has reached
// the others, another nation has read it, another nation suggests
// something, a nation accepts, the deal is made, the suggestion is turned
// down or he took it back. The state of
// each conversation's suggestion is also kept as a word for its panel.

#include <map>
#include <string>
#include <vector>

#include "foundation/grammar.h"
#include "foundation/string.h"
#include "gamemodel/palandrytime.h"
#include "negotiation/language.h"

class Match;
class TNation;

class CNegotiationNews
{
public:
    enum EStep
    {
        STEP_NONE,
        STEP_SENT,      // the player's suggestion is on the table of the others
        STEP_SEEN,      // another nation has read the player's suggestion
        STEP_RECEIVED,  // another nation suggests something to the player
        STEP_ACCEPTED,  // one nation accepts the suggestion on the table
        STEP_AGREED,    // every member accepts: the deal stands
        STEP_REFUSED,   // the suggestion was turned down
        STEP_WITHDRAWN  // the player took his own suggestion back
    };
    struct SNews
    {
        EStep eStep = STEP_NONE;
        // The other members of the conversation (without the player).
        CNationSet Others;
        // The nation that suggested, read or accepted, where one did.
        TNation* pNation = nullptr;
    };

    // Compares the conversations of the local nation in the match's current
    // turn with the last look and returns what happened since, in the
    // order of the conversations. The first look, and the first of a new
    // turn, only takes the state in.
    std::vector<SNews> Look( Match& Game, TNation* pLocal );
    // The player chose to take back the suggestion of the conversation of
    // these members: its end reads as withdrawn, not as refused.
    void NoteWithdrawal( const CNationSet& Members );
    // The conversations whose terms on the table the player has been shown
    // since the last call and has not read yet: his screen notes them as
    // read. Each terms are given once.
    std::vector<CNationSet> TakeUnread();

    // The sentence that tells a step, in the language.
    static CString Describe( const SNews& News, const CGrammar& Language );
    // The last step of the conversation of these members in this turn
    // (STEP_NONE when nothing happened yet), and its word for the panel.
    EStep GetLastStep( const CNationSet& Members ) const;
    // Every step told of the conversation of these members in this turn,
    // the first first: what the player may read again.
    std::vector<SNews> GetSteps( const CNationSet& Members ) const;
    static CString DescribeState( EStep eStep, const CGrammar& Language );

private:
    struct SState
    {
        bool bOpen = false;
        TNation* pSuggester = nullptr;
        CNationSet Accepting;
        // Who read the terms on the table, and those terms, as objects.
        CNationSet Readers;
        std::vector<const void*> Open;
        bool bReadGiven = false;
        // The confirmed deal's expressions, as objects: a deal confirmed anew
        // is a new copy of the suggestion.
        std::vector<const void*> Confirmed;
        EStep eLast = STEP_NONE;
        std::vector<SNews> Told;
    };
    static std::string KeyOf( const CNationSet& Members );

    bool _bLooked = false;
    TPalandryTime _Turn;
    std::map<std::string, SState> _States;
    std::vector<std::string> _Withdrawn;
    std::vector<CNationSet> _Unread;
};

#endif
