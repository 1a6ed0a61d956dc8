/*
 * Checks how a player is read from text or binary data, written back and copied, along with the AI
 * parameters and profile it carries. Most tests feed key and value text to a TStandardPlayer
 * through ReadText, which returns the reader's errors as a string, and then query the player.
 * Build preferences also need a map, because their text names nations. The later tests deal with
 * who owns a profile: a player either borrows one that lives elsewhere or owns one it has read,
 * and copying and writing must respect the difference. The null player and its fixed answers come
 * last.
 */
#include <gtest/gtest.h>
#include "assertionguard.h"

#include <string>
#include <vector>

#include "foundation/exception.h"
#include "gamemodel/map.h"
#include "gamemodel/player.h"
#include "gamemodel/playerinfo.h"
#include "gamemodel/playerprofile.h"
#include "playertestsupport.h"

using playertest::ReadText;
using playertest::WriteText;

namespace
{
// The position in the table is the weight number, so the order matters. Weight 25, for example, is
// -200, which the null player test checks as well.
const float DEFAULTS[ 29 ] = { 100.0f, 50.0f, 100.0f, 90.0f, 10.0f, 5.0f, 5.0f, 35.0f, 5.0f, 15.0f,
                               1.0f, 150.0f, 200.0f, 250.0f, 40.0f, 90.0f, 2.2f, 1.8f, 20.0f, 1.0f,
                               2.0f, 2.0f, 2.0f, 1.0f, 1.0f, -200.0f, 0.0f, 0.0f, 200.0f };

// The values start at 1000, above every default, so a weight taken from the text cannot be
// mistaken for one left alone. A count of 2 gives "ai_weights = { 1000 1001 }".
std::string WeightsBlock( int nCount )
{
    std::string Text = "ai_weights = {";
    for ( int i = 0; i < nCount; ++i )
        Text += " " + std::to_string( 1000 + i );
    return Text + " }\n";
}
}

TEST( PlayerTest, PlayerWithOnlyANameKeepsEveryDefault )
{
    // A player built without arguments starts with other defaults than one built from a name:
    // BearD and not female here, Owl3D and female in the last test.
    TStandardPlayer Player;
    EXPECT_EQ( ReadText( Player, "name = \"Anna\"\n" ), "" );

    EXPECT_EQ( Player.GetName(), CString( "Anna" ) );
    EXPECT_EQ( Player.GetType(), PLAYERTYPE_NEW );
    EXPECT_EQ( Player.GetAvatarName(), CString( "BearD" ) );
    EXPECT_EQ( Player.GetScreenNameKey(), CString( "LOCALPLAYER" ) );
    EXPECT_FALSE( Player.IsFemale() );
    EXPECT_EQ( Player.GetProfile(), nullptr );
    EXPECT_EQ( Player.GetKeywordId(), 433 );
    const TAiParameters Parameters = Player.GetAiParameters();
    for ( int k = 0; k < 29; ++k )
        EXPECT_FLOAT_EQ( Parameters.GetWeight( k ), DEFAULTS[ k ] ) << "weight " << k;
    EXPECT_EQ( Parameters.GetNoOfCompletePlansetsConsidered(), 2 );
    EXPECT_EQ( Parameters.GetNoOfPlansPerSetConsidered(), 35 );
    for ( int i = 0; i < MAX_NO_OF_NATIONS; ++i )
        EXPECT_TRUE( Parameters.GetBuildPreferences()[ i ].IsEmpty() );
}

