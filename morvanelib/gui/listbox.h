#ifndef MORVANE_FOUNDATION_LISTBOX_H
#define MORVANE_FOUNDATION_LISTBOX_H

// List boxes: a choice over rows that are also shown.
// - CListOptionInterface is the display part every row implements;
// - CListBoxBase<T> owns its rows in display order, asks its concrete class
//   to lay them out after every change and offers the whole choice;
// - CListBox<T> stacks the rows downwards from a position anchored to a
//   corner or the centre of the screen, over an optional background;
// - CScrollingListBox<T> adds a scroll bar and shows only the window of rows
//   that fits, chosen by the bar's value (0 to 1);
// - CSpreadListBox<T> spreads its rows along a line or places them in 3D and
//   lays itself out again whenever its selection changes.
// The row type T derives from CListOption and CListOptionInterface.

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "foundation/choice.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "platform/render/graphicstypes.h"
#include "gui/gui.h"
#include "gui/guiobject.h"
#include "gui/orientation.h"
#include "gui/scrollbar.h"
#include "system/inputdevice.h"

class CListOptionInterface
{
public:
    virtual ~CListOptionInterface() {}
    // Rows that are not shown in 3D report the call.
    virtual void Place3D( CVector3 ) { MORVANE_ASSERT( false ); }
    virtual void SetPosition( CPoint16 Position ) = 0;
    virtual void SetPriority( float fPriority ) = 0;
    virtual void Close() = 0;
    virtual CPoint16 GetSize() const = 0;
    virtual void Update( CInputDevice& Mouse ) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual CPoint16 GetBasePosition() const = 0;
    virtual CPoint16 GetPosition() const = 0;
    virtual void SetLayer( CGraphicalObjectInterface* ) {}
    virtual void DetachFromLayer() {}
    virtual void AttachToLayer() {}
    // What the row's own background covers (CGuiObject::AddCoveredRects).
    virtual void AddCoveredRects( std::vector<CRect16>& ) const {}
};

// Anchor codes of a list box's position (the edge middles of
// gui/orientation.h count too).
enum EListBoxOrientation
{
    LISTBOX_UPPER_LEFT = 0,
    LISTBOX_UPPER_RIGHT = 1,
    LISTBOX_LOWER_LEFT = 2,
    LISTBOX_LOWER_RIGHT = 3,
    LISTBOX_CENTER = 4
};

// The top-left corner of a list's box of the given size at a position, its
// whole box placed by the anchor's orientation as every widget's is; 16-bit
// arithmetic, halves truncated.
inline CPoint16 AnchorListBoxPosition( CPoint16 Position, CPoint16 Size, const CAnchor& Anchor )
{
    const CPoint Point = Anchor.PlaceBox( Position.x, Position.y, Size.x, Size.y );
    return CPoint16( static_cast<int16_t>( Point.x ), static_cast<int16_t>( Point.y ) );
}
inline CPoint16 AnchorListBoxPosition( CPoint16 Position, CPoint16 Size, int nOrientation, int nScreenWidth,
                                       int nScreenHeight )
{
    return AnchorListBoxPosition( Position, Size, CAnchor( nOrientation, nScreenWidth, nScreenHeight ) );
}

template <class T>
class CListBoxInterface : public CChoiceInterface<T>
{
public:
    virtual void SetPriority( float fPriority ) = 0;
    virtual void SetPosition( CPoint16 Position ) = 0;
    virtual void CenterAt( CPoint16 Point ) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

template <class T>
class CListBoxBase : public CListBoxInterface<T>, public CGuiObject
{
    static_assert( std::is_base_of_v<CListOption, T> && std::is_base_of_v<CListOptionInterface, T>,
                   "a list row is a CListOption and a CListOptionInterface" );

public:
    explicit CListBoxBase( CGui* pOwner ) : CGuiObject( pOwner ) {}
    // Deletes the rows it still holds.
    ~CListBoxBase() override
    {
        _Choice.RemoveAll();
        for ( CListOptionInterface* pRow : _Rows )
            delete pRow;
    }

