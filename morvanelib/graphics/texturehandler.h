#ifndef MORVANE_GRAPHICS_TEXTUREHANDLER_H
#define MORVANE_GRAPHICS_TEXTUREHANDLER_H

// The texture cache: each picture file is loaded once and known by a 1-based
// index (0 means none). A file that cannot be read still gets an index, with
// no texture and size {0, 0}. Also the loading of one picture file into a
// device texture.

#include <map>
#include <vector>

#include "foundation/string.h"
#include "platform/render/renderdevice.h"

struct STextureSize
{
    int32_t nWidth = 0, nHeight = 0;
    bool operator==( const STextureSize& o ) const { return nWidth == o.nWidth && nHeight == o.nHeight; }
};

namespace texture
{
const uint32_t DEFAULT = 0xFFFFFFFF;

// Loads a picture file (a data-folder path) into a new texture. Width and
// height DEFAULT round the picture's size up to powers of two; the picture
// goes to the top-left corner and the rest is transparent black. Levels 0
// or DEFAULT make the whole chain of box-filtered levels. Info receives the
// picture's own size. Level 0 stays readable through LockRect.
render::EResult CreateFromFile( render::IRenderDevice* pDevice, const CString& FileName, uint32_t nLevels,
                                STextureSize* pInfo, render::ITexture** ppTexture );
uint32_t NextPowerOfTwo( uint32_t n );
} // namespace texture

class CTextureHandler
{
public:
    CTextureHandler() = default;
    ~CTextureHandler();
    CTextureHandler( const CTextureHandler& ) = delete;
    CTextureHandler& operator=( const CTextureHandler& ) = delete;

    void SetDevice( render::IRenderDevice* pDevice ) { _pDevice = pDevice; }
    uint16_t GetIndex( const CString& FileName );
    // A name already known keeps its index and takes the new texture.
    uint16_t AddTexture( const CString& Name, render::ITexture* pTexture, STextureSize Size );
    // Lets the named texture go; its name keeps its index (no texture, so
    // FindTexture answers null) until AddTexture gives it one again.
    void ReleaseTexture( const CString& Name );
    // Null for 0 and for an index beyond the count.
    render::ITexture* GetTexture( uint16_t nIndex ) const;
    render::ITexture* FindTexture( const CString& Name ) const;
    STextureSize GetTextureSize( const CString& Name ) const;
    STextureSize GetTextureSize( uint16_t nIndex ) const;
    CString GetTextureName( int nPosition ) const;
    uint16_t GetCount() const { return _nCount; }
    void Clear();

private:
    std::vector<render::ITexture*> _Textures;
    std::vector<CString> _Names;
    std::vector<STextureSize> _Sizes;
    std::map<CString, uint16_t> _NameMap;
    uint16_t _nCount = 0;
    render::IRenderDevice* _pDevice = nullptr;
};

#endif
