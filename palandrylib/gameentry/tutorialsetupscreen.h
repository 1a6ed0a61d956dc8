#ifndef PALANDRY_GAMEENTRY_TUTORIALSETUPSCREEN_H
#define PALANDRY_GAMEENTRY_TUTORIALSETUPSCREEN_H

// The lessons of the tutorial: one button per lesson file of the tutorial
// folder, in listing order. Pressing one builds the lesson's match from its
// scenario, reads its script, seats the players (the person on the
// lesson's nation, computer players on the others) and starts the game
// screen in tutorial mode.

#include <memory>
#include <vector>

#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gameentry/frontendscreen.h"

class CChapterSetup;
class CMainMenu;
class CTutorialChapterFile;
class CWindow;
class Match;
class TPlayer;

class CTutorialSetupScreen : public CFrontEndScreen
{
public:
    explicit CTutorialSetupScreen( CMainMenu& Menu );
    ~CTutorialSetupScreen() override;
    CTutorialSetupScreen( const CTutorialSetupScreen& ) = delete;
    CTutorialSetupScreen& operator=( const CTutorialSetupScreen& ) = delete;

    // Starts the lesson at that place of the list; a place beyond the list
    // starts nothing.
    void StartChapter( size_t nIndex );
    void OnBack();

    // The lessons that have a button, in the order of their buttons.
    const std::vector<CTutorialChapterFile*>& GetChapterFiles() const { return _ChapterFiles; }
    CWindow* GetWindow() const { return _pWindow; }

    // The lesson buttons the window has.
    static constexpr size_t CHAPTER_BUTTONS = 5;
    // The name of the button of the lesson at that place ("TutorialChapter1"
    // for the first).
    static CString ChapterButtonName( size_t nIndex );

private:
    // The click of one lesson's button.
    class CChapterDelegate : public CButtonListener
    {
    public:
        CChapterDelegate( CTutorialSetupScreen* pScreen, size_t nIndex ) : _pScreen( pScreen ), _nIndex( nIndex ) {}
        void OnClick() override { _pScreen->StartChapter( _nIndex ); }

    private:
        CTutorialSetupScreen* _pScreen;
        size_t _nIndex;
    };

    // The person who takes the lesson: the player of the current profile,
    // made (and kept by the player repository) when there is none yet.
    TPlayer* FindOrMakePerson( const CString& FallbackName );

    CMainMenu& _Menu;
    CMemberButtonDelegate<CTutorialSetupScreen> _BackDelegate;
    std::vector<std::unique_ptr<CChapterDelegate>> _ChapterDelegates;
    CHookups _Hookups;
    CWindow* _pWindow = nullptr;
    std::unique_ptr<CChapterSetup> _pChapterSetup;
    std::vector<CTutorialChapterFile*> _ChapterFiles;
};

#endif
