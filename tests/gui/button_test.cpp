// Buttons: the press and hover state machine frame by frame, tooltips on a
// hand-moved clock, placement by orientation, labels, the multi-sprite
// layout and the button type's reading and inheritance.

#include <algorithm>

#include "assertionguard.h"
#include "gui/buttonstandard.h"
#include "gui/hovertooltip.h"
#include "gui/property.h"
#include "gui/textbox.h"
#include "tests/gui/widgetfixture.h"

namespace
{
using namespace widgettest;

class CButtonRecorder : public CButtonListener
{
public:
    explicit CButtonRecorder( TEvents* pEvents ) : _pEvents( pEvents ) {}
    void OnClick() override { Record( "click" ); }
    void OnDrag() override { Record( "drag" ); }
    void OnPress() override { Record( "press" ); }
    void OnOut() override { Record( "out" ); }
    void OnOver() override { Record( "over" ); }
    void Record( const char* pEvent )
    {
        _pEvents->push_back( pEvent );
        if ( _pRemoveFrom && std::string( pEvent ) == "click" )
            _pRemoveFrom->RemoveListener( this );
    }

    TEvents* _pEvents;
    CButton* _pRemoveFrom = nullptr; // removes itself on its first click
};

const char* const BUTTON_TYPES =
    "textBoxType = { name = \"defaultTextBox\" font = \"caption\" }\n"
    "textBoxType = { name = \"Tip\" font = \"caption\" }\n"
    "guiButtonType = { name = \"Ok\" quadTextureSprite = \"ButtonSprite\" position = { x = 100 y = 100 }\n"
    "  tooltip = \"Tip\" tooltipText = \"Soon\" delayedTooltipText = \"Later\" }\n"
    "guiButtonType = { name = \"Once\" quadTextureSprite = \"ButtonSprite\" position = { x = 100 y = 100 }\n"
    "  tooltip = \"Tip\" tooltipText = \"Soon\" }\n"
    "guiButtonType = { name = \"Plain\" quadTextureSprite = \"ButtonSprite\" tooltip = \"NOTOOLTIP\"\n"
    "  position = { x = 100 y = 100 } buttonText = \"Label\" }\n"
    "guiButtonType = { name = \"Right\" quadTextureSprite = \"ButtonSprite\" orientation = \"UPPER_RIGHT\"\n"
    "  position = { x = -68 y = 10 } tooltip = \"Tip\" }\n"
    "guiButtonType = { name = \"Multi\" quadTextureSprite = \"MultiBase\" }\n"
    "guiButtonType = { name = \"Stray\" quadTextureSprite = \"ButtonSprite\" tooltip = \"NoSuchBox\"\n"
    "  position = { x = 100 y = 100 } }\n";

class ButtonTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        ASSERT_TRUE( ReadGui( BUTTON_TYPES ) );
    }
    CButtonStandard* Make( const char* pType )
    {
        CButtonStandard* pButton = _pGui->CreateButton( CString( pType ) );
        pButton->AddListener( &_Recorder );
        return pButton;
    }
    // One frame with the mouse over the button at (100, 100) or far away.
    void Step( bool bOver, bool bLeft, bool bRight = false )
    {
        _Events.clear();
        MoveTo( bOver ? 110 : 600, bOver ? 110 : 600 );
        _Mouse._bLeft = bLeft;
        _Mouse._bRight = bRight;
        Frame();
    }

    TEvents _Events;
    CButtonRecorder _Recorder{ &_Events };
};

