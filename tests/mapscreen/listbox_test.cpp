// The choice and the list boxes over a plain row that records where it was
// put and whether it is shown.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "application/graphicssettings.h"
#include "gui/listbox.h"
#include "graphics/graphics.h"
#include "platform/render/recordingdevice.h"

namespace
{

// Stands in for a real row: the lists move, show and prioritise it through these overrides, which
// only store what they are given in public fields, so a test can read back the outcome of a layout
// without drawing anything.
class CTestRow : public CListOption, public CListOptionInterface
{
public:
    explicit CTestRow( int16_t nHeight = 20, int* pDeleted = nullptr ) : _nHeight( nHeight ), _pDeleted( pDeleted ) {}
    ~CTestRow() override
    {
        // Without a counter a deletion goes unrecorded; only the ownership test passes one.
        if ( _pDeleted )
            ++*_pDeleted;
    }
    void Place3D( CVector3 v ) override { _Placed3D = v; }
    void SetPosition( CPoint16 p ) override { _Position = p; }
    void SetPriority( float f ) override { _fPriority = f; }
    void Close() override {}
    // The width is fixed and only the height varies, because the height decides where the next row
    // goes and how many rows fit.
    CPoint16 GetSize() const override { return CPoint16( 50, _nHeight ); }
    void Update( CInputDevice& ) override {}
    void Show() override { _bShown = true; }
    void Hide() override { _bShown = false; }
    CPoint16 GetBasePosition() const override { return _Position; }
    CPoint16 GetPosition() const override { return _Position; }

    int16_t _nHeight;
    // Not owned, and written from the destructor, so the counter has to outlive the row.
    int* _pDeleted;
    CPoint16 _Position;
    CVector3 _Placed3D;
    // Starts at 0 so that a test can tell a row which was never given a priority.
    float _fPriority = 0.0f;
    // Starts as hidden, so a row reads as shown only after a call of Show.
    bool _bShown = false;
};

class CCountingListener : public CChoiceListener<CTestRow>
{
public:
    void OnChoiceChanged( CChoiceInterface<CTestRow>* ) override { ++_nCalls; }
    int _nCalls = 0;
};

// Counts its layouts.
class CCountingListBox : public CListBox<CTestRow>
{
public:
    using CListBox<CTestRow>::CListBox;
    // Counts first, then hands on to the real layout, so the rows are still placed as usual.
    void Layout() override
    {
        ++_nLayouts;
        CListBox<CTestRow>::Layout();
    }
    int _nLayouts = 0;
};

std::unique_ptr<CGraphics> MakeGraphics( int nWidth, int nHeight )
{
    // Static because the graphics object gets its address and is used after this function returns.
    // Each call resizes the same object, so graphics objects made here share one size setting.
    static CGraphicsSettings s_Settings;
    s_Settings.SetSize( CPoint( nWidth, nHeight ) );
    return std::make_unique<CGraphics>( new render::CRecordingDevice( nWidth, nHeight ), &s_Settings );
}

// The rows are made on the heap because a list box deletes the rows it still holds. The returned
// pointers are for looking only and are good no longer than the list's hold on the rows.
std::vector<CTestRow*> AddRows( CChoiceInterface<CTestRow>& Choice, int nCount, int16_t nHeight = 20 )
{
    std::vector<CTestRow*> Rows;
    for ( int i = 0; i < nCount; ++i )
    {
        Rows.push_back( new CTestRow( nHeight ) );
        Choice.AddItem( Rows.back() );
    }
    return Rows;
}

} // namespace

