#ifndef MORVANE_GRAPHICS_EFFECTHANDLER_H
#define MORVANE_GRAPHICS_EFFECTHANDLER_H

// The effect cache: each effect file is loaded once under a name and known
// by a 1-based index (0 means none). A file that fails still gets an index,
// with no effect.

#include <map>
#include <vector>

#include "foundation/string.h"
#include "platform/render/renderdevice.h"

namespace effect
{
// Reads an effect file (a data-folder path) and makes it on the device in
// the pool (null: no pool).
render::EResult CreateFromFile( render::IRenderDevice* pDevice, const CString& FileName, render::IEffectPool* pPool,
                                render::IEffect** ppEffect );
} // namespace effect

class CEffectHandler
{
public:
    CEffectHandler() = default;
    ~CEffectHandler();
    CEffectHandler( const CEffectHandler& ) = delete;
    CEffectHandler& operator=( const CEffectHandler& ) = delete;

    uint16_t GetIndex( const CString& FileName, const CString& Name, render::IRenderDevice* pDevice );
    // Null for 0 and (with a report) for an index beyond the count.
    render::IEffect* GetEffect( uint16_t nIndex ) const;
    render::IEffect* GetEffect( const CString& Name ) const;
    CString GetName( int nPosition ) const;
    uint16_t GetCount() const { return _nCount; }
    void OnLostDevice();
    void OnResetDevice();
    // Releases every effect and forgets every name.
    void Clear();
    // Lets go of the effects nothing but the cache holds (their programs,
    // the textures set on them); their names keep their indices, and the
    // next GetIndex of a name makes its effect again. How many went.
    size_t ReleaseUnused();

private:
    std::vector<render::IEffect*> _Effects;
    std::vector<CString> _Files;
    // Whether an index's effect was let go by ReleaseUnused (a file that
    // failed stays without one).
    std::vector<bool> _Released;
    std::vector<CString> _Names;
    std::map<CString, uint16_t> _NameMap;
    uint16_t _nCount = 0;
};

#endif
