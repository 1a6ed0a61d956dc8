// Text boxes: placement by orientation, fixed sizes, texts shown and hidden,
// and the manager's fallback for a missing type.

#include "assertionguard.h"
#include "graphicstypes/textsprite.h"
#include "gui/textbox.h"
#include "tests/gui/widgetfixture.h"

namespace
{
using namespace widgettest;

// Checks text boxes made by the manager from types read out of a script, with no window around
// them. Each test creates a box by type name, drives it through its own calls and reads the result
// back from the box or from its sprite. SetUp loads the shared types before each test, so a test
// that needs another type reads it in itself. Positions are taken through Drawn, which renders the
// sprite layer first.
class TextBoxTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Fixed gives only a height, so its width has to be filled in. The type defaultTextBox is
        // the one used when a name is not found.
        ASSERT_TRUE( ReadGui( "textBoxType = { name = \"defaultTextBox\" font = \"caption\" }\n"
                              "textBoxType = { name = \"Corner\" font = \"caption\" orientation = \"LOWER_RIGHT\" "
                              "  maxWidth = 100 maxHeight = 20 }\n"
                              "textBoxType = { name = \"Middle\" font = \"caption\" orientation = \"CENTER\" "
                              "  format = centre maxWidth = 301 maxHeight = 40 }\n"
                              "textBoxType = { name = \"MiddleLeft\" font = \"caption\" orientation = \"CENTER\" "
                              "  position = { x = 10 y = -5 } maxWidth = 200 maxHeight = 20 }\n"
                              "textBoxType = { name = \"Lower\" font = \"caption\" "
                              "  position = { x = 5 y = 6 } }\n"
                              "textBoxType = { name = \"Fixed\" font = \"caption\" fixedsize = yes maxHeight = 50 }\n" ) );
    }
    // Where the box's text sprite is drawn, once the layer has been laid out.
    CPoint Drawn( CTextBox* pBox )
    {
        _pGraphics->RenderSpriteLayer();
        const SPosition p = pBox->GetSprite()->GetPosition();
        return CPoint( int( p.x ), int( p.y ) );
    }
};

TEST_F( TextBoxTest, PlacedByOrientationInTheScreen )
{
    // The box stands as a window does: its point that the orientation names
    // at that point of the screen, moved by the position, whatever the
    // format of its text.
    EXPECT_EQ( Drawn( _pGui->CreateTextBox( CString( "Corner" ) ) ), CPoint( 924, 748 ) );
    // Half of the odd width 301 is taken as 150, so the left edge is 512 - 150 = 362 and the top
    // 384 - 20 = 364.
    EXPECT_EQ( Drawn( _pGui->CreateTextBox( CString( "Middle" ) ) ), CPoint( 512 - 150, 384 - 20 ) );
    // The type's position is added after centring: 512 - 100 + 10 = 422 and 384 - 10 - 5 = 369.
    EXPECT_EQ( Drawn( _pGui->CreateTextBox( CString( "MiddleLeft" ) ) ), CPoint( 512 - 100 + 10, 384 - 10 - 5 ) );
    // Without an orientation: from the upper left.
    CTextBox* pLower = _pGui->CreateTextBox( CString( "Lower" ) );
    EXPECT_EQ( Drawn( pLower ), CPoint( 5, 6 ) );
    // The new position replaces the type's (5, 6) instead of adding to it, and a negative
    // coordinate is kept as given.
    pLower->SetPosition( CShortPair( -3, 40 ) );
    EXPECT_EQ( Drawn( pLower ), CPoint( -3, 40 ) );
    EXPECT_EQ( pLower->GetBasePosition(), CShortPair( 5, 6 ) );
}

TEST_F( TextBoxTest, FixedSizeTypeGetsTwoHundredForAMissingDimension )
{
    CTextBox* pBox = _pGui->CreateTextBox( CString( "Fixed" ) );
    auto* pType = dynamic_cast<CTextBoxType*>( _pGui->GetType( CString( "Fixed" ) ) );
    // The type itself reports the 200, although its script sets no maxWidth.
    EXPECT_EQ( pType->GetMaxWidth(), 200 );
    EXPECT_EQ( pType->GetMaxHeight(), 50 );
    pBox->SetText( CString( "Vienna" ) );
    EXPECT_EQ( pBox->GetSize(), CShortPair( 200, 50 ) );
    // Sized to the text for this text only.
    pBox->SetTextEx( CString( "Vienna" ), CTextBoxType::FORMAT_LEFT, true );
    EXPECT_LT( pBox->GetSize().GetFirst(), 200 );
    // A plain SetText returns to the fixed size, so the fitting asked for above does not stick to
    // the box.
    pBox->SetText( CString( "Vienna" ) );
    EXPECT_EQ( pBox->GetSize(), CShortPair( 200, 50 ) );
}

