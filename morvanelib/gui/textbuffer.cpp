#include "gui/textbuffer.h"

#include <algorithm>

#include "foundation/exception.h"
#include "graphicstypes/d3dfont.h"

namespace
{
const TCHAR NEWLINE = u'\n';
const TCHAR BLANK = u' ';

CString Piece( const CString& Text, int nStart, int nEnd )
{
    return CString( Text.GetTCharPtr() + nStart, nEnd - nStart );
}
} // namespace

CTextBuffer::CTextBuffer( CString* pClipboard, CD3DFont* pFont ) : _pClipboard( pClipboard ), _pFont( pFont )
{
}

CTextBuffer::~CTextBuffer()
{
    MORVANE_ASSERT( IsLocked() == false );
}

int CTextBuffer::Advance( TCHAR Unit ) const
{
    auto It = _Advances.find( Unit );
    if ( It != _Advances.end() )
        return It->second;
    const int nWidth = _pFont ? _pFont->GetTextWidth( CString( Unit ) ) : _Format.GetCellSize();
    _Advances.emplace( Unit, nWidth );
    return nWidth;
}

int CTextBuffer::Width( const CString& Text ) const
{
    int nWidth = 0;
    for ( int i = 0; i < Text.GetLength(); ++i )
        nWidth += Advance( Text[i] );
    return nWidth;
}

uint16_t CTextBuffer::RowHeight() const
{
    return uint16_t( _pFont ? _pFont->GetHeight() : _Format.GetCellSize() );
}

// Rows are broken at the last blank that fits, at the text's own line
// breaks, or inside a word too long for a row. The widths of all prefixes
// are summed once, so the whole wrap is linear in the text's length (chat
// lines from peers can be long).
void CTextBuffer::Wrap( CString Text, std::vector<CTextRow>& Rows ) const
{
    Rows.clear();
    const int n = Text.GetLength();
    const TCHAR* p = Text.GetTCharPtr();
    const long long W = _nWrapWidth;
    int s = 0;
    if ( !_bSingleLine )
    {
        std::vector<long long> Sum( size_t( n ) + 1, 0 );
        for ( int i = 0; i < n; ++i )
            Sum[i + 1] = Sum[i] + Advance( p[i] );
        // Next line break and next blank at or after each position, last
        // blank before each position.
        std::vector<int> NextBreak( size_t( n ) + 1, n ), NextBlank( size_t( n ) + 1, n ), LastBlank( size_t( n ) + 1, -1 );
        for ( int i = n - 1; i >= 0; --i )
        {
            NextBreak[i] = p[i] == NEWLINE ? i : NextBreak[i + 1];
            NextBlank[i] = p[i] == BLANK ? i : NextBlank[i + 1];
        }
        for ( int i = 1; i <= n; ++i )
            LastBlank[i] = p[i - 1] == BLANK ? i - 1 : LastBlank[i - 1];
        // The first count of characters from s whose width reaches W; at
        // least one, so a row always takes something.
        auto FitCount = [&]( int nStart ) {
            const auto It = std::lower_bound( Sum.begin() + nStart, Sum.end(), Sum[nStart] + W );
            const int k = It == Sum.end() ? n - nStart : int( It - Sum.begin() ) - nStart;
            return std::max( k, 1 );
        };
        while ( Sum[n] - Sum[s] > W )
        {
            const int i = NextBreak[s];
            if ( Sum[i] - Sum[s] <= W )
            {
                Rows.push_back( CTextRow{ Piece( Text, s, i + 1 ), 0 } );
                s = i + 1;
                continue;
            }
            const int e = NextBlank[s];
            if ( e < n && Sum[e] - Sum[s] <= W )
            {
                const int h = s + FitCount( s );
                const int j = std::max( e, LastBlank[h] );
                Rows.push_back( CTextRow{ Piece( Text, s, j ) + CString( NEWLINE ), 0 } );
                s = j + 1;
                continue;
            }
            const int h = std::min( n, s + FitCount( s ) );
            Rows.push_back( CTextRow{ Piece( Text, s, h ) + CString( NEWLINE ), 1 } );
            s = h;
        }
    }
    for ( int i = Text.Find( NEWLINE, s ); i >= 0; i = Text.Find( NEWLINE, s ) )
    {
        Rows.push_back( CTextRow{ Piece( Text, s, i + 1 ), 0 } );
        s = i + 1;
    }
    Rows.push_back( CTextRow{ Piece( Text, s, n ), 0 } );
}

