#ifndef PALANDRY_MULTIPLAYER_CHANNELHANDLER_H
#define PALANDRY_MULTIPLAYER_CHANNELHANDLER_H

// CChannelHandler: the lobby's chat. It lists the server's channels and the
// members of the one the player is in, shows the channel's messages and
// sends the lines the player types. The message list keeps the newest
// MAX_CHAT_ROWS lines.

#include <memory>
#include <vector>

#include "gameentry/delegates.h"
#include "gui/textbuffer.h"
#include "lobby/lobbyreceivers.h"
#include "mapscreen/chatmemberoption.h"
#include "multiplayer/channelselectionoption.h"

class CMetaserverMainScreen;
class CWindow;

class CChannelHandler : public CTextBufferListener, public CChoiceListener<CChannelSelectionOption<CString>>
{
public:
    static constexpr int MAX_CHAT_ROWS = 100;
    typedef CChannelSelectionOption<CString> TChannelRow;

    explicit CChannelHandler( CMetaserverMainScreen& Screen );
    ~CChannelHandler() override;

    // Shows the window and asks for the channels.
    void Show();
    void Hide();
    void OnSend();
    void OnBack();
    void OnReturn() override { OnSend(); }
    // A channel row was clicked: joins that channel.
    void OnChoiceChanged( CChoiceInterface<TChannelRow>* pChoice ) override;

    void AddLine( const CString& Sender, const CString& Message );
    const CString& GetChannel() const { return _Channel; }
    std::vector<CString> GetChatLines() const;
    std::vector<CString> GetMembers() const;
    std::vector<CString> GetChannels() const;
    CWindow* GetWindow() const { return _pWindow; }

private:
    struct CChannels : CChannelReceiver
    {
        CChannels( const CString& SessionName, CChannelHandler& Handler );
        void OnChannelList( const std::vector<CMetaserverChannel*>& Channels ) override;
        void OnChannelUserList( const std::vector<CString>& Users, const CString& Channel ) override;
        void OnChatUsersChange( const CString& User, const CString& Channel, bool bJoined ) override;
        CChannelHandler& _Handler;
    };
    struct CChat : CChatReceiver
    {
        CChat( const CString& SessionName, CChannelHandler& Handler );
        void OnChatMessage( const CStandardChatMessage& Message, bool bNotice ) override;
        CChannelHandler& _Handler;
    };
    void Join( const CString& Channel );
    void SetMembers( const std::vector<CString>& Users );

    CMetaserverMainScreen& _Screen;
    CWindow* _pWindow = nullptr;
    CMemberButtonDelegate<CChannelHandler> _SendDelegate, _BackDelegate;
    CHookups _Hookups;
    std::unique_ptr<CChannels> _pChannels;
    std::unique_ptr<CChat> _pChat;
    CListBox<TChannelRow>* _pChannelList = nullptr;
    CListBox<CChatMemberOption>* _pMemberList = nullptr;
    CListBox<CChatMemberOption>* _pChatList = nullptr;
    std::vector<CString> _Members;
    CString _Channel;
    bool _bShown = false;
};

#endif
