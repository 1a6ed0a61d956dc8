/*
 * Declares how callers show, place, colour, time and pick a drawable thing through one pointer,
 * whatever its concrete kind. CGraphicalObject keeps visibility, colour, highlight colour and the
 * tree links itself, and answers the other operations with a neutral value, so a concrete object
 * overrides what it really supports. CNullGraphicalObject switches off the stored state as well,
 * which lets one shared instance fill many slots. The small structs carry bounds, sizes, positions
 * and text settings, and start at zero.
 */
#ifndef MORVANE_GRAPHICS_GRAPHICALOBJECT_H
#define MORVANE_GRAPHICS_GRAPHICALOBJECT_H

// Everything the graphics object draws or picks is a graphical object: one
// wide interface of operations in a fixed order, a default implementation
// that does nothing where an operation has no meaning, and a tree of
// parent, first child and next sibling links that never owns.

#include <cstdint>
#include <vector>

#include "foundation/string.h"
#include "platform/render/graphicstypes.h"

// The names alone are enough here because the operations below take these classes by pointer; code
// that calls into them needs their own headers.
class CGraphics;
class CDisplayWindow;
class CRenderBlock;
class CGfxType;
namespace render { class IRenderDevice; class ITexture; }

// Holds plain pointers: clearing or destroying the vector does not delete the blocks.
typedef std::vector<CRenderBlock*> TRenderBlocks;
typedef std::vector<render::ITexture*> TTextures;

// All zeros is also what an object without a box of its own reports, so an empty box can mean "not
// known" as well as "no size".
struct SBoundingBox
{
    int32_t nLeft = 0, nTop = 0, nRight = 0, nBottom = 0;
};

// A radius of 0 is the default answer of an object that gives no sphere.
struct SBoundingSphere
{
    float x = 0, y = 0, z = 0, fRadius = 0;
};

// Signed 16-bit sides, so neither can exceed 32767.
struct SSize16
{
    int16_t nWidth = 0, nHeight = 0;
};

struct SPosition
{
    float x = 0, y = 0;
};

// The text arguments of text sprites: text, font name, background texture,
// box size, margins, alignment and the fixed flag.
struct STextArguments
{
    CString Text;
    CString FontName;
    CString Background;
    // Everything numeric starts at 0 and the flag at false, so a caller need only fill in what
    // differs.
    int nWidth = 0, nHeight = 0, nMarginX = 0, nMarginY = 0, nAlignment = 0;
    bool bFixed = false;
};