TEST_F( ButtonTest, StateMachineFrameByFrame )
{
    CButtonStandard* pButton = Make( "Ok" );
    struct
    {
        bool bOver, bLeft, bRight;
        int nState;
        uint16_t nFrame;
        TEvents Events;
    } Frames[] = {
        { false, false, false, 0, 1, { "out" } },   // never under the cursor: OnOut every frame
        { true, false, false, 2, 3, { "over" } },   // hovering: OnOver on the first frame only
        { true, false, false, 2, 3, {} },
        { true, false, true, 2, 3, {} },            // right button: unchanged
        { true, true, false, 1, 2, { "press" } },   // OnPress every frame while held
        { true, true, false, 1, 2, { "press" } },
        { true, false, false, 2, 3, { "click", "over" } },
        { false, true, false, 0, 1, { "out" } },    // press outside, sweep onto it, release
        { true, true, false, 1, 2, { "press" } },
        { true, false, false, 2, 3, { "click", "over" } },
        { true, true, false, 1, 2, { "press" } },   // press on it, leave, release outside
        { false, true, false, 0, 1, { "out" } },
        { false, false, false, 0, 1, { "out" } },
        { true, false, false, 2, 3, { "over" } },
    };
    int nFrame = 0;
    for ( const auto& f : Frames )
    {
        Step( f.bOver, f.bLeft, f.bRight );
        EXPECT_EQ( pButton->GetState(), f.nState ) << "frame " << nFrame;
        EXPECT_EQ( pButton->GetSprite()->GetFrame(), f.nFrame ) << "frame " << nFrame;
        EXPECT_EQ( _Events, f.Events ) << "frame " << nFrame;
        ++nFrame;
    }
}

TEST_F( ButtonTest, DisabledButtonIgnoresInputUntilEnabled )
{
    CButtonStandard* pButton = Make( "Ok" );
    pButton->Disable();
    for ( bool bLeft : { true, false } )
    {
        Step( true, bLeft );
        EXPECT_TRUE( _Events.empty() );
        EXPECT_EQ( pButton->GetState(), CButton::STATE_DISABLED );
        EXPECT_EQ( pButton->GetSprite()->GetFrame(), 4 );
    }
    pButton->Enable();
    EXPECT_EQ( pButton->GetState(), CButton::STATE_NORMAL );
    Step( true, true );
    pButton->Enable(); // a pressed button stays pressed
    EXPECT_EQ( pButton->GetState(), CButton::STATE_PRESSED );
}

TEST_F( ButtonTest, ListenerRemovingItselfDuringClickIsSafe )
{
    CButtonStandard* pButton = Make( "Ok" );
    TEvents Other;
    CButtonRecorder Second( &Other );
    _Recorder._pRemoveFrom = pButton;
    pButton->AddListener( &Second );
    Step( true, true );
    Step( true, false );
    EXPECT_EQ( _Events, ( TEvents{ "click" } ) );
    EXPECT_EQ( Other, ( TEvents{ "press", "click", "over" } ) );
    Step( false, false );
    EXPECT_TRUE( _Events.empty() );
    EXPECT_EQ( Other.back(), "out" );
}

TEST_F( ButtonTest, TooltipAfterHalfASecondDelayedTextAfterTwo )
{
    CButtonStandard* pButton = Make( "Ok" );
    CTextBox* pTip = pButton->GetTooltipBox();
    ASSERT_NE( pTip, nullptr );
    Step( true, false ); // the clock starts
    Advance( 0.3 );
    Step( true, false );
    EXPECT_FALSE( pTip->IsTextShown() );
    Advance( 0.7 );
    Step( true, false );
    EXPECT_TRUE( pTip->IsTextShown() );
    EXPECT_TRUE( pTip->GetText() == CString( "Soon" ) );
    // Below the 32-pixel button, from the pointer's column (at 110, 110).
    EXPECT_EQ( pTip->GetPosition(), CShortPair( 110 + CHoverTooltip::POINTER_WIDTH, 132 + CHoverTooltip::GAP ) );
    Advance( 2.0 );
    Step( true, false );
    EXPECT_TRUE( pTip->IsTextShown() );
    EXPECT_TRUE( pTip->GetText() == CString( "Later" ) );
    // Leaving hides it and stops the clock: the next hover starts again.
    Step( false, false );
    EXPECT_FALSE( pTip->IsTextShown() );
    Step( true, false );
    Advance( 0.3 );
    Step( true, false );
    EXPECT_FALSE( pTip->IsTextShown() );
}

// A button without a later text keeps its tooltip's text after two seconds,
// rather than an empty box over the screen.
TEST_F( ButtonTest, WithoutADelayedTextTheTooltipKeepsItsText )
{
    CButtonStandard* pButton = Make( "Once" );
    CTextBox* pTip = pButton->GetTooltipBox();
    ASSERT_NE( pTip, nullptr );
    Step( true, false );
    Advance( 1.0 );
    Step( true, false );
    EXPECT_TRUE( pTip->GetText() == CString( "Soon" ) );
    Advance( 2.0 );
    Step( true, false );
    EXPECT_TRUE( pTip->IsTextShown() );
    EXPECT_TRUE( pTip->GetText() == CString( "Soon" ) ) << "[" << pTip->GetText().GetCharPtr() << "]";
}

