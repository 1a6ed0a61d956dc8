#ifndef PALANDRY_TESTS_GRAPHICS_TESTTYPES_H
#define PALANDRY_TESTS_GRAPHICS_TESTTYPES_H

// Small graphics types for the tests: a sprite type drawn from one picture,
// and a mesh type drawing an axis-aligned box through one render block with
// the device's fixed-function pipeline.

#include <memory>
#include <string>
#include <vector>

#include "foundation/blob.h"
#include "foundation/keywordids.h"
#include "foundation/memoryfile.h"
#include "foundation/textlexer.h"
#include "foundation/parser.h"
#include "platform/render/d3dxmath.h"
#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"

namespace testtypes
{
// The picture's pixels as the loading left them (level 0 of the texture).
inline uint32_t TexelAt( render::ITexture* pTexture, uint32_t x, uint32_t y )
{
    render::SLockedRect Locked;
    if ( !pTexture || x >= pTexture->GetWidth() || y >= pTexture->GetHeight() ||
         pTexture->LockRect( 0, Locked, true ) != render::OK )
        return 0;
    const uint32_t nValue =
        reinterpret_cast<const uint32_t*>( static_cast<const unsigned char*>( Locked.pBits ) + y * Locked.nPitch )[x];
    pTexture->UnlockRect( 0 );
    return nValue;
}

class CPictureType;

class CPictureSprite : public CSpriteBase
{
public:
    CPictureSprite( CPictureType* pType, int16_t w, int16_t h ) : CSpriteBase( uint16_t( w ), uint16_t( h ) ), _pType( pType ) {}
    CGfxType* GetType() const override;
    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix*, float, uint16_t, int ) override;

private:
    CPictureType* _pType;
};

// spriteType = { name = "..." texturefile = "..." }
class CPictureType : public CGfxType
{
public:
    void ReadToken( CParser& Parser, int nKey ) override
    {
        if ( nKey == KW_name )
            Parser.ReadString( _Name );
        else if ( nKey == KW_textureFile )
            Parser.ReadString( _File );
        else if ( nKey == KW_noOfFrames || nKey == KW_defaultAnimationTime )
            Parser.SkipValue(); // one picture: the strip drawn whole
        else
            CGfxType::ReadToken( Parser, nKey );
    }
    void SetPicture( const CString& Name, const CString& File ) override
    {
        _Name = Name;
        _File = File;
    }
    void Load( render::IRenderDevice*, CTextureHandler& Textures ) override
    {
        ++_nLoads;
        if ( !_File.IsEmpty() )
        {
            _nTexture = Textures.GetIndex( _File );
            _pTexture = Textures.GetTexture( _nTexture );
            const STextureSize Size = Textures.GetTextureSize( _nTexture );
            _Size = CPoint( Size.nWidth, Size.nHeight );
        }
    }
    CGraphicalObject* CreateSpriteInstance( int16_t w, int16_t h ) override { return new CPictureSprite( this, w, h ); }
    CPoint GetImageSize() const override { return _Size; }
    bool Contains( CPoint16 m, CPoint16 pos ) const override
    {
        return uint16_t( pos.x ) < uint16_t( m.x ) && uint16_t( m.x ) < uint16_t( pos.x ) + _Size.x &&
               uint16_t( pos.y ) < uint16_t( m.y ) && uint16_t( m.y ) < uint16_t( pos.y ) + _Size.y;
    }
    bool IsTransparentAt( CPoint16 p, uint16_t ) const override
    {
        return ( TexelAt( _pTexture, uint16_t( p.x ), uint16_t( p.y ) ) >> 24 ) == 0;
    }
    render::ITexture* GetTexture() const { return _pTexture; }
    int _nLoads = 0;

private:
    CString _File;
    uint16_t _nTexture = 0;
    render::ITexture* _pTexture = nullptr;
    CPoint _Size;
};

inline CGfxType* CPictureSprite::GetType() const
{
    return _pType;
}

