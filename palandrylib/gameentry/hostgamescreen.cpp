#include "gameentry/hostgamescreen.h"
#include "gameentry/savedgameoption.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "adjudication/match.h"
#include "clientbase/clientapplication.h"
#include "foundation/internationalizedtext.h"
#include "foundation/log.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/gamestart.h"
#include "gameentry/mainmenu.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/selectplayerwindow.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/map.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerprofile.h"
#include "gamemodel/playerrepository.h"
#include "graphics/scene.h"
#include "gui/3dbutton.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "system/sound.h"
#include "system/systemconfig.h"

namespace
{
const char* const TIMER_BUTTONS[] = { "RulesTurnTimerShortButton", "RulesTurnTimerNormalButton",
                                      "RulesTurnTimerLongButton" };
const char* const DIFFICULTY_BUTTONS[] = { "RulesAIDifficultyEasyButton", "RulesAIDifficultyNormalButton",
                                           "RulesAIDifficultyHardButton" };
// The nation list is anchored at the screen's centre; the layout of the
// set-up's figures says where it starts from there.
constexpr int NATION_LIST_CENTRE = 4;
// The chat's newest lines, under the scenario: above the chat's window,
// from its upper left corner.
constexpr int CHAT_ROWS_X = 308, CHAT_ROWS_Y = -74, CHAT_ROW_STEP = 18, CHAT_ROWS_SHOWN = 4;
constexpr int GAME_STATUS_RUNNING = 2;

int IndexOfSelected( CRadioButtonGroup* pGroup, const char* const ( &Names )[3] )
{
    if ( !pGroup || !pGroup->GetSelected() )
        return -1;
    for ( int i = 0; i < 3; ++i )
        if ( pGroup->GetButton( CString( Names[i] ) ) == pGroup->GetSelected() )
            return i;
    return -1;
}
} // namespace

THostGameContext THostGameContext::FromMainMenu( CMainMenu& Menu )
{
    THostGameContext Context;
    Context.pGui = Menu.GetGui();
    Context.pGraphics = Menu.GetGraphics();
    Context.pBackgroundScene = Menu.GetBackgroundScene();
    Context.pAvatarScene = Menu.GetAvatarScene();
    Context.pView = Menu.GetView();
    Context.pMaps = &Menu.GetMapRepository();
    Context.pPlayers = &Menu.GetPlayerRepository();
    Context.pAvatars = &Menu.GetAvatarRepository();
    Context.pUser = Menu.GetApplication()->GetCurrentPlayer().Get();
    Context.pConfig = Menu.GetApplication()->GetSystemConfig();
    CMainMenu* pMenu = &Menu;
    Context.StartGame = [pMenu]( Match* pMatch, CSessionInfo* pInfo, int nMode ) { pMenu->StartGame( pMatch, pInfo, nMode ); };
    return Context;
}

CHostGameScreen::CHostGameScreen( CHostGameScreenOwner* pOwner, const THostGameContext& Context, CSession* pSession )
    : CHostGameScreen( pOwner, Context, pSession, nullptr )
{
}

