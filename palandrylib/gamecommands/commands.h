#ifndef PALANDRY_GAMECOMMANDS_COMMANDS_H
#define PALANDRY_GAMECOMMANDS_COMMANDS_H

// The game commands: every change of a running game travels as one of them
// and is carried out on every machine on that machine's game world.
//
// CCommand is the base of the commands a player picks from a menu: it adds
// the row's title, subtitle, icon and tooltip and the stab warning. The
// sandbox commands change the board at once; the expression commands add
// or withdraw a statement (an order is a statement at stage truth); the
// game-world commands carry the turn protocol and the end-of-game choices.
//
// Every command checks on the host what its sender may do: a client speaks
// only for the players the game world binds to it, and every index read
// from the wire is range-checked before it is used.

#include <memory>

#include "foundation/internationalizedtext.h"
#include "foundation/ref.h"
#include "gamemodel/palandrytime.h"
#include "negotiation/language.h"
#include "network/order.h"

class CExpression;
class CGameWorld;
class TLocation;
class TMap;
class TNation;

class CCommand : public COrder
{
public:
    explicit CCommand( int nType );

    virtual CInternationalizedText GetTitle() const = 0;
    virtual CInternationalizedText GetSubtitle() const = 0;
    virtual CString GetIconName() const = 0;
    virtual CInternationalizedText GetTooltip() const = 0;
    // Whether carrying the command out breaks an agreement that the
    // player's orders keep now, and the nations of that agreement.
    virtual bool IsStab() { return false; }
    virtual const CNationSet& GetStabbedNations() const;

protected:
    // The game world of the command's session.
    CGameWorld* FindWorld() const;
};

// The reference of a command to its game world: written as the `game`
// block, resolved in the command's own session on the machine that reads it.
class CGameRef
{
public:
    CGameRef() = default;
    explicit CGameRef( CGameWorld* pWorld );
    void Write( CWriter& Writer ) const;
    void Read( CParser& Parser );
    // The world: the one of the session the command executes in, else the
    // one the sender gave.
    CGameWorld* Get( const CString& SessionName ) const;

private:
    CRef _Ref;
};

// `moveimmediatly`: sandbox, moves a unit at once.
class CMoveImmediatly : public CCommand
{
public:
    CMoveImmediatly();
    CMoveImmediatly( CGameWorld* pWorld, TLocation* pFrom, TLocation* pTo );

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

private:
    CGameRef _Game;
    int _nFrom;
    int _nTo;
};

// `addunitcommand`: sandbox, puts a new unit on the board.
class CAddUnitCommand : public CCommand
{
public:
    CAddUnitCommand();
    CAddUnitCommand( TLocation* pAt, TNation* pNation );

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

private:
    int _nAt;
    int _nNation;
};

// `readytoresolveorder` and `readytoresolveretreatsorder`: a participant's
// readiness handed to the board. Nothing sends them; they can be read.
class CReadyToResolveOrder : public COrder
{
public:
    explicit CReadyToResolveOrder( int nType = 437, int nParticipant = 0 );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override { return _nType; }
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;

private:
    int _nType;
    int _nParticipant;
};

// `createexpressioncommand` and `removeexpressioncommand`: a statement
// added to or withdrawn from what a set of nations has stated at a turn and
// stage.
class CExpressionCommand : public CCommand
{
public:
    CExpressionCommand( int nType );
    CExpressionCommand( int nType, CGameWorld* pWorld, const TPalandryTime& Turn, const CStage& Stage,
                        const CNationSet& Recipients, CExpression* pExpression );
    CExpressionCommand( const CExpressionCommand& Other );
    ~CExpressionCommand() override;

    void Write( CWriter& Writer ) const override;
    // A command without its statement is recorded as an error of the
    // parser: readers refuse it.
    void Read( CParser& Parser ) override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetType() const override { return _nType; }
    bool IsValid() const override;
    CInternationalizedText GetSubtitle() const override;
    CString GetIconName() const override;
    CInternationalizedText GetTooltip() const override;
    const CNationSet& GetStabbedNations() const override { return _StabbedNations; }

