// The game screen's chat (network games): sending a line, chat commands and
// the chat list.

#include "mapscreen/gamechatview.h"

#include "system/clock.h"
#include "gameworld/gameworld.h"
#include "graphics/graphics.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "gamemodel/player.h"
#include "gameentry/chatmemberoption.h"
#include "network/session.h"
#include "panels/avataroption.h"

CGameChatView::CGameChatView( CGameScreenHost& Host ) : CGameScreenView( Host ) {}

// The buffer holds this view as a plain listener, so both registrations made in StartBuffer are
// undone before the buffer is let go. A view whose StartBuffer never ran has no buffer and nothing
// to undo.
CGameChatView::~CGameChatView()
{
    if ( _pChatBuffer )
    {
        _pChatBuffer->RemoveTextListener( this );
        _pChatBuffer->GetListeners().RemoveListener( this );
    }
    _pChatBuffer.reset();
}

void CGameChatView::StartBuffer()
{
    // A second call finds the buffer and does nothing, so the view is registered once and a
    // message is not heard twice.
    if ( !_pChatBuffer )
    {
        _pChatBuffer = std::make_unique<CChatBuffer>( new CChatLines, _pSession->GetName() );
        _pChatBuffer->AddTextListener( this );
        _pChatBuffer->GetListeners().AddListener( this );
        // Without a clock the time base is 0, the same fallback UpdateChatExpiry passes to
        // Advance, so both stay on one time scale.
        _pChatBuffer->SetTimeBase( float( _pClock ? _pClock->GetTime() : 0.0 ) );
    }
}

void CGameChatView::Build()
{
    _pChatWindow.Open( _Host, CString( "InGameChatWindow" ), 4 );
    if ( _pChatWindow )
        if ( CLayout* pLayout = _pGui->GetTypeOf<CLayout>( CString( "InGameChatWindowPosition" ) ) )
            _pChatWindow->PlaceAt( pLayout->Place( CString( "Position" ), _pGraphics->GetScreenSize(), _pChatWindow->GetTopLeft() ) );
    if ( CEditBox* pEdit = _pChatWindow->GetEditBox( CString( "ChatWindowEditBox" ) ) )
    {
        // The listener base is private, so the cast has to be made inside the class. Enter in the
        // edit box then reaches OnChatEnter through OnReturn.
        pEdit->CTextBuffer::AddListener( static_cast<CTextBufferListener*>( this ) );
        pEdit->SetFocusedFlag();
    }
    _pChatWindow.Show( true );
    // Without the "LobbyChat" type no list is made and _pChatList stays null, which every user of
    // the list checks for.
    if ( CListBoxType* pType = _pGui->GetTypeOf<CListBoxType>( CString( "LobbyChat" ) ) )
    {
        _pChatList = new CChatListBox( _pGraphics, _pGui, pType->GetBackground(), pType->GetPosition(), pType->GetSize(),
                                       94.0f, CString(), pType->GetStep(), pType->GetBorderSize().x, pType->GetOrientation() );
        _pGui->AddObject( _pChatList );
        _pChatList->Show();
    }
}

void CGameChatView::Close()
{
    // The view stops listening while the edit box can still be looked up by name, which needs the
    // window open.
    if ( _pChatWindow )
        if ( CEditBox* pEdit = _pChatWindow->GetEditBox( CString( "ChatWindowEditBox" ) ) )
            pEdit->CTextBuffer::RemoveListener( static_cast<CTextBufferListener*>( this ) );
    if ( _pChatList )
        _pChatList->Close();
    // From here on OnChatMessage drops its rows and GetChatLines gives none. The chat buffer is
    // kept until the destructor.
    _pChatList = nullptr;
    _pChatWindow.Close();
}

void CGameChatView::Hide()
{
    _pChatWindow.Show( false );
}

