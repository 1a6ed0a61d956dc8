/*
 * Loads a static mesh from a file, cuts it into one render block per material subset, and draws,
 * culls and measures it. Load builds the mesh first, then the blocks, which point into it without
 * owning it, then the bounding volumes. Blocks are drawn either directly with their material
 * through CMeshType::Render, or one at a time through CMeshRenderBlock::Render, with an effect if
 * they have one. The effect may be shared, so a block writes its material and technique into it
 * before each draw. Unload undoes Load in reverse and lets it run again.
 */
#include "graphicstypes/meshtype.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "graphics/camera.h"
#include "platform/render/d3dxmath.h"
#include "graphics/devicecheck.h"
#include "graphics/effecthandler.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "graphics/texturehandler.h"
#include "platform/mesh/xfile.h"

#include <algorithm>
#include <filesystem>

using namespace render;

namespace
{

bool FileExists( const CString& Name )
{
    // With the error code, a path that cannot be examined gives false instead of an exception.
    std::error_code Error;
    return !Name.IsEmpty() && std::filesystem::is_regular_file( Name.GetCharPtr(), Error );
}

CVector4 Vector( const SColorValue& c )
{
    return CVector4( c.r, c.g, c.b, c.a );
}

// The one colour of every texel of the texture's top level, as the shader
// reads it (red, green, blue and alpha from 0 to 1); false when the texels
// differ or cannot be read.
bool OneColour( ITexture* pTexture, CVector4& Colour )
{
    // Colour is written only on success, so a caller's starting value survives a false result.
    if ( !pTexture || pTexture->GetLevelCount() == 0 )
        return false;
    ISurface* pLevel = nullptr;
    if ( pTexture->GetSurfaceLevel( 0, &pLevel ) != OK || !pLevel )
        return false;
    const EFormat Format = pLevel->GetFormat();
    const uint32_t w = pLevel->GetWidth(), h = pLevel->GetHeight();
    bool bOne = false;
    uint32_t nFirst = 0;
    SLockedRect Locked;
    // Only the two formats with 32-bit texels are compared; a texture in another format counts as
    // not being of one colour.
    if ( ( Format == FMT_A8R8G8B8 || Format == FMT_X8R8G8B8 ) && w && h && pLevel->LockRect( Locked, nullptr, true ) == OK )
    {
        // The top byte of an X8R8G8B8 texel carries no meaning, so it is masked out of the
        // comparison and set to full alpha afterwards.
        const uint32_t nMask = Format == FMT_X8R8G8B8 ? 0x00FFFFFFu : 0xFFFFFFFFu;
        const auto* pBytes = static_cast<const unsigned char*>( Locked.pBits );
        bOne = pBytes != nullptr;
        for ( uint32_t y = 0; bOne && y < h; ++y )
        {
            // Rows are found by the pitch, which may be wider than w texels. The first texel of
            // row 0 is the reference, and the loop ends at the first row that differs.
            const auto* pRow = reinterpret_cast<const uint32_t*>( pBytes + size_t( y ) * size_t( Locked.nPitch ) );
            if ( y == 0 )
                nFirst = pRow[0] & nMask;
            bOne = std::all_of( pRow, pRow + w, [&]( uint32_t x ) { return ( x & nMask ) == nFirst; } );
        }
        pLevel->UnlockRect();
        if ( Format == FMT_X8R8G8B8 )
            nFirst |= 0xFF000000u;
    }
    pLevel->Release();
    // The texel holds alpha, red, green and blue from the top byte down, so 0xFF804020 becomes
    // about (0.502, 0.251, 0.125, 1).
    if ( bOne )
        Colour = CVector4( ( ( nFirst >> 16 ) & 0xFF ) / 255.0f, ( ( nFirst >> 8 ) & 0xFF ) / 255.0f, ( nFirst & 0xFF ) / 255.0f,
                           ( ( nFirst >> 24 ) & 0xFF ) / 255.0f );
    return bOne;
}

} // namespace

CString CMeshRenderBlock::NormalMapName( const CString& Name )
{
    // The last nine characters are cut without being looked at: "wallcolor.dds" has 13, keeps
    // "wall" and becomes "wallnormal.dds".
    const int n = Name.GetLength();
    if ( n < 9 )
        return CString();
    return Name.SubString( 0, n - 9 ) + CString( "normal" ) + Name.SubString( n - 4, n );
}

