#ifndef PALANDRY_GAMEENTRY_HOSTGAMESEATSVIEW_H
#define PALANDRY_GAMEENTRY_HOSTGAMESEATSVIEW_H

// CHostGameSeatsView: the player slots of the host game screen: one row of
// the nation list per nation of the match's map, in the map's order, with
// the player chosen for each, and the window in which the host picks a
// row's computer player. Every choice goes through the set-up user list's
// commands, so every machine shows the host's: the host gives each nation
// a player, trades nations and replaces a person who leaves; a joining
// machine's person takes a nation a computer player holds.

#include <map>
#include <memory>
#include <vector>

#include "foundation/list.h"
#include "foundation/string.h"

class CAvatarSelectionOption;
class CHostGameViewHost;
class CSelectNationList;
class CSelectPlayerWindow;
class Match;
class TNation;
class TNumericId;
class TPlayer;

class CHostGameSeatsView
{
public:
    explicit CHostGameSeatsView( CHostGameViewHost& Host );
    ~CHostGameSeatsView();
    CHostGameSeatsView( const CHostGameSeatsView& ) = delete;
    CHostGameSeatsView& operator=( const CHostGameSeatsView& ) = delete;

    // The nation list (a screen with a GUI): made after the shared session
    // objects, so that its numbers are the same on every machine.
    void Build();
    // Before the set-up user list goes: the list stops hearing it; the
    // manager deletes the closed list and its rows later.
    void Close();
    // The rows go (they show players that are about to go).
    void CloseRows();
    // The rows show once this machine's user is in the game.
    void Refresh();
    void Hide();

    // A match has come: the rows are made anew for a new one. Says whether
    // they were.
    bool RebuildFor( Match& Game );
    // The host posts a player for every nation of a match just made or
    // chosen (a saved game brings its own people back).
    void GiveDefaultPlayers( Match& Game, bool bRebuilt );
    // The host has chosen a match whose players it has not posted yet.
    void OnMatchChosen() { _bMatchChosen = true; }

    // The set-up user list's changes.
    void OnUserAdded( TPlayer* pPlayer );
    void OnUserRemoved( TPlayer* pPlayer );
    void OnPlayerSelected( CList<TPlayer*>& Players, const TNumericId& Nation );

    // The host gives every nation a computer player holds a random one.
    void OnRandomPlayers();
    // What a click on the portrait of the row of the map's index does.
    void ClaimNation( int nIndex );
    // The nation of a person who leaves goes to a free computer player.
    void ReplaceLeavingPlayer( const CString& Name );

    // Persons chosen and nations whose person has not come yet.
    struct TSeatCount
    {
        int nHumans = 0;
        int nNotArrived = 0;
    };
    TSeatCount CountSeats() const;
    // The players each client holds (by its client id), computer players
    // aside.
    std::map<int, std::vector<CString>> PlayersOfClients() const;
    // The participant records of the nations, in the map's order.
    void ApplyNationChoices( Match& Game ) const;

    CSelectNationList* GetNationList() const { return _pNationList; }
    std::vector<CAvatarSelectionOption*> GetNationRows() const;
    CSelectPlayerWindow* GetSelectPlayerWindow() const { return _pSelectPlayerWindow.get(); }
    // The name of the player shown for the nation of the map's index.
    CString GetNationPlayerName( int nIndex ) const;

private:
    // A joining machine's click on a row's figure: the host takes a
    // client's person to another nation only after the nation it held has
    // gone to the row's computer player, so the claim waits for that.
    void TakeNation( CAvatarSelectionOption& Row );
    TPlayer* OwnPlayer() const;
    // The player shown for the nation of the row: the set-up user list's
    // choice, else the row's own.
    TPlayer* PlayerOfNation( size_t nIndex ) const;
    TPlayer* PlayerOfNation( const TNation* pNation ) const;
    // Until the set-up chooses, a nation shows the computer player of its
    // place in the repository.
    TPlayer* DefaultPlayer( size_t nIndex ) const;
    std::vector<TPlayer*> ComputerPlayers() const;
    std::vector<TPlayer*> FreeComputerPlayers() const;
    void PostSelect( TPlayer* pPlayer, TNation* pNation );

    CHostGameViewHost& _Host;
    // Closed (not deleted) by the view: the manager deletes it.
    CSelectNationList* _pNationList = nullptr;
    std::unique_ptr<CSelectPlayerWindow> _pSelectPlayerWindow;
    CString _ShownMatchName;
    // On a joining machine: the nation its person moves to once the nation
    // held before has a computer player.
    TNation* _pPendingNation = nullptr;
    bool _bMatchChosen = false;
};

#endif