// A greyed button says why only when it has a reason, and a tooltip
// without a text is never shown, whatever the state.
TEST_F( ButtonTest, AGreyedButtonSaysWhyAndAnEmptyTooltipIsNeverShown )
{
    struct
    {
        bool bDisabled;
        const char* pReason;
        const char* pText;
        const char* pShown; // null: nothing shown
    } const Cases[] = { { true, "Choose a name first", "Soon", "Choose a name first" },
                        { true, "", "Soon", nullptr },
                        { false, "", "", nullptr },
                        { false, "Choose a name first", "Soon", "Soon" } };
    for ( const auto& Case : Cases )
    {
        CButtonStandard* pButton = Make( "Once" );
        pButton->SetTooltipText( CString( Case.pText ) );
        pButton->SetDisabledTooltipText( CString( Case.pReason ) );
        if ( Case.bDisabled )
            pButton->Disable();
        CTextBox* pTip = pButton->GetTooltipBox();
        ASSERT_NE( pTip, nullptr );
        Step( true, false );
        Advance( 0.7 );
        Step( true, false );
        EXPECT_EQ( pTip->IsTextShown(), Case.pShown != nullptr ) << Case.pReason << "/" << Case.pText;
        if ( Case.pShown )
        {
            EXPECT_TRUE( pTip->GetText() == CString( Case.pShown ) ) << pTip->GetText().GetCharPtr();
        }
        // Clicked while greyed: nothing happens.
        Step( true, true );
        Step( true, false );
        EXPECT_EQ( std::count( _Events.begin(), _Events.end(), "click" ), Case.bDisabled ? 0 : 1 );
        Step( false, false );
        EXPECT_FALSE( pTip->IsTextShown() );
        pButton->Close();
        Frame();
    }
}

// A button shown where the pointer rests (a dialog opening under it) shows
// no tooltip at once, neither where the box was made nor anywhere: only a
// hover of half a second does, beside the button; hidden and shown again
// after that, the tooltip comes back where it was placed.
TEST_F( ButtonTest, AButtonShownUnderThePointerWaitsForTheHoverBeforeItsTooltip )
{
    CButtonStandard* pButton = Make( "Ok" );
    CTextBox* pTip = pButton->GetTooltipBox();
    ASSERT_NE( pTip, nullptr );
    pButton->Hide();
    Step( true, false );
    pButton->Show();
    EXPECT_FALSE( pTip->IsTextShown() );
    Step( true, false );
    EXPECT_FALSE( pTip->IsTextShown() );
    Advance( 0.7 );
    Step( true, false );
    EXPECT_TRUE( pTip->IsTextShown() );
    EXPECT_EQ( pTip->GetPosition(), CShortPair( 110 + CHoverTooltip::POINTER_WIDTH, 132 + CHoverTooltip::GAP ) );
    pButton->Hide();
    EXPECT_FALSE( pTip->IsTextShown() );
    pButton->Show();
    EXPECT_TRUE( pTip->IsTextShown() );
}

TEST_F( ButtonTest, NoTooltipTypeMakesNoBoxButStillHovers )
{
    CButtonStandard* pButton = Make( "Plain" );
    EXPECT_EQ( pButton->GetTooltipBox(), nullptr );
    Step( true, false );
    Advance( 1.0 );
    Step( true, false );
    EXPECT_EQ( pButton->GetSprite()->GetFrame(), 3 );
    // A label without a font: none is drawn and SetText only stores it.
    pButton->SetText( CString( "New" ), nullptr );
    EXPECT_TRUE( pButton->GetLabelText() == CString( "New" ) );
    EXPECT_EQ( _pGui->GetObjectCount(), 1 );
}

