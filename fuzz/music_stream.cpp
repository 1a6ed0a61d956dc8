// Fuzz target: a music file as the music player's decoder reads it, from
// its first frame to the end of the data. What it decodes must be whole
// 16-bit frames of one or two channels at a rate the decoder knows. Then
// the music player (on OpenAL Soft's loopback device, made once for the
// run) plays the same file as the game plays a track: whatever decodes
// must start, its first buffers are queued and mixed for a moment, and it
// stops again.
// The seeds are short tones made by sox and encoded by lame as the game's
// music is: mono at 8 and 32 kHz (one with an ID3 tag), stereo at 22 kHz,
// variable rate at 44.1 kHz, and a mono file followed by a stereo one.
#include "fuzzsupport.h"
#include "platform/devices/streammusic.h"
#include "platform/sound/audiodevice.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
constexpr int MIX_RATE = 22050;
constexpr int MIX_FRAMES = 512;

struct TPlayer
{
    TPlayer()
    {
        CAudioDevice::UseLoopback( MIX_RATE );
        pDevice = CAudioDevice::Acquire();
        pMusic = std::make_unique<CStreamMusic>();
        if ( !pDevice || !pDevice->IsLoopback() || !pMusic->HasDevice() )
            std::abort();
    }
    std::shared_ptr<CAudioDevice> pDevice;
    std::unique_ptr<CStreamMusic> pMusic;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    static CFuzzFolder Folder( "music_stream" );
    static TPlayer Player;
    const std::vector<uint8_t> File( pData, pData + nSize );
    std::vector<short> Samples;
    int nRate = 0;
    int nChannels = 0;
    const bool bDecoded = CStreamMusic::DecodeAll( File, Samples, nRate, nChannels );
    if ( bDecoded && ( nRate <= 0 || ( nChannels != 1 && nChannels != 2 ) || Samples.size() % size_t( nChannels ) != 0 ) )
        std::abort();
    const std::string Path = Folder.Write( "track.mp3", pData, nSize );
    if ( !Player.pMusic->PlayFile( CString( Path.c_str() ) ) )
    {
        if ( bDecoded )
            std::abort();
        return 0;
    }
    Player.pMusic->Play();
    std::vector<short> Frames( size_t( MIX_FRAMES ) * 2 );
    Player.pDevice->Render( Frames.data(), MIX_FRAMES );
    Player.pMusic->Stop();
    return 0;
}
