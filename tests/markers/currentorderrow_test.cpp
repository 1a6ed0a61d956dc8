// The current-orders list: a row per unit of the local nation, the order's
// row for a unit that has one, and rows that give their pictures back once.

#include "markerfixture.h"

#include "gamecommands/commands.h"
#include "gui/textbox.h"
#include "markers/currentorderrow.h"
#include "negotiation/expressions.h"

using namespace markertest;

namespace
{
CCurrentOrderOption* RowAt( CListBox<CCurrentOrderOption>& List, const char* pProvinceText )
{
    for ( CCurrentOrderOption* pRow : List.GetItems() )
        if ( pRow->GetLocationBox() &&
             std::string( pRow->GetLocationBox()->GetText().GetCharPtr() ).find( pProvinceText ) != std::string::npos )
            return pRow;
    return nullptr;
}
}

TEST_F( MarkerTest, TheOrderChosenOnTheMapGetsItsRowInTheCurrentOrders )
{
    _pMarkers->RebuildMarkers();
    _pMarkers->RebuildOrderRows();
    ASSERT_NE( _pMarkers->GetOrderList(), nullptr );
    EXPECT_EQ( _pMarkers->GetOrderList()->GetNoOfItems(), 3 ) << "France's three units";
    for ( CCurrentOrderOption* pRow : _pMarkers->GetOrderList()->GetItems() )
        EXPECT_EQ( pRow->GetOrderIcon(), nullptr ) << "no orders yet";

    Drag( "par", "bur" );
    ASSERT_TRUE( Choose( "MOVE" ) );
    _pMarkers->RebuildMarkers();
    _pMarkers->RebuildOrderRows();
    CCurrentOrderOption* pParis = RowAt( *_pMarkers->GetOrderList(), "Par" );
    ASSERT_NE( pParis, nullptr );
    EXPECT_NE( pParis->GetOrderIcon(), nullptr ) << "the move's small icon";
    ASSERT_NE( pParis->GetDestinationBox(), nullptr );
    EXPECT_NE( std::string( pParis->GetDestinationBox()->GetText().GetCharPtr() ).find( "Bur" ), std::string::npos );

    // The rows stand on a ground of their own, as wide as the list and no
    // higher than its rows with the border: dark letters read over any
    // province, and the ground hides no more of the map than it must.
    CListBox<CCurrentOrderOption>& List = *_pMarkers->GetOrderList();
    const auto Picture = Frame(); // a drawn frame places the sprites
    CGraphicalObject* pGround = List.GetBackground();
    ASSERT_NE( pGround, nullptr ) << "the list type names its ground";
    const SPosition At = pGround->GetPosition();
    const SSize16 Ground = pGround->GetSize();
    EXPECT_EQ( int( At.x ), List.GetAnchoredPosition().x );
    EXPECT_EQ( int( At.y ), List.GetAnchoredPosition().y );
    EXPECT_EQ( Ground.nWidth, List.GetListSize().x );
    int nBottom = 0;
    for ( CCurrentOrderOption* pRow : List.GetItems() )
    {
        const CPoint16 Row = pRow->GetPosition();
        EXPECT_GE( Row.y, At.y );
        for ( const CTextBox* pText : { pRow->GetLocationBox(), pRow->GetDestinationBox() } )
        {
            if ( !pText )
                continue;
            EXPECT_LE( pText->GetPosition().GetFirst() + pText->GetSize().GetFirst(), At.x + Ground.nWidth )
                << "a text wider than the ground";
        }
        nBottom = std::max( nBottom, Row.y + pRow->GetSize().y );
    }
    EXPECT_EQ( At.y + Ground.nHeight, nBottom + 4 ) << "the ground ends a border below the last row";
    CGraphicalMapWorld::SavePicture( Picture, "markers_current_orders.png" );
}

TEST_F( MarkerTest, ARowWithAnOrderIconClosedAndDestroyedDeletesTheIconOnce )
{
    CExpressionSet& Truth = Game().GetTruth();
    const CUnitExpression* pParis = nullptr;
    for ( const CUnitExpression& Unit : Truth.GetUnits() )
        if ( Unit.GetLocation() == matchtest::Location( "par" ) )
            pParis = &Unit;
    ASSERT_NE( pParis, nullptr );
    COrderItemFactory Factory( _pGui.get() );
    const CHoldExpression Hold( *pParis );
    Hold.Accept( Factory );
    std::unique_ptr<CCurrentOrderOption> pRow( Factory.GetItem() );
    ASSERT_NE( pRow, nullptr );
    pRow->SetOrder2( _pGui.get(), &MapWorld().Graphics(), Hold, matchtest::Nation( "France" ) );
    ASSERT_NE( pRow->GetOrderIcon(), nullptr );
    EXPECT_EQ( pRow->GetDestinationBox(), nullptr ) << "a hold goes nowhere";
    pRow->Close();
    EXPECT_EQ( pRow->GetOrderIcon(), nullptr ) << "closing gave the icon back";
    pRow.reset();
    // Kinds without a row make none.
    CBounceExpression( matchtest::Province( "bur" ) ).Accept( Factory );
    EXPECT_EQ( Factory.GetItem(), nullptr );
    Frame();
}
