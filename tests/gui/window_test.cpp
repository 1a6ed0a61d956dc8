// Window types and fixed windows: reading the inline widget types,
// inheritance, building a window with all its widgets, finding them by
// name, dragging, hiding, closing; 3D buttons and icons.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <string>
#include <vector>

#include "graphics/scene.h"
#include "gui/3dbutton.h"
#include "gui/buttondrag.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/textbox.h"
#include "gui/windowtype.h"
#include "tests/gui/windowfixture.h"

using windowtest::CWidgetTest;
using windowtest::ScreenPoint;

namespace
{
const char* const WINDOW_GRAPHICS = R"(
spriteTypes = {
    spriteType = { name = "Back" textureFile = "gfx/white.tga" }
    spriteType = { name = "Knob" textureFile = "gfx/white.tga" noOfFrames = 4 }
}
)";

const char* const WINDOW_TYPES = R"(
guitypes = {
    windowType = {
        name = "Dialog"
        position = { x = 100 y = 50 }
        size = { x = 400 y = 300 }
        guiButtonType = { name = "Back" quadTextureSprite = "Back" }
        background = "Back"
        guiButtonType = { name = "OKButton" quadTextureSprite = "Knob" position = { x = 10 y = 20 } }
        guiButtonType = { name = "CancelButton" quadTextureSprite = "Knob" position = { x = 60 y = 20 } }
        textBoxType = { name = "Title" font = "Text" position = { x = 4 y = 4 } }
        editBoxType = { name = "Entry" font = "Text" position = { x = 4 y = 40 } size = { x = 100 y = 24 } }
        checkboxType = { name = "Remember" quadTextureSprite = "Knob" position = { x = 4 y = 70 } }
        3dButtonType = { name = "Globe" buttonMesh = "NoMesh" 3dposition = { 1 2 3 } }
        iconType = { name = "Avatar" buttonMesh = "Knob" position = { x = 2 y = 2 } }
    }
    windowType = { name = "Plain" moveable = 0 }
    windowType = {
        name = "Derived" parent = "Dialog" position = { x = 0 y = 120 }
        background = "Back"
        guiButtonType = { name = "Back" quadTextureSprite = "Knob" }
    }
    windowType = { name = "Inherits" parent = "Dialog" }
    windowType = { name = "Full" size = { x = 10 y = 10 } fullScreen = yes }
}
)";

class CCountingListener : public CButtonListener, public CWindowListener
{
public:
    void OnClick() override { ++nClicks; }
    void OnHide() override { ++nHides; }
    int nClicks = 0, nHides = 0;
};

class WindowTest : public CWidgetTest
{
protected:
    void SetUp() override
    {
        CWidgetTest::SetUp();
        ReadGraphics( WINDOW_GRAPHICS );
        // The 3D button names a mesh nobody defines: reported, and it
        // stands in the scene as an inert object.
        ASSERT_TRUE( ReadGui( WINDOW_TYPES ) );
    }
    CWindowType* Type( const char* pName ) { return dynamic_cast<CWindowType*>( _pGui->GetType( CString( pName ) ) ); }
    CFixedWindow* Open( const char* pName ) { return _pGui->CreateFixedWindow( CString( pName ), &_Scene ); }

    CScene _Scene;
};
} // namespace

