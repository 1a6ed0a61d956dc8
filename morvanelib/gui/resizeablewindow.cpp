#include "gui/resizeablewindow.h"

#include <algorithm>

#include "foundation/exception.h"
#include "foundation/log.h"
#include "graphics/graphics.h"
#include "gui/buttondragresizeable.h"
#include "gui/3dbutton.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/windowtype.h"
#include "system/inputdevice.h"

namespace
{
// Where a scroll bar stands inside the frame, from its sides.
const int SCROLL_BAR_INSET = 20;

// How the log names this kind of window when a lookup misses.
const char* const WINDOW_KIND = "resizeable window";
} // namespace

// Both the graphics and the type are used without a test and must not be null. The size read from
// the type is passed to the frame below; from then on FrameSize asks the frame, and _Size counts
// only while there is none.
CResizeableWindow::CResizeableWindow( CGraphics* pGraphics, CGui* pOwner, CWindowType* pType )
    : CGuiObject( pOwner ), _pGraphics( pGraphics ), _pType( pType ),
      _Size( pType->GetSize().x, pType->GetSize().y ), _nMoveable( pType->GetMoveable() ),
      _Root( uint16_t( pGraphics->GetScreenSize().x ), uint16_t( pGraphics->GetScreenSize().y ) )
{
    const CString& Background = pType->GetBackground();
    const CString& Horizontal = pType->GetHorizontalBorder();
    const CString& Vertical = pType->GetVerticalBorder();
    // One border type serves two edges: the horizontal one makes top and bottom, the vertical one
    // left and right. The parts are held by references that are tested before use, since a part
    // may be missing.
    _Frame.Reset( pType->CreateResizeableDragChild( Background ) );
    _TopEdge.Reset( pType->CreateResizeableDragChild( Horizontal ) );
    _RightEdge.Reset( pType->CreateResizeableDragChild( Vertical ) );
    _LeftEdge.Reset( pType->CreateResizeableDragChild( Vertical ) );
    _BottomEdge.Reset( pType->CreateResizeableDragChild( Horizontal ) );

    // The frame's and the edges' types are not buttons of the window.
    for ( const CString& Name : pType->GetButtonNames() )
    {
        if ( Name == Background || Name == Horizontal || Name == Vertical )
            continue;
        if ( CButtonStandard* pButton = pType->CreateButtonChild( Name, nullptr ) )
            _Buttons.Add( Name, pButton );
    }
    for ( const CString& Name : pType->GetTextBoxNames() )
        if ( CTextBox* pBox = pType->CreateTextBoxChild( Name, nullptr ) )
        {
            pBox->ShowText();
            _TextBoxes.Add( Name, pBox );
        }

    if ( CButtonDragResizeable* pFrame = _Frame.Get() )
    {
        pFrame->AddListener( &_MoveListener );
        pFrame->SetGrab( true, this );
        pFrame->SetSize( _Size.GetFirst(), _Size.GetSecond() );
    }
    _Position = CShortPair( pType->GetPosition().x, pType->GetPosition().y );
    // Only these two edges are listened to, so resizing keeps the window's top-left corner where
    // it is.
    for ( CButtonDragResizeable* pEdge : { _RightEdge.Get(), _BottomEdge.Get() } )
        if ( pEdge )
            pEdge->AddListener( &_ResizeListener );

    // The bars start with the frame's own size as their range: a frame of 300 x 200 gives 0 to 300
    // across and 0 to 200 down, in steps of 1. Resize later fits the ranges to the content.
    const CShortPair Frame = FrameSize();
    _Scroll.Reset( pType->CreateScrollBarChild( CString( "Scroll" ) ) );
    if ( CScrollBar* pBar = _Scroll.Get() )
    {
        pBar->SetRange( CDiscreteRange( CFixed( 0 ), CFixed( int( Frame.GetFirst() ) ), CFixed( 1 ) ) );
        pBar->AddListener( &_HorizontalListener );
        pBar->SetValue( 0 );
    }
    _Scroll2.Reset( pType->CreateScrollBarChild( CString( "Scroll2" ) ) );
    if ( CScrollBar* pBar = _Scroll2.Get() )
    {
        pBar->SetRange( CDiscreteRange( CFixed( 0 ), CFixed( int( Frame.GetSecond() ) ), CFixed( 1 ) ) );
        pBar->AddListener( &_VerticalListener );
        pBar->SetValue( 0 );
    }
    SetPriority( 94.0f );
    SetPosition( _Position );
    Layout();
}

