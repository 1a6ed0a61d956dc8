// Drawing 500 sprites of one strip type through the recording device: the
// cost of the sprite code itself (frame choice, crops, quad, states), not of
// a graphics card.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "graphics/image.h"
#include "graphics/texturehandler.h"
#include "graphicstypes/spritetype.h"
#include "platform/render/recordingdevice.h"

namespace
{

void Draw500Sprites( benchmark::State& State )
{
    const std::filesystem::path Picture = std::filesystem::temp_directory_path() / "palandry_bench_strip.png";
    SImage Image;
    Image.nWidth = 128;
    Image.nHeight = 32;
    Image.Pixels.assign( 128 * 32, 0xFF336699 );
    std::string Error;
    if ( !image::WritePNG( Picture.string(), Image, Error ) )
        std::abort();
    render::CRecordingDevice* pDevice = new render::CRecordingDevice( 64, 64 );
    {
        CTextureHandler Textures;
        Textures.SetDevice( pDevice );
        CSpriteType Type;
        Type.SetPicture( CString( "strip" ), CString( Picture.string().c_str() ) );
        Type.Load( pDevice, Textures );
        std::vector<std::unique_ptr<CGraphicalObject>> Sprites;
        for ( int i = 0; i < 500; ++i )
        {
            Sprites.emplace_back( Type.CreateSpriteInstance( 1024, 768 ) );
            Sprites.back()->SetFrame( static_cast<uint16_t>( 1 + i % 4 ) );
        }
        pDevice->BeginScene();
        for ( auto _ : State )
        {
            pDevice->GetLog().clear();
            for ( auto& pSprite : Sprites )
            {
                pSprite->ApplyToType();
                pSprite->Render( nullptr, pDevice, nullptr, 0.0f, pSprite->GetFrame(), 0 );
            }
        }
        pDevice->EndScene();
        Textures.Clear();
    }
    pDevice->Release();
    std::filesystem::remove( Picture );
}
BENCHMARK( Draw500Sprites )->Unit( benchmark::kMicrosecond );

} // namespace
