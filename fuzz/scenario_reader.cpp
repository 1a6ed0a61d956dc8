// Fuzz target: a scenario or saved game, loaded from a file as the game
// loads one. A game that loads is saved and must load again.
#include "fuzzgame.h"

#include "adjudication/match.h"
#include "foundation/writer.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static CFuzzFolder Folder("scenario");
    CFuzzGame& Game = FuzzGame();
    const std::string Path = Folder.Write("game.txt", pData, nSize);
    std::unique_ptr<Match> pMatch(CMatchDocument::LoadFile(CString(Path.c_str()), &Game._Maps, &Game._Players));
    if (!pMatch)
        return 0;
    const std::string SavedPath = Folder.GetPath() + "/saved.txt";
    {
        CWriter Writer(CString(SavedPath.c_str()), false, false);
        pMatch->GetDocument().Save(Writer);
    }
    std::unique_ptr<Match> pReloaded(CMatchDocument::LoadFile(CString(SavedPath.c_str()), &Game._Maps, &Game._Players));
    if (!pReloaded)
        std::abort();
    return 0;
}
