// The game screen's multiplayer glue: connecting the session, the waiting
// room and arrivals, network notifications, lost players and their
// takeover, and draw offers.

#include "adjudication/match.h"
#include "mapscreen/mapcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/writer.h"
#include "gamecommands/commands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "graphics/graphicalobject.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "mapscreen/gamechatview.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/ingameconnectionlistoption.h"
#include "map3d/maplightrig.h"
#include "mapscreen/servermessageview.h"
#include "network/server.h"
#include "network/session.h"
void CMapController::OnEntered()
{
    // The handshake goes on between frames (Update comes back here while
    // it does): a frame never waits for the host. A session that is not
    // connected in the end sends the player back to the main menu.
    if ( !_bGameStarted && !_pSession->IsConnected() )
    {
        if ( !_bConnecting )
            _bConnecting = _pSession->BeginConnect();
        if ( _bConnecting && _pSession->PollConnect() == CServer::CONNECT_PENDING )
        {
            if ( !_bConnectPending )
                _ConnectSince = std::chrono::steady_clock::now();
            _bConnectPending = true;
            return;
        }
        _bConnecting = false;
    }
    // A client replays what the host has done so far.
    if ( !_bGameStarted && _pSession->GetState() == SESSION_SYNCHRONISING )
        _pSession->Synchronize();
    if ( !_pSession->IsConnected() )
    {
        // A host still making its own game screen may not answer yet: a
        // client of a network game tries again on the next frames, for a
        // while, unless the host has turned it away.
        const auto Now = std::chrono::steady_clock::now();
        if ( !_bConnectPending )
            _ConnectSince = Now;
        const int nState = _pSession->GetState();
        const bool bTurnedAway = nState == SESSION_BANNED || nState == SESSION_WRONG_VERSION || nState == SESSION_REFUSED;
        _bConnectPending = IsNetworkKind( _nKind ) && !_pSession->IsHost() && !bTurnedAway && !_bGameStarted &&
                           Now - _ConnectSince < std::chrono::seconds( CONNECT_PATIENCE_SECONDS );
        if ( !_bConnectPending )
            ExitToMainMenu( 0 );
        return;
    }
    _bConnectPending = false;
    if ( IsNetworkKind( _nKind ) && !_bGameStarted )
    {
        _pChat->StartBuffer();
        // This machine's player announces itself to every machine.
        int nIndex = 0, nLocal = -1;
        for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
        {
            if ( pParticipant->GetPlayer()->GetType() == PLAYERTYPE_COMPUTER )
                continue;
            if ( pParticipant->IsLocalPlayer() && nLocal < 0 )
                nLocal = nIndex;
            ++nIndex;
        }
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Letting all know Im here..." << std::endl;
        if ( nLocal >= 0 )
            _pSession->PostOrder( new CPlayerArrived( _pArrivals.get(), nLocal, uint32_t( _pSession->GetClientId() ), _pSession->GetName() ) );
    }
    _pServerMessages->ConnectToLobby();
    if ( !_bGameStarted && ( _pSession->IsHost() || !IsNetworkKind( _nKind ) ) )
        CreateAIControllers();
    NotifyAIControllers();
}

