// Scroll bars: arrow steps and their repeat on a hand-moved clock, slider
// drags snapping to the steps, sizes and positions, type inheritance, and
// types too broken to make a working bar.

#include <sstream>

#include "assertionguard.h"
#include "gui/buttondrag.h"
#include "gui/buttonstandard.h"
#include "gui/scrollbar.h"
#include "gui/track.h"
#include "tests/gui/widgetfixture.h"

namespace
{
using namespace widgettest;

class CBarRecorder : public CScrollBarListener
{
public:
    explicit CBarRecorder( TEvents* pEvents ) : _pEvents( pEvents ) {}
    void OnChanged() override { _pEvents->push_back( "changed" ); }
    void OnValueSet( CScrollBar*, CFixed Value ) override
    {
        std::ostringstream Text;
        Text << "set:" << Value.ToFloat();
        _pEvents->push_back( Text.str() );
    }
    TEvents* _pEvents;
};

// A horizontal bar 200 x 16 with 16-pixel arrows at the screen's top left:
// left arrow 0..16, track 16..184, right arrow 184..200; the slider (16
// long) travels from pixel 16 to 168.
const char* const BAR_TYPES =
    "scrollbarType = { name = \"Base\" leftButton = \"Left\" rightButton = \"Right\" track = \"Track\"\n"
    "  slider = \"Slider\" size = { x = 200 y = 16 } borderSize = { x = 16 y = 16 } position = { x = 3 y = 4 }\n"
    "  minValue = 0 maxValue = 100 stepSize = 10 startValue = 37 horizontal = 1\n"
    "  guiButtonType = { name = \"Left\" quadTextureSprite = \"SmallSprite\" tooltip = \"NOTOOLTIP\" }\n"
    "  guiButtonType = { name = \"Right\" quadTextureSprite = \"SmallSprite\" tooltip = \"NOTOOLTIP\" }\n"
    "  guiButtonType = { name = \"Track\" quadTextureSprite = \"TrackSprite\" tooltip = \"NOTOOLTIP\" }\n"
    "  guiButtonType = { name = \"Slider\" quadTextureSprite = \"SmallSprite\" tooltip = \"NOTOOLTIP\" }\n"
    "}\n"
    "scrollbarType = { name = \"Volume\" parent = \"Base\" position = { x = 0 y = 5 } }\n"
    "scrollbarType = { name = \"Thirds\" parent = \"Base\" maxValue = 10 stepSize = 3 startValue = 1 }\n"
    "scrollbarType = { name = \"Upright\" parent = \"Base\" size = { x = 16 y = 200 } horizontal = 0 }\n"
    "scrollbarType = { name = \"Partless\" leftButton = \"Nope\" size = { x = 100 y = 16 } }\n";

class ScrollBarTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        ASSERT_TRUE( ReadGui( BAR_TYPES ) );
    }
    CScrollBar* Make( const char* pType )
    {
        CScrollBar* pBar = _pGui->CreateScrollBar( CString( pType ) );
        // The root object at the middle of the screen: its parts keep the
        // coordinates they were laid out in, from the top left.
        pBar->SetPosition( CShortPair( 0, 0 ) );
        pBar->AddListener( &_Recorder );
        return pBar;
    }
    void Step( int x, int y, bool bLeft )
    {
        _Events.clear();
        MoveTo( x, y );
        _Mouse._bLeft = bLeft;
        Frame();
    }
    void Click( int x, int y )
    {
        Step( x, y, true );
        Step( x, y, false );
    }
    // A drag of the slider from where it lies to a point, a few pixels a
    // frame, then released.
    void Drag( CScrollBar* pBar, int nTo )
    {
        const int y = 8;
        int x = pBar->GetSlider()->GetPosition().GetFirst() + 8;
        Step( x, y, false );
        Step( x, y, true );
        while ( x != nTo )
        {
            x += std::clamp( nTo - x, -3, 3 );
            Step( x, y, true );
        }
        Step( x, y, false );
    }

    TEvents _Events;
    CBarRecorder _Recorder{ &_Events };
};

