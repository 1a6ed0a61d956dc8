#ifndef PALANDRY_MULTIPLAYER_MYGAMESHANDLER_H
#define PALANDRY_MULTIPLAYER_MYGAMESHANDLER_H

// CMyGamesHandler: the player's own games in the lobby. One refresh lists
// the stored games the player created, which the player hosts again; the
// other lists the games of the creators the player plays with, which the
// player joins again. An information line shows the selected game's creator
// and date.

#include <memory>
#include <vector>

#include "gameentry/delegates.h"
#include "lobby/hostedgamerecord.h"
#include "lobby/lobbyreceivers.h"
#include "multiplayer/channelselectionoption.h"
#include "multiplayer/lobbylists.h"

class CMetaserverMainScreen;
class CWindow;

class CMyGamesHandler : private CChoiceListener<CChannelSelectionOption<CHostedGameRecord>>
{
public:
    typedef CChannelSelectionOption<CHostedGameRecord> TGameRow;
    typedef CBatchLayoutList<CScrollingListBox<TGameRow>> TGameList;
    static constexpr const char* CONTEXT = "mygameshandler";

    // Which list is shown.
    enum EMode
    {
        MODE_STARTED = 0,
        MODE_ACTIVE = 1
    };

    explicit CMyGamesHandler( CMetaserverMainScreen& Screen );
    ~CMyGamesHandler() override;
    CMyGamesHandler( const CMyGamesHandler& ) = delete;
    CMyGamesHandler& operator=( const CMyGamesHandler& ) = delete;

    void Show();
    void Hide();
    // The buttons: the stored games the player created, the games the
    // player takes part in, and opening or joining the selected one.
    void RequestStartedGames();
    void RequestActiveGames();
    void StartGame();
    void OnBack();
    // A reply: the rows are the given games, in their order.
    void SetGames( const std::vector<CHostedGameRecord*>& Games );
    // The saved game asked for, with its data, is set up again.
    void OpenSavedGame( const CHostedGameRecord* pGame );
    // The selected game's creator and date in the information window.
    void ShowGameInfo();

    int GetMode() const { return _nMode; }
    std::vector<TGameRow*> GetRows() const;
    TGameList* GetList() const { return _pList; }
    CWindow* GetWindow() const { return _pWindow; }
    CWindow* GetInfoWindow() const { return _pInfoWindow; }

private:
    struct CReceiver : CGameListReceiver
    {
        CReceiver( const CString& SessionName, CMyGamesHandler& Handler );
        void OnGameList( const std::vector<CHostedGameRecord*>& Games ) override { _Handler.SetGames( Games ); }
        void OnSavedGame( const CHostedGameRecord* pGame ) override { _Handler.OpenSavedGame( pGame ); }
        CMyGamesHandler& _Handler;
    };
    void OnChoiceChanged( CChoiceInterface<TGameRow>* ) override { ShowGameInfo(); }
    // The row of the first selected game that has one.
    TGameRow* Selected() const;
    void Refresh( const char* pHeading, int nMode, int nRequest );
    CString InfoText( const CString& Creator, const CString& Date ) const;

    CMetaserverMainScreen& _Screen;
    CWindow* _pWindow = nullptr;
    CWindow* _pInfoWindow = nullptr;
    CMemberButtonDelegate<CMyGamesHandler> _StartedDelegate, _ActiveDelegate, _StartDelegate, _BackDelegate;
    CHookups _Hookups;
    std::unique_ptr<CReceiver> _pReceiver;
    TGameList* _pList = nullptr;
    int _nMode = MODE_STARTED;
    // The saved game asked for with its data (0: none).
    int _nAskedFor = 0;
    bool _bShown = false;
};

#endif
