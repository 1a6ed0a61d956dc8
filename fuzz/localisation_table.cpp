// Fuzz target: the localisation table, loaded from disc as the game loads
// it, then looked up, rendered and written back.
#include "fuzzsupport.h"

#include "foundation/blob.h"
#include "foundation/file.h"
#include "foundation/internationalizedtext.h"
#include "foundation/localisation.h"
#include "foundation/memoryfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static CFuzzFolder Folder("localisation");
    const std::string Path = Folder.Write("text.csv", pData, nSize);
    for (int nMode : {FILE_MODE_TEXT, FILE_MODE_UTF16}) {
        {
            CDiscFile File(CString(Path.c_str()), nMode, false);
            LoadTextDatabase(File);
        }
        CTextDatabase& Db = GetTextDatabase();
        for (int nLanguage = 0; nLanguage <= 4; ++nLanguage)
            Db.GetText(CString("gamemodel\\palandrytime.cpp"), CString("Spring"))
                .GetText(CGrammar(0, 0, 0, nLanguage));
        CBlob Saved;
        {
            CMemoryFile Out(&Saved, true, FILE_MODE_UTF16);
            SaveTextDatabase(Out);
        }
        SetTextDatabase(nullptr);
    }
    return 0;
}
