/*
 * Lets the player page through the scenario files and start a sandbox game from the one shown. The
 * constructor wires the window's buttons and lists the files; ShowScenario loads the file at the
 * current index into the match the screen owns, and the arrow handlers change the index and call
 * it again. Start fills that match's participants and passes it to the menu.
 */
#include "gameentry/sandboxsetupscreen.h"

#include "adjudication/match.h"
#include "foundation/version.h"
#include "gameentry/mainmenu.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/map.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "network/sessioninfo.h"
#include "system/systemconfig.h"

CSandboxSetupScreen::CSandboxSetupScreen( CMainMenu& Menu )
    : _Menu( Menu ), _StartDelegate( this, &CSandboxSetupScreen::Start ),
      _BackDelegate( this, &CSandboxSetupScreen::OnBack ), _NextDelegate( this, &CSandboxSetupScreen::OnNextScenario ),
      _PreviousDelegate( this, &CSandboxSetupScreen::OnPreviousScenario )
{
    _pWindow = _Menu.GetGui()->CreateFixedWindow( CString( "SandboxWindow" ), _Menu.GetBackgroundScene() );
    if ( _pWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "StartButton" ) ), &_StartDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "MapRightArrow" ) ), &_NextDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "MapLeftArrow" ) ), &_PreviousDelegate );
    }
    _ScenarioFiles = ListScenarioFiles( CString( "Scenario" ) );
    ShowScenario();
}

CSandboxSetupScreen::~CSandboxSetupScreen()
{
    // The hooks go before the window is closed, while the buttons they were made on are still
    // there.
    _Hookups.Unhook();
    if ( _pWindow )
        _pWindow->Close();
}

void CSandboxSetupScreen::ShowScenario()
{
    // The old match goes first, so with no scenario files there is none left and Start returns
    // without doing anything.
    _pMatch.reset();
    if ( _ScenarioFiles.empty() )
        return;
    // What the reader makes is named in the reading session of the front end.
    if ( CSystemConfig* pConfig = GetSystemConfig() )
        pConfig->SetThreadString( CString( "SessionName" ), CString( "UNNAMED_SESSION" ) );
    _pMatch.reset( CMatchDocument::LoadFile( CString( "Scenario//" ) + _ScenarioFiles[size_t( _nScenario )],
                                        &_Menu.GetMapRepository(), &_Menu.GetPlayerRepository() ) );
    // A file that gives no match is replaced by a bare one, since the name below is read from the
    // match without a null check.
    if ( !_pMatch )
        _pMatch = std::make_unique<Match>( &_Menu.GetMapRepository(), &_Menu.GetPlayerRepository() );
    ShowMatchPreview( _Menu.GetGraphics(), _pWindow, "SandboxMapPreview", CString( "Match" ) + CString( _nScenario ), _pMatch.get() );
    if ( _pWindow )
        if ( CTextBox* pName = _pWindow->GetTextBox( CString( "MapNameText" ) ) )
            pName->SetText( _pMatch->GetLocalisedName() );
}

void CSandboxSetupScreen::OnNextScenario()
{
    const int nCount = static_cast<int>( _ScenarioFiles.size() );
    // Wraps at the end: with three files, 2 goes to 0. With no files it stays 0.
    _nScenario = _nScenario + 1 < nCount ? _nScenario + 1 : 0;
    ShowScenario();
}

void CSandboxSetupScreen::OnPreviousScenario()
{
    const int nCount = static_cast<int>( _ScenarioFiles.size() );
    // Wraps to the last file: with three files, 0 goes to 2. With none, max turns -1 into 0, so
    // the index does not go negative.
    _nScenario = _nScenario > 0 ? _nScenario - 1 : std::max( 0, nCount - 1 );
    ShowScenario();
}

void CSandboxSetupScreen::Start()
{
    TMap* pMap = _pMatch ? _pMatch->GetMap() : nullptr;
    if ( !pMap )
        return;
    // The repository's players in list order, one a nation; a nation beyond
    // them has nobody. The avatars go by the nation's place, the null
    // nation counted.
    const CList<TPlayer*>& Players = _Menu.GetPlayerRepository().GetPlayers();
    CList<TPlayer*>::CNode* pNode = Players.GetHead();
    const std::vector<TAvatar*>& Avatars = _Menu.GetAvatarRepository().GetAvatars();
    const std::vector<TNation*>& Nations = pMap->GetNationsWithNull();
    std::vector<TParticipantRecord> Records;
    // Starts at 1 to pass over the null nation. With two players and seven nations, nations 1 and
    // 2 get them and 3 to 7 get TPlayer::Null().
    for ( size_t i = 1; i < Nations.size(); ++i )
    {
        TPlayer* pPlayer = pNode ? pNode->_Value : TPlayer::Null();
        if ( pNode )
            pNode = pNode->_pNext;
        Records.emplace_back( pPlayer, Nations[i], i < Avatars.size() ? Avatars[i] : nullptr, pMap,
                              &_Menu.GetPlayerRepository() );
    }
    _pMatch->BuildParticipants( Records );
    // A local object, so the pointer passed below is good only until Start returns.
    const CSessionInfo Info( CString( "MapControllerSession" ), CString( "localhost" ), 1632, CString( "SandboxGame" ), 0,
                             0, 2, 1, CVersion( CString() ) );
    // The sandbox game plays on its own copy, made as it starts: the
    // screen keeps this match and deletes it with itself.
    _Menu.StartSandboxGame( _pMatch.get(), &Info );
}

void CSandboxSetupScreen::OnBack()
{
    // False keeps the transient players. The menu deletes this screen only at the end of the
    // frame, so the handler can still return into it.
    _Menu.OnRequest( false );
}
