/*
 * Runs one match for a session and tells listeners what happens in it. A phase goes in two steps:
 * once all are ready, ResolvePhase works out the result and marks it pending; once all are done
 * with that result, ApplyResolution moves the match on. Both steps compare the turn before and
 * after to announce new phases and eliminated nations. Orders arrive as expressions kept in the
 * match's conversations, and those of the truth stage are also put on the board. Further methods
 * decide which network client may speak for a player or nation.
 */
#include "gameworld/gameworld.h"

#include <chrono>
#include <memory>

#include "adjudication/match.h"
#include "foundation/log.h"
#include "foundation/session.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/palandrytime.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "negotiation/conversation.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"
#include "negotiation/mapref.h"
#include "network/order.h"
#include "network/session.h"
#include "system/systemconfig.h"

namespace
{
// Every live world, for the lookup by session name (a world may live in a
// session that has no object table, as in a game without network).
std::vector<CGameWorld*>& Worlds()
{
    // A local static is built on the first call, so the list exists whenever the first world
    // registers itself.
    static std::vector<CGameWorld*> s_Worlds;
    return s_Worlds;
}

TMap* FindSessionMap( const CString& SessionName )
{
    CGameWorld* pWorld = GetGameWorld( SessionName );
    // The result is null both when no world has this session name and when the world found has no
    // match.
    return pWorld && pWorld->GetMatch() ? pWorld->GetMatch()->GetOrderSet().GetMap() : nullptr;
}

CStage TruthStage()
{
    return CStage( CStage::TRUTH, nullptr );
}
}

CGameWorld* GetGameWorld( const CString& SessionName )
{
    // Worlds are searched in the order they were made, so the oldest one wins if two share a
    // session name.
    for ( CGameWorld* pWorld : Worlds() )
        if ( pWorld->GetSessionName() == SessionName )
            return pWorld;
    return nullptr;
}

// The world takes over the match, which may be null, and deletes it in its destructor. Listening
// to the board begins here and ends there.
CGameWorld::CGameWorld( Match* pMatch, const CString& SessionName, int nState )
    : _SessionName( SessionName ), _pMatch( pMatch ), _nState( nState ), _bResolutionPending( false ),
      _bGameEnded( false ), _bResolving( false )
{
    if ( _pMatch )
    {
        _pMatch->GetOrderSetObservable().AddListener( this );
        // A game loaded while a resolution was being watched goes on with
        // that resolution.
        _bResolutionPending = _pMatch->GetTurn().GetPhaseKind() == TPalandryTime::RESOLUTION_KIND;
        // The computer players have no playback to watch: they are done with
        // it (they say so with their orders, which were given before the
        // save), and the people's word alone ends it.
        if ( _bResolutionPending )
            for ( TParticipant* pParticipant : _pMatch->GetParticipants() )
                if ( pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetType() == PLAYERTYPE_COMPUTER )
                    pParticipant->SetResolveReady( true );
        // Only nations that own a supply centre now are listed, so a nation that starts without
        // one is never announced as eliminated. The map is needed because the count builds its
        // nation set from it.
        if ( _pMatch->HasMap() )
            for ( TParticipant* pParticipant : _pMatch->GetParticipants() )
                if ( GetNoOfSupplyCenters( pParticipant->GetNation(), GetTurn() ) > 0 )
                    _NationsInGame.push_back( pParticipant->GetNation() );
    }
    // Without such a session the world gets no id, and GetGameWorld still finds it through the
    // list below.
    if ( GetSession( SessionName ) )
        SetID( GAME_WORLD_ID, SessionName );
    if ( CSystemConfig* pConfig = GetSystemConfig() )
        pConfig->SetThreadString( CString( "SessionName" ), _SessionName );
    Worlds().push_back( this );
    SetSessionMapLookup( &FindSessionMap );
}

