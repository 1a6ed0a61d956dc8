/*
 * Builds scroll bars from definitions and runs them. A type reads numbers and part names, fills
 * gaps from its parents, then makes bars whose arrows, track and slider hang under one root
 * object, so moving the root moves the bar. A bar holds its state twice, as a value and as the
 * slider's pixel: a drag turns a pixel into the nearest allowed value, while arrow steps change
 * the value and derive the pixel. Drags, arrow steps and SetValueFixed all reach the listeners
 * through Step; SetRange tells nobody. Drags have no effect until Update has supplied the mouse.
 */
#include "gui/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "graphics/graphics.h"
#include "graphics/placement.h"
#include "gui/buttondrag.h"
#include "gui/buttonstandard.h"
#include "gui/gui.h"
#include "gui/track.h"
#include "system/inputdevice.h"
#include "system/systemconfig.h"

void CButtonDelegate::Call( TOperation pOperation )
{
    // An operation left null is passed over, so a delegate need not handle every button event.
    if ( _pBar && pOperation )
        ( _pBar->*pOperation )();
}

// --------------------------------------------------------------------------
// CScrollbarType

CScrollbarType::~CScrollbarType() = default;

// A number of a definition file that becomes an exact two-place value: held
// to what hundredths in 32 bits can carry (a number that is none is 0).
static void ReadSliderNumber( CParser& Parser, float& fValue )
{
    // At two decimal places 20,000,000 is 2,000,000,000 hundredths, which still fits under the
    // signed 32-bit limit of 2,147,483,647.
    constexpr float LIMIT = 20000000.0f;
    float f = 0;
    if ( !Parser.ReadFloat( f ) )
        return;
    // NaN is tested first because std::clamp would hand it back unchanged: both of its comparisons
    // fail. When no number could be read, the return above leaves the field as it was.
    fValue = std::isnan( f ) ? 0.0f : std::clamp( f, -LIMIT, LIMIT );
}

void CScrollbarType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_parent: Parser.ReadString( _Parent ); break;
    case KW_leftButton: Parser.ReadString( _LeftButton ); break;
    case KW_rightButton: Parser.ReadString( _RightButton ); break;
    case KW_track: Parser.ReadString( _Track ); break;
    case KW_slider: Parser.ReadString( _Slider ); break;
    case KW_position: Parser.ReadObject( _Position ); break;
    case KW_size: Parser.ReadObject( _Size ); break;
    case KW_borderSize: Parser.ReadObject( _BorderSize ); break;
    case KW_priority: ReadSliderNumber( Parser, _fPriority ); break;
    case KW_minValue: ReadSliderNumber( Parser, _fMinValue ); break;
    case KW_maxValue: ReadSliderNumber( Parser, _fMaxValue ); break;
    case KW_stepSize: ReadSliderNumber( Parser, _fStepSize ); break;
    case KW_startValue: ReadSliderNumber( Parser, _fStartValue ); break;
    case KW_horizontal: Parser.ReadUShort( _nHorizontal ); break;
    case KW_guiButtonType:
    {
        auto pType = std::make_unique<CButtonType>( _pGraphics );
        Parser.ReadObject( pType.get() );
        // The name comes out of the definition, so the type can be filed only after it has been
        // read. The registry gets a plain pointer; _OwnedTypes is what keeps the object alive
        // behind it.
        FileDefinition( _Nested, pType.get(), pType->GetName(), "a scroll bar type" );
        _OwnedTypes.push_back( std::move( pType ) );
        break;
    }
    default: CGuiType::ReadToken( Parser, nKey );
    }
}

// Each key listed here needs a case in IsPropertySet and in CopyProperty: without the first it
// would count as set, without the second nothing would be copied.
const std::vector<int>& CScrollbarType::GetInheritableProperties() const
{
    static const std::vector<int> s_Keys{ KW_track,      KW_slider,   KW_rightButton, KW_leftButton, KW_position,
                                          KW_priority,   KW_size,     KW_borderSize,  KW_maxValue,   KW_minValue,
                                          KW_stepSize,   KW_startValue, KW_horizontal };
    return s_Keys;
}