int CTextBuffer::RowLength( const std::vector<CTextRow>& Rows, int nRow )
{
    if ( Rows.empty() )
        return 0;
    const CTextRow& Row = Rows[size_t( std::clamp( nRow, 0, int( Rows.size() ) - 1 ) )];
    const int nLength = Row.Text.GetLength();
    return nLength > 0 && Row.Text[nLength - 1] == NEWLINE ? nLength - 1 : nLength;
}

int CTextBuffer::CursorRowLength() const
{
    return RowLength( Rows(), _Cursor.GetRow() );
}

int CTextBuffer::GetIndex( uint16_t nRow, uint16_t nColumn ) const
{
    const std::vector<CTextRow> R = Rows();
    MORVANE_ASSERT( nRow < R.size() );
    int nIndex = 0;
    for ( size_t r = 0; r < nRow && r < R.size(); ++r )
        nIndex += R[r].Text.GetLength() - R[r].BreakAdded;
    nIndex += nColumn;
    MORVANE_ASSERT( nIndex <= _Text.GetLength() );
    return std::min( nIndex, _Text.GetLength() );
}

void CTextBuffer::SetCursorIndex( int nIndex )
{
    nIndex = std::clamp( nIndex, 0, _Text.GetLength() );
    std::vector<CTextRow> R;
    Wrap( Piece( _Text, 0, nIndex ), R );
    _Cursor.SetRow( uint16_t( R.size() - 1 ) );
    _Cursor.SetColumn( uint16_t( R.back().Text.GetLength() ) );
}

void CTextBuffer::NotifyTextChanged()
{
    Notify( []( CTextBufferListener* p ) { p->OnTextChanged(); } );
}

void CTextBuffer::SetText( const CString& Text )
{
    _Text = CString();
    _Cursor = CTextPosition();
    InsertText( Text );
}

void CTextBuffer::InsertText( const CString& Inserted )
{
    CString Text = Inserted;
    if ( !_bLengthUnlimited )
    {
        // A limited buffer keeps its first characters and takes no more.
        const int nRoom = std::max( 0, _nMaxLength - _Text.GetLength() );
        if ( Text.GetLength() > nRoom )
            Text = Piece( Text, 0, nRoom );
    }
    const std::vector<CTextRow> R = Rows();
    const int nLast = int( R.size() ) - 1;
    if ( _Cursor.GetRow() >= nLast && _Cursor.GetColumn() >= RowLength( R, nLast ) )
    {
        const int nIndex = _Text.GetLength();
        _Text += Text;
        SetCursorIndex( nIndex + Text.GetLength() );
        if ( _bSingleLine )
            _Cursor.SetRow( 0 );
        _nLastRowLength = CursorRowLength();
    }
    else if ( _Cursor == CTextPosition() )
    {
        _Text = Text + _Text;
        _Cursor.SetColumn( uint16_t( Text.GetLength() ) );
    }
    else
    {
        const int nIndex = CursorIndex();
        _Text = Piece( _Text, 0, nIndex ) + Text + Piece( _Text, nIndex, _Text.GetLength() );
        SetCursorIndex( nIndex + Text.GetLength() );
    }
    _nRowCount = uint16_t( LastRowIndex() + 1 );
    if ( !_bRowCountUnlimited )
    {
        // Cut back before the cursor until the rows fit the height; ends
        // when nothing is left before the cursor.
        const float fRowsThatFit = float( _nHeightLimit ) / float( std::max<uint16_t>( RowHeight(), 1 ) );
        while ( fRowsThatFit < float( _nRowCount - 1 ) && !( _Cursor == CTextPosition() ) )
        {
            const int nBefore = _Text.GetLength();
            DeleteBackward();
            if ( _Text.GetLength() == nBefore )
                break;
        }
    }
    NotifyTextChanged();
}

