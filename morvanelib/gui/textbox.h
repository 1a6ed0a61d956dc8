#ifndef MORVANE_GUI_TEXTBOX_H
#define MORVANE_GUI_TEXTBOX_H

// The text box: one text on the screen (labels, titles, values, messages,
// tooltips), drawn by a text sprite that the graphics object makes for it.
// It takes no input. Its looks come from a `textBoxType`.

#include <memory>

#include "foundation/point.h"
#include "platform/render/graphicstypes.h"
#include "gui/guiobject.h"

class CInternationalizedText;
class CTextBox;

class CTextBoxType : public CGuiType
{
public:
    enum EFormat
    {
        FORMAT_LEFT = 0,
        FORMAT_RIGHT = 1,
        FORMAT_CENTRE = 2
    };

    explicit CTextBoxType( CGraphics* pGraphics ) : _pGraphics( pGraphics ) {}

    void ReadToken( CParser& Parser, int nKey ) override;
    // Computes the orientation code; a text box type inherits nothing.
    void Resolve( const TGuiTypeRegistry& Registry ) override;
    CString GetParentName() const override { return CString(); }

    // A new box anchored in an area of W x H pixels, its text sprite under
    // the layer (the sprite layer when none). A fixed-size type gets 200
    // for a width or height of 0, kept in the type.
    CTextBox* CreateInstance( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer, int W, int H );

    const CString& GetFont() const { return _Font; }
    CPoint GetPosition() const { return _Position; }
    int GetOrientation() const { return _nOrientation; }
    int GetFormat() const { return _nFormat; }
    uint16_t GetMaxWidth() const { return _nMaxWidth; }
    uint16_t GetMaxHeight() const { return _nMaxHeight; }

private:
    CGraphics* _pGraphics;
    CString _Font;
    CString _TextureFile;
    CPoint _Position;
    int _nFormat = FORMAT_LEFT;
    CPoint16 _BorderSize;
    CString _Text;
    uint16_t _nMaxWidth = 0;
    uint16_t _nMaxHeight = 0;
    bool _bFixedSize = false;
    CString _Orientation;
    int _nOrientation = 0;
};

// What a box is made with.
struct STextBoxSettings
{
    CString TypeName; // also the text sprite type's name
    CString FontName;
    CString TextureFile;
    uint16_t nMaxWidth = 0, nMaxHeight = 0;
    int nBorderX = 0, nBorderY = 0;
    CShortPair BasePosition;
    CString Text;
    CString TextKey; // the GUI file's key of the text, under "textboxtype"
    CGraphicalObjectInterface* pLayer = nullptr;
    int nFormat = CTextBoxType::FORMAT_LEFT;
    bool bFixedSize = false;
    int nOrientation = 0;
    int nAnchorWidth = 0, nAnchorHeight = 0;
};

class CTextBox : public CGuiObject
{
public:
    CTextBox( CGraphics* pGraphics, CGui* pOwner, const STextBoxSettings& Settings );
    ~CTextBox() override;

    void Update( CInputDevice& ) override {}
    // Hides the text sprite, then marks the box closed.
    void Close() override;
    // Show and Hide leave the text-shown flag alone.
    void Show() override;
    void Hide() override;
    CShortPair GetPosition() const override { return _Position; }
    // Moves the text sprite under the layer; the stored layer stays.
    void SetLayer( CGraphicalObjectInterface* pLayer ) override;
    virtual void ShowText();

    // A text as it stands: kept when the language changes.
    void SetText( const CString& Text );
    // A localised text, shown in the manager's language and shown again
    // in the new one when the language changes.
    void SetText( const CInternationalizedText& Text );
    void OnLanguageChanged() override;
    // The text in another format for this once; with bSizeToText the sprite
    // takes the size of the text instead of the box's.
    void SetTextEx( const CString& Text, int nFormat, bool bSizeToText );
    // Shows nothing; the stored text stays.
    void ClearText();
    // The text wrapped at the box's largest width and the box shrunk to
    // the rows (a tooltip: no taller or wider than its words).
    void SetTextFitted( const CString& Text );
    // A text sprite renders its text when the text is set: nothing to do.
    void RefreshText() {}
    // Places the text sprite by the box's orientation in its anchor area.
    void SetPosition( CShortPair Position );
    CShortPair GetBasePosition() const { return _BasePosition; }
    CShortPair GetSize() const;
    // The largest size its text is laid out in.
    uint16_t GetMaxWidth() const { return _nMaxWidth; }
    uint16_t GetMaxHeight() const { return _nMaxHeight; }
    // The area the box's position is measured in: the screen, or its window.
    CPoint GetAnchorSize() const { return CPoint( GetAnchor().GetWidth(), GetAnchor().GetHeight() ); }
    void GetBorderSize( int& x, int& y ) const
    {
        x = _nBorderX;
        y = _nBorderY;
    }
    CString GetFontName() const { return _FontName; }
    // The pixel width of a text in the box's font; 0 without the font.
    int MeasureText( const CString& Text ) const;
    void HideText();
    void DetachFromLayer();
    void AttachToLayer();
    // Crops that many pixels off the rendered text on each side.
    void SetVisiblePart( uint16_t nRight, uint16_t nBottom, uint16_t nLeft, uint16_t nTop );

    CString GetText() const override { return _Text; }
    bool IsTextShown() const { return _bTextShown; }
    CGraphicalObject* GetSprite() const { return _pTextSprite; }

private:
    STextArguments MakeArguments( const CString& Text, int nFormat, bool bSizeToText ) const;

    CGraphics* _pGraphics;
    CGraphicalObject* _pTextSprite = nullptr;
    CGraphicalObjectInterface* _pLayer;
    CString _TypeName;
    CString _FontName;
    CString _TextureFile;
    uint16_t _nMaxWidth, _nMaxHeight;
    int _nBorderX, _nBorderY;
    CShortPair _BasePosition;
    CShortPair _Position;
    bool _bTextShown = false;
    int _nFormat;
    bool _bFixedSize;
    CString _Text;
    // Where the text came from when it came from a key, and how it was
    // last laid out: looked up and laid out again in a new language.
    std::unique_ptr<CInternationalizedText> _pSource;
    int _nShownFormat;
    bool _bShownSizedToText = false;
};

#endif
