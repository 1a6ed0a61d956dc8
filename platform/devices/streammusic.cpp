/*
 * Decodes MP3 data with mpg123 and feeds it to one OpenAL source through a small set of reused
 * buffers. PlayFile loads the whole file into memory, builds a decoder over it, queues the first
 * buffers and starts the source; StreamLoop then refills the queue on its own thread. _Lock guards
 * what both sides touch: the decoder, the buffer lists, the source and the streaming flags. The
 * end of a track travels from the thread to the caller as _bEnded, which PollEnded reports and
 * clears.
 */
#include "platform/devices/streammusic.h"

#include <AL/al.h>
#include <mpg123.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/log.h"

namespace
{

// Together the four buffers hold 65536 bytes, about 0.37 seconds of 44.1 kHz stereo, while the
// thread looks every 20 ms.
constexpr int STREAM_BUFFERS = 4;
// About a tenth of a second of 44.1 kHz stereo per buffer.
constexpr size_t STREAM_BUFFER_BYTES = 16384;

void InitLibrary()
{
    static std::once_flag s_Once;
    // Several players may open decoders from different threads, so call_once makes the others wait
    // until the library is ready.
    std::call_once( s_Once, [] { mpg123_init(); } );
}

} // namespace

// One forward pass over an MP3 in memory, giving 16-bit mono or stereo. It cannot go back:
// RewindDecoder starts again by building a new one.
struct CStreamMusic::TDecoder
{
    mpg123_handle* pHandle = nullptr;
    long nRate = 0;
    int nChannels = 0;
    // Once set it stays set, so each later Read returns 0.
    bool bFormatChanged = false;

    ~TDecoder()
    {
        if ( pHandle )
            mpg123_delete( pHandle );
    }

    // Opens the bytes (which must outlive the decoder) and reads the format.
    bool Open( const std::vector<uint8_t>& File )
    {
        InitLibrary();
        int nError = 0;
        pHandle = mpg123_new( nullptr, &nError );
        if ( !pHandle )
            return false;
        mpg123_param( pHandle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0 );
        // Clears the accepted formats, then allows each rate the library knows in 16-bit only. The
        // file's own rate and channels are kept, and no other sample type comes out.
        mpg123_format_none( pHandle );
        const long* pRates = nullptr;
        size_t nRates = 0;
        mpg123_rates( &pRates, &nRates );
        for ( size_t i = 0; i < nRates; ++i )
            mpg123_format( pHandle, pRates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16 );
        if ( mpg123_open_feed( pHandle ) != MPG123_OK )
            return false;
        // All input goes in at once, so a later request for more data means the end of the file.
        if ( mpg123_feed( pHandle, File.data(), File.size() ) != MPG123_OK )
            return false;
        int nEncoding = 0;
        // Reading nothing makes the decoder find the first frame.
        size_t nDone = 0;
        unsigned char Probe[1];
        const int nResult = mpg123_read( pHandle, Probe, 0, &nDone );
        if ( nResult != MPG123_NEW_FORMAT && nResult != MPG123_OK )
            return false;
        if ( mpg123_getformat( pHandle, &nRate, &nChannels, &nEncoding ) != MPG123_OK )
            return false;
        return nRate > 0 && ( nChannels == 1 || nChannels == 2 ) && nEncoding == MPG123_ENC_SIGNED_16;
    }

