#ifndef PALANDRY_GAMECOMMANDS_MULTIPLAYERCONFIGURATION_H
#define PALANDRY_GAMECOMMANDS_MULTIPLAYERCONFIGURATION_H

// The multiplayer configuration: the replicated session object of the host
// game screen that carries what the host chooses for everybody: the match
// to be played, the computer players' difficulty and the moment the game
// starts. Its commands (`selectmatchcommand`, `aidifficulty`,
// `startgamecommand`) are the host's alone.
//
// Ownership of the match: the configuration owns the match it holds and
// frees it when a new one is selected or when it is destroyed. At game
// start whoever starts the game takes the match out (TakeMatch) and hands
// it to the game world, which owns it from then on.
//
// The in-game multiplayer list is the game screen's session object that
// `playerarrived` addresses: each machine announces with it that its game
// screen is running.

#include <cstdint>
#include <memory>

#include "foundation/listenerlist.h"
#include "foundation/refobject.h"
#include "foundation/string.h"
#include "gamecommands/sessionobjectref.h"
#include "network/order.h"

class Match;

// The file a network game is saved to when the host ends it.
inline constexpr const char* MULTIPLAYER_SAVE_FILE = "multiplayersave.txt";

// Writes the match as a document to a file next to the named one and
// renames it over the named file, so the file is either the old one or
// the whole new one. False (and the reason logged) when it failed; the
// old file is then untouched.
bool SaveMatchFile( const Match& Game, const CString& FileName );

class CMultiplayerConfigurationListener
{
public:
    virtual ~CMultiplayerConfigurationListener() {}
    virtual void OnMatchChanged() = 0;
    virtual void OnStartGame() = 0;
    virtual void OnAIDifficultyChanged() {}
};

class CMultiplayerConfiguration : public CRefObject
{
public:
    // Registers the configuration in the named session under the session's
    // next object number; no match, difficulty 0.
    explicit CMultiplayerConfiguration( const CString& SessionName );
    ~CMultiplayerConfiguration() override;
    CMultiplayerConfiguration( const CMultiplayerConfiguration& ) = delete;
    CMultiplayerConfiguration& operator=( const CMultiplayerConfiguration& ) = delete;

    CListenerList<CMultiplayerConfigurationListener>& GetListeners() { return _Listeners; }

    // Called by the commands' Execute only. SetMatch takes the match and
    // frees the one it replaces.
    void SetMatch( Match* pMatch );
    void StartGame();
    void SetAIDifficulty( int nDifficulty );

    // The selected match (still owned by the configuration); none before the
    // first selection or after TakeMatch.
    Match* GetMatch() const { return _pMatch.get(); }
    // Hands the selected match over to the caller (at game start, to the
    // game world).
    Match* TakeMatch() { return _pMatch.release(); }
    int GetAIDifficulty() const { return _nAIDifficulty; }

private:
    CListenerList<CMultiplayerConfigurationListener> _Listeners;
    std::unique_ptr<Match> _pMatch;
    int _nAIDifficulty;
};

class CIngameMultiplayerListListener
{
public:
    virtual ~CIngameMultiplayerListListener() {}
    virtual void OnPlayerArrived( int nParticipant, std::uint32_t nClientId ) = 0;
};

class CIngameMultiplayerList : public CRefObject
{
public:
    explicit CIngameMultiplayerList( const CString& SessionName );
    CIngameMultiplayerList( const CIngameMultiplayerList& ) = delete;
    CIngameMultiplayerList& operator=( const CIngameMultiplayerList& ) = delete;

    CListenerList<CIngameMultiplayerListListener>& GetListeners() { return _Listeners; }
    void NotifyPlayerArrived( int nParticipant, std::uint32_t nClientId );

private:
    CListenerList<CIngameMultiplayerListListener> _Listeners;
};

// The common part of the configuration's commands: the reference.
class CConfigurationCommand : public COrder
{
public:
    int GetType() const override { return _nType; }
    void ReadToken( CParser& Parser, int nKey ) override;
    bool IsHostOnly() const override { return true; }

protected:
    CConfigurationCommand( int nType, CMultiplayerConfiguration* pTarget, const CString& SessionName );
    CConfigurationCommand( const CConfigurationCommand& Other ) = default;

    CMultiplayerConfiguration* Target() const { return _Target.Get<CMultiplayerConfiguration>(); }
    CMultiplayerConfiguration* TargetForExecute() const;

    int _nType;
    CSessionObjectRef _Target;
};

// `startgamecommand`: the game starts on every machine.
class CStartGameCommand : public CConfigurationCommand
{
public:
    CStartGameCommand( CMultiplayerConfiguration* pTarget = nullptr, const CString& SessionName = CString() );
    void Write( CWriter& Writer ) const override;
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
};

// `selectmatchcommand`: the host chooses the match.
class CSelectMatchCommand : public CConfigurationCommand
{
public:
    CSelectMatchCommand();
    // Stores a copy of the match.
    CSelectMatchCommand( CMultiplayerConfiguration* pTarget, const Match* pMatch, const CString& SessionName );
    CSelectMatchCommand( const CSelectMatchCommand& Other );
    ~CSelectMatchCommand() override;

    void Write( CWriter& Writer ) const override;
    // `scenario` is read into a new match over the map and player
    // repositories the reading session names "MapRepository" and
    // "PlayerRepository".
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;

    const Match* GetMatch() const { return _pMatch.get(); }

private:
    std::unique_ptr<Match> _pMatch;
};

// `aidifficulty`: the computer players' difficulty, 0 easy to 2 hard.
class CAIDifficulty : public CConfigurationCommand
{
public:
    CAIDifficulty( CMultiplayerConfiguration* pTarget = nullptr, int nDifficulty = 0,
                   const CString& SessionName = CString() );
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;

    int GetDifficulty() const { return _nDifficulty; }

private:
    std::uint8_t _nDifficulty;
};

// `playerarrived`: a machine's game screen is running. A client announces
// only its own arrival.
class CPlayerArrived : public COrder
{
public:
    CPlayerArrived( CIngameMultiplayerList* pTarget = nullptr, int nParticipant = 0, std::uint32_t nClientId = 0,
                    const CString& SessionName = CString() );
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;
    // From a client: its own arrival, at a row of the waiting list (the
    // participants not played by the computer) that no other client holds.
    bool IsValid() const override;
    // In a game its set-up's clients arrive in by their secrets: only as a
    // player the client's secret names.
    bool IsAllowedBy( const CSession& Session ) const override;
    // The host binds the row's player to the arriving client.
    void OnAcceptedByHost( CSession& Session ) override;

    int GetParticipant() const { return _nParticipant; }
    std::uint32_t GetClientId() const { return _nClientId; }

private:
    CSessionObjectRef _Target;
    int _nParticipant;
    std::uint32_t _nClientId;
};

// The participant of a row of the waiting list: the participants whose
// player is not a computer player, in the match's order; null for a row
// outside the list.
class CGameWorld;
class TParticipant;
TParticipant* WaitingParticipant( CGameWorld& World, int nRow );

#endif
