/*
 * Runs the screen on which the users of a networked game gather, take seats and start a match. The
 * constructor makes the windows and the session objects before it listens to the session, so that
 * commands find what they act on. Choices that concern every machine are posted as orders, and the
 * screen follows when its listener methods are called. Picking the match, removing users and
 * starting are the host's alone. Both ways out, back and start, detach the screen from the session
 * before handing control on.
 */
#include "gameentry/hostgamescreen.h"

#include "gui/fixedwindow.h"

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "adjudication/match.h"
#include "foundation/internationalizedtext.h"
#include "foundation/log.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/gamestart.h"
#include "gameentry/hostgamecommands.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/player.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/playerrepository.h"
#include "gui/button.h"
#include "gui/checkbox.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "network/sessioninfo.h"
#include "system/sound.h"
#include "system/systemconfig.h"

namespace
{
constexpr int GAME_STATUS_RUNNING = 2;
} // namespace

CHostGameScreen::CHostGameScreen( CHostGameScreenOwner* pOwner, const THostGameContext& Context, CSession* pSession )
    : CHostGameScreen( pOwner, Context, pSession, nullptr )
{
}

// pSession must not be null: its name is read in the initialiser list. The four views receive this
// screen before the constructor body has run, so their constructors may keep the reference but
// should not call through it. A stored match counts only on the host.
CHostGameScreen::CHostGameScreen( CHostGameScreenOwner* pOwner, const THostGameContext& Context, CSession* pSession,
                                  Match* pStored )
    : _pOwner( pOwner ), _Context( Context ), _pGui( Context.pGui ), _pSession( pSession ),
      _SessionName( pSession->GetName() ), _Chat( *this ), _Rules( *this ), _Seats( *this ), _Load( *this )
{
    // Session objects and commands read from now on belong to the game
    // session.
    if ( _Context.pConfig )
        _Context.pConfig->SetThreadString( CString( "SessionName" ), _SessionName );
    // The repositories travel as void pointers under these names, so whoever reads them back must
    // cast to the same types. They are set before any session object is made or any command
    // replayed.
    _pSession->SetNamedValue( CString( "MapRepository" ), static_cast<void*>( _Context.pMaps ) );
    _pSession->SetNamedValue( CString( "PlayerRepository" ), static_cast<void*>( _Context.pPlayers ) );
    SetTurnTimerListener( *_pSession, &_Rules );

    // Without a GUI no window is opened, which is why the methods below test the windows before
    // they use them.
    if ( _pGui )
        MakeWindows();
    MakeSessionObjects();
    ReadScenarios();

    // Notifications can reach the screen from here on, so the windows, the session objects and the
    // scenario names have to be ready by now.
    _pSession->AddListener( this );
    // A joining machine replays what the host has done so far into the
    // objects just made.
    if ( _pSession->GetState() == SESSION_SYNCHRONISING )
        _pSession->Synchronize();
    // The host starts from the stored game it opens again, or else from
    // the first scenario.
    if ( IsHost() && pStored )
        SelectMatch( *pStored );
    else if ( IsHost() )
        SelectScenario();
    // A connection made before the screen began to listen is handled here by hand. Should the
    // notification come as well, _bUserAdded keeps the user from being added twice.
    if ( _pSession->IsConnected() )
        OnNetworkNotification( NOTIFY_CONNECTED );
}

