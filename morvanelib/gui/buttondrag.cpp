/*
 * Turns the pointer and the left mouse button into a drag and shows the matching look. Update
 * carries _nState from frame to frame, sends at most one NotifyClick per call, then lets
 * UpdateVisual choose the sprite frame and handle the tooltip clock. The constructor creates the
 * sprite and registers it for this widget; the destructor undoes both. Moves go through
 * SetPosition, which keeps _Position and the sprite in step.
 */
#include "gui/buttondrag.h"

#include "foundation/exception.h"
#include "graphics/graphics.h"
#include "gui/gui.h"
#include "system/clock.h"
#include "system/inputdevice.h"

CButtonDrag::CButtonDrag( CGraphics* pGraphics, CGui* pOwner, const CString& SpriteName, const CString& TooltipType,
                          CShortPair Position, CGraphicalObjectInterface* pLayer )
    : CButton( pOwner ), _pGraphics( pGraphics ), _Position( Position )
{
    _pSprite = _pGraphics->CreateObject( SpriteName, pLayer, false );
    _pSprite->SetPosition( CPoint( Position.GetFirst(), Position.GetSecond() ) );
    _pSprite->Show();
    _pGraphics->RegisterWidget( _pSprite, this );
    _pSprite->SetFrame( FRAME_NORMAL );
    // The drag button's tooltip box is made but never shown.
    _Tooltip.CreateButtonBox( pOwner, TooltipType, Position );
}

CButtonDrag::~CButtonDrag()
{
    _pGraphics->UnregisterWidget( _pSprite, this );
    _pGraphics->DeleteObject( _pSprite );
}

void CButtonDrag::Update( CInputDevice& Mouse )
{
    const bool bLeft = Mouse.IsLeftButtonDown();
    const bool bActivated = IsActivated();
    const bool bWasActivated = WasActivated();
    // A pointer that arrives with the button already held must not start a drag, so it waits in
    // STATE_ENTERED_HELD until the release. A running drag is exempt, or sliding off the button
    // and back would end it.
    if ( _nState != STATE_DRAGGING && !bWasActivated && bActivated && bLeft )
    {
        _nState = STATE_ENTERED_HELD;
        return;
    }
    if ( _nState == STATE_ENTERED_HELD )
    {
        if ( bLeft )
            return;
        _nState = STATE_OVER;
    }
    if ( bActivated )
    {
        // Letting go over the button sends one last NotifyClick; a release elsewhere ends the drag
        // without it.
        if ( !bLeft && ( _nState == STATE_PRESSED || _nState == STATE_DRAGGING ) )
        {
            _nState = STATE_OVER;
            NotifyClick();
        }
        if ( bWasActivated && bLeft )
            _nState = STATE_DRAGGING;
        if ( !bLeft && !Mouse.IsRightButtonDown() && !Mouse.IsMiddleButtonDown() )
            _nState = STATE_OVER;
    }
    else if ( _nState == STATE_PRESSED )
        _nState = STATE_NORMAL;
    if ( !bLeft )
        _nState = STATE_NORMAL;
    // A pointer off the button leaves STATE_DRAGGING alone, so the drag goes on until the left
    // button is up.
    if ( _nState == STATE_DRAGGING )
        NotifyClick();
    UpdateVisual( Mouse );
}

void CButtonDrag::UpdateVisual( CInputDevice& Mouse )
{
    switch ( _nState )
    {
    case STATE_NORMAL: _pSprite->SetFrame( FRAME_NORMAL ); break;
    case STATE_PRESSED:
    case STATE_DRAGGING: _pSprite->SetFrame( FRAME_PRESSED ); break;
    case STATE_OVER:
        _pSprite->SetFrame( FRAME_OVER );
        _LastCursor = Mouse.GetPosition();
        // Starting only from zero lets a continued hover keep its elapsed time.
        if ( _Tooltip.GetClock().GetTime() == 0.0 )
            _Tooltip.GetClock().Start();
        return;
    case STATE_DISABLED:
        _pSprite->SetFrame( FRAME_DISABLED );
        _Tooltip.GetClock().Reset();
        return;
    default: return;
    }
    _Tooltip.Rest();
}

void CButtonDrag::Close()
{
    _pSprite->Hide();
    _Tooltip.CloseBox();
    CGuiObject::Close();
}

void CButtonDrag::Show()
{
    _pSprite->Show();
}

void CButtonDrag::Hide()
{
    _pSprite->Hide();
    _Tooltip.HideText();
}

void CButtonDrag::SetLayer( CGraphicalObjectInterface* pLayer )
{
    if ( !pLayer )
        return;
    _pSprite->Detach();
    _pSprite->AttachTo( pLayer );
}

void CButtonDrag::SetPosition( CShortPair Position )
{
    _Position = Position;
    _pSprite->SetPosition( CPoint( Position.GetFirst(), Position.GetSecond() ) );
}

void CButtonDrag::MoveBy( CShortPair Delta )
{
    // The sums are narrowed to 16 bits and so must stay within -32768 to 32767; (100, 50) moved by
    // (-5, 10) gives (95, 60).
    SetPosition( CShortPair( int16_t( _Position.GetFirst() + Delta.GetFirst() ),
                             int16_t( _Position.GetSecond() + Delta.GetSecond() ) ) );
}

CShortPair CButtonDrag::GetSpriteSize() const
{
    const SSize16 Size = _pSprite->GetSize();
    return CShortPair( Size.nWidth, Size.nHeight );
}