// Whether a property is set is judged by its value, not by a flag. A minValue written as 0
// therefore looks the same as one left out. The orientation has a marker of its own,
// HORIZONTAL_UNSET.
bool CScrollbarType::IsPropertySet( int nKey ) const
{
    switch ( nKey )
    {
    case KW_track: return !_Track.IsEmpty();
    case KW_slider: return !_Slider.IsEmpty();
    case KW_rightButton: return !_RightButton.IsEmpty();
    case KW_leftButton: return !_LeftButton.IsEmpty();
    case KW_position: return IsPointSet( _Position );
    case KW_size: return IsPointSet( _Size );
    case KW_borderSize: return IsPointSet( _BorderSize );
    case KW_priority: return _fPriority != 0;
    case KW_maxValue: return _fMaxValue != 0;
    case KW_minValue: return _fMinValue != 0;
    case KW_stepSize: return _fStepSize != 0;
    case KW_startValue: return _fStartValue != 0;
    case KW_horizontal: return _nHorizontal != HORIZONTAL_UNSET;
    default: return true;
    }
}

void CScrollbarType::CopyProperty( int nKey, const CGuiType& Parent )
{
    const CScrollbarType* p = dynamic_cast<const CScrollbarType*>( &Parent );
    // A parent of another kind has none of these fields, so the property stays as it is.
    if ( !p )
        return;
    switch ( nKey )
    {
    case KW_track: _Track = p->_Track; break;
    case KW_slider: _Slider = p->_Slider; break;
    case KW_rightButton: _RightButton = p->_RightButton; break;
    case KW_leftButton: _LeftButton = p->_LeftButton; break;
    case KW_position: _Position = p->_Position; break;
    case KW_size: _Size = p->_Size; break;
    case KW_borderSize: _BorderSize = p->_BorderSize; break;
    case KW_priority: _fPriority = p->_fPriority; break;
    case KW_maxValue: _fMaxValue = p->_fMaxValue; break;
    case KW_minValue: _fMinValue = p->_fMinValue; break;
    case KW_stepSize: _fStepSize = p->_fStepSize; break;
    case KW_startValue: _fStartValue = p->_fStartValue; break;
    case KW_horizontal: _nHorizontal = p->_nHorizontal; break;
    default: break;
    }
}

void CScrollbarType::Resolve( const TGuiTypeRegistry& Registry )
{
    // The nested button types are resolved against each other in _Nested; the outer registry
    // serves only the scroll bar type itself.
    _Nested.ForEach( [this]( CGuiType* pType ) {
        if ( pType )
            pType->Resolve( _Nested );
    } );
    InheritFromParents( Registry );
}

// Searches with the type named as parent as a second source besides this one; without a GUI there
// is no registry to find that parent in, and null is passed instead.
CButtonType* CScrollbarType::FindPartType( const CString& Name ) const
{
    return FindNestedType<CButtonType>( *this, _pGui ? _pGui->GetType( _Parent ) : nullptr, Name );
}

CDiscreteRange CScrollbarType::MakeRange() const
{
    // The comparison is made on the two-place values, not on the floats read. A step of 0.001
    // becomes 0 here and so gives no range, although the float is above zero.
    const CFixed Minimum( _fMinValue ), Maximum( _fMaxValue ), Step( _fStepSize );
    if ( Minimum < Maximum && Step > CFixed() )
        return CDiscreteRange( Minimum, Maximum, Step );
    MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << "The scroll bar type " << GetName() << " has no range from "
                                        << _fMinValue << " up to " << _fMaxValue << " in steps of " << _fStepSize
                                        << ": its bars keep one value" << std::endl;
    // GetSliderPixel and Recalculate both cope with a range of no length: the slider rests at its
    // start and the value at the minimum.
    return CDiscreteRange::Single( Minimum );
}

// A part handed to the manager; a missing type is logged.
template <class T, class F>
static T* MakePart( CGui* pGui, const CString& BarName, const CString& PartName, CButtonType* pType, F Make )
{
    // A missing part does not stop the bar from being built. The null returned here is why the bar
    // tests each part before using it.
    if ( !pType )
    {
        MORVANE_LOG( LOG_KERNEL_COARSE ) << "The scroll bar \"" << BarName << "\" has no part type \"" << PartName
                                         << "\"";
        return nullptr;
    }
    T* pPart = Make( pType );
    if ( pGui )
        pGui->PushObject( pPart );
    return pPart;
}