void CHostGameScreen::MakeWindows()
{
    CScene* pScene = _Context.pBackgroundScene;
    _HostGameWindow.Open( *_pGui, CString( "HostGameWindow" ), pScene );
    _HostGameWindow.Wire( "BackButton", this, &CHostGameScreen::OnBack );
    _HostGameWindow.Wire( "StartButton", this, &CHostGameScreen::OnStart );
    _HostGameWindow.Wire( "SetupPlayerRandomButton", this, &CHostGameScreen::OnRandomPlayers );
    // On the other machines the load button is left without a handler too, and OnConnected hides
    // it.
    if ( IsHost() )
    {
        _HostGameWindow.Wire( "MapRightArrow", this, &CHostGameScreen::OnMapRight );
        _HostGameWindow.Wire( "MapLeftArrow", this, &CHostGameScreen::OnMapLeft );
        _HostGameWindow.Wire( "LoadButton", this, &CHostGameScreen::OnLoadButton );
    }
    else
        for ( const char* pArrow : { "MapRightArrow", "MapLeftArrow" } )
            if ( CButton* pButton = _HostGameWindow->GetButton( CString( pArrow ) ) )
                pButton->Disable();
    // It stays hidden until OnConnected shows it.
    _HostGameWindow->Hide();
    _Chat.OpenWindow();
    _KickedWindow.Open( *_pGui, CString( "KickedWindow" ), pScene );
    _KickedWindow.Wire( "OK_Button", this, &CHostGameScreen::OnBack );
    _PlayerNotSelectedWindow.Open( *_pGui, CString( "PlayerNotSelected" ), pScene );
    _PlayerNotSelectedWindow.Wire( "OK_Button", this, &CHostGameScreen::OnWarningOk );
    _PlayerNotArrivedWindow.Open( *_pGui, CString( "PlayerNotArrived" ), pScene );
    _PlayerNotArrivedWindow.Wire( "OK_Button", this, &CHostGameScreen::OnWarningOk );
    _NetworkInfoWindow.Open( *_pGui, CString( "NetworkInfoWindow" ), pScene );
    _NetworkInfoWindow.Wire( "OK_Button", this, &CHostGameScreen::OnBack );
    _Load.OpenWindow();
    for ( CWindow* pWindow : { _KickedWindow.Get(), _PlayerNotSelectedWindow.Get(), _PlayerNotArrivedWindow.Get(),
                               _NetworkInfoWindow.Get(), _Load.GetWindow() } )
        pWindow->Hide();
    // The messages ask to be read and confirmed: nothing behind them takes
    // a click while they are up.
    for ( CWindow* pWindow :
          { _KickedWindow.Get(), _PlayerNotSelectedWindow.Get(), _PlayerNotArrivedWindow.Get(), _NetworkInfoWindow.Get() } )
        if ( auto* pMessage = dynamic_cast<CFixedWindow*>( pWindow ) )
            pMessage->SetCapturesInput( true );
    _Load.MakeFileList();
    _Chat.ShowWindow();
    _Rules.Build();
}

void CHostGameScreen::MakeSessionObjects()
{
    _Chat.StartBuffer();
    _pUserList = CreateHostGameUserList( _pGui, _Context.pGraphics, _SessionName );
    if ( _pUserList )
    {
        _pGui->PushObject( _pUserList );
        // The rows report back through OnKickUser and OnBanUser, so the destructor has to clear
        // this listener before the screen is gone.
        _pUserList->SetRowListener( this );
        if ( IsHost() )
            _pUserList->ShowModeration( _pSession->GetClientId() );
        // Who comes and goes, and why, is a line of the chat on every
        // machine.
        _pUserList->SetUserEventHandler( [this]( const CString& Name, int nDeparture ) { _Chat.OnUserEvent( Name, nDeparture ); } );
    }
    _pConfiguration = std::make_unique<CMultiplayerConfiguration>( _SessionName );
    _pConfiguration->GetListeners().AddListener( this );
    _pSetupUserList = std::make_unique<CSetupUserList>( _SessionName, _Context.pPlayers, _Context.pUser );
    _pSetupUserList->GetListeners().AddListener( this );
    // The player slots: made after the shared session objects, so that
    // their numbers are the same on every machine.
    _Seats.Build();
}

void CHostGameScreen::ReadScenarios()
{
    std::error_code Error;
    for ( const auto& Entry : std::filesystem::directory_iterator( "Scenario", Error ) )
    {
        const std::string Name = Entry.path().filename().string();
        // The size test must come first: for a name of two characters size() - 3 would wrap round
        // to a huge position and compare would throw. "a.txt" has five characters and is compared
        // from position 2.
        if ( Entry.is_regular_file( Error ) && Name.size() >= 3 && Name.compare( Name.size() - 3, 3, "txt" ) == 0 )
            _Scenarios.emplace_back( Name.c_str() );
    }
    // _nScenario is an index into this list and the arrows step through it, so the order must not
    // depend on the directory's, which is unspecified.
    std::sort( _Scenarios.begin(), _Scenarios.end(),
               []( const CString& a, const CString& b ) { return std::string( a.GetCharPtr() ) < b.GetCharPtr(); } );
}

