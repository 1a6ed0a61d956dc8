/*
 * Builds and drives the lobby's user views: an action window, an information window and a
 * scrolling user list that are shown and hidden together. Requests leave as orders on the main
 * screen's session, and the answers come back through a receiver registered under the view's
 * identifier, which passes them to the view. From there FillUsers replaces the rows, or
 * ShowUserInfo writes the one user kept in _Shown. Each fill also records whether the rows are
 * channel users, because that decides what selecting a row does. The receiver belongs to the view,
 * while the windows and the list are closed in the destructor and not deleted.
 */
#include "multiplayer/lobbylists.h"

#include "foundation/internationalizedtext.h"
#include "foundation/log.h"
#include "gamemodel/gamemodeltext.h"
#include "gui/editbox.h"
#include "graphics/graphics.h"
#include "gui/fixedwindow.h"
#include "gui/layout.h"
#include "gui/textbox.h"
#include "gui/window.h"
#include "lobby/listcommands.h"
#include "lobby/usercommands.h"
#include "multiplayer/channelhandler.h"
#include "multiplayer/metaservermain.h"
#include "network/session.h"

void PlaceAtLobbyLayout( CGui* pGui, CWindow* pWindow, const char* pPoint )
{
    CLayout* pLayout = pGui ? pGui->GetTypeOf<CLayout>( CString( "Measerver_MainLayout" ) ) : nullptr;
    CPositionType* pPlace = pLayout ? pLayout->GetPosition( CString( pPoint ) ) : nullptr;
    // A non-null pPlace implies a non-null pGui, so the last test may call through pGui; the order
    // of the tests matters.
    if ( !pPlace || !pWindow || !pGui->GetGraphics() )
        return;
    // Another kind of window is left where it is. The place is worked out from the screen size at
    // this moment, so a later change of size needs another call.
    if ( auto* pFixed = dynamic_cast<CFixedWindow*>( pWindow ) )
        pFixed->PlaceAt( pPlace->Place( pGui->GetGraphics()->GetScreenSize() ) );
}

CString GameInfoText( const char* pContext, const CString& Creator, const CString& Date )
{
    // The name is an argument of the localised text and not appended to it, so a translation can
    // put it anywhere in its line. With the untranslated texts, "Anna" and "1 May" give "Creator:
    // Anna" above "Date: 1 May".
    CInternationalizedText CreatorText = CString( pContext ).Localise( CString( "Creator: $name:%s$" ) );
    CreatorText.SetStringArgument( CString( "name" ), Creator );
    CInternationalizedText DateText = CString( pContext ).Localise( CString( "Date: $date:%s$" ) );
    DateText.SetStringArgument( CString( "date" ), Date );
    return CreatorText.GetText( GetScreenLanguage() ) + CString( "\n" ) + DateText.GetText( GetScreenLanguage() );
}

CLobbyUserScreen::CReceiver::CReceiver( const CID& Id, const CString& SessionName, CLobbyUserScreen& Screen )
    : CUserListReceiver( Id, SessionName ), _Screen( Screen )
{
}

CLobbyUserScreen::CLobbyUserScreen( CMetaserverMainScreen& Screen, const SNames& Names, const CID& Id, int nListType )
    : _Screen( Screen ), _Names( Names ), _nListType( nListType ), _FindDelegate( this, &CLobbyUserScreen::FindUser ),
      _ChannelUsersDelegate( this, &CLobbyUserScreen::ShowChannelUsers ), _BackDelegate( this, &CLobbyUserScreen::OnBack )
{
    CGui* pGui = _Screen.GetGui();
    _pWindow = pGui->CreateFixedWindow( CString( Names.pActionWindow ), _Screen.GetScene() );
    // Only the action window is moved to a layout point; the information window keeps the place
    // its type gives it.
    PlaceAtLobbyLayout( pGui, _pWindow, "AdditionalInfoWindow" );
    _pInfoWindow = pGui->CreateFixedWindow( CString( Names.pInfoWindow ), _Screen.GetScene() );
    if ( _pWindow )
    {
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "FindUserButton" ) ), &_FindDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "ListChannelUsersButton" ) ), &_ChannelUsersDelegate );
        _Hookups.Hook<CButtonListener>( _pWindow->GetButton( CString( "BackButton" ) ), &_BackDelegate );
        _pWindow->Hide();
    }
    if ( _pInfoWindow )
        _pInfoWindow->Hide();
    // The list stands where the chat's list of its channel's users does.
    _pList = MakeScrollingLobbyList<TUserRow>( pGui, _Screen.GetGraphics(), "ChannelUserListing", "ChannelListScrollbar" );
    // The list is null when the GUI has no list-box type of that name. The view then works without
    // a list, which is why later uses test the pointer.
    if ( _pList )
    {
        // OnUserSelected looks at the first selected row alone, so the list must not allow
        // several.
        _pList->SetSingleChoice( true );
        _pList->AddListener( this );
    }
    // The receiver is tied to the name of the session that exists now. Without a session no reply
    // reaches the view, and a new session needs a new view.
    if ( CSession* pSession = _Screen.GetSession() )
        _pReceiver = std::make_unique<CReceiver>( Id, pSession->GetName(), *this );
}

