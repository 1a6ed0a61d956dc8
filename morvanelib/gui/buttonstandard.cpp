/*
 * Draws push buttons whose look follows _nState, with a label that is either part of the sprite or
 * a second sprite hung under it. UpdateVisual dispatches to the virtual Show methods, which set
 * the frame and drive the tooltip; the multi-sprite button extends each of them to its extra
 * sprites. _Position holds the position as set, and the anchored corner is computed from it when
 * needed. Sprites belong to the button and are deleted in its destructors, those hung under the
 * face before the face itself.
 */
#include "gui/buttonstandard.h"

#include "foundation/exception.h"
#include "graphics/graphics.h"
#include "graphics/placement.h"
#include "graphicstypes/d3dfont.h"
#include "graphicstypes/textsprite.h"
#include "gui/gui.h"
#include "gui/screencorner.h"
#include "gui/property.h"
#include "gui/textbox.h"
#include "system/inputdevice.h"

#include <algorithm>

CButtonStandard::CButtonStandard( CGraphics* pGraphics, CGui* pOwner, const SButtonSettings& Settings )
    : CButton( pOwner ), _pGraphics( pGraphics ), _Position( Settings.Position ), _BasePosition( Settings.Position ),
      _TooltipType( Settings.TooltipType ), _TooltipText( Settings.TooltipText ),
      _DelayedTooltipText( Settings.DelayedTooltipText ), _LabelText( Settings.LabelText ), _Keys( Settings.Keys )
{
    // The anchor has to be in place before SetPosition below, which applies it to find the
    // sprite's corner.
    SetAnchor( CAnchor( Settings.nOrientation, Settings.nReferenceWidth, Settings.nReferenceHeight ) );
    // A text object needs both a label and a font; with either one missing the face is an ordinary
    // object.
    if ( !Settings.LabelText.IsEmpty() && !Settings.FontName.IsEmpty() )
    {
        STextArguments Arguments;
        Arguments.Text = Settings.LabelText;
        Arguments.FontName = Settings.FontName;
        Arguments.nAlignment = 2;
        Arguments.bFixed = true;
        _pSprite = _pGraphics->CreateTextObject( Settings.SpriteName, Settings.pLayer, Arguments );
    }
    else
        _pSprite = _pGraphics->CreateObject( Settings.SpriteName, Settings.pLayer, false );
    SetPosition( _Position );
    _pGraphics->RegisterWidget( _pSprite, this );
    _pSprite->SetFrame( FRAME_NORMAL );
    _Tooltip.CreateButtonBox( pOwner, _TooltipType, _Position, &_TooltipText );
    // The font is looked up even when the label is empty, so that a later SetText without a font
    // can still draw.
    if ( !Settings.FontName.IsEmpty() )
        _pLabelFont = dynamic_cast<CD3DFont*>( _pGraphics->GetFont( Settings.FontName ) );
    // Shown before the label is made, because PlaceLabelOverFace shows a new label only over a
    // visible face. If the face is a text sprite it already carries the text, and the call below
    // returns false without adding a second one.
    _pSprite->Show();
    if ( !Settings.LabelText.IsEmpty() && _pLabelFont )
        SetLabelOverFace( Settings.LabelText, _pLabelFont );
}

