/*
 * Builds a window's widgets from its type, hangs them on one root and answers lookups, key presses
 * and drags for them. The window's position is kept as an offset from an anchor on the screen;
 * GetTopLeft turns it into a screen corner and SetPosition moves the root there, so Move and
 * PlaceAt both work by changing the offset. Update must have delivered the mouse before a drag can
 * do anything: the handle's listener then calls Move. Show and BringToFront draw on one shared
 * counter, which CGui compares to find the window on top.
 */
#include "gui/fixedwindow.h"

#include <algorithm>
#include <string>

#include "foundation/exception.h"
#include "foundation/log.h"
#include "graphics/graphics.h"
#include "graphicstypes/tiledsprites.h"
#include "gui/3dbutton.h"
#include "gui/buttondrag.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/windowtype.h"
#include "system/inputdevice.h"

namespace
{
// How the log names this kind of window when a lookup misses.
const char* const WINDOW_KIND = "window";

// Every show or raise of any window counts on from here.
uint64_t s_nLastRaise = 0;

// The names of the buttons that Esc and Enter press, in the order they are
// looked for: the screens' own conventions for cancelling, closing and
// going back; for a message that has none of those, its OK; and for
// confirming.
const char* const CANCEL_BUTTONS[] = { "CancelButton", "CloseButton", "WinCloseButton", "BackButton", "Backbutton" };
// The order is the priority: GetDefaultButton takes the first of these that can be pressed now.
const char* const CONFIRM_BUTTONS[] = { "OKButton",      "OK_Button",     "SaveButton",
                                        "ApplyButton",   "StartButton",   "StartGameButton",
                                        "MustRestart_OK_Button", "WriteFailed_OK_Button", "OkEndOfYearDialogButton",
                                        "OKPreferencesButton", "ContinueButton" };

// Whether a button can be pressed now: up and enabled.
bool IsPressable( CButton* pButton )
{
    // A button of another class, or one without a sprite, counts as not pressable, so the key
    // lookups return no such button.
    auto* pStandard = dynamic_cast<CButtonStandard*>( pButton );
    return pStandard && pStandard->GetState() != CButton::STATE_DISABLED && pStandard->GetSprite() &&
           pStandard->GetSprite()->IsVisible();
}
} // namespace

