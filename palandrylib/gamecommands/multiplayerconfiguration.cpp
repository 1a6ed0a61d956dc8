/*
 * Carries the host's set-up choices and the players' arrivals as orders that act on objects
 * registered in a session. Each order holds a reference to its target; Execute resolves it and
 * calls the configuration or the in-game list, which notifies its listeners. A match command
 * copies its match when it is built from one, cloned or executed, so command and configuration do
 * not share one. For an arrival, IsValid and IsAllowedBy judge the sender and OnAcceptedByHost
 * binds the player to the client; all three turn the row number into a participant through
 * WaitingParticipant.
 */
#include "gamecommands/multiplayerconfiguration.h"
#include "gamecommands/setupuserlist.h"

#include "adjudication/match.h"
#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/session.h"
#include "foundation/writer.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gameworld/gameworld.h"
#include "network/session.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Saving

bool SaveMatchFile( const Match& Game, const CString& FileName )
{
    // A CException from writing the file or saving the document becomes a logged false here;
    // exceptions of other types pass on to the caller.
    try
    {
        WriteFileInPlace( FileName, [&Game]( CWriter& Writer ) { Game.GetDocument().Save( Writer ); } );
    }
    catch ( const CException& Exception )
    {
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Could not save the game to " << FileName << ": "
                                          << Exception.GetDescription();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The configuration

CMultiplayerConfiguration::CMultiplayerConfiguration( const CString& SessionName )
    : CRefObject( CID( 0u, 0, NewIDNumber( SessionName ) ), SessionName ), _nAIDifficulty( 0 )
{
}

// Defined here, where Match is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
CMultiplayerConfiguration::~CMultiplayerConfiguration() = default;

// The old match is freed before the listeners run, so they find the new one through GetMatch and
// must not touch a pointer kept from before. Null is accepted and leaves no match selected. The
// match already held must not be passed in, since reset would free it.
void CMultiplayerConfiguration::SetMatch( Match* pMatch )
{
    _pMatch.reset( pMatch );
    _Listeners.Notify( []( CMultiplayerConfigurationListener* pListener ) { pListener->OnMatchChanged(); } );
}

// Changes nothing in the configuration itself; what starting involves is up to the listeners, one
// of which may take the match out.
void CMultiplayerConfiguration::StartGame()
{
    _Listeners.Notify( []( CMultiplayerConfigurationListener* pListener ) { pListener->OnStartGame(); } );
}

// The value is stored before the notice, so a listener that asks GetAIDifficulty gets the new one.
// Setting the same value again notifies again.
void CMultiplayerConfiguration::SetAIDifficulty( int nDifficulty )
{
    _nAIDifficulty = nDifficulty;
    _Listeners.Notify( []( CMultiplayerConfigurationListener* pListener ) { pListener->OnAIDifficultyChanged(); } );
}

CIngameMultiplayerList::CIngameMultiplayerList( const CString& SessionName )
    : CRefObject( CID( 0u, 0, NewIDNumber( SessionName ) ), SessionName )
{
}

// Nothing is remembered here: a listener added later does not hear of arrivals already announced.
void CIngameMultiplayerList::NotifyPlayerArrived( int nParticipant, std::uint32_t nClientId )
{
    _Listeners.Notify(
        [&]( CIngameMultiplayerListListener* pListener ) { pListener->OnPlayerArrived( nParticipant, nClientId ); } );
}

// ---------------------------------------------------------------------------
// The configuration's commands

CConfigurationCommand::CConfigurationCommand( int nType, CMultiplayerConfiguration* pTarget,
                                              const CString& SessionName )
    : COrder( nType, false, MORVANE_HOST, 0 ), _nType( nType ), _Target( pTarget, SessionName )
{
    _SessionName = SessionName;
}

void CConfigurationCommand::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_multiplayerconfiguration )
        _Target.Read( Parser );
    else
        COrder::ReadToken( Parser, nKey );
}

// Execute does not rely on an earlier IsValid: the reference is resolved again, and a missing
// target turns the command into a logged no-op.
CMultiplayerConfiguration* CConfigurationCommand::TargetForExecute() const
{
    CMultiplayerConfiguration* pTarget = Target();
    if ( !pTarget )
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped a set-up command: the configuration is not here" << std::endl;
    return pTarget;
}

