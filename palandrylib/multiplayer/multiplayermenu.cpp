/*
 * Finds open games on the local network, lists them as rows of check boxes, joins the chosen one
 * or hosts a new one, and opens the host game screen on the session that results. Button delegates
 * start each action, but searches, pending joins and closing the screen are finished by Update,
 * which must therefore be called regularly. A session made here belongs to this menu until
 * GiveSession passes it on through the context's callbacks. From then on the pointer is only used
 * after checking that the other side still holds the same one. Each new attempt first drops the
 * session of the one before.
 */
#include "multiplayer/multiplayermenu.h"

#include "clientbase/clientapplication.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/log.h"
#include "gameentry/mainmenu.h"
#include "gamemodel/gamemodeltext.h"
#include "graphics/graphics.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "network/server.h"
#include "network/session.h"
#include "network/wireformat.h"

#include <map>
#include <string>
#include <tuple>
#include "system/sound.h"

namespace
{
    // The seat keys hosts gave this program's players, by player, host and
    // port: a player who joins a host again brings its key back (and a
    // player that host banned stays out).
    std::map<std::tuple<std::string, std::string, int>, TSeatSecret>& SeatKeys()
    {
        // Static, so the keys outlive any single menu: closing and reopening the multiplayer menu
        // still finds them. They are held in memory and go when the program ends.
        static std::map<std::tuple<std::string, std::string, int>, TSeatSecret> Keys;
        return Keys;
    }
}

// Builds the context from the main menu, reaching it later through callbacks. These capture a
// plain pointer, so the main menu must outlive every copy of the context.
TLanMenuContext TLanMenuContext::FromMainMenu( CMainMenu& Menu )
{
    TLanMenuContext Context;
    Context.Host = THostGameContext::FromMainMenu( Menu );
    CMainMenu* pMenu = &Menu;
    Context.SetGameSession = [pMenu]( CSession* pSession ) { pMenu->SetGameSession( pSession ); };
    Context.GetGameSession = [pMenu]() { return pMenu->GetGameSession(); };
    Context.Leave = [pMenu]() { pMenu->OnRequest( 0 ); };
    Context.PlayerName = Menu.GetProfile().GetName();
    // Without game settings the probe list and both ports keep the values the context started
    // with.
    if ( CGameSettings* pSettings = Menu.GetApplication()->GetGameSettings() )
    {
        Context.ProbeList = pSettings->GetLanProbeAddresses();
        Context.nPort = pSettings->GetLanGamePort();
        // The game's own port is the one after the LAN port, so both must be free on the host: a
        // LAN port of 5000 gives 5001 here.
        Context.Host.nGamePort = Context.nPort + 1;
    }
    return Context;
}

