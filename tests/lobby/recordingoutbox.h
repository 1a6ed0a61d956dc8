#pragma once

// An outbox that keeps what the server sends, one line per command:
//     "TO change USER CHANNEL joined|left"
//     "TO chat TEXT" or "TO notice TEXT"

#include <string>
#include <vector>

#include "lobby/lobbyoutbox.h"
#include "lobby/metaserveruser.h"

class CRecordingOutbox : public CLobbyOutbox
{
public:
    void SendUsersChange( const CMetaserverUser& To, const CString& UserName, const CString& Channel,
                          bool bJoined ) override
    {
        Sent.push_back( std::string( To.GetName().GetCharPtr() ) + " change " + UserName.GetCharPtr() + " " +
                        Channel.GetCharPtr() + ( bJoined ? " joined" : " left" ) );
    }
    void SendChat( const CMetaserverUser& To, const CString& Text, bool bNotice ) override
    {
        Sent.push_back( std::string( To.GetName().GetCharPtr() ) + ( bNotice ? " notice " : " chat " ) +
                        Text.GetCharPtr() );
    }
    // Everything sent since the last call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> Taken;
        Taken.swap( Sent );
        return Taken;
    }

    std::vector<std::string> Sent;
};