CMeshRenderBlock::CMeshRenderBlock( const CStaticMesh* pMesh, uint32_t nSubset, CTextureHandler& Textures, IEffect* pEffect,
                                    int32_t nEffectIndex, const CString& Folder )
    : _pMesh( pMesh ), _nSubset( nSubset ), _pTextureHandler( &Textures ), _pEffect( pEffect ), _nEffectIndex( pEffect ? nEffectIndex : 0 )
{
    // The mesh must outlive the block, which keeps the bare pointer for drawing. The effect, by
    // contrast, is held by a reference that the destructor gives back.
    const SMeshMaterial& Material = pMesh->GetMaterial( nSubset );
    _Material = Material.Material;
    // The ambient colour stored in the mesh file is dropped in favour of the diffuse one.
    _Material.Ambient = _Material.Diffuse;
    if ( _pEffect )
        _pEffect->AddRef();
    // A block without a picture keeps texture index 0 in all slots, which this class reads as no
    // texture, and has no technique chosen.
    if ( Material.TextureFile.empty() )
        return;
    const CString Stored( Material.TextureFile.c_str() );
    const bool bStoredExists = FileExists( Stored );
    const CString Name = bStoredExists ? Stored : Folder + Stored;
    // Drawing without an effect uses the picture alone, so no normal map is looked up.
    if ( !_pEffect )
    {
        _Textures[0] = Textures.GetIndex( Name );
        return;
    }
    const CString Normal = NormalMapName( Name );
    if ( bStoredExists )
    {
        if ( !Normal.IsEmpty() )
            _Textures[1] = Textures.GetIndex( Normal );
        _Textures[0] = Textures.GetIndex( Name );
        _pEffect->SetTexture( "tex1", Textures.GetTexture( _Textures[1] ) );
        _pEffect->SetTexture( "tex0", Textures.GetTexture( _Textures[0] ) );
    }
    else
    {
        // Only what the effect takes is loaded.
        if ( !Normal.IsEmpty() && _pEffect->SetTexture( "tex1", nullptr ) == OK )
        {
            _Textures[1] = Textures.GetIndex( Normal );
            _pEffect->SetTexture( "tex1", Textures.GetTexture( _Textures[1] ) );
        }
        if ( _pEffect->SetTexture( "tex0", nullptr ) == OK )
        {
            _Textures[0] = Textures.GetIndex( Name );
            _pEffect->SetTexture( "tex0", Textures.GetTexture( _Textures[0] ) );
        }
    }
    _pEffect->SetVector( "Ambient", Vector( _Material.Ambient ) );
    _pEffect->SetVector( "Specular", Vector( _Material.Specular ) );
    _pEffect->SetVector( "Diffuse", Vector( _Material.Diffuse ) );
    _pEffect->SetVector( "Emissive", Vector( _Material.Emissive ) );
    ChooseFlatTechnique( Textures );
}

void CMeshRenderBlock::ChooseFlatTechnique( CTextureHandler& Textures )
{
    // A picture of one colour and a normal map of one value (or none) light
    // every pixel alike: the effect's flat variant of its technique, when it
    // has one, takes both as constants instead of reading the textures.
    if ( _pEffect->FindNextValidTechnique( nullptr, _Technique ) != OK || !_Textures[0] )
        return;
    const std::string Flat = _Technique + "Flat";
    CVector4 Bump( 0, 0, 0, 0 );
    // For a technique "Bump" the effect must hold a valid "BumpFlat". _PictureColour may be set
    // although the normal map then fails the test; Render reads it only when _FlatTechnique is
    // filled.
    if ( _pEffect->ValidateTechnique( Flat.c_str() ) != OK || !OneColour( Textures.GetTexture( _Textures[0] ), _PictureColour ) ||
         ( _Textures[1] && !OneColour( Textures.GetTexture( _Textures[1] ), Bump ) ) )
        return;
    // Without a normal map this stays (0, 0, 0, 0).
    _FlatBump = Bump;
    _FlatTechnique = Flat;
}

CMeshRenderBlock::~CMeshRenderBlock()
{
    if ( _pEffect )
        _pEffect->Release();
}

