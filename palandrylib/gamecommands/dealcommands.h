#ifndef PALANDRY_GAMECOMMANDS_DEALCOMMANDS_H
#define PALANDRY_GAMECOMMANDS_DEALCOMMANDS_H

// The negotiation steps as game commands: a draft cleared, replaced or
// suggested, a suggestion accepted, rejected or raised to an ultimatum, a
// deal broken or an alliance ended, and a deal turned into orders. Each
// names one conversation by its members and calls one negotiation
// operation of the match on every machine.
//
// From a client the host accepts only steps of the sender's own nation in
// a conversation that nation belongs to.

#include <memory>
#include <vector>

#include "gamecommands/commands.h"
#include "gamemodel/mapset.h"
#include "negotiation/expressionset.h"
#include "negotiation/mapref.h"

class CConversation;

// The common part: the game reference and the conversation's members.
class CConversationCommand : public CCommand
{
public:
    explicit CConversationCommand( int nType );
    CConversationCommand( int nType, CGameWorld* pWorld, const CNationSet& Nations );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetType() const override { return _nType; }
    CInternationalizedText GetSubtitle() const override;
    CString GetIconName() const override { return CString(); }

    const CNationSet& GetNations() const { return _Nations; }

protected:
    CGameWorld* World() const { return _Game.Get( _SessionName ); }
    // The conversation of exactly these members, or null.
    CConversation* FindConversation() const;
    // The conversation exists and holds the nation, which the sender
    // speaks for.
    bool IsStepOf( const TNation* pNation ) const;
    CInternationalizedText WithNations( const char* pKey ) const;
    // Whether the player at this machine takes part: the nation of its
    // first local participant is one of the members (or is pAlso).
    bool IsHeardHere( const CGameWorld& World, const TNation* pAlso = nullptr ) const;
    // Plays the sound when the player at this machine takes part.
    void PlayForLocalPlayer( const CGameWorld& World, int nSound ) const;
    // The keys after the members.
    virtual void WriteMembers( CWriter& Writer ) const = 0;

    int _nType;
    CGameRef _Game;
    CNationSet _Nations;
};

// `reject_suggestion`, `make_ultimatum`, `unilaterally_cancel_deal` and
// `end_alliance_notice`: one nation's step.
class CNationStepCommand : public CConversationCommand
{
public:
    CNationStepCommand( int nType, int nNationKey );
    CNationStepCommand( int nType, int nNationKey, CGameWorld* pWorld, const CNationSet& Nations, TNation* pNation );

    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    CInternationalizedText GetTitle() const override;
    CInternationalizedText GetTooltip() const override;

protected:
    void WriteMembers( CWriter& Writer ) const override;

private:
    bool UltimatumStands() const;

    int _nNationKey;
    CNationRef _Nation;
};

CNationStepCommand* MakeRejectSuggestion( CGameWorld* pWorld, const CNationSet& Nations, TNation* pRejector );
CNationStepCommand* MakeUltimatum( CGameWorld* pWorld, const CNationSet& Nations, TNation* pPromoter );
CNationStepCommand* MakeCancelDeal( CGameWorld* pWorld, const CNationSet& Nations, TNation* pBreaker );
CNationStepCommand* MakeEndAllianceNotice( CGameWorld* pWorld, const CNationSet& Nations, TNation* pBreaker );

// `deletedraft`: clears a draft.
class CDeleteDraft : public CConversationCommand
{
public:
    CDeleteDraft();
    CDeleteDraft( CGameWorld* pWorld, const CNationSet& Nations, const CStage& DraftStage );

    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    CInternationalizedText GetTitle() const override;
    CInternationalizedText GetTooltip() const override;

protected:
    void WriteMembers( CWriter& Writer ) const override;

private:
    CStage _Stage;
};

// `replace_draft`: a draft replaced by a suggestion, ultimatum or deal.
class CReplaceDraft : public CConversationCommand
{
public:
    CReplaceDraft();
    CReplaceDraft( CGameWorld* pWorld, const CNationSet& Nations, const CStage& Source, const CStage& DraftStage );

    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    CInternationalizedText GetTitle() const override;
    CInternationalizedText GetTooltip() const override;

protected:
    void WriteMembers( CWriter& Writer ) const override;

private:
    CStage _Source;
    CStage _Draft;
};

