/*
 * Reads the settings of an arrow type and makes, places and draws its arrows. CArrowType collects
 * the shape and cap texture from the parser, and CreateArrow passes them on with the graphics and
 * texture handler. The CArrowObject constructor does all the building: it computes the geometry
 * once, then the yaw, the bounding box and the two primitives, so later changes to the type's
 * shape don't reach existing arrows. Render, IsInView and SetLocalMatrix only use those results.
 */
#include "graphicstypes/arrowtype.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "graphics/texturehandler.h"
#include "graphics/camera.h"
#include "graphics/scene.h"
#include "graphicstypes/meshtype.h"
#include "graphicstypes/triangleprimitives.h"

#include <algorithm>

const char* const CArrowObject::WHITE_TEXTURE = "gfx/white.tga";
const char* const CArrowObject::STRIPED_TEXTURE = "gfx/striped.tga";

// Carries the sixteen values over to the geometry code's matrix type and back, in the same order.
CMatrix TurnMatrixByYaw( const CMatrix& Matrix, float fYaw )
{
    graphicstypes::TMatrix4 M;
    std::copy( Matrix.Data(), Matrix.Data() + 16, M.m );
    const graphicstypes::TMatrix4 Turned = graphicstypes::TurnByYaw( M, fYaw );
    CMatrix Result;
    std::copy( Turned.m, Turned.m + 16, Result.Data() );
    return Result;
}

CArrowType::CArrowType( CGraphics* pGraphics ) : _pGraphics( pGraphics )
{
}

// Values are stored unchecked; BuildArrowGeometry takes a non-positive endAt as 1 and leaves an
// unknown type unwidened. Keys not listed here go to the base type.
void CArrowType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_size:
        Parser.ReadFloat( _Shape.Size );
        break;
    case KW_endAt:
        Parser.ReadFloat( _Shape.EndAt );
        break;
    case KW_textureFile:
        Parser.ReadString( _CapTexture );
        break;
    case KW_color:
        Parser.ReadInt( _nColor );
        break;
    case KW_height:
        Parser.ReadFloat( _Shape.Height );
        break;
    case KW_type:
        Parser.ReadInt( _Shape.Type );
        break;
    default:
        C3dObjectType::ReadToken( Parser, nKey );
        break;
    }
}

void CArrowType::Load( render::IRenderDevice*, CTextureHandler& Textures )
{
    _pTextureHandler = &Textures;
    if ( !_CapTexture.IsEmpty() )
        Textures.GetIndex( _CapTexture );
}

CArrowObject* CArrowType::CreateArrow( const CMatrix& Start, const CMatrix& End )
{
    // Before Load has run, the handler comes from the graphics object; with neither, the arrow
    // gets null and has to do without textures.
    CTextureHandler* pTextures = _pTextureHandler ? _pTextureHandler : ( _pGraphics ? &_pGraphics->GetTextureHandler() : nullptr );
    return new CArrowObject( this, _pGraphics, pTextures, Start, End );
}

