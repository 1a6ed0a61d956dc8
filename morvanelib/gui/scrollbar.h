#ifndef MORVANE_GUI_SCROLLBAR_H
#define MORVANE_GUI_SCROLLBAR_H

// The scroll bar: the engine's slider. It shows a value of a discrete
// range as the place of a draggable slider on a track between two arrow
// buttons, horizontally or vertically. Its parts are widgets of their own,
// made from button types defined inside the bar's `scrollbarType` (or its
// parent's) and owned by the manager; the bar hears them through small
// delegates and tells its own listeners when the value is set.

#include <memory>
#include <vector>

#include "platform/render/graphicstypes.h"
#include "gui/button.h"
#include "gui/fixed.h"

class C2dObject;
class CClock;
class CScrollBar;

class CScrollBarListener
{
public:
    virtual ~CScrollBarListener() {}
    virtual void OnChanged() {}
    virtual void OnValueSet( CScrollBar* pBar, CFixed Value )
    {
        (void)pBar;
        (void)Value;
    }
    virtual void OnIncrease( CScrollBar* pBar, CFixed Amount )
    {
        (void)pBar;
        (void)Amount;
    }
    virtual void OnDecrease( CScrollBar* pBar, CFixed Amount )
    {
        (void)pBar;
        (void)Amount;
    }
    // The bar is being deleted: a listener that keeps it forgets it.
    virtual void OnScrollBarDeleted( CScrollBar* pBar ) { (void)pBar; }
};

// A button listener that forwards chosen events to operations of a scroll
// bar; events without an operation do nothing.
class CButtonDelegate : public CButtonListener
{
public:
    typedef void ( CScrollBar::*TOperation )();

    void Bind( CScrollBar* pBar, TOperation pClick, TOperation pPress = nullptr, TOperation pOut = nullptr )
    {
        _pBar = pBar;
        _pClick = pClick;
        _pPress = pPress;
        _pOut = pOut;
    }
    void OnClick() override { Call( _pClick ); }
    void OnPress() override { Call( _pPress ); }
    void OnOut() override { Call( _pOut ); }

private:
    void Call( TOperation pOperation );

    CScrollBar* _pBar = nullptr;
    TOperation _pClick = nullptr, _pPress = nullptr, _pOut = nullptr;
};

class CScrollbarType : public CGuiType
{
public:
    // The marker of a `horizontal` the file never gave.
    static constexpr uint16_t HORIZONTAL_UNSET = 0xFFF6;

    CScrollbarType( CGraphics* pGraphics, CGui* pGui ) : _pGraphics( pGraphics ), _pGui( pGui ) {}
    ~CScrollbarType() override;

    void ReadToken( CParser& Parser, int nKey ) override;
    // Resolves the inline button types, then takes unset keys from the
    // parent chain.
    void Resolve( const TGuiTypeRegistry& Registry ) override;
    CString GetParentName() const override { return _Parent; }

    // A new bar; the caller hands it to the manager (its parts are there
    // already).
    CScrollBar* CreateInstance( CGraphics* pGraphics, CGui* pGui );
    // A part made from an inline button type of this type or of its
    // parent, handed to the manager; null (reported) when there is none.
    CTrack* CreateTrack( const CString& Name, CGraphicalObjectInterface* pParent );
    CButtonStandard* CreateButton( const CString& Name, CGraphicalObjectInterface* pParent );
    CButtonDrag* CreateSlider( const CString& Name, CGraphicalObjectInterface* pParent );

    const TGuiTypeRegistry& GetNestedTypes() const { return _Nested; }
    float GetMinValue() const { return _fMinValue; }
    // The range of the bars of this type. A range that is empty or runs the
    // wrong way, or a step that is not above 0, is logged and gives the one
    // value of the minimum.
    CDiscreteRange MakeRange() const;
    float GetStartValue() const { return _fStartValue; }
    float GetPriority() const { return _fPriority; }
    CShortPair GetPosition() const { return CShortPair( _Position.x, _Position.y ); }
    CShortPair GetSize() const { return CShortPair( _Size.x, _Size.y ); }
    CShortPair GetBorderSize() const { return CShortPair( _BorderSize.x, _BorderSize.y ); }
    bool IsHorizontal() const { return _nHorizontal != 0; }
    const CString& GetTrack() const { return _Track; }
    const CString& GetSlider() const { return _Slider; }
    const CString& GetLeftButton() const { return _LeftButton; }
    const CString& GetRightButton() const { return _RightButton; }

protected:
    const std::vector<int>& GetInheritableProperties() const override;
    bool IsPropertySet( int nKey ) const override;
    void CopyProperty( int nKey, const CGuiType& Parent ) override;

private:
    CButtonType* FindPartType( const CString& Name ) const;

