// The edit box: its type, placing, focus, typing through the manager's
// frames, the blinking cursor, the clipboard between two boxes, masked
// fields and the limits on what a box holds.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include "graphicstypes/textsprite.h"
#include "gui/editbox.h"
#include "tests/gui/windowfixture.h"

using windowtest::CWidgetTest;
using windowtest::ScreenPoint;

namespace
{
bool s_bShift = false, s_bControl = false;
bool HeldModifier( CKeyEvent::EModifier Modifier )
{
    return Modifier == CKeyEvent::MODIFIER_SHIFT ? s_bShift : s_bControl;
}

const char* const EDIT_TYPES = R"(
guitypes = {
    editBoxType = {
        name = "Chat" font = "Text" text = "HELLO_KEY" textureFile = "gfx/white.tga"
        position = { x = 100 y = 50 } size = { x = 200 y = 24 } borderSize = { x = 5 y = 2 }
    }
    editBoxType = { name = "Centred" font = "Text" orientation = "CENTER" position = { x = 50 y = 30 } size = { x = 200 y = 40 } }
    editBoxType = { name = "Lower" font = "Text" position = { x = 7 y = 9 } size = { x = 200 y = 40 } }
    editBoxType = { name = "Wide" font = "Text" position = { x = 0 y = 300 } size = { x = 400 y = 400 } }
    editBoxType = { name = "NoFont" font = "Missing" size = { x = 100 y = 40 } }
}
)";

class EditBoxTest : public CWidgetTest
{
protected:
    void SetUp() override
    {
        CWidgetTest::SetUp();
        ASSERT_TRUE( ReadGui( EDIT_TYPES ) );
        CKeyEvent::SetModifierQuery( HeldModifier );
        s_bShift = s_bControl = false;
    }
    void TearDown() override
    {
        CKeyEvent::SetModifierQuery( nullptr );
        CWidgetTest::TearDown();
    }
    CEditBox* Make( const char* pType ) { return _pGui->CreateEditBox( CString( pType ) ); }
    static std::string Shown( const CEditBox* pBox )
    {
        const CTextSprite* pSprite = dynamic_cast<const CTextSprite*>( pBox->GetTextSprite() );
        return pSprite ? pSprite->GetText().GetCharPtr() : "(no text sprite)";
    }
    static std::string Text( const CEditBox* pBox ) { return pBox->GetUnwrappedText().GetCharPtr(); }
    // A click on the box: picked under the mouse with the left button held.
    void Click( CEditBox* pBox )
    {
        pBox->Activate();
        _Mouse._bLeft = true;
        Frame();
        _Mouse._bLeft = false;
    }
    // The keys reach the focused box in the frame after they arrive.
    void Type( const std::u16string& Keys )
    {
        for ( char16_t c : Keys )
            Frame( CKeyEvent::Character( c ) );
        Frame();
    }
    void Press( uint32_t nKey )
    {
        Frame( CKeyEvent::KeyDown( nKey ) );
        Frame();
    }
};
} // namespace

TEST_F( EditBoxTest, TypeGivesBufferSizeRowLimitAndTextAsWritten )
{
    CEditBox* pBox = Make( "Chat" );
    ASSERT_NE( pBox, nullptr );
    // 200 - 3 x 5 wide, 24 - 4 x 2 high.
    EXPECT_EQ( pBox->GetPackedSize(), CShortPair( 185, 16 ) );
    // The text of the type is shown as written, not looked up.
    EXPECT_EQ( Text( pBox ), "HELLO_KEY" );
    EXPECT_EQ( Shown( pBox ), "HELLO_KEY" );
    EXPECT_TRUE( pBox->GetFontName() == CString( "Text" ) );
    // The widget's own text is empty; the text is the buffer's.
    EXPECT_TRUE( static_cast<CGuiObject*>( pBox )->GetText().IsEmpty() );
    EXPECT_EQ( ScreenPoint( pBox->GetTextSprite() ), CPoint( 100, 50 ) );

    // 23 characters of 8 pixels fit a row; 16 pixels of height let a second
    // row start, never a third.
    _pGui->SetFocus( pBox );
    pBox->SetText( CString() );
    Type( std::u16string( 60, u'w' ) );
    // A row takes characters until it reaches the width: 24, then 23.
    EXPECT_EQ( pBox->GetRowCount(), 2 );
    EXPECT_EQ( Text( pBox ), std::string( 47, 'w' ) );
}