CHostGameScreen::CHostGameScreen( CHostGameScreenOwner* pOwner, const THostGameContext& Context, CSession* pSession,
                                  Match* pStored )
    : _pOwner( pOwner ),
      _Context( Context ), _pGui( Context.pGui ), _pSession( pSession ), _SessionName( pSession->GetName() ),
      _BackDelegate( this, &CHostGameScreen::OnBack ), _StartDelegate( this, &CHostGameScreen::OnStart ),
      _ChatSendDelegate( this, &CHostGameScreen::OnSendChat ), _RightDelegate( this, &CHostGameScreen::OnMapRight ),
      _LeftDelegate( this, &CHostGameScreen::OnMapLeft ), _RandomDelegate( this, &CHostGameScreen::OnRandomPlayers ),
      _WarningDelegate( this, &CHostGameScreen::OnWarningOk ),
      _OpenLoadDelegate( this, &CHostGameScreen::OnLoadButton ), _LoadGameDelegate( this, &CHostGameScreen::OnLoadGame ),
      _CancelLoadDelegate( this, &CHostGameScreen::OnLoadCancel )
{
    _ChatEditDelegate._pScreen = this;
    _TimerDelegate._pScreen = _DifficultyDelegate._pScreen = this;
    _TimerDelegate._pHandler = &CHostGameScreen::OnTurnTimerButton;
    _DifficultyDelegate._pHandler = &CHostGameScreen::OnAIDifficultyButton;

    // Session objects and commands read from now on belong to the game
    // session.
    if ( _Context.pConfig )
        _Context.pConfig->SetThreadString( CString( "SessionName" ), _SessionName );
    _pSession->SetNamedValue( CString( "MapRepository" ), static_cast<void*>( _Context.pMaps ) );
    _pSession->SetNamedValue( CString( "PlayerRepository" ), static_cast<void*>( _Context.pPlayers ) );
    SetTurnTimerListener( *_pSession, this );

    if ( _pGui )
    {
        _pHostGameWindow = MakeWindow( "HostGameWindow" );
        Hook( _pHostGameWindow, "BackButton", &_BackDelegate );
        Hook( _pHostGameWindow, "StartButton", &_StartDelegate );
        Hook( _pHostGameWindow, "SetupPlayerRandomButton", &_RandomDelegate );
        if ( IsHost() )
        {
            Hook( _pHostGameWindow, "MapRightArrow", &_RightDelegate );
            Hook( _pHostGameWindow, "MapLeftArrow", &_LeftDelegate );
            Hook( _pHostGameWindow, "LoadButton", &_OpenLoadDelegate );
        }
        else
            for ( const char* pArrow : { "MapRightArrow", "MapLeftArrow" } )
                if ( CButton* pButton = _pHostGameWindow->GetButton( CString( pArrow ) ) )
                    pButton->Disable();
        _pHostGameWindow->Hide();
        _pChatWindow = MakeWindow( "ChatWindow" );
        Hook( _pChatWindow, "ChatSendButton", &_ChatSendDelegate );
        _Hookups.Hook<CTextBufferListener>( _pChatWindow->GetEditBox( CString( "HostChatEditBox" ) ), &_ChatEditDelegate );
        _pKickedWindow = MakeWindow( "KickedWindow" );
        Hook( _pKickedWindow, "OK_Button", &_BackDelegate );
        _pPlayerNotSelectedWindow = MakeWindow( "PlayerNotSelected" );
        Hook( _pPlayerNotSelectedWindow, "OK_Button", &_WarningDelegate );
        _pPlayerNotArrivedWindow = MakeWindow( "PlayerNotArrived" );
        Hook( _pPlayerNotArrivedWindow, "OK_Button", &_WarningDelegate );
        _pNetworkInfoWindow = MakeWindow( "NetworkInfoWindow" );
        Hook( _pNetworkInfoWindow, "OK_Button", &_BackDelegate );
        _pLoadWindow = MakeWindow( "LoadWindow" );
        Hook( _pLoadWindow, "LoadButton", &_LoadGameDelegate );
        Hook( _pLoadWindow, "CancelButton", &_CancelLoadDelegate );
        for ( CWindow* pWindow :
              { _pKickedWindow, _pPlayerNotSelectedWindow, _pPlayerNotArrivedWindow, _pNetworkInfoWindow, _pLoadWindow } )
            pWindow->Hide();
        CLayout* pLoadLayout = _pGui->GetTypeOf<CLayout>( CString( "LoadWindowLayout" ) );
        CPositionType* pFileListAt = pLoadLayout ? pLoadLayout->GetPosition( CString( "FileList" ) ) : nullptr;
        const CPoint At = pFileListAt ? pFileListAt->GetPosition() : CPoint();
        _pFileList = CreateFileListBox( _pGui, _Context.pGraphics, CString( "LoadListing" ),
                                        CPoint16( int16_t( At.x ), int16_t( At.y ) ), CString( "LoadListScrollbar" ) );
        if ( _pFileList )
        {
            _pFileList->Hide();
            _pGui->AddObject( _pFileList );
        }
        _pChatWindow->Show();

        // The rules: long timer and easy computer players until the host
        // says otherwise; only the host's boxes take clicks.
        _pTurnTimerGroup = new CRadioButtonGroup( _Context.pGraphics, _pGui );
        _pDifficultyGroup = new CRadioButtonGroup( _Context.pGraphics, _pGui );
        _pGui->PushObject( _pTurnTimerGroup );
        _pGui->PushObject( _pDifficultyGroup );
        for ( const char* pName : TIMER_BUTTONS )
            if ( CCheckBox* pBox = _pHostGameWindow->GetCheckBox( CString( pName ) ) )
                _pTurnTimerGroup->AddButton( pBox, CString( pName ) );
        for ( const char* pName : DIFFICULTY_BUTTONS )
            if ( CCheckBox* pBox = _pHostGameWindow->GetCheckBox( CString( pName ) ) )
                _pDifficultyGroup->AddButton( pBox, CString( pName ) );
        _pTurnTimerGroup->Select( CString( TIMER_BUTTONS[2] ) );
        _pDifficultyGroup->Select( CString( DIFFICULTY_BUTTONS[0] ) );
        _Hookups.Hook<CRadioButtonGroupListener>( _pTurnTimerGroup, &_TimerDelegate );
        _Hookups.Hook<CRadioButtonGroupListener>( _pDifficultyGroup, &_DifficultyDelegate );
        if ( !IsHost() )
            for ( const char* const* pNames : { TIMER_BUTTONS, DIFFICULTY_BUTTONS } )
                for ( int i = 0; i < 3; ++i )
                    if ( CCheckBox* pBox = _pHostGameWindow->GetCheckBox( CString( pNames[i] ) ) )
                        pBox->UnregisterSprite();
    }

    // The session objects, made in this order on every machine.
    _pChatBuffer = std::make_unique<CChatBuffer>( new CChatLines, _SessionName );
    _pChatBuffer->SetVisibleLineCount( 6 );
    _pChatBuffer->GetListeners().AddListener( this );
    _pChatBuffer->AddTextListener( this );
    _pUserList = CreateHostGameUserList( _pGui, _Context.pGraphics, _SessionName );
    if ( _pUserList )
    {
        _pGui->PushObject( _pUserList );
        _pUserList->SetRowListener( this );
        if ( IsHost() )
            _pUserList->ShowModeration( _pSession->GetClientId() );
        // Who comes and goes, and why, is a line of the chat on every
        // machine.
        _pUserList->SetUserEventHandler( [this]( const CString& Name, int nDeparture ) { OnUserEvent( Name, nDeparture ); } );
    }
    _pConfiguration = std::make_unique<CMultiplayerConfiguration>( _SessionName );
    _pConfiguration->GetListeners().AddListener( this );
    _pSetupUserList = std::make_unique<CSetupUserList>( _SessionName, _Context.pPlayers, _Context.pUser );
    _pSetupUserList->GetListeners().AddListener( this );
    // The player slots: made after the shared session objects, so that
    // their numbers are the same on every machine.
    if ( _pGui )
    {
        _pNationList = new CSelectNationList( _Context.pGraphics, _pSetupUserList.get(), _pGui, CPoint16( 0, 0 ),
                                              NATION_LIST_CENTRE, _pSession );
        _pGui->PushObject( _pNationList );
    }

    std::error_code Error;
    for ( const auto& Entry : std::filesystem::directory_iterator( "Scenario", Error ) )
    {
        const std::string Name = Entry.path().filename().string();
        if ( Entry.is_regular_file( Error ) && Name.size() >= 3 && Name.compare( Name.size() - 3, 3, "txt" ) == 0 )
            _Scenarios.emplace_back( Name.c_str() );
    }
    std::sort( _Scenarios.begin(), _Scenarios.end(),
               []( const CString& a, const CString& b ) { return std::string( a.GetCharPtr() ) < b.GetCharPtr(); } );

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
    if ( _pSession->IsConnected() )
        OnNetworkNotification( NOTIFY_CONNECTED );
}

