// The end-of-turn confirmation and the review of the last year.

#include "mapscreen/turndialogsview.h"

#include "foundation/exception.h"
#include "gameworld/gameworld.h"
#include "gameworld/interfacesettings.h"
#include "gui/fixedwindow.h"
#include "gui/textbox.h"
#include "panels/endofyeardialog.h"
#include "panels/ingamepanels.h"
#include "turnflow/turnflow.h"

void CTurnDialogsView::BuildEndOfTurnDialog()
{
    // It asks before the turn ends: nothing behind it takes a click.
    if ( CFixedWindow* pDialog = _EndOfTurnDialog.Open( _Host, CString( "EndOfTurnConfirmDialog" ), 4 ) )
        pDialog->SetCapturesInput( true );
    _EndOfTurnDialog.Wire( "OKButton", this, &CTurnDialogsView::ConfirmEndOfTurn );
    _EndOfTurnDialog.Wire( "CancelButton", this, &CTurnDialogsView::CancelEndOfTurn );
    _EndOfTurnDialog.Show( false );
}

void CTurnDialogsView::Close()
{
    _EndOfTurnDialog.Close();
}

// Asks the turn flow what ending the turn now would mean and shows its text if it wants the
// dialog. It does not end the turn itself: on true the turn waits until ConfirmEndOfTurn or
// another way ends it.
bool CTurnDialogsView::PrepareEndOfTurn()
{
    const CInterfaceSettings* pPreferences = _Host.GetPlayerPreferences();
    // Without preferences the player counts as not having asked for the confirmation; the check
    // can still want the dialog shown.
    const bool bConfirm = pPreferences && pPreferences->GetConfirmEndOfTurnDialog();
    const CTurnFlow::SEndOfTurnCheck Check = _Host.GetTurnFlow()->CheckEndOfTurn( _pGameWorld->GetFirstLocalNation(), bConfirm );
    if ( Check.bShow )
    {
        CTextBox* pText = _EndOfTurnDialog ? _EndOfTurnDialog->GetTextBox( CString( "Text" ) ) : nullptr;
        MORVANE_ASSERT( pText );
        if ( pText )
            pText->SetText( Check.Text );
        if ( _EndOfTurnDialog )
        {
            _EndOfTurnDialog.Show( true );
            _EndOfTurnDialog->BringToFront();
        }
    }
    // Showing and holding are separate answers of the check, so the caller must go by this value
    // and not by whether the dialog is up.
    return Check.bHold;
}

void CTurnDialogsView::ConfirmEndOfTurn()
{
    // The dialog goes before the turn ends. The check is not run again, so the dialog cannot come
    // back in answer to its own OK.
    _EndOfTurnDialog.Show( false );
    _Host.EndTurn();
}

void CTurnDialogsView::CancelEndOfTurn()
{
    PlaySound( SOUND_WINDOW_CLOSE );
    _EndOfTurnDialog.Show( false );
}

void CTurnDialogsView::HideEndOfTurnDialog()
{
    _EndOfTurnDialog.Show( false );
}

void CTurnDialogsView::ToggleEndOfYearDialog()
{
    CInGamePanels* pPanels = _Host.GetPanels();
    const CEndOfYearDialog* pDialog = pPanels ? pPanels->GetEndOfYearDialog() : nullptr;
    // A review that does not exist yet counts as closed, so the first toggle asks for it to be
    // shown.
    ShowEndOfYearDialog( !pDialog || !pDialog->IsShown() );
}

void CTurnDialogsView::ShowEndOfYearDialog( bool bShow )
{
    CInGamePanels* pPanels = _Host.GetPanels();
    if ( !pPanels )
        return;
    CEndOfYearDialog* pDialog = pPanels->GetEndOfYearDialog();
    if ( bShow )
    {
        // The panels offer a toggle, not a plain show, so it is called only when the review is not
        // up. A missing dialog goes this way too.
        if ( !pDialog || !pDialog->IsShown() )
            pPanels->ToggleEndOfYearDialog();
    }
    else if ( pDialog && pDialog->IsShown() )
        pDialog->Hide();
}
