#ifndef MORVANE_GRAPHICS_ANIMATIONHANDLER_H
#define MORVANE_GRAPHICS_ANIMATIONHANDLER_H

// The animation cache: each ".x" animation file is loaded once, keyed by its
// base file name, and known by a 1-based index (0 means none). A file that
// cannot be loaded, or holds no animation set, is not registered, so a later
// request tries again.
//
// An entry is an animation controller holding the file's animation sets in
// the file's order; the animated meshes copy the sets they play into
// controllers of their own, so the cached ones are never played.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "graphicstypes/animationcontroller.h"
#include "platform/render/renderdevice.h"

class CGraphicsSettings;

class CAnimationHandler
{
public:
    typedef std::shared_ptr<const graphicstypes::CAnimationController> TController;

    void SetDevice( render::IRenderDevice* pDevice, const CGraphicsSettings* pSettings )
    {
        _pDevice = pDevice;
        _pSettings = pSettings;
    }
    uint32_t GetIndex( const CString& Path );
    void LoadFolder( const CString& Folder );
    TController GetAnimation( uint32_t nIndex ) const;
    TController GetAnimation( const CString& Name ) const;
    CString GetName( int nPosition ) const;
    uint32_t GetCount() const { return _nCount; }

    // The controller of a file's sets, or null when the file cannot be read
    // (the path obeys the data path rule) or holds no animation set.
    static TController Load( const std::string& Path );
    // The text after the last backslash, or else after the last slash.
    static CString BaseFileName( const CString& Path );

private:
    std::vector<TController> _Animations;
    std::vector<CString> _Names;
    std::map<CString, uint32_t> _NameMap;
    uint32_t _nCount = 0;
    render::IRenderDevice* _pDevice = nullptr;
    const CGraphicsSettings* _pSettings = nullptr;
};

#endif