TEST_F( EditBoxTest, PlacedByOrientationInItsArea )
{
    const CEditBoxType* pType = dynamic_cast<CEditBoxType*>( _pGui->GetType( CString( "Centred" ) ) );
    ASSERT_NE( pType, nullptr );
    std::unique_ptr<CEditBox> pBox( pType->CreateInstance( _pGraphics.get(), _pGui.get(), nullptr, 800, 600 ) );
    // Its whole 200 x 40 box stands by the orientation: its centre 50 right
    // of and 30 below the area's.
    EXPECT_EQ( ScreenPoint( pBox->GetTextSprite() ), CPoint( 350, 310 ) );
    pBox->SetPosition( CShortPair( 0, 0 ) );
    EXPECT_EQ( ScreenPoint( pBox->GetTextSprite() ), CPoint( 300, 280 ) );
    EXPECT_EQ( pBox->GetBasePosition(), CShortPair( 50, 30 ) );
    EXPECT_EQ( pBox->GetPosition(), CShortPair( 0, 0 ) );
    // Without an orientation: from the upper left corner.
    CEditBox* pLower = Make( "Lower" );
    EXPECT_EQ( ScreenPoint( pLower->GetTextSprite() ), CPoint( 7, 9 ) );
}

TEST_F( EditBoxTest, ClickFocusesAtTheEndOfThePassAndKeysFollowNextFrame )
{
    CEditBox* pBox = Make( "Wide" );
    Type( u"ab" );
    EXPECT_EQ( Text( pBox ), "" ); // not focused: keys are ignored
    Click( pBox );
    EXPECT_TRUE( pBox->IsFocused() );
    EXPECT_EQ( _pGui->GetFocus(), pBox );
    EXPECT_TRUE( pBox->GetCursorSprite()->IsVisible() );

    Frame( CKeyEvent::Character( 'x' ) );
    EXPECT_EQ( Text( pBox ), "" );
    Frame();
    EXPECT_EQ( Text( pBox ), "x" );
    EXPECT_EQ( Shown( pBox ), "x" );

    // Enter breaks the line; the screens send and clear themselves.
    Type( u"\ry" );
    EXPECT_EQ( Text( pBox ), "x\ny" );

    // A hidden box ignores keys; shown again it takes them.
    pBox->Hide();
    EXPECT_FALSE( pBox->GetTextSprite()->IsVisible() );
    Type( u"z" );
    EXPECT_EQ( Text( pBox ), "x\ny" );
    pBox->Show();
    Type( u"z" );
    EXPECT_EQ( Text( pBox ), "x\nyz" );

    // Another widget takes the focus: the cursor goes.
    CEditBox* pOther = Make( "Wide" );
    Frame();
    Click( pOther );
    EXPECT_FALSE( pBox->IsFocused() );
    EXPECT_FALSE( pBox->GetCursorSprite()->IsVisible() );
}