TEST_F( ButtonTest, ATooltipBoxTheFileLacksTakesTheDefaultBoxWithoutAnAssertion )
{
    // The GUI file names the box: a file is input, so the tooltip takes the
    // default box (the guard fails the test on an assertion).
    CButtonStandard* pButton = Make( "Stray" );
    ASSERT_NE( pButton->GetTooltipBox(), nullptr );
    EXPECT_TRUE( pButton->GetTooltipBox()->GetFontName() == CString( "caption" ) );
    EXPECT_EQ( _pGui->GetObjectCount(), 2 );
}

TEST_F( ButtonTest, UpperRightIsMeasuredFromTheScreenEdgeButTheTooltipIsNot )
{
    // Its whole 32 pixels wide face stands 68 pixels from the right edge.
    CButtonStandard* pButton = Make( "Right" );
    _pGraphics->RenderSpriteLayer();
    EXPECT_FLOAT_EQ( pButton->GetSprite()->GetPosition().x, 924.0f );
    EXPECT_EQ( pButton->GetTooltipBox()->GetPosition(), CShortPair( -38, 20 ) );
    // Hovering it where it is drawn.
    _Events.clear();
    MoveTo( 930, 20 );
    Frame();
    EXPECT_EQ( _Events, ( TEvents{ "over" } ) );
}

TEST_F( ButtonTest, ClosingClosesTheTooltipAndTheManagerDeletesBoth )
{
    CButtonStandard* pButton = Make( "Ok" );
    EXPECT_EQ( _pGui->GetObjectCount(), 2 );
    pButton->Close();
    EXPECT_FALSE( pButton->GetSprite()->IsVisible() );
    Step( true, false ); // no longer picked, then deleted
    EXPECT_TRUE( _Events.empty() );
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
    EXPECT_TRUE( _pGraphics->GetRenderList().empty() );
}

TEST_F( ButtonTest, MultiSpriteButtonLaysItsSpritesOutInColumns )
{
    auto* pType = _pGui->GetTypeOf<CButtonType>( CString( "Multi" ) );
    ASSERT_NE( pType, nullptr );
    CButtonMultiSprite* pButton = pType->CreateMultiSpriteButton( _pGraphics.get(), _pGui.get(), nullptr, 0, 0 );
    _pGui->PushObject( pButton );
    CPropertyArray Properties;
    Properties.Add( CString( "sprites" ), CProperty( "IconSprite;IconSprite;IconSprite" ) );
    pButton->SetProperties( Properties );
    // 100 x 64 with 20 x 32 sprites: two rows, two columns 80 apart; the
    // first of each column on top (y points up).
    const CPoint Expected[] = { CPoint( 0, 32 ), CPoint( 0, 0 ), CPoint( 80, 32 ) };
    ASSERT_EQ( pButton->GetExtraSprites().size(), 3u );
    for ( int i = 0; i < 3; ++i )
    {
        const CMatrix& m = pButton->GetExtraSprites()[size_t( i )]->GetLocalMatrix();
        EXPECT_EQ( CPoint( int( m.m[3][0] ), int( m.m[3][1] ) ), Expected[i] ) << i;
    }
    pButton->SetState( CButton::STATE_DISABLED );
    pButton->UpdateVisual( _Mouse );
    for ( CGraphicalObject* pSprite : pButton->GetExtraSprites() )
        EXPECT_EQ( pSprite->GetFrame(), 4 );
    // A sprite taller than the button has no place; an array without
    // "sprites" adds none.
    pButton->SetProperties( CPropertyArray() );
    CPropertyArray Tall;
    Tall.Add( CString( "sprites" ), CProperty( "MultiBase;TrackSprite" ) );
    CButtonMultiSprite* pSmall = _pGui->GetTypeOf<CButtonType>( CString( "Ok" ) )->CreateMultiSpriteButton(
        _pGraphics.get(), _pGui.get(), nullptr, 0, 0 );
    _pGui->PushObject( pSmall );
    pSmall->SetProperties( Tall );
    EXPECT_EQ( pSmall->GetExtraSprites().size(), 1u );
    EXPECT_EQ( pButton->GetExtraSprites().size(), 3u );
}

