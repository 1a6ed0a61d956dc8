#ifndef PALANDRY_GAMEMODEL_AVATARREPOSITORY_H
#define PALANDRY_GAMEMODEL_AVATARREPOSITORY_H

// Avatars: the animal figures that stand for the players, and the repository
// of the fourteen built-in ones. Avatar names held by players and profiles
// may carry the suffix "3D" (the name of the 3D model, "Owl3D").

#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "gamemodel/nation.h"

class TAvatar : public CPersistent
{
public:
    ~TAvatar() override {}

    virtual TNumericId GetId() const = 0;
    virtual CString GetName() const = 0;
    virtual bool IsFemale() const = 0;
};

class TStandardAvatar : public TAvatar
{
public:
    // An avatar to read into: id 255, empty name, not female.
    TStandardAvatar();
    TStandardAvatar( const CString& Name, const TNumericId& Id, bool bFemale );

    TNumericId GetId() const override { return _Id; }
    CString GetName() const override { return _Name; }
    bool IsFemale() const override { return _bFemale; }

    // name, avatarid = { numericid = n }, female
    void Write( CWriter& Writer ) const override;
    // Reads those three keys; every other key is passed over without an error.
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    TNumericId _Id;
    CString _Name;
    bool _bFemale;
};

class TAvatarRepository
{
public:
    // The fourteen built-in avatars, ids 1 to 14.
    TAvatarRepository();
    ~TAvatarRepository();
    TAvatarRepository( const TAvatarRepository& ) = delete;
    TAvatarRepository& operator=( const TAvatarRepository& ) = delete;

    const std::vector<TAvatar*>& GetAvatars() const { return _Avatars; }

    // The first avatar whose id has the same low 8 bits; none (after an
    // assertion) when there is no such avatar.
    TAvatar* FindAvatar( const TNumericId& Id ) const;
    // The first avatar whose name, or name followed by "3D", equals the text
    // (exact comparison); none (after an assertion) when there is none.
    TAvatar* FindAvatar( const CString& Name ) const;

private:
    std::vector<TAvatar*> _Avatars;
};

#endif