// Creates all windows up front and shows only the local network window; the others wait hidden
// until a handler needs them. Without a GUI it stops before making any window.
CMultiplayerMenu::CMultiplayerMenu( const TLanMenuContext& Context, CMainMenu* pMainMenu )
    : _Context( Context ), _pMainMenu( pMainMenu ), _pGui( Context.Host.pGui ),
      _NetworkOkDelegate( this, &CMultiplayerMenu::OnNetworkConnectionOk ),
      _FailedOkDelegate( this, &CMultiplayerMenu::OnConnectionFailedOk ),
      _BannedOkDelegate( this, &CMultiplayerMenu::OnBannedOk ), _RefreshDelegate( this, &CMultiplayerMenu::OnRefresh ),
      _JoinDelegate( this, &CMultiplayerMenu::OnJoinGame ), _CreateDelegate( this, &CMultiplayerMenu::OnCreateGame ),
      _BackDelegate( this, &CMultiplayerMenu::OnBack ), _StartGameDelegate( this, &CMultiplayerMenu::OnStartGame ),
      _CloseCreateDelegate( this, &CMultiplayerMenu::OnCloseCreateGame )
{
    if ( !_pGui )
        return;
    _pNetworkConnectionWindow = MakeWindow( "NetworkConnectionWindow", false );
    Hook( _pNetworkConnectionWindow, "OK_Button", &_NetworkOkDelegate );
    _pConnectionFailedWindow = MakeWindow( "ConnectionFailedWindow", false );
    Hook( _pConnectionFailedWindow, "OK_Button", &_FailedOkDelegate );
    _pBannedWindow = MakeWindow( "BannedWindow", false );
    Hook( _pBannedWindow, "OK_Button", &_BannedOkDelegate );
    _pLocalNetworkWindow = MakeWindow( "LocalNetworkWindow", true );
    Hook( _pLocalNetworkWindow, "Refresh", &_RefreshDelegate );
    Hook( _pLocalNetworkWindow, "JoinGame", &_JoinDelegate );
    Hook( _pLocalNetworkWindow, "CreateGame", &_CreateDelegate );
    Hook( _pLocalNetworkWindow, "BackButton", &_BackDelegate );
    _pCreateGameWindow = MakeWindow( "CreateGameWindow", false );
    Hook( _pCreateGameWindow, "StartGameButton", &_StartGameDelegate );
    Hook( _pCreateGameWindow, "BackButton", &_CloseCreateDelegate );
    _pJoinGameWindow = MakeWindow( "JoinGameWindow", false );
    if ( CEditBox* pName = _pCreateGameWindow->GetEditBox( CString( "HostEditBox" ) ) )
    {
        // The player's name is put into the localised pattern, so a player called Bob is offered
        // "Bob's Game" in English. GameName later reads back whatever the box then holds.
        CInternationalizedText Default = CString( CONTEXT ).Localise( CString( "$name:%s$'s Game" ) );
        Default.SetStringArgument( CString( "name" ), _Context.PlayerName );
        pName->SetText( Default.GetText( GetScreenLanguage() ) );
        pName->RefreshText();
    }
    ShowLocalNetworkWindow();
}

// Tears down in order: the host screen goes first because it uses the session and this menu, then
// the hooks, so that no button can call into a menu that is half gone, and only then the rows and
// windows.
CMultiplayerMenu::~CMultiplayerMenu()
{
    _pHostGameScreen.reset();
    _Hookups.Unhook();
    _RowHookups.Unhook();
    _Finder.Stop();
    ClearRows();
    for ( CWindow* pWindow : _Windows )
        pWindow->Close();
    // A session given to the main menu is the main menu's; one kept after a
    // failed attempt is the menu's.
    if ( _pSession && !_bSessionGiven )
        delete _pSession;
}

CClientApplication* CMultiplayerMenu::GetApplication()
{
    return _pMainMenu ? _pMainMenu->GetApplication() : nullptr;
}

// Every window made here is also recorded in _Windows, which is the list the destructor closes. A
// window created some other way would have to be closed separately.
CWindow* CMultiplayerMenu::MakeWindow( const char* pName, bool bShown )
{
    CWindow* pWindow = _pGui->CreateFixedWindow( CString( pName ), _Context.Host.pBackgroundScene );
    if ( bShown )
        pWindow->Show();
    else
        pWindow->Hide();
    _Windows.push_back( pWindow );
    return pWindow;
}

// Compares the text of the names, not their addresses, so pName may come from anywhere but must
// not be null. An unknown name gives null.
CWindow* CMultiplayerMenu::GetWindow( const char* pName ) const
{
    const std::pair<const char*, CWindow*> Windows[] = { { "NetworkConnectionWindow", _pNetworkConnectionWindow },
                                                         { "ConnectionFailedWindow", _pConnectionFailedWindow },
                                                         { "BannedWindow", _pBannedWindow },
                                                         { "LocalNetworkWindow", _pLocalNetworkWindow },
                                                         { "CreateGameWindow", _pCreateGameWindow },
                                                         { "JoinGameWindow", _pJoinGameWindow } };
    for ( const auto& Entry : Windows )
        if ( std::string( Entry.first ) == pName )
            return Entry.second;
    return nullptr;
}

void CMultiplayerMenu::Hook( CWindow* pWindow, const char* pButton, CMemberButtonDelegate<CMultiplayerMenu>* pDelegate )
{
    _Hookups.Hook<CButtonListener>( pWindow->GetButton( CString( pButton ) ), pDelegate );
}

