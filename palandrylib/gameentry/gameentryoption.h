#ifndef PALANDRY_GAMEENTRY_GAMEENTRYOPTION_H
#define PALANDRY_GAMEENTRY_GAMEENTRYOPTION_H

// The generic rows of the front end's lists and drop-downs:
// - CGameEntryOption, one button with a text and a 16-bit value; clicking
//   it selects the row;
// - CGameEntryCheckboxOption, one check box with a (localised) text; its box
//   always shows whether the row is selected in its list, so a single-choice
//   list of them behaves like radio buttons that may all be off;
// - CScrollingFileListBox and CScrollingChatListBox, the scrolling lists the
//   setup screens build over them.
// The widgets belong to the GUI manager; a row closes its widget when it
// goes and never touches one the manager has already deleted.

#include <cstdint>

#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gui/listbox.h"
#include "gameentry/chatmemberoption.h"

class CButtonStandard;
class CCheckBox;
class CGui;

class CGameEntryOption : public CListOption, public CListOptionInterface
{
public:
    CGameEntryOption( const CString& TypeName, uint16_t nValue, const CString& Text, CGui* pGui );
    ~CGameEntryOption() override;
    CGameEntryOption( const CGameEntryOption& ) = delete;
    CGameEntryOption& operator=( const CGameEntryOption& ) = delete;

    CString GetText() const { return _Text; }
    uint16_t GetValue() const { return _nValue; }
    // Selects the row unless it is selected already.
    virtual void Choose();
    CButtonStandard* GetButton() const { return _pButton.Get(); }

    void SetPosition( CPoint16 Position ) override;
    void SetPriority( float fPriority ) override;
    void Close() override;
    CPoint16 GetSize() const override;
    void Update( CInputDevice& ) override {}
    void Show() override;
    void Hide() override;
    CPoint16 GetBasePosition() const override;
    CPoint16 GetPosition() const override;
    void SetLayer( CGraphicalObjectInterface* pLayer ) override;

private:
    CMemberButtonDelegate<CGameEntryOption> _ButtonDelegate;
    CWidgetRef<CButtonStandard> _pButton;
    CString _Text;
    uint16_t _nValue;
};

// The check-box rows share their widget handling with the LAN game row.
class CCheckboxRow : public CListOption, public CListOptionInterface
{
public:
    CCheckboxRow( const CCheckboxRow& ) = delete;
    CCheckboxRow& operator=( const CCheckboxRow& ) = delete;

    // Selects the row unless it is selected already; deselects it when it
    // is selected.
    void Choose();
    void Unchoose();
    CCheckBox* GetCheckBox() const { return _pBox.Get(); }

    void SetPosition( CPoint16 Position ) override;
    void SetPriority( float fPriority ) override;
    void Close() override;
    CPoint16 GetSize() const override;
    void Update( CInputDevice& ) override {}
    void Show() override;
    void Hide() override;
    CPoint16 GetBasePosition() const override;
    CPoint16 GetPosition() const override;
    void SetLayer( CGraphicalObjectInterface* pLayer ) override;

protected:
    // Makes the hidden box with the label and hooks the two delegates.
    CCheckboxRow( const CString& TypeName, const CString& Label, CGui* pGui );
    ~CCheckboxRow() override;

private:
    CMemberCheckBoxDelegate<CCheckboxRow> _CheckedDelegate;
    CMemberCheckBoxDelegate<CCheckboxRow> _UncheckedDelegate;
    CWidgetRef<CCheckBox> _pBox;
};

class CGameEntryCheckboxOption;
typedef CListBoxBase<CGameEntryCheckboxOption> CGameEntryCheckboxList;

class CGameEntryCheckboxOption : public CCheckboxRow, public CChoiceListener<CGameEntryCheckboxOption>
{
public:
    // The label is the text localised for this file's context; a text that
    // is no key of the table shows as the table gives a missing key.
    CGameEntryCheckboxOption( const CString& Text, const CString& TypeName, CGui* pGui, CGameEntryCheckboxList* pList );
    ~CGameEntryCheckboxOption() override;

    const CString& GetText() const { return _Text; }
    // The box follows the row's selected flag.
    void OnChoiceChanged( CChoiceInterface<CGameEntryCheckboxOption>* pChoice ) override;

protected:
    // A row whose box shows the label as it is given.
    CGameEntryCheckboxOption( const CString& Text, const CString& Label, const CString& TypeName, CGui* pGui,
                              CGameEntryCheckboxList* pList );

private:
    CString _Text;
    CGameEntryCheckboxList* _pList;
};

// The list of saved games of the load windows.
typedef CScrollingListBox<CGameEntryCheckboxOption> CScrollingFileListBox;
// The chat of the host game and lobby channel screens.
typedef CScrollingListBox<CChatMemberOption> CScrollingChatListBox;

// The scrolling lists as the setup screens build them from their list-box
// type: the type's background, size, border (x of "borderSize") and
// orientation, at the position given, row step 0. A missing type is
// reported (the name of the pointer the screen expected) and gives null.
CScrollingFileListBox* CreateFileListBox( CGui* pGui, CGraphics* pGraphics, const CString& ListType, CPoint16 Position,
                                          const CString& ScrollBarType );
CScrollingChatListBox* CreateChatListBox( CGui* pGui, CGraphics* pGraphics, const CString& ListType,
                                          const CString& ScrollBarType );
// The position of a list-box type; (0, 0) after the report when it is missing.
CPoint16 GetListBoxTypePosition( CGui* pGui, const CString& ListType );

#endif
