/*
 * Loads a mesh file into a tree of frames, animates the tree and draws it, skinning on the device
 * where it can and on the processor otherwise. The type owns the one tree that its objects share;
 * each object owns a clone of the type's animation controller, a clock and perhaps a texture of
 * its own. An object therefore updates right before it draws: its controller advances,
 * UpdateFrameMatrices carries the object's world matrix down the tree, and the type draws what the
 * tree then holds. Controllers and bones point into the frames, so the tree must outlive them, and
 * Unload refuses while objects exist.
 */
#include "graphicstypes/animatedmeshtype.h"

#include "graphicstypes/staticmesh.h"

#include "foundation/exception.h"
#include "foundation/keywordids.h"
#include "foundation/parser.h"
#include "platform/render/d3dxmath.h"
#include "graphics/animationhandler.h"
#include "graphics/devicecheck.h"
#include "graphics/effecthandler.h"
#include "application/graphicssettings.h"
#include "graphics/graphics.h"
#include "graphics/texturehandler.h"
#include "platform/mesh/xfile.h"

#include <cstring>
#include <filesystem>
#include <functional>

using namespace graphicstypes;
using namespace render;

namespace
{

// PlayCrossFaded swaps between tracks 0 and 1 by taking 1 - current, so it relies on there being
// two.
const int CONTROLLER_TRACKS = 2;
// One cross-fade keys five events: the old track's switching off, and a speed and a weight change
// for each of the two tracks.
const int CONTROLLER_EVENTS = 16;
const char TEXT_TEXTURE[] = "text.tga";
// The most matrices the device blends one vertex with.
const std::size_t MAX_BLEND_INFLUENCES = 4;

// "maps/text.tga" and "maps\text.tga" both give "text.tga"; a name without a separator comes back
// whole.
std::string FilePart( const std::string& Name )
{
    const std::size_t nCut = Name.find_last_of( "/\\" );
    return nCut == std::string::npos ? Name : Name.substr( nCut + 1 );
}

CMatrix ToCMatrix( const TMatrix4& m )
{
    CMatrix Result;
    std::copy( m.m, m.m + 16, Result.Data() );
    return Result;
}

TMatrix4 ToTMatrix( const CMatrix& m )
{
    TMatrix4 Result;
    std::copy( m.Data(), m.Data() + 16, Result.m );
    return Result;
}

// Stands for the matrix of a bone whose frame the hierarchy lacks.
const TMatrix4 IdentityBone;

// Adds to the caller's count, which must start at 0; the frame passed in counts too.
void CountFrames( const CAnimatedMeshType::SFrame& Frame, int& nCount )
{
    ++nCount;
    for ( const auto& pChild : Frame.Children )
        CountFrames( *pChild, nCount );
}

// The controller gets the address of the frame's Transform to write poses to, so a frame must stay
// where it is for as long as a controller may advance.
void RegisterOutputs( CAnimatedMeshType::SFrame& Frame, graphicstypes::CAnimationController& Controller )
{
    Controller.RegisterAnimationOutput( Frame.Name, &Frame.Transform );
    for ( auto& pChild : Frame.Children )
        RegisterOutputs( *pChild, Controller );
}

} // namespace

CAnimatedMeshType::CAnimatedMeshType( CGraphics* pGraphics, CAnimationHandler* pAnimations )
    : _pGraphics( pGraphics ), _pAnimationHandler( pAnimations )
{
}

CAnimatedMeshType::~CAnimatedMeshType() = default;

void CAnimatedMeshType::ReadToken( CParser& Parser, int nKey )
{
    switch ( nKey )
    {
    case KW_xFile: Parser.ReadString( _XFile ); break;
    case KW_effect: Parser.ReadString( _Effect ); break;
    case KW_effectFile: Parser.ReadString( _EffectFile ); break;
    case KW_xAnimationFile: Parser.ReadString( _AnimationFile ); break;
    default: C3dObjectType::ReadToken( Parser, nKey ); break;
    }
}

