/*
 * Turns an entry keyword of the graphics definitions into a new, still unread type object, and
 * hands this function to the graphics class as its factory. Each type gets from the graphics
 * object just the device, handlers or pool its constructor asks for; no pointer is kept here, so
 * the object is the caller's.
 */
#include "graphicstypes/gfxtypefactory.h"

#include "foundation/keywordids.h"
#include "graphics/graphics.h"
#include "graphicstypes/animatedmeshtype.h"
#include "graphicstypes/arrowtype.h"
#include "graphicstypes/d3dfont.h"
#include "graphicstypes/lighttype.h"
#include "graphicstypes/maptext.h"
#include "graphicstypes/meshtype.h"
#include "graphicstypes/particles.h"
#include "graphicstypes/primitivetypes.h"
#include "graphicstypes/spritetype.h"
#include "graphicstypes/textsprite.h"
#include "graphicstypes/tiledsprites.h"

CGfxType* CreateGfxType( CGraphics& Graphics, int nKeyword )
{
    switch ( nKeyword )
    {
    case KW_font:
    {
        CD3DFont* pFont = new CD3DFont( Graphics.GetDevice() );
        // The scale has to be set before the entry is read, since the font opens its faces at the
        // entry's end: height 14 at scale 1.5 opens a second face of 21 pixels.
        pFont->SetRasterScale( Graphics.GetInterfaceScale() );
        return pFont;
    }
    case KW_spriteType:
        return new CSpriteType;
    case KW_textSpriteType:
        return new CTextSpriteType( &Graphics );
    case KW_lightType:
        return new CLightType;
    case KW_meshType:
        return new CMeshType( Graphics.GetEffectPool(), &Graphics.GetEffectHandler() );
    case KW_animatedMeshType:
        return new CAnimatedMeshType( &Graphics, &Graphics.GetAnimationHandler() );
    case KW_corneredTileSpriteType:
        return new CCorneredTileSpriteType;
    case KW_resizeableSpriteType:
        return new CResizeableSpriteType;
    case KW_mapTextType:
        return new CMapTextType( &Graphics, &Graphics.GetEffectHandler() );
    case KW_particleType:
        return new CParticleType;
    case KW_flareType:
        return new CFlareType;
    case KW_primitiveType:
        return new CPrimitiveType( &Graphics );
    case KW_panelType:
        return new CPanelType( &Graphics );
    case KW_arrowType:
        return new CArrowType( &Graphics );
    default:
        return nullptr;
    }
}

void InstallGfxTypeFactory()
{
    CGraphics::SetTypeFactory( &CreateGfxType );
}
