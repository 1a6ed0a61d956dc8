#ifndef PALANDRY_MAPSCREEN_GAMESCREENVIEWS_H
#define PALANDRY_MAPSCREEN_GAMESCREENVIEWS_H

// CGameScreenViews: the views the game screen is made of, made together
// (each given the views it works with) and gone together, each before the
// views it uses.

#include <functional>
#include <memory>

#include "mapscreen/avatarsview.h"
#include "mapscreen/buttonbarview.h"
#include "mapscreen/cameraview.h"
#include "mapscreen/drawofferview.h"
#include "mapscreen/gamechatview.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/lostplayersview.h"
#include "mapscreen/objecttooltipview.h"
#include "mapscreen/orderswindowview.h"
#include "mapscreen/playbackview.h"
#include "mapscreen/savingview.h"
#include "mapscreen/servermessageview.h"
#include "mapscreen/settingsview.h"
#include "mapscreen/statuslineview.h"
#include "mapscreen/turndialogsview.h"
#include "mapscreen/turnview.h"
#include "mapscreen/waitingroomview.h"

class TAvatarRepository;

class CGameScreenViews
{
public:
    // What the views ask of the screen itself.
    struct SScreenDoings
    {
        // The last player waited for has arrived.
        std::function<void()> OnAllPlayersHere;
        // A playback starts: the computer players hear of the resolution.
        std::function<void()> OnPlaybackStarted;
        // Clients were lost after this machine took over hosting.
        std::function<void()> OnHostingTakenOver;
    };

    CGameScreenViews( CGameScreenHost& Host, const TAvatarRepository* pAvatarFigures, const SScreenDoings& Doings );
    CGameScreenViews( const CGameScreenViews& ) = delete;
    CGameScreenViews& operator=( const CGameScreenViews& ) = delete;

    // Before the screen's GUI goes: every view lets go of its windows.
    void Close();

    std::unique_ptr<CGameChatView> pChat;
    std::unique_ptr<CSavingView> pSaving;
    std::unique_ptr<CObjectTooltipView> pTooltips;
    std::unique_ptr<COrdersWindowView> pOrders;
    std::unique_ptr<CSettingsView> pSettings;
    std::unique_ptr<CGameMenuView> pGameMenu;
    std::unique_ptr<CServerMessageView> pServerMessages;
    std::unique_ptr<CTurnDialogsView> pTurnDialogs;
    std::unique_ptr<CCameraView> pCamera;
    std::unique_ptr<CButtonBarView> pButtonBar;
    std::unique_ptr<CStatusLineView> pStatusLine;
    std::unique_ptr<CAvatarsView> pAvatars;
    std::unique_ptr<CDrawOfferView> pDrawOffer;
    std::unique_ptr<CWaitingRoomView> pWaitingRoom;
    std::unique_ptr<CPlaybackView> pPlayback;
    std::unique_ptr<CTurnView> pTurn;
    std::unique_ptr<CLostPlayersView> pLostPlayers;
};

#endif
