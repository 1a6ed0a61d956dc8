#include "mapscreen/lostplayersview.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "adjudication/match.h"
#include "foundation/internationalizedtext.h"
#include "gamecommands/commands.h"
#include "gameworld/gameworld.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gui/fixedwindow.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/newcomerbriefing.h"
#include "mapscreen/savingview.h"
#include "mapscreen/servermessageview.h"
#include "mapscreen/waitingroomview.h"
#include "gamemodel/gamemodeltext.h"

CLostPlayersView::CLostPlayersView( CGameScreenHost& Host, std::unique_ptr<CPlayerLostHandler> pLostHandler, CSavingView& Saving,
                                    CGameMenuView& GameMenu, CServerMessageView& ServerMessages, CWaitingRoomView& WaitingRoom,
                                    std::function<void()> OnHostingTakenOver )
    : CGameScreenView( Host ), _Saving( Saving ), _GameMenu( GameMenu ), _ServerMessages( ServerMessages ),
      _WaitingRoom( WaitingRoom ), _OnHostingTakenOver( std::move( OnHostingTakenOver ) ), _pLostHandler( std::move( pLostHandler ) )
{
    _pLostHandler->GetListeners().AddListener( this );
    _pSession->AddListener( this );
}

CLostPlayersView::~CLostPlayersView()
{
    Close();
    _pSession->RemoveListener( this );
    _pLostHandler->GetListeners().RemoveListener( this );
}

void CLostPlayersView::BuildLostWindow()
{
    const bool bHost = _pSession->IsHost() && IsNetworkKind( _nKind );
    _PlayerLost.Open( _Host, CString( bHost ? "PlayerLostwindowHost" : "PlayerLostwindowClient" ), 0 );
    _bHostChoices = bHost;
    if ( bHost )
        WireHostChoices();
    _PlayerLost.Show( false );
}

void CLostPlayersView::WireHostChoices()
{
    _PlayerLost.Wire( "SaveAndQuit", &_Saving, &CSavingView::SaveMultiplayerGameButton );
    _PlayerLost.Wire( "UseAI", this, &CLostPlayersView::UseAIForLostPlayers );
}

void CLostPlayersView::BuildDecisionWindow()
{
    _Decision.Open( _Host, CString( "PlayerLostwindowClientDone" ), 0 );
    _Decision.Wire( "OKButton", this, &CLostPlayersView::CloseDecisionWindow );
    _Decision.Show( false );
}

void CLostPlayersView::Close()
{
    _PlayerLost.Close();
    _Decision.Close();
}

CString CLostPlayersView::LocaliseName( const char* pKey, const CString& Name ) const
{
    CInternationalizedText Text = CString( CONTEXT ).Localise( CString( pKey ) );
    Text.SetStringArgument( CString( "Name" ), Name );
    return Text.GetText( GetScreenLanguage() );
}

void CLostPlayersView::ShowLost( const CString& Text )
{
    SetWindowText( _PlayerLost.Get(), "Infotext", Text );
    // Made with the screen, before the turn's windows: raised over them.
    _PlayerLost.Show( true );
    if ( _PlayerLost )
        _PlayerLost->BringToFront();
}

void CLostPlayersView::OnPlayerLost( const CString& PlayerName )
{
    const bool bHost = _pSession->IsHost() && IsNetworkKind( _nKind );
    // The host names every player still waiting for its decision.
    CString Names = PlayerName;
    std::vector<CString> Lost{ PlayerName };
    if ( bHost )
    {
        Names = CString();
        Lost = _LostPlayers;
        for ( const CString& Name : _LostPlayers )
            Names = Names.IsEmpty() ? Name : Names + CString( " " ) + Name;
    }
    ShowLost( AfterHostLeft( LocaliseName( bHost ? "Player $Name:%s$ dropped. Select Action!"
                                                 : "Player $Name:%s$ lost. Waiting for host to take action.",
                                           Names ),
                             Lost ) );
}

void CLostPlayersView::OnPlayerTakenOver( const CString& PlayerName )
{
    _PlayerLost.Show( false );
    SetWindowText( _Decision.Get(), "Infotext", LocaliseName( "$Name:%s$ has taken over", PlayerName ) );
    _Decision.Show( true );
    if ( _Decision )
        _Decision->BringToFront();
}