CStartGameCommand::CStartGameCommand( CMultiplayerConfiguration* pTarget, const CString& SessionName )
    : CConfigurationCommand( KW_startgamecommand, pTarget, SessionName )
{
}

void CStartGameCommand::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    // Written under the keyword that CConfigurationCommand::ReadToken hands to _Target, so the two
    // must change together.
    _Target.Write( Writer, KW_multiplayerconfiguration );
}

void CStartGameCommand::Execute()
{
    if ( CMultiplayerConfiguration* pTarget = TargetForExecute() )
        pTarget->StartGame();
}

COrder* CStartGameCommand::Clone( const CString& SessionName ) const
{
    CStartGameCommand* pCopy = new CStartGameCommand( *this );
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

bool CStartGameCommand::IsValid() const
{
    return Target() != nullptr;
}

CSelectMatchCommand::CSelectMatchCommand() : CConfigurationCommand( KW_selectmatchcommand, nullptr, CString() ) {}

// A null match gives a command without one: Write then leaves the block out and IsValid refuses
// the command.
CSelectMatchCommand::CSelectMatchCommand( CMultiplayerConfiguration* pTarget, const Match* pMatch,
                                          const CString& SessionName )
    : CConfigurationCommand( KW_selectmatchcommand, pTarget, SessionName ),
      _pMatch( pMatch ? pMatch->GetDocument().Clone() : nullptr )
{
}

// The unique_ptr member rules out a default copy. Cloning through the document gives each copy a
// match of its own, which Clone depends on.
CSelectMatchCommand::CSelectMatchCommand( const CSelectMatchCommand& Other )
    : CConfigurationCommand( Other ), _pMatch( Other._pMatch ? Other._pMatch->GetDocument().Clone() : nullptr )
{
}

// Needs the complete Match type, as the configuration's destructor does.
CSelectMatchCommand::~CSelectMatchCommand() = default;

void CSelectMatchCommand::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    _Target.Write( Writer, KW_multiplayerconfiguration );
    if ( _pMatch )
        _pMatch->GetDocument().Save( Writer );
}

void CSelectMatchCommand::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_scenario )
    {
        CConfigurationCommand::ReadToken( Parser, nKey );
        return;
    }
    auto* pMaps = Parser.GetSymbols().GetObject<TMapRepository>( CString( "MapRepository" ) );
    auto* pPlayers = Parser.GetSymbols().GetObject<TPlayerRepository>( CString( "PlayerRepository" ) );
    // The assertions tell which repository is missing; should they return, the test after them
    // still keeps a match from being built over a null one.
    if ( !pMaps )
        OnAssertionFailed( "pMapRepository", __FILE__, __LINE__ );
    if ( !pPlayers )
        OnAssertionFailed( "pPlayerrepository", __FILE__, __LINE__ );
    if ( !pMaps || !pPlayers )
    {
        // Without repositories no match can be read: the command is refused.
        Parser.AddError( CString( "A match needs the session's map and player repositories" ), CString() );
        // The unread value is passed over so that parsing can go on with the command's next key.
        Parser.SkipValue();
        return;
    }
    auto pMatch = std::make_unique<Match>( pMaps, pPlayers );
    // Only a match that loaded replaces the held one. After a failed load the new object is freed
    // and _pMatch stays as it was, which in a freshly made command is null, so IsValid refuses it.
    if ( pMatch->GetDocument().Load( Parser ) )
        _pMatch = std::move( pMatch );
}

void CSelectMatchCommand::Execute()
{
    CMultiplayerConfiguration* pTarget = TargetForExecute();
    if ( !pTarget || !_pMatch )
        return;
    // SetMatch takes ownership, so it gets a clone and the command keeps its own match. Executing
    // the command again would hand over another clone.
    if ( Match* pCopy = _pMatch->GetDocument().Clone() )
        pTarget->SetMatch( pCopy );
}

