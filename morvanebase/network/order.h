#ifndef MORVANE_NETWORK_ORDER_H
#define MORVANE_NETWORK_ORDER_H

// COrder: every change of shared state (game, set-up, chat, lobby) travels as
// a command. A command names its target by identifier and session name, is
// written and read in the keyword data format, is posted through a session
// and is carried out on every machine by Execute.
//
// Commands are created by keyword from a process-wide registry of
// prototypes. The registry is open: the engine registers its own commands
// (RegisterCommandPrototypes) and the game and the lobby add theirs at
// start-up with RegisterCommandPrototype.

#include "foundation/blob.h"
#include "foundation/creator.h"
#include "foundation/persistent.h"
#include "foundation/string.h"

#include <cstdint>
#include <vector>

class CParser;
class CSymbolTable;
class CWriter;

// Recipient address of the session's host.
constexpr std::uint32_t MORVANE_HOST = 0;
// Tick stamp of a command that has not been stamped yet.
constexpr std::uint16_t ORDER_UNSTAMPED = 0xFFFF;
// Client id of a machine that is not (yet) part of a session.
constexpr int NO_CLIENT_ID = 0;
// A host session's own client id.
constexpr int HOST_CLIENT_ID = 1;
// The issuing seat of a command that acts for no computer player.
constexpr int NO_SEAT = -1;

class COrder : public CPersistent
{
public:
    COrder( int nType, bool bAsynchronous, std::uint32_t nRecipientAddress, std::uint16_t nRecipientPort );
    // Copies everything but the session name, which stays empty.
    COrder( const COrder& Other );
    COrder& operator=( const COrder& ) = delete;
    ~COrder() override;

    // tickstamp, istargetasynchronous and, when the sender is known, client.
    void Write( CWriter& Writer ) const override;
    // Takes the parser's session name when the command has none; reads the
    // base keys and ignores every other key.
    void ReadToken( CParser& Parser, int nKey ) override;

    // Carries the command out on this machine; the base does nothing.
    virtual void Execute() {}
    virtual int GetType() const = 0;
    virtual std::uint32_t GetRecipientAdress() const { return _nRecipientAddress; }
    virtual std::uint16_t GetRecipientPort() const { return _nRecipientPort; }
    virtual void SetRecipientPort( std::uint16_t nPort ) { _nRecipientPort = nPort; }
    virtual void SetRecipientAdress( std::uint32_t nAddress ) { _nRecipientAddress = nAddress; }
    // A new copy bound to the session name.
    virtual COrder* Clone( const CString& SessionName ) const = 0;
    // Whether the command can be carried out here (as a rule: its target
    // resolves). The host drops received commands that fail it.
    virtual bool IsValid() const = 0;
    // Commands that only the host may issue; the host refuses them from
    // clients.
    virtual bool IsHostOnly() const { return false; }
    // A line of chat: the host limits how fast each client sends them, and
    // a session's log keeps only the latest of them for late joiners.
    virtual bool IsChat() const { return false; }
    // The host's check of a valid client command against what the session
    // knows of its sender (for example the players a set-up client's secret
    // admitted it as); the host drops a command that fails it.
    virtual bool IsAllowedBy( const class CSession& Session ) const
    {
        (void)Session;
        return true;
    }
    // Called on the host for a client's command it has accepted, before the
    // command is executed and rebroadcast: the command may write what only
    // the host knows (for example the sender's name).
    virtual void OnAcceptedByHost( class CSession& Session ) { (void)Session; }

    const CString& GetSessionName() const { return _SessionName; }
    void SetSessionName( const CString& SessionName ) { _SessionName = SessionName; }
    std::uint16_t GetTickStamp() const { return _nTickStamp; }
    void SetTickStamp( std::uint16_t nTick ) { _nTickStamp = nTick; }
    bool IsAsynchronous() const { return _bAsynchronous; }
    // The flag travels with the command; the host puts back the value of
    // the command's kind before it carries out a client's command.
    void SetAsynchronous( bool bAsynchronous ) { _bAsynchronous = bAsynchronous; }

    // The client id of the machine that issued the command, stamped by the
    // transport that received it (NO_CLIENT_ID while unknown). Commands
    // check their sender's rights with it.
    int GetSenderId() const { return _nSenderId; }
    void SetSenderId( int nSenderId ) { _nSenderId = nSenderId; }

    // The computer player seat a command of the host's own acts for (the
    // seat of the command list it came through); NO_SEAT for any other
    // command.
    // Kept on this machine only: copies carry it, the encoding does not.
    int GetIssuingSeat() const { return _nIssuingSeat; }
    void SetIssuingSeat( int nSeat ) { _nIssuingSeat = nSeat; }

    // The passed-on marker of in-process command lists.
    void Mark() { _bMarked = true; }
    bool IsMarked() const { return _bMarked; }

protected:
    CString _SessionName;

private:
    std::uint32_t _nRecipientAddress;
    std::uint16_t _nRecipientPort;
    int _nType;
    std::uint16_t _nTickStamp;
    bool _bAsynchronous;
    bool _bMarked;
    int _nSenderId;
    int _nIssuingSeat;
};

