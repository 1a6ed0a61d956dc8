#include "gui/gui.h"

#include "gui/fixedwindow.h"

#include <algorithm>
#include <vector>

#include "foundation/exception.h"
#include "foundation/file.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"
#include "gui/button.h"
#include "gui/buttondrag.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/guitypeclasses.h"
#include "gui/radiobuttongroup.h"
#include "gui/radioscrollbargroup.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"
#include "gui/textbuffer.h"
#include "gui/track.h"
#include "system/inputdevice.h"

CGui::CGui( CGraphics* pGraphics, const CGrammar* pGrammar ) : _pGraphics( pGraphics ), _pGrammar( pGrammar )
{
    RegisterGuiTypeClasses( *this );
}

CGui::~CGui()
{
    for ( CGuiType* pType : _AllTypes )
        delete pType;
    _AllTypes.clear();
    DeleteWidgets();
    _pFocus = nullptr;
}

void CGui::DeleteWidgets()
{
    // Unlinked first, so a widget's destructor never finds itself (or a
    // sibling already gone) in the list.
    std::vector<CGuiObject*> Widgets;
    for ( auto* pNode = _guiObject.GetHead(); pNode; pNode = pNode->_pNext )
        if ( !pNode->_IsDeleted )
            Widgets.push_back( pNode->_Value );
    _guiObject.RemoveAll();
    for ( CGuiObject* pObject : Widgets )
        delete pObject;
}

void CGui::OnObjectDeleted( CGuiObject* pObject )
{
    if ( _pActive == pObject )
        _pActive = nullptr;
    if ( _pFocus == pObject )
        _pFocus = nullptr;
}

void CGui::PostKeyEvent( CKeyEvent KeyEvent )
{
    if ( KeyEvent.IsEmpty() )
        return;
    if ( _KeyQueue.size() >= MAX_QUEUED_KEYS )
    {
        MORVANE_LOG( LOG_SYSTEM_INTERFACE ) << "Too many keystrokes waiting: one is dropped" << std::endl;
        return;
    }
    _KeyQueue.push_back( KeyEvent );
}

void CGui::Update( CInputDevice& Mouse, CInputDevice& Keyboard, CKeyEvent KeyEvent )
{
    MORVANE_ASSERT( _guiObject.IsLocked() == false );
    if ( _guiObject.IsLocked() )
        return;

    PostKeyEvent( KeyEvent );
    KeyEvent.Clear();
    if ( !_KeyQueue.empty() )
    {
        KeyEvent = _KeyQueue.front();
        _KeyQueue.pop_front();
    }

    // Widgets closed since the last update go.
    _guiObject.Lock();
    for ( auto* pNode = _guiObject.GetHead(); pNode; pNode = pNode->_pNext )
    {
        if ( pNode->_IsDeleted || !pNode->_Value->IsClosed() )
            continue;
        CGuiObject* pObject = pNode->_Value;
        _guiObject.RemoveNode( pNode );
        delete pObject;
    }
    _guiObject.Unlock();

    // Esc and Enter belong to the window on top before any widget.
    _bEscapeUnused = false;
    const bool bEscape = KeyEvent.IsKeyDown() && KeyEvent.GetKey() == CKeyEvent::KEY_ESCAPE;
    if ( bEscape )
        for ( size_t i = _EscapeHandlers.size(); i-- > 0; )
            if ( _EscapeHandlers[i].second() )
                return;
    if ( bEscape || ( KeyEvent.IsKeyDown() && KeyEvent.GetKey() == CKeyEvent::KEY_RETURN ) )
    {
        if ( CButton* pButton = FindKeyButton( bEscape ) )
        {
            // The key's work is done for this frame: what the button
            // started (a closed window, a new screen) shows at the next.
            // A greyed button is not pressed by its key either.
            if ( pButton->GetState() != CButton::STATE_DISABLED )
                pButton->NotifyClick();
            return;
        }
        _bEscapeUnused = bEscape;
    }

    const CPoint Position = Mouse.GetPosition();
    _pActive = nullptr;
    if ( _pGraphics )
        _pGraphics->PickAt( float( Position.x ), float( Position.y ) );
    // A window that asks something takes every click while it is up: a
    // widget outside it that was picked is not.
    if ( const CFixedWindow* pCapturing = GetCapturingWindow() )
        for ( auto* pNode = _guiObject.GetHead(); pNode; pNode = pNode->_pNext )
            if ( !pNode->_IsDeleted && pNode->_Value->IsActivated() && !pCapturing->Holds( pNode->_Value ) )
                pNode->_Value->CancelActivation();

    // The input pass; a Clear from inside it ends it and leaves the
    // widgets it removed to be deleted once no step of theirs is running.
    CGuiObject* pCandidate = nullptr;
    bool bComplete = true;
    _guiObject.Lock();
    for ( auto* pNode = _guiObject.GetHead(); pNode; pNode = pNode->_pNext )
    {
        if ( _bInputConsumed )
        {
            bComplete = false;
            break;
        }
        if ( pNode->_IsDeleted )
            continue;
        CGuiObject* pObject = pNode->_Value;
        pObject->HandleInput( Mouse, Keyboard, KeyEvent );
        if ( !_bInputConsumed && pObject->TakeFocusRequest() )
            pCandidate = pObject;
    }
    if ( _bInputConsumed )
        bComplete = false;
    _guiObject.Unlock();
    std::vector<CGuiObject*> Cleared;
    Cleared.swap( _ClearedDuringPass );
    for ( CGuiObject* pObject : Cleared )
        delete pObject;

    if ( bComplete && pCandidate && !pCandidate->IsClosed() )
        SetFocus( pCandidate );
    _bInputConsumed = false;
}

