#ifndef MORVANE_GRAPHICSTYPES_ANIMATEDMESHTYPE_H
#define MORVANE_GRAPHICSTYPES_ANIMATEDMESHTYPE_H

// CAnimatedMeshType (`animatedMeshType` in `objectTypes`): a frame hierarchy
// with skinned or rigid meshes and its animation sets, from ".x" files, and
// CAnimatedObject, its live object with a controller of its own.
//
// All objects of a type share the hierarchy: before an object is drawn it
// poses the hierarchy with its controller and its world matrix, and the
// type then draws it. Skinned meshes are posed on the processor.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/placement.h"
#include "graphicstypes/animationcontroller.h"
#include "graphicstypes/gfxtypebase.h"
#include "graphicstypes/skinning.h"
#include "platform/render/renderdevice.h"

namespace platform
{
struct TXFrame;
struct TXFile;
}

class CAnimatedObject;
class CAnimationHandler;

// The seconds a switch between animation sets fades over.
const double MOVE_TRANSITION_TIME = 1.0;

class CAnimatedMeshType : public C3dObjectType
{
public:
    // A mesh of the hierarchy, with its skin when it has one.
    struct SMeshContainer
    {
        std::vector<float> Positions, Normals, TexCoords;   // bind pose
        std::vector<uint32_t> Indices, Attributes;
        std::vector<render::SMaterial> Materials;
        std::vector<CString> TextureNames;                 // full names, empty for none
        std::vector<bool> TextMaterials;                   // the material shows "text.tga"
        std::unique_ptr<graphicstypes::CSkin> pSkin;
        std::vector<graphicstypes::TMatrix4> BoneOffsets;
        std::vector<const graphicstypes::TMatrix4*> BoneMatrices;   // the bones' combined matrices
        std::vector<std::string> BoneNames;
        // The number of matrices that blend each vertex of the skin (its
        // most bones on one vertex, at least 1), counted as it is built.
        int nBlendMatrices = 0;
        // For blending on the device, built on the first such draw: each
        // material's triangles as blended vertices.
        std::vector<std::vector<float>> BlendedByMaterial;
    };
    struct SFrame
    {
        std::string Name;
        graphicstypes::TMatrix4 Transform;   // animated
        graphicstypes::TMatrix4 Combined;
        std::vector<std::unique_ptr<SMeshContainer>> Meshes;
        std::vector<std::unique_ptr<SFrame>> Children;
    };

    // The animation files it plays come from the handler.
    CAnimatedMeshType( CGraphics* pGraphics, CAnimationHandler* pAnimations );
    ~CAnimatedMeshType() override;

    // `name`, `xFile`, `effect`, `effectFile`, `xAnimationFile`.
    void ReadToken( CParser& Parser, int nKey ) override;
    void Load( render::IRenderDevice* pDevice, CTextureHandler& Textures ) override;
    // Lets the hierarchy, its meshes and its controller go; the next Load
    // reads them again. Refused (false) while an object of the type lives:
    // its controller poses the type's hierarchy.
    bool Unload() override;
    bool IsLoaded() const { return _bLoaded; }
    // The skins' blended vertices go (built again on their next draw).
    void ReleaseDrawingCaches() override;
    // Draws the hierarchy as last posed.
    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pWorld, float, uint16_t, int ) override;
    void ComputeBoundingSphere() override;
    // A new animated object; the caller owns it.
    CGraphicalObject* CreateInstance() override;
    // Not supported on the type: reports "false", answers 0.
    float Intersect( const CVector3&, const CVector3&, CVector3*, bool ) override;
    // Adds the sets of an animation file and plays its set with a cross-fade.
    bool SetAnimation( const CString& FileName ) override;
    bool IsAnimated() const override { return true; }

    void UpdateFrameMatrices( const graphicstypes::TMatrix4& World );
    // The ray of a view-space direction (or, orthographic, of the point
    // x, y) against the meshes of the frames as last posed, depth first:
    // the distance at the first frame hit, or -1.
    float HitTestFrames( const CMatrix& View, const CVector3& Direction, bool bOrthographic );
    void SetTextTexture( render::ITexture* pTexture ) { _pTextTexture = pTexture; }
    // A copy of the type's controller (none when the type has none).
    std::unique_ptr<graphicstypes::CAnimationController> CloneAnimationController() const;
    graphicstypes::CAnimationController* GetAnimationController() const { return _pController.get(); }
    const SFrame* GetRoot() const { return _pRoot.get(); }
    SFrame* FindFrame( const std::string& Name );
    CTextureHandler* GetTextureHandler() const { return _pTextureHandler; }

    CAnimationHandler* GetAnimationHandler() const { return _pAnimationHandler; }
    // Adds the sets of an animation file of the handler (loaded there on
    // first use) to a controller, made larger when they do not fit, and
    // plays the set numbered by the count of files added, cross-faded from
    // the current track. False when the file has no sets.
    bool AddAnimation( std::unique_ptr<graphicstypes::CAnimationController>& pController, const CString& FileName,
                       int& nFilesAdded, int& nCurrentTrack ) const;
    // Plays a set with a cross-fade from the current track to the other.
    static void PlayCrossFaded( graphicstypes::CAnimationController& Controller, int nIndex, int& nCurrentTrack );