void CMeshRenderBlock::SelectTechnique( IRenderDevice*, CTextureHandler&, CRenderContext* )
{
    if ( !_pEffect )
        return;
    std::string Technique;
    // Starting from null gives the first technique the device can run. The flat variant plays no
    // part here; Render sets the block's own technique later.
    const EResult Result = _pEffect->FindNextValidTechnique( nullptr, Technique );
    if ( Result != OK )
    {
        OnAssertionFailed( "0 && \"FindNextValidTechnique failed!\"", __FILE__, __LINE__ );
        return;
    }
    if ( !Technique.empty() )
        MORVANE_CHECK_DEVICE( "SUCCEEDED( _pEffect->SetTechnique( BestTech ) )", _pEffect->SetTechnique( Technique.c_str() ) );
}

void CMeshRenderBlock::DrawSubset( IRenderDevice* pDevice )
{
    if ( _pMesh )
        MORVANE_CHECK_DEVICE( "SUCCEEDED( _pMesh->DrawSubset( _nSubsetIndex ) )", _pMesh->DrawSubset( pDevice, _nSubset ) );
}

void CMeshRenderBlock::DrawWithMaterial( IRenderDevice* pDevice )
{
    // Stages without a texture are set to null so that nothing bound by an earlier draw stays in
    // use. Only slots 0 and 1 are ever filled, so stages 2 and 3 are always cleared.
    for ( uint32_t s = 0; s < 4; ++s )
        pDevice->SetTexture( s, _Textures[s] ? _pTextureHandler->GetTexture( _Textures[s] ) : nullptr );
    pDevice->SetMaterial( _Material );
    DrawSubset( pDevice );
}

void CMeshRenderBlock::Render( CGraphics* pGraphics, IRenderDevice* pDevice, CTextureHandler&, CRenderContext* pContext,
                               const CColor& Color, bool bColorMode )
{
    // Full white means no tint. The texture stages are then neither set up nor reset.
    const bool bTinted = !Color.IsFullWhite() && pGraphics;
    auto Tint = [&]() {
        if ( bTinted )
            pGraphics->SetupTextureStages( Color.PackARGB(), bColorMode, _Textures[0] != 0 );
    };
    Tint();
    if ( _pEffect )
    {
        // Without a context the effect keeps the light it was last given.
        if ( pContext )
        {
            const CVector3 Light = pContext->_LightDirection;
            _pEffect->SetVector( "lightDir", CVector4( Light.x, Light.y, Light.z, 1.0f ) );
            _pEffect->SetVector( "lightColor", pContext->_LightColor );
        }
        // The packed colour has alpha in its top byte, while the effect takes red, green, blue,
        // alpha: 0x80FF0000 becomes about (1, 0, 0, 0.502).
        const uint32_t h = _nHighlightColor;
        _pEffect->SetVector( "HighAmbient", CVector4( ( ( h >> 16 ) & 0xFF ) / 255.0f, ( ( h >> 8 ) & 0xFF ) / 255.0f,
                                                      ( h & 0xFF ) / 255.0f, ( ( h >> 24 ) & 0xFF ) / 255.0f ) );
        // Written again for each draw, as another block sharing the effect may have left its own
        // material there.
        _pEffect->SetVector( "Ambient", Vector( _Material.Ambient ) );
        _pEffect->SetVector( "Specular", Vector( _Material.Specular ) );
        _pEffect->SetVector( "Diffuse", Vector( _Material.Diffuse ) );
        _pEffect->SetVector( "Emissive", Vector( _Material.Emissive ) );
        _pEffect->SetFloat( "Power", _Material.Power );
        // Blocks sharing the effect may differ in variant: each sets its own.
        const std::string& Technique = _FlatTechnique.empty() ? _Technique : _FlatTechnique;
        if ( !Technique.empty() )
            _pEffect->SetTechnique( Technique.c_str() );
        if ( !_FlatTechnique.empty() )
        {
            _pEffect->SetVector( "PictureColour", _PictureColour );
            _pEffect->SetVector( "FlatBump", _FlatBump );
        }
        uint32_t nPasses = 0;
        MORVANE_CHECK_DEVICE( "SUCCEEDED( _pEffect->Begin( &cPasses, 0 ) )", _pEffect->Begin( &nPasses, 0 ) );
        for ( uint32_t i = 0; i < nPasses; ++i )
        {
            MORVANE_CHECK_DEVICE( "SUCCEEDED( _pEffect->Pass( i ) )", _pEffect->BeginPass( i ) );
            // Repeated inside each pass, because beginning a pass applies the effect's own device
            // states and these may replace the tint's.
            Tint();
            DrawSubset( pDevice );
            _pEffect->EndPass();
        }
        MORVANE_CHECK_DEVICE( "SUCCEEDED( _pEffect->End() )", _pEffect->End() );
    }
    else
    {
        pDevice->SetMaterial( _Material );
        Tint();
        DrawSubset( pDevice );
    }
    if ( bTinted )
        pGraphics->ResetTextureStages();
}

