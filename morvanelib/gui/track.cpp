/*
 * Shows a scroll bar's clickable bar as one sprite whose frame follows the button state. The
 * constructor creates the sprite and registers it for this widget; UpdateVisual then picks the
 * frame from _nState and drives the tooltip, and SetPosition moves sprite and tooltip together.
 * Close only hides and unregisters the sprite, which lives until the destructor deletes it.
 */
#include "gui/track.h"
#include "system/inputdevice.h"

#include "foundation/exception.h"
#include "graphics/graphics.h"
#include "gui/gui.h"
#include "gui/textbox.h"

CTrack::CTrack( CGraphics* pGraphics, CGui* pOwner, const SButtonSettings& Settings )
    : CButton( pOwner ), _pGraphics( pGraphics ), _Position( Settings.Position ),
      _TooltipType( Settings.TooltipType ), _TooltipText( Settings.TooltipText ),
      _DelayedTooltipText( Settings.DelayedTooltipText )
{
    _pSprite = _pGraphics->CreateObject( Settings.SpriteName, Settings.pLayer, false );
    _pSprite->SetPosition( CPoint( _Position.GetFirst(), _Position.GetSecond() ) );
    _pSprite->Show();
    _pGraphics->RegisterWidget( _pSprite, this );
    _pSprite->SetFrame( FRAME_NORMAL );
    _Tooltip.CreateButtonBox( pOwner, _TooltipType, _Position, &_TooltipText, 10.0f );
}

CTrack::~CTrack()
{
    // Also covers a track deleted without Close, and comes first because the call needs the
    // sprite.
    _pGraphics->UnregisterWidget( _pSprite, this );
    _pGraphics->DeleteObject( _pSprite );
}

void CTrack::Close()
{
    _pSprite->Hide();
    _Tooltip.CloseBox();
    _pGraphics->UnregisterWidget( _pSprite, this );
    CGuiObject::Close();
}

void CTrack::Show()
{
    _pSprite->Show();
}

void CTrack::Hide()
{
    _pSprite->Hide();
}

void CTrack::SetLayer( CGraphicalObjectInterface* pLayer )
{
    if ( !pLayer )
        return;
    // The sprite leaves its old layer before joining the new one; a null layer leaves it where it
    // is.
    _pSprite->Detach();
    _pSprite->AttachTo( pLayer );
}

void CTrack::SetPosition( CShortPair Position )
{
    _Position = Position;
    _pSprite->SetPosition( CPoint( Position.GetFirst(), Position.GetSecond() ) );
    _Tooltip.Place( Position );
}

void CTrack::UpdateVisual( CInputDevice& Mouse )
{
    switch ( _nState )
    {
    case STATE_NORMAL: _pSprite->SetFrame( FRAME_NORMAL ); break;
    case STATE_PRESSED: _pSprite->SetFrame( FRAME_PRESSED ); break;
    case STATE_DISABLED: _pSprite->SetFrame( FRAME_DISABLED ); break;
    case STATE_OVER:
    {
        // The over look of a standard button, without OnOver.
        _pSprite->SetFrame( FRAME_OVER );
        const SSize16 Size = _pSprite->GetSize();
        _Tooltip.Hover( _Position, CShortPair( Size.nWidth, Size.nHeight ), Mouse.GetPosition(), _TooltipText,
                        _DelayedTooltipText );
        // Returns past the Rest below, which would undo the hover just reported.
        return;
    }
    default: return;
    }
    _Tooltip.Rest();
}

void CTrack::SetSize( int16_t nWidth, int16_t nHeight )
{
    // The drawn size travels as the sprite's text alignment value, both 16-bit halves packed into
    // one 32-bit number.
    _pSprite->SetTextAlignment( int32_t( CShortPair( nWidth, nHeight ).GetPacked() ) );
}

void CTrack::SetSpriteRotation( float fQuarterTurns )
{
    _pSprite->SetSpriteRotation( fQuarterTurns );
}
