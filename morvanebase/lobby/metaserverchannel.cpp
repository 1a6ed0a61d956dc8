/*
 * Keeps the lobby's chat rooms, and reads and writes the list of them. A channel holds plain
 * pointers to its members, and Join, Leave and HandleText send their notices through the outbox
 * they are given, so the order of a change and its notice decides who hears of it. CMetaserverUser
 * keeps the matching pointer back to its channel, and both sides have to change together.
 * CChannelList builds its channels one by one while the channel file is parsed.
 */
#include "lobby/metaserverchannel.h"

#include <algorithm>

#include "foundation/file.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "lobby/lists.h"
#include "lobby/lobbyoutbox.h"
#include "lobby/metaserveruser.h"

CMetaserverChannel::CMetaserverChannel() : _nType( 1 ), _bUserCreated( false ) {}

CMetaserverChannel::CMetaserverChannel( const CString& Name, int nType, bool bUserCreated )
    : _Name( Name ), _nType( nType ), _bUserCreated( bUserCreated )
{
}

CMetaserverChannel::~CMetaserverChannel() {}

// A wrong password returns before anything has changed. An existing entry is not looked for here:
// CMetaserverUser::JoinChannel keeps a user from being added twice.
bool CMetaserverChannel::Join( CMetaserverUser& User, const CString& Password, CLobbyOutbox& Outbox )
{
    if ( !CheckPassword( Password ) )
        return false;
    _Members.push_back( &User );
    Outbox.SendUsersChangeToAll( _Members, User.GetName(), _Name, true );
    MORVANE_LOG( LOG_METASERVER ) << "User " << User.GetName() << " joined channel " << _Name << std::endl;
    return true;
}

bool CMetaserverChannel::Leave( CMetaserverUser& User, CLobbyOutbox& Outbox )
{
    MORVANE_LOG( LOG_METASERVER ) << "User " << User.GetName() << " left channel " << _Name << std::endl;
    // Has to come before the erase, or the leaving user would no longer be among the receivers.
    Outbox.SendUsersChangeToAll( _Members, User.GetName(), _Name, false );
    // Members are matched by the address of the user object, not by name.
    auto Found = std::find( _Members.begin(), _Members.end(), &User );
    if ( Found == _Members.end() )
        return false;
    _Members.erase( Found );
    return true;
}

void CMetaserverChannel::HandleText( const CString& Text, CMetaserverUser& Sender, CLobbyOutbox& Outbox )
{
    // The test for an empty text comes first, so that unit 0 is read only when there is one.
    if ( !Text.IsEmpty() && Text[ 0 ] == u'/' )
    {
        Outbox.SendChat( Sender, CString( "Illegal Command!" ), true );
        return;
    }
    const CString Line = Sender.GetName() + CString( "> " ) + Text;
    Outbox.SendChatToAll( _Members, Line, false );
}

// Members and the user-created flag are not written, so a channel read back has no members and
// counts as not user-created.
void CMetaserverChannel::Write( CWriter& Writer ) const
{
    Writer.WriteString( KW_name, _Name );
    Writer.WriteInt( KW_type, _nType );
    Writer.WriteString( KW_password, _Password );
}

void CMetaserverChannel::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_name:
        Parser.ReadString( _Name );
        break;
    case KW_type:
        Parser.ReadInt( _nType );
        break;
    case KW_password:
        Parser.ReadString( _Password );
        break;
    default:
        // Other keys of a channel file are ignored.
        Parser.SkipValue();
        break;
    }
}

CMetaserverChannel CMetaserverChannel::GetPublicCopy() const
{
    // This constructor takes no password, so HasPassword is false for the copy even when the
    // channel has one. The members are not copied either.
    CMetaserverChannel Copy( _Name, _nType, _bUserCreated );
    return Copy;
}

CPersistent* CChannelCreator::Create( CParser&, int )
{
    return new CMetaserverChannel();
}

CChannelList::CChannelList() {}

CChannelList::~CChannelList() {}

// Channels are appended to those already in the list; nothing is cleared first.
int CChannelList::ReadFile( const CString& FileName )
{
    CParser Parser( new CTextLexer( new CDiscFile( FileName, FILE_MODE_TEXT, false ) ), CString( "UNNAMED_SESSION" ) );
    Read( Parser );
    return Parser.GetNoOfErrors();
}

void CChannelList::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_channellist )
    {
        Parser.SkipValue();
        return;
    }
    ReadElementList( Parser, [ this ]( CParser& ElementParser ) {
        // Starts from the defaults, so an element without a type keeps type 1 and one without a
        // password is open.
        auto* pChannel = new CMetaserverChannel();
        ElementParser.ReadObject( *pChannel );
        _Channels.push_back( pChannel );
    } );
}

void CChannelList::Write( CWriter& Writer ) const
{
    WriteElementList( Writer, KW_channellist, KW_channel, _Channels.size(),
                      [ this ]( size_t nIndex ) -> const CPersistent& { return *_Channels[ nIndex ]; } );
}
