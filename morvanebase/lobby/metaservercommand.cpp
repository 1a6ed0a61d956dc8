/*
 * Holds what the lobby's commands share: sending a request in a user's name, finding the user
 * behind it on the server, and posting the reply. A request is tied to its user by the address and
 * port it came from, and the name it carries can only confirm that user. Replies go through
 * PostLobbyReply, which looks up the session by name and addresses the order to one connection. At
 * the end stands a compile-time table of the command classes, from which both the prototypes and
 * the test for requests are made.
 */
#include "lobby/metaservercommand.h"

#include <type_traits>

#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/ref.h"
#include "foundation/token.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "lobby/chatcommands.h"
#include "lobby/gamecommands.h"
#include "lobby/gameresults.h"
#include "lobby/lobbyids.h"
#include "lobby/listcommands.h"
#include "lobby/logincommands.h"
#include "lobby/metaserverapplication.h"
#include "lobby/usercommands.h"
#include "network/session.h"

namespace
{
char16_t FoldCase( char16_t cUnit )
{
    // In both ranges the small letter lies 32 above the capital: 'A' is 65 and 'a' 97, 0xC0
    // becomes 0xE0. 0xD7 is the multiplication sign inside the second range and has no small form.
    // Letters beyond 0xDE are compared as they are.
    if ( ( cUnit >= u'A' && cUnit <= u'Z' ) || ( cUnit >= 0xC0 && cUnit <= 0xDE && cUnit != 0xD7 ) )
        return char16_t( cUnit + 32 );
    return cUnit;
}
}

bool SameUserName( const CString& First, const CString& Second )
{
    // Folding maps one unit to one unit, so names of different length can't match; the loop may
    // then index both names with one counter.
    if ( First.GetLength() != Second.GetLength() )
        return false;
    for ( int n = 0; n < First.GetLength(); ++n )
        if ( FoldCase( First[ n ] ) != FoldCase( Second[ n ] ) )
            return false;
    return true;
}

CMetaserverCommand::CMetaserverCommand( int nType, const CString& UserName )
    : COrder( nType, true, MORVANE_HOST, 0 ), _UserName( UserName )
{
}

void CMetaserverCommand::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    Writer.WriteString( KW_verifieduser, _UserName );
}

void CMetaserverCommand::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_verifieduser:
        Parser.ReadString( _UserName );
        break;
    case KW_verifiedpass:
    {
        // Sent by old clients; the connection is what counts.
        CString Ignored;
        // The value has to be taken from the parser even though it is not used, so that reading
        // goes on at the next key.
        Parser.ReadString( Ignored );
        break;
    }
    default:
        COrder::ReadToken( Parser, nKey );
        break;
    }
}

CMetaserverApplication* CMetaserverCommand::FindApplication() const
{
    // The cast gives null both when nothing is registered under the identifier and when the object
    // is of another class.
    return dynamic_cast<CMetaserverApplication*>( FindObjectByID( METASERVER_APPLICATION_ID, _SessionName ) );
}

CSession* CMetaserverCommand::FindSession() const
{
    return dynamic_cast<CSession*>( GetSession( _SessionName ) );
}

// The user is looked up by connection alone. On a connection logged in as "Anna", a request naming
// "ANNA" or no one passes, while one naming "Bob" gives null and is only logged. A caller has to
// stop on null; any answer that is due has been sent by then.
CMetaserverUser* CMetaserverCommand::Authenticate( CMetaserverApplication& Application )
{
    CMetaserverUser* pUser = Application.FindUserByConnection( GetRecipientAdress(), GetRecipientPort() );
    if ( !pUser )
    {
        // The zeros are placeholders: Reply puts in the sender's address and port.
        Reply( new CNotConnected( 0, 0 ) );
        return nullptr;
    }
    if ( !_UserName.IsEmpty() && !SameUserName( _UserName, pUser->GetName() ) )
    {
        MORVANE_LOG( LOG_METASERVER ) << "Dropped a request of " << pUser->GetName() << " in the name of "
                                      << _UserName << std::endl;
        return nullptr;
    }
    // Reached only after both checks, so a refused request does not keep the user from counting as
    // idle.
    Application.ResetIdle( *pUser );
    return pUser;
}