TEST( PlayerTest, WeightsAreTakenInGroupsOf16Then18Then29 )
{
    struct SCase
    {
        int nValues;
        int nTaken;
    };
    // Only a complete group counts, and what is left over is dropped. With 17 values the first 16
    // are taken and weights 16 to 28 keep their defaults; 15 values change nothing; of 30, the
    // last is ignored.
    const SCase Cases[] = { { 0, 0 }, { 15, 0 }, { 16, 16 }, { 17, 16 }, { 18, 18 }, { 28, 18 }, { 29, 29 }, { 30, 29 } };
    for ( const SCase& Case : Cases )
    {
        TStandardPlayer Player;
        // The name after the block shows that surplus values were consumed up to the closing brace
        // and not read as keys of the player.
        EXPECT_EQ( ReadText( Player, WeightsBlock( Case.nValues ) + "name = \"after\"\n" ), "" );
        const TAiParameters Parameters = Player.GetAiParameters();
        for ( int k = 0; k < 29; ++k )
        {
            const float fExpected = k < Case.nTaken ? static_cast<float>( 1000 + k ) : DEFAULTS[ k ];
            EXPECT_FLOAT_EQ( Parameters.GetWeight( k ), fExpected ) << Case.nValues << " values, weight " << k;
        }
        EXPECT_EQ( Player.GetName(), CString( "after" ) );
    }
}

TEST( PlayerTest, NonNumberInWeightsIsAReaderError )
{
    TStandardPlayer Player;
    // The bad value ends up in the parser's error text; no exception is expected, unlike for an
    // unknown nation further down.
    const std::string Errors = ReadText( Player, "ai_weights = { 1 2 abc }\n" );
    EXPECT_NE( Errors.find( "Malformed token: abc" ), std::string::npos ) << Errors;
}

TEST( PlayerTest, FileKeysAreReadAndPlanCountsTaken )
{
    TStandardPlayer Player;
    // The avatarid block also holds a key named other, which must neither raise an error nor
    // disturb the id 10.
    EXPECT_EQ( ReadText( Player, "name = \"Otto\"\n"
                                 "female = yes\n"
                                 "avatarid = { numericid = 10 other = 3 }\n"
                                 "AvatarName = \"Owl3D\"\n"
                                 "aiexe = \"standard\"\n"
                                 "text = \"Prince Otto\"\n"
                                 "no_of_complete_plansets_considered = 3\n"
                                 "no_of_plans_per_set_considered = 40\n" ),
               "" );
    EXPECT_TRUE( Player.IsFemale() );
    EXPECT_EQ( Player.GetAvatarId().GetId(), 10 );
    EXPECT_EQ( Player.GetAvatarName(), CString( "Owl3D" ) );
    EXPECT_EQ( Player.GetAiExe(), CString( "standard" ) );
    // The text key sets the screen name key, and since "Prince Otto" is not translated into
    // anything else, the screen name comes out the same.
    EXPECT_EQ( Player.GetScreenNameKey(), CString( "Prince Otto" ) );
    EXPECT_EQ( Player.GetScreenName(), CString( "Prince Otto" ) );
    EXPECT_EQ( Player.GetAiParameters().GetNoOfCompletePlansetsConsidered(), 3 );
    EXPECT_EQ( Player.GetAiParameters().GetNoOfPlansPerSetConsidered(), 40 );
}

// An unknown key is passed over without an error; when its value is a block,
// the whole block goes with it, so the keys inside it do not reach the player
// and the keys after it are still the player's.
TEST( PlayerTest, UnknownKeysArePassedOverWholeWithoutError )
{
    TStandardPlayer Player;
    // The nested name is the trap: if the portrait block were not skipped as a whole, "Inner"
    // would replace "Kept". The braces inside it go two levels further down, so stopping at the
    // first closing brace would not be enough.
    EXPECT_EQ( ReadText( Player, "name = \"Kept\"\n"
                                 "colour = red\n"
                                 "portrait = { name = \"Inner\" frames = { a = { b = 1 } } }\n"
                                 "aiexe = \"standard\"\n" ),
               "" );
    EXPECT_EQ( Player.GetName(), CString( "Kept" ) );
    EXPECT_EQ( Player.GetAiExe(), CString( "standard" ) );
}