// The root comes first because the widgets hang on it, and the handle comes before the other
// widgets because CheckBounds measures them against its sprite. Where a factory returns null the
// name is not filed, and a later lookup of it is treated as a miss.
CFixedWindow::CFixedWindow( CGraphics* pGraphics, CGui* pOwner, CWindowType* pType, CScene* pScene )
    : CGuiObject( pOwner ), _pGraphics( pGraphics ), _pType( pType ), _nMoveable( pType->GetMoveable() ),
      _Root( uint16_t( pGraphics->GetScreenSize().x ), uint16_t( pGraphics->GetScreenSize().y ) )
{
    // GetTopLeft uses only the orientation of this anchor and takes the screen size afresh, so the
    // size given here does not fix the window's place.
    SetAnchor( CAnchor( pType->GetOrientation(), ScreenSize().x, ScreenSize().y ) );
    // Named after its type, so that a look at the layer tells what it is.
    _Root.SetName( pType->GetName() );
    _pGraphics->AttachToSpriteLayer( &_Root );
    _Position = CShortPair( pType->GetPosition().x, pType->GetPosition().y );

    // Without a background there is no handle: the window has nothing to be dragged by,
    // CheckBounds checks nothing and AddCoveredRects adds nothing.
    if ( !pType->GetBackground().IsEmpty() )
        _Handle.Reset( pType->CreateDragButtonChild( pType->GetBackground(), &_Root ) );
    // A background of tiles covers the whole window, however wide it is:
    // its corners stay as drawn, its edges and middle repeat.
    if ( CButtonDrag* pHandle = _Handle.Get() )
        if ( auto* pTiles = dynamic_cast<CTiledSprite*>( pHandle->GetSprite() ) )
            pTiles->SetTextAlignment( int32_t( CShortPair( pType->GetSize().x, pType->GetSize().y ).GetPacked() ) );

    for ( const CString& Name : pType->GetIconNames() )
        if ( C3dIcon* pIcon = pType->CreateIconChild( Name, &_Root, pScene ) )
        {
            pIcon->Show();
            CheckBounds( pIcon );
            _Icons.Add( Name, pIcon );
        }
    for ( const CString& Name : pType->GetButtonNames() )
        if ( CButtonStandard* pButton = pType->CreateButtonChild( Name, &_Root ) )
        {
            CheckBounds( pButton );
            _Buttons.Add( Name, pButton );
        }
    for ( const CString& Name : pType->GetMultiSpriteButtonNames() )
        if ( CButtonMultiSprite* pButton = pType->CreateMultiSpriteButtonChild( Name, &_Root ) )
        {
            CheckBounds( pButton );
            _MultiSpriteButtons.Add( Name, pButton );
        }
    for ( const CString& Name : pType->GetTextBoxNames() )
        if ( CTextBox* pBox = pType->CreateTextBoxChild( Name, &_Root ) )
        {
            pBox->ShowText();
            CheckBounds( pBox );
            _TextBoxes.Add( Name, pBox );
        }
    for ( const CString& Name : pType->Get3dButtonNames() )
        if ( C3dButton* pButton = pType->Create3dButtonChild( Name, pScene ) )
        {
            pButton->Show();
            CheckBounds( pButton );
            _3dButtons.Add( Name, pButton );
        }
    for ( const CString& Name : pType->GetEditBoxNames() )
        if ( CEditBox* pBox = pType->CreateEditBoxChild( Name, &_Root ) )
        {
            pBox->Show();
            CheckBounds( pBox );
            _EditBoxes.Add( Name, pBox );
        }
    for ( const CString& Name : pType->GetCheckBoxNames() )
        if ( CCheckBox* pBox = pType->CreateCheckBoxChild( Name, &_Root ) )
        {
            pBox->Show();
            _CheckBoxes.Add( Name, pBox );
        }

    if ( CButtonDrag* pHandle = _Handle.Get() )
    {
        // The handle sits at the window's own origin, and each OnClick it sends to the listener
        // becomes one Move.
        pHandle->AddListener( &_HandleListener );
        pHandle->SetGrab( true, this );
        pHandle->SetPosition( CShortPair( 0, 0 ) );
    }
    // Only now does the root go to its place; until here _Position was merely stored.
    SetPosition( _Position );
}

CFixedWindow::~CFixedWindow()
{
    // The handle may outlive the window by a frame: it forgets the window.
    if ( CButtonDrag* pHandle = _Handle.Get() )
    {
        // The listener is a member of the window and goes with it, so a handle that still held it
        // would call into freed memory.
        pHandle->RemoveListener( &_HandleListener );
        pHandle->SetGrab( false, nullptr );
    }
}

// The handle is not among the children, so Show, Hide and Close treat it separately. The callable
// is passed on as it is, not forwarded, because it is used again for the next kind.
template <class F>
void CFixedWindow::ForEachChild( F&& f )
{
    _Buttons.ForEach( f );
    _MultiSpriteButtons.ForEach( f );
    _TextBoxes.ForEach( f );
    _3dButtons.ForEach( f );
    _EditBoxes.ForEach( f );
    _Icons.ForEach( f );
    _Objects.ForEach( f );
    _CheckBoxes.ForEach( f );
}

// Move measures from the point kept here, so a drag step covers the mouse's way since the last
// Update or Move, whichever came later.
void CFixedWindow::Update( CInputDevice& Mouse )
{
    _pMouse = &Mouse;
    _LastMouse = Mouse.GetPosition();
}

CPoint CFixedWindow::ScreenSize() const
{
    return _pGraphics->GetScreenSize();
}

// On a screen of 800 by 600, a CENTER window of 200 by 100 at position (0, 0) has its corner at
// (300, 250).
CPoint CFixedWindow::GetTopLeft() const
{
    // The window's own point that its orientation names stands at that point
    // of the screen as it is now: a window anchored CENTER at (0, 0) is
    // centred, one anchored LOWER_RIGHT at (0, 0) fills the lower right corner.
    const CPoint Screen = ScreenSize();
    const CPoint16 Size = _pType->GetSize();
    return CAnchor( GetOrientation(), Screen.x, Screen.y )
        .PlaceBox( _Position.GetFirst(), _Position.GetSecond(), Size.x, Size.y );
}

