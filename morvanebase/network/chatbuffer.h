#ifndef MORVANE_NETWORK_CHATBUFFER_H
#define MORVANE_NETWORK_CHATBUFFER_H

// The replicated chat of one session. Every machine creates its chat buffer
// at the same point of its set-up, so that commands address it by the same
// identifier everywhere. Plain lines (writetochatbuffer) go to the buffer's
// text view; chat messages (chatmessage) are kept for a while and handed to
// the buffer's listeners.

#include "foundation/listenerlist.h"
#include "foundation/persistent.h"
#include "foundation/ref.h"
#include "foundation/refobject.h"
#include "network/order.h"

#include <deque>
#include <memory>
#include <vector>

// Longest chat text or sender name a command carries; longer texts are cut
// when they are made or read.
constexpr int MAX_CHAT_TEXT = 1000;
constexpr int MAX_CHAT_NAME = 64;
// Most chat messages a buffer keeps; the oldest leaves when one more arrives.
constexpr int MAX_CHAT_MESSAGES = 200;
// Most lines the default text view keeps.
constexpr int MAX_CHAT_LINES = 500;

// The text shown for a chat buffer (the GUI's text buffer implements it).
class CChatView
{
public:
    virtual ~CChatView() {}
    virtual void AppendText( const CString& Text ) = 0;
    // The last nLines lines of the text, joined by line breaks.
    virtual CString GetLastLines( int nLines ) const = 0;
};

// A text view that only keeps the text: the last MAX_CHAT_LINES lines.
class CChatLines : public CChatView
{
public:
    void AppendText( const CString& Text ) override;
    CString GetLastLines( int nLines ) const override;
    const std::deque<CString>& GetLines() const { return _Lines; }

private:
    std::deque<CString> _Lines;
};

// The text of a chat message.
class CChatMessageContent : public CPersistent
{
public:
    CChatMessageContent() {}
    explicit CChatMessageContent( const CString& Message );
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    const CString& GetMessage() const { return _Message; }
    void SetMessage( const CString& Message );

protected:
    CString _Message;
};

// A chat message: the text and the sender's name (`standardchatmessage`).
class CStandardChatMessage : public CChatMessageContent
{
public:
    CStandardChatMessage() {}
    CStandardChatMessage( const CString& Message, const CString& User );
    // message, then user when it is not empty.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    virtual int GetType() const;
    virtual CStandardChatMessage* Clone() const { return new CStandardChatMessage( *this ); }
    const CString& GetUser() const { return _User; }
    void SetUser( const CString& User );

private:
    CString _User;
};

// Makes chat message objects while reading: `standardchatmessage` only.
class CChatMessageFactory : public CCreator
{
public:
    // A new empty message for `standardchatmessage`, else null (nothing is
    // recorded: the caller hands the key on).
    CPersistent* Create( CParser& Parser, int nKey ) override;
};

class CChatBufferListener
{
public:
    virtual ~CChatBufferListener() {}
    // The message is the buffer's own copy, valid during the call.
    virtual void OnChatMessage( const CStandardChatMessage& Message ) = 0;
};

class CChatTextListener
{
public:
    virtual ~CChatTextListener() {}
    virtual void OnChatTextChanged() = 0;
};

class CChatBufferListenerList : public CListenerList<CChatBufferListener>
{
};

class CChatBuffer : public CRefObject
{
public:
    // Takes ownership of the view (may be null); registers the buffer under
    // type 0 and the session's next object number.
    CChatBuffer( CChatView* pView, const CString& SessionName );
    ~CChatBuffer() override;
    CChatBuffer( const CChatBuffer& ) = delete;
    CChatBuffer& operator=( const CChatBuffer& ) = delete;

    void SetVisibleLineCount( std::uint16_t nCount ) { _nVisibleLines = nCount; }
    std::uint16_t GetVisibleLineCount() const { return _nVisibleLines; }

    // Appends a line to the view: a line break first unless it is the first
    // line; the text is cut to MAX_CHAT_TEXT units.
    void AppendLine( const CString& Text );
    // The view's last lines, as many as the visible line count.
    CString GetVisibleText() const;
    CChatView* GetView() const { return _pView.get(); }

    void AddTextListener( CChatTextListener* pListener );
    void RemoveTextListener( CChatTextListener* pListener );

    // Keeps a copy of the message (the oldest kept message leaves beyond
    // MAX_CHAT_MESSAGES) and tells every listener of that copy.
    void AddMessage( const CStandardChatMessage& Message );
    const std::deque<std::unique_ptr<CStandardChatMessage>>& GetMessages() const { return _Messages; }
    CChatBufferListenerList& GetListeners() { return _Listeners; }

    // The expiry clock: Update with the owner's clock time in seconds; when
    // more than the limit (10 s) has passed since the time base, the oldest
    // message leaves (and is freed) and the expired flag is raised.
    // TakeExpired returns and clears it; ResetExpiry starts a new period.
    void Update( float fTime );
    bool TakeExpired();
    void ResetExpiry();
    void SetTimeBase( float fTime ) { _fTimeBase = fTime; }
    // The names the game screen uses for the same clock.
    void Advance( float fTime ) { Update( fTime ); }
    void RestartExpiry() { ResetExpiry(); }

private:
    CChatBufferListenerList _Listeners;
    std::unique_ptr<CChatView> _pView;
    std::vector<CChatTextListener*> _TextListeners;
    std::uint16_t _nVisibleLines;
    bool _bEmpty;
    float _fAccumulatedTime;
    float _fExpiryLimit;
    float _fTimeBase;
    bool _bExpired;
    std::deque<std::unique_ptr<CStandardChatMessage>> _Messages;
};

// `chatmessage`: delivers a chat message to a chat buffer on every machine.
// The host writes the sender's name into the message itself.
class CChatMessage : public COrder
{
public:
    CChatMessage();
    // Takes ownership of the content.
    CChatMessage( CStandardChatMessage* pContent, CChatBuffer* pChatBuffer, const CString& SessionName );
    CChatMessage( const CChatMessage& Other );
    ~CChatMessage() override;

    void Write( CWriter& Writer ) const override;
    // A message without its buffer is recorded as an error of the parser:
    // readers refuse it.
    void Read( CParser& Parser ) override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override;
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    bool IsChat() const override { return true; }
    void OnAcceptedByHost( CSession& Session ) override;

    const CStandardChatMessage* GetContent() const { return _pContent.get(); }

private:
    CRef _ChatBuffer;
    std::unique_ptr<CStandardChatMessage> _pContent;
};

#endif