CResizeableWindow::~CResizeableWindow()
{
    // Parts that outlive the window forget it.
    if ( CButtonDragResizeable* pFrame = _Frame.Get() )
    {
        pFrame->RemoveListener( &_MoveListener );
        pFrame->SetGrab( false, nullptr );
    }
    // The listeners are members of this window, so a part still holding one after this point would
    // call into a destroyed object. The top and left edges were given none.
    for ( CButtonDragResizeable* pEdge : { _RightEdge.Get(), _BottomEdge.Get() } )
        if ( pEdge )
            pEdge->RemoveListener( &_ResizeListener );
    if ( CScrollBar* pBar = _Scroll.Get() )
        pBar->RemoveListener( &_HorizontalListener );
    if ( CScrollBar* pBar = _Scroll2.Get() )
        pBar->RemoveListener( &_VerticalListener );
}

// Covers the children held by name; the frame, the edges and the scroll bars are handled
// separately by the callers. The function is passed on as it is, without std::forward, because it
// is used five times and a forwarded one could be moved from after the first.
template <class F>
void CResizeableWindow::ForEachChild( F&& f )
{
    _Buttons.ForEach( f );
    _TextBoxes.ForEach( f );
    _StandInEditBoxes.ForEach( f );
    _StandInIcons.ForEach( f );
    _StandInCheckBoxes.ForEach( f );
}

CShortPair CResizeableWindow::FrameSize() const
{
    CButtonDragResizeable* pFrame = _Frame.Get();
    return pFrame ? pFrame->GetSize() : _Size;
}

// Uses the position as placed, not the base position that SetPosition starts from, because Layout
// compares the box with the frame's rectangle.
CResizeableWindow::SBox CResizeableWindow::BoxOf( CButtonStandard* pButton ) const
{
    const CShortPair Size = pButton->GetSpriteSize();
    return { pButton->GetPosition().GetFirst(), pButton->GetPosition().GetSecond(), Size.GetFirst(),
             Size.GetSecond() };
}

CResizeableWindow::SBox CResizeableWindow::BoxOf( CTextBox* pBox ) const
{
    const CShortPair Size = pBox->GetSize();
    return { pBox->GetPosition().GetFirst(), pBox->GetPosition().GetSecond(), Size.GetFirst(), Size.GetSecond() };
}

// Noting the mouse position here makes the difference used by Move and Resize the movement since
// this update. The device is kept by address, so it has to live until the next update replaces it.
void CResizeableWindow::Update( CInputDevice& Mouse )
{
    _pMouse = &Mouse;
    _LastMouse = Mouse.GetPosition();
    _bHandledThisFrame = false;
}

// The parts get fixed steps above the window's priority: at 94 the frame has 94, the edges 94.01,
// the children 94.1 and the scroll bars 94.2. The steps stay below 1, so windows whose priorities
// are a whole number apart do not mix their parts.
void CResizeableWindow::SetPriority( float fPriority )
{
    CGuiObject::SetPriority( fPriority );
    ForEachChild( [&]( CGuiObject* pChild ) { pChild->SetPriority( fPriority + 0.1f ); } );
    for ( CScrollBar* pBar : { _Scroll.Get(), _Scroll2.Get() } )
        if ( pBar )
            pBar->SetPriority( fPriority + 0.2f );
    if ( CButtonDragResizeable* pFrame = _Frame.Get() )
        pFrame->SetPriority( fPriority );
    for ( CButtonDragResizeable* pEdge : { _TopEdge.Get(), _RightEdge.Get(), _LeftEdge.Get(), _BottomEdge.Get() } )
        if ( pEdge )
            pEdge->SetPriority( fPriority + 0.01f );
}

void CResizeableWindow::Show()
{
    if ( CButtonDragResizeable* pFrame = _Frame.Get() )
        pFrame->Show();
    // The scroll bars are not shown here, because Layout decides that by whether the content
    // overflows.
    ForEachChild( []( CGuiObject* pChild ) { pChild->Show(); } );
}

