/*
 * Builds the front end's list rows and scrolling lists on top of GUI widgets. A click travels from
 * the widget through a delegate to Choose or Unchoose, which changes the row's selection. For a
 * check-box row in a list, the change comes back through OnChoiceChanged, which brings the box
 * into line with the selection. Calls to a widget first fetch it through the row's widget
 * reference and do nothing, or give a default point, when it is gone.
 */
#include "gameentry/gameentryoption.h"

#include "foundation/exception.h"
#include "gui/buttonstandard.h"
#include "gui/checkbox.h"
#include "gui/gui.h"
#include "gui/listboxtype.h"

namespace
{
// Handed to Localise as the context of the label, so it is lookup data and not a path to keep in
// step with the source tree.
const char* const CONTEXT = "gameentry\\gameentryoption.cpp";

CPoint16 ToPoint( CShortPair Pair )
{
    return CPoint16( Pair.GetFirst(), Pair.GetSecond() );
}
CShortPair ToPair( CPoint16 Point )
{
    return CShortPair( Point.x, Point.y );
}
} // namespace

// ---------------------------------------------------------------------------
// Button row

CGameEntryOption::CGameEntryOption( const CString& TypeName, uint16_t nValue, const CString& Text, CGui* pGui )
    : _ButtonDelegate( this, &CGameEntryOption::Choose ), _Text( Text ), _nValue( nValue )
{
    // Without a GUI the row still carries its text and value and can be selected; it just has
    // nothing to draw.
    if ( !pGui )
        return;
    _pButton.Reset( pGui->CreateButton( TypeName ) );
    if ( CButtonStandard* pButton = _pButton.Get() )
    {
        // The button keeps a pointer to a member of this row, which is why the row is not copyable
        // and the destructor must take the delegate out again.
        pButton->AddListener( &_ButtonDelegate );
        pButton->Hide();
        pButton->SetText( _Text, nullptr );
    }
}

// The delegate dies with the row, so it leaves the button before anything else happens. A button
// the GUI manager has already deleted comes back as null and is left alone.
CGameEntryOption::~CGameEntryOption()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
    {
        pButton->RemoveListener( &_ButtonDelegate );
        pButton->Hide();
        pButton->Close();
    }
}

// Reached from the button's click. Clicking a selected row changes nothing: a button row has no
// way to deselect itself by click.
void CGameEntryOption::Choose()
{
    if ( !IsSelected() )
        Select();
}

void CGameEntryOption::SetPosition( CPoint16 Position )
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->SetPosition( ToPair( Position ) );
}

void CGameEntryOption::SetPriority( float fPriority )
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->SetPriority( fPriority );
}

// Closes the widget only; the row object, its text and its value live on.
void CGameEntryOption::Close()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->Close();
}

// Measured by the button's sprite, whereas a check-box row takes the size of the whole box.
CPoint16 CGameEntryOption::GetSize() const
{
    CButtonStandard* pButton = _pButton.Get();
    return pButton ? ToPoint( pButton->GetSpriteSize() ) : CPoint16();
}

void CGameEntryOption::Show()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
    {
        pButton->Show();
        pButton->AttachToLayer();
    }
}

void CGameEntryOption::Hide()
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->Hide();
}

CPoint16 CGameEntryOption::GetBasePosition() const
{
    CButtonStandard* pButton = _pButton.Get();
    return pButton ? ToPoint( pButton->GetPositionValue() ) : CPoint16();
}

CPoint16 CGameEntryOption::GetPosition() const
{
    CButtonStandard* pButton = _pButton.Get();
    return pButton ? ToPoint( pButton->GetPosition() ) : CPoint16();
}

void CGameEntryOption::SetLayer( CGraphicalObjectInterface* pLayer )
{
    if ( CButtonStandard* pButton = _pButton.Get() )
        pButton->SetLayer( pLayer );
}

// ---------------------------------------------------------------------------
// Check-box rows

CCheckboxRow::CCheckboxRow( const CString& TypeName, const CString& Label, CGui* pGui )
    : _CheckedDelegate( this, &CCheckboxRow::Choose ), _UncheckedDelegate( this, nullptr, &CCheckboxRow::Unchoose )
{
    if ( !pGui )
        return;
    _pBox.Reset( pGui->CreateCheckBox( TypeName ) );
    if ( CCheckBox* pBox = _pBox.Get() )
    {
        // Two delegates split the box's events: the first has only a check handler, the second
        // only an uncheck handler. An empty handler is skipped, so checking leads to Choose alone
        // and unchecking to Unchoose alone.
        pBox->AddListener( &_CheckedDelegate );
        pBox->AddListener( &_UncheckedDelegate );
        pBox->Hide();
        pBox->SetText( Label, nullptr );
    }
}

CCheckboxRow::~CCheckboxRow()
{
    if ( CCheckBox* pBox = _pBox.Get() )
    {
        // Both delegates are members of the row, so both must leave the box before they are
        // destroyed.
        pBox->RemoveListener( &_CheckedDelegate );
        pBox->RemoveListener( &_UncheckedDelegate );
        pBox->Hide();
        pBox->Close();
    }
}

// The test also ends the round trip with OnChoiceChanged. If the Check() made there reports back
// to this row, the row is already selected and nothing more happens.
void CCheckboxRow::Choose()
{
    if ( !IsSelected() )
        Select();
}

// The counterpart of Choose, with the same guard: an Uncheck() made to match a deselected row must
// not deselect it a second time.
void CCheckboxRow::Unchoose()
{
    if ( IsSelected() )
        Deselect();
}

void CCheckboxRow::SetPosition( CPoint16 Position )
{
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->SetPosition( ToPair( Position ) );
}