// Every operation except the destructor is pure. A new one therefore needs a body in
// CGraphicalObject too, or each concrete class that lacks its own becomes abstract and can no
// longer be created.
class CGraphicalObjectInterface
{
public:
    // Virtual, so deleting through an interface pointer runs the concrete object's destructor,
    // which also takes it out of its chain.
    virtual ~CGraphicalObjectInterface() {}
    virtual void Render( CGraphics* pGraphics, render::IRenderDevice* pDevice, const CMatrix* pWorld,
                         float fAnimationTime, uint16_t nFrame, int nUnused ) = 0;
    virtual const TRenderBlocks* GetRenderBlocks() = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual bool IsVisible() const = 0;
    // The default result is -1.0f, the same as CGfxType::Intersect gives, so a caller must test
    // the sign before using the value as a distance.
    virtual float HitTest( float x, float y, const CMatrix* pView, CVector3 Direction, CVector3* pResult,
                           bool bOrthographic ) = 0;
    virtual void SetAnimationTime( float fTime ) = 0;
    virtual float GetAnimationTime() const = 0;
    virtual void SetFrame( uint16_t nFrame ) = 0;
    virtual uint16_t GetFrame() const = 0;
    virtual void Update() = 0;
    virtual void SetTextures( const TTextures* pTextures ) = 0;
    // Appends this object after the parent's last child. An object already in a chain leaves it
    // first, and a null parent or one inside this object's own subtree is refused, leaving the old
    // place unchanged.
    virtual void AttachTo( CGraphicalObjectInterface* pParent ) = 0;
    virtual void Detach() = 0;
    // To visit the children, start here and follow GetNextSibling until it is null.
    virtual CGraphicalObjectInterface* GetFirstChild() const = 0;
    virtual CGraphicalObjectInterface* GetNextSibling() const = 0;
    // Gives the back link, which is the real parent only for a first child. For a later child it
    // is the sibling before it, so finding the parent means going back until the object reached
    // does not have the current one as its next sibling.
    virtual CGraphicalObjectInterface* GetParent() const = 0;
    // The three link setters each change one pointer on one object and leave the other end alone.
    // Whoever calls them must set the matching link as well; AttachTo and Detach do both.
    virtual void SetParentLink( CGraphicalObjectInterface* p ) = 0;
    virtual void SetFirstChild( CGraphicalObjectInterface* p ) = 0;
    virtual void SetNextSibling( CGraphicalObjectInterface* p ) = 0;
    virtual void ClearNextSibling() = 0;
    virtual void SetSpriteRotation( float fQuarterTurns ) = 0;
    virtual void Translate( const CVector3& v ) = 0;
    virtual void SetLayerDepth( int32_t nDepth ) = 0;
    virtual void RotateXYZ( float ax, float ay, float az ) = 0;
    virtual void Scale( float s ) = 0;
    virtual void SetLocalMatrix( const CMatrix& m ) = 0;
    virtual void SetTransform( float ax, float ay, float az, const CVector3& Position ) = 0;
    virtual void MultiplyLocal( const CMatrix& m ) = 0;
    virtual const CMatrix& GetLocalMatrix() const = 0;
    virtual const CMatrix& GetWorldMatrix() const = 0;
    virtual void SetWorldMatrix( const CMatrix& m ) = 0;
    virtual void SetDepth( float fDepth ) = 0;
    virtual float GetDepth() const = 0;
    virtual void AdvanceTime( double fTime ) = 0;
    virtual uint32_t GetHighlightColor() const = 0;
    virtual bool SetName( CString Name ) = 0;
    virtual CString GetName() const = 0;
    virtual void SetPosition( const CPoint& p ) = 0;
    virtual void MoveBy( const CPoint& d ) = 0;
    virtual SPosition GetPosition() const = 0;
    virtual SSize16 GetSize() const = 0;
    virtual void SetCropRightBottom( uint16_t nRight, uint16_t nBottom ) = 0;
    virtual void SetCropLeftTop( uint16_t nLeft, uint16_t nTop ) = 0;
    virtual void SetSourceOffset( int16_t x, int16_t y ) = 0;
    virtual void SetSourceSize( int16_t nWidth, int16_t nHeight ) = 0;
    virtual void SetText( const CString& Text ) = 0;
    virtual void SetTextWithFont( CGraphics* pGraphics, const STextArguments& Arguments ) = 0;
    virtual void SetTextFormatted( const CString& Text, int nArgument ) = 0;
    virtual void Slot47() = 0;
    virtual void ApplyToType() = 0;
    virtual void SetTextAlignment( int32_t nAlignment ) = 0;
    virtual bool Slot50( CString Text ) = 0;
    virtual void SetAnimationSet( int nIndex ) = 0;
    virtual void SetHighlightColor( uint32_t nColor ) = 0;
    virtual void SetColor( const CColor& Color, bool bColorMode ) = 0;
    virtual const CColor& GetColor() const = 0;
    virtual bool GetColorMode() const = 0;
    // Fills the caller's struct and returns that same struct, so the call can be used inside an
    // expression and no reference to a temporary arises.
    virtual SBoundingBox& GetBoundingBox( SBoundingBox& Result ) const = 0;
    virtual SBoundingSphere& GetBoundingSphere( SBoundingSphere& Result ) const = 0;
    virtual bool SetAnimation( CString Name, int nArgument ) = 0;
    virtual bool IsTransparent() const = 0;
    virtual void SetTransparent( bool b ) = 0;
    virtual void SetOnTop( bool b ) = 0;
    virtual bool IsOnTop() const = 0;
    virtual bool IsInView( CDisplayWindow* pWindow ) = 0;
};