    void AddListener( CChoiceListener<T>* pListener ) override { _Choice.AddListener( pListener ); }
    void RemoveListener( CChoiceListener<T>* pListener ) override { _Choice.RemoveListener( pListener ); }
    CChoiceListener<T>* GetShared() const override { return _Choice.GetShared(); }
    int GetNoOfItems() const override { return _Choice.GetNoOfItems(); }
    std::vector<T*> GetItems() const override { return _Choice.GetItems(); }
    std::vector<T*> GetSelected() const override { return _Choice.GetSelected(); }
    void SetSingleChoice( bool bSingle ) override { _Choice.SetSingleChoice( bSingle ); }
    bool IsSingleChoice() const override { return _Choice.IsSingleChoice(); }

    void AddItem( T* pItem ) override
    {
        _Rows.push_back( pItem );
        _Choice.AddItem( pItem );
        Layout();
    }
    // The caller owns the row again. A row the list does not hold is
    // reported and changes nothing.
    void RemoveItem( T* pItem ) override
    {
        CListOptionInterface* pRow = pItem;
        auto Found = std::find( _Rows.begin(), _Rows.end(), pRow );
        MORVANE_ASSERT( Found != _Rows.end() );
        if ( Found == _Rows.end() )
            return;
        _Choice.RemoveItem( pItem );
        _Rows.erase( Found );
        Layout();
    }
    // Gives every row back to the caller undeleted.
    void RemoveAll() override
    {
        _Choice.RemoveAll();
        _Rows.clear();
        Layout();
    }
    virtual void DeleteAll()
    {
        _Choice.RemoveAll();
        std::vector<CListOptionInterface*> Rows;
        Rows.swap( _Rows );
        for ( CListOptionInterface* pRow : Rows )
            delete pRow;
        Layout();
    }
    virtual int GetNoOfRows() const { return static_cast<int>( _Rows.size() ); }
    virtual void Layout() {}

    // Only the standard list box centres itself.
    void CenterAt( CPoint16 ) override { MORVANE_ASSERT( false ); }

    // The GUI object's priority, showing and hiding are the list's.
    void SetPriority( float fPriority ) override = 0;
    void Show() override = 0;
    void Hide() override = 0;

    const std::vector<CListOptionInterface*>& GetRows() const { return _Rows; }

protected:
    std::vector<CListOptionInterface*> _Rows;
    CChoice<T> _Choice;
};

template <class T>
class CListBox : public CListBoxBase<T>
{
public:
    // The priority argument is not used: a list box starts at 94. The last
    // two arguments are not used either (the screen size is read here).
    CListBox( CGraphics* pGraphics, CGui* pGui, const CString& Background, CPoint16 Position, CPoint16 Size,
              float fPriority, const CString& Name, int nStep, int nBorder, int nOrientation, int = 0, int = 0 )
        : CListBoxBase<T>( pGui ), _pGui( pGui ), _pGraphics( pGraphics ), _Position( Position ), _Size( Size ),
          _nStep( nStep ), _nBorder( nBorder )
    {
        (void)fPriority;
        (void)Name;
        const CPoint Screen = _pGraphics ? _pGraphics->GetScreenSize() : CPoint();
        this->SetAnchor( CAnchor( nOrientation, Screen.x, Screen.y ) );
        if ( !Background.IsEmpty() && _pGraphics )
        {
            _pBackground = _pGraphics->CreateObject( Background, nullptr, false );
            if ( _pBackground )
            {
                _pBackground->SetTextAlignment( static_cast<int32_t>( CShortPair( Size.x, Size.y ).GetPacked() ) );
                _pBackground->SetPosition( CPoint( Position.x, Position.y ) );
                _pBackground->Show();
                _pBackground->SetFrame( 1 );
            }
        }
        SetPriority( 94.0f );
        SetPosition( Position );
    }
    ~CListBox() override
    {
        if ( _pBackground && _pGraphics )
            _pGraphics->DeleteObject( _pBackground );
    }

