// Check boxes and radio button groups: the toggle frame by frame, the
// notifications and their order, group selection, and the lifetimes of
// groups and their members.

#include "assertionguard.h"
#include "gui/checkbox.h"
#include "gui/radiobuttongroup.h"
#include "gui/textbox.h"
#include "tests/gui/widgetfixture.h"

namespace
{
using namespace widgettest;

// Listens to a box and to a group with the same object and appends one word per notification to a
// shared list, so tests compare the order of events across several senders as one sequence.
class CBoxRecorder : public CCheckBoxListener, public CRadioButtonGroupListener
{
public:
    // The list is borrowed and must outlive the recorder. The prefix tells senders apart when
    // several recorders write to one list, as "slow:check" and "fast:check" do.
    explicit CBoxRecorder( TEvents* pEvents, std::string Prefix = "" ) : _pEvents( pEvents ), _Prefix( std::move( Prefix ) ) {}
    void OnClick() override { _pEvents->push_back( _Prefix + "click" ); }
    void OnCheck() override { _pEvents->push_back( _Prefix + "check" ); }
    void OnUncheck() override { _pEvents->push_back( _Prefix + "uncheck" ); }
    void OnSelect( CCheckBoxBase* pBox ) override
    {
        _pEvents->push_back( _Prefix + "select" );
        _pSelected = pBox;
    }
    // The overload without a box is the group's notification. It is logged as "group" so that it
    // can't be confused with a box's own "select".
    void OnSelect() override { _pEvents->push_back( _Prefix + "group" ); }

    TEvents* _pEvents;
    std::string _Prefix;
    CCheckBoxBase* _pSelected = nullptr;
};

// Slow and Fast stand 100 apart so that one mouse point can hit just one of them. "Speeds" also
// lists an empty name and "Missing", neither of which has a button type, and "Inherits" sets
// nothing but its parent.
const char* const BOX_TYPES =
    "textBoxType = { name = \"defaultTextBox\" font = \"caption\" }\n"
    "textBoxType = { name = \"Tip\" font = \"caption\" }\n"
    "guiButtonType = { name = \"Box\" quadTextureSprite = \"ButtonSprite\" position = { x = 100 y = 100 }\n"
    "  tooltip = \"Tip\" tooltipText = \"Soon\" }\n"
    "guiButtonType = { name = \"NoTip\" quadTextureSprite = \"ButtonSprite\" tooltip = \"NOTOOLTIP\" }\n"
    "radioButtonGroupType = { name = \"Speeds\" priority = 7\n"
    "  radioButton = \"Slow\" radioButton = \"\" radioButton = \"Fast\" radioButton = \"Missing\"\n"
    "  guiButtonType = { name = \"Slow\" quadTextureSprite = \"ButtonSprite\" position = { x = 100 y = 100 } }\n"
    "  guiButtonType = { name = \"Fast\" quadTextureSprite = \"ButtonSprite\" position = { x = 200 y = 100 } }\n"
    "}\n"
    "radioButtonGroupType = { name = \"Inherits\" parent = \"Speeds\" }\n";

class CheckBoxTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before any type can be read. A failed assertion here
        // keeps the test body from running without its types.
        WidgetTest::SetUp();
        ASSERT_TRUE( ReadGui( BOX_TYPES ) );
    }
    // One frame with the mouse at a point.
    void Step( int x, int y, bool bLeft, bool bRight = false )
    {
        // Clearing first means that _Events holds the notifications of the last frame only. After
        // several Steps in a row the earlier ones are gone.
        _Events.clear();
        MoveTo( x, y );
        _Mouse._bLeft = bLeft;
        _Mouse._bRight = bRight;
        Frame();
    }
    // The point (110, 110) lies on a box placed at (100, 100), and (600, 600) lies well away from
    // it.
    void Step( bool bOver, bool bLeft ) { Step( bOver ? 110 : 600, bOver ? 110 : 600, bLeft ); }

    TEvents _Events;
    CBoxRecorder _Recorder{ &_Events };
};

