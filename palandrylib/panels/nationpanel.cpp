/*
 * Shows one nation in the bar and turns a drag of its flag into commands. BuildVisual makes the
 * pictures and the text box from the layout and needs graphics and world to be set; Show then
 * decides about the mark of elimination. A drop on another nation's panel offers deals between the
 * two, while any other drop goes to the base class and its province handling. Both ways ask the
 * expression generator for what is possible and wrap the results in create commands. Close
 * unregisters and hides the pictures, and the destructor deletes them.
 */
#include "panels/nationpanel.h"

#include "adjudication/match.h"
#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"
#include "foundation/log.h"
#include "gamecommands/commands.h"
#include "gameworld/gameworld.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/province.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/textbox.h"
#include "map3d/graphicalmap.h"
#include "negotiation/expressiongenerator.h"
#include "negotiation/expressionset.h"

namespace
{
// A missing layout or entry gives ( 0, 0 ), which puts the part at the panel's own origin.
CPoint LayoutPoint( CGui* pGui, const char* pName )
{
    CLayout* pLayout = pGui ? pGui->GetTypeOf<CLayout>( CString( "SpeakToLayout" ) ) : nullptr;
    CPositionType* pPosition = pLayout ? pLayout->GetPosition( CString( pName ) ) : nullptr;
    return pPosition ? pPosition->GetPosition() : CPoint();
}

// Each command receives a clone, because the sets passed in are locals or temporaries that are
// gone before the command is carried out.
void AppendCreates( TCommandList& Commands, CGameWorld* pWorld, const TPalandryTime& Turn, const CStage& Stage,
                    const CNationSet& Recipients, const CExpressionSet& Set )
{
    for ( const CExpression* pExpression : Set.GetAll() )
        Commands.push_back(
            std::make_unique<CCreateExpressionCommand>( pWorld, Turn, Stage, Recipients, pExpression->Clone() ) );
}
}

// Stores its arguments and creates nothing visible; the pictures come with BuildVisual.
CNationPanel::CNationPanel( int16_t x, int16_t y, CGui* pOwner, TNation* pNation, CColor Color, CNationPanelOwner* pBar )
    : CDraggableItem( pOwner ), _pNation( pNation ), _x( x ), _y( y ), _Color( Color ), _pGui( pOwner ), _pBar( pBar )
{
}

CNationPanel::~CNationPanel()
{
    // Without graphics no picture was ever made, so there is nothing to release. The widgets are
    // unregistered before the pictures are deleted, so that the graphics keep no link from a
    // deleted picture to this panel.
    if ( _pGraphics )
    {
        if ( _pFlag )
        {
            _pGraphics->UnregisterWidget( _pFlag, this );
            _pGraphics->Unregister3dWidget( _pFlag, this );
        }
        if ( _pIcon )
            _pGraphics->UnregisterWidget( _pIcon, this );
        for ( CGraphicalObject* pObject : { _pBackground, _pPlayerMark, _pDeadMark, _pFlag, _pIcon } )
            if ( pObject )
                _pGraphics->DeleteObject( pObject );
    }
}

// Outside the build phase the bare count is shown. In it, five centres with an adjustment of 2
// give "5(+2)" and four with -1 give "4(-1)", where the minus comes from the number itself; an
// adjustment of 0 adds nothing.
CString CNationPanel::SupplyCenterText( const CExpressionSet& Set, const TNation* pNation, bool bBuildPhase )
{
    CString Text( Set.GetNoOfSupplyCenters( pNation ) );
    if ( !bBuildPhase )
        return Text;
    const int nAdjustment = Set.GetAdjustment( pNation );
    if ( nAdjustment > 0 )
        Text += CString( "(+" ) + CString( nAdjustment ) + CString( ")" );
    else if ( nAdjustment < 0 )
        Text += CString( "(" ) + CString( nAdjustment ) + CString( ")" );
    return Text;
}

// Three pictures to a row, 32 apart, starting 64 below the flag: n = 0 gives ( 0, 64 ), n = 2
// gives ( 64, 64 ) and n = 4 gives ( 32, 96 ).
CPoint CNationPanel::AttachedMarkerOffset( int n )
{
    // The bar stands along the top of the screen: the rows grow downward.
    return CPoint( 32 * ( n % 3 ), 32 * ( 2 + n / 3 ) );
}