CArrowObject::CArrowObject( CArrowType* pType, CGraphics* pGraphics, CTextureHandler* pTextures, const CMatrix& Start,
                            const CMatrix& End )
    : CMeshObject( pType ), _pGraphics( pGraphics ), _pTextureHandler( pTextures ), _TextureName( WHITE_TEXTURE )
{
    // Row 3 holds the translation, as vectors are rows; the rotation of End plays no part.
    const float From[3] = { Start( 3, 0 ), Start( 3, 1 ), Start( 3, 2 ) };
    const float To[3] = { End( 3, 0 ), End( 3, 1 ), End( 3, 2 ) };
    if ( !graphicstypes::BuildArrowGeometry( From, To, pType->GetShape(), _Geometry ) )
    {
        // Start and end at the same place on the map: no direction, so the
        // arrow is made without geometry and draws nothing.
        OnAssertionFailed( "_finite(result)", __FILE__, __LINE__ );
    }
    // After a failed build the yaw is 0 and both vertex lists are empty, so the box loop does
    // nothing and no primitives are made.
    _fYaw = _Geometry.Yaw;
    bool bFirst = true;
    for ( const std::vector<graphicstypes::TArrowVertex>* pPart : { &_Geometry.Ribbon, &_Geometry.Cap } )
        for ( const graphicstypes::TArrowVertex& v : *pPart )
        {
            const CVector3 p( v.Position[0], v.Position[1], v.Position[2] );
            // The first vertex sets both corners; starting from the default corners could stretch
            // the box to a point outside the arrow.
            _BoxMin = bFirst ? p : CVector3( std::min( _BoxMin.x, p.x ), std::min( _BoxMin.y, p.y ), std::min( _BoxMin.z, p.z ) );
            _BoxMax = bFirst ? p : CVector3( std::max( _BoxMax.x, p.x ), std::max( _BoxMax.y, p.y ), std::max( _BoxMax.z, p.z ) );
            bFirst = false;
        }
    // Turns the start placement so that the arrow's +x runs towards the end. With an unrotated
    // start at the origin and an end at z = 2, the yaw is a quarter turn and row 0 becomes about
    // (0, 0, 1).
    const CMatrix Placement = TurnMatrixByYaw( Start, _fYaw );
    if ( _pGraphics && !_Geometry.Ribbon.empty() )
    {
        std::vector<CVector3> Positions;
        std::vector<STexCoord> TexCoords;
        for ( const graphicstypes::TArrowVertex& v : _Geometry.Ribbon )
        {
            Positions.emplace_back( v.Position[0], v.Position[1], v.Position[2] );
            TexCoords.push_back( { v.TexCoord[0], v.TexCoord[1] } );
        }
        _pRibbon = _pGraphics->CreateTexturedVertexBuffer( Positions, TexCoords, Placement );
        // The list is reused, so the ribbon's points must go before the cap's six are added.
        Positions.clear();
        std::vector<CVector3> Normals;
        std::vector<std::vector<STexCoord>> CapCoords;
        for ( const graphicstypes::TArrowVertex& v : _Geometry.Cap )
        {
            Positions.emplace_back( v.Position[0], v.Position[1], v.Position[2] );
            Normals.emplace_back( _Geometry.CapNormal[0], _Geometry.CapNormal[1], _Geometry.CapNormal[2] );
            CapCoords.push_back( { { v.TexCoord[0], v.TexCoord[1] } } );
        }
        _pCap = _pGraphics->CreateVertexBuffer( Positions, Normals, Placement, 0xFFFFFFFF, pType->GetCapTexture(),
                                                CString(), CapCoords );
    }
    if ( _pTextureHandler )
    {
        _pTextureHandler->GetIndex( CString( WHITE_TEXTURE ) );
        _pTextureHandler->GetIndex( CString( STRIPED_TEXTURE ) );
    }
}

// The arrow owns both primitives, so pointers from GetRibbon and GetCap end with it; either may be
// null here.
CArrowObject::~CArrowObject()
{
    delete _pRibbon;
    delete _pCap;
}

// Expects a placement without the yaw; passing in one already turned would apply the yaw twice.
void CArrowObject::SetLocalMatrix( const CMatrix& Matrix )
{
    _Local = TurnMatrixByYaw( Matrix, _fYaw );
}

bool CArrowObject::IsInView( CDisplayWindow* pWindow )
{
    if ( _Geometry.Ribbon.empty() )
        return false;
    // Without a window or camera there is nothing to test against, so the arrow counts as visible.
    if ( !pWindow || !pWindow->GetCamera() )
        return true;
    CCamera* pCamera = pWindow->GetCamera();
    return IsBoxInView( _World, pCamera->GetViewMatrix(), pCamera->GetProjectionMatrix(), _BoxMin, _BoxMax );
}

void CArrowObject::Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix*, float, uint16_t, int )
{
    if ( !pDevice )
        return;
    // The graphics object passed in takes precedence over the one kept from creation. Full white
    // needs no tint, so the texture stages are then left alone.
    CGraphics* pTinting = pGraphics ? pGraphics : _pGraphics;
    const bool bTinted = !_Color.IsFullWhite() && pTinting;
    if ( bTinted )
        pTinting->SetupTextureStages( _Color.PackARGB(), true, true );
    pDevice->SetTexture( 0, _pTextureHandler ? _pTextureHandler->FindTexture( _TextureName ) : nullptr );
    if ( _pRibbon )
        DrawTriangleStrip( *_pRibbon );
    // Reset before the cap is drawn, so that the object colour tints only the ribbon.
    if ( bTinted )
        pTinting->ResetTextureStages();
    // The cap needs a handler, which is passed by reference; the ribbon is drawn even without one,
    // with a null texture.
    if ( _pCap && _pTextureHandler )
        RenderTriangleList( *_pCap, *_pTextureHandler );
}