// Draws the picture as a textured quad of its size at the sprite's place.
inline void CPictureSprite::Render( CGraphics*, render::IRenderDevice* pDevice, const CMatrix*, float, uint16_t, int )
{
    const CPoint Size = _pType->GetImageSize();
    const float w = float( Size.x ), h = float( Size.y );
    const float tw = _pType->GetTexture() ? float( _pType->GetTexture()->GetWidth() ) : 1.0f;
    const float th = _pType->GetTexture() ? float( _pType->GetTexture()->GetHeight() ) : 1.0f;
    // x, y, z, u, v; the quad spans (0, 0) to (w, h) with y up, half-way
    // into the layer's depth range once placed (placing puts z at -1).
    const float z = 1.5f;
    const float Quad[] = { 0, 0, z, 0, h / th, 0, h, z, 0, 0, w, 0, z, w / tw, h / th, w, h, z, w / tw, 0 };
    pDevice->SetTexture( 0, _pType->GetTexture() );
    pDevice->SetRenderState( render::RS_ALPHATESTENABLE, 1 );
    pDevice->SetRenderState( render::RS_ALPHAREF, 0 );
    pDevice->SetRenderState( render::RS_ALPHAFUNC, render::CMP_GREATER );
    pDevice->SetFVF( render::FVF_XYZ | render::FVF_TEX1 );
    pDevice->DrawPrimitiveUP( render::PT_TRIANGLESTRIP, 2, Quad, 20 );
    pDevice->SetRenderState( render::RS_ALPHATESTENABLE, 0 );
}

// A box from Min to Max: 12 triangles with normals, drawn with a material.
class CBoxBlock : public CRenderBlock
{
public:
    CBoxBlock( uint16_t nIndex, CVector3 Min, CVector3 Max, CColor Color ) : _nIndex( nIndex ), _Color( Color )
    {
        const CVector3 c[8] = { { Min.x, Min.y, Min.z }, { Max.x, Min.y, Min.z }, { Max.x, Max.y, Min.z },
                                { Min.x, Max.y, Min.z }, { Min.x, Min.y, Max.z }, { Max.x, Min.y, Max.z },
                                { Max.x, Max.y, Max.z }, { Min.x, Max.y, Max.z } };
        const int Faces[6][4] = { { 0, 3, 2, 1 }, { 4, 5, 6, 7 }, { 0, 1, 5, 4 }, { 3, 7, 6, 2 }, { 0, 4, 7, 3 }, { 1, 2, 6, 5 } };
        const CVector3 Normals[6] = { { 0, 0, -1 }, { 0, 0, 1 }, { 0, -1, 0 }, { 0, 1, 0 }, { -1, 0, 0 }, { 1, 0, 0 } };
        for ( int f = 0; f < 6; ++f )
            for ( int k : { 0, 1, 2, 0, 2, 3 } )
            {
                const CVector3& p = c[Faces[f][k]];
                _Vertices.insert( _Vertices.end(), { p.x, p.y, p.z, Normals[f].x, Normals[f].y, Normals[f].z } );
            }
    }
    uint16_t GetIndex() const override { return _nIndex; }
    void Render( CGraphics*, render::IRenderDevice* pDevice, CTextureHandler&, CRenderContext*, const CColor&, bool ) override
    {
        render::SMaterial Material;
        Material.Diffuse = { _Color.r, _Color.g, _Color.b, _Color.a };
        Material.Ambient = Material.Diffuse;
        pDevice->SetMaterial( Material );
        DrawSubset( pDevice );
        ++_nRenders;
    }
    void DrawSubset( render::IRenderDevice* pDevice ) override
    {
        pDevice->SetFVF( render::FVF_XYZ | render::FVF_NORMAL );
        pDevice->DrawPrimitiveUP( render::PT_TRIANGLELIST, 12, _Vertices.data(), 24 );
    }
    int _nRenders = 0;

private:
    uint16_t _nIndex;
    CColor _Color;
    std::vector<float> _Vertices;
};