CHostGameScreen::~CHostGameScreen()
{
    Detach();
    _Hookups.Unhook();
    // The nation list stops hearing the set-up user list before that goes;
    // the manager deletes the closed list and its rows later.
    CloseNationRows();
    if ( _pNationList )
    {
        _pNationList->DetachFromUsers();
        _pNationList->Close();
    }
    if ( _pChatBuffer )
    {
        _pChatBuffer->GetListeners().RemoveListener( this );
        _pChatBuffer->RemoveTextListener( this );
    }
    if ( _pConfiguration )
        _pConfiguration->GetListeners().RemoveListener( this );
    if ( _pSetupUserList )
        _pSetupUserList->GetListeners().RemoveListener( this );
    if ( _pUserList )
    {
        _pUserList->ClearRowListener( this );
        _pUserList->Close();
    }
    for ( CTextBox* pRow : _ChatRows )
        pRow->Close();
    for ( CGuiObject* pGroup : { static_cast<CGuiObject*>( _pTurnTimerGroup ), static_cast<CGuiObject*>( _pDifficultyGroup ) } )
        if ( pGroup )
            pGroup->Close();
    if ( _pFileList )
    {
        _pFileList->DeleteAll();
        _pFileList->Close();
    }
    for ( CWindow* pWindow : _Windows )
        pWindow->Close();
}

void CHostGameScreen::Detach()
{
    if ( _bDetached )
        return;
    _bDetached = true;
    _pSession->RemoveListener( this );
    SetTurnTimerListener( *_pSession, nullptr );
}

CWindow* CHostGameScreen::MakeWindow( const char* pName )
{
    CWindow* pWindow = _pGui->CreateFixedWindow( CString( pName ), _Context.pBackgroundScene );
    _Windows.push_back( pWindow );
    return pWindow;
}

CWindow* CHostGameScreen::GetWindow( const char* pName ) const
{
    const std::pair<const char*, CWindow*> Windows[] = { { "HostGameWindow", _pHostGameWindow },
                                                         { "ChatWindow", _pChatWindow },
                                                         { "KickedWindow", _pKickedWindow },
                                                         { "PlayerNotSelected", _pPlayerNotSelectedWindow },
                                                         { "PlayerNotArrived", _pPlayerNotArrivedWindow },
                                                         { "NetworkInfoWindow", _pNetworkInfoWindow },
                                                         { "LoadWindow", _pLoadWindow } };
    for ( const auto& Entry : Windows )
        if ( std::string( Entry.first ) == pName )
            return Entry.second;
    return nullptr;
}

void CHostGameScreen::Hook( CWindow* pWindow, const char* pButton, CMemberButtonDelegate<CHostGameScreen>* pDelegate )
{
    _Hookups.Hook<CButtonListener>( pWindow->GetButton( CString( pButton ) ), pDelegate );
}

CString CHostGameScreen::Localise( const char* pKey ) const
{
    return CString( CONTEXT ).Localise( CString( pKey ) ).GetText( GetScreenLanguage() );
}

void CHostGameScreen::PlaySound( int nSound )
{
    if ( CSound* pSound = GetSound() )
        pSound->Play( nSound );
}

Match* CHostGameScreen::GetMatch() const
{
    return _pConfiguration ? _pConfiguration->GetMatch() : nullptr;
}

CTextBuffer* CHostGameScreen::GetChatEdit() const
{
    return _pChatWindow ? _pChatWindow->GetEditBox( CString( "HostChatEditBox" ) ) : nullptr;
}

CString CHostGameScreen::GetInfoText() const
{
    CTextBox* pBox = _pNetworkInfoWindow ? _pNetworkInfoWindow->GetTextBox( CString( "Infotext" ) ) : nullptr;
    return pBox ? pBox->GetText() : CString();
}

void CHostGameScreen::HideWindows()
{
    HideLoadWindow();
    for ( CWindow* pWindow : { _pHostGameWindow, _pChatWindow, _pPlayerNotSelectedWindow, _pNetworkInfoWindow,
                               _pPlayerNotArrivedWindow } )
        if ( pWindow )
            pWindow->Hide();
    if ( _pUserList )
        _pUserList->Hide();
    for ( CTextBox* pRow : _ChatRows )
        pRow->Hide();
    if ( _pNationList )
        _pNationList->Hide();
    if ( _pSelectPlayerWindow )
        _pSelectPlayerWindow->Hide();
}

void CHostGameScreen::ShowInfo( const char* pKey )
{
    HideWindows();
    if ( !_pNetworkInfoWindow )
        return;
    if ( CTextBox* pBox = _pNetworkInfoWindow->GetTextBox( CString( "Infotext" ) ) )
        pBox->SetText( Localise( pKey ) );
    _pNetworkInfoWindow->Show();
    _pNetworkInfoWindow->BringToFront();
}

// ---------------------------------------------------------------------------
// The network