TEST( PlayerTest, BuildPreferencesAreStoredByNumericId )
{
    std::unique_ptr<TStandardMap> pMap = playertest::MakeSmallMap();
    ASSERT_TRUE( pMap->IsFinished() );

    TStandardPlayer Player;
    CBlob Buffer;
    // The parser is made by hand instead of through ReadText because the test looks at its symbols
    // after the read. Buffer is declared first so that it outlives the parser made from it.
    std::unique_ptr<CParser> pParser = playertest::MakeParser( Buffer,
        "ai_build_preferences = {\n"
        "    pair = { nation = \"England\" value = \"FFA\" }\n"
        "    pair = { nation = \"Austria\" value = \"AAF\" }\n"
        "    pair = { value = \"AAAA\" nation = \"Austria\" }\n"
        "}\n" );
    // The map must be among the symbols before Read, since the pairs name nations by text and have
    // to be turned into numeric ids.
    pParser->GetSymbols().Add( CString( "Map" ), static_cast<TMap*>( pMap.get() ) );
    Player.Read( *pParser );
    EXPECT_TRUE( pParser->HasNoErrors() ) << pParser->GetErrorText().GetCharPtr();

    const TAiParameters Parameters = Player.GetAiParameters();
    // Austria has id 1 and is given twice: AAF is stored first, then replaced by AAAA. The second
    // pair puts value ahead of nation, so the order of keys within a pair must not matter.
    EXPECT_EQ( Parameters.GetBuildPreferences()[ 1 ], CString( "AAAA" ) );  // the later pair wins
    EXPECT_EQ( Parameters.GetBuildPreferences()[ 2 ], CString( "FFA" ) );
    EXPECT_EQ( Parameters.GetBuildPreference( pMap->GetNation( CString( "England" ) ) ), CString( "FFA" ) );
    // Slots follow the numeric id directly, with Austria at 1 and England at 2, so slot 0 belongs
    // to no nation of the map and stays empty.
    EXPECT_TRUE( Parameters.GetBuildPreferences()[ 0 ].IsEmpty() );
    // Reading leaves the nation of the last pair behind as a symbol, which is Austria here and not
    // England from the first pair.
    EXPECT_EQ( pParser->GetSymbols().Get( CString( "LastNation" ) ), pMap->GetNation( CString( "Austria" ) ) );
}

TEST( PlayerTest, BuildPreferencesRejectForeignKeysAndUnknownNations )
{
    // A player file is input: an unknown nation refuses it with an
    // exception, never with an assertion (the guard fails the test on one).
    std::unique_ptr<TStandardMap> pMap = playertest::MakeSmallMap();
    // One text has a foreign key in place of pair, the other a foreign key inside a pair. Both are
    // errors, although unknown keys at the player's own level are passed over.
    const char* BadTexts[] = {
        "ai_build_preferences = { choice = { nation = \"Austria\" value = \"A\" } }\n",
        "ai_build_preferences = { pair = { nation = \"Austria\" weight = 3 } }\n",
    };
    for ( const char* pText : BadTexts )
    {
        TStandardPlayer Player;
        const std::string Errors = ReadText( Player, pText, pMap.get() );
        EXPECT_NE( Errors.find( "Unexpected" ), std::string::npos ) << pText;
    }

    TStandardPlayer Player;
    // The exception passes out through ReadText, so the failure line is reached only if nothing
    // was thrown.
    try
    {
        ReadText( Player, "ai_build_preferences = { pair = { nation = \"Narnia\" value = \"A\" } }\n", pMap.get() );
        ADD_FAILURE() << "an unknown nation must raise the map's exception";
    }
    catch ( const CException& Exception )
    {
        EXPECT_NE( std::string( Exception.GetDescription().GetCharPtr() ).find( "Unknown nation: Narnia" ),
                   std::string::npos );
    }
}