// Shifts the offset by the distance between the wanted corner and the present one. A corner now at
// (300, 250) with offset (0, 0), sent to (310, 240), gives the offset (10, -10), and the
// orientation stays as it was.
void CFixedWindow::PlaceAt( const CPoint& TopLeft )
{
    const CPoint Now = GetTopLeft();
    SetPosition( CShortPair( int16_t( _Position.GetFirst() + TopLeft.x - Now.x ),
                             int16_t( _Position.GetSecond() + TopLeft.y - Now.y ) ) );
}

void CFixedWindow::SetPosition( CShortPair Position )
{
    _Position = Position;
    // The root's own offset from the screen's centre and its children's
    // cancel: the window's top-left corner lands where the anchor puts it.
    const CPoint Screen = ScreenSize();
    const CPoint TopLeft = GetTopLeft();
    _Root.SetPosition( CPoint( Screen.x / 2 + TopLeft.x, Screen.y / 2 + TopLeft.y ) );
}

// Does one drag step: the corner follows the mouse, is held within the screen, and the change that
// remains is added to the offset.
void CFixedWindow::Move()
{
    if ( _nMoveable == 0 || !_pMouse )
        return;
    const CPoint Current = _pMouse->GetPosition();
    // A default point stands for no mouse position yet; starting from the current one makes this
    // step zero instead of a jump.
    if ( _LastMouse == CPoint() )
        _LastMouse = Current;
    const CPoint TopLeft = GetTopLeft();
    int x = TopLeft.x + ( Current.x - _LastMouse.x );
    int y = TopLeft.y + ( Current.y - _LastMouse.y );
    // The handle stays on the screen: never left of or above it, and never
    // so far right or down that it leaves.
    CShortPair Handle;
    // GetHandleSize asserts when there is no handle, so it is asked only when one exists.
    if ( _Handle )
        GetHandleSize( Handle );
    const CPoint Screen = ScreenSize();
    // With a screen 800 wide and a handle 200 wide the limit is 600: a corner at 590 dragged 30 to
    // the right stops at 600, not 620. The inner maximum keeps the limit from going negative when
    // the handle is wider than the screen, which pins the corner at 0.
    x = std::max( 0, std::min( x, std::max( 0, Screen.x - Handle.GetFirst() ) ) );
    y = std::max( 0, std::min( y, std::max( 0, Screen.y - Handle.GetSecond() ) ) );
    _LastMouse = Current;
    // Back to a position from the window's anchor.
    SetPosition( CShortPair( int16_t( _Position.GetFirst() + x - TopLeft.x ),
                             int16_t( _Position.GetSecond() + y - TopLeft.y ) ) );
}

// The first cancel button that exists decides, even when it is greyed or hidden: the result is
// then null, and Esc does not fall through to a confirming button. Only a window with no cancel or
// back button at all gets its default button.
CButton* CFixedWindow::GetEscapeButton()
{
    // A window that can be cancelled answers Esc with that button alone.
    for ( const char* pName : CANCEL_BUTTONS )
        if ( CButton* pButton = _Buttons.Get( CString( pName ) ) )
            return IsPressable( pButton ) ? pButton : nullptr;
    // A screen's own back button ("TutorialBackButton").
    for ( const CString& Name : _pType->GetButtonNames() )
    {
        const std::string Text = Name.GetCharPtr();
        // The ending is ten letters long, so "TutorialBackButton" with its 18 is compared from
        // index 8. The bare "BackButton" was already looked up above and needs no match here.
        if ( Text.size() > 10 && Text.compare( Text.size() - 10, 10, "BackButton" ) == 0 )
            if ( CButton* pButton = _Buttons.Get( Name ) )
                return IsPressable( pButton ) ? pButton : nullptr;
    }
    return GetDefaultButton();
}

// Unlike the cancel names, a confirming button that cannot be pressed is passed over: with
// OKButton greyed and SaveButton up, the answer is SaveButton.
CButton* CFixedWindow::GetDefaultButton()
{
    for ( const char* pName : CONFIRM_BUTTONS )
    {
        CButton* pButton = _Buttons.Get( CString( pName ) );
        if ( pButton && IsPressable( pButton ) )
            return pButton;
    }
    return nullptr;
}