void CHostGameScreen::OnNetworkNotification( int nCode )
{
    switch ( nCode )
    {
    case NOTIFY_CONNECTED:
    {
        if ( _bUserAdded || _bStarted )
            return;
        const CString UserName = _Context.pUser ? _Context.pUser->GetName() : CString();
        _bNameTaken = _Context.pPlayers && _Context.pPlayers->FindPlayer( UserName ) != TPlayer::Null();
        if ( _pHostGameWindow )
        {
            _pHostGameWindow->Show();
            // Public joins belong to saved lobby games only.
            if ( CCheckBox* pBox = _pHostGameWindow->GetCheckBox( CString( "AllowPublicJoinsInSaveGameBox" ) ) )
                pBox->Hide();
            if ( CTextBox* pText = _pHostGameWindow->GetTextBox( CString( "AllowPublicJoinsInSaveGameText" ) ) )
                pText->Hide();
            // What only the host does is not offered elsewhere.
            if ( !IsHost() )
            {
                for ( const char* pName : { "StartButton", "SetupPlayerRandomButton" } )
                {
                    if ( CButton* pButton = _pHostGameWindow->GetButton( CString( pName ) ) )
                        pButton->Hide();
                    if ( CTextBox* pLabel = _pHostGameWindow->GetTextBox( CString( pName ) + CString( "Label" ) ) )
                        pLabel->Hide();
                }
                // The load button carries its own text.
                if ( CButton* pLoad = _pHostGameWindow->GetButton( CString( "LoadButton" ) ) )
                    pLoad->Hide();
            }
        }
        if ( _pChatWindow )
            _pChatWindow->Show();
        if ( _pUserList )
            _pUserList->Show();
        RefreshNationRows();
        if ( _bNameTaken )
        {
            ShowInfo( "Your name is taken. Please pick another." );
            return;
        }
        _bUserAdded = true;
        // The host adds the user's row to the user list when the set-up
        // user list has the user (OnPlayerAdded): only the host names who
        // is connected.
        TStandardPlayer Me( UserName, _Context.pUser ? _Context.pUser->GetAvatarName() : CString( "Owl3D" ), TNumericId( 1 ),
                            CString(), _Context.pUser, PLAYERTYPE_NEW );
        _pSession->PostOrder( new CAddHumanPlayerToGameCommand( _pSetupUserList.get(), &Me, _SessionName ) );
        break;
    }
    case NOTIFY_SERVER_LOST:
    case NOTIFY_TAKE_OVER_FAILED:
        PlaySound( SOUND_LOST );
        ShowInfo( "The host has left the game." );
        break;
    case NOTIFY_TAKING_OVER:
        break;
    case NOTIFY_CLIENTS_LOST:
    {
        if ( !IsHost() )
            break;
        const std::vector<int> Lost = _pSession->GetLostClients();
        for ( int nId : Lost )
            if ( FindRow( nId ) )
                RemoveUser( nId, USER_LEFT );
        break;
    }
    case NOTIFY_REMOVED:
        HideWindows();
        PlaySound( SOUND_LOST );
        if ( _pKickedWindow )
        {
            // A kick lets the user come back; a ban does not.
            if ( CTextBox* pText = _pKickedWindow->GetTextBox( CString( "KickedText" ) ) )
                pText->SetText( Localise( _pSession->WasBannedByHost() ? "The host has banned you from this game."
                                                                        : "The host has removed you from the game. You may join it again." ) );
            _pKickedWindow->Show();
            _pKickedWindow->BringToFront();
        }
        break;
    default:
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "Unhandled network notification " << nCode;
        break;
    }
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
    CHostGameUserOption* pRow = FindRow( nPlayerNumber );
    if ( bBan )
        _pSession->BanClient( nPlayerNumber );
    _pSession->KickClient( nPlayerNumber );
    if ( !pRow )
        return;
    const CString Name = pRow->GetName();
    // A banned user stays out: coming back under the name is sent away
    // again. A kicked one may join again.
    if ( bBan )
        _RemovedNames.push_back( Name );
    ReplaceLeavingPlayer( Name );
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
        int nOwner = _pSetupUserList->GetOwnerClientId( pPlayer->GetName() );
        if ( nOwner == NO_CLIENT_ID )
            nOwner = HOST_CLIENT_ID;
        if ( nOwner != _pSession->GetClientId() &&
             std::find( _RemovedNames.begin(), _RemovedNames.end(), pPlayer->GetName() ) != _RemovedNames.end() )
        {
            _pSession->KickClient( nOwner );
            _pSession->PostOrder( new CRemoveHumanPlayerFromGameCommand( _pSetupUserList.get(), pPlayer, _SessionName ) );
        }
        else if ( _pUserList )
            _pSession->PostOrder( new CAddPlayerCommand( _pUserList, _SessionName, pPlayer->GetName(), nOwner ) );
    }
    OnSetupUserAdded( pPlayer );
    RefreshNationRows();
}

void CHostGameScreen::OnPlayerRemoved( TPlayer* pPlayer )
{
    OnSetupUserChanged( pPlayer );
    RefreshNationRows();
}

void CHostGameScreen::OnSetupUserAdded( TPlayer* pPlayer )
{
    if ( _pNationList && !GetNationRows().empty() && pPlayer && pPlayer != TPlayer::Null() )
        _pNationList->AddUser( pPlayer->GetProfile() );
}

void CHostGameScreen::OnSetupUserChanged( TPlayer* pPlayer )
{
    if ( _pNationList && !GetNationRows().empty() && pPlayer && pPlayer != TPlayer::Null() && pPlayer->GetProfile() )
        _pNationList->RemoveUser( pPlayer->GetProfile()->GetName() );
}

void CHostGameScreen::OnPlayerSelected( CList<TPlayer*>& Players, const TNumericId& Nation )
{
    // A person holds one nation: the host gives the one the person held
    // before to a free computer player.
    TPlayer* pChosen = Players.GetHead() ? Players.GetHead()->_Value : nullptr;
    if ( IsHost() && pChosen && pChosen != TPlayer::Null() && pChosen->GetType() != PLAYERTYPE_COMPUTER )
        for ( CAvatarSelectionOption* pRow : GetNationRows() )
            if ( pRow->GetNation()->GetNumericId().GetId() != Nation.GetId() && PlayerOfNation( pRow->GetNation() ) == pChosen )
            {
                std::vector<TPlayer*> Pool = FreeComputerPlayers();
                if ( !Pool.empty() )
                    PostSelect( Pool.front(), pRow->GetNation() );
            }
    // A move of this joining machine's person goes on once the nation it
    // left has its computer player.
    TPlayer* pMe = OwnPlayer();
    if ( _pPendingNation && pMe != TPlayer::Null() )
    {
        bool bHolds = false;
        for ( CAvatarSelectionOption* pRow : GetNationRows() )
            bHolds = bHolds || PlayerOfNation( pRow->GetNation() ) == pMe;
        if ( !bHolds )
        {
            PostSelect( pMe, _pPendingNation );
            _pPendingNation = nullptr;
        }
    }
    RefreshNationRows();
}

// ---------------------------------------------------------------------------
// Player slots

TPlayer* CHostGameScreen::OwnPlayer() const
{
    return _Context.pUser && _Context.pPlayers ? _Context.pPlayers->FindPlayer( _Context.pUser->GetName() ) : TPlayer::Null();
}

void CHostGameScreen::TakeNation( CAvatarSelectionOption& Row )
{
    TPlayer* pMe = OwnPlayer();
    TPlayer* pThere = PlayerOfNation( Row.GetNation() );
    if ( !_bUserAdded || pMe == TPlayer::Null() || pThere->GetType() != PLAYERTYPE_COMPUTER )
        return;
    _pPendingNation = nullptr;
    for ( CAvatarSelectionOption* pHeld : GetNationRows() )
        if ( PlayerOfNation( pHeld->GetNation() ) == pMe )
        {
            // The two trade: the row's computer player takes the nation held
            // so far, then the person this one.
            _pPendingNation = Row.GetNation();
            PostSelect( pThere, pHeld->GetNation() );
            return;
        }
    PostSelect( pMe, Row.GetNation() );
}