CLobbyUserScreen::~CLobbyUserScreen()
{
    // The delegates are members, so the buttons have to let go of them before those members are
    // destroyed.
    _Hookups.Unhook();
    if ( _pList )
    {
        // The view is itself the listener: it leaves the list before closing it, so that no change
        // of choice is reported to a view that is going away.
        _pList->RemoveListener( this );
        _pList->Close();
    }
    for ( CWindow* pWindow : { _pInfoWindow, _pWindow } )
        if ( pWindow )
            pWindow->Close();
}

CString CLobbyUserScreen::Text( const char* pKey ) const
{
    return _Screen.GetGui()->Localise( _Names.pContext, CString( pKey ) );
}

void CLobbyUserScreen::Show()
{
    // FillUsers reads this flag to decide whether a reply may bring the list onto the screen.
    _bShown = true;
    for ( CWindow* pWindow : { _pWindow, _pInfoWindow } )
        if ( pWindow )
        {
            pWindow->Show();
            pWindow->BringToFront();
        }
    if ( _pList )
        _pList->Show();
    // The search box takes the keyboard, so a name can be typed as soon as the view opens.
    if ( CEditBox* pEdit = _pWindow ? _pWindow->GetEditBox( CString( _Names.pFindBox ) ) : nullptr )
        _Screen.GetGui()->SetFocus( pEdit );
}

void CLobbyUserScreen::Hide()
{
    _bShown = false;
    for ( CWindow* pWindow : { _pWindow, _pInfoWindow } )
        if ( pWindow )
            pWindow->Hide();
    if ( _pList )
        _pList->Hide();
}

void CLobbyUserScreen::OnBack()
{
    // The view does not hide itself here: ShowMainWindows hides the open views before it shows the
    // main windows.
    _Screen.ShowMainWindows();
}

void CLobbyUserScreen::PostRequest( int nType, int nPage )
{
    if ( CSession* pSession = _Screen.GetSession() )
        pSession->PostOrder( new CRequest( nType, _Screen.GetIdentity().GetName(), nPage ) );
}

void CLobbyUserScreen::SetHeading( const CString& Text )
{
    if ( CTextBox* pText = _pWindow ? _pWindow->GetTextBox( CString( "UserListHeading" ) ) : nullptr )
        pText->SetText( Text );
}

CString CLobbyUserScreen::GetHeading() const
{
    CTextBox* pText = _pWindow ? _pWindow->GetTextBox( CString( "UserListHeading" ) ) : nullptr;
    return pText ? pText->GetText() : CString();
}

void CLobbyUserScreen::SetInfo( const CString& Text )
{
    if ( CTextBox* pText = _pInfoWindow ? _pInfoWindow->GetTextBox( CString( "UserInfoBox" ) ) : nullptr )
        pText->SetText( Text );
}

