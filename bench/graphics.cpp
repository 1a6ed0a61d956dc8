// The graphics core: a frame of 500 textured sprites and the shadow pass on
// the OpenGL device (Mesa's software renderer, headless, 1024 x 768),
// picking over 200 objects, and reading the main graphics definitions.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "application/graphicssettings.h"
#include "foundation/file.h"
#include "foundation/textlexer.h"
#include "platform/render/gl/gldevice.h"
#include "platform/render/recordingdevice.h"
#include "tests/graphics/testtypes.h"

// Counts allocations, to show that drawing allocates nothing per sprite.
// (GCC takes the replaced pair for a mismatch once it inlines them.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
static std::atomic<long> g_nAllocations{ 0 };
// Replaces the global allocation function for the whole program, so the count covers containers
// and library code using plain new on whatever thread, but not direct calls to malloc.
void* operator new( std::size_t nSize )
{
    ++g_nAllocations;
    // A request for zero bytes becomes one byte: malloc( 0 ) may return null, which would look
    // like exhausted memory here, while new must return a usable pointer.
    if ( void* p = std::malloc( nSize ? nSize : 1 ) )
        return p;
    throw std::bad_alloc();
}
void operator delete( void* p ) noexcept
{
    std::free( p );
}
// The sized form, which the compiler may choose where it knows the object's size. It must free as
// the plain form does, since both take blocks from the malloc above.
void operator delete( void* p, std::size_t ) noexcept
{
    std::free( p );
}

namespace
{
// The benchmarks run in a data folder of their own holding one picture.
struct SFolder
{
    // Initialised before the constructor body changes the current folder, so it holds the folder
    // to return to.
    std::filesystem::path Previous = std::filesystem::current_path();
    std::filesystem::path Folder = std::filesystem::temp_directory_path() / "palandry_bench_graphics";
    SFolder()
    {
        std::filesystem::create_directories( Folder / "gfx" / "fx" );
        // Overwriting lets a folder left by an aborted run be used again; without it copy_file
        // would throw on the existing file.
        std::filesystem::copy_file( std::filesystem::path( PALANDRY_DATA_DIR ) / "gfx/fx/shadowmap.fx",
                                    Folder / "gfx/fx/shadowmap.fx",
                                    std::filesystem::copy_options::overwrite_existing );
        // From here on relative names such as "sprite.png" resolve inside Folder, so this has to
        // come before the picture is written.
        std::filesystem::current_path( Folder );
        SImage Image;
        Image.nWidth = Image.nHeight = 32;
        Image.Pixels.assign( 32 * 32, 0xFF40A060 );
        for ( uint32_t i = 0; i < 32; ++i )
            Image.Pixels[i * 32 + i] = 0; // a transparent diagonal
        std::string Error;
        image::WritePNG( "sprite.png", Image, Error );
    }
    ~SFolder()
    {
        // Leaves the folder before removing it, as some systems refuse to delete the current one.
        // The error_code overload reports failure without throwing out of the destructor.
        std::filesystem::current_path( Previous );
        std::error_code Code;
        std::filesystem::remove_all( Folder, Code );
    }
};

// Member order matters: the folder is ready before the graphics are made, and destruction runs in
// reverse, so pGraphics goes while Settings and the data folder still exist.
struct SGLScene
{
    SFolder Folder;
    CGraphicsSettings Settings;
    render::CGLDevice* pDevice = nullptr;
    std::unique_ptr<CGraphics> pGraphics;

    SGLScene()
    {
        CGraphics::SetTypeFactory( testtypes::Factory );
        std::string Error;
        pDevice = render::CGLDevice::CreateHeadless( 1024, 768, Error );
        if ( !pDevice )
            std::abort();
        pGraphics = std::make_unique<CGraphics>( pDevice, &Settings );
    }
};

void BM_FrameOf500Sprites( benchmark::State& State )
{
    SGLScene Scene;
    CGraphics& Graphics = *Scene.pGraphics;
    Graphics.CreateSpriteType( CString( "Sprite" ), CString( "sprite.png" ) );
    for ( int i = 0; i < 500; ++i )
    {
        CGraphicalObject* pSprite = Graphics.CreateObject( CString( "Sprite" ), nullptr, false );
        // Spreads the sprites without random numbers: i = 11 gives x = 1067 % 990 = 77 and y =
        // 583. As 97 and 990 share no factor, no two of the 500 have the same x.
        pSprite->SetPosition( CPoint( ( i * 97 ) % 990, ( i * 53 ) % 735 ) );
        pSprite->Show();
    }
    long nAllocations = 0;
    for ( auto _ : State )
    {
        // Each pass overwrites the figure, so the counter reports the last frame alone, without
        // what the first frames allocate once. Finish() is timed but lies outside the count.
        const long nBefore = g_nAllocations;
        Graphics.Clear();
        Graphics.RenderSpriteLayer();
        Graphics.Present();
        nAllocations = g_nAllocations - nBefore;
        Scene.pDevice->Finish();
    }
    State.counters["allocations_per_frame"] = double( nAllocations );
}
BENCHMARK( BM_FrameOf500Sprites )->Unit( benchmark::kMillisecond )->MinTime( 2.0 );

void BM_ShadowPass( benchmark::State& State )
{
    SGLScene Scene;
    CGraphics& Graphics = *Scene.pGraphics;
    testtypes::CBoxType Type;
    Type.AddRenderBlocks( const_cast<TRenderBlocks&>( Graphics.GetRenderBlocks() ) );
    CScene Casters;
    for ( int i = 0; i < 100; ++i )
    {
        CMeshObject* pCube = new CMeshObject( &Type );
        // A 10 by 10 grid at height 2, spaced 2 apart from -9 to 9: i = 37 gives x = 5 and, by
        // integer division, z = -3.
        pCube->Translate( CVector3( float( i % 10 ) * 2 - 9, 2, float( i / 10 ) * 2 - 9 ) );
        pCube->Show();
        Casters.AddObject( pCube );
    }
    // Updated once after the last cube is added and outside the loop, so the timing leaves it out.
    Casters.Update();
    testtypes::RegisterLightType( Graphics, "Sun" );
    CLight* pLight = Graphics.CreateLight( CString( "Sun" ), &Casters );
    pLight->SetDirection( 0.3f, -1, 0.2f );
    pLight->UpdateShadowMatrices();
    CDisplayWindow* pWindow = Graphics.CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 1024, 768 ) ),
                                                            CVector3( 0, 20, -20 ), CVector3(), CVector3( 0, 1, 0 ),
                                                            false, 0.8f, 4.0f / 3.0f, 1, 100, true );
    for ( auto _ : State )
    {
        Graphics.RenderShadowMap( pWindow, &Casters );
        Scene.pDevice->Finish();
    }
    State.counters["casters"] = 100;
    Graphics.DeleteDisplayWindow( pWindow );
}
BENCHMARK( BM_ShadowPass )->Unit( benchmark::kMillisecond )->MinTime( 2.0 );