CGameWorld::~CGameWorld()
{
    std::vector<CGameWorld*>& All = Worlds();
    for ( size_t i = 0; i < All.size(); ++i )
        if ( All[ i ] == this )
        {
            All.erase( All.begin() + static_cast<long>( i ) );
            break;
        }
    // The world leaves the board's listeners before the match goes, so no
    // notification reaches a destroyed world.
    if ( _pMatch )
        _pMatch->GetOrderSetObservable().RemoveListener( this );
    delete _pMatch;
}

TMap* CGameWorld::GetMap() const
{
    return _pMatch ? _pMatch->GetMap() : nullptr;
}

TOrderSet& CGameWorld::GetOrderSet()
{
    return _pMatch->GetOrderSet();
}

std::vector<TParticipant*>& CGameWorld::GetParticipants()
{
    return _pMatch->GetParticipants();
}

const TPalandryTime& CGameWorld::GetTurn() const
{
    // The cast makes this a call on a const match, so the form of GetTurn that cannot change the
    // turn is used.
    return static_cast<const Match*>( _pMatch )->GetTurn();
}

CString CGameWorld::GetYearText() const
{
    // The turn's year is an offset from the match's visual start year: year 3 with a start of 1900
    // gives "1903".
    return CString( std::to_string( GetTurn().GetYear() + _pMatch->GetVisualStartYear() ).c_str() );
}

TPlayer* CGameWorld::GetPlayerOfNation( const TNation* pNation ) const
{
    // A nation that no participant plays gives the null player, while a participant without a
    // player gives a null pointer, so callers must be ready for both.
    for ( TParticipant* pParticipant : _pMatch->GetParticipants() )
        if ( pParticipant->GetNation() == pNation )
            return pParticipant->GetPlayer();
    return TPlayer::Null();
}

bool CGameWorld::IsNationLocal( const TNation* pNation ) const
{
    for ( TParticipant* pParticipant : _pMatch->GetParticipants() )
        if ( pParticipant->GetNation() == pNation )
            return pParticipant->IsLocalPlayer();
    return false;
}

TPlayer* CGameWorld::GetFirstLocalPlayer() const
{
    // Several participants may be local on one machine; the first in the participants' order
    // speaks for them here.
    for ( TParticipant* pParticipant : _pMatch->GetParticipants() )
        if ( pParticipant->IsLocalPlayer() )
            return pParticipant->GetPlayer();
    return TPlayer::Null();
}

const CResolution& CGameWorld::GetResolution() const
{
    return _pMatch->GetResolution();
}

CList<TParticipant*> CGameWorld::GetDrawParticipants()
{
    return _pMatch->GetDrawParticipants();
}


TNation* CGameWorld::GetFirstLocalNation() const
{
    for ( TParticipant* pParticipant : _pMatch->GetParticipants() )
        if ( pParticipant->IsLocalPlayer() )
            return pParticipant->GetNation();
    return TNation::Null();
}

void CGameWorld::SetLocalNation( const CString& NationName )
{
    // Each participant's flag is set anew, so the former local nation loses it. A name that
    // matches no nation leaves no participant local.
    for ( TParticipant* pParticipant : _pMatch->GetParticipants() )
        pParticipant->SetLocalPlayer( pParticipant->GetNation() && pParticipant->GetNation()->GetName() == NationName );
}

TParticipant* CGameWorld::FindParticipantOfPlayer( const CString& PlayerName ) const
{
    if ( !_pMatch )
        return nullptr;
    // The null player has an empty name, so it is passed over explicitly; otherwise an empty
    // PlayerName would match a nation nobody plays.
    for ( TParticipant* pParticipant : _pMatch->GetParticipants() )
        if ( pParticipant->GetPlayer() && pParticipant->GetPlayer() != TPlayer::Null() &&
             pParticipant->GetPlayer()->GetName() == PlayerName )
            return pParticipant;
    return nullptr;
}

