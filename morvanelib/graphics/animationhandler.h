#ifndef MORVANE_GRAPHICS_ANIMATIONHANDLER_H
#define MORVANE_GRAPHICS_ANIMATIONHANDLER_H

// The animation cache: each ".x" animation file is loaded once, keyed by its
// base file name, and known by a 1-based index (0 means none). A file that
// cannot be loaded is not registered, so a later request tries again.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/string.h"
#include "platform/render/renderdevice.h"

struct aiScene;
namespace Assimp { class Importer; }

// The animations of one file: each set with its duration, and the imported
// scene (bones and key frames) that the animated meshes play from.
class CAnimationController
{
public:
    struct SAnimationSet
    {
        std::string Name;
        double fTicks = 0;
        double fTicksPerSecond = 0;
        unsigned int nChannels = 0;
    };

    // Null when the file holds no animation or cannot be read.
    static std::shared_ptr<CAnimationController> Load( const std::string& Path );
    ~CAnimationController();

    const std::vector<SAnimationSet>& GetAnimationSets() const { return _Sets; }
    const aiScene* GetScene() const;

private:
    CAnimationController() = default;
    std::unique_ptr<Assimp::Importer> _pImporter;
    std::vector<SAnimationSet> _Sets;
};

class CGraphicsSettings;

class CAnimationHandler
{
public:
    typedef std::shared_ptr<CAnimationController> TController;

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