CMeshType::CMeshType( IEffectPool* pPool, CEffectHandler* pEffects ) : _pPool( pPool ), _pEffectHandler( pEffects )
{
    if ( _pPool )
        _pPool->AddRef();
}

CMeshType::~CMeshType()
{
    // The blocks go before the pool's reference, since each holds a reference to an effect.
    // _Blocks is emptied first because it holds bare pointers to what _OwnedBlocks deletes.
    _Blocks.clear();
    _OwnedBlocks.clear();
    if ( _pPool )
        _pPool->Release();
}

void CMeshType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_xFile: Parser.ReadString( _XFile ); break;
    case KW_effect: Parser.ReadString( _Effect ); break;
    case KW_effectFile: Parser.ReadString( _EffectFile ); break;
    default: C3dObjectType::ReadToken( Parser, nKey ); break;
    }
}

void CMeshType::Load( IRenderDevice* pDevice, CTextureHandler& Textures )
{
    // _pDevice doubles as the mark of a loaded type, so a second call does nothing until Unload
    // has cleared it.
    if ( _pDevice )
        return;
    _pTextureHandler = &Textures;
    _pDevice = pDevice;
    _OwnedBlocks.clear();
    _Blocks.clear();

    // The mesh file: a plain relative path inside the data folder.
    const std::string Name = platform::CleanTextureName( _XFile.GetCharPtr() );
    platform::TXFile File;
    std::string Error;
    if ( Name.empty() || !platform::ReadXFile( Name, File, Error ) )
    {
        OnAssertionFailed( "D3DXLoadMeshFromX( _XFile.GetTCharPtr(), D3DXMESH_MANAGED, pDevice, &pAdjacencyBuffer, "
                           "&pMaterialBuffer, NULL, &NumMaterials, &_pMesh )",
                           __FILE__, __LINE__ );
        // A mesh that cannot be read is replaced by an empty one, so the steps below and later
        // calls still find a mesh. The type counts as loaded, and the file is not tried again
        // before an Unload.
        _pMesh = std::make_unique<CStaticMesh>();
    }
    else
        _pMesh = std::make_unique<CStaticMesh>( File );

    const CString Folder = MeshFolderOf( _XFile );
    IEffect* pEffect = nullptr;
    int32_t nEffectIndex = 0;
    if ( !_EffectFile.IsEmpty() && _pEffectHandler )
    {
        // All blocks of the mesh get the same effect; each takes its own reference to it.
        nEffectIndex = _pEffectHandler->GetIndex( _EffectFile, _Effect, pDevice );
        pEffect = _pEffectHandler->GetEffect( static_cast<uint16_t>( nEffectIndex ) );
    }
    for ( uint32_t i = 0; i < _pMesh->GetSubsetCount(); ++i )
    {
        // Each block is allocated on its own, so the pointers in _Blocks stay valid while
        // _OwnedBlocks grows.
        _OwnedBlocks.push_back( std::make_unique<CMeshRenderBlock>( _pMesh.get(), i, Textures, pEffect, nEffectIndex, Folder ) );
        _Blocks.push_back( _OwnedBlocks.back().get() );
    }
    ComputeBoundingBox();
    ComputeBoundingSphere();
    LoadTextureFiles( Textures );
}

bool CMeshType::Unload()
{
    if ( !_pDevice )
        return false;
    // Blocks go before the mesh they point into.
    _Blocks.clear();
    _OwnedBlocks.clear();
    _pMesh.reset();
    _pDevice = nullptr;
    // The next Load makes new blocks, and AddRenderBlocks must be able to list those.
    _bBlocksAdded = false;
    return true;
}

void CMeshType::ComputeBoundingBox()
{
    CVector3 Min, Max;
    if ( _pMesh )
        _pMesh->ComputeBoundingBox( Min, Max );
    _BoxMin = CVector4( Min.x, Min.y, Min.z, 0 );
    _BoxMax = CVector4( Max.x, Max.y, Max.z, 0 );
}