CString CMultiplayerMenu::Localise( const char* pKey ) const
{
    return CString( CONTEXT ).Localise( CString( pKey ) ).GetText( GetScreenLanguage() );
}

CString CMultiplayerMenu::GetMessageText() const
{
    CTextBox* pBox =
        _pNetworkConnectionWindow ? _pNetworkConnectionWindow->GetTextBox( CString( "defalutTextBox" ) ) : nullptr;
    return pBox ? pBox->GetText() : CString();
}

// A null pTextKey leaves the window's text as it is, for windows that already say what is needed.
// A null window is ignored.
void CMultiplayerMenu::ShowMessage( CWindow* pWindow, const char* pTextKey )
{
    if ( !pWindow )
        return;
    if ( pTextKey )
        if ( CTextBox* pBox = pWindow->GetTextBox( CString( "defalutTextBox" ) ) )
            pBox->SetText( Localise( pTextKey ) );
    pWindow->Show();
    pWindow->BringToFront();
}

void CMultiplayerMenu::HideWindows()
{
    for ( CWindow* pWindow : { _pLocalNetworkWindow, _pCreateGameWindow } )
        if ( pWindow )
            pWindow->Hide();
    // The rows are GUI objects of their own, so hiding the window does not hide them. They are
    // hidden here but stay in the list.
    for ( TRow& Row : _Rows )
    {
        Row.pBox->Hide();
        Row.pText->Hide();
    }
}

// Replaces whatever rows there were with the single hint row, so games found earlier have to be
// searched for again.
void CMultiplayerMenu::ShowLocalNetworkWindow()
{
    if ( _pLocalNetworkWindow )
        _pLocalNetworkWindow->Show();
    ClearRows();
    AddRow( CSessionInfo(), Localise( "Refresh to see games." ) );
}

// ---------------------------------------------------------------------------
// The games list

void CMultiplayerMenu::ClearRows()
{
    // Unhooking comes before the delegates are destroyed, because the hookups were given plain
    // pointers to them. The boxes are closed last, when nothing listens to them.
    _RowHookups.Unhook();
    _RowDelegates.clear();
    for ( TRow& Row : _Rows )
    {
        Row.pBox->Close();
        Row.pText->Close();
    }
    _Rows.clear();
}

// Adds one row at the end of the list. Without a GUI, or when either type is missing, nothing is
// added, so callers cannot count on a row being there afterwards.
void CMultiplayerMenu::AddRow( const CSessionInfo& Info, const CString& Text )
{
    TRow Row;
    Row.Info = Info;
    if ( !_pGui )
        return;
    // The list's type places the first row on the screen and steps down
    // from there; each row's name stands at its text type's offset from
    // the box.
    CListBoxType* pListType = _pGui->GetTypeOf<CListBoxType>( CString( "AvailableGamesList" ) );
    MORVANE_ASSERT( pListType );
    CTextBoxType* pTextType = _pGui->GetTypeOf<CTextBoxType>( CString( "AvailableGamesListText" ) );
    if ( !pListType || !pTextType )
        return;
    // Taken before the row is appended, so it is the row's own index, used both for its position
    // and in its delegate.
    const int nIndex = int( _Rows.size() );
    const CPoint Screen = _pGui->GetGraphics() ? _pGui->GetGraphics()->GetScreenSize() : CPoint( 1024, 768 );
    const CPoint16 First = AnchorListBoxPosition( pListType->GetPosition(), pListType->GetSize(), pListType->GetOrientation(),
                                                  Screen.x, Screen.y );
    // With a first row at y 200 and a step of 20, the third row has index 2 and stands at 240. The
    // result must fit into 16 bits.
    const CShortPair Position( First.x, int16_t( First.y + nIndex * pListType->GetStep() ) );
    Row.pBox = _pGui->CreateCheckBox( CString( "AvailableGamesListMember" ) );
    Row.pBox->SetPosition( Position );
    Row.pText = _pGui->CreateTextBox( CString( "AvailableGamesListText" ) );
    Row.pText->SetText( Text );
    const CPoint Offset = pTextType->GetPosition();
    Row.pText->SetPosition(
        CShortPair( int16_t( Position.GetFirst() + Offset.x ), int16_t( Position.GetSecond() + Offset.y ) ) );
    auto pDelegate = std::make_unique<TRowDelegate>();
    pDelegate->pMenu = this;
    pDelegate->nRow = nIndex;
    _RowHookups.Hook<CCheckBoxListener>( Row.pBox, pDelegate.get() );
    _RowDelegates.push_back( std::move( pDelegate ) );
    // While the host game screen is open the row is made hidden, so that it does not appear over
    // that screen.
    const bool bShown = !_pHostGameScreen;
    for ( CGuiObject* pObject : { static_cast<CGuiObject*>( Row.pBox ), static_cast<CGuiObject*>( Row.pText ) } )
        if ( bShown )
            pObject->Show();
        else
            pObject->Hide();
    _Rows.push_back( Row );
}