CHostGameScreen::~CHostGameScreen()
{
    // OnBack and OnStartGame have detached already; this covers a screen that is deleted in
    // another way.
    Detach();
    // All buttons lose their handlers before anything is taken apart, so that a click cannot reach
    // a half-closed screen.
    for ( CScreenWindow* pWindow :
          { &_HostGameWindow, &_KickedWindow, &_PlayerNotSelectedWindow, &_PlayerNotArrivedWindow, &_NetworkInfoWindow } )
        pWindow->Unwire();
    // The nation list stops hearing the set-up user list before that goes;
    // the manager deletes the closed list and its rows later.
    _Seats.Close();
    _Chat.Close();
    if ( _pConfiguration )
        _pConfiguration->GetListeners().RemoveListener( this );
    if ( _pSetupUserList )
        _pSetupUserList->GetListeners().RemoveListener( this );
    if ( _pUserList )
    {
        _pUserList->ClearRowListener( this );
        _pUserList->Close();
    }
    _Rules.Close();
    _Load.Close();
    // The windows close last, because the rules' groups closed above hold boxes that lie in the
    // main window.
    for ( CScreenWindow* pWindow :
          { &_HostGameWindow, &_KickedWindow, &_PlayerNotSelectedWindow, &_PlayerNotArrivedWindow, &_NetworkInfoWindow } )
        pWindow->Close();
}

void CHostGameScreen::Detach()
{
    // A second call returns before it touches _pSession. The listeners on the configuration and
    // the set-up user list are not removed here but in the destructor.
    if ( _bDetached )
        return;
    _bDetached = true;
    _pSession->RemoveListener( this );
    SetTurnTimerListener( *_pSession, nullptr );
}

CWindow* CHostGameScreen::GetWindow( const char* pName ) const
{
    // Null is the answer both for a name that is not in this table and for a window that was not
    // opened. pName itself must not be null, as it is compared as a string.
    const std::pair<const char*, CWindow*> Windows[] = { { "HostGameWindow", _HostGameWindow.Get() },
                                                         { "ChatWindow", _Chat.GetWindow() },
                                                         { "KickedWindow", _KickedWindow.Get() },
                                                         { "PlayerNotSelected", _PlayerNotSelectedWindow.Get() },
                                                         { "PlayerNotArrived", _PlayerNotArrivedWindow.Get() },
                                                         { "NetworkInfoWindow", _NetworkInfoWindow.Get() },
                                                         { "LoadWindow", _Load.GetWindow() } };
    for ( const auto& Entry : Windows )
        if ( std::string( Entry.first ) == pName )
            return Entry.second;
    return nullptr;
}

CString CHostGameScreen::Localise( const char* pKey ) const
{
    // The key is the English sentence itself, so rewording a message at its call also changes the
    // key that is looked up.
    return CString( CONTEXT ).Localise( CString( pKey ) ).GetText( GetScreenLanguage() );
}

void CHostGameScreen::PlaySound( int nSound )
{
    if ( CSound* pSound = GetSound() )
        pSound->Play( nSound );
}

Match* CHostGameScreen::GetMatch() const
{
    // Null before MakeSessionObjects has made the configuration. The match remains the
    // configuration's until OnStartGame takes it, so callers must not delete it.
    return _pConfiguration ? _pConfiguration->GetMatch() : nullptr;
}

CString CHostGameScreen::GetInfoText() const
{
    CTextBox* pBox = _NetworkInfoWindow ? _NetworkInfoWindow->GetTextBox( CString( "Infotext" ) ) : nullptr;
    return pBox ? pBox->GetText() : CString();
}

void CHostGameScreen::HideWindows()
{
    // The kicked window is not among those hidden here, so it stays up if another message follows;
    // OnBack hides it separately.
    _Load.Hide();
    for ( CWindow* pWindow : { _HostGameWindow.Get(), _PlayerNotSelectedWindow.Get(),
                               _NetworkInfoWindow.Get(), _PlayerNotArrivedWindow.Get() } )
        if ( pWindow )
            pWindow->Hide();
    if ( _pUserList )
        _pUserList->Hide();
    _Chat.Hide();
    _Seats.Hide();
}

