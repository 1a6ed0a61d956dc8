#ifndef MORVANE_LOBBY_GAMECOMMANDS_H
#define MORVANE_LOBBY_GAMECOMMANDS_H

// A lobby game's life on the server: `announce` (answered by
// `announcedone`), `joingame`, `removegame`, `launch` (answered by
// `gamelaunched`), `updategame` and `updategamestatus`. Only a game's
// creator may announce, remove, launch, update it or report its status.

#include <memory>
#include <string>
#include <vector>

#include "foundation/blob.h"
#include "foundation/keywordids.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/metaservercommand.h"

class CAnnounce : public TLobbyCommand<CAnnounce, CMetaserverCommand, KW_announce>
{
public:
    CAnnounce();
    // bNew: a new game; otherwise a stored game of the sender hosted again.
    CAnnounce( const CHostedGameRecord& Game, const CString& UserName, bool bNew );
    CAnnounce( const CAnnounce& Other );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

    const CHostedGameRecord* GetGame() const { return _pGame.get(); }

private:
    // The announcement once the password is hashed (empty: none given).
    static void FinishAnnounce( CMetaserverApplication& App, std::unique_ptr<CHostedGameRecord> pGame,
                                const std::string& PasswordHash, const CString& SessionName, std::uint32_t nAddress,
                                std::uint16_t nPort, bool bNew );
    // Lists the game (the creator's only one) and answers its creator.
    static void PublishGame( CMetaserverApplication& App, CMetaserverUser& Creator,
                             std::unique_ptr<CHostedGameRecord> pGame, const CString& SessionName,
                             std::uint32_t nAddress, std::uint16_t nPort, bool bNew );

    std::unique_ptr<CHostedGameRecord> _pGame;
    bool _bNew;
};

class CAnnounceDone : public TLobbyCommand<CAnnounceDone, CMetaserverReply, KW_announcedone>
{
public:
    CAnnounceDone();
    CAnnounceDone( const CHostedGameRecord& Game, std::uint32_t nAddress, std::uint16_t nPort );
    CAnnounceDone( const CAnnounceDone& Other );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // The receiver takes the record over.
    void Execute() override;

    const CHostedGameRecord* GetGame() const { return _pGame.get(); }

private:
    std::unique_ptr<CHostedGameRecord> _pGame;
};

class CRemoveGame : public TLobbyCommand<CRemoveGame, CMetaserverCommand, KW_removegame>
{
public:
    CRemoveGame();
    // The game is named by its creator.
    CRemoveGame( const CString& Creator, const CString& UserName );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

private:
    CString _Game;
};

// Joining a game, or leaving it. The server checks the game's password
// (`password`; the creator needs none) and answers a join with a `joingame`
// of its own, addressed to the joiner: `game` the creator, `type` true when
// the joiner is now listed in the game, false when the password was wrong
// (or tried again too soon after a wrong one), no `verifieduser`, an empty
// `password`. On the client that answer calls the CJoinGameReceiver
// registered under METASERVER_SCREEN_ID. Leaving is not answered.
// The game's creator tells of a user it removed from the set-up by a leave
// that names that user (`name`); the server takes it from the creator of
// the game only, for a user listed in the game, and logs the kick.
class CJoinGame : public TLobbyCommand<CJoinGame, CMetaserverCommand, KW_joingame>
{
public:
    CJoinGame();
    // bJoin false: leave the game.
    CJoinGame( const CString& Creator, const CString& UserName, bool bJoin, const CString& GamePassword );
    // The creator's word (sent as UserName) that it removed Kicked from its
    // game's set-up.
    static CJoinGame* MakeKick( const CString& Creator, const CString& UserName, const CString& Kicked );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // On the server the request; on a client the server's answer.
    void Execute() override;

    const CString& GetGame() const { return _Game; }
    bool IsJoin() const { return _bJoin; }
    // The server's answer to a join of the creator's game; a good one
    // carries, under `password`, the joiner's seat key of the game.
    static CJoinGame* MakeAnswer( const CString& Creator, bool bJoined, const CString& SeatKey = CString() );

private:
    CString _Game;
    CString _GamePassword;
    CString _Kicked;
    bool _bJoin;
};

// What the host's game says of itself as it is sent: the turn it stands at
// (year x 10 + phase, as a result gives it), the centres that win (0:
// none), and each nation with its centres and the lobby account that plays
// it (empty: a computer, or nobody the host knows). The lobby counts a
// result only as far as this record of the game supports it.
struct CGameRecordSummary
{
    int nTurn = -1;
    int nGoal = 0;
    std::vector<CString> Nations;
    std::vector<int> Centres;
    std::vector<CString> Accounts;
};

// The command owns its game data.
// A request about one hosted game that carries the game's data: launching
// the game and storing an update read and write the same keys, the
// game's record among them (`turn`, `supply_centers_for_victory`,
// `nations`, `supply_centers`, `userslist`).
class CGameDataCommand : public CMetaserverCommand
{
public:
    // Takes the data over.
    CGameDataCommand( int nType, int nIdentity, CBlob* pData, const CString& UserName );
    CGameDataCommand( const CGameDataCommand& Other );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

    void SetRecord( const CGameRecordSummary& Record ) { _Record = Record; }
    const CGameRecordSummary& GetRecord() const { return _Record; }

protected:
    // Keeps the record the command carries for the game the sender hosts
    // (after its data was stored); a record that makes no sense, or whose
    // turn went back, is logged and not kept.
    void StoreRecord( CMetaserverApplication& App, const CMetaserverUser& User );

    int _nIdentity;
    std::unique_ptr<CBlob> _pData;
    CGameRecordSummary _Record;
};

class CLaunch : public TLobbyCommand<CLaunch, CGameDataCommand, KW_launch>
{
public:
    CLaunch();
    // Takes the data over.
    CLaunch( int nIdentity, CBlob* pData, const CString& UserName );

    void Execute() override;
};

class CGameLaunched : public TLobbyCommand<CGameLaunched, CMetaserverReply, KW_gamelaunched>
{
public:
    CGameLaunched();
    // Users: the lobby's own list of who joined the game (its creator
    // first), which the host maps its players' results onto; Keys (under
    // `password`): each one's seat key, with which the machine that plays
    // for the account proves it to the host.
    CGameLaunched( std::uint32_t nAddress, std::uint16_t nPort, const std::vector<CString>& Users = {},
                   const std::vector<CString>& Keys = {} );
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;

    const std::vector<CString>& GetUsers() const { return _Users; }

private:
    std::vector<CString> _Users;
    std::vector<CString> _Keys;
};

class CUpdateGame : public TLobbyCommand<CUpdateGame, CGameDataCommand, KW_updategame>
{
public:
    CUpdateGame();
    // Takes the data over.
    CUpdateGame( int nIdentity, CBlob* pData, const CString& UserName );

    void Execute() override;
};

class CUpdateGameStatus : public TLobbyCommand<CUpdateGameStatus, CMetaserverCommand, KW_updategamestatus>
{
public:
    CUpdateGameStatus();
    CUpdateGameStatus( int nIdentity, int nStatus, const CString& UserName,
                       const CString& Winner, const std::vector<CString>& Drawers );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // Sets the game's status; a finished game's result (status 2) is not
    // taken from it: each player's machine reports that (`gameresult`).
    // GAME_STATUS_ENDED: the host ended the game undecided.
    void Execute() override;

private:
    int _nIdentity;
    int _nStatus;
    CString _Winner;
    std::vector<CString> _Drawers;
};

#endif
