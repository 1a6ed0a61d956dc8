/*
 * Ties keywords to factories, one RegisterTypeClass call for each GUI type. Every factory is a
 * lambda that captures nothing, so all it can use is the graphics and GUI pointers handed to it
 * when it is called. It returns a newly allocated type object as a raw pointer. Nothing here keeps
 * that pointer, so the object's lifetime rests with whoever calls the factory. A new type class
 * needs a registration of its own here.
 */
#include "gui/guitypeclasses.h"

#include "foundation/keywordids.h"
#include "gui/3dbutton.h"
#include "gui/button.h"
#include "gui/dropdownmenutype.h"
#include "gui/editbox.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/listboxtype.h"
#include "gui/radiobuttongroup.h"
#include "gui/radioscrollbargroup.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"
#include "gui/windowtype.h"

void RegisterGuiTypeClasses( CGui& Gui )
{
    Gui.RegisterTypeClass( KW_textBoxType, []( CGraphics* pGraphics, CGui* ) { return new CTextBoxType( pGraphics ); } );
    Gui.RegisterTypeClass( KW_guiButtonType,
                           []( CGraphics* pGraphics, CGui* ) { return new CButtonType( pGraphics ); } );
    // Position and layout types hold only offsets and use neither argument, but their lambdas
    // still take both to fit the shared signature.
    Gui.RegisterTypeClass( KW_positionType, []( CGraphics*, CGui* ) { return new CPositionType; } );
    Gui.RegisterTypeClass( KW_layout, []( CGraphics*, CGui* ) { return new CLayout; } );
    // From here on, every type except the edit box also receives the GUI pointer.
    Gui.RegisterTypeClass( KW_listBoxType,
                           []( CGraphics* pGraphics, CGui* pGui ) { return new CListBoxType( pGraphics, pGui ); } );
    Gui.RegisterTypeClass( KW_dropDownMenuType, []( CGraphics* pGraphics, CGui* pGui ) {
        return new CDropDownMenuType( pGraphics, pGui );
    } );
    Gui.RegisterTypeClass( KW_editBoxType, []( CGraphics* pGraphics, CGui* ) { return new CEditBoxType( pGraphics ); } );
    Gui.RegisterTypeClass( KW_windowType,
                           []( CGraphics* pGraphics, CGui* pGui ) { return new CWindowType( pGraphics, pGui ); } );
    Gui.RegisterTypeClass( KW_3dButtonType,
                           []( CGraphics* pGraphics, CGui* pGui ) { return new C3dButtonType( pGraphics, pGui ); } );
    Gui.RegisterTypeClass( KW_iconType,
                           []( CGraphics* pGraphics, CGui* pGui ) { return new CIconType( pGraphics, pGui ); } );
    Gui.RegisterTypeClass( KW_radioButtonGroupType, []( CGraphics* pGraphics, CGui* pGui ) {
        return new CRadioButtonGroupType( pGraphics, pGui );
    } );
    Gui.RegisterTypeClass( KW_scrollbarType,
                           []( CGraphics* pGraphics, CGui* pGui ) { return new CScrollbarType( pGraphics, pGui ); } );
    Gui.RegisterTypeClass( KW_scrollbargroupType, []( CGraphics* pGraphics, CGui* pGui ) {
        return new CRadioScrollbarGroupType( pGraphics, pGui );
    } );
}
