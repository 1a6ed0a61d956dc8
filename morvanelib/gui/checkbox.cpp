/*
 * Runs a box that toggles on a mouse click, keeping two variables apart: _nValue is the settled
 * answer and _nState is what is shown or half pressed. Update turns mouse input into changes of
 * both, tells the listeners, and hands over to UpdateVisual, which picks the sprite frame and
 * drives the tooltip. The programmatic setters write both variables together and leave the sprite
 * to the next UpdateVisual. The sprite is made in the constructor, withdrawn from the screen in
 * Close and deleted in the destructor.
 */
#include "gui/checkbox.h"

#include "gui/buttonstandard.h"

#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"
#include "gui/gui.h"
#include "gui/screencorner.h"
#include "gui/textbox.h"
#include "system/inputdevice.h"

enum
{
    FRAME_UNCHECKED = 1,
    FRAME_CHECKED = 2,
    FRAME_DISABLED = 4
};

CCheckBox::CCheckBox( CGraphics* pGraphics, CGui* pOwner, const SButtonSettings& Settings )
    : CGuiObject( pOwner ), _pGraphics( pGraphics ), _Position( Settings.Position ),
      _BasePosition( Settings.Position ), _TooltipType( Settings.TooltipType ), _TooltipText( Settings.TooltipText ),
      _DelayedTooltipText( Settings.DelayedTooltipText ), _LabelText( Settings.LabelText ), _Keys( Settings.Keys )
{
    SetAnchor( CAnchor( Settings.nOrientation, Settings.nReferenceWidth, Settings.nReferenceHeight ) );
    // A text object needs both a label and a font name; with either one empty the sprite is made
    // as a plain object.
    if ( !Settings.LabelText.IsEmpty() && !Settings.FontName.IsEmpty() )
    {
        STextArguments Arguments;
        Arguments.Text = Settings.LabelText;
        Arguments.FontName = Settings.FontName;
        Arguments.bFixed = true;
        _pSprite = _pGraphics->CreateTextObject( Settings.SpriteName, Settings.pLayer, Arguments );
    }
    else
        _pSprite = _pGraphics->CreateObject( Settings.SpriteName, Settings.pLayer, false );
    // A box made without a label keeps its type's font for a later one.
    if ( !Settings.FontName.IsEmpty() )
        _pLabelFont = dynamic_cast<CD3DFont*>( _pGraphics->GetFont( Settings.FontName ) );
    // This has to follow both the anchor and the sprite's creation, because the corner is worked
    // out from them and then written to the sprite.
    SetPosition( _Position );
    _pSprite->Show();
    _pGraphics->RegisterWidget( _pSprite, this );
    _pSprite->SetFrame( FRAME_UNCHECKED );
    _Tooltip.CreateBox( pOwner, _TooltipType, _Position, &_TooltipText, 10.0f );
    _pSprite->SetName( CString( "CheckBox" ) );
}

CCheckBox::~CCheckBox()
{
    // Listeners hear of the deletion first, while the sprite and label still exist, since they are
    // handed a pointer to this box.
    Notify( [this]( CCheckBoxListener* p ) { p->OnCheckBoxDeleted( this ); } );
    _pGraphics->UnregisterWidget( _pSprite, this );
    // Close sets the label to null after deleting it, so a closed box does not delete it twice.
    if ( _pLabel )
        _pGraphics->DeleteObject( _pLabel );
    _pGraphics->DeleteObject( _pSprite );
}

void CCheckBox::Update( CInputDevice& Mouse )
{
    // Losing activation drops a half-made press. With value 0, holding the button makes the state
    // 1; leaving puts it back to 0, so a later release finds no difference and toggles nothing.
    if ( !IsActivated() )
        _nState = _nValue;
    else
    {
        const bool bLeft = Mouse.IsLeftButtonDown();
        if ( !bLeft )
        {
            // State and value differ here only if an earlier frame saw the button down, so this
            // difference is the memory of the press. Value 0 with state 1 completes a check; the
            // branch below handles the reverse.
            if ( _nState == STATE_CHECKED && _nValue == STATE_UNCHECKED )
            {
                // A press that began checking is released over the box.
                _nState = STATE_HOVERED;
                _nValue = STATE_CHECKED;
                if ( _bGroupMember )
                    _bClicked = true;
                Notify( []( CCheckBoxListener* p ) { p->OnClick(); } );
                Notify( []( CCheckBoxListener* p ) { p->OnCheck(); } );
                Notify( [this]( CCheckBoxListener* p ) { p->OnSelect( this ); } );
            }
            else if ( _nState == STATE_UNCHECKED && _nValue == STATE_CHECKED && !_bGroupMember )
            {
                _nState = STATE_HOVERED;
                _nValue = STATE_UNCHECKED;
                Notify( []( CCheckBoxListener* p ) { p->OnUncheck(); } );
            }
        }
        else if ( _nValue == STATE_UNCHECKED )
            _nState = STATE_CHECKED;
        else if ( _nValue == STATE_CHECKED && !_bGroupMember )
            _nState = STATE_UNCHECKED;
        // The hovered state returns only with all three buttons up. It must come after the release
        // test above, which needs the pressed state still in place.
        if ( !bLeft && !Mouse.IsRightButtonDown() && !Mouse.IsMiddleButtonDown() )
            _nState = STATE_HOVERED;
    }
    UpdateVisual( Mouse );
}

