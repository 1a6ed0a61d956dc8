#include "gui/textbox.h"

#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"
#include "graphicstypes/textsprite.h"
#include "gui/gui.h"
#include "gui/orientation.h"

void CTextBoxType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_font:
        Parser.ReadString( _Font );
        break;
    case KW_textureFile:
        Parser.ReadString( _TextureFile );
        break;
    case KW_position:
        Parser.ReadObject( _Position );
        break;
    case KW_format:
    {
        CString Format;
        Parser.ReadString( Format );
        if ( Format == CString( "left" ) )
            _nFormat = FORMAT_LEFT;
        else if ( Format == CString( "right" ) )
            _nFormat = FORMAT_RIGHT;
        else if ( Format == CString( "centre" ) )
            _nFormat = FORMAT_CENTRE;
        break;
    }
    case KW_borderSize:
        Parser.ReadObject( _BorderSize );
        break;
    case KW_text:
        Parser.ReadString( _Text );
        break;
    case KW_maxWidth:
        Parser.ReadUShort( _nMaxWidth );
        break;
    case KW_maxHeight:
        Parser.ReadUShort( _nMaxHeight );
        break;
    case KW_fixedsize:
    {
        CString Value;
        Parser.ReadString( Value );
        _bFixedSize = Value == CString( "yes" );
        break;
    }
    case KW_orientation:
        ReadOrientation( Parser, _Orientation );
        break;
    default:
        CGuiType::ReadToken( Parser, nKey );
    }
}

void CTextBoxType::Resolve( const TGuiTypeRegistry& )
{
    _nOrientation = GetOrientationCode( _Orientation );
}

CTextBox* CTextBoxType::CreateInstance( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer, int W,
                                        int H )
{
    if ( _bFixedSize )
    {
        if ( _nMaxHeight == 0 )
            _nMaxHeight = 200;
        if ( _nMaxWidth == 0 )
            _nMaxWidth = 200;
    }
    STextBoxSettings Settings;
    Settings.TypeName = GetName();
    Settings.FontName = _Font;
    Settings.TextureFile = _TextureFile;
    Settings.nMaxWidth = _nMaxWidth;
    Settings.nMaxHeight = _nMaxHeight;
    Settings.nBorderX = _BorderSize.x;
    Settings.nBorderY = _BorderSize.y;
    Settings.BasePosition = CShortPair( int16_t( _Position.x ), int16_t( _Position.y ) );
    if ( !_Text.IsEmpty() && pGui )
    {
        Settings.Text = pGui->Localise( "textboxtype", _Text );
        Settings.TextKey = _Text;
    }
    Settings.pLayer = pLayer;
    Settings.nFormat = _nFormat;
    Settings.bFixedSize = _bFixedSize;
    Settings.nOrientation = _nOrientation;
    Settings.nAnchorWidth = W;
    Settings.nAnchorHeight = H;
    return new CTextBox( pGraphics ? pGraphics : _pGraphics, pGui, Settings );
}

CTextBox::CTextBox( CGraphics* pGraphics, CGui* pOwner, const STextBoxSettings& Settings )
    : CGuiObject( pOwner ), _pGraphics( pGraphics ), _pLayer( Settings.pLayer ), _TypeName( Settings.TypeName ),
      _FontName( Settings.FontName ), _TextureFile( Settings.TextureFile ), _nMaxWidth( Settings.nMaxWidth ),
      _nMaxHeight( Settings.nMaxHeight ), _nBorderX( Settings.nBorderX ), _nBorderY( Settings.nBorderY ),
      _BasePosition( Settings.BasePosition ), _nFormat( Settings.nFormat ), _bFixedSize( Settings.bFixedSize ),
      _Text( Settings.Text ), _nShownFormat( Settings.nFormat )
{
    if ( !Settings.TextKey.IsEmpty() )
        _pSource = std::make_unique<CInternationalizedText>( CString( "textboxtype" ).Localise( Settings.TextKey ) );
    SetAnchor( CAnchor( Settings.nOrientation, Settings.nAnchorWidth, Settings.nAnchorHeight ) );
    if ( _pGraphics )
        _pTextSprite = _pGraphics->CreateTextObject( _TypeName, _pLayer, MakeArguments( _Text, _nFormat, false ) );
    SetPosition( _BasePosition );
}

CTextBox::~CTextBox()
{
    if ( !_pTextSprite )
        return;
    if ( CTextSprite* pTextSprite = dynamic_cast<CTextSprite*>( _pTextSprite ) )
        pTextSprite->ReleaseTexture();
    _pGraphics->DeleteObject( _pTextSprite );
}

STextArguments CTextBox::MakeArguments( const CString& Text, int nFormat, bool bSizeToText ) const
{
    STextArguments Arguments;
    Arguments.Text = Text;
    Arguments.FontName = _FontName;
    Arguments.Background = _TextureFile;
    Arguments.nWidth = bSizeToText ? 0 : _nMaxWidth;
    Arguments.nHeight = bSizeToText ? 0 : _nMaxHeight;
    Arguments.nMarginX = _nBorderX;
    Arguments.nMarginY = _nBorderY;
    Arguments.nAlignment = nFormat;
    Arguments.bFixed = _bFixedSize;
    return Arguments;
}

