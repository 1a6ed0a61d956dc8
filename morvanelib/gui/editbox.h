#ifndef MORVANE_GUI_EDITBOX_H
#define MORVANE_GUI_EDITBOX_H

// The edit box: the one-field text input of the interface (saved game
// names, player names, chat lines, passwords). It is a widget and a text
// buffer at once: the buffer holds and edits the text, a text sprite shows
// it and a cursor sprite (the sprite type "cursor") blinks at the text
// cursor while the box has the keyboard focus. It tells nobody anything
// itself; screens listen to its text buffer part or read the text.

#include <memory>

#include "platform/render/graphicstypes.h"
#include "gui/guiobject.h"
#include "gui/textbuffer.h"

class CClock;
class CEditBox;

class CEditBoxType : public CGuiType
{
public:
    explicit CEditBoxType( CGraphics* ) {}

    void ReadToken( CParser& Parser, int nKey ) override;
    // The orientation code; an edit box type inherits nothing.
    void Resolve( const TGuiTypeRegistry& Registry ) override;
    CString GetParentName() const override { return CString(); }

    // A new box anchored in an area of W x H pixels, its sprites under the
    // layer (the sprite layer when none); the caller owns it.
    CEditBox* CreateInstance( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer, int W, int H ) const;

    CPoint16 GetBorderSize() const { return _BorderSize; }
    const CString& GetTextureFile() const { return _TextureFile; }
    const CString& GetFont() const { return _Font; }
    const CString& GetText() const { return _Text; }
    CPoint16 GetPosition() const { return _Position; }
    CPoint16 GetSize() const { return _Size; }
    int GetOrientation() const { return _nOrientation; }
    // `password = yes`: the box is a password field and shows its text
    // masked.
    bool IsMasked() const { return _bMasked; }

private:
    bool _bMasked = false;
    CPoint16 _BorderSize;
    CString _TextureFile;
    CString _Font;
    CString _Text;
    CPoint16 _Position;
    CPoint16 _Size;
    int _nOrientation = 0;
    CString _Orientation;
};

class CEditBox : public CGuiObject, public CTextBuffer
{
public:
    // The most characters an edit box holds unless a screen sets another
    // limit (SetMaxLength): a paste or a text from elsewhere cannot grow it
    // without bound.
    static constexpr int DEFAULT_MAX_LENGTH = 1024;

    CEditBox( CGraphics* pGraphics, CGui* pOwner, const CEditBoxType& Type, CGraphicalObjectInterface* pLayer,
              int nAreaWidth, int nAreaHeight );
    ~CEditBox() override;

    // Focus on a click; while visible and focused, the key event of the
    // previous frame goes to the text, the cursor blinks and follows it.
    void Update( CInputDevice& Mouse ) override;
    void Close() override;
    void Show() override;
    void Hide() override;
    CShortPair GetPosition() const override { return _Position; }
    void OnFocus() override;
    void OnLoseFocus() override;
    // Focused without showing the cursor.
    virtual void SetFocusedFlag() { _bFocused = true; }
    virtual CShortPair GetBasePosition() const { return _BasePosition; }

    // The text sprite shows the buffer's rows again.
    void RefreshText();
    // Places the text sprite by the box's orientation in its area.
    void SetPosition( CShortPair Position );
    const CString& GetFontName() const { return _FontName; }

    // A masked box (a password field) shows a '*' for every character and
    // never gives its text to the clipboard.
    void SetMasked( bool bOn );

    bool IsFocused() const { return _bFocused; }
    // Whether Enter now is this box's: it is shown and focused, and a
    // listener of its text sends the text on Enter.
    bool TakesReturn() const;
    bool IsVisible() const { return _bVisible; }
    CGraphicalObject* GetTextSprite() const { return _pTextSprite; }
    CGraphicalObject* GetCursorSprite() const { return _pCursor; }

private:
    CString ShownText() const;
    // The box's text sprite arguments, showing Text.
    STextArguments TextArguments( const CString& Text ) const;

    CGraphics* _pGraphics;
    CGraphicalObject* _pTextSprite = nullptr;
    CGraphicalObject* _pCursor = nullptr;
    CString _FontName;
    CString _TextureFile;
    int _nBorderX, _nBorderY;
    CShortPair _BasePosition;
    CShortPair _Position;
    CShortPair _Size;
    bool _bFocused = false;
    int _nBlinkPhase = 0;
    int _nPrevBlinkPhase = 1;
    std::unique_ptr<CClock> _pBlinkClock;
    bool _bVisible = true;
};

#endif
