/*
 * Flattens the frame tree of a parsed ".x" file into one vertex and index list, then unrolls the
 * triangles into one float array per material. Drawing uses the unrolled arrays, copied into
 * vertex buffers on demand; ray tests and bounds read the shared lists and need no device. The
 * constructor alone fills these lists, so the buffers are a mere cache that can be dropped and
 * rebuilt at any moment.
 */
#include "graphicstypes/staticmesh.h"

#include "platform/render/d3dxmath.h"
#include "graphicstypes/transformmath.h"
#include "platform/mesh/xfile.h"

#include <cmath>
#include <cstring>
#include <functional>

CString MeshFolderOf( const CString& FileName )
{
    int nCut = FileName.ReverseFind( u'\\' );
    if ( nCut < 0 )
        nCut = FileName.ReverseFind( u'/' );
    return nCut < 0 ? CString() : FileName.SubString( 0, nCut + 1 );
}

CStaticMesh::CStaticMesh( const platform::TXFile& File )
{
    std::vector<uint32_t> Attributes;
    std::function<void( const platform::TXFrame&, const graphicstypes::TMatrix4& )> Add =
        [&]( const platform::TXFrame& Frame, const graphicstypes::TMatrix4& Parent ) {
            graphicstypes::TMatrix4 Local;
            std::copy( Frame.Transform.m, Frame.Transform.m + 16, Local.m );
            // Combined gathers the transforms from the root down to this frame. Vertices are
            // placed with it once, here, so drawing and picking need no frame matrices.
            const graphicstypes::TMatrix4 Combined = graphicstypes::Multiply( Local, Parent );
            for ( const platform::TXMesh& Mesh : Frame.Meshes )
            {
                // Both bases must be read before this mesh appends anything, because its indices
                // and attributes count from its own first vertex and material. With 24 vertices
                // already stored, its index 5 becomes 29.
                const uint32_t nBase = static_cast<uint32_t>( GetVertexCount() );
                const uint32_t nMaterialBase = static_cast<uint32_t>( _Materials.size() );
                for ( std::size_t v = 0; v < Mesh.GetVertexCount(); ++v )
                {
                    float p[3], n[3] = { 0, 0, 0 };
                    graphicstypes::TransformPoint( Combined, &Mesh.Positions[v * 3], p );
                    // Normals are used only when there is one per position; otherwise the vertex
                    // keeps a zero normal.
                    if ( Mesh.Normals.size() == Mesh.Positions.size() )
                        graphicstypes::TransformDirection( Combined, &Mesh.Normals[v * 3], n );
                    // Needs exactly one coordinate pair per vertex, else the whole mesh gets 0, 0.
                    const float u = Mesh.TexCoords.size() / 2 == Mesh.GetVertexCount() ? Mesh.TexCoords[v * 2] : 0.0f;
                    const float t = Mesh.TexCoords.size() / 2 == Mesh.GetVertexCount() ? Mesh.TexCoords[v * 2 + 1] : 0.0f;
                    _Vertices.insert( _Vertices.end(), { p[0], p[1], p[2], n[0], n[1], n[2], u, t } );
                }
                for ( uint32_t nIndex : Mesh.Indices )
                    _Indices.push_back( nBase + nIndex );
                // A mesh that follows 3 stored materials has its attribute 1 turned into subset 4.
                for ( uint32_t nAttribute : Mesh.Attributes )
                    Attributes.push_back( nMaterialBase + nAttribute );
                for ( const platform::TXMaterial& Source : Mesh.Materials )
                {
                    SMeshMaterial Material;
                    Material.Material.Diffuse = { Source.Diffuse[0], Source.Diffuse[1], Source.Diffuse[2], Source.Diffuse[3] };
                    Material.Material.Specular = { Source.Specular[0], Source.Specular[1], Source.Specular[2], 1 };
                    Material.Material.Emissive = { Source.Emissive[0], Source.Emissive[1], Source.Emissive[2], 1 };
                    Material.Material.Power = Source.Power;
                    Material.TextureFile = Source.TextureFile;
                    _Materials.push_back( Material );
                }
            }
            for ( const platform::TXFrame& Child : Frame.Children )
                Add( Child, Combined );
        };
    Add( File.Root, graphicstypes::TMatrix4() );
    _SubsetVertices.resize( _Materials.size() );
    // Attributes holds one entry per triangle in the order of the index triples, so entry t owns
    // indices t * 3 to t * 3 + 2. This relies on every mesh bringing one attribute per triangle.
    for ( std::size_t t = 0; t < Attributes.size(); ++t )
    {
        // A triangle without a material joins no subset and is not drawn, but it stays in
        // _Indices, where Intersect can still hit it.
        if ( Attributes[t] >= _SubsetVertices.size() )
            continue;
        for ( int c = 0; c < 3; ++c )
        {
            const float* pVertex = &_Vertices[static_cast<std::size_t>( _Indices[t * 3 + c] ) * 8];
            _SubsetVertices[Attributes[t]].insert( _SubsetVertices[Attributes[t]].end(), pVertex, pVertex + 8 );
        }
    }
}