TCHAR CTextBuffer::GetCharAt( CTextPosition Position ) const
{
    const int nIndex = GetIndex( Position.GetRow(), Position.GetColumn() );
    return nIndex < _Text.GetLength() ? _Text[nIndex] : TCHAR( 0 );
}

CString CTextBuffer::GetText() const
{
    CString Text;
    for ( const CTextRow& Row : Rows() )
        Text += Row.Text;
    return Text;
}

CString CTextBuffer::GetLastRows( int nCount ) const
{
    const std::vector<CTextRow> R = Rows();
    CString Text;
    for ( int r = std::max( int( R.size() ) - nCount, 0 ); r < int( R.size() ); ++r )
        Text += R[size_t( r )].Text;
    return Text;
}

CString CTextBuffer::GetRows( int nFirst, int nLast ) const
{
    const std::vector<CTextRow> R = Rows();
    CString Text;
    for ( int r = std::max( nFirst, 0 ); r < std::min( nLast, int( R.size() ) ); ++r )
        Text += R[size_t( r )].Text;
    return Text;
}

void CTextBuffer::RecomputeSelection()
{
    const int a = GetIndex( _Anchor.GetRow(), _Anchor.GetColumn() );
    const int c = CursorIndex();
    _SelectedText = Piece( _Text, std::min( a, c ), std::max( a, c ) );
}

void CTextBuffer::SelectLeft()
{
    if ( !_bSelection )
        _Anchor = _Cursor;
    MoveLeft();
    RecomputeSelection();
    _bSelection = true;
}

void CTextBuffer::SelectRight()
{
    if ( !_bSelection )
        _Anchor = _Cursor;
    MoveRight();
    RecomputeSelection();
    _bSelection = true;
}

void CTextBuffer::SelectToTextStart()
{
    if ( !_bSelection )
        _Anchor = _Cursor;
    MoveToTextStart();
    RecomputeSelection();
    _bSelection = true;
}

void CTextBuffer::MoveLeft()
{
    _SelectedText = CString();
    _bSelection = false;
    if ( _Cursor.GetColumn() > 0 )
        _Cursor.SetColumn( uint16_t( _Cursor.GetColumn() - 1 ) );
    else
    {
        const uint16_t nRow = _Cursor.GetRow();
        MoveUp();
        if ( nRow != 0 )
            MoveToRowEnd();
    }
    _nRememberedColumn = _Cursor.GetColumn();
}

void CTextBuffer::MoveRight()
{
    const std::vector<CTextRow> R = Rows();
    const int nLast = int( R.size() ) - 1;
    if ( _Cursor.GetRow() >= nLast && _Cursor.GetColumn() >= RowLength( R, nLast ) )
        return;
    _SelectedText = CString();
    _bSelection = false;
    SetCursorIndex( CursorIndex() + 1 );
    _nRememberedColumn = _Cursor.GetColumn();
}

void CTextBuffer::MoveUp()
{
    if ( _Cursor.GetRow() == 0 )
        return;
    _SelectedText = CString();
    const std::vector<CTextRow> R = Rows();
    const int nAbove = RowLength( R, _Cursor.GetRow() - 1 );
    if ( nAbove < RowLength( R, _Cursor.GetRow() ) || nAbove < _Cursor.GetColumn() )
        _Cursor.SetColumn( uint16_t( nAbove ) );
    _Cursor.SetRow( uint16_t( _Cursor.GetRow() - 1 ) );
}

