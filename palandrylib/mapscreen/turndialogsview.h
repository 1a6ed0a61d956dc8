#ifndef PALANDRY_MAPSCREEN_TURNDIALOGSVIEW_H
#define PALANDRY_MAPSCREEN_TURNDIALOGSVIEW_H

// CTurnDialogsView: the dialogs around the end of a turn: the end-of-turn
// confirmation (what ending the turn now would leave undone, shown when
// the player wants it or something is left undone) and the review of the
// last year, which the bottom bar's "openeyr" opens and closes.

#include "mapscreen/gamescreenview.h"
#include "mapscreen/viewwindow.h"

class CTurnDialogsView : public CGameScreenView
{
public:
    explicit CTurnDialogsView( CGameScreenHost& Host ) : CGameScreenView( Host ) {}

    // The end-of-turn confirmation, hidden until the turn ends with
    // warnings.
    void BuildEndOfTurnDialog();
    // Before the screen's GUI goes.
    void Close();

    // The end-of-turn check behind the resolve button: shows the
    // confirmation when needed; true when the turn waits for the player.
    bool PrepareEndOfTurn();
    void ConfirmEndOfTurn();
    void CancelEndOfTurn();
    // The turn ended another way (the phase clock ran out).
    void HideEndOfTurnDialog();
    bool IsEndOfTurnDialogShown() const { return _EndOfTurnDialog && _EndOfTurnDialog.IsShown(); }

    // The review of the last year opens, or closes when it is up.
    void ToggleEndOfYearDialog();
    // Shows the review of the last year (none before the first year has
    // ended), or hides it.
    void ShowEndOfYearDialog( bool bShow );

private:
    CViewWindow _EndOfTurnDialog;
};

#endif
