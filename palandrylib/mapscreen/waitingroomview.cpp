/*
 * Tracks which human players of the match have arrived, by their row in a list that leaves out
 * computer players. The local machine posts its own row as an order; arrivals come in through
 * OnPlayerArrived, which holds them back until Build has filled the list and then hands them to
 * ProcessPlayerArrival. That method marks the row ready and, with the last one, runs the start
 * callback and hides the room. AnnounceLocalPlayer and Build must skip the same participants in
 * the same order, or an arrival would mark another player's row.
 */
#include "mapscreen/waitingroomview.h"

#include <algorithm>
#include <ostream>

#include "adjudication/match.h"
#include "foundation/log.h"
#include "gameworld/gameworld.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gui/gui.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "mapscreen/ingameconnectionlistoption.h"
#include "mapscreen/servermessageview.h"
#include "network/session.h"

// Outside a network game everybody counts as present from the start and no arrival list is made,
// so Build opens no window.
CWaitingRoomView::CWaitingRoomView( CGameScreenHost& Host, CServerMessageView& ServerMessages, std::function<void()> OnAllHere )
    : CGameScreenView( Host ), _ServerMessages( ServerMessages ), _OnAllHere( std::move( OnAllHere ) ),
      _bAllPlayersHere( !IsNetworkKind( _nKind ) )
{
    if ( IsNetworkKind( _nKind ) )
    {
        _pArrivals = std::make_unique<CIngameMultiplayerList>( _pSession->GetName() );
        _pArrivals->GetListeners().AddListener( this );
    }
}

CWaitingRoomView::~CWaitingRoomView()
{
    Close();
    if ( _pArrivals )
        _pArrivals->GetListeners().RemoveListener( this );
}

void CWaitingRoomView::AnnounceLocalPlayer()
{
    int nIndex = 0, nLocal = -1;
    for ( TParticipant* pParticipant : _pGameWorld->GetMatch()->GetParticipants() )
    {
        // Computer players take up no index: with a computer, Anna and a local Ben as
        // participants, Anna is 0 and Ben 1, the rows Build gives them.
        if ( pParticipant->GetPlayer()->GetType() == PLAYERTYPE_COMPUTER )
            continue;
        // With several local players the first one speaks for the machine.
        if ( pParticipant->IsLocalPlayer() && nLocal < 0 )
            nLocal = nIndex;
        ++nIndex;
    }
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Letting all know Im here..." << std::endl;
    if ( nLocal >= 0 )
        _pSession->PostOrder( new CPlayerArrived( _pArrivals.get(), nLocal, uint32_t( _pSession->GetClientId() ), _pSession->GetName() ) );
}

void CWaitingRoomView::Build()
{
    _WaitingPlayers.clear();
    for ( TParticipant* pParticipant : _pGameWorld->GetMatch()->GetParticipants() )
        if ( pParticipant->GetPlayer()->GetType() != PLAYERTYPE_COMPUTER )
            _WaitingPlayers.push_back( SWaitingPlayer{ pParticipant->GetPlayer()->GetName(), false } );
    _bBuilt = true;
    if ( !_bAllPlayersHere )
    {
        _UserList.Open( _Host, CString( "MultiPlayerUserList" ), 0 );
        _UserList.Wire( "CancelGameButton", &_ServerMessages, &CServerMessageView::CancelGame );
        _UserList.Show( true );
        CListBoxType* pType = _pGui->GetTypeOf<CListBoxType>( CString( "WaitingForplayersList" ) );
        MORVANE_ASSERT( pType );
        if ( pType && _UserList )
        {
            // One row per player waited for, over the window at the screen
            // position its type anchors (a window's own layer would move
            // the rows by the window's corner a second time).
            _pWaitingList = new CListBox<CIngameConnectionListOption>(
                _pGraphics, _pGui, pType->GetBackground(), pType->GetPosition(), pType->GetSize(), 100.0f,
                CString( "WaitingForUsersListbox" ), pType->GetStep(), pType->GetBorderSize().x, pType->GetOrientation() );
            _pGui->AddObject( _pWaitingList );
            for ( size_t i = 0; i < _WaitingPlayers.size(); ++i )
                _pWaitingList->AddItem( new CIngameConnectionListOption(
                    CString( "WaitingForUsersRowText" ), _WaitingPlayers[i].Name, int( i ), _pGui, _pGraphics ) );
            _pWaitingList->Show();
        }
    }
    // Early arrivals are replayed only now, as they need the player list to be accepted and the
    // list box to show their mark. The swap empties the member first, so that none is replayed
    // twice.
    std::vector<std::pair<int, std::uint32_t>> Pending;
    Pending.swap( _PendingArrivals );
    for ( const auto& [nRow, nClientId] : Pending )
        ProcessPlayerArrival( nRow, nClientId );
}