// The base of the concrete objects. It takes part in the tree completely, while placing, timing,
// text and animation calls are accepted and ignored until a derived class overrides them.
class CGraphicalObject : public CGraphicalObjectInterface
{
public:
    CGraphicalObject();
    ~CGraphicalObject() override;
    // Not copyable: a copy would claim the same place in the chain while its neighbours still
    // pointed at the first object.
    CGraphicalObject( const CGraphicalObject& ) = delete;
    CGraphicalObject& operator=( const CGraphicalObject& ) = delete;

    void Render( CGraphics*, render::IRenderDevice*, const CMatrix*, float, uint16_t, int ) override {}
    const TRenderBlocks* GetRenderBlocks() override { return nullptr; }
    // Changes this object's flag only; the children's flags are not touched.
    void Show() override { _bVisible = true; }
    void Hide() override { _bVisible = false; }
    bool IsVisible() const override { return _bVisible; }
    float HitTest( float, float, const CMatrix*, CVector3, CVector3*, bool ) override { return -1.0f; }
    void SetAnimationTime( float ) override {}
    float GetAnimationTime() const override { return 0.0f; }
    void SetFrame( uint16_t ) override {}
    uint16_t GetFrame() const override { return 0; }
    void Update() override {}
    void SetTextures( const TTextures* ) override {}
    void AttachTo( CGraphicalObjectInterface* pParent ) override;
    void Detach() override;
    CGraphicalObjectInterface* GetFirstChild() const override { return _pFirstChild; }
    CGraphicalObjectInterface* GetNextSibling() const override { return _pNextSibling; }
    CGraphicalObjectInterface* GetParent() const override { return _pPrevious; }
    void SetParentLink( CGraphicalObjectInterface* p ) override { _pPrevious = p; }
    void SetFirstChild( CGraphicalObjectInterface* p ) override { _pFirstChild = p; }
    void SetNextSibling( CGraphicalObjectInterface* p ) override { _pNextSibling = p; }
    // Cuts the forward link only. The sibling that followed still has its back link to this
    // object, and the last-child hint is not updated.
    void ClearNextSibling() override { _pNextSibling = nullptr; }
    void SetSpriteRotation( float ) override {}
    void Translate( const CVector3& ) override {}
    void SetLayerDepth( int32_t ) override {}
    void RotateXYZ( float, float, float ) override {}
    void Scale( float ) override {}
    void SetLocalMatrix( const CMatrix& ) override {}
    void SetTransform( float, float, float, const CVector3& ) override {}
    void MultiplyLocal( const CMatrix& ) override {}
    // The two matrix getters return a reference, so the base hands out a static object rather than
    // a temporary that would be gone when the call ends.
    const CMatrix& GetLocalMatrix() const override;
    const CMatrix& GetWorldMatrix() const override;
    void SetWorldMatrix( const CMatrix& ) override {}
    void SetDepth( float ) override {}
    float GetDepth() const override { return 0.0f; }
    void AdvanceTime( double ) override {}
    uint32_t GetHighlightColor() const override { return 0; }
    // False tells the caller that the name was not taken; GetName then stays empty.
    bool SetName( CString ) override { return false; }
    CString GetName() const override { return CString(); }
    void SetPosition( const CPoint& ) override {}
    void MoveBy( const CPoint& ) override {}
    SPosition GetPosition() const override { return {}; }
    SSize16 GetSize() const override { return {}; }
    void SetCropRightBottom( uint16_t, uint16_t ) override {}
    void SetCropLeftTop( uint16_t, uint16_t ) override {}
    void SetSourceOffset( int16_t, int16_t ) override {}
    void SetSourceSize( int16_t, int16_t ) override {}
    void SetText( const CString& ) override {}
    void SetTextWithFont( CGraphics*, const STextArguments& ) override {}
    void SetTextFormatted( const CString&, int ) override {}
    void Slot47() override {}
    void ApplyToType() override {}
    void SetTextAlignment( int32_t ) override {}
    bool Slot50( CString ) override { return false; }
    void SetAnimationSet( int ) override {}
    // Stored for derived classes to draw with. The getter above returns 0 unless it is overridden
    // too.
    void SetHighlightColor( uint32_t nColor ) override { _nHighlightColor = nColor; }
    // Also calls SetTransparent from the alpha value, so a derived class that overrides
    // SetTransparent gets that call with each new colour and loses an earlier explicit setting.
    void SetColor( const CColor& Color, bool bColorMode ) override;
    const CColor& GetColor() const override { return _Color; }
    bool GetColorMode() const override { return _bColorMode; }
    SBoundingBox& GetBoundingBox( SBoundingBox& Result ) const override { return Result = SBoundingBox(); }
    SBoundingSphere& GetBoundingSphere( SBoundingSphere& Result ) const override
    {
        return Result = SBoundingSphere();
    }
    bool SetAnimation( CString, int ) override { return false; }
    bool IsTransparent() const override { return false; }
    void SetTransparent( bool ) override {}
    void SetOnTop( bool ) override {}
    bool IsOnTop() const override { return false; }
    // An object that cannot judge its extent counts as in view, so it is never left out by
    // mistake; the null object answers false instead.
    bool IsInView( CDisplayWindow* ) override { return true; }
    // The box, in the object's own space (placed by its world matrix), that
    // holds everything it draws; false when it cannot tell.
    virtual bool GetDrawnBox( CVector3& /*Min*/, CVector3& /*Max*/ ) const { return false; }

protected:
    bool _bVisible;
    uint32_t _nHighlightColor;
    CColor _Color;
    bool _bColorMode;
    // Parent for a first child, previous sibling for a later one, null when detached. Detach tells
    // the cases apart by asking whether this link's next sibling is the object itself.
    CGraphicalObjectInterface* _pPrevious;
    CGraphicalObjectInterface* _pFirstChild;
    // Null at the end of the chain. FindLastChild relies on this to decide whether its hint still
    // holds.
    CGraphicalObjectInterface* _pNextSibling;

private:
    // The object this one was attached to, and the last child attached
    // here: attaching appends without walking the siblings. The hint is
    // trusted only while that child is still the end of this object's
    // chain; otherwise the chain is walked as before.
    CGraphicalObject* _pAttachedTo = nullptr;
    // May be out of date when links were changed through the setters, so it is read through
    // FindLastChild and not directly when appending.
    CGraphicalObject* _pLastChild = nullptr;
    // Null when there are no children, which AttachTo takes as the sign to become the first child.
    CGraphicalObjectInterface* FindLastChild() const;
    // Drops the owner's hint when it names this object.
    void LeaveOwner();
};