// The value changes only when the button is released over a box on which it was also pressed.
// Until then only the state and the sprite frame change, as a preview.
TEST_F( CheckBoxTest, ToggleFrameByFrame )
{
    CCheckBox* pBox = _pGui->CreateCheckBox( CString( "Box" ) );
    pBox->AddListener( &_Recorder );
    struct
    {
        // The input of the frame: whether the mouse is over the box, and whether the left button
        // is held.
        bool bOver, bLeft;
        // The state is 2 while the mouse hovers with the button up. Otherwise it is the value
        // shown, 0 or 1, which differs from nValue during a press: the third row shows 1 while the
        // value is still 0.
        int nState, nValue;
        // Sprite frame 1 shows unchecked and 2 shows checked. Hovering has no frame of its own,
        // which is why state 2 appears with both.
        uint16_t nFrame;
        TEvents Events;
    } Frames[] = {
        { false, false, 0, 0, 1, {} },
        { true, false, 2, 0, 1, {} },                             // hovering keeps the frame
        { true, true, 1, 0, 2, {} },                              // previews checked
        { true, false, 2, 1, 2, { "click", "check", "select" } },
        { false, false, 1, 1, 2, {} },
        { true, true, 0, 1, 1, {} },                              // previews unchecked
        { false, true, 1, 1, 2, {} },                             // left: back to the value
        { true, true, 0, 1, 1, {} },
        { true, false, 2, 0, 1, { "uncheck" } },
        { false, true, 0, 0, 1, {} },                             // pressed elsewhere,
        { true, false, 2, 0, 1, {} },                             // released over: nothing
    };
    int n = 0;
    for ( const auto& f : Frames )
    {
        // Each row continues from the state the previous one left, so rows can't be reordered or
        // removed on their own.
        Step( f.bOver, f.bLeft );
        EXPECT_EQ( pBox->GetState(), f.nState ) << "frame " << n;
        EXPECT_EQ( pBox->GetValue(), f.nValue ) << "frame " << n;
        EXPECT_EQ( pBox->GetSprite()->GetFrame(), f.nFrame ) << "frame " << n;
        EXPECT_EQ( _Events, f.Events ) << "frame " << n;
        ++n;
    }
    // Only checking sends "select". The later uncheck sent none, so the recorder still holds the
    // box from the fourth row.
    EXPECT_EQ( _Recorder._pSelected, pBox );
}

TEST_F( CheckBoxTest, DisabledBoxIsNeverToggledButHovers )
{
    CCheckBox* pBox = _pGui->CreateCheckBox( CString( "Box" ) );
    pBox->AddListener( &_Recorder );
    pBox->CheckSilently();
    pBox->Disable();
    // Two complete clicks over the box, each a press followed by a release.
    for ( bool bLeft : { true, false, true, false } )
        Step( true, bLeft );
    EXPECT_TRUE( _Events.empty() );
    // Disabled is a value of its own that takes the place of checked, so the earlier check is not
    // kept anywhere in the value.
    EXPECT_EQ( pBox->GetValue(), CCheckBox::STATE_DISABLED );
    // The tooltip needs hovering time before it shows, so the clock moves on before the next frame
    // over the box.
    Advance( 1.0 );
    Step( true, false );
    EXPECT_TRUE( pBox->GetTooltipBox()->IsTextShown() );
    Step( false, false );
    // With the mouse gone the sprite shows the disabled frame, neither the unchecked 1 nor the
    // checked 2.
    EXPECT_EQ( pBox->GetSprite()->GetFrame(), 4 );
    // Enabling leaves it unchecked, whatever it was.
    pBox->Enable();
    EXPECT_FALSE( pBox->IsChecked() );
}

TEST_F( CheckBoxTest, CheckAndUncheckTellTheirOwnEventOnly )
{
    CExpectAssertions Expected;
    // No frame runs in this test, so _Events collects everything from here on and the single
    // comparison below covers all four calls.
    CCheckBox* pBox = _pGui->CreateCheckBox( CString( "NoTip" ) );
    pBox->AddListener( &_Recorder );
    pBox->Check();
    pBox->Uncheck();
    pBox->CheckSilently();
    pBox->SetUnchecked();
    // Check and Uncheck send one event each, without the "click" and "select" that a mouse click
    // adds. CheckSilently and SetUnchecked send nothing.
    EXPECT_EQ( _Events, ( TEvents{ "check", "uncheck" } ) );
    // A member's Check sets the clicked flag, read once.
    pBox->SetGroupMember( true );
    pBox->Check();
    EXPECT_TRUE( pBox->TakeClicked() );
    EXPECT_FALSE( pBox->TakeClicked() );
    // "NOTOOLTIP" is an ordinary type name here, and no type has it: the
    // tooltip takes the default box, and only the log says so.
    EXPECT_EQ( _pGui->GetObjectCount(), 2 );
    EXPECT_FALSE( Expected.Saw( "pType" ) );
    EXPECT_TRUE( pBox->GetTooltipBox()->GetFontName() == CString( "caption" ) );
    pBox->SetText( CString( "Label" ), nullptr );
    EXPECT_TRUE( pBox->GetLabelText() == CString( "Label" ) );
}

