/*
 * Runs the chat of the host game screen in both directions. Text from the edit line is posted to
 * the session as an order; messages arriving in the chat buffer come back through OnChatMessage
 * and become text boxes above the window. User arrivals and departures join the same rows.
 * OpenWindow and StartBuffer set up the two halves, and Close takes both apart.
 */
#include "gameentry/hostgamechatview.h"

#include <algorithm>

#include "foundation/internationalizedtext.h"
#include "gameentry/hostgameuserlist.h"
#include "gameentry/hostgamecontext.h"
#include "gameentry/hostgameviewhost.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/playerprofile.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "network/session.h"

namespace
{
// The chat's newest lines, under the scenario: above the chat's window,
// from its upper left corner.
constexpr int CHAT_ROWS_X = 308, CHAT_ROWS_Y = -74, CHAT_ROW_STEP = 18, CHAT_ROWS_SHOWN = 4;
const char* const CONTEXT = "hostgamescreen";
} // namespace

CHostGameChatView::CHostGameChatView( CHostGameViewHost& Host ) : _Host( Host ) {}

CHostGameChatView::~CHostGameChatView()
{
    Close();
}

void CHostGameChatView::OpenWindow()
{
    const THostGameContext& Context = _Host.GetContext();
    if ( !Context.pGui )
        return;
    _Window.Open( *Context.pGui, CString( "ChatWindow" ), Context.pBackgroundScene );
    if ( !_Window )
        return;
    _Window.Wire( "ChatSendButton", this, &CHostGameChatView::OnSendChat );
    // The listener type is spelled out because the compiler would otherwise deduce the view's own
    // class from this. Enter in the edit line then sends just as the button does.
    _Hookups.Hook<CTextBufferListener>( _Window->GetEditBox( CString( "HostChatEditBox" ) ), this );
}

void CHostGameChatView::StartBuffer()
{
    _pChatBuffer = std::make_unique<CChatBuffer>( new CChatLines, _Host.GetSessionName() );
    _pChatBuffer->SetVisibleLineCount( 6 );
    // The view registers twice, once for each listener interface, and Close has to undo both.
    _pChatBuffer->GetListeners().AddListener( this );
    _pChatBuffer->AddTextListener( this );
}

void CHostGameChatView::ShowWindow()
{
    if ( _Window )
        _Window->Show();
}

void CHostGameChatView::Hide()
{
    if ( _Window )
        _Window->Hide();
    for ( CTextBox* pRow : _ChatRows )
        pRow->Hide();
}

void CHostGameChatView::Close()
{
    // The hookup holds a bare pointer to the edit box, so it must be undone before the window
    // closes. Clearing the rows afterwards keeps the destructor's own call to Close from touching
    // closed text boxes.
    _Hookups.Unhook();
    _Window.Unwire();
    if ( _pChatBuffer )
    {
        _pChatBuffer->GetListeners().RemoveListener( this );
        _pChatBuffer->RemoveTextListener( this );
    }
    for ( CTextBox* pRow : _ChatRows )
        pRow->Close();
    _ChatRows.clear();
    _Window.Close();
}

CTextBuffer* CHostGameChatView::GetChatEdit() const
{
    return _Window ? _Window->GetEditBox( CString( "HostChatEditBox" ) ) : nullptr;
}

void CHostGameChatView::OnSendChat()
{
    CTextBuffer* pEdit = GetChatEdit();
    if ( !pEdit || !_Host.IsUserAdded() )
        return;
    // The text is taken before the edit line is emptied. Trailing line ends are cut one at a time,
    // so "hi\r\n" is sent as "hi"; line breaks inside the text stay.
    CString Text = pEdit->GetUnwrappedText();
    while ( Text.GetLength() > 0 && ( Text[Text.GetLength() - 1] == u'\n' || Text[Text.GetLength() - 1] == u'\r' ) )
        Text = Text.SubString( 0, Text.GetLength() - 1 );
    pEdit->SetText( CString() );
    const TPlayerProfile* pUser = _Host.GetContext().pUser;
    auto* pMessage = new CStandardChatMessage( Text, pUser ? pUser->GetName() : CString() );
    // No row is added here: the sender's own line, like the others, is shown only when
    // OnChatMessage is called.
    _Host.GetSession()->PostOrder( new CChatMessage( pMessage, _pChatBuffer.get(), _Host.GetSessionName() ) );
}

void CHostGameChatView::OnChatMessage( const CStandardChatMessage& Message )
{
    _Host.PlaySound( SOUND_CHAT );
    AddChatRow( Message.GetUser() + CString( ": " ) + Message.GetMessage() );
}

void CHostGameChatView::OnUserEvent( const CString& Name, int nDeparture )
{
    // Any value other than the three departures, -1 included, reads as joining. The name is filled
    // in after localisation, so a translation can place it where its grammar needs.
    const char* pKey = nDeparture == USER_KICKED   ? "$Name:%s$ was removed by the host."
                       : nDeparture == USER_BANNED ? "$Name:%s$ was banned by the host."
                       : nDeparture == USER_LEFT   ? "$Name:%s$ has left."
                                                   : "$Name:%s$ has joined.";
    CInternationalizedText Text = CString( CONTEXT ).Localise( CString( pKey ) );
    Text.SetStringArgument( CString( "Name" ), Name );
    AddChatRow( Text.GetText( GetScreenLanguage() ) );
}

void CHostGameChatView::AddChatRow( const CString& Line )
{
    CGui* pGui = _Host.GetContext().pGui;
    if ( !pGui )
        return;
    CTextBox* pRow = pGui->CreateTextBox( CString( "ChatMemberText" ) );
    pRow->SetText( Line );
    _ChatRows.push_back( pRow );
    // The list keeps its newest lines only.
    while ( int( _ChatRows.size() ) > MAX_CHAT_ROWS )
    {
        // With 40 rows kept, the 41st closes the oldest. The deque holds bare pointers, so the box
        // is closed before its pointer is dropped.
        _ChatRows.front()->Close();
        _ChatRows.pop_front();
    }
    // With 6 rows, nFirstShown is 2: rows 0 and 1 are hidden, and rows 2 to 5 stand 74, 56, 38 and
    // 20 above the window's top, the newest lowest. All rows are placed anew because each new line
    // moves the others up.
    const int nFirstShown = std::max( 0, int( _ChatRows.size() ) - CHAT_ROWS_SHOWN );
    const auto* pChatWindow = dynamic_cast<const CFixedWindow*>( _Window.Get() );
    const CPoint Corner = pChatWindow ? pChatWindow->GetTopLeft() : CPoint();
    for ( int i = 0; i < int( _ChatRows.size() ); ++i )
    {
        CTextBox* pShown = _ChatRows[size_t( i )];
        if ( i < nFirstShown || !_Window )
        {
            pShown->Hide();
            continue;
        }
        pShown->SetPosition( CShortPair( int16_t( Corner.x + CHAT_ROWS_X ),
                                         int16_t( Corner.y + CHAT_ROWS_Y + ( i - nFirstShown ) * CHAT_ROW_STEP ) ) );
        pShown->Show();
    }
}

// Row 0 is the oldest line kept, and hidden rows count too. An index out of range gives an empty
// string.
CString CHostGameChatView::GetChatRowText( int nRow ) const
{
    return nRow >= 0 && nRow < int( _ChatRows.size() ) ? _ChatRows[size_t( nRow )]->GetText() : CString();
}
