#ifndef MORVANE_GRAPHICSTYPES_MESHTYPE_H
#define MORVANE_GRAPHICSTYPES_MESHTYPE_H

// CMeshType (`meshType` in `objectTypes`): a static mesh from a ".x" file,
// split into one render block per material, shared by all its objects.

#include <memory>
#include <string>

#include "graphics/gfxtype.h"
#include "graphicstypes/gfxtypebase.h"
#include "graphicstypes/staticmesh.h"

class CEffectHandler;

// One material subset of a mesh, drawn with the material or with a shared
// effect.
class CMeshRenderBlock : public CRenderBlock
{
public:
    // With an effect (or none), for the subset of the mesh; the texture the
    // material names is the file of that name when it exists, else the one
    // in the mesh's folder.
    CMeshRenderBlock( const CStaticMesh* pMesh, uint32_t nSubset, CTextureHandler& Textures, render::IEffect* pEffect,
                      int32_t nEffectIndex, const CString& Folder );
    ~CMeshRenderBlock() override;

    uint16_t GetIndex() const override { return _nIndex; }
    void SetIndex( uint16_t nIndex ) { _nIndex = nIndex; }
    uint32_t GetTextureIndex() const override { return _Textures[0]; }
    int32_t GetEffectIndex() const override { return _nEffectIndex; }
    void SelectTechnique( render::IRenderDevice* pDevice, CTextureHandler& Textures, CRenderContext* pContext ) override;
    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, CTextureHandler& Textures, CRenderContext* pContext,
                 const CColor& Color, bool bColorMode ) override;
    void DrawSubset( render::IRenderDevice* pDevice ) override;
    void SetHighlightColor( uint32_t nColor ) override { _nHighlightColor = nColor; }
    uint32_t GetHighlightColor() const { return _nHighlightColor; }
    // Binds the four stages' textures, sets the material and draws.
    void DrawWithMaterial( render::IRenderDevice* pDevice );

    // The normal map's name for a diffuse texture's: the name less its last
    // nine characters, "normal", and its last four; empty for a name of
    // fewer than nine characters.
    static CString NormalMapName( const CString& Name );

    // The effect's flat variant this block draws with (its picture one
    // colour, its normal map one value or none), chosen when it loads;
    // empty when it draws with the effect's own technique.
    const std::string& GetFlatTechnique() const { return _FlatTechnique; }

private:
    void ChooseFlatTechnique( CTextureHandler& Textures );

    const CStaticMesh* _pMesh;
    uint32_t _nSubset;
    render::SMaterial _Material;
    CTextureHandler* _pTextureHandler;
    render::IEffect* _pEffect;
    uint32_t _nHighlightColor = 0;
    int32_t _nEffectIndex;
    uint16_t _Textures[4] = { 0, 0, 0, 0 };
    uint16_t _nIndex = 0;
    // The effect's technique and its flat variant, found when the block loads.
    std::string _Technique, _FlatTechnique;
    CVector4 _PictureColour, _FlatBump;
};

// Whether any of the box [Min, Max] placed by the world matrix (each of its
// eight corners moved, so a turned box is tested as it lies) can be seen
// with the view and projection: false only when all its corners lie
// outside one side of the view.
bool IsBoxInView( const CMatrix& World, const CMatrix& View, const CMatrix& Projection, const CVector3& Min,
                  const CVector3& Max );

class CMeshType : public C3dObjectType
{
public:
    CMeshType( render::IEffectPool* pPool, CEffectHandler* pEffects );
    ~CMeshType() override;

    // `name`, `xFile`, `textureFile` (repeatable), `effect`, `effectFile`.
    void ReadToken( CParser& Parser, int nKey ) override;
    // Loads the mesh, its blocks and the texture list; once.
    void Load( render::IRenderDevice* pDevice, CTextureHandler& Textures ) override;
    // Lets the mesh, its device buffers and its blocks go (whoever listed
    // the blocks forgets them first); the next Load reads it again.
    bool Unload() override;
    // Draws every block with its material, unless outside the current view.
    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pWorld, float, uint16_t, int ) override;
    void ComputeBoundingBox() override;
    void ComputeBoundingSphere() override;
    const TRenderBlocks* GetRenderBlocks() const override { return &_Blocks; }
    // The first call appends the blocks, numbered by their place.
    void AddRenderBlocks( TRenderBlocks& All ) override;
    float Intersect( const CVector3& Origin, const CVector3& Direction, CVector3* pResult, bool bOrthographic ) override;
    float GetHeightAt( float x, float z ) override;
    bool IsInView( const CMatrix& World, CDisplayWindow* pWindow ) override;
    bool GetDrawnBox( CVector3& Min, CVector3& Max ) const override;
    // Whether the type's volume placed by the world matrix can be seen with
    // the view and projection.
    bool IsVolumeInView( const CMatrix& World, const CMatrix& View, const CMatrix& Projection ) const;

    bool IsMarked() const { return _bMarked; }
    void SetMarked( bool b ) { _bMarked = b; }
    bool IsLoaded() const { return _pDevice != nullptr; }
    const CStaticMesh* GetMesh() const { return _pMesh.get(); }

private:
    CString _XFile;
    CString _EffectFile;
    CString _Effect;
    std::unique_ptr<CStaticMesh> _pMesh;
    std::vector<std::unique_ptr<CMeshRenderBlock>> _OwnedBlocks;
    TRenderBlocks _Blocks;
    render::IEffectPool* _pPool;
    render::IRenderDevice* _pDevice = nullptr;
    CEffectHandler* _pEffectHandler;
    bool _bMarked = false;
    bool _bBlocksAdded = false;
};

#endif