void CResizeableWindow::Hide()
{
    // Runs before the parts are hidden, so whoever is notified still finds them as they were.
    NotifyHide();
    if ( CButtonDragResizeable* pFrame = _Frame.Get() )
        pFrame->Hide();
    ForEachChild( []( CGuiObject* pChild ) { pChild->Hide(); } );
}

void CResizeableWindow::Close()
{
    CGuiObject::Close();
    ForEachChild( []( CGuiObject* pChild ) { pChild->Close(); } );
    if ( CButtonDragResizeable* pFrame = _Frame.Get() )
        pFrame->Close();
    // The window made its edges and bars: they go with it.
    for ( CButtonDragResizeable* pEdge : { _TopEdge.Get(), _RightEdge.Get(), _LeftEdge.Get(), _BottomEdge.Get() } )
        if ( pEdge )
            pEdge->Close();
    for ( CScrollBar* pBar : { _Scroll.Get(), _Scroll2.Get() } )
        if ( pBar )
            pBar->Close();
}

void CResizeableWindow::SetPosition( CShortPair Position )
{
    _Position = Position;
    const int x = Position.GetFirst(), y = Position.GetSecond();
    const CShortPair Frame = FrameSize();
    const int w = Frame.GetFirst(), h = Frame.GetSecond();
    // A child stands at its base position plus the window's position minus the scroll offset: base
    // 30 in a window at 100, scrolled by 20, gives 110. Starting from the base and not from the
    // current place keeps repeated calls from adding up.
    _Buttons.ForEach( [&]( CButtonStandard* pButton ) {
        const CShortPair Base = pButton->GetPositionValue();
        pButton->SetPosition( CShortPair( int16_t( Base.GetFirst() + x - _nScrollX ),
                                          int16_t( Base.GetSecond() + y - _nScrollY ) ) );
    } );
    _TextBoxes.ForEach( [&]( CTextBox* pBox ) {
        const CShortPair Base = pBox->GetBasePosition();
        pBox->SetPosition(
            CShortPair( int16_t( Base.GetFirst() + x - _nScrollX ), int16_t( Base.GetSecond() + y - _nScrollY ) ) );
    } );
    // The scroll bars take their place from the centre of the screen.
    const CPoint Screen = _pGraphics->GetScreenSize();
    // On an 800 x 600 screen the centre is (400, 300). For a frame of 300 x 200 at (100, 50), the
    // horizontal bar goes to 100 + 20 - 400 = -280 and 50 + 200 - 20 - 300 = -70.
    const int cx = Screen.x / 2, cy = Screen.y / 2;
    if ( CScrollBar* pBar = _Scroll.Get() )
        pBar->SetPosition( CShortPair( int16_t( x + SCROLL_BAR_INSET - cx ), int16_t( y + h - SCROLL_BAR_INSET - cy ) ) );
    if ( CScrollBar* pBar = _Scroll2.Get() )
        pBar->SetPosition( CShortPair( int16_t( x + w - SCROLL_BAR_INSET - cx ), int16_t( y + SCROLL_BAR_INSET - cy ) ) );
    if ( CButtonDragResizeable* pFrame = _Frame.Get() )
        pFrame->SetPosition( Position );
    auto Place = [&]( const CWidgetRef<CButtonDragResizeable>& Edge, int ex, int ey ) {
        if ( CButtonDragResizeable* pEdge = Edge.Get() )
            pEdge->SetPosition( CShortPair( int16_t( ex ), int16_t( ey ) ) );
    };
    // The edges lie outside the frame. Top and left start 6 pixels before it and, being 5 thick,
    // end one pixel short of it; bottom and right start exactly at its far sides.
    Place( _TopEdge, x - 6, y - 6 );
    Place( _BottomEdge, x - 6, y + h );
    Place( _RightEdge, x + w, y - 6 );
    Place( _LeftEdge, x - 6, y - 6 );
}

