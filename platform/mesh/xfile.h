#ifndef PLATFORM_MESH_XFILE_H
#define PLATFORM_MESH_XFILE_H

// Reads ".x" mesh files (the text form, checked whole first) into plain data: a frame hierarchy
// with its meshes, their materials and skins, and the animation sets.
//
// Everything comes out in the file's own conventions, which are the ones the
// engine draws with: left-handed coordinates, matrices for row vectors
// (v' = v x M, the translation in the last row), front faces wound
// clockwise, and texture coordinates with v = 0 at the top of the picture.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// A 4 x 4 matrix, row by row, for row vectors.
struct TXMatrix
{
    float m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
};

struct TXMaterial
{
    float Diffuse[4] = { 1, 1, 1, 1 };
    float Specular[3] = { 0, 0, 0 };
    float Emissive[3] = { 0, 0, 0 };
    float Power = 0;
    // The texture named by the file, relative to the file's folder with '/'
    // between folders; empty when the material names none, or names one
    // that is not a plain relative path (absolute, with a drive, or with a
    // ".." step), which is never followed.
    std::string TextureFile;
};

// A bone of a skin: the frame it follows and the vertices it moves.
struct TXBone
{
    std::string Name;
    TXMatrix Offset;                 // from the mesh's space into the bone's
    std::vector<std::uint32_t> Vertices;
    std::vector<float> Weights;      // one per entry of Vertices
};

struct TXMesh
{
    std::string Name;
    std::vector<float> Positions;    // x, y, z per vertex
    std::vector<float> Normals;      // x, y, z per vertex, or empty
    std::vector<float> TexCoords;    // u, v per vertex, or empty
    std::vector<std::uint32_t> Indices;     // three per triangle
    std::vector<std::uint32_t> Attributes;  // one per triangle: its material
    std::vector<TXMaterial> Materials;      // at least one
    std::vector<TXBone> Bones;

    std::size_t GetVertexCount() const { return Positions.size() / 3; }
    std::size_t GetTriangleCount() const { return Indices.size() / 3; }
};

struct TXFrame
{
    std::string Name;
    TXMatrix Transform;              // relative to the parent frame
    std::vector<TXMesh> Meshes;
    std::vector<TXFrame> Children;
};

struct TXVectorKey
{
    double Time = 0;                 // in ticks
    float Value[3] = { 0, 0, 0 };
};

// Rotation keys are quaternions x, y, z, w whose rotation matrix for row
// vectors is the one of the engine's quaternion-to-matrix rule.
struct TXRotationKey
{
    double Time = 0;
    float Value[4] = { 0, 0, 0, 1 };
};

// The keys of one frame in one animation set.
struct TXAnimation
{
    std::string FrameName;
    std::vector<TXVectorKey> Scales;
    std::vector<TXRotationKey> Rotations;
    std::vector<TXVectorKey> Translations;
};

struct TXAnimationSet
{
    std::string Name;
    double TicksPerSecond = 0;       // 0 when the file gives none
    double Duration = 0;             // in ticks
    std::vector<TXAnimation> Animations;
};

struct TXFile
{
    TXFrame Root;
    std::vector<TXAnimationSet> AnimationSets;
};

// Files larger than this are not read.
const std::size_t MAX_XFILE_BYTES = 64u * 1024 * 1024;
// Frames nested deeper than this make a file unreadable.
const int MAX_XFRAME_DEPTH = 256;

// Reads a file. False, with a reason in Error, when the path is no regular
// file, is too large, or does not hold a readable ".x" file.
bool ReadXFile( const std::string& Path, TXFile& File, std::string& Error );
bool ReadXMemory( const void* pData, std::size_t nSize, TXFile& File, std::string& Error );

// A texture name as a mesh file gives it, made a relative path with '/'
// between folders; empty when it is absolute, names a drive or steps up
// with "..".
std::string CleanTextureName( const std::string& Name );

} // namespace platform

#endif
