/*
 * Carries out what a logged-in user does in the lobby: chatting, changing channels, and entering
 * and leaving games. HandleChatInput takes a typed line and either passes it to the current
 * channel or turns it into a call of JoinChannel. _pChannel and the member list of that channel
 * describe the same fact, so JoinChannel and LeaveChannel change both. Notices to the user and to
 * channel members go out through the application's outbox.
 */
#include "lobby/metaserveruser.h"

#include <sodium.h>

#include <algorithm>

#include "foundation/log.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/lobbylimits.h"
#include "lobby/lobbyoutbox.h"
#include "lobby/metaserverapplication.h"
#include "lobby/metaserverchannel.h"
#include "foundation/utf8.h"

namespace
{
// A key of this process only: the digests mean nothing outside it.
const unsigned char* DigestKey()
{
    // Made on the first call and then kept, so digests taken at different times can be compared.
    // When the constructor throws, the object does not count as made and the next call tries
    // again.
    static const struct CKey
    {
        unsigned char Bytes[ crypto_generichash_KEYBYTES ];
        CKey()
        {
            if ( sodium_init() < 0 )
                throw std::runtime_error( "libsodium cannot start" );
            randombytes_buf( Bytes, sizeof( Bytes ) );
        }
    } Key;
    return Key.Bytes;
}
}

CMetaserverUser::CMetaserverUser( const CString& Name, int nId, uint32_t nAddress, uint16_t nPort )
    : _Name( Name ),
      _nId( nId ),
      _nAddress( nAddress ),
      _nPort( nPort ),
      _nIdleTime( 0 ),
      _pChannel( nullptr ),
      _bAdministrator( false ),
      _nClientId( 0 )
{
}

// Does not leave the channel, whose member list holds a plain pointer to this object: LeaveChannel
// has to be called before the user is destroyed.
CMetaserverUser::~CMetaserverUser() {}

std::string CMetaserverUser::Digest( const CString& Password )
{
    const std::string Text = ToUtf8( Password );
    // The digest is raw bytes and may contain zeros, so it has to be handled by its size and not
    // as C text.
    std::string Result( crypto_generichash_BYTES, '\0' );
    crypto_generichash( reinterpret_cast<unsigned char*>( Result.data() ), Result.size(),
                        reinterpret_cast<const unsigned char*>( Text.data() ), Text.size(), DigestKey(),
                        crypto_generichash_KEYBYTES );
    return Result;
}

// Name, id and channel stay as they are. Because this object lives on, the pointer in the
// channel's member list stays valid and the user needn't join again.
void CMetaserverUser::TakeOver( const CMetaserverUser& Newer )
{
    _nAddress = Newer._nAddress;
    _nPort = Newer._nPort;
    _nClientId = Newer._nClientId;
    _nIdleTime = 0;
}

bool CMetaserverUser::JoinChannel( CMetaserverChannel& Channel, const CString& Password, CLobbyOutbox& Outbox,
                                   CMetaserverApplication* pApplication )
{
    if ( Channel.HasPassword() && pApplication )
    {
        // Asked before the password is compared, so that during a pause even the right one is
        // refused and the answer tells nothing about it.
        if ( !pApplication->MayTryPassword( *this ) )
        {
            Outbox.SendChat( *this, CString( "Too many wrong passwords; try again in a moment." ), true );
            return false;
        }
        // Right tries are reported as well as wrong ones, with the outcome as the second argument.
        pApplication->CountPasswordTry( *this, Channel.CheckPassword( Password ) );
    }
    if ( &Channel == _pChannel )
    {
        // Already there: the password still has to be right, and the user
        // stays a member once.
        if ( !Channel.CheckPassword( Password ) )
        {
            Outbox.SendChat( *this, CString( "Bad password, very bad." ), true );
            return false;
        }
        return true;
    }
    // The new channel is joined before the old one is left, so a user with a wrong password stays
    // where he was.
    if ( !Channel.Join( *this, Password, Outbox ) )
    {
        Outbox.SendChat( *this, CString( "Bad password, very bad." ), true );
        return false;
    }
    if ( _pChannel )
        _pChannel->Leave( *this, Outbox );
    _pChannel = &Channel;
    return true;
}

void CMetaserverUser::LeaveChannel( CLobbyOutbox& Outbox )
{
    if ( !_pChannel )
        return;
    _pChannel->Leave( *this, Outbox );
    _pChannel = nullptr;
}

void CMetaserverUser::HandleChatInput( const CString& Input, CMetaserverApplication& Application )
{
    CLobbyOutbox& Outbox = Application.GetOutbox();
    CString Text = Input.Trim();
    // A text of blanks only comes back from Trim unchanged.
    if ( !Text.IsEmpty() && ( Text[ 0 ] == u' ' || Text[ 0 ] == u'\t' || Text[ 0 ] == u'\n' || Text[ 0 ] == u'\r' ) )
        Text = CString();
    // Cut before the line is split, so the limit holds for commands as well as for chat.
    if ( Text.GetLength() > LOBBY_MAX_CHAT_LENGTH )
        Text = Text.SubString( 0, LOBBY_MAX_CHAT_LENGTH );
    if ( Text.IsEmpty() || Text[ 0 ] != u'/' )
    {
        if ( _pChannel )
            _pChannel->HandleText( Text, *this, Outbox );
        return;
    }

    // "/word first second": the word up to the first blank, then the rest
    // split at its first blank.
    const int nWordEnd = Text.Find( u' ' );
    // For "/join Main pw" nWordEnd is 5, which makes the word "join" and the rest "Main pw"; there
    // the blank is at 4, giving "Main" and "pw". Without a second blank the whole rest is the name
    // and the password is empty.
    const CString Word = Text.SubString( 1, nWordEnd < 0 ? Text.GetLength() : nWordEnd );
    const CString Rest = nWordEnd < 0 ? CString() : Text.SubString( nWordEnd + 1, Text.GetLength() );
    const int nFirstEnd = Rest.Find( u' ' );
    const CString First = nFirstEnd < 0 ? Rest : Rest.SubString( 0, nFirstEnd );
    const CString Second = nFirstEnd < 0 ? CString() : Rest.SubString( nFirstEnd + 1, Rest.GetLength() );
    MORVANE_LOG( LOG_METASERVER ) << "Command: " << Word << " " << First << std::endl;

    // Only these two spellings count. Any other command goes to the channel, which answers it as
    // illegal; a user without a channel gets no answer.
    if ( Word != CString( "join" ) && Word != CString( "Join" ) )
    {
        if ( _pChannel )
            _pChannel->HandleText( Text, *this, Outbox );
        return;
    }
    if ( CMetaserverChannel* pChannel = Application.FindChannel( First ) )
    {
        JoinChannel( *pChannel, Second, Outbox, &Application );
        return;
    }
    CMetaserverChannel* pChannel = Application.MakeUserChannel( First );
    if ( !pChannel )
    {
        Outbox.SendChat( *this, CString( "No such channel can be made." ), true );
        return;
    }
    // The channel has just been made, so a second word in the line is not used and no password try
    // is counted.
    JoinChannel( *pChannel, CString(), Outbox );
}

void CMetaserverUser::JoinGame( CHostedGameRecord& Game, CLobbyOutbox& Outbox )
{
    // Does nothing for a user without a channel, so a game can be joined from anywhere.
    LeaveChannel( Outbox );
    Game.AddUser( _Name );
}

void CMetaserverUser::LeaveGame( CHostedGameRecord& Game )
{
    Game.RemoveUser( _Name );
}
