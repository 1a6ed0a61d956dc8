// Fixed-point values, stepped ranges and values held at a common total.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <vector>

#include "gui/fixed.h"

namespace
{
CFixed H( int nHundredths ) { return CFixed::FromHundredths( nHundredths ); }

std::vector<int> Listed( const CDiscreteRange& Range )
{
    std::vector<int> Values;
    for ( CFixed Value : Range.GetValues() )
        Values.push_back( Value.GetValue() );
    return Values;
}

std::vector<int> Current( const CConstraints& Set )
{
    std::vector<int> Values;
    for ( int i = 0; i < Set.GetSize(); ++i )
        Values.push_back( Set.GetAt( i ).GetValue().ToInt() );
    return Values;
}

CConstraints Three( float a, float b, float c )
{
    CConstraints Set;
    const CDiscreteRange Range( CFixed( 0 ), CFixed( 100 ), CFixed( 1 ) );
    for ( float f : { a, b, c } )
        Set.AddValue( CDiscreteValue( f, Range ) );
    return Set;
}
} // namespace

TEST( Fixed, ArithmeticTruncates )
{
    // This case provokes the assertions of the error paths it checks.
    CExpectAssertions Expected;
    EXPECT_EQ( CFixed( 2.345f ).GetValue(), 235 );
    EXPECT_EQ( CFixed( 0.004f ).GetValue(), 0 );
    EXPECT_EQ( CFixed( 7 ).GetValue(), 700 );
    EXPECT_EQ( ( CFixed( 3 ) * H( 50 ) ).GetValue(), 150 );
    EXPECT_EQ( ( CFixed( 1 ) / CFixed( 3 ) ).GetValue(), 33 );
    EXPECT_EQ( ( CFixed( 2 ) / CFixed( 3 ) ).GetValue(), 66 );
    EXPECT_EQ( H( 299 ).ToInt(), 2 );
    EXPECT_EQ( H( -299 ).ToInt(), -2 );
    EXPECT_EQ( ( CFixed( 1 ) / CFixed() ).GetValue(), 0 ); // reported, no trap
}

TEST( DiscreteRange, ListsItsSteps )
{
    // This case provokes the assertions of the error paths it checks.
    CExpectAssertions Expected;
    EXPECT_EQ( Listed( CDiscreteRange( CFixed( 0 ), CFixed( 10 ), CFixed( 3 ) ) ), ( std::vector<int>{ 0, 300, 600, 900 } ) );
    EXPECT_EQ( Listed( CDiscreteRange( CFixed( 0 ), CFixed( 1 ), H( 25 ) ) ), ( std::vector<int>{ 0, 25, 50, 75, 100 } ) );
    EXPECT_EQ( Listed( CDiscreteRange( CFixed( 5 ), CFixed( 5 ), CFixed( 1 ) ) ), ( std::vector<int>{ 500 } ) );
    const CDiscreteRange Range( CFixed( 0 ), CFixed( 1 ), CFixed( 1 ) );
    EXPECT_EQ( Range.Remainder( H( 250 ) ).GetValue(), 50 );
    EXPECT_EQ( CDiscreteRange( CFixed( 0 ), CFixed( 9 ), CFixed( 1 ) ).Remainder( H( -250 ) ).GetValue(), -50 );
}

TEST( DiscreteRange, MissingStepOrHugeSpanStaysSmall )
{
    // This case provokes the assertions of the error paths it checks.
    CExpectAssertions Expected;
    // A type without min, max or step: no division by zero, no endless list.
    EXPECT_EQ( CDiscreteRange( CFixed(), CFixed(), CFixed() ).GetCount(), 1 );
    EXPECT_EQ( CDiscreteRange( CFixed( 0 ), CFixed( 100 ), CFixed() ).GetCount(), 1 );
    EXPECT_EQ( CDiscreteRange( H( -2000000000 ), H( 2000000000 ), H( 1 ) ).GetCount(), CDiscreteRange::MAX_VALUES );
}

TEST( Constraints, NormalizeFillsFromTheFirst )
{
    CConstraints Zero = Three( 0, 0, 0 );
    Zero.SetTotal( CFixed( 100 ) );
    EXPECT_EQ( Current( Zero ), ( std::vector<int>{ 34, 33, 33 } ) );
    CConstraints Ones = Three( 1, 1, 1 );
    Ones.SetTotal( CFixed( 10 ) );
    EXPECT_EQ( Current( Ones ), ( std::vector<int>{ 4, 3, 3 } ) );
}

TEST( Constraints, NormalizeEndsWhenNothingCanMove )
{
    // Ranges off the step grid: half a step of room is left on each value,
    // which no whole step fits, so the fill has nothing to move.
    CConstraints Set;
    const CDiscreteRange Range( H( 50 ), H( 250 ), CFixed( 1 ) );
    Set.AddValue( CDiscreteValue( 2.0f, Range ) );
    Set.AddValue( CDiscreteValue( 2.0f, Range ) );
    Set.SetTotal( CFixed( 5 ) );
    EXPECT_EQ( Set.GetAt( 0 ).GetValue(), CFixed( 2 ) );
    EXPECT_EQ( Set.GetAt( 1 ).GetValue(), CFixed( 2 ) );
}

TEST( Constraints, MovesArePaidByTheOthersInTurn )
{
    // This case provokes the assertions of the error paths it checks.
    CExpectAssertions Expected;
    CConstraints Set = Three( 0, 0, 0 );
    Set.SetTotal( CFixed( 100 ) );
    EXPECT_EQ( Set.SetValue( 0, CFixed( 40 ) ), CFixed( 40 ) );
    EXPECT_EQ( Current( Set ), ( std::vector<int>{ 40, 30, 30 } ) );
    EXPECT_EQ( Set.GetLastPartner(), 2 );
    Set.Increase( 0, CFixed( 1 ) );
    EXPECT_EQ( Current( Set ), ( std::vector<int>{ 41, 29, 30 } ) );
    Set.Increase( 0, CFixed( 1 ) );
    EXPECT_EQ( Current( Set ), ( std::vector<int>{ 42, 29, 29 } ) );
    // No change: nothing moves, the last partner stays.
    EXPECT_EQ( Set.SetValue( 0, CFixed( 42 ) ), CFixed( 42 ) );
    EXPECT_EQ( Set.GetLastPartner(), 2 );
    // Partners at their minimum pay nothing.
    Set.SetValue( 0, CFixed( 100 ) );
    EXPECT_EQ( Current( Set ), ( std::vector<int>{ 100, 0, 0 } ) );
    EXPECT_EQ( Set.Increase( 0, CFixed( 1 ) ), CFixed( 100 ) );
    EXPECT_EQ( Set.Increase( 7, CFixed( 1 ) ), CFixed() ); // out of range: reported
}
