#ifndef MORVANE_LOBBY_METASERVERUSER_H
#define MORVANE_LOBBY_METASERVERUSER_H

// A logged-in lobby user on the server: who it is, the connection it logged
// in on, how long it has been idle and the channel it is in.

#include <cstdint>
#include <string>

#include "foundation/string.h"

class CHostedGameRecord;
class CLobbyOutbox;
class CMetaserverApplication;
class CMetaserverChannel;

class CMetaserverUser
{
public:
    // The server keeps nothing of the user's password: the login checked it
    // against the account's hash, and later requests are the connection's.
    CMetaserverUser( const CString& Name, int nId, uint32_t nAddress, uint16_t nPort );
    ~CMetaserverUser();
    CMetaserverUser( const CMetaserverUser& ) = delete;
    CMetaserverUser& operator=( const CMetaserverUser& ) = delete;

    const CString& GetName() const { return _Name; }
    int GetId() const { return _nId; }
    uint32_t GetAddress() const { return _nAddress; }
    uint16_t GetPort() const { return _nPort; }
    int GetIdleTime() const { return _nIdleTime; }
    void SetIdleTime( int nIdleTime ) { _nIdleTime = nIdleTime; }
    CMetaserverChannel* GetChannel() const { return _pChannel; }
    // Administrators may list, look up and ban users.
    bool IsAdministrator() const { return _bAdministrator; }
    void SetAdministrator( bool bAdministrator ) { _bAdministrator = bAdministrator; }
    // The session's id of the user's connection (0 when unknown).
    int GetClientId() const { return _nClientId; }
    void SetClientId( int nClientId ) { _nClientId = nClientId; }

    // A newer login under this name takes over: its connection becomes this
    // user's.
    void TakeOver( const CMetaserverUser& Newer );
    // Whether a command came from this user's connection.
    bool IsConnection( uint32_t nAddress, uint16_t nPort ) const { return nAddress == _nAddress && nPort == _nPort; }

    // A keyed digest of a secret, meaningful in this process only.
    static std::string Digest( const CString& Password );

    // Joins the channel; on success the previous channel is left. A refused
    // password brings the user the notice "Bad password, very bad.".
    // A channel with a password takes tries at a slowing pace, which the
    // application (when given) keeps by account and address across logins.
    bool JoinChannel( CMetaserverChannel& Channel, const CString& Password, CLobbyOutbox& Outbox,
                      CMetaserverApplication* pApplication = nullptr );
    // Leaves the current channel, if any.
    void LeaveChannel( CLobbyOutbox& Outbox );
    // One line typed in chat: "/join NAME [PASSWORD]" (or "/Join") joins or
    // makes a channel; anything else goes to the current channel.
    void HandleChatInput( const CString& Text, CMetaserverApplication& Application );
    // Joining a game leaves the channel; the game lists the user.
    void JoinGame( CHostedGameRecord& Game, CLobbyOutbox& Outbox );
    void LeaveGame( CHostedGameRecord& Game );

private:
    CString _Name;
    int _nId;
    uint32_t _nAddress;
    uint16_t _nPort;
    int _nIdleTime;
    CMetaserverChannel* _pChannel;
    bool _bAdministrator;
    int _nClientId;
};

#endif