    CGraphics* _pGraphics;
    CGui* _pGui;
    CString _Parent, _LeftButton, _RightButton, _Track, _Slider;
    CPoint16 _Position, _Size, _BorderSize;
    float _fPriority = 0, _fMinValue = 0, _fMaxValue = 0, _fStepSize = 0, _fStartValue = 0;
    uint16_t _nHorizontal = HORIZONTAL_UNSET;
    TGuiTypeRegistry _Nested;
    std::vector<std::unique_ptr<CGuiType>> _OwnedTypes;
};

class CScrollBar : public CGuiObject, public CSubject<CScrollBarListener>
{
public:
    // Repeat states of the arrows.
    enum ERepeat
    {
        REPEAT_RIGHT = 2,
        REPEAT_LEFT = 3,
        REPEAT_IDLE = 10
    };
    static constexpr double REPEAT_DELAY = 0.5;

    CScrollBar( CGraphics* pGraphics, CGui* pOwner, CScrollbarType* pType );
    // Tells the listeners, leaves the parts that still live and closes them.
    ~CScrollBar() override;

    // Keeps the mouse for slider drags (the parts step before the bar).
    void Update( CInputDevice& Mouse ) override;
    // Closes the bar and its parts.
    void Close() override;
    void Show() override;
    void Hide() override;
    CShortPair GetPosition() const override { return _Position; }
    void SetLayer( CGraphicalObjectInterface* pLayer ) override;
    // Puts the bar over what was put on its layer since.
    void Raise();

    float GetValue() const { return _fValue; }
    // The value becomes the new minimum; no listener is told.
    void SetRange( const CDiscreteRange& Range );
    CDiscreteRange GetRange() const { return _Range; }
    // Any value, neither limited nor snapped; the listeners are told.
    void SetValueFixed( CFixed Value );
    void SetValue( float fValue ) { SetValueFixed( CFixed( fValue ) ); }
    void SetTag( int nTag ) { _nTag = nTag; }
    int GetTag() const { return _nTag; }
    // OnChanged to every listener.
    void NotifyListeners();
    // The bar's position, relative to the centre of the screen.
    void SetPosition( CShortPair Position );
    // -1 keeps a dimension; a negative one becomes 40.
    void SetSize( CShortPair Size );
    // Adds the amount (no limit) and tells the listeners.
    void Step( CFixed Amount );
    // The value at a pixel along the bar, snapped to the nearest listed one.
    void Recalculate( int nPixel );
    int GetTravel() const;
    // The bar's width and height.
    int GetWidth() const { return _nWidth; }
    int GetHeight() const { return _nHeight; }
    int GetSliderPixel() const;

    void OnSliderDrag();
    void OnRightClick();
    void OnRightPress();
    void OnRightOut();
    void OnLeftClick();
    void OnLeftPress();
    void OnLeftOut();

    CButtonStandard* GetLeftButton() const;
    CButtonStandard* GetRightButton() const;
    CTrack* GetTrack() const;
    CButtonDrag* GetSlider() const;
    C2dObject* GetRoot() const { return _pRoot; }
    int GetRepeatState() const { return _nRepeat; }
    bool IsHorizontal() const { return _bHorizontal; }

private:
    void Layout();
    void PlaceSlider( int nPixel );
    int GetStart() const;
    bool CanStepRight() const;
    bool CanStepLeft() const;
    void StepArrow( bool bRight );
    int SliderCoordinate() const;

    CGraphics* _pGraphics;
    CScrollbarType* _pType;
    CShortPair _Position;
    int _nWidth, _nHeight;
    int _nBorderX, _nBorderY;
    bool _bHorizontal;
    CShortPair _TrackPosition, _LeftPosition, _RightPosition, _SliderPosition;
    CWidgetRef<CButtonStandard> _LeftButton, _RightButton;
    CWidgetRef<CTrack> _Track;
    CWidgetRef<CButtonDrag> _Slider;
    CButtonDelegate _SliderDelegate, _RightDelegate, _LeftDelegate;
    CDiscreteRange _Range;
    float _fValue;
    int _nTag = 0;
    int _nRepeat = REPEAT_IDLE;
    CClock* _pRepeatClock = nullptr;
    CInputDevice* _pMouse = nullptr;
    CPoint _LastMouse;
    bool _bDragging = false;
    int _nDragPixel = 0;
    C2dObject* _pRoot = nullptr;
    // Where the root hangs when not on the sprite layer.
    CGraphicalObjectInterface* _pRootLayer = nullptr;
};

#endif
