// The GUI manager and the widget and type bases: frame steps, focus,
// closing and clearing, key events, type files and inheritance.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <memory>
#include <string>
#include <vector>

#include "foundation/blob.h"
#include "foundation/keywordids.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "gui/gui.h"
#include "gui/textbuffer.h"
#include "system/inputdevice.h"
#include "tests/gui/guifixture.h"
#include "tests/gui/guitestsupport.h"

namespace
{
// A widget that records what happens to it and does what the test asks in
// its step.
class CProbe : public CGuiObject
{
public:
    // The log is borrowed and is written to even by the destructor, so it must outlive the probe.
    CProbe( CGui* pGui, std::vector<std::string>* pLog, std::string Name )
        : CGuiObject( pGui ), _pLog( pLog ), _Name( std::move( Name ) )
    {
    }
    // Logging the deletion lets a test see in which frame, and between which steps, the manager
    // deleted the widget.
    ~CProbe() override { _pLog->push_back( _Name + ":deleted" ); }
    void Update( CInputDevice& ) override
    {
        // The flag is read during the step because it is already cleared again once the update is
        // over.
        _pLog->push_back( _Name + ":step" + ( IsActivated() ? "+active" : "" ) );
        // Copied here so that a test can check after the frame which key the widget saw during its
        // step.
        _SeenKey = GetLastKeyEvent();
        if ( _bRequestFocus )
            RequestFocus();
        if ( _bCloseInStep )
            Close();
        // Clearing comes last in the step and happens while this probe is still executing, which
        // is the case that forces the manager to put off deletion.
        if ( _bClearInStep )
            GetOwner()->Clear();
    }
    // The probe has nothing on screen, so showing and hiding have nothing to do.
    void Show() override {}
    void Hide() override {}
    void OnFocus() override { _pLog->push_back( _Name + ":focus" ); }
    void OnLoseFocus() override { _pLog->push_back( _Name + ":lose" ); }

    std::vector<std::string>* _pLog;
    std::string _Name;
    bool _bRequestFocus = false;
    bool _bCloseInStep = false;
    bool _bClearInStep = false;
    CKeyEvent _SeenKey;
};

class GuiTest : public ::testing::Test
{
protected:
    // The manager takes over the widget and deletes it. The returned pointer is good only until
    // the widget is closed and a frame has passed, or until a Clear.
    CProbe* Add( const std::string& Name )
    {
        CProbe* p = new CProbe( &_Gui, &_Log, Name );
        _Gui.AddObject( p );
        return p;
    }
    void Frame( CKeyEvent Key = CKeyEvent() )
    {
        // The log then holds what this one frame did, deletions included. Without a key argument
        // the frame carries an empty event.
        _Log.clear();
        _Gui.Update( _Mouse, _Keyboard, Key );
    }

