#ifndef PALANDRY_GAMEENTRY_HOSTGAMERULESVIEW_H
#define PALANDRY_GAMEENTRY_HOSTGAMERULESVIEW_H

// CHostGameRulesView: the rules of the game being set up (the turn timer
// and the computer players' difficulty) as two rows of boxes on the host
// game screen's main window. The host's clicks post the change for every
// machine; on the other machines the boxes follow the commands and take no
// clicks. A newly chosen match takes the rules as the commands set them.

#include "gameentry/hostgamecommands.h"
#include "gui/radiobuttongroup.h"

class CHostGameViewHost;
class Match;

class CHostGameRulesView : public CTurnTimerListener
{
public:
    explicit CHostGameRulesView( CHostGameViewHost& Host );
    ~CHostGameRulesView() override;
    CHostGameRulesView( const CHostGameRulesView& ) = delete;
    CHostGameRulesView& operator=( const CHostGameRulesView& ) = delete;

    // The boxes of the screen's main window: long timer and easy computer
    // players until the host says otherwise.
    void Build();
    // Before the screen goes: the groups stop telling the view and close.
    void Close();

    // The host's clicks.
    void OnTurnTimerButton();
    void OnAIDifficultyButton();
    // CTurnTimerListener: a `change_timer` has executed.
    void OnTurnTimerChanged( int nPhaseSize ) override;
    // The configuration's difficulty has changed.
    void OnAIDifficultyChanged();
    // The match takes the rules.
    void ApplyTo( Match& Game ) const;

    int GetTurnTimerMode() const { return _nTurnTimer; }
    int GetDifficulty() const { return _nDifficulty; }

private:
    struct TRadioDelegate : CRadioButtonGroupListener
    {
        CHostGameRulesView* _pView = nullptr;
        void ( CHostGameRulesView::*_pHandler )() = nullptr;
        void OnSelect() override { ( _pView->*_pHandler )(); }
    };

    CHostGameViewHost& _Host;
    TRadioDelegate _TimerDelegate, _DifficultyDelegate;
    CRadioButtonGroup* _pTurnTimerGroup = nullptr;
    CRadioButtonGroup* _pDifficultyGroup = nullptr;
    // The rules as the commands set them.
    int _nTurnTimer = 2;
    int _nDifficulty = 0;
};

#endif
