/*
 * Builds water planes and camera-facing squares from a few corners held in code. A type's
 * ReadToken gathers file names and numbers, Load keeps the device and the texture handler, and
 * CreateInstance passes these on, so it has to come after Load. The square takes its facing from
 * the view it finds while drawing, and SetWorldMatrix applies that at the next placing, so a turn
 * of the camera shows one placing later.
 */
#include "graphicstypes/primitivetypes.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "platform/render/d3dxmath.h"
#include "graphics/effecthandler.h"
#include "graphics/texturehandler.h"
#include "graphicstypes/triangleprimitives.h"

#include <cstdlib>

using namespace render;

namespace
{

// Adds to what is there: a second block for the same key goes after the first, whose numbers keep
// their places. Text that isn't a number becomes 0.
void ReadNumbers( CParser& Parser, std::vector<float>& Numbers )
{
    std::vector<CString> Texts;
    Parser.ReadStringList( Texts );
    for ( const CString& Text : Texts )
        Numbers.push_back( std::strtof( Text.GetCharPtr(), nullptr ) );
}

float At( const std::vector<float>& Numbers, std::size_t i )
{
    return i < Numbers.size() ? Numbers[i] : 0.0f;
}

} // namespace

const char* const CWaterPlane::BUMP_TEXTURE = "gfx/oceanBump.tga";
const char* const CWaterPlane::WATER_EFFECT = "gfx//fx//water.fx";

CPrimitiveType::CPrimitiveType( CGraphics* pGraphics ) : _pGraphics( pGraphics )
{
}

void CPrimitiveType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_textureFile: Parser.ReadString( _TextureFile ); break;
    case KW_size: ReadNumbers( Parser, _Sizes ); break;
    case KW_position: ReadNumbers( Parser, _Positions ); break;
    default: C3dObjectType::ReadToken( Parser, nKey ); break;
    }
}

void CPrimitiveType::Load( IRenderDevice* pDevice, CTextureHandler& Textures )
{
    _pDevice = pDevice;
    _pTextureHandler = &Textures;
    if ( !_TextureFile.IsEmpty() )
        Textures.GetIndex( _TextureFile );
}

CGraphicalObject* CPrimitiveType::CreateInstance()
{
    return new CWaterPlane( this, _pGraphics, _pDevice, _TextureFile, _pTextureHandler, At( _Sizes, 0 ), At( _Sizes, 1 ),
                            At( _Positions, 0 ), At( _Positions, 1 ), At( _Positions, 2 ) );
}

CWaterPlane::CWaterPlane( CPrimitiveType* pType, CGraphics* pGraphics, IRenderDevice* pDevice, const CString& TextureFile,
                          CTextureHandler* pTextures, float fSizeX, float fSizeY, float x, float y, float z )
    : CMeshObject( pType ), _pGraphics( pGraphics ), _pTextureHandler( pTextures ), _Size { fSizeX, fSizeY }, _Position( x, y, z ),
      _TextureFile( TextureFile )
{
    if ( _pGraphics )
    {
        // A right triangle 1.25 wide and 1 high. Of the constructor's numbers only z goes into it;
        // the sizes, x and y are just stored.
        const std::vector<CVector3> Positions = { { -0.625f, 0.5f, z }, { 0.625f, 0.5f, z }, { -0.625f, -0.5f, z } };
        const std::vector<CVector3> Normals( 3, CVector3( 0, 1, 0 ) );
        const std::vector<std::vector<STexCoord>> TexCoords = { { { 0, 0 }, { 0, 0 } }, { { 1, 0 }, { 1, 0 } }, { { 0, 0.75f }, { 0, 0.75f } } };
        CMatrix Zeros;
        std::fill( Zeros.Data(), Zeros.Data() + 16, 0.0f );
        _pPrimitive = _pGraphics->CreateVertexBuffer( Positions, Normals, Zeros, 0, _TextureFile, _TextureFile, TexCoords );
        // The effect of the graphics object's effect handler, held while
        // the plane lives (the handler lets go of effects nothing holds).
        CEffectHandler& Effects = _pGraphics->GetEffectHandler();
        const uint16_t nEffect = Effects.GetIndex( CString( WATER_EFFECT ), CString( "water" ), pDevice );
        // Index 0 stands for no effect.
        _pEffect = nEffect ? Effects.GetEffect( nEffect ) : nullptr;
        if ( _pEffect )
            _pEffect->AddRef();
    }
    // Reached both without a graphics object and when the effect isn't found; the code below still
    // tests for null.
    if ( !_pEffect )
        OnAssertionFailed( "NULL", __FILE__, __LINE__ );
    if ( _pTextureHandler )
    {
        _nBumpTexture = _pTextureHandler->GetIndex( CString( BUMP_TEXTURE ) );
        if ( _pEffect )
        {
            // The bump picture goes to tex1 and the plane's own picture to tex0. The latter is
            // looked up by name because only the bump's index is kept.
            _pEffect->SetTexture( "tex1", _pTextureHandler->GetTexture( _nBumpTexture ) );
            _pEffect->SetTexture( "tex0", _pTextureHandler->FindTexture( _TextureFile ) );
        }
    }
}

