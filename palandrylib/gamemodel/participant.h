#ifndef PALANDRY_GAMEMODEL_PARTICIPANT_H
#define PALANDRY_GAMEMODEL_PARTICIPANT_H

// Participants: the nations of a match together with the players who play
// them and the flags of the turn cycle. TParticipantRecord is the persistent
// description (a `participant` block: players by name, nation by numeric id,
// avatar, flags); TParticipantSet is the `participant_set` of a scenario or
// saved game; TParticipant is what the match keeps while it runs.
//
// A record refers to the players, nation, avatar, map and repository it
// names. Players and avatars that reading has to make (a player name the
// repository does not hold, an avatar block) belong to no repository; the
// records and participants that refer to them share them, and the last one
// to go deletes them.

#include <memory>
#include <vector>

#include "foundation/persistent.h"
#include "foundation/string.h"

class TAvatar;
class TMap;
class TNation;
class TPlayer;
class TPlayerRepository;
class TParticipant;

class TParticipantRecord : public CPersistent
{
public:
    // A record of a game being set up: players = [player], all flags false.
    TParticipantRecord( TPlayer* pPlayer, TNation* pNation, TAvatar* pAvatar, TMap* pMap,
                        TPlayerRepository* pPlayerRepository );
    // An empty record to read into; the nation is the null nation.
    TParticipantRecord( TMap* pMap, TPlayerRepository* pPlayerRepository );
    TParticipantRecord( const TParticipantRecord& Other );
    TParticipantRecord& operator=( const TParticipantRecord& Other );
    ~TParticipantRecord() override;

    // The first player, or TPlayer::Null() when the record names none.
    TPlayer* GetFirstPlayer() const;
    TPlayer* GetCurrentPlayer() const { return _pCurrentPlayer; }
    const std::vector<TPlayer*>& GetPlayers() const { return _Players; }
    TNation* GetNation() const { return _pNation; }
    TAvatar* GetAvatar() const { return _pAvatar; }

    bool IsReadyToResolve() const { return _bReadyToResolve; }
    bool IsResolveReady() const { return _bResolveReady; }
    bool IsLocalPlayer() const { return _bLocalPlayer; }
    bool AcceptsDraw() const { return _bAcceptsDraw; }
    void SetReadyToResolve( bool b ) { _bReadyToResolve = b; }
    void SetResolveReady( bool b ) { _bResolveReady = b; }
    void SetLocalPlayer( bool b ) { _bLocalPlayer = b; }
    void SetAcceptDraw( bool b ) { _bAcceptsDraw = b; }

    // player = <name> per player, nationid, avatar (when there is one),
    // ready_to_resolve, resolve_ready, is_local_player, acceptdraw.
    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    friend class TParticipant;

    bool _bReadyToResolve;
    bool _bResolveReady;
    bool _bLocalPlayer;
    bool _bAcceptsDraw;
    std::vector<TPlayer*> _Players;
    TPlayer* _pCurrentPlayer;
    TNation* _pNation;
    TAvatar* _pAvatar;
    TMap* _pMap;
    TPlayerRepository* _pPlayerRepository;

    // Players and the avatar made while reading, shared with copies and
    // participants.
    std::vector<std::shared_ptr<TPlayer>> _MadePlayers;
    std::shared_ptr<TAvatar> _pMadeAvatar;
};

class TParticipantSet : public CPersistent
{
public:
    // An empty set to read into.
    TParticipantSet( TMap* pMap, TPlayerRepository* pPlayerRepository );
    // A set of the given records, only to be written.
    explicit TParticipantSet( const std::vector<TParticipantRecord>& Records );
    ~TParticipantSet() override;

    const std::vector<TParticipantRecord>& GetRecords() const { return _Records; }
    static TPlayer* GetFirstPlayer( const TParticipantRecord& Record ) { return Record.GetFirstPlayer(); }

    // One new participant per record, in record order, with the record's
    // ready-to-resolve, resolve-ready and local-player flags. The caller owns
    // the participants.
    std::vector<TParticipant*> BuildParticipants() const;

    // participant = { record } per record.
    void Write( CWriter& Writer ) const override;
    // Reads `participant` blocks; every other key is passed over without an
    // error.
    void ReadToken( CParser& Parser, int nKey ) override;

private:
    std::vector<TParticipantRecord> _Records;
    TMap* _pMap;
    TPlayerRepository* _pPlayerRepository;
};

class TParticipant
{
public:
    TParticipant( const TParticipantRecord& Record, bool bReadyToResolve, bool bResolveReady, bool bLocalPlayer );
    virtual ~TParticipant();

    // The mood key from the supply centres now and at the previous order
    // phase: "4", "41", "42", "43" or "44".
    virtual void UpdateMood( int nSupplyCentersNow, int nSupplyCentersBefore );
    virtual CString GetMood() const { return _Mood; }
    // Other names of the two above.
    void SetMood( int nSupplyCentersNow, int nSupplyCentersBefore ) { UpdateMood( nSupplyCentersNow, nSupplyCentersBefore ); }
    CString GetMoodKey() const { return GetMood(); }

    TPlayer* GetPlayer() const { return _pPlayer; }
    // Replaces the player and nothing else.
    void SetPlayer( TPlayer* pPlayer ) { _pPlayer = pPlayer; }
    const std::vector<TPlayer*>& GetPlayers() const { return _Players; }
    TNation* GetNation() const { return _pNation; }
    TAvatar* GetAvatar() const { return _pAvatar; }

    bool IsReadyToResolve() const { return _bReadyToResolve; }
    void SetReadyToResolve( bool b ) { _bReadyToResolve = b; }
    bool IsResolveReady() const { return _bResolveReady; }
    void SetResolveReady( bool b ) { _bResolveReady = b; }
    bool IsLocalPlayer() const { return _bLocalPlayer; }
    void SetLocalPlayer( bool b ) { _bLocalPlayer = b; }
    bool AcceptsDraw() const { return _bAcceptsDraw; }
    void SetAcceptDraw( bool b ) { _bAcceptsDraw = b; }

    // The mood key for the given supply centres (UpdateMood's rule).
    static CString ComputeMood( int nSupplyCentersNow, int nSupplyCentersBefore );

private:
    std::vector<TPlayer*> _Players;
    TPlayer* _pPlayer;
    TNation* _pNation;
    TAvatar* _pAvatar;
    bool _bReadyToResolve;
    bool _bResolveReady;
    bool _bLocalPlayer;
    bool _bAcceptsDraw;
    CString _Mood;

    std::vector<std::shared_ptr<TPlayer>> _MadePlayers;
    std::shared_ptr<TAvatar> _pMadeAvatar;
};

#endif
