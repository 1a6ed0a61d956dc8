/*
 * Keeps the player's picture preferences beside the capabilities measured on the machine. A
 * replaceable probe, shared by the whole program, reports raw findings, and DetectHardware turns
 * them into the stored processing mode, shader versions and memory amount. Preferences take
 * another path: ReadToken stores one key at a time and clamps after each, and Write puts out the
 * preferences but not the measurements. FitToDesktop depends on whether a size was read, so it
 * belongs after the parsing. The interface scale is worked out on demand from the current size.
 */
#include "application/graphicssettings.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "foundation/writer.h"
#include "platform/window/window.h"

CHardwareProbe::~CHardwareProbe() = default;

THardwareCaps CBaselineHardwareProbe::Probe()
{
    // These are fixed figures and no device is asked. bVideoMemoryKnown stays false, so
    // ApplyHardwareCaps falls back to DEFAULT_VIDEO_MEMORY.
    THardwareCaps Caps;
    Caps.bHardwareVertexProcessing = true;
    Caps.bMixedVertexProcessing = true;
    Caps.bSoftwareVertexProcessing = true;
    Caps.bTransformAndLighting = true;
    Caps.nMaxAnisotropy = 16;
    Caps.nVertexShaderVersion = 0x300;
    Caps.nPixelShaderVersion = 0x300;
    Caps.nMaxSimultaneousTextures = 16;
    Caps.nMaxVertexBlendMatrices = 4;
    Caps.nMaxVertexBlendMatrixIndex = 255;
    Caps.nMaxTextureBlendStages = 8;
    return Caps;
}

namespace
{

// Returns a reference, so that the getter and the setter work on the same owner. The static is
// made at the first call, which keeps it usable during the start-up of other static objects.
std::unique_ptr<CHardwareProbe>& AccessProbe()
{
    static std::unique_ptr<CHardwareProbe> s_pProbe;
    return s_pProbe;
}

} // namespace

CHardwareProbe* GetHardwareProbe()
{
    std::unique_ptr<CHardwareProbe>& pProbe = AccessProbe();
    // Also true after SetHardwareProbe was given null, which is how the baseline comes back.
    if ( !pProbe )
        pProbe.reset( new CBaselineHardwareProbe );
    return pProbe.get();
}

void SetHardwareProbe( CHardwareProbe* pProbe )
{
    std::unique_ptr<CHardwareProbe>& pInstalled = AccessProbe();
    // Resetting a unique_ptr to the pointer it already holds would delete the probe and keep its
    // dead address, so installing the same probe again does nothing. Installing another deletes
    // the old one, and pointers got earlier from GetHardwareProbe then dangle.
    if ( pInstalled.get() != pProbe )
        pInstalled.reset( pProbe );
}

// The 1024x768 size is provisional: _bSizeGiven starts false, so FitToDesktop replaces it unless a
// settings file names a size.
CGraphicsSettings::CGraphicsSettings()
    : _nVideoMemory( 0 ), _nVertexProcessing( 0 ), _bTransformAndLighting( false ), _nMaxAnisotropy( 0 ),
      _nVertexShaderVersion( 0 ), _nPixelShaderVersion( 0 ), _Size( 1024, 768 ), _nRefreshRate( 0 ),
      _bFullScreen( true ), _bFirstRun( true ), _nUserAnisotropy( 0 ), _bShadows( true ),
      _bAntiAliasGeometry( false ), _bDynamicLights( false ), _fGamma( 50.0f )
{
}

void CGraphicsSettings::DetectHardware()
{
    ApplyHardwareCaps( GetHardwareProbe()->Probe() );
}