bool PlaceLabelOverFace( CGraphics* pGraphics, CGraphicalObject* pFace, CGraphicalObject*& pLabel, const CString& Text,
                         CD3DFont* pFont )
{
    if ( dynamic_cast<CTextSprite*>( pFace ) )
        return false;
    // One line of the font, as wide as the face, lifted to its middle.
    const SSize16 Face = pFace->GetSize();
    // Empty text is measured as "A" so that the line keeps a real height. The upper bound is at
    // least 1, since std::clamp needs its bounds in order. A text height of 16 on a face 40 high
    // stays 16; a height of 50 is cut to 40.
    const int nHeight = std::clamp( pFont->GetTextHeight( Text.IsEmpty() ? CString( "A" ) : Text ), 1,
                                    std::max<int>( 1, Face.nHeight ) );
    STextArguments Arguments;
    Arguments.Text = Text;
    Arguments.FontName = pFont->GetName();
    Arguments.nWidth = std::max<int>( 1, Face.nWidth );
    Arguments.nHeight = nHeight;
    Arguments.nAlignment = 2;
    Arguments.bFixed = true;
    if ( !pLabel )
    {
        pLabel = pGraphics->CreateTextObject( CString( "ButtonLabelText" ), pFace, Arguments );
        // A label made while the face is hidden stays hidden until Show turns on both.
        if ( pFace->IsVisible() )
            pLabel->Show();
    }
    else
        pLabel->SetTextWithFont( pGraphics, Arguments );
    // Placed as flat objects are, which also sets the depth they are drawn
    // at, so that nested under the face it lands at the face's bottom left
    // lifted by half the room the line leaves.
    const int nLift = std::max( 0, ( Face.nHeight - nHeight ) / 2 );
    // For a face 40 high and a line of 16 the lift is (40 - 16) / 2 = 12, so with a reference area
    // of 800 x 600 the position is (400, 300 - 16 - 12) = (400, 272).
    if ( auto* pFlat = dynamic_cast<C2dObject*>( pLabel ) )
    {
        const int w = pFlat->GetReferenceWidth(), h = pFlat->GetReferenceHeight();
        pLabel->SetPosition( CPoint( w / 2, h / 2 - nHeight - nLift ) );
    }
    return true;
}

bool CButtonStandard::SetLabelOverFace( const CString& Text, CD3DFont* pFont )
{
    return PlaceLabelOverFace( _pGraphics, _pSprite, _pLabel, Text, pFont );
}

CButtonStandard::~CButtonStandard()
{
    // The label hangs under the face, so it goes first, while its parent still exists.
    if ( _pLabel )
        _pGraphics->DeleteObject( _pLabel );
    _pGraphics->UnregisterWidget( _pSprite, this );
    _pGraphics->DeleteObject( _pSprite );
}

void CButtonStandard::Close()
{
    _Tooltip.CloseBox();
    _pSprite->Hide();
    if ( _pLabel )
        _pLabel->Hide();
    // Ends picking while the object itself lives on; the destructor makes the same call for a
    // button deleted without Close.
    _pGraphics->UnregisterWidget( _pSprite, this );
    CGuiObject::Close();
}

void CButtonStandard::Show()
{
    _pSprite->Show();
    if ( _pLabel )
        _pLabel->Show();
    _Tooltip.ShowText();
}

void CButtonStandard::Hide()
{
    _pSprite->Hide();
    if ( _pLabel )
        _pLabel->Hide();
    _Tooltip.HideText();
}

void CButtonStandard::SetLayer( CGraphicalObjectInterface* pLayer )
{
    // A null layer is ignored and the sprite stays where it hangs.
    if ( !pLayer )
        return;
    _pLayer = pLayer;
    _pSprite->Detach();
    _pSprite->AttachTo( pLayer );
}

CShortPair CButtonStandard::GetPosition() const
{
    return AnchoredSprite( _Position, _pSprite );
}

void CButtonStandard::SetPosition( CShortPair Position )
{
    // The position is stored before anchoring. Storing the corner instead would apply the
    // orientation a second time in GetPosition.
    _Position = Position;
    const CShortPair Corner = AnchoredSprite( Position, _pSprite );
    _pSprite->SetPosition( CPoint( Corner.GetFirst(), Corner.GetSecond() ) );
}

void CButtonStandard::OnLanguageChanged()
{
    // The null font makes SetText fall back on the font found at construction.
    CButtonType::RelocaliseLabel( _pOwner, _Keys, _TooltipText, _DelayedTooltipText,
                                  [this]( const CString& Label ) { SetText( Label, nullptr ); } );
}

