// The resizeable window: its frame, edges and scroll bars from its type
// (or its parent window type), moving, resizing, scrolling and clipping its
// widgets, and closing everything it made.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include "gui/buttondragresizeable.h"
#include "gui/buttonstandard.h"
#include "gui/resizeablewindow.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"
#include "gui/windowtype.h"
#include "tests/gui/windowfixture.h"

using windowtest::CWidgetTest;

namespace
{
const char* const RESIZEABLE_TYPES = R"(
guitypes = {
    windowType = {
        name = "Base"
        guiButtonType = { name = "Frame" quadTextureSprite = "Back" }
        guiButtonType = { name = "HEdge" quadTextureSprite = "Back" }
        guiButtonType = { name = "VEdge" quadTextureSprite = "Back" }
        background = "Frame"
        horizontalBorder = "HEdge"
        verticalBorder = "VEdge"
        scrollbarType = {
            name = "Scroll" horizontal = 1 size = { x = 200 y = 16 } minValue = 0 maxValue = 100 stepSize = 1
            guiButtonType = { name = "L" quadTextureSprite = "Back" }
            guiButtonType = { name = "R" quadTextureSprite = "Back" }
            guiButtonType = { name = "T" quadTextureSprite = "Back" }
            guiButtonType = { name = "S" quadTextureSprite = "Back" }
            leftButton = "L" rightButton = "R" track = "T" slider = "S"
        }
        scrollbarType = {
            name = "Scroll2" horizontal = 0 size = { x = 16 y = 200 } minValue = 0 maxValue = 100 stepSize = 1
            guiButtonType = { name = "L" quadTextureSprite = "Back" }
            guiButtonType = { name = "R" quadTextureSprite = "Back" }
            guiButtonType = { name = "T" quadTextureSprite = "Back" }
            guiButtonType = { name = "S" quadTextureSprite = "Back" }
            leftButton = "L" rightButton = "R" track = "T" slider = "S"
        }
    }
    windowType = {
        name = "Log" parent = "Base"
        position = { x = 100 y = 100 } size = { x = 300 y = 200 }
        guiButtonType = { name = "HEdge" quadTextureSprite = "Back" }
        guiButtonType = { name = "Inside" quadTextureSprite = "Back" position = { x = 10 y = 10 } }
        textBoxType = { name = "Wide" font = "Text" position = { x = 250 y = 20 } maxWidth = 60 maxHeight = 20 fixedsize = yes }
    }
}
)";

class ResizeableWindowTest : public CWidgetTest
{
protected:
    void SetUp() override
    {
        CWidgetTest::SetUp();
        ReadGraphics( "spriteTypes = { spriteType = { name = \"Back\" textureFile = \"gfx/white.tga\" } }" );
        ASSERT_TRUE( ReadGui( RESIZEABLE_TYPES ) );
        _pWindow = _pGui->CreateResizeableWindow( CString( "Log" ) );
        ASSERT_NE( _pWindow, nullptr );
        Frame();
    }
    // One frame of dragging a handle with the mouse at the point.
    void Drag( CButtonDragResizeable* pHandle, CPoint To )
    {
        _Mouse._Position = To;
        _Mouse._bLeft = true;
        pHandle->Activate();
        Frame();
    }
    void Release()
    {
        _Mouse._bLeft = false;
        Frame();
    }
    CResizeableWindow* _pWindow = nullptr;
};
} // namespace

TEST_F( ResizeableWindowTest, PartsComeFromTheTypeAndItsParent )
{
    ASSERT_NE( _pWindow->GetFrame(), nullptr );
    EXPECT_EQ( _pWindow->GetFrame()->GetSize(), CShortPair( 300, 200 ) );
    EXPECT_NE( _pWindow->GetHorizontalBar(), nullptr );
    EXPECT_NE( _pWindow->GetVerticalBar(), nullptr );
    EXPECT_NE( _pWindow->GetButton( CString( "Inside" ) ), nullptr );
    // The edge's type is not a button of the window.
    CExpectAssertions Expected;
    // Lookups that find nothing give stand-ins, not the window's parts.
    EXPECT_NE( _pWindow->GetButton( CString( "HEdge" ) ), nullptr );
    EXPECT_TRUE( Expected.Saw( "_buttons.Get( name )" ) );
    EXPECT_NE( _pWindow->GetEditBox( CString( "Any" ) ), nullptr );
    EXPECT_NE( _pWindow->GetIcon( CString( "Any" ) ), nullptr );
    EXPECT_TRUE( Expected.Saw( "NULL" ) );
}