std::vector<CString> CMultiplayerMenu::GetRowTexts() const
{
    std::vector<CString> Texts;
    for ( const TRow& Row : _Rows )
        Texts.push_back( Row.pText->GetText() );
    return Texts;
}

std::pair<CCheckBox*, CTextBox*> CMultiplayerMenu::GetRowWidgets( int nRow ) const
{
    if ( nRow < 0 || nRow >= int( _Rows.size() ) )
        return { nullptr, nullptr };
    return { _Rows[size_t( nRow )].pBox, _Rows[size_t( nRow )].pText };
}

// Makes the check boxes behave as a single choice by clearing the others. OnJoinGame relies on
// this, since it takes the first checked row.
void CMultiplayerMenu::OnRowChecked( int nRow )
{
    // One chosen row at most.
    for ( int i = 0; i < int( _Rows.size() ); ++i )
        if ( i != nRow && _Rows[size_t( i )].pBox->IsChecked() )
            _Rows[size_t( i )].pBox->SetUnchecked();
}

void CMultiplayerMenu::SelectRow( int nRow )
{
    if ( nRow < 0 || nRow >= int( _Rows.size() ) )
        return;
    _Rows[size_t( nRow )].pBox->Check();
}

// Rows are numbered by what is shown, not by place in _FoundGames: of three games whose second is
// no longer open, the first and third become rows 0 and 1. That is why each row carries its own
// session info.
void CMultiplayerMenu::FillRows()
{
    ClearRows();
    for ( const CSessionInfo& Game : _FoundGames )
        if ( Game.GetStatus() == OPEN_GAME_STATUS && Game.GetType() == HOSTED_GAME_TYPE )
            AddRow( Game, Game.GetDisplayName() );
    if ( _Rows.empty() )
        AddRow( CSessionInfo(), Localise( "Refresh to see games." ) );
}

// ---------------------------------------------------------------------------
// Sessions

void CMultiplayerMenu::DiscardSession()
{
    _bJoining = false;
    if ( !_pSession )
        return;
    // A session given to the main menu that it no longer holds went with
    // the game it started.
    if ( !_bSessionGiven || IsSessionWithMainMenu() )
    {
        _pSession->Disconnect();
        // The main menu's pointer is cleared before the session is deleted, so it never holds a
        // dangling one.
        if ( _bSessionGiven && _Context.SetGameSession )
            _Context.SetGameSession( nullptr );
        delete _pSession;
    }
    _pSession = nullptr;
    _bSessionGiven = false;
}

CString CMultiplayerMenu::GameName() const
{
    CEditBox* pName = _pCreateGameWindow ? _pCreateGameWindow->GetEditBox( CString( "HostEditBox" ) ) : nullptr;
    CString Name = pName ? pName->GetUnwrappedText() : CString();
    // Line ends at the end of the edit box's text are cut off, so "My Game" followed by two of
    // them becomes "My Game". Those inside the text stay.
    while ( Name.GetLength() > 0 && Name[Name.GetLength() - 1] == u'\n' )
        Name = Name.SubString( 0, Name.GetLength() - 1 );
    return Name;
}

