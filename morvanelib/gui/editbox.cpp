/*
 * Implements a text field that joins an editable buffer to two sprites, one for the text and one
 * for the cursor. The type object reads the settings, resolves its orientation and creates boxes.
 * In a box, Update asks for focus on a click, feeds the key event to the buffer, then refreshes
 * the text, the blinking and the cursor's place, in that order. Focus and visibility are separate
 * flags, and both must be set for keys to be taken.
 */
#include "gui/editbox.h"

#include <algorithm>

#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"
#include "gui/gui.h"
#include "gui/orientation.h"
#include "system/clock.h"
#include "system/inputdevice.h"
#include "system/systemconfig.h"

void CEditBoxType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_font:
        Parser.ReadString( _Font );
        break;
    case KW_textureFile:
        Parser.ReadString( _TextureFile );
        break;
    case KW_text:
        Parser.ReadString( _Text );
        break;
    case KW_orientation:
        ReadOrientation( Parser, _Orientation );
        break;
    case KW_size:
        Parser.ReadObject( _Size );
        break;
    case KW_position:
        Parser.ReadObject( _Position );
        break;
    case KW_borderSize:
        Parser.ReadObject( _BorderSize );
        break;
    case KW_password:
        Parser.ReadBool( _bMasked );
        break;
    default:
        CGuiType::ReadToken( Parser, nKey );
        break;
    }
}

void CEditBoxType::Resolve( const TGuiTypeRegistry& )
{
    _nOrientation = GetOrientationCode( _Orientation );
}

CEditBox* CEditBoxType::CreateInstance( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer, int W,
                                        int H ) const
{
    return new CEditBox( pGraphics, pGui, *this, pLayer, W, H );
}

namespace
{
// Runs while the CTextBuffer base is being built, before the box's own members exist, so it works
// from its arguments alone. A null result is allowed: Update then takes the cell size as the width
// of a star.
CD3DFont* FindFont( CGraphics* pGraphics, const CString& Name )
{
    CD3DFont* pFont = pGraphics ? dynamic_cast<CD3DFont*>( pGraphics->GetFont( Name ) ) : nullptr;
    if ( !pFont )
        MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << "An edit box names the font \"" << Name
                                            << "\", which is missing: its text is measured in cells" << std::endl;
    return pFont;
}
} // namespace

CEditBox::CEditBox( CGraphics* pGraphics, CGui* pOwner, const CEditBoxType& Type, CGraphicalObjectInterface* pLayer,
                    int nAreaWidth, int nAreaHeight )
    : CGuiObject( pOwner ),
      CTextBuffer( pOwner ? &pOwner->AccessClipboard() : nullptr, FindFont( pGraphics, Type.GetFont() ) ),
      _pGraphics( pGraphics ), _FontName( Type.GetFont() ), _TextureFile( Type.GetTextureFile() ),
      _nBorderX( uint16_t( Type.GetBorderSize().x ) ), _nBorderY( uint16_t( Type.GetBorderSize().y ) ),
      _BasePosition( Type.GetPosition().x, Type.GetPosition().y ), _Position( _BasePosition ),
      _Size( Type.GetSize().x, Type.GetSize().y )
{
    SetAnchor( CAnchor( Type.GetOrientation(), nAreaWidth, nAreaHeight ) );
    SetLengthUnlimited( false );
    SetMaxLength( DEFAULT_MAX_LENGTH );
    SetText( Type.GetText() );
    // Leaves room for the borders, three widths across and four heights down: a 200 by 30 box with
    // borders of 5 and 4 passes on 185 by 14.
    SetSize( uint16_t( _Size.GetFirst() - 3 * _nBorderX ), uint16_t( _Size.GetSecond() - 4 * _nBorderY ) );

    _pTextSprite = _pGraphics->CreateTextObject( Type.GetName(), pLayer, TextArguments( Type.GetText() ) );
    _pTextSprite->SetTextAlignment( int32_t( _Size.GetPacked() ) );
    _pTextSprite->Show();
    SetPosition( _BasePosition );
    _pGraphics->RegisterWidget( _pTextSprite, this );
    // Masking comes after the text sprite is made, because SetMasked redraws it at once. The
    // sprite was created with the plain text, and this replaces it with stars.
    if ( Type.IsMasked() )
        SetMasked( true );

    _pBlinkClock.reset( GetSystemConfig()->CreateClock() );
    _pBlinkClock->Start();
    _pCursor = _pGraphics->CreateObject( CString( "cursor" ), pLayer, false );
    _pCursor->Hide();

    // Typing cannot make the text taller than the box.
    SetRowCountUnlimited( false );
}

// Must stay in this file, where CClock is a complete type: the header only declares it, and the
// unique pointer needs the full class to delete it.
CEditBox::~CEditBox()
{
    _pGraphics->UnregisterWidget( _pTextSprite, this );
    _pGraphics->DeleteObject( _pCursor );
    _pGraphics->DeleteObject( _pTextSprite );
}

void CEditBox::SetPosition( CShortPair Position )
{
    _Position = Position;
    // Only the text sprite moves here. The cursor sprite catches up in Update, which works out the
    // same corner again.
    const CShortPair Corner = Anchored( _Position, _Size.GetFirst(), _Size.GetSecond() );
    _pTextSprite->SetPosition( CPoint( Corner.GetFirst(), Corner.GetSecond() ) );
}

CString CEditBox::ShownText() const
{
    const CString Text = CTextBuffer::GetText();
    if ( !IsMasked() )
        return Text;
    // One star for every character; row breaks stay, and a surrogate pair
    // is one character.
    std::u16string Stars;
    for ( int i = 0; i < Text.GetLength(); ++i )
    {
        // The first half of a surrogate pair gives the star and the second gives nothing. An "a",
        // a pair, a row break and a "b" are five units and show as two stars, a break and one
        // star.
        const TCHAR Unit = Text[i];
        if ( Unit == u'\n' )
            Stars += u'\n';
        else if ( !IsLowSurrogate( Unit ) )
            Stars += u'*';
    }
    return CString( Stars.c_str(), int( Stars.size() ) );
}