void CHostGameScreen::ShowInfo( const char* pKey )
{
    // The message takes the place of the whole screen and its OK button runs OnBack, so this is
    // only for conditions that end the user's stay.
    HideWindows();
    if ( !_NetworkInfoWindow )
        return;
    if ( CTextBox* pBox = _NetworkInfoWindow->GetTextBox( CString( "Infotext" ) ) )
        pBox->SetText( Localise( pKey ) );
    _NetworkInfoWindow->Show();
    _NetworkInfoWindow->BringToFront();
}

// ---------------------------------------------------------------------------
// The network

void CHostGameScreen::OnNetworkNotification( int nCode )
{
    switch ( nCode )
    {
    case NOTIFY_CONNECTED:
        OnConnected();
        break;
    case NOTIFY_SERVER_LOST:
    case NOTIFY_TAKE_OVER_FAILED:
        PlaySound( SOUND_LOST );
        ShowInfo( "The host has left the game." );
        break;
    // Nothing is shown at this point; only NOTIFY_TAKE_OVER_FAILED is reported to the user as the
    // loss of the host.
    case NOTIFY_TAKING_OVER:
        break;
    case NOTIFY_CLIENTS_LOST:
    {
        if ( !IsHost() )
            break;
        // The numbers are copied because RemoveUser kicks clients while the loop runs. A client
        // without a row is passed over: it has no name here to remove.
        const std::vector<int> Lost = _pSession->GetLostClients();
        for ( int nId : Lost )
            if ( FindRow( nId ) )
                RemoveUser( nId, USER_LEFT );
        break;
    }
    case NOTIFY_REMOVED:
        ShowRemoved();
        break;
    default:
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Unhandled network notification " << nCode;
        break;
    }
}

void CHostGameScreen::OnConnected()
{
    // Both the constructor and a notification lead here. A taken name leaves _bUserAdded false, so
    // a later notification checks the name again.
    if ( _bUserAdded || _bStarted )
        return;
    const CString UserName = _Context.pUser ? _Context.pUser->GetName() : CString();
    // An unknown name is answered with TPlayer::Null(), not with a null pointer. On a joining
    // machine the constructor has replayed the session before this runs, so the check sees
    // whatever the replay put into the repository.
    _bNameTaken = _Context.pPlayers && _Context.pPlayers->FindPlayer( UserName ) != TPlayer::Null();
    if ( _HostGameWindow )
    {
        _HostGameWindow->Show();
        // Public joins belong to saved lobby games only.
        if ( CCheckBox* pBox = _HostGameWindow->GetCheckBox( CString( "AllowPublicJoinsInSaveGameBox" ) ) )
            pBox->Hide();
        if ( CTextBox* pText = _HostGameWindow->GetTextBox( CString( "AllowPublicJoinsInSaveGameText" ) ) )
            pText->Hide();
        // What only the host does is not offered elsewhere.
        if ( !IsHost() )
        {
            for ( const char* pName : { "StartButton", "SetupPlayerRandomButton" } )
            {
                if ( CButton* pButton = _HostGameWindow->GetButton( CString( pName ) ) )
                    pButton->Hide();
                // The label's name is the button's with "Label" added, such as "StartButtonLabel";
                // a window without it is accepted.
                if ( CTextBox* pLabel = _HostGameWindow->GetTextBox( CString( pName ) + CString( "Label" ) ) )
                    pLabel->Hide();
            }
            // The load button carries its own text.
            if ( CButton* pLoad = _HostGameWindow->GetButton( CString( "LoadButton" ) ) )
                pLoad->Hide();
        }
    }
    _Chat.ShowWindow();
    if ( _pUserList )
        _pUserList->Show();
    _Seats.Refresh();
    if ( _bNameTaken )
    {
        ShowInfo( "Your name is taken. Please pick another." );
        return;
    }
    // Set before the order is posted, so that a notification arriving in between cannot post it
    // again.
    _bUserAdded = true;
    // The host adds the user's row to the user list when the set-up user
    // list has the user (OnPlayerAdded): only the host names who is
    // connected.
    TStandardPlayer Me( UserName, _Context.pUser ? _Context.pUser->GetAvatarName() : CString( "Owl3D" ), TNumericId( 1 ),
                        CString(), _Context.pUser, PLAYERTYPE_NEW );
    // Me is a local, so the pointer given to the command is good only until this method returns.
    _pSession->PostOrder( new CAddHumanPlayerToGameCommand( _pSetupUserList.get(), &Me, _SessionName ) );
}