TEST_F( TextBoxTest, TextShownOnlyAfterShowText )
{
    CTextBox* pBox = _pGui->CreateTextBox( CString( "Corner" ) );
    pBox->Show();
    // Not counted as shown yet: HideText leaves the sprite alone.
    pBox->HideText();
    EXPECT_TRUE( pBox->GetSprite()->IsVisible() );
    // From here the text counts as shown, so the same HideText call now hides the sprite.
    pBox->ShowText();
    pBox->HideText();
    EXPECT_FALSE( pBox->GetSprite()->IsVisible() );
    pBox->SetText( CString( "Paris" ) );
    pBox->ClearText();
    // ClearText empties only what the sprite draws. The box still returns its last text, so
    // GetText cannot tell whether anything is on screen.
    EXPECT_TRUE( pBox->GetText() == CString( "Paris" ) );
    EXPECT_TRUE( dynamic_cast<CTextSprite*>( pBox->GetSprite() )->GetText().IsEmpty() );
    EXPECT_GT( pBox->MeasureText( CString( "Paris" ) ), 0 );
}

TEST_F( TextBoxTest, MissingTypeFallsBackToTheDefaultAndSaysSo )
{
    // Must exist before the lookup, so that the report made during creation is there for Saw to
    // find.
    CExpectAssertions Expected;
    CTextBox* pBox = _pGui->CreateTextBox( CString( "MyBox" ) );
    ASSERT_NE( pBox, nullptr );
    EXPECT_TRUE( Expected.Saw( "pType" ) );
    // The missing name is appended directly to the message, with no space between.
    EXPECT_TRUE( pBox->GetText() == CString( "ERROR: The textbox didn't existMyBox" ) );
    EXPECT_TRUE( pBox->GetFontName() == CString( "caption" ) );
    EXPECT_EQ( _pGui->GetObjectCount(), 1 );
}

TEST_F( TextBoxTest, AnInertBoxWhenTheDefaultIsMissingTooOrTheNameIsAnotherClass )
{
    // A second manager on the same graphics that has read no types, so the fallback type is
    // missing as well.
    CGui Empty( _pGraphics.get(), nullptr );
    CExpectAssertions Expected;
    CTextBox* pInert = Empty.CreateTextBox( CString( "MyBox" ) );
    ASSERT_NE( pInert, nullptr );
    EXPECT_TRUE( pInert->GetText() == CString( "ERROR: The textbox didn't existMyBox" ) );
    EXPECT_TRUE( pInert->GetFontName().IsEmpty() );
    EXPECT_TRUE( Expected.Saw( "pType" ) );
    // Read into the fixture's manager, not the empty one. The name exists there, but as a button
    // type, and is treated like a missing one.
    ASSERT_TRUE( ReadGui( "guiButtonType = { name = \"NotABox\" quadTextureSprite = \"ButtonSprite\" }" ) );
    CTextBox* pBox = _pGui->CreateTextBox( CString( "NotABox" ) );
    ASSERT_NE( pBox, nullptr );
    EXPECT_TRUE( pBox->GetText() == CString( "ERROR: The textbox didn't existNotABox" ) );
}

TEST_F( TextBoxTest, ClosingHidesAndTheManagerDeletesNextFrame )
{
    CTextBox* pBox = _pGui->CreateTextBox( CString( "Corner" ) );
    pBox->ShowText();
    pBox->Close();
    // The sprite is hidden by Close itself, before any frame runs. The box is deleted in the next
    // frame, so pBox must not be used after it.
    EXPECT_FALSE( pBox->GetSprite()->IsVisible() );
    Frame();
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
    EXPECT_TRUE( _pGraphics->GetRenderList().empty() );
}
} // namespace
