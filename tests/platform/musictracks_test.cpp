// The music the game ships (data/music, made by tools/make_music.sh): every
// track decodes through the player's own MP3 path, lasts at least a minute,
// sounds from start to end, is as loud as the others and never clips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/audiodevice.h"
#include "platform/devices/streammusic.h"

namespace
{

const char* const TRACKS[] = {
    "maintheme",
    "spring_hold",
    "spring_life",
    "spring_may",
    "spring_seasonsoverture",
    "spring_seed",
    "spring_ulvospringtune",
    "summer_summervariation",
    "summer_swedishsummer",
    "seasons_finale",
    "fall_autumnsagapt1",
    "fall_autumnsagapt2",
    "fall_autumnsagapt3",
    "fall_intro_darkertimes",
    "winter_northwind",
    "winter_silence",
};

// The level of samples [nBegin, nEnd) of interleaved audio, in dB of full
// scale.
double LevelDb( const std::vector<short>& Samples, size_t nBegin, size_t nEnd )
{
    double fSum = 0.0;
    for ( size_t i = nBegin; i < nEnd; ++i )
        fSum += double( Samples[i] ) * Samples[i];
    const double fRms = std::sqrt( fSum / double( std::max<size_t>( 1, nEnd - nBegin ) ) );
    return 20.0 * std::log10( std::max( fRms, 1e-3 ) / 32768.0 );
}

struct MusicTrackTest : ::testing::TestWithParam<const char*>
{
};

} // namespace

TEST_P( MusicTrackTest, DecodesToAMinuteOfSoundThatNeverClips )
{
    // The tests run in data/, where the game finds its music.
    const std::string Name = std::string( "music/" ) + GetParam() + ".mp3";
    std::ifstream File( Name, std::ios::binary );
    ASSERT_TRUE( File ) << Name;
    const std::vector<uint8_t> Bytes( ( std::istreambuf_iterator<char>( File ) ), std::istreambuf_iterator<char>() );

    std::vector<short> Samples;
    int nRate = 0;
    int nChannels = 0;
    ASSERT_TRUE( CStreamMusic::DecodeAll( Bytes, Samples, nRate, nChannels ) ) << Name;
    ASSERT_GT( nRate, 0 );
    ASSERT_GT( nChannels, 0 );
    const size_t nFrames = Samples.size() / nChannels;
    EXPECT_GE( double( nFrames ) / nRate, 60.0 ) << Name;

    // No stretch of five seconds is silent or nearly so (the last seconds
    // fade out), and the whole is at a listening level.
    const size_t nWindow = size_t( 5 ) * nRate * nChannels;
    for ( size_t nBegin = 0; nBegin + nWindow <= Samples.size() - size_t( 3 ) * nRate * nChannels; nBegin += nWindow )
        EXPECT_GT( LevelDb( Samples, nBegin, nBegin + nWindow ), -45.0 )
            << Name << " is quiet from " << nBegin / nChannels / nRate << " s";
    const double fLevel = LevelDb( Samples, 0, Samples.size() );
    EXPECT_GT( fLevel, -30.0 ) << Name;
    EXPECT_LT( fLevel, -10.0 ) << Name;
    // Every track is as loud as the others (the tool levels them to one
    // RMS, which the encoder lowers by half a decibel): a piece that came
    // after another would not sound quieter or louder.
    EXPECT_NEAR( fLevel, -20.0, 1.0 ) << Name;

    // The tracks are levelled to peaks 1.5 dB under full scale. Audio that
    // clipped before encoding comes back within half a decibel of it (the
    // encoder rounds the flat tops), so the peaks stay below that.
    const auto Loudest = std::minmax_element( Samples.begin(), Samples.end() );
    const int nPeak = std::max<int>( *Loudest.second, -int( *Loudest.first ) );
    EXPECT_LT( 20.0 * std::log10( nPeak / 32768.0 ), -0.5 ) << Name;
}

// The player opens each track by the name the screens give it and plays it
// on the device from its first tenth of a second.
TEST_P( MusicTrackTest, ThePlayerPlaysItByItsGameName )
{
    constexpr int RATE = 44100;
    CAudioDevice::UseLoopback( RATE );
    {
        CStreamMusic Music;
        ASSERT_TRUE( Music.HasDevice() );
        std::shared_ptr<CAudioDevice> pDevice = CAudioDevice::Acquire();
        const CString Name = CString( "music\\" ) + GetParam() + ".mp3";
        ASSERT_TRUE( Music.PlayFile( Name ) ) << GetParam();
        ASSERT_TRUE( Music.Play() );
        std::vector<short> Frames( RATE / 2 * 2 );
        pDevice->Render( Frames.data(), RATE / 2 );
        EXPECT_GT( LevelDb( Frames, 0, Frames.size() ), -60.0 ) << GetParam();
        Music.Stop();
    }
    CAudioDevice::UseLoopback( 0 );
}

INSTANTIATE_TEST_SUITE_P( Tracks, MusicTrackTest, ::testing::ValuesIn( TRACKS ),
                          []( const ::testing::TestParamInfo<const char*>& Info ) { return std::string( Info.param ); } );
