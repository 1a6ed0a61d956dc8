#ifndef PALANDRY_MARKERS_DRAGGABLEITEM_H
#define PALANDRY_MARKERS_DRAGGABLEITEM_H

// CDraggableItem: the base of everything the player drags on the game
// screen (unit, order and deal markers, the nation panels). It turns the
// mouse into hover, drag and drop, keeps a drag icon under the cursor, picks
// the province under a release and hands the commands the concrete item
// allows there to the screen's command menu. It never posts a command.
//
// CDragController is what an item needs of the screen that holds it: the
// one dragged item, the command menu, the camera, the scenes and the nations
// the player speaks to.

#include <memory>
#include <vector>

#include "gamecommands/commands.h"
#include "platform/render/graphicstypes.h"
#include "gui/guiobject.h"
#include "negotiation/language.h"

class CDisplayWindow;
class CDraggableItem;
class CGameWorld;
class CGraphicalMap;
class CGraphicalObject;
class CGraphics;
class CScene;
class TNation;
class TProvince;

// The commands a drop allows; whoever holds the list owns them.
using TCommandList = std::vector<std::unique_ptr<CCommand>>;

// Interface sounds of dragging and dropping.
enum EDragSound
{
    SOUND_ITEM_DROPPED = 33,   // item_dropped1.wav
    SOUND_ACTION_SELECT = 47,  // menu_actionselect.wav
    SOUND_DRILL_DOWN = 49      // menu_drilldown1.wav
};

class CDragController
{
public:
    virtual CDraggableItem* GetDraggedItem() const = 0;
    virtual void SetDraggedItem( CDraggableItem* pItem ) = 0;
    virtual bool IsCommandMenuOpen() const = 0;
    // Whether a window over the map takes the pointer (the game menu and
    // what it leads to): nothing is picked up meanwhile.
    virtual bool IsPointerTaken() const { return false; }
    virtual CDisplayWindow* GetCamera() const = 0;
    // Takes the commands; the list is never empty.
    virtual void OpenCommandMenu( TCommandList Commands ) = 0;
    // The local nation (unless null) and every nation chosen to speak to.
    virtual CNationSet GetSpeakToNations() const = 0;
    virtual CScene* GetSceneLayer() = 0;
    virtual CScene* GetOverlayLayer() = 0;
    // Hands a nation-flag marker's picture to the panel of its nation,
    // which places it; false when the nation has no panel on the screen.
    virtual bool PlaceNationMarker( TNation*, CGraphicalObject* ) { return false; }
    // Tells the player why a drop did nothing.
    virtual void RefuseDrop( const CString& ) {}
    // Takes the nation into the conversation the player speaks in (as a
    // tick in the speak-to list does).
    virtual void SpeakTo( TNation* ) {}

protected:
    ~CDragController() = default;
};

// One slide of a marker: from one placement to another in a time.
struct SMotion
{
    CMatrix Start;
    CMatrix End;
    float fDuration = 0.0f;
    bool bFromCurrent = false;
};

class CDraggableItem : public CGuiObject
{
public:
    explicit CDraggableItem( CGui* pOwner );
    // Ends a drag of this item before its icon goes.
    ~CDraggableItem() override;

    // Stores the references and the context, then builds the pictures and
    // gives them their first colour.
    void Attach( CGraphics* pGraphics, CGameWorld* pWorld, CGraphicalMap* pMap, CDragController* pController,
                 const CDimension& Context );

    void Update( CInputDevice& Mouse ) override;

    virtual void BuildVisual() = 0;
    virtual bool IsDraggable() = 0;
    virtual TCommandList GetDropCommands( TProvince* pProvince ) = 0;
    virtual void OnDrop( TProvince* pProvince, TNation* pNation );
    // Drops at a screen point; outside the map the drag goes on.
    virtual void DropAt( CPoint Point, CDisplayWindow* pCamera );
    virtual void CancelDrag();
    virtual void SetHighlight( bool ) {}
    virtual void StartMotion( SMotion ) {}
    virtual void HighlightTargets( CGraphicalMap* pMap ) = 0;
    virtual CGraphicalObject* CreateDragIcon() = 0;
    // What the item is and what it does, for the tooltip over it (in the
    // screen's language); empty for none.
    virtual CString GetTooltipText() const { return CString(); }

    // The icon under the cursor, made on first use (hidden at first).
    CGraphicalObject* GetDragIcon();
    bool IsHovered() const { return _bHover; }
    const CDimension& GetContext() const { return _Context; }
    CGraphicalMap* GetMap() const { return _pGraphicalMap; }
    bool IsDragged() const;
    // The screen goes before its items: they keep no reference to it.
    void DetachController() { _pController = nullptr; }

protected:
    // Shows the item again, hides the icon, frees the controller.
    void EndDrag();
    // A drop that does nothing: the player is told why (a text of this
    // file's context) and the drag ends.
    void RefuseDrop( const char* pWhy );
    // The end of a drop that does not depend on a province: the menu opens
    // with the commands, or without any the drag ends quietly.
    void OpenMenuOrEndDrag( TCommandList Commands );

    CGraphicalObject* _pDragIcon = nullptr;
    CGraphics* _pGraphics = nullptr;
    CGameWorld* _pGameWorld = nullptr;
    CGraphicalMap* _pGraphicalMap = nullptr;
    CDragController* _pController = nullptr;
    CDimension _Context;
    bool _bHover = false;
    bool _bMotion = false;
    CMatrix _Transforms[2];
};

void PlayInterfaceSound( int nSound );

// Hangs a picture under another and places it at an offset in pixels from
// the parent's top-left corner (y downward). A picture's own position is
// measured from the middle of the screen; under a parent it adds to the
// parent's, so the offset is turned into that measure here.
void HangUnder( CGraphics* pGraphics, CGraphicalObject* pChild, CGraphicalObject* pParent, CPoint Offset );

#endif
