// Fuzz target: a map folder, loaded from disc as the game loads one. The
// input is the definition, optionally followed by a line "%%" and a variant
// (starting position) file.
#include "fuzzgame.h"

#include "gamemodel/mapdefinition.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static CFuzzFolder Folder("map");
    FuzzGame();
    Folder.Clear();
    static const char SEPARATOR[] = "\n%%\n";
    const uint8_t* pEnd = pData + nSize;
    const uint8_t* pSplit = std::search(pData, pEnd, SEPARATOR, SEPARATOR + std::strlen(SEPARATOR));
    Folder.Write("definition.txt", pData, size_t(pSplit - pData));
    Folder.Write("setup.txt", pData, 0);
    if (pSplit != pEnd) {
        const uint8_t* pVariant = pSplit + std::strlen(SEPARATOR);
        Folder.Write("variant_fuzz.txt", pVariant, size_t(pEnd - pVariant));
    }
    std::unique_ptr<TMapDefinition> pDefinition(LoadMapDefinition(CString(Folder.GetPath().c_str()), nullptr));
    if (pDefinition) {
        // A map that loads must restrict to its own provinces as well.
        TProvinceNameList Names;
        for (TProvince* pProvince : pDefinition->GetMap()->GetProvinces())
            Names.push_back(pProvince->GetName());
        std::unique_ptr<TMapDefinition> pRestricted(LoadMapDefinition(CString(Folder.GetPath().c_str()), &Names));
    }
    return 0;
}
