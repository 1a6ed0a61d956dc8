// The text buffer on a font of fixed advance (8 pixels a character, rows
// 16 high): wrapping, cursor moves, editing keys, selection and clipboard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/textbuffer.h"
#include "tests/gui/guifixture.h"

namespace
{
// Checks a text buffer from the outside: text goes in through key events, SetText or the
// clipboard, and the tests read back rows, cursor, selection and unwrapped text. Google Test
// builds a new fixture for each test, so buffer, font and clipboard start afresh and no state
// passes between tests. With 8 pixels a character, the sizes turn into counts by hand: a width of
// 48 holds six characters. Limits, masking and single-line mode are set before the text they are
// to act on.
CString S( const char* p ) { return CString( p ); }

// Keeps only the low byte of each character, which is enough for the ASCII texts compared here;
// the surrogate test therefore checks a length instead.
std::string Narrow( const CString& Text )
{
    std::string Out;
    for ( int i = 0; i < Text.GetLength(); ++i )
        Out += char( Text[i] );
    return Out;
}

class TextBufferTest : public ::testing::Test
{
protected:
    void Type( const char* pText )
    {
        // Goes through uint8_t first, because a signed char above 127 would otherwise widen to a
        // huge character code. Each character arrives as a Character event, never as a KeyDown.
        for ( const char* p = pText; *p; ++p )
            _Buffer.HandleKey( CKeyEvent::Character( uint32_t( uint8_t( *p ) ) ) );
    }
    std::vector<CTextRow> Wrap( const char* pText, uint16_t nWidth )
    {
        // Only the width matters to the rows expected here. Modes set on the buffer beforehand,
        // such as single line, still apply to this wrap.
        _Buffer.SetSize( nWidth, 64 );
        std::vector<CTextRow> Rows;
        _Buffer.Wrap( S( pText ), Rows );
        return Rows;
    }

