#ifndef PALANDRY_MAPSCREEN_OBJECTTOOLTIPVIEW_H
#define PALANDRY_MAPSCREEN_OBJECTTOOLTIPVIEW_H

// CObjectTooltipView: the tooltips of what the game screen shows that is no
// button: the units and orders on the map, the nation panels and their
// flags, the agreements hung on them, the panels of the player's talks with
// their markers, and the rulers' portraits. One tooltip, over whatever the
// pointer rests on.

#include <functional>
#include <memory>

#include "foundation/string.h"
#include "mapscreen/gamescreenview.h"

class CGuiObject;
class CHoverTooltip;
class TProvince;

class CObjectTooltipView : public CGameScreenView
{
public:
    explicit CObjectTooltipView( CGameScreenHost& Host );
    ~CObjectTooltipView() override;

    // The tooltip of a thing on the screen that is no button (a unit, a
    // flag, talks, a portrait); empty for none.
    CString GetObjectTooltip( CGuiObject* pObject ) const;
    CHoverTooltip* GetObjectTooltipBox() const { return _pObjectTooltip.get(); }
    // Each frame, after the GUI's update: the tooltip follows the pointer.
    // Over the map itself, the province the picker finds under the pointer
    // explains itself.
    void UpdateObjectTooltip( const std::function<TProvince*( CPoint )>& PickProvince = {} );
    // A province's tooltip: its name in the player's language and, for a
    // supply centre, that it is one and who holds it.
    CString GetProvinceTooltip( const TProvince* pProvince ) const;

private:
    // The one tooltip over things that are no buttons, and its text.
    std::unique_ptr<CHoverTooltip> _pObjectTooltip;
    CString _ObjectTooltipText;
};

#endif
