/*
 * Turns the mouse state of each frame into hover, pick-up and drop for one item on the game
 * screen. Update does this, and a release goes through DropAt and OnDrop, which collect the item's
 * commands and hand them to the controller's menu. The controller's dragged-item pointer is the
 * only record of a drag, so one item at most is dragged at a time. A drag outlives the release
 * while the menu is open and is over only when EndDrag clears that pointer. Attach must run before
 * Update can do anything.
 */
#include "markers/draggableitem.h"

#include "foundation/internationalizedtext.h"
#include "gamemodel/gamemodeltext.h"
#include "gamecommands/commands.h"
#include "gamemodel/map.h"
#include "gamemodel/orderset.h"
#include "gamemodel/unit.h"
#include "gameworld/gameworld.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "map3d/graphicalmap.h"
#include "system/inputdevice.h"
#include "system/sound.h"

void PlayInterfaceSound( int nSound )
{
    if ( CSound* pSound = GetSound() )
        pSound->Play( nSound );
}

// With a null parent the offset is taken as a plain screen position instead.
void HangUnder( CGraphics* pGraphics, CGraphicalObject* pChild, CGraphicalObject* pParent, CPoint Offset )
{
    if ( !pChild )
        return;
    if ( pGraphics )
        pGraphics->SetParent( pChild, pParent );
    if ( !pParent )
    {
        pChild->SetPosition( Offset );
        return;
    }
    // The parent's top-left corner is the child's origin: from the screen's
    // own origin the child stands the screen's half to the left and its
    // height less the parent's lower.
    pChild->SetPosition( CPoint( 0, 0 ) );
    const CMatrix& Local = pChild->GetLocalMatrix();
    const int nParentHeight = pParent->GetSize().nHeight;
    const int nChildHeight = pChild->GetSize().nHeight;
    pChild->MoveBy( CPoint( Offset.x - int( Local.m[3][0] ), nParentHeight - nChildHeight - Offset.y - int( Local.m[3][1] ) ) );
}

CDraggableItem::CDraggableItem( CGui* pOwner ) : CGuiObject( pOwner )
{
    for ( CMatrix& m : _Transforms )
        m.SetIdentity();
}

// The controller must not be left pointing at a deleted item, so a running drag is taken off it
// first.
CDraggableItem::~CDraggableItem()
{
    if ( IsDragged() )
    {
        if ( _pDragIcon )
            _pDragIcon->Hide();
        _pController->SetDraggedItem( nullptr );
        if ( _pGraphicalMap )
            _pGraphicalMap->ClearHighlights();
    }
    if ( _pDragIcon && _pGraphics )
        _pGraphics->DeleteObject( _pDragIcon );
}

void CDraggableItem::Attach( CGraphics* pGraphics, CGameWorld* pWorld, CGraphicalMap* pMap, CDragController* pController,
                             const CDimension& Context )
{
    _pGraphics = pGraphics;
    _pGameWorld = pWorld;
    _pGraphicalMap = pMap;
    _pController = pController;
    _Context = Context;
    // The references above have to be stored by now, since the concrete item's BuildVisual works
    // with them. Being virtual, it could not be reached from the base constructor.
    BuildVisual();
    SetHighlight( false );
    _bHover = false;
}

bool CDraggableItem::IsDragged() const
{
    return _pController && _pController->GetDraggedItem() == this;
}

// The icon is kept for later drags and deleted with the item. CreateDragIcon may yield null, so
// callers test the result.
CGraphicalObject* CDraggableItem::GetDragIcon()
{
    if ( !_pDragIcon )
    {
        _pDragIcon = CreateDragIcon();
        if ( _pDragIcon )
            _pGraphics->SetParent( _pDragIcon, nullptr );
    }
    return _pDragIcon;
}