TEST_F( ScrollBarTest, ArrowClicksStepOnceAndStopAtTheEnds )
{
    CScrollBar* pBar = Make( "Volume" );
    EXPECT_FLOAT_EQ( pBar->GetValue(), 37.0f ); // shown as given until moved
    EXPECT_EQ( pBar->GetSlider()->GetPosition(), CShortPair( 16 + 56, 0 ) );
    Click( 190, 8 );
    EXPECT_FLOAT_EQ( pBar->GetValue(), 47.0f );
    EXPECT_EQ( _Events, ( TEvents{ "set:47", "changed" } ) );
    Click( 8, 8 );
    Click( 8, 8 );
    EXPECT_FLOAT_EQ( pBar->GetValue(), 27.0f );

    // A new range puts the value at its minimum and tells nobody.
    _Events.clear();
    pBar->SetRange( CDiscreteRange( CFixed( 0 ), CFixed( 100 ), CFixed( 10 ) ) );
    EXPECT_FLOAT_EQ( pBar->GetValue(), 0.0f );
    EXPECT_TRUE( _Events.empty() );
    Click( 8, 8 ); // at the minimum: nothing
    EXPECT_TRUE( _Events.empty() );
    EXPECT_FLOAT_EQ( pBar->GetValue(), 0.0f );
}

TEST_F( ScrollBarTest, HeldArrowRepeatsAfterHalfASecondUntilTheSliderTouchesIt )
{
    CScrollBar* pBar = Make( "Volume" );
    Step( 190, 8, true );
    Advance( 0.4 );
    Step( 190, 8, true );
    EXPECT_FLOAT_EQ( pBar->GetValue(), 37.0f );
    Advance( 0.2 );
    for ( int i = 0; i < 10; ++i )
        Step( 190, 8, true );
    // One step a frame, until the slider reaches the arrow; the last step
    // stops at the maximum.
    EXPECT_FLOAT_EQ( pBar->GetValue(), 100.0f );
    EXPECT_EQ( pBar->GetRepeatState(), CScrollBar::REPEAT_RIGHT );
    Step( 190, 8, false ); // the release adds no step
    EXPECT_FLOAT_EQ( pBar->GetValue(), 100.0f );
    EXPECT_EQ( pBar->GetRepeatState(), CScrollBar::REPEAT_IDLE );
    // Leaving the arrow while it repeats ends the repeat.
    pBar->SetValue( 50.0f );
    Step( 8, 8, true );
    Advance( 0.6 );
    Step( 8, 8, true );
    EXPECT_FLOAT_EQ( pBar->GetValue(), 40.0f );
    Step( 400, 8, true );
    EXPECT_EQ( pBar->GetRepeatState(), CScrollBar::REPEAT_IDLE );
    EXPECT_FLOAT_EQ( pBar->GetValue(), 40.0f );
}

TEST_F( ScrollBarTest, DraggingSnapsToTheStepsAndStaysInTheRange )
{
    CScrollBar* pBar = Make( "Volume" );
    Drag( pBar, 16 + 8 + 76 ); // halfway
    EXPECT_FLOAT_EQ( pBar->GetValue(), 50.0f );
    EXPECT_EQ( pBar->GetSlider()->GetPosition(), CShortPair( 16 + 76, 0 ) );
    EXPECT_EQ( _Events, ( TEvents{ "set:50", "changed" } ) ); // the release frame sets it once more
    // Far past the start: the minimum, not the maximum.
    Drag( pBar, -300 );
    EXPECT_FLOAT_EQ( pBar->GetValue(), 0.0f );
    Drag( pBar, 1000 );
    EXPECT_FLOAT_EQ( pBar->GetValue(), 100.0f );
    EXPECT_EQ( pBar->GetRepeatState(), CScrollBar::REPEAT_IDLE );

    CScrollBar* pThirds = Make( "Thirds" );
    pThirds->SetPosition( CShortPair( 0, 100 ) );
    const int y = 108;
    EXPECT_EQ( pThirds->GetSlider()->GetPosition(), CShortPair( 31, 0 ) );
    Step( 35, y, false );
    Step( 35, y, true );
    for ( int x = 35; x < 300; x += 4 )
        Step( x, y, true );
    EXPECT_FLOAT_EQ( pThirds->GetValue(), 9.0f ); // the last step below 10
}

