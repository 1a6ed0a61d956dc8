/*
 * Builds one row of the speak-to list from three parts, a tab sprite, a name and a check box, and
 * moves, shows and hides them together. The box leads and the list selection follows: Select and
 * Deselect only change the box, whose listener calls OnCheck and OnUncheck then update the
 * CListOption state. Without a box the row changes that state directly. The hidden flag overrules
 * Show, and each part may be missing, so the methods test a part before they use it.
 */
#include "mapscreen/speaktooption.h"

#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/nation.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "gui/gui.h"

namespace
{
// Where the name stands beside its box, and the tab that holds both.
const int LABEL_DX = 28;
// The offsets count from the box's position: a box at (100, 50) has its name at (128, 55) and its
// tab at (96, 47).
const int LABEL_DY = 5;
const int TAB_DX = -4;
const int TAB_DY = -3;
}

// Without a GUI the row has no parts, but still keeps its nation and can be selected. Tab and name
// start out of sight whatever bHidden says; they appear with the first Show.
CSpeakToOption::CSpeakToOption( TNation* pNation, CGui* pGui, bool bHidden ) : _pNation( pNation ), _bHidden( bHidden )
{
    if ( !pGui )
        return;
    // The tab first: sprites are drawn in the order they are made, so the
    // box and the name made after it stand on it.
    _pGraphics = pGui->GetGraphics();
    if ( _pGraphics )
    {
        _pTab = _pGraphics->CreateObject( CString( "SpeakToBackground" ), nullptr, false );
        _pTab->Hide();
    }
    _pLabel.Reset( pGui->CreateTextBox( CString( "SpeakToButtonLabel" ) ) );
    if ( CTextBox* pLabel = _pLabel.Get() )
    {
        if ( pNation )
            pLabel->SetText( CString( "gamemodel\\nation.cpp" ).Localise( pNation->GetName() ) );
        pLabel->Hide();
    }
    _pBox.Reset( pGui->CreateCheckBox( CString( "SpeakToButton" ) ) );
    if ( CCheckBox* pBox = _pBox.Get() )
    {
        pBox->AddListener( this );
        if ( bHidden )
            pBox->Hide();
    }
}

CSpeakToOption::~CSpeakToOption()
{
    if ( CCheckBox* pBox = _pBox.Get() )
    {
        // The row stops listening before the box closes, so closing it cannot call back into a row
        // that is being destroyed.
        pBox->RemoveListener( this );
        pBox->Close();
    }
    if ( CTextBox* pLabel = _pLabel.Get() )
        pLabel->Close();
    if ( _pTab && _pGraphics )
        _pGraphics->DeleteObject( _pTab );
}

// Clearing the flag does not bring the row back by itself; that takes a call of Show afterwards.
void CSpeakToOption::SetHidden( bool bHidden )
{
    _bHidden = bHidden;
    if ( bHidden )
        Hide();
}

void CSpeakToOption::Select()
{
    CCheckBox* pBox = _pBox.Get();
    if ( !pBox )
    {
        if ( !IsSelected() )
            CListOption::Select();
        return;
    }
    // The selection is not touched here: it changes in OnCheck, the same way as after a player's
    // click.
    pBox->Check();
}

void CSpeakToOption::Deselect()
{
    CCheckBox* pBox = _pBox.Get();
    if ( !pBox )
    {
        if ( IsSelected() )
            CListOption::Deselect();
        return;
    }
    pBox->Uncheck();
}

void CSpeakToOption::OnCheck()
{
    // Calls the base class by name, since the row's own Select would go back to the box. The test
    // keeps a row that is already selected from being selected again.
    if ( !IsSelected() )
        CListOption::Select();
}

void CSpeakToOption::OnUncheck()
{
    if ( IsSelected() )
        CListOption::Deselect();
}

void CSpeakToOption::SetPosition( CPoint16 Position )
{
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->SetPosition( CShortPair( Position.x, Position.y ) );
    if ( CTextBox* pLabel = _pLabel.Get() )
        pLabel->SetPosition( CShortPair( int16_t( Position.x + LABEL_DX ), int16_t( Position.y + LABEL_DY ) ) );
    if ( _pTab )
        _pTab->SetPosition( CPoint( Position.x + TAB_DX, Position.y + TAB_DY ) );
}

void CSpeakToOption::SetPriority( float fPriority )
{
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->SetPriority( fPriority );
}

void CSpeakToOption::Close()
{
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->Close();
    if ( CTextBox* pLabel = _pLabel.Get() )
        pLabel->Close();
    // The tab is only hidden here, and the pointer stays valid; the destructor deletes it.
    if ( _pTab )
        _pTab->Hide();
}

// The box alone gives the size; name and tab do not count. Without a box the size is a default
// CPoint16.
CPoint16 CSpeakToOption::GetSize() const
{
    CCheckBox* pBox = _pBox.Get();
    if ( !pBox )
        return CPoint16();
    const CShortPair Size = pBox->GetSize();
    return CPoint16( Size.GetFirst(), Size.GetSecond() );
}

void CSpeakToOption::Show()
{
    // Hides the parts again instead of just returning, so one that was visible when the flag was
    // set does not stay.
    if ( _bHidden )
    {
        Hide();
        return;
    }
    if ( _pTab )
        _pTab->Show();
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->Show();
    if ( CTextBox* pLabel = _pLabel.Get() )
        pLabel->Show();
}

void CSpeakToOption::Hide()
{
    if ( _pTab )
        _pTab->Hide();
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->Hide();
    if ( CTextBox* pLabel = _pLabel.Get() )
        pLabel->Hide();
}

CPoint16 CSpeakToOption::GetBasePosition() const
{
    CCheckBox* pBox = _pBox.Get();
    return pBox ? CPoint16( pBox->GetBasePosition().GetFirst(), pBox->GetBasePosition().GetSecond() ) : CPoint16();
}

CPoint16 CSpeakToOption::GetPosition() const
{
    CCheckBox* pBox = _pBox.Get();
    return pBox ? CPoint16( pBox->GetPosition().GetFirst(), pBox->GetPosition().GetSecond() ) : CPoint16();
}

void CSpeakToOption::SetLayer( CGraphicalObjectInterface* pLayer )
{
    // Box and name move to the layer; the tab stays where it was created.
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->SetLayer( pLayer );
    if ( CTextBox* pLabel = _pLabel.Get() )
        pLabel->SetLayer( pLayer );
}