TEST( PlayerTest, WrittenPlayerReadsBackWithOwnedProfileAndNoPassword )
{
    // The profile starts as Anna and then takes a lobby identity with another name, a password and
    // a user id, so the test can tell which of them get into the written form. The player below
    // only borrows it by address.
    TPlayerProfile Current( CString( "Anna" ), CString( "Lion3D" ) );
    Current.SetPlayerInfo( TPlayerInfo( CString( "anna_lobby" ), CString( "s3cret-pw" ), 42 ) );
    TStandardPlayer Written( CString( "Anna" ), CString( "Lion3D" ), TNumericId( 8 ), CString( "standard" ),
                             &Current, PLAYERTYPE_LOCAL_HUMAN, true );
    const std::string Text = WriteText( Written );

    EXPECT_EQ( Text.find( "s3cret-pw" ), std::string::npos ) << Text;
    // The default key is left out of the text, yet the player read back has it again, because it
    // comes from the default construction of Read. The weights are left out as well.
    EXPECT_EQ( Text.find( "LOCALPLAYER" ), std::string::npos ) << Text;
    EXPECT_EQ( Text.find( "ai_weights" ), std::string::npos ) << Text;
    EXPECT_LT( Text.find( "name=" ), Text.find( "female=" ) ) << Text;
    EXPECT_LT( Text.find( "aiexe=" ), Text.find( "AvatarName=" ) ) << Text;

    // The same player travels in files (text) and in commands (binary).
    for ( bool bBinary : { false, true } )
    {
        // A new player for each pass, so that nothing from the text pass can make the binary one
        // succeed.
        TStandardPlayer Read;
        // The binary pass writes and reads in one call; the text pass reads the string already
        // examined above. Both must meet the same expectations.
        EXPECT_EQ( bBinary ? playertest::BinaryRoundTrip( Written, Read ) : ReadText( Read, Text ), "" );
        EXPECT_EQ( Read.GetName(), CString( "Anna" ) );
        EXPECT_TRUE( Read.IsFemale() );
        EXPECT_EQ( Read.GetAvatarId().GetId(), 8 );
        EXPECT_EQ( Read.GetAiExe(), CString( "standard" ) );
        EXPECT_EQ( Read.GetAvatarName(), CString( "Lion3D" ) );
        EXPECT_EQ( Read.GetScreenNameKey(), CString( "LOCALPLAYER" ) );
        ASSERT_NE( Read.GetProfile(), nullptr );
        // The written player borrowed its profile, but the one read back has no outside profile to
        // point to and must own what it created.
        EXPECT_TRUE( Read.GetProfile()->IsOwned() );
        // The profile name (the name before the lobby login) travels; the
        // identity that comes back has no password and no user id.
        EXPECT_EQ( Read.GetProfile()->GetName(), CString( "Anna" ) );
        EXPECT_TRUE( Read.GetProfile()->GetPlayerInfo().GetPassword().IsEmpty() );
        EXPECT_EQ( Read.GetProfile()->GetPlayerInfo().GetUserId(), 0 );
    }
}

TEST( PlayerTest, ProfileIdentityAndWrittenForm )
{
    TPlayerProfile Profile( CString( "Local" ), CString( "Owl3D" ) );
    EXPECT_EQ( Profile.GetName(), CString( "Local" ) );
    EXPECT_EQ( Profile.GetAvatarName(), CString( "Owl3D" ) );
    EXPECT_FALSE( Profile.IsOwned() );

    // Each new identity moves the name held until then into the profile name. Local gives way to
    // A, then A to B, which leaves B as the name and A as the profile name.
    Profile.SetPlayerInfo( TPlayerInfo( CString( "A" ), CString( "pa" ), 1 ) );
    Profile.SetPlayerInfo( TPlayerInfo( CString( "B" ), CString( "pb" ), 2 ) );
    EXPECT_EQ( Profile.GetProfileName(), CString( "A" ) );
    EXPECT_EQ( Profile.GetName(), CString( "B" ) );
    EXPECT_EQ( Profile.GetPlayerInfo().GetUserId(), 2 );

    const std::string Text = WriteText( Profile );
    EXPECT_EQ( Text.find( "pb" ), std::string::npos ) << Text;
    // The profile name is what gets written, so the text says A although GetName answers B.
    EXPECT_NE( Text.find( "name=\"A\"" ), std::string::npos ) << Text;

    // Equality goes by the current name. Dog3D against Owl3D makes no difference, while a profile
    // named A is unequal even though it matches the profile name and the avatar.
    TPlayerProfile Other( CString( "B" ), CString( "Dog3D" ) );
    EXPECT_TRUE( Profile == Other );
    EXPECT_FALSE( Profile == TPlayerProfile( CString( "A" ), CString( "Owl3D" ) ) );
}

