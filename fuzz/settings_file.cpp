// Fuzz target: "settings.txt" as the client reads it at start-up, then
// written back and read again: what was read writes the same file as what
// is read back from that writing. The settings find their file through the
// system configuration, as the client does: without one installed the file
// "does not exist" and nothing is read.
#include "fuzzsupport.h"

#include "clientbase/gamesettings.h"
#include "foundation/exception.h"
#include "system/mswindxsysconfig.h"
#include "system/systemconfig.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
std::string ReadWholeFile(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static CMsWinDxSysConfig s_Config;
    static const bool s_bInstalled = (SetSystemConfig(&s_Config), true);
    (void)s_bInstalled;
    static CFuzzFolder Folder("settings");
    const std::string Path = Folder.Write("settings.txt", pData, nSize);
    if (!GetSystemConfig()->FileExists(CString(Path.c_str())))
        std::abort(); // the target would read nothing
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
    const std::string Rewritten = Folder.GetPath() + "/rewritten.txt";
    Again.Save(CString(Rewritten.c_str()));
    if (ReadWholeFile(Copy) != ReadWholeFile(Rewritten))
        std::abort();
    return 0;
}