bool CMeshType::GetDrawnBox( CVector3& Min, CVector3& Max ) const
{
    Min = CVector3( _BoxMin.x, _BoxMin.y, _BoxMin.z );
    Max = CVector3( _BoxMax.x, _BoxMax.y, _BoxMax.z );
    // Min and Max are written even when the result is false. A box with no thickness along an axis
    // still counts; one with its bounds reversed does not.
    return _pMesh && Min.x <= Max.x && Min.y <= Max.y && Min.z <= Max.z;
}

void CMeshType::ComputeBoundingSphere()
{
    CVector3 Centre;
    float fRadius = 0;
    if ( _pMesh )
        _pMesh->ComputeBoundingSphere( Centre, fRadius );
    _SphereCentre = CVector4( Centre.x, Centre.y, Centre.z, 0 );
    _fSphereRadius = fRadius;
}

void CMeshType::AddRenderBlocks( TRenderBlocks& All )
{
    if ( _bBlocksAdded )
        return;
    _bBlocksAdded = true;
    for ( auto& pBlock : _OwnedBlocks )
    {
        // The number is the place the block is about to take: with 5 blocks already listed, two
        // more get 5 and 6. The list must keep its order for these numbers to hold, and they have
        // to fit in 16 bits.
        pBlock->SetIndex( static_cast<uint16_t>( All.size() ) );
        All.push_back( pBlock.get() );
    }
}

float CMeshType::Intersect( const CVector3& Origin, const CVector3& Direction, CVector3*, bool )
{
    // Only the distance from the mesh is returned: the result point is not written and the
    // orthographic flag is not used.
    return _pMesh ? _pMesh->Intersect( Origin, Direction ) : -1.0f;
}

float CMeshType::GetHeightAt( float x, float z )
{
    // Takes the height of the vertex nearest in x and z, with no blending between vertices: with
    // vertices (0, 2, 0) and (4, 5, 0), the point x = 1, z = 0 has squared distances 1 and 9 and
    // gives 2. Of equally near vertices the last one wins, as with a wall's foot and top. The
    // point is in the mesh's own space; without vertices the result is -1.
    double fBest = 4294967295.0;
    float fResult = -1.0f;
    if ( !_pMesh )
        return fResult;
    for ( std::size_t v = 0; v < _pMesh->GetVertexCount(); ++v )
    {
        const CVector3 p = _pMesh->GetPosition( v );
        const double d = double( x - p.x ) * ( x - p.x ) + double( z - p.z ) * ( z - p.z );
        if ( d <= fBest )
        {
            fBest = d;
            fResult = p.y;
        }
    }
    return fResult;
}

namespace
{
float PlaneValue( const CPlane& Plane, float x, float y, float z )
{
    return Plane.a * x + Plane.b * y + Plane.c * z + Plane.d;
}

// The six sides of what the view and projection see (near, far, left,
// right, bottom, top), each facing inwards; false when the view cannot be
// turned back.
bool ViewSides( const CMatrix& View, const CMatrix& Projection, CPlane ( &Planes )[6] )
{
    CMatrix Inverse;
    if ( !d3dx::Inverse( Inverse, View * Projection ) )
        return false;
    CVector3 Corners[8];
    for ( int i = 0; i < 8; ++i )
    {
        // The corners of the clip volume, with x and y from -1 to 1 and z from 0 to 1, taken back
        // into world space. Bits 0, 1 and 2 of i pick the far end of x, y and z, so corners 0 to 3
        // lie on the near side and 4 to 7 on the far side.
        const CVector4 p = Inverse.Transform( ( i & 1 ) ? 1.0f : -1.0f, ( i & 2 ) ? 1.0f : -1.0f, ( i & 4 ) ? 1.0f : 0.0f, 1.0f );
        Corners[i] = p.w != 0 ? CVector3( p.x / p.w, p.y / p.w, p.z / p.w ) : CVector3( p.x, p.y, p.z );
    }
    const CPlane Sides[6] = {
        d3dx::PlaneFromPoints( Corners[0], Corners[1], Corners[2] ), d3dx::PlaneFromPoints( Corners[6], Corners[7], Corners[5] ),
        d3dx::PlaneFromPoints( Corners[2], Corners[6], Corners[4] ), d3dx::PlaneFromPoints( Corners[7], Corners[3], Corners[5] ),
        d3dx::PlaneFromPoints( Corners[5], Corners[1], Corners[4] ), d3dx::PlaneFromPoints( Corners[2], Corners[3], Corners[6] ),
    };
    // The mean of the eight corners lies inside the volume, so a plane giving it a negative value
    // faces outwards and is turned round. This makes the result independent of the order of points
    // above and of the handedness of the matrices.
    CVector3 Middle;
    for ( const CVector3& Corner : Corners )
        Middle += Corner * 0.125f;
    for ( int i = 0; i < 6; ++i )
    {
        Planes[i] = Sides[i];
        if ( PlaneValue( Planes[i], Middle.x, Middle.y, Middle.z ) < 0 )
            Planes[i] = { -Planes[i].a, -Planes[i].b, -Planes[i].c, -Planes[i].d };
    }
    return true;
}
} // namespace