// Stands wherever a slot needs an object and none is wanted; every
// operation is safe and changes nothing.
class CNullGraphicalObject final : public CGraphicalObject
{
public:
    // The state changers are overridden with empty bodies because the instance is shared: one slot
    // showing or colouring it would otherwise affect all the others.
    void Show() override {}
    void Hide() override {}
    bool IsVisible() const override { return false; }
    void AttachTo( CGraphicalObjectInterface* ) override {}
    void Detach() override {}
    // No links are ever reported, so a tree walk that meets this object ends there.
    CGraphicalObjectInterface* GetFirstChild() const override { return nullptr; }
    CGraphicalObjectInterface* GetNextSibling() const override { return nullptr; }
    CGraphicalObjectInterface* GetParent() const override { return nullptr; }
    void SetParentLink( CGraphicalObjectInterface* ) override {}
    void SetFirstChild( CGraphicalObjectInterface* ) override {}
    void SetNextSibling( CGraphicalObjectInterface* ) override {}
    void ClearNextSibling() override {}
    void SetHighlightColor( uint32_t ) override {}
    void SetColor( const CColor&, bool ) override {}
    const CColor& GetColor() const override;
    bool GetColorMode() const override { return true; }
    bool IsInView( CDisplayWindow* ) override { return false; }
    virtual void Slot64( int, int, int ) {}
};

// Returns the same object each time, so a slot can be tested for emptiness by comparing pointers.
CGraphicalObject* GetNullGraphicalObject();

#endif