TEST( ChoiceTest, SingleChoiceKeepsOneSelectedAndTellsEachListenerOnce )
{
    CChoice<CTestRow> Choice;
    CTestRow a, b, c;
    for ( CTestRow* p : { &a, &b, &c } )
        Choice.AddItem( p );
    Choice.SetSingleChoice( true );
    // Selected before the listeners are added, so this change is not counted. Selecting b below
    // then changes two rows, a off and b on, yet each listener hears of it once.
    a.SetSelected( true );
    CCountingListener First, Second;
    Choice.AddListener( &First );
    Choice.AddListener( &Second );

    b.Select();
    EXPECT_EQ( Choice.GetSelected(), std::vector<CTestRow*>{ &b } );
    EXPECT_EQ( First._nCalls, 1 );
    EXPECT_EQ( Second._nCalls, 1 );

    // Single choice allows an empty selection: the last selected row can be deselected, and that
    // counts as a second change.
    b.Deselect();
    EXPECT_TRUE( Choice.GetSelected().empty() );
    EXPECT_EQ( First._nCalls, 2 );
    Choice.RemoveListener( &First );
    Choice.RemoveListener( &Second );
    // The rows are declared after the choice and so are destroyed before it; letting go of them
    // here keeps the choice from holding pointers to dead rows.
    Choice.RemoveAll();
}

TEST( ChoiceTest, MultipleChoiceKeepsInsertionOrderAndRemoveAllLetsGo )
{
    CChoice<CTestRow> Choice;
    CTestRow a, b, c;
    for ( CTestRow* p : { &a, &b, &c } )
        Choice.AddItem( p );
    CCountingListener Listener;
    Choice.AddListener( &Listener );
    // Selected in the order c, a but reported as a, c: the order of adding decides, not the order
    // of selecting.
    c.Select();
    a.Select();
    EXPECT_EQ( Choice.GetSelected(), ( std::vector<CTestRow*>{ &a, &c } ) );

    // Removal leaves a row's own selected state alone. The two calls counted are those for c and
    // a; selecting b afterwards adds none.
    Choice.RemoveAll();
    EXPECT_TRUE( a.IsSelected() );
    b.Select();
    EXPECT_EQ( Listener._nCalls, 2 ) << "a row removed from the choice no longer reaches it";
    Choice.RemoveListener( &Listener );
}

TEST( ChoiceTest, SingleChoiceIsRefusedWhileSeveralRowsAreSelected )
{
    CChoice<CTestRow> Choice;
    CTestRow a, b;
    Choice.AddItem( &a );
    Choice.AddItem( &b );
    a.SetSelected( true );
    EXPECT_NO_THROW( Choice.SetSingleChoice( true ) );
    EXPECT_TRUE( a.IsSelected() ) << "switching to single choice deselects nothing";
    Choice.SetSingleChoice( false );
    b.SetSelected( true );
    try
    {
        Choice.SetSingleChoice( true );
        FAIL() << "no exception";
    }
    catch ( const CChoiceException& Error )
    {
        EXPECT_NE( std::string( Error.GetDescription().GetCharPtr() ).find( "Error: Single Choice set while multiple choices selected." ), std::string::npos );
    }
    // The refused call leaves the mode as it was, with both rows still selected.
    EXPECT_FALSE( Choice.IsSingleChoice() );
    Choice.RemoveAll();
}

TEST( ChoiceTest, RemoveItemErasesOnlyTheFirstOfTwoAdjacentEntries )
{
    CChoice<CTestRow> Choice;
    CTestRow a, b;
    Choice.AddItem( &a );
    Choice.AddItem( &a );
    Choice.AddItem( &b );
    Choice.AddItem( &a );
    // The entries are a, a, b, a, as adding does not turn duplicates away. One of the adjacent
    // pair stays, while the a behind b goes as well.
    Choice.RemoveItem( &a );
    EXPECT_EQ( Choice.GetItems(), ( std::vector<CTestRow*>{ &a, &b } ) );
    Choice.RemoveAll();
}