TPlayer* CGameWorld::FindPlayer( const CString& Name ) const
{
    // The repository answers a miss with the null player, while this method answers with a null
    // pointer. Callers therefore need only a plain null test, as the participant search skips the
    // null player too.
    TPlayerRepository* pRepository = _pMatch ? _pMatch->GetPlayerRepository() : nullptr;
    TPlayer* pPlayer = pRepository ? pRepository->FindPlayer( Name ) : nullptr;
    if ( pPlayer && pPlayer != TPlayer::Null() )
        return pPlayer;
    // A player of the match that the repository does not list (a network
    // player known only from the game's own records).
    TParticipant* pParticipant = FindParticipantOfPlayer( Name );
    return pParticipant ? pParticipant->GetPlayer() : nullptr;
}

void CGameWorld::SetPlayerReadyToResolve( const CString& PlayerName, bool bValue )
{
    TPlayer* pPlayer = FindPlayer( PlayerName );
    // An unknown name ends the call here, so it neither changes a readiness flag nor starts a
    // resolution.
    if ( !pPlayer )
        return;
    TPlayer* pLocal = GetFirstLocalPlayer();
    if ( pLocal && pLocal != TPlayer::Null() && pLocal->GetType() == PLAYERTYPE_LOCAL_HUMAN )
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Player " << pLocal->GetName() << " see that " << PlayerName
                                      << " is ready to resolved.";
    SetResolveReadiness( pPlayer, bValue );
}

void CGameWorld::SetPlayerResolved( const CString& PlayerName, bool bValue )
{
    TPlayer* pPlayer = FindPlayer( PlayerName );
    if ( pPlayer )
        _pMatch->SetResolveReady( pPlayer, bValue );
    TPlayer* pLocal = GetFirstLocalPlayer();
    if ( pLocal && pLocal != TPlayer::Null() && pLocal->GetType() == PLAYERTYPE_LOCAL_HUMAN )
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Player " << pLocal->GetName() << " see that " << PlayerName << " has resolved.";
    // The player's word is already stored above, so null is passed and only the question whether
    // everybody is done remains. It is asked even if the name was unknown.
    SetResolveDone( nullptr, bValue );
}

bool CGameWorld::IsLocalPlayerReadyToResolve() const
{
    return _pMatch->IsReadyToResolve( GetFirstLocalPlayer() );
}

void CGameWorld::SetResolveReadiness( const TPlayer* pPlayer, bool bReady )
{
    if ( !_pMatch )
        return;
    _pMatch->SetReadyToResolve( pPlayer, bReady );
    // The last player to become ready resolves the phase within this same call. The flags are
    // cleared afterwards, so everyone must declare readiness again for the next phase.
    if ( _pMatch->AreAllReadyToResolve() )
    {
        ResolvePhase();
        _pMatch->ClearReadyToResolve();
    }
}

// A null player only asks whether everybody is done.
void CGameWorld::SetResolveDone( const TPlayer* pPlayer, bool bDone )
{
    if ( !_pMatch )
        return;
    if ( pPlayer )
        _pMatch->SetResolveReady( pPlayer, bDone );
    // Both conditions are needed: without a pending resolution there is nothing to apply, even if
    // everybody has reported done.
    if ( _pMatch->AreAllResolveReady() && _bResolutionPending )
    {
        // Cleared before anyone is notified, so a listener that calls back into SetResolveDone
        // cannot apply the same resolution twice. Listeners hear of it while the match still
        // stands at the old turn.
        _bResolutionPending = false;
        _Listeners.Notify( []( CGameWorldListener* pListener ) { pListener->OnEveryoneResolved(); } );
        ApplyResolution();
        _pMatch->ClearResolveReady();
    }
}

