#ifndef MORVANE_GUI_BUTTON_H
#define MORVANE_GUI_BUTTON_H

// The foundation of every clickable widget: the listener interface that
// screens implement, the button widget with its press and hover state
// machine, and the `guiButtonType` from which standard, multi-sprite, drag
// and resizeable drag buttons, tracks and check boxes are made.

#include "platform/render/graphicstypes.h"
#include "gui/guiobject.h"

class CButtonDrag;
class CButtonDragResizeable;
class CButtonMultiSprite;
class CButtonStandard;
class CCheckBox;
class CD3DFont;
class CTrack;

// The GUI file's keys of a button's texts, under "buttontype": looked up
// again when the language changes. A text the screen sets itself drops its
// key.
struct SButtonTextKeys
{
    CString Tooltip, DelayedTooltip, Label;
};

// What a button type hands the widgets it makes.
struct SButtonSettings
{
    CString SpriteName;
    CShortPair Position;
    CString ParentName; // kept for the record; no widget reads it
    CString TooltipType;
    CString TooltipText, DelayedTooltipText; // localised
    CGraphicalObjectInterface* pLayer = nullptr;
    CString LabelText; // localised
    SButtonTextKeys Keys;
    CString FontName;
    int nOrientation = 0;
    int nReferenceWidth = 0, nReferenceHeight = 0;
};

class CButtonListener
{
public:
    virtual ~CButtonListener() {}
    virtual void OnClick() {}
    virtual void OnDrag() {}
    virtual void OnPress() {}
    virtual void OnOut() {}
    virtual void OnOver() {}
};

class CButton : public CGuiObject, public CSubject<CButtonListener>
{
public:
    // The sprite frames of the four looks.
    enum EFrame
    {
        FRAME_NORMAL = 1,
        FRAME_PRESSED = 2,
        FRAME_OVER = 3,
        FRAME_DISABLED = 4
    };

    enum EState
    {
        STATE_NORMAL = 0,
        STATE_PRESSED = 1,
        STATE_OVER = 2,
        STATE_DISABLED = 3,
        STATE_DRAGGING = 4,
        STATE_ENTERED_HELD = 5
    };

    explicit CButton( CGui* pOwner ) : CGuiObject( pOwner ) {}

    // The press and hover state machine, once per frame.
    void Update( CInputDevice& Mouse ) override;

    virtual void SetState( int nState ) { _nState = nState; }
    // Disabled becomes normal; any other state stays.
    virtual void Enable();
    virtual void Disable() { _nState = STATE_DISABLED; }
    // Only 3D buttons and icons place themselves in 3D: reported elsewhere.
    virtual void SetPosition3D( float x, float y, float z );
    // Reported by the kinds that cannot be placed.
    virtual void SetPosition( CShortPair Position );
    virtual void SetText( const CString& Text, CD3DFont* pFont );
    virtual CD3DFont* GetFont() const { return nullptr; }
    virtual int GetState() const { return _nState; }
    // Shows the look of the current state.
    virtual void UpdateVisual( CInputDevice& Mouse ) = 0;

    void NotifyClick();
    void NotifyDrag();
    void NotifyPress();
    void NotifyOut();
    void NotifyOver();

protected:
    int _nState = STATE_NORMAL;
};

class CButtonType : public CGuiType
{
public:
    explicit CButtonType( CGraphics* pGraphics ) : _pGraphics( pGraphics ) {}

    void ReadToken( CParser& Parser, int nKey ) override;
    // Takes the unset sprite and tooltip texts from the parent chain, gives
    // the tooltip texts their defaults when the chain never sets them, and
    // computes the orientation code.
    void Resolve( const TGuiTypeRegistry& Registry ) override;
    CString GetParentName() const override { return _Parent; }

    CString GetQuadTextureSprite() const { return _QuadTextureSprite; }
    CString GetTooltip() const { return _Tooltip; }
    CString GetTooltipText() const { return _TooltipText; }
    CString GetDelayedTooltipText() const { return _DelayedTooltipText; }
    CString GetButtonText() const { return _ButtonText; }
    CString GetButtonFont() const { return _ButtonFont; }
    CShortPair GetPosition() const { return CShortPair( _Position.x, _Position.y ); }
    int GetOrientation() const { return _nOrientation; }

    // The widgets of the type, for an anchor area of W x H pixels, their
    // sprites under the layer (the sprite layer when none). The caller owns
    // them (the manager, a window, a scroll bar or a radio group).
    CButtonStandard* CreateButton( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer, int W, int H );
    CButtonMultiSprite* CreateMultiSpriteButton( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer,
                                                 int W, int H );
    CCheckBox* CreateCheckBox( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer, int W, int H );
    CButtonDrag* CreateDragButton( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer, int W, int H );
    CTrack* CreateTrack( CGraphics* pGraphics, CGui* pGui, CGraphicalObjectInterface* pLayer, int W, int H );
    CButtonDragResizeable* CreateResizeableDragButton( CGraphics* pGraphics, CGui* pGui,
                                                       CGraphicalObjectInterface* pLayer, int W, int H );

    struct SLocalised
    {
        CString TooltipText, DelayedTooltipText, ButtonText;
    };
    // The texts of the keys in the manager's language; an empty key gives
    // an empty text.
    static SLocalised Localise( CGui* pGui, const SButtonTextKeys& Keys );
    // A widget's texts after a change of language: the tooltips that have
    // keys are looked up again; true, with the label's new text, when the
    // label has a key.
    static bool Relocalise( CGui* pGui, const SButtonTextKeys& Keys, CString& TooltipText, CString& DelayedTooltipText,
                            CString& Label );
    // The same, with the label's new text handed to SetLabel; setting a
    // text forgets its key, so the label's key is kept across it.
    template <class TSetLabel>
    static void RelocaliseLabel( CGui* pGui, SButtonTextKeys& Keys, CString& TooltipText, CString& DelayedTooltipText,
                                 TSetLabel SetLabel )
    {
        CString Label;
        if ( !Relocalise( pGui, Keys, TooltipText, DelayedTooltipText, Label ) )
            return;
        const CString Key = Keys.Label;
        SetLabel( Label );
        Keys.Label = Key;
    }

protected:
    const std::vector<int>& GetInheritableProperties() const override;
    bool IsPropertySet( int nKey ) const override;
    void CopyProperty( int nKey, const CGuiType& Parent ) override;

private:
    SLocalised Localise( CGui* pGui ) const;
    CString* AccessText( int nKey );

    CGraphics* _pGraphics;
    CString _UpSprite, _DownSprite;
    CString _ButtonFont;
    CString _OverSprite, _DissableSprite, _QuadTextureSprite, _Tooltip, _Parent, _ButtonText, _TooltipText,
        _DelayedTooltipText;
    CPoint16 _Position;
    CString _Orientation = CString( "UPPER_LEFT" );
    int _nOrientation = 0;
};

#endif
