// Lookups that find nothing: every factory of the manager and every child
// lookup of a window reports the missing name and gives an inert widget,
// never null, that takes the ordinary calls, lives through frames and is
// freed with the window or the manager.

#include <gtest/gtest.h>

#include "assertionguard.h"

#include <functional>
#include <string>
#include <vector>

#include "graphics/scene.h"
#include "gui/3dbutton.h"
#include "gui/buttondrag.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/radiobuttongroup.h"
#include "gui/radioscrollbargroup.h"
#include "gui/resizeablewindow.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"
#include "gui/track.h"
#include "tests/gui/windowfixture.h"

using windowtest::CWidgetTest;

namespace
{
// A text box type stands where a button type is asked for: a wrong class
// is as missing as no type at all.
const char* const TYPES = R"(
guitypes = {
    textBoxType = { name = "Label" font = "Text" }
}
)";

// The reports after the first nFrom, less the graphics' reports of the
// font a stand-in does not name ("Result"), each followed by "; ".
std::string Since( const CExpectAssertions& Expected, int nFrom )
{
    std::string Text;
    const std::vector<std::string> All = Expected.GetExpressions();
    for ( size_t i = size_t( nFrom ); i < All.size(); ++i )
        if ( All[i] != "Result" )
            Text += All[i] + "; ";
    return Text;
}

class StandInTest : public CWidgetTest
{
protected:
    void SetUp() override
    {
        CWidgetTest::SetUp();
        ASSERT_TRUE( ReadGui( TYPES ) );
    }

    // The ordinary calls of any widget, then a frame with the mouse pressed
    // on it: none of it may crash or report.
    void Exercise( CGuiObject* pWidget, const std::string& Label )
    {
        CExpectAssertions Quiet;
        pWidget->Show();
        pWidget->Hide();
        pWidget->Show();
        pWidget->SetPriority( 3.0f );
        (void)pWidget->GetText();
        if ( CTextBox* pBox = dynamic_cast<CTextBox*>( pWidget ) )
        {
            pBox->SetText( CString( "text" ) );
            pBox->SetPosition( CShortPair( 5, 6 ) );
        }
        if ( CButton* pButton = dynamic_cast<CButton*>( pWidget ) )
            pButton->SetPosition( CShortPair( 5, 6 ) );
        if ( CEditBox* pBox = dynamic_cast<CEditBox*>( pWidget ) )
            pBox->SetPosition( CShortPair( 5, 6 ) );
        if ( CScrollBar* pBar = dynamic_cast<CScrollBar*>( pWidget ) )
            pBar->SetPosition( CShortPair( 5, 6 ) );
        pWidget->Activate();
        _Mouse._bLeft = true;
        Frame( CKeyEvent() );
        _Mouse._bLeft = false;
        Frame();
        EXPECT_EQ( Since( Quiet, 0 ), "" ) << Label;
    }

    CScene _Scene;
};

struct SLookup
{
    const char* pName;
    std::function<CGuiObject*()> Make;
    const char* pReport; // what the failed lookup reports
};

