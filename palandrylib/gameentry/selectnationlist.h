#ifndef PALANDRY_GAMEENTRY_SELECTNATIONLIST_H
#define PALANDRY_GAMEENTRY_SELECTNATIONLIST_H

// The list of a setup screen with one avatar row per nation of the map. It
// follows the set-up user list (each selection change hands the chosen
// players to the row of that nation and marks it), records the persons who
// join and leave, and places its rows one after another by the "spacing"
// of each row's layout from a position anchored to the screen. It is an
// identified object of the screen's session, through which the rows post
// their choices.

#include "foundation/list.h"
#include "foundation/refobject.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/delegates.h"
#include "gui/listbox.h"

class CGraphics;
class CSession;
class CSetupUserList;
class TPlayerProfile;

class CSelectNationList : public CListBoxBase<CAvatarSelectionOption>,
                          public CChoiceListener<CAvatarSelectionOption>,
                          public CRefObject
{
public:
    // Registered in the session under its next object number; listens to
    // the set-up user list until it goes.
    CSelectNationList( CGraphics* pGraphics, CSetupUserList* pUsers, CGui* pGui, CPoint16 Position, int nOrientation,
                       CSession* pSession );
    ~CSelectNationList() override;
    CSelectNationList( const CSelectNationList& ) = delete;
    CSelectNationList& operator=( const CSelectNationList& ) = delete;

    // The persons in the setup, in joining order (not owned).
    void AddUser( TPlayerProfile* pProfile );
    // Removes the last user of the name.
    void RemoveUser( const CString& Name );
    void Clear();
    const CList<TPlayerProfile*>& GetUsers() const { return _Users; }

    // The players chosen for the nation go to its row, which becomes the
    // selected one; every other row is unmarked (quietly).
    void OnUserListChanged( CList<TPlayer*>& Players, const TNumericId& Nation );

    // Stops following the set-up user list (which is about to go).
    void DetachFromUsers();

    CSession* GetSession() const { return _pSession; }
    CPoint16 GetOrigin() const;
    int GetOrientation() const { return _nOrientation; }

    // The rows in order, typed.
    std::vector<CAvatarSelectionOption*> GetAvatarRows() const { return GetItems(); }

    void SetPriority( float ) override {}
    void SetPosition( CPoint16 Position ) override;
    void Show() override;
    void Hide() override;
    void Layout() override;
    void Update( CInputDevice& Mouse ) override;
    void Close() override;
    CShortPair GetPosition() const override { return CShortPair( _Position.x, _Position.y ); }
    void OnChoiceChanged( CChoiceInterface<CAvatarSelectionOption>* ) override { Layout(); }

private:
    CGraphics* _pGraphics;
    CSetupUserList* _pSetupUsers;
    CGui* _pGui;
    CPoint16 _Position;
    int _nOrientation;
    int _nScreenWidth = 0;
    int _nScreenHeight = 0;
    CList<TPlayerProfile*> _Users;
    CSession* _pSession;
    CMemberSetupUserListDelegate<CSelectNationList> _SetupListener;
    CInputDevice* _pMouse = nullptr;
};

#endif
