#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "platform/sound/audiodevice.h"
#include "platform/devices/streammusic.h"

namespace
{

const char* const TRACK = PALANDRY_TEST_DIR "/data/one_second.mp3";
constexpr int RATE = 44100;

struct StreamMusicTest : ::testing::Test
{
    void SetUp() override
    {
        CAudioDevice::UseLoopback( RATE );
        pMusic.reset( new CStreamMusic );
        ASSERT_TRUE( pMusic->HasDevice() );
        pDevice = CAudioDevice::Acquire();
    }
    void TearDown() override
    {
        pMusic.reset();
        pDevice.reset();
        CAudioDevice::UseLoopback( 0 );
    }
    // Renders a tenth of a second; the level of the left channel.
    double Render()
    {
        std::vector<short> Frames( RATE / 10 * 2 );
        pDevice->Render( Frames.data(), RATE / 10 );
        double fSum = 0.0;
        for ( size_t i = 0; i < Frames.size(); i += 2 )
            fSum += double( Frames[i] ) * Frames[i];
        return std::sqrt( fSum / ( Frames.size() / 2 ) );
    }

    std::unique_ptr<CStreamMusic> pMusic;
    std::shared_ptr<CAudioDevice> pDevice;
};

} // namespace

TEST_F( StreamMusicTest, AOneSecondTrackReportsItsEndOnce )
{
    ASSERT_TRUE( pMusic->PlayFile( TRACK ) );
    ASSERT_TRUE( pMusic->Play() );
    EXPECT_TRUE( pMusic->IsPlaying() );
    double fLoudest = 0.0;
    int nTenths = 0;
    bool bEnded = false;
    // Each tenth rendered gives the streaming thread time to refill.
    for ( ; nTenths < 40 && !bEnded; ++nTenths )
    {
        fLoudest = std::max( fLoudest, Render() );
        std::this_thread::sleep_for( std::chrono::milliseconds( 25 ) );
        bEnded = pMusic->PollEnded();
    }
    EXPECT_TRUE( bEnded );
    EXPECT_GE( nTenths, 9 );
    EXPECT_LE( nTenths, 14 );
    EXPECT_GT( fLoudest, 1000.0 );
    EXPECT_FALSE( pMusic->PollEnded() );
    EXPECT_LT( Render(), 1.0 );
}

TEST_F( StreamMusicTest, StoppedOrPausedPlayersReportNoEnd )
{
    ASSERT_TRUE( pMusic->PlayFile( TRACK ) );
    EXPECT_FALSE( pMusic->PollEnded() );   // loaded, but never told to play
    pMusic->Play();
    EXPECT_TRUE( pMusic->Pause() );
    EXPECT_EQ( pMusic->GetState(), CMusic::STATE_PAUSED );
    for ( int i = 0; i < 15; ++i )
        Render();
    EXPECT_FALSE( pMusic->PollEnded() );
    pMusic->Pause();
    EXPECT_TRUE( pMusic->IsPlaying() );
    pMusic->Stop();
    EXPECT_FALSE( pMusic->IsPlaying() );
}

TEST_F( StreamMusicTest, MissingOrBrokenFilesReportFailure )
{
    EXPECT_FALSE( pMusic->PlayFile( "music\\no_such_track.mp3" ) );
    EXPECT_EQ( pMusic->GetCurrentFile(), CString( "music\\no_such_track.mp3" ) );
    EXPECT_FALSE( pMusic->PlayFile( PALANDRY_TEST_DIR "/wavefile_test.cpp" ) );
    EXPECT_TRUE( pMusic->PlayFile( TRACK ) );
}

TEST_F( StreamMusicTest, VolumeLevelsAndPlayersKeepTheirOwnState )
{
    pMusic->SetVolume( 0.0625f );
    EXPECT_EQ( pMusic->GetVolume(), -5000 );
    pMusic->SetVolume( 1.0f );
    EXPECT_EQ( pMusic->GetVolume(), 0 );

    CStreamMusic Other;
    ASSERT_TRUE( pMusic->PlayFile( TRACK ) );
    pMusic->Play();
    Other.Stop();
    Other.SetVolume( -10000 );
    EXPECT_TRUE( pMusic->IsPlaying() );
    EXPECT_EQ( pMusic->GetVolume(), 0 );
    EXPECT_GT( Render(), 1000.0 );
}

TEST_F( StreamMusicTest, PlayListPlaysInOrder )
{
    CFileList List;
    List.SetDirectory( PALANDRY_TEST_DIR "/data/" );
    List.AddName( "one_second.mp3" );
    List.AddName( "missing.mp3" );
    pMusic->SetPlaylist( List );
    EXPECT_TRUE( pMusic->PlayFirst() );
    EXPECT_FALSE( pMusic->PlayNext() );
    EXPECT_EQ( pMusic->GetCurrentFile(), CString( PALANDRY_TEST_DIR "/data/missing.mp3" ) );
    EXPECT_TRUE( pMusic->PlayNext() );
}

TEST_F( StreamMusicTest, AnEndNotPolledDoesNotStopTheNextPlayback )
{
    ASSERT_TRUE( pMusic->PlayFile( TRACK ) );
    ASSERT_TRUE( pMusic->Play() );
    // Twice the track's length, so that its end is reached and left unpolled.
    for ( int i = 0; i < 20; ++i )
    {
        Render();
        std::this_thread::sleep_for( std::chrono::milliseconds( 25 ) );
    }
    pMusic->Stop();
    ASSERT_TRUE( pMusic->Play() );
    EXPECT_FALSE( pMusic->PollEnded() );

    // The same after loading the next track.
    for ( int i = 0; i < 20; ++i )
    {
        Render();
        std::this_thread::sleep_for( std::chrono::milliseconds( 25 ) );
    }
    pMusic->Stop();
    ASSERT_TRUE( pMusic->PlayFile( TRACK ) );
    ASSERT_TRUE( pMusic->Play() );
    EXPECT_FALSE( pMusic->PollEnded() );
}

TEST( StreamMusicDecoding, AFileWhoseFormatChangesEndsWhereItChanges )
{
    // A quarter of a second at 8 kHz mono followed by frames at 16 kHz
    // stereo (two files made by lame, one after the other): the stereo part
    // read as more of the mono one would play four times too slow.
    std::ifstream In( PALANDRY_TEST_DIR "/data/format_change.mp3", std::ios::binary );
    const std::vector<uint8_t> File( ( std::istreambuf_iterator<char>( In ) ), std::istreambuf_iterator<char>() );
    ASSERT_FALSE( File.empty() );
    std::vector<short> Samples;
    int nRate = 0;
    int nChannels = 0;
    ASSERT_TRUE( CStreamMusic::DecodeAll( File, Samples, nRate, nChannels ) );
    EXPECT_EQ( nRate, 8000 );
    EXPECT_EQ( nChannels, 1 );
    // The mono part's three frames of 1152 samples, and nothing after them.
    EXPECT_EQ( Samples.size(), 3u * 1152u );
}
