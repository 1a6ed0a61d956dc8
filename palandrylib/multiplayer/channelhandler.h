#ifndef PALANDRY_MULTIPLAYER_CHANNELHANDLER_H
#define PALANDRY_MULTIPLAYER_CHANNELHANDLER_H

// CChannelHandler: the lobby's chat. It lists the server's channels and the
// members of the one the player is in; its chat window
// (CMetaserverChatHandler) shows the channel's lines and sends the lines
// the player types. The chat list keeps the newest MAX_CHAT_ROWS lines.

#include <memory>
#include <vector>

#include "gameentry/delegates.h"
#include "gui/textbuffer.h"
#include "lobby/lobbyreceivers.h"
#include "gameentry/chatmemberoption.h"
#include "multiplayer/channelselectionoption.h"

class CChatBuffer;
class CGraphics;
class CGui;
class CMetaserverMainScreen;
class CScene;
class CSession;
class CWindow;
struct TPlayerInfo;

// The chat window of the lobby: the line being typed, every chat line the
// server distributes to this client (oldest first, the newest scrolled
// into view), the channel's name and the heading of the member list.
// Registered in the lobby session as the receiver of the chat lines; the
// session must outlive it.
class CMetaserverChatHandler : public CChatReceiver, public CTextBufferListener
{
public:
    static constexpr int MAX_CHAT_ROWS = 100;
    static constexpr int VISIBLE_LINES = 30;

    CMetaserverChatHandler( CSession* pSession, CGraphics* pGraphics, CGui* pGui, CScene* pScene,
                            const TPlayerInfo& Identity );
    ~CMetaserverChatHandler() override;
    CMetaserverChatHandler( const CMetaserverChatHandler& ) = delete;
    CMetaserverChatHandler& operator=( const CMetaserverChatHandler& ) = delete;

    void Show();
    void Hide();
    // A line the server distributed: its own row at the end of the list.
    void OnChatMessage( const CStandardChatMessage& Message, bool bNotice ) override;
    // A line of this client's own (notices of joins and leaves).
    void AddLine( const CString& Text );
    // Appends to the text box's buffer of the last lines, localised first
    // when asked.
    void AddText( const CString& Text, bool bLocalise );
    void SetChannelHeading( const CString& Text );
    void SetListHeading( const CString& Text );
    // Enter in the edit box: the typed text goes to the server as it
    // stands (the server trims it and reads "/" commands); the box empties.
    void SendChatLine();
    void OnReturn() override { SendChatLine(); }
    bool TakesReturn() const override { return true; }

    CWindow* GetWindow() const { return _pWindow; }
    std::vector<CString> GetChatLines() const;
    CScrollingListBox<CChatMemberOption>* GetChatList() const { return _pChatList; }

private:
    CWindow* _pWindow = nullptr;
    std::unique_ptr<CChatBuffer> _pChatBuffer;
    CSession* _pSession;
    // Who writes: the name and lobby id, never the password (the server
    // knows the sender by its connection).
    CString _UserName;
    unsigned _nUserId;
    CGui* _pGui;
    CHookups _Hookups;
    CScrollingListBox<CChatMemberOption>* _pChatList = nullptr;
    bool _bShown = false;
};

class CChannelHandler : public CChoiceListener<CChannelSelectionOption<CString>>
{
public:
    static constexpr int MAX_CHAT_ROWS = CMetaserverChatHandler::MAX_CHAT_ROWS;
    typedef CChannelSelectionOption<CString> TChannelRow;

    explicit CChannelHandler( CMetaserverMainScreen& Screen );
    ~CChannelHandler() override;

    // Shows the window and asks for the channels.
    void Show();
    void Hide();
    // The button "RefreshButton": asks the server for its channels.
    void RequestChannels();
    // The button "JoinButton": joins the selected channel.
    void JoinChannel();
    void OnSend();
    void OnBack();
    // A channel row was clicked: joins that channel.
    void OnChoiceChanged( CChoiceInterface<TChannelRow>* pChoice ) override;

    const CString& GetChannel() const { return _Channel; }
    std::vector<CString> GetChatLines() const;
    std::vector<CString> GetMembers() const;
    std::vector<CString> GetChannels() const;
    CWindow* GetWindow() const;
    CMetaserverChatHandler* GetChatWindow() const { return _pChatWindow.get(); }
    CWindow* GetActionWindow() const { return _pActionWindow; }

private:
    struct CChannels : CChannelReceiver
    {
        CChannels( const CString& SessionName, CChannelHandler& Handler );
        void OnChannelList( const std::vector<CMetaserverChannel*>& Channels ) override;
        void OnChannelUserList( const std::vector<CString>& Users, const CString& Channel ) override;
        void OnChatUsersChange( const CString& User, const CString& Channel, bool bJoined ) override;
        CChannelHandler& _Handler;
    };
    void Join( const CString& Channel );
    void SetMembers( const std::vector<CString>& Users );
    // The channel becomes the current one: a line says so and the chat
    // window's heading names it.
    void EnterChannel( const CString& Channel );
    CString Text( const char* pKey ) const;
    CString Text( const char* pKey, const CString& Value ) const;

    CMetaserverMainScreen& _Screen;
    CMemberButtonDelegate<CChannelHandler> _SendDelegate, _BackDelegate, _RefreshDelegate, _JoinDelegate;
    CWindow* _pActionWindow = nullptr;
    CHookups _Hookups;
    std::unique_ptr<CChannels> _pChannels;
    std::unique_ptr<CMetaserverChatHandler> _pChatWindow;
    CListBox<TChannelRow>* _pChannelList = nullptr;
    CListBox<CChatMemberOption>* _pMemberList = nullptr;
    std::vector<CString> _Members;
    CString _Channel;
    bool _bShown = false;
};

#endif
