// Radio scrollbar groups: bars sharing one total, moved in whole steps and
// in turn, and the group's own write-back heard without starting again.

#include <string>

#include "assertionguard.h"
#include "gui/radioscrollbargroup.h"
#include "tests/gui/widgetfixture.h"

namespace
{
using namespace widgettest;

// An inline bar type from 0 to a maximum in steps of 1 (or those given), with
// its own parts.
std::string Bar( const std::string& Name, int nMax, int nStep = 1 )
{
    return "scrollbarType = { name = \"" + Name +
           "\" leftButton = \"L\" rightButton = \"R\" track = \"T\" slider = \"S\"\n"
           "  size = { x = 200 y = 16 } borderSize = { x = 16 y = 16 } maxValue = " +
           std::to_string( nMax ) +
           " stepSize = " + std::to_string( nStep ) + " horizontal = 1\n"
           "  guiButtonType = { name = \"L\" quadTextureSprite = \"SmallSprite\" tooltip = \"NOTOOLTIP\" }\n"
           "  guiButtonType = { name = \"R\" quadTextureSprite = \"SmallSprite\" tooltip = \"NOTOOLTIP\" }\n"
           "  guiButtonType = { name = \"T\" quadTextureSprite = \"TrackSprite\" tooltip = \"NOTOOLTIP\" }\n"
           "  guiButtonType = { name = \"S\" quadTextureSprite = \"SmallSprite\" tooltip = \"NOTOOLTIP\" } }\n";
}

class RadioScrollbarGroupTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        ASSERT_TRUE( ReadGui( "scrollbargroupType = { name = \"Three\" priority = 4\n"
                              "  radioScrollbar = \"A\" radioScrollbar = \"B\" radioScrollbar = \"C\"\n" +
                              Bar( "A", 100 ) + Bar( "B", 100 ) + Bar( "C", 100 ) +
                              "}\n"
                              "scrollbargroupType = { name = \"Two\" radioScrollbar = \"A\" radioScrollbar = \"\"\n"
                              "  radioScrollbar = \"B\" radioScrollbar = \"Nowhere\"\n" +
                              Bar( "A", 100 ) + Bar( "B", 100 ) +
                              "}\n"
                              "scrollbargroupType = { name = \"Child\" parent = \"Three\" radioScrollbar = \"C\" }\n"
                              "scrollbargroupType = { name = \"Mixed\" radioScrollbar = \"A\" radioScrollbar = \"Coarse\"\n"
                              "  radioScrollbar = \"B\"\n" +
                              Bar( "A", 100 ) + Bar( "Coarse", 100, 5 ) + Bar( "B", 100 ) + "}\n" ) );
    }
    std::vector<float> Values( CRadioScrollbarGroupInterface* pGroup, const std::vector<const char*>& Names )
    {
        std::vector<float> Result;
        for ( const char* pName : Names )
            Result.push_back( pGroup->GetValue( CString( pName ) ) );
        return Result;
    }
    // As a drag or an arrow would: the bar is set and tells its listeners.
    void Move( CRadioScrollbarGroupInterface* pGroup, const char* pName, float fValue )
    {
        pGroup->GetScrollBar( CString( pName ) )->SetValue( fValue );
    }
};

using TValues = std::vector<float>;

TEST_F( RadioScrollbarGroupTest, ThreeBarsShareTheirHalfRangesAndTakeInTurn )
{
    CRadioScrollbarGroupInterface* pGroup = _pGui->CreateRadioScrollbarGroup( CString( "Three" ) );
    ASSERT_NE( pGroup, nullptr );
    const std::vector<const char*> Names{ "A", "b", "C" };
    EXPECT_EQ( Values( pGroup, Names ), ( TValues{ 50, 50, 50 } ) );
    Move( pGroup, "A", 60 );
    EXPECT_EQ( Values( pGroup, Names ), ( TValues{ 60, 45, 45 } ) );
    Move( pGroup, "A", 61 );
    EXPECT_EQ( Values( pGroup, Names ), ( TValues{ 61, 44, 45 } ) );
    Move( pGroup, "A", 62 );
    EXPECT_EQ( Values( pGroup, Names ), ( TValues{ 62, 44, 44 } ) );
    // The sliders follow the values.
    CScrollBar* pB = pGroup->GetScrollBar( CString( "B" ) );
    EXPECT_EQ( pB->GetSliderPixel(), 16 + int( 152 * 0.44f ) );

    Move( pGroup, "A", 90 );
    Move( pGroup, "B", 30 );
    EXPECT_EQ( Values( pGroup, Names ), ( TValues{ 90, 30, 30 } ) );
    Move( pGroup, "A", 100 );
    EXPECT_EQ( Values( pGroup, Names ), ( TValues{ 100, 25, 25 } ) );
    EXPECT_EQ( dynamic_cast<CGuiObject*>( pGroup )->GetPriority(), 4.0f );
}