// Copies the parsed file into the type's own tree, as the parsed one lives only as long as Load.
// Frames are held by pointer, so their addresses stay the same while the vectors of children grow.
void CAnimatedMeshType::BuildFrame( const platform::TXFrame& Source, SFrame& Frame, const CString& Folder )
{
    Frame.Name = Source.Name;
    std::copy( Source.Transform.m, Source.Transform.m + 16, Frame.Transform.m );
    for ( const platform::TXMesh& Mesh : Source.Meshes )
    {
        auto pContainer = std::make_unique<SMeshContainer>();
        pContainer->Positions = Mesh.Positions;
        // Normals or texture coordinates that do not match the vertex count are replaced by zeros,
        // so that the drawing code can index them by vertex without checking.
        pContainer->Normals = Mesh.Normals.size() == Mesh.Positions.size() ? Mesh.Normals : std::vector<float>( Mesh.Positions.size(), 0.0f );
        pContainer->TexCoords = Mesh.TexCoords.size() / 2 == Mesh.GetVertexCount() ? Mesh.TexCoords
                                                                                     : std::vector<float>( Mesh.GetVertexCount() * 2, 0.0f );
        pContainer->Indices = Mesh.Indices;
        pContainer->Attributes = Mesh.Attributes;
        // Materials, TextureNames and TextMaterials get one entry per turn of this loop and are
        // read with the same index in BindMaterial. A material without a usable texture therefore
        // still adds an empty name.
        for ( const platform::TXMaterial& Source : Mesh.Materials )
        {
            SMaterial Material;
            Material.Diffuse = { Source.Diffuse[0], Source.Diffuse[1], Source.Diffuse[2], Source.Diffuse[3] };
            Material.Ambient = Material.Diffuse;
            Material.Specular = { Source.Specular[0], Source.Specular[1], Source.Specular[2], 1 };
            Material.Emissive = { Source.Emissive[0], Source.Emissive[1], Source.Emissive[2], 1 };
            Material.Power = Source.Power;
            pContainer->Materials.push_back( Material );
            // A texture that is not there leaves the material untextured.
            CString Full;
            if ( !Source.TextureFile.empty() )
            {
                const CString Candidate = Folder + CString( Source.TextureFile.c_str() );
                std::error_code Error;
                if ( std::filesystem::is_regular_file( Candidate.GetCharPtr(), Error ) && _pTextureHandler )
                {
                    _pTextureHandler->GetIndex( Candidate );
                    Full = Candidate;
                }
            }
            pContainer->TextureNames.push_back( Full );
            pContainer->TextMaterials.push_back( FilePart( Source.TextureFile ) == TEXT_TEXTURE );
        }
        if ( !Mesh.Bones.empty() )
        {
            pContainer->pSkin = std::make_unique<CSkin>( Mesh.GetVertexCount(), Mesh.Bones.size() );
            // The position b of a bone is its number throughout: in the skin's influences, in
            // BoneOffsets and BoneNames, and later in BoneMatrices and the palette. Adding to one
            // without the others would pair bones with the wrong matrices.
            for ( std::size_t b = 0; b < Mesh.Bones.size(); ++b )
            {
                const platform::TXBone& Bone = Mesh.Bones[b];
                TMatrix4 Offset;
                std::copy( Bone.Offset.m, Bone.Offset.m + 16, Offset.m );
                pContainer->BoneOffsets.push_back( Offset );
                pContainer->BoneNames.push_back( Bone.Name );
                for ( std::size_t i = 0; i < Bone.Vertices.size(); ++i )
                    pContainer->pSkin->AddInfluence( Bone.Vertices[i], static_cast<uint32_t>( b ), Bone.Weights[i] );
            }
            // The most bones that move any one vertex of this mesh, and at least 1. It decides
            // whether the device can blend the mesh and how its vertices are laid out.
            pContainer->nBlendMatrices = static_cast<int>( std::max<std::size_t>( 1, pContainer->pSkin->GetMaxInfluences() ) );
        }
        Frame.Meshes.push_back( std::move( pContainer ) );
    }
    for ( const platform::TXFrame& Child : Source.Children )
    {
        Frame.Children.push_back( std::make_unique<SFrame>() );
        BuildFrame( Child, *Frame.Children.back(), Folder );
    }
}

// Searches depth first from the root, which can match as well. When several frames share a name,
// the first one met wins.
CAnimatedMeshType::SFrame* CAnimatedMeshType::FindFrame( const std::string& Name )
{
    std::function<SFrame*( SFrame& )> Find = [&]( SFrame& Frame ) -> SFrame* {
        if ( Frame.Name == Name )
            return &Frame;
        for ( auto& pChild : Frame.Children )
            if ( SFrame* pFound = Find( *pChild ) )
                return pFound;
        return nullptr;
    };
    return _pRoot ? Find( *_pRoot ) : nullptr;
}

// The order matters: the tree is built, then its combined matrices, which the bounding sphere
// reads, then the bone links and last the controller, whose outputs are the finished frames.
void CAnimatedMeshType::Load( IRenderDevice* pDevice, CTextureHandler& Textures )
{
    if ( _bLoaded )
        return;
    // Set before the file is read, so a file that fails is not tried again until Unload. The type
    // then has neither tree nor controller, and the methods that use them test for that.
    _bLoaded = true;
    _pTextTexture = nullptr;
    _pTextureHandler = &Textures;
    if ( !_EffectFile.IsEmpty() && _pGraphics )
        _pGraphics->GetEffectHandler().GetIndex( _EffectFile, _Effect, pDevice );

    const std::string Name = platform::CleanTextureName( _XFile.GetCharPtr() );
    platform::TXFile File;
    std::string Error;
    if ( Name.empty() || !platform::ReadXFile( Name, File, Error ) )
    {
        OnAssertionFailed( "SUCCEEDED( hr )", __FILE__, __LINE__ );
        return;
    }
    _pRoot = std::make_unique<SFrame>();
    BuildFrame( File.Root, *_pRoot, MeshFolderOf( _XFile ) );
    UpdateFrameMatrices( TMatrix4() );
    ComputeBoundingSphere();

    // Every bone follows the combined matrix of the frame of its name.
    std::function<void( SFrame& )> Bind = [&]( SFrame& Frame ) {
        for ( auto& pMesh : Frame.Meshes )
            for ( const std::string& BoneName : pMesh->BoneNames )
            {
                SFrame* pBone = FindFrame( BoneName );
                pMesh->BoneMatrices.push_back( pBone ? &pBone->Combined : &IdentityBone );
            }
        for ( auto& pChild : Frame.Children )
            Bind( *pChild );
    };
    Bind( *_pRoot );

    // A controller even for a file without animation sets, so that sets
    // added later have one to go to.
    int nFrames = 0;
    CountFrames( *_pRoot, nFrames );
    const int nSets = static_cast<int>( File.AnimationSets.size() );
    _pController = std::make_unique<graphicstypes::CAnimationController>( nFrames, std::max( 1, nSets ), CONTROLLER_TRACKS, CONTROLLER_EVENTS );
    RegisterOutputs( *_pRoot, *_pController );
    for ( const platform::TXAnimationSet& Set : File.AnimationSets )
        _pController->RegisterAnimationSet( CKeyframedAnimationSet::FromXFile( Set ) );
    // Track 0 starts with the file's first set; a separate animation file, if one is named, is
    // then faded in over it.
    _pController->SetTrackAnimationSet( 0, _pController->GetAnimationSet( 0 ) );

    if ( !_AnimationFile.IsEmpty() )
        SetAnimation( _AnimationFile );
}