bool CFixedWindow::HasEditBoxTakingReturn() const
{
    bool bTaking = false;
    _EditBoxes.ForEach( [&bTaking]( CEditBox* pBox ) { bTaking |= pBox->TakesReturn(); } );
    return bTaking;
}

// The counter is raised before it is read, so a window once shown has at least 1 and ranks above
// those still at their initial 0.
void CFixedWindow::Show()
{
    _bShown = true;
    _nRaised = ++s_nLastRaise;
    if ( CButtonDrag* pHandle = _Handle.Get() )
        pHandle->Show();
    ForEachChild( []( CGuiObject* pChild ) { pChild->Show(); } );
}

// The flag falls before the listeners are told, so a listener that asks IsShown already gets
// false.
void CFixedWindow::Hide()
{
    _bShown = false;
    NotifyHide();
    if ( CButtonDrag* pHandle = _Handle.Get() )
        pHandle->Hide();
    ForEachChild( []( CGuiObject* pChild ) { pChild->Hide(); } );
}

// Nothing is deleted here: CGui::Update removes and deletes closed widgets when it next runs.
void CFixedWindow::Close()
{
    CGuiObject::Close();
    ForEachChild( []( CGuiObject* pChild ) { pChild->Close(); } );
    if ( CButtonDrag* pHandle = _Handle.Get() )
        pHandle->Close();
}

// Detaching and attaching the root moves the whole window within the layer in one go, and the new
// number lets CGui's choice of the top window follow.
void CFixedWindow::BringToFront()
{
    _nRaised = ++s_nLastRaise;
    _Root.Detach();
    _pGraphics->AttachToSpriteLayer( &_Root );
}

// Compares addresses with the window's direct widgets and does not look inside them. CGui::Update
// relies on this to cancel the activation of widgets outside a capturing window, so a new kind of
// child must be added here as well as in ForEachChild.
bool CFixedWindow::Holds( const CGuiObject* pObject ) const
{
    if ( !pObject )
        return false;
    if ( pObject == this || pObject == _Handle.Get() )
        return true;
    bool bHeld = false;
    const auto Look = [&]( const CGuiObject* pChild ) { bHeld = bHeld || pChild == pObject; };
    _Buttons.ForEach( Look );
    _MultiSpriteButtons.ForEach( Look );
    _TextBoxes.ForEach( Look );
    _3dButtons.ForEach( Look );
    _EditBoxes.ForEach( Look );
    _Icons.ForEach( Look );
    _Objects.ForEach( Look );
    _CheckBoxes.ForEach( Look );
    return bHeld;
}

// Covers the same kinds as GetObject. Icons and check boxes are in neither; they are reached
// through GetIcon and GetCheckBox.
bool CFixedWindow::HasChild( const CString& Name ) const
{
    return _Buttons.Get( Name ) || _MultiSpriteButtons.Get( Name ) || _3dButtons.Get( Name ) || _TextBoxes.Get( Name ) ||
           _EditBoxes.Get( Name ) || _Objects.Get( Name );
}

// Where two kinds share a name, the earlier lookup wins: a button hides a text box of the same
// name.
CGuiObject* CFixedWindow::GetObject( const CString& Name )
{
    CGuiObject* pFound = _Buttons.Get( Name );
    if ( !pFound )
        pFound = _MultiSpriteButtons.Get( Name );
    if ( !pFound )
        pFound = _3dButtons.Get( Name );
    if ( !pFound )
        pFound = _TextBoxes.Get( Name );
    if ( !pFound )
        pFound = _EditBoxes.Get( Name );
    if ( !pFound )
        pFound = _Objects.Get( Name );
    if ( !pFound )
    {
        ReportMissingChild( WINDOW_KIND, "false", Name );
        pFound = KeepStandIn( _Objects, Name, StandInButton() );
    }
    return pFound;
}

CButton* CFixedWindow::GetButton( const CString& Name )
{
    CButton* pButton = _Buttons.Get( Name );
    if ( !pButton )
        pButton = _MultiSpriteButtons.Get( Name );
    if ( !pButton )
        pButton = _3dButtons.Get( Name );
    if ( !pButton )
    {
        ReportMissingChild( WINDOW_KIND, "false", Name );
        pButton = KeepStandIn( _Buttons, Name, StandInButton() );
    }
    return pButton;
}