CTrack* CScrollbarType::CreateTrack( const CString& Name, CGraphicalObjectInterface* pParent )
{
    return MakePart<CTrack>( _pGui, GetName(), Name, FindPartType( Name ), [&]( CButtonType* p ) {
        return p->CreateTrack( _pGraphics, _pGui, pParent, 0, 0 );
    } );
}

CButtonStandard* CScrollbarType::CreateButton( const CString& Name, CGraphicalObjectInterface* pParent )
{
    return MakePart<CButtonStandard>( _pGui, GetName(), Name, FindPartType( Name ), [&]( CButtonType* p ) {
        return p->CreateButton( _pGraphics, _pGui, pParent, 0, 0 );
    } );
}

CButtonDrag* CScrollbarType::CreateSlider( const CString& Name, CGraphicalObjectInterface* pParent )
{
    return MakePart<CButtonDrag>( _pGui, GetName(), Name, FindPartType( Name ), [&]( CButtonType* p ) {
        return p->CreateDragButton( _pGraphics, _pGui, pParent, 0, 0 );
    } );
}

// The graphics and GUI must be stored before the bar is made, because its constructor calls back
// into CreateButton, CreateTrack and CreateSlider, which use them. A null argument keeps the one
// already held. The caller receives a newly allocated bar.
CScrollBar* CScrollbarType::CreateInstance( CGraphics* pGraphics, CGui* pGui )
{
    if ( pGraphics )
        _pGraphics = pGraphics;
    if ( pGui )
        _pGui = pGui;
    return new CScrollBar( _pGraphics, _pGui, this );
}

// --------------------------------------------------------------------------
// CScrollBar

CScrollBar::CScrollBar( CGraphics* pGraphics, CGui* pOwner, CScrollbarType* pType )
    : CGuiObject( pOwner ), _pGraphics( pGraphics ), _pType( pType ), _nWidth( pType->GetSize().GetFirst() ),
      _nHeight( pType->GetSize().GetSecond() ), _nBorderX( pType->GetBorderSize().GetFirst() ),
      _nBorderY( pType->GetBorderSize().GetSecond() ), _bHorizontal( pType->IsHorizontal() ),
      _Range( pType->MakeRange() ),
      _fValue( pType->GetStartValue() )
{
    // The delegates are bound before any part exists, so a button never gets a listener that does
    // not yet know its bar.
    _SliderDelegate.Bind( this, &CScrollBar::OnSliderDrag );
    _RightDelegate.Bind( this, &CScrollBar::OnRightClick, &CScrollBar::OnRightPress, &CScrollBar::OnRightOut );
    _LeftDelegate.Bind( this, &CScrollBar::OnLeftClick, &CScrollBar::OnLeftPress, &CScrollBar::OnLeftOut );

    const CPoint Screen = _pGraphics->GetScreenSize();
    // The root is made before the parts because each of them is created as its child.
    _pRoot = new C2dObject( uint16_t( Screen.x ), uint16_t( Screen.y ) );
    _pGraphics->AttachToSpriteLayer( _pRoot );
    if ( _pRoot->GetFirstChild() || _pRoot->GetNextSibling() )
        OnAssertionFailed( "NULL", "scrollbar", __LINE__ );

    _RightButton.Reset( pType->CreateButton( pType->GetRightButton(), _pRoot ) );
    _LeftButton.Reset( pType->CreateButton( pType->GetLeftButton(), _pRoot ) );
    if ( auto* p = GetRightButton() )
        p->AddListener( &_RightDelegate );
    if ( auto* p = GetLeftButton() )
        p->AddListener( &_LeftDelegate );
    _Track.Reset( pType->CreateTrack( pType->GetTrack(), _pRoot ) );
    _Slider.Reset( pType->CreateSlider( pType->GetSlider(), _pRoot ) );
    if ( auto* p = GetSlider() )
        p->AddListener( &_SliderDelegate );
    // This has to wait for the parts: it places and sizes them, and the slider's travel depends on
    // the size of an arrow's sprite.
    Layout();
    _pRepeatClock = GetSystemConfig()->CreateClock();
    // The arrow handlers use the clock without a null test, so there must be one even if the
    // system supplies none.
    if ( !_pRepeatClock )
        _pRepeatClock = new CNullClock;
    // The type's position, converted once: the parts lie around the root
    // object, which alone is placed on the screen.
    SetPosition( pType->GetPosition() );
}

