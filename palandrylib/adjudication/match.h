#ifndef PALANDRY_ADJUDICATION_MATCH_H
#define PALANDRY_ADJUDICATION_MATCH_H

// The game in progress. Its document (GetDocument) reads and writes it as a
// scenario file or a saved game holds it.
//
// Every statement of the game lives in the match's conversations
// (GetConversations), one per set of nations, per game time and per stage;
// the world state of a turn is the set at stage truth in the conversation
// of all nations of the map (GetTruth for the current turn). The board
// (GetOrderSet) follows the world state of the current turn.
//
// The match checks no rights: the commands that call it carry the acting
// nation and decide who may do what.

#include <memory>
#include <vector>

#include "adjudication/adjudicator.h"
#include "adjudication/airelations.h"
#include "adjudication/computermemories.h"
#include "adjudication/matchbriefings.h"
#include "adjudication/matchconversations.h"
#include "adjudication/matchdocument.h"
#include "adjudication/phaseseconds.h"
#include "adjudication/resolution.h"
#include "foundation/list.h"
#include "foundation/string.h"
#include "gamemodel/mapset.h"
#include "gamemodel/orderset.h"
#include "gamemodel/palandrytime.h"
#include "negotiation/conversation.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"

class CEndOfTurnWarning;
class CExpression;
class TLocation;
class TMap;
class TMapDefinition;
class TMapRepository;
class TNation;
class TParticipant;
class TParticipantRecord;
class TParticipantSet;
class TPlayer;
class TPlayerRepository;
class TProvince;
class TStandardVictoryCondition;

// Anything the match carries for its owner (a tutorial match carries its
// chapter); the match deletes it with itself.
class CAttachedObject
{
public:
    virtual ~CAttachedObject() {}
};

class Match
{
public:
    // The match that set-up screens create before they read a document or
    // fill it in code: the shared empty map, the defaults of a new match, a
    // new victory condition and the normal phase seconds.
    Match( TMapRepository* pMapRepository, TPlayerRepository* pPlayerRepository );
    Match( const Match& ) = delete;
    Match& operator=( const Match& ) = delete;
    virtual ~Match();

    // The match as a scenario file or a saved game holds it; its copies.
    CMatchDocument& GetDocument() { return _Document; }
    const CMatchDocument& GetDocument() const { return _Document; }

    virtual TOrderSet& GetOrderSet();
    virtual TObservableOrderSet& GetOrderSetObservable();
    virtual TMapDefinition* GetMapDefinition() const;
    virtual TMap* GetMap() const;
    // Whether the match has read a map of its own (GetMap asserts without).
    bool HasMap() const;
    virtual TParticipant* FindParticipant( const TNation* pNation ) const;
    virtual TParticipant* FindParticipant( const CString& NationName ) const;

    // The statements and deals of every set of nations.
    CMatchConversations& GetConversations() { return _Conversations; }
    const CMatchConversations& GetConversations() const { return _Conversations; }

    virtual CEndOfTurnWarning GetEndOfTurnWarning( TNation* pNation );
    // The same warning, given into the caller's object.
    void CollectNationOrders( CEndOfTurnWarning& Warning, TNation* pNation );
    // The same warning as a new object owned by the caller.
    CEndOfTurnWarning* BuildEndOfTurnWarning( TNation* pNation );

    // Resolution.
    virtual void Resolve();
    virtual void ApplyResolve();
    virtual void ResolveRetreat();
    virtual void ResolveBuild();
    virtual void UpdateSupplyCenterOwnership();
    // What follows the playback of a resolution: ApplyResolve, the ownership
    // update after the fall retreats, and the retreat and build phases that
    // nobody needs passed over. Leaves the game in the next order phase that
    // has something to order.
    void ApplyResolveAndPassOver();
    // The step after the fall retreats: the same as UpdateSupplyCenterOwnership.
    void ResolveBuildWithoutOrders() { UpdateSupplyCenterOwnership(); }

    virtual void SetDifficulty( int nDifficulty ) { _nDifficulty = nDifficulty; }
    virtual int GetDifficulty() const { return _nDifficulty; }

    // Readiness.
    virtual bool AreAllReadyToResolve() const;
    virtual bool IsReadyToResolve( const TPlayer* pPlayer ) const;
    virtual void SetReadyToResolve( const TPlayer* pPlayer, bool bReady );
    virtual void ClearReadyToResolve();
    virtual bool AreAllResolveReady() const;
    virtual void SetResolveReady( const TPlayer* pPlayer, bool bReady );
    virtual void ClearResolveReady();

    // Participants.
    virtual std::vector<TParticipant*>& GetParticipants() { return _Participants; }
    const std::vector<TParticipant*>& GetParticipants() const { return _Participants; }
    virtual void BuildParticipants( const std::vector<TParticipantRecord>& Records );
    virtual TPlayerRepository* GetPlayerRepository() const { return _pPlayerRepository; }

    virtual TPalandryTime& GetTurn() { return _Time; }
    const TPalandryTime& GetTurn() const { return _Time; }
    virtual void SetPhase( int nPhase );
    virtual bool TestVictoryCondition();
    virtual TNation* GetWinner();

    // Orders placed on the board directly.
    virtual void OrderMove( TProvince* pProvince, TLocation* pDestination, bool bByConvoy );

    // The opening briefing and those of the game's end.
    CMatchBriefings& GetBriefings() { return _Briefings; }

