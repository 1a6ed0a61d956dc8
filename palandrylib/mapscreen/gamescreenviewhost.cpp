/*
 * Answers each request of a view by passing it to the part of the map screen that does the work.
 * Windows and sprites go to the screen's window keeper, scenes to its stage, and camera, avatar
 * and lost-player questions to the sibling views. The adapter has no state beyond its reference to
 * the screen, so each answer reflects the screen at the time of the call. Parts the screen owns
 * are handed out as plain pointers and stay the screen's.
 */
#include "mapscreen/gamescreenviewhost.h"

#include "mapscreen/avatarsview.h"
#include "mapscreen/cameraview.h"
#include "mapscreen/lostplayersview.h"
#include "mapscreen/mapcontroller.h"
#include "mapscreen/mapstage.h"
#include "network/session.h"
#include "system/clock.h"
#include "turnflow/turnflow.h"

CGraphics* CGameScreenViewHost::GetGraphics() const
{
    return _Screen._pGraphics;
}

CGui* CGameScreenViewHost::GetGui() const
{
    return _Screen._pGui;
}

CSession* CGameScreenViewHost::GetSession() const
{
    return _Screen._pSession.get();
}

CGameWorld* CGameScreenViewHost::GetGameWorld() const
{
    return _Screen._pGameWorld.get();
}

CClock* CGameScreenViewHost::GetClock() const
{
    return _Screen._pClock.get();
}

int CGameScreenViewHost::GetKind() const
{
    return _Screen._nKind;
}

// The scene number is turned into a scene by the stage first, so the stage must exist before any
// view builds a window.
CFixedWindow* CGameScreenViewHost::MakeWindow( const CString& TypeName, int nScene )
{
    return _Screen._Windows.Make( TypeName, _Screen._pStage->GetScene( nScene ) );
}

CGraphicalObject* CGameScreenViewHost::MakeSprite( const CString& TypeName )
{
    return _Screen._Windows.MakeSprite( TypeName );
}

void CGameScreenViewHost::ShowWindow( CFixedWindow* pWindow, bool bShow )
{
    _Screen._Windows.Show( pWindow, bShow );
}

bool CGameScreenViewHost::IsShown( CFixedWindow* pWindow ) const
{
    return _Screen._Windows.IsShown( pWindow );
}

void CGameScreenViewHost::SetWindowText( CFixedWindow* pWindow, const char* pBox, const CString& Text )
{
    CScreenWindows::SetText( pWindow, pBox, Text );
}

void CGameScreenViewHost::PlaySound( int nSound )
{
    _Screen.PlaySound( nSound );
}

// Empty text is set directly, which clears the line at once; other text goes through ShowMessage
// and its time limit.
void CGameScreenViewHost::SetStatusText( const CString& Text )
{
    // A word stands for a while, as the line's messages do, never on
    // into later phases.
    if ( Text.IsEmpty() )
        _Screen.GetStatusLine()->SetStatusText( Text );
    else
        _Screen.GetStatusLine()->ShowMessage( Text );
}

CInputDevice* CGameScreenViewHost::GetMouse() const
{
    return _Screen._pMouse;
}

CSpreadListBox<CAvatarOption>* CGameScreenViewHost::GetAvatarRow() const
{
    return _Screen.GetAvatarRow();
}

CMarkerController* CGameScreenViewHost::GetMarkers() const
{
    return _Screen._pMarkers.get();
}

CInGamePanels* CGameScreenViewHost::GetPanels() const
{
    return _Screen._pPanels.get();
}

CIngameLobbyConnection* CGameScreenViewHost::GetLobbyConnection() const
{
    return _Screen._pLobby.get();
}

CScene* CGameScreenViewHost::GetScene( int nIndex )
{
    return _Screen._pStage->GetScene( nIndex );
}

CInterfaceSettings& CGameScreenViewHost::GetInterfaceSettings() const
{
    return _Screen.GetInterfaceSettings();
}

const CInterfaceSettings* CGameScreenViewHost::GetPlayerPreferences() const
{
    return _Screen.GetPlayerPreferences();
}

CTurnFlow* CGameScreenViewHost::GetTurnFlow() const
{
    return _Screen._pTurnFlow.get();
}

// Gives a reference, so unlike the pointer getters it cannot answer "not there yet": the world's
// events must exist before a view asks.
CGameWorldEvents& CGameScreenViewHost::GetWorldEvents() const
{
    return *_Screen._pWorldEvents;
}

void CGameScreenViewHost::EndTurn()
{
    _Screen.GetTurn()->EndTurn();
}

void CGameScreenViewHost::ExitToMainMenu( int nArgument )
{
    _Screen.ExitToMainMenu( nArgument );
}

void CGameScreenViewHost::RequestRefresh()
{
    _Screen.RequestRefresh();
}

// The camera view is used without a check, so this and SetPerspectiveView may be called only once
// the views have been made.
void CGameScreenViewHost::SetTopDownView()
{
    _Screen._pViews->pCamera->SetTopDownView();
}

void CGameScreenViewHost::SetPerspectiveView()
{
    _Screen._pViews->pCamera->SetPerspectiveView();
}

// The set of views must exist, but the avatars view in it may still be missing; the answer is then
// null, as for a row without a nation.
TNation* CGameScreenViewHost::GetAvatarNation( CAvatarOption* pRow ) const
{
    return _Screen._pViews->pAvatars ? _Screen._pViews->pAvatars->GetAvatarNation( pRow ) : nullptr;
}

// Null until the lost-players view is made. That view is the last one the set creates, so views
// made before it cannot fetch the handler in their constructors.
CPlayerLostHandler* CGameScreenViewHost::GetLostHandler() const
{
    return _Screen._pViews->pLostPlayers ? _Screen._pViews->pLostPlayers->GetLostHandler() : nullptr;
}
