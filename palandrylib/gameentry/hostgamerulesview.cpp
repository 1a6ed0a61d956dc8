/*
 * Shows the turn timer and the computer players' difficulty as two groups of three boxes and keeps
 * them in step with the session's commands. A click runs through a delegate to a handler that only
 * posts an order, and only on the host. The values held here, and those of the match, change when
 * the two Changed methods are called. ApplyTo puts the held values on a match that arrives later.
 */
#include "gameentry/hostgamerulesview.h"

#include <algorithm>

#include "adjudication/match.h"
#include "foundation/string.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gameentry/hostgamecontext.h"
#include "gameentry/hostgameviewhost.h"
#include "gui/checkbox.h"
#include "gui/gui.h"
#include "gui/window.h"
#include "network/session.h"

namespace
{
// A name's index is the value of the rule: the normal button stands at 1, so choosing it posts
// mode 1, and mode 1 selects it again on the other machines.
const char* const TIMER_BUTTONS[] = { "RulesTurnTimerShortButton", "RulesTurnTimerNormalButton",
                                      "RulesTurnTimerLongButton" };
const char* const DIFFICULTY_BUTTONS[] = { "RulesAIDifficultyEasyButton", "RulesAIDifficultyNormalButton",
                                           "RulesAIDifficultyHardButton" };

// Compares the selected box by pointer with the box under each name. The result is -1 for a
// missing group, for no selection and for a selection under none of the names; the handlers post
// nothing then.
int IndexOfSelected( CRadioButtonGroup* pGroup, const char* const ( &Names )[3] )
{
    if ( !pGroup || !pGroup->GetSelected() )
        return -1;
    for ( int i = 0; i < 3; ++i )
        if ( pGroup->GetButton( CString( Names[i] ) ) == pGroup->GetSelected() )
            return i;
    return -1;
}
} // namespace

CHostGameRulesView::CHostGameRulesView( CHostGameViewHost& Host ) : _Host( Host )
{
    // The delegates are members that point back at this view, so Close has to take them off the
    // groups before the view goes.
    _TimerDelegate._pView = _DifficultyDelegate._pView = this;
    _TimerDelegate._pHandler = &CHostGameRulesView::OnTurnTimerButton;
    _DifficultyDelegate._pHandler = &CHostGameRulesView::OnAIDifficultyButton;
}

CHostGameRulesView::~CHostGameRulesView()
{
    Close();
}

void CHostGameRulesView::Build()
{
    const THostGameContext& Context = _Host.GetContext();
    CWindow* pWindow = _Host.GetHostWindow();
    if ( !Context.pGui || !pWindow )
        return;
    // Only the host's boxes take clicks.
    _pTurnTimerGroup = new CRadioButtonGroup( Context.pGraphics, Context.pGui );
    _pDifficultyGroup = new CRadioButtonGroup( Context.pGraphics, Context.pGui );
    Context.pGui->PushObject( _pTurnTimerGroup );
    Context.pGui->PushObject( _pDifficultyGroup );
    for ( const char* pName : TIMER_BUTTONS )
        if ( CCheckBox* pBox = pWindow->GetCheckBox( CString( pName ) ) )
            _pTurnTimerGroup->AddButton( pBox, CString( pName ) );
    for ( const char* pName : DIFFICULTY_BUTTONS )
        if ( CCheckBox* pBox = pWindow->GetCheckBox( CString( pName ) ) )
            _pDifficultyGroup->AddButton( pBox, CString( pName ) );
    // The first selections match the initial values of _nTurnTimer and _nDifficulty. They are made
    // before the listeners are added, so that building the screen posts no order.
    _pTurnTimerGroup->Select( CString( TIMER_BUTTONS[2] ) );
    _pDifficultyGroup->Select( CString( DIFFICULTY_BUTTONS[0] ) );
    _pTurnTimerGroup->AddListener( &_TimerDelegate );
    _pDifficultyGroup->AddListener( &_DifficultyDelegate );
    if ( !_Host.IsHost() )
        for ( const char* const* pNames : { TIMER_BUTTONS, DIFFICULTY_BUTTONS } )
            for ( int i = 0; i < 3; ++i )
                if ( CCheckBox* pBox = pWindow->GetCheckBox( CString( pNames[i] ) ) )
                    pBox->UnregisterSprite();
}

void CHostGameRulesView::Close()
{
    // The listener goes first, so that closing a group cannot call back into the view. A second
    // Close finds null pointers and does nothing.
    if ( _pTurnTimerGroup )
    {
        _pTurnTimerGroup->RemoveListener( &_TimerDelegate );
        _pTurnTimerGroup->Close();
    }
    if ( _pDifficultyGroup )
    {
        _pDifficultyGroup->RemoveListener( &_DifficultyDelegate );
        _pDifficultyGroup->Close();
    }
    _pTurnTimerGroup = _pDifficultyGroup = nullptr;
}

void CHostGameRulesView::OnTurnTimerButton()
{
    const int nMode = IndexOfSelected( _pTurnTimerGroup, TIMER_BUTTONS );
    if ( !_Host.IsHost() || nMode < 0 )
        return;
    _Host.GetSession()->PostOrder( new CChangeTimer( nMode, _Host.GetSessionName() ) );
}

void CHostGameRulesView::OnTurnTimerChanged( int nPhaseSize )
{
    _nTurnTimer = nPhaseSize;
    // There may be no match yet; the mode is kept in _nTurnTimer and ApplyTo gives it to the next
    // one.
    if ( Match* pMatch = _Host.GetMatch() )
        pMatch->GetPhaseSeconds().SetTimerMode( nPhaseSize );
    // The host's box already shows the click. The range test protects the table: a mode of 3 would
    // read past its last name. Should Select call the delegate here, the handler stops at its
    // IsHost test.
    if ( !_Host.IsHost() && _pTurnTimerGroup && nPhaseSize >= 0 && nPhaseSize < 3 )
        _pTurnTimerGroup->Select( CString( TIMER_BUTTONS[nPhaseSize] ) );
}

void CHostGameRulesView::OnAIDifficultyButton()
{
    const int nDifficulty = IndexOfSelected( _pDifficultyGroup, DIFFICULTY_BUTTONS );
    if ( !_Host.IsHost() || nDifficulty < 0 )
        return;
    _Host.GetSession()->PostOrder( new CAIDifficulty( _Host.GetConfiguration(), nDifficulty, _Host.GetSessionName() ) );
}

void CHostGameRulesView::OnAIDifficultyChanged()
{
    // One scale everywhere: 0 easy, 1 normal, 2 hard, on the match as in
    // the command.
    _nDifficulty = std::clamp( _Host.GetConfiguration()->GetAIDifficulty(), 0, 2 );
    if ( Match* pMatch = _Host.GetMatch() )
        pMatch->SetDifficulty( _nDifficulty );
    // The clamp above keeps this index inside the table: a configured 5 becomes 2, the hard
    // button.
    if ( !_Host.IsHost() && _pDifficultyGroup )
        _pDifficultyGroup->Select( CString( DIFFICULTY_BUTTONS[_nDifficulty] ) );
}

void CHostGameRulesView::ApplyTo( Match& Game ) const
{
    Game.GetPhaseSeconds().SetTimerMode( _nTurnTimer );
    Game.SetDifficulty( _nDifficulty );
}