// One instance serves all 200 registrations, so n totals the activations over every object.
struct SWidget : CPickTarget
{
    long n = 0;
    void Activate() override { ++n; }
};

void BM_PickOver200Objects( benchmark::State& State )
{
    SFolder Folder;
    CGraphics::SetTypeFactory( testtypes::Factory );
    CGraphicsSettings Settings;
    CGraphics Graphics( new render::CRecordingDevice( 1024, 768 ), &Settings );
    Graphics.CreateSpriteType( CString( "Sprite" ), CString( "sprite.png" ) );
    CDisplayWindow* pWindow = Graphics.CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 1024, 768 ) ),
                                                            CVector3( 0, 0, -30 ), CVector3(), CVector3( 0, 1, 0 ),
                                                            false, 0.8f, 4.0f / 3.0f, 1, 100, true );
    pWindow->GetCamera()->Show();
    testtypes::CBoxType Type;
    CScene Scene;
    SWidget Widget;
    for ( int i = 0; i < 100; ++i )
    {
        CGraphicalObject* pSprite = Graphics.CreateObject( CString( "Sprite" ), nullptr, false );
        pSprite->SetPosition( CPoint( ( i * 97 ) % 990, ( i * 53 ) % 735 ) );
        pSprite->Show();
        Graphics.RegisterWidget( pSprite, &Widget );
        CMeshObject* pCube = new CMeshObject( &Type );
        // A grid in the plane z = 0, spaced 3 apart from -14 to 13: i = 42 gives x = -8, y = -2.
        pCube->Translate( CVector3( float( i % 10 ) * 3 - 14, float( i / 10 ) * 3 - 14, 0 ) );
        pCube->Show();
        Scene.AddObject( pCube );
        Graphics.Register3dWidget( pCube, &Widget );
    }
    Scene.Update();
    Graphics.RenderSpriteLayer();
    int n = 0;
    for ( auto _ : State )
    {
        // Steps over the window in a fixed pattern: n = 28 gives ( 12, 244 ). The points repeat
        // only after 3072 picks.
        Graphics.PickAt( float( ( n * 37 ) % 1024 ), float( ( n * 91 ) % 768 ) );
        ++n;
    }
    benchmark::DoNotOptimize( Widget.n );
    // Widget and the cubes' scene are declared after Graphics and so destroyed before it; the
    // registrations are dropped while their targets still exist.
    Graphics.ClearWidgets();
    Graphics.Clear3dWidgets();
    Graphics.DeleteDisplayWindow( pWindow );
}
BENCHMARK( BM_PickOver200Objects )->Unit( benchmark::kMicrosecond );

void BM_ReadGraphicsDefinitions( benchmark::State& State )
{
    CGraphics::SetTypeFactory( testtypes::Factory );
    const std::filesystem::path Previous = std::filesystem::current_path();
    std::filesystem::current_path( PALANDRY_DATA_DIR );
    CGraphicsSettings Settings;
    Settings.SetShadows( false );
    for ( auto _ : State )
    {
        // Every pass reads into a new CGraphics, whose making and destruction are kept out of the
        // time. Opening the file and building the parser are timed, as is destroying the parser,
        // which happens at the end of the body after timing resumes.
        State.PauseTiming();
        auto pGraphics = std::make_unique<CGraphics>( new render::CRecordingDevice( 64, 64 ), &Settings );
        State.ResumeTiming();
        CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\graphics.txt" ), FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        pGraphics->Read( Parser );
        State.PauseTiming();
        pGraphics.reset();
        State.ResumeTiming();
    }
    std::filesystem::current_path( Previous );
}
BENCHMARK( BM_ReadGraphicsDefinitions )->Unit( benchmark::kMicrosecond );
} // namespace
