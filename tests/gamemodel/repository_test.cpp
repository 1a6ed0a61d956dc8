/*
 * Runs the player, avatar and map repositories on small texts, on files in a scratch folder and,
 * at the end, on the shipped data. The two folder fixtures write files, call Load or AddMap, and
 * delete the folder afterwards. Player files are read against a map, because their build
 * preferences name nations, so a map must exist before players load. Loaded players are compared
 * as a list of names, which checks skipped files and order at once. Where a call should assert, a
 * CExpectAssertions object made beforehand collects the texts and Saw looks them up.
 */
#include <gtest/gtest.h>
#include "assertionguard.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "gamemodel/avatarrepository.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/maprepository.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "playertestsupport.h"

namespace fs = std::filesystem;

namespace
{
CString PathText( const fs::path& Path )
{
    return CString( Path.string().c_str() );
}

// Keeps the repository's own order and any duplicates, so one comparison shows a missing, surplus
// or misplaced player.
std::vector<std::string> NamesOf( const TPlayerRepository& Repository )
{
    std::vector<std::string> Names;
    for ( CList<TPlayer*>::CIterator i = Repository.GetPlayers().Begin(); i.IsValid(); i.Next() )
        Names.push_back( i.GetCurrent()->GetName().GetCharPtr() );
    return Names;
}

// Gives a bare pointer that somebody must take over: the tests pass it to AddPlayer or put it in a
// unique_ptr.
TStandardPlayer* MakePlayer( const char* pName, int nType )
{
    TStandardPlayer* pPlayer = new TStandardPlayer( CString( pName ) );
    pPlayer->SetType( nType );
    return pPlayer;
}

// The map is a member, so it outlives the repository that a test body makes and loads against it.
class PlayerRepositoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        playertest::InstallSystemConfig();
        _pMap = playertest::MakeSmallMap();
        _Folder = playertest::MakeScratchFolder( "players" );
    }
    // GoogleTest calls this after a failed ASSERT in the body too, so the folder goes away then as
    // well.
    void TearDown() override { fs::remove_all( _Folder ); }

    void AddFile( const std::string& Name, const std::string& Text ) { playertest::WriteFile( _Folder / Name, Text ); }

    std::unique_ptr<TStandardMap> _pMap;
    fs::path _Folder;
};
}

TEST_F( PlayerRepositoryTest, LoadsOnlyPlayerFilesAsComputerPlayers )
{
    // Written as b, a, 2 but expected as 2, a, b, since digits sort before letters. Sorting by
    // player name would give Al, Bea, Two, so the expected list shows that the file name decides.
    AddFile( "player_b.txt", "name = \"Bea\"\n" );
    AddFile( "player_a.txt", "name = \"Al\"\n" );
    AddFile( "player_2", "name = \"Two\"\n" );
    // Each name misses the start "player_" in its own way: another word, an extra s, a capital, no
    // underscore, or letters in front. The contents are readable, so nothing but the file name can
    // keep these out.
    for ( const char* pOther : { "readme.txt", "players_x", "Player_x", "player.txt", "myplayer_x" } )
        AddFile( pOther, "name = \"Wrong\"\n" );

    TPlayerRepository Repository;
    Repository.Load( PathText( _Folder ), _pMap.get() );
    // The listing is sorted, so the players come in name order.
    EXPECT_EQ( NamesOf( Repository ), ( std::vector<std::string>{ "Two", "Al", "Bea" } ) );
    for ( CList<TPlayer*>::CIterator i = Repository.GetPlayers().Begin(); i.IsValid(); i.Next() )
        EXPECT_EQ( i.GetCurrent()->GetType(), PLAYERTYPE_COMPUTER );
}

