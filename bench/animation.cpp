// Animated avatars on the processor: advancing the controllers of 20 avatars
// by one frame, combining their frame matrices and skinning their meshes.
// (Drawing them is measured with the graphics device.)

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "graphicstypes/animationcontroller.h"
#include "graphicstypes/skinning.h"
#include "platform/mesh/xfile.h"

using namespace graphicstypes;

namespace
{

struct TAvatar
{
    std::map<std::string, TMatrix4> Locals, Combined;
    std::unique_ptr<CAnimationController> pController;
};

void PoseAvatars( benchmark::State& State )
{
    platform::TXFile Mesh, Animations;
    std::string Error;
    if ( !platform::ReadXFile( PALANDRY_DATA_DIR "/gfx/avatars/avatar.x", Mesh, Error ) ||
         !platform::ReadXFile( PALANDRY_DATA_DIR "/gfx/avatars/avatar_animations.x", Animations, Error ) )
        std::abort();
    const platform::TXMesh* pSkinMesh = nullptr;
    std::function<void( const platform::TXFrame& )> Find = [&]( const platform::TXFrame& Frame ) {
        if ( !Frame.Meshes.empty() )
            pSkinMesh = &Frame.Meshes[0];
        for ( const auto& Child : Frame.Children )
            Find( Child );
    };
    Find( Mesh.Root );
    if ( !pSkinMesh )
        std::abort();
    CSkin Skin( pSkinMesh->GetVertexCount(), pSkinMesh->Bones.size() );
    for ( std::size_t b = 0; b < pSkinMesh->Bones.size(); ++b )
        for ( std::size_t i = 0; i < pSkinMesh->Bones[b].Vertices.size(); ++i )
            Skin.AddInfluence( pSkinMesh->Bones[b].Vertices[i], static_cast<std::uint32_t>( b ), pSkinMesh->Bones[b].Weights[i] );

    std::vector<std::shared_ptr<CKeyframedAnimationSet>> Sets;
    for ( const auto& Set : Animations.AnimationSets )
        Sets.push_back( CKeyframedAnimationSet::FromXFile( Set ) );
    std::vector<TAvatar> Avatars( 20 );
    for ( std::size_t a = 0; a < Avatars.size(); ++a )
    {
        TAvatar& Avatar = Avatars[a];
        std::function<void( const platform::TXFrame& )> Collect = [&]( const platform::TXFrame& Frame ) {
            std::copy( Frame.Transform.m, Frame.Transform.m + 16, Avatar.Locals[Frame.Name].m );
            for ( const auto& Child : Frame.Children )
                Collect( Child );
        };
        Collect( Mesh.Root );
        Avatar.pController = std::make_unique<CAnimationController>( static_cast<int>( Avatar.Locals.size() ), 8, 2, 8 );
        for ( auto& [Name, Matrix] : Avatar.Locals )
            Avatar.pController->RegisterAnimationOutput( Name, &Matrix );
        for ( const auto& pSet : Sets )
            Avatar.pController->RegisterAnimationSet( pSet );
        Avatar.pController->SetTrackAnimationSet( 0, Sets[a % Sets.size()] );
        Avatar.pController->SetTrackAnimationSet( 1, Sets[( a + 1 ) % Sets.size()] );
        Avatar.pController->SetTrackEnable( 1, true );
        Avatar.pController->SetTrackWeight( 1, 0.5f );
    }
    std::vector<float> Posed( pSkinMesh->Positions.size() ), PosedNormals( pSkinMesh->Normals.size() );
    std::vector<TMatrix4> Bones( pSkinMesh->Bones.size() );
    for ( auto _ : State )
    {
        for ( TAvatar& Avatar : Avatars )
        {
            Avatar.pController->AdvanceTime( 1.0 / 60 );
            std::function<void( const platform::TXFrame&, const TMatrix4& )> Combine = [&]( const platform::TXFrame& Frame,
                                                                                            const TMatrix4& Parent ) {
                TMatrix4& Out = Avatar.Combined[Frame.Name];
                Out = Multiply( Avatar.Locals[Frame.Name], Parent );
                for ( const auto& Child : Frame.Children )
                    Combine( Child, Out );
            };
            Combine( Mesh.Root, TMatrix4() );
            for ( std::size_t b = 0; b < Bones.size(); ++b )
            {
                TMatrix4 Offset;
                std::copy( pSkinMesh->Bones[b].Offset.m, pSkinMesh->Bones[b].Offset.m + 16, Offset.m );
                Bones[b] = Multiply( Offset, Avatar.Combined[pSkinMesh->Bones[b].Name] );
            }
            Skin.Apply( Bones.data(), pSkinMesh->Positions.data(), Posed.data(), pSkinMesh->Normals.data(), PosedNormals.data() );
            benchmark::DoNotOptimize( Posed.data() );
        }
    }
}
BENCHMARK( PoseAvatars )->Unit( benchmark::kMicrosecond );

} // namespace