void CTextBuffer::MoveDown()
{
    _SelectedText = CString();
    const std::vector<CTextRow> R = Rows();
    if ( _Cursor.GetRow() >= int( R.size() ) - 1 )
        return;
    const int nBelow = RowLength( R, _Cursor.GetRow() + 1 );
    if ( nBelow < RowLength( R, _Cursor.GetRow() ) || nBelow < _Cursor.GetColumn() )
        _Cursor.SetColumn( uint16_t( nBelow ) );
    _Cursor.SetRow( uint16_t( _Cursor.GetRow() + 1 ) );
    if ( _nRememberedColumn == -1 )
        MoveToRowEnd();
}

void CTextBuffer::MoveToRowEnd()
{
    _SelectedText = CString();
    _Cursor.SetColumn( uint16_t( CursorRowLength() ) );
    _nRememberedColumn = -1;
}

void CTextBuffer::MoveToRowStart()
{
    _SelectedText = CString();
    _Cursor.SetColumn( 0 );
}

void CTextBuffer::MoveToTextEnd()
{
    _SelectedText = CString();
    _Cursor.SetRow( uint16_t( LastRowIndex() ) );
    MoveToRowEnd();
}

void CTextBuffer::MoveToTextStart()
{
    _SelectedText = CString();
    _Cursor = CTextPosition();
}

void CTextBuffer::MoveWordLeft()
{
    // Each round either returns or moves the cursor up a row, so the walk
    // ends at the start of the text at the latest.
    for ( ;; )
    {
        _SelectedText = CString();
        if ( _Cursor.GetColumn() == 0 )
        {
            if ( _Cursor.GetRow() == 0 )
                return;
            _Cursor.SetRow( uint16_t( _Cursor.GetRow() - 1 ) );
            MoveToRowEnd();
            continue;
        }
        const std::vector<CTextRow> R = Rows();
        const CTextRow& Row = R[std::min<size_t>( _Cursor.GetRow(), R.size() - 1 )];
        const int nColumn = _Cursor.GetColumn();
        if ( nColumn - 1 < Row.Text.GetLength() && Row.Text[nColumn - 1] == u'!' )
        {
            _Cursor.SetColumn( uint16_t( nColumn - 1 ) );
            return;
        }
        int p = -1;
        for ( int i = 1; i < nColumn - 1 && i < Row.Text.GetLength(); ++i )
            if ( Row.Text[i] == BLANK || Row.Text[i] == u'!' )
                p = i;
        if ( p >= 0 )
        {
            _Cursor.SetColumn( uint16_t( p + 1 ) );
            return;
        }
        if ( _Cursor.GetRow() == 0 )
        {
            _Cursor = CTextPosition();
            return;
        }
        const int nRowStart = GetIndex( _Cursor.GetRow(), 0 );
        if ( nRowStart == 0 )
            return;
        const TCHAR Before = _Text[nRowStart - 1];
        if ( Before == BLANK || Before == u'!' || Before == NEWLINE || Before == u'\t' )
        {
            _Cursor.SetColumn( 0 );
            return;
        }
        MoveUp();
        MoveToRowEnd();
    }
}

void CTextBuffer::MoveWordRight()
{
    _SelectedText = CString();
    const std::vector<CTextRow> R = Rows();
    const int nLast = int( R.size() ) - 1;
    const int L = RowLength( R, _Cursor.GetRow() );
    const int nColumn = _Cursor.GetColumn();
    if ( nColumn >= L && _Cursor.GetRow() >= nLast )
        return;
    const CString& Row = R[std::min<size_t>( _Cursor.GetRow(), R.size() - 1 )].Text;
    int nNext = L;
    for ( int i = nColumn; i < L; ++i )
        if ( Row[i] == BLANK || Row[i] == u'!' )
        {
            nNext = i + 1;
            break;
        }
    if ( nNext == L )
    {
        if ( _Cursor.GetRow() >= nLast )
            _Cursor.SetColumn( uint16_t( L ) );
        else
            _Cursor = CTextPosition( uint16_t( _Cursor.GetRow() + 1 ), 0 );
        return;
    }
    const int nIndex = CursorIndex() - nColumn + nNext;
    if ( nIndex <= _Text.GetLength() )
    {
        SetCursorIndex( nIndex );
        _nRememberedColumn = _Cursor.GetColumn();
    }
}