CScrollBar::~CScrollBar()
{
    // Listeners hear of the deletion first, while the parts and the root still exist.
    Notify( [this]( CScrollBarListener* p ) { p->OnScrollBarDeleted( this ); } );
    // Parts that outlive the bar leave its root object and stop calling it.
    for ( CButton* pPart : std::initializer_list<CButton*>{ GetLeftButton(), GetRightButton(), GetTrack(), GetSlider() } )
        if ( pPart )
        {
            // The loop does not track which delegate belongs to which part; it asks each part to
            // drop all three.
            pPart->RemoveListener( &_LeftDelegate );
            pPart->RemoveListener( &_RightDelegate );
            pPart->RemoveListener( &_SliderDelegate );
            // The part has to hang elsewhere before _pRoot is deleted below, since the root is its
            // parent until then.
            pPart->SetLayer( &_pGraphics->GetSpriteLayer() );
            pPart->Close();
        }
    delete _pRoot;
    delete _pRepeatClock;
}

CButtonStandard* CScrollBar::GetLeftButton() const
{
    return _LeftButton.Get();
}

CButtonStandard* CScrollBar::GetRightButton() const
{
    return _RightButton.Get();
}

CTrack* CScrollBar::GetTrack() const
{
    return _Track.Get();
}

CButtonDrag* CScrollBar::GetSlider() const
{
    return _Slider.Get();
}

// Derives all part positions, relative to the root, from the bar's size and border. A horizontal
// bar 200 wide with a border of 16 has its left arrow at 0, a track 168 wide at 16 and its right
// arrow at 184. In a vertical bar the right arrow is the top one and the left arrow the bottom
// one.
void CScrollBar::Layout()
{
    const int w = _nWidth, h = _nHeight, bx = _nBorderX, by = _nBorderY;
    if ( _bHorizontal )
    {
        _RightPosition = CShortPair( int16_t( w - bx ), 0 );
        _LeftPosition = CShortPair( 0, 0 );
        _TrackPosition = CShortPair( int16_t( bx ), 0 );
    }
    else
    {
        _RightPosition = CShortPair( 0, 0 );
        _LeftPosition = CShortPair( 0, int16_t( h - by ) );
        _TrackPosition = CShortPair( 0, int16_t( by ) );
    }
    if ( auto* p = GetRightButton() )
    {
        if ( !_bHorizontal )
            p->SetSpriteRotation( 1.0f );
        p->SetPosition( _RightPosition );
    }
    if ( auto* p = GetLeftButton() )
    {
        if ( !_bHorizontal )
            p->SetSpriteRotation( 1.0f );
        p->SetPosition( _LeftPosition );
    }
    if ( auto* p = GetTrack() )
    {
        if ( _bHorizontal )
            p->SetSize( int16_t( w - 2 * bx ), int16_t( h ) );
        else
            p->SetSize( int16_t( w ), int16_t( h - 2 * by ) );
        p->SetPosition( _TrackPosition );
    }
    // This comes last because GetSliderPixel starts from the arrow positions set above. The value
    // is untouched, so after a resize the slider lies at the same share of the new track.
    PlaceSlider( GetSliderPixel() );
}

// The pixel of the range's minimum: just past the left arrow, or below the right arrow at the top
// of a vertical bar.
int CScrollBar::GetStart() const
{
    return _bHorizontal ? _LeftPosition.GetFirst() + _nBorderX : _RightPosition.GetSecond() + _nBorderY;
}

// The distance the slider can cover between minimum and maximum. With a width of 200, borders of
// 16 and an arrow sprite 16 wide it is 200 - 32 - 16 = 152. A short bar can give zero or less,
// which Recalculate and OnSliderDrag guard against.
int CScrollBar::GetTravel() const
{
    // The track less one slider, which is as long as an arrow.
    if ( _bHorizontal )
    {
        const int nArrow = GetLeftButton() ? GetLeftButton()->GetSpriteSize().GetFirst() : 0;
        return _nWidth - 2 * _nBorderX - nArrow;
    }
    const int nArrow = GetRightButton() ? GetRightButton()->GetSpriteSize().GetSecond() : 0;
    return _nHeight - 2 * _nBorderY - nArrow;
}

