/*
 * Keeps two matrices per object: _Local, which the placement calls change, and _World, which comes
 * in through SetWorldMatrix. A CScene update multiplies _Local by the parent's world matrix and
 * stores the result there, so a placement call has no effect on _World until then. Sprites ask
 * GetType for their type each time they need it, while mesh objects hold a pointer to theirs and
 * forward drawing, bounds and picking to it.
 */
#ifndef MORVANE_GRAPHICS_PLACEMENT_H
#define MORVANE_GRAPHICS_PLACEMENT_H

// The two placement branches of graphical objects: screen-space objects in
// pixels (centred, y up inside) and 3D objects with local and world
// matrices; and the bases of sprites and of mesh-drawn 3D objects.

#include "graphics/graphicalobject.h"

class C3dObject : public CGraphicalObject
{
public:
    C3dObject() = default;

    void Translate( const CVector3& v ) override;
    void RotateXYZ( float ax, float ay, float az ) override;
    void Scale( float s ) override;
    void SetLocalMatrix( const CMatrix& m ) override { _Local = m; }
    void SetTransform( float ax, float ay, float az, const CVector3& Position ) override;
    // Multiplied on the right, so m acts after the present local placement, along the parent's
    // axes.
    void MultiplyLocal( const CMatrix& m ) override { _Local = _Local * m; }
    const CMatrix& GetLocalMatrix() const override { return _Local; }
    const CMatrix& GetWorldMatrix() const override { return _World; }
    void SetWorldMatrix( const CMatrix& m ) override { _World = m; }
    uint32_t GetHighlightColor() const override { return _nHighlightColor; }
    // Only stores the colour; the override in CMeshObject also passes it to the render blocks.
    void SetHighlightColor( uint32_t nColor ) override { _nHighlightColor = nColor; }

protected:
    CMatrix _Local;
    CMatrix _World;
};

// Callers speak in pixels from the top left with y down, while the matrices are centred with y up;
// SetPosition and GetPosition convert between the two.
class C2dObject : public CGraphicalObject
{
public:
    // The reference size is the screen area the object lives in.
    C2dObject( uint16_t nWidth, uint16_t nHeight ) : _nWidth( nWidth ), _nHeight( nHeight ) {}

    // Has no effect here: SetPosition gives the local matrix a fixed z of -1.
    void SetLayerDepth( int32_t ) override {}
    const CMatrix& GetLocalMatrix() const override { return _Local; }
    const CMatrix& GetWorldMatrix() const override { return _World; }
    void SetWorldMatrix( const CMatrix& m ) override { _World = m; }
    bool SetName( CString Name ) override
    {
        _Name = Name;
        return true;
    }
    CString GetName() const override { return _Name; }
    void SetPosition( const CPoint& p ) override;
    void MoveBy( const CPoint& d ) override;
    SPosition GetPosition() const override;

    uint16_t GetReferenceWidth() const { return _nWidth; }
    uint16_t GetReferenceHeight() const { return _nHeight; }

protected:
    CMatrix _Local;
    CMatrix _World;
    // Width and height of the screen area, not of the object. Half of each is the offset between
    // pixel and centred coordinates, so changing them would shift what GetPosition returns.
    uint16_t _nWidth;
    uint16_t _nHeight;
    CString _Name;
};

// A screen-space object drawn from a sprite-family type.
class CSpriteBase : public C2dObject
{
public:
    CSpriteBase( uint16_t nWidth, uint16_t nHeight ) : C2dObject( nWidth, nHeight ), _fDepth( 0.0f ) {}

    float HitTest( float x, float y, const CMatrix* pView, CVector3 Direction, CVector3* pResult,
                   bool bOrthographic ) override;
    // The depth is a separate value; setting it leaves both matrices as they are.
    void SetDepth( float fDepth ) override { _fDepth = fDepth; }
    float GetDepth() const override { return _fDepth; }
    SSize16 GetSize() const override;
    // May return null: GetSize then gives an empty size and HitTest reports a miss.
    virtual CGfxType* GetType() const = 0;

protected:
    float _fDepth;
};

// A 3D object drawn by an object-family type.
class CMeshObject : public C3dObject
{
public:
    explicit CMeshObject( CGfxType* pType ) : _pType( pType ), _bTransparent( false ), _bOnTop( false ) {}

    void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pWorld, float fTime,
                 uint16_t nFrame, int nArgument ) override;
    const TRenderBlocks* GetRenderBlocks() override;
    // Gives -1 without a type or a view matrix, where a sprite's miss gives 0. Direction is a
    // view-space ray in perspective, but a point on the view plane when bOrthographic is set.
    float HitTest( float x, float y, const CMatrix* pView, CVector3 Direction, CVector3* pResult,
                   bool bOrthographic ) override;
    bool SetName( CString Name ) override
    {
        _Name = Name;
        return true;
    }
    CString GetName() const override { return _Name; }
    void SetHighlightColor( uint32_t nColor ) override;
    SBoundingBox& GetBoundingBox( SBoundingBox& Result ) const override;
    SBoundingSphere& GetBoundingSphere( SBoundingSphere& Result ) const override;
    bool IsTransparent() const override { return _bTransparent; }
    void SetTransparent( bool b ) override { _bTransparent = b; }
    void SetOnTop( bool b ) override { _bOnTop = b; }
    bool IsOnTop() const override { return _bOnTop; }
    bool IsInView( CDisplayWindow* pWindow ) override;
    bool GetDrawnBox( CVector3& Min, CVector3& Max ) const override;
    CGfxType* GetType() const { return _pType; }

protected:
    // May be null, and is not deleted by this class, so the type has to outlive its use here.
    CGfxType* _pType;
    CString _Name;
    bool _bTransparent;
    bool _bOnTop;
};

#endif
