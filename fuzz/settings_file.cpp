// Fuzz target: "settings.txt" as the client reads it at start-up, then
// written back and read again.
#include "fuzzsupport.h"

#include "client/gamesettings.h"
#include "foundation/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static CFuzzFolder Folder("settings");
    const std::string Path = Folder.Write("settings.txt", pData, nSize);
    CGameSettings Settings;
    try {
        Settings.Load(CString(Path.c_str()));
    } catch (const CException&) {
        return 0;
    }
    const std::string Copy = Folder.GetPath() + "/copy.txt";
    Settings.Save(CString(Copy.c_str()));
    CGameSettings Again;
    Again.Load(CString(Copy.c_str()));
    return 0;
}
