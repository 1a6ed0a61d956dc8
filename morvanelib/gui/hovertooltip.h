#ifndef MORVANE_GUI_HOVERTOOLTIP_H
#define MORVANE_GUI_HOVERTOOLTIP_H

// The hover tooltip of buttons and check boxes: a text box of the type the
// widget's GUI type names, shown beside the pointer after half a second of
// hovering and switched to the delayed text after two seconds. The box is
// sized to its text, hangs in the graphics' overlay layer, so that it is
// drawn above every window, figure and menu, stands below (or, without room
// there, above) the control it explains and never covers it, and is never
// shown without a text. The box belongs to the GUI manager; the clock
// belongs to the tooltip.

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
    // Control: the control's upper left corner and size on the screen;
    // Pointer: where the pointer is.
    void Hover( CShortPair Control, CShortPair ControlSize, CPoint Pointer, const CString& Text,
                const CString& DelayedText );
    // One hovering frame of a tooltip that only shows its box, with the text
    // it was given, between the two delays.
    void HoverShowOnly();
    void HideText();
    // Shows the text when the widget has been hovered past the first delay.
    void ShowText();
    // Hides the text and closes the box.
    void CloseBox();
    // Moves the box below the control, from the pointer's column; above the
    // control when there is no room below, beside it when the control is
    // tall; always inside the screen.
    void Place( CShortPair Control, CShortPair ControlSize, CPoint Pointer );
    // Before a hover: the box below a control of no known size at the
    // position.
    void Place( CShortPair Position ) { Place( Position, CShortPair(), CPoint( Position.GetFirst(), Position.GetSecond() ) ); }
    // How far below (or above) the control the box stands, and how far
    // right of the pointer it starts.
    static constexpr int GAP = 4;
    static constexpr int POINTER_WIDTH = 16;
    // A control taller than this gets its tooltip beside it, at the
    // pointer's height, rather than below it.
    static constexpr int TALL_CONTROL = 72;

private:
    void SetText( const CString& Text );

    CClock* _pClock;
    CWidgetRef<CTextBox> _Box;
};

#endif
