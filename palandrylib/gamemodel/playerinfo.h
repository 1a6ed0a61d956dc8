#ifndef PALANDRY_GAMEMODEL_PLAYERINFO_H
#define PALANDRY_GAMEMODEL_PLAYERINFO_H

// TPlayerInfo: a person's lobby identity: user name, password and the lobby
// user id (0 until a lobby login has succeeded). The lobby client fills the
// user name and password fields of every lobby request from it.
//
// The password is a secret: it is kept only in memory for the lobby
// requests. Nothing in the game model writes it (profiles and players write
// the user name alone), and this class offers no text form that shows it.

#include "foundation/string.h"

class TPlayerInfo
{
public:
    TPlayerInfo() : _nUserId( 0 ) {}
    TPlayerInfo( const CString& Name, const CString& Password, int nUserId )
        : _Name( Name ), _Password( Password ), _nUserId( nUserId )
    {
    }

    CString GetName() const { return _Name; }
    CString GetPassword() const { return _Password; }
    int GetUserId() const { return _nUserId; }

private:
    CString _Name;
    CString _Password;
    int _nUserId;
};

#endif
