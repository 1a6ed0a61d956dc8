#ifndef PALANDRY_TESTS_GUI_GUIFIXTURE_H
#define PALANDRY_TESTS_GUI_GUIFIXTURE_H

// What the GUI tests share: a font of fixed advance (every character 8
// pixels wide, rows 16 high), so the text algorithms can be checked to the
// pixel, and a graphics object on the recording device.

#include <memory>

#include "application/graphicssettings.h"
#include "graphics/graphics.h"
#include "graphicstypes/d3dfont.h"
#include "platform/render/recordingdevice.h"

class CFixedFont : public CD3DFont
{
public:
    explicit CFixedFont( int nAdvance = 8, unsigned int nHeight = 16 )
        : CD3DFont( nullptr ), _nAdvance( nAdvance ), _nRowHeight( nHeight )
    {
    }
    unsigned int GetHeight() const override { return _nRowHeight; }
    int GetTextWidth( CString Text ) override { return _nAdvance * Text.GetLength(); }

private:
    int _nAdvance;
    unsigned int _nRowHeight;
};

inline std::unique_ptr<CGraphics> MakeRecordingGraphics()
{
    static CGraphicsSettings s_Settings;
    return std::make_unique<CGraphics>( new render::CRecordingDevice( 1024, 768 ), &s_Settings );
}

#endif
