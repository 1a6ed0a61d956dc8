// Nations and their numeric ids in the keyword data format.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <fstream>
#include <sstream>

#include "foundation/writer.h"
#include "gamemodel/nation.h"
#include "maptestsupport.h"

namespace
{
// Works for whatever can be read from the keyword format. The result tells only of parser errors;
// exceptions pass through to the test.
bool ReadText( CPersistent& Object, const std::string& Text )
{
    CScratchFolder Folder;
    Folder.Write( "object.txt", Text );
    CParser Parser( new CTextLexer( CString( Folder.File( "object.txt" ).c_str() ) ), CString( "UNNAMED_SESSION" ) );
    Object.Read( Parser );
    return Parser.HasNoErrors();
}

std::string WriteText( const CPersistent& Object )
{
    CScratchFolder Folder;
    {
        // The inner block destroys the writer before the file is opened again, so the text is
        // complete when read back.
        CWriter Writer( CString( Folder.File( "object.txt" ).c_str() ), false, false );
        Object.Write( Writer );
    }
    std::ifstream In( Folder.File( "object.txt" ), std::ios::binary );
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}
}

TEST( NationTest, NullNation )
{
    // Both calls must give the same object, since code compares nations by pointer.
    EXPECT_EQ( TNation::Null(), TNation::Null() );
    EXPECT_EQ( TNation::Null()->GetNumericId().GetId(), 0 );
    EXPECT_EQ( Narrow( TNation::Null()->GetName() ), "Null" );
    EXPECT_TRUE( TNation::Null()->GetHomeProvinces().empty() );
    EXPECT_EQ( TNation::Null()->GetMap(), nullptr );
}

TEST( NationTest, WritesHomeProvincesOnlyWhenItHasSome )
{
    TStandardNation Plain;
    ASSERT_TRUE( ReadText( Plain, "name = \"Alpha\"\n" ) );
    std::string Text = WriteText( Plain );
    EXPECT_EQ( Text.find( "provinces" ), std::string::npos );
    EXPECT_NE( Text.find( "requsteddraw" ), std::string::npos );
    // The search starts at the keyword, because "no" might also occur earlier in the text.
    EXPECT_NE( Text.find( "no", Text.find( "requsteddraw" ) ), std::string::npos );

    TStandardNation Homes;
    // The keyword is spelt the same way by reader and writer; changing it on one side alone would
    // break the round trip below.
    ASSERT_TRUE( ReadText( Homes, "name = \"Beta\" provinces = { \"Abc\" \"Def\" } requsteddraw = yes\n" ) );
    EXPECT_TRUE( Homes.HasRequestedDraw() );
    TStandardNation Again;
    ASSERT_TRUE( ReadText( Again, WriteText( Homes ) ) );
    EXPECT_EQ( Again.GetProvinceNames().size(), 2u );
    EXPECT_EQ( Narrow( Again.GetName() ), "Beta" );
    EXPECT_TRUE( Again.HasRequestedDraw() );
}

TEST( NationTest, NumericIdMustFitItsByte )
{
    TNumericId Id;
    ASSERT_TRUE( ReadText( Id, WriteText( TNumericId( 7 ) ) ) );
    EXPECT_EQ( Id.GetId(), 7 );
    // 260 would otherwise be read as nation 4.
    EXPECT_FALSE( ReadText( Id, "numericid = 260\n" ) );
    // A refused read must leave the 7 from before.
    EXPECT_EQ( Id.GetId(), 7 );
}
