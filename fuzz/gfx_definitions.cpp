// Fuzz target: a graphics definition file. Read whole into a graphics object
// on a recording device as the client reads its own (fonts, sprite, object
// and light type blocks, every type made by its keyword, read and loaded),
// and read again as the top-level type blocks a map hands over (object
// types, then sprite types), loaded at once. Then an object of every type
// the input names is made, drawn and deleted. Pictures, meshes and effects
// the input names are looked for in the game's data folder.
#include "fuzzsupport.h"

#include "application/graphicssettings.h"
#include "foundation/file.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "graphics/camera.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "graphicstypes/gfxtypefactory.h"
#include "platform/render/recordingdevice.h"

#include <cstdint>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The most types made into objects per input.
constexpr size_t MAX_OBJECTS = 48;

// What the graphics object and the graphics types report of a definition
// or a file they then handle: a name given twice (the later type is kept
// too), and every report of the types' own sources (a picture, mesh,
// animation, effect or face that cannot be read, a frame larger than its
// picture, ...; the type stands without it), its texture and effect
// handlers included. Any other report, a crash or undefined behaviour
// stops the run.
const bool g_bDefinitionFaultsReported = [] {
    ReportedAssertions().insert( "!Contains( Key )@graphics" );
    ReportedAssertions().insert( "pType@graphics" ); // a type that makes no sprite
    ReportedAssertions().insert( "*@effecthandler" );
    ReportedAssertions().insert( "*@texturehandler" );
    for ( const char* pSource : { "animatedmeshtype.cpp", "arrowtype.cpp", "d3dfont.cpp", "maptext.cpp", "meshtype.cpp",
                                  "particles.cpp", "primitivetypes.cpp", "spritetype.cpp", "textsprite.cpp",
                                  "tiledsprites.cpp" } )
        ReportedAssertions().insert( std::string( "*@" ) + pSource );
    return true;
}();

// The names the input gives its types.
std::vector<std::string> NamesIn( const uint8_t* pData, size_t nSize )
{
    static const std::regex NAME( R"(name\s*=\s*"([^"\n]{1,64})\")" );
    const std::string Text( reinterpret_cast<const char*>( pData ), nSize );
    std::vector<std::string> Names;
    for ( auto It = std::sregex_iterator( Text.begin(), Text.end(), NAME );
          It != std::sregex_iterator() && Names.size() < MAX_OBJECTS; ++It )
        Names.push_back( ( *It )[1].str() );
    return Names;
}

CParser Open( const std::string& Path )
{
    return CParser( new CTextLexer( new CDiscFile( CString( Path.c_str() ), FILE_MODE_TEXT, false ) ),
                    CString( "UNNAMED_SESSION" ) );
}

// An object of every type of the names: sprites on the sprite layer, 3D
// types in a scene seen through a window; each drawn and deleted.
void DrawEach( CGraphics& Graphics, const std::vector<std::string>& Names )
{
    CDisplayWindow* pWindow =
        Graphics.CreateDisplayWindow( CRect16( CPoint16( 0, 0 ), CPoint16( 160, 120 ) ), CVector3( 0, 2, -3 ),
                                      CVector3( 0, 0, 0 ), CVector3( 0, 1, 0 ), false, 0.8f, 1.0f, 0.5f, 10, true );
    pWindow->GetCamera()->Show();
    CScene Scene;
    for ( const std::string& Name : Names )
    {
        const CString TypeName( Name.c_str() );
        if ( Graphics.FindObjectType( TypeName ) )
        {
            CGraphicalObject* pObject = Graphics.Create3dObject( TypeName, &Scene );
            pObject->Show();
            pObject->AdvanceTime( 0.5 );
            Scene.Update();
            Graphics.RenderDisplayWindow( pWindow, &Scene );
            Graphics.DeleteSceneObject( pObject, &Scene );
        }
        if ( Graphics.FindSpriteType( TypeName ) )
        {
            CGraphicalObject* pSprite = Graphics.CreateObject( TypeName, nullptr, false );
            pSprite->Show();
            pSprite->SetFrame( 1 );
            pSprite->SetPosition( CPoint( 7, 9 ) );
            Graphics.RenderSpriteLayer();
            Graphics.DeleteObject( pSprite );
        }
    }
    Graphics.DeleteDisplayWindow( pWindow );
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    static CFuzzFolder Folder( "gfx_definitions" );
    static const bool s_bInData = ( InstallGfxTypeFactory(), ::chdir( PALANDRY_DATA_DIR ) == 0 );
    if ( !s_bInData )
        std::abort();
    const std::string Path = Folder.Write( "graphics.txt", pData, nSize );
    const std::vector<std::string> Names = NamesIn( pData, nSize );
    // Without shadows: each input's two graphics objects would make a
    // 2048x2048 shadow map first, a hundred times the work of the input.
    static CGraphicsSettings Settings;
    static const bool s_bNoShadows = ( Settings.SetShadows( false ), true );
    (void)s_bNoShadows;
    {
        CGraphics Graphics( new render::CRecordingDevice( 160, 120 ), &Settings );
        CParser Parser = Open( Path );
        Graphics.Read( Parser );
        DrawEach( Graphics, Names );
    }
    {
        CGraphics Graphics( new render::CRecordingDevice( 160, 120 ), &Settings );
        CParser Objects = Open( Path );
        Graphics.AddObjectTypes( Objects );
        CParser Sprites = Open( Path );
        Graphics.AddSpriteTypes( Sprites );
        DrawEach( Graphics, Names );
    }
    return 0;
}
