#ifndef MORVANE_GRAPHICS_GFXTYPE_H
#define MORVANE_GRAPHICS_GFXTYPE_H

// What the graphics object asks of the named graphics types it registers and
// of the render blocks the object types hand it. The concrete types (sprites,
// meshes, fonts, lights, ...) derive from these; every operation has a
// do-nothing default so that a type overrides only what it offers.

#include <cstdint>
#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "graphics/graphicalobject.h"

class CTextureHandler;
class CRenderContext;
class CLight;

class CRenderBlock
{
public:
    virtual ~CRenderBlock() {}
    virtual uint16_t GetIndex() const = 0;
    virtual uint32_t GetTextureIndex() const { return 0; }
    virtual int32_t GetEffectIndex() const { return 0; }
    virtual void SelectTechnique( render::IRenderDevice*, CTextureHandler&, CRenderContext* ) {}
    virtual void Render( CGraphics*, render::IRenderDevice*, CTextureHandler&, CRenderContext*, const CColor&, bool ) {}
    virtual void DrawSubset( render::IRenderDevice* ) {}
    virtual void SetHighlightColor( uint32_t ) {}
};

class CGfxType : public CPersistent
{
public:
    ~CGfxType() override {}

    virtual CString GetName() const { return _Name; }
    // Names a type made outside a definition file and gives it its one
    // picture (none for text sprite types).
    virtual void SetPicture( const CString& Name, const CString& TextureFile )
    {
        (void)TextureFile;
        _Name = Name;
    }
    virtual void Load( render::IRenderDevice*, CTextureHandler& ) {}
    // Gives back what Load made (a type without a cheap way back keeps it);
    // the next Load makes it again. True when something was given back.
    virtual bool Unload() { return false; }
    // Lets go what drawing derived from the loaded data and would derive
    // again on its next draw.
    virtual void ReleaseDrawingCaches() {}

    // Sprite family: a new screen-space object made for the screen size.
    virtual CGraphicalObject* CreateSpriteInstance( int16_t nScreenWidth, int16_t nScreenHeight )
    {
        (void)nScreenWidth;
        (void)nScreenHeight;
        return nullptr;
    }
    // Object family: a new 3D object.
    virtual CGraphicalObject* CreateInstance() { return nullptr; }
    // Light types: a new light.
    virtual CLight* CreateLight() { return nullptr; }
    // Map text types: a new text laid flat at the placement.
    virtual CGraphicalObject* CreateMapText( const CMatrix* pPlacement, const CString* pText )
    {
        (void)pPlacement;
        (void)pText;
        return nullptr;
    }
    // Arrow types: a new arrow from the start placement to the end one.
    virtual CGraphicalObject* CreateArrow( const CMatrix& Start, const CMatrix& End )
    {
        (void)Start;
        (void)End;
        return nullptr;
    }

    virtual void Render( CGraphics*, render::IRenderDevice*, const CMatrix*, float, uint16_t, int ) {}
    virtual const TRenderBlocks* GetRenderBlocks() const { return nullptr; }
    virtual void AddRenderBlocks( TRenderBlocks& ) {}
    virtual float Intersect( const CVector3&, const CVector3&, CVector3*, bool ) { return -1.0f; }
    virtual SBoundingBox& GetBoundingBox( SBoundingBox& Result ) const { return Result = SBoundingBox(); }
    virtual SBoundingSphere& GetBoundingSphere( SBoundingSphere& Result ) const { return Result = SBoundingSphere(); }
    virtual bool IsInView( const CMatrix&, CDisplayWindow* ) { return true; }
    // The box, in an object's own space, that holds everything an object
    // of the type draws; false when the type cannot tell (not loaded, or
    // its shape changes as it plays).
    virtual bool GetDrawnBox( CVector3& /*Min*/, CVector3& /*Max*/ ) const { return false; }

    virtual bool Contains( CPoint16, CPoint16 ) const { return false; }
    virtual CPoint GetImageSize() const { return CPoint(); }
    virtual bool IsTransparentAt( CPoint16, uint16_t ) const { return true; }

    // Fonts: told around a device reset.
    virtual void OnLostDevice() {}
    virtual void OnResetDevice() {}

protected:
    CString _Name;
};

// Makes the type object for an entry keyword of a graphics definition file,
// or null when the keyword is not a type this program knows.
typedef CGfxType* ( *TGfxTypeFactory )( CGraphics& Graphics, int nKeyword );

#endif