void CButtonStandard::SetText( const CString& Text, CD3DFont* pFont )
{
    // A font passed in serves this call only; _pLabelFont is not replaced. With no font at all the
    // text is still recorded and its key dropped, but nothing is drawn.
    CD3DFont* pUsed = pFont ? pFont : _pLabelFont;
    _LabelText = Text;
    _Keys.Label = CString();
    if ( !pUsed )
        return;
    // A plain face gets its text drawn over it, also when the button was
    // made without a label.
    if ( SetLabelOverFace( Text, pUsed ) )
        return;
    STextArguments Arguments;
    Arguments.Text = Text;
    Arguments.FontName = pUsed->GetName();
    Arguments.nAlignment = 2;
    Arguments.bFixed = true;
    _pSprite->SetTextWithFont( _pGraphics, Arguments );
}

void CButtonStandard::UpdateVisual( CInputDevice& Mouse )
{
    // Stored before the dispatch because ShowOver and ShowDisabled hand it to the tooltip. States
    // without a case, such as dragging, leave the look as it was.
    _Pointer = Mouse.GetPosition();
    switch ( _nState )
    {
    case STATE_NORMAL: ShowNormal(); break;
    case STATE_PRESSED: ShowPressed(); break;
    case STATE_OVER: ShowOver(); break;
    case STATE_DISABLED: ShowDisabled(); break;
    default: break;
    }
}

void CButtonStandard::ShowNormal()
{
    _pSprite->SetFrame( _bLatched ? FRAME_PRESSED : FRAME_NORMAL );
    _Tooltip.Rest();
}

void CButtonStandard::ShowPressed()
{
    _pSprite->SetFrame( FRAME_PRESSED );
    _Tooltip.Rest();
}

void CButtonStandard::ShowDisabled()
{
    _pSprite->SetFrame( FRAME_DISABLED );
    // A greyed button under the pointer says why it is greyed.
    if ( IsActivated() && !_DisabledTooltipText.IsEmpty() )
        _Tooltip.Hover( ScreenCorner( _pSprite ), GetSpriteSize(), _Pointer, _DisabledTooltipText, CString() );
    else
        _Tooltip.Rest();
}

void CButtonStandard::ShowOver()
{
    // The frame still showing tells whether the hover is new, so the test must come before
    // SetFrame. On an unlatched button this gives one NotifyOver per hover, not one per frame.
    if ( _pSprite->GetFrame() != FRAME_OVER )
        NotifyOver();
    _pSprite->SetFrame( _bLatched ? FRAME_PRESSED : FRAME_OVER );
    // The tooltip goes by where the button stands on the screen (a
    // window's button has its position inside the window).
    _Tooltip.Hover( ScreenCorner( _pSprite ), GetSpriteSize(), _Pointer, _TooltipText, _DelayedTooltipText );
}

CShortPair CButtonStandard::GetSpriteSize() const
{
    const SSize16 Size = _pSprite->GetSize();
    return CShortPair( Size.nWidth, Size.nHeight );
}

void CButtonStandard::SetSpriteRotation( float fQuarterTurns )
{
    _pSprite->SetSpriteRotation( fQuarterTurns );
}

void CButtonStandard::SetCrop( uint16_t nRight, uint16_t nBottom, uint16_t nLeft, uint16_t nTop )
{
    _pSprite->SetCropRightBottom( nRight, nBottom );
    _pSprite->SetCropLeftTop( nLeft, nTop );
}

void CButtonStandard::AttachToLayer()
{
    // Uses the layer last given to SetLayer; the constructor's layer is not recorded in _pLayer.
    _pGraphics->SetParent( _pSprite, _pLayer );
}

// --------------------------------------------------------------------------
// CButtonMultiSprite