// One bad file never stops the loading: files with reader errors and files
// that name a nation the map lacks are skipped, the others load.
TEST_F( PlayerRepositoryTest, BadPlayerFilesAreSkipped )
{
    CExpectAssertions Provoked;
    AddFile( "player_1good.txt", "name = \"Good\"\n"
                                 "ai_build_preferences = { pair = { nation = \"England\" value = \"F\" } }\n" );
    // Three bad files lie between two good ones: a choice block where the good file has pair, a
    // nation the small map lacks, and a letter among the weights. "Last" sorts behind them, so it
    // appears only if loading goes on after each failure.
    AddFile( "player_2foreign.txt", "name = \"Foreign\"\n"
                                    "ai_build_preferences = { choice = { nation = \"England\" } }\n" );
    AddFile( "player_3unknown.txt", "name = \"Unknown\"\n"
                                    "ai_build_preferences = { pair = { nation = \"Narnia\" value = \"A\" } }\n" );
    AddFile( "player_4weights.txt", "name = \"Weights\" ai_weights = { 1 x 3 }\n" );
    AddFile( "player_5last.txt", "name = \"Last\"\n" );

    TPlayerRepository Repository;
    Repository.Load( PathText( _Folder ), _pMap.get() );
    EXPECT_EQ( NamesOf( Repository ), ( std::vector<std::string>{ "Good", "Last" } ) );
    // Preferences are indexed by nation id, and England has id 2 on the small map.
    EXPECT_EQ( Repository.FindPlayer( CString( "Good" ) )->GetAiParameters().GetBuildPreferences()[ 2 ], CString( "F" ) );
    EXPECT_FALSE( Provoked.Saw( "NULL" ) ) << "a file is input: nothing is asserted";
}

// Player files travel between players: each file that asks what no player
// can be is skipped whole.
TEST_F( PlayerRepositoryTest, PlayerFilesAskingTheImpossibleAreSkipped )
{
    // Holds fifteen numbers and a trailing space. The inf, nan, huge and fine files add a
    // sixteenth, so their count is the same and the odd value alone decides whether the file
    // loads.
    const std::string Weights16 = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 ";
    struct SCase
    {
        const char* _pFile;
        std::string _Text;
    };
    // The first three texts give no name, the next ones hold a value out of range, and the last
    // two have unbalanced braces. The cut file ends inside its weights; the brace file closes a
    // block that was never opened.
    const SCase Cases[] = {
        { "player_empty.txt", "" },
        { "player_comment.txt", "# nobody\n" },
        { "player_nameless.txt", "female = yes\n" },
        { "player_inf.txt", "name = \"Inf\" ai_weights = { " + Weights16 + "inf }\n" },
        { "player_nan.txt", "name = \"Nan\" ai_weights = { nan " + Weights16 + "}\n" },
        { "player_huge.txt", "name = \"Huge\" ai_weights = { " + Weights16 + "1e30 }\n" },
        { "player_negplans.txt", "name = \"NegPlans\" no_of_plans_per_set_considered = -1\n" },
        { "player_hugeplans.txt", "name = \"HugePlans\" no_of_plans_per_set_considered = 2000000000\n" },
        { "player_negsets.txt", "name = \"NegSets\" no_of_complete_plansets_considered = -5\n" },
        { "player_hugesets.txt", "name = \"HugeSets\" no_of_complete_plansets_considered = 100000\n" },
        { "player_avatar.txt", "name = \"Avatar\" avatarid = { numericid = 256 }\n" },
        { "player_cut.txt", "name = \"Cut\" ai_weights = { " + Weights16 },
        { "player_brace.txt", "name = \"Brace\" }\nai_weights = { x }\n" },
    };
    for ( const SCase& Case : Cases )
        AddFile( Case._pFile, Case._Text );
    // The counterpart that must load, with values near the limits: a negative weight, zero plan
    // sets and 1000 plans per set. Avatar id 255 loads here while 256 is refused above, which
    // fixes the highest id.
    AddFile( "player_fine.txt", "name = \"Fine\" ai_weights = { " + Weights16 + "-200 }\n"
                                "no_of_complete_plansets_considered = 0 no_of_plans_per_set_considered = 1000\n"
                                "avatarid = { numericid = 255 }\n" );
    TPlayerRepository Repository;
    Repository.Load( PathText( _Folder ), _pMap.get() );
    EXPECT_EQ( NamesOf( Repository ), ( std::vector<std::string>{ "Fine" } ) );
}

TEST_F( PlayerRepositoryTest, MissingFolderLoadsNothing )
{
    // SetUp has just made the scratch folder afresh, so "absent" cannot exist in it. Load must
    // take that as a folder without players.
    TPlayerRepository Repository;
    Repository.Load( PathText( _Folder / "absent" ), _pMap.get() );
    EXPECT_TRUE( Repository.GetPlayers().IsEmpty() );
}