void CCheckboxRow::SetPriority( float fPriority )
{
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->SetPriority( fPriority );
}

void CCheckboxRow::Close()
{
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->Close();
}

CPoint16 CCheckboxRow::GetSize() const
{
    CCheckBox* pBox = _pBox.Get();
    return pBox ? ToPoint( pBox->GetSize() ) : CPoint16();
}

void CCheckboxRow::Show()
{
    if ( CCheckBox* pBox = _pBox.Get() )
    {
        pBox->Show();
        pBox->AttachToLayer();
    }
}

void CCheckboxRow::Hide()
{
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->Hide();
}

CPoint16 CCheckboxRow::GetBasePosition() const
{
    CCheckBox* pBox = _pBox.Get();
    return pBox ? ToPoint( pBox->GetBasePosition() ) : CPoint16();
}

CPoint16 CCheckboxRow::GetPosition() const
{
    CCheckBox* pBox = _pBox.Get();
    return pBox ? ToPoint( pBox->GetPosition() ) : CPoint16();
}

void CCheckboxRow::SetLayer( CGraphicalObjectInterface* pLayer )
{
    if ( CCheckBox* pBox = _pBox.Get() )
        pBox->SetLayer( pLayer );
}

CGameEntryCheckboxOption::CGameEntryCheckboxOption( const CString& Text, const CString& TypeName, CGui* pGui,
                                                    CGameEntryCheckboxList* pList )
    : CCheckboxRow( TypeName, pGui ? pGui->Localise( CONTEXT, Text ) : Text, pGui ), _Text( Text ), _pList( pList )
{
    // The base class has made the box by now, so a notification from the list finds it ready.
    // _Text keeps the text as passed in, so GetText gives the unlocalised key and not the label on
    // screen.
    if ( _pList )
        _pList->AddListener( this );
}

// Differs from the public constructor only in the label, which skips Localise; a derived row can
// show something other than its _Text.
CGameEntryCheckboxOption::CGameEntryCheckboxOption( const CString& Text, const CString& Label, const CString& TypeName,
                                                    CGui* pGui, CGameEntryCheckboxList* pList )
    : CCheckboxRow( TypeName, Label, pGui ), _Text( Text ), _pList( pList )
{
    if ( _pList )
        _pList->AddListener( this );
}

// Runs before the base destructor closes the box, so the list stops notifying the row while it is
// still whole. The list pointer is used here, so the list must still be valid when the row goes.
CGameEntryCheckboxOption::~CGameEntryCheckboxOption()
{
    if ( _pList )
        _pList->RemoveListener( this );
}

// The argument is ignored, as each row compares its own flag with its own box. Example for a
// single-choice list: A is selected and B is clicked. B's box is already checked and stays so; A
// finds itself deselected with a checked box and unchecks it.
void CGameEntryCheckboxOption::OnChoiceChanged( CChoiceInterface<CGameEntryCheckboxOption>* )
{
    CCheckBox* pBox = GetCheckBox();
    if ( !pBox )
        return;
    // The box is touched only when it disagrees with the flag, which avoids needless events back
    // to Choose and Unchoose.
    if ( IsSelected() && !pBox->IsChecked() )
        pBox->Check();
    else if ( !IsSelected() && pBox->IsChecked() )
        pBox->Uncheck();
}

// ---------------------------------------------------------------------------
// Building the scrolling lists

namespace
{
template <class TList>
TList* CreateScrolling( CGui* pGui, CGraphics* pGraphics, const CString& ListType, const CString& ScrollBarType,
                        const CPoint16* pPosition, float fPriority, const char* pExpected )
{
    // The cast makes a type of the right name but another class count as missing, just like a null
    // GUI.
    CListBoxType* pType = pGui ? dynamic_cast<CListBoxType*>( pGui->GetType( ListType ) ) : nullptr;
    if ( !pType )
    {
        // The caller's pointer name goes into the report to tell which list failed. Callers must
        // still be ready for null.
        OnAssertionFailed( pExpected, __FILE__, __LINE__ );
        return nullptr;
    }
    // A null pPosition means the type's own position. The list is made with new and handed to the
    // caller as a bare pointer.
    return new TList( pGraphics, pGui, pType->GetBackground(), pPosition ? *pPosition : pType->GetPosition(),
                      pType->GetSize(), fPriority, CString(), 0, pType->GetBorderSize().x, pType->GetOrientation(),
                      ScrollBarType );
}
} // namespace

CScrollingFileListBox* CreateFileListBox( CGui* pGui, CGraphics* pGraphics, const CString& ListType, CPoint16 Position,
                                          const CString& ScrollBarType )
{
    CScrollingFileListBox* pList = CreateScrolling<CScrollingFileListBox>( pGui, pGraphics, ListType, ScrollBarType,
                                                                           &Position, 94.0f, "pFileListType" );
    // Selecting one file drops the previous one; the boxes follow through OnChoiceChanged.
    if ( pList )
        pList->SetSingleChoice( true );
    return pList;
}

// Passes no position, so the chat list sits where its type puts it, and leaves the choice mode as
// the list sets it.
CScrollingChatListBox* CreateChatListBox( CGui* pGui, CGraphics* pGraphics, const CString& ListType,
                                          const CString& ScrollBarType )
{
    return CreateScrolling<CScrollingChatListBox>( pGui, pGraphics, ListType, ScrollBarType, nullptr, 94.0f, "pType" );
}

// Lets a screen place something by a type's position without building the list.
CPoint16 GetListBoxTypePosition( CGui* pGui, const CString& ListType )
{
    CListBoxType* pType = pGui ? pGui->GetTypeOf<CListBoxType>( ListType ) : nullptr;
    return pType ? pType->GetPosition() : CPoint16();
}