    std::vector<std::string> _Log; // outlives the widgets, which log their deletion
    // Declared before _Gui, which is constructed with this pointer and destroyed before the
    // graphics object.
    std::unique_ptr<CGraphics> _pGraphics = MakeRecordingGraphics();
    CGui _Gui{ _pGraphics.get(), nullptr };
    CTestMouse _Mouse{ CPoint( 5, 5 ) };
    CTestMouse _Keyboard{ CPoint( 5, 5 ) };
};

using Log = std::vector<std::string>;

TEST_F( GuiTest, ClosedWidgetIsDeletedNextFrameWithoutAStep )
{
    CProbe* a = Add( "a" );
    Add( "b" );
    a->_bCloseInStep = true;
    Frame();
    // Closing in the middle of the pass doesn't disturb it: a is still there and b gets its step.
    EXPECT_EQ( _Log, ( Log{ "a:step", "b:step" } ) );
    Frame();
    // The deletion comes ahead of the steps, so a goes without another one.
    EXPECT_EQ( _Log, ( Log{ "a:deleted", "b:step" } ) );
    EXPECT_EQ( _Gui.GetObjectCount(), 1 );
}

TEST_F( GuiTest, ActivationLastsOneStepAndActiveTwoFrames )
{
    CProbe* a = Add( "a" );
    Frame();
    a->Activate(); // as the picking does
    EXPECT_EQ( _Gui.GetActiveObject(), a );
    _Log.clear();
    // Picking clears the active widget at the start of the update; this
    // widget's own flag stays set for its step.
    _Gui.Update( _Mouse, _Keyboard, CKeyEvent() );
    EXPECT_EQ( _Log, ( Log{ "a:step+active" } ) );
    // The two flags differ in how long they last. Activated ends with the step, while active still
    // holds after this frame and ends with the next.
    EXPECT_FALSE( a->IsActivated() );
    EXPECT_TRUE( a->IsActive() );
    Frame();
    EXPECT_FALSE( a->IsActive() );
}

TEST_F( GuiTest, LaterFocusRequestWinsAndClosingRequesterMovesNothing )
{
    CProbe* a = Add( "a" );
    CProbe* b = Add( "b" );
    a->_bRequestFocus = b->_bRequestFocus = true;
    Frame();
    EXPECT_EQ( _Gui.GetFocus(), b );
    // Requests are settled after all steps. Only the last requester gets focus, so a never
    // receives a focus or lose notification.
    EXPECT_EQ( _Log, ( Log{ "a:step", "b:step", "b:focus" } ) );
    a->_bRequestFocus = b->_bRequestFocus = false;

    CProbe* c = Add( "c" );
    // Asking for focus and closing in the same step must not take the focus from b for a widget
    // about to be deleted.
    c->_bRequestFocus = c->_bCloseInStep = true;
    Frame();
    EXPECT_EQ( _Gui.GetFocus(), b );

    // Closing the focused widget leaves nothing focused.
    b->Close();
    Frame();
    EXPECT_EQ( _Gui.GetFocus(), nullptr );
}

TEST_F( GuiTest, DeletingFocusedWidgetClearsFocusAndActive )
{
    CProbe* a = Add( "a" );
    _Gui.SetFocus( a );
    a->Activate();
    // Outside an update Clear takes effect at once, so the checks need no frame. Focus and active
    // widget must be reset too, or they would point to deleted widgets.
    _Gui.Clear();
    EXPECT_EQ( _Gui.GetFocus(), nullptr );
    EXPECT_EQ( _Gui.GetActiveObject(), nullptr );
    EXPECT_EQ( _Gui.GetObjectCount(), 0 );
}

TEST_F( GuiTest, ClearInsideTheInputPassDefersDeletionAndEndsThePass )
{
    CProbe* a = Add( "a" );
    Add( "b" );
    a->_bClearInStep = true;
    // The request is made before Clear in the same step. It must be dropped, since its widget is
    // gone by the end of the frame.
    a->_bRequestFocus = true;
    Frame();
    // a is still running when it clears: it goes after the pass, b gets no step.
    EXPECT_EQ( _Log, ( Log{ "a:step", "a:deleted", "b:deleted" } ) );
    EXPECT_EQ( _Gui.GetFocus(), nullptr );
    EXPECT_EQ( _Gui.GetObjectCount(), 0 );

    // Widgets made after a Clear wait for the next update.
    _Gui.Clear();
    Add( "c" );
    Frame();
    EXPECT_EQ( _Log, Log{} );
    Frame();
    EXPECT_EQ( _Log, ( Log{ "c:step" } ) );
}

TEST_F( GuiTest, KeyEventReachesWidgetsOneFrameLater )
{
    CProbe* a = Add( "a" );
    Frame( CKeyEvent::Character( 'x' ) );
    // The event handed to an update is kept for the following one, so during this step the widget
    // still sees the empty event from before.
    EXPECT_TRUE( a->_SeenKey.IsEmpty() );
    Frame();
    // This frame was given an empty key itself; the 'x' seen here is the one from the frame
    // before.
    EXPECT_EQ( a->_SeenKey, CKeyEvent::Character( 'x' ) );
}

TEST_F( GuiTest, HighestPriorityNeverBelowMinusOne )
{
    // -1 is the floor: it is the answer without widgets and also with a single one at -5. Only a
    // higher priority such as 3.5 raises it.
    EXPECT_FLOAT_EQ( _Gui.GetHighestPriority(), -1.0f );
    Add( "a" )->SetPriority( -5.0f );
    EXPECT_FLOAT_EQ( _Gui.GetHighestPriority(), -1.0f );
    Add( "b" )->SetPriority( 3.5f );
    EXPECT_FLOAT_EQ( _Gui.GetHighestPriority(), 3.5f );
}

TEST_F( GuiTest, TextBuffersShareTheClipboard )
{
    // This case provokes the assertions of the error paths it checks.
    CExpectAssertions Expected;
    // The caller owns the text buffers, unlike widgets. They share only the clipboard, which is
    // kept by the manager.
    std::unique_ptr<CTextBuffer> pFirst( _Gui.CreateTextBuffer( CString() ) );
    std::unique_ptr<CTextBuffer> pSecond( _Gui.CreateTextBuffer( CString() ) );
    pFirst->SetText( CString( "hello" ) );
    // SetText leaves the cursor at the end, so two steps to the left select "lo" of "hello".
    pFirst->SelectLeft();
    pFirst->SelectLeft();
    pFirst->Copy();
    EXPECT_TRUE( _Gui.GetClipboard() == CString( "lo" ) );
    pSecond->Paste();
    EXPECT_TRUE( pSecond->GetUnwrappedText() == CString( "lo" ) );
}

// Key tests look at key-down messages only, so typing "(" (40) or "." (46)
// is never a command.
TEST( KeyEvent, CommandsComeFromKeyDownMessagesOnly )
{
    // Static, so that the lambda below can use them without a capture; only then does it convert
    // to a plain function pointer.
    static bool s_bShift = false, s_bControl = false;
    CKeyEvent::SetModifierQuery( []( CKeyEvent::EModifier m ) {
        return m == CKeyEvent::MODIFIER_SHIFT ? s_bShift : s_bControl;
    } );
    EXPECT_FALSE( CKeyEvent::Character( 40 ).IsDown() );
    EXPECT_FALSE( CKeyEvent::Character( 46 ).IsDelete() );
    EXPECT_TRUE( CKeyEvent::KeyDown( 40 ).IsDown() );
    EXPECT_TRUE( CKeyEvent::Character( 40 ).GetCharacter() == CString( "(" ) );
    EXPECT_TRUE( CKeyEvent::KeyDown( 40 ).GetCharacter().IsEmpty() );

    s_bShift = true;
    // With Shift held, key 46 no longer counts as a plain delete.
    EXPECT_FALSE( CKeyEvent::KeyDown( 46 ).IsDelete() );
    EXPECT_TRUE( CKeyEvent::KeyDown( 45 ).IsPaste() );
    s_bControl = true;
    // With Shift and Control both held, key 39 is a word move and a selection at once, but not the
    // plain move to the right.
    EXPECT_TRUE( CKeyEvent::KeyDown( 39 ).IsWordRight() );
    EXPECT_TRUE( CKeyEvent::KeyDown( 39 ).IsSelectRight() );
    EXPECT_FALSE( CKeyEvent::KeyDown( 39 ).IsRight() );
    // The query is shared by all key events, so it must be reset for later tests. Without one no
    // modifier counts as held, even though s_bShift is still true here.
    CKeyEvent::SetModifierQuery( nullptr );
    EXPECT_TRUE( CKeyEvent::KeyDown( 39 ).IsRight() );
}

TEST( ShortPair, PacksFirstLowSecondHigh )
{
    const CShortPair Pair( -2, 300 );
    // -2 in 16 bits is 0xFFFE and fills the low half; 300 is 0x012C and fills the high half.
    EXPECT_EQ( Pair.GetPacked(), 0x012CFFFEu );
    // The sign must survive: the low half 0xFFFE has to come back as -2, not 65534.
    EXPECT_EQ( CShortPair::FromPacked( Pair.GetPacked() ), Pair );
}

// A type with two inheritable properties, read from "textBoxType" blocks.
class CTestType : public CGuiType
{
public:
    // Keys not handled here, the name among them, go on to the base class, which must be called or
    // the type couldn't be found by name.
    void ReadToken( CParser& Parser, int nKey ) override
    {
        if ( nKey == KW_parent )
            Parser.ReadString( _Parent );
        else if ( nKey == KW_font )
            Parser.ReadString( _Font );
        else if ( nKey == KW_height )
            Parser.ReadInt( _nHeight );
        else
            CGuiType::ReadToken( Parser, nKey );
    }
    void Resolve( const TGuiTypeRegistry& Registry ) override { InheritFromParents( Registry ); }
    CString GetParentName() const override { return _Parent; }