void CLostPlayersView::OnPlayerHandedBack( const CString& PlayerName )
{
    const bool bWaiting = std::find( _LostPlayers.begin(), _LostPlayers.end(), PlayerName ) != _LostPlayers.end();
    _LostPlayers.erase( std::remove( _LostPlayers.begin(), _LostPlayers.end(), PlayerName ), _LostPlayers.end() );
    if ( _LostPlayers.empty() )
        _PlayerLost.Show( false );
    else if ( bWaiting && _pSession->IsHost() && IsNetworkKind( _nKind ) )
    {
        // The host's choice names only the players still lost.
        CString Names;
        for ( const CString& Name : _LostPlayers )
            Names = Names.IsEmpty() ? Name : Names + CString( " " ) + Name;
        ShowLost( AfterHostLeft( LocaliseName( "Player $Name:%s$ dropped. Select Action!", Names ), _LostPlayers ) );
    }
    _Decision.Show( false );
}

void CLostPlayersView::HandBackRejoinedClient( int nClientId )
{
    if ( !_pSession->IsHost() || !IsNetworkKind( _nKind ) )
        return;
    const CString Name = _pSession->GetClientName( nClientId );
    if ( Name.IsEmpty() )
        return;
    // Still awaiting the host's choice: nobody took the nation over.
    if ( std::find( _LostPlayers.begin(), _LostPlayers.end(), Name ) != _LostPlayers.end() )
    {
        _pSession->PostOrder( new CPlayerLostHandled( _pLostHandler.get(), PLAYER_LOST_HANDED_BACK, Name, _pSession->GetName() ) );
        return;
    }
    const CString Computer = _pLostHandler->TakeComputerOf( Name );
    if ( !Computer.IsEmpty() )
        _pSession->PostOrder( new CChangePlayer( Computer, Name ) );
}

void CLostPlayersView::OnHostSavedGame()
{
    _PlayerLost.Show( false );
    SetWindowText( _Decision.Get(), "Infotext", Localise( "Host has saved game. Game will end..." ) );
    // The host's OK leads on to the quit confirmation.
    if ( _pSession->IsHost() )
        _Decision.Wire( "OKButton", &_GameMenu, &CGameMenuView::ShowQuitDialog );
    _Decision.Show( true );
    if ( _Decision )
        _Decision->BringToFront();
}

void CLostPlayersView::CloseDecisionWindow()
{
    _Decision.Show( false );
}

void CLostPlayersView::OnNetworkNotification( int nCode )
{
    // A game that has ended is only left: whoever goes now changes
    // nothing, and the briefing of its end stays in front (a host that
    // leaves first would otherwise be taken over and its player asked for).
    if ( _pGameWorld->HasGameEnded() )
        return;
    switch ( nCode )
    {
    case NOTIFY_CLIENTS_LOST:
    {
        // The clients lost since the last notification (a take-over loses
        // the old host and whoever did not come back at once) are the
        // latest entries of the session's list.
        const std::vector<int>& All = _pSession->GetLostClients();
        const long nTotal = _pSession->GetLostClientCount();
        const size_t nNew = size_t( std::clamp( nTotal - long( _nLostClientsHandled ), 0L, long( All.size() ) ) );
        const std::vector<int> Lost( All.end() - std::ptrdiff_t( nNew ), All.end() );
        _nLostClientsHandled = size_t( nTotal );
        // A machine that took over hosting runs the computer players from
        // now on.
        if ( _bHostLeft && _pSession->IsHost() )
            _OnHostingTakenOver();
        for ( int nId : Lost )
        {
            _WaitingRoom.ForgetClient( std::uint32_t( nId ) );
            OnClientLost( std::uint32_t( nId ) );
        }
        PlaySound( SOUND_PLAYER_EVENT );
        break;
    }
    case NOTIFY_CLIENT_JOINED:
        if ( _pSession->IsHost() )
            BriefNewcomer( *_pSession, *_pGameWorld->GetMatch(), _pSession->GetNewPeerIndex() );
        break;
    case NOTIFY_CLIENT_REJOINED: HandBackRejoinedClient( _pSession->GetRejoinedClient() ); break;
    case NOTIFY_SERVER_LOST:
        // The host is gone: a machine takes over and the players of the
        // host are handed over like any that leave; the windows that say
        // so of the host's player say first that the host left.
        _bHostLeft = true;
        if ( const CString Host = _pSession->GetClientName( _pSession->GetHostId() ); !Host.IsEmpty() )
            _HostLeftName = Host;
        break;
    case NOTIFY_TAKING_OVER:
        // This machine hosts from now on: its lost-player window offers the
        // host's choices, over the turn's windows (the wait for the other
        // nations).
        _bHostLeft = true;
        if ( _PlayerLost && IsNetworkKind( _nKind ) && !_bHostChoices )
        {
            _PlayerLost.Open( _Host, CString( "PlayerLostwindowHost" ), 4 );
            _bHostChoices = true;
            WireHostChoices();
            _PlayerLost.Show( false );
        }
        break;
    case NOTIFY_TAKE_OVER_FAILED: _ServerMessages.ShowHostLost( _bHostLeft ); break;
    default: break;
    }
}