CTextBox* CFixedWindow::GetTextBox( const CString& Name )
{
    return FindOrStandIn( _TextBoxes, Name, WINDOW_KIND, "_TextBoxes.Get( name )", [ this ] {
        return GetOwner()->GetStandInType<CTextBoxType>()->CreateInstance( _pGraphics, GetOwner(), &_Root, 0, 0 );
    } );
}

CEditBox* CFixedWindow::GetEditBox( const CString& Name )
{
    return FindOrStandIn( _EditBoxes, Name, WINDOW_KIND, "_EditBoxes.Get( Name )", [ this ] {
        return GetOwner()->GetStandInType<CEditBoxType>()->CreateInstance( _pGraphics, GetOwner(), &_Root, 0, 0 );
    } );
}

C3dIcon* CFixedWindow::GetIcon( const CString& Name )
{
    return FindOrStandIn( _Icons, Name, WINDOW_KIND, "_Icons.Get( Name )", [ this ] {
        return GetOwner()->GetStandInType<CIconType>()->CreateInstance( _pGraphics, GetOwner(), nullptr, &_Root, 0,
                                                                        0 );
    } );
}

CCheckBox* CFixedWindow::GetCheckBox( const CString& Name )
{
    return FindOrStandIn( _CheckBoxes, Name, WINDOW_KIND, "false", [ this ] {
        return GetOwner()->GetStandInType<CButtonType>()->CreateCheckBox( _pGraphics, GetOwner(), &_Root, 0, 0 );
    } );
}

CButtonStandard* CFixedWindow::StandInButton()
{
    return GetOwner()->GetStandInType<CButtonType>()->CreateButton( _pGraphics, GetOwner(), &_Root, 0, 0 );
}

// Once filed, the object is shown, hidden and closed with the window, and it is found by GetObject
// but not by the getters for one kind. It is not handed to the manager here.
void CFixedWindow::AddObject( const CString& Name, CGuiObject* pObject )
{
    if ( !pObject )
        return;
    _Objects.Add( Name, pObject );
    pObject->SetLayer( &_Root );
}

void CFixedWindow::AddCoveredRects( std::vector<CRect16>& Rects ) const
{
    if ( const CButtonDrag* pHandle = _Handle.Get(); pHandle && _bShown )
        AddShownSpriteRect( pHandle->GetSprite(), Rects );
}

// Without a handle the caller's Size comes back unchanged, so it should hold a sensible value
// beforehand.
CShortPair& CFixedWindow::GetHandleSize( CShortPair& Size )
{
    CButtonDrag* pHandle = _Handle.Get();
    if ( !pHandle )
    {
        MORVANE_ASSERT( false ); // a window without a background has no handle
        return Size;
    }
    const SSize16 Sprite = pHandle->GetSprite()->GetSize();
    Size = CShortPair( Sprite.nWidth, Sprite.nHeight );
    return Size;
}

// This is the corner on the screen, not the offset that SetPosition takes. For a centred window at
// offset (0, 0) it may give (300, 250), and passing that to SetPosition would shift the window by
// as much; PlaceAt is the one that takes a corner.
CShortPair CFixedWindow::GetPosition() const
{
    const CPoint TopLeft = GetTopLeft();
    return CShortPair( int16_t( TopLeft.x ), int16_t( TopLeft.y ) );
}

CShortPair& CFixedWindow::GetPosition( CShortPair& Position )
{
    Position = GetPosition();
    return Position;
}

// Only the child's position is compared, not its own size: in a background 200 wide, x of 200
// passes and 201 is logged. The child is kept either way.
void CFixedWindow::CheckBounds( const CGuiObject* pChild )
{
    CButtonDrag* pHandle = _Handle.Get();
    if ( !pHandle || !pChild )
        return;
    const SSize16 Size = pHandle->GetSprite()->GetSize();
    const CShortPair Position = pChild->GetPosition();
    if ( Position.GetFirst() > Size.nWidth || Position.GetSecond() > Size.nHeight )
        MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << " Illegal object boundaries with x: " << Position.GetFirst()
                                            << " and y: " << Position.GetSecond() << " in a window with size x: "
                                            << Size.nWidth << " and y: " << Size.nHeight << std::endl;
}