std::vector<CAvatarSelectionOption*> CHostGameScreen::GetNationRows() const
{
    return _pNationList ? _pNationList->GetAvatarRows() : std::vector<CAvatarSelectionOption*>();
}

TPlayer* CHostGameScreen::PlayerOfNation( const TNation* pNation ) const
{
    if ( !pNation )
        return TPlayer::Null();
    if ( const CList<TPlayer*>* pChosen = _pSetupUserList->GetSelection( pNation->GetNumericId() ) )
        if ( pChosen->GetHead() && pChosen->GetHead()->_Value )
            return pChosen->GetHead()->_Value;
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
        if ( pRow->GetNation() == pNation && pRow->GetPlayer() )
            return pRow->GetPlayer();
    return TPlayer::Null();
}

TPlayer* CHostGameScreen::PlayerOfNation( size_t nIndex ) const
{
    const std::vector<CAvatarSelectionOption*> Rows = GetNationRows();
    return nIndex < Rows.size() ? PlayerOfNation( Rows[nIndex]->GetNation() ) : TPlayer::Null();
}

TPlayer* CHostGameScreen::DefaultPlayer( size_t nIndex ) const
{
    size_t n = 0;
    for ( const CList<TPlayer*>::CNode* pNode = _Context.pPlayers->GetPlayers().GetHead(); pNode; pNode = pNode->_pNext )
        if ( pNode->_Value->GetType() == PLAYERTYPE_COMPUTER && n++ == nIndex )
            return pNode->_Value;
    return TPlayer::Null();
}

CString CHostGameScreen::GetNationPlayerName( int nIndex ) const
{
    TPlayer* pPlayer = nIndex >= 0 ? PlayerOfNation( size_t( nIndex ) ) : TPlayer::Null();
    return pPlayer ? pPlayer->GetName() : CString();
}

std::vector<TPlayer*> CHostGameScreen::FreeComputerPlayers() const
{
    std::vector<TPlayer*> Pool;
    for ( const CList<TPlayer*>::CNode* pNode = _Context.pPlayers->GetPlayers().GetHead(); pNode; pNode = pNode->_pNext )
        if ( pNode->_Value->GetType() == PLAYERTYPE_COMPUTER )
            Pool.push_back( pNode->_Value );
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
        Pool.erase( std::remove( Pool.begin(), Pool.end(), PlayerOfNation( pRow->GetNation() ) ), Pool.end() );
    return Pool;
}

void CHostGameScreen::PostSelect( TPlayer* pPlayer, TNation* pNation )
{
    _pSession->PostOrder(
        new CSelectPlayerCommand( _pSetupUserList.get(), pPlayer, pNation->GetNumericId(), _SessionName ) );
}

void CHostGameScreen::ClaimNation( int nIndex )
{
    const std::vector<CAvatarSelectionOption*> Rows = GetNationRows();
    if ( nIndex < 0 || size_t( nIndex ) >= Rows.size() || !_bUserAdded )
        return;
    Rows[size_t( nIndex )]->OnPortraitClicked();
}

void CHostGameScreen::ReplaceLeavingPlayer( const CString& Name )
{
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
    {
        if ( PlayerOfNation( pRow->GetNation() )->GetName() != Name )
            continue;
        // With no computer player left the nation keeps its player; the
        // start then asks for a choice.
        std::vector<TPlayer*> Pool = FreeComputerPlayers();
        if ( !Pool.empty() )
            PostSelect( Pool[size_t( std::rand() ) % Pool.size()], pRow->GetNation() );
        return;
    }
}

void CHostGameScreen::OnRandomPlayers()
{
    if ( !IsHost() )
        return;
    std::vector<TPlayer*> Pool;
    for ( const CList<TPlayer*>::CNode* pNode = _Context.pPlayers->GetPlayers().GetHead(); pNode; pNode = pNode->_pNext )
        if ( pNode->_Value->GetType() == PLAYERTYPE_COMPUTER )
            Pool.push_back( pNode->_Value );
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
    {
        if ( Pool.empty() )
            break;
        if ( PlayerOfNation( pRow->GetNation() )->GetType() != PLAYERTYPE_COMPUTER )
            continue;
        const size_t nPick = size_t( std::rand() ) % Pool.size();
        PostSelect( Pool[nPick], pRow->GetNation() );
        Pool.erase( Pool.begin() + std::ptrdiff_t( nPick ) );
    }
}

void CHostGameScreen::OnMatchChanged()
{
    UpdatePlayerSlots();
}

void CHostGameScreen::UpdatePlayerSlots()
{
    Match* pMatch = GetMatch();
    if ( !pMatch )
        return;
    // The rules stay as the host set them, whatever match it picks next.
    pMatch->SetPhaseTimerMode( _nTurnTimer );
    pMatch->SetDifficulty( _nDifficulty );
    const bool bRebuild = GetNationRows().empty() || pMatch->GetLocalisedName() != _ShownMatchName;
    if ( bRebuild )
    {
        _ShownMatchName = pMatch->GetLocalisedName();
        RebuildNationRows();
        ShowMatchPreview( _Context.pGraphics, _pHostGameWindow, "SinglePlayerMapPreview",
                          CString( "Match" ) + _ShownMatchName, pMatch );
    }
    // The host gives the computer players the match names their nations,
    // and every other nation without a player the computer player of its
    // place: every machine then shows the host's choice, whatever order its
    // players folder lists.
    if ( IsHost() && ( bRebuild || _bMatchChosen ) )
    {
        _bMatchChosen = false;
        // A saved game gives its people their nations back when they are
        // here. The selections posted here have not run yet, so the nations
        // they give are remembered: the defaults below leave them alone.
        std::set<const TNation*> Given;
        for ( TParticipant* pParticipant : std::vector<TParticipant*>( pMatch->GetParticipants() ) )
        {
            TPlayer* pPlayer = pParticipant->GetPlayer();
            if ( !pPlayer || pPlayer == TPlayer::Null() )
                continue;
            if ( pPlayer->GetType() != PLAYERTYPE_COMPUTER )
            {
                TPlayer* pHere = _Context.pPlayers->FindPlayer( pPlayer->GetName() );
                pPlayer = pHere != TPlayer::Null() && pHere->GetType() != PLAYERTYPE_COMPUTER ? pHere : TPlayer::Null();
            }
            if ( pPlayer != TPlayer::Null() )
            {
                PostSelect( pPlayer, pParticipant->GetNation() );
                Given.insert( pParticipant->GetNation() );
            }
        }
        for ( CAvatarSelectionOption* pRow : GetNationRows() )
            if ( !Given.count( pRow->GetNation() ) && !_pSetupUserList->GetSelection( pRow->GetNation()->GetNumericId() ) &&
                 PlayerOfNation( pRow->GetNation() ) != TPlayer::Null() )
                PostSelect( PlayerOfNation( pRow->GetNation() ), pRow->GetNation() );
    }
    ShowMatchInfo();
    RefreshNationRows();
}

