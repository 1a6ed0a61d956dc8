#ifndef PALANDRY_MAPSCREEN_LOSTPLAYERSVIEW_H
#define PALANDRY_MAPSCREEN_LOSTPLAYERSVIEW_H

// CLostPlayersView: the players of a network game whose machines were lost.
// It hears the session's news (lost clients, a newcomer, a client back, the
// host lost or taken over) and the lost-player handler's: the host is asked
// what becomes of each lost player (a computer player takes the nation, or
// the game is saved and left), the other machines are told what it chose,
// and a machine that comes back plays its nation again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/string.h"
#include "gamecommands/playerlosthandler.h"
#include "mapscreen/gamescreenview.h"
#include "mapscreen/viewwindow.h"
#include "network/session.h"

class CGameMenuView;
class CSavingView;
class CServerMessageView;
class CWaitingRoomView;

class CLostPlayersView : public CGameScreenView, public CPlayerLostListener, public CSessionListener
{
public:
    // The view tells through the handler; OnHostingTakenOver runs when
    // clients are lost after this machine took over hosting from a host
    // that left.
    CLostPlayersView( CGameScreenHost& Host, std::unique_ptr<CPlayerLostHandler> pLostHandler, CSavingView& Saving,
                      CGameMenuView& GameMenu, CServerMessageView& ServerMessages, CWaitingRoomView& WaitingRoom,
                      std::function<void()> OnHostingTakenOver );
    ~CLostPlayersView() override;

    // The window of a lost player (the host's with its choices) and the
    // window that tells what was decided, both hidden.
    void BuildLostWindow();
    void BuildDecisionWindow();
    // Before the screen's GUI goes.
    void Close();

    CPlayerLostHandler* GetLostHandler() const { return _pLostHandler.get(); }
    const std::vector<CString>& GetLostPlayers() const { return _LostPlayers; }

    // CPlayerLostListener: what the lost-player handler tells.
    void OnHostSavedGame() override;
    void OnPlayerTakenOver( const CString& PlayerName ) override;
    void OnPlayerLost( const CString& PlayerName ) override;
    void OnPlayerHandedBack( const CString& PlayerName ) override;
    void OnHostTakenOver( const CString& LostHost, const CString& NewHost ) override;
    void CloseDecisionWindow();

    // CSessionListener: lost clients, a new client (host), a client back,
    // the host lost for good or taken over.
    void OnNetworkNotification( int nCode ) override;
    // The host: a client's connection is gone during the game.
    void OnClientLost( std::uint32_t nClientId );
    // The text, after a line saying the host left when the lost players
    // include the player of the host that left.
    CString AfterHostLeft( const CString& Text, const std::vector<CString>& Lost ) const;
    // The host's choice: computer players take the lost players' nations.
    void UseAIForLostPlayers();
    // On the host: a machine lost in a take-over came back; its player
    // plays the nation again, taken back from the computer player.
    void HandBackRejoinedClient( int nClientId );

private:
    CString LocaliseName( const char* pKey, const CString& Name ) const;
    // Shows the lost-player window with its text, over the turn's windows.
    void ShowLost( const CString& Text );
    void WireHostChoices();

    CSavingView& _Saving;
    CGameMenuView& _GameMenu;
    CServerMessageView& _ServerMessages;
    CWaitingRoomView& _WaitingRoom;
    std::function<void()> _OnHostingTakenOver;
    std::unique_ptr<CPlayerLostHandler> _pLostHandler;
    CViewWindow _PlayerLost;
    CViewWindow _Decision;
    std::vector<CString> _LostPlayers;
    // How many entries of the session's lost-client list are handled.
    size_t _nLostClientsHandled = 0;
    // The host of the game was lost (this machine or another took over).
    bool _bHostLeft = false;
    // The lost-player window offers the host's choices.
    bool _bHostChoices = false;
    // The player of the host that left, if known.
    CString _HostLeftName;
    // The player of the machine that hosts since, as that machine told.
    CString _NewHostName;
};

#endif
