#ifndef PALANDRY_GAMEENTRY_HOSTGAMEVIEWHOST_H
#define PALANDRY_GAMEENTRY_HOSTGAMEVIEWHOST_H

// CHostGameViewHost: what the host game screen gives each of its parts
// (the chat, the rules, the player slots, the saved games). A part reaches
// the set-up session, the shared session objects and the screen's state
// only through it.

#include "foundation/string.h"

class CMultiplayerConfiguration;
class CSession;
class CSetupUserList;
class CWindow;
class Match;
struct THostGameContext;

class CHostGameViewHost
{
public:
    // This machine hosts the game: only the host decides.
    virtual bool IsHost() const = 0;
    // The set-up session and the name its objects are known by.
    virtual CSession* GetSession() const = 0;
    virtual const CString& GetSessionName() const = 0;
    virtual const THostGameContext& GetContext() const = 0;
    // The shared session objects; null before the screen has made them.
    virtual CMultiplayerConfiguration* GetConfiguration() const = 0;
    virtual CSetupUserList* GetSetupUserList() const = 0;
    virtual Match* GetMatch() const = 0;
    // The screen's main window (scenario, rules, player slots); null
    // without a GUI.
    virtual CWindow* GetHostWindow() const = 0;
    // This machine's user is in the set-up, and the game has not started.
    virtual bool IsUserAdded() const = 0;
    virtual bool IsStarted() const = 0;
    // Posts the match for every machine (the host's choice).
    virtual void SelectMatch( Match& Game ) = 0;
    // Texts of the screen in the interface's language, and its sounds.
    virtual CString Localise( const char* pKey ) const = 0;
    virtual void PlaySound( int nSound ) = 0;

protected:
    ~CHostGameViewHost() = default;
};

#endif