    CPoint16 GetAnchoredPosition() const
    {
        return AnchorListBoxPosition( _Position, _Size, this->GetAnchor() );
    }
    float GetListPriority() const { return _fPriority; }
    CPoint16 GetListSize() const { return _Size; }
    CGraphicalObject* GetBackground() const { return _pBackground; }
    // A list drawn on a background of its own covers it while it is shown.
    void AddCoveredRects( std::vector<CRect16>& Rects ) const override { CGuiObject::AddShownSpriteRect( _pBackground, Rects ); }

    void SetPriority( float fPriority ) override
    {
        _fPriority = fPriority;
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->SetPriority( fPriority + 0.1f );
    }

    // Rows move with the list; a later layout places them from the anchor.
    void SetPosition( CPoint16 Position ) override
    {
        const CPoint16 Anchor = AnchorListBoxPosition( Position, _Size, this->GetAnchor() );
        if ( _pBackground )
            _pBackground->SetPosition( CPoint( Anchor.x, Anchor.y ) );
        const bool bAnchored = this->GetOrientation() != ORIENTATION_UPPER_LEFT;
        const int nDx = ( Position.x - _Position.x ) + ( bAnchored ? Position.x - Anchor.x : 0 );
        const int nDy = ( Position.y - _Position.y ) + ( bAnchored ? Position.y - Anchor.y : 0 );
        for ( CListOptionInterface* pRow : this->_Rows )
        {
            const CPoint16 Old = pRow->GetPosition();
            pRow->SetPosition( CPoint16( static_cast<int16_t>( Old.x + nDx ), static_cast<int16_t>( Old.y + nDy ) ) );
        }
        _Position = Position;
    }

    // An empty list without background stays where it is.
    void CenterAt( CPoint16 Point ) override
    {
        int nWidth = 0;
        int nHeight = 0;
        if ( _pBackground )
        {
            const SSize16 Size = _pBackground->GetSize();
            nWidth = Size.nWidth;
            nHeight = Size.nHeight;
        }
        else
        {
            if ( this->_Rows.empty() )
                return;
            nWidth = this->_Rows.front()->GetSize().x;
            for ( CListOptionInterface* pRow : this->_Rows )
                nHeight += _nStep + pRow->GetSize().y;
        }
        SetPosition( CPoint16( static_cast<int16_t>( Point.x - nWidth / 2 ), static_cast<int16_t>( Point.y - nHeight / 2 ) ) );
    }

    void Show() override
    {
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->Show();
        if ( _pBackground )
            _pBackground->Show();
    }
    void Hide() override
    {
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->Hide();
        if ( _pBackground )
            _pBackground->Hide();
    }

    // The ground stands behind the rows: as wide as the list and as high as
    // its rows with the border above and below; an empty list has none.
    void Layout() override
    {
        int nX = 0;
        int nY = 0;
        StartLayout( nX, nY );
        for ( CListOptionInterface* pRow : this->_Rows )
            PlaceRow( pRow, nX, nY );
        if ( this->_Rows.empty() )
            SetBackgroundSize( 0, 0 );
        else
            SetBackgroundSize( _Size.x, nY + _nBorder - GetAnchoredPosition().y );
    }

    virtual void AttachToLayer()
    {
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->AttachToLayer();
    }

    void Update( CInputDevice& Mouse ) override { _pMouse = &Mouse; }
    void Close() override
    {
        if ( _pBackground )
            _pBackground->Hide();
        CGuiObject::Close();
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->Close();
    }
    void SetLayer( CGraphicalObjectInterface* pLayer ) override
    {
        _pLayer = pLayer;
        AttachRowsToLayer();
    }

protected:
    // The start point of a layout; rows and background go under the layer.
    void StartLayout( int& nX, int& nY )
    {
        const CPoint16 Start = GetAnchoredPosition();
        nX = Start.x + _nBorder;
        nY = Start.y + _nBorder;
        if ( _pLayer )
            AttachRowsToLayer();
    }
    void PlaceRow( CListOptionInterface* pRow, int nX, int& nY )
    {
        nY += _nStep;
        pRow->SetPosition( CPoint16( static_cast<int16_t>( nX ), static_cast<int16_t>( nY ) ) );
        nY += pRow->GetSize().y;
    }
    void SetBackgroundSize( int nWidth, int nHeight )
    {
        if ( _pBackground )
            _pBackground->SetTextAlignment( static_cast<int32_t>(
                CShortPair( static_cast<int16_t>( nWidth ), static_cast<int16_t>( nHeight ) ).GetPacked() ) );
    }
    void AttachRowsToLayer()
    {
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->DetachFromLayer();
        if ( _pBackground )
            _pBackground->Detach();
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->SetLayer( _pLayer );
        if ( _pBackground && _pLayer )
            _pBackground->AttachTo( _pLayer );
    }