// `suggest_suggestion`: a draft presented as a suggestion.
class CSuggestSuggestion : public CConversationCommand
{
public:
    CSuggestSuggestion();
    CSuggestSuggestion( CGameWorld* pWorld, const CNationSet& Nations, const CExpressionSet& Suggestion,
                        TNation* pInitiator );

    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    CInternationalizedText GetTitle() const override;
    CInternationalizedText GetTooltip() const override;

protected:
    void WriteMembers( CWriter& Writer ) const override;

private:
    CExpressionSet _Suggestion;
    CNationRef _Initiator;
};

// `accept_suggestion`: accepts a suggestion, or revokes an acceptance.
class CAcceptSuggestion : public CConversationCommand
{
public:
    CAcceptSuggestion();
    CAcceptSuggestion( CGameWorld* pWorld, const CNationSet& Nations, TNation* pAcceptor, bool bAccept );

    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    CInternationalizedText GetTitle() const override;
    CInternationalizedText GetTooltip() const override;

protected:
    void WriteMembers( CWriter& Writer ) const override;

private:
    CNationRef _Acceptor;
    bool _bAccept;
};

// `deal_to_order`: the orders a deal gives one nation's units become its
// orders.
class CDealToOrder : public CCommand
{
public:
    CDealToOrder();
    CDealToOrder( CGameWorld* pWorld, const CExpressionSet& Deal, TNation* pNation );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    CInternationalizedText GetTitle() const override;
    CInternationalizedText GetSubtitle() const override;
    CString GetIconName() const override { return CString(); }
    CInternationalizedText GetTooltip() const override;

private:
    CGameRef _Game;
    CExpressionSet _Deal;
    CNationRef _Nation;
};

// The unit and order expressions of a set, one set per nation index.
class TNationExpressionSets
{
public:
    TNationExpressionSets();
    // The set of the nation of that index; an index outside the table is
    // reported and gives the set of index 0.
    CExpressionSet& Get( int nIndex );

private:
    std::vector<CExpressionSet> _Sets;
};

class CNationExpressionSplitter : public CExpressionVisitor
{
public:
    explicit CNationExpressionSplitter( TNationExpressionSets* pSets ) : _pSets( pSets ) {}

    void Visit( const CNonAggressionPactExpression& ) override {}
    void Visit( const COffensiveAllianceExpression& ) override {}
    void Visit( const CAllianceExpression& ) override {}
    void Visit( const CInDebtExpression& ) override {}
    void Visit( const CSupplyCenterOwnershipExpression& ) override {}
    void Visit( const CBounceExpression& ) override {}
    void Visit( const CDemilitarizedExpression& ) override {}
    void Visit( const CDisbandExpression& Expression ) override;
    void Visit( const CBuildExpression& Expression ) override;
    void Visit( const CRetreatExpression& Expression ) override;
    void Visit( const CConvoyExpression& Expression ) override;
    void Visit( const CHoldExpression& Expression ) override;
    void Visit( const CDefensiveSupportExpression& Expression ) override;
    void Visit( const COffensiveSupportExpression& Expression ) override;
    void Visit( const CMoveExpression& Expression ) override;
    void Visit( const CDislodgedUnitExpression& Expression ) override;
    void Visit( const CUnitExpression& Expression ) override;

private:
    CExpressionSet& SetOf( const TNation* pNation );
    TNationExpressionSets* _pSets;
};

// `bundled_command`: several commands carried, checked and carried out as
// one. Only negotiation steps are bundled; a bundle holds no bundle and at
// most MAX_BUNDLED_COMMANDS additional commands.
constexpr int MAX_BUNDLED_COMMANDS = 8;
class CBundledCommand : public CCommand
{
public:
    CBundledCommand();
    explicit CBundledCommand( CCommand* pPrimary );
    CBundledCommand( const CBundledCommand& Other );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    CInternationalizedText GetTitle() const override;
    CInternationalizedText GetSubtitle() const override;
    CString GetIconName() const override;
    CInternationalizedText GetTooltip() const override;
    virtual void AddCommand( CCommand* pCommand );

    const CCommand* GetPrimary() const { return _pPrimary.get(); }
    int GetNoOfAdditionalCommands() const { return int( _Additional.size() ); }

private:
    // Whether a command of this kind may travel in a bundle.
    static bool IsBundleable( const COrder& Command );
    CCommand* ReadCommand( CParser& Parser, int nKey );

    std::unique_ptr<CCommand> _pPrimary;
    std::vector<std::unique_ptr<CCommand>> _Additional;
    bool _bMalformed = false;
};

// Registers the negotiation commands with the command registry.
void RegisterDealCommandPrototypes();

#endif