CString CLostPlayersView::AfterHostLeft( const CString& Text, const std::vector<CString>& Lost ) const
{
    // Only the loss of the player of the host that left says so: a client
    // that leaves later has only left.
    if ( !_bHostLeft || _HostLeftName.IsEmpty() || std::find( Lost.begin(), Lost.end(), _HostLeftName ) == Lost.end() )
        return Text;
    if ( _pSession->IsHost() )
        return Localise( "The host has left the game. This machine hosts it from now on." ) + CString( "\n" ) + Text;
    // The machine that took over is named by its own player, as it told.
    if ( _NewHostName.IsEmpty() || _NewHostName == _HostLeftName )
        return Localise( "The host has left the game. Another machine hosts it from now on." ) + CString( "\n" ) + Text;
    return LocaliseName( "The host has left the game. $Name:%s$ hosts it from now on.", _NewHostName ) + CString( "\n" ) +
           Text;
}

void CLostPlayersView::OnHostTakenOver( const CString& LostHost, const CString& NewHost )
{
    // Told by the new host, even to a machine that noticed no loss itself.
    if ( _pSession->IsHost() )
        return;
    _bHostLeft = true;
    _HostLeftName = LostHost;
    _NewHostName = NewHost;
}

void CLostPlayersView::OnClientLost( std::uint32_t nClientId )
{
    if ( !_pSession->IsHost() || !_WaitingRoom.AreAllPlayersHere() || !IsNetworkKind( _nKind ) )
        return;
    const CString Name = _pSession->GetClientName( int( nClientId ) );
    ShowLost( AfterHostLeft( LocaliseName( "Player $Name:%s$ dropped. Select Action!", Name ), { Name } ) );
    _LostPlayers.push_back( Name );
    // The loss of the host that left names this machine, by its player, as
    // the one that hosts from now on.
    const bool bHostThatLeft = _bHostLeft && !_HostLeftName.IsEmpty() && Name == _HostLeftName;
    const CString NewHost = bHostThatLeft ? _pSession->GetClientName( _pSession->GetClientId() ) : CString();
    _pSession->PostOrder( new CPlayerLost( _pLostHandler.get(), Name, _pSession->GetName(), NewHost ) );
}

void CLostPlayersView::UseAIForLostPlayers()
{
    if ( !_pSession->IsHost() )
        return;
    TPlayerRepository* pPlayers = _pGameWorld->GetMatch()->GetPlayerRepository();
    std::set<std::string> Taken;
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
        if ( pParticipant->GetPlayer() )
            Taken.insert( pParticipant->GetPlayer()->GetName().GetCharPtr() );
    std::vector<CString> Left;
    for ( const CString& Lost : _LostPlayers )
    {
        TPlayer* pChosen = nullptr;
        if ( pPlayers )
            for ( const CList<TPlayer*>::CNode* pNode = pPlayers->GetPlayers().GetHead(); pNode && !pChosen; pNode = pNode->_pNext )
                if ( pNode->_Value->GetType() == PLAYERTYPE_COMPUTER && !Taken.count( pNode->_Value->GetName().GetCharPtr() ) )
                    pChosen = pNode->_Value;
        // No free computer player: the name waits for the next choice.
        if ( !pChosen )
        {
            Left.push_back( Lost );
            continue;
        }
        Taken.insert( pChosen->GetName().GetCharPtr() );
        _pLostHandler->NoteTakenOver( Lost, pChosen->GetName() );
        _pSession->PostOrder( new CChangePlayer( Lost, pChosen->GetName() ) );
    }
    _LostPlayers = Left;
    if ( _LostPlayers.empty() )
        _PlayerLost.Show( false );
}
