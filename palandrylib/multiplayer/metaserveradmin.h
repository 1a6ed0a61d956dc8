#ifndef PALANDRY_MULTIPLAYER_METASERVERADMIN_H
#define PALANDRY_MULTIPLAYER_METASERVERADMIN_H

// CMetaserverAdmin: the lobby's administration. An administrator lists the
// registered users (or the users of the chat channel), looks a user up by
// name, reads the user's type, login and status and bans the user or lifts
// the ban; the server checks the right to do so and answers a ban with the
// user's new record.

#include "multiplayer/lobbylists.h"

class CMetaserverAdmin : public CLobbyUserScreen
{
public:
    static constexpr const char* CONTEXT = "metaserveradmin";

    explicit CMetaserverAdmin( CMetaserverMainScreen& Screen );
    ~CMetaserverAdmin() override;

    // Opening the view asks for the registered users at once.
    void Show();
    // The button "ListRegisteredUsersButton": every registered user.
    void RequestUsers();
    // The button "BanUserButton": bans the shown user, or lifts the ban of
    // a banned one; nothing without a shown user.
    void BanUser();
    void OnUserList( const std::vector<CUserRecord>& Users ) override;
    void ShowUserInfo() override;

private:
    CMemberButtonDelegate<CMetaserverAdmin> _UsersDelegate, _BanDelegate;
};

#endif
