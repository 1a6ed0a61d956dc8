#ifndef MORVANE_GRAPHICSTYPES_SKINNING_H
#define MORVANE_GRAPHICSTYPES_SKINNING_H

// Skinning on the processor: the fallback for meshes whose bones the vertex
// program cannot take. A skin lists for every vertex the bones that move it
// with their weights; posing it moves each vertex by the weighted sum of its
// bones' matrices (each the bone's offset times the bone frame's combined
// matrix). A vertex that no bone moves keeps its place.

#include "graphicstypes/transformmath.h"

#include <cstdint>
#include <vector>

namespace graphicstypes
{

class CSkin
{
public:
    struct TInfluence
    {
        std::uint32_t nBone;
        float Weight;
    };

    // A skin over nVertices vertices and nBones bones; influences naming
    // vertices or bones outside these counts are left out.
    CSkin( std::size_t nVertices, std::size_t nBones );
    void AddInfluence( std::uint32_t nVertex, std::uint32_t nBone, float Weight );

    std::size_t GetVertexCount() const { return _First.size() - 1; }
    std::size_t GetBoneCount() const { return _nBones; }
    // The largest number of bones that move one vertex.
    std::size_t GetMaxInfluences() const;
    // The bones that move a vertex with their weights, in the order added.
    const TInfluence* GetInfluences( std::size_t nVertex, std::size_t& nCount );

    // Poses positions (x, y, z each) and, when given, normals with one
    // matrix per bone (at least GetBoneCount()). Normals are moved by the
    // matrices' rotation parts and made unit length again.
    void Apply( const TMatrix4* pBoneMatrices, const float* pPositions, float* pOutPositions,
                const float* pNormals = nullptr, float* pOutNormals = nullptr );

private:
    void Compact();

    std::size_t _nBones;
    std::vector<std::vector<TInfluence>> _Pending;
    std::vector<std::uint32_t> _First;     // per vertex, into _Influences
    std::vector<TInfluence> _Influences;
    bool _bCompact = false;
};

} // namespace graphicstypes

#endif