static SButtonSettings MultiSpriteSettings( SButtonSettings Settings )
{
    // Settings is a copy, so the caller's values stay intact. Without a font name the base
    // constructor makes a plain face and finds no label font, so any label text is stored but not
    // drawn.
    Settings.FontName = CString();
    Settings.nOrientation = ORIENTATION_UPPER_LEFT;
    Settings.nReferenceWidth = 0;
    Settings.nReferenceHeight = 0;
    return Settings;
}

CButtonMultiSprite::CButtonMultiSprite( CGraphics* pGraphics, CGui* pOwner, const SButtonSettings& Settings )
    : CButtonStandard( pGraphics, pOwner, MultiSpriteSettings( Settings ) )
{
}

CButtonMultiSprite::~CButtonMultiSprite()
{
    // Runs before the base destructor, so the extra sprites are gone before the face they are
    // attached to.
    for ( CGraphicalObject* pSprite : _ExtraSprites )
        _pGraphics->DeleteObject( pSprite );
}

void CButtonMultiSprite::SetProperties( const CPropertyArray& Properties )
{
    CString Names;
    for ( const CPropertyArray::TEntry& Entry : Properties )
        if ( Entry.first == CString( "sprites" ) )
        {
            if ( Entry.second.IsString() )
                Names = Entry.second.GetString();
            // Only the first "sprites" entry counts; if it is not a string, Names stays empty and
            // nothing is added.
            break;
        }
    if ( Names.IsEmpty() )
        return;
    const std::vector<CString> Pieces = Names.Split( ';' );
    const int n = int( Pieces.size() );
    for ( int i = 0; i < n; ++i )
    {
        CGraphicalObject* pSprite = _pGraphics->CreateObject( Pieces[size_t( i )], nullptr, false );
        pSprite->AttachTo( _pSprite );
        const SSize16 A = _pSprite->GetSize(), B = pSprite->GetSize();
        // A sprite of no size, or one taller than the button, has no place.
        if ( B.nWidth <= 0 || B.nHeight <= 0 || A.nHeight / B.nHeight == 0 )
        {
            // The check also keeps nRows below from being zero, which would divide by zero. A
            // skipped sprite still uses up its index, so its place in the grid stays empty.
            _pGraphics->DeleteObject( pSprite );
            continue;
        }
        // Columns fill from the top down. With a button of 100 x 60 and five sprites of 20 x 20
        // there are 3 rows and 5 / 3 + 1 = 2 columns, 80 apart; sprite 4 falls in column 1, row 1
        // from the bottom, and moves by (80, 20). A single column has step 0, avoiding a division
        // by zero.
        const int nRows = A.nHeight / B.nHeight;
        const int nColumn = i / nRows;
        const int nRowFromBottom = nRows - 1 - ( i % nRows );
        const int nColumns = n / nRows + 1;
        const int nStep = nColumns > 1 ? ( A.nWidth - B.nWidth ) / ( nColumns - 1 ) : 0;
        pSprite->MoveBy( CPoint( nStep * nColumn, B.nHeight * nRowFromBottom ) );
        pSprite->Show();
        pSprite->SetFrame( FRAME_NORMAL );
        _ExtraSprites.push_back( pSprite );
    }
}

void CButtonMultiSprite::SetExtraFrames( uint16_t nFrame )
{
    for ( CGraphicalObject* pSprite : _ExtraSprites )
        pSprite->SetFrame( nFrame );
}

// As in the other three overrides, the base handles the face and the tooltip, and the extra
// sprites then get the frame of the state.
void CButtonMultiSprite::ShowNormal()
{
    CButtonStandard::ShowNormal();
    SetExtraFrames( FRAME_NORMAL );
}

void CButtonMultiSprite::ShowPressed()
{
    CButtonStandard::ShowPressed();
    SetExtraFrames( FRAME_PRESSED );
}

void CButtonMultiSprite::ShowOver()
{
    CButtonStandard::ShowOver();
    SetExtraFrames( FRAME_OVER );
}

void CButtonMultiSprite::ShowDisabled()
{
    CButtonStandard::ShowDisabled();
    SetExtraFrames( FRAME_DISABLED );
}
