#ifndef PALANDRY_NEGOTIATION_LANGUAGE_H
#define PALANDRY_NEGOTIATION_LANGUAGE_H

// The context of a statement: the stage it is made at (with the drafting
// nation of a draft), the nations it is made to, and the turn. CStage,
// CNationSet and CDimension are small persistent values.

#include "foundation/array.h"
#include "foundation/persistent.h"
#include "gamemodel/palandrytime.h"
#include "negotiation/mapref.h"

class CInternationalizedText;
class TMap;
class TNation;

// Stage values. Stages are only ever compared for equality.
enum EStage
{
    DRAFT = 0,
    SUGGESTION = 1,
    ULTIMATUM = 2,
    CONFIRMED = 3,
    TRUTH = 4,
    IMAGINATION = 5
};

// Keyword of a stage value; a value outside 0..5 asserts and gives `truth`.
int StageToKeyword( int nStage );
// Stage value of a keyword; any other keyword asserts and gives TRUTH.
int KeywordToStage( int nKeyword );

class CStage : public CPersistent
{
public:
    static const int DRAFT = ::DRAFT;
    static const int SUGGESTION = ::SUGGESTION;
    static const int ULTIMATUM = ::ULTIMATUM;
    static const int CONFIRMED = ::CONFIRMED;
    static const int TRUTH = ::TRUTH;
    static const int IMAGINATION = ::IMAGINATION;

    // TRUTH without initiator.
    CStage();
    // A draft needs its initiator (asserted); other stages take null.
    CStage( int nStage, TNation* pDraftNation );
    CStage( const CStage& Other );
    CStage& operator=( const CStage& Other );
    ~CStage() override;

    int GetStage() const { return _nStage; }
    int GetValue() const { return _nStage; }
    bool IsStage( int nStage ) const { return _nStage == nStage; }
    TNation* GetInitiator() const { return _Initiator.Get(); }

    // Same value and same initiator (the same nation object, or both null).
    bool operator==( const CStage& Other ) const;
    bool operator!=( const CStage& Other ) const { return !( *this == Other ); }

    // stage = <keyword>, and for a draft initiator = "<nation name>".
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    int _nStage;
    CNationRef _Initiator;
};

// A set of nations without duplicates, in the order they were added.
// Identity is the nation object.
class CNationSet : public CPersistent
{
public:
    CNationSet();
    explicit CNationSet( TNation* pNation );
    CNationSet( TNation* pFirst, TNation* pSecond );
    // Every real nation of the map, in map order.
    explicit CNationSet( const TMap& Map );
    CNationSet( const CNationSet& Other );
    CNationSet& operator=( const CNationSet& Other );
    ~CNationSet() override;

    // nations = { "<name>" ... }, nothing when empty.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

    // Same size and every member of this set in the other; order ignored.
    virtual bool Equals( const CNationSet& Other ) const;
    // Appends the nation unless it is a member.
    virtual void Add( TNation* pNation );
    // Removes the nation, keeping the order of the others; a nation that is
    // not a member removes nothing.
    virtual void Remove( TNation* pNation );
    virtual bool Contains( const TNation* pNation ) const;
    virtual int GetSize() const;
    // One member: that member. Two members: the one that is not the given
    // nation (null when the given nation is not a member). Else null.
    virtual TNation* GetCounterpart( const TNation* pNation ) const;

    const CArray<CNationRef>& GetNations() const { return _Nations; }
    // The localised list of the members: "A", "A and B", "A, B and C", ...
    CInternationalizedText GetPhrase() const;

protected:
    CArray<CNationRef> _Nations;
};

// The statement context: turn, stage and recipients.
class CDimension : public CPersistent
{
public:
    // Year 0 phase 0, TRUTH without initiator, no recipients.
    CDimension();
    CDimension( const TPalandryTime& Turn, const CStage& Stage, const CNationSet& Recipients );
    CDimension( const CDimension& Other );
    CDimension& operator=( const CDimension& Other );
    ~CDimension() override;

    const TPalandryTime& GetTurn() const { return _Turn; }
    TPalandryTime& GetTurn() { return _Turn; }
    const CStage& GetStage() const { return _Stage; }
    CStage& GetStage() { return _Stage; }
    const CNationSet& GetRecipients() const { return _Recipients; }
    CNationSet& GetRecipients() { return _Recipients; }

    // recipient = {...} turn = {...} stage = {...}
    void Write( CWriter& Writer ) const override;
    // Also reads the older deprecated_stage = <keyword>.
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    TPalandryTime _Turn;
    CStage _Stage;
    CNationSet _Recipients;
};

#endif
