/*
 * Declares the adapter through which the views reach the map screen without knowing its class. A
 * view calls the abstract host, and the override here passes the call on to the screen it was made
 * with. It owns nothing and caches nothing.
 */
#ifndef PALANDRY_MAPSCREEN_GAMESCREENVIEWHOST_H
#define PALANDRY_MAPSCREEN_GAMESCREENVIEWHOST_H

// CGameScreenViewHost: what the game screen gives its views, answered from
// the screen's own parts.

#include "foundation/string.h"
#include "mapscreen/gamescreenhost.h"

// A forward declaration is enough for the reference below and keeps the screen's header out of
// this one.
class CMapController;

// The host interface has a protected, non-virtual destructor, so an object of this class must be
// owned by its own type and cannot be deleted through the interface.
class CGameScreenViewHost final : public CGameScreenHost
{
public:
    explicit CGameScreenViewHost( CMapController& Screen ) : _Screen( Screen ) {}
    CGraphics* GetGraphics() const override;
    CGui* GetGui() const override;
    CSession* GetSession() const override;
    CGameWorld* GetGameWorld() const override;
    CClock* GetClock() const override;
    int GetKind() const override;
    CFixedWindow* MakeWindow( const CString& TypeName, int nScene ) override;
    CGraphicalObject* MakeSprite( const CString& TypeName ) override;
    void ShowWindow( CFixedWindow* pWindow, bool bShow ) override;
    bool IsShown( CFixedWindow* pWindow ) const override;
    void SetWindowText( CFixedWindow* pWindow, const char* pBox, const CString& Text ) override;
    void PlaySound( int nSound ) override;
    void SetStatusText( const CString& Text ) override;
    CInputDevice* GetMouse() const override;
    CSpreadListBox<CAvatarOption>* GetAvatarRow() const override;
    TNation* GetAvatarNation( CAvatarOption* pRow ) const override;
    CPlayerLostHandler* GetLostHandler() const override;
    CMarkerController* GetMarkers() const override;
    CInGamePanels* GetPanels() const override;
    CIngameLobbyConnection* GetLobbyConnection() const override;
    CScene* GetScene( int nIndex ) override;
    CInterfaceSettings& GetInterfaceSettings() const override;
    const CInterfaceSettings* GetPlayerPreferences() const override;
    CTurnFlow* GetTurnFlow() const override;
    CGameWorldEvents& GetWorldEvents() const override;
    void EndTurn() override;
    void ExitToMainMenu( int nArgument ) override;
    void RequestRefresh() override;
    void SetTopDownView() override;
    void SetPerspectiveView() override;

private:
    // Not owned; the screen must outlive this adapter and every view that calls it.
    CMapController& _Screen;
};

#endif