    float _fPriority = 0.0f;
    CGui* _pGui;
    CGraphics* _pGraphics;
    CGraphicalObjectInterface* _pLayer = nullptr;
    CGraphicalObject* _pBackground = nullptr;
    CPoint16 _Position;
    CPoint16 _Size;
    int _nStep;
    int _nBorder;
    CInputDevice* _pMouse = nullptr;
};

template <class T>
class CScrollingListBox : public CListBox<T>, private CScrollBarListener
{
public:
    CScrollingListBox( CGraphics* pGraphics, CGui* pGui, const CString& Background, CPoint16 Position,
                       CPoint16 Size, float fPriority, const CString& Name, int nStep, int nBorder,
                       int nOrientation, const CString& ScrollBarType )
        : CListBox<T>( pGraphics, pGui, Background, Position, Size, fPriority, Name, nStep, nBorder, nOrientation )
    {
        if ( pGui )
            _pScrollBar = pGui->CreateScrollBar( ScrollBarType );
        if ( CScrollBar* pBar = _pScrollBar.Get() )
        {
            pBar->SetSize( CShortPair( -1, Size.y ) );
            pBar->SetPosition( CShortPair( static_cast<int16_t>( Position.x + Size.x ), Position.y ) );
            pBar->AddListener( this );
            pBar->Hide();
        }
        SetPosition( Position );
    }
    // The bar is the GUI manager's; it stops telling this list.
    ~CScrollingListBox() override
    {
        if ( CScrollBar* pBar = _pScrollBar.Get() )
            pBar->RemoveListener( this );
    }

    CScrollBar* GetScrollBar() const { return _pScrollBar.Get(); }
    const std::vector<CListOptionInterface*>& GetHiddenRows() const { return _Hidden; }

    // The bar stands along the list's right edge.
    void SetPosition( CPoint16 Position ) override
    {
        const CPoint16 Anchor = AnchorListBoxPosition( Position, this->_Size, this->GetAnchor() );
        if ( CScrollBar* pBar = _pScrollBar.Get() )
            pBar->SetPosition( CShortPair( static_cast<int16_t>( Anchor.x + this->_Size.x ), Anchor.y ) );
        CListBox<T>::SetPosition( Position );
    }
    // The rows and the bar over whatever was put on the screen since.
    void AttachToLayer() override
    {
        CListBox<T>::AttachToLayer();
        if ( CScrollBar* pBar = _pScrollBar.Get() )
            pBar->Raise();
    }
    // The wheel over the list (or its bar) scrolls it, a step of the bar for
    // each update the wheel turned in, while there are rows to scroll.
    void Update( CInputDevice& Mouse ) override
    {
        CListBox<T>::Update( Mouse );
        CScrollBar* pBar = _pScrollBar.Get();
        CMouse* pMouse = dynamic_cast<CMouse*>( &Mouse );
        if ( !pBar || !pMouse || _Hidden.empty() )
            return;
        const int nWheel = pMouse->GetWheelDelta();
        if ( nWheel == 0 || !IsUnder( Mouse.GetPosition() ) )
            return;
        const CDiscreteRange Range = pBar->GetRange();
        const CFixed Step = nWheel > 0 ? -Range.GetStep() : Range.GetStep();
        const CFixed Value = std::clamp( CFixed( pBar->GetValue() ) + Step, Range.GetMinimum(), Range.GetMaximum() );
        pBar->SetValueFixed( Value );
    }
    // Whether a point lies over the list or its bar.
    bool IsUnder( CPoint Point ) const
    {
        const CPoint16 Start = this->GetAnchoredPosition();
        const int nBar = _pScrollBar.Get() ? _pScrollBar.Get()->GetWidth() : 0;
        return Point.x >= Start.x && Point.y >= Start.y && Point.x < Start.x + this->_Size.x + nBar &&
               Point.y < Start.y + this->_Size.y;
    }
    // Back to the first rows.
    void ScrollToTop()
    {
        if ( CScrollBar* pBar = _pScrollBar.Get() )
            pBar->SetValueFixed( pBar->GetRange().GetMinimum() );
    }
    void Show() override
    {
        CListBox<T>::Show();
        for ( CListOptionInterface* pRow : _Hidden )
            pRow->Hide();
        if ( CScrollBar* pBar = _pScrollBar.Get() )
            pBar->Show();
        Layout();
    }
    void Hide() override
    {
        CListBox<T>::Hide();
        if ( CScrollBar* pBar = _pScrollBar.Get() )
            pBar->Hide();
    }
    void Close() override
    {
        CListBox<T>::Close();
        if ( CScrollBar* pBar = _pScrollBar.Get() )
            pBar->Close();
    }
    // The bar, as the rows, stands at screen positions: it keeps to the
    // sprite layer (under a window's root it would be moved by the window's
    // corner, off the screen) and is raised over the window with the rows.
    void SetLayer( CGraphicalObjectInterface* pLayer ) override { CListBox<T>::SetLayer( pLayer ); }