// meshType = { name = "..." xFile = "..." textureFile = "..." }: a box, from
// (-1, -1, -1) to (1, 1, 1) unless the test gives other corners; the named
// textures are loaded, the mesh file only kept.
class CBoxType : public CGfxType
{
public:
    explicit CBoxType( CVector3 Min = CVector3( -1, -1, -1 ), CVector3 Max = CVector3( 1, 1, 1 ),
                       CColor Color = CColor( 1, 1, 1, 1 ) )
        : _Min( Min ), _Max( Max ), _Color( Color )
    {
    }
    void ReadToken( CParser& Parser, int nKey ) override
    {
        CString Text;
        if ( nKey == KW_name )
            Parser.ReadString( _Name );
        else if ( nKey == KW_textureFile )
        {
            Parser.ReadString( Text );
            _Textures.push_back( Text );
        }
        else if ( nKey == KW_xFile )
            Parser.ReadString( _XFile );
        else
            Parser.SkipValue(); // the real types' other keys (effects, fonts) mean nothing to a box
    }
    void Load( render::IRenderDevice*, CTextureHandler& Handler ) override
    {
        ++_nLoads;
        for ( const CString& Texture : _Textures )
            Handler.GetIndex( Texture );
    }
    CString _XFile;
    std::vector<CString> _Textures;
    CGraphicalObject* CreateInstance() override { return new CMeshObject( this ); }
    const TRenderBlocks* GetRenderBlocks() const override { return &_Blocks; }
    bool GetDrawnBox( CVector3& Min, CVector3& Max ) const override
    {
        Min = _Min;
        Max = _Max;
        return true;
    }
    void AddRenderBlocks( TRenderBlocks& All ) override
    {
        if ( !_Blocks.empty() )
            return;
        _pBlock = std::make_unique<CBoxBlock>( uint16_t( All.size() ), _Min, _Max, _Color );
        _Blocks.push_back( _pBlock.get() );
        All.push_back( _pBlock.get() );
    }
    float Intersect( const CVector3& Start, const CVector3& Direction, CVector3*, bool ) override
    {
        // Slab test: the distance to the first face along the ray.
        float fNear = -1e30f, fFar = 1e30f;
        const float s[3] = { Start.x, Start.y, Start.z }, d[3] = { Direction.x, Direction.y, Direction.z };
        const float lo[3] = { _Min.x, _Min.y, _Min.z }, hi[3] = { _Max.x, _Max.y, _Max.z };
        for ( int i = 0; i < 3; ++i )
        {
            if ( d[i] == 0 )
            {
                if ( s[i] < lo[i] || s[i] > hi[i] )
                    return -1.0f;
                continue;
            }
            float t0 = ( lo[i] - s[i] ) / d[i], t1 = ( hi[i] - s[i] ) / d[i];
            if ( t0 > t1 )
                std::swap( t0, t1 );
            fNear = std::max( fNear, t0 );
            fFar = std::min( fFar, t1 );
        }
        return fNear <= fFar && fNear >= 0 ? fNear * d3dx::Length( Direction ) : -1.0f;
    }
    CBoxBlock* GetBlock() const { return _pBlock.get(); }
    int _nLoads = 0;

private:
    CVector3 _Min, _Max;
    CColor _Color;
    TRenderBlocks _Blocks;
    std::unique_ptr<CBoxBlock> _pBlock;
};

// lightType = { name = "..." }: a white light shining straight down.
class CSunType : public CGfxType
{
public:
    void ReadToken( CParser& Parser, int nKey ) override
    {
        if ( nKey == KW_name )
            Parser.ReadString( _Name );
        else
            Parser.SkipValue(); // colours and directions: a sun is white and shines down
    }
    CLight* CreateLight() override
    {
        CLight* pLight = new CLight;
        pLight->SetType( render::LIGHT_DIRECTIONAL );
        pLight->SetDiffuse( 1, 1, 1, 1 );
        pLight->SetAmbient( 0.3f, 0.3f, 0.3f, 1 );
        pLight->SetDirection( 0, -1, 0 );
        pLight->UpdateShadowMatrices();
        pLight->Show();
        return pLight;
    }
};

// A type of another kind of the definition files, of which the tests here
// keep only the name (the real kinds are tested on the GL device).
class CNamedOnlyType : public CGfxType
{
public:
    void ReadToken( CParser& Parser, int nKey ) override
    {
        if ( nKey == KW_name )
            Parser.ReadString( _Name );
        else
            Parser.SkipValue();
    }
};

// The factory the tests install: sprite and text sprite types are pictures,
// mesh and map text types boxes, light types suns; the other kinds only
// named.
inline CGfxType* Factory( CGraphics& Graphics, int nKeyword )
{
    switch ( nKeyword )
    {
    case KW_font: return new CD3DFont( Graphics.GetDevice() ); // the real fonts of the definitions
    case KW_spriteType:
    case KW_textSpriteType: return new CPictureType;
    case KW_meshType:
    case KW_mapTextType: return new CBoxType;
    case KW_lightType: return new CSunType;
    case KW_corneredTileSpriteType:
    case KW_resizeableSpriteType:
    case KW_animatedMeshType:
    case KW_arrowType:
    case KW_particleType:
    case KW_flareType:
    case KW_primitiveType:
    case KW_panelType: return new CNamedOnlyType;
    default: return nullptr;
    }
}

// Reads a definition text into the graphics object.
inline void ReadDefinitions( CGraphics& Graphics, const std::string& Text )
{
    CBlob Blob;
    Blob.Append( Text.data(), int( Text.size() ) );
    CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
    Graphics.Read( Parser );
}

inline void RegisterLightType( CGraphics& Graphics, const std::string& Name )
{
    ReadDefinitions( Graphics, "lightTypes = { lightType = { name = \"" + Name + "\" } }\n" );
}
} // namespace testtypes

#endif