TEST_F( ButtonTest, TypeInheritanceAndDefaults )
{
    ASSERT_TRUE( ReadGui( "guiButtonType = { name = \"Grand\" quadTextureSprite = \"ButtonSprite\" tooltipText = \"G\" }\n"
                          "guiButtonType = { name = \"Parent\" parent = \"Grand\" }\n"
                          "guiButtonType = { name = \"Child\" parent = \"Parent\" buttonFont = \"a\" origo = \"b\" }\n"
                          "guiButtonType = { name = \"Lonely\" parent = \"NoTooltips\" }\n"
                          "guiButtonType = { name = \"NoTooltips\" quadTextureSprite = \"ArrowSprite\" }\n"
                          "guiButtonType = { name = \"Alone\" }\n"
                          "textBoxType = { name = \"Box\" }\n"
                          "guiButtonType = { name = \"OddParent\" parent = \"Box\" orientation = \"CENTER\" }\n" ) );
    auto Type = [&]( const char* p ) { return _pGui->GetTypeOf<CButtonType>( CString( p ) ); };
    EXPECT_TRUE( Type( "Child" )->GetQuadTextureSprite() == CString( "ButtonSprite" ) );
    EXPECT_TRUE( Type( "Child" )->GetTooltipText() == CString( "G" ) );
    EXPECT_TRUE( Type( "Child" )->GetDelayedTooltipText() == CString( "Please add Text To the delayTooltip" ) );
    EXPECT_TRUE( Type( "Child" )->GetButtonFont() == CString( "b" ) );
    EXPECT_EQ( Type( "Child" )->GetOrientation(), 0 );
    EXPECT_TRUE( Type( "Lonely" )->GetTooltipText() == CString( "Please add Text" ) );
    EXPECT_TRUE( Type( "Lonely" )->GetQuadTextureSprite() == CString( "ArrowSprite" ) );
    EXPECT_TRUE( Type( "Alone" )->GetTooltipText().IsEmpty() );
    EXPECT_EQ( Type( "OddParent" )->GetOrientation(), 4 );
    EXPECT_TRUE( Type( "OddParent" )->GetQuadTextureSprite().IsEmpty() );

    CExpectAssertions Expected;
    // Missing and wrong-class types give inert widgets.
    EXPECT_NE( _pGui->CreateButton( CString( "Nowhere" ) ), nullptr );
    EXPECT_NE( _pGui->CreateCheckBox( CString( "Box" ) ), nullptr );
    EXPECT_TRUE( Expected.Saw( "pType" ) );
}

TEST_F( ButtonTest, UnsupportedPlacementsAreReported )
{
    CButtonStandard* pButton = Make( "Ok" );
    CExpectAssertions Expected;
    pButton->SetPosition3D( 1, 2, 3 );
    EXPECT_TRUE( Expected.Saw( "false" ) );
    pButton->SetPosition( CShortPair( 300, 200 ) );
    EXPECT_EQ( pButton->GetPosition(), CShortPair( 300, 200 ) );
    EXPECT_EQ( pButton->GetPositionValue(), CShortPair( 100, 100 ) );
    EXPECT_EQ( Expected.GetCount(), 1 );
}
} // namespace

namespace
{
TEST_F( ButtonTest, MissingSpriteAndFontGiveAnInertButtonThatStillWorks )
{
    CExpectAssertions Expected;
    ASSERT_TRUE( ReadGui( "guiButtonType = { name = \"Broken\" quadTextureSprite = \"NoSuchSprite\"\n"
                          "  buttonText = \"Go\" buttonFont = \"NoSuchFont\" tooltip = \"NoSuchTip\" }\n" ) );
    CButtonStandard* pButton = Make( "Broken" );
    ASSERT_NE( pButton, nullptr );
    // The tooltip box the file lacks is logged, not asserted: the default
    // box stands in.
    EXPECT_FALSE( Expected.Saw( "pType" ) );
    EXPECT_NE( pButton->GetTooltipBox(), nullptr );
    EXPECT_TRUE( Expected.Saw( "Result" ) ); // the font lookup
    // Picked by nothing, it still steps, and a label set later is only kept.
    Step( true, true );
    Step( false, false );
    EXPECT_EQ( _Events, ( TEvents{ "out" } ) );
    pButton->SetText( CString( "Again" ), nullptr );
    EXPECT_TRUE( pButton->GetLabelText() == CString( "Again" ) );
    pButton->Close();
    Frame();
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
}
} // namespace