TEST_F( CheckBoxTest, ClosingTakesTheTooltipBoxAlong )
{
    CCheckBox* pBox = _pGui->CreateCheckBox( CString( "Box" ) );
    EXPECT_EQ( _pGui->GetObjectCount(), 2 );
    // Close only marks the box; the next frame deletes it. That frame has the mouse over the box,
    // to show that a closed box draws nothing and brings up no tooltip.
    pBox->Close();
    Step( true, false );
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
    EXPECT_TRUE( _pGraphics->GetRenderList().empty() );
}

// Both members and the group report into the same _Events, each under its own name, which makes
// the order between them visible.
class RadioGroupTest : public CheckBoxTest
{
protected:
    void SetUp() override
    {
        CheckBoxTest::SetUp();
        // "Missing" names no button type: logged, and the group goes without.
        _pGroup = _pGui->CreateRadioButtonGroup( CString( "Speeds" ) );
        ASSERT_NE( _pGroup, nullptr );
        // Names are looked up without regard to case: "slow" finds "Slow" and "FAST" finds "Fast".
        // The cast is unchecked and relies on the group having made CCheckBox members.
        _pSlow = static_cast<CCheckBox*>( _pGroup->GetButton( CString( "slow" ) ) );
        _pFast = static_cast<CCheckBox*>( _pGroup->GetButton( CString( "FAST" ) ) );
        ASSERT_TRUE( _pSlow && _pFast );
        // These listeners join after the group has attached itself to its members, so the group
        // reacts to an event before they record it.
        _pSlow->AddListener( &_SlowEvents );
        _pFast->AddListener( &_FastEvents );
        _pGroup->AddListener( &_Recorder );
    }
    // A press frame and a release frame. Since Step clears the list, only what the release caused
    // remains afterwards.
    void Click( CCheckBox* pBox )
    {
        // 110 falls on Slow, placed at x 100, and 210 on Fast, placed at x 200. Any box other than
        // _pSlow is taken to be Fast.
        const int x = pBox == _pSlow ? 110 : 210;
        Step( x, 110, true );
        Step( x, 110, false );
    }

    CRadioButtonGroup* _pGroup = nullptr;
    CCheckBox* _pSlow = nullptr;
    CCheckBox* _pFast = nullptr;
    CBoxRecorder _SlowEvents{ &_Events, "slow:" };
    CBoxRecorder _FastEvents{ &_Events, "fast:" };
};

TEST_F( RadioGroupTest, ClickingOneUnchecksTheOthers )
{
    // A new group: members unchecked, nothing selected.
    EXPECT_EQ( _pGroup->GetSelected(), nullptr );
    EXPECT_FALSE( _pSlow->IsChecked() || _pFast->IsChecked() );
    EXPECT_EQ( _pGroup->GetPriority(), 7.0f );

    // The group hears each event first (it listened first); it unchecks
    // the other members with notification, checked or not.
    Click( _pSlow );
    // On the click the group unchecks Fast before Slow's recorder hears it. On the selection the
    // group again comes first and tells its own listener, then Slow's recorder gets "select".
    EXPECT_EQ( _Events, ( TEvents{ "fast:uncheck", "slow:click", "slow:check", "group", "slow:select" } ) );
    EXPECT_EQ( _pGroup->GetSelected(), _pSlow );

    // Clicking the checked member changes nothing and tells nobody.
    Click( _pSlow );
    // A plain check box would be unchecked by this second click; a group member stays checked, so
    // a click can't leave the group without a selection.
    EXPECT_TRUE( _Events.empty() );
    EXPECT_TRUE( _pSlow->IsChecked() );

    Click( _pFast );
    EXPECT_EQ( _Events, ( TEvents{ "slow:uncheck", "fast:click", "fast:check", "group", "fast:select" } ) );
    EXPECT_TRUE( _pFast->IsChecked() );
    EXPECT_FALSE( _pSlow->IsChecked() );
    EXPECT_EQ( _pGroup->GetSelected(), _pFast );
}