// Maps the value to a pixel in proportion to its place in the range. With a start of 16, a travel
// of 152 and a range of 0 to 100, the value 25 gives 16 + 38 = 54.
int CScrollBar::GetSliderPixel() const
{
    const float fMin = _Range.GetMinimum().ToFloat(), fMax = _Range.GetMaximum().ToFloat();
    // Equal ends would make the division below a division by zero.
    if ( !( fMax > fMin ) )
        return GetStart();
    // A value far outside the range still gives a pixel a sprite can take.
    const double fPixel = std::trunc( double( GetTravel() ) * ( double( _fValue ) - fMin ) / ( double( fMax ) - fMin ) );
    // PlaceSlider narrows the pixel to 16 bits, whose top is 32767; stopping at 30000 leaves room
    // for the start to be added.
    return GetStart() + int( std::clamp( fPixel, -30000.0, 30000.0 ) );
}

void CScrollBar::PlaceSlider( int nPixel )
{
    // The position is recorded even when there is no slider, because the arrow tests and the start
    // of a drag read it from here.
    _SliderPosition = _bHorizontal ? CShortPair( int16_t( nPixel ), 0 ) : CShortPair( 0, int16_t( nPixel ) );
    if ( auto* p = GetSlider() )
        p->SetPosition( _SliderPosition );
}

int CScrollBar::SliderCoordinate() const
{
    return _bHorizontal ? _SliderPosition.GetFirst() : _SliderPosition.GetSecond();
}

void CScrollBar::Update( CInputDevice& Mouse )
{
    // This is the point from which the next drag measures its movement. The device is kept by
    // address, so it must stay alive while drags can arrive.
    _LastMouse = ( _pMouse ? _pMouse : &Mouse )->GetPosition();
    _pMouse = &Mouse;
    // A drag ends with the slider's: the next one starts where it lies.
    CButtonDrag* pSlider = GetSlider();
    if ( !pSlider || pSlider->GetState() != CButton::STATE_DRAGGING )
        _bDragging = false;
}

void CScrollBar::Close()
{
    CGuiObject::Close();
    for ( CGuiObject* pPart :
          std::initializer_list<CGuiObject*>{ GetSlider(), GetTrack(), GetLeftButton(), GetRightButton() } )
        if ( pPart )
            pPart->Close();
}

void CScrollBar::Show()
{
    for ( CGuiObject* pPart :
          std::initializer_list<CGuiObject*>{ GetSlider(), GetTrack(), GetLeftButton(), GetRightButton() } )
        if ( pPart )
            pPart->Show();
}

void CScrollBar::Hide()
{
    for ( CGuiObject* pPart :
          std::initializer_list<CGuiObject*>{ GetSlider(), GetTrack(), GetLeftButton(), GetRightButton() } )
        if ( pPart )
            pPart->Hide();
}

void CScrollBar::SetLayer( CGraphicalObjectInterface* pLayer )
{
    if ( !pLayer )
        return;
    // Remembered so that Raise can return the root to the same layer.
    _pRootLayer = pLayer;
    _pRoot->Detach();
    _pRoot->AttachTo( pLayer );
    for ( CGuiObject* pPart :
          std::initializer_list<CGuiObject*>{ GetTrack(), GetRightButton(), GetLeftButton(), GetSlider() } )
        if ( pPart )
            pPart->SetLayer( _pRoot );
}

// Detaches the root and attaches it again to the layer last given, or to the sprite layer if there
// was none. The parts are its children and come along.
void CScrollBar::Raise()
{
    _pRoot->Detach();
    if ( _pRootLayer )
        _pRoot->AttachTo( _pRootLayer );
    else
        _pGraphics->AttachToSpriteLayer( _pRoot );
}

void CScrollBar::SetRange( const CDiscreteRange& Range )
{
    _Range = Range;
    // The old value may not exist in the new range, so the bar restarts at the minimum. Step is
    // not called, so a caller that needs its listeners to know must tell them itself.
    _fValue = _Range.GetMinimum().ToFloat();
    PlaceSlider( GetSliderPixel() );
}

void CScrollBar::SetValueFixed( CFixed Value )
{
    _fValue = Value.ToFloat();
    PlaceSlider( GetSliderPixel() );
    // A step of zero leaves the value alone and serves to notify. The slider is placed before it,
    // so listeners find it where it belongs. They are called even if the value is the same as
    // before; a listener that always sets the value again would recurse without end.
    Step( CFixed( 0 ) );
}