void CLobbyUserScreen::FillUsers( const std::vector<CUserRecord>& Users, const char* pHeading,
                                  CString ( *Label )( const CUserRecord& ), bool bChannelUsers )
{
    // Set before the test for a list, so that HasChannelUsers answers for the latest fill even
    // when there is no list to fill.
    _bChannelUsers = bChannelUsers;
    if ( !_pList )
        return;
    // Deleting the old rows and adding the new ones form one batch, with a single layout once the
    // lambda has returned. Row pointers taken before this call must not be used after it.
    _pList->Batch( [&] {
        _pList->DeleteAll();
        for ( const CUserRecord& User : Users )
        {
            const CString Row = Label( User );
            MORVANE_LOG( LOG_APPLICATION_DEBUG ) << _Names.pContext << " row: " << Row << std::endl;
            TUserRow* pRow = new TUserRow( CString( "ChannelUserSelectionButton" ),
                                           CString( bChannelUsers ? "ChatListTextBox" : GetRowTextType() ), Row, User,
                                           _Screen.GetGui() );
            // A channel user's record is made up from the name alone, so columns would show its
            // filler values as if they were facts.
            if ( !bChannelUsers )
                AddColumns( *pRow, User );
            _pList->AddItem( pRow );
        }
    } );
    SetHeading( Text( pHeading ) );
    // Called after the flag, the rows and the heading are in place, so an override can ask
    // HasChannelUsers or replace the heading.
    OnListFilled();
    // A reply that arrives while the view is hidden fills the list for later.
    if ( _bShown )
        _pList->Show();
}

void CLobbyUserScreen::ShowChannelUsers()
{
    // Without a channel handler the vector stays empty, and the fill below then clears the list
    // under the channel heading instead of leaving old rows there.
    std::vector<CUserRecord> Users;
    if ( CChannelHandler* pChat = _Screen.GetChannelHandler() )
        for ( const CString& Name : pChat->GetMembers() )
            Users.emplace_back( 0, Name, 0, true, 0 );
    FillUsers( Users, "Channel Users", []( const CUserRecord& User ) { return User.GetName(); }, true );
}

void CLobbyUserScreen::FindUser()
{
    CEditBox* pEdit = _pWindow ? _pWindow->GetEditBox( CString( _Names.pFindBox ) ) : nullptr;
    CSession* pSession = _Screen.GetSession();
    if ( !pEdit || !pSession )
        return;
    // Blanks around the name are cut: " Anna " asks for "Anna", and a box holding only blanks
    // counts as empty and sends nothing.
    const CString Name = pEdit->GetUnwrappedText().Trim();
    if ( Name.IsEmpty() )
        return;
    // Nothing on the screen changes yet; the answer comes later through OnFindUserResponce.
    pSession->PostOrder( new CFindUser( Name, _Screen.GetIdentity().GetName(), _nListType ) );
}

void CLobbyUserScreen::OnUserSelected()
{
    if ( !_pList )
        return;
    const std::vector<TUserRow*> Rows = _pList->GetSelected();
    // An empty selection or a row without a name leaves the user shown before in place.
    if ( Rows.empty() || Rows.front()->GetValue().GetName().IsEmpty() )
        return;
    // The record is copied out of the row because the next fill deletes the rows.
    const CUserRecord User = Rows.front()->GetValue();
    // A channel's user is known by name alone: the server tells the rest.
    if ( _bChannelUsers )
    {
        // _Shown keeps the previous user until the server's answer replaces it, so the information
        // window and the actions on the shown user still refer to that one meanwhile.
        if ( CSession* pSession = _Screen.GetSession() )
            pSession->PostOrder( new CFindUser( User.GetName(), _Screen.GetIdentity().GetName(), _nListType ) );
        return;
    }
    _Shown = User;
    ShowUserInfo();
}

void CLobbyUserScreen::OnFindUserResponce( const CUserRecord& User )
{
    _Shown = User;
    ShowUserInfo();
}

// The pointers are good until the next fill, which deletes the rows; without a list the result is
// empty.
std::vector<CLobbyUserScreen::TUserRow*> CLobbyUserScreen::GetRows() const
{
    return _pList ? _pList->GetItems() : std::vector<TUserRow*>();
}

std::vector<CString> CLobbyUserScreen::GetRowTexts() const
{
    std::vector<CString> Texts;
    for ( TUserRow* pRow : GetRows() )
        Texts.push_back( pRow->GetText() );
    return Texts;
}
