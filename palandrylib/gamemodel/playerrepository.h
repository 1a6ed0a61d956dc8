#ifndef PALANDRY_GAMEMODEL_PLAYERREPOSITORY_H
#define PALANDRY_GAMEMODEL_PLAYERREPOSITORY_H

// The player repository: the computer players read from the players folder
// (each file whose name up to its first "_" is "player"), followed by the
// human players of the game being set up. It owns the players in it.

#include "foundation/list.h"
#include "foundation/string.h"

class TMap;
class TPlayer;

class TPlayerRepository
{
public:
    TPlayerRepository();
    // Deletes every player.
    ~TPlayerRepository();
    TPlayerRepository( const TPlayerRepository& ) = delete;
    TPlayerRepository& operator=( const TPlayerRepository& ) = delete;

    // Reads the computer players of the folder, in listing order, against
    // the map (through which build preferences name their nations). A file
    // that does not read cleanly (reader errors, an unknown nation) is
    // reported to the log and skipped; the others still load.
    void Load( const CString& Directory, TMap* pMap );

    // The first player from the head whose name equals the text;
    // TPlayer::Null() when there is none.
    TPlayer* FindPlayer( const CString& Name ) const;
    // Appends the player; the repository owns it from now on.
    void AddPlayer( TPlayer* pPlayer );
    // Unlinks and deletes the player, which must be in the repository.
    void RemovePlayer( TPlayer* pPlayer );
    // Unlinks the player without deleting it and hands it to the caller;
    // null when it is not in the repository.
    TPlayer* TakePlayer( TPlayer* pPlayer );
    // Removes and deletes every player that is not a computer player.
    void RemoveTransientPlayers();
    // Deletes every player and empties the list.
    void DeleteAll();

    const CList<TPlayer*>& GetPlayers() const { return _Players; }

    // True for a file name of the players folder that holds a player: the
    // text before its first "_" is exactly "player".
    static bool IsPlayerFileName( const CString& FileName );

private:
    CList<TPlayer*> _Players;
};

#endif