void CHostGameScreen::ShowRemoved()
{
    HideWindows();
    PlaySound( SOUND_LOST );
    if ( !_KickedWindow )
        return;
    // A kick lets the user come back; a ban does not.
    if ( CTextBox* pText = _KickedWindow->GetTextBox( CString( "KickedText" ) ) )
        pText->SetText( Localise( _pSession->WasBannedByHost() ? "The host has banned you from this game."
                                                                : "The host has removed you from the game. You may join it again." ) );
    _KickedWindow->Show();
    _KickedWindow->BringToFront();
}

// ---------------------------------------------------------------------------
// Users

CHostGameUserOption* CHostGameScreen::FindRow( int nPlayerNumber ) const
{
    return _pUserList ? _pUserList->FindRow( nPlayerNumber ) : nullptr;
}

std::vector<CHostGameUserOption*> CHostGameScreen::GetUserRows() const
{
    return _pUserList ? _pUserList->GetItems() : std::vector<CHostGameUserOption*>();
}

void CHostGameScreen::OnKickUser( int nPlayerNumber )
{
    RemoveUser( nPlayerNumber, USER_KICKED );
}

void CHostGameScreen::OnBanUser( int nPlayerNumber )
{
    RemoveUser( nPlayerNumber, USER_BANNED );
}

void CHostGameScreen::RemoveUser( int nPlayerNumber, int nDeparture )
{
    const bool bBan = nDeparture == USER_BANNED;
    // Only the host removes users, and never itself.
    if ( !IsHost() || nPlayerNumber == _pSession->GetClientId() )
        return;
    // Looked up before the client is kicked, because the row is where the user's name comes from.
    CHostGameUserOption* pRow = FindRow( nPlayerNumber );
    // A ban is followed by the kick as well. It goes first, so that there is no moment at which
    // the client is out but not yet banned.
    if ( bBan )
        _pSession->BanClient( nPlayerNumber );
    _pSession->KickClient( nPlayerNumber );
    // A client that never got a row has no name to clear away, so the session calls above are all
    // it needs.
    if ( !pRow )
        return;
    // A copy, because the name is still used after the order that removes the row has been posted.
    const CString Name = pRow->GetName();
    if ( _pOwner )
        _pOwner->OnUserRemoved( Name );
    // A banned user stays out: coming back under the name is sent away
    // again. A kicked one may join again.
    if ( bBan )
        _RemovedNames.push_back( Name );
    _Seats.ReplaceLeavingPlayer( Name );
    if ( _pUserList )
        _pSession->PostOrder( new CRemovePlayerCommand( _pUserList, _SessionName, nPlayerNumber, nDeparture ) );
    TPlayer* pPlayer = _Context.pPlayers->FindPlayer( Name );
    if ( pPlayer != TPlayer::Null() )
        _pSession->PostOrder( new CRemoveHumanPlayerFromGameCommand( _pSetupUserList.get(), pPlayer, _SessionName ) );
}

void CHostGameScreen::OnPlayerAdded( TPlayer* pPlayer )
{
    if ( IsHost() && pPlayer && pPlayer != TPlayer::Null() )
    {
        // A player with no recorded owner is counted as the host's, so that its row always carries
        // a client number.
        int nOwner = _pSetupUserList->GetOwnerClientId( pPlayer->GetName() );
        if ( nOwner == NO_CLIENT_ID )
            nOwner = HOST_CLIENT_ID;
        // An owner with this machine's own number passes whatever the name, so the host never
        // kicks itself. For anyone else a name in _RemovedNames, which only bans fill, is refused.
        if ( nOwner != _pSession->GetClientId() &&
             std::find( _RemovedNames.begin(), _RemovedNames.end(), pPlayer->GetName() ) != _RemovedNames.end() )
        {
            // The player is already in the set-up user list when this is called, so the kick alone
            // is not enough: an order has to take it out again on every machine. No row is made
            // for it.
            _pSession->KickClient( nOwner );
            _pSession->PostOrder( new CRemoveHumanPlayerFromGameCommand( _pSetupUserList.get(), pPlayer, _SessionName ) );
        }
        else if ( _pUserList )
            _pSession->PostOrder( new CAddPlayerCommand( _pUserList, _SessionName, pPlayer->GetName(), nOwner ) );
    }
    // The seats are told of a refused player too; OnPlayerRemoved is what takes it off them again.
    _Seats.OnUserAdded( pPlayer );
    _Seats.Refresh();
}