void CScrollBar::NotifyListeners()
{
    Notify( []( CScrollBarListener* p ) { p->OnChanged(); } );
}

void CScrollBar::SetPosition( CShortPair Position )
{
    _Position = Position;
    const CPoint Screen = _pGraphics->GetScreenSize();
    // Half the screen is added on each axis: on a screen of 800 by 600, the position (10, 20) puts
    // the root at (410, 320).
    _pRoot->SetPosition( CPoint( Position.GetFirst() + Screen.x / 2, Position.GetSecond() + Screen.y / 2 ) );
}

// A side of -1 means keep the present one, and any other negative side becomes 40: (-1, 300)
// changes only the height, while (-5, 300) also makes the width 40. If nothing changes, the layout
// is not redone.
void CScrollBar::SetSize( CShortPair Size )
{
    int w = Size.GetFirst(), h = Size.GetSecond();
    if ( ( w == -1 || w == _nWidth ) && ( h == -1 || h == _nHeight ) )
        return;
    if ( w == -1 )
        w = _nWidth;
    if ( h == -1 )
        h = _nHeight;
    _nWidth = w < 0 ? 40 : w;
    _nHeight = h < 0 ? 40 : h;
    Layout();
}

// Adds in two-place arithmetic, so repeated steps do not gather float error. It neither holds the
// value to the range nor moves the slider; both are up to the caller.
void CScrollBar::Step( CFixed Amount )
{
    _fValue = ( Amount + CFixed( _fValue ) ).ToFloat();
    const CFixed Value( _fValue );
    Notify( [this, Value]( CScrollBarListener* p ) { p->OnValueSet( this, Value ); } );
    NotifyListeners();
}

void CScrollBar::Recalculate( int nPixel )
{
    const int nTravel = GetTravel();
    // Signed, and held to the track: a point before it is its start, one
    // after it its end.
    const int nOffset = nTravel > 0 ? std::clamp( nPixel - GetStart(), 0, nTravel ) : 0;
    const CFixed Minimum = _Range.GetMinimum();
    const float fSpan = ( _Range.GetMaximum() - Minimum ).ToFloat();
    const float v = nTravel > 0 ? fSpan * float( nOffset ) / float( nTravel ) : 0.0f;
    const CFixed Value = CFixed( v ) + Minimum;
    CFixed Nearest = Value;
    bool bFound = false;
    // The first entry is taken whatever its distance, and later ones must be strictly nearer, so
    // in a tie the earlier entry stays. With no entries the unsnapped value would be kept.
    for ( const CFixed& Entry : _Range.GetValues() )
        if ( !bFound || ( Entry - Value ).Abs() < ( Nearest - Value ).Abs() )
        {
            Nearest = Entry;
            bFound = true;
        }
    _fValue = Nearest.ToFloat();
    Step( CFixed( 0 ) );
}

// Decides by the slider's pixel, not by the value. In a horizontal bar 200 wide with borders and
// arrows of 16, the limit is 184 - 16 = 168, the same pixel as start plus travel, 16 + 152. In a
// vertical bar the right arrow leads up, so the slider must lie below the start.
bool CScrollBar::CanStepRight() const
{
    if ( _bHorizontal )
        return SliderCoordinate() < _RightPosition.GetFirst() - _nBorderX;
    return SliderCoordinate() > _RightPosition.GetSecond() + _nBorderY;
}

bool CScrollBar::CanStepLeft() const
{
    // The mirror of CanStepRight: a horizontal slider must lie past the start, a vertical one
    // above the bottom limit.
    if ( _bHorizontal )
        return SliderCoordinate() > _LeftPosition.GetFirst() + _nBorderX;
    return SliderCoordinate() < _LeftPosition.GetSecond() - _nBorderY;
}

void CScrollBar::StepArrow( bool bRight )
{
    // The right arrow goes toward the far end of a horizontal bar and the
    // top (the minimum) of a vertical one.
    // A value off the steps is not carried past either end by its last
    // step.
    const CFixed StepSize = bRight == _bHorizontal ? _Range.GetStep() : -_Range.GetStep();
    const CFixed Current( _fValue );
    const CFixed Target = std::max( _Range.GetMinimum(), std::min( Current + StepSize, _Range.GetMaximum() ) );
    // Step takes a difference, so the held target is turned back into one: at 90 in a range up to
    // 100 with steps of 30, the target is 100 and the amount 10. Listeners run before the slider
    // is placed on the next line.
    Step( Target - Current );
    PlaceSlider( GetSliderPixel() );
}