void CTextBuffer::RemoveAt( int nIndex )
{
    if ( nIndex < 0 || nIndex >= _Text.GetLength() )
        return;
    // A surrogate pair goes as one character.
    int nEnd = nIndex + 1;
    if ( IsHighSurrogate( _Text[nIndex] ) && nEnd < _Text.GetLength() && IsLowSurrogate( _Text[nEnd] ) )
        ++nEnd;
    _Text = Piece( _Text, 0, nIndex ) + Piece( _Text, nEnd, _Text.GetLength() );
}

void CTextBuffer::DeleteSelection()
{
    if ( _bSelection )
    {
        const int a = GetIndex( _Anchor.GetRow(), _Anchor.GetColumn() );
        const int c = CursorIndex();
        _Text = Piece( _Text, 0, std::min( a, c ) ) + Piece( _Text, std::max( a, c ), _Text.GetLength() );
    }
    _SelectedText = CString();
    _bSelection = false;
}

void CTextBuffer::DeleteBackward()
{
    if ( _bSelection )
    {
        const int a = GetIndex( _Anchor.GetRow(), _Anchor.GetColumn() );
        const int c = CursorIndex();
        DeleteSelection();
        SetCursorIndex( std::min( a, c ) );
        _nRowCount = uint16_t( Rows().size() );
        return;
    }
    if ( !( _Cursor == CTextPosition() ) )
    {
        int nIndex = CursorIndex();
        int nStart = nIndex - 1;
        if ( nStart > 0 && IsLowSurrogate( _Text[nStart] ) && IsHighSurrogate( _Text[nStart - 1] ) )
            --nStart;
        if ( nStart >= 0 )
        {
            _Text = Piece( _Text, 0, nStart ) + Piece( _Text, nIndex, _Text.GetLength() );
            SetCursorIndex( nStart );
            _bSelection = false;
        }
    }
    _nRowCount = uint16_t( Rows().size() );
    if ( _Cursor.GetRow() + 1 > _nRowCount )
        MoveToTextEnd();
    _SelectedText = CString();
}

void CTextBuffer::DeleteForward()
{
    if ( _bSelection )
    {
        const bool bAnchorFirst = _Anchor.GetRow() < _Cursor.GetRow() ||
                                  ( _Anchor.GetRow() == _Cursor.GetRow() && _Anchor.GetColumn() < _Cursor.GetColumn() );
        DeleteSelection();
        if ( bAnchorFirst )
            _Cursor = _Anchor;
        return;
    }
    const int nIndex = CursorIndex();
    if ( nIndex < _Text.GetLength() )
        RemoveAt( nIndex );
    _SelectedText = CString();
}

void CTextBuffer::Cut()
{
    if ( _bSelection )
    {
        if ( _pClipboard && !_bMasked )
            *_pClipboard = _SelectedText;
        const int a = GetIndex( _Anchor.GetRow(), _Anchor.GetColumn() );
        const int c = CursorIndex();
        DeleteSelection();
        SetCursorIndex( std::min( a, c ) );
    }
    _SelectedText = CString();
    _bSelection = false;
}

void CTextBuffer::Copy()
{
    if ( _pClipboard && !_bMasked )
        *_pClipboard = _SelectedText;
}

void CTextBuffer::Paste()
{
    _bSelection = false;
    InsertText( _pClipboard ? CString( *_pClipboard ) : CString() );
}

