#include "gui/hovertooltip.h"

#include <algorithm>

#include "foundation/log.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "system/systemconfig.h"

CHoverTooltip::CHoverTooltip() : _pClock( GetSystemConfig()->CreateClock() )
{
    if ( !_pClock )
        _pClock = new CNullClock;
}

CHoverTooltip::~CHoverTooltip()
{
    delete _pClock;
}

void CHoverTooltip::CreateButtonBox( CGui* pGui, const CString& TypeName, CShortPair Position, const CString* pText,
                                     std::optional<float> Priority )
{
    if ( !( TypeName == CString( "NOTOOLTIP" ) ) )
        CreateBox( pGui, TypeName, Position, pText, Priority );
}

void CHoverTooltip::CreateBox( CGui* pGui, const CString& TypeName, CShortPair Position, const CString* pText,
                               std::optional<float> Priority )
{
    if ( TypeName.IsEmpty() || !pGui )
        return;
    // The name comes from the widget's own definition: a GUI file naming a
    // tooltip box it does not define is logged, and the tooltip takes the
    // default box (none when the file lacks that too).
    CString BoxType = TypeName;
    if ( !dynamic_cast<CTextBoxType*>( pGui->GetType( BoxType ) ) )
    {
        MORVANE_LOG( LOG_KERNEL_COARSE ) << "No text box type \"" << TypeName << "\" for a tooltip" << std::endl;
        BoxType = CString( "defaultTextBox" );
        if ( !dynamic_cast<CTextBoxType*>( pGui->GetType( BoxType ) ) )
            return;
    }
    CTextBox* pBox = pGui->CreateTextBox( BoxType );
    _Box.Reset( pBox );
    if ( !pBox )
        return;
    pBox->HideText();
    // Where the widget was made; a hover places it again where the widget
    // stands on the screen.
    pBox->SetPosition( CShortPair( int16_t( Position.GetFirst() + 30 ), int16_t( Position.GetSecond() + 10 ) ) );
    if ( Priority )
        pBox->SetPriority( *Priority );
    if ( pText )
        pBox->SetText( *pText );
}

void CHoverTooltip::Place( CShortPair Position )
{
    CTextBox* pBox = _Box.Get();
    if ( !pBox )
        return;
    // Right of and below the widget under the pointer, but never beyond the
    // screen: near the right edge it goes left, near the bottom above.
    int x = Position.GetFirst() + 30, y = Position.GetSecond() + 10;
    const CPoint Area = pBox->GetAnchorSize();
    const CShortPair Size = pBox->GetSize();
    if ( Area.x > 0 && x + Size.GetFirst() > Area.x )
        x = std::max( 0, Area.x - Size.GetFirst() );
    if ( Area.y > 0 && y + Size.GetSecond() > Area.y )
        y = std::max( 0, Position.GetSecond() - Size.GetSecond() - 4 );
    pBox->SetPosition( CShortPair( int16_t( x ), int16_t( y ) ) );
}

void CHoverTooltip::SetText( const CString& Text )
{
    // The text sprite renders on every change: only a new text is set.
    CTextBox* pBox = _Box.Get();
    if ( pBox && !( pBox->GetText() == Text ) )
        pBox->SetText( Text );
}

void CHoverTooltip::Rest()
{
    HideText();
    _pClock->Reset();
}

void CHoverTooltip::HideText()
{
    if ( CTextBox* pBox = _Box.Get() )
        pBox->HideText();
}

void CHoverTooltip::ShowText()
{
    // Only a hover of half a second shows the text, and places the box
    // first: a widget shown under a resting pointer (a dialog opening
    // there) shows no stale box at the place it was made.
    if ( _pClock->GetTime() <= SHOW_AFTER )
        return;
    if ( CTextBox* pBox = _Box.Get() )
        pBox->ShowText();
}

void CHoverTooltip::Hover( CShortPair Position, const CString& Text, const CString& DelayedText )
{
    const double fTime = _pClock->GetTime();
    if ( fTime == 0.0 )
        _pClock->Start();
    if ( fTime > SHOW_AFTER && fTime < DELAYED_AFTER )
    {
        SetText( Text );
        Place( Position );
        ShowText();
    }
    else if ( fTime > DELAYED_AFTER )
    {
        // A widget without a later text keeps its first one: an empty box
        // would stand over the screen for as long as the pointer rests.
        SetText( DelayedText.IsEmpty() ? Text : DelayedText );
        Place( Position );
    }
}

void CHoverTooltip::HoverShowOnly()
{
    const double fTime = _pClock->GetTime();
    if ( fTime == 0.0 )
        _pClock->Start();
    if ( fTime > SHOW_AFTER && fTime < DELAYED_AFTER )
        ShowText();
}

void CHoverTooltip::CloseBox()
{
    if ( CTextBox* pBox = _Box.Get() )
    {
        pBox->HideText();
        pBox->Close();
    }
}
