#ifndef MORVANE_GRAPHICSTYPES_STATICMESH_H
#define MORVANE_GRAPHICSTYPES_STATICMESH_H

// CStaticMesh: the meshes of a ".x" file joined into one, each placed by its
// frames, with one subset of triangles per material, as the mesh types draw
// and pick it.

#include <string>
#include <vector>

#include "foundation/string.h"
#include "platform/render/graphicstypes.h"
#include "platform/render/renderdevice.h"

namespace platform
{
struct TXFile;
}

// The folder of a mesh file's name: up to and including its last backslash,
// else its last slash; empty for a bare name. Texture names of the file are
// looked up in it.
CString MeshFolderOf( const CString& FileName );

struct SMeshMaterial
{
    render::SMaterial Material;
    // As the file names it (relative, '/' between folders), or empty.
    std::string TextureFile;
};

class CStaticMesh
{
public:
    // Position, normal and one texture coordinate pair per vertex.
    static const uint32_t FVF = render::FVF_XYZ | render::FVF_NORMAL | render::FVF_TEX1;
    static const uint32_t VERTEX_SIZE = 32;

    CStaticMesh() = default;
    explicit CStaticMesh( const platform::TXFile& File );

    std::size_t GetVertexCount() const { return _Vertices.size() / 8; }
    std::size_t GetSubsetCount() const { return _Materials.size(); }
    const SMeshMaterial& GetMaterial( std::size_t nSubset ) const { return _Materials[nSubset]; }
    CVector3 GetPosition( std::size_t nVertex ) const;

    // Draws the triangles of one subset (none for a subset out of range).
    render::EResult DrawSubset( render::IRenderDevice* pDevice, uint32_t nSubset ) const;
    // The nearest hit of the ray, in units of the direction's length, or
    // -1 for a miss.
    float Intersect( const CVector3& Origin, const CVector3& Direction ) const;
    void ComputeBoundingBox( CVector3& Min, CVector3& Max ) const;
    void ComputeBoundingSphere( CVector3& Centre, float& fRadius ) const;

private:
    std::vector<float> _Vertices;                 // 8 floats per vertex
    std::vector<uint32_t> _Indices;               // 3 per triangle
    std::vector<SMeshMaterial> _Materials;
    std::vector<std::vector<float>> _SubsetVertices;   // each subset's triangles, unrolled
};

#endif
