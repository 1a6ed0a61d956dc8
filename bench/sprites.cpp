// Drawing 500 sprites of one strip type: through the recording device, the
// cost of the sprite code itself (frame choice, crops, quad, states); and
// through the OpenGL device on Mesa's software renderer, headless.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/render/d3dxmath.h"
#include "platform/render/image.h"
#include "graphics/texturehandler.h"
#include "graphicstypes/spritetype.h"
#include "platform/render/gl/gldevice.h"
#include "platform/render/recordingdevice.h"

namespace
{

// A strip of four frames written into a folder of its own, made the current
// folder: data files are named by relative paths.
struct TStripFolder
{
    std::filesystem::path Previous = std::filesystem::current_path();
    std::filesystem::path Folder = std::filesystem::temp_directory_path() / "palandry_bench_sprites";
    const char* pPicture = "strip.png";

    TStripFolder()
    {
        std::filesystem::create_directories( Folder );
        std::filesystem::current_path( Folder );
        SImage Image;
        Image.nWidth = 128;
        Image.nHeight = 32;
        Image.Pixels.assign( 128 * 32, 0xFF336699 );
        std::string Error;
        if ( !image::WritePNG( pPicture, Image, Error ) )
            std::abort();
    }
    ~TStripFolder()
    {
        std::filesystem::current_path( Previous );
        std::error_code Code;
        std::filesystem::remove_all( Folder, Code );
    }
};

void Draw500Sprites( benchmark::State& State )
{
    TStripFolder Strip;
    render::IRenderDevice* pDevice = nullptr;
    render::CRecordingDevice* pRecording = nullptr;
    render::CGLDevice* pGL = nullptr;
    if ( State.range( 0 ) )
    {
        std::string Error;
        pDevice = pGL = render::CGLDevice::CreateHeadless( 1024, 768, Error );
        if ( !pDevice )
            std::abort();
    }
    else
        pDevice = pRecording = new render::CRecordingDevice( 1024, 768 );
    {
        CTextureHandler Textures;
        Textures.SetDevice( pDevice );
        CSpriteType Type;
        Type.SetPicture( CString( "strip" ), CString( Strip.pPicture ) );
        Type.Load( pDevice, Textures );
        if ( !Type.GetTexture() )
            std::abort();
        std::vector<std::unique_ptr<CGraphicalObject>> Sprites;
        for ( int i = 0; i < 500; ++i )
        {
            Sprites.emplace_back( Type.CreateSpriteInstance( 1024, 768 ) );
            Sprites.back()->SetFrame( static_cast<uint16_t>( 1 + i % 4 ) );
            Sprites.back()->SetPosition( CPoint( ( i * 37 ) % 1000, ( i * 53 ) % 740 ) );
        }
        pDevice->BeginScene();
        pDevice->SetTransform( render::TS_PROJECTION, d3dx::OrthoLH( 1024, 768, 0, 1 ) );
        for ( auto _ : State )
        {
            if ( pRecording )
                pRecording->GetLog().clear();
            for ( auto& pSprite : Sprites )
            {
                pSprite->Update();
                pDevice->SetTransform( render::TS_WORLD, pSprite->GetLocalMatrix() );
                pSprite->ApplyToType();
                pSprite->Render( nullptr, pDevice, nullptr, 0.0f, pSprite->GetFrame(), 0 );
            }
            if ( pGL )
                pGL->Finish();
        }
        pDevice->EndScene();
        Textures.Clear();
    }
    pDevice->Release();
}
// 0: the recording device; 1: the OpenGL device.
BENCHMARK( Draw500Sprites )->Arg( 0 )->Arg( 1 )->Unit( benchmark::kMicrosecond );

} // namespace