TEST_F( WindowTest, TypeReadsItsWidgetsAndInheritsWholeValues )
{
    CWindowType* pDialog = Type( "Dialog" );
    ASSERT_NE( pDialog, nullptr );
    // The background's button was read before the key: it is listed.
    EXPECT_EQ( pDialog->GetButtonNames().size(), 3u );
    EXPECT_EQ( pDialog->GetTextBoxNames().size(), 1u );
    EXPECT_EQ( pDialog->GetCheckBoxNames().size(), 1u );
    EXPECT_EQ( pDialog->Get3dButtonNames().size(), 1u );
    EXPECT_EQ( pDialog->GetIconNames().size(), 1u );
    // Inline types are not in the manager's registry.
    EXPECT_EQ( _pGui->GetType( CString( "OKButton" ) ), nullptr );
    EXPECT_NE( pDialog->FindChildType( CString( "okbutton" ) ), nullptr );

    CWindowType* pDerived = Type( "Derived" );
    // Read after the background key: made only as the handle.
    EXPECT_TRUE( pDerived->GetButtonNames().empty() );
    // A position with x = 0 is unset: the parent's whole position.
    EXPECT_EQ( pDerived->GetPosition().x, 100 );
    EXPECT_EQ( pDerived->GetPosition().y, 50 );
    EXPECT_EQ( pDerived->GetSize().x, 400 );
    // Neither moveable nor the widgets are inherited.
    EXPECT_EQ( Type( "Plain" )->GetMoveable(), 0 );
    EXPECT_TRUE( Type( "Inherits" )->GetButtonNames().empty() );
    EXPECT_TRUE( Type( "Inherits" )->GetBackground() == CString( "Back" ) );
    // A full-screen window takes the screen's size.
    EXPECT_EQ( Type( "Full" )->GetSize().x, 1024 );
    EXPECT_EQ( Type( "Full" )->GetSize().y, 768 );
}

