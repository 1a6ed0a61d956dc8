#ifndef PALANDRY_MAPSCREEN_GAMECHATVIEW_H
#define PALANDRY_MAPSCREEN_GAMECHATVIEW_H

// CGameChatView: the game screen's chat (network games): the chat window
// with its edit line, the list of the last lines, the chat buffer the
// session's chat messages arrive in, and the chat commands ("/stance",
// "/gfx_wire").

#include <memory>
#include <vector>

#include "foundation/string.h"
#include "gui/textbuffer.h"
#include "mapscreen/gamescreenview.h"
#include "mapscreen/viewwindow.h"
#include "network/chatbuffer.h"

class CChatMemberOption;
template <class T>
class CListBox;

class CGameChatView : public CGameScreenView,
                      public CChatBufferListener,
                      public CChatTextListener,
                      private CTextBufferListener
{
public:
    explicit CGameChatView( CGameScreenHost& Host );
    ~CGameChatView() override;

    static constexpr int MAX_CHAT_ROWS = 10;

    // The chat buffer of the game, made once the session is connected.
    void StartBuffer();
    // The chat window and the list of lines, shown.
    void Build();
    // Before the screen's GUI goes: the window and the list close.
    void Close();
    // Hides the chat window (a dialog stands in its place).
    void Hide();

    void OnChatEnter();
    bool RunChatCommand( const CString& Command );
    void OnChatMessage( const CStandardChatMessage& Message ) override;
    void OnChatTextChanged() override;
    CChatBuffer* GetChatBuffer() const { return _pChatBuffer.get(); }
    // The lines of the chat list, oldest first.
    std::vector<CString> GetChatLines() const;
    // Each frame: the oldest line goes when its time is up.
    void UpdateChatExpiry();

private:
    // The chat edit box's Enter.
    void OnReturn() override { OnChatEnter(); }
    bool TakesReturn() const override { return true; }

    std::unique_ptr<CChatBuffer> _pChatBuffer;
    // A handle that acts as the window pointer it was.
    CViewWindow _pChatWindow;
    CListBox<CChatMemberOption>* _pChatList = nullptr;
};

#endif