private:
    void BuildFrame( const platform::TXFrame& Source, SFrame& Frame, const CString& Folder );
    void DrawFrame( render::IRenderDevice* pDevice, const SFrame& Frame );
    void DrawContainer( render::IRenderDevice* pDevice, const SFrame& Frame, SMeshContainer& Mesh );
    // Whether the device blends the skin's vertices in its vertex program
    // (else they are posed on the processor).
    bool CanBlend( render::IRenderDevice* pDevice, const SMeshContainer& Mesh ) const;
    static void BuildBlendedVertices( SMeshContainer& Mesh );
    void DrawBlended( render::IRenderDevice* pDevice, SMeshContainer& Mesh, const std::vector<graphicstypes::TMatrix4>& Palette );
    void BindMaterial( render::IRenderDevice* pDevice, const SMeshContainer& Mesh, std::size_t nMaterial );

    CGraphics* _pGraphics;
    CAnimationHandler* _pAnimationHandler;
    CString _XFile;
    CString _EffectFile;
    CString _Effect;
    CString _AnimationFile;
    std::unique_ptr<SFrame> _pRoot;
    std::unique_ptr<graphicstypes::CAnimationController> _pController;
    render::ITexture* _pTextTexture = nullptr;
    int _nFilesAdded = 0;
    int _nCurrentTrack = 0;
    bool _bLoaded = false;
    // The objects of the type alive.
    int _nObjects = 0;
    friend class CAnimatedObject;
};

class CAnimatedObject : public CMeshObject
{
public:
    CAnimatedObject( CAnimatedMeshType* pType, CTextureHandler* pTextures );
    ~CAnimatedObject() override;
    CAnimatedObject( const CAnimatedObject& ) = delete;
    CAnimatedObject& operator=( const CAnimatedObject& ) = delete;

    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pWorld, float fTime,
                 uint16_t nFrame, int nArgument ) override;
    const TRenderBlocks* GetRenderBlocks() override { return nullptr; }
    bool IsInView( CDisplayWindow* ) override { return true; }
    // Moves the clock to the time, advancing the animation by the difference.
    void SetAnimationTime( float fTime ) override;
    float GetAnimationTime() const override { return static_cast<float>( _Clock ); }
    // Poses the hierarchy at the object's place and tests its meshes.
    float HitTest( float x, float y, const CMatrix* pView, CVector3 Direction, CVector3* pResult, bool bOrthographic ) override;
    // Holds the pose at a quarter of the period per step (1 to 4).
    void SetFrame( uint16_t nFrame ) override { _nFrameRequest = nFrame; }
    void Update() override;
    void AdvanceTime( double fStep ) override;
    // The texture shown in place of "text.tga".
    bool SetName( CString TextureFile ) override;
    // Plays set 0 once on the current track, fading out over its period.
    void SetAnimationSet( int nIndex ) override;
    bool SetAnimation( CString FileName, int nArgument ) override;

    graphicstypes::CAnimationController* GetController() const { return _pController.get(); }
    int GetCurrentTrack() const { return _nCurrentTrack; }
    int GetFilesAdded() const { return _nFilesAdded; }

private:
    CAnimatedMeshType* _pAnimatedType;
    render::ITexture* _pOwnTexture = nullptr;
    double _Clock = -1.0;
    double _PendingStep = 0.0;
    int _nCurrentTrack = 0;
    CTextureHandler* _pTextureHandler;
    int _nFrameRequest = -1;
    std::unique_ptr<graphicstypes::CAnimationController> _pController;
    int _nFilesAdded = 0;
};

#endif
