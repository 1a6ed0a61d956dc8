// Fuzz target: a GUI definition file read into a GUI manager as the client
// reads its two files, every type resolved, and then a widget or window made
// from every type of the kinds screens create by name, stepped through one
// frame and cleared again.
#include "fuzzgui.h"

#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/textbox.h"
#include "gui/windowtype.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    static CFuzzFolder Folder( "gui_reader" );
    FuzzGuiFile(
        Folder, pData, nSize, 640, 480, std::numeric_limits<size_t>::max(),
        []( CGui& Gui, CScene& Scene, const CString& Name, CGuiType* pType ) {
            if ( dynamic_cast<CWindowType*>( pType ) )
                Gui.CreateFixedWindow( Name, &Scene );
            else if ( dynamic_cast<CEditBoxType*>( pType ) )
                Gui.CreateEditBox( Name );
            else if ( dynamic_cast<CTextBoxType*>( pType ) )
                Gui.CreateTextBox( Name );
            else if ( dynamic_cast<CButtonType*>( pType ) )
                Gui.CreateButton( Name );
        },
        []( CGraphics&, CGui& Gui ) {
            CFuzzInput Mouse, Keyboard;
            Gui.Update( Mouse, Keyboard, CKeyEvent::Character( 'a' ) );
            Gui.Update( Mouse, Keyboard, CKeyEvent() );
        } );
    return 0;
}
