/*
 * Plays sounds through COpenALSound on a loopback audio device, so that the tests can pull out the
 * mixed samples and measure them. The fixture loads one 440 Hz tone twice, polyphonic under number
 * 5 and with a single voice under 6. Tests start sounds on pSound, render through pDevice and
 * compare RMS levels or count zero crossings. The loopback is chosen before the sound object is
 * made, and both objects are released before it is turned off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/sound/audiodevice.h"
#include "platform/devices/openalsound.h"
#include "wavebuilder.h"

namespace
{

constexpr int RATE = 44100;

struct TLevels
{
    double fLeft = 0.0;
    double fRight = 0.0;
};

struct OpenALSoundTest : ::testing::Test
{
    void SetUp() override
    {
        CAudioDevice::UseLoopback( RATE );
        pSound.reset( new COpenALSound );
        ASSERT_TRUE( pSound->HasDevice() );
        pDevice = CAudioDevice::Acquire();
        ASSERT_TRUE( pDevice && pDevice->IsLoopback() );
        const std::vector<uint8_t> Tone = testwave::Sine( 22050, 440, 1.0 );
        ASSERT_TRUE( pSound->LoadFromMemory( 5, "tone.wav", Tone.data(), Tone.size(), true ) );
        ASSERT_TRUE( pSound->LoadFromMemory( 6, "single.wav", Tone.data(), Tone.size(), false ) );
    }
    void TearDown() override
    {
        pSound.reset();
        pDevice.reset();
        CAudioDevice::UseLoopback( 0 );
    }
    // The RMS level of each channel over the next tenth of a second.
    TLevels Render()
    {
        // Interleaved stereo: 4410 frames take 8820 shorts. A tenth of a second holds 44 whole
        // cycles of the 440 Hz tone, so its level does not depend on the phase at which the
        // stretch starts.
        std::vector<short> Frames( RATE / 10 * 2 );
        pDevice->Render( Frames.data(), RATE / 10 );
        TLevels Levels;
        for ( size_t i = 0; i < Frames.size(); i += 2 )
        {
            Levels.fLeft += double( Frames[i] ) * Frames[i];
            Levels.fRight += double( Frames[i + 1] ) * Frames[i + 1];
        }
        Levels.fLeft = std::sqrt( Levels.fLeft / ( Frames.size() / 2 ) );
        Levels.fRight = std::sqrt( Levels.fRight / ( Frames.size() / 2 ) );
        return Levels;
    }
    TLevels PlayAndRender( int nVolume, int nPan )
    {
        // Number 5 is polyphonic, so without the stop an earlier tone could go on sounding on its
        // own voice and be mixed into the level measured.
        pSound->Stop( 5 );
        pSound->Play( 5, false, nVolume, nPan );
        return Render();
    }

    std::unique_ptr<COpenALSound> pSound;
    std::shared_ptr<CAudioDevice> pDevice;
};

} // namespace

// Levels are checked as ratios to the full one: 8000 is 2000 hundredths below 10000, or -20 dB,
// and 10^(-20/20) is 0.1.
TEST_F( OpenALSoundTest, VolumeIsHundredthsOfADecibel )
{
    const TLevels Full = PlayAndRender( 10000, 0 );
    ASSERT_GT( Full.fLeft, 500.0 );
    EXPECT_NEAR( Full.fLeft / Full.fRight, 1.0, 0.05 );
    const TLevels Quieter = PlayAndRender( 8000, 0 );     // -20 dB
    EXPECT_NEAR( Quieter.fLeft / Full.fLeft, 0.1, 0.02 );
    const TLevels Silent = PlayAndRender( 0, 0 );
    EXPECT_LT( Silent.fLeft + Silent.fRight, Full.fLeft * 0.01 );
}

// Positive pan lowers the left channel and negative pan the right, in hundredths of a decibel:
// 2000 leaves the left at a tenth of the right.
TEST_F( OpenALSoundTest, PanLowersTheFarSide )
{
    const TLevels Right = PlayAndRender( 10000, 10000 );
    EXPECT_GT( Right.fRight, 500.0 );
    EXPECT_LT( Right.fLeft, Right.fRight * 0.02 );
    const TLevels Left = PlayAndRender( 10000, -10000 );
    EXPECT_LT( Left.fRight, Left.fLeft * 0.02 );
    // 20 dB down on the far side.
    const TLevels Slight = PlayAndRender( 10000, 2000 );
    EXPECT_NEAR( Slight.fLeft / Slight.fRight, 0.1, 0.03 );
}

TEST_F( OpenALSoundTest, PolyphonyUsesFreeVoicesThenRestartsTheFirst )
{
    // Nothing is stopped or rendered between these plays, so each takes a fresh voice, 0 to 63.
    // The 65th finds none free and gets voice 0 again.
    for ( int i = 0; i < 64; ++i )
    {
        pSound->Play( 5 );
        EXPECT_EQ( pSound->GetLastVoice( 5 ), i );
    }
    pSound->Play( 5 );
    EXPECT_EQ( pSound->GetLastVoice( 5 ), 0 );
    EXPECT_TRUE( pSound->IsPlaying( 5 ) );
    pSound->Stop( 5 );
    EXPECT_FALSE( pSound->IsPlaying( 5 ) );
    // A sound that is not polyphonic has one voice.
    pSound->Play( 6 );
    pSound->Play( 6 );
    EXPECT_EQ( pSound->GetLastVoice( 6 ), 0 );
}

// Calls with a number that holds no sound are ignored, and a failed Load leaves its number without
// a track (-1).
TEST_F( OpenALSoundTest, UnknownNumbersAndDisabledBankPlayNothing )
{
    pSound->Play( 7 );
    pSound->Play( -1 );
    pSound->Play( 300 );
    pSound->Stop( 9999 );
    pSound->SetPan( -5, 0 );
    pSound->SetTrackVolume( 200, 5000 );
    EXPECT_FALSE( pSound->IsPlaying( 7 ) );
    TLevels Levels = Render();
    EXPECT_LT( Levels.fLeft + Levels.fRight, 1.0 );
    EXPECT_FALSE( pSound->Load( 256, "sound\\windowopen.wav", true ) );
    EXPECT_FALSE( pSound->Load( 8, "sound\\no_such_sound.wav", true ) );
    EXPECT_EQ( pSound->GetTrack( 8 ), -1 );

    pSound->Enable( false );
    pSound->Play( 5 );
    EXPECT_FALSE( pSound->IsPlaying( 5 ) );
    pSound->Enable( true );
}

TEST_F( OpenALSoundTest, SameFileSharesSamplesAndVolumesApplyToEveryTrack )
{
    const std::vector<uint8_t> Tone = testwave::Sine( 22050, 440, 1.0 );
    EXPECT_TRUE( pSound->Load( 9, "tone.wav", false ) );   // already loaded under 5
    // Numbers 5, 6 and 9 count as three tracks, though 9 shares the samples of 5.
    EXPECT_EQ( pSound->GetTrackCount(), 3 );
    pSound->SetVolume( 50 );
    EXPECT_EQ( pSound->GetDefaultVolume(), 5000 );
    pSound->SetVolume( 0.0625f );
    EXPECT_EQ( pSound->GetDefaultVolume(), 5000 );
    pSound->Play( 9 );
    const TLevels Half = Render();
    pSound->Stop( 9 );
    pSound->SetVolume( 100 );
    pSound->Play( 9 );
    const TLevels Full = Render();
    EXPECT_NEAR( Half.fLeft / Full.fLeft, 0.00316, 0.002 );   // 5000 is -50 dB
    // Unloading one keeps the shared samples for the other.
    pSound->Unload( 5 );
    pSound->Play( 9 );
    EXPECT_TRUE( pSound->IsPlaying( 9 ) );
}

TEST_F( OpenALSoundTest, MalformedFilesAreRefusedCleanly )
{
    std::vector<uint8_t> Bad = testwave::Sine( 22050, 440, 0.1 );
    // Byte 20 is the low byte of the format tag: 12 bytes of RIFF header and 8 of chunk header
    // come before it.
    Bad[20] = 3;   // floating-point samples
    EXPECT_FALSE( pSound->LoadFromMemory( 10, "bad.wav", Bad.data(), Bad.size(), true ) );
    Bad.resize( 40 );
    EXPECT_FALSE( pSound->LoadFromMemory( 10, "short.wav", Bad.data(), Bad.size(), true ) );
    EXPECT_EQ( pSound->GetTrack( 10 ), -1 );
}

TEST_F( OpenALSoundTest, FrequencyChangesThePitch )
{
    pSound->SetFrequency( 5, 44100 );   // twice the file's rate: one octave up
    pSound->Play( 5 );
    std::vector<short> Frames( 4096 * 2 );
    pDevice->Render( Frames.data(), 4096 );
    int nCrossings = 0;
    // Compares each left sample with the left one a frame earlier, hence the start at 2. A zero
    // sample counts with the positive ones.
    for ( size_t i = 2; i < Frames.size(); i += 2 )
        nCrossings += ( Frames[i - 2] < 0 ) != ( Frames[i] < 0 );
    // 880 Hz over 4096 frames at 44.1 kHz: about 163 zero crossings.
    EXPECT_NEAR( nCrossings, 163, 10 );
}