void CHostGameScreen::CloseNationRows()
{
    if ( _pNationList )
    {
        _pNationList->Hide();
        _pNationList->DeleteAll();
        _pNationList->Clear();
    }
    _pSelectPlayerWindow.reset();
}

void CHostGameScreen::RebuildNationRows()
{
    CloseNationRows();
    if ( !_pNationList || !_pGui )
        return;
    Match* pMatch = GetMatch();
    TMap* pMap = pMatch->GetMap();
    const std::vector<TNation*> Nations = pMap ? pMap->GetNations() : std::vector<TNation*>();
    // The rows of this screen lay out by its own layout (closer than the
    // single-player screen's, beside the chat and the scenario).
    CLayout* pRowLayout = _pGui->GetTypeOf<CLayout>( CString( "MultiPlayer_Avatar_Layout" ) );
    MORVANE_ASSERT( pRowLayout );
    // The window in which the host picks a nation's computer player, shared
    // by the rows and made anew for every match.
    _pSelectPlayerWindow = std::make_unique<CSelectPlayerWindow>(
        _pGui, _Context.pGraphics, _Context.pPlayers, _Context.pBackgroundScene, _Context.pAvatarScene,
        _pSetupUserList.get(), _pNationList, Nations.empty() ? nullptr : Nations.front() );
    // Where the rows start, from the screen's centre.
    CPositionType* pListAt = pRowLayout ? pRowLayout->GetPosition( CString( "list" ) ) : nullptr;
    const CPoint ListAt = pListAt ? pListAt->GetPosition() : CPoint();
    _pNationList->SetPosition( CPoint16( int16_t( ListAt.x ), int16_t( ListAt.y ) ) );
    for ( size_t i = 0; i < Nations.size(); ++i )
    {
        TPlayer* pPlayer = PlayerOfNation( Nations[i] );
        if ( pPlayer == TPlayer::Null() )
            pPlayer = DefaultPlayer( i );
        auto* pRow = new CAvatarSelectionOption( pRowLayout, Nations[i], pPlayer, _pGui, _Context.pGraphics, _pNationList,
                                                 pMap, _Context.pPlayers, _Context.pAvatars, _pSetupUserList.get(),
                                                 _Context.pView, _Context.pAvatarScene, _pSelectPlayerWindow.get() );
        // Only the host chooses the computer players.
        pRow->OfferPlayerChoice( IsHost() );
        if ( !IsHost() )
            pRow->SetTakeHandler( [this]( CAvatarSelectionOption& Taken ) { TakeNation( Taken ); } );
        _pNationList->AddItem( pRow );
    }
    _pNationList->Layout();
    for ( const CList<TPlayer*>::CNode* pNode = _Context.pPlayers->GetPlayers().GetHead(); pNode; pNode = pNode->_pNext )
        if ( pNode->_Value->GetType() == PLAYERTYPE_LOCAL_HUMAN || pNode->_Value->GetType() == PLAYERTYPE_REMOTE_HUMAN )
            _pNationList->AddUser( pNode->_Value->GetProfile() );
}

void CHostGameScreen::RefreshNationRows()
{
    if ( !_pNationList )
        return;
    // The rows show once this machine's user is in the game.
    if ( _bUserAdded && _pHostGameWindow && !_bStarted )
        _pNationList->Show();
    else
    {
        _pNationList->Hide();
        if ( _pSelectPlayerWindow )
            _pSelectPlayerWindow->Hide();
    }
}

// ---------------------------------------------------------------------------
// Scenario

void CHostGameScreen::SelectScenario()
{
    if ( !IsHost() || _Scenarios.empty() )
        return;
    _nScenario = std::clamp( _nScenario, 0, int( _Scenarios.size() ) - 1 );
    CString Errors;
    std::unique_ptr<Match> pMatch( Match::LoadDocument( CString( "Scenario/" ) + _Scenarios[size_t( _nScenario )],
                                                        _Context.pMaps, _Context.pPlayers, &Errors ) );
    if ( !pMatch )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The scenario " << _Scenarios[size_t( _nScenario )] << " does not read: " << Errors;
        return;
    }
    SelectMatch( *pMatch );
}

void CHostGameScreen::SelectMatch( Match& Game )
{
    // Every newly chosen match takes the host's choice of players again
    // (a saved game brings its own).
    _bMatchChosen = true;
    _pSession->PostOrder( new CSelectMatchCommand( _pConfiguration.get(), &Game, _SessionName ) );
}

// ---------------------------------------------------------------------------
// Saved games

void CHostGameScreen::HideLoadWindow()
{
    if ( _pFileList )
    {
        _pFileList->DeleteAll();
        _pFileList->Hide();
    }
    if ( _pLoadWindow )
        _pLoadWindow->Hide();
}

void CHostGameScreen::OnLoadButton()
{
    if ( !IsHost() || !_pLoadWindow || !_pFileList )
        return;
    // The window comes to the front before its rows are made, so that the
    // rows are drawn over it.
    _pLoadWindow->Show();
    _pLoadWindow->BringToFront();
    _pFileList->DeleteAll();
    std::vector<CString> Names;
    std::error_code Error;
    for ( const auto& Entry : std::filesystem::directory_iterator( _Context.SavesFolder, Error ) )
        if ( Entry.is_regular_file( Error ) )
            Names.emplace_back( Entry.path().filename().string().c_str() );
    std::sort( Names.begin(), Names.end(),
               []( const CString& a, const CString& b ) { return std::string( a.GetCharPtr() ) < b.GetCharPtr(); } );
    for ( const CString& Name : Names )
    {
        // The row names the game, the season it stands at and when it was saved.
        const std::string Path = _Context.SavesFolder + "/" + Name.GetCharPtr();
        std::unique_ptr<Match> pSaved( Match::LoadDocument( CString( Path.c_str() ), _Context.pMaps, _Context.pPlayers ) );
        _pFileList->AddItem( new CSavedGameOption( Name, SavedGameName( Name ), SavedGameDetail( pSaved.get(), CString(), Path ), _pGui,
                                                   _pFileList ) );
    }
    _pFileList->Show();
}

