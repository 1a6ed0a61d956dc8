#ifndef PALANDRY_GAMEMODEL_PLAYER_H
#define PALANDRY_GAMEMODEL_PLAYER_H

// Players: whoever plays a nation in a match: a person at this machine, a
// person at another machine, or a computer player. TPlayer is the interface,
// TStandardPlayer the player read from a player file or made by the set-up
// screens and commands, TPlayer::Null() the one null player that stands for
// no player. TAiParameters is the tuning block a computer player reads from
// its player file.
//
// A player's `aiexe` is only a name handed to the computer player; nothing
// runs it.

#include "foundation/persistent.h"
#include "foundation/string.h"
#include "gamemodel/mapset.h"
#include "gamemodel/nation.h"

class CParser;
class CWriter;
class TPlayerProfile;

// Player types (TPlayer::GetType). Only the null player answers 0.
enum EPlayerType
{
    PLAYERTYPE_NONE = 0,
    PLAYERTYPE_LOCAL_HUMAN = 1,     // a person at this machine
    PLAYERTYPE_REMOTE_HUMAN = 2,    // a person at another machine
    PLAYERTYPE_COMPUTER = 3,        // read from the players folder
    PLAYERTYPE_NEW = 4              // made by a constructor, not yet placed
};

// The computer player's tuning: 29 weights, two plan counts and one build
// preference text per nation (indexed by numeric id).
class TAiParameters : public CPersistent
{
public:
    static const int NO_OF_WEIGHTS = 29;

    TAiParameters();
    TAiParameters( const TAiParameters& Other );
    TAiParameters& operator=( const TAiParameters& Other );
    ~TAiParameters() override;

    // Weight k, k = 0 (w1) to 28 (w29).
    float GetWeight( int k ) const;
    void SetWeight( int k, float fWeight );

    int GetNoOfCompletePlansetsConsidered() const { return _nNoOfCompletePlansetsConsidered; }
    void SetNoOfCompletePlansetsConsidered( int n ) { _nNoOfCompletePlansetsConsidered = n; }
    int GetNoOfPlansPerSetConsidered() const { return _nNoOfPlansPerSetConsidered; }
    void SetNoOfPlansPerSetConsidered( int n ) { _nNoOfPlansPerSetConsidered = n; }

    // The build preference texts, by numeric id 0 to MAX_NO_OF_NATIONS - 1.
    TNationArray<CString>& GetBuildPreferences() { return _BuildPreferences; }
    const TNationArray<CString>& GetBuildPreferences() const { return _BuildPreferences; }
    const CString& GetBuildPreference( const TNation* pNation ) const { return _BuildPreferences[ pNation ]; }

    // Reads the `ai_weights` block: every token up to the closing brace as a
    // number; 16 or more values set w1-w16, 18 or more also w17-w18, 29 or
    // more also w19-w29; fewer than 16 change nothing.
    void Read( CParser& Parser ) override;

private:
    float _Weights[ NO_OF_WEIGHTS ];
    int _nNoOfCompletePlansetsConsidered;
    int _nNoOfPlansPerSetConsidered;
    TNationArray<CString> _BuildPreferences;
};

// One `pair` = { nation = <nation name>, value = <text> } of the build
// preferences. The nation is looked up by name in the map that the reader's
// symbol table holds under "Map"; the nation is also recorded there under
// "LastNation".
class TNationText : public CPersistent
{
public:
    TNationText() : _pNation( nullptr ) {}

    TNation* GetNation() const { return _pNation; }
    const CString& GetValue() const { return _Value; }

    void ReadToken( CParser& Parser, int nKey ) override;

private:
    TNation* _pNation;
    CString _Value;
};

// The `ai_build_preferences` block: `pair` entries stored into a per-nation
// table of texts at their nation's numeric id; a later pair for a nation
// replaces an earlier one.
class TNationTextTable : public CPersistent
{
public:
    explicit TNationTextTable( TNationArray<CString>* pTable ) : _pTable( pTable ) {}

    void ReadToken( CParser& Parser, int nKey ) override;

private:
    TNationArray<CString>* _pTable;
};

class TPlayer : public CPersistent
{
public:
    ~TPlayer() override {}

    // The single null player (never deleted).
    static TPlayer* Null();