bool IsBoxInView( const CMatrix& World, const CMatrix& View, const CMatrix& Projection, const CVector3& Min,
                  const CVector3& Max )
{
    CPlane Planes[6];
    // If the planes cannot be found, the answer errs towards drawing.
    if ( !ViewSides( View, Projection, Planes ) )
        return true;
    CVector3 Corners[8];
    for ( int i = 0; i < 8; ++i )
    {
        const CVector4 p = World.Transform( ( i & 1 ) ? Max.x : Min.x, ( i & 2 ) ? Max.y : Min.y, ( i & 4 ) ? Max.z : Min.z, 1.0f );
        Corners[i] = CVector3( p.x, p.y, p.z );
    }
    // The box is rejected only if one single side has all corners outside or on it. A box beyond a
    // corner of the view, with its corners outside different sides, still gives true, which costs
    // a needless draw but never hides anything visible.
    for ( const CPlane& Plane : Planes )
        if ( std::all_of( std::begin( Corners ), std::end( Corners ),
                          [&Plane]( const CVector3& c ) { return PlaneValue( Plane, c.x, c.y, c.z ) <= 0; } ) )
            return false;
    return true;
}

bool CMeshType::IsVolumeInView( const CMatrix& World, const CMatrix& View, const CMatrix& Projection ) const
{
    CPlane Planes[6];
    if ( !ViewSides( View, Projection, Planes ) )
        return true;
    const CVector4 Centre = World.Transform( _SphereCentre.x, _SphereCentre.y, _SphereCentre.z, 1.0f );
    // The sphere is the cheap first test, with one point per side. With a radius of 2, a centre at
    // -3 from a side is out, while one at -1 goes on to the box test. This needs planes with
    // normals of length one, so that PlaneValue is a distance.
    for ( const CPlane& Plane : Planes )
        if ( PlaneValue( Plane, Centre.x, Centre.y, Centre.z ) < -_fSphereRadius )
            return false;
    const CVector4 a = World.Transform( _BoxMin.x, _BoxMin.y, _BoxMin.z, 1.0f );
    const CVector4 b = World.Transform( _BoxMax.x, _BoxMax.y, _BoxMax.z, 1.0f );
    for ( const CPlane& Plane : Planes )
    {
        bool bAllOutside = true;
        // Ends at the first corner found inside this side, which is enough to keep the side from
        // rejecting the box.
        for ( int i = 0; i < 8 && bAllOutside; ++i )
            bAllOutside = PlaneValue( Plane, ( i & 1 ) ? a.x : b.x, ( i & 2 ) ? a.y : b.y, ( i & 4 ) ? a.z : b.z ) <= 0;
        if ( bAllOutside )
            return false;
    }
    return true;
}

bool CMeshType::IsInView( const CMatrix& World, CDisplayWindow* pWindow )
{
    // Without a window or camera there is nothing to test against, and the object counts as
    // visible.
    if ( !pWindow || !pWindow->GetCamera() )
        return true;
    CCamera* pCamera = pWindow->GetCamera();
    return IsVolumeInView( World, pCamera->GetViewMatrix(), pCamera->GetProjectionMatrix() );
}

void CMeshType::Render( CGraphics*, IRenderDevice* pDevice, const CMatrix* pWorld, float, uint16_t, int )
{
    if ( !pDevice )
        return;
    CMatrix View, Projection;
    // Tests against the transforms now set on the device, not a window's camera as IsInView does,
    // so the caller must have set them for the current view.
    pDevice->GetTransform( TS_VIEW, View );
    pDevice->GetTransform( TS_PROJECTION, Projection );
    // pWorld serves only this test; no world transform is set on the device here.
    if ( !IsVolumeInView( pWorld ? *pWorld : CMatrix(), View, Projection ) )
        return;
    for ( auto& pBlock : _OwnedBlocks )
        pBlock->DrawWithMaterial( pDevice );
}