void CHostGameScreen::OnLoadGame()
{
    if ( !IsHost() || !_pFileList )
        return;
    const std::vector<CGameEntryCheckboxOption*> Chosen = _pFileList->GetSelected();
    if ( Chosen.size() != 1 )
        return;
    CString Errors;
    std::unique_ptr<Match> pMatch(
        Match::LoadDocument( CString( ( _Context.SavesFolder + "/" ).c_str() ) + Chosen.front()->GetText(), _Context.pMaps,
                             _Context.pPlayers, &Errors ) );
    // A saved game that does not read leaves the window open and sends
    // nothing.
    if ( !pMatch )
    {
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "The saved game " << Chosen.front()->GetText() << " does not read: " << Errors;
        return;
    }
    HideLoadWindow();
    SelectMatch( *pMatch );
}

void CHostGameScreen::OnLoadCancel()
{
    HideLoadWindow();
}

void CHostGameScreen::OnMapRight()
{
    if ( !IsHost() || _Scenarios.empty() )
        return;
    _nScenario = _nScenario + 1 >= int( _Scenarios.size() ) ? 0 : _nScenario + 1;
    SelectScenario();
}

void CHostGameScreen::OnMapLeft()
{
    if ( !IsHost() || _Scenarios.empty() )
        return;
    _nScenario = _nScenario <= 0 ? int( _Scenarios.size() ) - 1 : _nScenario - 1;
    SelectScenario();
}

void CHostGameScreen::ShowMatchInfo()
{
    Match* pMatch = GetMatch();
    if ( !pMatch || !_pHostGameWindow )
        return;
    auto Set = [this]( const char* pBox, const CString& Text ) {
        if ( CTextBox* pText = _pHostGameWindow->GetTextBox( CString( pBox ) ) )
            pText->SetText( Text );
    };
    Set( "MapNameText", pMatch->GetLocalisedName() );
    Set( "MapYearText", CString( pMatch->GetTurn().GetYear() + pMatch->GetVisualStartYear() ) );
    Set( "MapTurnText", pMatch->GetTurn().GetSeasonName() );
    Set( "MapDescriptionText", pMatch->GetLocalisedDescription() );
}

// ---------------------------------------------------------------------------
// Rules

void CHostGameScreen::OnTurnTimerButton()
{
    const int nMode = IndexOfSelected( _pTurnTimerGroup, TIMER_BUTTONS );
    if ( !IsHost() || nMode < 0 )
        return;
    _pSession->PostOrder( new CChangeTimer( nMode, _SessionName ) );
}

void CHostGameScreen::OnTurnTimerChanged( int nPhaseSize )
{
    _nTurnTimer = nPhaseSize;
    if ( Match* pMatch = GetMatch() )
        pMatch->SetPhaseTimerMode( nPhaseSize );
    if ( !IsHost() && _pTurnTimerGroup && nPhaseSize >= 0 && nPhaseSize < 3 )
        _pTurnTimerGroup->Select( CString( TIMER_BUTTONS[nPhaseSize] ) );
}

void CHostGameScreen::OnAIDifficultyButton()
{
    const int nDifficulty = IndexOfSelected( _pDifficultyGroup, DIFFICULTY_BUTTONS );
    if ( !IsHost() || nDifficulty < 0 )
        return;
    _pSession->PostOrder( new CAIDifficulty( _pConfiguration.get(), nDifficulty, _SessionName ) );
}

void CHostGameScreen::OnAIDifficultyChanged()
{
    // One scale everywhere: 0 easy, 1 normal, 2 hard, on the match as in
    // the command.
    _nDifficulty = std::clamp( _pConfiguration->GetAIDifficulty(), 0, 2 );
    if ( Match* pMatch = GetMatch() )
        pMatch->SetDifficulty( _nDifficulty );
    if ( !IsHost() && _pDifficultyGroup )
        _pDifficultyGroup->Select( CString( DIFFICULTY_BUTTONS[_nDifficulty] ) );
}

// ---------------------------------------------------------------------------
// Chat

void CHostGameScreen::OnSendChat()
{
    CTextBuffer* pEdit = GetChatEdit();
    if ( !pEdit || !_bUserAdded )
        return;
    CString Text = pEdit->GetUnwrappedText();
    while ( Text.GetLength() > 0 && ( Text[Text.GetLength() - 1] == u'\n' || Text[Text.GetLength() - 1] == u'\r' ) )
        Text = Text.SubString( 0, Text.GetLength() - 1 );
    pEdit->SetText( CString() );
    auto* pMessage = new CStandardChatMessage( Text, _Context.pUser ? _Context.pUser->GetName() : CString() );
    _pSession->PostOrder( new CChatMessage( pMessage, _pChatBuffer.get(), _SessionName ) );
}

void CHostGameScreen::OnChatMessage( const CStandardChatMessage& Message )
{
    PlaySound( SOUND_CHAT );
    AddChatRow( Message.GetUser() + CString( ": " ) + Message.GetMessage() );
}

void CHostGameScreen::OnUserEvent( const CString& Name, int nDeparture )
{
    const char* pKey = nDeparture == USER_KICKED   ? "$Name:%s$ was removed by the host."
                       : nDeparture == USER_BANNED ? "$Name:%s$ was banned by the host."
                       : nDeparture == USER_LEFT   ? "$Name:%s$ has left."
                                                   : "$Name:%s$ has joined.";
    CInternationalizedText Text = CString( CONTEXT ).Localise( CString( pKey ) );
    Text.SetStringArgument( CString( "Name" ), Name );
    AddChatRow( Text.GetText( GetScreenLanguage() ) );
}

