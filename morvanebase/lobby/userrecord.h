#ifndef MORVANE_LOBBY_USERRECORD_H
#define MORVANE_LOBBY_USERRECORD_H

// One lobby user as the list screens show it: name, rights, presence, ban
// state and ladder statistics. A statistic of -1 means "no ladder games".

#include <cstdint>
#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"

// What a record's type and status carry.
enum EUserRecordType
{
    USER_RECORD_NORMAL = 0,
    USER_RECORD_STAFF = 1,
    USER_RECORD_ADMINISTRATOR = 2
};
enum EUserRecordStatus
{
    USER_RECORD_ACTIVE = 0,
    USER_RECORD_BANNED = 1
};

class CUserRecord : public CPersistent
{
public:
    // Empty name, a normal user, not logged in, active, no statistics.
    CUserRecord();
    // Built by the server from a row of the users table.
    CUserRecord( int nId, const CString& Name, int nType, bool bLoggedIn, int nStatus );
    ~CUserRecord() override;

    void SetStatistics( int nStarted, int nFinished, int nLost, int nWon, int nDrawn, int nScore, int nRank );

    const CString& GetName() const { return _Name; }
    int GetType() const { return _nType; }
    bool IsLoggedIn() const { return _bLoggedIn; }
    int GetStatus() const { return _nStatus; }
    bool IsBanned() const { return _nStatus == USER_RECORD_BANNED; }
    int GetId() const { return _nId; }
    int GetStarted() const { return _nStarted; }
    int GetFinished() const { return _nFinished; }
    int GetWin() const { return _nWon; }
    int GetLoss() const { return _nLost; }
    int GetDraw() const { return _nDrawn; }
    int GetScore() const { return _nScore; }
    int GetRank() const { return _nRank; }

    // name, type, loggedin, status; the statistics only when there is a score.
    void Write( CWriter& Writer ) const override;
    // Unknown keys are ignored without an error.
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    CString _Name;
    uint8_t _nType;
    bool _bLoggedIn;
    uint8_t _nStatus;
    int _nId;          // server side only, never written
    int _nStarted;
    int _nFinished;
    int _nLost;
    int _nWon;
    int _nDrawn;
    int _nScore;
    int _nRank;
};

// A list of user records under one key: `user` = { record } per element.
// Empty lists are not written.
void WriteUserRecordList( CWriter& Writer, int nKey, const std::vector<CUserRecord>& Users );
// Reads the elements of the list block (any element key) into default
// records appended to the list.
void ReadUserRecordList( CParser& Parser, std::vector<CUserRecord>& Users );

#endif