void CMapController::BuildNetworkWindows()
{
    // The waiting room, while players are missing.
    _WaitingPlayers.clear();
    for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
        if ( pParticipant->GetPlayer()->GetType() != PLAYERTYPE_COMPUTER )
            _WaitingPlayers.push_back( SWaitingPlayer{ pParticipant->GetPlayer()->GetName(), false } );
    _bWaitingListBuilt = true;
    if ( !_bAllPlayersHere )
    {
        _pUserListWindow = MakeWindow( CString( "MultiPlayerUserList" ), 0 );
        Wire( _pUserListWindow, "CancelGameButton", _pServerMessages.get(), &CServerMessageView::CancelGame );
        ShowWindow( _pUserListWindow, true );
        CListBoxType* pType = _pGui->GetTypeOf<CListBoxType>( CString( "WaitingForplayersList" ) );
        MORVANE_ASSERT( pType );
        if ( pType && _pUserListWindow )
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
    std::vector<std::pair<int, std::uint32_t>> Pending;
    Pending.swap( _PendingArrivals );
    for ( const auto& [nRow, nClientId] : Pending )
        ProcessPlayerArrival( nRow, nClientId );

    // The chat.
    _pChat->Build();
}

void CMapController::OnPlayerArrived( int nParticipant, std::uint32_t nClientId )
{
    if ( _bWaitingListBuilt )
        ProcessPlayerArrival( nParticipant, nClientId );
    else
        _PendingArrivals.emplace_back( nParticipant, nClientId );
}

bool CMapController::ProcessPlayerArrival( int nRow, std::uint32_t nClientId )
{
    const bool bInList = nRow >= 0 && size_t( nRow ) < _WaitingPlayers.size();
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Player  " << ( bInList ? _WaitingPlayers[size_t( nRow )].Name : CString() )
                                         << " with id " << nClientId << std::endl;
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
    {
        _pGameWorld->BindClient( int( nClientId ), Name );
    }
    for ( const SWaitingPlayer& Player : _WaitingPlayers )
        if ( !Player.bReady )
            return true;
    MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "All players are here. GO!" << std::endl;
    _bGameStarted = true;
    _bAllPlayersHere = true;
    if ( _bEntered && !_bLeft )
    {
        LayoutNegotiationPanels( false );
        ShowAvatars( {} );
        BuildSpeakToRow();
    }
    ShowWindow( _pUserListWindow, false );
    if ( _pWaitingList )
        _pWaitingList->Hide();
    return true;
}

// Players that left and were taken over by the computer: on the host a
// computer player starts for each of their nations and every machine is
// told.
void CMapController::UpdateChangedParticipants()
{
    if ( _nKind == GAME_KIND_SANDBOX || _nKind == GAME_KIND_TUTORIAL )
        return;
    if ( !_pGameWorld->HasChangedParticipants() || !_pGameWorld->HasChangedParticipants() )
        return;
    CList<TParticipant*> Changed = _pGameWorld->TakeChangedParticipants();
    if ( !_pSession->IsHost() )
        return;
    for ( CList<TParticipant*>::CNode* pNode = Changed.GetHead(); pNode; pNode = pNode->_pNext )
    {
        TParticipant* pFound = nullptr;
        for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
            if ( pParticipant->GetNation() == pNode->_Value->GetNation() )
            {
                pFound = pParticipant;
                break;
            }
        MORVANE_ASSERT( pFound );
        if ( !pFound )
            continue;
        // A nation handed back to its player: its computer player stops,
        // whatever it ended of the phase stands.
        if ( pFound->GetPlayer()->GetType() != PLAYERTYPE_COMPUTER )
        {
            _AIControllers.remove_if( [&]( const std::unique_ptr<CAIController>& pAI ) {
                return pAI->GetParticipant() == pFound;
            } );
            _pSession->PostOrder( new CPlayerLostHandled( _pLostHandler.get(), PLAYER_LOST_HANDED_BACK,
                                                          pFound->GetPlayer()->GetName(), _pSession->GetName() ) );
            continue;
        }
        _AIControllers.push_back( std::make_unique<CAIController>( *_pAIHost, pFound ) );
        _pSession->PostOrder( new CPlayerLostHandled( _pLostHandler.get(), PLAYER_LOST_TAKEN_OVER,
                                                      pFound->GetPlayer()->GetName(), _pSession->GetName() ) );
    }
}

void CMapController::OnPlayerLost( const CString& PlayerName )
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
    SetWindowText( _pPlayerLostWindow, "Infotext",
                   AfterHostLeft( LocaliseName( bHost ? "Player $Name:%s$ dropped. Select Action!"
                                                      : "Player $Name:%s$ lost. Waiting for host to take action.",
                                                Names ),
                                  Lost ) );
    // Made with the screen, before the turn's windows: raised over them.
    ShowWindow( _pPlayerLostWindow, true );
    if ( _pPlayerLostWindow )
        _pPlayerLostWindow->BringToFront();
}

void CMapController::OnPlayerTakenOver( const CString& PlayerName )
{
    ShowWindow( _pPlayerLostWindow, false );
    SetWindowText( _pDecisionWindow, "Infotext", LocaliseName( "$Name:%s$ has taken over", PlayerName ) );
    ShowWindow( _pDecisionWindow, true );
    if ( _pDecisionWindow )
        _pDecisionWindow->BringToFront();
}

void CMapController::OnPlayerHandedBack( const CString& PlayerName )
{
    _LostPlayers.erase( std::remove( _LostPlayers.begin(), _LostPlayers.end(), PlayerName ), _LostPlayers.end() );
    if ( _LostPlayers.empty() )
        ShowWindow( _pPlayerLostWindow, false );
    ShowWindow( _pDecisionWindow, false );
}