// Joins this turn's true statements of all nations together with those of this nation alone. What
// other conversations hold, drafts and suggestions included, stays out. The result is a copy,
// built anew at each call, and _pGameWorld must be set.
CExpressionSet CNationPanel::WorkingSet() const
{
    Match* pMatch = _pGameWorld->GetMatch();
    const TPalandryTime Turn = pMatch->GetTurn();
    const CStage Truth( CStage::TRUTH, nullptr );
    CExpressionSet Set( pMatch->GetConversations().GetExpressionSet( Turn, Truth, CNationSet( *pMatch->GetMap() ) ) );
    Set.AddSet( pMatch->GetConversations().GetExpressionSet( Turn, Truth, CNationSet( _pNation ) ) );
    return Set;
}

bool CNationPanel::IsFirstLocalNation() const
{
    return _pGameWorld && _pNation && _pGameWorld->GetFirstLocalNation() == _pNation;
}

// Each picture may be missing, so every step tests for it. Layout positions are relative to the
// panel and are shifted by its origin.
void CNationPanel::BuildVisual()
{
    const CPoint Origin( _x, _y );
    auto Place = [ & ]( CGraphicalObject* pObject, const char* pEntry ) {
        if ( !pObject )
            return;
        const CPoint At = pEntry ? LayoutPoint( _pGui, pEntry ) : CPoint();
        pObject->SetPosition( CPoint( At.x + Origin.x, At.y + Origin.y ) );
    };
    _pBackground = _pGraphics->CreateObject( CString( "panelNation" ), nullptr, false );
    Place( _pBackground, "PanelNation" );
    if ( _pBackground )
    {
        _pBackground->SetColor( _Color, true );
        _pBackground->Show();
    }
    CTextBox* pText = _pGui->CreateTextBox( CString( "NationTextBox" ) );
    _pTextBox.Reset( pText );
    if ( pText )
    {
        const CPoint At = LayoutPoint( _pGui, "NationTextBox" );
        pText->SetPosition( CShortPair( int16_t( At.x + Origin.x ), int16_t( At.y + Origin.y ) ) );
        pText->SetPriority( 10.0f );
        // The phase is read once here, so the adjustment in the text belongs to the turn in which
        // the panel was built.
        const bool bBuild = _pGameWorld->GetMatch()->GetTurn().GetPhase() == BUILD_PHASE;
        pText->SetText( SupplyCenterText( WorkingSet(), _pNation, bBuild ) );
        pText->Show();
        pText->ShowText();
    }
    _pFlag = _pGraphics->CreateObject( CString( "Flag" ) + _pNation->GetName(), nullptr, false );
    // The flag has no layout entry of its own and stands at the panel's origin.
    Place( _pFlag, nullptr );
    _pIcon = _pGraphics->CreateObject( CString( "Icon" ) + _pNation->GetName(), nullptr, false );
    Place( _pIcon, "Icon" );
    if ( _pIcon )
        _pIcon->Show();
    _pPlayerMark = _pGraphics->CreateObject( CString( "PlayerControlled" ), nullptr, false );
    Place( _pPlayerMark, "Player" );
    if ( _pPlayerMark )
    {
        if ( IsFirstLocalNation() )
            _pPlayerMark->Show();
        else
            _pPlayerMark->Hide();
    }
    _pDeadMark = _pGraphics->CreateObject( CString( "DeadNation" ), nullptr, false );
    Place( _pDeadMark, "Eliminated" );
    // Hidden at first; Show compares the supply centres and brings it up if need be.
    if ( _pDeadMark )
        _pDeadMark->Hide();
    if ( _pFlag )
    {
        // The flag is registered twice, as a flat and as a 3D widget, and both registrations have
        // to be undone in Close and in the destructor.
        _pGraphics->RegisterWidget( _pFlag, this );
        _pGraphics->Register3dWidget( _pFlag, this );
        _pFlag->Show();
    }
    // The emblem is the nation's as its flag is: a drop on it is a drop
    // on the nation, never on the province under it.
    if ( _pIcon )
        _pGraphics->RegisterWidget( _pIcon, this );
}

void CNationPanel::Show()
{
    if ( _pFlag )
        _pFlag->Show();
    if ( _pIcon )
        _pIcon->Show();
    if ( CTextBox* pText = _pTextBox.Get() )
        pText->ShowText();
    if ( _pPlayerMark && IsFirstLocalNation() )
        _pPlayerMark->Show();
    // A nation without supply centres in the working set counts as eliminated. IsDead reads this
    // mark, so its answer, and with it whether the panel can be dragged, depends on Show having
    // run.
    if ( _pDeadMark && _pGameWorld )
    {
        if ( WorkingSet().GetNoOfSupplyCenters( _pNation ) == 0 )
            _pDeadMark->Show();
        else
            _pDeadMark->Hide();
    }
}

