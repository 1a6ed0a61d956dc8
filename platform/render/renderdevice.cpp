/*
 * Answers fixed questions about the device interface, such as result texts, vertex sizes and
 * default states, and keeps what the whole process shares. The shared part is the identity
 * counter, the count of unchanged presents and the list of present listeners. The counters that
 * several threads may touch are atomic, while the listener list has no lock and relies on its
 * callers staying on one thread. Devices report through CountPresent and NoteShownPresent.
 */
#include "platform/render/renderdevice.h"

#include <atomic>
#include <utility>

namespace render
{
uint64_t IRenderDevice::NextIdentity()
{
    // Counting starts at 1, so 0 is no device's number; the atomic step keeps devices made on
    // different threads apart.
    static std::atomic<uint64_t> nNext{ 1 };
    return nNext++;
}

const char* ResultName( EResult r )
{
    switch ( r )
    {
    case OK: return "D3D_OK";
    case ERR_DEVICELOST: return "D3DERR_DEVICELOST";
    case ERR_DEVICENOTRESET: return "D3DERR_DEVICENOTRESET";
    case ERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
    case ERR_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case ERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
    case ERR_DRIVERINTERNALERROR: return "D3DERR_DRIVERINTERNALERROR";
    }
    // Reached by a value outside the enum. Without a default label above, a compiler that checks
    // enum switches can point out a result that was added without a name.
    return "unknown";
}

const char* ResultDescription( EResult r )
{
    switch ( r )
    {
    case OK: return "No error occurred.";
    case ERR_DEVICELOST: return "The device has been lost but cannot be reset at this time.";
    case ERR_DEVICENOTRESET: return "The device has been lost but can be reset at this time.";
    case ERR_INVALIDCALL: return "Invalid call";
    case ERR_OUTOFMEMORY: return "Ran out of memory";
    case ERR_NOTAVAILABLE: return "This device does not support the queried technique.";
    case ERR_DRIVERINTERNALERROR: return "Internal driver error.";
    }
    return "Unknown error.";
}

int VertexSize( uint32_t nFVF )
{
    int n = 0;
    if ( nFVF & FVF_XYZ )
        n += 12;
    if ( nFVF & FVF_BLENDINDEXED )
        n += 16;
    if ( nFVF & FVF_NORMAL )
        n += 12;
    if ( nFVF & FVF_DIFFUSE )
        n += 4;
    if ( nFVF & FVF_SPECULAR )
        n += 4;
    // Bits 8 to 11 hold the number of texture coordinate sets, two floats each; FVF_BLENDINDEXED
    // lies just above them. XYZ, NORMAL, DIFFUSE and TEX2 give 12 + 12 + 4 + 16 = 44 bytes.
    n += 8 * int( ( nFVF >> 8 ) & 0xF );
    return n;
}

int VertexCount( EPrimitive Type, int nPrimitives )
{
    switch ( Type )
    {
    case PT_POINTLIST: return nPrimitives;
    case PT_LINELIST: return nPrimitives * 2;
    case PT_LINESTRIP: return nPrimitives + 1;
    case PT_TRIANGLELIST: return nPrimitives * 3;
    case PT_TRIANGLESTRIP:
    // After the first triangle each one adds a single vertex: 10 triangles take 12 vertices here
    // and 30 as a list.
    case PT_TRIANGLEFAN: return nPrimitives + 2;
    }
    return 0;
}

uint32_t DefaultRenderState( ERenderState State )
{
    switch ( State )
    {
    case RS_ZENABLE: return 1; // with an automatic depth buffer
    case RS_FILLMODE: return FILL_SOLID;
    case RS_ZWRITEENABLE: return 1;
    case RS_ALPHATESTENABLE: return 0;
    case RS_SRCBLEND: return BLEND_ONE;
    case RS_DESTBLEND: return BLEND_ZERO;
    case RS_CULLMODE: return CULL_CCW;
    case RS_ZFUNC: return CMP_LESSEQUAL;
    case RS_ALPHAREF: return 0;
    case RS_ALPHAFUNC: return CMP_ALWAYS;
    case RS_DITHERENABLE: return 0;
    case RS_ALPHABLENDENABLE: return 0;
    case RS_SPECULARENABLE: return 0;
    case RS_LIGHTING: return 1;
    case RS_AMBIENT: return 0;
    case RS_TEXTUREFACTOR: return 0xFFFFFFFF;
    case RS_SCISSORTESTENABLE: return 0;
    case RS_NORMALIZENORMALS: return 0;
    case RS_COLORVERTEX: return 1;
    case RS_VERTEXBLEND: return VBF_DISABLE;
    case RS_INDEXEDVERTEXBLENDENABLE: return 0;
    case RS_COUNT: break;
    }
    return 0;
}

const char* RenderStateName( ERenderState State )
{
    // The names follow the order of ERenderState, and a new state needs its name at the same
    // place. One left out would shift those after it and leave a null pointer at the end.
    static const char* const NAMES[RS_COUNT] = {
        "ZENABLE", "FILLMODE", "ZWRITEENABLE", "ALPHATESTENABLE", "SRCBLEND", "DESTBLEND", "CULLMODE",
        "ZFUNC", "ALPHAREF", "ALPHAFUNC", "DITHERENABLE", "ALPHABLENDENABLE", "SPECULARENABLE", "LIGHTING",
        "AMBIENT", "TEXTUREFACTOR", "SCISSORTESTENABLE", "NORMALIZENORMALS", "COLORVERTEX", "VERTEXBLEND",
        "INDEXEDVERTEXBLENDENABLE" };
    return State >= 0 && State < RS_COUNT ? NAMES[State] : "";
}

uint32_t DefaultTextureStageState( uint32_t nStage, ETextureStageState State )
{
    switch ( State )
    {
    // Only stage 0 is on by default: its colour is texture times current and its alpha the
    // texture's alone.
    case TSS_COLOROP: return nStage == 0 ? TOP_MODULATE : TOP_DISABLE;
    case TSS_COLORARG1: return TA_TEXTURE;
    case TSS_COLORARG2: return TA_CURRENT;
    case TSS_ALPHAOP: return nStage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
    case TSS_ALPHAARG1: return TA_TEXTURE;
    case TSS_ALPHAARG2: return TA_CURRENT;
    // Each stage reads the coordinate set of its own number.
    case TSS_TEXCOORDINDEX: return nStage;
    case TSS_TEXTURETRANSFORMFLAGS: return TTFF_DISABLE;
    case TSS_COUNT: break;
    }
    return 0;
}
namespace
{
std::atomic<bool> s_bWatchUnchanged{ false };
std::atomic<int> s_nUnchanged{ 0 };
} // namespace

void WatchUnchangedPresents( bool bOn )
{
    s_bWatchUnchanged = bOn;
    if ( !bOn )
        s_nUnchanged = 0;
}

bool IsWatchingUnchangedPresents()
{
    return s_bWatchUnchanged;
}

int GetUnchangedPresents()
{
    return s_nUnchanged;
}

namespace
{
std::vector<std::pair<int, std::function<void( TPresentClock::time_point )>>>& PresentListeners()
{
    // Built on first use, so a listener added while other globals are still being set up finds a
    // finished list.
    static std::vector<std::pair<int, std::function<void( TPresentClock::time_point )>>> s_Listeners;
    return s_Listeners;
}
} // namespace

int AddPresentListener( std::function<void( TPresentClock::time_point )> Listener )
{
    static int s_nNext = 0;
    // Numbers start at 1 and are not given out again, so removing with an old number cannot hit a
    // newer listener.
    PresentListeners().emplace_back( ++s_nNext, std::move( Listener ) );
    return s_nNext;
}

void RemovePresentListener( int nListener )
{
    auto& Listeners = PresentListeners();
    for ( auto i = Listeners.begin(); i != Listeners.end(); ++i )
        if ( i->first == nListener )
        {
            // Erasing invalidates the iterator, so the loop must end here. An unknown number
            // changes nothing.
            Listeners.erase( i );
            return;
        }
}

void NoteShownPresent()
{
    // Read once before any listener runs, so all hear the same time however long the earlier ones
    // take.
    const TPresentClock::time_point Now = TPresentClock::now();
    // A copy: a listener may remove itself.
    const auto Listeners = PresentListeners();
    // Since the round runs over the copy, a listener removed during it may still be called once
    // more, and one added during it first hears the next present.
    for ( const auto& Listener : Listeners )
        Listener.second( Now );
}

void CountPresent( bool bUnchanged )
{
    if ( !bUnchanged )
        s_nUnchanged = 0;
    else if ( s_nUnchanged < 1000000 )
        ++s_nUnchanged;
}

} // namespace render
