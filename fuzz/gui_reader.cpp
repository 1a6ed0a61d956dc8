// Fuzz target: a GUI definition file read into a GUI manager as the client
// reads its two files, every type resolved, and then a widget or window made
// from every type of the kinds screens create by name, stepped through one
// frame and cleared again.
#include "fuzzsupport.h"

#include "application/graphicssettings.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/windowtype.h"
#include "platform/render/recordingdevice.h"
#include "system/inputdevice.h"

#include <vector>

namespace
{
class CStillDevice : public CInputDevice
{
public:
    bool Update() override { return true; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    static CFuzzFolder Folder( "gui_reader" );
    static CGraphicsSettings Settings;
    const std::string Path = Folder.Write( "guitypes.txt", pData, nSize );
    CGraphics Graphics( new render::CRecordingDevice( 640, 480 ), &Settings );
    CScene Scene;
    {
        CGui Gui( &Graphics, nullptr );
        Gui.ReadFile( CString( Path.c_str() ) );
        std::vector<CString> Names;
        Gui.GetRegistry().ForEach( [&]( CGuiType* pType ) { Names.push_back( pType->GetName() ); } );
        for ( const CString& Name : Names )
        {
            CGuiType* pType = Gui.GetType( Name );
            if ( dynamic_cast<CWindowType*>( pType ) )
                Gui.CreateFixedWindow( Name, &Scene );
            else if ( dynamic_cast<CEditBoxType*>( pType ) )
                Gui.CreateEditBox( Name );
            else if ( dynamic_cast<CTextBoxType*>( pType ) )
                Gui.CreateTextBox( Name );
            else if ( dynamic_cast<CButtonType*>( pType ) )
                Gui.CreateButton( Name );
        }
        CStillDevice Mouse, Keyboard;
        Gui.Update( Mouse, Keyboard, CKeyEvent::Character( 'a' ) );
        Gui.Update( Mouse, Keyboard, CKeyEvent() );
        Gui.Clear();
    }
    return 0;
}
