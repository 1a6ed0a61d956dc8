// Named positions and layouts, list box and drop-down menu types: reading,
// lookups and inheritance along the parent chain.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include "gui/dropdownmenutype.h"
#include "gui/layout.h"
#include "gui/listboxtype.h"
#include "tests/gui/windowfixture.h"

using windowtest::CWidgetTest;

namespace
{
// Each test reads a definitions text into the manager, then asks for the types by name and checks
// what their getters answer, so reading, name lookup and inheritance are tested together.
class LayoutTest : public CWidgetTest
{
protected:
    // A name the manager doesn't know and a type of another class both come back as null, since
    // the cast of a null pointer is null too. The check is an EXPECT because gtest's ASSERT macros
    // only work in functions returning void; the test therefore runs on after a failure here.
    template <class T>
    T* Type( const char* pName )
    {
        T* pType = dynamic_cast<T*>( _pGui->GetType( CString( pName ) ) );
        EXPECT_NE( pType, nullptr ) << pName;
        return pType;
    }
};
} // namespace

TEST_F( LayoutTest, PointsAreFoundByNameInAnyLetterCase )
{
    ASSERT_TRUE( ReadGui( R"(
guitypes = {
    layout = {
        name = "CurrentOrderListLayout"
        positionType = { name = "UnitIconOffset" position = { x = 4 y = -3 } }
        positionType = { name = "FlagOffset" position = { x = 30 } }
    }
    layout = { name = "Empty" }
    positionType = { name = "Alone" position = { x = 7 y = 8 } }
}
)" ) );
    // The manager's own lookup ignores letter case as well: the file spells this name with
    // capitals.
    CLayout* pLayout = Type<CLayout>( "currentorderlistlayout" );
    ASSERT_NE( pLayout, nullptr );
    ASSERT_NE( pLayout->GetPosition( CString( "UNITICONOFFSET" ) ), nullptr );
    EXPECT_EQ( pLayout->GetPosition( CString( "UnitIconOffset" ) )->GetPosition(), CPoint( 4, -3 ) );
    // A point that gives only x keeps y at 0.
    EXPECT_EQ( pLayout->GetPosition( CString( "FlagOffset" ) )->GetPosition(), CPoint( 30, 0 ) );
    // A name the layout lacks gives null, not a point at 0, 0.
    EXPECT_EQ( pLayout->GetPosition( CString( "LocationOffset" ) ), nullptr );
    EXPECT_EQ( Type<CLayout>( "Empty" )->GetPosition( CString( "FlagOffset" ) ), nullptr );
    // Points inside a layout are not in the manager's registry; a point at
    // the top of the file is.
    EXPECT_EQ( _pGui->GetType( CString( "FlagOffset" ) ), nullptr );
    EXPECT_EQ( Type<CPositionType>( "Alone" )->GetPosition(), CPoint( 7, 8 ) );
}

TEST_F( LayoutTest, RepeatedPointNameIsLeftOutAndTheFirstStands )
{
    // "P" and "p" count as one name, as lookups ignore case. The repeat is no parser error, so the
    // read still succeeds.
    ASSERT_TRUE( ReadGui( R"(
guitypes = {
    layout = {
        name = "L"
        positionType = { name = "P" position = { x = 1 y = 1 } }
        positionType = { name = "p" position = { x = 2 y = 2 } }
    }
}
)" ) );
    EXPECT_EQ( Type<CLayout>( "L" )->GetPosition( CString( "P" ) )->GetPosition(), CPoint( 1, 1 ) );
}

TEST_F( LayoutTest, ListBoxTypesInheritWholePointsAlongTheChain )
{
    // Three generations: Child takes from Parent, and what Parent lacks comes from Grand. Step and
    // orientation are set at several levels with different values, so a wrongly inherited one
    // would show.
    ASSERT_TRUE( ReadGui( R"(
guitypes = {
    listBoxType = {
        name = "Grand" size = { x = 300 y = 200 } background = "ListBack" borderSize = { x = 4 y = 6 }
        step = 40 orientation = "CENTER"
    }
    listBoxType = { name = "Parent" parent = "Grand" position = { x = 10 y = 20 } step = 30 }
    listBoxType = { name = "Child" parent = "Parent" position = { x = 0 y = 40 } orientation = "LOWER_RIGHT" }
    listBoxType = { name = "Own" parent = "Parent" position = { x = 5 y = 6 } background = "Mine" }
}
)" ) );
    const CListBoxType* pChild = Type<CListBoxType>( "Child" );
    // A point with one zero coordinate is unset: both come from the parent.
    EXPECT_EQ( pChild->GetPosition().x, 10 );
    // Child's own y of 40 is dropped along with its zero x; merging by coordinate would give 10,
    // 40.
    EXPECT_EQ( pChild->GetPosition().y, 20 );
    // The parent has no size: the grandparent's.
    EXPECT_EQ( pChild->GetSize().x, 300 );
    EXPECT_EQ( pChild->GetSize().y, 200 );
    // Neither Child nor Parent names a background, so the search goes on to Grand.
    EXPECT_TRUE( pChild->GetBackground() == CString( "ListBack" ) );
    EXPECT_EQ( pChild->GetBorderSize().y, 6 );
    // Step and orientation are never inherited.
    EXPECT_EQ( pChild->GetStep(), 1 );
    // Child's own LOWER_RIGHT is read as 3.
    EXPECT_EQ( pChild->GetOrientation(), 3 );
    // Parent gives no orientation and stays at 0, although Grand has CENTER.
    EXPECT_EQ( Type<CListBoxType>( "Parent" )->GetOrientation(), 0 );

    // Both coordinates are non-zero here, so the type's own point stands against Parent's 10, 20.
    const CListBoxType* pOwn = Type<CListBoxType>( "Own" );
    EXPECT_EQ( pOwn->GetPosition().x, 5 );
    EXPECT_TRUE( pOwn->GetBackground() == CString( "Mine" ) );
}

TEST_F( LayoutTest, DropDownOrientationAndInheritance )
{
    ASSERT_TRUE( ReadGui( R"(
guitypes = {
    dropDownMenuType = { name = "Base" position = { x = 50 y = 60 } heading = "Head" dropDown = "List" }
    dropDownMenuType = { name = "Plain" parent = "Base" }
    dropDownMenuType = { name = "Centred" parent = "Base" orientation = "CENTER" position = { x = 1 y = 2 } }
}
)" ) );
    const CDropDownMenuType* pPlain = Type<CDropDownMenuType>( "Plain" );
    EXPECT_EQ( pPlain->GetOrientation(), 0 );
    EXPECT_EQ( pPlain->GetPosition().x, 50 );
    EXPECT_EQ( pPlain->GetPosition().y, 60 );
    // Heading and list names are not inherited.
    EXPECT_TRUE( pPlain->GetHeading().IsEmpty() );
    const CDropDownMenuType* pCentred = Type<CDropDownMenuType>( "Centred" );
    // CENTER is read as 4, while Plain, which gives no orientation, has 0.
    EXPECT_EQ( pCentred->GetOrientation(), 4 );
    EXPECT_EQ( pCentred->GetPosition().x, 1 );
    EXPECT_TRUE( Type<CDropDownMenuType>( "Base" )->GetDropDown() == CString( "List" ) );
}

TEST_F( LayoutTest, BrokenParentChainsEndAndKeepDefaults )
{
    // Parents may be named before they are defined, or never be defined, without a parser error. B
    // and C name each other, and A leads into that loop without being part of it.
    ASSERT_TRUE( ReadGui( R"(
guitypes = {
    listBoxType = { name = "Orphan" parent = "Nowhere" }
    listBoxType = { name = "A" parent = "B" }
    listBoxType = { name = "B" parent = "C" }
    listBoxType = { name = "C" parent = "B" }
    listBoxType = { name = "Odd" parent = "Menu" }
    dropDownMenuType = { name = "Menu" position = { x = 3 y = 3 } }
}
)" ) );
    // The search ends at the unknown parent and the size keeps its default of 0.
    EXPECT_EQ( Type<CListBoxType>( "Orphan" )->GetSize().x, 0 );
    EXPECT_EQ( Type<CListBoxType>( "A" )->GetStep(), 1 );
    // A parent of another class gives nothing.
    EXPECT_EQ( Type<CListBoxType>( "Odd" )->GetPosition().x, 0 );
}