    // Up to nSize bytes of samples; 0 at the end of the data. A file whose
    // frames change their rate or channels part-way ends where they change:
    // what follows would be played in the format the file began with.
    size_t Read( uint8_t* pBuffer, size_t nSize )
    {
        size_t nTotal = 0;
        while ( nTotal < nSize && !bFormatChanged )
        {
            size_t nDone = 0;
            const int nResult = mpg123_read( pHandle, pBuffer + nTotal, nSize - nTotal, &nDone );
            // Counted before the result is examined, because a call that reports the end may still
            // have delivered samples.
            nTotal += nDone;
            if ( nResult == MPG123_NEW_FORMAT )
            {
                long nNewRate = 0;
                int nNewChannels = 0;
                int nEncoding = 0;
                // The same format can be announced again, and then reading goes on. A file begun
                // at 44100 Hz that turns to 48000 Hz sets the flag and ends the loop.
                bFormatChanged = mpg123_getformat( pHandle, &nNewRate, &nNewChannels, &nEncoding ) != MPG123_OK ||
                                 nNewRate != nRate || nNewChannels != nChannels || nEncoding != MPG123_ENC_SIGNED_16;
                continue;
            }
            if ( nResult != MPG123_OK )
                break;
            // Success without any bytes would otherwise repeat forever.
            if ( nDone == 0 )
                break;
        }
        // Rounds down to whole 16-bit stereo frames of 4 bytes: 4610 becomes 4608.
        return nTotal & ~size_t( 3 );
    }
};

CStreamMusic::CStreamMusic()
    : _pDevice( CAudioDevice::Acquire() ), _nSource( 0 ), _bStreaming( false ), _bDecoderDone( true ),
      _bEnded( false ), _nVolume( 0 ), _nBalance( 0 ), _bQuit( false )
{
    if ( !_pDevice )
    {
        MORVANE_LOG( LOG_SYSTEM_COARSE ) << "No audio device: the music stays silent" << std::endl;
        return;
    }
    // Clears any older error, so that the check below speaks for these calls.
    alGetError();
    alGenSources( 1, &_nSource );
    _AllBuffers.resize( STREAM_BUFFERS );
    alGenBuffers( STREAM_BUFFERS, _AllBuffers.data() );
    if ( alGetError() != AL_NO_ERROR )
    {
        MORVANE_LOG( LOG_SYSTEM_COARSE ) << "The audio device has no room for music" << std::endl;
        // Without the device, PlayFile, Play, Stop and Pause return before they reach OpenAL.
        _pDevice.reset();
        return;
    }
    _FreeBuffers = _AllBuffers;
    // The position set by ApplyGain is taken relative to the listener, and with no rolloff
    // distance does not change the loudness.
    alSourcei( _nSource, AL_SOURCE_RELATIVE, AL_TRUE );
    alSourcef( _nSource, AL_ROLLOFF_FACTOR, 0.0f );
    // Started last, since the loop uses the source and buffers at once.
    _Thread = std::thread( &CStreamMusic::StreamLoop, this );
}

CStreamMusic::~CStreamMusic()
{
    if ( _Thread.joinable() )
    {
        {
            std::lock_guard<std::mutex> Lock( _Lock );
            _bQuit = true;
        }
        _Wake.notify_all();
        // The thread must be gone before the source and buffers it uses are deleted.
        _Thread.join();
    }
    if ( _pDevice )
    {
        alSourceStop( _nSource );
        alSourcei( _nSource, AL_BUFFER, 0 );
        alDeleteSources( 1, &_nSource );
        alDeleteBuffers( static_cast<ALsizei>( _AllBuffers.size() ), _AllBuffers.data() );
    }
}

void CStreamMusic::HaltSource()
{
    _bStreaming = false;
    _bEnded = false;
    alSourceStop( _nSource );
    // A stopped source gives up its whole queue when its buffer is set to 0, so every buffer is
    // free again and the list can simply be copied.
    alSourcei( _nSource, AL_BUFFER, 0 );
    _FreeBuffers = _AllBuffers;
}

// On failure there is no decoder and _bDecoderDone stays true, so FillBuffers has nothing to
// queue.
bool CStreamMusic::RewindDecoder()
{
    _pDecoder.reset();
    _bDecoderDone = true;
    if ( _File.empty() )
        return false;
    std::unique_ptr<TDecoder> pDecoder( new TDecoder );
    if ( !pDecoder->Open( _File ) )
        return false;
    _pDecoder = std::move( pDecoder );
    _bDecoderDone = false;
    return true;
}