void CHostGameScreen::OnPlayerRemoved( TPlayer* pPlayer )
{
    _Seats.OnUserRemoved( pPlayer );
    _Seats.Refresh();
}

// ---------------------------------------------------------------------------
// Scenario

void CHostGameScreen::OnMatchChanged()
{
    Match* pMatch = GetMatch();
    if ( !pMatch )
        return;
    // The rules stay as the host set them, whatever match it picks next.
    _Rules.ApplyTo( *pMatch );
    // The result says whether the seats were made anew. Only then is the map preview drawn again,
    // and the default players are told of it too; the texts and the seats are refreshed either
    // way.
    const bool bRebuilt = _Seats.RebuildFor( *pMatch );
    if ( bRebuilt )
        ShowMatchPreview( _Context.pGraphics, _HostGameWindow.Get(), "SinglePlayerMapPreview",
                          CString( "Match" ) + pMatch->GetLocalisedName(), pMatch );
    _Seats.GiveDefaultPlayers( *pMatch, bRebuilt );
    ShowMatchInfo();
    _Seats.Refresh();
}

void CHostGameScreen::SelectScenario()
{
    if ( !IsHost() || _Scenarios.empty() )
        return;
    // The list is not empty here, which clamp relies on: with no scenarios its upper bound would
    // be -1, below the lower one. With three scenarios an index of 7 becomes 2.
    _nScenario = std::clamp( _nScenario, 0, int( _Scenarios.size() ) - 1 );
    CString Errors;
    std::unique_ptr<Match> pMatch( CMatchDocument::LoadFile( CString( "Scenario/" ) + _Scenarios[size_t( _nScenario )],
                                                        _Context.pMaps, _Context.pPlayers, &Errors ) );
    // The match set up before stays in place. _nScenario has already moved, so the next arrow
    // click goes on from the unreadable file instead of returning to it.
    if ( !pMatch )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The scenario " << _Scenarios[size_t( _nScenario )] << " does not read: " << Errors;
        return;
    }
    SelectMatch( *pMatch );
}

// SelectScenario and the load view free Game right after this returns, so the reference is good
// only during the call. The work that depends on the new match belongs in OnMatchChanged, not
// after this call.
void CHostGameScreen::SelectMatch( Match& Game )
{
    // Every newly chosen match takes the host's choice of players again
    // (a saved game brings its own).
    _Seats.OnMatchChosen();
    _pSession->PostOrder( new CSelectMatchCommand( _pConfiguration.get(), &Game, _SessionName ) );
}

void CHostGameScreen::OnMapRight()
{
    if ( !IsHost() || _Scenarios.empty() )
        return;
    // The index wraps round: with three scenarios it runs 0, 1, 2 and then 0 again.
    _nScenario = _nScenario + 1 >= int( _Scenarios.size() ) ? 0 : _nScenario + 1;
    SelectScenario();
}

void CHostGameScreen::OnMapLeft()
{
    if ( !IsHost() || _Scenarios.empty() )
        return;
    // Going left from 0 leads to the last scenario, index 2 of three.
    _nScenario = _nScenario <= 0 ? int( _Scenarios.size() ) - 1 : _nScenario - 1;
    SelectScenario();
}

void CHostGameScreen::ShowMatchInfo()
{
    Match* pMatch = GetMatch();
    if ( !pMatch || !_HostGameWindow )
        return;
    auto Set = [this]( const char* pBox, const CString& Text ) {
        if ( CTextBox* pText = _HostGameWindow->GetTextBox( CString( pBox ) ) )
            pText->SetText( Text );
    };
    Set( "MapNameText", pMatch->GetLocalisedName() );
    // The turn's year counts on top of the match's visual start year: 3 and 1900 are shown as
    // 1903.
    Set( "MapYearText", CString( pMatch->GetTurn().GetYear() + pMatch->GetVisualStartYear() ) );
    Set( "MapTurnText", pMatch->GetTurn().GetSeasonName() );
    Set( "MapDescriptionText", pMatch->GetLocalisedDescription() );
}