CVector3 CStaticMesh::GetPosition( std::size_t nVertex ) const
{
    return CVector3( _Vertices[nVertex * 8], _Vertices[nVertex * 8 + 1], _Vertices[nVertex * 8 + 2] );
}

CStaticMesh::~CStaticMesh()
{
    ReleaseBuffers();
}

// Const because it touches only the mutable cache. Resetting the identity to 0 makes the next
// DrawSubset build the buffers again, which relies on no device having identity 0.
void CStaticMesh::ReleaseBuffers() const
{
    for ( render::IVertexBuffer* pBuffer : _Buffers )
        if ( pBuffer )
            pBuffer->Release();
    _Buffers.clear();
    _nBufferDevice = 0;
}

render::EResult CStaticMesh::DrawSubset( render::IRenderDevice* pDevice, uint32_t nSubset ) const
{
    // Also guards the _Buffers lookup below, since that list has the same length as
    // _SubsetVertices.
    if ( !pDevice || nSubset >= _SubsetVertices.size() || _SubsetVertices[nSubset].empty() )
        return render::OK;
    const std::vector<float>& Vertices = _SubsetVertices[nSubset];
    // A triangle is 3 vertices of 8 floats, so 288 floats make 12 triangles.
    const uint32_t nTriangles = static_cast<uint32_t>( Vertices.size() / 24 );
    if ( _nBufferDevice != pDevice->GetIdentity() )
    {
        ReleaseBuffers();
        // Set before the buffers are tried, so a failed one is not tried again at each draw. Its
        // entry stays null, and the subset is drawn from memory until the device changes or
        // ReleaseBuffers runs.
        _nBufferDevice = pDevice->GetIdentity();
        _Buffers.assign( _SubsetVertices.size(), nullptr );
        for ( std::size_t i = 0; i < _SubsetVertices.size(); ++i )
        {
            const uint32_t nBytes = static_cast<uint32_t>( _SubsetVertices[i].size() * sizeof( float ) );
            render::IVertexBuffer* pBuffer = nullptr;
            void* pData = nullptr;
            if ( nBytes == 0 ||
                 pDevice->CreateVertexBuffer( nBytes, render::USAGE_WRITEONLY, FVF, render::POOL_MANAGED, &pBuffer ) !=
                     render::OK )
                continue;
            if ( pBuffer->Lock( 0, nBytes, &pData ) != render::OK )
            {
                pBuffer->Release();
                continue;
            }
            std::memcpy( pData, _SubsetVertices[i].data(), nBytes );
            pBuffer->Unlock();
            _Buffers[i] = pBuffer;
        }
    }
    pDevice->SetFVF( FVF );
    if ( render::IVertexBuffer* pBuffer = _Buffers[nSubset] )
    {
        pDevice->SetStreamSource( pBuffer, VERTEX_SIZE );
        const render::EResult Result = pDevice->DrawPrimitive( render::PT_TRIANGLELIST, 0, nTriangles );
        // Unbinds the buffer so that the device is not left set to one that ReleaseBuffers may
        // give back. The draw's result is kept first, as it is what the caller gets.
        pDevice->SetStreamSource( nullptr, 0 );
        return Result;
    }
    // A device that keeps no buffers draws from memory.
    return pDevice->DrawPrimitiveUP( render::PT_TRIANGLELIST, nTriangles, Vertices.data(), VERTEX_SIZE );
}

// Tests every triangle in turn, so the cost grows with the mesh. Hits behind the origin have a
// negative distance and are passed over: distances 7, -2 and 3 give 3. A negative fBest means
// nothing has been hit yet.
float CStaticMesh::Intersect( const CVector3& Origin, const CVector3& Direction ) const
{
    float fBest = -1.0f;
    for ( std::size_t t = 0; t + 2 < _Indices.size(); t += 3 )
    {
        float u = 0, v = 0, fDistance = 0;
        if ( d3dx::IntersectTri( GetPosition( _Indices[t] ), GetPosition( _Indices[t + 1] ), GetPosition( _Indices[t + 2] ),
                                 Origin, Direction, &u, &v, &fDistance ) &&
             fDistance >= 0 && ( fBest < 0 || fDistance < fBest ) )
            fBest = fDistance;
    }
    return fBest;
}

// Covers all vertices, including those no triangle uses. A mesh without vertices gives two default
// vectors.
void CStaticMesh::ComputeBoundingBox( CVector3& Min, CVector3& Max ) const
{
    std::vector<CVector3> Points;
    for ( std::size_t v = 0; v < GetVertexCount(); ++v )
        Points.push_back( GetPosition( v ) );
    Min = Max = CVector3();
    if ( !Points.empty() )
        d3dx::ComputeBoundingBox( Points.data(), static_cast<int>( Points.size() ), Min, Max );
}

// Takes the same points as the box; without vertices the radius is 0.
void CStaticMesh::ComputeBoundingSphere( CVector3& Centre, float& fRadius ) const
{
    std::vector<CVector3> Points;
    for ( std::size_t v = 0; v < GetVertexCount(); ++v )
        Points.push_back( GetPosition( v ) );
    Centre = CVector3();
    fRadius = 0;
    if ( !Points.empty() )
        d3dx::ComputeBoundingSphere( Points.data(), static_cast<int>( Points.size() ), Centre, fRadius );
}