void CMapController::HandBackRejoinedClient( int nClientId )
{
    if ( !_pSession->IsHost() || !IsNetworkKind( _nKind ) )
        return;
    const CString Name = _pSession->GetClientName( nClientId );
    if ( Name.IsEmpty() )
        return;
    // Still awaiting the host's choice: nobody took the nation over.
    if ( std::find( _LostPlayers.begin(), _LostPlayers.end(), Name ) != _LostPlayers.end() )
    {
        _pSession->PostOrder(
            new CPlayerLostHandled( _pLostHandler.get(), PLAYER_LOST_HANDED_BACK, Name, _pSession->GetName() ) );
        return;
    }
    const CString Computer = _pLostHandler ? _pLostHandler->TakeComputerOf( Name ) : CString();
    if ( !Computer.IsEmpty() )
        _pSession->PostOrder( new CChangePlayer( Computer, Name ) );
}

void CMapController::OnHostSavedGame()
{
    ShowWindow( _pPlayerLostWindow, false );
    SetWindowText( _pDecisionWindow, "Infotext", Localise( "Host has saved game. Game will end..." ) );
    // The host's OK leads on to the quit confirmation.
    if ( _pSession->IsHost() && _pDecisionWindow )
        Wire( _pDecisionWindow, "OKButton", _pGameMenu.get(), &CGameMenuView::ShowQuitDialog );
    ShowWindow( _pDecisionWindow, true );
    if ( _pDecisionWindow )
        _pDecisionWindow->BringToFront();
}

void CMapController::CloseDecisionWindow()
{
    ShowWindow( _pDecisionWindow, false );
}

void CMapController::ConfirmAcceptDraw()
{
    ShowWindow( _pAcceptDrawDialog, false );
    TPlayer* pLocal = _pGameWorld->GetFirstLocalPlayer();
    if ( pLocal && pLocal != TPlayer::Null() )
        _pSession->PostOrder( new CAcceptDraw( pLocal->GetName(), true ) );
}

void CMapController::CancelAcceptDraw()
{
    // Cleared without a word: nothing was offered, so nothing is withdrawn.
    if ( _pAcceptDrawBox )
        _pAcceptDrawBox->SetUnchecked();
    ShowWindow( _pAcceptDrawDialog, false );
}

void CMapController::OnNetworkNotification( int nCode )
{
    // A game that has ended is only left: whoever goes now changes
    // nothing, and the briefing of its end stays in front (a host that
    // leaves first would otherwise be taken over and its player asked for).
    if ( _WorldNews.HasGameEnded() )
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
        if ( _bHostLeft && _pSession->IsHost() && _bGameStarted && _AIControllers.empty() )
        {
            CreateAIControllers();
            NotifyAIControllers();
        }
        for ( int nId : Lost )
            OnClientLost( std::uint32_t( nId ) );
        PlaySound( SOUND_PLAYER_EVENT );
        break;
    }
    case NOTIFY_CLIENT_JOINED:
    {
        if ( !_pSession->IsHost() )
            break;
        const int nPeer = _pSession->GetNewPeerIndex();
        // Who plays: the people of the match, for the newcomer's lists.
        std::vector<TPlayer*> People;
        for ( TParticipant* pParticipant : GetMatch()->GetParticipants() )
            if ( pParticipant->GetPlayer() && pParticipant->GetPlayer()->GetType() != PLAYERTYPE_COMPUTER )
                People.push_back( pParticipant->GetPlayer() );
        try
        {
            if ( !People.empty() )
            {
                CBlob Players;
                {
                    CWriter Writer( new CMemoryFile( &Players, true, FILE_MODE_BINARY ) );
                    Writer.WriteKey( KW_playerlist );
                    Writer.BeginBlock();
                    for ( TPlayer* pPlayer : People )
                        Writer.WriteObject( KW_player, *pPlayer );
                    Writer.EndBlock();
                }
                _pSession->SendApplicationMessage( Players, nPeer );
            }
            CBlob Configuration;
            {
                CWriter Writer( new CMemoryFile( &Configuration, true, FILE_MODE_BINARY ) );
                Writer.WriteObject( KW_session_configuration, _pSession->GetSessionInfo() );
            }
            _pSession->SendApplicationMessage( Configuration, nPeer );
        }
        catch ( const CException& Error )
        {
            MORVANE_LOG( LOG_APPLICATION_DEBUG ) << Error.GetDescription() << std::endl;
        }
        break;
    }
    case NOTIFY_CLIENT_REJOINED:
        HandBackRejoinedClient( _pSession->GetRejoinedClient() );
        break;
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
        // host's choices.
        _bHostLeft = true;
        if ( _bEntered && IsNetworkKind( _nKind ) && !GetWindow( CString( "PlayerLostwindowHost" ) ) )
        {
            ShowWindow( _pPlayerLostWindow, false );
            // Over the turn's windows (the wait for the other nations).
            _pPlayerLostWindow = MakeWindow( CString( "PlayerLostwindowHost" ), 4 );
            Wire( _pPlayerLostWindow, "SaveAndQuit", &CMapController::SaveMultiplayerGameButton );
            Wire( _pPlayerLostWindow, "UseAI", &CMapController::UseAIForLostPlayers );
            ShowWindow( _pPlayerLostWindow, false );
        }
        break;
    case NOTIFY_TAKE_OVER_FAILED:
        _pServerMessages->ShowHostLost( _bHostLeft );
        break;
    default: break;
    }
}