TEST( PlayerRepositoryListTest, FindAddAndRemoveTransientPlayers )
{
    CExpectAssertions Provoked;
    TPlayerRepository Repository;
    Repository.AddPlayer( MakePlayer( "Cpu1", PLAYERTYPE_COMPUTER ) );
    // Two players share this name. The pointer to the first is kept to tell which of them a lookup
    // finds and a removal takes.
    TPlayer* pFirstTwin = MakePlayer( "Twin", PLAYERTYPE_COMPUTER );
    Repository.AddPlayer( pFirstTwin );
    Repository.AddPlayer( MakePlayer( "Human", PLAYERTYPE_LOCAL_HUMAN ) );
    Repository.AddPlayer( MakePlayer( "Twin", PLAYERTYPE_COMPUTER ) );
    Repository.AddPlayer( MakePlayer( "Guest", PLAYERTYPE_REMOTE_HUMAN ) );
    Repository.AddPlayer( MakePlayer( "Cpu2", PLAYERTYPE_COMPUTER ) );
    Repository.AddPlayer( TPlayer::Null() );  // refused: the null player is nobody's

    EXPECT_EQ( Repository.FindPlayer( CString( "Twin" ) ), pFirstTwin );
    // Names are compared with their case, and a miss gives the null player object, not a null
    // pointer.
    EXPECT_EQ( Repository.FindPlayer( CString( "twin" ) ), TPlayer::Null() );

    // The local and the remote human go; the four computer players stay, in their old order.
    Repository.RemoveTransientPlayers();
    EXPECT_EQ( NamesOf( Repository ), ( std::vector<std::string>{ "Cpu1", "Twin", "Twin", "Cpu2" } ) );

    // Removal goes by pointer, not by name, so the second Twin stays. Treat pFirstTwin as dead
    // from here on.
    Repository.RemovePlayer( pFirstTwin );
    EXPECT_EQ( NamesOf( Repository ), ( std::vector<std::string>{ "Cpu1", "Twin", "Cpu2" } ) );
    // A player the repository does not hold is neither unlinked nor deleted.
    std::unique_ptr<TPlayer> pStranger( MakePlayer( "Stranger", PLAYERTYPE_COMPUTER ) );
    // The unique_ptr still owns the stranger; if the repository deleted it too, it would be freed
    // twice at the end of the test.
    Repository.RemovePlayer( pStranger.get() );
    EXPECT_EQ( NamesOf( Repository ), ( std::vector<std::string>{ "Cpu1", "Twin", "Cpu2" } ) );
    // The two refused calls also assert: removing the stranger, and adding the null player further
    // up.
    EXPECT_TRUE( Provoked.Saw( "pTaken" ) );
    EXPECT_TRUE( Provoked.Saw( "pPlayer && pPlayer != TPlayer::Null()" ) );
}

TEST( AvatarRepositoryTest, BuiltInAvatarsAndLookups )
{
    CExpectAssertions Provoked;
    TAvatarRepository Repository;
    // ASSERT, because the loop and the lines after it index the list and must not run on a shorter
    // one.
    ASSERT_EQ( Repository.GetAvatars().size(), 14u );
    for ( int i = 0; i < 14; ++i )
        EXPECT_EQ( Repository.GetAvatars()[ i ]->GetId().GetId(), i + 1 );
    // Ids start at 1, so index 7 is the avatar with id 8.
    EXPECT_EQ( Repository.GetAvatars()[ 7 ]->GetName(), CString( "Lion" ) );
    EXPECT_TRUE( Repository.GetAvatars()[ 7 ]->IsFemale() );

    ASSERT_NE( Repository.FindAvatar( CString( "Owl3D" ) ), nullptr );
    EXPECT_EQ( Repository.FindAvatar( CString( "Owl3D" ) )->GetId().GetId(), 10 );
    // Owl3D is found with or without its ending, but the lower-case form on the next line is not.
    EXPECT_EQ( Repository.FindAvatar( CString( "Owl" ) ), Repository.FindAvatar( CString( "Owl3D" ) ) );
    EXPECT_EQ( Repository.FindAvatar( CString( "owl" ) ), nullptr );
    EXPECT_EQ( Repository.FindAvatar( TNumericId( 13 ) )->GetName(), CString( "Sphinx" ) );
    // The ids run from 1 to 14, so 15 is the first one past the end. This miss and the one for
    // "owl" cause the two assertions below.
    EXPECT_EQ( Repository.FindAvatar( TNumericId( 15 ) ), nullptr );
    EXPECT_TRUE( Provoked.Saw( "!\"avatarrepository: no avatar of that id\"" ) );
    EXPECT_TRUE( Provoked.Saw( "!\"avatarrepository: no avatar of that name\"" ) );
}

