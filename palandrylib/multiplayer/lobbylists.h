#ifndef PALANDRY_MULTIPLAYER_LOBBYLISTS_H
#define PALANDRY_MULTIPLAYER_LOBBYLISTS_H

// The list boxes of the lobby screens, laid out by their list-box types;
// the GUI manager owns them and deletes them after Close.

#include <memory>
#include <vector>

#include "gameentry/delegates.h"
#include "gui/gui.h"
#include "gui/listbox.h"
#include "gui/listboxtype.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/userrecord.h"
#include "multiplayer/channelselectionoption.h"

class CMetaserverMainScreen;
class CWindow;

// A list that, while a batch of changes is made, lays its rows out once
// at the end rather than after every row: filling it takes time in
// proportion to its rows, not to their square.
template <class TList>
class CBatchLayoutList : public TList
{
public:
    using TList::TList;
    void Layout() override
    {
        if ( !_bHeld )
            TList::Layout();
    }
    template <class F>
    void Batch( F Change )
    {
        _bHeld = true;
        Change();
        _bHeld = false;
        Layout();
    }

private:
    bool _bHeld = false;
};

template <class T>
CBatchLayoutList<CListBox<T>>* MakeLobbyList( CGui* pGui, CGraphics* pGraphics, const char* pType )
{
    CListBoxType* pListType = pGui ? pGui->GetTypeOf<CListBoxType>( CString( pType ) ) : nullptr;
    if ( !pListType )
        return nullptr;
    auto* pList = new CBatchLayoutList<CListBox<T>>( pGraphics, pGui, pListType->GetBackground(),
                                                     pListType->GetPosition(), pListType->GetSize(), 94.0f, CString(),
                                                     pListType->GetStep(), pListType->GetBorderSize().x,
                                                     pListType->GetOrientation() );
    pGui->AddObject( pList );
    pList->Hide();
    return pList;
}

// A list with a scroll bar against its right edge: rows beyond its height
// are reached by the bar.
template <class T>
CBatchLayoutList<CScrollingListBox<T>>* MakeScrollingLobbyList( CGui* pGui, CGraphics* pGraphics, const char* pType,
                                                                const char* pScrollBar )
{
    CListBoxType* pListType = pGui ? pGui->GetTypeOf<CListBoxType>( CString( pType ) ) : nullptr;
    if ( !pListType )
        return nullptr;
    auto* pList = new CBatchLayoutList<CScrollingListBox<T>>(
        pGraphics, pGui, pListType->GetBackground(), pListType->GetPosition(), pListType->GetSize(), 94.0f, CString(),
        pListType->GetStep(), pListType->GetBorderSize().x, pListType->GetOrientation(), CString( pScrollBar ) );
    pGui->AddObject( pList );
    pList->Hide();
    return pList;
}

// Moves the window to the named point of the lobby's layout
// "Measerver_MainLayout", placed on the screen; a window or a point that is
// missing leaves the window where its type put it.
void PlaceAtLobbyLayout( CGui* pGui, CWindow* pWindow, const char* pPoint );

// The information on a game of the lobby's lists: its creator, and its
// date below, in the texts of the screen's context.
CString GameInfoText( const char* pContext, const CString& Creator, const CString& Date );

// Deletes every row of the list.
template <class T>
void ClearLobbyList( CListBox<T>* pList )
{
    if ( pList )
        pList->DeleteAll();
}

// The lobby's views of its users (the ladder and the administration): an
// action window with a search by name and the buttons that fill the user
// list (the view's own list of the server, or the users of the chat channel
// the player is in), an information window that shows one user, and the
// user list beside them. Selecting a row of the server's list shows that
// row's user as the list had it; a channel user is looked up with the
// server first. The server answers through the receiver registered under
// the view's identifier.
class CLobbyUserScreen : protected CChoiceListener<CChannelSelectionOption<CUserRecord>>
{
public:
    typedef CChannelSelectionOption<CUserRecord> TUserRow;
    typedef CBatchLayoutList<CScrollingListBox<TUserRow>> TUserList;

