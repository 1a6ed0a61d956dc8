#ifndef PALANDRY_NEGOTIATION_CONVERSATION_H
#define PALANDRY_NEGOTIATION_CONVERSATION_H

// Everything one set of nations has stated among themselves, turn by turn
// and stage by stage. A one-nation conversation holds that nation's own
// statements, such as its orders (stage TRUTH).
//
// Turn entries and stage pairs are created on first use and kept for the
// life of the conversation; a set returned by a lookup stays valid as long as
// the conversation does.

#include <list>

#include "gamemodel/palandrytime.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"

class CExpression;
class CWriter;

// One stage of one turn and the expressions stated at it.
struct CStageStatements
{
    CStage _Stage;
    CExpressionSet _Expressions;
};

class CTurnStatements
{
public:
    explicit CTurnStatements( const TPalandryTime& Turn ) : _Turn( Turn ) {}

    const TPalandryTime& GetTurn() const { return _Turn; }
    // The set of the stage pair, created empty when missing.
    CExpressionSet& GetExpressionSet( const CStage& Stage );
    bool HasStage( const CStage& Stage ) const;
    const std::list<CStageStatements>& GetStatements() const { return _Statements; }
    std::list<CStageStatements>& GetStatements() { return _Statements; }

private:
    TPalandryTime _Turn;
    std::list<CStageStatements> _Statements;
};

class CConversation : public CNationSet
{
public:
    explicit CConversation( const CNationSet& Members );
    CConversation( const CConversation& Other ) = default;
    CConversation& operator=( const CConversation& Other ) = default;
    ~CConversation() override;

    // The members as a plain nation set.
    CNationSet GetNations() const { return CNationSet( *this ); }
    const CNationSet& GetAcceptingNations() const { return _AcceptingNations; }
    void SetAcceptingNations( const CNationSet& Nations );

    // The set at (turn, stage), created empty when missing.
    CExpressionSet& GetExpressionSet( const TPalandryTime& Turn, const CStage& Stage );
    CExpressionSet& AccessExpressionSet( const TPalandryTime& Turn, const CStage& Stage )
    {
        return GetExpressionSet( Turn, Stage );
    }
    CTurnStatements& GetTurnStatements( const TPalandryTime& Turn );
    const std::list<CTurnStatements>& GetTurns() const { return _Turns; }

    bool HasTurn( const TPalandryTime& Turn ) const;
    bool HasStatement( const TPalandryTime& Turn, const CStage& Stage ) const;

    void AddExpression( const CExpression& Expression, const TPalandryTime& Turn, const CStage& Stage );
    void RemoveExpression( const CExpression& Expression, const TPalandryTime& Turn, const CStage& Stage );

    // Whether the nation has anything to see at that turn: always in a
    // one-nation conversation; otherwise any expression of a stage other than
    // a draft, or of the nation's own draft.
    bool HasExpressionsFor( const TPalandryTime& Turn, const TNation* pNation );

    // The terms on the table at that turn: the suggestion, or the ultimatum
    // it was raised to; null when neither holds anything.
    const CExpressionSet* FindOpenSuggestion( const TPalandryTime& Turn ) const;
    // The members that have read the terms on the table at that turn. A
    // note belongs to the terms that were read: once other terms are on the
    // table nobody has read them yet.
    CNationSet GetReaders( const TPalandryTime& Turn ) const;
    // The nations that read the terms read last this turn, whether those
    // terms are still open or were answered since.
    CNationSet GetLastReaders( const TPalandryTime& Turn ) const;
    // Notes that the nation has read these terms at that turn; false, and
    // nothing noted, unless they are the terms on the table.
    bool NoteReader( const TPalandryTime& Turn, const CExpressionSet& Terms, TNation* pReader );
    // The turn of the last note of a reader.
    const TPalandryTime& GetReadTurn() const { return _ReadTurn; }

    // The continuing terms of the confirmed deal of the previous order phase
    // replace the confirmed set of the turn.
    void Merge( const TPalandryTime& Turn );

    // Every non-empty set, as expression = { dimension = {...} expression =
    // {...} }, with the members as recipients. Written for the match.
    void Write( CWriter& Writer ) const override;

private:
    CTurnStatements* FindTurn( const TPalandryTime& Turn );
    const CTurnStatements* FindTurn( const TPalandryTime& Turn ) const;

    CNationSet _AcceptingNations;
    std::list<CTurnStatements> _Turns;
    // Who read which terms at which turn (the match writes the readers of
    // the terms still on the table).
    TPalandryTime _ReadTurn;
    CExpressionSet _ReadTerms;
    CNationSet _Readers;
};

#endif