void CGameChatView::OnChatEnter()
{
    if ( !IsNetworkKind( _nKind ) || !_pChatWindow )
        return;
    CEditBox* pEdit = _pChatWindow->GetEditBox( CString( "ChatWindowEditBox" ) );
    if ( !pEdit )
        return;
    // The line without the line break that Enter put at its end.
    CString Text = static_cast<CTextBuffer*>( pEdit )->GetText();
    // Line breaks go one character at a time: "Hi\r\n" loses "\n", then "\r", and "Hi" is left.
    // The end index of SubString is exclusive.
    while ( Text.GetLength() > 0 && ( Text.SubString( Text.GetLength() - 1, Text.GetLength() ) == CString( "\n" ) ||
                                      Text.SubString( Text.GetLength() - 1, Text.GetLength() ) == CString( "\r" ) ) )
        Text = Text.SubString( 0, Text.GetLength() - 1 );
    // A line starting with a slash is handled on this machine and not posted as chat.
    // RunChatCommand gets it without the slash; the edit box is emptied on success and shows
    // "Failed" otherwise.
    if ( Text.GetLength() > 0 && Text.SubString( 0, 1 ) == CString( "/" ) )
    {
        pEdit->SetText( RunChatCommand( Text.SubString( 1, Text.GetLength() ) ) ? CString() : CString( "Failed" ) );
        return;
    }
    // Looked up only after the commands, which need neither a local player nor the buffer.
    // Returning here leaves the typed text in the edit box.
    TPlayer* pLocal = _pGameWorld->GetFirstLocalPlayer();
    if ( !_pChatBuffer || !pLocal || pLocal == TPlayer::Null() )
        return;
    CStandardChatMessage* pMessage = new CStandardChatMessage;
    pMessage->SetMessage( Text );
    pMessage->SetUser( pLocal->GetName() );
    // The line is not put in the list here: rows are added only in OnChatMessage.
    _pSession->PostOrder( new CChatMessage( pMessage, _pChatBuffer.get(), _pSession->GetName() ) );
    pEdit->SetText( CString() );
}

bool CGameChatView::RunChatCommand( const CString& Command )
{
    // In "stance 2 wave" the characters 0 to 6 are "stance ", character 7 is the row "2",
    // character 8 is skipped and "wave" starts at 9. A length above 9 guarantees at least one
    // character of the key. The row is a single digit, so rows above 9 cannot be named.
    if ( Command.GetLength() > 9 && Command.SubString( 0, 7 ) == CString( "stance " ) )
    {
        // A digit naming no row of the avatar row fails like an unknown key.
        const int nRow = Command.SubString( 7, 8 ).ToInt();
        CSpreadListBox<CAvatarOption>* pAvatarRow = _Host.GetAvatarRow();
        if ( !pAvatarRow || nRow < 0 || nRow >= int( pAvatarRow->GetNoOfItems() ) )
            return false;
        return pAvatarRow->GetItems()[size_t( nRow )]->PlayAnimation( Command.SubString( 9, Command.GetLength() ) );
    }
    if ( Command.SubString( 0, 4 ) == CString( "gfx_" ) )
    {
        // For "gfx_wire" this is "wire", which turns wireframe on; "fill" turns it off. Other
        // modes fall through to the failure at the end.
        const CString Mode = Command.SubString( 4, 8 );
        if ( Mode == CString( "wire" ) || Mode == CString( "fill" ) )
        {
            _pGraphics->SetWireframe( Mode == CString( "wire" ) );
            return true;
        }
    }
    return false;
}

void CGameChatView::OnChatMessage( const CStandardChatMessage& Message )
{
    if ( !_pChatList )
        return;
    _pChatList->AddItem( new CChatMemberOption( CString( "ChatMemberText" ), Message.GetUser(), Message.GetMessage(), _pGui ) );
    // An eleventh row pushes out the first. The row leaves the list before it is deleted, so the
    // list never holds a dead pointer.
    while ( _pChatList->GetNoOfItems() > MAX_CHAT_ROWS )
    {
        CChatMemberOption* pOldest = _pChatList->GetItems().front();
        _pChatList->RemoveItem( pOldest );
        delete pOldest;
    }
    _pChatList->Show();
    PlaySound( SOUND_CHAT );
}

void CGameChatView::OnChatTextChanged()
{
    if ( !_pChatWindow || !_pChatBuffer )
        return;
    // The whole visible text is set anew from the buffer; nothing is appended.
    if ( CTextBox* pText = _pChatWindow->GetTextBox( CString( "ChatWindowTextBox" ) ) )
        pText->SetText( _pChatBuffer->GetVisibleText() );
    PlaySound( SOUND_CHAT );
}

std::vector<CString> CGameChatView::GetChatLines() const
{
    std::vector<CString> Lines;
    if ( _pChatList )
        for ( CChatMemberOption* pRow : _pChatList->GetItems() )
            Lines.push_back( pRow->GetText() );
    return Lines;
}

void CGameChatView::UpdateChatExpiry()
{
    if ( !_pChatBuffer )
        return;
    // The expiry is asked before this frame's time is passed on with Advance, so it reflects the
    // time given last. At most one row goes per call, and the expiry restarts even when the list
    // has no row to lose.
    if ( _pChatBuffer->TakeExpired() )
    {
        _pChatBuffer->RestartExpiry();
        if ( _pChatList && _pChatList->GetNoOfItems() > 0 )
        {
            CChatMemberOption* pOldest = _pChatList->GetItems().front();
            _pChatList->RemoveItem( pOldest );
            delete pOldest;
            _pChatList->Show();
        }
    }
    _pChatBuffer->Advance( float( _pClock ? _pClock->GetTime() : 0.0 ) );
}