// The command registry. Registering takes ownership of the prototype; a
// second prototype with the same id hides the first.
void RegisterCommandPrototype( COrder* pPrototype );
// Registers the engine's own commands (chat and player list).
void RegisterCommandPrototypes();
COrder* FindCommandPrototype( int nType );
int GetCommandPrototypeCount();
void FreeCommandPrototypes();

// Creates commands while reading: the clone of the prototype registered for
// the key, bound to the parser's session name; an unknown key is recorded
// as unexpected, skipped, and gives null.
class COrderFactory : public CCreator
{
public:
    CPersistent* Create( CParser& Parser, int nKey ) override;
};

// A received command still in the binary encoding, with its sender and the
// session into which it is to be read. Owns its data.
class CCommandPacket
{
public:
    CCommandPacket( CBlob* pData, const CString& SessionName );
    ~CCommandPacket();
    CCommandPacket( const CCommandPacket& ) = delete;
    CCommandPacket& operator=( const CCommandPacket& ) = delete;

    void SetSender( std::uint32_t nAddress, std::uint16_t nPort )
    {
        _nSenderAddress = nAddress;
        _nSenderPort = nPort;
    }
    void SetSenderId( int nSenderId ) { _nSenderId = nSenderId; }

    std::uint32_t GetSenderAddress() const { return _nSenderAddress; }
    std::uint16_t GetSenderPort() const { return _nSenderPort; }
    int GetSenderId() const { return _nSenderId; }
    const CBlob* GetData() const { return _pData; }
    const CString& GetSessionName() const { return _SessionName; }

private:
    std::uint32_t _nSenderAddress = 0;
    std::uint16_t _nSenderPort = 0;
    int _nSenderId = NO_CLIENT_ID;
    CBlob* _pData;
    CString _SessionName;
};

// Largest command packet a machine accepts.
constexpr int MAX_COMMAND_PACKET_SIZE = 64 * 1024;

// A command longer than a packet (a lobby server's list of thousands of
// users, a list of stored games) goes from a server to a client as pieces
// on the commands channel, in order, with nothing between them:
//   bytes 0-1  0xFF 0xFF (no command begins so: no token kind is that high)
//   byte  2    1 when more pieces follow, 0 for the last one
//   the rest   the next at most COMMAND_PIECE_SIZE bytes of the command
// The client joins the pieces up to MAX_PIECED_COMMAND_SIZE bytes and reads
// the whole as one command. A game host drops a piece it receives as an
// unreadable command; a lobby server joins the pieces of its clients up to
// MAX_LOBBY_PIECED_COMMAND_SIZE (a lobby game's stored copy).
constexpr int COMMAND_PIECE_HEADER_SIZE = 3;
constexpr int COMMAND_PIECE_SIZE = 60 * 1024;
constexpr int MAX_PIECED_COMMAND_SIZE = 32 * 1024 * 1024;
constexpr int MAX_LOBBY_PIECED_COMMAND_SIZE = 4 * 1024 * 1024 + 64 * 1024;
// The packets of one command: itself when it fits a packet, else its pieces.
std::vector<std::vector<std::uint8_t>> CommandPackets( const CBlob& Command );
// Whether the packet is a piece of a longer command.
bool IsCommandPiece( const std::uint8_t* pData, std::size_t nSize );

// Joins the pieces of long commands.
class CCommandPieces
{
public:
    explicit CCommandPieces( std::size_t nMaxSize = MAX_PIECED_COMMAND_SIZE ) : _nMaxSize( nMaxSize ) {}
    // Adds a piece; true when it was the last of its command, which is
    // then in Whole. Pieces past MAX_PIECED_COMMAND_SIZE are dropped with
    // the command they belong to (false, and nothing whole).
    bool Add( const std::uint8_t* pData, std::size_t nSize, std::vector<std::uint8_t>& Whole );
    // Bytes held of the command being joined.
    std::size_t GetSize() const { return _Data.size(); }

private:
    std::vector<std::uint8_t> _Data;
    std::size_t _nMaxSize;
    bool _bOverflow = false;
};

// Reads one command from bytes in the binary encoding. The bytes must hold
// exactly one command of a registered keyword, read without any error and
// followed by nothing; anything else gives null (and the reason in
// *pReason when given). The command is bound to the session name. A
// command whose reading fails with an exception (a place or nation this
// machine does not know, a game that is not there) gives null too: nothing
// a peer sends escapes as an exception.
// nMaxSize: the largest command accepted (a joined one may be longer than a
// packet).
COrder* ReadCommandFromBytes( const std::uint8_t* pData, int nSize, const CString& SessionName,
                              const CSymbolTable* pSymbols = nullptr, const char** pReason = nullptr,
                              int nMaxSize = MAX_COMMAND_PACKET_SIZE );

// The command of a received packet with the packet's sender as its
// recipient address and port and as its sender id; null when the packet
// does not hold exactly one known command.
COrder* ReadCommandFromMemoryFile( const CCommandPacket& Packet );

// The binary encoding of one command: its keyword, "=", its block.
CBlob WriteCommandToBlob( const COrder& Order );

#endif