void CMultiplayerMenu::OnRefresh()
{
    if ( _pHostGameScreen )
        return;
    // Also breaks off a join still in progress. If the main menu held this same session, its
    // pointer is cleared here, so the check below cannot delete it twice.
    DiscardSession();
    // A session the main menu still holds from an earlier game goes too.
    if ( _Context.GetGameSession && _Context.GetGameSession() )
    {
        CSession* pOld = _Context.GetGameSession();
        pOld->Disconnect();
        _Context.SetGameSession( nullptr );
        delete pOld;
    }
    ClearRows();
    _FoundGames.clear();
    // The answers come in over the next frames (Update).
    if ( !_Finder.Start( _Context.ProbeList, _Context.nPort, _Context.fSearchSeconds ) )
        FillRows();
}

// Carries on what other methods began: first a requested close of the host screen, then the
// search, then a pending join.
void CMultiplayerMenu::Update()
{
    if ( _bCloseScreen )
    {
        _bCloseScreen = false;
        // The screen first: it leaves the session it listens to.
        _pHostGameScreen.reset();
        DiscardSession();
        ShowLocalNetworkWindow();
    }
    // The finder's Update returns false once the search is over, and only then are the games taken
    // over. Until that moment the list stays empty.
    if ( _Finder.IsSearching() && !_Finder.Update() )
    {
        _FoundGames = _Finder.GetGames();
        FillRows();
    }
    if ( _bJoining && _pSession )
    {
        const int nResult = _pSession->PollConnect();
        if ( nResult != CServer::CONNECT_PENDING )
        {
            // Cleared before the result is handled, so the next frame does not poll a finished
            // handshake again.
            _bJoining = false;
            FinishJoin( nResult == CServer::CONNECT_DONE );
        }
    }
}

// Acts on the first checked row alone. The type check keeps a row that is not a hosted game, such
// as the hint, from being joined.
void CMultiplayerMenu::OnJoinGame()
{
    for ( const TRow& Row : _Rows )
        if ( Row.pBox->IsChecked() )
        {
            if ( Row.Info.GetType() == HOSTED_GAME_TYPE )
                JoinGame( Row.Info );
            return;
        }
}

// Starts a join and returns; the outcome reaches FinishJoin through Update, or at once if the
// handshake cannot even begin. A second call while one is pending does nothing.
void CMultiplayerMenu::JoinGame( const CSessionInfo& Game )
{
    if ( _pHostGameScreen || _bJoining )
        return;
    _Finder.Stop();
    DiscardSession();
    const CString SessionName = _Context.SessionName.IsEmpty() ? CString( "LobbySession" ) : _Context.SessionName;
    CSessionInfo Info( SessionName, Game.GetHostName(), _Context.nPort, GameName(), 0, SESSION_TYPE_CLIENT,
                       SESSION_MODE_CLIENT, OPEN_GAME_STATUS, CVersion() );
    // Kept in a member because the seat key is stored under this host only when the answer
    // arrives, after Game may be gone.
    _JoinedHost = Game.GetHostName();
    auto Key = SeatKeys().find( { _Context.PlayerName.GetCharPtr(), _JoinedHost.GetCharPtr(), _Context.nPort } );
    // The key has to be in the admission before the session is made from Info. On a first visit
    // there is none and the field is left alone.
    if ( Key != SeatKeys().end() )
        Info.GetAdmission()._SeatKey = Key->second;
    _pSession = new CSession( Info );
    _pSession->DisableHostTakeOver();
    // The handshake goes on between frames (Update): the window never
    // freezes while a host takes its time.
    if ( _pSession->BeginConnect() )
    {
        _bJoining = true;
        return;
    }
    FinishJoin( false );
}