// Objects hold controllers that write into this tree, so it stays while any of them lives. The
// type's own controller goes before the frames it points to. Load can run again afterwards.
bool CAnimatedMeshType::Unload()
{
    if ( !_bLoaded || _nObjects > 0 )
        return false;
    _pController.reset();
    _pRoot.reset();
    _pTextTexture = nullptr;
    _nFilesAdded = 0;
    _nCurrentTrack = 0;
    _bLoaded = false;
    return true;
}

// Uses the combined matrices as they stand; Load calls it with an identity world, so the sphere is
// in the type's own space and fits the pose stored in the file. Skinning is not applied and later
// poses do not change it. Without vertices the radius is 0.
void CAnimatedMeshType::ComputeBoundingSphere()
{
    std::vector<CVector3> Points;
    std::function<void( const SFrame& )> Collect = [&]( const SFrame& Frame ) {
        for ( const auto& pMesh : Frame.Meshes )
            for ( std::size_t v = 0; v + 2 < pMesh->Positions.size(); v += 3 )
            {
                float p[3];
                TransformPoint( Frame.Combined, &pMesh->Positions[v], p );
                Points.emplace_back( p[0], p[1], p[2] );
            }
        for ( const auto& pChild : Frame.Children )
            Collect( *pChild );
    };
    if ( _pRoot )
        Collect( *_pRoot );
    CVector3 Centre;
    float fRadius = 0;
    if ( !Points.empty() )
        d3dx::ComputeBoundingSphere( Points.data(), static_cast<int>( Points.size() ), Centre, fRadius );
    _SphereCentre = CVector4( Centre.x, Centre.y, Centre.z, 1.0f );
    _fSphereRadius = fRadius;
}

// The frame's own matrix comes first and its parent's second, so a child set 2 along x under a
// parent set 10 along x ends at 12. Run it after the controller has written the transforms;
// drawing and hit tests read only the combined matrices.
void CAnimatedMeshType::UpdateFrameMatrices( const TMatrix4& World )
{
    std::function<void( SFrame&, const TMatrix4& )> Update = [&]( SFrame& Frame, const TMatrix4& Parent ) {
        Frame.Combined = Multiply( Frame.Transform, Parent );
        for ( auto& pChild : Frame.Children )
            Update( *pChild, Frame.Combined );
    };
    if ( _pRoot )
        Update( *_pRoot, World );
}

// Answers the distance to a hit, or -1 for none. The ray is carried into each mesh's space rather
// than the vertices into view space. The search ends at the first mesh hit, so the result is the
// nearest triangle of that mesh. Skinned meshes are tested with their unskinned vertices.
float CAnimatedMeshType::HitTestFrames( const CMatrix& View, const CVector3& Direction, bool bOrthographic )
{
    float fResult = -1.0f;
    std::function<bool( const SFrame& )> Test = [&]( const SFrame& Frame ) {
        for ( const auto& pMesh : Frame.Meshes )
        {
            CMatrix M;
            // A matrix without an inverse, such as one with a zero scale, cannot carry the ray
            // back, so the mesh is passed over.
            if ( !d3dx::Inverse( M, ToCMatrix( Frame.Combined ) * View ) )
                continue;
            // The last row of the inverse is the view's origin, the eye, seen from the mesh. The
            // ray is not normalised after the transform, which keeps distances in units of
            // Direction whatever the mesh's scale.
            CVector3 Origin( M( 3, 0 ), M( 3, 1 ), M( 3, 2 ) ), Ray = d3dx::TransformNormal( Direction, M );
            if ( bOrthographic )
            {
                // The view's own ray, through the picked point of the view
                // plane, carried into the mesh's space like the point.
                Origin = d3dx::TransformCoord( CVector3( Direction.x, Direction.y, -10.0f ), M );
                Ray = d3dx::TransformNormal( CVector3( 0, 0, 1 ), M );
            }
            const std::vector<float>& p = pMesh->Positions;
            for ( std::size_t t = 0; t + 2 < pMesh->Indices.size(); t += 3 )
            {
                auto Corner = [&]( std::size_t i ) {
                    const std::size_t v = pMesh->Indices[t + i];
                    return CVector3( p[v * 3], p[v * 3 + 1], p[v * 3 + 2] );
                };
                float u = 0, v = 0, fDistance = 0;
                if ( d3dx::IntersectTri( Corner( 0 ), Corner( 1 ), Corner( 2 ), Origin, Ray, &u, &v, &fDistance ) && fDistance >= 0 &&
                     ( fResult < 0 || fDistance < fResult ) )
                    fResult = fDistance;
            }
            if ( fResult >= 0 )
                return true;
        }
        for ( const auto& pChild : Frame.Children )
            if ( Test( *pChild ) )
                return true;
        return false;
    };
    if ( _pRoot )
        Test( *_pRoot );
    return fResult;
}

