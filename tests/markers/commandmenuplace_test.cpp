// The order menu where a person meets it: opened at any edge of the screen
// it stands whole on it, its cancel button included; a press beside it
// closes it without an order, and the units are dragged again after.

#include "markerfixture.h"

#include "gui/buttonstandard.h"
#include "gui/textbox.h"
#include "markers/unitcommandmenu.h"

using namespace markertest;

namespace
{
struct SRect
{
    int x0, y0, x1, y1;
};

// Every part of the menu: its rows, its information box and its cancel
// button, as they stand on the screen.
std::vector<std::pair<std::string, SRect>> PartsOf( const CUnitCommandMenu& Menu )
{
    std::vector<std::pair<std::string, SRect>> Parts;
    for ( CArmyCommandOption* pRow : Menu.GetItems() )
    {
        const CPoint16 At = pRow->GetPosition(), Size = pRow->GetSize();
        Parts.push_back( { "row", { At.x, At.y, At.x + Size.x, At.y + Size.y } } );
    }
    if ( CTextBox* pInfo = Menu.GetInfoBox() )
    {
        const CShortPair At = pInfo->GetPosition(), Size = pInfo->GetSize();
        Parts.push_back( { "information", { At.GetFirst(), At.GetSecond(), At.GetFirst() + Size.GetFirst(),
                                            At.GetSecond() + Size.GetSecond() } } );
    }
    if ( CButtonStandard* pCancel = Menu.GetCancelButton() )
    {
        const CShortPair At = pCancel->GetPosition(), Size = pCancel->GetSpriteSize();
        Parts.push_back( { "cancel", { At.GetFirst(), At.GetSecond(), At.GetFirst() + Size.GetFirst(),
                                       At.GetSecond() + Size.GetSecond() } } );
    }
    return Parts;
}
} // namespace

TEST_F( MarkerTest, TheOrderMenuStandsWholeOnTheScreenAndAPressBesideItClosesIt )
{
    _pMarkers->RebuildMarkers();
    CUnitMarker* pParis = UnitMarkerAt( "par" );
    ASSERT_NE( pParis, nullptr );
    const int W = CGraphicalMapWorld::WIDTH, H = CGraphicalMapWorld::HEIGHT;
    for ( const CPoint& Cursor : { CPoint( W - 2, H / 2 ), CPoint( W - 2, 2 ), CPoint( W - 2, H - 2 ), CPoint( 2, H - 2 ),
                                   CPoint( 2, 2 ) } )
    {
        _Mouse._Position = Cursor;
        _pMarkers->OpenCommandMenu( pParis->GetDropCommands( matchtest::Province( "par" ) ) );
        CUnitCommandMenu* pMenu = _pMarkers->GetCommandMenu();
        ASSERT_NE( pMenu, nullptr );
        EXPECT_GE( PartsOf( *pMenu ).size(), 3u );
        // The information box shows each row's explanation in turn, the
        // longest among them.
        std::vector<CPoint> Pointer{ Cursor };
        for ( CArmyCommandOption* pRow : pMenu->GetItems() )
            Pointer.push_back( MiddleOf( *pRow ) );
        for ( const CPoint& At : Pointer )
        {
            _Mouse._Position = At;
            Frame();
            for ( const auto& [Name, Box] : PartsOf( *pMenu ) )
                EXPECT_TRUE( Box.x0 >= 0 && Box.y0 >= 0 && Box.x1 <= W && Box.y1 <= H )
                    << "opened at (" << Cursor.x << "," << Cursor.y << "): the " << Name << " at (" << Box.x0 << ","
                    << Box.y0 << ")-(" << Box.x1 << "," << Box.y1 << ") leaves the " << W << "x" << H << " screen";
        }
        _pMarkers->CloseCommandMenu();
    }

    // Dropped where it stands: the menu opens at the unit. A press far
    // from it (the screen's corner away from Paris) closes it.
    Drag( "par", "par" );
    ASSERT_TRUE( _pMarkers->IsCommandMenuOpen() );
    // The screen's step runs the markers' before its GUI manager's.
    const CPoint Paris = ScreenPointOf( "par" );
    _Mouse._Position = CPoint( Paris.x < W / 2 ? W - 3 : 3, Paris.y < H / 2 ? H - 3 : 3 );
    for ( bool bDown : { true, false } )
    {
        _Mouse._bLeft = bDown;
        _pMarkers->Update();
        Frame();
    }
    EXPECT_FALSE( _pMarkers->IsCommandMenuOpen() );
    EXPECT_EQ( _pMarkers->GetDraggedItem(), nullptr );
    EXPECT_EQ( _nPosted, 0 );
    // The next drag opens the menu again, and its order is given.
    Drag( "par", "bur" );
    ASSERT_TRUE( _pMarkers->IsCommandMenuOpen() );
    ASSERT_TRUE( Choose( "MOVE" ) );
    EXPECT_EQ( _nPosted, 1 );
}
