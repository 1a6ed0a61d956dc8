#ifndef MORVANE_GUI_3DBUTTON_H
#define MORVANE_GUI_3DBUTTON_H

// Buttons that show an object of the graphics definitions instead of a flat
// sprite:
// - the 3D button (`3dButtonType`): a 3D object standing in a scene, with
//   the four looks of a button as the object's frames;
// - the icon (`iconType`): a 3D object in a scene, or a sprite on the
//   screen when its type gives a screen position; animated by its own
//   clock, tinted, drawn white while highlighted, and its object can be
//   exchanged (the avatars of the powers).
// Both behave as buttons: listeners, press and hover, enable and disable.

#include <memory>

#include "platform/render/graphicstypes.h"
#include "gui/button.h"

class CClock;
class CScene;
class C3dButton;
class C3dIcon;

class C3dButtonType : public CGuiType
{
public:
    C3dButtonType( CGraphics*, CGui* ) {}

    void ReadToken( CParser& Parser, int nKey ) override;
    // Takes the unset mesh, texts, font and tooltip from the parent chain;
    // a type with a parent ends with the tooltip defaults where the chain
    // gave nothing.
    void Resolve( const TGuiTypeRegistry& Registry ) override;
    CString GetParentName() const override { return _Parent; }

    // A new button whose object stands in the scene; the caller owns it.
    C3dButton* CreateInstance( CGraphics* pGraphics, CGui* pGui, CScene* pScene ) const;

    const CString& GetButtonMesh() const { return _ButtonMesh; }
    const CString& GetTooltip() const { return _Tooltip; }
    const CString& GetTooltipText() const { return _TooltipText; }
    const CString& GetDelayedTooltipText() const { return _DelayedTooltipText; }
    const CString& GetButtonText() const { return _ButtonText; }
    const CString& GetButtonFont() const { return _ButtonFont; }
    const CString& GetTextureFile() const { return _TextureFile; }
    CPoint16 GetPosition() const { return _Position; }

protected:
    const std::vector<int>& GetInheritableProperties() const override;
    bool IsPropertySet( int nKey ) const override;
    void CopyProperty( int nKey, const CGuiType& Parent ) override;

private:
    CString* AccessText( int nKey );

    CString _Parent, _Tooltip, _ButtonText, _TooltipText, _DelayedTooltipText, _ButtonFont, _ButtonMesh,
        _TextureFile;
    CPoint16 _Position;
    CVector3 _3dPosition = CVector3( 0, 0, 0 );
};

class CIconType : public CGuiType
{
public:
    CIconType( CGraphics*, CGui* ) {}

    void ReadToken( CParser& Parser, int nKey ) override;
    // The orientation code; an unknown name leaves it as it was.
    void Resolve( const TGuiTypeRegistry& Registry ) override;
    CString GetParentName() const override { return CString(); }

    // A new icon: a 3D icon's object in the scene (under the layer when one
    // is given), a 2D icon's sprite under the layer, placed by orientation
    // in an area of W x H pixels. The caller owns it.
    C3dIcon* CreateInstance( CGraphics* pGraphics, CGui* pGui, CScene* pScene, CGraphicalObjectInterface* pLayer,
                             int W, int H ) const;

    bool Is2d() const { return _bIs2d; }
    const CString& GetButtonMesh() const { return _ButtonMesh; }
    int GetOrientation() const { return _nOrientation; }

private:
    CString _ButtonMesh;
    CVector3 _3dPosition = CVector3( 0, 0, 0 );
    CPoint16 _Position;
    bool _bIs2d = false;
    float _fScale = 1.0f;
    int _nOrientation = 0;
    CString _Orientation;
};

// What a 3D button is made with.
struct S3dButtonSettings
{
    CString Mesh;
    CShortPair Position;
    CString Tooltip;
    CString TooltipText, DelayedTooltipText, Label; // localised
    CString FontName;
    CScene* pScene = nullptr;
    CVector3 Position3d = CVector3( 0, 0, 0 );
    CString TextureFile;
};