void CGui::ReportMissingType( const CString& Name )
{
    MORVANE_LOG( LOG_KERNEL_COARSE ) << "No GUI type of the right class is called \"" << Name << "\"";
    OnAssertionFailed( "pType", "gui", __LINE__ );
}

void CGui::RemoveEscapeHandlers( const void* pOwner )
{
    std::erase_if( _EscapeHandlers, [pOwner]( const auto& Entry ) { return Entry.first == pOwner; } );
}

void CGui::ChangeLanguage()
{
    // Usually called from a widget's input step (a chosen row of a list):
    // the widgets are gathered first, so that no step of theirs changes
    // the list being walked.
    std::vector<CGuiObject*> Widgets;
    for ( auto* pNode = _guiObject.GetHead(); pNode; pNode = pNode->_pNext )
        if ( !pNode->_IsDeleted && !pNode->_Value->IsClosed() )
            Widgets.push_back( pNode->_Value );
    for ( CGuiObject* pObject : Widgets )
        pObject->OnLanguageChanged();
    // A handler may add or remove handlers: each one there at the start is
    // called once if it is still there.
    const auto Handlers = _LanguageHandlers;
    for ( const auto& Handler : Handlers )
    {
        const void* pOwner = Handler.first;
        const bool bStill = std::any_of( _LanguageHandlers.begin(), _LanguageHandlers.end(),
                                         [pOwner]( const auto& Entry ) { return Entry.first == pOwner; } );
        if ( bStill )
            Handler.second();
    }
}

void CGui::RemoveLanguageHandlers( const void* pOwner )
{
    std::erase_if( _LanguageHandlers, [pOwner]( const auto& Entry ) { return Entry.first == pOwner; } );
}

CButton* CGui::FindKeyButton( bool bEscape ) const
{
    CFixedWindow* pTop = nullptr;
    CButton* pFound = nullptr;
    for ( auto* pNode = _guiObject.GetHead(); pNode; pNode = pNode->_pNext )
    {
        auto* pWindow = pNode->_IsDeleted ? nullptr : dynamic_cast<CFixedWindow*>( pNode->_Value );
        if ( !pWindow || pWindow->IsClosed() || !pWindow->IsShown() )
            continue;
        if ( pTop && pWindow->GetRaiseOrder() < pTop->GetRaiseOrder() )
            continue;
        if ( CButton* pButton = bEscape ? pWindow->GetEscapeButton() : pWindow->GetDefaultButton() )
        {
            pTop = pWindow;
            pFound = pButton;
        }
    }
    if ( bEscape || !pFound )
        return pFound;
    // Enter in a text box that sends its text is the box's: a box of the
    // window with the button, or of a window above it (raised later, or
    // as late and made later).
    bool bPastTop = false;
    for ( auto* pNode = _guiObject.GetHead(); pNode; pNode = pNode->_pNext )
    {
        auto* pWindow = pNode->_IsDeleted ? nullptr : dynamic_cast<CFixedWindow*>( pNode->_Value );
        if ( !pWindow || pWindow->IsClosed() || !pWindow->IsShown() )
            continue;
        bPastTop |= pWindow == pTop;
        const bool bAbove = pWindow->GetRaiseOrder() > pTop->GetRaiseOrder() ||
                            ( pWindow->GetRaiseOrder() == pTop->GetRaiseOrder() && bPastTop );
        if ( bAbove && pWindow->HasEditBoxTakingReturn() )
            return nullptr;
    }
    return pFound;
}