void CGameWorld::ResolvePhase()
{
    // A copy, not a reference: GetTurn refers to the match's own turn, which Resolve may change,
    // and the comparison in AnnouncePhaseChange would then find no difference.
    const TPalandryTime Before = GetTurn();
    _pMatch->Resolve();
    // Set before the announcements, so a listener that reports a player done at once already finds
    // the resolution pending.
    _bResolutionPending = true;
    AnnouncePhaseChange( Before );
    // Read after Resolve, so listeners receive the turn the match stands at now, not the one that
    // was just played.
    const TPalandryTime Resolved = GetTurn();
    _Listeners.Notify( [ & ]( CGameWorldListener* pListener ) { pListener->OnResolutionReady( Resolved ); } );
}

void CGameWorld::ApplyResolution()
{
    const TPalandryTime Before = GetTurn();
    // The steady clock does not jump when the system time is changed, so the logged duration stays
    // meaningful.
    const auto Start = std::chrono::steady_clock::now();
    _pMatch->ApplyResolveAndPassOver();
    const std::chrono::duration<double> Taken = std::chrono::steady_clock::now() - Start;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Apply resolve took " << Taken.count();
    AnnouncePhaseChange( Before );
}

void CGameWorld::AnnouncePhaseChange( const TPalandryTime& Before )
{
    const TPalandryTime Now = GetTurn();
    // An unchanged turn means no new phase, so neither the phase nor an elimination is announced.
    if ( Now == Before )
        return;
    _Listeners.Notify( [ & ]( CGameWorldListener* pListener ) { pListener->OnPhaseStarted( Now ); } );
    std::vector<TNation*> Eliminated;
    // Nations with 0 supply centres at the new turn leave the list, which makes each elimination a
    // single announcement. A nation with 1 centre stays, and units play no part. Listeners are
    // told only after the list is complete, so none of them runs in the middle of the erasure.
    std::erase_if( _NationsInGame, [ & ]( TNation* pNation ) {
        const bool bOut = GetNoOfSupplyCenters( pNation, Now ) == 0;
        if ( bOut )
            Eliminated.push_back( pNation );
        return bOut;
    } );
    for ( TNation* pNation : Eliminated )
        _Listeners.Notify( [ pNation ]( CGameWorldListener* pListener ) { pListener->OnNationEliminated( pNation ); } );
}

void CGameWorld::AnnouncePlayerLost( const CString& PlayerName )
{
    _Listeners.Notify( [ & ]( CGameWorldListener* pListener ) { pListener->OnPlayerLost( PlayerName ); } );
}

void CGameWorld::EndGame()
{
    // The flag is set before listeners are told, so repeated calls, even from within a listener,
    // announce the end only once.
    const bool bWasEnded = _bGameEnded;
    _bGameEnded = true;
    if ( !bWasEnded )
        _Listeners.Notify( []( CGameWorldListener* pListener ) { pListener->OnGameEnded(); } );
}

void CGameWorld::AddExpression( const TPalandryTime& Turn, const CStage& Stage, const CNationSet& Recipients,
                                const CExpression& Expression )
{
    if ( !_pMatch )
        return;
    CExpressionSet& Set = _pMatch->GetConversations().GetExpressionSet( Turn, Stage, Recipients );
    // A set keeps one order for each unit's province, so a new order first removes the earlier
    // one. Expressions without a unit province skip this and are simply added.
    if ( TProvince* pProvince = Expression.GetUnitProvince() )
        if ( const CExpression* pOld = Set.FindOrderInProvince( pProvince ) )
        {
            // pOld points into the set that the removal changes, so the removal works from a copy
            // that cannot vanish halfway through.
            std::unique_ptr<CExpression> pCopy( pOld->Clone() );
            _pMatch->GetConversations().RemoveExpression( *pCopy, Turn, Stage, Recipients );
        }
    // Only truth-stage expressions act on the board; those of other stages live in the
    // conversations alone.
    if ( Stage.GetStage() == CStage::TRUTH )
        Expression.AddToOrderSet( GetOrderSet() );
    _pMatch->GetConversations().AddExpression( Expression, Turn, Stage, Recipients );
}