TEST_F( RadioScrollbarGroupTest, TwoBarsStopWhenThePartnerHasNothingLeft )
{
    // "Nowhere" is no bar type of the group: logged, and no bar.
    CRadioScrollbarGroupInterface* pGroup = _pGui->CreateRadioScrollbarGroup( CString( "Two" ) );
    EXPECT_EQ( pGroup->GetScrollBar( CString( "Nowhere" ) ), nullptr );
    EXPECT_EQ( pGroup->GetValue( CString( "Nowhere" ) ), 0.0f );
    const std::vector<const char*> Names{ "A", "B" };
    EXPECT_EQ( Values( pGroup, Names ), ( TValues{ 50, 50 } ) );
    Move( pGroup, "A", 100 );
    EXPECT_EQ( Values( pGroup, Names ), ( TValues{ 100, 0 } ) );
    // Dragging on: the bar gets the value the partner could pay, and the
    // group does not set it off again.
    Move( pGroup, "B", 0 );
    Move( pGroup, "A", 100 );
    EXPECT_EQ( Values( pGroup, Names ), ( TValues{ 100, 0 } ) );
    Move( pGroup, "A", 95 );
    EXPECT_EQ( Values( pGroup, Names ), ( TValues{ 95, 5 } ) );
}

TEST_F( RadioScrollbarGroupTest, ABarOfAnotherStepIsLeftOutOfItsGroup )
{
    // Values move between the bars in whole steps of one size: the reader
    // leaves out the bar whose step differs, and the others work as ever.
    CRadioScrollbarGroupInterface* pGroup = _pGui->CreateRadioScrollbarGroup( CString( "Mixed" ) );
    ASSERT_NE( pGroup, nullptr );
    EXPECT_EQ( pGroup->GetScrollBar( CString( "Coarse" ) ), nullptr );
    const std::vector<const char*> Names{ "A", "B" };
    EXPECT_EQ( Values( pGroup, Names ), ( TValues{ 50, 50 } ) );
    Move( pGroup, "A", 70 );
    EXPECT_EQ( Values( pGroup, Names ), ( TValues{ 70, 30 } ) );
}

TEST_F( RadioScrollbarGroupTest, ClosingAndClearingInEitherOrder )
{
    CExpectAssertions Expected;
    auto* pGroup = _pGui->CreateRadioScrollbarGroup( CString( "Three" ) );
    // A bar that goes first leaves the group.
    pGroup->GetScrollBar( CString( "C" ) )->Close();
    Frame();
    EXPECT_EQ( pGroup->GetScrollBar( CString( "C" ) ), nullptr );
    Move( pGroup, "A", 70 );
    EXPECT_EQ( pGroup->GetValue( CString( "A" ) ), 70.0f );
    // Closing the group takes its bars along.
    dynamic_cast<CGuiObject*>( pGroup )->Close();
    Frame();
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );

    // A child group finds its parent's bar types and priority.
    auto* pChild = _pGui->CreateRadioScrollbarGroup( CString( "Child" ) );
    ASSERT_NE( pChild->GetScrollBar( CString( "C" ) ), nullptr );
    EXPECT_EQ( pChild->GetValue( CString( "C" ) ), 50.0f );
    EXPECT_EQ( dynamic_cast<CGuiObject*>( pChild )->GetPriority(), 4.0f );
    _pGui->CreateRadioScrollbarGroup( CString( "Two" ) );
    _pGui->Clear();
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
}
} // namespace
