// Broken GUI definitions: each fault is logged and the broken part is left
// out; nothing reaches the assertion handler, and the widgets made from
// what was read still work.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <functional>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "gui/button.h"
#include "gui/checkbox.h"
#include "gui/fixedwindow.h"
#include "gui/radiobuttongroup.h"
#include "gui/radioscrollbargroup.h"
#include "gui/scrollbar.h"
#include "gui/windowtype.h"
#include "tests/gui/windowfixture.h"

using windowtest::CWidgetTest;

namespace
{
// Keeps every log line while it lives.
class CLogLines
{
public:
    // _Lines is already constructed when this body runs, since members are built before it, so the
    // recorder can be handed a reference to it.
    CLogLines() { SetLogger( new CRecorder( _Lines ) ); }
    // Takes the recorder out before _Lines is destroyed; were it left installed, the next log line
    // would be written to a vector that is gone.
    ~CLogLines() { SetLogger( nullptr ); }
    // Looks for Text as a substring of a single line, so a case can give just the telling piece of
    // a message. A text that spans two lines is not found.
    bool Has( const std::string& Text ) const
    {
        for ( const std::string& Line : _Lines )
            if ( Line.find( Text ) != std::string::npos )
                return true;
        return false;
    }
    // Public because the test prints the whole list when the expected line is absent.
    std::vector<std::string> _Lines;

private:
    // Installed as the logger, which the log then owns.
    class CRecorder : public CLogger
    {
    public:
        explicit CRecorder( std::vector<std::string>& Lines ) : _Lines( Lines ) {}
        void Log( uint32_t, const CString&, int, const CString& Text ) override { _Lines.push_back( Text.GetCharPtr() ); }

    private:
        // Refers to the vector of the enclosing CLogLines. The log owns this recorder, so the
        // lines have to live outside it to be read by the test.
        std::vector<std::string>& _Lines;
    };
};

class BrokenDefinitionTest : public CWidgetTest
{
public:
    // The cast gives null both when no type has the name and when the type is of another class.
    // Asking for "twice" as a CButtonType therefore also shows that the button, given first, was
    // kept rather than the scroll bar type that repeated its name.
    template <class T>
    T* Type( const char* pName )
    {
        return dynamic_cast<T*>( _pGui->GetType( CString( pName ) ) );
    }
};

// One faulty definition text, the log line it has to cause, and a check on what could still be
// made from the rest.
struct SBrokenCase
{
    const char* pWhat;
    const char* pDefinitions;
    const char* pLogged; // a piece of the log line
    // Called after the definitions are read and while the log is still recorded. The fixture is
    // passed for its Type lookup, the manager for making widgets.
    std::function<void( BrokenDefinitionTest& Test, CGui& Gui )> Check;
};
} // namespace