// Leaves the widget registrations in place, unlike Close.
void CNationPanel::Hide()
{
    if ( CTextBox* pText = _pTextBox.Get() )
        pText->HideText();
    for ( CGraphicalObject* pObject : { _pFlag, _pIcon, _pBackground, _pPlayerMark, _pDeadMark } )
        if ( pObject )
            pObject->Hide();
}

// The pictures are hidden but not deleted, which is left to the destructor; unregistering them
// here stops them from passing input to a closed panel in the meantime.
void CNationPanel::Close()
{
    CGuiObject::Close();
    if ( _pFlag && _pGraphics )
    {
        _pGraphics->Unregister3dWidget( _pFlag, this );
        _pGraphics->UnregisterWidget( _pFlag, this );
    }
    if ( _pIcon && _pGraphics )
        _pGraphics->UnregisterWidget( _pIcon, this );
    if ( CTextBox* pText = _pTextBox.Get() )
        pText->Close();
    for ( CGraphicalObject* pObject : { _pFlag, _pIcon, _pBackground, _pDeadMark, _pPlayerMark } )
        if ( pObject )
            pObject->Hide();
}

CString CNationPanel::GetText() const
{
    CTextBox* pText = _pTextBox.Get();
    return pText ? pText->GetText() : CString();
}

// Goes by the mark's visibility and not by the supply centres, so a hidden or closed panel answers
// false.
bool CNationPanel::IsDead() const
{
    return _pDeadMark && _pDeadMark->IsVisible();
}

bool CNationPanel::ShowsPlayerMark() const
{
    return _pPlayerMark && _pPlayerMark->IsVisible();
}

CString CNationPanel::GetTooltipText() const
{
    const char* const CONTEXT = "panels\\nationpanel.cpp";
    // The names between the dollar signs must match those given to the argument setters below, in
    // translations too.
    CInternationalizedText Text = CString( CONTEXT ).Localise( CString( "$nation$: $count:%d$ supply centres." ) );
    Text.SetTextArgument( CString( "nation" ), _pNation->GetScreenName() );
    Text.SetIntArgument( CString( "count" ), _pGameWorld ? WorkingSet().GetNoOfSupplyCenters( _pNation ) : 0 );
    CString Shown = Text.GetText( GetScreenLanguage() );
    const char* pHow = nullptr;
    // Tested before the local nation, so an eliminated player is not told to drag a flag that
    // IsDraggable refuses.
    if ( IsDead() )
        pHow = nullptr;
    else if ( IsFirstLocalNation() )
        pHow = "Drag your flag onto another nation's panel to propose a deal, or onto a province.";
    else
        pHow = "Drop your flag here to propose a deal to this nation.";
    if ( pHow )
        Shown = Shown + CString( " " ) + CString( CONTEXT ).Localise( CString( pHow ) ).GetText( GetScreenLanguage() );
    return Shown;
}

bool CNationPanel::IsDraggable()
{
    return !IsDead();
}

CGraphicalObject* CNationPanel::CreateDragIcon()
{
    return _pGraphics->CreateObject( CString( "DragIconFlag" ), nullptr, false );
}

// Crops the background on the right and never stretches it: 160 wide with room for 138 loses 22,
// while 120 wide stays whole. Room of zero or less means no cropping. It has no effect before the
// background exists, so it has to follow BuildVisual.
void CNationPanel::FitWidth( int nRoom )
{
    if ( !_pBackground )
        return;
    const int nAvailable = nRoom;
    const int nWidth = _pBackground->GetSize().nWidth;
    _nCropped = nRoom > 0 && nAvailable > 0 && nWidth > nAvailable ? nWidth - nAvailable : 0;
    _pBackground->SetCropRightBottom( uint16_t( _nCropped ), 0 );
}

// The visible width, with the part FitWidth cropped taken off.
int CNationPanel::GetBackgroundWidth() const
{
    return _pBackground ? _pBackground->GetSize().nWidth - _nCropped : 0;
}

// The count picks the next free place under the flag, so pictures line up in the order in which
// they are attached. Nothing here gives a place back.
void CNationPanel::AttachMarker( CGraphicalObject* pObject )
{
    if ( !pObject || !_pFlag || !_pGraphics )
        return;
    HangUnder( _pGraphics, pObject, _pFlag, AttachedMarkerOffset( _nAttachedMarkers ) );
    ++_nAttachedMarkers;
}

