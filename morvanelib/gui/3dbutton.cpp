/*
 * Reads the definitions of two widget types and builds buttons that show a graphics object. A type
 * is filled token by token, then resolved (parents and defaults for one, the orientation code for
 * the other), and then creates its instances. Each widget makes its object through the helpers or
 * the graphics object and must give it back by the matching route, so its scene pointer may not
 * change while the object lives. The 3D button turns the state kept by CButton into a frame of its
 * object; the icon advances an animation and recolours its object before that state machine runs.
 */
#include "gui/3dbutton.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"
#include "gui/gui.h"
#include "gui/orientation.h"
#include "system/clock.h"
#include "system/systemconfig.h"

namespace
{
// The context under which the texts of 3D button types are localised.
const char* const LOCALISATION_CONTEXT = "3dbuttontype";

// A widget given no scene still works: its object stands nowhere.
CGraphicalObject* MakeSceneObject( CGraphics* pGraphics, const CString& Name, CScene* pScene )
{
    if ( pScene )
        return pGraphics->Create3dObject( Name, pScene );
    MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << "A 3D widget of \"" << Name << "\" was given no scene" << std::endl;
    return new C3dObject;
}

// Needs the same scene pointer that MakeSceneObject was given: it alone tells whether the graphics
// object or a plain new made the object.
void DeleteSceneObject( CGraphics* pGraphics, CGraphicalObject* pObject, CScene* pScene )
{
    if ( pScene )
        pGraphics->DeleteSceneObject( pObject, pScene );
    else
        delete pObject; // its owner left picking before
}
} // namespace

// --------------------------------------------------------------------------
// C3dButtonType

CString* C3dButtonType::AccessText( int nKey )
{
    // Holds only the keys that have a string. The null for other keys makes ReadToken hand them to
    // the base class and IsPropertySet answer false.
    switch ( nKey )
    {
    case KW_buttonMesh: return &_ButtonMesh;
    case KW_parent: return &_Parent;
    case KW_tooltip: return &_Tooltip;
    case KW_tooltipText: return &_TooltipText;
    case KW_delayedTooltipText: return &_DelayedTooltipText;
    case KW_buttonText: return &_ButtonText;
    case KW_buttonFont: return &_ButtonFont;
    case KW_textureFile: return &_TextureFile;
    default: return nullptr;
    }
}

void C3dButtonType::ReadToken( CParser& Parser, int nKey )
{
    // The two positions are tested first because they are not strings and AccessText has no entry
    // for them.
    if ( nKey == KW_position )
        Parser.ReadObject( _Position );
    else if ( nKey == KW_3dposition )
        Parser.ReadFloat3( _3dPosition.x, _3dPosition.y, _3dPosition.z );
    else if ( CString* pText = AccessText( nKey ) )
        Parser.ReadString( *pText );
    else
        CGuiType::ReadToken( Parser, nKey );
}

const std::vector<int>& C3dButtonType::GetInheritableProperties() const
{
    // The positions always count as set and are never taken; the texture
    // is not inherited.
    static const std::vector<int> s_Keys{ KW_buttonMesh, KW_tooltipText, KW_delayedTooltipText,
                                          KW_tooltip,    KW_buttonText,  KW_buttonFont };
    return s_Keys;
}

bool C3dButtonType::IsPropertySet( int nKey ) const
{
    // The const_cast only lets this method share AccessText; nothing is written through the
    // pointer. Empty means unset, so a type cannot blank out a parent's text by giving an empty
    // one.
    const CString* pText = const_cast<C3dButtonType*>( this )->AccessText( nKey );
    return pText && !pText->IsEmpty();
}

void C3dButtonType::CopyProperty( int nKey, const CGuiType& Parent )
{
    C3dButtonType* pParent = dynamic_cast<C3dButtonType*>( const_cast<CGuiType*>( &Parent ) );
    CString* pText = AccessText( nKey );
    // A parent of another class has none of these strings: it is reported, and this type's value
    // stays as it was.
    if ( !pParent )
    {
        ReportWrongParentClass( *this, Parent );
        return;
    }
    // AccessText goes by the key alone, so a key that has a string here has one in the parent too.
    if ( pText )
        *pText = *pParent->AccessText( nKey );
}