// Works from the children's current positions, so it has to follow SetPosition whenever the
// window, its size or a scroll offset has changed.
void CResizeableWindow::Layout()
{
    const int x = _Position.GetFirst(), y = _Position.GetSecond();
    const CShortPair Frame = FrameSize();
    const int w = Frame.GetFirst(), h = Frame.GetSecond();
    bool bWide = false, bTall = false;
    auto Crop = [&]( const SBox& Box, auto* pChild, auto&& Apply ) {
        // One child reaching past a side is enough, and later children that fit do not clear the
        // flag.
        bWide = bWide || Box.x < x || Box.x + Box.w > x + w;
        bTall = bTall || Box.y < y || Box.y + Box.h > y + h;
        // Each value is how far the box sticks out on that side, or 0. With a frame from 100 to
        // 400, a box at 380 that is 50 wide ends at 430 and loses 30 on the right.
        const int nRight = std::max( 0, Box.x + Box.w - ( x + w ) );
        const int nBottom = std::max( 0, Box.y + Box.h - ( y + h ) );
        const int nLeft = std::max( 0, x - Box.x );
        const int nTop = std::max( 0, y - Box.y );
        // Capped to 16 bits because a larger value would wrap in the cast and crop too little. The
        // order is right, bottom, left, top, and the lambdas below rely on it.
        Apply( pChild, uint16_t( std::min( nRight, 0xFFFF ) ), uint16_t( std::min( nBottom, 0xFFFF ) ),
               uint16_t( std::min( nLeft, 0xFFFF ) ), uint16_t( std::min( nTop, 0xFFFF ) ) );
    };
    _Buttons.ForEach( [&]( CButtonStandard* pButton ) {
        Crop( BoxOf( pButton ), pButton, []( CButtonStandard* p, uint16_t r, uint16_t b, uint16_t l, uint16_t t ) {
            p->SetCrop( r, b, l, t );
        } );
    } );
    _TextBoxes.ForEach( [&]( CTextBox* pBox ) {
        Crop( BoxOf( pBox ), pBox, []( CTextBox* p, uint16_t r, uint16_t b, uint16_t l, uint16_t t ) {
            p->SetVisiblePart( r, b, l, t );
        } );
    } );
    if ( CScrollBar* pBar = _Scroll.Get() )
    {
        if ( bWide )
            pBar->Show();
        else
            pBar->Hide();
        // The 40 is SCROLL_BAR_INSET at both ends, so a frame 300 wide has a bar of 260. The two
        // numbers have to change together.
        pBar->SetSize( CShortPair( int16_t( w - 40 ), -1 ) );
    }
    if ( CScrollBar* pBar = _Scroll2.Get() )
    {
        if ( bTall )
            pBar->Show();
        else
            pBar->Hide();
        pBar->SetSize( CShortPair( -1, int16_t( h - 40 ) ) );
    }
    // Ten pixels longer than the frame, to reach past its corners: for a frame from 100 to 400 the
    // top edge starts at 94 and ends at 404.
    for ( CButtonDragResizeable* pEdge : { _TopEdge.Get(), _BottomEdge.Get() } )
        if ( pEdge )
            pEdge->SetSize( int16_t( w + 10 ), 5 );
    for ( CButtonDragResizeable* pEdge : { _LeftEdge.Get(), _RightEdge.Get() } )
        if ( pEdge )
            pEdge->SetSize( 5, int16_t( h + 10 ) );
}

void CResizeableWindow::Move()
{
    // Several parts may report in one update, but only the first report moves the window;
    // otherwise the same mouse movement would be added more than once. A resize in progress also
    // blocks moving.
    if ( _bHandledThisFrame || _bResizing || !_pMouse )
        return;
    _bHandledThisFrame = true;
    if ( _nMoveable == 0 )
        return;
    const CPoint Current = _pMouse->GetPosition();
    // A default position counts as not known yet, so the window starts with no movement instead of
    // jumping.
    if ( _LastMouse == CPoint() )
        _LastMouse = Current;
    int x = int16_t( _Position.GetFirst() + ( Current.x - _LastMouse.x ) );
    int y = int16_t( _Position.GetSecond() + ( Current.y - _LastMouse.y ) );
    const CPoint Screen = _pGraphics->GetScreenSize();
    // The window's corner is kept on the screen, at least 5 pixels from the right and lower sides:
    // on a screen 800 wide, 900 becomes 795 and -12 becomes 0. The lower limit is applied last, so
    // it wins if the two conflict.
    if ( x > Screen.x - 5 )
        x = Screen.x - 5;
    if ( y > Screen.y - 5 )
        y = Screen.y - 5;
    if ( x < 1 )
        x = 0;
    if ( y < 1 )
        y = 0;
    SetPosition( CShortPair( int16_t( x ), int16_t( y ) ) );
    Layout();
}

