// The map light through the year: the light sets of "interface\lights.txt",
// the sweep of each pair of phases on a hand-moved clock, and faulty files.

#include <gtest/gtest.h>

#include "assertionguard.h"
#include "handclock.h"
#include "playenvironment.h"

#include "adjudication/match.h"
#include "foundation/blob.h"
#include "foundation/file.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gameworld/gameworld.h"
#include "graphics/light.h"
#include "map3d/maplightrig.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

namespace
{
// Drives a light rig through phases and hand-set seconds and checks the colours, direction and
// phase fraction that come out. The environment is built on first use and stays until the program
// ends, so each match made here shares its maps and players. The fixture joins a match, a world, a
// light and the rig. A test first reads light sets or changes the time limit where it needs to,
// then calls At, which sets phase and clock before the rig works on the light, and only then looks
// at the results.
CPlayEnvironment& Environment()
{
    static CPlayEnvironment s_Environment( "UNNAMED_SESSION" );
    return s_Environment;
}

// A match whose phase time limit the test sets.
class CTimedMatch : public Match
{
public:
    CTimedMatch() : Match( &Environment().Maps, &Environment().Players ) {}
    // Returns the field as it stands, so a test can change the limit after the rig is built.
    int GetPhaseTimeLimit() const override { return _nLimit; }
    int _nLimit = 300;
};

class MapLightRigTest : public ::testing::Test
{
protected:
    MapLightRigTest()
    {
        Environment();
        _pMatch = new CTimedMatch;
        _pWorld = std::make_unique<CGameWorld>( _pMatch, CString( "UNNAMED_SESSION" ), 0 );
        // The rig's clock reads the test's time.
        CSystemConfig* pPrevious = GetSystemConfig();
        // The hand-moved clock is in place only while the rig is built; the previous configuration
        // goes back at once, so nothing global points at this member after the fixture is gone.
        SetSystemConfig( &_Clocks );
        _pRig = std::make_unique<CMapLightRig>( _pWorld.get(), &_Light );
        SetSystemConfig( pPrevious );
    }
    // Phase and time must both be set before SelectForSeason, which works from them.
    void At( int nPhase, double fSeconds )
    {
        _pMatch->GetTurn().SetPhase( nPhase );
        _Clocks._fNow = fSeconds;
        _pRig->SelectForSeason( nullptr );
    }
    // Appends to the blob, so a second call in one test would parse the first text again ahead of
    // the new one. The parser handed back still belongs to the fixture.
    void Read( const std::string& Text, CParser*& pParser )
    {
        _Blob.Append( Text.data(), static_cast<int>( Text.size() ) );
        _pParser = std::make_unique<CParser>( new CTextLexer( new CMemoryFile( &_Blob, false, FILE_MODE_TEXT ) ),
                                              CString( "UNNAMED_SESSION" ) );
        _pRig->Read( *_pParser );
        pParser = _pParser.get();
    }

