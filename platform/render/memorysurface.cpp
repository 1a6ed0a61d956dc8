/*
 * Provides the memory behind surfaces, textures and vertex buffers, and the lock rules over it. A
 * lock refuses a second one until the unlock, and an unlock that may have written calls the
 * owner's hook, so that a device can pass the data on. A texture hands its locks to its levels,
 * each of which is a counted surface of its own. Surface pixels are made when first needed,
 * through an allocator that takes large blocks from mmap.
 */
#include "platform/render/memorysurface.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace render
{
namespace
{
// Allocating and freeing must test the same limit, or free would be given a mapped block. 128 x
// 128 pixels, 65536 bytes, is just large enough for mmap.
const size_t PAGE_BLOCK = 64 * 1024;
}

template <class T> T* SPageAllocator<T>::allocate( size_t n )
{
    const size_t nBytes = n * sizeof( T );
    if ( nBytes < PAGE_BLOCK )
    {
        if ( void* p = std::malloc( nBytes ) )
            return static_cast<T*>( p );
        throw std::bad_alloc();
    }
    void* p = mmap( nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0 );
    if ( p == MAP_FAILED )
        throw std::bad_alloc();
    return static_cast<T*>( p );
}

template <class T> void SPageAllocator<T>::deallocate( T* p, size_t n )
{
    const size_t nBytes = n * sizeof( T );
    if ( nBytes < PAGE_BLOCK )
        std::free( p );
    else
        munmap( p, nBytes );
}

// The member bodies live in this source file, so an element type used elsewhere needs an
// instantiation here to link.
template struct SPageAllocator<uint32_t>;

CMemorySurface::CMemorySurface( uint32_t nWidth, uint32_t nHeight, EFormat Format )
    : _nWidth( nWidth ), _nHeight( nHeight ), _Format( Format )
{
}

EResult CMemorySurface::LockRect( SLockedRect& Locked, const SRect* pRect, bool bReadOnly )
{
    if ( _bLocked )
        return ERR_INVALIDCALL;
    if ( _BeforeLock )
        _BeforeLock();
    uint32_t x = 0, y = 0;
    if ( pRect )
    {
        if ( pRect->left < 0 || pRect->top < 0 || pRect->left >= pRect->right || pRect->top >= pRect->bottom ||
             uint32_t( pRect->right ) > _nWidth || uint32_t( pRect->bottom ) > _nHeight )
            return ERR_INVALIDCALL;
        x = uint32_t( pRect->left );
        y = uint32_t( pRect->top );
    }
    _bLocked = true;
    _bWriting = !bReadOnly;
    Locked.nPitch = int( _nWidth * 4 );
    // For a width of 256, left 10 and top 2 point 2 * 256 + 10 = 522 pixels in, and the pitch
    // stays 1024 bytes.
    Locked.pBits = Pixels() + size_t( y ) * _nWidth + x;
    return OK;
}

EResult CMemorySurface::UnlockRect()
{
    if ( !_bLocked )
        return ERR_INVALIDCALL;
    // Cleared before the hook runs, so a hook that locks the surface again is not refused.
    _bLocked = false;
    if ( _bWriting && _AfterWrite )
        _AfterWrite();
    return OK;
}

void CMemorySurface::Fill( const SRect& Rect, uint32_t nColor )
{
    Allocate();
    const int32_t x0 = std::max( 0, Rect.left ), y0 = std::max( 0, Rect.top );
    const int32_t x1 = std::min( int32_t( _nWidth ), Rect.right ), y1 = std::min( int32_t( _nHeight ), Rect.bottom );
    for ( int32_t y = y0; y < y1; ++y )
        std::fill( _Pixels.begin() + y * _nWidth + x0, _Pixels.begin() + y * _nWidth + x1, nColor );
}

CMemoryTexture::CMemoryTexture( uint32_t nWidth, uint32_t nHeight, uint32_t nLevels, uint32_t nUsage, EFormat Format )
    : _nUsage( nUsage )
{
    if ( nLevels == 0 )
    {
        // A count of 0 asks for the full chain: 64 x 16 halves down to 1 x 1 in 7 levels.
        nLevels = 1;
        for ( uint32_t w = nWidth, h = nHeight; w > 1 || h > 1; w = std::max( 1u, w / 2 ), h = std::max( 1u, h / 2 ) )
            ++nLevels;
    }
    for ( uint32_t i = 0; i < nLevels; ++i )
    {
        _Levels.push_back( new CMemorySurface( nWidth, nHeight, Format ) );
        nWidth = std::max( 1u, nWidth / 2 );
        nHeight = std::max( 1u, nHeight / 2 );
    }
}

CMemoryTexture::~CMemoryTexture()
{
    // Drops the texture's own reference; a level handed out by GetSurfaceLevel lives on until its
    // holder releases it.
    for ( CMemorySurface* pLevel : _Levels )
        pLevel->Release();
}

EResult CMemoryTexture::LockRect( uint32_t nLevel, SLockedRect& Locked, bool bReadOnly )
{
    if ( nLevel >= _Levels.size() )
        return ERR_INVALIDCALL;
    return _Levels[nLevel]->LockRect( Locked, nullptr, bReadOnly );
}

EResult CMemoryTexture::UnlockRect( uint32_t nLevel )
{
    if ( nLevel >= _Levels.size() )
        return ERR_INVALIDCALL;
    return _Levels[nLevel]->UnlockRect();
}

EResult CMemoryTexture::GetSurfaceLevel( uint32_t nLevel, ISurface** ppSurface )
{
    if ( nLevel >= _Levels.size() || !ppSurface )
        return ERR_INVALIDCALL;
    _Levels[nLevel]->AddRef();
    *ppSurface = _Levels[nLevel];
    return OK;
}

EResult CMemoryVertexBuffer::Lock( uint32_t nOffset, uint32_t nSize, void** ppData )
{
    // The sum is taken in 64 bits: offset 16 with size 0xFFFFFFF0 would wrap to 0 in 32 bits and
    // pass. A size of 0 checks the offset alone.
    if ( _bLocked || nOffset > _Data.size() || ( nSize && nOffset + uint64_t( nSize ) > _Data.size() ) )
        return ERR_INVALIDCALL;
    _bLocked = true;
    *ppData = _Data.data() + nOffset;
    return OK;
}

EResult CMemoryVertexBuffer::Unlock()
{
    if ( !_bLocked )
        return ERR_INVALIDCALL;
    _bLocked = false;
    ++_nVersion;
    if ( _AfterWrite )
        _AfterWrite();
    return OK;
}
} // namespace render