TEST( AvatarRepositoryTest, AvatarBlockRoundTrip )
{
    TStandardAvatar Written( CString( "Shark" ), TNumericId( 11 ), true );
    TStandardAvatar Read;
    // The unknown block in front must be stepped over whole, inner name and closing brace
    // included, and without an error text; otherwise the avatar's own entries would be read at the
    // wrong level.
    EXPECT_EQ( playertest::ReadText( Read, "extra = { name = \"Inner\" }\n" + playertest::WriteText( Written ) ), "" );
    EXPECT_EQ( Read.GetName(), CString( "Shark" ) );
    EXPECT_EQ( Read.GetId().GetId(), 11 );
    EXPECT_TRUE( Read.IsFemale() );
}

namespace
{
// Records the names of the sprite types handed to it.
class CSpriteNameRecorder : public TSpriteTypeRegistry
{
public:
    class CSpriteType : public CPersistent
    {
    public:
        // Each key's value has to be consumed, wanted or not, or the parser would take the value
        // for the next key.
        void ReadToken( CParser& Parser, int nKey ) override
        {
            if ( nKey == KW_name )
                Parser.ReadString( _Name );
            else
                Parser.SkipValue();
        }
        CString _Name;
    };

    // Reads spriteType blocks up to the end of the enclosing block. Another key is reported
    // through Unexpected and the loop goes on, so the names behind it are still recorded.
    void AddSpriteTypes( CParser& Parser ) override
    {
        while ( !Parser.AtBlockEnd() )
        {
            Parser.Advance();
            if ( Parser.GetKey() != KW_spriteType )
            {
                Parser.Unexpected();
                continue;
            }
            CSpriteType Type;
            Parser.ReadObject( Type );
            _Names.push_back( Type._Name.GetCharPtr() );
        }
        // Once false it stays false, so an error in one map's preview is not hidden by a later
        // call without errors.
        _bClean = _bClean && Parser.HasNoErrors();
    }

    std::vector<std::string> _Names;
    bool _bClean = true;
};

class MapRepositoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        playertest::InstallSystemConfig();
        _Folder = playertest::MakeScratchFolder( "maps" );
    }
    void TearDown() override { fs::remove_all( _Folder ); }

    // A definition and an empty setup are enough for a folder to load as a map.
    void AddMapFolder( const fs::path& Folder )
    {
        playertest::WriteFile( Folder / "definition.txt", playertest::SMALL_MAP_DEFINITION );
        playertest::WriteFile( Folder / "setup.txt", "" );
    }

    fs::path _Folder;
};
}

