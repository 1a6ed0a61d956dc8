#ifndef MORVANE_NETWORK_CORECOMMANDS_H
#define MORVANE_NETWORK_CORECOMMANDS_H

// The engine's own commands besides chat messages: a plain line for a chat
// buffer, and the additions to and removals from the player list of a game
// being set up. Only the host issues them.

#include "foundation/ref.h"
#include "foundation/refobject.h"
#include "network/order.h"

// The list of the players who joined a game being set up, as a session
// object. The host game screen's list derives from it and shows the rows.
class CPlayerList : public CRefObject
{
public:
    using CRefObject::CRefObject;
    // A player joined. nOwnClientId is this machine's client id in the
    // session, so the list can tell this machine's own row.
    virtual void AddPlayer( const CString& Name, int nPlayerNumber, int nOwnClientId ) = 0;
    // The player left; an unknown number changes nothing.
    virtual void RemovePlayer( int nPlayerNumber ) = 0;
};

// Common part of the commands that target one session object by reference.
class CTargetedOrder : public COrder
{
public:
    CTargetedOrder( int nType, int nReferenceKey );
    CTargetedOrder( int nType, int nReferenceKey, CRefObject* pTarget, const CString& SessionName );
    CTargetedOrder( const CTargetedOrder& Other ) = default;

    // Base keys, then the reference block, whether or not its object is
    // here now.
    void Write( CWriter& Writer ) const override;
    // A command without its reference block is recorded as an error of the
    // parser: readers refuse it.
    void Read( CParser& Parser ) override;
    void ReadToken( CParser& Parser, int nKey ) override;
    bool IsValid() const override;
    bool IsHostOnly() const override { return true; }

protected:
    // The target in the command's session, or null.
    CRefObject* FindTarget() const;
    void Rebind( const CString& SessionName );

private:
    int _nReferenceKey;
    CRef _Target;
};

// `writetochatbuffer`: appends "user> chattext" to a chat buffer.
class CWriteToChatBuffer : public CTargetedOrder
{
public:
    CWriteToChatBuffer();
    CWriteToChatBuffer( class CChatBuffer* pChatBuffer, const CString& Text, const CString& User, const CString& SessionName );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;

private:
    CString _ChatText;
    CString _User;
};

// `addplayer`: adds a row for the player to the player list everywhere; the
// session also learns the player's name for its client id.
class CAddPlayer : public CTargetedOrder
{
public:
    CAddPlayer();
    CAddPlayer( const CString& SessionName, CPlayerList* pList, const CString& PlayerName, int nPlayerNumber );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;

    const CString& GetPlayerName() const { return _PlayerName; }
    int GetPlayerNumber() const { return _nPlayerNumber; }

private:
    CString _PlayerName;
    int _nPlayerNumber;
};

// `removeplayer`: removes the player's row from the player list everywhere.
class CRemovePlayer : public CTargetedOrder
{
public:
    CRemovePlayer();
    CRemovePlayer( const CString& SessionName, CPlayerList* pList, int nPlayerNumber );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;

private:
    int _nPlayerNumber;
};

#endif
