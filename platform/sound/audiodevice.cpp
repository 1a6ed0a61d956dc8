/*
 * Opens the process's OpenAL device and context on demand and hands them out as a shared object.
 * Acquire reuses the device while somebody still holds it and otherwise opens one, of the kind
 * UseLoopback chose last. Both take the same lock, as they share the chosen rate and the weak
 * reference.
 */
#include "platform/sound/audiodevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <mutex>

namespace
{

std::mutex s_Lock;
// Weak, so that this reference alone does not keep the device open after its last user is gone.
std::weak_ptr<CAudioDevice> s_Device;
int s_nLoopbackRate = 0;

LPALCLOOPBACKOPENDEVICESOFT LoopbackOpen()
{
    return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>( alcGetProcAddress( nullptr, "alcLoopbackOpenDeviceSOFT" ) );
}

} // namespace

CAudioDevice::~CAudioDevice()
{
    ALCcontext* pContext = static_cast<ALCcontext*>( _pContext );
    // OpenAL does not destroy a context that is current, so it is released first; the device is
    // closed last, once its context is gone.
    if ( alcGetCurrentContext() == pContext )
        alcMakeContextCurrent( nullptr );
    if ( pContext )
        alcDestroyContext( pContext );
    if ( _pDevice )
        alcCloseDevice( static_cast<ALCdevice*>( _pDevice ) );
}

void CAudioDevice::UseLoopback( int nRate )
{
    std::lock_guard<std::mutex> Lock( s_Lock );
    s_nLoopbackRate = nRate;
}

std::shared_ptr<CAudioDevice> CAudioDevice::Acquire()
{
    std::lock_guard<std::mutex> Lock( s_Lock );
    if ( std::shared_ptr<CAudioDevice> pDevice = s_Device.lock() )
        return pDevice;

    std::shared_ptr<CAudioDevice> pDevice( new CAudioDevice );
    ALCdevice* pAlDevice = nullptr;
    ALCcontext* pContext = nullptr;
    if ( s_nLoopbackRate > 0 )
    {
        LPALCLOOPBACKOPENDEVICESOFT pOpen = LoopbackOpen();
        if ( !pOpen )
            return nullptr;
        pAlDevice = pOpen( nullptr );
        if ( !pAlDevice )
            return nullptr;
        const ALCint Attributes[] = { ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                      ALC_FREQUENCY, s_nLoopbackRate, ALC_HRTF_SOFT, ALC_FALSE,
                                      ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0 };
        pContext = alcCreateContext( pAlDevice, Attributes );
        pDevice->_bLoopback = true;
        pDevice->_nRate = s_nLoopbackRate;
    }
    else
    {
        pAlDevice = alcOpenDevice( nullptr );
        if ( !pAlDevice )
            return nullptr;
        pContext = alcCreateContext( pAlDevice, nullptr );
        ALCint nRate = 0;
        alcGetIntegerv( pAlDevice, ALC_FREQUENCY, 1, &nRate );
        pDevice->_nRate = nRate;
    }
    // Stored before the check below, so that the destructor frees both when Acquire gives up.
    pDevice->_pDevice = pAlDevice;
    pDevice->_pContext = pContext;
    if ( !pContext || !alcMakeContextCurrent( pContext ) )
        return nullptr;
    s_Device = pDevice;
    return pDevice;
}

void CAudioDevice::Render( short* pFrames, int nFrames )
{
    static LPALCRENDERSAMPLESSOFT s_pRender =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>( alcGetProcAddress( nullptr, "alcRenderSamplesSOFT" ) );
    // The device is stereo, so the buffer needs room for 2 * nFrames shorts: 480 frames take 960.
    if ( _bLoopback && s_pRender && nFrames > 0 )
        s_pRender( static_cast<ALCdevice*>( _pDevice ), pFrames, nFrames );
}