void CCheckBox::UpdateVisual( CInputDevice& Mouse )
{
    switch ( _nState )
    {
    case STATE_UNCHECKED:
        _pSprite->SetFrame( FRAME_UNCHECKED );
        _Tooltip.Rest();
        break;
    case STATE_CHECKED:
        _pSprite->SetFrame( FRAME_CHECKED );
        _Tooltip.Rest();
        break;
    // No frame is set here, so the sprite keeps the one last drawn. After a click that checks the
    // box, the press has already set frame 2 and hovering leaves it there.
    case STATE_HOVERED:
    {
        // By where the box stands on the screen, as for buttons.
        const SSize16 Size = _pSprite->GetSize();
        _Tooltip.Hover( ScreenCorner( _pSprite ), CShortPair( Size.nWidth, Size.nHeight ), Mouse.GetPosition(),
                        _TooltipText, _DelayedTooltipText );
        break;
    }
    case STATE_DISABLED:
        _pSprite->SetFrame( FRAME_DISABLED );
        _Tooltip.Rest();
        break;
    default:
        break;
    }
}

void CCheckBox::Close()
{
    _pSprite->Hide();
    // The label leaves the face while it still hangs under it.
    if ( _pLabel )
        _pGraphics->DeleteObject( _pLabel );
    _pLabel = nullptr;
    // The tooltip box goes with the box, so that it does not stay behind
    // in the manager for the rest of the screen.
    _Tooltip.CloseBox();
    _pGraphics->UnregisterWidget( _pSprite, this );
    // The pointer to the sprite is kept, because the destructor still passes it to DeleteObject.
    _pGraphics->RemoveObject( _pSprite );
    CGuiObject::Close();
}

void CCheckBox::Show()
{
    _pSprite->Show();
    if ( _pLabel )
        _pLabel->Show();
}

void CCheckBox::Hide()
{
    _pSprite->Hide();
    if ( _pLabel )
        _pLabel->Hide();
}

// A null layer is ignored, and the sprite stays where it hangs. The layer is also remembered for
// AttachToLayer.
void CCheckBox::SetLayer( CGraphicalObjectInterface* pLayer )
{
    if ( !pLayer )
        return;
    _pLayer = pLayer;
    _pSprite->Detach();
    _pSprite->AttachTo( pLayer );
}

CShortPair CCheckBox::GetPosition() const
{
    return AnchoredSprite( _Position, _pSprite );
}

void CCheckBox::SetPosition( CShortPair Position )
{
    _Position = Position;
    const CShortPair Corner = AnchoredSprite( Position, _pSprite );
    _pSprite->SetPosition( CPoint( Corner.GetFirst(), Corner.GetSecond() ) );
}

CShortPair CCheckBox::GetSize() const
{
    const SSize16 Size = _pSprite->GetSize();
    return CShortPair( Size.nWidth, Size.nHeight );
}

void CCheckBox::Check()
{
    _nState = _nValue = STATE_CHECKED;
    // For a group member this raises the same flag as a click does, so TakeClicked reports it too.
    // CheckSilently raises no flag and tells no listener.
    if ( _bGroupMember )
        _bClicked = true;
    Notify( []( CCheckBoxListener* p ) { p->OnCheck(); } );
}

void CCheckBox::CheckSilently()
{
    _nState = _nValue = STATE_CHECKED;
}

void CCheckBox::Uncheck()
{
    _nState = _nValue = STATE_UNCHECKED;
    Notify( []( CCheckBoxListener* p ) { p->OnUncheck(); } );
}

void CCheckBox::SetUnchecked()
{
    _nState = _nValue = STATE_UNCHECKED;
}

// The earlier answer is overwritten, so IsChecked turns false and Enable cannot bring a check
// back. Neither toggle branch in Update matches this value, which is what makes clicks
// ineffective.
void CCheckBox::Disable()
{
    _nState = _nValue = STATE_DISABLED;
}

void CCheckBox::Enable()
{
    _nState = _nValue = STATE_UNCHECKED;
}

bool CCheckBox::TakeClicked()
{
    const bool bClicked = _bClicked;
    _bClicked = false;
    return bClicked;
}

void CCheckBox::OnLanguageChanged()
{
    CButtonType::RelocaliseLabel( _pOwner, _Keys, _TooltipText, _DelayedTooltipText,
                                  [this]( const CString& Label ) { SetText( Label, nullptr ); } );
}

void CCheckBox::SetText( const CString& Text, CD3DFont* pFont )
{
    _LabelText = Text;
    // Dropping the label's key is what keeps this text from being replaced by a localised one.
    _Keys.Label = CString();
    // A font passed in serves this call only; null falls back to the font found at construction.
    // With neither, the new text is stored but nothing is drawn.
    CD3DFont* pUsed = pFont ? pFont : _pLabelFont;
    if ( !pUsed )
        return;
    // A plain face gets its text drawn over it.
    if ( PlaceLabelOverFace( _pGraphics, _pSprite, _pLabel, Text, pUsed ) )
        return;
    STextArguments Arguments;
    Arguments.Text = Text;
    Arguments.FontName = pUsed->GetName();
    Arguments.nAlignment = 2;
    Arguments.bFixed = true;
    _pSprite->SetTextWithFont( _pGraphics, Arguments );
}

void CCheckBox::AttachToLayer()
{
    _pGraphics->SetParent( _pSprite, _pLayer );
}

void CCheckBox::UnregisterSprite()
{
    _pGraphics->UnregisterWidget( _pSprite, this );
}
