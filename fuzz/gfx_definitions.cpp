// Fuzz target: a graphics definition file. Read whole into a graphics object
// on a recording device as the client reads its own (fonts, sprite, object
// and light type blocks, every type made by its keyword, read and loaded),
// and read again as the top-level type blocks a map hands over (object
// types, then sprite types), loaded at once. Then an object of every type
// the input names is made, drawn and deleted. Pictures, meshes and effects
// the input names are looked for in a stand-in of the game's data folder
// (see StandInDataFolder).
#include "fuzzsupport.h"

#include "application/graphicssettings.h"
#include "foundation/file.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "graphics/camera.h"
#include "graphics/graphics.h"
#include "graphics/scene.h"
#include "graphics/texturehandler.h"
#include "graphicstypes/gfxtypefactory.h"
#include "platform/render/image.h"
#include "platform/render/recordingdevice.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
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

// The names the input gives its types: every name = "..." of 1 to 64
// characters on one line. Scanned by hand: a regular expression took a
// good part of an input's time, and its own branches, compiled into the
// target, made the fuzzer keep inputs for what they did to it.
std::vector<std::string> NamesIn( const uint8_t* pData, size_t nSize )
{
    const std::string_view Text( reinterpret_cast<const char*>( pData ), nSize );
    const auto SkipSpace = [&Text]( size_t n ) {
        while ( n < Text.size() && std::isspace( static_cast<unsigned char>( Text[n] ) ) )
            ++n;
        return n;
    };
    std::vector<std::string> Names;
    for ( size_t nAt = Text.find( "name" ); nAt != std::string_view::npos && Names.size() < MAX_OBJECTS;
          nAt = Text.find( "name", nAt + 1 ) )
    {
        size_t n = SkipSpace( nAt + 4 );
        if ( n >= Text.size() || Text[n] != '=' )
            continue;
        n = SkipSpace( n + 1 );
        if ( n >= Text.size() || Text[n] != '"' )
            continue;
        const size_t nStart = n + 1;
        size_t nEnd = nStart;
        while ( nEnd < Text.size() && nEnd - nStart <= 64 && Text[nEnd] != '"' && Text[nEnd] != '\n' )
            ++nEnd;
        if ( nEnd >= Text.size() || Text[nEnd] != '"' || nEnd == nStart || nEnd - nStart > 64 )
            continue;
        Names.emplace_back( Text.substr( nStart, nEnd - nStart ) );
        nAt = nEnd;
    }
    return Names;
}

// A file's bytes, read in one go.
std::string ReadWhole( const std::filesystem::path& Path )
{
    std::ifstream In( Path, std::ios::binary );
    std::error_code Code;
    std::string Bytes( size_t( std::filesystem::file_size( Path, Code ) ), '\0' );
    In.read( Bytes.data(), std::streamsize( Bytes.size() ) );
    Bytes.resize( size_t( In.gcount() ) );
    return Bytes;
}

// The size of a picture file from its header (PNG, TGA), or decoded whole
// for the other kinds; {0, 0} when it cannot be read.
STextureSize PictureSize( const std::filesystem::path& Path, const std::string& Extension )
{
    std::ifstream In( Path, std::ios::binary );
    unsigned char Head[24] = {};
    In.read( reinterpret_cast<char*>( Head ), sizeof( Head ) );
    if ( In && Extension == ".png" )
        return { int32_t( Head[16] << 24 | Head[17] << 16 | Head[18] << 8 | Head[19] ),
                 int32_t( Head[20] << 24 | Head[21] << 16 | Head[22] << 8 | Head[23] ) };
    if ( In && Extension == ".tga" )
        return { Head[12] | Head[13] << 8, Head[14] | Head[15] << 8 };
    const std::string Bytes = ReadWhole( Path );
    SImage Image;
    std::string Error;
    const bool bRead = image::Decode( reinterpret_cast<const unsigned char*>( Bytes.data() ), Bytes.size(),
                                      Path.filename().string(), Image, Error );
    return bRead ? STextureSize { int32_t( Image.nWidth ), int32_t( Image.nHeight ) } : STextureSize();
}

// The smallest side a stand-in picture is shrunk to: beyond twice the
// widest border and four frames of the types the game defines.
constexpr uint32_t MIN_STAND_IN_SIDE = 128;

// A side of a stand-in picture: the real one divided by the largest power
// of two up to 8 that divides it and leaves at least MIN_STAND_IN_SIDE
// pixels, so that the frames and borders the game's definitions give its
// picture fit the stand-in too.
uint32_t StandInSide( uint32_t nSide )
{
    uint32_t nFactor = 8;
    while ( nFactor > 1 && ( nSide % nFactor != 0 || nSide / nFactor < MIN_STAND_IN_SIDE ) )
        nFactor /= 2;
    return nSide / nFactor;
}

