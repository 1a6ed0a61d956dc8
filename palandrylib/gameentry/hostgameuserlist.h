#ifndef PALANDRY_GAMEENTRY_HOSTGAMEUSERLIST_H
#define PALANDRY_GAMEENTRY_HOSTGAMEUSERLIST_H

#include <functional>

// The list of people on the host game screen of a networked game: one row
// per person with the name and, on the host only, kick and ban buttons that
// tell the row's listener (the screen). The list is an identified object of
// the game session: the replicated commands addplayer and removeplayer find
// it on every machine and add or remove the row of a person there. Only
// the host issues them.

#include "foundation/refobject.h"
#include "foundation/string.h"
#include "gamecommands/sessionobjectref.h"
#include "gameentry/delegates.h"
#include "gui/listbox.h"
#include "foundation/keywordids.h"
#include "network/order.h"

class CButtonStandard;
class CTextBox;

// What a row is made from: the client id of the person's machine and the
// person's name.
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

// Hears a row's kick and ban buttons.
class CUserRowListener
{
public:
    virtual ~CUserRowListener() {}
    virtual void OnKickUser( int nPlayerNumber ) = 0;
    virtual void OnBanUser( int nPlayerNumber ) = 0;
};

class CHostGameUserOption : public CListOption, public CListOptionInterface
{
public:
    CHostGameUserOption( const CHostGameUserInfo& Info, CGui* pGui );
    // The widgets are closed by the list (Close), not here.
    ~CHostGameUserOption() override;
    CHostGameUserOption( const CHostGameUserOption& ) = delete;
    CHostGameUserOption& operator=( const CHostGameUserOption& ) = delete;

    int GetPlayerNumber() const { return _Info.GetPlayerNumber(); }
    CString GetName() const { return _Info.GetName(); }
    // The kick and ban buttons show from now on, except on the row of the
    // given player (this machine's own).
    void ShowModeration( int nPlayerNumber );
    bool IsModerated() const { return _bModeration; }
    CButtonStandard* GetKickButton() const { return _pKick.Get(); }
    CButtonStandard* GetBanButton() const { return _pBan.Get(); }
    CTextBox* GetNameText() const { return _pName.Get(); }

    void OnKick();
    void OnBan();
    // The row's own listeners, told of its buttons in registration order.
    void AddRowListener( CUserRowListener* pListener ) { _RowListeners.AddListener( pListener ); }
    void RemoveRowListener( CUserRowListener* pListener ) { _RowListeners.RemoveListener( pListener ); }

    void SetPosition( CPoint16 Position ) override;
    void SetPriority( float fPriority ) override;
    void Close() override;
    CPoint16 GetSize() const override { return _Size; }
    void Update( CInputDevice& ) override {}
    void Show() override;
    void Hide() override;
    CPoint16 GetBasePosition() const override;
    CPoint16 GetPosition() const override;

private:
    CWidgetRef<CTextBox> _pName;
    CWidgetRef<CButtonStandard> _pKick;
    CWidgetRef<CButtonStandard> _pBan;
    CHostGameUserInfo _Info;
    CPoint16 _Size;
    CMemberButtonDelegate<CHostGameUserOption> _KickDelegate;
    CMemberButtonDelegate<CHostGameUserOption> _BanDelegate;
    bool _bModeration = false;
    CGui* _pGui;
    CListenerList<CUserRowListener> _RowListeners;
};

// Why a person's row goes (`removeplayer`'s `type`; an old host's command
// without one says the person left).
enum EUserDeparture
{
    USER_LEFT = 0,
    USER_KICKED = 1,
    USER_BANNED = 2
};

class CHostGameUserList : public CListBox<CHostGameUserOption>, public CRefObject
{
public:
    // Built from the list-box type; registered in the named session.
    CHostGameUserList( CGraphics* pGraphics, CGui* pGui, const CString& Background, CPoint16 Position, CPoint16 Size,
                       int nBorder, int nOrientation, const CString& SessionName );
    ~CHostGameUserList() override;

    // Appends and shows the list.
    void AddItem( CHostGameUserOption* pRow ) override;
    // Hides the row and takes it out; the caller deletes it.
    void RemoveItem( CHostGameUserOption* pRow ) override;

    CHostGameUserOption* FindRow( int nPlayerNumber ) const;
    void ShowModeration( int nPlayerNumber );
    bool IsModerating() const { return _bModeration; }
    void SetRowListener( CUserRowListener* pListener );
    void ClearRowListener( CUserRowListener* pListener );
    CUserRowListener* GetRowListener() const { return _pRowListener; }
    CGui* GetGui() const { return _pGui; }

    // What the addplayer and removeplayer commands do on each machine.
    void AddPlayer( const CString& Name, int nPlayerNumber );
    void RemovePlayer( int nPlayerNumber, int nDeparture = USER_LEFT );

    // Told of every person who comes (nDeparture -1) or goes (with why).
    void SetUserEventHandler( std::function<void( const CString& Name, int nDeparture )> Handler )
    {
        _OnUserEvent = std::move( Handler );
    }

private:
    bool _bModeration = false;
    CUserRowListener* _pRowListener = nullptr;
    std::function<void( const CString&, int )> _OnUserEvent;
};

// The list as the host game screen builds it from "HostingUserList", hidden;
// null after the report "pType" when the type is missing.
CHostGameUserList* CreateHostGameUserList( CGui* pGui, CGraphics* pGraphics, const CString& SessionName );

// `addplayer`: a row for a person everywhere.
class CAddPlayerCommand : public COrder
{
public:
    CAddPlayerCommand();
    CAddPlayerCommand( CHostGameUserList* pList, const CString& SessionName, const CString& Name, int nPlayerNumber );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override { return KW_addplayer; }
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    bool IsHostOnly() const override { return true; }

    const CString& GetName() const { return _Name; }
    int GetPlayerNumber() const { return _nPlayerNumber; }

private:
    CSessionObjectRef _Target;
    CString _Name;
    int _nPlayerNumber = 0;
};

// `removeplayer`: the person's row goes everywhere.
class CRemovePlayerCommand : public COrder
{
public:
    CRemovePlayerCommand();
    CRemovePlayerCommand( CHostGameUserList* pList, const CString& SessionName, int nPlayerNumber,
                          int nDeparture = USER_LEFT );

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    void Execute() override;
    int GetType() const override { return KW_removeplayer; }
    COrder* Clone( const CString& SessionName ) const override;
    bool IsValid() const override;
    bool IsHostOnly() const override { return true; }

    int GetPlayerNumber() const { return _nPlayerNumber; }
    int GetDeparture() const { return _nDeparture; }

private:
    CSessionObjectRef _Target;
    int _nPlayerNumber = 0;
    int _nDeparture = USER_LEFT;
};

// Registers the front end's own commands with the command factory.
void RegisterGameEntryCommandPrototypes();

#endif
