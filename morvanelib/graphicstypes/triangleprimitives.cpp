/*
 * Draws triangle lists and triangle strips from the vertex buffer, stride and vertex format held
 * by a primitive object. Both functions switch lighting off for the draw and on again afterwards.
 * The list version also sets up texture, blending and texture stages and puts them back to fixed
 * values, whereas the strip version uses whatever the caller has set.
 */
#include "graphicstypes/triangleprimitives.h"

#include "graphics/devicecheck.h"
#include "graphics/texturehandler.h"

using namespace render;

void RenderTriangleList( CTexturedStripPrimitive& List, CTextureHandler& Textures )
{
    IRenderDevice* pDevice = List._pDevice;
    if ( !pDevice )
        return;
    MORVANE_CHECK_DEVICE( "SUCCEEDED( _pDevice->SetRenderState( D3DRS_LIGHTING, FALSE ) )", pDevice->SetRenderState( RS_LIGHTING, 0 ) );
    SMaterial Material;
    Material.Diffuse = { 1, 1, 1, 1 };
    Material.Ambient = { 1, 1, 1, 1 };
    Material.Specular = { 1, 1, 1, 1 };
    Material.Emissive = { 0, 0, 0, 1 };
    Material.Power = 1.0f;
    MORVANE_CHECK_DEVICE( "SUCCEEDED( _pDevice->SetMaterial( &Material ) )", pDevice->SetMaterial( Material ) );
    // Only a named texture turns on blending and the alpha test. Without one the texture is
    // cleared and the blend and stage settings stay as they were found.
    if ( !List._Texture1.IsEmpty() )
    {
        pDevice->SetRenderState( RS_ALPHABLENDENABLE, 1 );
        pDevice->SetRenderState( RS_ALPHATESTENABLE, 1 );
        pDevice->SetRenderState( RS_ALPHAREF, 8 );
        pDevice->SetRenderState( RS_ALPHAFUNC, CMP_GREATEREQUAL );
        MORVANE_CHECK_DEVICE( "SUCCEEDED( _pDevice->SetTexture( 0, pTextureHandler->GetTexture( _Texture1 ) ) )",
                              pDevice->SetTexture( 0, Textures.FindTexture( List._Texture1 ) ) );
        // Colour comes from the texture alone, while alpha is the texture's times the current one,
        // which at stage 0 is the vertex's diffuse alpha. A vertex can therefore fade the picture
        // but not tint it.
        pDevice->SetTextureStageState( 0, TSS_COLOROP, TOP_SELECTARG1 );
        pDevice->SetTextureStageState( 0, TSS_COLORARG1, TA_TEXTURE );
        pDevice->SetTextureStageState( 0, TSS_ALPHAOP, TOP_MODULATE );
        pDevice->SetTextureStageState( 0, TSS_ALPHAARG1, TA_TEXTURE );
        pDevice->SetTextureStageState( 0, TSS_ALPHAARG2, TA_CURRENT );
        pDevice->SetTextureStageState( 0, TSS_TEXCOORDINDEX, 0 );
        // Stage 1 is closed so that settings left by an earlier draw cannot add a second layer.
        pDevice->SetTextureStageState( 1, TSS_COLOROP, TOP_DISABLE );
        pDevice->SetTextureStageState( 1, TSS_ALPHAOP, TOP_DISABLE );
    }
    else
        pDevice->SetTexture( 0, nullptr );
    MORVANE_CHECK_DEVICE( "SUCCEEDED( _pDevice->SetStreamSource( 0, _pVB, 0, _nSizeOfFVF ) )",
                          pDevice->SetStreamSource( List._pVB, List._nSizeOfFVF ) );
    MORVANE_CHECK_DEVICE( "SUCCEEDED( _pDevice->SetFVF( _FVF ) )", pDevice->SetFVF( List._FVF ) );
    // _nNrOfParameters serves as the vertex count: 12 vertices make 4 triangles, and a remainder
    // of one or two is not drawn.
    MORVANE_CHECK_DEVICE( "SUCCEEDED( _pDevice->DrawPrimitive( D3DPT_TRIANGLELIST, 0, _nNrOfParameters /3 ) )",
                          pDevice->DrawPrimitive( PT_TRIANGLELIST, 0, List._nNrOfParameters / 3u ) );
    // From here on the device gets fixed values, not the ones it had on entry: no texture, stage 0
    // modulating colour, stage 1 off, lighting on, blending and alpha test off. A caller that
    // needs other settings must set them again after this call.
    pDevice->SetTexture( 0, nullptr );
    pDevice->SetTextureStageState( 0, TSS_COLOROP, TOP_MODULATE );
    pDevice->SetTextureStageState( 0, TSS_COLORARG1, TA_TEXTURE );
    pDevice->SetTextureStageState( 0, TSS_COLORARG2, TA_CURRENT );
    pDevice->SetTextureStageState( 1, TSS_COLOROP, TOP_DISABLE );
    pDevice->SetTextureStageState( 1, TSS_COLORARG1, TA_TEXTURE );
    pDevice->SetTextureStageState( 1, TSS_COLORARG2, TA_CURRENT );
    pDevice->SetTextureStageState( 1, TSS_ALPHAOP, TOP_DISABLE );
    pDevice->SetTextureStageState( 1, TSS_ALPHAARG1, TA_TEXTURE );
    pDevice->SetTextureStageState( 1, TSS_ALPHAARG2, TA_CURRENT );
    pDevice->SetRenderState( RS_LIGHTING, 1 );
    pDevice->SetRenderState( RS_ALPHABLENDENABLE, 0 );
    pDevice->SetRenderState( RS_ALPHATESTENABLE, 0 );
}

void DrawTriangleStrip( CTriangleStripPrimitive& Strip )
{
    IRenderDevice* pDevice = Strip._pDevice;
    // A strip needs three vertices for its first triangle. The check also guards the unsigned
    // subtraction below, which would wrap to a huge count for a single vertex.
    if ( !pDevice || Strip._nNrOfParameters < 3 )
        return;
    pDevice->SetRenderState( RS_LIGHTING, 0 );
    MORVANE_CHECK_DEVICE( "SUCCEEDED( _pDevice->SetStreamSource( 0, _pVB, 0, _nSizeOfFVF ) )",
                          pDevice->SetStreamSource( Strip._pVB, Strip._nSizeOfFVF ) );
    MORVANE_CHECK_DEVICE( "SUCCEEDED( _pDevice->SetFVF( _FVF ) )", pDevice->SetFVF( Strip._FVF ) );
    // After the first two vertices each further one adds a triangle, so 6 vertices make 4.
    MORVANE_CHECK_DEVICE( "SUCCEEDED( _pDevice->DrawPrimitive( D3DPT_TRIANGLESTRIP, 0, _nNrOfParameters -2) )",
                          pDevice->DrawPrimitive( PT_TRIANGLESTRIP, 0, Strip._nNrOfParameters - 2u ) );
    pDevice->SetRenderState( RS_LIGHTING, 1 );
}