void CHostGameScreen::AddChatRow( const CString& Line )
{
    if ( !_pGui )
        return;
    CTextBox* pRow = _pGui->CreateTextBox( CString( "ChatMemberText" ) );
    pRow->SetText( Line );
    _ChatRows.push_back( pRow );
    // The list keeps its newest lines only.
    while ( int( _ChatRows.size() ) > MAX_CHAT_ROWS )
    {
        _ChatRows.front()->Close();
        _ChatRows.pop_front();
    }
    const int nFirstShown = std::max( 0, int( _ChatRows.size() ) - CHAT_ROWS_SHOWN );
    const auto* pChatWindow = dynamic_cast<const CFixedWindow*>( _pChatWindow );
    const CPoint Corner = pChatWindow ? pChatWindow->GetTopLeft() : CPoint();
    for ( int i = 0; i < int( _ChatRows.size() ); ++i )
    {
        CTextBox* pShown = _ChatRows[size_t( i )];
        if ( i < nFirstShown || !_pChatWindow )
        {
            pShown->Hide();
            continue;
        }
        pShown->SetPosition( CShortPair( int16_t( Corner.x + CHAT_ROWS_X ),
                                         int16_t( Corner.y + CHAT_ROWS_Y + ( i - nFirstShown ) * CHAT_ROW_STEP ) ) );
        pShown->Show();
    }
}

void CHostGameScreen::OnChatTextChanged() {}

CString CHostGameScreen::GetChatRowText( int nRow ) const
{
    return nRow >= 0 && nRow < int( _ChatRows.size() ) ? _ChatRows[size_t( nRow )]->GetText() : CString();
}

// ---------------------------------------------------------------------------
// Start and back

void CHostGameScreen::OnWarningOk()
{
    for ( CWindow* pWindow : { _pPlayerNotSelectedWindow, _pPlayerNotArrivedWindow } )
        if ( pWindow )
            pWindow->Hide();
}

void CHostGameScreen::OnStart()
{
    if ( !IsHost() || !GetMatch() || _bStarted )
        return;
    int nHumans = 0, nNotArrived = 0;
    const std::vector<CAvatarSelectionOption*> Rows = GetNationRows();
    for ( CAvatarSelectionOption* pRow : Rows )
    {
        const int nType = PlayerOfNation( pRow->GetNation() )->GetType();
        if ( nType == PLAYERTYPE_COMPUTER )
            continue;
        if ( nType == PLAYERTYPE_NEW || nType == PLAYERTYPE_NONE )
            ++nNotArrived;
        else
            ++nHumans;
    }
    if ( nHumans != int( GetUserRows().size() ) || nNotArrived != 0 )
    {
        CWindow* pWarning = nNotArrived != 0 ? _pPlayerNotArrivedWindow : _pPlayerNotSelectedWindow;
        if ( pWarning )
        {
            pWarning->Show();
            pWarning->BringToFront();
        }
        return;
    }
    // Each client learns, from this machine alone, the secret that admits it
    // to the game as the players it holds here.
    std::map<int, std::vector<CString>> PlayersOfClient;
    for ( CAvatarSelectionOption* pRow : Rows )
    {
        TPlayer* pPlayer = PlayerOfNation( pRow->GetNation() );
        const int nOwner = _pSetupUserList ? _pSetupUserList->GetOwnerClientId( pPlayer->GetName() ) : NO_CLIENT_ID;
        if ( pPlayer->GetType() != PLAYERTYPE_COMPUTER && nOwner != NO_CLIENT_ID )
            PlayersOfClient[nOwner].push_back( pPlayer->GetName() );
    }
    _GameSeats = _pSession->HandOutSeatSecrets( PlayersOfClient );
    _pSession->PostOrder( new CStartGameCommand( _pConfiguration.get(), _SessionName ) );
}

void CHostGameScreen::ApplyNationChoices( Match& Game ) const
{
    std::vector<TParticipantRecord> Records;
    for ( CAvatarSelectionOption* pRow : GetNationRows() )
    {
        TPlayer* pPlayer = PlayerOfNation( pRow->GetNation() );
        TAvatar* pAvatar = nullptr;
        if ( _Context.pAvatars && pPlayer->GetAvatarName().GetLength() > 2 )
        {
            const CString Avatar = pPlayer->GetAvatarName();
            for ( TAvatar* pCandidate : _Context.pAvatars->GetAvatars() )
                if ( pCandidate->GetName() + CString( "3D" ) == Avatar )
                    pAvatar = pCandidate;
        }
        Records.emplace_back( pPlayer, pRow->GetNation(), pAvatar, Game.GetMap(), _Context.pPlayers );
    }
    Game.BuildParticipants( Records );
}

void CHostGameScreen::OnStartGame()
{
    if ( _bStarted || !GetMatch() )
        return;
    _bStarted = true;
    Match* pMatch = _pConfiguration->TakeMatch();
    ApplyNationChoices( *pMatch );
    pMatch->SetPhaseTimerMode( _nTurnTimer );
    pMatch->SetDifficulty( _nDifficulty );
    HideWindows();
    CSessionInfo& Setup = _pSession->GetSessionInfo();
    CSessionInfo Info( CString( "MapControllerSession" ), IsHost() ? CString( "localhost" ) : Setup.GetHostName(),
                       _Context.nGamePort, Setup.GetDisplayName(), _pSession->GetAddress(), Setup.GetType(),
                       Setup.GetBasicType(), GAME_STATUS_RUNNING, CVersion() );
    // The game admits the set-up's clients, each by its secret.
    TAdmission& Admission = Info.GetAdmission();
    Admission._Password = Setup.GetAdmission()._Password;
    Admission._bBySeat = IsHost();
    Admission._Seats = std::move( _GameSeats );
    Admission._SeatSecret = _pSession->GetSeatSecret();
    // The game takes over: nothing of the set-up session reaches the
    // screen from here on.
    Detach();
    if ( _Context.StartGame )
        _Context.StartGame( pMatch, &Info, GAME_SCREEN_NETWORK );
    else
        delete pMatch;
}

void CHostGameScreen::OnBack()
{
    HideWindows();
    if ( _pKickedWindow )
        _pKickedWindow->Hide();
    // The rows show players that are about to go.
    CloseNationRows();
    if ( _Context.pPlayers )
        _Context.pPlayers->RemoveTransientPlayers();
    Detach();
    // The owner deletes this screen: nothing may touch it afterwards.
    if ( _pOwner )
        _pOwner->CloseHostGameScreen();
}