void CStreamMusic::FillBuffers()
{
    ALint nProcessed = 0;
    alGetSourcei( _nSource, AL_BUFFERS_PROCESSED, &nProcessed );
    while ( nProcessed-- > 0 )
    {
        ALuint nBuffer = 0;
        alSourceUnqueueBuffers( _nSource, 1, &nBuffer );
        _FreeBuffers.push_back( nBuffer );
    }
    uint8_t Samples[STREAM_BUFFER_BYTES];
    while ( !_FreeBuffers.empty() && _pDecoder && !_bDecoderDone )
    {
        const size_t nBytes = _pDecoder->Read( Samples, sizeof( Samples ) );
        if ( nBytes == 0 )
        {
            // Only decoding is over here; the buffers already queued still have to play out.
            _bDecoderDone = true;
            break;
        }
        const ALuint nBuffer = _FreeBuffers.back();
        _FreeBuffers.pop_back();
        // OpenAL copies the samples, so the local array can be reused for the next buffer.
        alBufferData( nBuffer, _pDecoder->nChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, Samples,
                      static_cast<ALsizei>( nBytes ), static_cast<ALsizei>( _pDecoder->nRate ) );
        alSourceQueueBuffers( _nSource, 1, &nBuffer );
    }
}

void CStreamMusic::StreamLoop()
{
    std::unique_lock<std::mutex> Lock( _Lock );
    while ( !_bQuit )
    {
        if ( _bStreaming )
        {
            FillBuffers();
            ALint nState = AL_STOPPED, nQueued = 0;
            alGetSourcei( _nSource, AL_SOURCE_STATE, &nState );
            alGetSourcei( _nSource, AL_BUFFERS_QUEUED, &nQueued );
            // A paused source is left alone, which lets Pause keep _bStreaming set.
            if ( nState != AL_PLAYING && nState != AL_PAUSED )
            {
                if ( nQueued > 0 )
                    alSourcePlay( _nSource );   // ran dry before the thread refilled it
                else if ( _bDecoderDone )
                {
                    _bStreaming = false;
                    _bEnded = true;
                }
            }
        }
        // The wait releases the lock, giving the other methods their turn. An early wake does no
        // harm, as everything is tested again.
        _Wake.wait_for( Lock, std::chrono::milliseconds( 20 ) );
    }
}

bool CStreamMusic::PlayFile( const CString& FileName )
{
    _CurrentFile = FileName;
    if ( !_pDevice )
        return false;
    std::vector<uint8_t> File;
    try
    {
        // The disc is read before the lock is taken, so the thread can keep the current music
        // supplied meanwhile.
        CBlob Data;
        CDiscFile Disc( FileName, FILE_MODE_BINARY, false );
        if ( !Disc.ReadBlob( Data ) )
            return false;
        File.assign( Data.GetData(), Data.GetData() + Data.GetSize() );
    }
    catch ( const CFileException& )
    {
        MORVANE_LOG( LOG_SYSTEM_COARSE ) << "Missing music " << FileName << std::endl;
        std::lock_guard<std::mutex> Lock( _Lock );
        HaltSource();
        _pDecoder.reset();
        _File.clear();
        return false;
    }
    std::lock_guard<std::mutex> Lock( _Lock );
    HaltSource();
    _File = std::move( File );
    if ( !RewindDecoder() )
    {
        MORVANE_LOG( LOG_SYSTEM_COARSE ) << "Not a playable music file: " << FileName << std::endl;
        _File.clear();
        return false;
    }
    // Filled before starting, because a source with an empty queue stops at once.
    FillBuffers();
    ApplyGain();
    alSourcePlay( _nSource );
    _bStreaming = true;
    _Wake.notify_all();
    return true;
}

bool CStreamMusic::Play()
{
    if ( _nState == STATE_PLAYING )
        return true;
    _nState = STATE_PLAYING;
    if ( !_pDevice )
        return false;
    std::lock_guard<std::mutex> Lock( _Lock );
    ApplyGain();
    if ( _pDecoder )
    {
        ALint nState = AL_STOPPED;
        alGetSourcei( _nSource, AL_SOURCE_STATE, &nState );
        if ( nState != AL_PLAYING )
            alSourcePlay( _nSource );
        // After Stop the queue is empty; this flag makes the thread fill it and start the source.
        _bStreaming = true;
        _Wake.notify_all();
    }
    return true;
}

