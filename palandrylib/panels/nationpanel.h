#ifndef PALANDRY_PANELS_NATIONPANEL_H
#define PALANDRY_PANELS_NATIONPANEL_H

// CNationPanel: a nation's panel on the bar along the top of the game
// screen: its flag, icon and supply-centre figure, a mark on the player's
// own nation and one on an eliminated nation. The flag is dragged to make
// deals (dropped on another nation's panel) or statements about a province
// (dropped on the map), and in the sandbox's editing state to place units.

#include "gui/guiobject.h"
#include "markers/draggableitem.h"
#include "platform/render/graphicstypes.h"

class CExpressionSet;
class CGraphicalObject;
class CTextBox;
class Match;
class TNation;

// What a panel asks of the bar that holds it.
class CNationPanelOwner
{
public:
    // The nation of the panel under the mouse (this frame's, else the one
    // before's), or null.
    virtual TNation* FindActiveNationPanel() const = 0;

protected:
    ~CNationPanelOwner() = default;
};

class CNationPanel : public CDraggableItem
{
public:
    static constexpr int BUILD_PHASE = 8;

    CNationPanel( int16_t x, int16_t y, CGui* pOwner, TNation* pNation, CColor Color, CNationPanelOwner* pBar );
    ~CNationPanel() override;
    // The nation, its supply centres, and what its flag does.
    CString GetTooltipText() const override;

    // The supply-centre figure of a nation in a set: its centres, and in
    // the build phase the builds (+n) or disbands (-n) still open.
    static CString SupplyCenterText( const CExpressionSet& Set, const TNation* pNation, bool bBuildPhase );
    // Where the n-th picture hung on a flag goes, relative to the flag.
    static CPoint AttachedMarkerOffset( int n );

    void Close() override;
    void Show() override;
    void Hide() override;
    void BuildVisual() override;
    bool IsDraggable() override;
    TCommandList GetDropCommands( TProvince* pProvince ) override;
    void DropAt( CPoint Point, CDisplayWindow* pCamera ) override;
    void HighlightTargets( CGraphicalMap* ) override {}
    CGraphicalObject* CreateDragIcon() override;
    virtual TNation* GetNation() const { return _pNation; }

    void AttachMarker( CGraphicalObject* pObject );
    // Keeps the background within the room the bar gives each panel (its
    // right end is cut off when the screen is narrow); 0 gives all of it.
    void FitWidth( int nRoom );
    // How wide the background is drawn.
    int GetBackgroundWidth() const;
    // Where the background is drawn, as wide as it is drawn.
    void AddCoveredRects( std::vector<CRect16>& Rects ) const override
    {
        AddShownSpriteRect( _pBackground, Rects, GetBackgroundWidth() );
    }
    CGraphicalObject* GetBackground() const { return _pBackground; }
    // The commands a drop of this flag on a nation's panel offers.
    TCommandList GetDealCommands( TNation* pTarget );

    CString GetText() const override;
    bool IsDead() const;
    bool ShowsPlayerMark() const;
    CGraphicalObject* GetFlag() const { return _pFlag; }
    CGraphicalObject* GetIcon() const { return _pIcon; }

private:
    // The world state of the turn with this nation's own statements.
    CExpressionSet WorkingSet() const;
    bool IsFirstLocalNation() const;
    void EndDragQuietly();

    CGraphicalObject* _pFlag = nullptr;
    CGraphicalObject* _pIcon = nullptr;
    CGraphicalObject* _pBackground = nullptr;
    CWidgetRef<CTextBox> _pTextBox;
    TNation* _pNation;
    int16_t _x, _y;
    CGraphicalObject* _pPlayerMark = nullptr;
    CGraphicalObject* _pDeadMark = nullptr;
    int _nAttachedMarkers = 0;
    int _nCropped = 0;
    CColor _Color;
    CGui* _pGui;
    CNationPanelOwner* _pBar;
};

#endif