void C3dButtonType::Resolve( const TGuiTypeRegistry& Registry )
{
    // A type without a parent keeps its empty texts; the placeholders below are not for it.
    if ( _Parent.IsEmpty() )
        return;
    InheritFromParents( Registry );
    // The placeholders must come after the inheritance. Set earlier, they would make IsPropertySet
    // true and keep the parents' texts out.
    if ( _Tooltip.IsEmpty() )
        _Tooltip = CString( "NOTOOLTIP" );
    if ( _TooltipText.IsEmpty() )
        _TooltipText = CString( "Please add Text" );
    if ( _DelayedTooltipText.IsEmpty() )
        _DelayedTooltipText = CString( "Please add Text To the delayTooltip" );
}

C3dButton* C3dButtonType::CreateInstance( CGraphics* pGraphics, CGui* pGui, CScene* pScene ) const
{
    // Without a GUI the key itself serves as the text. An empty key stays empty and is not looked
    // up.
    auto Localise = [&]( const CString& Key ) {
        return Key.IsEmpty() || !pGui ? Key : pGui->Localise( LOCALISATION_CONTEXT, Key );
    };
    S3dButtonSettings Settings;
    Settings.Mesh = _ButtonMesh;
    // Both positions go along, but the button places its object by the 3D one and uses this one
    // for what GetPosition returns.
    Settings.Position = CShortPair( _Position.x, _Position.y );
    Settings.Tooltip = _Tooltip;
    Settings.TooltipText = Localise( _TooltipText );
    Settings.DelayedTooltipText = Localise( _DelayedTooltipText );
    Settings.Label = Localise( _ButtonText );
    Settings.FontName = _ButtonFont;
    Settings.pScene = pScene;
    Settings.Position3d = _3dPosition;
    Settings.TextureFile = _TextureFile;
    return new C3dButton( pGraphics, pGui, Settings );
}

// --------------------------------------------------------------------------
// CIconType

void CIconType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_buttonMesh:
        Parser.ReadString( _ButtonMesh );
        break;
    case KW_position:
        // The later of the two positions decides the kind of icon.
        Parser.ReadObject( _Position );
        _bIs2d = true;
        break;
    case KW_3dposition:
        Parser.ReadFloat3( _3dPosition.x, _3dPosition.y, _3dPosition.z );
        _bIs2d = false;
        break;
    case KW_scale:
        Parser.ReadFloat( _fScale );
        break;
    case KW_orientation:
        ReadOrientation( Parser, _Orientation );
        break;
    default:
        CGuiType::ReadToken( Parser, nKey );
        break;
    }
}

void CIconType::Resolve( const TGuiTypeRegistry& )
{
    // CreateInstance passes on the code and not the name, so a type that was not resolved would
    // still place its icons by code 0.
    _nOrientation = GetOrientationCode( _Orientation );
}

C3dIcon* CIconType::CreateInstance( CGraphics* pGraphics, CGui* pGui, CScene* pScene,
                                    CGraphicalObjectInterface* pLayer, int W, int H ) const
{
    // The screen point travels in x and y of the vector, and SetModel turns it back into 16-bit
    // pixels: (120, 45) goes as (120, 45, 0). SetModel anchors only sprites, so a 3D icon is given
    // zeros for orientation and area.
    if ( _bIs2d )
        return new C3dIcon( pGraphics, pGui, _ButtonMesh, pScene, CVector3( _Position.x, _Position.y, 0 ), true,
                            pLayer, _fScale, _nOrientation, W, H );
    return new C3dIcon( pGraphics, pGui, _ButtonMesh, pScene, _3dPosition, false, pLayer, _fScale, 0, 0, 0 );
}

// --------------------------------------------------------------------------
// C3dButton

