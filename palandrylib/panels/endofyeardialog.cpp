/*
 * Pages through the yearly results of the nations. The constructor picks the last recorded year
 * and wires the buttons, Fill builds the title, arrows and rows for _nYear, and Show and Hide
 * switch the window and the list together. The constructor calls neither Fill nor Show, so the
 * owner has to. OnNext and OnPrevious step _nYear when a record exists for the new year and then
 * run Fill again. SetYear stores a year without redrawing, so Fill must follow it.
 */
#include "panels/endofyeardialog.h"

#include <tuple>

#include "adjudication/match.h"
#include "foundation/log.h"
#include "gameworld/gameworld.h"
#include "gui/buttonstandard.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"

CEndOfYearDialog::CEndOfYearDialog( CGraphics* pGraphics, CGui* pGui, CScene* pScene, const TYearRecords* pYearRecords,
                                    CGameWorld* pGameWorld )
    : _pGraphics( pGraphics ), _pGui( pGui ), _pYearRecords( pYearRecords ), _pGameWorld( pGameWorld )
{
    if ( pYearRecords && !pYearRecords->empty() )
        _nYear = pYearRecords->back()->GetYear();
    CFixedWindow* pWindow = pGui->CreateFixedWindow( CString( "EndOfYearDialog" ), pScene );
    _pWindow.Reset( pWindow );
    if ( CListBoxType* pType = pGui->GetTypeOf<CListBoxType>( CString( "EndOfYearList" ) ) )
    {
        auto* pList = new CEndOfYearList( pGraphics, pGui, pType->GetBackground(), pType->GetPosition(), pType->GetSize(),
                                          94.0f, CString(), 0, pType->GetBorderSize().x, pType->GetOrientation(),
                                          CString( "CurrentOrdersListScrollbar" ) );
        pGui->AddObject( pList );
        _pList.Reset( pList );
    }
    else
        MORVANE_LOG( LOG_APPLICATION_DEBUG ) << "No list type EndOfYearList" << std::endl;
    if ( !pWindow )
        return;
    const std::pair<const char*, void ( CEndOfYearDialog::* )()> Buttons[] = {
        { "PreviousEndOfYearDialogButton", &CEndOfYearDialog::OnPrevious },
        { "NextEndOfYearDialogButton", &CEndOfYearDialog::OnNext },
        { "OkEndOfYearDialogButton", &CEndOfYearDialog::OnOk },
        { "CloseButton", &CEndOfYearDialog::OnClose } };
    for ( const auto& [ pName, pMethod ] : Buttons )
        if ( CButton* pButton = pWindow->GetButton( CString( pName ) ) )
        {
            // Each handler lives on the heap, so the address given to the button stays valid when
            // _Handlers grows and moves its elements.
            _Handlers.push_back( { pName, std::make_unique<CButtonHandler>( this, pMethod ) } );
            pButton->AddListener( _Handlers.back().pHandler.get() );
        }
}

CEndOfYearDialog::~CEndOfYearDialog()
{
    if ( CFixedWindow* pWindow = _pWindow.Get() )
    {
        // The buttons were given raw handler pointers, so they are unlinked here, before _Handlers
        // is destroyed after this body.
        for ( auto& Wired : _Handlers )
            if ( CButton* pButton = pWindow->GetButton( CString( Wired.pButton ) ) )
                pButton->RemoveListener( Wired.pHandler.get() );
        pWindow->Hide();
        pWindow->Close();
    }
    if ( CEndOfYearList* pList = _pList.Get() )
    {
        pList->Hide();
        pList->DeleteAll();
        pList->Close();
    }
}

void CEndOfYearDialog::Show()
{
    if ( CFixedWindow* pWindow = _pWindow.Get() )
        pWindow->Show();
    if ( CEndOfYearList* pList = _pList.Get() )
        pList->Show();
    _bShown = true;
}

void CEndOfYearDialog::Hide()
{
    if ( CFixedWindow* pWindow = _pWindow.Get() )
        pWindow->Hide();
    if ( CEndOfYearList* pList = _pList.Get() )
        pList->Hide();
    _bShown = false;
}

// _nYear counts from 0: with a visual start year of 1901, a _nYear of 2 reads 1903. Without a
// world or a match the start counts as 0.
CString CEndOfYearDialog::GetYearText() const
{
    const int nStart = _pGameWorld && _pGameWorld->GetMatch() ? _pGameWorld->GetMatch()->GetVisualStartYear() : 0;
    return CString( nStart + _nYear );
}

void CEndOfYearDialog::Fill()
{
    CEndOfYearList* pList = _pList.Get();
    // Emptied before the record is looked up, so a year without a record shows no stale rows.
    if ( pList )
    {
        pList->Hide();
        pList->DeleteAll();
    }
    if ( CFixedWindow* pWindow = _pWindow.Get() )
        if ( CTextBox* pYear = pWindow->GetTextBox( CString( "EndOfYearDialogYear" ) ) )
            pYear->SetText( GetYearText() );
    UpdateArrows();
    CYearRecord* pRecord = _pYearRecords ? FindYearRecord( *_pYearRecords, _nYear ) : nullptr;
    if ( !pRecord )
        return;
    int nRank = 0;
    for ( CNationYearRecord* pNation : pRecord->GetNations() )
    {
        // The order of GetNations decides the rank: the first gets 1, and equal nations still get
        // different numbers. The rank is set before the entry is made, because the entry's
        // constructor copies it into a text box.
        pNation->SetRank( ++nRank );
        AddEntry( new CEndOfYearDialogEntry( _pGui, _pGraphics, *pNation ) );
    }
    // The list was hidden above and new rows start hidden, so a dialog on screen shows it again; a
    // hidden one waits for Show().
    if ( pList && _bShown )
        pList->Show();
}

// Takes over pEntry: the list gets it, or it is deleted when there is no list, so the caller must
// not use it afterwards.
void CEndOfYearDialog::AddEntry( CEndOfYearDialogEntry* pEntry )
{
    if ( CEndOfYearList* pList = _pList.Get() )
        pList->AddItem( pEntry );
    else
        delete pEntry;
}

void CEndOfYearDialog::UpdateArrows()
{
    CFixedWindow* pWindow = _pWindow.Get();
    if ( !pWindow )
        return;
    // An arrow with no year to turn to is greyed, and its tooltip says why.
    const std::tuple<const char*, int, const char*> Arrows[] = {
        { "PreviousEndOfYearDialogButton", _nYear - 1, "There is no year before this one." },
        { "NextEndOfYearDialogButton", _nYear + 1, "There is no later year yet." } };
    for ( const auto& [ pName, nYear, pWhy ] : Arrows )
    {
        auto* pArrow = dynamic_cast<CButtonStandard*>( pWindow->GetButton( CString( pName ) ) );
        if ( !pArrow )
            continue;
        // On year 0 the previous year is -1, which is ruled out before the lookup.
        if ( _pYearRecords && nYear >= 0 && FindYearRecord( *_pYearRecords, nYear ) )
            pArrow->Enable();
        else
        {
            pArrow->Disable();
            pArrow->SetDisabledTooltipText( _pGui->Localise( "endofyeardialog", CString( pWhy ) ) );
        }
    }
}

void CEndOfYearDialog::OnNext()
{
    if ( _pYearRecords && FindYearRecord( *_pYearRecords, _nYear + 1 ) )
    {
        ++_nYear;
        Fill();
    }
}

void CEndOfYearDialog::OnPrevious()
{
    if ( _nYear > 0 && _pYearRecords && FindYearRecord( *_pYearRecords, _nYear - 1 ) )
    {
        --_nYear;
        Fill();
    }
}