void CGraphicsSettings::ApplyHardwareCaps( const THardwareCaps& Caps )
{
    const uint64_t nBytes = Caps.bVideoMemoryKnown ? Caps.nVideoMemoryBytes : DEFAULT_VIDEO_MEMORY;
    // Divides by a million, not by 1048576, so the default 67108864 bytes give 67. The cap is
    // applied before the cast because a 64-bit amount could exceed an int.
    _nVideoMemory = static_cast<int>( std::min<uint64_t>( nBytes / 1000000, 0x7FFFFFFF ) );
    if ( Caps.bVideoMemoryKnown )
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Video memory amount: " << _nVideoMemory << "MB" << std::endl;
    else
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Video memory amount: " << _nVideoMemory
                                          << "MB (assumed: the driver does not tell)" << std::endl;

    // The best mode wins: 2 is hardware, 1 mixed, 0 software. With none of them the throw leaves
    // the first-run flag as it was.
    if ( Caps.bHardwareVertexProcessing )
        _nVertexProcessing = 2;
    else if ( Caps.bMixedVertexProcessing )
        _nVertexProcessing = 1;
    else if ( Caps.bSoftwareVertexProcessing )
        _nVertexProcessing = 0;
    else
        throw CD3DException( __LINE__, __FILE__, "Couldn't create Device!" );

    _nMaxAnisotropy = Caps.nMaxAnisotropy;
    _nVertexShaderVersion = Caps.nVertexShaderVersion & 0xFFFF;
    _nPixelShaderVersion = Caps.nPixelShaderVersion & 0xFFFF;
    _bTransformAndLighting = Caps.bTransformAndLighting;
    // Hardware processing with fewer than four blend matrices drops straight to software, not to
    // mixed; a mode of 1 is left alone.
    if ( Caps.nMaxVertexBlendMatrices < 4 && _nVertexProcessing == 2 )
        _nVertexProcessing = 0;

    MORVANE_LOG( LOG_KERNEL_RELEASE ) << ( _bTransformAndLighting ? "Support for T&L found."
                                                                  : "No support for T&L! T&L needed for this game to run..." )
                                      << std::endl;
    MORVANE_LOG( LOG_KERNEL_RELEASE ) << "MaxSimultaneousTextures: " << Caps.nMaxSimultaneousTextures << std::endl;
    MORVANE_LOG( LOG_KERNEL_RELEASE ) << "MaxVertexBlendMatrices: " << Caps.nMaxVertexBlendMatrices << std::endl;
    MORVANE_LOG( LOG_KERNEL_RELEASE ) << "MaxVertexBlendMatrixIndex: " << Caps.nMaxVertexBlendMatrixIndex << std::endl;
    MORVANE_LOG( LOG_KERNEL_RELEASE ) << "MaxTextureBlendStages: " << Caps.nMaxTextureBlendStages << std::endl;
    {
        // A named stream lets the optional maximum join the same log line.
        CLogStream Line = GetLogger()->CreateStream( __FILE__, __LINE__, LOG_KERNEL_RELEASE );
        Line << "Support for Anisotropic filtering " << ( _nMaxAnisotropy == 0 ? " not " : "" ) << "found.";
        if ( _nMaxAnisotropy > 0 )
            Line << "\tMax Anisotropic filtering: " << _nMaxAnisotropy;
        Line << std::endl;
    }
    // Must come before the two version lines below: without transform and lighting both versions
    // become 0, which means none, and neither is logged.
    if ( !_bTransformAndLighting )
        _nVertexShaderVersion = _nPixelShaderVersion = 0;
    // The high byte is the major version and the low byte the minor, so 0x300 is logged as 3.0.
    if ( _nVertexShaderVersion != 0 )
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Vertex Shader version: " << ( _nVertexShaderVersion >> 8 ) << "."
                                          << ( _nVertexShaderVersion & 0xFF ) << std::endl;
    if ( _nPixelShaderVersion != 0 )
        MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Pixel Shader version: " << ( _nPixelShaderVersion >> 8 ) << "."
                                          << ( _nPixelShaderVersion & 0xFF ) << std::endl;
    _bFirstRun = false;
}

int CGraphicsSettings::GetVideoMemory() const
{
    MORVANE_ASSERT( !_bFirstRun );
    return _nVideoMemory;
}

// Looks for an entry of exactly this size. 1920x1080 at 60 and then at 75 gives one mode with the
// rates 60 and 75; a rate that is already listed is appended again.
void CGraphicsSettings::AddDisplayMode( int nWidth, int nHeight, int nRefreshRate )
{
    for ( CDisplayMode& Mode : _DisplayModes )
    {
        if ( Mode.nWidth == nWidth && Mode.nHeight == nHeight )
        {
            Mode.RefreshRates.push_back( nRefreshRate );
            return;
        }
    }
    _DisplayModes.push_back( CDisplayMode{ nWidth, nHeight, { nRefreshRate } } );
}

void CGraphicsSettings::EnumerateDisplayModes( const std::vector<CDisplayMode>& Modes )
{
    for ( const CDisplayMode& Mode : Modes )
    {
        for ( int nRate : Mode.RefreshRates )
        {
            // Each rate is judged by itself, so 1280x1024 with 50, 60 and 0 keeps 60 and 0. A size
            // none of whose rates pass gets no entry at all.
            if ( Mode.nWidth > 1023 && ( nRate > 59 || nRate == 0 ) )
                AddDisplayMode( Mode.nWidth, Mode.nHeight, nRate );
        }
    }
}

void CGraphicsSettings::EnumerateDisplayModes()
{
    std::vector<CDisplayMode> Modes;
    // The platform lists one rate per entry; AddDisplayMode later gathers entries of the same size
    // into one mode.
    for ( const TDisplayModeInfo& Mode : PlatformListDisplayModes() )
        Modes.push_back( CDisplayMode{ Mode.nWidth, Mode.nHeight, { Mode.nRefreshRate } } );
    EnumerateDisplayModes( Modes );
}

