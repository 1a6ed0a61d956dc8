#ifndef MORVANE_GUI_TEXTBUFFER_H
#define MORVANE_GUI_TEXTBUFFER_H

// CTextBuffer: an editable text, the rows it breaks into for a pixel width,
// a cursor (row, column), an optional selection and the editing keys. It
// draws nothing: edit boxes show its rows, chat boxes and text boxes use it
// to break texts into rows. Only the unwrapped text is kept; rows are made
// again from it whenever they are needed.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/string.h"
#include "gui/guiobject.h"
#include "gui/keyevent.h"

class CD3DFont;

// The two halves of a UTF-16 surrogate pair, which stands for one character.
inline bool IsHighSurrogate( TCHAR Unit ) { return Unit >= 0xD800 && Unit <= 0xDBFF; }
inline bool IsLowSurrogate( TCHAR Unit ) { return Unit >= 0xDC00 && Unit <= 0xDFFF; }

class CTextPosition
{
public:
    CTextPosition() = default;
    CTextPosition( uint16_t nRow, uint16_t nColumn ) : _nColumn( nColumn ), _nRow( nRow ) {}
    uint16_t GetRow() const { return _nRow; }
    uint16_t GetColumn() const { return _nColumn; }
    void SetRow( uint16_t nRow ) { _nRow = nRow; }
    void SetColumn( uint16_t nColumn ) { _nColumn = nColumn; }
    bool operator==( const CTextPosition& Other ) const = default;

private:
    uint16_t _nColumn = 0;
    uint16_t _nRow = 0;
};

// One row of a wrapped text: its characters with the line break that ends
// it; BreakAdded when that break was added to cut a word too long for a row
// (it stands for no character of the text).
struct CTextRow
{
    CString Text;
    uint8_t BreakAdded = 0;
};

// How a text buffer without a font measures (named apart from the
// localised text formats of the foundation).
class CTextBufferFormat
{
public:
    virtual ~CTextBufferFormat() {}
    virtual CString GetName() const = 0;
    virtual uint16_t GetCellSize() const = 0;
    virtual int GetTextWidth( const CString& Text ) const = 0;
};

// A fixed 16-pixel cell per character.
class CDefaultTextBufferFormat : public CTextBufferFormat
{
public:
    CString GetName() const override { return CString( "Mock GUI Fixed 16x16 Default Format" ); }
    uint16_t GetCellSize() const override { return 16; }
    int GetTextWidth( const CString& Text ) const override { return 16 * Text.GetLength(); }
};

class CTextBufferListener
{
public:
    virtual ~CTextBufferListener() {}
    virtual void OnUnused() {}
    virtual void OnTextChanged() {}
    virtual void OnReturn() {}
    // Whether Enter in the buffer is this listener's to take (it sends the
    // text): the default button of the buffer's window leaves it alone.
    virtual bool TakesReturn() const { return false; }
};

class CTextBuffer : public CSubject<CTextBufferListener>
{
public:
    // The clipboard is shared, the font measures; neither is owned. Without
    // a font every character is one cell of the default format wide.
    CTextBuffer( CString* pClipboard, CD3DFont* pFont );
    ~CTextBuffer() override;

