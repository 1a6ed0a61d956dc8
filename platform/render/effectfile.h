#ifndef PALANDRY_PLATFORM_RENDER_EFFECTFILE_H
#define PALANDRY_PLATFORM_RENDER_EFFECTFILE_H

// Our effect files (".fx"): techniques of passes, each pass a vertex and a
// fragment program in GLSL 3.30 and a block of render states. Parameters are
// the programs' uniforms, set by name. The text form, line by line:
//
//     # a comment
//     technique RenderShadow
//     pass P0
//     state ZENABLE 1
//     state CULLMODE 1
//     vertex
//     ...GLSL lines...
//     endvertex
//     fragment
//     ...GLSL lines...
//     endfragment
//
// A technique runs to the next "technique" line; a pass to the next "pass"
// or "technique" line. Matrices are set as the graphics code holds them
// (Direct3D's rows), so "M * v" in GLSL is Direct3D's "v x M". A vertex
// program hands its Direct3D clip-space position through D3D_POSITION( p ),
// which the device defines after the "#version" line. The device's own
// transforms reach a program that declares them as the uniforms
// "d3d_World", "d3d_View", "d3d_Projection" and "d3d_WorldView".

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/renderdevice.h"

namespace render
{
struct SEffectPass
{
    std::string Name;
    std::vector<std::pair<ERenderState, uint32_t>> States;
    std::string VertexProgram;
    std::string FragmentProgram;
};

struct SEffectTechnique
{
    std::string Name;
    std::vector<SEffectPass> Passes;
};

class CEffectDescription
{
public:
    static const size_t MAX_SIZE = 1 << 20;

    // False with a message (and line) for text that is not an effect.
    bool Parse( const std::string& Text, std::string& Error );
    // Reads a file; false when it cannot be read or parsed.
    bool Load( const std::string& FileName, std::string& Error );

    const std::vector<SEffectTechnique>& GetTechniques() const { return _Techniques; }
    const SEffectTechnique* FindTechnique( const std::string& Name ) const;
    // Whether some program of the effect names the parameter as a uniform.
    bool DeclaresParameter( const std::string& Name ) const;

private:
    std::vector<SEffectTechnique> _Techniques;
};

// The render state of a name as written in a state line ("ZENABLE").
bool RenderStateByName( const std::string& Name, ERenderState& State );
} // namespace render

#endif
