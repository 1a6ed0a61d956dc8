#ifndef PALANDRY_GAMEMODEL_PLAYERPROFILE_H
#define PALANDRY_GAMEMODEL_PLAYERPROFILE_H

// TPlayerProfile: the identity of the person who uses this client: a name,
// the chosen avatar and the lobby identity. The client application keeps one
// current profile (in a TProfileHolder); human players refer to it. A player
// may also own a profile of its own (read from its `user` block, or copied
// from another player's owned profile); such a profile is deleted with the
// player.
//
// Only the profile name is ever written (`name`); the lobby password never
// leaves memory.

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "gamemodel/playerinfo.h"

class TPlayerProfile : public CPersistent
{
public:
    // An empty profile, as made before a `user` block is read.
    TPlayerProfile();
    // Identity (name, empty password, user id 0), the name, the avatar name;
    // not owned. The main menu builds the current profile this way.
    TPlayerProfile( const CString& Name, const CString& AvatarName );
    ~TPlayerProfile() override;

    // The lobby identity's user name.
    CString GetName() const { return _Identity.GetName(); }
    // The name stored in the profile itself (what Write writes).
    CString GetProfileName() const { return _Name; }
    CString GetAvatarName() const { return _AvatarName; }

    TPlayerInfo& GetPlayerInfo() { return _Identity; }
    const TPlayerInfo& GetPlayerInfo() const { return _Identity; }
    // Keeps the present user name as the profile name, then takes the new
    // identity (after a successful lobby login).
    void SetPlayerInfo( const TPlayerInfo& Identity );
    // Other names of GetPlayerInfo and SetPlayerInfo.
    TPlayerInfo& GetNameRecord() { return _Identity; }
    const TPlayerInfo& GetNameRecord() const { return _Identity; }
    void SetFromPair( const TPlayerInfo& Identity ) { SetPlayerInfo( Identity ); }

    // Equal when the identities' user names are equal.
    bool operator==( const TPlayerProfile& Other ) const;
    bool operator!=( const TPlayerProfile& Other ) const { return !( *this == Other ); }

    bool IsOwned() const { return _bOwned; }
    void SetOwned( bool bOwned ) { _bOwned = bOwned; }

    // A new owned profile with this profile's name and identity, for a
    // player that copies another player's owned profile.
    TPlayerProfile* MakeOwnedCopy() const;

    // name = <profile name>
    void Write( CWriter& Writer ) const override;
    // Reads `name`; every other key is passed over without an error.
    void ReadToken( CParser& Parser, int nKey ) override;
    // The identity becomes (profile name, empty password, user id 0).
    void OnEnd() override;

private:
    TPlayerInfo _Identity;
    CString _Name;
    CString _AvatarName;
    bool _bOwned;
};

// The client application's holder of its current profile: owns the profile
// it holds and deletes it when another one is set or when it is destroyed.
class TProfileHolder
{
public:
    TProfileHolder() : _pProfile( nullptr ) {}
    ~TProfileHolder() { delete _pProfile; }
    TProfileHolder( const TProfileHolder& ) = delete;
    TProfileHolder& operator=( const TProfileHolder& ) = delete;

    // Deletes the profile held before (unless it is the same) and keeps the
    // new one.
    void Reset( TPlayerProfile* pProfile )
    {
        if ( pProfile != _pProfile )
            delete _pProfile;
        _pProfile = pProfile;
    }
    TPlayerProfile* Get() const { return _pProfile; }

private:
    TPlayerProfile* _pProfile;
};

#endif