TEST_F( EditBoxTest, KeyDownCodesAreNotTextAndCharactersAreNotCommands )
{
    CEditBox* pBox = Make( "Wide" );
    _pGui->SetFocus( pBox );
    pBox->SetText( CString() );
    // "." has the code of Delete and "(" that of the down arrow; as
    // characters they are text.
    Type( u"ab.(" );
    EXPECT_EQ( Text( pBox ), "ab.(" );
    // Control characters other than Backspace and Return are not inserted.
    Type( u"\x01\x1b\t" );
    EXPECT_EQ( Text( pBox ), "ab.(" );
    Type( u"\b" );
    EXPECT_EQ( Text( pBox ), "ab." );
    // Key-down messages move and delete.
    Press( 37 ); // left
    Press( 37 );
    Press( 46 ); // delete
    EXPECT_EQ( Text( pBox ), "a." );
    // A surrogate pair stays whole.
    Type( u"\U0001F600" );
    EXPECT_EQ( pBox->GetUnwrappedText(), CString( u"a\U0001F600." ) );
}

TEST_F( EditBoxTest, KeystrokesOfOneFrameAreAllTyped )
{
    CEditBox* pBox = Make( "Wide" );
    _pGui->SetFocus( pBox );
    pBox->SetText( CString() );
    // Three messages arrive before the screen's next update.
    _pGui->PostKeyEvent( CKeyEvent::Character( 'a' ) );
    _pGui->PostKeyEvent( CKeyEvent::Character( 'b' ) );
    Frame( CKeyEvent::Character( 'c' ) );
    for ( int i = 0; i < 4; ++i )
        Frame();
    EXPECT_EQ( Text( pBox ), "abc" );
    // A screen change drops what was typed for the old screen.
    _pGui->PostKeyEvent( CKeyEvent::Character( 'd' ) );
    _pGui->Clear();
    CEditBox* pNext = Make( "Wide" );
    _pGui->SetFocus( pNext );
    pNext->SetText( CString() );
    for ( int i = 0; i < 3; ++i )
        Frame();
    EXPECT_EQ( Text( pNext ), "" );
}

TEST_F( EditBoxTest, CursorBlinksAndHidesWhileTyping )
{
    CEditBox* pBox = Make( "Wide" );
    Click( pBox );
    CGraphicalObject* pCursor = pBox->GetCursorSprite();
    EXPECT_TRUE( pCursor->IsVisible() );
    Frame();
    Advance( 0.6 );
    Frame();
    EXPECT_FALSE( pCursor->IsVisible() ); // second half of the second
    Advance( 0.5 );                       // 1.1 s: the clock starts again
    Frame();
    Advance( 0.1 );
    Frame();
    EXPECT_TRUE( pCursor->IsVisible() );

    // Typing hides the cursor until the next first half begins.
    Frame( CKeyEvent::Character( 'q' ) );
    Frame();
    EXPECT_FALSE( pCursor->IsVisible() );
    Advance( 0.2 );
    Frame();
    EXPECT_FALSE( pCursor->IsVisible() );
    Advance( 0.4 ); // 0.7 s: second half
    Frame();
    Advance( 0.4 ); // 1.1 s: starts again
    Frame();
    Advance( 0.1 );
    Frame();
    EXPECT_TRUE( pCursor->IsVisible() );

    // The cursor stands after the text: 8 pixels a character.
    pBox->SetText( CString( "abc" ) );
    Frame();
    EXPECT_EQ( ScreenPoint( pCursor ).x, 24 );
}

