#include "mapscreen/savefileoption.h"

#include "gui/buttonstandard.h"
#include "gui/gui.h"
#include "gui/textbox.h"

CSaveFileOption::CSaveFileOption( CGui* pGui, const CString& Name, std::function<void( const CString& )> OnChosen )
    : _Name( Name ), _OnChosen( std::move( OnChosen ) )
{
    if ( !pGui )
        return;
    _pButton.Reset( pGui->CreateButton( CString( "SaveListEntry" ) ) );
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->AddListener( this );
    _pText.Reset( pGui->CreateTextBox( CString( "SaveListEntryText" ) ) );
    if ( CTextBox* pText = _pText.Get() )
        pText->SetText( Name );
}

CSaveFileOption::~CSaveFileOption()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
    {
        pButton->RemoveListener( this );
        pButton->Close();
    }
    if ( CTextBox* pText = _pText.Get() )
        pText->Close();
}

void CSaveFileOption::OnClick()
{
    if ( !IsSelected() )
        Select();
    if ( _OnChosen )
        _OnChosen( _Name );
}

void CSaveFileOption::SetPosition( CPoint16 Position )
{
    _Position = Position;
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->SetPosition( CShortPair( Position.x, Position.y ) );
    if ( CTextBox* pText = _pText.Get() )
        pText->SetPosition( CShortPair( int16_t( Position.x + 6 ), int16_t( Position.y + 4 ) ) );
}

void CSaveFileOption::SetPriority( float fPriority )
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->SetPriority( fPriority );
    if ( CTextBox* pText = _pText.Get() )
        pText->SetPriority( fPriority );
}

void CSaveFileOption::Close()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->Close();
    if ( CTextBox* pText = _pText.Get() )
        pText->Close();
}

CPoint16 CSaveFileOption::GetSize() const
{
    if ( CButtonStandard* pButton = _pButton.Get() )
    {
        const CShortPair Size = pButton->GetSpriteSize();
        return CPoint16( Size.GetFirst(), Size.GetSecond() );
    }
    return CPoint16( 150, 24 );
}

void CSaveFileOption::Show()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->Show();
    if ( CTextBox* pText = _pText.Get() )
        pText->Show();
}

void CSaveFileOption::Hide()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->Hide();
    if ( CTextBox* pText = _pText.Get() )
        pText->Hide();
}

void CSaveFileOption::SetLayer( CGraphicalObjectInterface* pLayer )
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->SetLayer( pLayer );
    if ( CTextBox* pText = _pText.Get() )
        pText->SetLayer( pLayer );
}
