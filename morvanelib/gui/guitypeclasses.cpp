#include "gui/guitypeclasses.h"

#include "foundation/keywordids.h"
#include "gui/button.h"
#include "gui/gui.h"
#include "gui/radiobuttongroup.h"
#include "gui/radioscrollbargroup.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"

void RegisterGuiTypeClasses( CGui& Gui )
{
    Gui.RegisterTypeClass( KW_textBoxType, []( CGraphics* pGraphics, CGui* ) { return new CTextBoxType( pGraphics ); } );
    Gui.RegisterTypeClass( KW_guiButtonType,
                           []( CGraphics* pGraphics, CGui* ) { return new CButtonType( pGraphics ); } );
    Gui.RegisterTypeClass( KW_radioButtonGroupType, []( CGraphics* pGraphics, CGui* pGui ) {
        return new CRadioButtonGroupType( pGraphics, pGui );
    } );
    Gui.RegisterTypeClass( KW_scrollbarType,
                           []( CGraphics* pGraphics, CGui* pGui ) { return new CScrollbarType( pGraphics, pGui ); } );
    Gui.RegisterTypeClass( KW_scrollbargroupType, []( CGraphics* pGraphics, CGui* pGui ) {
        return new CRadioScrollbarGroupType( pGraphics, pGui );
    } );
}