void CGraphicsSettings::Write( CWriter& Writer ) const
{
    CPersistent::Write( Writer );
    Writer.WriteObject( KW_size, _Size );
    Writer.WriteInt( KW_refreshRate, _nRefreshRate );
    Writer.WriteBool( KW_fullScreen, _bFullScreen );
    Writer.WriteBool( KW_firstRun, _bFirstRun );
    Writer.WriteInt( KW_userAnisotropy, _nUserAnisotropy );
    Writer.WriteBool( KW_shadows, _bShadows );
    Writer.WriteBool( KW_anti_alias_geometry, _bAntiAliasGeometry );
    Writer.WriteBool( KW_dynamic_lights, _bDynamicLights );
    Writer.WriteFloat( KW_gamma, _fGamma );
    // Left out at 0, which is also the value a new object starts with, so a missing key reads back
    // as following the window.
    if ( _nInterfaceScale != 0 )
        Writer.WriteInt( KW_interface_scale, _nInterfaceScale );
}

void CGraphicsSettings::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_size:
        Parser.ReadObject( _Size );
        // Remembers that the size came from the file and is not the constructor's, which
        // FitToDesktop needs to tell apart.
        _bSizeGiven = true;
        break;
    case KW_refreshRate:
        Parser.ReadInt( _nRefreshRate );
        break;
    case KW_fullScreen:
        Parser.ReadBool( _bFullScreen );
        break;
    case KW_firstRun:
        Parser.ReadBool( _bFirstRun );
        break;
    case KW_userAnisotropy:
        Parser.ReadInt( _nUserAnisotropy );
        break;
    case KW_shadows:
        Parser.ReadBool( _bShadows );
        break;
    case KW_anti_alias_geometry:
        Parser.ReadBool( _bAntiAliasGeometry );
        break;
    case KW_dynamic_lights:
        Parser.ReadBool( _bDynamicLights );
        break;
    case KW_gamma:
        Parser.ReadFloat( _fGamma );
        break;
    case KW_interface_scale:
        Parser.ReadInt( _nInterfaceScale );
        break;
    default:
        CPersistent::ReadToken( Parser, nKey );
        break;
    }
    // Clamping after each key keeps the object in range even when reading stops halfway through
    // the block.
    ClampValues();
}

void CGraphicsSettings::OnEnd()
{
    ClampValues();
}

void CGraphicsSettings::FitToDesktop( int nWidth, int nHeight )
{
    // A desktop below the smallest allowed size, or one reported as 0, changes nothing, not even
    // the flag.
    if ( nWidth < MIN_WIDTH || nHeight < MIN_HEIGHT )
        return;
    // Both sides are replaced together: 1280x1024 on a 1920x1000 desktop becomes 1920x1000, while
    // a given 800x600 stays.
    if ( !_bSizeGiven || _Size.x > nWidth || _Size.y > nHeight )
        _Size = CPoint( nWidth, nHeight );
    _bSizeGiven = true;
}

// Each value is clamped by itself, so a size of 500x2000 becomes 640x2000. An interface scale of
// -5 becomes 0, 50 becomes 100 and 400 becomes 300. Running it twice changes nothing more.
void CGraphicsSettings::ClampValues()
{
    _Size.x = std::clamp( _Size.x, MIN_WIDTH, MAX_SIZE );
    _Size.y = std::clamp( _Size.y, MIN_HEIGHT, MAX_SIZE );
    // 0 is the default rate; a display may also report it as unknown.
    _nRefreshRate = std::clamp( _nRefreshRate, 0, MAX_REFRESH_RATE );
    _nUserAnisotropy = std::clamp( _nUserAnisotropy, 0, MAX_ANISOTROPY );
    // std::clamp would let NaN through, so anything that is not finite takes the default instead.
    _fGamma = std::isfinite( _fGamma ) ? std::clamp( _fGamma, 0.0f, 100.0f ) : 50.0f;
    // 0 follows the window; a scale asked for is at least 100 %.
    _nInterfaceScale = _nInterfaceScale <= 0 ? 0 : std::clamp( _nInterfaceScale, 100, MAX_INTERFACE_SCALE );
}

float CGraphicsSettings::GetInterfaceScale( int nWidth, int nHeight ) const
{
    if ( nWidth <= 0 || nHeight <= 0 )
        return 1.0f;
    // The largest scale that still leaves 1024x768 units: 2560x1440 gives the least of 2.5, 1.875
    // and 3, so 1.875, while 1280x1440 is held to 1.25 by its width.
    const float fMost = std::min( { float( nWidth ) / 1024.0f, float( nHeight ) / 768.0f,
                                    float( MAX_INTERFACE_SCALE ) / 100.0f } );
    const float fWanted = _nInterfaceScale > 0 ? float( _nInterfaceScale ) / 100.0f : float( nHeight ) / 768.0f;
    // The lower bound is applied last because fMost can be below 1: at 800x600 it is about 0.78
    // and the result is still 1. The result is therefore never zero and can be divided by.
    return std::max( 1.0f, std::min( fWanted, fMost ) );
}

CPoint CGraphicsSettings::GetInterfaceSize() const
{
    const float fScale = GetInterfaceScale();
    // Rounds to the nearest unit: 2560x1440 at 1.875 gives 1365x768.
    return CPoint( int( std::lround( float( _Size.x ) / fScale ) ), int( std::lround( float( _Size.y ) / fScale ) ) );
}