// ---------------------------------------------------------------------------
// Start and back

void CHostGameScreen::OnWarningOk()
{
    // Unlike the kicked and network messages, these two leave the screen up, so that the host can
    // change the seats and press start again.
    for ( CWindow* pWindow : { _PlayerNotSelectedWindow.Get(), _PlayerNotArrivedWindow.Get() } )
        if ( pWindow )
            pWindow->Hide();
}

void CHostGameScreen::OnStart()
{
    if ( !IsHost() || !GetMatch() || _bStarted )
        return;
    const CHostGameSeatsView::TSeatCount Seats = _Seats.CountSeats();
    // Every user with a row must hold a seat, and every seated player must have arrived. With
    // three rows and two seated humans the "not selected" warning appears; if players are missing
    // as well, the "not arrived" one takes precedence.
    if ( Seats.nHumans != int( GetUserRows().size() ) || Seats.nNotArrived != 0 )
    {
        CWindow* pWarning = Seats.nNotArrived != 0 ? _PlayerNotArrivedWindow.Get() : _PlayerNotSelectedWindow.Get();
        if ( pWarning )
        {
            pWarning->Show();
            pWarning->BringToFront();
        }
        return;
    }
    // Each client learns, from this machine alone, the secret that admits it
    // to the game as the players it holds here.
    _GameSeats = _pSession->HandOutSeatSecrets( _Seats.PlayersOfClients() );
    // Posted after the secrets, because each machine reads its own with GetSeatSecret once it gets
    // to OnStartGame. The host's list of seats waits in _GameSeats until then.
    _pSession->PostOrder( new CStartGameCommand( _pConfiguration.get(), _SessionName ) );
}

void CHostGameScreen::OnStartGame()
{
    if ( _bStarted || !GetMatch() )
        return;
    // From now on OnStart, OnConnected and a second start command return at once.
    _bStarted = true;
    // The match now belongs to this method, which must either hand it to StartGame or delete it.
    // The nation choices and the rules are written to it before it leaves.
    Match* pMatch = _pConfiguration->TakeMatch();
    _Seats.ApplyNationChoices( *pMatch );
    _Rules.ApplyTo( *pMatch );
    HideWindows();
    CSessionInfo& Setup = _pSession->GetSessionInfo();
    // The host reaches its own game through localhost, the others through the host name of the
    // set-up session; all use the game port of the context.
    CSessionInfo Info( CString( "MapControllerSession" ), IsHost() ? CString( "localhost" ) : Setup.GetHostName(),
                       _Context.nGamePort, Setup.GetDisplayName(), _pSession->GetAddress(), Setup.GetType(),
                       Setup.GetBasicType(), GAME_STATUS_RUNNING, CVersion() );
    // The game admits the set-up's clients, each by its secret.
    TAdmission& Admission = Info.GetAdmission();
    Admission._Password = Setup.GetAdmission()._Password;
    Admission._bBySeat = IsHost();
    // OnStart fills the list and gets that far on the host alone, so elsewhere an empty one is
    // moved. The screen has no further use for it.
    Admission._Seats = std::move( _GameSeats );
    Admission._SeatSecret = _pSession->GetSeatSecret();
    // The game takes over: nothing of the set-up session reaches the
    // screen from here on.
    Detach();
    // Info is a local and is valid only during the call, while the match stays with the receiver.
    // Nothing of the screen is touched afterwards.
    if ( _Context.StartGame )
        _Context.StartGame( pMatch, &Info, GAME_SCREEN_NETWORK );
    else
        delete pMatch;
}

// Serves the back button and the OK buttons of the kicked and network messages, so it has to work
// whether or not the user was ever added to the game.
void CHostGameScreen::OnBack()
{
    HideWindows();
    if ( _KickedWindow )
        _KickedWindow->Hide();
    // The rows show players that are about to go.
    _Seats.CloseRows();
    if ( _Context.pPlayers )
        _Context.pPlayers->RemoveTransientPlayers();
    Detach();
    // The owner deletes this screen: nothing may touch it afterwards.
    if ( _pOwner )
        _pOwner->CloseHostGameScreen();
}