// Handles the arrow being held down. The first call starts the clock; once REPEAT_DELAY has
// passed, every further call makes one step, so the speed follows how often the call comes.
void CScrollBar::OnRightPress()
{
    if ( _pRepeatClock->GetTime() == 0.0 )
        _pRepeatClock->Start();
    if ( _pRepeatClock->GetTime() > REPEAT_DELAY && CanStepRight() )
    {
        // Tells OnRightClick that the hold has already moved the bar.
        _nRepeat = REPEAT_RIGHT;
        StepArrow( true );
    }
}

void CScrollBar::OnLeftPress()
{
    if ( _pRepeatClock->GetTime() == 0.0 )
        _pRepeatClock->Start();
    if ( _pRepeatClock->GetTime() > REPEAT_DELAY && CanStepLeft() )
    {
        _nRepeat = REPEAT_LEFT;
        StepArrow( false );
    }
}

void CScrollBar::OnRightClick()
{
    // A short click finds no repeat running and makes its single step here. After a hold this
    // block is skipped, so the release adds no extra step, and the block below only ends the
    // repeat.
    if ( _nRepeat == REPEAT_IDLE && CanStepRight() )
    {
        StepArrow( true );
        _pRepeatClock->Reset();
    }
    if ( _nRepeat == REPEAT_RIGHT )
    {
        _pRepeatClock->Reset();
        _nRepeat = REPEAT_IDLE;
    }
}

void CScrollBar::OnLeftClick()
{
    if ( _nRepeat == REPEAT_IDLE && CanStepLeft() )
    {
        StepArrow( false );
        _pRepeatClock->Reset();
    }
    // Both arrows share one clock and one repeat state, so each handler ends only a repeat of its
    // own direction.
    if ( _nRepeat == REPEAT_LEFT )
    {
        _pRepeatClock->Reset();
        _nRepeat = REPEAT_IDLE;
    }
}

void CScrollBar::OnRightOut()
{
    // Leaving the arrow ends its repeat, so that a later press has to wait out the delay again.
    if ( _nRepeat == REPEAT_RIGHT )
    {
        _nRepeat = REPEAT_IDLE;
        _pRepeatClock->Reset();
    }
}

void CScrollBar::OnLeftOut()
{
    if ( _nRepeat == REPEAT_LEFT )
    {
        _nRepeat = REPEAT_IDLE;
        _pRepeatClock->Reset();
    }
}

void CScrollBar::OnSliderDrag()
{
    if ( !_pMouse )
        return;
    if ( !_bDragging )
    {
        // The drag follows the mouse from where the slider lies; the
        // slider itself may sit at a snapped value.
        _bDragging = true;
        _nDragPixel = SliderCoordinate();
    }
    const CPoint Mouse = _pMouse->GetPosition();
    // Movement is added to the unsnapped pixel. With a travel of 152 and the values 0, 50 and 100,
    // moves of 3 pixels measured from the snapped slider would fall back to 0 each time; added up
    // here, the thirteenth reaches offset 39, about 25.7, and the value becomes 50.
    _nDragPixel += _bHorizontal ? Mouse.x - _LastMouse.x : Mouse.y - _LastMouse.y;
    // Without this, a second drag call before the next Update would count the same movement twice.
    _LastMouse = Mouse;
    // A negative travel is raised to 0 because std::clamp needs its lower bound not to exceed its
    // upper one.
    const int nStart = GetStart(), nEnd = nStart + std::max( GetTravel(), 0 );
    // Movement past an end is dropped, so the slider answers at once when the mouse turns back.
    _nDragPixel = std::clamp( _nDragPixel, nStart, nEnd );
    Recalculate( _nDragPixel );
    // A vertical slider follows the mouse smoothly, a horizontal one sits
    // at the pixel of its value.
    PlaceSlider( _bHorizontal ? GetSliderPixel() : _nDragPixel );
    _nRepeat = REPEAT_IDLE;
}