void CWaitingRoomView::Close()
{
    _UserList.Close();
    if ( _pWaitingList )
    {
        _pWaitingList->DeleteAll();
        _pWaitingList->Close();
    }
    _pWaitingList = nullptr;
}

void CWaitingRoomView::OnPlayerArrived( int nParticipant, std::uint32_t nClientId )
{
    if ( _bBuilt )
        ProcessPlayerArrival( nParticipant, nClientId );
    else
        _PendingArrivals.emplace_back( nParticipant, nClientId );
}

// Only arrivals still held back are dropped; a player already marked ready stays so.
void CWaitingRoomView::ForgetClient( std::uint32_t nClientId )
{
    std::erase_if( _PendingArrivals, [nClientId]( const auto& Arrival ) { return Arrival.second == nClientId; } );
}

// All refusals come before the first change, so a refused arrival leaves session and list as they
// were. True means the arrival counted, not that the room is full.
bool CWaitingRoomView::ProcessPlayerArrival( int nRow, std::uint32_t nClientId )
{
    const bool bInList = nRow >= 0 && size_t( nRow ) < _WaitingPlayers.size();
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Player  " << ( bInList ? _WaitingPlayers[size_t( nRow )].Name : CString() )
                                         << " with id " << nClientId << std::endl;
    // An accepted arrival gives its client a name below, so a client that already has one is
    // turned away here.
    if ( !_pSession->GetClientName( int( nClientId ) ).IsEmpty() )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Two!?" << nClientId << std::endl;
        return false;
    }
    // A row nobody waits for is no arrival at all, let alone the last one.
    if ( !bInList )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Refused an arrival for row " << nRow << std::endl;
        return false;
    }
    if ( _WaitingPlayers[size_t( nRow )].bReady )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Refused a second arrival for row " << nRow << std::endl;
        return false;
    }
    const CString& Name = _WaitingPlayers[size_t( nRow )].Name;
    _pSession->SetPeerName( int( nClientId ), Name );
    _WaitingPlayers[size_t( nRow )].bReady = true;
    if ( _pWaitingList && size_t( nRow ) < _pWaitingList->GetItems().size() )
        _pWaitingList->GetItems()[size_t( nRow )]->SetReady( true );
    // Every machine now knows which machine plays the player: the chat
    // names it by that player, and its commands may speak for that player
    // alone (on whichever machine hosts, a take-over's too).
    if ( int( nClientId ) != _pSession->GetClientId() )
        _pGameWorld->BindClient( int( nClientId ), Name );
    for ( const SWaitingPlayer& Player : _WaitingPlayers )
        if ( !Player.bReady )
            return true;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "All players are here. GO!" << std::endl;
    // Set before the callback runs, so that code asking AreAllPlayersHere from there already gets
    // true. Since a ready row is refused above, the last row can complete the list only once.
    _bAllPlayersHere = true;
    _OnAllHere();
    _UserList.Show( false );
    if ( _pWaitingList )
        _pWaitingList->Hide();
    return true;
}