// The clone has the same room for outputs, sets, tracks and events as the type's controller. Null
// when the type has none, as after a failed Load.
std::unique_ptr<graphicstypes::CAnimationController> CAnimatedMeshType::CloneAnimationController() const
{
    if ( !_pController )
        return nullptr;
    return _pController->Clone( _pController->GetMaxNumAnimationOutputs(), _pController->GetMaxNumAnimationSets(),
                                _pController->GetMaxNumTracks(), _pController->GetMaxNumEvents() );
}

// Advancing by 0 writes the current pose to the frames without moving time. The object is made
// with new and passes to the caller.
CGraphicalObject* CAnimatedMeshType::CreateInstance()
{
    if ( _pController )
        _pController->AdvanceTime( 0 );
    return new CAnimatedObject( this, _pTextureHandler );
}

// Animated meshes are picked through HitTestFrames, which works on the posed tree; a call here
// raises the assertion and answers 0.
float CAnimatedMeshType::Intersect( const CVector3&, const CVector3&, CVector3*, bool )
{
    OnAssertionFailed( "false", __FILE__, __LINE__ );
    return 0.0f;
}

// Fades the current track out and the other one in over MOVE_TRANSITION_TIME, then makes the other
// one current. An index without a set changes nothing.
void CAnimatedMeshType::PlayCrossFaded( graphicstypes::CAnimationController& Controller, int nIndex, int& nCurrentTrack )
{
    if ( nIndex < 0 || nIndex >= Controller.GetNumAnimationSets() )
        return;
    const int nNewTrack = 1 - nCurrentTrack;
    // A track that is off comes in from nothing, so that the first switch
    // fades as every later one does.
    graphicstypes::TTrackDesc NewDesc;
    // A track that is still on is in the middle of fading out and keeps its speed and weight, so
    // it rises again from there without a jump.
    if ( Controller.GetTrackDesc( nNewTrack, NewDesc ) && !NewDesc.bEnable )
    {
        Controller.SetTrackSpeed( nNewTrack, 0.0f );
        Controller.SetTrackWeight( nNewTrack, 0.0f );
    }
    Controller.SetTrackAnimationSet( nNewTrack, Controller.GetAnimationSet( nIndex ) );
    // Old events must go before new ones are keyed. A switch from track 0 to 1 keys track 0 to go
    // off when the fade ends; if a second switch returns to track 0 halfway through, that event
    // would turn it off in the middle of its new animation.
    Controller.UnkeyAllTrackEvents( nCurrentTrack );
    Controller.UnkeyAllTrackEvents( nNewTrack );
    const double Now = Controller.GetTime();
    if ( !Controller.KeyTrackEnable( nCurrentTrack, false, Now + MOVE_TRANSITION_TIME ) )
        OnAssertionFailed( "SUCCEEDED( _pController->KeyTrackEnable( _nCurrentTrack, FALSE, CurrentTime + vMoveTransitionTime ) )", __FILE__, __LINE__ );
    Controller.KeyTrackSpeed( nCurrentTrack, 0.0f, Now, MOVE_TRANSITION_TIME, ETransition::Linear );
    Controller.KeyTrackWeight( nCurrentTrack, 0.0f, Now, MOVE_TRANSITION_TIME, ETransition::Linear );
    Controller.SetTrackEnable( nNewTrack, true );
    Controller.KeyTrackSpeed( nNewTrack, 1.0f, Now, MOVE_TRANSITION_TIME, ETransition::Linear );
    Controller.KeyTrackWeight( nNewTrack, 1.0f, Now, MOVE_TRANSITION_TIME, ETransition::Linear );
    nCurrentTrack = nNewTrack;
}