CFixedWindow* CGui::GetCapturingWindow() const
{
    CFixedWindow* pTop = nullptr;
    for ( auto* pNode = _guiObject.GetHead(); pNode; pNode = pNode->_pNext )
    {
        auto* pWindow = pNode->_IsDeleted ? nullptr : dynamic_cast<CFixedWindow*>( pNode->_Value );
        if ( !pWindow || !pWindow->CapturesInput() || pWindow->IsClosed() || !pWindow->IsShown() )
            continue;
        if ( !pTop || pWindow->GetRaiseOrder() > pTop->GetRaiseOrder() )
            pTop = pWindow;
    }
    return pTop;
}

CPoint CGui::GetScreenSize() const
{
    return _pGraphics ? _pGraphics->GetScreenSize() : CPoint();
}

// Appends what a factory made.
template <class T>
static T* Keep( CGui& Gui, T* pObject )
{
    Gui.PushObject( pObject );
    return pObject;
}

CTextBox* CGui::CreateTextBox( const CString& TypeName )
{
    const CPoint Screen = GetScreenSize();
    if ( CTextBoxType* pType = GetTypeOf<CTextBoxType>( TypeName ) )
        return Keep( *this, pType->CreateInstance( _pGraphics, this, nullptr, Screen.x, Screen.y ) );
    // The screen still gets a box, in the default style, that says what is
    // missing.
    CTextBoxType* pDefault = GetTypeOrStandIn<CTextBoxType>( CString( "defaultTextBox" ) );
    CTextBox* pBox = Keep( *this, pDefault->CreateInstance( _pGraphics, this, nullptr, Screen.x, Screen.y ) );
    pBox->SetText( CString( "ERROR: The textbox didn't exist" ) + TypeName );
    return pBox;
}

CButtonStandard* CGui::CreateButton( const CString& TypeName )
{
    const CPoint Screen = GetScreenSize();
    CButtonType* pType = GetTypeOrStandIn<CButtonType>( TypeName );
    return Keep( *this, pType->CreateButton( _pGraphics, this, nullptr, Screen.x, Screen.y ) );
}

CButtonDrag* CGui::CreateDragButton( const CString& TypeName )
{
    CButtonType* pType = GetTypeOrStandIn<CButtonType>( TypeName );
    return Keep( *this, pType->CreateDragButton( _pGraphics, this, nullptr, 0, 0 ) );
}

CCheckBox* CGui::CreateCheckBox( const CString& TypeName )
{
    const CPoint Screen = GetScreenSize();
    CButtonType* pType = GetTypeOrStandIn<CButtonType>( TypeName );
    return Keep( *this, pType->CreateCheckBox( _pGraphics, this, nullptr, Screen.x, Screen.y ) );
}

CTrack* CGui::CreateTrack( const CString& TypeName )
{
    const CPoint Screen = GetScreenSize();
    CButtonType* pType = GetTypeOrStandIn<CButtonType>( TypeName );
    return Keep( *this, pType->CreateTrack( _pGraphics, this, nullptr, Screen.x, Screen.y ) );
}

CRadioButtonGroup* CGui::CreateRadioButtonGroup( const CString& TypeName )
{
    CRadioButtonGroupType* pType = GetTypeOrStandIn<CRadioButtonGroupType>( TypeName );
    return Keep( *this, pType->CreateInstance( _pGraphics, this ) );
}

CRadioScrollbarGroupInterface* CGui::CreateRadioScrollbarGroup( const CString& TypeName )
{
    CRadioScrollbarGroupType* pType = GetTypeOrStandIn<CRadioScrollbarGroupType>( TypeName );
    return Keep( *this, pType->CreateInstance( _pGraphics, this ) );
}

CScrollBar* CGui::CreateScrollBar( const CString& TypeName )
{
    CScrollbarType* pType = GetTypeOrStandIn<CScrollbarType>( TypeName );
    return Keep( *this, pType->CreateInstance( _pGraphics, this ) );
}

void CGui::PushObject( CGuiObject* pObject )
{
    if ( pObject )
        _guiObject.AddTail( pObject );
}

void CGui::AddObject( CGuiObject* pObject )
{
    MORVANE_ASSERT( _guiObject.Find( pObject ) == nullptr );
    PushObject( pObject );
}

CGuiType* CGui::GetType( const CString& Name ) const
{
    return _Registry.Find( Name );
}

float CGui::GetHighestPriority() const
{
    float fHighest = -1.0f;
    for ( auto* pNode = _guiObject.GetHead(); pNode; pNode = pNode->_pNext )
        if ( !pNode->_IsDeleted )
            fHighest = std::max( fHighest, pNode->_Value->GetPriority() );
    return fHighest;
}

