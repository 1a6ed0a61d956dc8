// The application shell's costs: one frame of the main loop, starting a
// sound, and decoding music (reported as the share of one core that real
// time playback takes).

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "application/application.h"
#include "platform/sound/audiodevice.h"
#include "platform/devices/openalsound.h"
#include "platform/devices/streammusic.h"
#include "platform/sound/wavefile.h"
#include "system/music.h"
#include "system/sound.h"
#include "system/systemconfig.h"

namespace
{

std::vector<uint8_t> ReadFile( const char* pName )
{
    std::ifstream File( pName, std::ios::binary );
    return std::vector<uint8_t>( std::istreambuf_iterator<char>( File ), std::istreambuf_iterator<char>() );
}

// A frame with the null state and the silent devices: messages, volumes,
// sensitivity, update and switch test. No window is made here.
void MainLoopFrame( benchmark::State& State )
{
    CSettings Settings;
    CApplication Application( GetSystemConfig(), &Settings, "Bench", "Bench v1" );
    Application.RunFrames( 1 );
    for ( auto _ : State )
    {
        Application.PumpMessages();
        Application.RunFrame();
    }
}
BENCHMARK( MainLoopFrame );

// Play of a loaded polyphonic sound on the loopback device, mixing a
// tenth of a second after every 64 starts so the voices free up.
void StartSound( benchmark::State& State )
{
    CAudioDevice::UseLoopback( 44100 );
    COpenALSound Sound;
    std::shared_ptr<CAudioDevice> pDevice = CAudioDevice::Acquire();
    const std::vector<uint8_t> Wave = ReadFile( PALANDRY_DATA_DIR "/sound/button_pressed.wav" );
    if ( !pDevice || !Sound.LoadFromMemory( 14, "button_pressed.wav", Wave.data(), Wave.size(), true ) )
    {
        State.SkipWithError( "no loopback device" );
        return;
    }
    std::vector<short> Frames( 4410 * 2 );
    int n = 0;
    for ( auto _ : State )
    {
        Sound.Play( 14 );
        if ( ++n % 64 == 0 )
        {
            State.PauseTiming();
            pDevice->Render( Frames.data(), 4410 );
            State.ResumeTiming();
        }
    }
}
BENCHMARK( StartSound );

// Decoding the main theme: the counter "core_share" is decoding time over
// playing time.
void DecodeMusic( benchmark::State& State )
{
    const std::vector<uint8_t> File = ReadFile( PALANDRY_DATA_DIR "/music/maintheme.mp3" );
    std::vector<short> Samples;
    int nRate = 0, nChannels = 0;
    double fSeconds = 0.0, fAudio = 0.0;
    for ( auto _ : State )
    {
        const auto Start = std::chrono::steady_clock::now();
        CStreamMusic::DecodeAll( File, Samples, nRate, nChannels );
        fSeconds += std::chrono::duration<double>( std::chrono::steady_clock::now() - Start ).count();
        if ( nRate > 0 && nChannels > 0 )
            fAudio += double( Samples.size() ) / nChannels / nRate;
    }
    State.counters["core_share"] = fAudio > 0.0 ? fSeconds / fAudio : 0.0;
}
BENCHMARK( DecodeMusic )->Unit( benchmark::kMillisecond );

} // namespace