// Works on whichever controller the caller owns, the type's or an object's, with that owner's own
// count and current track. The controller may be replaced by a larger clone, which is why it comes
// as a reference to the owning pointer; do not keep its address across this call.
bool CAnimatedMeshType::AddAnimation( std::unique_ptr<graphicstypes::CAnimationController>& pController, const CString& FileName,
                                      int& nFilesAdded, int& nCurrentTrack ) const
{
    // The handler knows a file by its base name; one it has not seen yet is
    // loaded there, once for every type and object.
    CAnimationHandler::TController pFile;
    if ( _pAnimationHandler )
        pFile = _pAnimationHandler->GetAnimation( _pAnimationHandler->GetIndex( FileName ) );
    if ( !pFile || !pController )
    {
        OnAssertionFailed( "NULL", __FILE__, __LINE__ );
        return false;
    }
    ++nFilesAdded;
    const int n = pFile->GetNumAnimationSets();
    // A controller made for one set and holding one has no room left, so adding a file with one
    // set clones it with room for two.
    if ( pController->GetMaxNumAnimationSets() - pController->GetNumAnimationSets() < n )
    {
        std::unique_ptr<graphicstypes::CAnimationController> pLarger =
            pController->Clone( pController->GetMaxNumAnimationOutputs(), pController->GetNumAnimationSets() + n,
                                CONTROLLER_TRACKS, std::max( pController->GetMaxNumEvents(), CONTROLLER_EVENTS ) );
        if ( !pLarger )
            return false;
        pController = std::move( pLarger );
    }
    for ( int i = 0; i < n; ++i )
        if ( !pController->RegisterAnimationSet( pFile->GetAnimationSet( i ) ) )
            return false;
    // The count of added files serves as the index of the set to play. With one set in the mesh
    // file, at index 0, and one in each added file, the first file added plays set 1 and the
    // second set 2.
    PlayCrossFaded( *pController, nFilesAdded, nCurrentTrack );
    return true;
}

// Changes the type's own controller. Objects cloned theirs when they were made, so this reaches
// those created later.
bool CAnimatedMeshType::SetAnimation( const CString& FileName )
{
    return AddAnimation( _pController, FileName, _nFilesAdded, _nCurrentTrack );
}

// The world matrix passed in is not used; the object's placement is already in the combined
// matrices from the last UpdateFrameMatrices.
void CAnimatedMeshType::Render( CGraphics*, IRenderDevice* pDevice, const CMatrix*, float, uint16_t, int )
{
    if ( !pDevice || !_pRoot )
        return;
    DrawFrame( pDevice, *_pRoot );
}

void CAnimatedMeshType::DrawFrame( IRenderDevice* pDevice, const SFrame& Frame )
{
    for ( const auto& pMesh : Frame.Meshes )
        DrawContainer( pDevice, Frame, *pMesh );
    for ( const auto& pChild : Frame.Children )
        DrawFrame( pDevice, *pChild );
}

bool CAnimatedMeshType::CanBlend( IRenderDevice* pDevice, const SMeshContainer& Mesh ) const
{
    // Software vertex processing blends on the processor too.
    const CGraphicsSettings* pSettings = _pGraphics ? _pGraphics->GetGraphicsSettings() : nullptr;
    // With settings at hand, a value other than 2 sends the mesh to the processor; without
    // settings the device's abilities alone decide.
    if ( pSettings && pSettings->GetVertexProcessing() != 2 )
        return false;
    SCaps Caps;
    pDevice->GetDeviceCaps( Caps );
    // One more matrix than bones: the identity, for vertices no bone moves.
    const std::size_t nInfluences = static_cast<std::size_t>( Mesh.nBlendMatrices );
    // The identity sits right after the bones: 20 bones take matrices 0 to 19 and the identity
    // takes 20, so the highest index allowed must be at least the number of bones.
    return nInfluences <= MAX_BLEND_INFLUENCES && Caps.nMaxVertexBlendMatrices >= nInfluences &&
           std::size_t( Caps.nMaxVertexBlendMatrixIndex ) >= Mesh.BoneOffsets.size();
}

