// Typed properties: kinds, lookups by name, reading a missing name.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include "gui/property.h"

TEST( Property, SettingAKindReplacesTheTagOnly )
{
    // This case provokes the assertions of the error paths it checks.
    CExpectAssertions Expected;
    CProperty Property( 5 );
    EXPECT_TRUE( Property.IsInt() );
    Property.SetString( "x" );
    EXPECT_TRUE( Property.IsString() );
    EXPECT_FALSE( Property.IsInt() );
    EXPECT_TRUE( Property.GetString() == CString( "x" ) );
    // Another kind is reported and answers a neutral value.
    EXPECT_EQ( Property.GetInt(), 0 );
    EXPECT_TRUE( CProperty().GetString().IsEmpty() );
    EXPECT_TRUE( CProperty( true ).GetBool() );
    EXPECT_FLOAT_EQ( CProperty( 2.5f ).GetFloat(), 2.5f );
}

TEST( PropertyArray, GetFindsTheFirstAndAddsAMissingNameOnce )
{
    CPropertyArray Array;
    Array.Add( CString( "tex0" ), CProperty( "a.tga" ) );
    Array.Add( CString( "tex0" ), CProperty( "b.tga" ) );
    EXPECT_TRUE( Array.Get( CString( "tex0" ) ).GetString() == CString( "a.tga" ) );
    EXPECT_TRUE( Array.Get( CString( "sprites" ) ).IsNone() );
    EXPECT_EQ( Array.GetSize(), 3 );
    Array.Get( CString( "sprites" ) ).SetString( "s" );
    EXPECT_EQ( Array.GetSize(), 3 );
    EXPECT_TRUE( Array.GetLast().second.GetString() == CString( "s" ) );
    EXPECT_FALSE( Array.Get( CString( "Sprites" ) ).IsString() ); // names are case-sensitive
}