    CString _Parent, _Font;
    // -1 stands for unset, so a height of 0 counts as set and is not replaced by the parent's.
    int _nHeight = -1;

protected:
    // Returned by reference, so the list has to be static.
    const std::vector<int>& GetInheritableProperties() const override
    {
        static const std::vector<int> s_Keys{ KW_font, KW_height };
        return s_Keys;
    }
    // Any key other than the font is answered as the height. A third inheritable property needs
    // its own branch here and in CopyProperty.
    bool IsPropertySet( int nKey ) const override { return nKey == KW_font ? !_Font.IsEmpty() : _nHeight >= 0; }
    void CopyProperty( int nKey, const CGuiType& Parent ) override
    {
        // The cast is unchecked. It holds because this fixture registers no type class other than
        // CTestType.
        const CTestType& From = static_cast<const CTestType&>( Parent );
        if ( nKey == KW_font )
            _Font = From._Font;
        else
            _nHeight = From._nHeight;
    }
};

class GuiTypesTest : public GuiTest
{
protected:
    void SetUp() override
    {
        _Gui.RegisterTypeClass( KW_textBoxType, []( CGraphics*, CGui* ) { return new CTestType; } );
    }
    bool Read( const std::string& Text )
    {
        // The blob is declared before the parser because the memory file reads from it by pointer;
        // the parser is destroyed first.
        CBlob Blob;
        Blob.Append( Text.data(), int( Text.size() ) );
        CParser Parser( new CTextLexer( new CMemoryFile( &Blob, false, FILE_MODE_TEXT ) ), CString( "UNNAMED_SESSION" ) );
        _Gui.Read( Parser );
        // False means that some error was met, not that nothing was read: types read along with it
        // can still be looked up.
        return Parser.HasNoErrors();
    }
    // A name that isn't found gives null, which passes through the cast unchanged.
    CTestType* Type( const char* pName ) { return static_cast<CTestType*>( _Gui.GetType( CString( pName ) ) ); }
};

TEST_F( GuiTypesTest, UnsetPropertiesComeFromTheNearestParentThatSetsThem )
{
    ASSERT_TRUE( Read( "guitypes = {\n"
                       " textBoxType = { name = \"Grand\" font = \"big\" height = 7 }\n"
                       " textBoxType = { name = \"Parent\" parent = \"grand\" height = 3 }\n"
                       " textBoxType = { name = \"Child\" parent = \"Parent\" }\n"
                       "}\n"
                       "other = 1\n" ) );
    CTestType* pChild = Type( "CHILD" );
    ASSERT_NE( pChild, nullptr );
    // The font is missing in Child and Parent and comes from Grand, two levels up, while the
    // height 3 of Parent hides Grand's 7. Looking up "CHILD" and naming "grand" as parent also
    // show that case is ignored.
    EXPECT_TRUE( pChild->_Font == CString( "big" ) );
    EXPECT_EQ( pChild->_nHeight, 3 );
    EXPECT_EQ( Type( "missing" ), nullptr );
}

TEST_F( GuiTypesTest, BrokenParentChainsEnd )
{
    // This case provokes the assertions of the error paths it checks.
    CExpectAssertions Expected;
    // Itself, a missing parent, and a cycle not through the type itself.
    ASSERT_TRUE( Read( "guitypes = {\n"
                       " textBoxType = { name = \"Self\" parent = \"Self\" }\n"
                       " textBoxType = { name = \"Orphan\" parent = \"Nobody\" height = 2 }\n"
                       " textBoxType = { name = \"A\" parent = \"B\" }\n"
                       " textBoxType = { name = \"B\" parent = \"C\" }\n"
                       " textBoxType = { name = \"C\" parent = \"B\" font = \"c\" }\n"
                       "}\n" ) );
    // No ancestor other than itself, so the height stays unset.
    EXPECT_EQ( Type( "Self" )->_nHeight, -1 );
    EXPECT_EQ( Type( "Orphan" )->_nHeight, 2 );
    // The chain runs from A to B to C and back to B. The font is found at C before the loop
    // closes; no type sets a height, so that search has to stop by itself.
    EXPECT_TRUE( Type( "A" )->_Font == CString( "c" ) );
    EXPECT_EQ( Type( "A" )->_nHeight, -1 );
}

TEST_F( GuiTypesTest, UnknownKeywordIsReportedAndTheRestStillResolves )
{
    EXPECT_FALSE( Read( "guitypes = {\n"
                        " textBoxType = { name = \"Base\" font = \"f\" height = 1 }\n"
                        " noSuchType = { name = \"X\" }\n"
                        " textBoxType = { name = \"Derived\" parent = \"Base\" }\n"
                        "}\n" ) );
    // The unknown block is skipped whole and leaves no type behind, and reading goes on with the
    // block after it.
    EXPECT_EQ( Type( "X" ), nullptr );
    ASSERT_NE( Type( "Derived" ), nullptr );
    EXPECT_EQ( Type( "Derived" )->_nHeight, 1 );
}

TEST_F( GuiTypesTest, MissingFileIsReportedNotThrown )
{
    // The failure arrives as a return value, so the caller must check it.
    EXPECT_FALSE( _Gui.ReadFile( CString( "/nonexistent/interface/none.txt" ) ) );
}
} // namespace
