#ifndef PALANDRY_ADJUDICATION_BRIEFING_H
#define PALANDRY_ADJUDICATION_BRIEFING_H

// A briefing: a text window that a scenario, a tutorial page or a campaign
// chapter describes (a name key, a text key, a picture and the window type to
// open). The match holds four of them: the opening briefing and the texts of
// victory, defeat and draw.
//
// Persistent form: name, text, windowType (only when one was read) and
// textureFile, all strings, in this order; a `button` caption key is read
// and never written.

#include "foundation/listenerlist.h"
#include "foundation/persistent.h"
#include "foundation/string.h"

class CBriefing;

// What a watcher of a briefing implements.
class CBriefingListener
{
public:
    virtual void OnShown( CBriefing* pBriefing ) = 0;
    virtual void OnClosed( CBriefing* pBriefing ) = 0;
    virtual ~CBriefingListener() {}
};

// What opens and closes a briefing's window: the screen that shows it, the
// rules' one way to the screens. A briefing shown without one is shown in
// name only (its listeners are told).
class CBriefingScene
{
public:
    // Opens the briefing's window; false when it cannot be made.
    virtual bool OpenBriefing( CBriefing& Briefing ) = 0;
    virtual void CloseBriefing( CBriefing& Briefing ) = 0;

protected:
    ~CBriefingScene() = default;
};

class CBriefing : public CPersistent
{
public:
    CBriefing();
    CBriefing( const CBriefing& Other );
    CBriefing& operator=( const CBriefing& Other );
    ~CBriefing() override;

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

    virtual CString GetLocalisedName() const;
    virtual CString GetLocalisedText() const;
    virtual CString GetTextureFile() const { return _TextureFile; }
    virtual bool HasNoWindowType() const { return _bNoWindowType; }

    const CString& GetName() const { return _Name; }
    const CString& GetText() const { return _Text; }
    const CString& GetWindowType() const { return _WindowType; }
    const CString& GetButton() const { return _Button; }

    // Shows the briefing: nothing without a window type; otherwise the
    // window is opened by the scene and every listener is told.
    void Show( CBriefingScene* pScene );
    // Closes the open briefing and tells every listener; nothing when none
    // is open.
    void Close();
    bool IsShown() const { return _bShown; }
    // The scene goes: its windows are gone, the briefing counts as closed
    // and nobody is told.
    void ForgetScene( const CBriefingScene* pScene );

    // Listeners are not owned; they are told in the order they were added,
    // and one may remove itself or another while it is told.
    void AddListener( CBriefingListener* pListener );
    void RemoveListener( CBriefingListener* pListener );

private:
    CString _Name;
    CString _Text;
    CString _TextureFile;
    CString _WindowType;
    CString _Button;
    bool _bNoWindowType;
    bool _bShown;
    CBriefingScene* _pScene = nullptr;
    CListenerList<CBriefingListener> _Listeners;
};

#endif