// Drafts are addressed to the whole group the player speaks to, not just to the two nations of the
// drag. Without a world or a controller the list stays empty.
TCommandList CNationPanel::GetDealCommands( TNation* pTarget )
{
    TCommandList Commands;
    if ( !_pGameWorld || !_pController )
        return Commands;
    Match* pMatch = _pGameWorld->GetMatch();
    const TPalandryTime Turn = pMatch->GetTurn();
    const CNationSet Group = _pController->GetSpeakToNations();
    const CStage Draft( CStage::DRAFT, _pGameWorld->GetFirstLocalNation() );
    // The generator is given the common truth and the player's present draft for this group, so it
    // works out the deals with what already stands there in view.
    CExpressionSet Existing( pMatch->GetConversations().GetExpressionSet( Turn, CStage( CStage::TRUTH, nullptr ),
                                                       CNationSet( *pMatch->GetMap() ) ) );
    Existing.AddSet( pMatch->GetConversations().GetExpressionSet( Turn, Draft, Group ) );
    CExpressionGenerator Generator( pMatch->GetMap(), GetContext() );
    const CExpressionSet Deals = Generator.GenerateDeals( *pMatch->GetMap(), Group, _pNation, pTarget, Existing );
    AppendCreates( Commands, _pGameWorld, Turn, Draft, Group, Deals );
    return Commands;
}

// The bar decides which panel is under the pointer. Without one the drop is the base class's
// affair.
void CNationPanel::DropAt( CPoint Point, CDisplayWindow* pCamera )
{
    TNation* pTarget = _pBar ? _pBar->FindActiveNationPanel() : nullptr;
    if ( !pTarget )
    {
        CDraggableItem::DropAt( Point, pCamera );
        return;
    }
    // The deals between two nations are made in a conversation of both:
    // a nation not spoken to yet is taken in, as its tick would.
    if ( _pController )
        for ( TNation* pParty : { _pNation, pTarget } )
            if ( !_pController->GetSpeakToNations().Contains( pParty ) )
                _pController->SpeakTo( pParty );
    // Comes after the loop because GetDealCommands reads the group from the controller again and
    // must find both nations in it.
    OpenMenuOrEndDrag( GetDealCommands( pTarget ) );
}

// Collects up to two kinds of command: placing units in the sandbox, and statements that depend on
// the group spoken to. With a group of one, a flag other than the player's own yields no
// statements, and an empty group yields none at all.
TCommandList CNationPanel::GetDropCommands( TProvince* pProvince )
{
    TCommandList Commands;
    if ( !_pGameWorld || !pProvince )
        return Commands;
    Match* pMatch = _pGameWorld->GetMatch();
    const TPalandryTime Turn = pMatch->GetTurn();
    const CExpressionSet Working = WorkingSet();
    // In the sandbox an empty province offers a unit of this nation for every army and fleet
    // location it has; one unit in the province is enough to drop these choices.
    if ( _pGameWorld->GetState() == GAME_WORLD_SANDBOX && !Working.HasUnitInProvince( pProvince ) )
    {
        for ( TLocation* pLocation : pProvince->GetArmyLocations() )
            Commands.push_back( std::make_unique<CAddUnitCommand>( pLocation, _pNation ) );
        for ( TLocation* pLocation : pProvince->GetFleetLocations() )
            Commands.push_back( std::make_unique<CAddUnitCommand>( pLocation, _pNation ) );
    }
    const CNationSet Group = _pController ? _pController->GetSpeakToNations() : CNationSet();
    if ( Group.GetSize() == 1 && IsFirstLocalNation() )
    {
        // Speaking to nobody else, the player gives orders: they are stated as truth to his own
        // nation and need no agreement.
        const CStage Truth( CStage::TRUTH, nullptr );
        const CNationSet Own( _pNation );
        CExpressionGenerator Generator( pMatch->GetMap(), CDimension( Turn, Truth, Own ) );
        AppendCreates( Commands, _pGameWorld, Turn, Truth, Own,
                       Generator.GenerateForNation( _pNation, pProvince, Working ) );
        // The sound marks a drop without any choice. Units offered in the sandbox above count as
        // choices and keep it silent.
        if ( Commands.empty() )
            PlayInterfaceSound( SOUND_ITEM_DROPPED );
    }
    else if ( Group.GetSize() > 1 )
    {
        // With others in the group the same drop makes drafts addressed to all of them, not
        // orders.
        const CStage Draft( CStage::DRAFT, _pGameWorld->GetFirstLocalNation() );
        CExpressionGenerator Generator( pMatch->GetMap(), CDimension( Turn, Draft, Group ) );
        AppendCreates( Commands, _pGameWorld, Turn, Draft, Group,
                       Generator.GenerateForNation( _pNation, pProvince, Working ) );
    }
    return Commands;
}