class C3dButton : public CButton
{
public:
    enum ELook
    {
        LOOK_NORMAL = 0,
        LOOK_PRESSED = 1,
        LOOK_OVER = 2,
        LOOK_DISABLED = 3
    };

    C3dButton( CGraphics* pGraphics, CGui* pOwner, const S3dButtonSettings& Settings );
    ~C3dButton() override;

    // Only the activated flag: a 3D button is never the manager's active
    // widget.
    void Activate() override;
    void SetPriority( float ) override {}
    // Hides the object and leaves picking.
    void Close() override;
    void Show() override;
    void Hide() override;
    CShortPair GetPosition() const override { return _BasePosition; }
    void SetPosition3D( float x, float y, float z ) override;
    // The 3D position becomes (x, y, 0).
    void SetPosition( CShortPair Position ) override;
    CD3DFont* GetFont() const override { return _pLabelFont; }
    // The object's frame follows the button's state: 1 normal, 2 pressed,
    // 3 over, 4 disabled.
    void UpdateVisual( CInputDevice& Mouse ) override;

    CGraphicalObject* GetObject() const { return _pObject; }
    int GetLook() const { return _nLook; }

private:
    int _nLook = LOOK_NORMAL;
    CGraphics* _pGraphics;
    CScene* _pScene;
    CShortPair _BasePosition;
    CShortPair _Position;
    CVector3 _Position3d;
    CGraphicalObject* _pObject = nullptr;
    CD3DFont* _pLabelFont = nullptr;
    CString _Tooltip, _TooltipText, _DelayedTooltipText, _Label;
    bool _bRegistered = false;
};

class C3dIcon : public CButton
{
public:
    C3dIcon( CGraphics* pGraphics, CGui* pOwner, const CString& Mesh, CScene* pScene, CVector3 Position, bool b2d,
             CGraphicalObjectInterface* pLayer, float fScale, int nOrientation, int nAreaWidth, int nAreaHeight );
    ~C3dIcon() override;

    void Activate() override;
    // Animates, recolours by highlight, then runs the button's state machine.
    void Update( CInputDevice& Mouse ) override;
    void Close() override;
    // The animation clock runs from Show and stops at Hide.
    void Show() override;
    void Hide() override;
    void SetColor( CColor Color ) override;
    void SetPosition3D( float x, float y, float z ) override;
    // A 2D icon's sprite at the point (screen or layer pixels).
    void SetPosition( CShortPair Position ) override;
    void UpdateVisual( CInputDevice& ) override {}

    // Replaces the object by one of the named type (a sprite type for a 2D
    // icon, an object type for a 3D one).
    void SetModel( const CString& Name, CGraphicalObjectInterface* pLayer );
    void SetScale( float fScale );
    // Only 2D icons have one; (0, 0).
    CShortPair GetBasePosition() const;
    void SetHighlight( bool bOn ) { _bForcedHighlight = bOn; }
    bool IsHighlighted() const { return _bHighlighted; }
    // False when the object has no such animation.
    bool SetAnimation( const CString& Name );
    void SetObjectString( const CString& ) {}
    void SetUnusedFlag( bool bOn ) { _bUnusedFlag = bOn; }

    CGraphicalObject* GetObject() const { return _pObject; }
    bool Is2d() const { return _bIs2d; }
    CShortPair GetIconPosition() const { return _Position; }

private:
    void DeleteObject();

    CGraphics* _pGraphics;
    CScene* _pScene;
    CVector3 _Position3d;
    CGraphicalObject* _pObject = nullptr;
    std::unique_ptr<CClock> _pAnimationClock;
    double _fLastClockTime = 0;
    CShortPair _Position;
    CShortPair _BasePosition;
    bool _bIs2d;
    float _fScale;
    bool _bUnusedFlag = true;
    bool _bTinted = false;
    CColor _Tint = CColor( 1, 1, 1, 1 );
    bool _bHighlighted = false;
    bool _bForcedHighlight = false;
};

#endif