// The list's whole 200 x 300 box stands by its orientation, moved by
// (10, 20); its rows start inside the border (4) and one step (2) down.
TEST( ListBoxTest, LaysRowsOutFromTheCornerOfItsAnchoredBox )
{
    struct SCase
    {
        int nScreenWidth;
        int nOrientation;
        int16_t nFirstX;
        int16_t nFirstY;
    };
    // Upper left gives x = 0 + 10 + 4 = 14 and y = 0 + 20 + 4 + 2 = 26. The odd width of 801 pins
    // the centre's rounding: half of it counts as 400, so x = 314.
    const SCase Cases[] = {
        { 800, LISTBOX_UPPER_LEFT, 14, 26 },
        { 800, LISTBOX_LOWER_RIGHT, 800 + 10 - 200 + 4, 600 + 20 - 300 + 6 },
        { 801, LISTBOX_CENTER, 400 + 10 - 100 + 4, 300 + 20 - 150 + 6 },
    };
    for ( const SCase& Case : Cases )
    {
        auto pGraphics = MakeGraphics( Case.nScreenWidth, 600 );
        CCountingListBox List( pGraphics.get(), nullptr, "", CPoint16( 10, 20 ), CPoint16( 200, 300 ), 100.0f, "", 2, 4,
                               Case.nOrientation );
        // The list reports a priority 6 below the 100 it was built with.
        EXPECT_FLOAT_EQ( List.GetListPriority(), 94.0f );
        auto Rows = AddRows( List, 2 );
        EXPECT_EQ( Rows[0]->_Position.x, Case.nFirstX );
        EXPECT_EQ( Rows[0]->_Position.y, Case.nFirstY );
        EXPECT_EQ( Rows[1]->_Position.y, Case.nFirstY + 20 + 2 );
        EXPECT_FLOAT_EQ( Rows[0]->_fPriority, 0.0f ) << "rows keep their priority until the list's is set";
        List.SetPriority( 94.0f );
        // Rows stand 0.1 above their list.
        EXPECT_FLOAT_EQ( Rows[1]->_fPriority, 94.1f );
    }
}

TEST( ListBoxTest, RemovingAndDeletingRowsLayOutOnceAndOwnershipFollows )
{
    auto pGraphics = MakeGraphics( 800, 600 );
    // Declared outside the inner block so that the list's destructor can still count the row it
    // deletes.
    int nDeleted = 0;
    {
        CCountingListBox List( pGraphics.get(), nullptr, "", CPoint16( 0, 0 ), CPoint16( 200, 300 ), 94.0f, "", 0, 0, 0 );
        CTestRow* Rows[3];
        for ( auto& p : Rows )
        {
            p = new CTestRow( 20, &nDeleted );
            List.AddItem( p );
        }
        // Reset so that the count covers the removal alone, not the adding before it.
        List._nLayouts = 0;
        List.RemoveItem( Rows[1] );
        EXPECT_EQ( List._nLayouts, 1 );
        EXPECT_EQ( List.GetItems(), ( std::vector<CTestRow*>{ Rows[0], Rows[2] } ) );
        EXPECT_EQ( Rows[2]->_Position.y, 20 ) << "the later row moves up";
        // A removed row is no longer the list's, so the caller deletes it.
        delete Rows[1];
        EXPECT_EQ( nDeleted, 1 );

        List.DeleteAll();
        EXPECT_EQ( nDeleted, 3 );
        List._nLayouts = 0;
        List.DeleteAll();
        EXPECT_EQ( List._nLayouts, 1 ) << "deleting nothing still lays out";
        // Left in the list on purpose, for the end of the block to delete.
        List.AddItem( new CTestRow( 20, &nDeleted ) );
    }
    EXPECT_EQ( nDeleted, 4 ) << "the list box deletes the rows it still holds";
}

