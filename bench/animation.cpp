// Animated avatars: on the processor, advancing the controllers of 20
// avatars by one frame, combining their frame matrices and skinning their
// meshes; and posing and drawing 20 avatars with the OpenGL device (Mesa's
// software renderer, headless), skinned by its vertex program or on the
// processor.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "platform/render/d3dxmath.h"
#include "application/graphicssettings.h"
#include "graphics/graphics.h"
#include "graphicstypes/animationcontroller.h"
#include "graphicstypes/gfxtypefactory.h"
#include "graphicstypes/skinning.h"
#include "platform/mesh/xfile.h"
#include "platform/render/gl/gldevice.h"
#include "tests/graphicstypes/readblock.h"

#include <filesystem>

using namespace graphicstypes;

namespace
{

// Two benchmarks on the same pair of avatar files. PoseAvatars takes the model apart itself: it
// builds one skin for all avatars, and for each avatar the controller writes the local matrices, a
// walk down the frame tree combines them, and the bones made from the result move the vertices.
// DrawAvatars leaves this to an object type created through CGraphics, and times whole frames. In
// a TAvatar the controller holds pointers into Locals, so that map's entries must stay in place
// while the controller is used.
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
    // Walks the whole tree and overwrites the pointer at each frame with meshes, so the last such
    // frame in depth-first order wins, with its first mesh. The pointer leads into Mesh, which has
    // to outlive every use of it.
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
    // The file lists vertices and weights by bone; the skin is told of them one influence at a
    // time. The index b is also the bone's place in the matrix array given to Apply, so both must
    // keep the order of pSkinMesh->Bones.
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
        // Enters each frame under its name, starting from the transform in the file. This has to
        // be complete before the controller is made, which is sized by the number of entries and
        // given their addresses.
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
        // Each avatar mixes two neighbouring sets, the second at weight 0.5. With 3 sets, avatar 4
        // gets sets 1 and 2, and avatar 5 sets 2 and 0.
        Avatar.pController->SetTrackAnimationSet( 0, Sets[a % Sets.size()] );
        Avatar.pController->SetTrackAnimationSet( 1, Sets[( a + 1 ) % Sets.size()] );
        Avatar.pController->SetTrackEnable( 1, true );
        Avatar.pController->SetTrackWeight( 1, 0.5f );
    }
    // One set of buffers serves all avatars, each overwriting the one before, so the timed loop
    // allocates no vertex memory.
    std::vector<float> Posed( pSkinMesh->Positions.size() ), PosedNormals( pSkinMesh->Normals.size() );
    std::vector<TMatrix4> Bones( pSkinMesh->Bones.size() );
    for ( auto _ : State )
    {
        for ( TAvatar& Avatar : Avatars )
        {
            // Has to come first: it changes the matrices in Locals through the registered
            // pointers, and Combine reads them.
            Avatar.pController->AdvanceTime( 1.0 / 60 );
            std::function<void( const platform::TXFrame&, const TMatrix4& )> Combine = [&]( const platform::TXFrame& Frame,
                                                                                            const TMatrix4& Parent ) {
                // The reference stays good while the children add their own entries, because
                // inserting into a std::map moves no existing element. Only the first pass
                // inserts; later ones overwrite.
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
                // The offset takes a vertex from the mesh's space into the bone's, and the
                // combined matrix of the frame named like the bone carries it on from there, hence
                // this order of factors.
                Bones[b] = Multiply( Offset, Avatar.Combined[pSkinMesh->Bones[b].Name] );
            }
            Skin.Apply( Bones.data(), pSkinMesh->Positions.data(), Posed.data(), pSkinMesh->Normals.data(), PosedNormals.data() );
            benchmark::DoNotOptimize( Posed.data() );
        }
    }
}
// The time reported is for all 20 avatars: 400 us would mean 20 us for each.
BENCHMARK( PoseAvatars )->Unit( benchmark::kMicrosecond );

// One frame of 20 avatars in a 256 x 256 window; the argument is 1 for
// skinning in the device's vertex program, 0 for skinning on the processor.
void DrawAvatars( benchmark::State& State )
{
    // The object type below names its files relative to the data folder.
    std::filesystem::current_path( PALANDRY_DATA_DIR );
    std::string Error;
    render::CGLDevice* pDevice = render::CGLDevice::CreateHeadless( 256, 256, Error );
    if ( !pDevice )
        std::abort();
    InstallGfxTypeFactory();
    CGraphicsSettings Settings;
    Settings.SetSize( CPoint( 256, 256 ) );
    Settings.SetShadows( false );
    THardwareCaps Caps;
    // Only this flag differs between the two runs. Software processing stays allowed in both, so
    // that the run with argument 0 still has a way to skin.
    Caps.bHardwareVertexProcessing = State.range( 0 ) != 0;
    Caps.bSoftwareVertexProcessing = true;
    Caps.nMaxVertexBlendMatrices = 4;
    Settings.ApplyHardwareCaps( Caps );
    {
        // The block around this ends the avatars first, then Graphics, and only then is the type
        // factory taken away.
        CGraphics Graphics( pDevice, &Settings );
        ReadBlock( Graphics, "objectTypes = { animatedMeshType = { name = \"Avatar\" xFile = \"gfx/avatars/avatar.x\" "
                             "xAnimationFile = \"gfx/avatars/avatar_animations.x\" } }" );
        CGfxType* pType = Graphics.FindObjectType( CString( "Avatar" ) );
        if ( !pType )
            std::abort();
        std::vector<std::unique_ptr<CGraphicalObject>> Avatars;
        for ( int a = 0; a < 20; ++a )
        {
            Avatars.emplace_back( pType->CreateInstance() );
            // A grid of 5 columns and 4 rows: avatar 7 stands at x = 0, y = -2. The start times,
            // 0.1 s apart, keep the avatars in different poses.
            Avatars.back()->SetWorldMatrix( d3dx::Translation( float( a % 5 ) - 2.0f, float( a / 5 ) * 2.0f - 4.0f, 0 ) );
            Avatars.back()->AdvanceTime( 0.1 * a );
        }
        for ( auto _ : State )
        {
            pDevice->Clear( 0, nullptr, render::CLEAR_TARGET | render::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0 );
            Graphics.BeginScene( false );
            pDevice->SetTransform( render::TS_VIEW, d3dx::LookAtLH( CVector3( 0, 0, -8 ), CVector3(), CVector3( 0, 1, 0 ) ) );
            pDevice->SetTransform( render::TS_PROJECTION, d3dx::PerspectiveFovLH( 0.9f, 1, 1, 20 ) );
            for ( auto& pAvatar : Avatars )
            {
                pAvatar->AdvanceTime( 1.0 / 60 );
                pAvatar->Render( &Graphics, pDevice, nullptr, 0, 0, 0 );
            }
            Graphics.EndScene();
            // OpenGL may queue commands and return early; waiting here puts the drawing itself
            // into the iteration's time.
            pDevice->Finish();
        }
    }
    CGraphics::SetTypeFactory( nullptr );
}
BENCHMARK( DrawAvatars )->Arg( 1 )->Arg( 0 )->Unit( benchmark::kMillisecond );

} // namespace
