#ifndef PALANDRY_PANELS_GRAPHICALCONVERSATION_H
#define PALANDRY_PANELS_GRAPHICALCONVERSATION_H

// CGraphicalConversation: one negotiation of the player on the game
// screen: a background tinted in the negotiation's colour with the small
// flags of the other nations in it; the player's own conversation (his
// orders) shows the order icon. A click on the panel makes its nations the
// ones the player speaks to.

#include <functional>
#include <vector>

#include "gui/guiobject.h"
#include "markers/dealmarker.h"
#include "negotiation/language.h"

class CConversation;
class CDragController;
class CGameWorld;
class CGraphicalMap;
class CGraphicalObject;
class CGraphics;
class TNation;

class CConversationFlags
{
public:
    CConversationFlags( const CNationSet& Nations, CGraphics* pGraphics, const TNation* pLocalNation );
    ~CConversationFlags();
    CConversationFlags( const CConversationFlags& ) = delete;
    CConversationFlags& operator=( const CConversationFlags& ) = delete;

    // Where flag i of n goes in a background of the given height: column
    // and row offsets (each column fills from the bottom up).
    static CPoint FlagOffset( int i, int nFlags, int nBackgroundWidth, int nBackgroundHeight, int nFlagWidth,
                              int nFlagHeight );

    void SetPosition( int16_t x, int16_t y );
    void AttachTo( CGraphicalObject* pParent );
    void Hide();
    const std::vector<CGraphicalObject*>& GetFlags() const { return _Flags; }
    const std::vector<CString>& GetFlagNames() const { return _Names; }

private:
    CGraphics* _pGraphics;
    std::vector<CGraphicalObject*> _Flags;
    std::vector<CString> _Names;
    CGraphicalObject* _pBackground = nullptr;
    CGraphicalObject* _pParent = nullptr;
};

class CGraphicalConversation : public CGuiObject, public CDealPanel
{
public:
    // What a click on the panel does with the panel's nations.
    using TSelect = std::function<void( const CNationSet& )>;
    // Whether something is being dragged on the screen.
    using TIsDragging = std::function<bool()>;
    // Whether the screen's first conversation panel, other than this one,
    // is under the mouse in this frame (true) or was in the one before.
    using TFirstPanelActive = std::function<bool( const CGraphicalConversation*, bool )>;

    // A conversation with other nations carries its three deal markers,
    // dragged through the controller.
    CGraphicalConversation( int16_t x, int16_t y, CConversation* pConversation, CGui* pOwner, CGraphics* pGraphics,
                            CGameWorld* pWorld, CGraphicalMap* pMap, TSelect Select, TIsDragging IsDragging,
                            CDragController* pController = nullptr, TFirstPanelActive FirstPanelActive = nullptr );
    ~CGraphicalConversation() override;

    void Update( CInputDevice& Mouse ) override;
    void Close() override;
    void Show() override {}
    void Hide() override {}

    CConversation* GetConversation() const override { return _pConversation; }
    CDealMarkerBase* GetDraftMarker() const override { return _Markers[0].Get(); }
    CDealMarkerBase* GetSuggestionMarker() const override { return _Markers[1].Get(); }
    CDealMarkerBase* GetDealMarker() const override { return _Markers[2].Get(); }
    bool IsFirstOtherPanelActive( bool bThisFrame ) const override
    {
        return _FirstPanelActive && _FirstPanelActive( this, bThisFrame );
    }
    const CNationSet& GetNations() const { return _Nations; }
    CGraphicalObject* GetBackground() const { return _pBackground; }
    CGraphicalObject* GetOrderIcon() const { return _pOrderIcon; }
    void AddCoveredRects( std::vector<CRect16>& Rects ) const override { AddShownSpriteRect( _pBackground, Rects ); }
    const CConversationFlags& GetFlags() const { return _Flags; }
    int GetButtonState() const { return _nState; }
    // Whose talks these are and what a click does.
    CString GetTooltipText() const;

private:
    CGraphics* _pGraphics;
    CGameWorld* _pWorld;
    CConversation* _pConversation;
    CNationSet _Nations;
    int _nState = 0;
    CConversationFlags _Flags;
    CGraphicalObject* _pBackground = nullptr;
    CGraphicalObject* _pOrderIcon = nullptr;
    TSelect _Select;
    TIsDragging _IsDragging;
    CDragController* _pController;
    TFirstPanelActive _FirstPanelActive;
    // Draft, suggestion and deal markers; the GUI manager owns them.
    CWidgetRef<CDealMarkerBase> _Markers[3];
};

#endif
