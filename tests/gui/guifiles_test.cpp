// The game's own GUI definition files: both read into one manager without
// an error, with the types the engine relies on, and a dialog and the
// fallback text box built from them on the real graphics definitions.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include "foundation/file.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/textbox.h"
#include "gui/textbuffer.h"
#include "gui/windowtype.h"
#include "graphics/scene.h"
#include "tests/gui/windowfixture.h"

namespace
{
class GuiFilesTest : public windowtest::CWidgetTest
{
protected:
    void SetUp() override
    {
        CWidgetTest::SetUp();
        // The real graphics definitions on a fresh graphics object, with
        // the real font type.
        _pGui.reset();
        _pGraphics.reset();
        InstallGfxTypeFactory();
        _pGraphics = MakeRecordingGraphics();
        _pGui = std::make_unique<CGui>( _pGraphics.get(), nullptr );
        CParser Parser( new CTextLexer( new CDiscFile( CString( "interface/graphics.txt" ), FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        _pGraphics->Read( Parser );
        ASSERT_TRUE( Parser.HasNoErrors() );
    }
};
} // namespace

TEST_F( GuiFilesTest, BothFilesReadAndTheEngineTypesAreThere )
{
    ASSERT_TRUE( _pGui->ReadFile( CString( "interface/gameentryguitypes.txt" ) ) );
    ASSERT_TRUE( _pGui->ReadFile( CString( "interface/mapguitypes.txt" ) ) );
    EXPECT_NE( dynamic_cast<CTextBoxType*>( _pGui->GetType( CString( "defaultTextBox" ) ) ), nullptr );
    CWindowType* pBase = dynamic_cast<CWindowType*>( _pGui->GetType( CString( "ResizeableWindowBase" ) ) );
    ASSERT_NE( pBase, nullptr );
    EXPECT_NE( pBase->FindChildType( CString( "Scroll" ) ), nullptr );
    EXPECT_NE( pBase->FindChildType( CString( "Scroll2" ) ), nullptr );
    // A window of the second file inherits from the first.
    CWindowType* pLog = dynamic_cast<CWindowType*>( _pGui->GetType( CString( "GameLogWindow" ) ) );
    ASSERT_NE( pLog, nullptr );
    EXPECT_TRUE( pLog->GetBackground() == CString( "ResizeableFrame" ) );
    EXPECT_TRUE( pLog->GetVerticalBorder() == CString( "VerticalEdge" ) );

    // A missing text box type falls back to the default and says so.
    CExpectAssertions Expected;
    CTextBox* pBox = _pGui->CreateTextBox( CString( "MyBox" ) );
    EXPECT_TRUE( Expected.Saw( "pType" ) );
    ASSERT_NE( pBox, nullptr );
    EXPECT_TRUE( pBox->GetText() == CString( "ERROR: The textbox didn't exist" ) + CString( "MyBox" ) );

    // The manager's text buffers measure with the font "fps".
    std::unique_ptr<CTextBuffer> pBuffer( _pGui->CreateTextBuffer( CString() ) );
    EXPECT_NE( pBuffer->GetFont(), nullptr );

    CScene Scene;
    CFixedWindow* pDialog = _pGui->CreateFixedWindow( CString( "ConfirmDialogBase" ), &Scene );
    ASSERT_NE( pDialog, nullptr );
    EXPECT_NE( pDialog->GetButton( CString( "OKButton" ) ), nullptr );
    EXPECT_NE( pDialog->GetTextBox( CString( "Title" ) ), nullptr );
    EXPECT_NE( _pGui->CreateEditBox( CString( "InGameChatEditBox" ) ), nullptr );
    pDialog->Close();
    Frame();
}
