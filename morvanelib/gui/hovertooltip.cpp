#include "gui/hovertooltip.h"

#include <algorithm>

#include "foundation/log.h"
#include "graphics/graphics.h"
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
    // Above everything: the overlay layer is drawn after the windows, the
    // figures of the menus and the game's menus, and is never picked, so
    // the box takes no click and no hover from what lies under it.
    if ( CGraphics* pGraphics = pGui->GetGraphics() )
        pBox->SetLayer( &pGraphics->GetOverlayLayer() );
    // Where the widget was made; a hover places it again where the widget
    // stands on the screen.
    pBox->SetPosition( CShortPair( int16_t( Position.GetFirst() + 30 ), int16_t( Position.GetSecond() + 10 ) ) );
    if ( Priority )
        pBox->SetPriority( *Priority );
    if ( pText )
        pBox->SetTextFitted( *pText );
}

void CHoverTooltip::Place( CShortPair Control, CShortPair ControlSize, CPoint Pointer )
{
    CTextBox* pBox = _Box.Get();
    if ( !pBox )
        return;
    const CPoint Area = pBox->GetAnchorSize();
    const int w = pBox->GetSize().GetFirst(), h = pBox->GetSize().GetSecond();
    const int nLeft = Control.GetFirst(), nTop = Control.GetSecond();
    const int nRight = nLeft + ControlSize.GetFirst(), nBottom = nTop + ControlSize.GetSecond();
    int x = 0, y = 0;
    if ( ControlSize.GetSecond() > TALL_CONTROL )
    {
        // Beside a tall control (a portrait, a list), at the pointer's
        // height: right of it, or left of it without room there.
        x = nRight + GAP;
        if ( Area.x > 0 && x + w > Area.x )
            x = nLeft - GAP - w;
        y = Pointer.y;
    }
    else
    {
        // Below the control from the pointer's column, or above it.
        x = Pointer.x + POINTER_WIDTH;
        y = nBottom + GAP;
        if ( Area.y > 0 && y + h > Area.y )
            y = nTop - GAP - h;
    }
    if ( Area.x > 0 && x + w > Area.x )
        x = Area.x - w;
    if ( Area.y > 0 && y + h > Area.y )
        y = Area.y - h;
    x = std::max( 0, x );
    y = std::max( 0, y );
    pBox->SetPosition( CShortPair( int16_t( x ), int16_t( y ) ) );
}

void CHoverTooltip::SetText( const CString& Text )
{
    // The text sprite renders on every change: only a new text is set.
    CTextBox* pBox = _Box.Get();
    if ( pBox && !( pBox->GetText() == Text ) )
        pBox->SetTextFitted( Text );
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
    // An empty box explains nothing: it is never shown.
    if ( CTextBox* pBox = _Box.Get(); pBox && !pBox->GetText().IsEmpty() )
        pBox->ShowText();
}

void CHoverTooltip::Hover( CShortPair Control, CShortPair ControlSize, CPoint Pointer, const CString& Text,
                           const CString& DelayedText )
{
    const double fTime = _pClock->GetTime();
    if ( fTime == 0.0 )
        _pClock->Start();
    // A widget without a later text keeps its first one: an empty box
    // would stand over the screen for as long as the pointer rests.
    const CString& Shown = fTime > DELAYED_AFTER && !DelayedText.IsEmpty() ? DelayedText : Text;
    if ( Shown.IsEmpty() )
    {
        HideText();
        return;
    }
    if ( fTime > SHOW_AFTER )
    {
        SetText( Shown );
        Place( Control, ControlSize, Pointer );
        ShowText();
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
