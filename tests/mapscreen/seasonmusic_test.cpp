// The game screen's music on the real player (OpenAL Soft's loopback
// device), from the game's own tracks: a track started when a phase begins
// plays on from frame to frame, and the next phase starts another.

#include <gtest/gtest.h>

#include <filesystem>

#include "gamemodel/palandrytime.h"
#include "mapscreen/seasonmusic.h"
#include "platform/devices/streammusic.h"
#include "platform/sound/audiodevice.h"
#include "system/music.h"

namespace
{

struct SeasonMusicTest : ::testing::Test
{
    void SetUp() override
    {
        CAudioDevice::UseLoopback( 44100 );
        pMusic = new CStreamMusic;
        SetMusic( pMusic );
        ASSERT_TRUE( pMusic->HasDevice() );
    }
    void TearDown() override
    {
        ClearMusic();
        CAudioDevice::UseLoopback( 0 );
    }

    CStreamMusic* pMusic = nullptr; // owned by the installed player
};

} // namespace

TEST_F( SeasonMusicTest, ATrackStartedAtAPhasePlaysOnFromFrameToFrame )
{
    CSeasonMusic Music;
    const TPalandryTime Spring( 1901, TPalandryTime::SPRING );
    Music.Update( Spring, true );
    const CString Track = pMusic->GetCurrentFile();
    EXPECT_TRUE( pMusic->IsPlaying() );
    // Frames without a change of phase leave it playing (the spring has
    // several tracks: a new one would be another).
    for ( int nFrame = 0; nFrame < 20; ++nFrame )
    {
        Music.Update( Spring, false );
        ASSERT_EQ( pMusic->GetCurrentFile(), Track ) << "frame " << nFrame;
        ASSERT_TRUE( pMusic->IsPlaying() ) << "frame " << nFrame;
    }
    // The next phase's begins at once.
    Music.Update( TPalandryTime( 1901, TPalandryTime::FALL ), true );
    EXPECT_NE( pMusic->GetCurrentFile(), Track );
    EXPECT_TRUE( pMusic->IsPlaying() );
}

TEST_F( SeasonMusicTest, ATrackThatCannotBeReadIsNotTriedAgainBeforeTheNextPhase )
{
    // A folder without the game's music.
    const std::filesystem::path Was = std::filesystem::current_path();
    const std::filesystem::path Empty = std::filesystem::temp_directory_path() / "seasonmusic_test_empty";
    std::filesystem::create_directories( Empty );
    std::filesystem::current_path( Empty );
    CSeasonMusic Music;
    const TPalandryTime Spring( 1901, TPalandryTime::SPRING );
    Music.Update( Spring, true );
    const CString Track = pMusic->GetCurrentFile();
    EXPECT_FALSE( pMusic->IsPlaying() );
    for ( int nFrame = 0; nFrame < 20; ++nFrame )
        Music.Update( Spring, false );
    EXPECT_EQ( pMusic->GetCurrentFile(), Track );
    Music.Update( TPalandryTime( 1901, TPalandryTime::FALL ), true );
    EXPECT_NE( pMusic->GetCurrentFile(), Track );
    std::filesystem::current_path( Was );
    std::filesystem::remove_all( Empty );
}