void CTextBuffer::SetSize( uint16_t nWidth, uint16_t nHeight )
{
    _nWrapWidth = nWidth;
    _nHeightLimit = nHeight;
}

CShortPair CTextBuffer::GetCursorPixelPosition()
{
    if ( !( _Cursor == _CursorAtPixel ) )
    {
        const std::vector<CTextRow> R = Rows();
        const CString& Row = R[std::min<size_t>( _Cursor.GetRow(), R.size() - 1 )].Text;
        const int nLength = RowLength( R, _Cursor.GetRow() );
        const int nColumn = std::min<int>( _Cursor.GetColumn(), nLength );
        const int x = Width( Piece( Row, 0, nColumn ) );
        const int y = int( RowHeight() ) * _Cursor.GetRow();
        _CursorPixel = CShortPair( int16_t( std::min( x, 32767 ) ), int16_t( std::min( y, 32767 ) ) );
        _CursorAtPixel = _Cursor;
    }
    return _CursorPixel;
}

CShortPair CTextBuffer::GetTextExtent() const
{
    const int nCell = _Format.GetCellSize();
    if ( _bSingleLine )
        return CShortPair( int16_t( std::min( _Text.GetLength() * nCell, 32767 ) ), 64 );
    const int nLast = LastRowIndex();
    if ( nLast < 3 )
        return CShortPair( int16_t( _nWrapWidth ), 64 );
    return CShortPair( int16_t( _nWrapWidth ), int16_t( std::min( nCell * ( nLast + 1 ), 32767 ) ) );
}

CShortPair CTextBuffer::GetScrollOffset() const
{
    const int nCell = _Format.GetCellSize();
    if ( _bSingleLine )
        return CShortPair( int16_t( std::clamp( _Text.GetLength() * nCell - 256, -32768, 32767 ) ), 64 );
    if ( LastRowIndex() > 3 )
        return CShortPair( 0, int16_t( std::clamp( nCell * ( _Cursor.GetRow() - 3 ), -32768, 32767 ) ) );
    return CShortPair( 0, 0 );
}

void CTextBuffer::HandleKey( CKeyEvent Event )
{
    if ( Event.IsCharacter() )
    {
        const TCHAR Unit = TCHAR( Event.GetKey() & 0xFFFF );
        if ( Unit == 8 )
        {
            if ( !_SelectedText.IsEmpty() )
                DeleteForward();
            else
                DeleteBackward();
        }
        else if ( Unit == 13 )
        {
            if ( _SelectedText.IsEmpty() )
            {
                InsertText( CString( NEWLINE ) );
                Notify( []( CTextBufferListener* p ) { p->OnReturn(); } );
            }
        }
        else if ( IsHighSurrogate( Unit ) )
            _PendingHighSurrogate = Unit; // inserted with its low half
        else if ( IsLowSurrogate( Unit ) )
        {
            if ( _PendingHighSurrogate )
            {
                const TCHAR Pair[2] = { _PendingHighSurrogate, Unit };
                InsertText( CString( Pair, 2 ) );
            }
            _PendingHighSurrogate = 0;
        }
        else if ( Unit >= 32 && Unit != 127 )
            InsertText( CString( Unit ) );
        if ( !IsHighSurrogate( Unit ) )
            _PendingHighSurrogate = 0;
        return;
    }
    if ( Event.IsDelete() )
        DeleteForward();
    if ( Event.IsDown() )
        MoveDown();
    if ( Event.IsUp() )
        MoveUp();
    if ( Event.IsRight() )
        MoveRight();
    if ( Event.IsLeft() )
        MoveLeft();
    if ( Event.IsWordLeft() )
        MoveWordLeft();
    if ( Event.IsWordRight() )
        MoveWordRight();
    if ( Event.IsSelectLeft() )
        SelectLeft();
    if ( Event.IsSelectRight() )
        SelectRight();
    if ( Event.IsCopy() )
        Copy();
    if ( Event.IsPaste() )
        Paste();
}