void CMetaserverCommand::Reply( COrder* pReply ) const
{
    PostLobbyReply( _SessionName, pReply, GetRecipientAdress(), GetRecipientPort() );
}

void PostLobbyReply( const CString& SessionName, COrder* pReply, std::uint32_t nAddress, std::uint16_t nPort )
{
    // Takes ownership at once, so the reply is deleted when the session is not found. The release
    // below hands it to the session, and callers must not touch the reply after this call.
    std::unique_ptr<COrder> pOwned( pReply );
    CSession* pSession = dynamic_cast<CSession*>( GetSession( SessionName ) );
    if ( !pSession )
        return;
    pOwned->SetRecipientAdress( nAddress );
    pOwned->SetRecipientPort( nPort );
    pSession->PostOrder( pOwned.release() );
}

CMetaserverReply::CMetaserverReply( int nType, std::uint32_t nAddress, std::uint16_t nPort )
    : COrder( nType, true, nAddress, nPort )
{
}

void WriteLobbyReference( CWriter& Writer, int nKey, const CRef& Reference, bool bResolve )
{
    // Tested before the first write, so that an unresolved reference leaves no half-written key
    // behind.
    if ( bResolve && !FindObjectByID( Reference.GetID(), Reference.GetSessionName() ) )
    {
        OnAssertionFailed( "false", __FILE__, __LINE__ );
        return;
    }
    Writer.WriteKey( nKey );
    Writer.BeginBlock();
    Writer.WriteIDFields( Reference.GetID() );
    Writer.EndBlock();
    Writer.WriteKind( TOKEN_NEWLINE );
}

namespace
{
// Every command of the lobby, once. What a client sends the server derives
// from CMetaserverCommand and what the server sends back from
// CMetaserverReply; the compiler checks that each is one of the two and
// that no keyword is used twice.
template <class... TCommands>
struct TLobbyCommandTable
{
    // The two tests must differ, so a class derived from both bases fails to compile just like one
    // derived from neither.
    static_assert( ( ( std::is_base_of_v<CMetaserverCommand, TCommands> != std::is_base_of_v<CMetaserverReply, TCommands> ) &&
                     ... ),
                   "a lobby command is either a request or a reply" );

    static constexpr bool HasDistinctKeywords()
    {
        constexpr int KEYWORDS[] = { TCommands::COMMAND_KEYWORD... };
        // The inner loop starts behind i, so each pair is compared once and no keyword is compared
        // with itself.
        for ( size_t i = 0; i < sizeof...( TCommands ); ++i )
            for ( size_t j = i + 1; j < sizeof...( TCommands ); ++j )
                if ( KEYWORDS[ i ] == KEYWORDS[ j ] )
                    return false;
        return true;
    }
    static constexpr bool IsRequest( int nType )
    {
        // A reply's keyword matches its entry but fails the second test, so it gives false just
        // like an unknown number.
        return ( ( nType == TCommands::COMMAND_KEYWORD && std::is_base_of_v<CMetaserverCommand, TCommands> ) || ... );
    }
    // Each class in the table needs a default constructor for this; the prototypes are registered
    // in the order of the table.
    static void RegisterPrototypes() { ( RegisterCommandPrototype( new TCommands() ), ... ); }
};

using TLobbyCommands =
    TLobbyCommandTable<CRequestLogin, CIngameLogin, CLoginResponce, CLogout, CRequest, CChannelListReply,
                       CChannelUserList, CJoinChannel, CMessage, CDistributeChat, CChatUsersChange, CGameList,
                       CAnnounce, CAnnounceDone, CRemoveGame, CJoinGame, CLaunch, CGameLaunched, CKeepAlive,
                       CUpdateGame, CAllUserList, CFindUser, CFindUserResponce, CBanUser, CNotConnected, CMotd,
                       CUpdateGameStatus, CGameResult>;
static_assert( TLobbyCommands::HasDistinctKeywords(), "two lobby commands share a keyword" );
} // namespace

bool IsLobbyRequest( int nType )
{
    return TLobbyCommands::IsRequest( nType );
}

void RegisterLobbyCommandPrototypes()
{
    TLobbyCommands::RegisterPrototypes();
}
