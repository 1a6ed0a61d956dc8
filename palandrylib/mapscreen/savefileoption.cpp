/*
 * Joins a button and two text boxes into one list row and passes what the list asks of the row on
 * to all three. A click travels from the button to OnClick, which selects the row and hands the
 * stored file name to the owner's callback. Any widget may be absent, so each is checked before
 * use.
 */
#include "mapscreen/savefileoption.h"

#include <string>
#include <utility>

#include "gui/buttonstandard.h"
#include "gui/gui.h"
#include "gui/textbox.h"

namespace
{
// These names both create the boxes and, in SetPosition, find their offsets, so the two uses must
// stay the same.
const char* const NAME_TYPE = "SaveListEntryText";
const char* const DETAIL_TYPE = "SaveListEntryDetail";
} // namespace

CSaveFileOption::CSaveFileOption( CGui* pGui, const CString& Name, const CString& Detail,
                                  std::function<void( const CString& )> OnChosen )
    : _Name( Name ), _OnChosen( std::move( OnChosen ) ), _pGui( pGui )
{
    // Without a GUI the row has no widgets but still holds its name and callback.
    if ( !pGui )
        return;
    _pButton.Reset( pGui->CreateButton( CString( "SaveListEntry" ) ) );
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->AddListener( this );
    // The name as it is saved again: the part before the first ".".
    const std::string Text( Name.GetCharPtr() );
    _pText.Reset( pGui->CreateTextBox( CString( NAME_TYPE ) ) );
    // Only the shown text is cut: "game1.txt" reads "game1" while _Name keeps the whole. Without a
    // dot, find gives npos and substr keeps everything.
    if ( CTextBox* pText = _pText.Get() )
        pText->SetText( CString( Text.substr( 0, Text.find( '.' ) ).c_str() ) );
    _pDetail.Reset( pGui->CreateTextBox( CString( DETAIL_TYPE ) ) );
    if ( CTextBox* pDetail = _pDetail.Get() )
        pDetail->SetText( Detail );
}

CSaveFileOption::~CSaveFileOption()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
    {
        // Taken off before the button closes, so that it holds no pointer to a row that is gone.
        pButton->RemoveListener( this );
        pButton->Close();
    }
    for ( CTextBox* pText : { _pText.Get(), _pDetail.Get() } )
        if ( pText )
            pText->Close();
}

void CSaveFileOption::OnClick()
{
    if ( !IsSelected() )
        Select();
    // An empty std::function would throw when called, hence the test.
    if ( _OnChosen )
        _OnChosen( _Name );
}

void CSaveFileOption::SetPosition( CPoint16 Position )
{
    // Kept even without a button, because GetPosition and GetBasePosition answer from it.
    _Position = Position;
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->SetPosition( CShortPair( Position.x, Position.y ) );
    // The lines stand where their types place them on the row's face.
    for ( const auto& [pText, pType] : { std::pair<CTextBox*, const char*>( _pText.Get(), NAME_TYPE ),
                                         std::pair<CTextBox*, const char*>( _pDetail.Get(), DETAIL_TYPE ) } )
    {
        CTextBoxType* pBoxType = _pGui ? _pGui->GetTypeOf<CTextBoxType>( CString( pType ) ) : nullptr;
        if ( !pText || !pBoxType )
            continue;
        // The offset counts from the row's corner: a row at (20, 100) with an offset of (8, 4)
        // puts the text at (28, 104).
        const CPoint Offset = pBoxType->GetPosition();
        pText->SetPosition( CShortPair( int16_t( Position.x + Offset.x ), int16_t( Position.y + Offset.y ) ) );
    }
}

void CSaveFileOption::SetPriority( float fPriority )
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->SetPriority( fPriority );
    for ( CTextBox* pText : { _pText.Get(), _pDetail.Get() } )
        if ( pText )
            pText->SetPriority( fPriority );
}

// Closes the widgets only; the listener comes off in the destructor.
void CSaveFileOption::Close()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->Close();
    for ( CTextBox* pText : { _pText.Get(), _pDetail.Get() } )
        if ( pText )
            pText->Close();
}

CPoint16 CSaveFileOption::GetSize() const
{
    if ( CButtonStandard* pButton = _pButton.Get() )
    {
        const CShortPair Size = pButton->GetSpriteSize();
        return CPoint16( Size.GetFirst(), Size.GetSecond() );
    }
    // Without a button there is no sprite to measure, so the list gets a fixed row size.
    return CPoint16( 150, 24 );
}

void CSaveFileOption::Show()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->Show();
    // The text boxes are separate widgets, not parts of the button, so each is shown by itself.
    for ( CTextBox* pText : { _pText.Get(), _pDetail.Get() } )
        if ( pText )
            pText->Show();
}

void CSaveFileOption::Hide()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->Hide();
    for ( CTextBox* pText : { _pText.Get(), _pDetail.Get() } )
        if ( pText )
            pText->Hide();
}

void CSaveFileOption::SetLayer( CGraphicalObjectInterface* pLayer )
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->SetLayer( pLayer );
    for ( CTextBox* pText : { _pText.Get(), _pDetail.Get() } )
        if ( pText )
            pText->SetLayer( pLayer );
}