    // Members die in reverse order: the parser before the blob its file reads, the rig before the
    // light, world and clock it was given.
    CHandClockConfig _Clocks;
    CTimedMatch* _pMatch = nullptr;
    std::unique_ptr<CGameWorld> _pWorld;
    CLight _Light;
    std::unique_ptr<CMapLightRig> _pRig;
    CBlob _Blob;
    std::unique_ptr<CParser> _pParser;
};

// Sets fill by their order in the text: "Spring" becomes set 0 and "Retreats" set 1. The groups a,
// b and c serve as start, middle and end colours.
const char* const THREE_SETS_AND_A_WRONG_KEY =
    "weather = { name = \"Spring\" a = { 0.1 0.2 0.3 } b = { 0.4 0.5 0.6 } c = { 0.7 0.8 0.9 } }\n"
    "seasonInfo = { name = \"Retreats\" a = { 1 0 0 } b = { 0 1 0 } c = { 0 0 1 } }\n";

TEST_F( MapLightRigTest, TheLightSweepsFromStartThroughMiddleToEnd )
{
    CParser* pParser = nullptr;
    Read( THREE_SETS_AND_A_WRONG_KEY, pParser );
    struct SCase
    {
        double fSeconds;
        float r, g, b;
        float x, y, z;
    };
    // The middle direction is (0, -1, -0.3) made unit length: its length is sqrt(1.09), about
    // 1.044, so z is about -0.287.
    const float h = -0.3f / std::sqrt( 1.0f + 0.09f );
    // With the limit of 300 seconds, 150 is the middle and 300 the end; 900 must stay at the end,
    // not run past it.
    const SCase Cases[] = {
        { 0.0, 0.1f, 0.2f, 0.3f, -0.70711f, -0.70711f, 0.0f },
        { 150.0, 0.4f, 0.5f, 0.6f, 0.0f, -1.0f / std::sqrt( 1.09f ), h },
        { 300.0, 0.7f, 0.8f, 0.9f, 0.70711f, -0.70711f, 0.0f },
        { 900.0, 0.7f, 0.8f, 0.9f, 0.70711f, -0.70711f, 0.0f },
    };
    At( 0, 0.0 );
    for ( const SCase& Case : Cases )
    {
        At( 0, Case.fSeconds );
        const render::SLight Light = _Light.GetLight();
        EXPECT_NEAR( Light.Diffuse.r, Case.r, 1e-5f ) << Case.fSeconds;
        EXPECT_NEAR( Light.Diffuse.g, Case.g, 1e-5f ) << Case.fSeconds;
        // Blue is taken from the specular colour, so the row passes only if that follows the sweep
        // as the diffuse colour does.
        EXPECT_NEAR( Light.Specular.b, Case.b, 1e-5f ) << Case.fSeconds;
        EXPECT_NEAR( Light.Direction.x, Case.x, 1e-4f ) << Case.fSeconds;
        EXPECT_NEAR( Light.Direction.y, Case.y, 1e-4f ) << Case.fSeconds;
        EXPECT_NEAR( Light.Direction.z, Case.z, 1e-4f ) << Case.fSeconds;
    }
    EXPECT_FLOAT_EQ( _Light.GetLight().Position.x, 15.0f );
    EXPECT_TRUE( _Light.IsVisible() );
}

// Two phases share a set: 0 and 1 give set 0, 4 gives set 2, 9 gives set 4.
TEST_F( MapLightRigTest, APhaseAndItsResolutionShareOneSweep )
{
    At( 0, 0.0 );
    At( 1, 100.0 ); // the resolution of the same pair: no restart
    EXPECT_EQ( _pRig->GetSelectedSet(), 0 );
    EXPECT_NEAR( _pRig->GetPhaseFraction(), 100.0f / 300.0f, 1e-5f );
    At( 4, 120.0 ); // no retreats: fall, a new set and a new sweep
    EXPECT_EQ( _pRig->GetSelectedSet(), 2 );
    EXPECT_FLOAT_EQ( _pRig->GetPhaseFraction(), 0.0f );
    // Default colours of the fall set.
    EXPECT_FLOAT_EQ( _Light.GetLight().Diffuse.g, 1.0f );
    At( 9, 120.0 );
    EXPECT_EQ( _pRig->GetSelectedSet(), 4 );
    // A phase outside the year keeps the set.
    At( 12, 130.0 );
    EXPECT_EQ( _pRig->GetSelectedSet(), 4 );
}

// Plain float division would give NaN for 0 / 0 and infinity for 5 / 0; the fraction must come out
// as 0 and 1.
TEST_F( MapLightRigTest, ATimeLimitOfNothingIsTheStartOrTheEnd )
{
    _pMatch->_nLimit = 0;
    At( 0, 0.0 ); // 0 / 0
    EXPECT_FLOAT_EQ( _pRig->GetPhaseFraction(), 0.0f );
    At( 0, 5.0 ); // 5 / 0
    EXPECT_FLOAT_EQ( _pRig->GetPhaseFraction(), 1.0f );
    EXPECT_FALSE( std::isnan( _Light.GetLight().Direction.x ) );
}

TEST_F( MapLightRigTest, AFileWithAWrongFirstKeyStillFillsItsSets )
{
    CParser* pParser = nullptr;
    Read( THREE_SETS_AND_A_WRONG_KEY, pParser );
    EXPECT_NE( std::string( pParser->GetErrorText().GetCharPtr() ).find( "Malformed" ), std::string::npos );
    EXPECT_EQ( std::string( _pRig->GetSetName( 0 ).GetCharPtr() ), "Spring" );
    // Set 1, colour 2 is the end colour of "Retreats", { 0 0 1 }.
    EXPECT_FLOAT_EQ( _pRig->GetSetColor( 1, 2 ).b, 1.0f );
    // The sets the file lacks keep their defaults.
    EXPECT_FLOAT_EQ( _pRig->GetSetColor( 3, 0 ).r, 0.7f );
}

TEST_F( MapLightRigTest, TheGamesLightsFileHasFiveNamedSets )
{
    EXPECT_TRUE( _pRig->ReadFile( CString( "interface\\lights.txt" ) ) );
    for ( int i = 0; i < CMapLightRig::SET_COUNT; ++i )
        EXPECT_FALSE( _pRig->GetSetName( i ).IsEmpty() ) << i;
}

TEST_F( MapLightRigTest, AMissingOrBrokenLightsFileKeepsTheDefaultsAndThrowsNothing )
{
    // Starts as true so that the false below must come from the call.
    bool bRead = true;
    EXPECT_NO_THROW( bRead = _pRig->ReadFile( CString( "interface\\no_such_lights.txt" ) ) );
    EXPECT_FALSE( bRead );
    EXPECT_FLOAT_EQ( _pRig->GetSetColor( 0, 0 ).g, 0.8f );
    const std::filesystem::path Broken = std::filesystem::temp_directory_path() / "palandry_broken_lights.txt";
    // The text breaks off inside the first colour. The unnamed stream closes at the end of this
    // statement, so the file is fully written before it is read.
    std::ofstream( Broken ) << "seasonInfo = { name = \"Spring\" start = { 0.5 0.5 ";
    EXPECT_NO_THROW( bRead = _pRig->ReadFile( CString( Broken.string().c_str() ) ) );
    EXPECT_FALSE( bRead );
    std::filesystem::remove( Broken );
    // The rig must still light the map after the failed reads.
    At( 0, 0.0 );
    EXPECT_FALSE( std::isnan( _Light.GetLight().Diffuse.r ) );
}
} // namespace
