#include "mapscreen/speaktooption.h"

#include "gui/gui.h"

CSpeakToOption::CSpeakToOption( TNation* pNation, CGui* pGui, bool bHidden ) : _pNation( pNation )
{
    if ( !pGui )
        return;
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
        pBox->RemoveListener( this );
        pBox->Close();
    }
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
}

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
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->Show();
}

void CSpeakToOption::Hide()
{
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->Hide();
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
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->SetLayer( pLayer );
}
