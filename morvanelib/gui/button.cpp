/*
 * Runs the press and click logic that buttons share, and turns a button definition into the
 * different kinds of button. On each update the activated flag and the mouse buttons move the
 * state between normal, over and pressed, listeners are told, and UpdateVisual lets the class show
 * the result. A type is read token by token, resolved, and then asked for widgets; its Create
 * methods, except the one for the drag button, translate the texts and pack everything into one
 * settings struct. The untranslated keys travel along, so that Relocalise can translate them
 * again.
 */
#include "gui/button.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "gui/buttondrag.h"
#include "gui/buttondragresizeable.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/gui.h"
#include "gui/orientation.h"
#include "gui/track.h"
#include "system/inputdevice.h"

// --------------------------------------------------------------------------
// CButton

void CButton::Update( CInputDevice& Mouse )
{
    // A disabled button ignores the mouse and tells its listeners nothing.
    if ( _nState != STATE_DISABLED )
    {
        if ( IsActivated() )
        {
            const bool bLeft = Mouse.IsLeftButtonDown();
            // A click is a release over the button: pressed at the last update, left button up
            // now. Leaving with the button held sets the state to normal below, so a release
            // outside gives no click.
            if ( !bLeft && _nState == STATE_PRESSED )
            {
                _nState = STATE_OVER;
                NotifyClick();
            }
            if ( bLeft )
            {
                // Repeats on each update while the left button is down: held for three updates and
                // then released, it gives three OnPress and one OnClick.
                _nState = STATE_PRESSED;
                NotifyPress();
            }
            // Needs all three mouse buttons up. A normal button entered with the right one held
            // stays normal until that is released.
            if ( !bLeft && !Mouse.IsRightButtonDown() && !Mouse.IsMiddleButtonDown() )
                _nState = STATE_OVER;
        }
        else
        {
            // Sent on each update without activation, not just on leaving, so listeners must bear
            // repeated OnOut calls.
            NotifyOut();
            _nState = STATE_NORMAL;
        }
    }
    // Runs in all states, and after the listeners were called, so a listener must not delete the
    // button from its callback.
    UpdateVisual( Mouse );
}

void CButton::Enable()
{
    // Other states are kept: resetting a pressed button would lose the click that its release
    // should give.
    if ( _nState == STATE_DISABLED )
        _nState = STATE_NORMAL;
}

// The base class has nothing to move. A class that can be placed in 3D overrides this, and a call
// that ends here is reported as a failed assertion.
void CButton::SetPosition3D( float, float, float )
{
    OnAssertionFailed( "false", "button.h", __LINE__ );
}

// The same rule for positions in the plane.
void CButton::SetPosition( CShortPair )
{
    OnAssertionFailed( "false", "button.h", __LINE__ );
}

void CButton::SetText( const CString&, CD3DFont* )
{
}

// Update calls this after the state has gone back to over, so listeners find the button no longer
// pressed.
void CButton::NotifyClick()
{
    Notify( []( CButtonListener* p ) { p->OnClick(); } );
}

// CButton::Update does not raise this; while the left button is held it only repeats OnPress.
void CButton::NotifyDrag()
{
    Notify( []( CButtonListener* p ) { p->OnDrag(); } );
}

void CButton::NotifyPress()
{
    Notify( []( CButtonListener* p ) { p->OnPress(); } );
}

void CButton::NotifyOut()
{
    Notify( []( CButtonListener* p ) { p->OnOut(); } );
}

// CButton::Update does not raise this either: going from normal to over is silent.
void CButton::NotifyOver()
{
    Notify( []( CButtonListener* p ) { p->OnOver(); } );
}

// --------------------------------------------------------------------------
// CButtonType

void CButtonType::ReadToken( CParser& Parser, int nKey )
{
    // Position and orientation have their own readers and return at once. The other keys handled
    // here each select a string to fill.
    if ( nKey == KW_position )
    {
        Parser.ReadObject( _Position );
        return;
    }
    if ( nKey == KW_orientation )
    {
        ReadOrientation( Parser, _Orientation );
        return;
    }
    CString* pText = nullptr;
    switch ( nKey )
    {
    case KW_upSprite: pText = &_UpSprite; break;
    case KW_downSprite: pText = &_DownSprite; break;
    // Two keywords fill the font name; when a definition has both, the later one stays.
    case KW_buttonFont:
    case KW_origo: pText = &_ButtonFont; break;
    case KW_overSprite: pText = &_OverSprite; break;
    case KW_dissableSprite: pText = &_DissableSprite; break;
    // The sprite and font keys above are unknown to AccessText and absent from the inheritable
    // keys, so a child does not get them from its parent.
    default: pText = AccessText( nKey );
    }
    if ( pText )
        Parser.ReadString( *pText );
    else
        CGuiType::ReadToken( Parser, nKey );
}