C3dButton::C3dButton( CGraphics* pGraphics, CGui* pOwner, const S3dButtonSettings& Settings )
    : CButton( pOwner ), _pGraphics( pGraphics ), _pScene( Settings.pScene ), _BasePosition( Settings.Position ),
      _Position( Settings.Position ), _Position3d( Settings.Position3d ), _Tooltip( Settings.Tooltip ),
      _TooltipText( Settings.TooltipText ), _DelayedTooltipText( Settings.DelayedTooltipText ),
      _Label( Settings.Label )
{
    // Comes first because the rest of the constructor labels, registers and places this object.
    _pObject = MakeSceneObject( _pGraphics, Settings.Mesh, _pScene );
    // A label takes precedence: the texture file is used only when there is none.
    if ( !_Label.IsEmpty() )
    {
        // Null when the font is not a CD3DFont, and GetFont then returns null too. The label
        // itself goes by the font's name and does not need this pointer.
        _pLabelFont = dynamic_cast<CD3DFont*>( _pGraphics->GetFont( Settings.FontName ) );
        STextArguments Arguments;
        Arguments.Text = _Label;
        Arguments.FontName = Settings.FontName;
        Arguments.nAlignment = 2;
        _pObject->SetTextWithFont( _pGraphics, Arguments );
    }
    else if ( !Settings.TextureFile.IsEmpty() )
        _pObject->SetName( Settings.TextureFile );
    _pGraphics->Register3dWidget( _pObject, this );
    _bRegistered = true;
    // Within a constructor this virtual call reaches this class's version, even when a derived
    // object is being built.
    SetPosition3D( _Position3d.x, _Position3d.y, _Position3d.z );
    _pObject->Show();
    // Frame 1 is the normal look, which _nLook already holds. UpdateVisual sets a frame only on a
    // change, so the first frame has to be set here.
    _pObject->SetFrame( 1 );
}

C3dButton::~C3dButton()
{
    // Close may have left picking already, and the flag prevents a second unregistering. This must
    // come before the deletion, while the pointer is still valid.
    if ( _bRegistered )
        _pGraphics->Unregister3dWidget( _pObject, this );
    DeleteSceneObject( _pGraphics, _pObject, _pScene );
}

void C3dButton::Activate()
{
    MarkActivated();
}

void C3dButton::Close()
{
    // Closing only hides the object, which lives on until the destructor.
    _pObject->Hide();
    if ( _bRegistered )
        _pGraphics->Unregister3dWidget( _pObject, this );
    _bRegistered = false;
    CGuiObject::Close();
}

void C3dButton::Show()
{
    _pObject->Show();
}

void C3dButton::Hide()
{
    _pObject->Hide();
}

void C3dButton::SetPosition3D( float x, float y, float z )
{
    _Position3d = CVector3( x, y, z );
    _pObject->SetTransform( 0, 0, 0, _Position3d );
}

void C3dButton::SetPosition( CShortPair Position )
{
    SetPosition3D( float( Position.GetFirst() ), float( Position.GetSecond() ), 0.0f );
}

void C3dButton::UpdateVisual( CInputDevice& )
{
    // A state other than the four below keeps the present look.
    int nLook = _nLook;
    switch ( _nState )
    {
    case STATE_NORMAL:
        nLook = LOOK_NORMAL;
        break;
    case STATE_PRESSED:
        nLook = LOOK_PRESSED;
        break;
    case STATE_OVER:
        nLook = LOOK_OVER;
        break;
    case STATE_DISABLED:
        nLook = LOOK_DISABLED;
        break;
    default:
        break;
    }
    // Looks count from 0 and frames from 1, hence the one added: STATE_OVER gives look 2 and frame
    // 3. An unchanged look leaves the object alone.
    if ( nLook != _nLook )
    {
        _nLook = nLook;
        _pObject->SetFrame( uint16_t( nLook + 1 ) );
    }
}

// --------------------------------------------------------------------------
// C3dIcon

C3dIcon::C3dIcon( CGraphics* pGraphics, CGui* pOwner, const CString& Mesh, CScene* pScene, CVector3 Position,
                  bool b2d, CGraphicalObjectInterface* pLayer, float fScale, int nOrientation, int nAreaWidth,
                  int nAreaHeight )
    : CButton( pOwner ), _pGraphics( pGraphics ), _pScene( pScene ), _Position3d( Position ), _bIs2d( b2d ),
      _fScale( fScale )
{
    // The anchor must be set before SetModel, which already places a 2D sprite by it. SetModel
    // does not touch the clock, so the clock can be made last.
    SetAnchor( CAnchor( nOrientation, nAreaWidth, nAreaHeight ) );
    SetModel( Mesh, pLayer );
    _pAnimationClock.reset( GetSystemConfig()->CreateClock() );
}

C3dIcon::~C3dIcon()
{
    DeleteObject();
}

void C3dIcon::DeleteObject()
{
    // The case when the constructor calls SetModel: there is no old object yet.
    if ( !_pObject )
        return;
    _pObject->Detach();
    // The first child must lose its link to this object, which is about to be deleted.
    if ( CGraphicalObjectInterface* pChild = _pObject->GetFirstChild() )
        pChild->SetParentLink( nullptr );
    _pObject->Hide();
    // A sprite goes back to the graphics object that created it; a 3D object first leaves picking
    // and is then deleted according to its scene.
    if ( _bIs2d )
        _pGraphics->DeleteObject( _pObject );
    else
    {
        _pGraphics->Unregister3dWidget( _pObject, this );
        DeleteSceneObject( _pGraphics, _pObject, _pScene );
    }
    _pObject = nullptr;
}

