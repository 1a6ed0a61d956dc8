#ifndef PALANDRY_MULTIPLAYER_LADDER_H
#define PALANDRY_MULTIPLAYER_LADDER_H

// CLadder: the lobby's ladder. It asks the server for the rated players and
// shows a row for each, best first: rank, name, rating and results. The
// list scrolls; only the rows that fit are shown.

#include <memory>
#include <vector>

#include "gameentry/delegates.h"
#include "gui/listbox.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/userrecord.h"
#include "mapscreen/chatmemberoption.h"
#include "multiplayer/lobbylists.h"

class CMetaserverMainScreen;
class CWindow;

class CLadder
{
public:
    typedef CBatchLayoutList<CScrollingListBox<CChatMemberOption>> TLadderList;

    explicit CLadder( CMetaserverMainScreen& Screen );
    ~CLadder();

    void Show();
    void Hide();
    void OnRefresh();
    void OnBack();
    void SetUsers( const std::vector<CUserRecord>& Users );
    // The text of a player's row.
    static CString RowText( const CUserRecord& User );
    std::vector<CString> GetRowTexts() const;
    TLadderList* GetList() const { return _pList; }
    CWindow* GetWindow() const { return _pWindow; }

private:
    struct CReceiver : CUserListReceiver
    {
        CReceiver( const CString& SessionName, CLadder& Ladder );
        void OnUserList( const std::vector<CUserRecord>& Users ) override { _Ladder.SetUsers( Users ); }
        void OnFindUserResponce( const CUserRecord& User ) override { _Ladder.SetUsers( { User } ); }
        CLadder& _Ladder;
    };

    CMetaserverMainScreen& _Screen;
    CWindow* _pWindow = nullptr;
    CMemberButtonDelegate<CLadder> _RefreshDelegate, _BackDelegate;
    CHookups _Hookups;
    std::unique_ptr<CReceiver> _pReceiver;
    TLadderList* _pList = nullptr;
    bool _bShown = false;
};

#endif