bool CStreamMusic::Stop()
{
    if ( _nState == STATE_STOPPED )
        return true;
    _nState = STATE_STOPPED;
    if ( !_pDevice )
        return false;
    std::lock_guard<std::mutex> Lock( _Lock );
    HaltSource();
    // Leaves a fresh decoder, so the next Play starts from the beginning.
    RewindDecoder();
    return true;
}

// A toggle: playing becomes paused, and any other state, stopped included, becomes playing.
bool CStreamMusic::Pause()
{
    if ( !_pDevice )
    {
        _nState = _nState == STATE_PLAYING ? STATE_PAUSED : STATE_PLAYING;
        return false;
    }
    std::lock_guard<std::mutex> Lock( _Lock );
    if ( _nState == STATE_PLAYING )
    {
        alSourcePause( _nSource );
        _nState = STATE_PAUSED;
    }
    else
    {
        if ( _pDecoder )
        {
            alSourcePlay( _nSource );
            _bStreaming = true;
        }
        _nState = STATE_PLAYING;
    }
    return true;
}

void CStreamMusic::ApplyGain()
{
    const int nVolume = std::clamp( _nVolume, SILENT_VOLUME, 0 );
    // Volume is in hundredths of a decibel: -2000 gives 10^-1, a gain of 0.1. SILENT_VOLUME and
    // below give exactly 0.
    const float fGain = nVolume <= SILENT_VOLUME ? 0.0f : static_cast<float>( std::pow( 10.0, nVolume / 2000.0 ) );
    alSourcef( _nSource, AL_GAIN, fGain );
    // The balance moves the music towards one side, as a pan.
    const float x = static_cast<float>( std::clamp( _nBalance, -10000, 10000 ) ) / 10000.0f;
    // Keeps the source at distance 1: a balance of 6000 gives x = 0.6 and z = -0.8. The clamp
    // above keeps the root's argument from going negative.
    alSource3f( _nSource, AL_POSITION, x, 0.0f, -std::sqrt( 1.0f - x * x ) );
}

bool CStreamMusic::SetVolume( int nVolume )
{
    // Stored as given, even without a device; only ApplyGain limits it.
    _nVolume = nVolume;
    if ( !_pDevice )
        return false;
    std::lock_guard<std::mutex> Lock( _Lock );
    ApplyGain();
    return true;
}

int CStreamMusic::GetVolume()
{
    return _pDevice ? _nVolume : 0;
}

bool CStreamMusic::SetBalance( int nBalance )
{
    _nBalance = nBalance;
    if ( !_pDevice )
        return false;
    std::lock_guard<std::mutex> Lock( _Lock );
    ApplyGain();
    return true;
}

int CStreamMusic::GetBalance()
{
    return _pDevice ? _nBalance : 0;
}

bool CStreamMusic::PollEnded()
{
    if ( _nState != STATE_PLAYING )
        return false;
    std::lock_guard<std::mutex> Lock( _Lock );
    if ( !_bEnded )
        return false;
    // Clears _bEnded, so one track end is reported once.
    HaltSource();
    return true;
}

bool CStreamMusic::DecodeAll( const std::vector<uint8_t>& File, std::vector<short>& Samples, int& nRate, int& nChannels )
{
    TDecoder Decoder;
    if ( !Decoder.Open( File ) )
        return false;
    nRate = static_cast<int>( Decoder.nRate );
    nChannels = Decoder.nChannels;
    Samples.clear();
    uint8_t Buffer[STREAM_BUFFER_BYTES];
    while ( size_t nBytes = Decoder.Read( Buffer, sizeof( Buffer ) ) )
    {
        const short* p = reinterpret_cast<const short*>( Buffer );
        // Two bytes make a sample: a full 16384-byte buffer adds 8192, with stereo channels
        // interleaved.
        Samples.insert( Samples.end(), p, p + nBytes / 2 );
    }
    return !Samples.empty();
}
