#ifndef PALANDRY_MULTIPLAYER_METASERVERADMIN_H
#define PALANDRY_MULTIPLAYER_METASERVERADMIN_H

// CMetaserverAdmin: the lobby's administration. An administrator looks a
// user up by name and bans or unbans that user; the server checks the
// right to do so.

#include <memory>

#include "gameentry/delegates.h"
#include "lobby/lobbyreceivers.h"
#include "lobby/userrecord.h"

class CMetaserverMainScreen;
class CWindow;

class CMetaserverAdmin
{
public:
    explicit CMetaserverAdmin( CMetaserverMainScreen& Screen );
    ~CMetaserverAdmin();

    void Show();
    void Hide();
    void OnFind();
    void OnBan();
    void OnUnban();
    void OnBack();
    void OnFound( const CUserRecord& User );

    const CUserRecord& GetFound() const { return _Found; }
    CWindow* GetWindow() const { return _pWindow; }

private:
    struct CReceiver : CUserListReceiver
    {
        CReceiver( const CString& SessionName, CMetaserverAdmin& Admin );
        void OnUserList( const std::vector<CUserRecord>& ) override {}
        void OnFindUserResponce( const CUserRecord& User ) override { _Admin.OnFound( User ); }
        CMetaserverAdmin& _Admin;
    };
    void Ban( bool bBan );
    CString Text( const char* pKey ) const;

    CMetaserverMainScreen& _Screen;
    CWindow* _pWindow = nullptr;
    CMemberButtonDelegate<CMetaserverAdmin> _FindDelegate, _BanDelegate, _UnbanDelegate, _BackDelegate;
    CHookups _Hookups;
    std::unique_ptr<CReceiver> _pReceiver;
    CUserRecord _Found;
};

#endif