CWaterPlane::~CWaterPlane()
{
    // The plane owns its primitive, while the effect is shared: its release pairs with the AddRef
    // in the constructor.
    delete _pPrimitive;
    if ( _pEffect )
        _pEffect->Release();
}

CPanelType::CPanelType( CGraphics* pGraphics ) : _pGraphics( pGraphics )
{
}

void CPanelType::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey == KW_textureFile )
        Parser.ReadString( _TextureFile );
    else
        C3dObjectType::ReadToken( Parser, nKey );
}

void CPanelType::Load( IRenderDevice* pDevice, CTextureHandler& Textures )
{
    _pDevice = pDevice;
    _pTextureHandler = &Textures;
    if ( !_TextureFile.IsEmpty() )
        Textures.GetIndex( _TextureFile );
}

CGraphicalObject* CPanelType::CreateInstance()
{
    return new CPrimitiveObject( this, _pGraphics, _TextureFile, _pTextureHandler );
}

CPrimitiveObject::CPrimitiveObject( CPanelType* pType, CGraphics* pGraphics, const CString& TextureFile, CTextureHandler* pTextures )
    : CMeshObject( pType ), _pGraphics( pGraphics ), _pTextureHandler( pTextures )
{
    // Two triangles of three corners each, wound the same way; the second repeats (1, 0) and (0,
    // 1). HitTest picks corners by these indices, so a new order here needs new indices there.
    _Corners = { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 } };
    if ( _pGraphics )
    {
        const std::vector<CVector3> Normals( 6, CVector3( 0, 0, -1 ) );
        // v runs against y: the bottom corners have v = 1 and the top ones v = 0, which keeps the
        // picture upright.
        const std::vector<std::vector<STexCoord>> TexCoords = { { { 0, 1 } }, { { 0, 0 } }, { { 1, 1 } },
                                                                { { 1, 1 } }, { { 0, 0 } }, { { 1, 0 } } };
        _pList = _pGraphics->CreateVertexBuffer( _Corners, Normals, CMatrix(), 0xFFFFFFFF, TextureFile, CString(), TexCoords );
        _pStrip = _pGraphics->CreateTexturedVertexBuffer( { { 0, 0, 0 }, { 0, 1, 0 }, { 1, 0, 0 }, { 1, 1, 0 } },
                                                          { { 0, 1 }, { 0, 0 }, { 1, 1 }, { 1, 0 } }, CMatrix() );
    }
    if ( _pTextureHandler )
        _pTextureHandler->GetIndex( CString( "gfx/white.tga" ) );
}

CPrimitiveObject::~CPrimitiveObject()
{
    delete _pList;
    delete _pStrip;
}

void CPrimitiveObject::Render( CGraphics* pGraphics, IRenderDevice* pDevice, const CMatrix*, float, uint16_t, int )
{
    if ( !pDevice )
        return;
    CGraphics* pTinting = pGraphics ? pGraphics : _pGraphics;
    const bool bTinted = !_Color.IsFullWhite() && pTinting;
    if ( bTinted )
        pTinting->SetupTextureStages( _Color.PackARGB(), true, false );
    CMatrix View;
    pDevice->GetTransform( TS_VIEW, View );
    // For a view that only turns and shifts, the transposed rotation undoes the camera's turn.
    // Transposing also moves the shift from the last row to the last column, which is why that
    // column is cleared next.
    _Facing = d3dx::Transpose( View );
    _Facing( 0, 3 ) = _Facing( 1, 3 ) = _Facing( 2, 3 ) = 0;
    if ( _pStrip )
        DrawTriangleStrip( *_pStrip );
    // Reset before the list is drawn, so the object's colour tints only the strip.
    if ( bTinted )
        pTinting->ResetTextureStages();
    if ( _pList && _pTextureHandler )
        RenderTriangleList( *_pList, *_pTextureHandler );
}

void CPrimitiveObject::SetWorldMatrix( const CMatrix& Placement )
{
    // The panel is turned about its own origin and then placed; the other order would swing it
    // around the world's origin.
    C3dObject::SetWorldMatrix( _Facing * Placement );
}

// Carries the ray into the panel's own space, where the corners form the unit square. Returns the
// distance, or -1 on a miss, without a view, or when the matrix has no inverse.
float CPrimitiveObject::HitTest( float, float, const CMatrix* pView, CVector3 Direction, CVector3*, bool )
{
    if ( !pView )
        return -1.0f;
    CMatrix M;
    if ( !d3dx::Inverse( M, GetWorldMatrix() * *pView ) )
        return -1.0f;
    // The ray starts at the origin of view space, and the last row of the inverse is that point in
    // the panel's space.
    const CVector3 Origin( M( 3, 0 ), M( 3, 1 ), M( 3, 2 ) );
    const CVector3 Ray = d3dx::TransformNormal( Direction, M );
    float u = 0, v = 0, fDistance = 0;
    // Corners 1, 5 and 3 are (0, 1), (1, 1) and (1, 0), the other half of the square.
    if ( d3dx::IntersectTri( _Corners[0], _Corners[1], _Corners[2], Origin, Ray, &u, &v, &fDistance ) ||
         d3dx::IntersectTri( _Corners[1], _Corners[5], _Corners[3], Origin, Ray, &u, &v, &fDistance ) )
        return fDistance;
    return -1.0f;
}
