// Fuzz target: a GUI definition file read into the manager, then one widget
// of every kind each type can make, stepped through a few frames of mouse
// input and cleared.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "application/graphicssettings.h"
#include "graphics/graphics.h"
#include "gui/button.h"
#include "gui/gui.h"
#include "gui/radiobuttongroup.h"
#include "gui/radioscrollbargroup.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"
#include "platform/render/recordingdevice.h"
#include "system/inputdevice.h"

namespace
{
class CFuzzMouse : public CInputDevice
{
public:
    bool Update() override { return true; }
    CPoint GetPosition() override { return _Position; }
    bool IsLeftButtonDown() override { return _bLeft; }
    CPoint _Position;
    bool _bLeft = false;
};

// The most types whose widgets are made from one input.
constexpr int MAX_TYPES = 40;
} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    static CFuzzFolder Folder( "gui_types" );
    static CGraphicsSettings Settings;
    const std::string Path = Folder.Write( "guitypes.txt", pData, nSize );
    CGraphics Graphics( new render::CRecordingDevice( 320, 240 ), &Settings );
    {
        CGui Gui( &Graphics, nullptr );
        Gui.ReadFile( CString( Path.c_str() ) );

        std::vector<CString> Names;
        Gui.GetRegistry().ForEach( [&]( CGuiType* pType ) {
            if ( pType && int( Names.size() ) < MAX_TYPES )
                Names.push_back( pType->GetName() );
        } );
        for ( const CString& Name : Names )
        {
            CGuiType* pType = Gui.GetType( Name );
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
        }
        CFuzzMouse Mouse, Keyboard;
        for ( int i = 0; i < 6; ++i )
        {
            Mouse._Position = CPoint( 10 + 20 * i, 5 + 7 * i );
            Mouse._bLeft = ( i % 3 ) != 2;
            Graphics.RenderSpriteLayer();
            Gui.Update( Mouse, Keyboard, CKeyEvent() );
        }
        Gui.Clear();
    }
    return 0;
}
