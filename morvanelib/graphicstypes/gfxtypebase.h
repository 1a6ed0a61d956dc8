#ifndef MORVANE_GRAPHICSTYPES_GFXTYPEBASE_H
#define MORVANE_GRAPHICSTYPES_GFXTYPEBASE_H

// The two families of graphics types: object types, whose live objects are
// 3D objects, and sprite types, whose live objects are 2D sprites that the
// type draws. Each adds to the graphics type base the operations of its
// family with do-nothing answers, so that a type overrides only what it has.

#include <vector>

#include "graphics/gfxtype.h"

class C3dObjectType : public CGfxType
{
public:
    C3dObjectType();

    // `name` and, repeatable, `textureFile` (appended to the texture list).
    void ReadToken( CParser& Parser, int nKey ) override;

    virtual void ComputeBoundingBox();
    virtual void ComputeBoundingSphere();
    // A new mesh object of this type; the caller owns it.
    CGraphicalObject* CreateInstance() override;
    virtual float GetHeightAt( float x, float z );
    virtual CVector4 GetBoundingBoxMax() const { return _BoxMax; }
    virtual CVector4 GetBoundingBoxMin() const { return _BoxMin; }
    virtual bool SetAnimation( const CString& Name );
    virtual bool IsAnimated() const { return false; }

protected:
    // Loads every file of the texture list through the handler into the
    // handle list (once).
    void LoadTextureFiles( CTextureHandler& Textures );

    std::vector<CString> _TextureFiles;
    std::vector<uint16_t> _TextureHandles;
    CTextureHandler* _pTextureHandler = nullptr;
    CVector4 _BoxMin, _BoxMax, _SphereCentre;
    float _fSphereRadius = 0;
};

class CSpriteTypeBase : public CGfxType
{
public:
    // Point and position are pixels; a point is inside when it lies strictly
    // inside the type's frame at that position.
    virtual bool IsInside( CPoint16 Point, CPoint16 Position ) const
    {
        (void)Point;
        (void)Position;
        return false;
    }
    virtual CPoint GetTextureSize() const { return CPoint(); }
    virtual bool IsTransparent( CPoint16 Point, uint16_t nFrame ) const
    {
        (void)Point;
        (void)nFrame;
        return false;
    }

    // The graphics core's picking asks through these.
    bool Contains( CPoint16 m, CPoint16 pos ) const override { return IsInside( m, pos ); }
    bool IsTransparentAt( CPoint16 p, uint16_t nFrame ) const override { return IsTransparent( p, nFrame ); }
};

#endif
