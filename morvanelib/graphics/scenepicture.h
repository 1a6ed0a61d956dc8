#ifndef MORVANE_GRAPHICS_SCENEPICTURE_H
#define MORVANE_GRAPHICS_SCENEPICTURE_H

// An animated scene that shows in a small box of its window (the avatars'
// figures) kept as a picture of just that box. The scene is drawn into the
// picture at its own pose rate (CScene::KeepPictureAtRate), or at once when
// what shows in it moved (an object came, went, moved or was recoloured,
// the camera, the window or the box changed), keeping what of the frame
// under it still shows through; the frames in between lay the picture over
// the frame in one draw. The pixels are those of drawing the scene straight
// over the same frame, with the poses of the last picture.

#include <cstdint>
#include <functional>

#include "platform/render/renderdevice.h"

class CScene;

class CScenePicture
{
public:
    ~CScenePicture() { Release(); }
    void Release();

    const CScene* pScene = nullptr;
    render::ITexture* pTexture = nullptr;
    render::ISurface* pColour = nullptr;
    render::ISurface* pDepth = nullptr;
    bool bMade = false;
    bool bAvailable = true; // false once the device could not keep or lay it
    uint64_t nSignature = 0;
    double fMadeAt = 0.0;     // seconds, of the clock below
    uint64_t nLaidFrame = 0;  // the last frame that laid it
    int nMade = 0;
    int nTargetsMade = 0;
};

// The seconds the pose rate is counted in (a steady clock; tests set their
// own, and an empty function puts the steady clock back).
void SetScenePictureClock( std::function<double()> Clock );
double ScenePictureClock();

#endif