// Writes a stand-in for a picture of the size in the kind the extension
// (in lower case) names: pixels of many alphas, so that blending and hit
// tests see both clear and solid ones. Refuses a size no reader takes.
bool WriteStandIn( const std::filesystem::path& Path, const std::string& Extension, STextureSize Size )
{
    if ( Size.nWidth <= 0 || Size.nHeight <= 0 || uint32_t( Size.nWidth ) > image::MAX_DIMENSION ||
         uint32_t( Size.nHeight ) > image::MAX_DIMENSION )
        return false;
    SImage Image;
    Image.nWidth = StandInSide( uint32_t( Size.nWidth ) );
    Image.nHeight = StandInSide( uint32_t( Size.nHeight ) );
    Image.Pixels.resize( size_t( Image.nWidth ) * Image.nHeight );
    for ( uint32_t y = 0; y < Image.nHeight; ++y )
        for ( uint32_t x = 0; x < Image.nWidth; ++x )
        {
            // Blocks of 16 pixels: the picture compresses to little and
            // decodes fast.
            const uint32_t bx = x / 16, by = y / 16;
            Image.Pixels[size_t( y ) * Image.nWidth + x] =
                ( ( bx * 37 + by * 91 ) & 0xFF ) << 24 | ( bx * 16 & 0xFF ) << 16 | ( by * 16 & 0xFF ) << 8 | 0x80;
        }
    std::string Error;
    if ( Extension == ".png" )
        return image::WritePNG( Path.string(), Image, Error );
    if ( Extension == ".jpg" || Extension == ".jpeg" )
        return image::WriteJPEG( Path.string(), Image, 50, Error );
    if ( Extension == ".bmp" )
        return image::WriteBMP( Path.string(), Image, Error );
    // Other kinds are copied as they are.
    if ( Extension != ".tga" )
        return false;
    // Uncompressed 32-bit, top row first.
    unsigned char Header[18] = { 0, 0, 2 };
    Header[12] = uint8_t( Image.nWidth );
    Header[13] = uint8_t( Image.nWidth >> 8 );
    Header[14] = uint8_t( Image.nHeight );
    Header[15] = uint8_t( Image.nHeight >> 8 );
    Header[16] = 32;
    Header[17] = 0x28;
    std::ofstream Out( Path, std::ios::binary );
    Out.write( reinterpret_cast<const char*>( Header ), sizeof( Header ) );
    Out.write( reinterpret_cast<const char*>( Image.Pixels.data() ), std::streamsize( Image.Pixels.size() * 4 ) );
    return bool( Out );
}

// What a mesh file holds that changes how a type builds on it: skin
// weights, animation sets, pictures of its own.
std::string MeshKind( const std::filesystem::path& Path )
{
    const std::string Text = ReadWhole( Path );
    std::string Kind;
    for ( const char* pBlock : { "SkinWeights", "AnimationSet", "TextureFilename" } )
        Kind += Text.find( pBlock ) == std::string::npos ? '-' : '+';
    return Kind;
}

// Meshes larger than this are stood in for by a smaller one of their kind.
constexpr uintmax_t MAX_MESH_BYTES = 24 * 1024;

// The game's data folder as the definitions meet it, made once per run in a
// folder of the run's own, under the same relative names. The real pictures
// and meshes took nearly all of an input (the game's whole definitions name
// 150 pictures and 8 MB of meshes): every picture becomes a smaller one of
// the same kind (StandInSide) of plain generated pixels; every mesh larger
// than MAX_MESH_BYTES becomes a copy of the smallest real mesh of its kind (in
// its own folder if it has one there); effects, small meshes and every
// other file the definitions can name are copied as they are. Sounds and
// music are left out.
std::string StandInDataFolder()
{
    static CFuzzFolder Folder( "gfx_definitions_data" );
    namespace fs = std::filesystem;
    const fs::path Data( PALANDRY_DATA_DIR );
    struct SMesh
    {
        fs::path Path;
        uintmax_t nSize;
        std::string Kind;
    };
    std::vector<SMesh> Meshes;
    for ( const fs::directory_entry& Entry : fs::recursive_directory_iterator( Data ) )
    {
        if ( !Entry.is_regular_file() )
            continue;
        std::string Extension = Entry.path().extension().string();
        std::transform( Extension.begin(), Extension.end(), Extension.begin(),
                        []( unsigned char c ) { return char( std::tolower( c ) ); } );
        if ( Extension == ".wav" || Extension == ".mp3" )
            continue;
        const fs::path Target = fs::path( Folder.GetPath() ) / fs::relative( Entry.path(), Data );
        fs::create_directories( Target.parent_path() );
        if ( Extension == ".x" )
        {
            Meshes.push_back( { Entry.path(), Entry.file_size(), MeshKind( Entry.path() ) } );
            continue;
        }
        const bool bPicture = Extension == ".png" || Extension == ".tga" || Extension == ".jpg" ||
                              Extension == ".jpeg" || Extension == ".bmp";
        if ( !bPicture || !WriteStandIn( Target, Extension, PictureSize( Entry.path(), Extension ) ) )
            fs::copy_file( Entry.path(), Target, fs::copy_options::overwrite_existing );
    }
    for ( const SMesh& Mesh : Meshes )
    {
        const SMesh* pSource = &Mesh;
        if ( Mesh.nSize > MAX_MESH_BYTES )
            for ( const SMesh& Other : Meshes )
            {
                if ( Other.Kind != Mesh.Kind || Other.nSize > MAX_MESH_BYTES )
                    continue;
                const bool bNear = Other.Path.parent_path() == Mesh.Path.parent_path(),
                           bSourceNear = pSource != &Mesh && pSource->Path.parent_path() == Mesh.Path.parent_path();
                if ( pSource == &Mesh || bNear > bSourceNear || ( bNear == bSourceNear && Other.nSize < pSource->nSize ) )
                    pSource = &Other;
            }
        fs::copy_file( pSource->Path, fs::path( Folder.GetPath() ) / fs::relative( Mesh.Path, Data ),
                       fs::copy_options::overwrite_existing );
    }
    return Folder.GetPath();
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

// The target changes folder on its first input: the corpus paths it was
// given become absolute first.
extern "C" int LLVMFuzzerInitialize( int* pArgc, char*** pArgv )
{
    MakeCorpusPathsAbsolute( pArgc, pArgv );
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput( const uint8_t* pData, size_t nSize )
{
    static CFuzzFolder Folder( "gfx_definitions" );
    static const bool s_bInData = ( InstallGfxTypeFactory(), ::chdir( StandInDataFolder().c_str() ) == 0 );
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
