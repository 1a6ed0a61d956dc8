/*
 * Makes the game screen's views in an order that lets each receive the earlier ones it works with,
 * and closes them together. Dependencies are passed as references at construction, so the order of
 * making is part of the contract. The one circle, between playback and turn, is closed with
 * callbacks that look the turn view up when they run.
 */
#include "mapscreen/gamescreenviews.h"

#include <utility>

#include "gamecommands/playerlosthandler.h"
#include "network/session.h"

CGameScreenViews::CGameScreenViews( CGameScreenHost& Host, const TAvatarRepository* pAvatarFigures, const SScreenDoings& Doings )
{
    // The machines of a game agree on the objects commands address by the
    // order they are made in: the lost-player handler before the arrivals.
    auto pLostHandler = std::make_unique<CPlayerLostHandler>( Host.GetSession()->GetName() );
    pChat = std::make_unique<CGameChatView>( Host );
    // Takes the chat view by reference, so the chat must already be made. The same holds for every
    // dereferenced view below: moving a line above one it names would dereference a null pointer.
    pSaving = std::make_unique<CSavingView>( Host, *pChat );
    pTooltips = std::make_unique<CObjectTooltipView>( Host );
    pOrders = std::make_unique<COrdersWindowView>( Host );
    pSettings = std::make_unique<CSettingsView>( Host );
    pGameMenu = std::make_unique<CGameMenuView>( Host, *pSaving, *pSettings );
    pServerMessages = std::make_unique<CServerMessageView>( Host, *pSaving );
    pTurnDialogs = std::make_unique<CTurnDialogsView>( Host );
    pCamera = std::make_unique<CCameraView>( Host );
    pButtonBar = std::make_unique<CButtonBarView>( Host, *pTurnDialogs, *pGameMenu, *pOrders );
    pStatusLine = std::make_unique<CStatusLineView>( Host );
    pAvatars = std::make_unique<CAvatarsView>( Host, pAvatarFigures );
    pDrawOffer = std::make_unique<CDrawOfferView>( Host );
    pWaitingRoom = std::make_unique<CWaitingRoomView>( Host, *pServerMessages, Doings.OnAllPlayersHere );
    // The turn view does not exist yet and itself needs the playback, so the callbacks capture
    // this and read pTurn only when called. They must not run before pTurn is set.
    pPlayback = std::make_unique<CPlaybackView>( Host, *pCamera, *pAvatars,
                                                 [this, OnStarted = Doings.OnPlaybackStarted] {
                                                     // The turn view hears of the start before the screen
                                                     // does. OnStarted is a copy, because Doings is only
                                                     // a reference to the caller's object.
                                                     pTurn->OnPlaybackStarted();
                                                     OnStarted();
                                                 },
                                                 [this] { pTurn->PostResolveDone(); } );
    pTurn = std::make_unique<CTurnView>( Host, *pButtonBar, *pAvatars, *pSaving, *pGameMenu, *pSettings, *pPlayback,
                                         *pTurnDialogs );
    // The handler made at the top is handed over here; its early creation fixes its place in the
    // order, not its owner.
    pLostPlayers = std::make_unique<CLostPlayersView>( Host, std::move( pLostHandler ), *pSaving, *pGameMenu, *pServerMessages,
                                                       *pWaitingRoom, Doings.OnHostingTakenOver );
}

// The views close but are not destroyed, so the pointers stay valid afterwards.
void CGameScreenViews::Close()
{
    pButtonBar->Close();
    pSettings->Close();
    pGameMenu->Close();
    pServerMessages->Close();
    pTurnDialogs->Close();
    pCamera->Close();
    pStatusLine->Close();
    pChat->Close();
    pLostPlayers->Close();
    pDrawOffer->Close();
    pAvatars->Close();
    pOrders->Close();
    pSaving->Close();
    pWaitingRoom->Close();
    pPlayback->Close();
}
