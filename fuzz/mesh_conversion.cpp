// Fuzz target: a ".x" file as the graphics types take it in: read into a
// static mesh type and an animated mesh type that also takes its animation
// from the same file, each loaded on a recording device, placed in a scene,
// stepped through its animation and drawn, and the file's animation sets
// converted for the animation cache.
#include "fuzzsupport.h"

#include "application/graphicssettings.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "foundation/file.h"
#include "graphics/animationhandler.h"
#include "graphics/camera.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "graphicstypes/gfxtypefactory.h"
#include "platform/render/recordingdevice.h"

#include <cstdint>
#include <string>
#include <unistd.h>

namespace
{
// The two types read from the file; mesh paths are relative to the data
// folder, which for this target is its own folder.
const char* const TYPES = R"(
meshType = { name = "Mesh" xFile = "input.x" }
animatedMeshType = { name = "Animated" xFile = "input.x" xAnimationFile = "input.x" }
)";

// What the mesh types report of a file they then handle (a mesh or an
// animation that cannot be read, an animation set that is not there; the
// type stands without it). Any other report, a crash or undefined
// behaviour stops the run.
const bool g_bLoadFailuresReported = [] {
    ReportedAssertions().insert( "*@animatedmeshtype.cpp" );
    ReportedAssertions().insert( "*@meshtype.cpp" );
    ReportedAssertions().insert( "*@texturehandler" ); // a texture the mesh names that is not there
    return true;
}();
} // namespace

// The target changes folder on its first input: the corpus paths it was
// given become absolute first.
extern "C" int LLVMFuzzerInitialize( int* pArgc, char*** pArgv )
{
    MakeCorpusPathsAbsolute( pArgc, pArgv );
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    static CFuzzFolder Folder( "mesh_conversion" );
    static const bool s_bInFolder = ( InstallGfxTypeFactory(), ::chdir( Folder.GetPath().c_str() ) == 0 );
    if ( !s_bInFolder )
        std::abort();
    Folder.Write( "input.x", pData, nSize );
    Folder.Write( "types.txt", reinterpret_cast<const uint8_t*>( TYPES ), std::char_traits<char>::length( TYPES ) );

    CAnimationHandler::Load( "input.x" );

    // No shadows: a 2048x2048 shadow map for every input is not what is
    // fuzzed here.
    static CGraphicsSettings Settings;
    static const bool s_bNoShadows = ( Settings.SetShadows( false ), true );
    (void)s_bNoShadows;
    CGraphics Graphics( new render::CRecordingDevice( 160, 120 ), &Settings );
    CParser Parser( new CTextLexer( new CDiscFile( CString( "types.txt" ), FILE_MODE_TEXT, false ) ),
                    CString( "UNNAMED_SESSION" ) );
    Graphics.AddObjectTypes( Parser );
    CDisplayWindow* pWindow =
        Graphics.CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 160, 120 ) ), CVector3( 0, 2, -3 ),
                                      CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), false, 0.8f, 1.0f, 0.5f, 10, true );
    pWindow->GetCamera()->Show();
    CScene Scene;
    for ( const char* pName : { "Mesh", "Animated" } )
    {
        CGraphicalObject* pObject = Graphics.Create3dObject( CString( pName ), &Scene );
        pObject->Show();
        pObject->SetAnimationSet( 0 );
        pObject->AdvanceTime( 0.25 );
        SBoundingBox Box;
        pObject->GetBoundingBox( Box );
        Scene.Update();
        Graphics.RenderDisplayWindow( pWindow, &Scene );
        Graphics.DeleteSceneObject( pObject, &Scene );
    }
    Graphics.DeleteDisplayWindow( pWindow );
    return 0;
}
