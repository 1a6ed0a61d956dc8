#ifndef PALANDRY_ADJUDICATION_MATCHCONVERSATIONS_H
#define PALANDRY_ADJUDICATION_MATCHCONVERSATIONS_H

// CMatchConversations: every conversation of a match, one per set of
// nations, in the order they began, and the deals made in them. The match
// holds it: deals are made at the match's current turn, orders stated as
// truth also stand on the match's board, and the board's listeners hear of
// every change of a deal.
//
// The conversation of all nations holds the world state (stage truth); the
// conversation of one nation alone holds that nation's own orders; deals
// live in the conversation of the dealing nations at the stages draft,
// suggestion, ultimatum and confirmed.

#include <deque>
#include <vector>

#include "gamemodel/palandrytime.h"
#include "negotiation/conversation.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"

class CExpression;
class CParser;
class CWriter;
class TNation;
class TOrderSet;

class CMatchConversations
{
public:
    // Now and Board stay the match's own: the turn is read at every call.
    CMatchConversations( const TPalandryTime& Now, TOrderSet& Board );
    CMatchConversations( const CMatchConversations& ) = delete;
    CMatchConversations& operator=( const CMatchConversations& ) = delete;

    // The conversation of exactly these nations (in any order), created
    // when missing.
    CConversation& Get( const CNationSet& Nations );
    // The same without creating one; null when missing.
    CConversation* Find( const CNationSet& Nations );
    // Every conversation whose members contain the nation, in order; every
    // conversation for the null nation.
    std::vector<CConversation*> GetAllOf( const TNation* pNation );
    // A deque keeps every conversation in place while others are added.
    const std::deque<CConversation>& GetAll() const { return _Conversations; }

    // Statements. The set of the conversation of those nations at that time
    // and stage, created empty when missing.
    CExpressionSet& GetExpressionSet( const TPalandryTime& Turn, const CStage& Stage, const CNationSet& Nations );
    CExpressionSet& GetExpressionSet( const CDimension& Dimension );
    void AddExpression( const CExpression& Expression, const TPalandryTime& Turn, const CStage& Stage,
                        const CNationSet& Nations );
    void RemoveExpression( const CExpression& Expression, const TPalandryTime& Turn, const CStage& Stage,
                           const CNationSet& Nations );
    // Adds the set to the conversation's; orders stated as truth are placed
    // on the board as well.
    void StoreExpressionSet( const CExpressionSet& Set, const TPalandryTime& Turn, const CStage& Stage,
                             const CNationSet& Nations );

    // Deals, at the current turn, in the conversation of the members.
    void DeleteDraft( const CNationSet& Members, const CStage& DraftStage );
    void Suggest( const CNationSet& Members, const CExpressionSet& Set, TNation* pSuggester );
    // What an answer to a suggestion did.
    enum EAnswer
    {
        ANSWER_IGNORED,  // neither a suggestion nor an ultimatum was open
        ANSWER_RECORDED, // the nation's acceptance was given or withdrawn
        ANSWER_CONFIRMED // every member accepts now: the deal is confirmed
    };
    EAnswer AcceptSuggestion( const CNationSet& Members, TNation* pNation, bool bAccept );
    void RejectSuggestion( const CNationSet& Members, TNation* pNation );
    void MakeUltimatum( const CNationSet& Members, TNation* pNation );
    void ReplaceDraft( const CNationSet& Members, const CStage& Source, const CStage& Target );
    void CancelDeal( const CNationSet& Members, TNation* pNation );
    void EndAlliance( const CNationSet& Members, TNation* pNation );
    // Nobody accepts anything any more (a phase has been resolved).
    void ClearAcceptances();

    // Whether some member's own orders at the time break the conversation's
    // confirmed deal of that time, in the world state of that time.
    bool IsDealBroken( const TPalandryTime& Turn, CConversation& Conversation, const CExpressionSet& World );
    // A confirmed deal of the order phase just resolved, settled.
    struct TSettledDeal
    {
        CNationSet Members;
        TNation* pOwner;
        bool bKept;
        // Whether its terms held orders.
        bool bHeldOrders;
    };
    // Settles the confirmed deals of the order phase before the current
    // turn, in the world state of the conversation of all nations: a deal
    // kept carries its continuing terms into the current turn. Every deal
    // settled, in order.
    std::vector<TSettledDeal> SettleDeals( const CNationSet& AllNations );

    // The document's entries: every statement (`expression`), then who has
    // read the terms on a table (`suggestion_seen`). ReadToken reads one of
    // them (the caller has made the map's names known to the parser) and
    // says whether the key was one.
    void Write( CWriter& Writer ) const;
    bool ReadToken( CParser& Parser, int nKey );

private:
    CExpressionSet& GetDealSet( CConversation& Conversation, int nStage );
    void ReadStatement( CParser& Parser );
    void ReadReaders( CParser& Parser );
    void Notify();

    const TPalandryTime& _Now;
    TOrderSet& _Board;
    std::deque<CConversation> _Conversations;
};

#endif