TEST( ListBoxTest, ScrollingListShowsTheWindowTheBarChooses )
{
    auto pGraphics = MakeGraphics( 800, 600 );
    // The list is 80 high and the rows 20, so four fit and the other six are hidden.
    CScrollingListBox<CTestRow> List( pGraphics.get(), nullptr, "", CPoint16( 0, 0 ), CPoint16( 100, 80 ), 94.0f, "", 0,
                                      0, 0, "NoSuchBar" );
    auto Rows = AddRows( List, 10 );
    // Without a bar the value reads as 0: rows 1 to 4 are shown.
    for ( int i = 0; i < 10; ++i )
        EXPECT_EQ( Rows[i]->_bShown, i < 4 ) << "row " << i + 1;
    EXPECT_EQ( List.GetHiddenRows().size(), 6u );

    CScrollingListBox<CTestRow> Fitting( pGraphics.get(), nullptr, "", CPoint16( 0, 0 ), CPoint16( 100, 80 ), 94.0f, "",
                                         0, 0, 0, "NoSuchBar" );
    // Four rows of 20 fill the 80 exactly, the limit at which nothing is hidden yet.
    auto Few = AddRows( Fitting, 4 );
    for ( CTestRow* p : Few )
        EXPECT_TRUE( p->_bShown );
    EXPECT_TRUE( Fitting.GetHiddenRows().empty() );
}

// Rows of two heights (an order with its destination takes two lines):
// the rows shown all end inside the list, and the rows that fit are all
// shown, the others hidden.
TEST( ListBoxTest, ScrollingRowsOfDifferentHeightsStayInsideTheList )
{
    auto pGraphics = MakeGraphics( 800, 600 );
    CScrollingListBox<CTestRow> List( pGraphics.get(), nullptr, "", CPoint16( 0, 0 ), CPoint16( 100, 100 ), 94.0f, "", 0,
                                      0, 0, "NoSuchBar" );
    std::vector<CTestRow*> Rows;
    // The first three rows end at 20, 60 and 100; a fourth would end at 120 and is hidden.
    for ( int16_t nHeight : { 20, 40, 40, 20, 40, 20 } )
    {
        Rows.push_back( new CTestRow( nHeight ) );
        List.AddItem( Rows.back() );
    }
    int nShown = 0;
    for ( CTestRow* pRow : Rows )
        if ( pRow->_bShown )
        {
            ++nShown;
            EXPECT_LE( pRow->_Position.y + pRow->_nHeight, 100 ) << "a shown row ends inside the list";
        }
    EXPECT_EQ( nShown, 3 ) << "20, 40 and 40 fill the list's 100";
    EXPECT_EQ( List.GetHiddenRows().size(), 3u );
}

TEST( ListBoxTest, SpreadListSpreadsAlongItsWidthAndRelaysOnSelection )
{
    // The rows' places agree with 100 + 400 * (i + 1) / 4: three rows cut the width into four
    // equal gaps, and none stands on the left edge.
    CSpreadListBox<CTestRow> Spread( nullptr, 100.0f, 50.0f, CPoint16( 400, 600 ), true, false, true, false );
    auto Rows = AddRows( Spread, 3 );
    EXPECT_EQ( Rows[0]->_Position.x, 200 );
    EXPECT_EQ( Rows[1]->_Position.x, 300 );
    EXPECT_EQ( Rows[2]->_Position.x, 400 );
    EXPECT_EQ( Rows[2]->_Position.y, 50 );
    // Moved away by hand, so only a fresh layout can bring the row back to 300.
    Rows[1]->SetPosition( CPoint16( 0, 0 ) );
    Rows[1]->Select();
    EXPECT_EQ( Rows[1]->_Position.x, 300 ) << "a selection change lays the list out again";

    // With these flags the places arrive through Place3D instead, here 0.4 apart from -1.
    CSpreadListBox<CTestRow> Deep( nullptr, 0.0f, 0.0f, CPoint16( 400, 600 ), false, true, false, true );
    auto Placed = AddRows( Deep, 2 );
    EXPECT_FLOAT_EQ( Placed[0]->_Placed3D.x, -1.0f );
    EXPECT_FLOAT_EQ( Placed[1]->_Placed3D.x, -0.6f );
}
