#ifndef PALANDRY_GAMEENTRY_CAMPAIGNSETUPSCREEN_H
#define PALANDRY_GAMEENTRY_CAMPAIGNSETUPSCREEN_H

// The campaign: its chapters by name in a drop-down; Start plays the chosen
// chapter's scenario as a single-player game, the person taking the place
// of the participant the scenario marks as the local one. The screen keeps
// a local setup session with the person registered in it while it is open.

#include <memory>

#include "gameentry/delegates.h"
#include "gameentry/frontendscreen.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/settingsdropdownmenu.h"

class CChapter;
class CChapterList;
class CMainMenu;
class CSession;
class CSetupUserList;
class CWindow;
class Match;
class TAvatar;
class TAvatarRepository;
class TPlayer;

class CCampaignSetupScreen : public CFrontEndScreen
{
public:
    explicit CCampaignSetupScreen( CMainMenu& Menu, const CString& CampaignFile = CString( "Campaign/1814.txt" ) );
    ~CCampaignSetupScreen() override;
    CCampaignSetupScreen( const CCampaignSetupScreen& ) = delete;
    CCampaignSetupScreen& operator=( const CCampaignSetupScreen& ) = delete;

    // Starts the chosen chapter; a chapter that cannot be played (no
    // scenario, nobody seated, no person to seat) starts nothing.
    void Start();
    void OnBack();

    CWindow* GetWindow() const { return _pWindow; }
    CDropDownMenu<CGameEntryOption>* GetChapterDropDown() const { return _pChapters.get(); }
    CChapterList* GetChapterList() const { return _pChapterList.get(); }
    CSession* GetSession() const { return _pSession; }

    // Seats the person on the participant the scenario marks local (same
    // nation; the scenario's avatar when the repository has it, else the
    // person's own); the others stay as the scenario has them. False when
    // nobody is marked local: the match is left as it was.
    static bool SeatPerson( Match& Match, TPlayer* pPerson, TAvatar* pPersonAvatar, TAvatarRepository& Avatars );

private:
    CMainMenu& _Menu;
    CMemberButtonDelegate<CCampaignSetupScreen> _StartDelegate, _BackDelegate;
    CHookups _Hookups;
    CWindow* _pWindow = nullptr;
    std::unique_ptr<CDropDownMenu<CGameEntryOption>> _pChapters;
    CSession* _pSession = nullptr;
    std::unique_ptr<CSetupUserList> _pSetupUsers;
    std::unique_ptr<CChapterList> _pChapterList;
};

#endif