void CResizeableWindow::Resize()
{
    // Set before the early return, so that Move is held back even when this update has already
    // been handled.
    _bResizing = true;
    if ( _bHandledThisFrame || !_pMouse )
        return;
    _bHandledThisFrame = true;
    const CPoint Current = _pMouse->GetPosition();
    if ( _LastMouse == CPoint() )
        _LastMouse = Current;
    const int dx = Current.x - _LastMouse.x, dy = Current.y - _LastMouse.y;
    const CShortPair Frame = FrameSize();
    const int w = Frame.GetFirst(), h = Frame.GetSecond();
    const int x = _Position.GetFirst(), y = _Position.GetSecond();
    const CPoint Screen = _pGraphics->GetScreenSize();
    CButtonDragResizeable* pFrame = _Frame.Get();
    // Width and height are accepted or refused together: a drag that breaks one limit changes
    // neither. On a screen 800 wide, a window at 100 that is 300 wide can grow by at most 394,
    // since 100 + 394 + 300 = 794 is still below 795.
    if ( pFrame && w + dx > MINIMUM_SIZE && h + dy > MINIMUM_SIZE && x + dx + w < Screen.x - 5 &&
         y + dy + h < Screen.y - 5 )
    {
        pFrame->SetSize( int16_t( w + dx ), int16_t( h + dy ) );
        const int nWidth = w + dx, nHeight = h + dy;
        // The start values lie outside normal positions so that the first box replaces them.
        // Without children the extent comes out as -32000 - 32000 = -64000, which is smaller than
        // the frame, and the range falls back to the frame's size.
        int nTop = 32000, nBottom = -32000, nLeft = 32000, nRight = -32000;
        auto Extend = [&]( const SBox& Box ) {
            nTop = std::min( nTop, Box.y );
            nBottom = std::max( nBottom, Box.y + Box.h );
            nLeft = std::min( nLeft, Box.x );
            nRight = std::max( nRight, Box.x + Box.w );
        };
        _Buttons.ForEach( [&]( CButtonStandard* p ) { Extend( BoxOf( p ) ); } );
        _TextBoxes.ForEach( [&]( CTextBox* p ) { Extend( BoxOf( p ) ); } );
        // Extents are differences between children, so neither the window's position nor the
        // scroll offset affects them.
        const int nContentHeight = nBottom - nTop, nContentWidth = nRight - nLeft;
        // Content larger than the frame gives a range of just the excess: 500 pixels of content in
        // a height of 200 scroll from 0 to 300. Content of 150 fits, and the range is the height,
        // 0 to 200.
        if ( CScrollBar* pBar = _Scroll2.Get() )
            pBar->SetRange( CDiscreteRange( CFixed( 0 ),
                                            CFixed( nHeight < nContentHeight ? nContentHeight - nHeight : nHeight ),
                                            CFixed( 1 ) ) );
        if ( CScrollBar* pBar = _Scroll.Get() )
            pBar->SetRange( CDiscreteRange( CFixed( 0 ),
                                            CFixed( nWidth < nContentWidth ? nContentWidth - nWidth : nWidth ),
                                            CFixed( 1 ) ) );
    }
    // The position is unchanged, but the far edges and the bars depend on the frame's size and
    // have to be placed again.
    SetPosition( _Position );
    Layout();
}

void CResizeableWindow::Scroll( bool bHorizontal )
{
    CScrollBar* pBar = bHorizontal ? _Scroll.Get() : _Scroll2.Get();
    if ( !pBar )
        return;
    // The offset is stored first because SetPosition subtracts it from the children's places: a
    // value of 20 shifts them 20 pixels left or up.
    const int16_t nOffset = int16_t( pBar->GetValue() );
    if ( bHorizontal )
        _nScrollX = nOffset;
    else
        _nScrollY = nOffset;
    SetPosition( _Position );
    Layout();
}

