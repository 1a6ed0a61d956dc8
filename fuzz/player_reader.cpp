// Fuzz target: a player file, loaded from disc with the players' folder as
// the game loads it, on the default map.
#include "fuzzgame.h"

#include "gamemodel/player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static CFuzzFolder Folder("player");
    CFuzzGame& Game = FuzzGame();
    Folder.Write("player_fuzz.txt", pData, nSize);
    TPlayerRepository Players;
    Players.Load(CString(Folder.GetPath().c_str()), Game.GetDefaultMap());
    for (CList<TPlayer*>::CIterator i = Players.GetPlayers().Begin(); i.IsValid(); i.Next())
        i.GetCurrent()->GetScreenName();
    return 0;
}
