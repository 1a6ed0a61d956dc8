/*
 * Carries news of a lost connection from the host to the listeners of the machine that runs the
 * order, in two steps: a CPlayerLost order says who is gone, and a CPlayerLostHandled order says
 * what was decided. Each order names its handler by reference, so it can be written, read back and
 * resolved against the handler registered where it runs. Execute then calls the matching Notify
 * method, which passes the news to the listener list. HandOverLostPlayer and SaveAndEndLostGame
 * act first and post the second order only once the takeover or the save has succeeded.
 */
#include "gamecommands/playerlosthandler.h"

#include "adjudication/match.h"
#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gameworld/gameworld.h"
#include "network/session.h"

// The id number is drawn from the session, so creating one more session object before this one on
// a single machine would shift it, and orders from the others would no longer find this handler.
CPlayerLostHandler::CPlayerLostHandler( const CString& SessionName )
    : CRefObject( CID( 0u, 0, NewIDNumber( SessionName ) ), SessionName )
{
}

void CPlayerLostHandler::NotifyPlayerLost( const CString& PlayerName )
{
    _Listeners.Notify( [&]( CPlayerLostListener* pListener ) { pListener->OnPlayerLost( PlayerName ); } );
}

void CPlayerLostHandler::NotifyHostTakenOver( const CString& LostHost, const CString& NewHost )
{
    _Listeners.Notify( [&]( CPlayerLostListener* pListener ) { pListener->OnHostTakenOver( LostHost, NewHost ); } );
}

void CPlayerLostHandler::NotifyPlayerTakenOver( const CString& PlayerName )
{
    _Listeners.Notify( [&]( CPlayerLostListener* pListener ) { pListener->OnPlayerTakenOver( PlayerName ); } );
}

void CPlayerLostHandler::NotifyPlayerHandedBack( const CString& PlayerName )
{
    _Listeners.Notify( [&]( CPlayerLostListener* pListener ) { pListener->OnPlayerHandedBack( PlayerName ); } );
}

void CPlayerLostHandler::NoteTakenOver( const CString& PlayerName, const CString& ComputerName )
{
    // A second note for the same player replaces the first, so just the latest computer player is
    // remembered.
    _ComputerOfPlayer[PlayerName.GetCharPtr()] = ComputerName;
}

CString CPlayerLostHandler::TakeComputerOf( const CString& PlayerName )
{
    auto Found = _ComputerOfPlayer.find( PlayerName.GetCharPtr() );
    if ( Found == _ComputerOfPlayer.end() )
        return CString();
    // The name is copied out before the erase, which destroys the entry Found points to. A second
    // call for the same player then returns an empty string.
    const CString Computer = Found->second;
    _ComputerOfPlayer.erase( Found );
    return Computer;
}

void CPlayerLostHandler::NotifyGameSavedByHost()
{
    _Listeners.Notify( []( CPlayerLostListener* pListener ) { pListener->OnHostSavedGame(); } );
}

namespace
{
CPlayerLostHandler* HandlerForExecute( const CSessionObjectRef& Target )
{
    // Get gives null both for an id that is not registered and for an object of another class. The
    // order is then dropped with a log line, so callers must test the result.
    CPlayerLostHandler* pHandler = Target.Get<CPlayerLostHandler>();
    if ( !pHandler )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a lost-player command: its handler is not here" << std::endl;
    return pHandler;
}
}

// ---------------------------------------------------------------------------
// playerlost

CPlayerLost::CPlayerLost( CPlayerLostHandler* pHandler, const CString& PlayerName, const CString& SessionName,
                          const CString& NewHost )
    : COrder( KW_playerlost, false, MORVANE_HOST, 0 ), _Target( pHandler, SessionName ), _PlayerName( PlayerName ),
      _NewHost( NewHost )
{
    // An inherited member cannot stand in the initialiser list, so it is set here. Execute needs
    // it to find the game world.
    _SessionName = SessionName;
}

void CPlayerLost::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    _Target.Write( Writer, KW_playerlosthandler );
    Writer.WriteString( KW_player, _PlayerName );
    // For an ordinary loss the key is left out; the reader keeps its empty _NewHost, and Execute
    // skips the host notice.
    if ( !_NewHost.IsEmpty() )
        Writer.WriteString( KW_name, _NewHost );
}

void CPlayerLost::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_playerlosthandler )
        _Target.Read( Parser );
    else if ( nKey == KW_player )
        Parser.ReadString( _PlayerName );
    else if ( nKey == KW_name )
        Parser.ReadString( _NewHost );
    else
        COrder::ReadToken( Parser, nKey );
}

void CPlayerLost::Execute()
{
    if ( CPlayerLostHandler* pHandler = HandlerForExecute( _Target ) )
    {
        if ( !_NewHost.IsEmpty() )
            pHandler->NotifyHostTakenOver( _PlayerName, _NewHost );
        pHandler->NotifyPlayerLost( _PlayerName );
    }
    // The world is told even when the handler did not resolve; in that case only the listeners
    // miss the news.
    if ( CGameWorld* pWorld = GetGameWorld( _SessionName ) )
        pWorld->AnnouncePlayerLost( _PlayerName );
}

