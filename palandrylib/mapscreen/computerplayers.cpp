/*
 * Keeps a list of AI controllers for the participants whose player is of the computer type. Create
 * fills the list, ReceiveProposals and Think pass the call on to each controller, and Update adds
 * or removes controllers as nations change hands. The world's notice merely queues a participant;
 * Update, on the host, acts on the queue and posts the outcome to the session.
 */
#include "mapscreen/computerplayers.h"

#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "foundation/string.h"
#include "gamecommands/commands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamecommands/playerlosthandler.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "mapscreen/gamescreenhost.h"
#include "network/session.h"
#include "turnflow/turnflow.h"

CComputerPlayers::CComputerPlayers( CSession& Session, CGameWorld& World, const CTurnFlow& TurnFlow, int nKind )
    : _Session( Session ), _World( World ), _TurnFlow( TurnFlow ), _nKind( nKind ),
      _pAIHost( std::make_unique<CAISessionHost>( Session, World, 1 ) )
{
    _World.AddListener( this );
}

CComputerPlayers::~CComputerPlayers()
{
    _World.RemoveListener( this );
    // The controllers were built on *_pAIHost, so they must go while it still lives.
    _Controllers.clear();
}

bool CComputerPlayers::Create()
{
    // A tutorial that already has controllers stops here; for other kinds a repeated call would
    // append to the list again.
    if ( !_TurnFlow.RunsComputerPlayers( _Session.IsHost() ) || ( _nKind == GAME_WORLD_TUTORIAL && !_Controllers.empty() ) )
        return false;
    for ( TParticipant* pParticipant : _World.GetParticipants() )
        if ( pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetType() == PLAYERTYPE_COMPUTER )
            _Controllers.push_back( std::make_unique<CAIController>( *_pAIHost, pParticipant ) );
    return true;
}

void CComputerPlayers::ReceiveProposals()
{
    for ( auto& pAI : _Controllers )
        pAI->ReceiveProposals();
}

void CComputerPlayers::Think()
{
    for ( auto& pAI : _Controllers )
        pAI->Think();
}

void CComputerPlayers::OnParticipantChanged( TParticipant* pParticipant )
{
    // The sandbox and the lessons change no hands of their own.
    if ( _nKind != GAME_WORLD_SANDBOX && _nKind != GAME_WORLD_TUTORIAL )
        _Changed.push_back( pParticipant );
}

void CComputerPlayers::Update( CPlayerLostHandler* pLostHandler )
{
    if ( _Changed.empty() )
        return;
    // Taken into a local list first, so that a change reported during the loop waits for the next
    // update instead of disturbing the iteration.
    const std::vector<TParticipant*> Changed = std::move( _Changed );
    _Changed.clear();
    // Tested after the queue is emptied, so that on other machines old entries don't pile up.
    if ( !_Session.IsHost() )
        return;
    for ( TParticipant* pParticipant : Changed )
    {
        const CString Name = pParticipant->GetPlayer()->GetName();
        // A nation handed back to its player: its computer player stops,
        // whatever it ended of the phase stands.
        if ( pParticipant->GetPlayer()->GetType() != PLAYERTYPE_COMPUTER )
        {
            // Matched by participant, as the player may be another by now; without a match nothing
            // is removed.
            _Controllers.remove_if( [&]( const std::unique_ptr<CAIController>& pAI ) { return pAI->GetParticipant() == pParticipant; } );
            _Session.PostOrder( new CPlayerLostHandled( pLostHandler, PLAYER_LOST_HANDED_BACK, Name, _Session.GetName() ) );
            continue;
        }
        _Controllers.push_back( std::make_unique<CAIController>( *_pAIHost, pParticipant ) );
        _Session.PostOrder( new CPlayerLostHandled( pLostHandler, PLAYER_LOST_TAKEN_OVER, Name, _Session.GetName() ) );
    }
}