    // A scrolling list's ground covers the whole list, scrolled or not.
    // Rows that do not all fit are shown from the one the bar points at, as
    // many whole rows as fit (rows may differ in height); at the bar's end
    // the last rows show.
    void Layout() override
    {
        CListBox<T>::Layout();
        this->SetBackgroundSize( this->_Size.x, this->_Size.y );
        CScrollBar* pBar = _pScrollBar.Get();
        _Hidden.clear();
        const CPoint16 Start = this->GetAnchoredPosition();
        const int nX = Start.x + this->_nBorder;
        int nY = Start.y + this->_nBorder;
        const int nBottom = Start.y + this->_Size.y - this->_nBorder;
        const int n = static_cast<int>( this->_Rows.size() );
        const int nStep = this->_nStep;
        const auto Height = [&]( int i ) { return nStep + this->_Rows[static_cast<size_t>( i )]->GetSize().y; };
        int nNeeded = 0;
        for ( int i = 0; i < n; ++i )
            nNeeded += Height( i );
        if ( nY + nNeeded <= nBottom )
        {
            if ( _bHideBar && pBar )
                pBar->Hide();
            for ( CListOptionInterface* pRow : this->_Rows )
            {
                this->PlaceRow( pRow, nX, nY );
                if ( _bShowRows )
                    pRow->Show();
            }
            return;
        }
        if ( pBar )
            pBar->Show();
        // The first row of the last rows that fit together.
        int nLastFirst = n - 1;
        for ( int i = n - 1, nUsed = 0; i >= 0; --i )
        {
            nUsed += Height( i );
            if ( nY + nUsed > nBottom )
                break;
            nLastFirst = i;
        }
        // The bar's value is the fraction scrolled, whatever its own range:
        // 0 shows the first rows, from 1 on the last (the lobby's ladder and
        // chat rely on it).
        const float fValue = pBar ? std::clamp( pBar->GetValue(), 0.0f, 1.0f ) : 0.0f;
        const int nFirst = std::clamp( static_cast<int>( fValue * static_cast<float>( nLastFirst ) + 0.5f ), 0, nLastFirst );
        bool bFull = false;
        for ( int i = 0; i < n; ++i )
        {
            CListOptionInterface* pRow = this->_Rows[static_cast<size_t>( i )];
            bFull = bFull || ( i >= nFirst && nY + Height( i ) > nBottom );
            if ( i < nFirst || bFull )
            {
                pRow->Hide();
                _Hidden.push_back( pRow );
                continue;
            }
            this->PlaceRow( pRow, nX, nY );
            if ( _bShowRows )
                pRow->Show();
        }
    }

private:
    void OnValueSet( CScrollBar*, CFixed ) override { Layout(); }