// Decides on the session's state as well as on the connection: a handshake that completed still
// counts as failed if the host banned the player. After a failure the session stays in _pSession
// until the next DiscardSession or the destructor.
void CMultiplayerMenu::FinishJoin( bool bConnected )
{
    const int nState = _pSession->GetState();
    // Stored before the outcome is looked at, so a key received in an attempt that then fails is
    // kept too. Player, host and port must match those JoinGame looks up.
    if ( const std::optional<TSeatSecret>& Key = _pSession->GetSeatKey() )
        SeatKeys()[{ _Context.PlayerName.GetCharPtr(), _JoinedHost.GetCharPtr(), _Context.nPort }] = *Key;
    if ( bConnected && nState != SESSION_BANNED )
    {
        GiveSession();
        OpenHostGameScreen();
        return;
    }
    if ( nState == SESSION_BANNED )
    {
        ShowMessage( _pBannedWindow, nullptr );
        _pSession->Disconnect();
    }
    else if ( nState == SESSION_REFUSED || nState == SESSION_REMOVED )
        ShowMessage( _pConnectionFailedWindow, nullptr );
    else
        ShowMessage( _pNetworkConnectionWindow, "Server Not Found" );
}

// Hosts a game under the name in the edit box. Unlike a join, the connection is opened within this
// call, so success or failure is known before it returns.
void CMultiplayerMenu::OnStartGame()
{
    if ( _pHostGameScreen )
        return;
    _Finder.Stop();
    DiscardSession();
    const CString SessionName = _Context.SessionName.IsEmpty() ? CString( "LobbySession" ) : _Context.SessionName;
    CSessionInfo Info( SessionName, CString( "localhost" ), _Context.nPort, GameName(), 0, SESSION_TYPE_HOST,
                       SESSION_MODE_HOST, OPEN_GAME_STATUS, CVersion() );
    _pSession = new CSession( Info );
    _pSession->DisableHostTakeOver();
    // A port that cannot be opened (another program holds it) is said
    // here; the host screen would wait for nobody.
    if ( _pSession->GetState() == SESSION_FAILED || !_pSession->Connect() )
    {
        delete _pSession;
        _pSession = nullptr;
        ShowMessage( _pNetworkConnectionWindow, "The game's port cannot be opened." );
        return;
    }
    GiveSession();
    OpenHostGameScreen();
}

void CMultiplayerMenu::GiveSession()
{
    _bSessionGiven = true;
    if ( _Context.SetGameSession )
        _Context.SetGameSession( _pSession );
}

// Compares pointers only and never looks into the session, so it can be asked even when the
// session has gone with its game.
bool CMultiplayerMenu::IsSessionWithMainMenu() const
{
    return _Context.GetGameSession && _Context.GetGameSession() == _pSession;
}

// Needs a connected session that GiveSession has already passed on. The list is hidden first, and
// as long as the screen exists, refreshing, joining and hosting are refused.
void CMultiplayerMenu::OpenHostGameScreen()
{
    HideWindows();
    _pHostGameScreen = std::make_unique<CHostGameScreen>( this, _Context.Host, _pSession );
}

// Only notes the wish; Update does the work. The screen holds a pointer to this menu and may be
// the caller, so destroying it here could pull it away under its own running method.
void CMultiplayerMenu::CloseHostGameScreen()
{
    _bCloseScreen = true;
}

// Search and session are ended before leaving, and the callback comes last: nothing of this menu
// is touched after it.
void CMultiplayerMenu::OnBack()
{
    HideWindows();
    _Finder.Stop();
    DiscardSession();
    if ( _Context.Leave )
        _Context.Leave();
}

// Opens on top of the games list, which stays visible behind it. The game is not hosted until
// OnStartGame.
void CMultiplayerMenu::OnCreateGame()
{
    if ( _pCreateGameWindow )
    {
        _pCreateGameWindow->Show();
        _pCreateGameWindow->BringToFront();
    }
}

void CMultiplayerMenu::OnCloseCreateGame()
{
    if ( _pCreateGameWindow )
        _pCreateGameWindow->Hide();
}

void CMultiplayerMenu::OnNetworkConnectionOk()
{
    _pNetworkConnectionWindow->Hide();
}

void CMultiplayerMenu::OnConnectionFailedOk()
{
    _pConnectionFailedWindow->Hide();
}

void CMultiplayerMenu::OnBannedOk()
{
    _pBannedWindow->Hide();
}
