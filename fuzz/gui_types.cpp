// Fuzz target: a GUI definition file read into the manager, then one widget
// of every kind each type can make, stepped through a few frames of mouse
// input and cleared.
#include "fuzzgui.h"

#include "gui/button.h"
#include "gui/radiobuttongroup.h"
#include "gui/radioscrollbargroup.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"

namespace
{
// The most types whose widgets are made from one input.
constexpr size_t MAX_TYPES = 40;
} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    static CFuzzFolder Folder( "gui_types" );
    FuzzGuiFile(
        Folder, pData, nSize, 320, 240, MAX_TYPES,
        []( CGui& Gui, CScene&, const CString& Name, CGuiType* pType ) {
            if ( dynamic_cast<CTextBoxType*>( pType ) )
                Gui.CreateTextBox( Name );
            else if ( dynamic_cast<CButtonType*>( pType ) )
            {
                Gui.CreateButton( Name );
                Gui.CreateCheckBox( Name );
                Gui.CreateDragButton( Name );
                Gui.CreateTrack( Name );
            }
            else if ( dynamic_cast<CRadioButtonGroupType*>( pType ) )
                Gui.CreateRadioButtonGroup( Name );
            else if ( dynamic_cast<CScrollbarType*>( pType ) )
            {
                if ( CScrollBar* pBar = Gui.CreateScrollBar( Name ) )
                    pBar->SetValue( 1.0f );
            }
            else if ( dynamic_cast<CRadioScrollbarGroupType*>( pType ) )
                Gui.CreateRadioScrollbarGroup( Name );
        },
        []( CGraphics& Graphics, CGui& Gui ) {
            CFuzzInput Mouse, Keyboard;
            for ( int i = 0; i < 6; ++i )
            {
                Mouse._Position = CPoint( 10 + 20 * i, 5 + 7 * i );
                Mouse._bLeft = ( i % 3 ) != 2;
                Graphics.RenderSpriteLayer();
                Gui.Update( Mouse, Keyboard, CKeyEvent() );
            }
        } );
    return 0;
}
