// Fuzz target: a tutorial script and a lesson file, read as the tutorial
// screen reads them over the standard game; the chapter that was read is
// then played as far as it goes without a screen.
#include "fuzzgame.h"

#include "adjudication/match.h"
#include "panels/chapterlist.h"
#include "panels/tutorial.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static CFuzzFolder Folder("tutorial");
    CFuzzGame& Game = FuzzGame();
    static Match* s_pMatch =
        CMatchDocument::LoadFile(CString(PALANDRY_DATA_DIR "/Scenario/standard.txt"), &Game._Maps, &Game._Players);
    if (!s_pMatch)
        return 0;
    const std::string Path = Folder.Write("lesson.txt", pData, nSize);
    STutorialContext Context;
    Context.pMatch = s_pMatch;
    std::unique_ptr<CTutorial> pTutorial = CTutorial::ReadFile(CString(Path.c_str()), Context);
    if (pTutorial)
        for (auto& pChapter : pTutorial->GetChapters())
        {
            pChapter->Activate();
            for (size_t i = 0; i < pChapter->GetPages().size() + 1 && !pChapter->IsOver(); ++i)
            {
                pChapter->GetCurrentPage()->HideAll();
                pChapter->NextPage(STutorialHost());
            }
        }
    // The same bytes as a lesson file of a folder.
    Folder.Write("lesson.cfg", pData, nSize);
    CChapterSetup Lessons(CString(Folder.GetPath().c_str()));
    return 0;
}