CString* CButtonType::AccessText( int nKey )
{
    switch ( nKey )
    {
    case KW_quadTextureSprite: return &_QuadTextureSprite;
    case KW_tooltip: return &_Tooltip;
    case KW_parent: return &_Parent;
    case KW_buttonText: return &_ButtonText;
    case KW_tooltipText: return &_TooltipText;
    case KW_delayedTooltipText: return &_DelayedTooltipText;
    default: return nullptr;
    }
}

const std::vector<int>& CButtonType::GetInheritableProperties() const
{
    // Position is listed, but IsPropertySet calls it set and AccessText has no string for it, so a
    // child keeps its own. The tooltip type and the button text are not listed and also stay the
    // child's own.
    static const std::vector<int> s_Keys{ KW_delayedTooltipText, KW_position, KW_tooltipText, KW_parent,
                                          KW_quadTextureSprite };
    return s_Keys;
}

bool CButtonType::IsPropertySet( int nKey ) const
{
    if ( nKey == KW_position )
        return true;
    const CString* pText = const_cast<CButtonType*>( this )->AccessText( nKey );
    // A key without a string counts as set, the opposite of what C3dButtonType answers.
    return !pText || !pText->IsEmpty();
}

void CButtonType::CopyProperty( int nKey, const CGuiType& Parent )
{
    // A parent of another class has none of these keys.
    const CButtonType* pParent = dynamic_cast<const CButtonType*>( &Parent );
    CString* pText = AccessText( nKey );
    // When the cast fails or the key has no string, the value stays as it was and nothing is
    // reported.
    if ( pParent && pText )
        *pText = *const_cast<CButtonType*>( pParent )->AccessText( nKey );
}

void CButtonType::Resolve( const TGuiTypeRegistry& Registry )
{
    if ( !_Parent.IsEmpty() )
    {
        InheritFromParents( Registry );
        // Only after the inheritance does an empty text mean that no parent had one. Without a
        // parent the texts stay empty.
        if ( _TooltipText.IsEmpty() )
            _TooltipText = CString( "Please add Text" );
        if ( _DelayedTooltipText.IsEmpty() )
            _DelayedTooltipText = CString( "Please add Text To the delayTooltip" );
    }
    // Outside the condition because types without a parent need their code too.
    _nOrientation = GetOrientationCode( _Orientation );
}

CButtonType::SLocalised CButtonType::Localise( CGui* pGui ) const
{
    // The work is done on bare keys, so that Relocalise can share it without a type at hand.
    return Localise( pGui, SButtonTextKeys{ _TooltipText, _DelayedTooltipText, _ButtonText } );
}

CButtonType::SLocalised CButtonType::Localise( CGui* pGui, const SButtonTextKeys& Keys )
{
    SLocalised Texts;
    // Without a GUI all three texts stay empty, whereas the 3D button type falls back on its keys.
    if ( !pGui )
        return Texts;
    auto Text = [pGui]( const CString& Key ) { return Key.IsEmpty() ? CString() : pGui->Localise( "buttontype", Key ); };
    Texts.TooltipText = Text( Keys.Tooltip );
    Texts.DelayedTooltipText = Text( Keys.DelayedTooltip );
    Texts.ButtonText = Text( Keys.Label );
    return Texts;
}

bool CButtonType::Relocalise( CGui* pGui, const SButtonTextKeys& Keys, CString& TooltipText, CString& DelayedTooltipText,
                              CString& Label )
{
    const SLocalised Texts = Localise( pGui, Keys );
    // A tooltip without a key keeps its present text, which a translation of nothing would erase.
    if ( !Keys.Tooltip.IsEmpty() )
        TooltipText = Texts.TooltipText;
    if ( !Keys.DelayedTooltip.IsEmpty() )
        DelayedTooltipText = Texts.DelayedTooltipText;
    // The label has no such check and is emptied when it has no key; the result tells the caller
    // whether it had one. With only a tooltip key, the tooltip is renewed, the delayed one kept,
    // the label emptied and false returned.
    Label = Texts.ButtonText;
    return !Keys.Label.IsEmpty();
}