std::vector<CRect16> CGui::GetCoveredRects() const
{
    std::vector<CRect16> Rects;
    for ( auto* pNode = _guiObject.GetHead(); pNode; pNode = pNode->_pNext )
        if ( !pNode->_IsDeleted && !pNode->_Value->IsClosed() )
            pNode->_Value->AddCoveredRects( Rects );
    return Rects;
}

CTextBuffer* CGui::CreateTextBuffer( const CString& )
{
    CD3DFont* pFont = _pGraphics ? dynamic_cast<CD3DFont*>( _pGraphics->GetFont( CString( "fps" ) ) ) : nullptr;
    if ( !pFont )
        MORVANE_LOG( LOG_KERNEL_COARSE ) << "The font \"fps\" is missing: text buffers measure by cells";
    return new CTextBuffer( &_Clipboard, pFont );
}

void CGui::Clear()
{
    if ( _pGraphics )
    {
        _pGraphics->Clear3dWidgets();
        _pGraphics->ClearWidgets();
        // The interface's kept picture holds the textures of the widgets
        // that go.
        _pGraphics->ReleaseLayerPicture();
    }
    _bInputConsumed = true;
    _KeyQueue.clear(); // what was typed for the screen that goes
    _pFocus = nullptr;
    _pActive = nullptr;
    if ( !_guiObject.IsLocked() )
    {
        DeleteWidgets();
        return;
    }
    // Called from a widget's input step: that widget is still running, so
    // the widgets leave the list now and are deleted when the pass ends.
    for ( auto* pNode = _guiObject.GetHead(); pNode; pNode = pNode->_pNext )
    {
        if ( pNode->_IsDeleted )
            continue;
        _ClearedDuringPass.push_back( pNode->_Value );
        _guiObject.RemoveNode( pNode );
    }
}

void CGui::SetFocus( CGuiObject* pObject )
{
    MORVANE_ASSERT( pObject );
    if ( !pObject )
        return;
    if ( _pFocus )
        _pFocus->OnLoseFocus();
    _pFocus = pObject;
    pObject->OnFocus();
}

bool CGui::ReadFile( const CString& FileName )
{
    try
    {
        CParser Parser( new CTextLexer( new CDiscFile( FileName, FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        Read( Parser );
        if ( Parser.HasNoErrors() )
            return true;
        // What is wrong and where, for the log and for whoever asks.
        _ReadErrors += FileName + CString( ": " ) + Parser.GetErrorText();
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << FileName << ": " << Parser.GetErrorText();
        return false;
    }
    catch ( const CFileException& Exception )
    {
        MORVANE_LOG( LOG_KERNEL_COARSE ) << Exception.GetDescription();
        return false;
    }
}

void CGui::Read( CParser& Parser )
{
    CPersistent::Read( Parser );
    // A file with errors still gets what it defined: its types are resolved
    // as far as they go (the errors were logged by the read).
    if ( !Parser.HasNoErrors() && Parser.GetDepth() == 0 )
        ResolveTypes();
}

void CGui::ReadToken( CParser& Parser, int nKey )
{
    if ( nKey != KW_guitypes )
    {
        Parser.SkipValue();
        return;
    }
    if ( !Parser.TakeValueBlock() )
    {
        Parser.Malformed();
        return;
    }
    if ( !Parser.EnterBlock() )
    {
        Parser.SkipBlock();
        return;
    }
    _Registry.Lock();
    std::set<std::u16string> Filed;
    while ( !Parser.AtBlockEnd() )
    {
        Parser.Advance();
        if ( !Parser.HasEntry() )
            continue;
        CGuiType* pType = CreateType( Parser, Parser.GetKey() );
        if ( !pType )
            continue;
        Parser.ReadObject( pType );
        _AllTypes.push_back( pType );
        FileDefinition( _Registry, pType, pType->GetName(), "the GUI types", &Filed );
    }
    Parser.NextToken();
    Parser.LeaveBlock();
    _Registry.Unlock();
}

void CGui::OnEnd()
{
    ResolveTypes();
}

void CGui::ResolveTypes()
{
    _Registry.ForEach( [&]( CGuiType* pType ) {
        if ( pType )
            pType->Resolve( _Registry );
    } );
}

void CGui::WriteBlock( CWriter& ) const
{
    MORVANE_ASSERT( false );
}

CGuiType* CGui::CreateType( CParser& Parser, int nKey )
{
    auto It = _TypeMakers.find( nKey );
    if ( It == _TypeMakers.end() )
    {
        Parser.Unexpected();
        return nullptr;
    }
    return It->second( _pGraphics, this );
}