TEST_F( BrokenDefinitionTest, EachFaultIsLoggedAndTheBrokenPartLeftOut )
{
    const SBrokenCase Cases[] = {
        { "a type name given twice, in another letter case",
          R"(guitypes = { guiButtonType = { name = "Twice" } scrollbarType = { name = "TWICE" } })",
          "The name TWICE is given twice in the GUI types",
          []( BrokenDefinitionTest& Test, CGui& ) { EXPECT_NE( Test.Type<CButtonType>( "twice" ), nullptr ); } },
        { "a widget name given twice in a window",
          R"(guitypes = { windowType = { name = "W" size = { x = 40 y = 40 }
               guiButtonType = { name = "One" quadTextureSprite = "cursor" } checkboxType = { name = "one" } } })",
          "given twice in a window type",
          []( BrokenDefinitionTest& Test, CGui& Gui ) {
              // The scene is local to this check, so the window is closed below before the scene
              // goes out of scope.
              CScene Scene;
              CFixedWindow* pWindow = Gui.CreateFixedWindow( CString( "W" ), &Scene );
              // A failed ASSERT leaves this lambda only; the loop still clears the manager and
              // checks the log for the case.
              ASSERT_NE( pWindow, nullptr );
              EXPECT_NE( Test.Type<CWindowType>( "W" )->FindChildType( CString( "One" ) ), nullptr );
              pWindow->Close();
          } },
        { "a scroll bar part given twice",
          R"(guitypes = { scrollbarType = { name = "Bar" minValue = 0 maxValue = 10 stepSize = 1
               guiButtonType = { name = "Left" } guiButtonType = { name = "left" } } })",
          "given twice in a scroll bar type",
          []( BrokenDefinitionTest&, CGui& Gui ) { EXPECT_NE( Gui.CreateScrollBar( CString( "Bar" ) ), nullptr ); } },
        { "a radio button named twice",
          R"(guitypes = { radioButtonGroupType = { name = "G" radioButton = "A" radioButton = "a"
               guiButtonType = { name = "A" quadTextureSprite = "cursor" } } })",
          "given twice in a radio button group type",
          []( BrokenDefinitionTest&, CGui& Gui ) {
              // Counted first so that the check rests on the difference: "A" and "a" are one name,
              // so one box and the group add 2, where two boxes would have added 3.
              const int nBefore = Gui.GetObjectCount();
              CRadioButtonGroup* pGroup = Gui.CreateRadioButtonGroup( CString( "G" ) );
              EXPECT_NE( pGroup->GetButton( CString( "A" ) ), nullptr );
              EXPECT_EQ( Gui.GetObjectCount(), nBefore + 2 ); // one box and the group
          } },
        { "a parent that is not there",
          R"(guitypes = { scrollbarType = { name = "Orphan" parent = "Nowhere" } })",
          "names a parent that is not there",
          []( BrokenDefinitionTest& Test, CGui& ) { EXPECT_NE( Test.Type<CScrollbarType>( "Orphan" ), nullptr ); } },
        { "a group's parent that is not there",
          R"(guitypes = { radioButtonGroupType = { name = "Lost" parent = "Nowhere" } })",
          "names a parent that is not there",
          []( BrokenDefinitionTest&, CGui& Gui ) {
              EXPECT_NE( Gui.CreateRadioButtonGroup( CString( "Lost" ) ), nullptr );
          } },
        { "parents that come back round",
          R"(guitypes = { windowType = { name = "A" parent = "B" } windowType = { name = "B" parent = "A" } })",
          "come back round",
          []( BrokenDefinitionTest& Test, CGui& ) { EXPECT_EQ( Test.Type<CWindowType>( "A" )->GetSize().x, 0 ); } },
        { "a range that runs the wrong way",
          R"(guitypes = { scrollbarType = { name = "Back" minValue = 5 maxValue = 2 stepSize = 1 } })",
          "has no range from 5 up to 2",
          []( BrokenDefinitionTest&, CGui& Gui ) {
              CScrollBar* pBar = Gui.CreateScrollBar( CString( "Back" ) );
              // The range from 5 to 2 shrinks to the single value 5, its minimum, so the bar still
              // has a valid value to stand on.
              EXPECT_EQ( pBar->GetRange().GetCount(), 1 );
              EXPECT_FLOAT_EQ( pBar->GetRange().GetMinimum().ToFloat(), 5.0f );
          } },
        { "a step that is not above 0",
          R"(guitypes = { scrollbarType = { name = "Still" minValue = 0 maxValue = 9 stepSize = -1 } })",
          "in steps of -1",
          []( BrokenDefinitionTest&, CGui& Gui ) {
              // With a step of -1 the range 0 to 9 is not walked at all: it too is left with one
              // value.
              EXPECT_EQ( Gui.CreateScrollBar( CString( "Still" ) )->GetRange().GetCount(), 1 );
          } },
        { "a part no type defines",
          R"(guitypes = { scrollbarType = { name = "Partless" minValue = 0 maxValue = 9 stepSize = 1
               slider = "Knob" } })",
          "has no type Knob",
          []( BrokenDefinitionTest&, CGui& Gui ) {
              // The bar itself is made; just the slider is null, so code that uses a bar's parts
              // has to allow for that.
              EXPECT_EQ( Gui.CreateScrollBar( CString( "Partless" ) )->GetSlider(), nullptr );
          } },
    };
    for ( const SBrokenCase& Case : Cases )
    {
        SCOPED_TRACE( Case.pWhat );
        // Each case gets a new manager, so names from one case cannot clash with those of the
        // next. It is made before the recorder, which keeps lines logged while the old manager is
        // destroyed out of this case's log.
        _pGui = std::make_unique<CGui>( _pGraphics.get(), nullptr );
        CLogLines Log;
        ReadGui( Case.pDefinitions );
        Case.Check( *this, *_pGui );
        // The widgets made by the check are cleared while the recorder is still installed.
        _pGui->Clear();
        // Checked last because a fault may be logged while reading or only when a widget is made;
        // either way the line is in the list by now.
        EXPECT_TRUE( Log.Has( Case.pLogged ) ) << ::testing::PrintToString( Log._Lines );
    }
}