CString CMapController::AfterHostLeft( const CString& Text, const std::vector<CString>& Lost ) const
{
    // Only the loss of the player of the host that left says so: a client
    // that leaves later has only left.
    if ( !_bHostLeft || _HostLeftName.IsEmpty() || std::find( Lost.begin(), Lost.end(), _HostLeftName ) == Lost.end() )
        return Text;
    return Localise( _pSession->IsHost() ? "The host has left the game. This machine hosts it from now on."
                                         : "The host has left the game. Another machine hosts it from now on." ) +
           CString( "\n" ) + Text;
}

void CMapController::OnClientLost( std::uint32_t nClientId )
{
    if ( !_pSession->IsHost() || !_bAllPlayersHere || !IsNetworkKind( _nKind ) )
        return;
    const CString Name = _pSession->GetClientName( int( nClientId ) );
    SetWindowText( _pPlayerLostWindow, "Infotext",
                   AfterHostLeft( LocaliseName( "Player $Name:%s$ dropped. Select Action!", Name ), { Name } ) );
    ShowWindow( _pPlayerLostWindow, true );
    if ( _pPlayerLostWindow )
        _pPlayerLostWindow->BringToFront();
    _LostPlayers.push_back( Name );
    _pSession->PostOrder( new CPlayerLost( _pLostHandler.get(), Name, _pSession->GetName() ) );
}

void CMapController::UseAIForLostPlayers()
{
    if ( !_pSession->IsHost() )
        return;
    TPlayerRepository* pPlayers = GetMatch()->GetPlayerRepository();
    std::set<std::string> Taken;
    for ( TParticipant* pParticipant : _pGameWorld->GetParticipants() )
        if ( pParticipant->GetPlayer() )
            Taken.insert( pParticipant->GetPlayer()->GetName().GetCharPtr() );
    std::vector<CString> Left;
    for ( const CString& Lost : _LostPlayers )
    {
        TPlayer* pChosen = nullptr;
        if ( pPlayers )
            for ( const CList<TPlayer*>::CNode* pNode = pPlayers->GetPlayers().GetHead(); pNode && !pChosen;
                  pNode = pNode->_pNext )
                if ( pNode->_Value->GetType() == PLAYERTYPE_COMPUTER && !Taken.count( pNode->_Value->GetName().GetCharPtr() ) )
                    pChosen = pNode->_Value;
        // No free computer player: the name waits for the next choice.
        if ( !pChosen )
        {
            Left.push_back( Lost );
            continue;
        }
        Taken.insert( pChosen->GetName().GetCharPtr() );
        if ( _pLostHandler )
            _pLostHandler->NoteTakenOver( Lost, pChosen->GetName() );
        _pSession->PostOrder( new CChangePlayer( Lost, pChosen->GetName() ) );
    }
    _LostPlayers = Left;
    if ( _LostPlayers.empty() )
        ShowWindow( _pPlayerLostWindow, false );
}

CCheckBox* CMapController::GetAcceptDrawBox() const
{
    return _pAcceptDrawBox;
}

void CMapController::OnAcceptDrawChanged()
{
    if ( !_pAcceptDrawBox )
        return;
    if ( _pAcceptDrawBox->IsChecked() )
    {
        ShowWindow( _pAcceptDrawDialog, true );
        if ( _pAcceptDrawDialog )
            _pAcceptDrawDialog->BringToFront();
        return;
    }
    TPlayer* pLocal = _pGameWorld->GetFirstLocalPlayer();
    if ( pLocal && pLocal != TPlayer::Null() )
        _pSession->PostOrder( new CAcceptDraw( pLocal->GetName(), false ) );
}