void C3dIcon::SetModel( const CString& Name, CGraphicalObjectInterface* pLayer )
{
    DeleteObject();
    if ( _bIs2d )
    {
        _pObject = _pGraphics->CreateObject( Name, pLayer, false );
        // The anchored point goes into _Position while _Position3d keeps the plain one. A later
        // change of model therefore anchors the new sprite from the original point and does not
        // shift it twice.
        SetPosition( AnchoredSprite( CShortPair( int16_t( _Position3d.x ), int16_t( _Position3d.y ) ), _pObject ) );
    }
    else
    {
        _pObject = MakeSceneObject( _pGraphics, Name, _pScene );
        _pGraphics->Register3dWidget( _pObject, this );
        // Also applies the stored scale to the new object.
        SetPosition3D( _Position3d.x, _Position3d.y, _Position3d.z );
        if ( pLayer )
        {
            // The object is taken from its present place in the hierarchy before it is put under
            // the layer.
            _pObject->Detach();
            _pObject->AttachTo( pLayer );
        }
    }
    _pObject->Show();
    // Both highlights end with the old object. A tint is kept, and the next Update puts it on the
    // new one.
    _bHighlighted = false;
    _bForcedHighlight = false;
}

void C3dIcon::Activate()
{
    MarkActivated();
}

void C3dIcon::Update( CInputDevice& Mouse )
{
    _bHighlighted = false;
    // The object advances by the time since the last update: clock readings of 1.5 and then 2.0
    // advance it by 0.5.
    const double fTime = _pAnimationClock->GetTime();
    _pObject->AdvanceTime( fTime - _fLastClockTime );
    _fLastClockTime = fTime;
    if ( _bTinted )
    {
        // An icon that was never tinted is not recoloured. A forced highlight also draws white,
        // but IsHighlighted reports only the activation.
        _bHighlighted = IsActivated();
        if ( _bForcedHighlight || IsActivated() )
            _pObject->SetColor( CColor( 1, 1, 1, 1 ), true );
        else
            _pObject->SetColor( _Tint, true );
    }
    CButton::Update( Mouse );
}

void C3dIcon::Close()
{
    _pObject->Hide();
    _pGraphics->Unregister3dWidget( _pObject, this );
    _pGraphics->UnregisterWidget( _pObject, this );
    CGuiObject::Close();
}

void C3dIcon::Show()
{
    // The constructor makes the clock but does not start it. With the last time at zero, the next
    // Update advances by the clock's whole reading.
    _fLastClockTime = 0;
    _pAnimationClock->Start();
    _pObject->Show();
}

void C3dIcon::Hide()
{
    // Cleared together with the clock, so that no later difference is taken against a time from
    // before the reset.
    _fLastClockTime = 0;
    _pAnimationClock->Reset();
    _pObject->Hide();
}

void C3dIcon::SetColor( CColor Color )
{
    _bTinted = true;
    _Tint = Color;
    // Otherwise the next Update would paint white over the new tint.
    _bForcedHighlight = false;
    _pObject->SetColor( _Tint, true );
}

void C3dIcon::SetPosition3D( float x, float y, float z )
{
    _Position3d = CVector3( x, y, z );
    _pObject->SetTransform( 0, 0, 0, _Position3d );
    _pObject->Scale( _fScale );
}

void C3dIcon::SetScale( float fScale )
{
    // Stored because SetPosition3D applies it again after each move. The two calls below repeat
    // that method's order, transform first and scale second.
    _fScale = fScale;
    _pObject->SetTransform( 0, 0, 0, _Position3d );
    _pObject->Scale( _fScale );
}

void C3dIcon::SetPosition( CShortPair Position )
{
    _Position = Position;
    _pObject->SetPosition( CPoint( Position.GetFirst(), Position.GetSecond() ) );
}

CShortPair C3dIcon::GetBasePosition() const
{
    MORVANE_ASSERT( _bIs2d );
    return _BasePosition;
}

bool C3dIcon::SetAnimation( const CString& Name )
{
    return _pObject->SetAnimation( Name, 0 );
}
