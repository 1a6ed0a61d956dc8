#ifndef PALANDRY_MULTIPLAYER_LADDER_H
#define PALANDRY_MULTIPLAYER_LADDER_H

// CLadder: the lobby's ladder. It asks the server for the rated players and
// lists them as the server ranks them, under the heading Rank/Name/Score
// with the games won, drawn and lost in columns beside,
// one page of the ladder at a time: scrolling on past the list's last row
// asks for the next page and shows it from its top, scrolling back past the
// first row the page before, shown from its bottom;
// selecting a row, or finding a player by name, shows that player's ladder
// games started and finished, score and rank, and beside them the games
// won, drawn and lost. The list can show the users of the chat channel the
// player is in instead.

#include "gui/scrollbar.h"
#include "multiplayer/lobbylists.h"

class CLadder : public CLobbyUserScreen, private CScrollBarListener
{
public:
    static constexpr const char* CONTEXT = "ladder";

    explicit CLadder( CMetaserverMainScreen& Screen );
    ~CLadder() override;

    // Opening the view asks for the ladder at once.
    void Show();
    // The button "ListLadderButton": the rows of the page shown are asked
    // for; the rows held are shown meanwhile.
    void RequestLadder();
    // Asks for a page of the ladder (from 0).
    void RequestPage( int nPage );
    void OnUserList( const std::vector<CUserRecord>& Users ) override;
    void OnUserListPage( const std::vector<CUserRecord>& Users, int nPage, int nTotal ) override;
    // The page shown and how many the ladder has.
    int GetPage() const { return _nPage; }
    int GetPageCount() const { return _nPageCount; }
    // The page asked for and not come yet; -1 when none is.
    int GetAskedPage() const { return _nAsked; }
    void ShowUserInfo() override;
    // The label of a player's row: rank, name and score.
    static CString RowText( const CUserRecord& User );

private:
    // Where a page that arrives is shown from.
    enum ELanding
    {
        LAND_TOP,
        LAND_BOTTOM
    };

    // The text of the column of won, drawn and lost games.
    void SetResults( const CString& Text );
    // A player's row: rank, name and score, and the games won, drawn and
    // lost in columns of their own under their headings, which show only
    // over the ladder's rows.
    const char* GetRowTextType() const override { return "LadderRowTextBox"; }
    void AddColumns( TUserRow& Row, const CUserRecord& User ) const override;
    void OnListFilled() override;
    // The list's scroll bar moved: pushed on at either end, the page
    // beyond is asked for.
    void OnValueSet( CScrollBar* pBar, CFixed Value ) override;
    void OnScrollBarDeleted( CScrollBar* pBar ) override;
    // Listens to the list's scroll bar once it has one.
    void HookBar();
    void SetBar( bool bBottom );

    CMemberButtonDelegate<CLadder> _LadderDelegate;
    CScrollBar* _pBar = nullptr;
    int _nPage = 0;
    int _nPageCount = 1;
    // The page asked for and not come yet (-1: none).
    int _nAsked = -1;
    ELanding _eLanding = LAND_TOP;
    // The bar's value before its last move, and whether the ladder moves it.
    float _fLastValue = 0.0f;
    bool _bPlacing = false;
};

#endif
