#ifndef PALANDRY_GAMEENTRY_HOSTGAMEUSEROPTION_H
#define PALANDRY_GAMEENTRY_HOSTGAMEUSEROPTION_H

// One row of the users connected to a game being set up: the user's name
// and, on the host only and never on the host's own row, a kick and a ban
// button. The row does not act itself: it tells its row listeners (the
// host game screen).

#include <vector>

#include "foundation/listenerlist.h"
#include "foundation/string.h"
#include "gameentry/delegates.h"
#include "gui/guiobject.h"

class CButtonStandard;
class CGui;
class CTextBox;

class CHostGameUserInfo
{
public:
    explicit CHostGameUserInfo( int nPlayerNumber ) : _nPlayerNumber( nPlayerNumber ) {}
    virtual ~CHostGameUserInfo() {}
    void SetName( const CString& Name ) { _Name = Name; }
    int GetPlayerNumber() const { return _nPlayerNumber; }
    CString GetName() const { return _Name; }

private:
    int _nPlayerNumber;
    CString _Name;
};

class CUserRowListener
{
public:
    virtual ~CUserRowListener() {}
    virtual void OnKickUser( int nPlayerNumber ) = 0;
    virtual void OnBanUser( int nPlayerNumber ) = 0;
};

class CHostGameUserOption : public CListenerList<CUserRowListener>
{
public:
    // Horizontal places of the buttons from the row's left edge.
    static constexpr int KICK_OFFSET = 100;
    static constexpr int BAN_OFFSET = 140;

    CHostGameUserOption( const CHostGameUserInfo& Info, CGui* pGui );
    ~CHostGameUserOption();
    CHostGameUserOption( const CHostGameUserOption& ) = delete;
    CHostGameUserOption& operator=( const CHostGameUserOption& ) = delete;

    void SetPosition( CShortPair Position );
    void Show();
    void Hide();
    // Closes the widgets; the manager deletes them.
    void Close();
    CShortPair GetSize() const { return _Size; }

    int GetPlayerNumber() const { return _Info.GetPlayerNumber(); }
    CString GetName() const { return _Info.GetName(); }
    // Puts the buttons on the row unless it is the row of that player
    // number (the host's own); once on, they stay.
    void ShowModeration( int nPlayerNumber );
    bool IsModerated() const { return _bModeration; }
    CButtonStandard* GetKickButton() const { return _pKick; }
    CButtonStandard* GetBanButton() const { return _pBan; }
    CTextBox* GetNameBox() const { return _pName; }

    void OnKick();
    void OnBan();

private:
    CHostGameUserInfo _Info;
    CTextBox* _pName = nullptr;
    CButtonStandard* _pKick = nullptr;
    CButtonStandard* _pBan = nullptr;
    CShortPair _Size;
    CMemberButtonDelegate<CHostGameUserOption> _KickDelegate, _BanDelegate;
    CHookups _Hookups;
    bool _bModeration = false;
    bool _bShown = false;
};

#endif