void CTextBox::Close()
{
    if ( _pTextSprite )
        _pTextSprite->Hide();
    CGuiObject::Close();
}

void CTextBox::Show()
{
    if ( _pTextSprite )
        _pTextSprite->Show();
}

void CTextBox::Hide()
{
    if ( _pTextSprite )
        _pTextSprite->Hide();
}

void CTextBox::SetLayer( CGraphicalObjectInterface* pLayer )
{
    if ( !_pTextSprite || !pLayer )
        return;
    _pTextSprite->Detach();
    _pTextSprite->AttachTo( pLayer );
}

void CTextBox::ShowText()
{
    if ( !_bTextShown && _pTextSprite )
        _pTextSprite->Show();
    _bTextShown = true;
}

void CTextBox::HideText()
{
    if ( _bTextShown && _pTextSprite )
        _pTextSprite->Hide();
    _bTextShown = false;
}

void CTextBox::SetText( const CString& Text )
{
    SetTextEx( Text, _nFormat, false );
}

void CTextBox::SetText( const CInternationalizedText& Text )
{
    auto pSource = std::make_unique<CInternationalizedText>( Text );
    SetText( _pOwner ? _pOwner->Localise( *pSource ) : pSource->GetText( LANGUAGE_ENGLISH ) );
    _pSource = std::move( pSource );
}

void CTextBox::OnLanguageChanged()
{
    if ( !_pSource || !_pOwner )
        return;
    std::unique_ptr<CInternationalizedText> pSource = std::move( _pSource );
    SetTextEx( _pOwner->Localise( *pSource ), _nShownFormat, _bShownSizedToText );
    _pSource = std::move( pSource );
}

void CTextBox::SetTextEx( const CString& Text, int nFormat, bool bSizeToText )
{
    _Text = Text;
    _pSource.reset();
    _nShownFormat = nFormat;
    _bShownSizedToText = bSizeToText;
    if ( _pTextSprite )
        _pTextSprite->SetTextWithFont( _pGraphics, MakeArguments( Text, nFormat, bSizeToText ) );
}

void CTextBox::SetTextFitted( const CString& Text )
{
    CD3DFont* pFont = _pGraphics && !_FontName.IsEmpty() ? dynamic_cast<CD3DFont*>( _pGraphics->GetFont( _FontName ) )
                                                         : nullptr;
    CString Rows = Text;
    if ( pFont && _nMaxWidth > 0 && pFont->GetTextWidth( Text ) > int( _nMaxWidth ) - 2 * _nBorderX )
        Rows = pFont->WrapRows( Text, int( _nMaxWidth ) - 2 * _nBorderX );
    SetTextEx( Rows, _nFormat, true );
    _Text = Text;
}

void CTextBox::ClearText()
{
    if ( _pTextSprite )
        _pTextSprite->SetTextWithFont( _pGraphics, MakeArguments( CString(), _nFormat, false ) );
}

void CTextBox::SetPosition( CShortPair Position )
{
    _Position = Position;
    // The box (its greatest width and height) stands as a window does: its
    // point that the orientation names at that point of the area, moved by
    // the position, whatever the text's format.
    const CPoint Point = GetAnchor().PlaceBox( Position.GetFirst(), Position.GetSecond(), _nMaxWidth, _nMaxHeight );
    if ( _pTextSprite )
        _pTextSprite->SetPosition( Point );
}

CShortPair CTextBox::GetSize() const
{
    if ( !_pTextSprite )
        return CShortPair();
    const SSize16 Size = _pTextSprite->GetSize();
    return CShortPair( Size.nWidth, Size.nHeight );
}

int CTextBox::MeasureText( const CString& Text ) const
{
    // A box without a font name (a stand-in) measures nothing.
    CD3DFont* pFont = _pGraphics && !_FontName.IsEmpty()
                          ? dynamic_cast<CD3DFont*>( _pGraphics->GetFont( _FontName ) )
                          : nullptr;
    return pFont ? pFont->GetTextWidth( Text ) : 0;
}

void CTextBox::DetachFromLayer()
{
    if ( _pTextSprite )
        _pTextSprite->Detach();
}

void CTextBox::AttachToLayer()
{
    if ( _pTextSprite && _pGraphics )
        _pGraphics->SetParent( _pTextSprite, _pLayer );
}

void CTextBox::SetVisiblePart( uint16_t nRight, uint16_t nBottom, uint16_t nLeft, uint16_t nTop )
{
    if ( !_pTextSprite )
        return;
    _pTextSprite->SetCropRightBottom( nRight, nBottom );
    _pTextSprite->SetCropLeftTop( nLeft, nTop );
}