    CWidgetRef<CScrollBar> _pScrollBar;
    std::vector<CListOptionInterface*> _Hidden;
    bool _bShowRows = true;
    bool _bHideBar = true;
};

// Whether the rows of a spread list are avatars, which lay out their own way.
template <class T>
struct CSpreadLayoutTraits
{
    static constexpr bool IS_AVATAR = false;
};

template <class T>
class CSpreadListBox : public CListBoxBase<T>, public CChoiceListener<T>
{
public:
    CSpreadListBox( CGui* pGui, float fX, float fY, CPoint16 Size, bool bLayout2D, bool bLayout3D, bool bSpread,
                    bool bSingleChoice, bool bAvatarDepth = false )
        : CListBoxBase<T>( pGui ), _fX( fX ), _fY( fY ), _Size( Size ), _bLayout2D( bLayout2D ),
          _bLayout3D( bLayout3D ), _bSpread( bSpread ), _bAvatarDepth( bAvatarDepth )
    {
        this->SetSingleChoice( bSingleChoice );
        this->AddListener( this );
        SetPosition( CPoint16( static_cast<int16_t>( fX ), static_cast<int16_t>( fY ) ) );
    }
    ~CSpreadListBox() override { this->RemoveListener( this ); }

    void SetPriority( float ) override {}
    void SetPosition( CPoint16 Position ) override
    {
        const int nDx = static_cast<int>( Position.x - _fX );
        const int nDy = static_cast<int>( Position.y - _fY );
        for ( CListOptionInterface* pRow : this->_Rows )
        {
            const CPoint16 Base = pRow->GetBasePosition();
            pRow->SetPosition( CPoint16( static_cast<int16_t>( Base.x + nDx ), static_cast<int16_t>( Base.y + nDy ) ) );
        }
        _fX = Position.x;
        _fY = Position.y;
    }
    void Show() override
    {
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->Show();
    }
    void Hide() override
    {
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->Hide();
    }
    // The rows stand loose on the screen: each covers what it covers.
    void AddCoveredRects( std::vector<CRect16>& Rects ) const override
    {
        for ( const CListOptionInterface* pRow : this->_Rows )
            pRow->AddCoveredRects( Rects );
    }
    void Update( CInputDevice& Mouse ) override
    {
        _pMouse = &Mouse;
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->Update( Mouse );
    }
    void Close() override
    {
        CGuiObject::Close();
        for ( CListOptionInterface* pRow : this->_Rows )
            pRow->Close();
    }
    void OnChoiceChanged( CChoiceInterface<T>* ) override { Layout(); }
    // Brings an avatar row nearer to the camera (laid out at the next Layout).
    void SetAvatarDepth( bool bDepth ) { _bAvatarDepth = bDepth; }
    bool GetAvatarDepth() const { return _bAvatarDepth; }

    void Layout() override
    {
        const size_t n = this->_Rows.size();
        if ( _bLayout2D )
        {
            if ( !_bSpread || n == 0 )
                return;
            const int nGap = static_cast<uint16_t>( _Size.x ) / static_cast<int>( n + 1 );
            const float fY = CSpreadLayoutTraits<T>::IS_AVATAR ? _fY + 10.0f : _fY;
            for ( size_t i = 1; i <= n; ++i )
                this->_Rows[i - 1]->SetPosition( CPoint16( static_cast<int16_t>( _fX + static_cast<float>( i ) * static_cast<float>( nGap ) ),
                                                          static_cast<int16_t>( fY ) ) );
        }
        else if ( _bLayout3D )
        {
            if constexpr ( CSpreadLayoutTraits<T>::IS_AVATAR )
                CSpreadLayoutTraits<T>::Layout3D( this->GetItems(), _bAvatarDepth );
            else
            {
                float t = 0.0f;
                for ( CListOptionInterface* pRow : this->_Rows )
                {
                    pRow->Place3D( CVector3( t - 1.0f, -1.0f, 0.0f ) );
                    t += 0.4f;
                }
            }
        }
    }

private:
    float _fX;
    float _fY;
    CPoint16 _Size;
    bool _bLayout2D;
    bool _bLayout3D;
    bool _bSpread;
    bool _bAvatarDepth;
    CInputDevice* _pMouse = nullptr;
};

#endif