COrder* CSelectMatchCommand::Clone( const CString& SessionName ) const
{
    CSelectMatchCommand* pCopy = new CSelectMatchCommand( *this );
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

bool CSelectMatchCommand::IsValid() const
{
    // A match without a map is refused too, even though its document loaded.
    return Target() != nullptr && _pMatch && _pMatch->GetMap();
}

// The cast keeps the low eight bits: 2 stays 2, while 258 would also become 2 and -1 would become
// 255.
CAIDifficulty::CAIDifficulty( CMultiplayerConfiguration* pTarget, int nDifficulty, const CString& SessionName )
    : CConfigurationCommand( KW_aidifficulty, pTarget, SessionName ),
      _nDifficulty( static_cast<std::uint8_t>( nDifficulty ) )
{
}

void CAIDifficulty::Write( CWriter& Writer ) const
{
    COrder::Write( Writer );
    Writer.WriteInt( KW_difficulty, _nDifficulty );
    _Target.Write( Writer, KW_multiplayerconfiguration );
}

void CAIDifficulty::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_difficulty )
    {
        // Read into a local first, so a failed read leaves the former difficulty in place; the
        // narrowing is the same as in the constructor.
        unsigned int nValue = 0;
        if ( Parser.ReadUnsigned( nValue ) )
            _nDifficulty = static_cast<std::uint8_t>( nValue );
    }
    else
        CConfigurationCommand::ReadToken( Parser, nKey );
}

void CAIDifficulty::Execute()
{
    if ( CMultiplayerConfiguration* pTarget = TargetForExecute() )
        pTarget->SetAIDifficulty( _nDifficulty );
}

