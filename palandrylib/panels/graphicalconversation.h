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
#include "negotiation/language.h"

class CConversation;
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
};

class CGraphicalConversation : public CGuiObject
{
public:
    // What a click on the panel does with the panel's nations.
    using TSelect = std::function<void( const CNationSet& )>;
    // Whether something is being dragged on the screen.
    using TIsDragging = std::function<bool()>;

    CGraphicalConversation( int16_t x, int16_t y, CConversation* pConversation, CGui* pOwner, CGraphics* pGraphics,
                            CGameWorld* pWorld, CGraphicalMap* pMap, TSelect Select, TIsDragging IsDragging );
    ~CGraphicalConversation() override;

    void Update( CInputDevice& Mouse ) override;
    void Close() override;
    void Show() override {}
    void Hide() override {}

    CConversation* GetConversation() const { return _pConversation; }
    const CNationSet& GetNations() const { return _Nations; }
    CGraphicalObject* GetBackground() const { return _pBackground; }
    CGraphicalObject* GetOrderIcon() const { return _pOrderIcon; }
    const CConversationFlags& GetFlags() const { return _Flags; }
    int GetButtonState() const { return _nState; }

private:
    CGraphics* _pGraphics;
    CConversation* _pConversation;
    CNationSet _Nations;
    int _nState = 0;
    CConversationFlags _Flags;
    CGraphicalObject* _pBackground = nullptr;
    CGraphicalObject* _pOrderIcon = nullptr;
    TSelect _Select;
    TIsDragging _IsDragging;
};

#endif
