// The message line at the foot of the game screen.

#include "mapscreen/statuslineview.h"

#include <algorithm>

#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/textbox.h"
#include "network/session.h"
#include "system/clock.h"
#include "system/inputdevice.h"

void CStatusLineView::Build()
{
    _pStatusBar = _pGui->CreateTextBox( CString( "StatusBar" ) );
    _pStatusBar->Show();
    SetStatusText( CString() );
}

CString CStatusLineView::GetStatusText() const
{
    return _pStatusBar && _pStatusBar->GetSprite() && _pStatusBar->GetSprite()->IsVisible() ? _pStatusBar->GetText() : CString();
}

void CStatusLineView::SetStatusText( const CString& Text )
{
    if ( !_pStatusBar )
        return;
    if ( Text.IsEmpty() )
    {
        _pStatusBar->Hide();
        return;
    }
    _pStatusBar->SetTextEx( Text, 0, true );
    // Back where the screen's messages stand.
    _pStatusBar->SetPosition( _pStatusBar->GetBasePosition() );
    _pStatusBar->Show();
}

// A message for a while on the screen's message line; messages of the same
// moment stand together.
void CStatusLineView::ShowMessage( const CString& Text )
{
    const double fNow = _pClock ? _pClock->GetTime() : 0.0;
    CString Shown = Text;
    if ( _pStatusBar && _fNoticeUntil > fNow && _fMessageAt == fNow && !_pStatusBar->GetText().IsEmpty() )
        Shown = _pStatusBar->GetText() + CString( "\n" ) + Text;
    SetStatusText( Shown );
    _fMessageAt = fNow;
    _fNoticeUntil = fNow + MESSAGE_SECONDS;
}

void CStatusLineView::ShowNotice( const CString& Text )
{
    SetStatusText( Text );
    _fNoticeUntil = ( _pClock ? _pClock->GetTime() : 0.0 ) + NOTICE_SECONDS;
    // A word about what the pointer just did stands beside the pointer,
    // kept whole on the screen.
    CGraphicalObject* pSprite = _pStatusBar ? _pStatusBar->GetSprite() : nullptr;
    CInputDevice* pMouse = _Host.GetMouse();
    if ( !pSprite || !pMouse || Text.IsEmpty() )
        return;
    const CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( INGAME_LAYOUT ) );
    const CPositionType* pOffset = pLayout ? pLayout->GetPosition( CString( "NoticeBesidePointer" ) ) : nullptr;
    const CPoint Offset = pOffset ? pOffset->GetPosition() : CPoint( 18, 18 );
    const CPoint Screen = _pGraphics->GetScreenSize();
    const CPoint Mouse = pMouse->GetPosition();
    const SSize16 Size = pSprite->GetSize();
    CPoint At( Mouse.x + Offset.x, Mouse.y + Offset.y );
    // Past the right or lower edge it goes to the pointer's other side.
    if ( At.x + Size.nWidth > Screen.x )
        At.x = Mouse.x - Offset.x - Size.nWidth;
    if ( At.y + Size.nHeight > Screen.y )
        At.y = Mouse.y - Offset.y - Size.nHeight;
    At.x = std::clamp( At.x, 0, std::max( 0, Screen.x - Size.nWidth ) );
    At.y = std::clamp( At.y, 0, std::max( 0, Screen.y - Size.nHeight ) );
    pSprite->SetPosition( At );
}

void CStatusLineView::UpdateHostSilence( bool bGameStarted )
{
    const bool bSilent = IsNetworkKind( _nKind ) && bGameStarted && !_pSession->IsHost() &&
                         _pSession->GetHostSilence() >= HOST_SILENCE_SECONDS;
    if ( bSilent == _bHostSilent )
        return;
    _bHostSilent = bSilent;
    SetStatusText( bSilent ? Localise( "The host is not answering." ) : CString() );
}

void CStatusLineView::UpdateNotice( double fNow, bool bMenuOpen )
{
    if ( _fNoticeUntil > 0.0 && fNow >= _fNoticeUntil )
    {
        _fNoticeUntil = 0.0;
        // A word that stands while its cause lasts comes back after it.
        SetStatusText( _bHostSilent ? Localise( "The host is not answering." ) : CString() );
    }
    const CGraphicalObject* pSprite = _pStatusBar ? _pStatusBar->GetSprite() : nullptr;
    if ( !pSprite )
        return;
    if ( bMenuOpen && pSprite->IsVisible() )
    {
        _pStatusBar->Hide();
        _bAsideForMenu = true;
    }
    else if ( !bMenuOpen && _bAsideForMenu )
    {
        _bAsideForMenu = false;
        if ( _fNoticeUntil > 0.0 || _bHostSilent )
            _pStatusBar->Show();
    }
}