// Call it only for a mesh that CanBlend accepts, since the local arrays hold four matrices. The
// vertices are stored unposed, so one build serves all poses and only the palette changes.
void CAnimatedMeshType::BuildBlendedVertices( SMeshContainer& Mesh )
{
    // Per vertex: position, three weights, four matrix indices in the bytes
    // of one float, normal, texture coordinates. The matrices blended are
    // the vertex's bones (the last weight being 1 minus the others), padded
    // with its first bone at weight 0; a vertex no bone moves follows the
    // identity after the bones.
    const int nMatrices = Mesh.nBlendMatrices;
    const uint8_t nIdentity = static_cast<uint8_t>( Mesh.BoneOffsets.size() );
    Mesh.BlendedByMaterial.assign( Mesh.Materials.size(), {} );
    for ( std::size_t t = 0; t < Mesh.Attributes.size() && t * 3 + 2 < Mesh.Indices.size(); ++t )
    {
        // A triangle whose material number has no material is left out, as there is no list to put
        // it in.
        if ( Mesh.Attributes[t] >= Mesh.Materials.size() )
            continue;
        std::vector<float>& Out = Mesh.BlendedByMaterial[Mesh.Attributes[t]];
        for ( int c = 0; c < 3; ++c )
        {
            const std::size_t v = Mesh.Indices[t * 3 + c];
            std::size_t nInfluences = 0;
            const CSkin::TInfluence* pInfluences = Mesh.pSkin->GetInfluences( v, nInfluences );
            float Weights[MAX_BLEND_INFLUENCES - 1] = { 0, 0, 0 };
            uint8_t Bones[MAX_BLEND_INFLUENCES] = { nIdentity, nIdentity, nIdentity, nIdentity };
            for ( std::size_t i = 0; i < std::size_t( nMatrices ); ++i )
            {
                const bool bOwn = i < nInfluences;
                Bones[i] = bOwn ? static_cast<uint8_t>( pInfluences[i].nBone ) : nInfluences > 0 ? static_cast<uint8_t>( pInfluences[0].nBone ) : nIdentity;
                if ( i + 1 < std::size_t( nMatrices ) )
                    Weights[i] = bOwn ? pInfluences[i].Weight : 0.0f;
            }
            // The last matrix takes what the others leave: the vertex's last
            // bone when it has as many bones as are blended, else the pad.
            if ( nInfluences > 0 && nInfluences < std::size_t( nMatrices ) )
            {
                // With three matrices and a vertex on bone A at 0.7 and B at 0.3, the loop gives
                // A, B, A with weights 0.7 and 0.3. This step makes it A, B, B with 0.7 and 0, and
                // the device gives the last B the remaining 0.3.
                Bones[nMatrices - 1] = Bones[nInfluences - 1];
                Weights[nInfluences - 1] = 0.0f;
            }
            float Indices;
            // The four bytes are copied as they are; the float merely carries them and is never
            // used as a number.
            std::memcpy( &Indices, Bones, sizeof( Indices ) );
            Out.insert( Out.end(), { Mesh.Positions[v * 3], Mesh.Positions[v * 3 + 1], Mesh.Positions[v * 3 + 2], Weights[0], Weights[1],
                                     Weights[2], Indices, Mesh.Normals[v * 3], Mesh.Normals[v * 3 + 1], Mesh.Normals[v * 3 + 2],
                                     Mesh.TexCoords[v * 2], Mesh.TexCoords[v * 2 + 1] } );
        }
    }
}

// The text texture stands in for the file's own one while it is set. The texture is looked up by
// name at each call, so one replaced in the cache shows at the next draw. A null texture is set
// too, or the previous material's would stay bound.
void CAnimatedMeshType::BindMaterial( IRenderDevice* pDevice, const SMeshContainer& Mesh, std::size_t m )
{
    pDevice->SetMaterial( Mesh.Materials[m] );
    ITexture* pTexture = nullptr;
    if ( Mesh.TextMaterials[m] && _pTextTexture )
        pTexture = _pTextTexture;
    else if ( !Mesh.TextureNames[m].IsEmpty() && _pTextureHandler )
        pTexture = _pTextureHandler->FindTexture( Mesh.TextureNames[m] );
    pDevice->SetTexture( 0, pTexture );
}

// Swapping with an empty vector gives the memory back, which clear() would not. DrawBlended builds
// the vertices again when it finds them gone. The lambda receives itself as an argument in order
// to recurse.
void CAnimatedMeshType::ReleaseDrawingCaches()
{
    const auto Release = [&]( auto& Self, SFrame& Frame ) -> void {
        for ( auto& pMesh : Frame.Meshes )
            std::vector<std::vector<float>>().swap( pMesh->BlendedByMaterial );
        for ( auto& pChild : Frame.Children )
            Self( Self, *pChild );
    };
    if ( _pRoot )
        Release( Release, *_pRoot );
}

void CAnimatedMeshType::DrawBlended( IRenderDevice* pDevice, SMeshContainer& Mesh, const std::vector<TMatrix4>& Palette )
{
    if ( Mesh.BlendedByMaterial.empty() )
        BuildBlendedVertices( Mesh );
    // Bone b goes to world matrix b and the identity follows the last bone, matching the indices
    // stored in the vertices.
    for ( std::size_t b = 0; b < Palette.size(); ++b )
        pDevice->SetTransform( TS_WORLDMATRIX( static_cast<int>( b ) ), ToCMatrix( Palette[b] ) );
    pDevice->SetTransform( TS_WORLDMATRIX( static_cast<int>( Palette.size() ) ), CMatrix() );
    // The state counts the weights read from the vertex, one less than the matrices: 2 for three
    // matrices, the third weight being worked out by the device.
    pDevice->SetRenderState( RS_VERTEXBLEND, static_cast<uint32_t>( Mesh.nBlendMatrices - 1 ) );
    pDevice->SetRenderState( RS_INDEXEDVERTEXBLENDENABLE, 1 );
    pDevice->SetFVF( FVF_XYZ | FVF_BLENDINDEXED | FVF_NORMAL | FVF_TEX1 );
    for ( std::size_t m = 0; m < Mesh.BlendedByMaterial.size(); ++m )
    {
        const std::vector<float>& Vertices = Mesh.BlendedByMaterial[m];
        if ( Vertices.empty() )
            continue;
        BindMaterial( pDevice, Mesh, m );
        // A vertex is 12 floats or 48 bytes, so a triangle takes 36 floats. Both numbers must
        // follow any change to the layout in BuildBlendedVertices.
        MORVANE_CHECK_DEVICE( "SUCCEEDED( pMeshContainer->MeshData.pMesh->DrawSubset( AttribId ) )",
                              pDevice->DrawPrimitiveUP( PT_TRIANGLELIST, static_cast<uint32_t>( Vertices.size() / 36 ),
                                                        Vertices.data(), 48 ) );
    }
    // Blending is switched off again, because meshes drawn after this one by a plain world matrix
    // would otherwise be blended too.
    pDevice->SetRenderState( RS_VERTEXBLEND, VBF_DISABLE );
    pDevice->SetRenderState( RS_INDEXEDVERTEXBLENDENABLE, 0 );
}

