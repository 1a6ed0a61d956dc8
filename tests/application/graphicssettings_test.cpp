/*
 * Checks how CGraphicsSettings turns a description of the hardware into settings, and how it
 * filters and groups display modes. The detection tests edit a THardwareCaps and pass it to a
 * probe installed for the whole process through SetHardwareProbe; DetectHardware then runs, and
 * the getters of the returned settings are compared. The fixture sets the probe back to null after
 * each test, so one test's hardware does not reach the next. The display mode tests use no probe:
 * one passes its own list, the other asks the running display.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "application/graphicssettings.h"
#include "foundation/exception.h"
#include "foundation/log.h"
#include "tests/support/display.h"

namespace
{

class CFixedProbe : public CHardwareProbe
{
public:
    explicit CFixedProbe( const THardwareCaps& Caps ) : _Caps( Caps ) {}
    THardwareCaps Probe() override { return _Caps; }

private:
    THardwareCaps _Caps;
};

struct CProbeFixture : ::testing::Test
{
    void TearDown() override { SetHardwareProbe( nullptr ); }

    // Each call installs a new probe holding its own copy of Caps, so a test can change one field
    // and detect again.
    CGraphicsSettings Detect( const THardwareCaps& Caps )
    {
        SetHardwareProbe( new CFixedProbe( Caps ) );
        CGraphicsSettings Settings;
        Settings.DetectHardware();
        return Settings;
    }
    // Only the video memory differs from the baseline probe. The other values the tests rely on,
    // such as those behind vertex processing 2 and pixel shader 0x0300, are the baseline's.
    static THardwareCaps Full()
    {
        THardwareCaps Caps = CBaselineHardwareProbe().Probe();
        Caps.bVideoMemoryKnown = true;
        Caps.nVideoMemoryBytes = 134217728;
        return Caps;
    }
};

using HardwareDetectionTest = CProbeFixture;

} // namespace

TEST_F( HardwareDetectionTest, VideoMemoryIsMillionsOfBytesWithAFallback )
{
    struct TCase { bool bKnown; uint64_t nBytes; int nExpected; };
    // The amount is the bytes divided by 1000000, rounded down: 33554432 gives 33 and 27999999
    // stays 27. An unknown amount gives 67. The last case, 1099511627776 bytes, does not fit in 32
    // bits.
    const TCase Cases[] = { { true, 33554432, 33 }, { true, 27999999, 27 }, { true, 28000000, 28 },
                            { false, 0, 67 }, { true, 1ull << 40, 1099511 } };
    for ( const TCase& Case : Cases )
    {
        THardwareCaps Caps = Full();
        Caps.bVideoMemoryKnown = Case.bKnown;
        Caps.nVideoMemoryBytes = Case.nBytes;
        const CGraphicsSettings Settings = Detect( Caps );
        EXPECT_EQ( Settings.GetVideoMemory(), Case.nExpected ) << Case.nBytes;
        EXPECT_FALSE( Settings.IsFirstRun() );
    }
}

TEST_F( HardwareDetectionTest, TheLogSaysWhenTheVideoMemoryIsOnlyAssumed )
{
    struct CLines : CLogger
    {
        void Log( uint32_t, const CString&, int, const CString& Text ) override { Lines.push_back( Text.GetCharPtr() ); }
        std::vector<std::string> Lines;
    } Collector;
    SetLogger( new CDefaultLogger() );
    RegisterLogger( LOG_KERNEL_RELEASE, &Collector );
    THardwareCaps Caps = Full();
    Detect( Caps );
    Caps.bVideoMemoryKnown = false;
    Detect( Caps );
    // Collector is a local, so it is taken off before the ASSERT below, which returns from the
    // test when it fails.
    UnregisterLogger( &Collector );
    SetLogger( new CNullLogger() );
    std::vector<std::string> Memory;
    for ( const std::string& Line : Collector.Lines )
        if ( Line.find( "Video memory amount" ) != std::string::npos )
            Memory.push_back( Line );
    ASSERT_EQ( Memory.size(), 2u );
    EXPECT_EQ( Memory[0].find( "assumed" ), std::string::npos ) << Memory[0];
    EXPECT_NE( Memory[1].find( "67MB (assumed" ), std::string::npos ) << Memory[1];
}

TEST_F( HardwareDetectionTest, VertexProcessingFallsBackInOrder )
{
    THardwareCaps Caps = Full();
    EXPECT_EQ( Detect( Caps ).GetVertexProcessing(), 2 );
    // Too few blend matrices lead straight to 0, not to the mixed mode 1, although these caps
    // offer it.
    Caps.nMaxVertexBlendMatrices = 3;
    EXPECT_EQ( Detect( Caps ).GetVertexProcessing(), 0 );
    Caps = Full();
    Caps.bHardwareVertexProcessing = false;
    EXPECT_EQ( Detect( Caps ).GetVertexProcessing(), 1 );
    Caps.bMixedVertexProcessing = false;
    EXPECT_EQ( Detect( Caps ).GetVertexProcessing(), 0 );
    // With hardware, mixed and software processing all gone there is nothing to fall back to, and
    // detection throws.
    Caps.bSoftwareVertexProcessing = false;
    EXPECT_THROW( Detect( Caps ), CD3DException );
}

TEST_F( HardwareDetectionTest, ShadersNeedTransformAndLighting )
{
    THardwareCaps Caps = Full();
    // Only the low 16 bits are kept: 0xFFFE0201 reads back as 0x0201.
    Caps.nVertexShaderVersion = 0xFFFE0201;
    const CGraphicsSettings With = Detect( Caps );
    EXPECT_EQ( With.GetVertexShaderVersion(), 0x0201 );
    EXPECT_EQ( With.GetPixelShaderVersion(), 0x0300 );
    Caps.bTransformAndLighting = false;
    const CGraphicsSettings Without = Detect( Caps );
    EXPECT_EQ( Without.GetVertexShaderVersion(), 0 );
    EXPECT_EQ( Without.GetPixelShaderVersion(), 0 );
}

TEST( DisplayModesTest, SmallAndSlowModesAreSkippedAndRatesGroup )
{
    CGraphicsSettings Settings;
    // 800 x 600 is dropped for its size and 1280 x 1024 for its 59 Hz. The two 1024 x 768 entries
    // become one mode, which leaves two.
    Settings.EnumerateDisplayModes( { { 800, 600, { 60 } }, { 1024, 768, { 60, 75 } }, { 1280, 1024, { 59 } },
                                      { 1024, 768, { 85 } }, { 1600, 1200, { 0 } } } );
    ASSERT_EQ( Settings.GetDisplayModes().size(), 2u );
    const CDisplayMode& Mode = Settings.GetDisplayModes()[0];
    EXPECT_EQ( Mode.nWidth, 1024 );
    EXPECT_EQ( Mode.RefreshRates, ( std::vector<int>{ 60, 75, 85 } ) );
    // A display that does not tell its rate (0) still offers its modes.
    EXPECT_EQ( Settings.GetDisplayModes()[1].RefreshRates, std::vector<int>{ 0 } );
}

TEST( DisplayModesTest, TheVirtualDisplayOffersItsModes )
{
    ASSERT_TRUE( testsupport::RequireDisplay() );
    CGraphicsSettings Settings;
    Settings.EnumerateDisplayModes();
    bool bFound = false;
    for ( const CDisplayMode& Mode : Settings.GetDisplayModes() )
        bFound = bFound || ( Mode.nWidth == 2560 && Mode.nHeight == 1440 );
    EXPECT_TRUE( bFound );
}