void CDraggableItem::Update( CInputDevice& Mouse )
{
    if ( !_pController )
        return;
    const CPoint Cursor = Mouse.GetPosition();
    if ( IsDragged() )
    {
        if ( CGraphicalObject* pIcon = GetDragIcon() )
        {
            pIcon->SetPosition( CPoint( Cursor.x - 12, Cursor.y - 12 ) );
            // To the end of the sprite layer: drawn above everything.
            _pGraphics->SetParent( pIcon, nullptr );
        }
    }
    // The item still counts as dragged while its menu is open and the button is up; without this
    // return the drop below would repeat each frame.
    if ( _pController->IsCommandMenuOpen() )
        return;
    // Only items not being dragged stop here, so a drag already under way can still be finished.
    if ( !IsDragged() && _pController->IsPointerTaken() )
    {
        if ( _bHover )
            SetHighlight( false );
        _bHover = false;
        return;
    }
    if ( _pGameWorld && _pGameWorld->IsLocalPlayerReadyToResolve() )
        return;
    // Highlighting changes only when the hover state does. Once a drag has begun, no item counts
    // as free, so the dragged one loses its highlight in the next frame.
    const bool bFree = _pController->GetDraggedItem() == nullptr;
    if ( IsActivated() && bFree && IsDraggable() )
    {
        if ( !_bHover )
            SetHighlight( true );
        _bHover = true;
    }
    else
    {
        if ( _bHover )
            SetHighlight( false );
        _bHover = false;
    }
    if ( IsActivated() && Mouse.IsLeftButtonDown() && _pController->GetDraggedItem() == nullptr && IsDraggable() )
    {
        HighlightTargets( _pGraphicalMap );
        if ( CGraphicalObject* pIcon = GetDragIcon() )
            pIcon->Show();
        _pController->SetDraggedItem( this );
    }
    if ( IsDragged() && !Mouse.IsLeftButtonDown() )
        DropAt( Cursor, _pController->GetCamera() );
}

void CDraggableItem::DropAt( CPoint Point, CDisplayWindow* pCamera )
{
    TProvince* pProvince =
        _pGraphicalMap ? _pGraphicalMap->PickProvince( float( Point.x ), float( Point.y ), pCamera ) : nullptr;
    // A miss can come back as a null pointer or as the map's null province; both count as beside
    // the map.
    if ( !pProvince || pProvince == TMap::GetNullProvince() )
    {
        // Let go beside the map (past its edge, over the window's border):
        // the drag ends there all the same, and the player is told why
        // nothing happened.
        RefuseDrop( "Drop it on a province." );
        return;
    }
    TNation* pNation = nullptr;
    if ( _pGameWorld )
        pNation = _pGameWorld->GetOrderSet().GetUnit( pProvince ).GetNation();
    OnDrop( pProvince, pNation );
}

void CDraggableItem::OnDrop( TProvince* pProvince, TNation* )
{
    TCommandList Commands = GetDropCommands( pProvince );
    if ( Commands.empty() )
    {
        RefuseDrop( pProvince ? "No order can take it there." : "Drop it on a province." );
        return;
    }
    PlayInterfaceSound( SOUND_DRILL_DOWN );
    if ( _pGraphicalMap )
        _pGraphicalMap->ClearHighlights();
    // The drag is not ended here: the item stays with the controller while the player chooses.
    _pController->OpenCommandMenu( std::move( Commands ) );
}

// Nothing happens, the player is told why, and the drag ends.
void CDraggableItem::RefuseDrop( const char* pWhy )
{
    if ( _pController )
        _pController->RefuseDrop(
            CString( "markers\\draggableitem.cpp" ).Localise( CString( pWhy ) ).GetText( GetScreenLanguage() ) );
    EndDrag();
    if ( _pGraphicalMap )
        _pGraphicalMap->ClearHighlights();
}

// Also called when this item is not the dragged one; the test keeps it from clearing another
// item's drag.
void CDraggableItem::EndDrag()
{
    Show();
    if ( _pDragIcon )
        _pDragIcon->Hide();
    if ( IsDragged() )
        _pController->SetDraggedItem( nullptr );
}

void CDraggableItem::OpenMenuOrEndDrag( TCommandList Commands )
{
    if ( _pGraphicalMap )
        _pGraphicalMap->ClearHighlights();
    // OpenCommandMenu requires a list with something in it, so an empty one ends the drag instead.
    if ( Commands.empty() || !_pController )
    {
        EndDrag();
        return;
    }
    _pController->OpenCommandMenu( std::move( Commands ) );
}

// Map highlights are left alone here; the drop paths clear them before they open the menu.
void CDraggableItem::CancelDrag()
{
    PlayInterfaceSound( SOUND_ACTION_SELECT );
    EndDrag();
}