    struct SNames
    {
        const char* pContext;      // of the texts the view writes
        const char* pActionWindow;
        const char* pInfoWindow;
        const char* pFindBox;      // the edit box of the name to find
    };

    CLobbyUserScreen( CMetaserverMainScreen& Screen, const SNames& Names, const CID& Id, int nListType );
    ~CLobbyUserScreen() override;
    CLobbyUserScreen( const CLobbyUserScreen& ) = delete;
    CLobbyUserScreen& operator=( const CLobbyUserScreen& ) = delete;

    void Show();
    void Hide();
    // The users of the chat channel the player is in, in the user list.
    void ShowChannelUsers();
    // Asks the server for the user named in the edit box; an empty name
    // asks nothing.
    void FindUser();
    // The selected row's user in the information window.
    void OnUserSelected();
    // The shown user in the information window.
    virtual void ShowUserInfo() = 0;

    // A reply of the server: its list of users, or the user it found.
    virtual void OnUserList( const std::vector<CUserRecord>& Users ) = 0;
    // One page (nPage, from 0) of a list of nTotal users.
    virtual void OnUserListPage( const std::vector<CUserRecord>& Users, int nPage, int nTotal )
    {
        (void)nPage;
        (void)nTotal;
        OnUserList( Users );
    }
    void OnFindUserResponce( const CUserRecord& User );

    const CUserRecord& GetShownUser() const { return _Shown; }
    std::vector<TUserRow*> GetRows() const;
    std::vector<CString> GetRowTexts() const;
    TUserList* GetList() const { return _pList; }
    CWindow* GetWindow() const { return _pWindow; }
    CWindow* GetInfoWindow() const { return _pInfoWindow; }
    // The heading over the user list.
    CString GetHeading() const;

protected:
    // The rows of the server's users, labelled so, under the heading.
    void FillUsers( const std::vector<CUserRecord>& Users, const char* pHeading, CString ( *Label )( const CUserRecord& ),
                    bool bChannelUsers = false );
    void SetHeading( const CString& Text );
    void SetInfo( const CString& Text );
    // A view's own rows: the type of their text, and columns beside it
    // (none by default); told once the list is filled, and whether with
    // the channel's users.
    virtual const char* GetRowTextType() const { return "ChatListTextBox"; }
    virtual void AddColumns( TUserRow& Row, const CUserRecord& User ) const
    {
        (void)Row;
        (void)User;
    }
    virtual void OnListFilled() {}
    // Posts a request of the type (and page) with the player's identity.
    void PostRequest( int nType, int nPage = 0 );
    // The list holds the chat channel's users.
    bool HasChannelUsers() const { return _bChannelUsers; }
    CString Text( const char* pKey ) const;
    // A label of the information window and the blank after it.
    CString Label( const char* pKey ) const { return Text( pKey ) + CString( " " ); }
    void OnChoiceChanged( CChoiceInterface<TUserRow>* ) override { OnUserSelected(); }
    void OnBack();

    CMetaserverMainScreen& _Screen;
    CUserRecord _Shown;
    CWindow* _pWindow = nullptr;
    CWindow* _pInfoWindow = nullptr;
    CHookups _Hookups;

private:
    struct CReceiver : CUserListReceiver
    {
        CReceiver( const CID& Id, const CString& SessionName, CLobbyUserScreen& Screen );
        void OnUserList( const std::vector<CUserRecord>& Users ) override { _Screen.OnUserList( Users ); }
        void OnUserListPage( const std::vector<CUserRecord>& Users, int nPage, int nTotal ) override
        {
            _Screen.OnUserListPage( Users, nPage, nTotal );
        }
        void OnFindUserResponce( const CUserRecord& User ) override { _Screen.OnFindUserResponce( User ); }
        CLobbyUserScreen& _Screen;
    };

    SNames _Names;
    int _nListType;
    CMemberButtonDelegate<CLobbyUserScreen> _FindDelegate, _ChannelUsersDelegate, _BackDelegate;
    std::unique_ptr<CReceiver> _pReceiver;
    TUserList* _pList = nullptr;
    // The list holds the chat channel's users, who are looked up when
    // selected.
    bool _bChannelUsers = false;
    bool _bShown = false;
};

#endif