void CEditBox::RefreshText()
{
    _pTextSprite->SetTextWithFont( _pGraphics, TextArguments( ShownText() ) );
}

// Creation and every refresh take their arguments from here, so the font, background, size and
// margins stay the same when the text changes.
STextArguments CEditBox::TextArguments( const CString& Text ) const
{
    STextArguments Arguments;
    Arguments.Text = Text;
    Arguments.FontName = _FontName;
    Arguments.Background = _TextureFile;
    Arguments.nWidth = _Size.GetFirst();
    Arguments.nHeight = _Size.GetSecond();
    Arguments.nMarginX = _nBorderX;
    Arguments.nMarginY = _nBorderY;
    Arguments.nAlignment = 0;
    Arguments.bFixed = true;
    return Arguments;
}

void CEditBox::SetMasked( bool bOn )
{
    CTextBuffer::SetMasked( bOn );
    RefreshText();
}

void CEditBox::Update( CInputDevice& Mouse )
{
    if ( IsActivated() && Mouse.IsLeftButtonDown() )
        RequestFocus();
    // A hidden or unfocused box stops here, so it handles no key and its blinking stands still.
    if ( !_bVisible || !_bFocused )
        return;

    const CKeyEvent Event = GetLastKeyEvent();
    // The key is applied before the text and the cursor are worked out below, so both show its
    // effect in the same frame.
    HandleKey( Event );
    const bool bCharacter = Event.IsCharacter();

    // The cursor shows in the first half of every second.
    const double t = _pBlinkClock->GetTime();
    if ( t < 0.5 )
        _nBlinkPhase = 0;
    else if ( t > 0.5 && t < 1.0 )
        _nBlinkPhase = 1;
    else
    {
        _pBlinkClock->Reset();
        _pBlinkClock->Start();
    }
    // The cursor sprite changes only when the phase does. A character typed at 0.2 seconds hides
    // it, and it stays hidden until the phase goes from 1 back to 0. The previous phase starts at
    // 1, so the first pass in phase 0 shows the cursor.
    if ( ( _nBlinkPhase == 1 && _nPrevBlinkPhase == 0 ) || bCharacter )
        _pCursor->Hide();
    else if ( _nBlinkPhase == 0 && _nPrevBlinkPhase == 1 )
        _pCursor->Show();

    // A frame without a key event leaves the text sprite alone, so an idle box does not rebuild
    // its text.
    if ( !Event.IsEmpty() )
        RefreshText();
    _nPrevBlinkPhase = _nBlinkPhase;

    CShortPair Cursor = GetCursorPixelPosition();
    if ( IsMasked() )
    {
        // The stars are what is shown: the cursor stands after as many as
        // there are characters before it in its row (a surrogate pair is
        // one star).
        CD3DFont* pFont = GetFont();
        const int nStar = pFont ? pFont->GetTextWidth( CString( "*" ) ) : GetTextFormat().GetCellSize();
        const CString Text = GetUnwrappedText();
        const int nRowStart = GetIndex( GetCursor().GetRow(), 0 );
        // The column counts text units, not stars, and the bound keeps the loop inside the text.
        const int nEnd = std::min( nRowStart + int( GetCursor().GetColumn() ), Text.GetLength() );
        int nStars = 0;
        for ( int i = nRowStart; i < nEnd; ++i )
            if ( !IsLowSurrogate( Text[i] ) )
                ++nStars;
        // With stars 8 pixels wide, two letters and a surrogate pair before the cursor give 3
        // stars and 24 pixels. The cap is needed because the pair holds 16-bit numbers: 1024 stars
        // of 40 pixels would be 40960.
        Cursor = CShortPair( int16_t( std::min( nStar * nStars, 32767 ) ), Cursor.GetSecond() );
    }
    const CShortPair Corner = Anchored( _Position, _Size.GetFirst(), _Size.GetSecond() );
    const CPoint Base( Corner.GetFirst(), Corner.GetSecond() );
    // With the corner at 100, 50, borders of 5 and 4 and a cursor offset of 24, 0, the sprite goes
    // to 129, 54.
    _pCursor->SetPosition( CPoint( Cursor.GetFirst() + _nBorderX + Base.x, Cursor.GetSecond() + _nBorderY + Base.y ) );
}

// The sprites are only hidden here; they live until the destructor deletes them.
void CEditBox::Close()
{
    _pTextSprite->Hide();
    _pCursor->Hide();
    CGuiObject::Close();
}

void CEditBox::Show()
{
    _pTextSprite->Show();
    // Hide leaves the focus flag alone, so a box that was focused gets its cursor back here.
    if ( _bFocused )
        _pCursor->Show();
    _bVisible = true;
}

void CEditBox::Hide()
{
    _pTextSprite->Hide();
    _pCursor->Hide();
    _bVisible = false;
}

bool CEditBox::TakesReturn() const
{
    if ( !_bVisible || !_bFocused )
        return false;
    for ( auto* pNode = CTextBuffer::GetHead(); pNode; pNode = pNode->_pNext )
        if ( !pNode->_IsDeleted && pNode->_Value->TakesReturn() )
            return true;
    return false;
}

void CEditBox::OnFocus()
{
    _bFocused = true;
    _pCursor->Show();
}

void CEditBox::OnLoseFocus()
{
    _bFocused = false;
    // Update returns early once the focus is gone, so the cursor has to be hidden here.
    _pCursor->Hide();
}