void CGameWorld::RemoveExpression( const TPalandryTime& Turn, const CStage& Stage, const CNationSet& Recipients,
                                   const CExpression& Expression )
{
    if ( !_pMatch )
        return;
    _pMatch->GetConversations().RemoveExpression( Expression, Turn, Stage, Recipients );
    // A withdrawn order of the current turn leaves the board too, or it
    // would still be adjudicated.
    if ( Stage.GetStage() == CStage::TRUTH && Turn == GetTurn() && Expression.GetUnitProvince() )
    {
        TOrderSet& Board = GetOrderSet();
        TProvince* pProvince = Expression.GetUnitProvince();
        // The unit stays where it is and only its order is replaced. An entry without a unit has
        // no order to withdraw.
        if ( !Board.GetUnit( pProvince ).IsEmpty() )
            Board.SetOrder( TPalandryOrder::MakeNoOrder( pProvince ) );
    }
}

std::vector<CConversation*> CGameWorld::GetConversationsOf( const TNation* pNation ) const
{
    return _pMatch->GetConversations().GetAllOf( pNation );
}

void CGameWorld::ChangePlayer( const CString& From, const CString& To )
{
    _pMatch->ChangePlayer( FindPlayer( From ), FindPlayer( To ) );
    CList<TParticipant*> Changed = _pMatch->TakeChangedParticipants();
    // One player may play several nations, so a single change can touch several participants, and
    // each is announced separately.
    for ( CList<TParticipant*>::CNode* pNode = Changed.GetHead(); pNode; pNode = pNode->_pNext )
    {
        TParticipant* pParticipant = pNode->_Value;
        // Whoever plays the nation now has not given its word on a draw.
        pParticipant->SetAcceptDraw( false );
        _Listeners.Notify( [ pParticipant ]( CGameWorldListener* pListener ) { pListener->OnParticipantChanged( pParticipant ); } );
    }
}

void CGameWorld::SetAcceptDraw( const CString& PlayerName, bool bDraw )
{
    _pMatch->SetAcceptDraw( PlayerName, bDraw );
}

bool CGameWorld::TestVictoryCondition()
{
    return _pMatch->TestVictoryCondition();
}

TNation* CGameWorld::GetWinner()
{
    return _pMatch->GetWinner();
}

int CGameWorld::GetNoOfSupplyCenters( const TNation* pNation, const TPalandryTime& Turn ) const
{
    // The count comes from the truth-stage expressions shared by the map's nations at the given
    // turn, not from the board, so it can be asked for turns other than the current one. The match
    // must have a map.
    return _pMatch->GetConversations().GetExpressionSet( Turn, TruthStage(), CNationSet( *GetMap() ) ).GetNoOfSupplyCenters( pNation );
}

int CGameWorld::CountUnits( const TNation* pNation, const TPalandryTime& Turn, bool bFleets ) const
{
    int nCount = 0;
    const CExpressionSet& Truth = _pMatch->GetConversations().GetExpressionSet( Turn, TruthStage(), CNationSet( *GetMap() ) );
    // Only unit expressions that have a location are counted, and the location decides the kind.
    // With two units in army locations and one in a fleet location, bFleets false gives 2 and true
    // gives 1.
    Truth.ForEachExpression( [&]( const CExpression& Expression ) {
        if ( const CUnitExpression* pUnit = dynamic_cast<const CUnitExpression*>( &Expression ) )
            if ( pUnit->GetNation() == pNation && pUnit->GetLocation() &&
                 pUnit->GetLocation()->IsFleetLocation() == bFleets )
                ++nCount;
    } );
    return nCount;
}

int CGameWorld::GetNoOfArmies( const TNation* pNation, const TPalandryTime& Turn ) const
{
    return CountUnits( pNation, Turn, false );
}