    virtual uint16_t GetRowCount() const { return _nRowCount; }
    virtual int GetLastRowLength() const { return _nLastRowLength; }
    virtual bool IsInsertMode() const { return _bInsertMode; }
    virtual bool IsLengthUnlimited() const { return _bLengthUnlimited; }
    virtual bool IsRowCountUnlimited() const { return _bRowCountUnlimited; }
    virtual bool IsSingleLine() const { return _bSingleLine; }
    virtual CTextPosition GetCursor() const { return _Cursor; }
    // Pixel x and y of the cursor, cached for the cursor position.
    virtual CShortPair GetCursorPixelPosition();
    virtual CShortPair GetPackedSize() const { return CShortPair( int16_t( _nWrapWidth ), int16_t( _nHeightLimit ) ); }
    virtual void SetPackedSize( CShortPair Size ) { SetSize( uint16_t( Size.GetFirst() ), uint16_t( Size.GetSecond() ) ); }
    virtual CShortPair GetTextExtent() const;
    virtual CShortPair GetScrollOffset() const;
    virtual void SetText( const CString& Text );
    virtual TCHAR GetCharAt( CTextPosition Position ) const;
    virtual void PositionNoOp( CTextPosition ) {}
    virtual CString GetUnwrappedText() const { return _Text; }
    // One keyboard event: a character message inserts (Backspace and Return
    // edit; other control characters are ignored), key-down messages move,
    // select, delete, copy and paste.
    virtual void HandleKey( CKeyEvent Event );
    virtual void InsertText( const CString& Text );
    virtual const CTextBufferFormat& GetTextFormat() const { return _Format; }
    // All rows, each ended by its line break.
    virtual CString GetText() const;
    virtual CString GetLastRows( int nCount ) const;
    virtual CString GetRows( int nFirst, int nLast ) const;
    virtual void SelectLeft();
    virtual void MoveLeft();
    virtual void SelectRight();
    virtual void MoveRight();
    virtual void MoveUp();
    virtual void MoveDown();
    virtual void MoveToRowEnd();
    virtual void MoveToRowStart();
    virtual void MoveToTextEnd();
    virtual void SelectToTextStart();
    virtual void MoveToTextStart();
    virtual void MoveWordLeft();
    virtual void MoveWordRight();
    virtual void DeleteBackward();
    virtual void DeleteForward();
    virtual void SetInsertMode( bool bOn ) { _bInsertMode = bOn; }
    virtual void SetLengthUnlimited( bool bOn ) { _bLengthUnlimited = bOn; }
    virtual void SetRowCountUnlimited( bool bOn ) { _bRowCountUnlimited = bOn; }
    virtual void SetSingleLine( bool bOn ) { _bSingleLine = bOn; }
    virtual bool HasSelection() const { return _bSelection; }
    virtual CString GetSelectedText() const { return _SelectedText; }
    virtual void Cut();
    virtual void Paste();
    virtual void DeleteSelection();
    virtual void Copy();
    // The rows of the text for the wrap width; the sequence is replaced.
    virtual void Wrap( CString Text, std::vector<CTextRow>& Rows ) const;
    virtual void SetSize( uint16_t nWidth, uint16_t nHeight );

    // The most characters a length-limited buffer keeps.
    void SetMaxLength( int nLength ) { _nMaxLength = nLength < 0 ? 0 : nLength; }
    // A masked buffer never gives its text to the clipboard.
    void SetMasked( bool bOn ) { _bMasked = bOn; }
    bool IsMasked() const { return _bMasked; }
    // The font that measures, or null (cells of the default format).
    CD3DFont* GetFont() const { return _pFont; }
    int GetIndex( uint16_t nRow, uint16_t nColumn ) const;

private:
    std::vector<CTextRow> Rows() const { std::vector<CTextRow> R; Wrap( _Text, R ); return R; }
    static int RowLength( const std::vector<CTextRow>& Rows, int nRow );
    int CursorRowLength() const;
    int LastRowIndex() const { return int( Rows().size() ) - 1; }
    int CursorIndex() const { return GetIndex( _Cursor.GetRow(), _Cursor.GetColumn() ); }
    void SetCursorIndex( int nIndex );
    void RemoveAt( int nIndex );
    void RecomputeSelection();
    int Advance( TCHAR Unit ) const;
    int Width( const CString& Text ) const;
    uint16_t RowHeight() const;
    void NotifyTextChanged();

    bool _bLengthUnlimited = true;
    bool _bRowCountUnlimited = true;
    bool _bSingleLine = false;
    CString _Text;
    int _nRememberedColumn = 0;
    CTextPosition _Cursor;
    CDefaultTextBufferFormat _Format;
    uint16_t _nRowCount = 1;
    int _nLastRowLength = 0;
    uint16_t _nWrapWidth = 256;
    uint16_t _nHeightLimit = 64;
    bool _bInsertMode = true;
    CString _SelectedText;
    bool _bSelection = false;
    CTextPosition _Anchor;
    CString* _pClipboard;
    CD3DFont* _pFont;
    CShortPair _CursorPixel;
    CTextPosition _CursorAtPixel;
    int _nMaxLength = 16;
    bool _bMasked = false;
    TCHAR _PendingHighSurrogate = 0;
    mutable std::unordered_map<TCHAR, int> _Advances; // measured once per character
};

#endif