TEST_F( WindowTest, RepeatedWidgetNamesAndUnknownKeywordsAreReported )
{
    EXPECT_FALSE( ReadGui( R"(
guitypes = {
    windowType = {
        name = "Again"
        guiButtonType = { name = "One" quadTextureSprite = "Knob" }
        textBoxType = { name = "one" font = "Text" }
    }
    noSuchType = { name = "X" }
    windowType = { name = "After" parent = "Again" size = { x = 5 y = 6 } }
}
)" ) );
    CWindowType* pAgain = Type( "Again" );
    ASSERT_NE( pAgain, nullptr );
    // The first type of the name stands; the later one is left out.
    EXPECT_NE( dynamic_cast<CButtonType*>( pAgain->FindChildType( CString( "One" ) ) ), nullptr );
    // What could be read is there all the same.
    EXPECT_NE( Type( "After" ), nullptr );
}

TEST_F( WindowTest, WindowBuildsItsWidgetsAndFindsThemByName )
{
    CExpectAssertions Expected; // the 3D button's missing mesh
    CFixedWindow* pWindow = Open( "Dialog" );
    ASSERT_NE( pWindow, nullptr );
    EXPECT_TRUE( Expected.Saw( "pType" ) );
    ASSERT_NE( pWindow->GetHandle(), nullptr );
    EXPECT_NE( pWindow->GetButton( CString( "okbutton" ) ), nullptr );
    EXPECT_NE( pWindow->GetButton( CString( "Globe" ) ), nullptr ); // 3D buttons are buttons
    EXPECT_NE( pWindow->GetTextBox( CString( "Title" ) ), nullptr );
    EXPECT_NE( pWindow->GetEditBox( CString( "Entry" ) ), nullptr );
    EXPECT_NE( pWindow->GetCheckBox( CString( "Remember" ) ), nullptr );
    EXPECT_NE( pWindow->GetIcon( CString( "Avatar" ) ), nullptr );
    for ( const char* pName : { "OKButton", "Globe", "Title", "Entry" } )
        EXPECT_NE( pWindow->GetObject( CString( pName ) ), nullptr ) << pName;

    // Icons and check boxes are not objects; missing names are reported
    // and give stand-ins, never the icon or check box of the name.
    const int nBefore = Expected.GetCount();
    EXPECT_NE( pWindow->GetObject( CString( "Avatar" ) ), pWindow->GetIcon( CString( "Avatar" ) ) );
    EXPECT_NE( pWindow->GetObject( CString( "Remember" ) ), pWindow->GetCheckBox( CString( "Remember" ) ) );
    EXPECT_NE( pWindow->GetButton( CString( "Nothing" ) ), nullptr );
    EXPECT_NE( pWindow->GetTextBox( CString( "Nothing" ) ), nullptr );
    EXPECT_TRUE( Expected.Saw( "_TextBoxes.Get( name )" ) );
    EXPECT_GT( Expected.GetCount(), nBefore );

    // The window is placed from the centre of the screen; the widgets hang
    // under its root and move with it.
    EXPECT_EQ( pWindow->GetPosition(), CShortPair( 100, 50 ) );
    CButtonStandard* pOK = dynamic_cast<CButtonStandard*>( pWindow->GetButton( CString( "OKButton" ) ) );
    EXPECT_EQ( ScreenPoint( pOK->GetSprite() ), CPoint( 110, 70 ) );
    pWindow->SetPosition( CShortPair( -20, 0 ) );
    EXPECT_EQ( ScreenPoint( pOK->GetSprite() ), CPoint( -10, 20 ) );
}

TEST_F( WindowTest, HideTellsListenersShowDoesNotAndAddedObjectsFollow )
{
    CExpectAssertions Expected;
    CFixedWindow* pWindow = Open( "Dialog" );
    CTextBox* pLoose = _pGui->CreateTextBox( CString( "Dialog" ) ); // a window type: an inert box
    EXPECT_NE( pLoose, nullptr );
    CEditBox* pExtra = _pGui->CreateEditBox( CString( "Missing" ) );
    EXPECT_NE( pExtra, nullptr );

    CCountingListener Listener;
    pWindow->AddListener( &Listener );
    CButtonStandard* pOK = dynamic_cast<CButtonStandard*>( pWindow->GetButton( CString( "OKButton" ) ) );
    pWindow->Hide();
    pWindow->Hide();
    EXPECT_EQ( Listener.nHides, 2 );
    EXPECT_FALSE( pOK->GetSprite()->IsVisible() );
    EXPECT_FALSE( pWindow->GetHandle()->GetSprite()->IsVisible() );
    pWindow->Show();
    EXPECT_EQ( Listener.nHides, 2 );
    EXPECT_TRUE( pOK->GetSprite()->IsVisible() );
    pWindow->RemoveListener( &Listener );
}

TEST_F( WindowTest, DraggingTheHandleMovesTheWindowAndKeepsItOnScreen )
{
    CExpectAssertions Expected;
    CFixedWindow* pWindow = Open( "Dialog" );
    CButtonDrag* pHandle = pWindow->GetHandle();
    auto Drag = [&]( CPoint To ) {
        _Mouse._Position = To;
        pHandle->Activate();
        Frame();
    };
    _Mouse._Position = CPoint( 300, 300 );
    pHandle->Activate();
    Frame(); // resting on the handle
    _Mouse._bLeft = true;
    Drag( CPoint( 300, 300 ) );
    Drag( CPoint( 330, 320 ) );
    EXPECT_EQ( pWindow->GetPosition(), CShortPair( 130, 70 ) );
    // Up and left stops at 0; right and down at the screen's edge less the
    // handle's size.
    Drag( CPoint( -500, -500 ) );
    EXPECT_EQ( pWindow->GetPosition(), CShortPair( 0, 0 ) );
    Drag( CPoint( 5000, 5000 ) );
    EXPECT_EQ( pWindow->GetPosition(), CShortPair( 1024 - 8, 768 - 8 ) );
    _Mouse._bLeft = false;
    Frame();

    // A window that may not move stays where it is.
    pWindow->SetMoveable( false );
    _Mouse._Position = CPoint( 100, 100 );
    pHandle->Activate();
    Frame();
    _Mouse._bLeft = true;
    Drag( CPoint( 100, 100 ) );
    Drag( CPoint( 50, 60 ) );
    EXPECT_EQ( pWindow->GetPosition(), CShortPair( 1024 - 8, 768 - 8 ) );
}

TEST_F( WindowTest, ClosingTheWindowClosesEverythingItMade )
{
    CExpectAssertions Expected;
    const int nWidgetsBefore = _pGui->GetObjectCount();
    CFixedWindow* pWindow = Open( "Dialog" );
    // Handle, icon, three buttons... every widget went to the manager
    // before the window.
    EXPECT_EQ( _pGui->GetObjectCount(), nWidgetsBefore + 10 );
    CTextBox* pExtra = _pGui->CreateTextBox( CString( "Missing" ) ); // no defaultTextBox either: inert
    ASSERT_NE( pExtra, nullptr );
    pExtra->Close(); // the manager's, not the window's
    CEditBox* pAdded = dynamic_cast<CEditBoxType*>( Type( "Dialog" )->FindChildType( CString( "Entry" ) ) )
                           ->CreateInstance( _pGraphics.get(), _pGui.get(), nullptr, 1024, 768 );
    _pGui->AddObject( pAdded );
    pWindow->AddObject( CString( "Added" ), pAdded );
    EXPECT_TRUE( Expected.Saw( "false" ) ); // an edit box cannot change its layer
    EXPECT_EQ( pWindow->GetObject( CString( "added" ) ), pAdded );
    pWindow->Hide();
    EXPECT_FALSE( pAdded->GetTextSprite()->IsVisible() );

    CCountingListener Listener;
    pWindow->GetButton( CString( "OKButton" ) )->AddListener( &Listener );
    pWindow->Close();
    EXPECT_TRUE( pAdded->IsClosed() );
    EXPECT_TRUE( pWindow->GetHandle()->IsClosed() );
    Frame();
    EXPECT_EQ( _pGui->GetObjectCount(), nWidgetsBefore );
    EXPECT_EQ( Listener.nClicks, 0 );
}

TEST_F( WindowTest, ClearingTheManagerDeletesAWindowAndItsWidgetsInAnyOrder )
{
    CExpectAssertions Expected;
    CFixedWindow* pWindow = Open( "Dialog" );
    // A screen closes one widget itself before the window goes.
    CButton* pOK = pWindow->GetButton( CString( "OKButton" ) );
    pOK->Close();
    Frame();
    pWindow->Show();
    // The closed button is gone; the name now gives a stand-in.
    CButton* pStandIn = pWindow->GetButton( CString( "OKButton" ) );
    ASSERT_NE( pStandIn, nullptr );
    EXPECT_FALSE( pStandIn->IsClosed() );
    _pGui->Clear();
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
}

TEST_F( WindowTest, ThreeDButtonsTakeTheLooksOfTheirStates )
{
    CExpectAssertions Expected;
    ASSERT_TRUE( ReadGui( R"(
guitypes = {
    3dButtonType = { name = "Base" buttonMesh = "NoMesh" tooltipText = "TIP" }
    3dButtonType = { name = "Child" parent = "Base" 3dposition = { 4 5 6 } }
    3dButtonType = { name = "Alone" buttonMesh = "NoMesh" }
}
)" ) );
    const C3dButtonType* pChild = dynamic_cast<C3dButtonType*>( _pGui->GetType( CString( "Child" ) ) );
    EXPECT_TRUE( pChild->GetButtonMesh() == CString( "NoMesh" ) );
    EXPECT_TRUE( pChild->GetTooltipText() == CString( "TIP" ) );
    // The chain ended without the others: their defaults.
    EXPECT_TRUE( pChild->GetTooltip() == CString( "NOTOOLTIP" ) );
    EXPECT_TRUE( pChild->GetDelayedTooltipText() == CString( "Please add Text To the delayTooltip" ) );
    // Without a parent there are no defaults.
    EXPECT_TRUE( dynamic_cast<C3dButtonType*>( _pGui->GetType( CString( "Alone" ) ) )->GetTooltip().IsEmpty() );

    C3dButton* pButton = _pGui->Create3dButton( CString( "Child" ), &_Scene );
    ASSERT_NE( pButton, nullptr );
    EXPECT_FLOAT_EQ( pButton->GetObject()->GetLocalMatrix().m[3][2], 6.0f );
    CCountingListener Listener;
    pButton->AddListener( &Listener );
    auto Step = [&]( bool bOver, bool bLeft ) {
        _Mouse._bLeft = bLeft;
        if ( bOver )
            pButton->Activate();
        Frame();
        return pButton->GetLook();
    };
    EXPECT_EQ( Step( true, false ), C3dButton::LOOK_OVER );
    EXPECT_EQ( Step( true, true ), C3dButton::LOOK_PRESSED );
    EXPECT_EQ( Listener.nClicks, 0 );
    EXPECT_EQ( Step( true, false ), C3dButton::LOOK_OVER );
    EXPECT_EQ( Listener.nClicks, 1 );
    EXPECT_EQ( Step( false, false ), C3dButton::LOOK_NORMAL );
    pButton->Disable();
    EXPECT_EQ( Step( true, true ), C3dButton::LOOK_DISABLED );
    EXPECT_EQ( Listener.nClicks, 1 );
    pButton->RemoveListener( &Listener );
}

TEST_F( WindowTest, IconsAre2dOr3dByTheirLastPositionAndHighlightWhenTinted )
{
    CExpectAssertions Expected;
    ASSERT_TRUE( ReadGui( R"(
guitypes = {
    iconType = { name = "Flat" buttonMesh = "Knob" 3dposition = { 1 1 1 } position = { x = -40 y = -40 } orientation = "LOWER_RIGHT" }
    iconType = { name = "Deep" buttonMesh = "NoMesh" position = { x = 5 y = 5 } 3dposition = { 1 2 3 } scale = 2 }
}
)" ) );
    C3dIcon* pFlat = _pGui->CreateIcon( CString( "Flat" ), &_Scene );
    ASSERT_NE( pFlat, nullptr );
    EXPECT_TRUE( pFlat->Is2d() );
    // Its whole picture stands in the lower right corner, 40 pixels in.
    const SSize16 Flat = pFlat->GetObject()->GetSize();
    ASSERT_GT( Flat.nWidth, 0 );
    EXPECT_EQ( pFlat->GetIconPosition(), CShortPair( int16_t( 1024 - 40 - Flat.nWidth ), int16_t( 768 - 40 - Flat.nHeight ) ) );
    EXPECT_EQ( pFlat->GetBasePosition(), CShortPair( 0, 0 ) );
    C3dIcon* pDeep = _pGui->CreateIcon( CString( "Deep" ), &_Scene );
    EXPECT_FALSE( pDeep->Is2d() );
    pDeep->GetBasePosition();
    EXPECT_TRUE( Expected.Saw( "_bIs2d" ) );

    // Never tinted: never recoloured, never highlighted.
    pDeep->Activate();
    Frame();
    EXPECT_FALSE( pDeep->IsHighlighted() );
    pDeep->SetColor( CColor( 1, 0, 0, 1 ) );
    pDeep->Activate();
    Frame();
    EXPECT_TRUE( pDeep->IsHighlighted() );
    EXPECT_FLOAT_EQ( pDeep->GetObject()->GetColor().g, 1.0f );
    Frame();
    EXPECT_FALSE( pDeep->IsHighlighted() );
    EXPECT_FLOAT_EQ( pDeep->GetObject()->GetColor().g, 0.0f );
    pDeep->SetHighlight( true );
    Frame();
    EXPECT_FLOAT_EQ( pDeep->GetObject()->GetColor().g, 1.0f );

    // A new model replaces the object; closing leaves picking.
    pFlat->SetModel( CString( "Back" ), nullptr );
    EXPECT_TRUE( pFlat->GetObject()->IsVisible() );
    pFlat->Close();
    pDeep->Close();
    Frame();
    EXPECT_EQ( _pGui->GetObjectCount(), 0 );
}

// Enter in a text box that sends its text (a chat line) is the box's: it
// never presses the default button of the box's window or of a window
// under it; a text box that sends nothing, or a window raised above the
// box, leaves Enter to the default button.
TEST_F( WindowTest, EnterInATextBoxThatSendsItsTextNeverPressesTheDefaultButton )
{
    CExpectAssertions Expected; // the 3D button's missing mesh
    struct CChatLine : public CTextBufferListener
    {
        void OnReturn() override { ++nSent; }
        bool TakesReturn() const override { return bSends; }
        bool bSends = true;
        int nSent = 0;
    } Line;
    CFixedWindow* pSetup = Open( "Dialog" );
    CCountingListener Start;
    pSetup->GetButton( CString( "OKButton" ) )->AddListener( &Start );
    CEditBox* pChat = pSetup->GetEditBox( CString( "Entry" ) );
    ASSERT_NE( pChat, nullptr );
    pChat->CTextBuffer::AddListener( &Line );
    pChat->OnFocus();
    const CKeyEvent Enter = CKeyEvent::KeyDown( CKeyEvent::KEY_RETURN );
    Frame( Enter );
    Frame( CKeyEvent::Character( CKeyEvent::KEY_RETURN ) );
    Frame();
    EXPECT_EQ( Start.nClicks, 0 );
    EXPECT_EQ( Line.nSent, 1 );
    // Outside the box, Enter presses the button again.
    pChat->OnLoseFocus();
    Frame( Enter );
    EXPECT_EQ( Start.nClicks, 1 );
    // A box that only holds a text (a game's name) leaves Enter to the
    // button.
    pChat->OnFocus();
    Line.bSends = false;
    Frame( Enter );
    EXPECT_EQ( Start.nClicks, 2 );
    // A dialog over the chat answers Enter with its own button.
    Line.bSends = true;
    CFixedWindow* pQuestion = Open( "Dialog" );
    CCountingListener Answer;
    pQuestion->GetButton( CString( "OKButton" ) )->AddListener( &Answer );
    Frame();
    Frame( Enter );
    EXPECT_EQ( Answer.nClicks, 1 );
    EXPECT_EQ( Start.nClicks, 2 );
    pQuestion->GetButton( CString( "OKButton" ) )->RemoveListener( &Answer );
    pSetup->GetButton( CString( "OKButton" ) )->RemoveListener( &Start );
    pChat->CTextBuffer::RemoveListener( &Line );
}

TEST_F( WindowTest, EscAndEnterPressTheButtonsOfTheWindowOnTop )
{
    CExpectAssertions Expected; // the 3D button's missing mesh
    CFixedWindow* pLower = Open( "Dialog" );
    CFixedWindow* pUpper = Open( "Dialog" );
    CCountingListener LowerCancel, UpperCancel, UpperOK;
    pLower->GetButton( CString( "CancelButton" ) )->AddListener( &LowerCancel );
    pUpper->GetButton( CString( "CancelButton" ) )->AddListener( &UpperCancel );
    pUpper->GetButton( CString( "OKButton" ) )->AddListener( &UpperOK );
    const CKeyEvent Escape = CKeyEvent::KeyDown( CKeyEvent::KEY_ESCAPE );
    const CKeyEvent Enter = CKeyEvent::KeyDown( CKeyEvent::KEY_RETURN );

    // The window made (or shown, or raised) last answers, and only it.
    Frame( Escape );
    EXPECT_EQ( UpperCancel.nClicks, 1 );
    EXPECT_EQ( LowerCancel.nClicks, 0 );
    EXPECT_FALSE( _pGui->WasEscapeUnused() );
    Frame( Enter );
    EXPECT_EQ( UpperOK.nClicks, 1 );
    pLower->BringToFront();
    Frame( Escape );
    EXPECT_EQ( LowerCancel.nClicks, 1 );
    // A hidden window answers nothing, nor does a disabled button.
    pLower->Hide();
    pUpper->GetButton( CString( "CancelButton" ) )->Disable();
    Frame( Escape );
    EXPECT_EQ( LowerCancel.nClicks, 1 );
    EXPECT_EQ( UpperCancel.nClicks, 1 );
    // With no window to take it, Esc is left to the screen; other keys are
    // never anybody's.
    EXPECT_TRUE( _pGui->WasEscapeUnused() );
    Frame( CKeyEvent::KeyDown( 'A' ) );
    EXPECT_FALSE( _pGui->WasEscapeUnused() );
    pLower->GetButton( CString( "CancelButton" ) )->RemoveListener( &LowerCancel );
    pUpper->GetButton( CString( "CancelButton" ) )->RemoveListener( &UpperCancel );
    pUpper->GetButton( CString( "OKButton" ) )->RemoveListener( &UpperOK );
}
