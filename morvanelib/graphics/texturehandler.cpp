/*
 * Turns picture files into device textures with their chains of smaller levels, and keeps the
 * results in a cache reached by name or by index. The cache is three vectors that grow in step and
 * a map from name to index, so index n lives at position n - 1 of each vector. GetIndex loads a
 * file at first sight, while AddTexture takes a texture made elsewhere. The cache owns one
 * reference to each texture it holds and hands out bare pointers, which callers must not release.
 * SetDevice has to come before GetIndex.
 */
#include "graphics/texturehandler.h"

#include <algorithm>

#include "foundation/exception.h"
#include "graphics/devicecheck.h"
#include "platform/render/image.h"

namespace texture
{
// 5 gives 8, 8 stays 8 and 0 gives 1. The loop stops at 2^31, because one more shift would make p
// zero and the loop endless; a larger n gets 2^31 back, which is less than n.
uint32_t NextPowerOfTwo( uint32_t n )
{
    uint32_t p = 1;
    while ( p < n && p < ( 1u << 31 ) )
        p <<= 1;
    return p;
}

static std::string NarrowName( const CString& Name )
{
    return std::string( Name.GetCharPtr() );
}

// Both outputs are reset before anything can fail, so an error leaves a null texture and the size
// {0, 0}. On success the caller owns the reference that came with the creation.
render::EResult CreateFromFile( render::IRenderDevice* pDevice, const CString& FileName, uint32_t nLevels,
                                STextureSize* pInfo, render::ITexture** ppTexture )
{
    *ppTexture = nullptr;
    if ( pInfo )
        *pInfo = STextureSize();
    if ( !pDevice )
        return render::ERR_INVALIDCALL;
    SImage Image;
    std::string Error;
    if ( !image::Load( NarrowName( FileName ), Image, Error ) )
        return render::ERR_NOTAVAILABLE;
    const uint32_t nWidth = NextPowerOfTwo( Image.nWidth ), nHeight = NextPowerOfTwo( Image.nHeight );
    render::ITexture* pTexture = nullptr;
    const render::EResult r =
        pDevice->CreateTexture( nWidth, nHeight, nLevels == DEFAULT ? 0 : nLevels, 0, render::FMT_A8R8G8B8,
                                render::POOL_MANAGED, &pTexture );
    if ( r != render::OK )
        return r;
    // Level 0: the picture in the top-left corner, transparent black beyond,
    // each pixel written once.
    std::vector<uint32_t> Level;
    if ( nWidth == Image.nWidth && nHeight == Image.nHeight )
        Level = std::move( Image.Pixels );
    else
    {
        // A 5 x 3 picture in an 8 x 4 texture takes three rows of five pixels and three zeros
        // each, and the resize after the loop adds the fourth row as eight zeros.
        Level.reserve( size_t( nWidth ) * nHeight );
        for ( uint32_t y = 0; y < Image.nHeight; ++y )
        {
            const auto Row = Image.Pixels.begin() + size_t( y ) * Image.nWidth;
            Level.insert( Level.end(), Row, Row + Image.nWidth );
            Level.insert( Level.end(), nWidth - Image.nWidth, 0u );
        }
        Level.resize( size_t( nWidth ) * nHeight, 0u );
    }
    uint32_t w = nWidth, h = nHeight;
    // Each level is reduced from the one before it, so Level, w and h move on even when a level
    // could not be locked; the levels after it still need them.
    for ( uint32_t nLevel = 0; nLevel < pTexture->GetLevelCount(); ++nLevel )
    {
        if ( nLevel > 0 )
        {
            // Box filter of the level above.
            const uint32_t nw = std::max( 1u, w / 2 ), nh = std::max( 1u, h / 2 );
            std::vector<uint32_t> Next( size_t( nw ) * nh );
            for ( uint32_t y = 0; y < nh; ++y )
                for ( uint32_t x = 0; x < nw; ++x )
                {
                    uint32_t Sum[4] = {};
                    for ( uint32_t k = 0; k < 4; ++k )
                    {
                        // Bit 0 of k picks the column and bit 1 the row of a 2 x 2 block. Once a
                        // side has shrunk to 1, the clamp reads the same row or column twice
                        // instead of running past the end.
                        const uint32_t sx = std::min( w - 1, x * 2 + ( k & 1 ) ), sy = std::min( h - 1, y * 2 + k / 2 );
                        const uint32_t p = Level[size_t( sy ) * w + sx];
                        for ( int c = 0; c < 4; ++c )
                            Sum[c] += ( p >> ( 8 * c ) ) & 0xFF;
                    }
                    uint32_t p = 0;
                    // The 2 rounds to nearest: channel values 255, 255, 0 and 0 add up to 510, and
                    // 512 / 4 gives 128. Each channel stays within its own byte.
                    for ( int c = 0; c < 4; ++c )
                        p |= ( ( Sum[c] + 2 ) / 4 ) << ( 8 * c );
                    Next[size_t( y ) * nw + x] = p;
                }
            Level.swap( Next );
            w = nw;
            h = nh;
        }
        render::SLockedRect Locked;
        if ( pTexture->LockRect( nLevel, Locked, false ) == render::OK )
        {
            // Copied row by row, because the pitch is in bytes and may be wider than the w pixels
            // of a row.
            for ( uint32_t y = 0; y < h; ++y )
                std::copy_n( Level.begin() + size_t( y ) * w, w,
                             reinterpret_cast<uint32_t*>( static_cast<unsigned char*>( Locked.pBits ) +
                                                          size_t( y ) * Locked.nPitch ) );
            pTexture->UnlockRect( nLevel );
        }
    }
    if ( pInfo )
        *pInfo = { int32_t( Image.nWidth ), int32_t( Image.nHeight ) };
    *ppTexture = pTexture;
    return render::OK;
}
} // namespace texture

