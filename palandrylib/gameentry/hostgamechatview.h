#ifndef PALANDRY_GAMEENTRY_HOSTGAMECHATVIEW_H
#define PALANDRY_GAMEENTRY_HOSTGAMECHATVIEW_H

// CHostGameChatView: the host game screen's chat: the chat window with its
// edit line, the chat buffer the set-up session's chat messages arrive in
// and the newest lines shown above the window, where the comings and
// goings of the users are said too.

#include <deque>
#include <memory>

#include "foundation/string.h"
#include "gameentry/screenwindow.h"
#include "gui/textbuffer.h"
#include "network/chatbuffer.h"

class CHostGameViewHost;
class CTextBox;

class CHostGameChatView : private CChatBufferListener, private CChatTextListener, private CTextBufferListener
{
public:
    // The most chat lines the screen keeps; older lines leave.
    static constexpr int MAX_CHAT_ROWS = 40;
    static constexpr int SOUND_CHAT = 15;

    explicit CHostGameChatView( CHostGameViewHost& Host );
    ~CHostGameChatView() override;
    CHostGameChatView( const CHostGameChatView& ) = delete;
    CHostGameChatView& operator=( const CHostGameChatView& ) = delete;

    // The chat window, wired to the view (a screen with a GUI).
    void OpenWindow();
    // The chat buffer, a session object: made in the screen's order of
    // session objects.
    void StartBuffer();
    void ShowWindow();
    // Hides the window and the lines.
    void Hide();
    // Before the screen goes: the buffer stops telling the view, the lines
    // and the window close.
    void Close();

    // Sends the edit line's text to every machine (once this machine's
    // user is in the set-up).
    void OnSendChat();
    // A person came (nDeparture -1) or went (EUserDeparture): a line says so.
    void OnUserEvent( const CString& Name, int nDeparture );

    int GetChatRowCount() const { return int( _ChatRows.size() ); }
    CString GetChatRowText( int nRow ) const;
    CTextBuffer* GetChatEdit() const;
    CWindow* GetWindow() const { return _Window.Get(); }

private:
    // CChatBufferListener, CChatTextListener
    void OnChatMessage( const CStandardChatMessage& Message ) override;
    void OnChatTextChanged() override {}
    // CTextBufferListener: the edit line's Enter sends.
    void OnReturn() override { OnSendChat(); }
    bool TakesReturn() const override { return true; }

    void AddChatRow( const CString& Line );

    CHostGameViewHost& _Host;
    CScreenWindow _Window;
    CHookups _Hookups;
    std::unique_ptr<CChatBuffer> _pChatBuffer;
    std::deque<CTextBox*> _ChatRows;
};

#endif