void CAnimatedMeshType::DrawContainer( IRenderDevice* pDevice, const SFrame& Frame, SMeshContainer& Mesh )
{
    const std::vector<float>* pPositions = &Mesh.Positions;
    const std::vector<float>* pNormals = &Mesh.Normals;
    std::vector<float> Posed, PosedNormals;
    if ( Mesh.pSkin && !Mesh.BoneOffsets.empty() )
    {
        // Every bone's offset times its frame.
        std::vector<TMatrix4> Palette( Mesh.BoneOffsets.size() );
        // The offset takes a vertex from the mesh's space to the bone's, and the bone's combined
        // matrix takes it on to the world. Bones move the mesh, so the matrix of the frame that
        // holds it plays no part here.
        for ( std::size_t b = 0; b < Palette.size(); ++b )
            Palette[b] = Multiply( Mesh.BoneOffsets[b], *Mesh.BoneMatrices[b] );
        if ( CanBlend( pDevice, Mesh ) )
        {
            DrawBlended( pDevice, Mesh, Palette );
            return;
        }
        // Skinned on the processor.
        Posed.resize( Mesh.Positions.size() );
        PosedNormals.resize( Mesh.Normals.size() );
        Mesh.pSkin->Apply( Palette.data(), Mesh.Positions.data(), Posed.data(), Mesh.Normals.data(), PosedNormals.data() );
        pPositions = &Posed;
        pNormals = &PosedNormals;
        // The skinned vertices are already in world space, so the world matrix must be the
        // identity or the placement would count twice.
        pDevice->SetTransform( TS_WORLD, CMatrix() );
    }
    else
        pDevice->SetTransform( TS_WORLD, ToCMatrix( Frame.Combined ) );

    std::vector<float> Triangles;
    // Goes through the triangles once per material and draws those that match in one call.
    // Vertices are written out per corner, 8 floats or 32 bytes each, so a triangle takes 24
    // floats.
    for ( std::size_t m = 0; m < Mesh.Materials.size(); ++m )
    {
        Triangles.clear();
        for ( std::size_t t = 0; t < Mesh.Attributes.size() && t * 3 + 2 < Mesh.Indices.size(); ++t )
        {
            if ( Mesh.Attributes[t] != m )
                continue;
            for ( int c = 0; c < 3; ++c )
            {
                const std::size_t v = Mesh.Indices[t * 3 + c];
                Triangles.insert( Triangles.end(), { ( *pPositions )[v * 3], ( *pPositions )[v * 3 + 1], ( *pPositions )[v * 3 + 2],
                                                     ( *pNormals )[v * 3], ( *pNormals )[v * 3 + 1], ( *pNormals )[v * 3 + 2],
                                                     Mesh.TexCoords[v * 2], Mesh.TexCoords[v * 2 + 1] } );
            }
        }
        if ( Triangles.empty() )
            continue;
        BindMaterial( pDevice, Mesh, m );
        pDevice->SetFVF( FVF_XYZ | FVF_NORMAL | FVF_TEX1 );
        MORVANE_CHECK_DEVICE( "SUCCEEDED( pMeshContainer->MeshData.pMesh->DrawSubset( iMaterial ) )",
                              pDevice->DrawPrimitiveUP( PT_TRIANGLELIST, static_cast<uint32_t>( Triangles.size() / 24 ),
                                                        Triangles.data(), 32 ) );
    }
}

// Counting itself in the type is what keeps Unload from taking away the frames this object's
// controller writes to. The advance by 0 puts the clone's starting pose into the frames.
CAnimatedObject::CAnimatedObject( CAnimatedMeshType* pType, CTextureHandler* pTextures )
    : CMeshObject( pType ), _pAnimatedType( pType ), _pTextureHandler( pTextures )
{
    if ( _pAnimatedType )
        ++_pAnimatedType->_nObjects;
    // A type without a controller leaves the object without one: it then
    // shows the hierarchy as it stands.
    if ( _pAnimatedType )
        _pController = _pAnimatedType->CloneAnimationController();
    if ( _pController )
        _pController->AdvanceTime( 0 );
}

CAnimatedObject::~CAnimatedObject()
{
    // The controller goes before the count drops, since at a count of 0 the type may unload the
    // frames it points to.
    _pController.reset();
    if ( _pAnimatedType )
        --_pAnimatedType->_nObjects;
}

