#ifndef PALANDRY_MAPSCREEN_WAITINGROOMVIEW_H
#define PALANDRY_MAPSCREEN_WAITINGROOMVIEW_H

// CWaitingRoomView: the waiting room of a network game. Each machine's
// player announces itself to every machine; the room shows a row per player
// waited for (here or awaited) until all have arrived, and then the game
// starts. Arrivals told before the room was made wait for it, unless their
// machine has left meanwhile.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/string.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "mapscreen/gamescreenview.h"
#include "mapscreen/viewwindow.h"

class CIngameConnectionListOption;
class CServerMessageView;
template <class T>
class CListBox;

class CWaitingRoomView : public CGameScreenView, public CIngameMultiplayerListListener
{
public:
    // OnAllHere runs once, when the last player waited for has arrived.
    CWaitingRoomView( CGameScreenHost& Host, CServerMessageView& ServerMessages, std::function<void()> OnAllHere );
    ~CWaitingRoomView() override;

    // This machine's player announces itself to every machine.
    void AnnounceLocalPlayer();
    // The room, shown while players are missing; arrivals told before it
    // are taken now.
    void Build();
    // Before the screen's GUI goes.
    void Close();

    // The players this machine waits for, in participant order, and
    // whether each has arrived.
    struct SWaitingPlayer
    {
        CString Name;
        bool bReady = false;
    };
    const std::vector<SWaitingPlayer>& GetWaitingPlayers() const { return _WaitingPlayers; }
    // The rows of the room: each expected player, here or awaited.
    CListBox<CIngameConnectionListOption>* GetWaitingList() const { return _pWaitingList; }
    // A machine's game screen has announced itself.
    void OnPlayerArrived( int nParticipant, std::uint32_t nClientId ) override;
    // One expected player has arrived. A row outside the waiting list or a
    // client id seen before is refused (false) and counts for nothing.
    bool ProcessPlayerArrival( int nRow, std::uint32_t nClientId );
    // A machine has left: an arrival of it still waiting for the room goes.
    void ForgetClient( std::uint32_t nClientId );
    bool AreAllPlayersHere() const { return _bAllPlayersHere; }

private:
    CServerMessageView& _ServerMessages;
    std::function<void()> _OnAllHere;
    std::unique_ptr<CIngameMultiplayerList> _pArrivals;
    std::vector<SWaitingPlayer> _WaitingPlayers;
    std::vector<std::pair<int, std::uint32_t>> _PendingArrivals;
    bool _bBuilt = false;
    bool _bAllPlayersHere;
    CViewWindow _UserList;
    // The list "WaitingForUsersListbox" of the room, of the list-box type
    // "WaitingForplayersList".
    CListBox<CIngameConnectionListOption>* _pWaitingList = nullptr;
};

#endif
