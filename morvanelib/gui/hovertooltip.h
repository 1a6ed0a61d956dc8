#ifndef MORVANE_GUI_HOVERTOOLTIP_H
#define MORVANE_GUI_HOVERTOOLTIP_H

// The hover tooltip of buttons and check boxes: a text box of the type the
// widget's GUI type names, shown 30 pixels right of and 10 below the
// widget's position after half a second of hovering, switched to the
// delayed text after two seconds. The box belongs to the GUI manager; the
// clock belongs to the tooltip.

#include <optional>

#include "foundation/string.h"
#include "gui/guiobject.h"

class CClock;
class CTextBox;

class CHoverTooltip
{
public:
    static constexpr double SHOW_AFTER = 0.5;
    static constexpr double DELAYED_AFTER = 2.0;

    CHoverTooltip();
    ~CHoverTooltip();
    CHoverTooltip( const CHoverTooltip& ) = delete;
    CHoverTooltip& operator=( const CHoverTooltip& ) = delete;

    // Asks the manager for the box (its text hidden, placed by the widget's
    // position); an empty type name makes none.
    // The text, when given, is set after the priority, when given.
    void CreateBox( CGui* pGui, const CString& TypeName, CShortPair Position, const CString* pText = nullptr,
                    std::optional<float> Priority = std::nullopt );
    // A button's box: as CreateBox, but the type name NOTOOLTIP makes none.
    void CreateButtonBox( CGui* pGui, const CString& TypeName, CShortPair Position, const CString* pText = nullptr,
                          std::optional<float> Priority = std::nullopt );
    // The box, while it lives.
    CTextBox* GetBox() const { return _Box.Get(); }
    CClock& GetClock() { return *_pClock; }

    // Not hovering: the text hidden and the clock stopped at zero.
    void Rest();
    // One hovering frame: the clock starts when it reads zero; between the
    // two delays (exclusive) the box shows the text, after the second one
    // the delayed text.
    void Hover( CShortPair Position, const CString& Text, const CString& DelayedText );
    // One hovering frame of a tooltip that only shows its box, with the text
    // it was given, between the two delays.
    void HoverShowOnly();
    void HideText();
    // Shows the text when the widget has been hovered past the first delay.
    void ShowText();
    // Hides the text and closes the box.
    void CloseBox();
    // Moves the box to 30 pixels right of and 10 below the position.
    void Place( CShortPair Position );

private:
    void SetText( const CString& Text );

    CClock* _pClock;
    CWidgetRef<CTextBox> _Box;
};

#endif
