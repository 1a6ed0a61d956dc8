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
    ~CStaticMesh();
    CStaticMesh( const CStaticMesh& ) = delete;
    CStaticMesh& operator=( const CStaticMesh& ) = delete;

    std::size_t GetVertexCount() const { return _Vertices.size() / 8; }
    std::size_t GetSubsetCount() const { return _Materials.size(); }
    const SMeshMaterial& GetMaterial( std::size_t nSubset ) const { return _Materials[nSubset]; }
    CVector3 GetPosition( std::size_t nVertex ) const;

    // Draws the triangles of one subset (none for a subset out of range).
    // The subsets go to the device's vertex buffers the first time it
    // draws one and are drawn from them after; a new device gets its own.
    render::EResult DrawSubset( render::IRenderDevice* pDevice, uint32_t nSubset ) const;
    // Gives the vertex buffers back (they are made again when needed).
    void ReleaseBuffers() const;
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
    // The buffers of the device (by its identity) that drew the mesh last;
    // a null entry is a subset drawn from memory.
    mutable uint64_t _nBufferDevice = 0;
    mutable std::vector<render::IVertexBuffer*> _Buffers;
};

#endif
