/*
 * Forwards the calls of a list row to one text box and converts between the list's CPoint16 and
 * the box's CShortPair. The methods fetch the box through the widget reference on each call and
 * check it, so a row made without a GUI ignores changes and reports empty text and zero sizes and
 * positions.
 */
#include "gameentry/chatmemberoption.h"

#include "gui/gui.h"
#include "gui/textbox.h"

CChatMemberOption::CChatMemberOption( const CString& TypeName, const CString& Sender, const CString& Message, CGui* pGui )
{
    if ( pGui )
    {
        _pText.Reset( pGui->CreateTextBox( TypeName ) );
        if ( CTextBox* pText = _pText.Get() )
            pText->SetText( Compose( Sender, Message ) );
    }
}

CChatMemberOption::~CChatMemberOption()
{
    // Runs whether or not Close came first, so the box is fetched through the reference again.
    if ( CTextBox* pText = _pText.Get() )
        pText->Close();
}

CString CChatMemberOption::Compose( const CString& Sender, const CString& Message )
{
    // "Ann" and "Hello" give "Ann> Hello"; an empty sender gives just "Hello". An empty message
    // still leaves "Ann> ".
    return Sender.IsEmpty() ? Message : Sender + CString( "> " ) + Message;
}

CString CChatMemberOption::GetText() const
{
    CTextBox* pText = _pText.Get();
    return pText ? pText->GetText() : CString();
}

void CChatMemberOption::SetPosition( CPoint16 Position )
{
    if ( CTextBox* pText = _pText.Get() )
        pText->SetPosition( CShortPair( Position.x, Position.y ) );
}

void CChatMemberOption::SetPriority( float fPriority )
{
    if ( CTextBox* pText = _pText.Get() )
        pText->SetPriority( fPriority );
}

void CChatMemberOption::Close()
{
    if ( CTextBox* pText = _pText.Get() )
        pText->Close();
}

// The text goes in as it is, without Compose, so a derived row that wants the sender in front must
// compose the line itself.
void CChatMemberOption::SetText( const CString& Text )
{
    if ( CTextBox* pText = _pText.Get() )
        pText->SetText( Text );
}

CPoint16 CChatMemberOption::GetSize() const
{
    CTextBox* pText = _pText.Get();
    if ( !pText )
        return CPoint16();
    const CShortPair Size = pText->GetSize();
    return CPoint16( Size.GetFirst(), Size.GetSecond() );
}

void CChatMemberOption::Show()
{
    if ( CTextBox* pText = _pText.Get() )
        pText->Show();
}

void CChatMemberOption::Hide()
{
    if ( CTextBox* pText = _pText.Get() )
        pText->Hide();
}

CPoint16 CChatMemberOption::GetBasePosition() const
{
    CTextBox* pText = _pText.Get();
    return pText ? CPoint16( pText->GetBasePosition().GetFirst(), pText->GetBasePosition().GetSecond() ) : CPoint16();
}

CPoint16 CChatMemberOption::GetPosition() const
{
    CTextBox* pText = _pText.Get();
    return pText ? CPoint16( pText->GetPosition().GetFirst(), pText->GetPosition().GetSecond() ) : CPoint16();
}

void CChatMemberOption::SetLayer( CGraphicalObjectInterface* pLayer )
{
    if ( CTextBox* pText = _pText.Get() )
        pText->SetLayer( pLayer );
}
