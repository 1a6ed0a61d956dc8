#ifndef MORVANE_APPLICATION_GRAPHICSSETTINGS_H
#define MORVANE_APPLICATION_GRAPHICSSETTINGS_H

// CGraphicsSettings: the graphics block of the settings file (resolution,
// refresh rate, full screen, anisotropy, shadows, geometry anti-aliasing,
// dynamic lights, gamma) and the capabilities that the hardware detection
// measures at every start (video memory, vertex processing, transform and
// lighting, maximum anisotropy, shader versions).

#include <cstdint>
#include <vector>

#include "foundation/persistent.h"
#include "foundation/point.h"

struct CDisplayMode
{
    int nWidth = 0;
    int nHeight = 0;
    std::vector<int> RefreshRates;
};

// What a probe of the graphics hardware found. Shader versions hold the
// major version in bits 8-15 and the minor in bits 0-7.
struct THardwareCaps
{
    // False when the amount of video memory could not be read.
    bool bVideoMemoryKnown = false;
    uint64_t nVideoMemoryBytes = 0;
    // Vertex processing modes a device could be made with.
    bool bHardwareVertexProcessing = false;
    bool bMixedVertexProcessing = false;
    bool bSoftwareVertexProcessing = false;
    bool bTransformAndLighting = false;
    int nMaxAnisotropy = 0;
    int nVertexShaderVersion = 0;
    int nPixelShaderVersion = 0;
    int nMaxSimultaneousTextures = 0;
    int nMaxVertexBlendMatrices = 0;
    int nMaxVertexBlendMatrixIndex = 0;
    int nMaxTextureBlendStages = 0;
};

// Measures the graphics hardware; the renderer installs the probe that
// knows its device.
class CHardwareProbe
{
public:
    virtual ~CHardwareProbe();
    // Throws when the hardware cannot be reached at all.
    virtual THardwareCaps Probe() = 0;
};

// What the OpenGL 3.3 renderer needs of any device it starts on; the
// video memory is left unknown.
class CBaselineHardwareProbe : public CHardwareProbe
{
public:
    THardwareCaps Probe() override;
};

// The installed probe (a CBaselineHardwareProbe until another is set).
CHardwareProbe* GetHardwareProbe();
// Installs the probe (owned); null restores the baseline.
void SetHardwareProbe( CHardwareProbe* pProbe );

class CGraphicsSettings : public CPersistent
{
public:
    // The amount assumed when the video memory cannot be read.
    static constexpr uint64_t DEFAULT_VIDEO_MEMORY = 67108864;
    // The limits a settings file is held to.
    static constexpr int MIN_WIDTH = 640, MIN_HEIGHT = 480, MAX_SIZE = 16384;
    static constexpr int MAX_REFRESH_RATE = 1000;
    static constexpr int MAX_ANISOTROPY = 16;
    static constexpr int MAX_INTERFACE_SCALE = 300;

    CGraphicsSettings();

    // Measures the hardware through the installed probe and clears the
    // first-run flag. Throws CD3DException "Couldn't create Device!" when no
    // vertex processing mode works.
    virtual void DetectHardware();
    // What the detection does with a probe's findings.
    void ApplyHardwareCaps( const THardwareCaps& Caps );
    // Millions of bytes; asserts that the detection has run.
    int GetVideoMemory() const;

    // Appends the rate to the mode of that size, or a new mode.
    void AddDisplayMode( int nWidth, int nHeight, int nRefreshRate );
    // Keeps the modes of at least 1024 pixels wide and 60 Hz, or of a rate
    // the display does not tell (0).
    void EnumerateDisplayModes( const std::vector<CDisplayMode>& Modes );
    // The same over the modes of the main display.
    void EnumerateDisplayModes();
    const std::vector<CDisplayMode>& GetDisplayModes() const { return _DisplayModes; }

    const CPoint& GetSize() const { return _Size; }
    void SetSize( const CPoint& Size ) { _Size = Size; }
    // Fits the picture's size to the desktop the window opens on: a first
    // start, whose settings name no size, takes the desktop's own size, and
    // a size larger than the desktop in either direction becomes the
    // desktop's, so that no part of the window is cut off.
    void FitToDesktop( int nWidth, int nHeight );
    int GetRefreshRate() const { return _nRefreshRate; }
    void SetRefreshRate( int nRate ) { _nRefreshRate = nRate; }
    bool IsFullScreen() const { return _bFullScreen; }
    void SetFullScreen( bool bFullScreen ) { _bFullScreen = bFullScreen; }
    bool IsFirstRun() const { return _bFirstRun; }
    int GetUserAnisotropy() const { return _nUserAnisotropy; }
    void SetUserAnisotropy( int n ) { _nUserAnisotropy = n; }
    bool GetShadows() const { return _bShadows; }
    void SetShadows( bool b ) { _bShadows = b; }
    bool GetAntiAliasGeometry() const { return _bAntiAliasGeometry; }
    void SetAntiAliasGeometry( bool b ) { _bAntiAliasGeometry = b; }
    bool GetDynamicLights() const { return _bDynamicLights; }
    void SetDynamicLights( bool b ) { _bDynamicLights = b; }
    float GetGamma() const { return _fGamma; }
    // The interface scale asked for, in percent; 0 follows the window.
    int GetInterfaceScalePercent() const { return _nInterfaceScale; }
    void SetInterfaceScalePercent( int nPercent ) { _nInterfaceScale = nPercent; ClampValues(); }
    // How many pixels of a picture of the height and width one unit of the
    // interface takes. The interface is laid out for 1024x768: it grows
    // with the height (1 up to 768 lines, 1.875 at 1440), at most 3, and
    // never so far that less than 1024x768 units remain (a narrow window
    // grows it less). A scale asked for is held to the same bounds.
    float GetInterfaceScale( int nWidth, int nHeight ) const;
    float GetInterfaceScale() const { return GetInterfaceScale( _Size.x, _Size.y ); }
    // The picture's size in units of the interface scale.
    CPoint GetInterfaceSize() const;
    void SetGamma( float f ) { _fGamma = f; }
    int GetVertexProcessing() const { return _nVertexProcessing; }
    bool HasTransformAndLighting() const { return _bTransformAndLighting; }
    int GetMaxAnisotropy() const { return _nMaxAnisotropy; }
    int GetVertexShaderVersion() const { return _nVertexShaderVersion; }
    int GetPixelShaderVersion() const { return _nPixelShaderVersion; }

    void Write( CWriter& Writer ) const override;
    void ReadToken( CParser& Parser, int nKey ) override;
    // Brings values read from a file into range.
    void OnEnd() override;
    void ClampValues();

private:
    int _nVideoMemory;
    std::vector<CDisplayMode> _DisplayModes;
    int _nVertexProcessing;
    bool _bTransformAndLighting;
    int _nMaxAnisotropy;
    int _nVertexShaderVersion;
    int _nPixelShaderVersion;
    CPoint _Size;
    // Whether the settings file named a size.
    bool _bSizeGiven = false;
    int _nRefreshRate;
    bool _bFullScreen;
    bool _bFirstRun;
    int _nUserAnisotropy;
    bool _bShadows;
    bool _bAntiAliasGeometry;
    bool _bDynamicLights;
    float _fGamma;
    int _nInterfaceScale = 0;
};

#endif