CTextureHandler::~CTextureHandler()
{
    Clear();
}

uint16_t CTextureHandler::GetIndex( const CString& FileName )
{
    MORVANE_ASSERT( _pDevice != nullptr );
    const auto Found = _NameMap.find( FileName );
    if ( Found != _NameMap.end() && Found->second != 0 )
        return Found->second;
    if ( _nCount == 0xFFFF )
    {
        // Indices are 16 bits wide: a full cache refuses new files.
        OnAssertionFailed( "_nCount < 0xFFFF", "texturehandler", __LINE__ );
        return 0;
    }
    render::ITexture* pTexture = nullptr;
    STextureSize Info;
    const render::EResult r = texture::CreateFromFile( _pDevice, FileName, texture::DEFAULT, &Info, &pTexture );
    // A failed load still takes an index below, with a null texture and size {0, 0}, so later
    // calls find the name in the map and do not try the file again.
    if ( r != render::OK )
        ReportDeviceFailure( "D3DXCreateTextureFromFileEx( _pDevice, TextureFilename.GetTCharPtr(), D3DX_DEFAULT, "
                             "D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, "
                             "D3DX_DEFAULT, 0, &info, NULL, &pTexture )",
                             r, "texturehandler", __LINE__ );
    // The cache holds the creation reference.
    _Textures.push_back( pTexture );
    _Sizes.push_back( Info );
    ++_nCount;
    _NameMap[FileName] = _nCount;
    _Names.push_back( FileName );
    return _nCount;
}

uint16_t CTextureHandler::AddTexture( const CString& Name, render::ITexture* pTexture, STextureSize Size )
{
    const auto Known = _NameMap.find( Name );
    if ( Known != _NameMap.end() && Known->second != 0 && Known->second <= _Textures.size() )
    {
        // The slot is a reference, so assigning to it changes the cache itself. The new texture
        // gains its reference before the old one loses its own; if both are the same object, the
        // other order could destroy it in between.
        render::ITexture*& pSlot = _Textures[Known->second - 1];
        if ( pTexture )
            pTexture->AddRef();
        if ( pSlot )
            pSlot->Release();
        pSlot = pTexture;
        _Sizes[Known->second - 1] = Size;
        return Known->second;
    }
    if ( _nCount == 0xFFFF )
    {
        OnAssertionFailed( "_nCount < 0xFFFF", "texturehandler", __LINE__ );
        return 0;
    }
    if ( pTexture )
        pTexture->AddRef();
    _Textures.push_back( pTexture );
    _Sizes.push_back( Size );
    ++_nCount;
    _NameMap[Name] = _nCount;
    _Names.push_back( Name );
    return _nCount;
}

// The size stays as it was, and GetIndex goes on answering the old index without reading the file
// again.
void CTextureHandler::ReleaseTexture( const CString& Name )
{
    const auto Found = _NameMap.find( Name );
    if ( Found == _NameMap.end() || Found->second == 0 || Found->second > _Textures.size() )
        return;
    render::ITexture*& pSlot = _Textures[Found->second - 1];
    if ( pSlot )
        pSlot->Release();
    pSlot = nullptr;
}

render::ITexture* CTextureHandler::GetTexture( uint16_t nIndex ) const
{
    if ( nIndex == 0 || nIndex > _Textures.size() )
        return nullptr;
    return _Textures[nIndex - 1];
}

render::ITexture* CTextureHandler::FindTexture( const CString& Name ) const
{
    const auto Found = _NameMap.find( Name );
    return Found == _NameMap.end() ? nullptr : GetTexture( Found->second );
}

STextureSize CTextureHandler::GetTextureSize( const CString& Name ) const
{
    const auto Found = _NameMap.find( Name );
    return Found == _NameMap.end() ? STextureSize() : GetTextureSize( Found->second );
}

STextureSize CTextureHandler::GetTextureSize( uint16_t nIndex ) const
{
    if ( nIndex == 0 || nIndex > _Sizes.size() )
        return STextureSize();
    return _Sizes[nIndex - 1];
}

// Positions count from 0, unlike indices: position 0 names the texture of index 1.
CString CTextureHandler::GetTextureName( int nPosition ) const
{
    if ( nPosition < 0 || nPosition >= int( _nCount ) )
        return CString( "Texture dosn't exict" );
    return _Names[size_t( nPosition )];
}

// Numbering starts at 1 again afterwards, so an index kept from before may come to mean another
// picture. The device stays set.
void CTextureHandler::Clear()
{
    for ( render::ITexture* pTexture : _Textures )
        if ( pTexture )
            pTexture->Release();
    _Textures.clear();
    _Sizes.clear();
    _Names.clear();
    _NameMap.clear();
    _nCount = 0;
}