TEST_F( EditBoxTest, CopyAndPasteBetweenTwoBoxesAndMaskedFieldsKeepTheirText )
{
    CEditBox* pFrom = Make( "Wide" );
    CEditBox* pTo = Make( "Wide" );
    pFrom->SetText( CString( "hello" ) );
    pTo->SetText( CString( "say " ) );
    _pGui->SetFocus( pFrom );
    s_bShift = true;
    Press( 37 );
    Press( 37 );
    s_bShift = false;
    EXPECT_TRUE( pFrom->GetSelectedText() == CString( "lo" ) );
    s_bControl = true;
    Press( 45 ); // Ctrl+Insert copies
    s_bControl = false;
    EXPECT_TRUE( _pGui->GetClipboard() == CString( "lo" ) );

    _pGui->SetFocus( pTo );
    s_bShift = true;
    Press( 45 ); // Shift+Insert pastes
    s_bShift = false;
    EXPECT_EQ( Text( pTo ), "say lo" );
    EXPECT_EQ( Text( pFrom ), "hello" ); // the unfocused box took nothing

    // A password field shows stars and never gives its text away.
    CEditBox* pPassword = Make( "Wide" );
    pPassword->SetMasked( true );
    pPassword->SetText( CString( "secret" ) );
    pPassword->RefreshText();
    EXPECT_EQ( Shown( pPassword ), "******" );
    _pGui->SetFocus( pPassword );
    s_bShift = true;
    Press( 37 );
    Press( 37 );
    s_bShift = false;
    s_bControl = true;
    Press( 45 );
    s_bControl = false;
    EXPECT_TRUE( _pGui->GetClipboard() == CString( "lo" ) );
    Frame( CKeyEvent::Character( 'x' ) );
    Frame();
    EXPECT_EQ( Shown( pPassword ), std::string( Text( pPassword ).size(), '*' ) );
}

TEST_F( EditBoxTest, MaskedCursorStandsAfterOneStarPerCharacter )
{
    // A surrogate pair is one character and one star: the cursor after
    // "a", a pair and "b" stands where it does after "abc".
    CEditBox* pBox = Make( "Wide" );
    pBox->SetMasked( true );
    _pGui->SetFocus( pBox );
    const char16_t Units[] = { u'a', 0xD83D, 0xDE00, u'b' };
    pBox->SetText( CString( Units, 4 ) );
    pBox->RefreshText();
    Frame();
    EXPECT_EQ( Shown( pBox ), "***" );
    const int nAfterPair = ScreenPoint( pBox->GetCursorSprite() ).x;
    pBox->SetText( CString( "abc" ) );
    Frame();
    EXPECT_EQ( nAfterPair, ScreenPoint( pBox->GetCursorSprite() ).x );
}

TEST_F( EditBoxTest, LengthIsLimitedAndALongPasteIsCut )
{
    CEditBox* pBox = Make( "Wide" );
    pBox->SetRowCountUnlimited( true );
    _pGui->SetClipboard( CString( std::string( 100000, 'p' ).c_str() ) );
    _pGui->SetFocus( pBox );
    pBox->SetText( CString() );
    s_bShift = true;
    Press( 45 );
    s_bShift = false;
    EXPECT_EQ( pBox->GetUnwrappedText().GetLength(), CEditBox::DEFAULT_MAX_LENGTH );
}

TEST_F( EditBoxTest, MissingFontOrCursorGiveAWorkingBox )
{
    CExpectAssertions Expected;
    CEditBox* pBox = Make( "NoFont" );
    ASSERT_NE( pBox, nullptr );
    EXPECT_TRUE( Expected.Saw( "Result" ) ); // the graphics object's report of the font
    _pGui->SetFocus( pBox );
    pBox->SetText( CString() );
    Type( u"abc" );
    EXPECT_EQ( Text( pBox ), "abc" );
    // A missing type is reported and makes an inert box.
    EXPECT_NE( Make( "NoSuchBox" ), nullptr );
    EXPECT_TRUE( Expected.Saw( "pType" ) );
}

TEST_F( EditBoxTest, ClosingTheFocusedBoxClearsTheFocus )
{
    CEditBox* pBox = Make( "Wide" );
    Click( pBox );
    const int nRegistered = int( _pGraphics->GetRenderList().size() );
    pBox->Close();
    EXPECT_FALSE( pBox->GetTextSprite()->IsVisible() );
    EXPECT_FALSE( pBox->GetCursorSprite()->IsVisible() );
    Frame();
    EXPECT_EQ( _pGui->GetFocus(), nullptr );
    EXPECT_EQ( int( _pGraphics->GetRenderList().size() ), nRegistered - 2 );
}
