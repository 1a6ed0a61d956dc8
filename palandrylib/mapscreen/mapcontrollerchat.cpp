// The game screen's chat (network games): sending a line, chat commands and
// the chat list.

#include "mapscreen/mapcontroller.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "adjudication/agreementconflictfinder.h"
#include "adjudication/endofturnwarning.h"
#include "adjudication/match.h"
#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "client/clientapplication.h"
#include "client/gamesettings.h"
#include "foundation/blob.h"
#include "foundation/exception.h"
#include "foundation/internationalizedtext.h"
#include "foundation/keywords.h"
#include "foundation/log.h"
#include "foundation/memoryfile.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/writer.h"
#include "gamecommands/commands.h"
#include "gamecommands/multiplayerconfiguration.h"
#include "gameentry/settingsscreen.h"
#include "gamemodel/gamemodeltext.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "gamemodel/province.h"
#include "gameworld/gameworld.h"
#include "gameworld/interfacesettings.h"
#include "graphics/camera.h"
#include "graphics/graphicalobject.h"
#include "graphics/graphics.h"
#include "graphics/light.h"
#include "gui/button.h"
#include "gui/buttonstandard.h"
#include "gui/editbox.h"
#include "gui/fixedwindow.h"
#include "gui/gui.h"
#include "gui/layout.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "gui/textbox.h"
#include "mapscreen/avatarrow.h"
#include "mapscreen/chatmemberoption.h"
#include "mapscreen/graphicalmap.h"
#include "mapscreen/ingamelobbyconnection.h"
#include "mapscreen/maplightrig.h"
#include "mapscreen/preferencesdialog.h"
#include "mapscreen/resolutiondirector.h"
#include "mapscreen/savefileoption.h"
#include "mapscreen/speaktooption.h"
#include "markers/currentorderrow.h"
#include "markers/markercontroller.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"
#include "negotiation/language.h"
#include "network/session.h"
#include "network/sessioninfo.h"
#include "panels/ingamepanels.h"
#include "panels/tutorial.h"
#include "system/clock.h"
#include "system/inputdevice.h"
#include "system/music.h"
#include "system/sound.h"
#include "system/systemconfig.h"

// Takes the line typed in the chat box and either runs it as a command or posts it to the session
// as an order, and shows incoming chat in two places: as rows of a list and as the visible text of
// a chat buffer. Sending adds no row itself; rows come in through the message handler, which also
// caps their number. The expiry step has to be called repeatedly, since it drops the oldest row
// when the buffer reports an expiry and also hands the buffer the clock's time.
void CMapController::OnChatEnter()
{
    if ( !IsNetworkKind( _nKind ) || !_pChatWindow )
        return;
    CEditBox* pEdit = _pChatWindow->GetEditBox( CString( "ChatWindowEditBox" ) );
    if ( !pEdit )
        return;
    // The line without the line break that Enter put at its end.
    CString Text = static_cast<CTextBuffer*>( pEdit )->GetText();
    // Each round drops one trailing character, so "hi\r\n" becomes "hi" in two rounds. The length
    // is tested first, which ends the loop on a text made of nothing but line breaks.
    while ( Text.GetLength() > 0 && ( Text.SubString( Text.GetLength() - 1, Text.GetLength() ) == CString( "\n" ) ||
                                      Text.SubString( Text.GetLength() - 1, Text.GetLength() ) == CString( "\r" ) ) )
        Text = Text.SubString( 0, Text.GetLength() - 1 );
    if ( Text.GetLength() > 0 && Text.SubString( 0, 1 ) == CString( "/" ) )
    {
        // The slash is cut off before the call, so commands are matched without it. The box is
        // emptied on success and reads "Failed" otherwise; either way nothing is posted to the
        // session.
        pEdit->SetText( RunChatCommand( Text.SubString( 1, Text.GetLength() ) ) ? CString() : CString( "Failed" ) );
        return;
    }
    TPlayer* pLocal = _pGameWorld->GetFirstLocalPlayer();
    // The box is emptied only after posting, so without a buffer or a local player the typed text
    // stays where it is.
    if ( !_pChatBuffer || !pLocal || pLocal == TPlayer::Null() )
        return;
    CStandardChatMessage* pMessage = new CStandardChatMessage;
    pMessage->SetMessage( Text );
    pMessage->SetUser( pLocal->GetName() );
    _pSession->PostOrder( new CChatMessage( pMessage, _pChatBuffer.get(), _pSession->GetName() ) );
    pEdit->SetText( CString() );
}

// Reads the command by fixed character positions instead of splitting it into words: "stance 2
// wave" takes row 2 from position 7 and the key "wave" from position 9 on. The result is false for
// an unknown command and for one that could not be carried out.
bool CMapController::RunChatCommand( const CString& Command )
{
    // The prefix fills positions 0 to 6, the row digit stands at 7 and a separator at 8, so more
    // than 9 characters means the key has at least one.
    if ( Command.GetLength() > 9 && Command.SubString( 0, 7 ) == CString( "stance " ) )
    {
        // A digit naming no row of the avatar row fails like an unknown key.
        const int nRow = Command.SubString( 7, 8 ).ToInt();
        if ( !_pAvatarRow || nRow < 0 || nRow >= int( _pAvatarRow->GetNoOfItems() ) )
            return false;
        return _pAvatarRow->GetItems()[size_t( nRow )]->PlayAnimation( Command.SubString( 9, Command.GetLength() ) );
    }
    if ( Command.SubString( 0, 4 ) == CString( "gfx_" ) )
    {
        // Mode is the four characters after the prefix, the length of both known words. Any other
        // word falls through to the failure at the end.
        const CString Mode = Command.SubString( 4, 8 );
        if ( Mode == CString( "wire" ) || Mode == CString( "fill" ) )
        {
            _pGraphics->SetWireframe( Mode == CString( "wire" ) );
            return true;
        }
    }
    return false;
}

void CMapController::OnChatMessage( const CStandardChatMessage& Message )
{
    if ( !_pChatList )
        return;
    _pChatList->AddItem( new CChatMemberOption( CString( "ChatMemberText" ), Message.GetUser(), Message.GetMessage(), _pGui ) );
    // New rows join at the end, so the front one is the oldest. It leaves the list before it is
    // deleted, or the list would keep a pointer to freed memory.
    while ( _pChatList->GetNoOfItems() > MAX_CHAT_ROWS )
    {
        CChatMemberOption* pOldest = _pChatList->GetItems().front();
        _pChatList->RemoveItem( pOldest );
        delete pOldest;
    }
    _pChatList->Show();
    PlaySound( SOUND_CHAT );
}

void CMapController::OnChatTextChanged()
{
    if ( !_pChatWindow || !_pChatBuffer )
        return;
    // The whole visible text is set anew from the buffer, not appended to, so lines the buffer no
    // longer shows disappear here too.
    if ( CTextBox* pText = _pChatWindow->GetTextBox( CString( "ChatWindowTextBox" ) ) )
        pText->SetText( _pChatBuffer->GetVisibleText() );
    PlaySound( SOUND_CHAT );
}

std::vector<CString> CMapController::GetChatLines() const
{
    std::vector<CString> Lines;
    if ( _pChatList )
        for ( CChatMemberOption* pRow : _pChatList->GetItems() )
            Lines.push_back( pRow->GetText() );
    return Lines;
}

void CMapController::UpdateChatExpiry()
{
    if ( !_pChatBuffer )
        return;
    // The expiry is tested before the time is advanced, so whatever Advance changes is noticed at
    // the next call. One expiry removes at most one row, and the countdown restarts even when the
    // list is empty.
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
