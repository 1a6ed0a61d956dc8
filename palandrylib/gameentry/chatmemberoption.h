#ifndef PALANDRY_GAMEENTRY_CHATMEMBEROPTION_H
#define PALANDRY_GAMEENTRY_CHATMEMBEROPTION_H

// One line of a chat list: the sender, "> " and the message, or the message
// alone when no sender is given, in a text box of the row's GUI type. The
// row's text box belongs to the GUI manager; the row closes it when it goes.

#include "gui/listbox.h"
#include "foundation/string.h"
#include "gui/guiobject.h"

class CGui;
class CTextBox;

class CChatMemberOption : public CListOption, public CListOptionInterface
{
public:
    CChatMemberOption( const CString& TypeName, const CString& Sender, const CString& Message, CGui* pGui );
    ~CChatMemberOption() override;
    CChatMemberOption( const CChatMemberOption& ) = delete;
    CChatMemberOption& operator=( const CChatMemberOption& ) = delete;

    // The line as it is shown.
    static CString Compose( const CString& Sender, const CString& Message );
    CString GetText() const;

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
    // Replaces the line shown.
    void SetText( const CString& Text );

private:
    CWidgetRef<CTextBox> _pText;
};

// The chat list of the game screen.
typedef CListBox<CChatMemberOption> CChatListBox;

#endif