TEST( PlayerTest, CopiesShareTheCurrentProfileAndCopyOwnedOnes )
{
    // The holder owns the current profile and is declared outside the block, so the profile can
    // still be checked after both players are destroyed.
    TProfileHolder Holder;
    Holder.Reset( new TPlayerProfile( CString( "Me" ), CString( "Owl3D" ) ) );
    {
        TStandardPlayer Original( CString( "Me" ), CString( "Owl3D" ), TNumericId( 10 ), CString(), Holder.Get(),
                                  PLAYERTYPE_NEW, false );
        // The cast selects the constructor that takes a TPlayer; without it, overload resolution
        // would prefer the copy constructor of TStandardPlayer.
        TStandardPlayer Copy( static_cast<const TPlayer&>( Original ) );
        EXPECT_EQ( Copy.GetProfile(), Holder.Get() );
        EXPECT_EQ( Copy.GetType(), PLAYERTYPE_NEW );
        EXPECT_TRUE( Copy.GetScreenNameKey().IsEmpty() );
    }
    // Destroying the players left the current profile alive.
    EXPECT_EQ( Holder.Get()->GetName(), CString( "Me" ) );

    TStandardPlayer Owner;
    // The second user block replaces the first, so the profile is named Again.
    ReadText( Owner, "name = \"Remote\" user = { name = \"Remote\" } user = { name = \"Again\" }\n" );
    ASSERT_NE( Owner.GetProfile(), nullptr );
    EXPECT_EQ( Owner.GetProfile()->GetName(), CString( "Again" ) );
    TStandardPlayer Copy( static_cast<const TPlayer&>( Owner ) );
    ASSERT_NE( Copy.GetProfile(), nullptr );
    // An owned profile must be duplicated. If both players held the same pointer as owners,
    // destroying them would free it twice.
    EXPECT_NE( Copy.GetProfile(), Owner.GetProfile() );
    EXPECT_TRUE( Copy.GetProfile()->IsOwned() );
    EXPECT_EQ( Copy.GetProfile()->GetName(), CString( "Again" ) );
}

TEST( PlayerTest, NullPlayerAnswersNothing )
{
    // Every lookup that fails can hand out this one shared object, so a setter that took effect
    // would change the answers for all its users. The type therefore stays 0 and the avatar Owl3D
    // after the two calls.
    TPlayer* pNull = TPlayer::Null();
    ASSERT_EQ( pNull, TPlayer::Null() );
    pNull->SetType( PLAYERTYPE_COMPUTER );
    pNull->SetAvatarName( CString( "Bear3D" ) );
    EXPECT_EQ( pNull->GetType(), 0 );
    EXPECT_TRUE( pNull->GetName().IsEmpty() );
    EXPECT_EQ( pNull->GetAvatarName(), CString( "Owl3D" ) );
    EXPECT_EQ( pNull->GetScreenName(), CString( "NullPlayer" ) );
    EXPECT_EQ( pNull->GetKeywordId(), 0 );
    EXPECT_TRUE( pNull->IsFemale() );
    EXPECT_FLOAT_EQ( pNull->GetAiParameters().GetWeight( 25 ), -200.0f );

    // A player built from a name alone gives the same avatar and sex as the null player, but it is
    // a real one with type PLAYERTYPE_NEW instead of 0.
    TStandardPlayer Named( CString( "Stranger" ) );
    EXPECT_EQ( Named.GetAvatarName(), CString( "Owl3D" ) );
    EXPECT_TRUE( Named.IsFemale() );
    EXPECT_EQ( Named.GetType(), PLAYERTYPE_NEW );
}
