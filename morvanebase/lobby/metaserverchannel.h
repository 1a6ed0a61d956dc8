#ifndef MORVANE_LOBBY_METASERVERCHANNEL_H
#define MORVANE_LOBBY_METASERVERCHANNEL_H

// A chat room of the lobby server: its members in order of joining, a name,
// a type and an optional password. Channels come from the channel file or
// are made by users ("/join NAME").

#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"

class CLobbyOutbox;
class CMetaserverUser;

class CMetaserverChannel : public CPersistent
{
public:
    // Empty name and password, type 1, not made by a user.
    CMetaserverChannel();
    // No password.
    CMetaserverChannel( const CString& Name, int nType, bool bUserCreated );
    ~CMetaserverChannel() override;

    const CString& GetName() const { return _Name; }
    int GetType() const { return _nType; }
    bool HasPassword() const { return !_Password.IsEmpty(); }
    bool CheckPassword( const CString& Password ) const { return Password == _Password; }
    const std::vector<CMetaserverUser*>& GetMembers() const { return _Members; }
    bool IsUserCreated() const { return _bUserCreated; }

    // With the right password (empty for an open channel) the user becomes
    // the last member and every member, the new one included, is told.
    bool Join( CMetaserverUser& User, const CString& Password, CLobbyOutbox& Outbox );
    // Every member, the leaving one included, is told; false when the user
    // was no member.
    bool Leave( CMetaserverUser& User, CLobbyOutbox& Outbox );
    // A line of chat: "NAME> text" to every member; a line that starts with
    // "/" is an unknown command and brings its sender "Illegal Command!".
    void HandleText( const CString& Text, CMetaserverUser& Sender, CLobbyOutbox& Outbox );

    // name, type, password: the form of the channel file.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // The channel as clients see it: its password left out.
    CMetaserverChannel GetPublicCopy() const;

private:
    std::vector<CMetaserverUser*> _Members;   // not owned
    CString _Name;
    int _nType;
    CString _Password;
    bool _bUserCreated;
};

// Makes a default channel for any element key of a list of channels.
class CChannelCreator : public CCreator
{
public:
    CPersistent* Create( CParser& Parser, int nKey ) override;
};

// The channels of the channel file:
//     channellist = { channel = { name = "Main" type = 1 password = "" } ... }
// The list does not own its channels: whoever takes them does.
class CChannelList : public CPersistent
{
public:
    CChannelList();
    ~CChannelList() override;

    // Reads the file (8-bit text); reading errors are collected by the
    // parser and do not stop it. A file that cannot be opened raises
    // CFileException. Gives the number of reading errors.
    int ReadFile( const CString& FileName );
    void ReadToken( CParser& Parser, int nKey ) override;
    // `channellist`, left out when there are no channels.
    void Write( CWriter& Writer ) const override;

    const std::vector<CMetaserverChannel*>& GetChannels() const { return _Channels; }
    void AddChannel( CMetaserverChannel* pChannel ) { _Channels.push_back( pChannel ); }

private:
    std::vector<CMetaserverChannel*> _Channels;
};

#endif