    // The match keeps the object and deletes it with itself; the setter does
    // not delete one set before.
    virtual void SetAttachedObject( CAttachedObject* pObject ) { _pAttachedObject = pObject; }
    virtual CAttachedObject* GetAttachedObject() const { return _pAttachedObject; }
    virtual bool HasAttachedObject() const { return _pAttachedObject != nullptr; }

    virtual void ChangePlayer( const TPlayer* pOldPlayer, TPlayer* pNewPlayer );
    virtual CString GetLocalisedName() const;
    virtual bool HasChangedParticipants() const { return !_ChangedParticipants.IsEmpty(); }
    virtual CList<TParticipant*> TakeChangedParticipants();
    virtual bool NeedsBuildPhase();
    virtual bool NeedsRetreatPhase();
    virtual CString GetName() const { return _Name; }

    // Per province: the owner of a supply centre (or the nation standing in
    // it now when unowned), else the nation of the latest unit that stood
    // there. Refreshed on every call.
    virtual const TProvinceArray<TNation*>& GetProvinceArray();
    // How long the phases may last and how long this one has run.
    CPhaseSeconds& GetPhaseSeconds() { return _PhaseSeconds; }
    const CPhaseSeconds& GetPhaseSeconds() const { return _PhaseSeconds; }
    // The limit of the current phase.
    virtual int GetPhaseTimeLimit() const;
    virtual CString GetPicture() const { return _Picture; }
    virtual CString GetLocalisedDescription() const;
    virtual int GetVisualStartYear() const { return _nVisualStartYear; }
    // The lobby's record of the game this match belongs to, or null. The
    // rules do not know the lobby: the record is a persistent object that
    // the lobby's side makes (see CMatchDocument::SetGameRecordCreator) and
    // reads as its own type (GetGameRecordAs). The match owns the record;
    // the setter does not delete one set before.
    virtual void SetGameRecord( CPersistent* pRecord ) { _pGameRecord = pRecord; }
    virtual CPersistent* GetGameRecord() const { return _pGameRecord; }
    template <class TRecord> TRecord* GetGameRecordAs() const { return dynamic_cast<TRecord*>( _pGameRecord ); }
    virtual void SetAcceptDraw( const CString& PlayerName, bool bAccept );
    virtual CList<TParticipant*> GetDrawParticipants();
    // Deletes the current condition and owns the new one.
    virtual void SetVictoryCondition( TStandardVictoryCondition* pCondition );
    // What the computer players remember of the nations.
    CComputerMemories& GetComputerMemories() { return _ComputerMemories; }
    // The world state of the current turn.
    virtual CExpressionSet& GetTruth();

    TStandardVictoryCondition* GetVictoryCondition() const { return _pVictoryCondition; }
    // What the last movement phase resolved decided; kept from its Resolve
    // until the next movement phase is resolved (retreat and build phases
    // decide nothing of that kind and leave it in place).
    const CResolution& GetResolution() const { return _Resolution; }
    const CString& GetMapName() const { return _MapName; }
    const CString& GetRules() const { return _Rules; }
    const CString& GetDescription() const { return _Description; }
    TParticipantSet* GetParticipantSet() const { return _pParticipantSet; }
    std::vector<CString>& GetMapRestriction() { return _MapRestriction; }

private:
    // The document reads and writes the match's entries.
    friend class CMatchDocument;

    // The participant the player plays, or null.
    TParticipant* FindParticipantOfPlayer( const TPlayer* pPlayer ) const;
    // After reading a document: the board of the world state with every
    // nation's own orders of the turn, and the resolution of a phase that
    // was being watched.
    void OnRead();
    // After reading a game that stands in a resolution phase: the
    // resolution of the phase before it, as Resolve made it.
    void ReadjudicateOrderPhase();
    // Adjudicates the board's movement orders into _Resolution.
    void Adjudicate( const TOrderSet& Board );
    // The set of all nations of the map (of the board's map while the match
    // has none).
    CNationSet GetAllNations() const;
    CExpressionSet& GetOwnOrders( TNation* pNation, const TPalandryTime& Turn );
    // Settles the confirmed deals of the order phase just resolved, and the
    // computer players remember who kept and who broke them.
    void SettleDeals();
    void Step();
    void AddOrdersOfPhase( CExpressionSet& Set, const TPalandryTime& Turn );
    void RebuildBoard();
    void RebuildBoard( const CExpressionSet& WorldState );
    void DeleteParticipants();
    void AddBuildsAndDisbands( CExpressionSet& Set, const TPalandryTime& BuildPhase );

    TOrderSet _OrderSet;
    TMapRepository* _pMapRepository;
    TPlayerRepository* _pPlayerRepository;
    TMap* _pMap;
    std::vector<TParticipant*> _Participants;
    TParticipantSet* _pParticipantSet;
    TStandardVictoryCondition* _pVictoryCondition;
    CResolution _Resolution;
    TPalandryTime _Time;
    // After the turn and the board, which it reads and changes.
    CMatchConversations _Conversations;
    CString _Name;
    CString _MapName;
    CString _Description;
    CString _Rules;
    // The window texts; the screens show them (the match only holds them).
    CMatchBriefings _Briefings;
    CPhaseSeconds _PhaseSeconds;
    std::vector<CString> _MapRestriction;
    TMapDefinition* _pMapDefinition;
    CAttachedObject* _pAttachedObject;
    CList<TParticipant*> _ChangedParticipants;
    TProvinceArray<TNation*> _ProvinceOwners;
    int _nVisualStartYear;
    CString _Picture;
    CPersistent* _pGameRecord;
    int _nDifficulty;
    CComputerMemories _ComputerMemories;
    CMatchDocument _Document;
};

#endif