int CPlayerLost::GetType() const
{
    return KW_playerlost;
}

COrder* CPlayerLost::Clone( const CString& SessionName ) const
{
    // The copy constructor brings the target reference and both names along; after that only the
    // order's session name is replaced.
    CPlayerLost* pCopy = new CPlayerLost( *this );
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

bool CPlayerLost::IsValid() const
{
    return _Target.Get<CPlayerLostHandler>() != nullptr;
}

// ---------------------------------------------------------------------------
// playerlosthandled

CPlayerLostHandled::CPlayerLostHandled( CPlayerLostHandler* pHandler, int nType, const CString& PlayerName,
                                        const CString& SessionName )
    : COrder( KW_playerlosthandled, false, MORVANE_HOST, 0 ), _Target( pHandler, SessionName ),
      _nLostType( static_cast<std::uint8_t>( nType ) ), _PlayerName( PlayerName )
{
    _SessionName = SessionName;
}

void CPlayerLostHandled::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    _Target.Write( Writer, KW_playerlosthandler );
    Writer.WriteInt( KW_playerlosttype, _nLostType );
    Writer.WriteString( KW_player, _PlayerName );
}

void CPlayerLostHandled::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_playerlosthandler )
        _Target.Read( Parser );
    else if ( nKey == KW_playerlosttype )
    {
        // The value is read into a wider local because the member is a single byte. A failed read
        // leaves the type as it was, which is 0 in a default-constructed order.
        unsigned int nValue = 0;
        if ( Parser.ReadUnsigned( nValue ) )
            _nLostType = static_cast<std::uint8_t>( nValue );
    }
    else if ( nKey == KW_player )
        Parser.ReadString( _PlayerName );
    else
        COrder::ReadToken( Parser, nKey );
}

void CPlayerLostHandled::Execute()
{
    CPlayerLostHandler* pHandler = HandlerForExecute( _Target );
    if ( !pHandler )
        return;
    // Only types 1 and 3 are tested for. Type 2, and also the default 0, ends in the saved-game
    // notice, which carries no player name.
    if ( _nLostType == PLAYER_LOST_TAKEN_OVER )
        pHandler->NotifyPlayerTakenOver( _PlayerName );
    else if ( _nLostType == PLAYER_LOST_HANDED_BACK )
        pHandler->NotifyPlayerHandedBack( _PlayerName );
    else
        pHandler->NotifyGameSavedByHost();
}

int CPlayerLostHandled::GetType() const
{
    return KW_playerlosthandled;
}

COrder* CPlayerLostHandled::Clone( const CString& SessionName ) const
{
    CPlayerLostHandled* pCopy = new CPlayerLostHandled( *this );
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

bool CPlayerLostHandled::IsValid() const
{
    return _Target.Get<CPlayerLostHandler>() != nullptr;
}

// ---------------------------------------------------------------------------
// The host's decisions

bool HandOverLostPlayer( CSession& Session, CGameWorld& World, CPlayerLostHandler& Handler,
                         const CString& PlayerName, CComputerTakeOver& Computer )
{
    if ( !Session.IsHost() )
        return false;
    TParticipant* pParticipant = World.FindParticipantOfPlayer( PlayerName );
    // A name can lead to no participant, to a participant without a player, or to one that holds
    // the shared null player. All three are refused before anything is touched.
    if ( !pParticipant || !pParticipant->GetPlayer() || pParticipant->GetPlayer() == TPlayer::Null() )
        return false;
    // TakeOver runs before the binding and the player type change, so a refusal leaves both as
    // they were.
    if ( !Computer.TakeOver( pParticipant ) )
        return false;
    // The lost machine no longer speaks for the nation; the computer player
    // plays it from the host.
    World.UnbindPlayer( PlayerName );
    pParticipant->GetPlayer()->SetType( PLAYERTYPE_COMPUTER );
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "A computer player takes over " << PlayerName;
    // Posted last, so the host's own state already shows the computer player when listeners hear
    // of the takeover.
    Session.PostOrder( new CPlayerLostHandled( &Handler, PLAYER_LOST_TAKEN_OVER, PlayerName, Session.GetName() ) );
    return true;
}

bool SaveAndEndLostGame( CSession& Session, CGameWorld& World, CPlayerLostHandler& Handler, const CString& FileName )
{
    if ( !Session.IsHost() || !World.GetMatch() )
        return false;
    // The save comes before the order: if writing fails, no machine is told that the game ends. An
    // empty FileName selects the default file.
    if ( !SaveMatchFile( *World.GetMatch(), FileName.IsEmpty() ? CString( MULTIPLAYER_SAVE_FILE ) : FileName ) )
        return false;
    Session.PostOrder( new CPlayerLostHandled( &Handler, PLAYER_LOST_GAME_SAVED, CString(), Session.GetName() ) );
    return true;
}