    const TPalandryTime& GetTurn() const { return _Turn; }
    const CStage& GetStage() const { return _Stage; }
    const CNationSet& GetRecipients() const { return _Recipients; }
    const CExpression* GetExpression() const { return _pExpression.get(); }

protected:
    CGameWorld* World() const;
    CDimension Context() const;
    // The stab test: whether the orders broke an agreement before, and
    // whether they break one after the change (bRemove: the expression is
    // withdrawn, else added).
    bool TestStab( bool bRemove );
    // What a client may state: its own nation's orders for units that
    // stand on the board, drafts and suggestions in its nation's
    // conversations.
    bool MaySenderState() const;
    // A suggestion that changes loses every acceptance it had.
    void ClearAcceptancesOfChangedSuggestion();

    int _nType;
    CGameRef _Game;
    TPalandryTime _Turn;
    CStage _Stage;
    CNationSet _Recipients;
    std::unique_ptr<CExpression> _pExpression;
    CNationSet _StabbedNations;
};

class CCreateExpressionCommand : public CExpressionCommand
{
public:
    CCreateExpressionCommand();
    CCreateExpressionCommand( CGameWorld* pWorld, const TPalandryTime& Turn, const CStage& Stage,
                              const CNationSet& Recipients, CExpression* pExpression );
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    CInternationalizedText GetTitle() const override;
    bool IsStab() override { return TestStab( false ); }
};

class CRemoveExpressionCommand : public CExpressionCommand
{
public:
    CRemoveExpressionCommand();
    CRemoveExpressionCommand( CGameWorld* pWorld, const TPalandryTime& Turn, const CStage& Stage,
                              const CNationSet& Recipients, CExpression* pExpression );
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    CInternationalizedText GetTitle() const override;
    bool IsStab() override { return TestStab( true ); }
};

// The game-world commands. A command that names a player is accepted from
// a client only when that client plays the player.
class CPlayerFlagCommand : public COrder
{
public:
    CPlayerFlagCommand( int nType, int nFlagKey, bool bPlayerFirst, const CString& Player, bool bValue );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    int GetType() const override { return _nType; }
    bool IsValid() const override;

    const CString& GetPlayer() const { return _Player; }
    bool GetValue() const { return _bValue; }

protected:
    CGameWorld* World() const;

    int _nType;
    int _nFlagKey;
    bool _bPlayerFirst;
    CString _Player;
    bool _bValue;
};

class CSetResolveReadiness : public CPlayerFlagCommand
{
public:
    CSetResolveReadiness( const CString& Player = CString(), bool bValue = false );
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
};

class CSetResolveDone : public CPlayerFlagCommand
{
public:
    CSetResolveDone( const CString& Player = CString(), bool bValue = false );
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
};

class CAcceptDraw : public CPlayerFlagCommand
{
public:
    CAcceptDraw( const CString& Player = CString(), bool bDraw = false );
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
};

// `endgame`: only the host ends a game.
class CEndGame : public COrder
{
public:
    CEndGame();
    void Execute() override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    bool IsHostOnly() const override { return true; }
};

// `changeplayer`: the nation of one player goes to another.
class CChangePlayer : public COrder
{
public:
    CChangePlayer( const CString& From = CString(), const CString& To = CString() );
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;

private:
    CString _From;
    CString _To;
};

// Whether the statement is an order of one of the nation's units that may
// be given now: a move, hold, support or convoy of a unit that stands on
// the board, a retreat in a retreat phase, a build in a build phase and a
// disband in a retreat or build phase. Anything else is no such order.
bool IsOrderOfNationNow( CGameWorld& World, const CExpression& Expression, const TNation* pNation );

// Registers the game's commands with the session's command registry.
void RegisterGameCommandPrototypes();

#endif