    virtual int GetType() const = 0;
    virtual void SetType( int nType ) = 0;
    virtual CString GetName() const = 0;
    virtual TNumericId GetAvatarId() const = 0;
    virtual CString GetAiExe() const = 0;
    virtual TAiParameters GetAiParameters() const = 0;
    // The keyword a player is written under: KW_player (0 for the null player).
    virtual int GetKeywordId() const = 0;
    virtual TPlayerProfile* GetProfile() const = 0;
    // Stores the pointer only: deletes nothing, changes no owned flag.
    virtual void SetProfile( TPlayerProfile* pProfile ) = 0;
    // The localised display name, rendered for the language setting.
    virtual CString GetScreenName() const = 0;
    virtual void SetAvatarName( const CString& AvatarName ) = 0;
    virtual CString GetAvatarName() const = 0;
    virtual bool IsFemale() const = 0;
};

class TStandardPlayer : public TPlayer
{
public:
    // Empty name, avatar id 0, avatar "BearD", female no, type 4; used before
    // a player block is read.
    TStandardPlayer();
    // A player known only by name: avatar "Owl3D", female yes, type 4.
    explicit TStandardPlayer( const CString& Name );
    // A player described by the set-up screens and commands. An owned profile
    // is copied (the copy is owned by the new player); any other profile is
    // shared.
    TStandardPlayer( const CString& Name, const CString& AvatarName, const TNumericId& AvatarId,
                     const CString& AiExe, TPlayerProfile* pProfile, int nType, bool bFemale = false );
    // A copy through the interface: name, avatar id and name, AI program,
    // female flag and profile (by the rule above). The screen-name key is
    // empty and the AI parameters are the defaults; the caller sets the type
    // next (until then it is PLAYERTYPE_NEW).
    explicit TStandardPlayer( const TPlayer& Other );
    TStandardPlayer( const TStandardPlayer& Other ) : TStandardPlayer( static_cast<const TPlayer&>( Other ) ) {}
    TStandardPlayer& operator=( const TStandardPlayer& ) = delete;
    // Deletes the profile when it is marked owned.
    ~TStandardPlayer() override;

    int GetType() const override { return _nType; }
    void SetType( int nType ) override { _nType = nType; }
    CString GetName() const override { return _Name; }
    TNumericId GetAvatarId() const override { return _AvatarId; }
    CString GetAiExe() const override { return _AiExe; }
    TAiParameters GetAiParameters() const override { return _AiParameters; }
    int GetKeywordId() const override;
    TPlayerProfile* GetProfile() const override { return _pProfile; }
    void SetProfile( TPlayerProfile* pProfile ) override { _pProfile = pProfile; }
    CString GetScreenName() const override;
    void SetAvatarName( const CString& AvatarName ) override { _AvatarName = AvatarName; }
    CString GetAvatarName() const override { return _AvatarName; }
    bool IsFemale() const override { return _bFemale; }

    // The localisation key of the display name ("LOCALPLAYER" by default).
    const CString& GetScreenNameKey() const { return _ScreenNameKey; }

    // name, female, avatarid, aiexe, AvatarName, and user when the player has
    // a profile. Never the screen-name key, the type or the AI parameters.
    void Write( CWriter& Writer ) const override;
    // The player block; unknown keys are passed over without an error.
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    void TakeProfile( TPlayerProfile* pProfile );

    CString _Name;
    TNumericId _AvatarId;
    CString _AvatarName;
    CString _AiExe;
    CString _ScreenNameKey;
    bool _bFemale;
    int _nType;
    TPlayerProfile* _pProfile;
    TAiParameters _AiParameters;
};

class TNullPlayer : public TPlayer
{
public:
    int GetType() const override { return PLAYERTYPE_NONE; }
    void SetType( int ) override {}
    CString GetName() const override { return CString(); }
    TNumericId GetAvatarId() const override { return TNumericId(); }
    CString GetAiExe() const override { return CString(); }
    TAiParameters GetAiParameters() const override { return TAiParameters(); }
    int GetKeywordId() const override { return 0; }
    TPlayerProfile* GetProfile() const override { return nullptr; }
    void SetProfile( TPlayerProfile* ) override {}
    CString GetScreenName() const override { return CString( "NullPlayer" ); }
    void SetAvatarName( const CString& ) override {}
    CString GetAvatarName() const override { return CString( "Owl3D" ); }
    bool IsFemale() const override { return true; }
};

#endif