COrder* CAIDifficulty::Clone( const CString& SessionName ) const
{
    CAIDifficulty* pCopy = new CAIDifficulty( *this );
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

bool CAIDifficulty::IsValid() const
{
    return Target() != nullptr;
}

// ---------------------------------------------------------------------------
// playerarrived

CPlayerArrived::CPlayerArrived( CIngameMultiplayerList* pTarget, int nParticipant, std::uint32_t nClientId,
                                const CString& SessionName )
    : COrder( KW_playerarrived, false, MORVANE_HOST, 0 ), _Target( pTarget, SessionName ),
      _nParticipant( nParticipant ), _nClientId( nClientId )
{
    _SessionName = SessionName;
}

void CPlayerArrived::Write( CWriter& Writer ) const
{
    // The base must be written first: ReadToken lets a later `client` overwrite an earlier one, so
    // this command's own value has to come last.
    COrder::Write( Writer );
    _Target.Write( Writer, KW_ingamemultiplayerlist );
    Writer.WriteInt( KW_mapindex, _nParticipant );
    Writer.WriteUnsigned( KW_client, _nClientId );
}

void CPlayerArrived::ReadToken( CParser& Parser, int nKey )
{
    // The command's own `client` follows the base's sender key of the same
    // name and is the one kept.
    if ( nKey == KW_ingamemultiplayerlist )
        _Target.Read( Parser );
    else if ( nKey == KW_mapindex )
        Parser.ReadInt( _nParticipant );
    else if ( nKey == KW_client )
    {
        unsigned int nValue = 0;
        if ( Parser.ReadUnsigned( nValue ) )
            _nClientId = nValue;
    }
    else
        COrder::ReadToken( Parser, nKey );
}

void CPlayerArrived::Execute()
{
    CIngameMultiplayerList* pTarget = _Target.Get<CIngameMultiplayerList>();
    if ( !pTarget )
    {
        MORVANE_LOG( LOG_MESSAGING_DEBUG ) << "Dropped an arrival: the game's player list is not here" << std::endl;
        return;
    }
    pTarget->NotifyPlayerArrived( _nParticipant, _nClientId );
}

int CPlayerArrived::GetType() const
{
    return KW_playerarrived;
}

COrder* CPlayerArrived::Clone( const CString& SessionName ) const
{
    CPlayerArrived* pCopy = new CPlayerArrived( *this );
    pCopy->SetSessionName( SessionName );
    return pCopy;
}

bool CPlayerArrived::IsValid() const
{
    if ( !_Target.Get<CIngameMultiplayerList>() )
        return false;
    // Without a sender id, or from the host, an existing target is enough; all the rules below are
    // for clients. Nothing is bound here, as the method only judges.
    const int nSender = GetSenderId();
    if ( nSender == NO_CLIENT_ID || nSender == HOST_CLIENT_ID )
        return true;
    // A client speaks for itself, for a row of the running game's waiting
    // list that no other client holds.
    if ( _nClientId != std::uint32_t( nSender ) || _nParticipant < 0 )
        return false;
    // Only a running game waits for its players: in a set-up nobody
    // arrives.
    CGameWorld* pWorld = GetGameWorld( _SessionName );
    if ( !pWorld )
        return false;
    // A row found here has a player that is neither null nor the null object, which is why
    // GetPlayer is used unchecked from here on.
    TParticipant* pRow = WaitingParticipant( *pWorld, _nParticipant );
    if ( !pRow )
        return false;
    // The host's own participant is played here, never by a client.
    if ( pRow->IsLocalPlayer() )
        return false;
    // The set-up says whose person the row's player is: nobody else's
    // machine may arrive as it.
    if ( CSetupUserList* pSetup = FindSetupUserList( _SessionName ) )
    {
        // With sender 4, an owner of 4 passes and an owner of 7 is refused. NO_CLIENT_ID means
        // that the set-up names no owner, and the later checks decide.
        const int nOwner = pSetup->GetOwnerClientId( pRow->GetPlayer()->GetName() );
        if ( nOwner != NO_CLIENT_ID && nOwner != nSender )
            return false;
    }
    // A row already bound to the sender stays open to it, so a repeated arrival is still valid.
    const int nBound = pWorld->GetClientOfPlayer( pRow->GetPlayer()->GetName() );
    if ( nBound != NO_CLIENT_ID && nBound != nSender )
        return false;
    // A machine plays one person: a client that is another row's player
    // (the host's after a take-over, or a row it arrived at before) does
    // not arrive as this one too.
    for ( TParticipant* pOther : pWorld->GetParticipants() )
        if ( pOther != pRow && pOther->GetPlayer() && pOther->GetPlayer() != TPlayer::Null() &&
             pOther->GetPlayer()->GetName() != pRow->GetPlayer()->GetName() &&
             pWorld->GetClientOfPlayer( pOther->GetPlayer()->GetName() ) == nSender )
            return false;
    // Reached when the sender holds no player of another name. The loop compares names as well as
    // pointers because bindings go by player name: two participants with the same name would
    // report the same client.
    return true;
}

bool CPlayerArrived::IsAllowedBy( const CSession& Session ) const
{
    const int nSender = GetSenderId();
    // Seats limit clients only, and only in a session that admits by seat; anything else passes
    // this check.
    if ( nSender == NO_CLIENT_ID || nSender == HOST_CLIENT_ID || !Session.AdmitsBySeat() )
        return true;
    const std::vector<CString>* pSeats = Session.GetSeatsOfClient( nSender );
    CGameWorld* pWorld = GetGameWorld( _SessionName );
    TParticipant* pRow = pWorld ? WaitingParticipant( *pWorld, _nParticipant ) : nullptr;
    // Refused when the client has no seats, the world is gone, the row does not exist or its
    // player is not among the seats. With seats "ann" and "bob", a row played by "cid" is refused.
    return pSeats && pRow && std::find( pSeats->begin(), pSeats->end(), pRow->GetPlayer()->GetName() ) != pSeats->end();
}

void CPlayerArrived::OnAcceptedByHost( CSession& )
{
    CGameWorld* pWorld = GetGameWorld( _SessionName );
    TParticipant* pRow = pWorld ? WaitingParticipant( *pWorld, _nParticipant ) : nullptr;
    // An existing binding is left alone, so accepting the same arrival twice changes nothing. Once
    // bound, the row is refused to other clients by IsValid.
    if ( pRow && pWorld->GetClientOfPlayer( pRow->GetPlayer()->GetName() ) == NO_CLIENT_ID )
        pWorld->BindClient( GetSenderId(), pRow->GetPlayer()->GetName() );
}

// A row number is not an index into GetParticipants, since only people are counted. With the
// participants computer, ann, computer, bob, row 0 is ann, row 1 is bob and row 2 gives null. If
// ann's player became a computer player, bob would move up to row 0, so a row number holds only
// for the state it was counted in.
TParticipant* WaitingParticipant( CGameWorld& World, int nRow )
{
    if ( nRow < 0 )
        return nullptr;
    for ( TParticipant* pParticipant : World.GetParticipants() )
    {
        TPlayer* pPlayer = pParticipant->GetPlayer();
        if ( !pPlayer || pPlayer == TPlayer::Null() || pPlayer->GetType() == PLAYERTYPE_COMPUTER )
            continue;
        // The test uses the value before the decrement: row 1 lets the first person pass, drops to
        // 0 and returns at the second.
        if ( nRow-- == 0 )
            return pParticipant;
    }
    return nullptr;
}