void CAnimatedObject::SetAnimationTime( float fTime )
{
    AdvanceTime( fTime - _Clock );
    _Clock = fTime;
}

void CAnimatedObject::AdvanceTime( double fStep )
{
    if ( _Clock < 0 )
        _Clock = fStep;
    // The step waits here until Update uses it; a further call before then replaces it.
    _PendingStep = fStep;
    _Clock += fStep;
}

// Brings the shared tree into this object's state. The controller has to advance first, because
// the combined matrices are made from the transforms it writes.
void CAnimatedObject::Update()
{
    if ( _pController )
    {
        if ( _nFrameRequest >= 0 )
        {
            std::shared_ptr<CKeyframedAnimationSet> pSet = _pController->GetTrackAnimationSet( _nCurrentTrack );
            const double Period = pSet ? pSet->GetPeriod() : 0.0;
            // A requested frame holds the track just short of that quarter of the period: with a
            // period of 2 s, request 3 gives 2 * 0.25 * 3 - 0.001 = 1.499.
            _pController->SetTrackPosition( _nCurrentTrack, Period * 0.25 * _nFrameRequest - 0.001 );
        }
        // A clock set back gives a negative step, which counts as 0 and so holds the pose.
        _pController->AdvanceTime( std::max( 0.0, _PendingStep ) );
    }
    if ( _pAnimatedType )
    {
        if ( _pOwnTexture )
            _pAnimatedType->SetTextTexture( _pOwnTexture );
        _pAnimatedType->UpdateFrameMatrices( ToTMatrix( GetWorldMatrix() ) );
    }
    // Cleared so that drawing the object again before its clock moves does not advance it twice.
    _PendingStep = 0;
}

void CAnimatedObject::Render( CGraphics* pGraphics, IRenderDevice* pDevice, const CMatrix* pWorld, float fTime, uint16_t nFrame,
                              int nArgument )
{
    Update();
    if ( _pAnimatedType )
        _pAnimatedType->Render( pGraphics, pDevice, pWorld, fTime, nFrame, nArgument );
}

// The shared frames may hold another object's placement, so this object's world matrix is applied
// first. The pose is not advanced. Without a type or a view the answer is -1, as for a miss.
float CAnimatedObject::HitTest( float, float, const CMatrix* pView, CVector3 Direction, CVector3*, bool bOrthographic )
{
    if ( !_pAnimatedType || !pView )
        return -1.0f;
    _pAnimatedType->UpdateFrameMatrices( ToTMatrix( GetWorldMatrix() ) );
    return _pAnimatedType->HitTestFrames( *pView, Direction, bOrthographic );
}

// The argument is the file of the texture to show on the text materials. GetIndex loads it if
// needed; if it cannot be read, FindTexture gives null and Update leaves the type's text texture
// alone. The pointer is the cache's own, with no reference taken here.
bool CAnimatedObject::SetName( CString TextureFile )
{
    if ( _pTextureHandler )
    {
        _pTextureHandler->GetIndex( TextureFile );
        _pOwnTexture = _pTextureHandler->FindTexture( TextureFile );
    }
    return true;
}

// Starts a set from its beginning at full speed and weight, and lets both run down over one
// period. With a period of 2 s both stand at 0.5 after 1 s and at 0 after 2 s, when the track also
// goes off.
void CAnimatedObject::SetAnimationSet( int nIndex )
{
    if ( !_pController )
        return;
    int nTrack = _nCurrentTrack;
    if ( nIndex != 0 )
    {
        OnAssertionFailed( "false", __FILE__, __LINE__ );
        nTrack = 0;
    }
    std::shared_ptr<CKeyframedAnimationSet> pSet = _pController->GetAnimationSet( nIndex );
    if ( !pSet )
    {
        OnAssertionFailed( "SUCCEEDED( _pController->GetAnimationSet( index, &set ) )", __FILE__, __LINE__ );
        return;
    }
    _pController->SetTrackAnimationSet( nTrack, pSet );
    _pController->SetTrackEnable( nTrack, true );
    _pController->SetTrackWeight( nTrack, 1.0f );
    _pController->SetTrackSpeed( nTrack, 1.0f );
    // Events left from an earlier fade would otherwise still change the track's speed and weight
    // or switch it off early.
    _pController->UnkeyAllTrackEvents( nTrack );
    _pController->SetTrackPosition( nTrack, 0.0 );
    const double Now = _pController->GetTime(), Period = pSet->GetPeriod();
    _pController->KeyTrackEnable( nTrack, false, Now + Period );
    _pController->KeyTrackSpeed( nTrack, 0.0f, Now, Period, ETransition::Linear );
    _pController->KeyTrackWeight( nTrack, 0.0f, Now, Period, ETransition::Linear );
}

// Adds the file's sets to this object's own controller and fades to the new one; the type's
// controller and those of other objects stay as they are.
bool CAnimatedObject::SetAnimation( CString FileName, int )
{
    if ( !_pAnimatedType )
    {
        OnAssertionFailed( "NULL", __FILE__, __LINE__ );
        return false;
    }
    return _pAnimatedType->AddAnimation( _pController, FileName, _nFilesAdded, _nCurrentTrack );
}
