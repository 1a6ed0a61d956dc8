#ifndef PALANDRY_MULTIPLAYER_GAMELISTHANDLER_H
#define PALANDRY_MULTIPLAYER_GAMELISTHANDLER_H

// CGameListHandler: the open games of the lobby. It asks the server for the
// list, shows a row for each game (its name, its creator and whether it
// asks for a password), shows the selected game's creator and date in its
// information window and joins the selected game.

#include <memory>
#include <vector>

#include "gameentry/delegates.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/lobbyreceivers.h"
#include "multiplayer/channelselectionoption.h"
#include "multiplayer/lobbylists.h"

class CMetaserverMainScreen;
class CWindow;

class CGameListHandler : private CChoiceListener<CChannelSelectionOption<CHostedGameRecord>>
{
public:
    typedef CChannelSelectionOption<CHostedGameRecord> TGameRow;
    typedef CBatchLayoutList<CScrollingListBox<TGameRow>> TGameList;

    static constexpr const char* CONTEXT = "gamelisthandler";

    explicit CGameListHandler( CMetaserverMainScreen& Screen );
    ~CGameListHandler() override;
    CGameListHandler( const CGameListHandler& ) = delete;
    CGameListHandler& operator=( const CGameListHandler& ) = delete;

    void Show();
    void Hide();
    // The button "RefreshButton": asks the server for the open games.
    void Refresh();
    // The button "JoinButton": joins the selected game.
    void JoinSelectedGame();
    void OnBack();
    // The selected game's creator and date in the information window.
    void ShowGameInfo();
    // Replaces the rows by the given games, in their order. A game that is
    // listed already keeps its row (and its selection); only new games get
    // new rows.
    void SetGames( const std::vector<CHostedGameRecord*>& Games );
    // The text of a game's row.
    static CString RowText( const CHostedGameRecord& Game );

    std::vector<TGameRow*> GetRows() const;
    CWindow* GetWindow() const { return _pWindow; }
    CWindow* GetInfoWindow() const { return _pInfoWindow; }
    TGameList* GetList() const { return _pList; }

private:
    struct CReceiver : CGameListReceiver
    {
        CReceiver( const CString& SessionName, CGameListHandler& Handler );
        void OnGameList( const std::vector<CHostedGameRecord*>& Games ) override { _Handler.SetGames( Games ); }
        CGameListHandler& _Handler;
    };

    void OnChoiceChanged( CChoiceInterface<TGameRow>* ) override { ShowGameInfo(); }
    CString InfoText( const CString& Creator, const CString& Date ) const;

    CMetaserverMainScreen& _Screen;
    CWindow* _pWindow = nullptr;
    CWindow* _pInfoWindow = nullptr;
    CMemberButtonDelegate<CGameListHandler> _RefreshDelegate, _JoinDelegate, _BackDelegate;
    CHookups _Hookups;
    std::unique_ptr<CReceiver> _pReceiver;
    TGameList* _pList = nullptr;
    bool _bShown = false;
};

#endif