    CFixedFont _Font;
    CString _Clipboard;
    // Must stay declared after the font and the clipboard: members are built in order of
    // declaration and destroyed in reverse, so both pointers stay valid for the buffer's whole
    // life.
    CTextBuffer _Buffer{ &_Clipboard, &_Font };
};

TEST_F( TextBufferTest, NewBuffer )
{
    EXPECT_TRUE( _Buffer.GetText().IsEmpty() );
    EXPECT_EQ( _Buffer.GetRowCount(), 1 );
    EXPECT_EQ( _Buffer.GetCursor(), CTextPosition() );
    EXPECT_EQ( _Buffer.GetPackedSize(), CShortPair( 256, 64 ) );
}

TEST_F( TextBufferTest, WrapTable )
{
    struct SCase
    {
        const char* pText;
        uint16_t nWidth;
        // The number is 1 where wrapping put in a break that the text does not have, and 0 where
        // the break took the place of a blank or was already in the text.
        std::vector<std::pair<std::string, int>> Rows; // text, break added
    };
    const std::vector<SCase> Cases = {
        // Broken at the blank, which becomes the row's line break.
        { "hello world", 48, { { "hello\n", 0 }, { "world", 0 } } },
        // The last blank that fits.
        { "ab cd ef gh", 48, { { "ab cd\n", 0 }, { "ef gh", 0 } } },
        // A word too long is cut after the first count that reaches the width.
        { "abcdefghij", 32, { { "abcd\n", 1 }, { "efgh\n", 1 }, { "ij", 0 } } },
        // The text's own line breaks, and an empty last row.
        { "ab\n", 256, { { "ab\n", 0 }, { "", 0 } } },
        { "ab\ncd", 16, { { "ab\n", 0 }, { "cd", 0 } } },
        // A zero width still ends: one character a row.
        { "abc", 0, { { "a\n", 1 }, { "b\n", 1 }, { "c\n", 1 }, { "", 0 } } },
        { " a", 0, { { "\n", 0 }, { "a\n", 1 }, { "", 0 } } },
    };
    for ( const SCase& Case : Cases )
    {
        const std::vector<CTextRow> Rows = Wrap( Case.pText, Case.nWidth );
        std::vector<std::pair<std::string, int>> Got;
        for ( const CTextRow& Row : Rows )
            Got.emplace_back( Narrow( Row.Text ), Row.BreakAdded );
        EXPECT_EQ( Got, Case.Rows ) << Case.pText << " at " << Case.nWidth;
    }
}

TEST_F( TextBufferTest, SingleLineBreaksOnlyAtLineBreaks )
{
    _Buffer.SetSingleLine( true );
    // Sixteen pixels hold two characters, yet the first row keeps all eleven, since only the line
    // break may end it.
    const std::vector<CTextRow> Rows = Wrap( "a long text\nnext", 16 );
    ASSERT_EQ( Rows.size(), 2u );
    EXPECT_EQ( Narrow( Rows[0].Text ), "a long text\n" );
}

TEST_F( TextBufferTest, IndicesFollowTheRows )
{
    _Buffer.SetSize( 48, 64 );
    _Buffer.SetText( S( "hello world" ) );
    // Row 1 starts at index 6: five letters of "hello" and the blank, which still counts although
    // it is shown as a break.
    EXPECT_EQ( _Buffer.GetIndex( 1, 0 ), 6 );
    EXPECT_EQ( _Buffer.GetCursor(), CTextPosition( 1, 5 ) );
    EXPECT_EQ( _Buffer.GetRowCount(), 2 );
    // SetText leaves the cursor at the end of the text, here row 1, column 5: 5 * 8 = 40 across
    // and 1 * 16 = 16 down.
    EXPECT_EQ( _Buffer.GetCursorPixelPosition(), CShortPair( 40, 16 ) );
    _Buffer.SetSize( 32, 64 );
    _Buffer.SetText( S( "abcdefghij" ) );
    // The added break stands for no character.
    EXPECT_EQ( _Buffer.GetIndex( 1, 0 ), 4 );
    // Asking for more rows than the three there are gives them all.
    EXPECT_EQ( Narrow( _Buffer.GetLastRows( 5 ) ), "abcd\nefgh\nij" );
    // The second argument is an end row that is not included, so only row 1 comes back.
    EXPECT_EQ( Narrow( _Buffer.GetRows( 1, 2 ) ), "efgh\n" );
}

TEST_F( TextBufferTest, TypingAndEditingKeys )
{
    Type( "ab" );
    _Buffer.HandleKey( CKeyEvent::KeyDown( 37 ) ); // left
    Type( "X" );
    EXPECT_EQ( Narrow( _Buffer.GetUnwrappedText() ), "aXb" );
    _Buffer.HandleKey( CKeyEvent::KeyDown( 46 ) ); // delete
    EXPECT_EQ( Narrow( _Buffer.GetUnwrappedText() ), "aX" );
    // Backspace comes as a character and removes the X before the cursor, while delete above came
    // as a key and removed the b after it.
    Type( "\b" );
    EXPECT_EQ( Narrow( _Buffer.GetUnwrappedText() ), "a" );
    // "(" and "." are text, not down and delete; other control characters
    // are not inserted.
    Type( "(.\t\x1b" );
    // The kind of event decides, not the number: "." is character 46, the same value as the delete
    // key pressed above.
    EXPECT_EQ( Narrow( _Buffer.GetUnwrappedText() ), "a(." );
    EXPECT_EQ( _Buffer.GetCursor(), CTextPosition( 0, 3 ) );
}

TEST_F( TextBufferTest, ReturnNotifiesChangeThenReturn )
{
    struct CListener : CTextBufferListener
    {
        std::string Heard;
        void OnTextChanged() override { Heard += "c"; }
        void OnReturn() override { Heard += "r"; }
    } Listener;
    _Buffer.AddListener( &Listener );
    Type( "ab\r" );
    // One change each for "a", "b" and the line break that return inserts, and only then the
    // return itself, so a listener hears OnReturn with the break already in the text.
    EXPECT_EQ( Listener.Heard, "cccr" );
    EXPECT_EQ( _Buffer.GetCursor(), CTextPosition( 1, 0 ) );
    EXPECT_EQ( _Buffer.GetRowCount(), 2 );
    // The listener is local and dies before the fixture's buffer, which must not be left holding a
    // pointer to it.
    _Buffer.RemoveListener( &Listener );
}

TEST_F( TextBufferTest, ListenerMayRemoveItselfWhileNotified )
{
    struct CListener : CTextBufferListener
    {
        CTextBuffer* pBuffer = nullptr;
        int nHeard = 0;
        void OnTextChanged() override
        {
            ++nHeard;
            // Changes the list of listeners in the middle of a notification. The second listener
            // must still hear that same change, and the "b" typed next reaches neither.
            pBuffer->RemoveListener( this );
        }
    } First, Second;
    First.pBuffer = Second.pBuffer = &_Buffer;
    _Buffer.AddListener( &First );
    _Buffer.AddListener( &Second );
    Type( "ab" );
    EXPECT_EQ( First.nHeard, 1 );
    EXPECT_EQ( Second.nHeard, 1 );
    // The text holds "ab" by now, so IsEmpty speaks of the listeners left, not of the text.
    EXPECT_TRUE( _Buffer.IsEmpty() );
}

TEST_F( TextBufferTest, VerticalMoves )
{
    _Buffer.SetText( S( "longer row\nab\nthird row" ) );
    _Buffer.MoveToTextStart();
    _Buffer.MoveDown();
    // The move started at column 0, and still lands behind the "b".
    EXPECT_EQ( _Buffer.GetCursor(), CTextPosition( 1, 2 ) ); // end of the shorter row
    _Buffer.MoveToTextStart();
    _Buffer.MoveToRowEnd();
    _Buffer.MoveDown();
    _Buffer.MoveDown();
    // Passing through the two-character row does not lose the row end: the cursor comes out behind
    // all nine characters of "third row".
    EXPECT_EQ( _Buffer.GetCursor(), CTextPosition( 2, 9 ) ); // row end kept
    _Buffer.MoveUp();
    EXPECT_EQ( _Buffer.GetCursor(), CTextPosition( 1, 2 ) );
}

TEST_F( TextBufferTest, WordMoves )
{
    _Buffer.SetText( S( "one two three" ) );
    _Buffer.MoveWordLeft();
    // The words start at columns 0, 4 and 8, and the cursor begins behind the last one, at 13.
    EXPECT_EQ( _Buffer.GetCursor().GetColumn(), 8 );
    _Buffer.MoveWordLeft();
    EXPECT_EQ( _Buffer.GetCursor().GetColumn(), 4 );
    _Buffer.MoveWordRight();
    EXPECT_EQ( _Buffer.GetCursor().GetColumn(), 8 );
    _Buffer.SetText( S( "hi!" ) );
    _Buffer.MoveWordLeft();
    // Punctuation is a stop of its own: the move halts between "hi" and "!" instead of going to
    // column 0.
    EXPECT_EQ( _Buffer.GetCursor().GetColumn(), 2 );
}

TEST_F( TextBufferTest, SelectionCopyCutPaste )
{
    _Buffer.SetText( S( "abcdef" ) );
    _Buffer.SelectLeft();
    _Buffer.SelectLeft();
    EXPECT_EQ( Narrow( _Buffer.GetSelectedText() ), "ef" );
    _Buffer.Cut();
    EXPECT_EQ( Narrow( _Clipboard ), "ef" );
    EXPECT_EQ( Narrow( _Buffer.GetUnwrappedText() ), "abcd" );
    _Buffer.MoveToTextStart();
    _Buffer.Paste();
    EXPECT_EQ( Narrow( _Buffer.GetUnwrappedText() ), "efabcd" );
    // Backspace with a selection deletes it.
    _Buffer.MoveToTextEnd();
    _Buffer.SelectLeft();
    Type( "\b" );
    // Only the selected "d" is gone; the backspace does not take the "c" before it as well.
    EXPECT_EQ( Narrow( _Buffer.GetUnwrappedText() ), "efabc" );
}

TEST_F( TextBufferTest, MaskedBufferNeverCopies )
{
    _Buffer.SetMasked( true );
    // Filled beforehand so that even copying an empty text would show as a change.
    _Clipboard = S( "kept" );
    _Buffer.SetText( S( "secret" ) );
    _Buffer.SelectLeft();
    _Buffer.Copy();
    _Buffer.Cut();
    EXPECT_EQ( Narrow( _Clipboard ), "kept" );
}

TEST_F( TextBufferTest, HeightLimitTrimsAndEnds )
{
    _Buffer.SetRowCountUnlimited( false );
    _Buffer.SetSize( 32, 16 );
    _Buffer.SetText( S( "abcdefghijkl" ) );
    // At four characters a row the twelve letters need three rows; the trim takes characters off
    // the end until two rows are left.
    EXPECT_EQ( Narrow( _Buffer.GetUnwrappedText() ), "abcdefgh" );
    EXPECT_EQ( _Buffer.GetRowCount(), 2 );
    // Nothing before the cursor to remove: the trim stops.
    _Buffer.SetText( S( "a\nb\nc" ) );
    _Buffer.MoveToTextStart();
    _Buffer.SetSize( 32, 0 );
    // Inserting nothing still runs the trim. With a height of 0 the text can't fit, and with the
    // cursor at the start a trim that waited for a fit would never return.
    _Buffer.InsertText( CString() );
    EXPECT_EQ( _Buffer.GetCursor(), CTextPosition() );
}

TEST_F( TextBufferTest, LengthLimitKeepsTheFirstCharacters )
{
    _Buffer.SetLengthUnlimited( false );
    _Buffer.SetMaxLength( 4 );
    Type( "abcdef" );
    // Characters past the limit are refused as they come; they do not push out earlier ones.
    EXPECT_EQ( Narrow( _Buffer.GetUnwrappedText() ), "abcd" );
}

TEST_F( TextBufferTest, SurrogatePairStaysWhole )
{
    _Buffer.HandleKey( CKeyEvent::Character( 0xD83D ) );
    _Buffer.HandleKey( CKeyEvent::Character( 0xDE00 ) );
    _Buffer.HandleKey( CKeyEvent::Character( 0xDE00 ) ); // a lone low half
    // The two halves count as two characters of the string; a length of 3 would mean the lone low
    // half had been let in.
    ASSERT_EQ( _Buffer.GetUnwrappedText().GetLength(), 2 );
    _Buffer.HandleKey( CKeyEvent::Character( 8 ) );
    // One backspace takes both halves, since removing a single one would leave an invalid half
    // behind.
    EXPECT_TRUE( _Buffer.GetUnwrappedText().IsEmpty() );
}
} // namespace