void CResizeableWindow::SetMoveable( bool )
{
    // The argument is ignored, and _nMoveable keeps the value the type gave it in the constructor.
    MORVANE_ASSERT( NULL ); // a resizeable window is always moved by its frame
}

void CResizeableWindow::BringToFront()
{
    // Nothing is reordered here; the parts keep the priorities that SetPriority gave them.
    MORVANE_ASSERT( NULL );
}

CGuiObject* CResizeableWindow::GetObject( const CString& Name )
{
    // Buttons are searched before text boxes, so a name used by both gives the button. A name
    // found in neither is answered with a button, whatever kind the caller had in mind.
    CGuiObject* pFound = _Buttons.Get( Name );
    if ( !pFound )
        pFound = _TextBoxes.Get( Name );
    if ( !pFound )
    {
        ReportMissingChild( WINDOW_KIND, "false", Name );
        pFound = StandInButton( Name );
    }
    return pFound;
}

CButton* CResizeableWindow::GetButton( const CString& Name )
{
    CButton* pButton = _Buttons.Get( Name );
    if ( !pButton )
    {
        ReportMissingChild( WINDOW_KIND, "_buttons.Get( name )", Name );
        pButton = StandInButton( Name );
    }
    return pButton;
}

CButtonStandard* CResizeableWindow::StandInButton( const CString& Name )
{
    // The owner is used without a test, so the window needs a manager before a lookup may miss.
    // The button is created at (0, 0) under the screen-sized _Root, not under the frame.
    CGui* pGui = GetOwner();
    return KeepStandIn( _Buttons, Name,
                        pGui->GetStandInType<CButtonType>()->CreateButton( _pGraphics, pGui, &_Root, 0, 0 ) );
}

CTextBox* CResizeableWindow::GetTextBox( const CString& Name )
{
    // The maker is passed as a function, so that a box need be created only when the name is not
    // found.
    return FindOrStandIn( _TextBoxes, Name, WINDOW_KIND, "_textBoxes.Get( name )", [ this ] {
        return GetOwner()->GetStandInType<CTextBoxType>()->CreateInstance( _pGraphics, GetOwner(), &_Root, 0, 0 );
    } );
}

CEditBox* CResizeableWindow::GetEditBox( const CString& Name )
{
    // The constructor makes no edit boxes from the window type, so the first request for a name
    // misses.
    return FindOrStandIn( _StandInEditBoxes, Name, WINDOW_KIND, "false", [ this ] {
        return GetOwner()->GetStandInType<CEditBoxType>()->CreateInstance( _pGraphics, GetOwner(), &_Root, 0, 0 );
    } );
}

C3dIcon* CResizeableWindow::GetIcon( const CString& Name )
{
    // A name that is already kept is returned without another assertion.
    C3dIcon* pIcon = _StandInIcons.Get( Name );
    if ( !pIcon )
    {
        MORVANE_ASSERT( NULL ); // a resizeable window holds no icons
        CGui* pGui = GetOwner();
        pIcon = KeepStandIn( _StandInIcons, Name,
                             pGui->GetStandInType<CIconType>()->CreateInstance( _pGraphics, pGui, nullptr, &_Root, 0,
                                                                                 0 ) );
    }
    return pIcon;
}

CCheckBox* CResizeableWindow::GetCheckBox( const CString& Name )
{
    CCheckBox* pBox = _StandInCheckBoxes.Get( Name );
    if ( !pBox )
    {
        MORVANE_ASSERT( NULL ); // nor check boxes
        CGui* pGui = GetOwner();
        // Check boxes have no type of their own here: they are made from a button type, as radio
        // button groups do.
        pBox = KeepStandIn( _StandInCheckBoxes, Name,
                            pGui->GetStandInType<CButtonType>()->CreateCheckBox( _pGraphics, pGui, &_Root, 0, 0 ) );
    }
    return pBox;
}

CShortPair& CResizeableWindow::GetHandleSize( CShortPair& Size )
{
    // The size of the frame alone, without the edges around it. The caller's object is filled and
    // returned, so no reference to a member gets out.
    Size = FrameSize();
    return Size;
}

CShortPair& CResizeableWindow::GetPosition( CShortPair& Position )
{
    // The frame's top-left corner; the top and left edges start 6 pixels before it.
    Position = _Position;
    return Position;
}
