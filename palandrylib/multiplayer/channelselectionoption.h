/*
 * Binds a button, a text box and optional column boxes into one selectable list row that keeps its
 * own copy of a value. The owning list drives the row through the overridden layout and visibility
 * calls, and each of these is passed on to the widgets. A click travels from the button through
 * the click delegate to OnClick, which changes the selection state inherited from CListOption. The
 * widgets are created by the GUI and held by reference objects that are asked again at each use,
 * so a widget that is not there is skipped.
 */
#ifndef PALANDRY_MULTIPLAYER_CHANNELSELECTIONOPTION_H
#define PALANDRY_MULTIPLAYER_CHANNELSELECTIONOPTION_H

// CChannelSelectionOption<T>: the row of every lobby list (channels, their
// members, open and own games, users, the ladder): a button of the row's
// type with a text box over it, and the value the row stands for. A click
// on the button selects the row.

#include <vector>

#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gui/buttonstandard.h"
#include "gui/gui.h"
#include "gui/listbox.h"
#include "gui/textbox.h"

template <class T>
class CChannelSelectionOption : public CListOption, public CListOptionInterface
{
public:
    // Without a GUI the row still holds its value but has no widgets: the setters then do nothing
    // to the screen and the getters return defaults.
    CChannelSelectionOption( const CString& ButtonType, const CString& TextType, const CString& Text, const T& Value,
                             CGui* pGui )
        : _Value( Value ), _ClickDelegate( this, &CChannelSelectionOption::OnClick )
    {
        if ( !pGui )
            return;
        _pButton.Reset( pGui->CreateButton( ButtonType ) );
        _pText.Reset( pGui->CreateTextBox( TextType ) );
        if ( CButtonStandard* pButton = _pButton.Get() )
        {
            _Hookups.Hook<CButtonListener>( pButton, &_ClickDelegate );
            // Button and text start hidden, so a new row stays invisible until Show is called on
            // it.
            pButton->Hide();
        }
        if ( CTextBox* pText = _pText.Get() )
        {
            pText->SetText( Text );
            pText->Hide();
        }
    }
    ~CChannelSelectionOption() override
    {
        // The button must drop the delegate first, because the delegate is a member of this row
        // and is destroyed with it.
        _Hookups.Unhook();
        Close();
    }
    // The delegate is built with this row's address and the destructor closes the widgets, so two
    // rows must not share them.
    CChannelSelectionOption( const CChannelSelectionOption& ) = delete;
    CChannelSelectionOption& operator=( const CChannelSelectionOption& ) = delete;

    // A column beside the text: a text box of the type, placed from the
    // row's corner where its type's position says.
    void AddColumn( const CString& TextType, const CString& Text, CGui* pGui )
    {
        // The type is needed for its position, the box for the text. If either is missing no
        // column is added, so there can be fewer columns than calls.
        CTextBoxType* pType = pGui ? pGui->template GetTypeOf<CTextBoxType>( TextType ) : nullptr;
        CTextBox* pText = pGui ? pGui->CreateTextBox( TextType ) : nullptr;
        if ( !pType || !pText )
            return;
        pText->SetText( Text );
        pText->Hide();
        // The offset is fixed here and added to the row's corner in SetPosition. The box was just
        // hidden, so a column added to a visible row appears at the next Show.
        _Columns.push_back( { CWidgetRef<CTextBox>( pText ), pType->GetPosition() } );
    }
    // The columns' texts, in the order they were added.
    std::vector<CString> GetColumnTexts() const
    {
        // Columns whose box is gone are left out, so an index in the result need not match the
        // order number of the AddColumn call.
        std::vector<CString> Texts;
        for ( const SColumn& Column : _Columns )
            if ( CTextBox* pText = Column.pText.Get() )
                Texts.push_back( pText->GetText() );
        return Texts;
    }
    std::vector<CTextBox*> GetColumns() const
    {
        std::vector<CTextBox*> Boxes;
        for ( const SColumn& Column : _Columns )
            if ( CTextBox* pText = Column.pText.Get() )
                Boxes.push_back( pText );
        return Boxes;
    }