TEST_F( ScrollBarTest, SizesPositionsAndTheVerticalBar )
{
    CScrollBar* pBar = Make( "Volume" );
    EXPECT_EQ( pBar->GetTravel(), 152 );
    pBar->SetSize( CShortPair( -1, 200 ) );
    EXPECT_EQ( pBar->GetTravel(), 152 ); // the width is kept
    pBar->SetSize( CShortPair( -5, -1 ) );
    EXPECT_EQ( pBar->GetTravel(), 40 - 48 );
    EXPECT_EQ( pBar->GetRightButton()->GetPosition(), CShortPair( 24, 0 ) );
    pBar->SetSize( CShortPair( 300, 16 ) );
    pBar->SetSize( CShortPair( 300, 16 ) );
    EXPECT_EQ( pBar->GetRightButton()->GetPosition(), CShortPair( 284, 0 ) );
    EXPECT_TRUE( _Events.empty() );

    pBar->SetPosition( CShortPair( -100, 0 ) );
    EXPECT_EQ( pBar->GetPosition(), CShortPair( -100, 0 ) );
    const CMatrix& Root = pBar->GetRoot()->GetLocalMatrix();
    EXPECT_FLOAT_EQ( Root.m[3][0], 412.0f - 512.0f ); // placed at (412, 384)

    // Vertical: the minimum at the top, next to the right arrow.
    CScrollBar* pUp = Make( "Upright" );
    EXPECT_FALSE( pUp->IsHorizontal() );
    EXPECT_EQ( pUp->GetRightButton()->GetPosition(), CShortPair( 0, 0 ) );
    EXPECT_EQ( pUp->GetLeftButton()->GetPosition(), CShortPair( 0, 184 ) );
    EXPECT_EQ( pUp->GetSlider()->GetPosition(), CShortPair( 0, 16 + 56 ) );
    Click( 8, 8 ); // the top arrow lowers the value
    EXPECT_FLOAT_EQ( pUp->GetValue(), 27.0f );
    // Dragged down, its slider follows the mouse while the value snaps.
    int y = 16 + 41 + 8;
    Step( 8, y, false );
    Step( 8, y, true );
    for ( ; y < 16 + 41 + 8 + 23; ++y )
        Step( 8, y, true );
    EXPECT_EQ( pUp->GetSlider()->GetPosition(), CShortPair( 0, 16 + 41 + 22 ) );
    EXPECT_FLOAT_EQ( pUp->GetValue(), 40.0f );
}

TEST_F( ScrollBarTest, TypesInheritWholePairsAndDefaults )
{
    auto* pVolume = _pGui->GetTypeOf<CScrollbarType>( CString( "Volume" ) );
    ASSERT_NE( pVolume, nullptr );
    // A pair with a zero component counts as unset and is replaced whole.
    EXPECT_EQ( pVolume->GetPosition(), CShortPair( 3, 4 ) );
    EXPECT_TRUE( pVolume->GetSlider() == CString( "Slider" ) );
    EXPECT_FLOAT_EQ( pVolume->GetMinValue(), 0.0f );
    EXPECT_TRUE( pVolume->IsHorizontal() );
    EXPECT_TRUE( _pGui->GetTypeOf<CScrollbarType>( CString( "Partless" ) )->IsHorizontal() );
}

TEST_F( ScrollBarTest, BrokenTypesMakeBarsThatNeitherHangNorCrash )
{
    CExpectAssertions Expected;
    // An empty range: one value, and nothing divides by 0.
    CScrollBar* pEmpty = Make( "Volume" );
    pEmpty->SetRange( CDiscreteRange( CFixed( 0 ), CFixed( 0 ), CFixed( 0 ) ) );
    EXPECT_EQ( pEmpty->GetRange().GetCount(), 1 );
    Click( 190, 8 );
    Drag( pEmpty, 100 );
    EXPECT_FLOAT_EQ( pEmpty->GetValue(), 0.0f );
    // No range, no parts that can be found: a bar without them, logged.
    CScrollBar* pPartless = Make( "Partless" );
    EXPECT_FALSE( Expected.Saw( "pTypeS" ) );
    EXPECT_EQ( pPartless->GetRange().GetCount(), 1 );
    EXPECT_EQ( pPartless->GetLeftButton(), nullptr );
    EXPECT_EQ( pPartless->GetSlider(), nullptr );
    pPartless->SetValue( 3.0f );
    pPartless->Recalculate( 50 );
    pPartless->SetSize( CShortPair( 10, 10 ) );
    Frame();
    EXPECT_NE( _pGui->CreateScrollBar( CString( "Nowhere" ) ), nullptr ); // an inert bar
}

TEST_F( ScrollBarTest, ClosingTakesThePartsAndClearingIsClean )
{
    CScrollBar* pBar = Make( "Volume" );
    EXPECT_EQ( _pGui->GetObjectCount(), 5 );
    pBar->Close();
    Frame();
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
    EXPECT_TRUE( _pGraphics->GetRenderList().empty() );
    Make( "Volume" );
    Make( "Upright" );
    _pGui->Clear();
    EXPECT_EQ( _pGraphics->GetSpriteLayer().GetFirstChild(), nullptr );
}
} // namespace