TEST_F( MapRepositoryTest, LoadsEveryMapFolderAndRegistersPreviews )
{
    CExpectAssertions Provoked;
    AddMapFolder( _Folder / "map" / "north" );
    AddMapFolder( _Folder / "map" / "south" );
    fs::create_directories( _Folder / "map" / "broken" );  // no definition: skipped

    TMapRepository Repository;
    CSpriteNameRecorder Graphics;
    Repository.Load( PathText( _Folder / "map" ), nullptr, &Graphics );
    ASSERT_EQ( Repository.GetDefinitions().size(), 2u );
    // The sprite name is the folder's name with MapPreview behind it. The broken folder must not
    // add one.
    EXPECT_EQ( Graphics._Names, ( std::vector<std::string>{ "northMapPreview", "southMapPreview" } ) );
    EXPECT_TRUE( Graphics._bClean );

    TMap* pSouth = Repository.GetMap( CString( "south" ) );
    EXPECT_EQ( pSouth, Repository.GetDefinitions()[ 1 ]->GetMap() );
    // No map of that name: the first definition's map.
    EXPECT_EQ( Repository.GetMap( CString( "default" ) ), Repository.GetDefinitions()[ 0 ]->GetMap() );
    EXPECT_EQ( Repository.FindDefinition( CString( "default" ) ), Repository.GetDefinitions()[ 0 ] );

    // A second definition of a name is appended; lookups keep the first.
    AddMapFolder( _Folder / "more" / "south" );
    // Adding succeeds and gives a definition although the name is taken; pSouth is compared below
    // to show that the lookup still finds the older map.
    ASSERT_NE( Repository.AddMap( PathText( _Folder / "more" / "south" ), nullptr ), nullptr );
    EXPECT_EQ( Repository.GetDefinitions().size(), 3u );
    EXPECT_EQ( Repository.GetMap( CString( "south" ) ), pSouth );

    Repository.Clear();
    EXPECT_TRUE( Repository.GetDefinitions().empty() );
    // With the list empty there is no first definition to fall back on, so the lookup gives null.
    // pSouth must not be followed after Clear.
    EXPECT_EQ( Repository.GetMap( CString( "south" ) ), nullptr );
    EXPECT_TRUE( Provoked.Saw( "!\"maprepository: no map of that name\"" ) );
}

TEST_F( MapRepositoryTest, AddMapRefusesPathsThatClimbOut )
{
    AddMapFolder( _Folder / "outside" );
    // The map folder has to exist for the path map//../outside to resolve on disc. It then leads
    // to a complete map, so the refusal comes from the path and not from a missing definition.
    fs::create_directories( _Folder / "map" );
    TMapRepository Repository;
    const CString Climbing = PathText( _Folder / "map" ) + CString( "//../outside" );
    EXPECT_EQ( Repository.AddMap( Climbing, nullptr ), nullptr );
    EXPECT_TRUE( Repository.GetDefinitions().empty() );
}

// The shipped computer players all load against the shipped default map.
TEST( ShippedPlayersTest, EveryShippedPlayerLoads )
{
    playertest::InstallSystemConfig();
    const fs::path Data = PALANDRY_DATA_DIR;
    if ( !fs::exists( Data / "gfx" / "map" / "default" / "definition.txt" ) )
        GTEST_SKIP() << "the default map is not there yet";

    TMapRepository Maps;
    Maps.Load( PathText( Data / "gfx" / "map" ), nullptr, nullptr );
    TMap* pDefault = Maps.GetMap( CString( "default" ) );
    ASSERT_NE( pDefault, nullptr );

    // Counted with the repository's own file name test, so equal numbers mean that no shipped
    // player file was skipped.
    size_t nFiles = 0;
    for ( const fs::directory_entry& Entry : fs::directory_iterator( Data / "players" ) )
        if ( TPlayerRepository::IsPlayerFileName( CString( Entry.path().filename().string().c_str() ) ) )
            ++nFiles;
    TPlayerRepository Players;
    Players.Load( PathText( Data / "players" ), pDefault );
    EXPECT_EQ( static_cast<size_t>( Players.GetPlayers().GetSize() ), nFiles );
    // Strictly more players than nations: with every nation played, at least one player is left
    // over.
    EXPECT_GT( Players.GetPlayers().GetSize(), static_cast<int>( pDefault->GetNations().size() ) );

    TAvatarRepository Avatars;
    for ( CList<TPlayer*>::CIterator i = Players.GetPlayers().Begin(); i.IsValid(); i.Next() )
    {
        TPlayer* pPlayer = i.GetCurrent();
        TAvatar* pAvatar = Avatars.FindAvatar( pPlayer->GetAvatarName() );
        ASSERT_NE( pAvatar, nullptr ) << pPlayer->GetName().GetCharPtr();
        // A player file carries avatar name, id and sex separately; they have to agree with the
        // built-in avatar of that name.
        EXPECT_EQ( pAvatar->GetId(), pPlayer->GetAvatarId() );
        EXPECT_EQ( pAvatar->IsFemale(), pPlayer->IsFemale() );
        for ( TNation* pNation : pDefault->GetNations() )
            EXPECT_FALSE( pPlayer->GetAiParameters().GetBuildPreference( pNation ).IsEmpty() );
    }
}
