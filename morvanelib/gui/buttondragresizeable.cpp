/*
 * Runs a handle that reports dragging through NotifyDrag and an unpressed left button through
 * NotifyOut. Update derives _nState from the pointer and the left button, notifies the listeners,
 * and finishes in UpdateVisual on both of its paths. SetPosition moves the sprite and the tooltip
 * together, while SetSize changes only the drawn size.
 */
#include "gui/buttondragresizeable.h"

#include "foundation/exception.h"
#include "graphics/graphics.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "system/clock.h"
#include "system/inputdevice.h"

CButtonDragResizeable::CButtonDragResizeable( CGraphics* pGraphics, CGui* pOwner, const SButtonSettings& Settings )
    : CButton( pOwner ), _pGraphics( pGraphics ), _Position( Settings.Position ),
      _TooltipType( Settings.TooltipType ), _TooltipText( Settings.TooltipText ),
      _DelayedTooltipText( Settings.DelayedTooltipText )
{
    _pSprite = _pGraphics->CreateObject( Settings.SpriteName, Settings.pLayer, false );
    _pSprite->SetPosition( CPoint( _Position.GetFirst(), _Position.GetSecond() ) );
    _pSprite->Show();
    _pGraphics->RegisterWidget( _pSprite, this );
    _pSprite->SetFrame( FRAME_NORMAL );
    // The tooltip gets the address of the member, which lives as long as the button, and not that
    // of the caller's Settings.
    _Tooltip.CreateButtonBox( pOwner, _TooltipType, _Position, &_TooltipText );
}

CButtonDragResizeable::~CButtonDragResizeable()
{
    _pGraphics->UnregisterWidget( _pSprite, this );
    _pGraphics->DeleteObject( _pSprite );
}

void CButtonDragResizeable::Update( CInputDevice& Mouse )
{
    const bool bLeft = Mouse.IsLeftButtonDown();
    if ( IsActivated() )
    {
        // A release over the handle sends a final NotifyDrag and then, in the same call, NotifyOut
        // from the branch below; a release elsewhere sends only NotifyOut.
        if ( !bLeft && ( _nState == STATE_PRESSED || _nState == STATE_DRAGGING ) )
        {
            _nState = STATE_OVER;
            NotifyDrag();
        }
        // No earlier hover is required: moving onto the handle with the button already held starts
        // a drag too.
        if ( bLeft )
            _nState = STATE_DRAGGING;
        if ( !bLeft && !Mouse.IsRightButtonDown() && !Mouse.IsMiddleButtonDown() )
            _nState = STATE_OVER;
    }
    else if ( _nState == STATE_PRESSED && !bLeft )
        _nState = STATE_NORMAL;
    if ( !bLeft )
    {
        _nState = STATE_NORMAL;
        NotifyOut();
        UpdateVisual( Mouse );
        return;
    }
    // Reached only with the left button down, and also when the pointer has left the handle, so a
    // fast mouse does not lose the drag.
    if ( _nState == STATE_DRAGGING )
        NotifyDrag();
    UpdateVisual( Mouse );
}

void CButtonDragResizeable::UpdateVisual( CInputDevice& Mouse )
{
    if ( _nState == STATE_OVER )
    {
        _pSprite->SetFrame( FRAME_NORMAL );
        _LastCursor = Mouse.GetPosition();
        _Tooltip.HoverShowOnly();
        return;
    }
    // Pressed and dragging have no look of their own here; only disabled changes the frame.
    _pSprite->SetFrame( _nState == STATE_DISABLED ? FRAME_DISABLED : FRAME_NORMAL );
    if ( _nState == STATE_DISABLED )
        _Tooltip.GetClock().Reset();
    else
        _Tooltip.Rest();
}

void CButtonDragResizeable::Close()
{
    _pSprite->Hide();
    // The tooltip box goes with the handle, so it does not stay behind in
    // the manager.
    _Tooltip.CloseBox();
    CGuiObject::Close();
}

void CButtonDragResizeable::Show()
{
    _pSprite->Show();
    _Tooltip.ShowText();
}

void CButtonDragResizeable::Hide()
{
    _pSprite->Hide();
    _Tooltip.HideText();
}

void CButtonDragResizeable::SetPosition( CShortPair Position )
{
    _Position = Position;
    _pSprite->SetPosition( CPoint( Position.GetFirst(), Position.GetSecond() ) );
    _Tooltip.Place( Position );
}

void CButtonDragResizeable::SetSize( int16_t nWidth, int16_t nHeight )
{
    _Size = CShortPair( nWidth, nHeight );
    // Width and height travel to the sprite as one packed 32-bit value through the alignment call.
    _pSprite->SetTextAlignment( int32_t( _Size.GetPacked() ) );
}