TEST_F( RadioGroupTest, SelectTellsNoOne )
{
    Click( _pSlow );
    // Drops the events of the click, so that anything found below must come from Select.
    _Events.clear();
    _pGroup->Select( CString( "Fast" ) );
    EXPECT_TRUE( _Events.empty() );
    EXPECT_TRUE( _pFast->IsChecked() );
    EXPECT_FALSE( _pSlow->IsChecked() );
    EXPECT_EQ( _pGroup->GetSelected(), _pFast );
    // An unknown name is a way to clear the group: all members are unchecked and nothing stays
    // selected.
    _pGroup->Select( CString( "Nobody" ) );
    EXPECT_FALSE( _pFast->IsChecked() || _pSlow->IsChecked() );
    EXPECT_EQ( _pGroup->GetSelected(), nullptr );
}

TEST_F( RadioGroupTest, ScreenGroupsAndDuplicateNames )
{
    CExpectAssertions Expected;
    // This group lives on the stack and is not made by the manager. It is destroyed at the end of
    // the test, before the boxes that the manager still holds.
    CRadioButtonGroup Group( _pGraphics.get(), _pGui.get() );
    CCheckBox* a = _pGui->CreateCheckBox( CString( "NoTip" ) );
    CCheckBox* b = _pGui->CreateCheckBox( CString( "NoTip" ) );
    // Checked beforehand so that the uncheck done by AddButton can be seen.
    a->CheckSilently();
    a->AddListener( &_Recorder );
    Group.AddButton( a, CString( "one" ) );
    // Joining a group unchecks the box and notifies its listeners, unlike Select.
    EXPECT_EQ( _Events, ( TEvents{ "uncheck" } ) );
    Group.AddButton( nullptr, CString( "two" ) );
    Group.AddButton( b, CString( "ONE" ) );
    // "ONE" equals "one" when case is ignored, so the second box meets an entry already in use.
    // That is reported, and the later box then takes the name.
    EXPECT_TRUE( Expected.Saw( "( *ppNode )->_Data == INVALID" ) );
    EXPECT_EQ( Group.GetButton( CString( "one" ) ), b );
    // The replaced box no longer reaches the group.
    EXPECT_FALSE( a->Contains( &Group ) );
    EXPECT_TRUE( b->Contains( &Group ) );
}

TEST_F( RadioGroupTest, PriorityInheritedAndGroupClosesWhatItMade )
{
    CExpectAssertions Expected;
    CRadioButtonGroup* pOther = _pGui->CreateRadioButtonGroup( CString( "Inherits" ) );
    EXPECT_EQ( pOther->GetPriority(), 7.0f );
    EXPECT_EQ( pOther->GetButton( CString( "Slow" ) ), nullptr ); // its parent's button types are not its own

    const int nBefore = _pGui->GetObjectCount();
    _pGroup->Close();
    Frame();
    // The three are the group and its members Slow and Fast. The empty name and "Missing" never
    // produced a box.
    EXPECT_EQ( _pGui->GetObjectCount(), nBefore - 3 );
}

TEST_F( RadioGroupTest, MembersAndGroupMayGoInEitherOrder )
{
    // A screen's group outlives a member the manager deletes, and the
    // manager may delete a group before its members.
    auto pGroup = std::make_unique<CRadioButtonGroup>( _pGraphics.get(), _pGui.get() );
    CCheckBox* a = _pGui->CreateCheckBox( CString( "Box" ) );
    pGroup->AddButton( a, CString( "a" ) );
    pGroup->Select( CString( "a" ) );
    a->Close();
    Frame();
    // The group has to forget a deleted member both under its name and as the selection, or it
    // would be left with a dangling pointer.
    EXPECT_EQ( pGroup->GetButton( CString( "a" ) ), nullptr );
    EXPECT_EQ( pGroup->GetSelected(), nullptr );
    pGroup.reset();

    // No frame runs between Close and Clear, so the closed group and its members are still present
    // and are deleted in one go.
    _pGroup->Close();
    _pGui->Clear(); // everything at once
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
}
} // namespace
