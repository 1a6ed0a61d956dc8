#ifndef PALANDRY_TESTS_GUI_GUITESTSUPPORT_H
#define PALANDRY_TESTS_GUI_GUITESTSUPPORT_H

// What the widget tests share: a mouse the test moves and presses (it also
// stands in for the keyboard), definitions read from a text, and a GUI
// manager on hand-moved clocks, stepped a frame at a time.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/blob.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "graphics/graphics.h"
#include "gui/gui.h"
#include "system/inputdevice.h"
#include "system/systemconfig.h"
#include "tests/support/handclock.h"

class CTestMouse : public CInputDevice
{
public:
    explicit CTestMouse( CPoint Position = CPoint( 0, 0 ) ) : _Position( Position ) {}
    bool Update() override { return true; }
    CPoint GetPosition() override { return _Position; }
    bool IsLeftButtonDown() override { return _bLeft; }
    bool IsRightButtonDown() override { return _bRight; }

    CPoint _Position;
    bool _bLeft = false, _bRight = false;
};

// A parser over the text, which the blob holds while the parser reads.
inline std::unique_ptr<CParser> TextParser( CBlob& Blob, const std::string& Text,
                                            const char* pSessionName = "UNNAMED_SESSION" )
{
    Blob.Append( Text.data(), int( Text.size() ) );
    return std::make_unique<CParser>( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ),
                                      CString( pSessionName ) );
}

// The manager, the graphics it draws with, the devices it reads and the
// clocks its widgets make; each fixture makes the graphics and the manager
// its own way.
class CGuiTestBase : public ::testing::Test
{
protected:
    explicit CGuiTestBase( CPoint MouseStart = CPoint( 0, 0 ) ) : _Mouse( MouseStart ), _Keyboard( MouseStart ) {}

    // Every clock made from here on reads the test's time, until
    // RestoreClocks.
    void UseHandClocks()
    {
        _pPreviousConfig = GetSystemConfig();
        SetSystemConfig( &_Config );
    }
    void RestoreClocks() { SetSystemConfig( _pPreviousConfig ); }

    // Reads a GUI definition text; true when it had no error.
    bool ReadGui( const std::string& Text, const char* pSessionName = "UNNAMED_SESSION" )
    {
        CBlob Blob;
        auto pParser = TextParser( Blob, Text, pSessionName );
        _pGui->Read( *pParser );
        return pParser->HasNoErrors();
    }
    // One step of the manager with the frame's key event.
    void Frame( CKeyEvent Key = CKeyEvent() ) { _pGui->Update( _Mouse, _Keyboard, Key ); }
    void Advance( double fSeconds ) { _Config._fNow += fSeconds; }

    CHandClockConfig _Config;
    CSystemConfig* _pPreviousConfig = nullptr;
    std::unique_ptr<CGraphics> _pGraphics;
    std::unique_ptr<CGui> _pGui;
    CTestMouse _Mouse;
    CTestMouse _Keyboard;
};

#endif