// What the standard button, the check box, the track and the resizeable
// drag button are made with.
static SButtonSettings MakeSettings( const CButtonType& Type, const CString& TooltipText,
                                     const CString& DelayedTooltipText, const CString& ButtonText,
                                     CGraphicalObjectInterface* pLayer, int W, int H )
{
    SButtonSettings Settings;
    Settings.SpriteName = Type.GetQuadTextureSprite();
    Settings.Position = Type.GetPosition();
    Settings.ParentName = Type.GetParentName();
    Settings.TooltipType = Type.GetTooltip();
    Settings.TooltipText = TooltipText;
    Settings.DelayedTooltipText = DelayedTooltipText;
    Settings.pLayer = pLayer;
    Settings.LabelText = ButtonText;
    // The label key goes along only with a text. For a widget made with an empty text, a later
    // Relocalise with these keys returns false and leaves the label empty, even if the type has a
    // button text.
    if ( !ButtonText.IsEmpty() )
        Settings.Keys.Label = Type.GetButtonText();
    // The tooltip keys are passed even if their texts came out empty for want of a GUI, so a later
    // Relocalise can still fill them.
    Settings.Keys.Tooltip = Type.GetTooltipText();
    Settings.Keys.DelayedTooltip = Type.GetDelayedTooltipText();
    Settings.FontName = Type.GetButtonFont();
    Settings.nOrientation = Type.GetOrientation();
    Settings.nReferenceWidth = W;
    Settings.nReferenceHeight = H;
    return Settings;
}

CButtonStandard* CButtonType::CreateButton( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer, int W,
                                            int H )
{
    // The type keeps no pointer to the widgets it creates, here or in the methods below.
    const SLocalised Texts = Localise( pGui );
    return new CButtonStandard(
        pGraphics, pGui,
        MakeSettings( *this, Texts.TooltipText, Texts.DelayedTooltipText, Texts.ButtonText, pLayer, W, H ) );
}

CButtonMultiSprite* CButtonType::CreateMultiSpriteButton( CGraphics* pGraphics, CGui* pGui,
                                                          CGraphicalObjectInterface* pLayer, int, int )
{
    // The caller's width and height are ignored; the reference area is 0 x 0.
    const SLocalised Texts = Localise( pGui );
    return new CButtonMultiSprite(
        pGraphics, pGui,
        MakeSettings( *this, Texts.TooltipText, Texts.DelayedTooltipText, Texts.ButtonText, pLayer, 0, 0 ) );
}

CCheckBox* CButtonType::CreateCheckBox( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer, int W,
                                        int H )
{
    const SLocalised Texts = Localise( pGui );
    return new CCheckBox( pGraphics, pGui,
                          MakeSettings( *this, Texts.TooltipText, Texts.DelayedTooltipText, Texts.ButtonText, pLayer,
                                        W, H ) );
}

CButtonDrag* CButtonType::CreateDragButton( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer, int,
                                            int )
{
    // Uses no settings struct: tooltip texts, label, font, orientation and area do not reach the
    // drag button.
    return new CButtonDrag( pGraphics, pGui, _QuadTextureSprite, _Tooltip, GetPosition(), pLayer );
}

CTrack* CButtonType::CreateTrack( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer, int, int )
{
    // The button text is translated too but not passed on, so the track gets neither a label nor a
    // label key.
    const SLocalised Texts = Localise( pGui );
    return new CTrack( pGraphics, pGui,
                       MakeSettings( *this, Texts.TooltipText, Texts.DelayedTooltipText, CString(), pLayer, 0, 0 ) );
}

CButtonDragResizeable* CButtonType::CreateResizeableDragButton( CGraphics* pGraphics, CGui* pGui,
                                                                CGraphicalObjectInterface* pLayer, int, int )
{
    // As for the track: translated tooltips, no label and a reference area of 0 x 0.
    const SLocalised Texts = Localise( pGui );
    return new CButtonDragResizeable(
        pGraphics, pGui, MakeSettings( *this, Texts.TooltipText, Texts.DelayedTooltipText, CString(), pLayer, 0, 0 ) );
}