    // Refers to the row's own copy, so a later SetValue changes what the caller sees through it.
    const T& GetValue() const { return _Value; }
    // Changes the value alone. The drawn text follows only when the caller also calls SetText.
    void SetValue( const T& Value ) { _Value = Value; }
    // A new text is drawn; the same text is left as it is.
    void SetText( const CString& Text )
    {
        if ( CTextBox* pText = _pText.Get() )
            if ( pText->GetText() != Text )
                pText->SetText( Text );
    }
    CString GetText() const
    {
        CTextBox* pText = _pText.Get();
        return pText ? pText->GetText() : CString();
    }
    CButtonStandard* GetButton() const { return _pButton.Get(); }

    // Works as a toggle: a click on a row that is already selected deselects it.
    void OnClick()
    {
        if ( IsSelected() )
            Deselect();
        else
            Select();
    }

    // Everything is placed from the row's corner. For a row at (100, 50) the button goes to (100,
    // 50), the text to (120, 61), and a column with offset (200, 11) to (300, 61). The sums are
    // ints, hence the casts back to 16 bits.
    void SetPosition( CPoint16 Position ) override
    {
        if ( CButtonStandard* pButton = _pButton.Get() )
            pButton->SetPosition( CShortPair( Position.x, Position.y ) );
        if ( CTextBox* pText = _pText.Get() )
            pText->SetPosition( CShortPair( int16_t( Position.x + 20 ), int16_t( Position.y + 11 ) ) );
        for ( SColumn& Column : _Columns )
            if ( CTextBox* pText = Column.pText.Get() )
                pText->SetPosition( CShortPair( int16_t( Position.x + Column.Offset.x ), int16_t( Position.y + Column.Offset.y ) ) );
    }
    // Text and columns get the same priority, 0.05 above the button's number: a row at 1.0 has its
    // texts at 1.05.
    void SetPriority( float fPriority ) override
    {
        if ( CButtonStandard* pButton = _pButton.Get() )
            pButton->SetPriority( fPriority );
        if ( CTextBox* pText = _pText.Get() )
            pText->SetPriority( fPriority + 0.05f );
        for ( SColumn& Column : _Columns )
            if ( CTextBox* pText = Column.pText.Get() )
                pText->SetPriority( fPriority + 0.05f );
    }
    void Close() override
    {
        if ( CButtonStandard* pButton = _pButton.Get() )
            pButton->Close();
        if ( CTextBox* pText = _pText.Get() )
            pText->Close();
        for ( SColumn& Column : _Columns )
            if ( CTextBox* pText = Column.pText.Get() )
                pText->Close();
    }
    // Only the button's sprite counts. A text or column that reaches beyond it does not make the
    // row larger for the list's layout.
    CPoint16 GetSize() const override
    {
        if ( CButtonStandard* pButton = _pButton.Get() )
        {
            const CShortPair Size = pButton->GetSpriteSize();
            return CPoint16( Size.GetFirst(), Size.GetSecond() );
        }
        return CPoint16();
    }
    // Nothing to do here, since clicks arrive through the button's listener.
    void Update( CInputDevice& ) override {}
    void Show() override
    {
        if ( CButtonStandard* pButton = _pButton.Get() )
            pButton->Show();
        if ( CTextBox* pText = _pText.Get() )
            pText->Show();
        for ( SColumn& Column : _Columns )
            if ( CTextBox* pText = Column.pText.Get() )
                pText->Show();
    }
    void Hide() override
    {
        if ( CButtonStandard* pButton = _pButton.Get() )
            pButton->Hide();
        if ( CTextBox* pText = _pText.Get() )
            pText->Hide();
        for ( SColumn& Column : _Columns )
            if ( CTextBox* pText = Column.pText.Get() )
                pText->Hide();
    }
    CPoint16 GetBasePosition() const override { return GetPosition(); }
    // The position is not stored in the row but read back from the button, so without a button
    // SetPosition leaves nothing to find here.
    CPoint16 GetPosition() const override
    {
        CButtonStandard* pButton = _pButton.Get();
        return pButton ? CPoint16( pButton->GetPosition().GetFirst(), pButton->GetPosition().GetSecond() ) : CPoint16();
    }

private:
    T _Value;
    CWidgetRef<CButtonStandard> _pButton;
    CWidgetRef<CTextBox> _pText;
    struct SColumn
    {
        CWidgetRef<CTextBox> pText;
        // Distance from the row's corner, taken from the text box type's position.
        CPoint Offset;
    };
    std::vector<SColumn> _Columns;
    // Declared before _Hookups and so destroyed after it, which keeps the delegate alive as long
    // as the hookups exist.
    CMemberButtonDelegate<CChannelSelectionOption> _ClickDelegate;
    CHookups _Hookups;
};

#endif
