#ifndef PALANDRY_MULTIPLAYER_GAMELISTPANEL_H
#define PALANDRY_MULTIPLAYER_GAMELISTPANEL_H

// CGameListPanel: what the lobby's two lists of games share. A list of
// games, an action window whose buttons each list hooks up itself, an
// information window with the selected game's creator and date, and the
// receiver of the server's game lists, addressed to the list by its
// identifier.

#include <memory>
#include <vector>

#include "foundation/id.h"
#include "gameentry/delegates.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/lobbyreceivers.h"
#include "multiplayer/channelselectionoption.h"
#include "multiplayer/lobbylists.h"

class CMetaserverMainScreen;
class CWindow;

class CGameListPanel : private CChoiceListener<CChannelSelectionOption<CHostedGameRecord>>
{
public:
    typedef CChannelSelectionOption<CHostedGameRecord> TGameRow;
    typedef CBatchLayoutList<CScrollingListBox<TGameRow>> TGameList;

    ~CGameListPanel() override;
    CGameListPanel( const CGameListPanel& ) = delete;
    CGameListPanel& operator=( const CGameListPanel& ) = delete;

    void Show();
    void Hide();
    // The button "BackButton": back to the lobby's main windows.
    void OnBack();
    // The selected game's creator and date in the information window.
    void ShowGameInfo();
    // A reply: the games to list, in their order.
    virtual void SetGames( const std::vector<CHostedGameRecord*>& Games ) = 0;
    // A reply: one saved game with its data, asked for; null when there is
    // none.
    virtual void OnSavedGame( const CHostedGameRecord* ) {}

    std::vector<TGameRow*> GetRows() const;
    TGameList* GetList() const { return _pList; }
    CWindow* GetWindow() const { return _pWindow; }
    CWindow* GetInfoWindow() const { return _pInfoWindow; }

protected:
    // The texts are localised in the context; the server's lists reach the
    // receiver of the identifier.
    CGameListPanel( CMetaserverMainScreen& Screen, const char* pContext, const CID& ReceiverId );

    // The list of the GUI type, with the lobby's scroll bar.
    void MakeList( const char* pListing );
    // The action window of the GUI type, where the lobby's additional
    // information stands, and the information window; both hidden.
    void MakeWindows( const char* pActionWindow );
    // The row whose game the buttons and the information window use: the
    // first selected one, or null.
    virtual TGameRow* Selected() const;
    // Called when the list was shown.
    virtual void OnShown() {}
    // The list is shown when the panel is, after its rows changed.
    void ShowListAsPanel();
    CString InfoText( const CString& Creator, const CString& Date ) const;

    CMetaserverMainScreen& _Screen;
    CWindow* _pWindow = nullptr;
    CWindow* _pInfoWindow = nullptr;
    CHookups _Hookups;
    TGameList* _pList = nullptr;
    bool _bShown = false;

private:
    struct CReceiver : CGameListReceiver
    {
        CReceiver( const CID& Id, const CString& SessionName, CGameListPanel& Panel );
        void OnGameList( const std::vector<CHostedGameRecord*>& Games ) override { _Panel.SetGames( Games ); }
        void OnSavedGame( const CHostedGameRecord* pGame ) override { _Panel.OnSavedGame( pGame ); }
        CGameListPanel& _Panel;
    };
    void OnChoiceChanged( CChoiceInterface<TGameRow>* ) override { ShowGameInfo(); }

    const char* _pContext;
    std::unique_ptr<CReceiver> _pReceiver;
};

#endif