int CGameWorld::GetNoOfFleets( const TNation* pNation, const TPalandryTime& Turn ) const
{
    return CountUnits( pNation, Turn, true );
}

CSession* CGameWorld::FindNetworkSession() const
{
    // Null when there is no such session or when it is not a network session; the callers then act
    // as if no client existed.
    return dynamic_cast<CSession*>( GetSession( _SessionName ) );
}

void CGameWorld::BindClient( int nClientId, const CString& PlayerName )
{
    // The binding is part of the client's record in the session: a client
    // that has gone (or never came) plays nobody.
    CSession* pSession = FindNetworkSession();
    CClientRecord* pClient = pSession ? pSession->FindClient( nClientId ) : nullptr;
    if ( pClient )
    {
        // Any earlier binding goes first, so the latest client wins: if client 4 played "Ann" and
        // client 7 is bound to her, only 7 does afterwards. An absent client leaves the old
        // binding untouched.
        UnbindPlayer( PlayerName );
        pClient->AddPlayer( PlayerName );
    }
    else
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Bound nobody to " << PlayerName << ": client " << nClientId
                                             << " is not in the session";
    _Listeners.Notify( [ & ]( CGameWorldListener* pListener ) { pListener->OnPlayerArrived( PlayerName ); } );
}

void CGameWorld::UnbindPlayer( const CString& PlayerName )
{
    if ( CSession* pSession = FindNetworkSession() )
        pSession->ReleasePlayer( PlayerName );
}

bool CGameWorld::IsTrustedSender( int nSenderId )
{
    // These two ids pass the speaking checks below without a look at the client records; any other
    // id must be bound to the player concerned.
    return nSenderId == NO_CLIENT_ID || nSenderId == HOST_CLIENT_ID;
}

bool CGameWorld::MaySpeakForPlayer( int nSenderId, const CString& PlayerName ) const
{
    if ( IsTrustedSender( nSenderId ) )
        return true;
    const CSession* pSession = FindNetworkSession();
    const CClientRecord* pClient = pSession ? pSession->FindClient( nSenderId ) : nullptr;
    // Without a session, or once the client has left it, the answer is no.
    return pClient && pClient->PlaysPlayer( PlayerName );
}

int CGameWorld::GetClientOfPlayer( const CString& PlayerName ) const
{
    // Searches the clients' own records, since the world keeps no table of who plays whom.
    if ( const CSession* pSession = FindNetworkSession() )
        for ( const auto& [nId, Client] : pSession->GetClients() )
            if ( Client.PlaysPlayer( PlayerName ) )
                return nId;
    return NO_CLIENT_ID;
}

bool CGameWorld::MaySpeakForNation( int nSenderId, const TNation* pNation ) const
{
    if ( IsTrustedSender( nSenderId ) )
        return true;
    // Refused before the search, so a participant without a nation cannot match a null argument.
    if ( !pNation || pNation == TNation::Null() )
        return false;
    // The right follows the chain from nation to player to client, so a client gains or loses a
    // nation when its player does. A nation without a real player accepts no ordinary client.
    for ( TParticipant* pParticipant : _pMatch->GetParticipants() )
        if ( pParticipant->GetNation() == pNation && pParticipant->GetPlayer() &&
             pParticipant->GetPlayer() != TPlayer::Null() &&
             MaySpeakForPlayer( nSenderId, pParticipant->GetPlayer()->GetName() ) )
            return true;
    return false;
}

void CGameWorld::OnChanged()
{
    _Listeners.Notify( []( CGameWorldListener* pListener ) { pListener->OnOrdersChanged(); } );
}

void CGameWorld::OnReadyToResolve()
{
    if ( !_pMatch || _bResolving )
        return;
    // While ResolvePhase runs, a further notice from the board is turned away above, so one notice
    // resolves one phase only.
    _bResolving = true;
    ResolvePhase();
    _bResolving = false;
}

void CGameWorld::OnReadyToResolveRetreats() {}
