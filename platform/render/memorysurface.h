#ifndef PALANDRY_PLATFORM_RENDER_MEMORYSURFACE_H
#define PALANDRY_PLATFORM_RENDER_MEMORYSURFACE_H

// Surfaces, textures and vertex buffers held in memory: 32-bit pixels
// (B, G, R, A in memory) or bytes. The recording device uses them as they
// are; the OpenGL device keeps them as the copy it uploads from and reads
// back into.

#include <functional>
#include <memory>
#include <vector>

#include "platform/render/renderdevice.h"

namespace render
{
// Large pictures straight from the system's pages: they come zeroed without
// being written, and a freed one goes back to the system at once instead of
// leaving a hole in the heap (nor does it teach the heap to keep the next
// large block).
template <class T> struct SPageAllocator
{
    typedef T value_type;
    SPageAllocator() = default;
    template <class U> SPageAllocator( const SPageAllocator<U>& ) {}
    T* allocate( size_t n );
    void deallocate( T* p, size_t n );
    bool operator==( const SPageAllocator& ) const { return true; }
    bool operator!=( const SPageAllocator& ) const { return false; }
};

class CMemorySurface : public ISurface
{
public:
    CMemorySurface( uint32_t nWidth, uint32_t nHeight, EFormat Format );

    uint32_t GetWidth() const override { return _nWidth; }
    uint32_t GetHeight() const override { return _nHeight; }
    EFormat GetFormat() const override { return _Format; }
    EResult LockRect( SLockedRect& Locked, const SRect* pRect, bool bReadOnly ) override;
    EResult UnlockRect() override;

    // The pixels, made (transparent black) when first asked for: a surface
    // that a device draws into and nobody locks never holds a copy.
    uint32_t* Pixels()
    {
        Allocate();
        return _Pixels.data();
    }
    const uint32_t* Pixels() const
    {
        Allocate();
        return _Pixels.data();
    }
    uint32_t GetPixel( uint32_t x, uint32_t y ) const { return _Pixels.empty() ? 0 : _Pixels[y * _nWidth + x]; }
    void Fill( const SRect& Rect, uint32_t nColor );
    bool HasPixels() const { return !_Pixels.empty(); }
    // Lets the copy go (a device that keeps the pixels itself fetches them
    // again at the next lock).
    void DropPixels() { decltype( _Pixels )().swap( _Pixels ); }

    // Called before a lock (to fetch what a device drew) and after an unlock
    // that may have written (to send the pixels back).
    std::function<void()> _BeforeLock;
    std::function<void()> _AfterWrite;

private:
    void Allocate() const
    {
        if ( _Pixels.empty() )
            _Pixels.assign( size_t( _nWidth ) * _nHeight, 0 );
    }

    uint32_t _nWidth, _nHeight;
    EFormat _Format;
    mutable std::vector<uint32_t, SPageAllocator<uint32_t>> _Pixels;
    bool _bLocked = false;
    bool _bWriting = false;
};

class CMemoryTexture : public ITexture
{
public:
    CMemoryTexture( uint32_t nWidth, uint32_t nHeight, uint32_t nLevels, uint32_t nUsage, EFormat Format );
    ~CMemoryTexture() override;

    uint32_t GetWidth() const override { return _Levels[0]->GetWidth(); }
    uint32_t GetHeight() const override { return _Levels[0]->GetHeight(); }
    uint32_t GetLevelCount() const override { return uint32_t( _Levels.size() ); }
    EResult LockRect( uint32_t nLevel, SLockedRect& Locked, bool bReadOnly ) override;
    EResult UnlockRect( uint32_t nLevel ) override;
    EResult GetSurfaceLevel( uint32_t nLevel, ISurface** ppSurface ) override;
    uint32_t GetUsage() const { return _nUsage; }
    CMemorySurface* GetLevel( uint32_t n ) { return _Levels[n]; }

private:
    std::vector<CMemorySurface*> _Levels;
    uint32_t _nUsage;
};

class CMemoryVertexBuffer : public IVertexBuffer
{
public:
    CMemoryVertexBuffer( uint32_t nLength, uint32_t nFVF ) : _Data( nLength ), _nFVF( nFVF ) {}
    uint32_t GetSize() const override { return uint32_t( _Data.size() ); }
    uint32_t GetFVF() const override { return _nFVF; }
    EResult Lock( uint32_t nOffset, uint32_t nSize, void** ppData ) override;
    EResult Unlock() override;
    const unsigned char* Data() const { return _Data.data(); }

    std::function<void()> _AfterWrite;
    uint64_t _nVersion = 0; // bumped by every unlock

private:
    std::vector<unsigned char> _Data;
    uint32_t _nFVF;
    bool _bLocked = false;
};
} // namespace render

#endif