TEST_F( ResizeableWindowTest, ContentsStickingOutShowTheBarAndAreClipped )
{
    CTextBox* pWide = _pWindow->GetTextBox( CString( "Wide" ) );
    ASSERT_NE( pWide, nullptr );
    // 100 + 250 + 60 reaches 10 past the frame's right side at 400.
    EXPECT_EQ( pWide->GetPosition(), CShortPair( 350, 120 ) );
    EXPECT_TRUE( _pWindow->GetHorizontalBar()->GetLeftButton()->GetSprite()->IsVisible() );

    // Scrolling moves every widget left by the bar's value.
    _pWindow->GetHorizontalBar()->SetValue( 30 );
    EXPECT_EQ( _pWindow->GetScrollOffset(), CShortPair( 30, 0 ) );
    EXPECT_EQ( pWide->GetPosition(), CShortPair( 320, 120 ) );
    EXPECT_EQ( _pWindow->GetButton( CString( "Inside" ) )->GetPosition(), CShortPair( 80, 110 ) );
}

TEST_F( ResizeableWindowTest, MovingStaysOnScreenAndWaitsForAResizeToEnd )
{
    CButtonDragResizeable* pFrame = _pWindow->GetFrame();
    _Mouse._Position = CPoint( 150, 150 );
    Frame();
    Drag( pFrame, CPoint( 150, 150 ) );
    Drag( pFrame, CPoint( 170, 160 ) );
    EXPECT_EQ( _pWindow->GetPosition(), CShortPair( 120, 110 ) );
    Drag( pFrame, CPoint( -900, -900 ) );
    EXPECT_EQ( _pWindow->GetPosition(), CShortPair( 0, 0 ) );
    Drag( pFrame, CPoint( 5000, 5000 ) );
    EXPECT_EQ( _pWindow->GetPosition(), CShortPair( 1024 - 5, 768 - 5 ) );
    Release();
}

TEST_F( ResizeableWindowTest, EdgesResizeBothWaysWithinLimits )
{
    CButtonDragResizeable* pBottom = _pWindow->GetBottomEdge();
    ASSERT_NE( pBottom, nullptr );
    _Mouse._Position = CPoint( 200, 300 );
    Frame();
    Drag( pBottom, CPoint( 200, 300 ) );
    // Dragging the bottom edge to the right widens the window too.
    Drag( pBottom, CPoint( 240, 320 ) );
    EXPECT_EQ( _pWindow->GetFrame()->GetSize(), CShortPair( 340, 220 ) );
    // While the edge is held the frame does not move the window: the edge
    // goes on resizing it.
    Drag( _pWindow->GetFrame(), CPoint( 260, 330 ) );
    EXPECT_EQ( _pWindow->GetPosition(), CShortPair( 100, 100 ) );
    EXPECT_EQ( _pWindow->GetFrame()->GetSize(), CShortPair( 360, 230 ) );
    // Not down to the minimum: ignored as a whole.
    Drag( pBottom, CPoint( -100, 400 ) );
    EXPECT_EQ( _pWindow->GetFrame()->GetSize(), CShortPair( 360, 230 ) );
    Release();
    // After a resize both bars stand at 0 again.
    EXPECT_FLOAT_EQ( _pWindow->GetHorizontalBar()->GetValue(), 0.0f );
}

TEST_F( ResizeableWindowTest, ClosingClosesEverythingItMade )
{
    CButtonListener Listener;
    _pWindow->GetButton( CString( "Inside" ) )->AddListener( &Listener );
    _pWindow->Close();
    Frame();
    Frame();
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
}