TEST_F( StandInTest, EveryFactoryGivesAnInertWidgetForAMissingOrWrongType )
{
    CExpectAssertions Expected;
    CGui& Gui = *_pGui;
    const CString Missing( "Missing" );
    const std::vector<SLookup> Cases = {
        { "CreateTextBox", [&] { return Gui.CreateTextBox( Missing ); }, "pType" },
        { "CreateButton", [&] { return Gui.CreateButton( Missing ); }, "pType" },
        { "CreateButton (wrong class)", [&] { return Gui.CreateButton( CString( "Label" ) ); }, "pType" },
        { "CreateDragButton", [&] { return Gui.CreateDragButton( Missing ); }, "pType" },
        { "CreateCheckBox", [&] { return Gui.CreateCheckBox( Missing ); }, "pType" },
        { "CreateTrack", [&] { return Gui.CreateTrack( Missing ); }, "pType" },
        { "CreateScrollBar", [&] { return Gui.CreateScrollBar( Missing ); }, "pType" },
        { "CreateRadioButtonGroup", [&] { return Gui.CreateRadioButtonGroup( Missing ); }, "pType" },
        { "CreateRadioScrollbarGroup",
          [&] { return dynamic_cast<CGuiObject*>( Gui.CreateRadioScrollbarGroup( Missing ) ); }, "pType" },
        { "CreateEditBox", [&] { return Gui.CreateEditBox( Missing ); }, "pType" },
        { "CreateFixedWindow", [&] { return Gui.CreateFixedWindow( Missing, &_Scene ); }, "pType" },
        { "CreateResizeableWindow", [&] { return Gui.CreateResizeableWindow( Missing ); }, "pType" },
        { "Create3dButton", [&] { return Gui.Create3dButton( Missing, &_Scene ); }, "pType" },
        { "CreateIcon", [&] { return Gui.CreateIcon( Missing, &_Scene ); }, "pType" },
    };
    for ( const SLookup& Case : Cases )
    {
        const int nBefore = Expected.GetCount();
        CGuiObject* pWidget = Case.Make();
        ASSERT_NE( pWidget, nullptr ) << Case.pName;
        EXPECT_GT( Expected.GetCount(), nBefore ) << Case.pName;
        Exercise( pWidget, Case.pName );
    }
    EXPECT_TRUE( Expected.Saw( "pType" ) );
    _pGui->Clear();
    Frame();
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
}

TEST_F( StandInTest, EveryWindowLookupGivesTheSameInertChildUntilTheWindowCloses )
{
    CExpectAssertions Expected;
    CFixedWindow* pFixed = _pGui->CreateFixedWindow( CString( "NoWindow" ), &_Scene );
    CResizeableWindow* pResizeable = _pGui->CreateResizeableWindow( CString( "NoWindow" ) );
    ASSERT_NE( pFixed, nullptr );
    ASSERT_NE( pResizeable, nullptr );
    Frame();
    const int nWindowsOnly = _pGui->GetObjectCount();

    for ( CWindow* pWindow : std::vector<CWindow*>{ pFixed, pResizeable } )
    {
        const std::vector<std::pair<const char*, std::function<CGuiObject*( const CString& )>>> Lookups = {
            { "GetObject", [&]( const CString& n ) { return pWindow->GetObject( n ); } },
            { "GetButton", [&]( const CString& n ) { return pWindow->GetButton( n ); } },
            { "GetTextBox", [&]( const CString& n ) { return pWindow->GetTextBox( n ); } },
            { "GetEditBox", [&]( const CString& n ) { return pWindow->GetEditBox( n ); } },
            { "GetIcon", [&]( const CString& n ) { return pWindow->GetIcon( n ); } },
            { "GetCheckBox", [&]( const CString& n ) { return pWindow->GetCheckBox( n ); } },
        };
        for ( const auto& [pLabel, Lookup] : Lookups )
        {
            const CString Name = CString( "Missing" ) + CString( pLabel );
            const int nBefore = Expected.GetCount();
            CGuiObject* pChild = Lookup( Name );
            ASSERT_NE( pChild, nullptr ) << pLabel;
            // Reported (with the graphics' reports of the sprite and font
            // the stand-in does not name); kept under the name, so the
            // second lookup finds it and reports nothing.
            const int nAfter = Expected.GetCount();
            EXPECT_GT( nAfter, nBefore ) << pLabel;
            EXPECT_EQ( Lookup( Name ), pChild ) << pLabel;
            EXPECT_EQ( Expected.GetCount(), nAfter ) << pLabel;
            Exercise( pChild, pLabel );
        }
    }
    EXPECT_TRUE( Expected.Saw( "false" ) );
    EXPECT_TRUE( Expected.Saw( "_TextBoxes.Get( name )" ) );
    EXPECT_TRUE( Expected.Saw( "_textBoxes.Get( name )" ) );

    // The stand-ins follow their window: hidden, shown and closed with it.
    pFixed->Hide();
    pFixed->Show();
    pResizeable->SetPosition( CShortPair( 10, 10 ) );
    pFixed->Close();
    pResizeable->Close();
    Frame();
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
    EXPECT_LT( 0, nWindowsOnly );
}
} // namespace
