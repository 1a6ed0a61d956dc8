// Drag buttons, resizeable drag buttons and tracks, frame by frame.

#include "assertionguard.h"
#include "gui/buttondrag.h"
#include "gui/buttondragresizeable.h"
#include "gui/hovertooltip.h"
#include "gui/textbox.h"
#include "gui/track.h"
#include "tests/gui/widgetfixture.h"

namespace
{
using namespace widgettest;

// Writes one word per callback, in the order of the calls, so that a test can compare a whole
// frame's events with a list.
class CDragRecorder : public CButtonListener
{
public:
    explicit CDragRecorder( TEvents* pEvents ) : _pEvents( pEvents ) {}
    void OnClick() override { _pEvents->push_back( "click" ); }
    void OnDrag() override { _pEvents->push_back( "drag" ); }
    void OnPress() override { _pEvents->push_back( "press" ); }
    void OnOut() override { _pEvents->push_back( "out" ); }
    void OnOver() override { _pEvents->push_back( "over" ); }
    // Not owned: the list has to outlive the recorder.
    TEvents* _pEvents;
};

class DragTest : public WidgetTest
{
protected:
    // The base set-up comes first, as reading the definitions and looking up the type both need
    // what it makes. If reading fails, the ASSERT returns and _pType stays null.
    void SetUp() override
    {
        WidgetTest::SetUp();
        ASSERT_TRUE( ReadGui( "textBoxType = { name = \"Tip\" font = \"caption\" }\n"
                              "guiButtonType = { name = \"Handle\" quadTextureSprite = \"ButtonSprite\"\n"
                              "  position = { x = 100 y = 100 } tooltip = \"Tip\" tooltipText = \"Drag me\" }\n" ) );
        _pType = _pGui->GetTypeOf<CButtonType>( CString( "Handle" ) );
    }
    // Runs one frame with the pointer at (110, 110), on the handle placed at (100, 100), or far
    // off at (600, 600). Events are cleared first, so _Events holds those of this frame alone.
    void Step( bool bOver, bool bLeft )
    {
        _Events.clear();
        MoveTo( bOver ? 110 : 600, bOver ? 110 : 600 );
        _Mouse._bLeft = bLeft;
        Frame();
    }

    CButtonType* _pType = nullptr;
    // Declared before _Recorder, which is given its address.
    TEvents _Events;
    CDragRecorder _Recorder{ &_Events };
};

// A drag begins only if an earlier frame had the pointer on the button with the left button up.
// Each row builds on the state left by the row before, so the order of the rows matters.
TEST_F( DragTest, DragStartsOnlyFromAButtonThatWasRestedOn )
{
    CButtonDrag* pDrag = _pGui->CreateDragButton( CString( "Handle" ) );
    pDrag->AddListener( &_Recorder );
    struct
    {
        bool bOver, bLeft;
        // In these rows 0 is at rest, 4 is being dragged, and 5 is a press that began elsewhere
        // and was swept onto the button.
        int nState;
        TEvents Events;
    } Frames[] = {
        { true, false, 0, {} },
        { true, true, 4, { "click" } },    // pressed while resting on it
        { false, true, 4, { "click" } },   // every frame while held, wherever the cursor
        { true, false, 0, { "click" } },   // one more on release over it
        { false, true, 0, {} },            // held elsewhere, swept onto it:
        { true, true, 5, {} },             // nothing until release
        { true, true, 5, {} },
        { true, false, 0, {} },
        { true, true, 4, { "click" } },
        { false, false, 0, {} },           // released elsewhere: no click
    };
    int n = 0;
    for ( const auto& f : Frames )
    {
        Step( f.bOver, f.bLeft );
        EXPECT_EQ( pDrag->GetState(), f.nState ) << "frame " << n;
        EXPECT_EQ( _Events, f.Events ) << "frame " << n;
        ++n;
    }
    // It moves only through its owner.
    EXPECT_EQ( pDrag->GetPosition(), CShortPair( 100, 100 ) );
    // The move is relative: (100, 100) plus (50, -5) gives (150, 95).
    pDrag->MoveBy( CShortPair( 50, -5 ) );
    EXPECT_EQ( pDrag->GetPosition(), CShortPair( 150, 95 ) );
    // Disabled: the next frame without the left button shows it normal.
    pDrag->Disable();
    Step( false, false );
    EXPECT_EQ( pDrag->GetState(), 0 );
    EXPECT_EQ( pDrag->GetSprite()->GetFrame(), 1 );
}

TEST_F( DragTest, ResizeHandleDragsEveryHeldFrame )
{
    // Made straight from the type, not by the manager, so it has to be pushed to the manager
    // before Frame can step it.
    CButtonDragResizeable* pHandle = _pType->CreateResizeableDragButton( _pGraphics.get(), _pGui.get(), nullptr, 0, 0 );
    _pGui->PushObject( pHandle );
    pHandle->AddListener( &_Recorder );
    // With the grab on, the very first held frame already drags; no resting frame is needed before
    // it, unlike for the drag button above.
    pHandle->SetGrab( true, this );
    EXPECT_TRUE( pHandle->IsGrabbing() );
    TEvents All;
    // Step clears the events each time, so they are gathered in All: ten held frames have to give
    // exactly ten drags and nothing else.
    for ( int i = 0; i < 10; ++i )
    {
        Step( true, true );
        All.insert( All.end(), _Events.begin(), _Events.end() );
    }
    EXPECT_EQ( All, TEvents( 10, "drag" ) );
    // The release frame still reports one last drag, then "out", although the pointer is over the
    // handle.
    Step( true, false );
    EXPECT_EQ( _Events, ( TEvents{ "drag", "out" } ) );
    Step( false, false );
    EXPECT_EQ( _Events, ( TEvents{ "out" } ) );
    // Set up only here, so an assertion in the frames above would still fail the test. Setting a
    // layer on this handle is expected to assert.
    CExpectAssertions Expected;
    pHandle->SetLayer( &_pGraphics->GetSpriteLayer() );
    EXPECT_TRUE( Expected.Saw( "false" ) );
}

TEST_F( DragTest, TrackIsAPushButtonWithATooltip )
{
    CTrack* pTrack = _pGui->CreateTrack( CString( "Handle" ) );
    pTrack->AddListener( &_Recorder );
    // A track takes a press on the first frame, with no rest on it beforehand.
    Step( true, true );
    EXPECT_EQ( _Events, ( TEvents{ "press" } ) );
    Step( true, false );
    EXPECT_EQ( _Events, ( TEvents{ "click" } ) ); // no OnOver from a track
    // One second is past the half-second wait for a tooltip and short of the two seconds after
    // which a later text would replace it.
    Advance( 1.0 );
    Step( true, false );
    CTextBox* pTip = pTrack->GetTooltipBox();
    ASSERT_NE( pTip, nullptr );
    EXPECT_TRUE( pTip->IsTextShown() );
    EXPECT_TRUE( pTip->GetText() == CString( "Drag me" ) );
    // Below the track, from the pointer's column.
    EXPECT_EQ( pTip->GetPosition().GetFirst(), 110 + CHoverTooltip::POINTER_WIDTH );
    EXPECT_GT( pTip->GetPosition().GetSecond(), 110 );
    Step( false, false );
    EXPECT_EQ( _Events, ( TEvents{ "out" } ) );
    EXPECT_FALSE( pTip->IsTextShown() );
    pTrack->Close();
    // Close only marks the end of the track; the manager's next frame removes it together with its
    // tooltip box, which brings the count to 0.
    Frame();
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
}
} // namespace
