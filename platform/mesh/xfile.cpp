#include "platform/mesh/xfile.h"

#include "platform/mesh/xfilecheck.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform
{

namespace
{

// Assimp reads ".x" files into right-handed data; converting to left-handed
// gives back the file's own numbers: positions, clockwise winding, texture
// rows from the top. Its matrices are for column vectors, so each one is
// transposed on the way out.
// The reader gives each corner of each face a vertex of its own; the
// conversion below joins the corners that agree in everything again.
const unsigned int CONVERT_FLAGS = aiProcess_ConvertToLeftHanded | aiProcess_Triangulate;

TXMatrix Transposed( const aiMatrix4x4& Source )
{
    TXMatrix Result;
    for ( int r = 0; r < 4; ++r )
        for ( int c = 0; c < 4; ++c )
            Result.m[r * 4 + c] = Source[c][r];
    return Result;
}

TXMaterial ConvertMaterial( const aiMaterial& Source )
{
    TXMaterial Material;
    aiColor4D Diffuse( 1, 1, 1, 1 );
    if ( Source.Get( AI_MATKEY_COLOR_DIFFUSE, Diffuse ) == AI_SUCCESS )
    {
        Material.Diffuse[0] = Diffuse.r;
        Material.Diffuse[1] = Diffuse.g;
        Material.Diffuse[2] = Diffuse.b;
        Material.Diffuse[3] = Diffuse.a;
    }
    aiColor3D Colour;
    if ( Source.Get( AI_MATKEY_COLOR_SPECULAR, Colour ) == AI_SUCCESS )
    {
        Material.Specular[0] = Colour.r;
        Material.Specular[1] = Colour.g;
        Material.Specular[2] = Colour.b;
    }
    if ( Source.Get( AI_MATKEY_COLOR_EMISSIVE, Colour ) == AI_SUCCESS )
    {
        Material.Emissive[0] = Colour.r;
        Material.Emissive[1] = Colour.g;
        Material.Emissive[2] = Colour.b;
    }
    Source.Get( AI_MATKEY_SHININESS, Material.Power );
    aiString Texture;
    if ( Source.GetTexture( aiTextureType_DIFFUSE, 0, &Texture ) == AI_SUCCESS )
        Material.TextureFile = CleanTextureName( Texture.C_Str() );
    return Material;
}

// The reader's mesh keeps one vertex per corner of a face. Corners that
// agree in every value the mesh holds for them (position, normal, texture
// coordinates, colours, tangents and their skin weights) are one vertex of
// the file: they are joined again, each kept where it first appears. For
// each of the reader's vertices, Remap gets the joined vertex it became,
// and First tells whether it is the one kept.
void JoinCorners( const aiMesh& Source, std::vector<std::uint32_t>& Remap, std::vector<char>& First )
{
    const std::size_t nVertices = Source.mNumVertices;
    Remap.assign( nVertices, 0 );
    First.assign( nVertices, 0 );
    if ( nVertices == 0 )
        return;
    // The values of each vertex as floats, the same count for each, and
    // after them its skin weights (bone and weight), bone by bone.
    std::vector<const aiVector3D*> Vectors = { Source.mVertices, Source.mNormals, Source.mTangents, Source.mBitangents };
    for ( unsigned int c = 0; c < AI_MAX_NUMBER_OF_TEXTURECOORDS; ++c )
        Vectors.push_back( Source.mTextureCoords[c] );
    std::size_t nFloats = 0;
    for ( const aiVector3D* pVectors : Vectors )
        nFloats += pVectors ? 3 : 0;
    for ( unsigned int c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; ++c )
        nFloats += Source.mColors[c] ? 4 : 0;
    std::vector<std::size_t> Starts( nVertices + 1, 0 );
    std::vector<std::uint32_t> WeightCounts( nVertices, 0 );
    for ( unsigned int b = 0; b < Source.mNumBones; ++b )
        for ( unsigned int w = 0; w < Source.mBones[b]->mNumWeights; ++w )
            if ( Source.mBones[b]->mWeights[w].mVertexId < nVertices )
                ++WeightCounts[Source.mBones[b]->mWeights[w].mVertexId];
    for ( std::size_t v = 0; v < nVertices; ++v )
        Starts[v + 1] = Starts[v] + nFloats + 2 * WeightCounts[v];
    std::vector<float> Values( Starts[nVertices] );
    // Zero and minus zero are one value.
    auto Put = []( float* p, float f ) { *p = f == 0.0f ? 0.0f : f; };
    for ( std::size_t v = 0; v < nVertices; ++v )
    {
        float* p = Values.data() + Starts[v];
        for ( const aiVector3D* pVectors : Vectors )
            if ( pVectors )
            {
                Put( p++, pVectors[v].x );
                Put( p++, pVectors[v].y );
                Put( p++, pVectors[v].z );
            }
        for ( unsigned int c = 0; c < AI_MAX_NUMBER_OF_COLOR_SETS; ++c )
            if ( Source.mColors[c] )
            {
                Put( p++, Source.mColors[c][v].r );
                Put( p++, Source.mColors[c][v].g );
                Put( p++, Source.mColors[c][v].b );
                Put( p++, Source.mColors[c][v].a );
            }
    }
    // The weights go where each vertex's values end, in the order of the
    // bones; a bone's number is kept as a float (there are far fewer bones
    // than a float counts exactly).
    std::vector<std::size_t> Next( nVertices );
    for ( std::size_t v = 0; v < nVertices; ++v )
        Next[v] = Starts[v] + nFloats;
    for ( unsigned int b = 0; b < Source.mNumBones; ++b )
        for ( unsigned int w = 0; w < Source.mBones[b]->mNumWeights; ++w )
        {
            const aiVertexWeight& Weight = Source.mBones[b]->mWeights[w];
            if ( Weight.mVertexId >= nVertices )
                continue;
            float* p = Values.data() + Next[Weight.mVertexId];
            *p = static_cast<float>( b );
            Put( p + 1, Weight.mWeight );
            Next[Weight.mVertexId] += 2;
        }
    // Each vertex looked up among the kept ones by the bytes of its values.
    std::unordered_map<std::string_view, std::uint32_t> Kept;
    Kept.reserve( nVertices );
    for ( std::size_t v = 0; v < nVertices; ++v )
    {
        const std::string_view Record( reinterpret_cast<const char*>( Values.data() + Starts[v] ),
                                       ( Starts[v + 1] - Starts[v] ) * sizeof( float ) );
        const auto [Found, bNew] = Kept.try_emplace( Record, static_cast<std::uint32_t>( Kept.size() ) );
        First[v] = bNew;
        Remap[v] = Found->second;
    }
}

// The meshes of one frame become one mesh: the file's mesh comes out of the
// reader split by material, and is joined here again with one attribute per
// triangle.
bool ConvertMeshes( const aiScene& Scene, const aiNode& Node, TXMesh& Mesh, std::string& Error )
{
    Mesh.Name = Node.mName.C_Str();
    std::map<unsigned int, std::uint32_t> LocalMaterials;
    std::map<std::string, std::size_t> BoneIndices;
    for ( unsigned int m = 0; m < Node.mNumMeshes; ++m )
    {
        if ( Node.mMeshes[m] >= Scene.mNumMeshes )
        {
            Error = "mesh index out of range";
            return false;
        }
        const aiMesh& Source = *Scene.mMeshes[Node.mMeshes[m]];
        const std::uint32_t nBase = static_cast<std::uint32_t>( Mesh.GetVertexCount() );
        if ( Source.mMaterialIndex >= Scene.mNumMaterials )
        {
            Error = "material index out of range";
            return false;
        }
        auto Found = LocalMaterials.find( Source.mMaterialIndex );
        if ( Found == LocalMaterials.end() )
        {
            Found = LocalMaterials.emplace( Source.mMaterialIndex, static_cast<std::uint32_t>( Mesh.Materials.size() ) ).first;
            Mesh.Materials.push_back( ConvertMaterial( *Scene.mMaterials[Source.mMaterialIndex] ) );
        }
        const bool bNormals = Source.mNormals != nullptr && ( nBase == 0 || !Mesh.Normals.empty() );
        const bool bTexCoords = Source.mTextureCoords[0] != nullptr && ( nBase == 0 || !Mesh.TexCoords.empty() );
        if ( !bNormals )
            Mesh.Normals.clear();
        if ( !bTexCoords )
            Mesh.TexCoords.clear();
        std::vector<std::uint32_t> Remap;
        std::vector<char> First;
        JoinCorners( Source, Remap, First );
        for ( unsigned int v = 0; v < Source.mNumVertices; ++v )
        {
            if ( !First[v] )
                continue;
            Mesh.Positions.insert( Mesh.Positions.end(), { Source.mVertices[v].x, Source.mVertices[v].y, Source.mVertices[v].z } );
            if ( bNormals )
                Mesh.Normals.insert( Mesh.Normals.end(), { Source.mNormals[v].x, Source.mNormals[v].y, Source.mNormals[v].z } );
            if ( bTexCoords )
                Mesh.TexCoords.insert( Mesh.TexCoords.end(), { Source.mTextureCoords[0][v].x, Source.mTextureCoords[0][v].y } );
        }
        for ( unsigned int f = 0; f < Source.mNumFaces; ++f )
        {
            const aiFace& Face = Source.mFaces[f];
            if ( Face.mNumIndices != 3 )
                continue;
            for ( unsigned int i = 0; i < 3; ++i )
            {
                if ( Face.mIndices[i] >= Source.mNumVertices )
                {
                    Error = "vertex index out of range";
                    return false;
                }
                Mesh.Indices.push_back( nBase + Remap[Face.mIndices[i]] );
            }
            Mesh.Attributes.push_back( Found->second );
        }
        for ( unsigned int b = 0; b < Source.mNumBones; ++b )
        {
            const aiBone& SourceBone = *Source.mBones[b];
            const std::string Name = SourceBone.mName.C_Str();
            auto Bone = BoneIndices.find( Name );
            if ( Bone == BoneIndices.end() )
            {
                Bone = BoneIndices.emplace( Name, Mesh.Bones.size() ).first;
                Mesh.Bones.push_back( TXBone { Name, Transposed( SourceBone.mOffsetMatrix ), {}, {} } );
            }
            TXBone& Target = Mesh.Bones[Bone->second];
            for ( unsigned int w = 0; w < SourceBone.mNumWeights; ++w )
            {
                if ( SourceBone.mWeights[w].mVertexId >= Source.mNumVertices )
                {
                    Error = "skin weight for a missing vertex";
                    return false;
                }
                // A joined vertex has its weight once.
                if ( !First[SourceBone.mWeights[w].mVertexId] )
                    continue;
                Target.Vertices.push_back( nBase + Remap[SourceBone.mWeights[w].mVertexId] );
                Target.Weights.push_back( SourceBone.mWeights[w].mWeight );
            }
        }
    }
    if ( Mesh.Materials.empty() )
        Mesh.Materials.emplace_back();
    return true;
}

bool ConvertFrame( const aiScene& Scene, const aiNode& Node, TXFrame& Frame, int nDepth, std::string& Error )
{
    if ( nDepth > MAX_XFRAME_DEPTH )
    {
        Error = "frames nested too deeply";
        return false;
    }
    Frame.Name = Node.mName.C_Str();
    Frame.Transform = Transposed( Node.mTransformation );
    if ( Node.mNumMeshes > 0 )
    {
        Frame.Meshes.emplace_back();
        if ( !ConvertMeshes( Scene, Node, Frame.Meshes.back(), Error ) )
            return false;
    }
    Frame.Children.resize( Node.mNumChildren );
    for ( unsigned int c = 0; c < Node.mNumChildren; ++c )
        if ( !ConvertFrame( Scene, *Node.mChildren[c], Frame.Children[c], nDepth + 1, Error ) )
            return false;
    return true;
}

TXAnimationSet ConvertAnimation( const aiAnimation& Source )
{
    TXAnimationSet Set;
    Set.Name = Source.mName.C_Str();
    Set.TicksPerSecond = Source.mTicksPerSecond > 0 ? Source.mTicksPerSecond : 0;
    Set.Duration = Source.mDuration > 0 ? Source.mDuration : 0;
    for ( unsigned int c = 0; c < Source.mNumChannels; ++c )
    {
        const aiNodeAnim& Channel = *Source.mChannels[c];
        TXAnimation Animation;
        Animation.FrameName = Channel.mNodeName.C_Str();
        for ( unsigned int k = 0; k < Channel.mNumScalingKeys; ++k )
        {
            const aiVectorKey& Key = Channel.mScalingKeys[k];
            Animation.Scales.push_back( { Key.mTime, { Key.mValue.x, Key.mValue.y, Key.mValue.z } } );
        }
        for ( unsigned int k = 0; k < Channel.mNumRotationKeys; ++k )
        {
            const aiQuatKey& Key = Channel.mRotationKeys[k];
            Animation.Rotations.push_back( { Key.mTime, { Key.mValue.x, Key.mValue.y, Key.mValue.z, Key.mValue.w } } );
        }
        for ( unsigned int k = 0; k < Channel.mNumPositionKeys; ++k )
        {
            const aiVectorKey& Key = Channel.mPositionKeys[k];
            Animation.Translations.push_back( { Key.mTime, { Key.mValue.x, Key.mValue.y, Key.mValue.z } } );
        }
        Set.Animations.push_back( std::move( Animation ) );
    }
    return Set;
}

} // namespace

std::string CleanTextureName( const std::string& Name )
{
    std::string Result = Name;
    std::replace( Result.begin(), Result.end(), '\\', '/' );
    if ( Result.empty() || Result.front() == '/' || Result.find( ':' ) != std::string::npos ||
         Result.find( '\0' ) != std::string::npos )
        return std::string();
    std::size_t nStart = 0;
    while ( nStart <= Result.size() )
    {
        std::size_t nEnd = Result.find( '/', nStart );
        if ( nEnd == std::string::npos )
            nEnd = Result.size();
        if ( Result.compare( nStart, nEnd - nStart, ".." ) == 0 )
            return std::string();
        nStart = nEnd + 1;
    }
    return Result;
}

bool ReadXMemory( const void* pData, std::size_t nSize, TXFile& File, std::string& Error )
{
    File = TXFile();
    if ( !pData || nSize == 0 )
    {
        Error = "empty file";
        return false;
    }
    if ( nSize > MAX_XFILE_BYTES )
    {
        Error = "file too large";
        return false;
    }
    // The library sees only files that pass our own check.
    if ( !CheckXText( static_cast<const char*>( pData ), nSize, Error ) )
        return false;
    Assimp::Importer Importer;
    const aiScene* pScene = Importer.ReadFileFromMemory( pData, nSize, 0, "x" );
    // The data is checked before anything works on it; the check refuses
    // scenes without meshes, which a file of a skeleton and its animation
    // sets is.
    if ( pScene && pScene->mNumMeshes > 0 )
        pScene = Importer.ApplyPostProcessing( aiProcess_ValidateDataStructure );
    if ( pScene )
        pScene = Importer.ApplyPostProcessing( CONVERT_FLAGS );
    // A file without meshes (a skeleton with its animation sets) is marked
    // incomplete by the reader, and is a whole file here.
    if ( !pScene || !pScene->mRootNode )
    {
        Error = pScene ? "no frames" : Importer.GetErrorString();
        return false;
    }
    if ( !ConvertFrame( *pScene, *pScene->mRootNode, File.Root, 0, Error ) )
    {
        File = TXFile();
        return false;
    }
    for ( unsigned int a = 0; a < pScene->mNumAnimations; ++a )
        File.AnimationSets.push_back( ConvertAnimation( *pScene->mAnimations[a] ) );
    return true;
}

namespace
{
// The last file read, kept whole with its bytes: several types often load
// one file in a row (an avatar's figure for the map and for the panels, a
// uniform and the clothes cut from it), and making sense of mesh files is
// most of the time the graphics take to load. Reading the bytes is cheap;
// the same bytes give the same file.
struct TLastRead
{
    std::mutex Lock;
    std::vector<char> Bytes;
    TXFile File;
};

TLastRead& LastRead()
{
    static TLastRead s_Last;
    return s_Last;
}
} // namespace

bool ReadXFile( const std::string& Path, TXFile& File, std::string& Error )
{
    std::error_code Failure;
    if ( !std::filesystem::is_regular_file( Path, Failure ) )
    {
        Error = "not a regular file: " + Path;
        return false;
    }
    const std::uintmax_t nSize = std::filesystem::file_size( Path, Failure );
    if ( Failure || nSize > MAX_XFILE_BYTES )
    {
        Error = "file too large: " + Path;
        return false;
    }
    // Read in one piece: the file's size is known and bounded.
    std::ifstream In( Path, std::ios::binary );
    std::vector<char> Bytes( static_cast<std::size_t>( nSize ) );
    if ( !In || !In.read( Bytes.data(), std::streamsize( Bytes.size() ) ) )
    {
        Error = "cannot read " + Path;
        return false;
    }
    TLastRead& Last = LastRead();
    {
        std::lock_guard<std::mutex> Guard( Last.Lock );
        if ( Bytes == Last.Bytes && !Bytes.empty() )
        {
            File = Last.File;
            return true;
        }
    }
    if ( !ReadXMemory( Bytes.data(), Bytes.size(), File, Error ) )
        return false;
    std::lock_guard<std::mutex> Guard( Last.Lock );
    Last.Bytes = std::move( Bytes );
    Last.File = File;
    return true;
}

} // namespace platform
