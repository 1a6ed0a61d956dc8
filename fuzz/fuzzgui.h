#pragma once

// What the GUI fuzz targets share: the input read as a GUI definition file
// into a manager that draws on a recording device, widgets made from the
// types it defines (which kinds is each target's choice), a few frames
// stepped and the manager cleared again.

#include "fuzzsupport.h"

#include "application/graphicssettings.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "gui/gui.h"
#include "platform/render/recordingdevice.h"
#include "system/inputdevice.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A mouse or keyboard that stays where the target puts it.
class CFuzzInput : public CInputDevice
{
public:
    bool Update() override { return true; }
    CPoint GetPosition() override { return _Position; }
    bool IsLeftButtonDown() override { return _bLeft; }
    CPoint _Position;
    bool _bLeft = false;
};

// Makes the widgets of one type; the scene takes windows.
using TFuzzGuiMaker = std::function<void(CGui& Gui, CScene& Scene, const CString& Name, CGuiType* pType)>;
// Steps the manager through its frames.
using TFuzzGuiSteps = std::function<void(CGraphics& Graphics, CGui& Gui)>;

// Writes the input into the folder, reads it into a manager on a recording
// device of the size, hands the first nMaxTypes types it defines to Make,
// runs Steps and clears the manager. A broken definition is logged and
// left out by the reader, so an assertion stops the run; only the graphics
// object's reports of a sprite type or a font it lacks are let through (the
// input's widgets name pictures and fonts no graphics file here defines, and
// get an inert sprite or no text).
inline const bool g_bMissingGraphicsReported =
    (ReportedAssertions().insert("pType@graphics"), ReportedAssertions().insert("Result@graphics"), true);

// The graphics settings of the GUI targets: no shadows, or every input's
// graphics object would make a 2048x2048 shadow map that no widget uses.
inline CGraphicsSettings& FuzzGuiSettings()
{
    static CGraphicsSettings s_Settings;
    static const bool s_bQuiet = (s_Settings.SetShadows(false), true);
    (void)s_bQuiet;
    return s_Settings;
}

inline void FuzzGuiFile(CFuzzFolder& Folder, const uint8_t* pData, size_t nSize, int nWidth, int nHeight,
                        size_t nMaxTypes, const TFuzzGuiMaker& Make, const TFuzzGuiSteps& Steps)
{
    CGraphicsSettings& Settings = FuzzGuiSettings();
    const std::string Path = Folder.Write("guitypes.txt", pData, nSize);
    CGraphics Graphics(new render::CRecordingDevice(nWidth, nHeight), &Settings);
    CScene Scene;
    CGui Gui(&Graphics, nullptr);
    Gui.ReadFile(CString(Path.c_str()));
    std::vector<CString> Names;
    Gui.GetRegistry().ForEach([&](CGuiType* pType) {
        if (pType && Names.size() < nMaxTypes)
            Names.push_back(pType->GetName());
    });
    for (const CString& Name : Names)
        Make(Gui, Scene, Name, Gui.GetType(Name));
    Steps(Graphics, Gui);
    Gui.Clear();
}
