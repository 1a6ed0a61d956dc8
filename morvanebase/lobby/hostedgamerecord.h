#ifndef MORVANE_LOBBY_HOSTEDGAMERECORD_H
#define MORVANE_LOBBY_HOSTEDGAMERECORD_H

// The lobby's record of one game (announced, running or stored): where it is
// hosted, who made it and joined it, and for a stored game its saved data.
// A match that belongs to a lobby game keeps one in its saved form.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"

class CBlob;

// When a lobby game was created; no seconds.
struct CDateTime
{
    int nYear = 0;
    int nMonth = 0;
    int nDay = 0;
    int nHour = 0;
    int nMinute = 0;

    bool operator==( const CDateTime& ) const = default;
};

class CHostedGameRecord : public CPersistent
{
public:
    // No users, no game data, ladder set, everything else zero or empty.
    CHostedGameRecord();
    CHostedGameRecord( int nType, uint32_t nAddress, uint16_t nPort, const CString& Name, const CString& Creator,
                       bool bLadder, const CString& Password, const CDateTime& DateTime );
    // A deep copy: the game data is copied into a buffer of its own.
    CHostedGameRecord( const CHostedGameRecord& Other );
    CHostedGameRecord& operator=( const CHostedGameRecord& Other );
    ~CHostedGameRecord() override;

    // Appends a user's name to the players.
    void AddUser( const CString& UserName );
    // The players as the lobby lists them (a host learns them at the launch).
    void SetUsers( const std::vector<CString>& Users ) { _Users = Users; }
    // The creator leaving marks the game for removal; the first occurrence of
    // the name leaves the players.
    void RemoveUser( const CString& UserName );
    void MarkForRemoval() { _bMarkedForRemoval = true; }
    bool IsMarkedForRemoval() const { return _bMarkedForRemoval; }

    // Takes the buffer over.
    void SetGame( CBlob* pGame );
    CBlob* GetGame() const { return _pGame.get(); }

    void SetIdentity( int nIdentity ) { _nIdentity = nIdentity; }
    int GetIdentity() const { return _nIdentity; }
    void SetStatus( int nStatus ) { _nStatus = nStatus; }
    int GetStatus() const { return _nStatus; }
    void SetDateTime( const CDateTime& DateTime ) { _DateTime = DateTime; }
    const CDateTime& GetDateTime() const { return _DateTime; }
    void GetDateTimeText( CString& Text ) const { Text = FormatDateTime( _DateTime ); }

    const std::vector<CString>& GetUsers() const { return _Users; }
    int GetType() const { return _nType; }
    uint32_t GetAddress() const { return _nAddress; }
    uint16_t GetPort() const { return _nPort; }
    const CString& GetName() const { return _Name; }
    const CString& GetCreator() const { return _Creator; }
    bool IsLadder() const { return _bLadder; }
    const CString& GetPassword() const { return _Password; }
    // On the lobby server: the hash of the password.
    void SetPassword( const CString& Password ) { _Password = Password; }
    // Whether joining needs a password: set when the record has one, or
    // when it is a public copy of a record that had one.
    bool HasPassword() const { return _bLocked || !_Password.IsEmpty(); }
    // On the lobby server: the key with which a player's machine proves to
    // the game's host that it plays for that account (made on first ask,
    // never written); empty for one who did not join.
    CString GetSeatKey( const CString& UserName );
    // The record as other players see it: the password left out, the flag
    // that there is one kept.
    std::unique_ptr<CHostedGameRecord> GetPublicCopy() const;

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

    // "2004-05-07 09:03".
    static CString FormatDateTime( const CDateTime& DateTime );
    // Reads "year-month-day hour:minute" and an optional ":second" (dropped);
    // a missing piece reads as 0.
    static CDateTime ParseDateTime( const CString& Text );

private:
    std::vector<CString> _Users;
    std::unique_ptr<CBlob> _pGame;
    int _nType;
    int _nStatus;
    uint32_t _nAddress;
    uint16_t _nPort;
    CString _Name;
    CString _Creator;
    bool _bMarkedForRemoval;   // never written
    int _nIdentity;
    bool _bLadder;
    CString _Password;
    CDateTime _DateTime;
    bool _bLocked;             // written as `locked` only when set
    std::map<CString, CString> _SeatKeys;   // never written
};

// Makes a default record for any element key of a list of games.
class CHostedGameCreator : public CCreator
{
public:
    CPersistent* Create( CParser& Parser, int nKey ) override;
};

// A list of games under one key: `game` = { record } per element; nothing
// when the list is empty.
void WriteHostedGameList( CWriter& Writer, int nKey, const std::vector<CHostedGameRecord*>& Games );
// Appends a new record (owned by the caller) per element, whatever its key.
void ReadHostedGameList( CParser& Parser, std::vector<CHostedGameRecord*>& Games );

#endif
