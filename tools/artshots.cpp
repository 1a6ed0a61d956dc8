// artshots: pictures of the game's figures, and a contact sheet of every
// graphics type, drawn by the game's own renderer (OpenGL through EGL,
// headless, on whatever driver the machine has; Mesa's software one here).
//
//     artshots portraits [data folder]
//         draws every avatar's bust and every uniform's bust of the shared
//         graphics definitions (the "<Avatar>2D" and "<Nation>_Clothes2D"
//         types) a little from the side, on a clear ground, into
//         gfx/avatars/portraits/<avatar>.png (head and shoulders, the face
//         filling the picture) and uniform_<nation>.png (a soldier of
//         1901, "Soldier2D", in the nation's tunic and headgear).
//         tools/art/rebuild.sh runs it with the other art tools.
//     artshots sheet <picture.png> [data folder]
//         draws every sprite type and every object type of
//         interface/graphics.txt into one picture, sprites first, then the
//         objects in cells of 120 x 120 pixels, each named below (a nation's
//         pieces tinted with its colour, as the map tints them), and lists
//         the names and places beside it (<picture>.txt).
//
// The data folder defaults to the project's.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "application/graphicssettings.h"
#include "foundation/file.h"
#include "foundation/parser.h"
#include "foundation/textlexer.h"
#include "platform/render/d3dxmath.h"
#include "graphics/graphics.h"
#include "platform/render/image.h"
#include "graphicstypes/animatedmeshtype.h"
#include "graphicstypes/arrowtype.h"
#include "graphicstypes/gfxtypefactory.h"
#include "graphicstypes/meshtype.h"
#include "graphicstypes/staticmesh.h"
#include "platform/render/gl/gldevice.h"

namespace
{

const char* const Avatars[] = { "Bear", "Bull", "Dog", "Dragon", "Eagle", "Elephant", "Jackal",
                                "Lion", "Monkey", "Owl", "Shark", "Snake", "Sphinx", "Tiger" };
const char* const Nations[] = { "Austria", "England", "France", "Germany", "Italy", "Russia", "Turkey" };

std::string Lower( std::string Text )
{
    for ( char& c : Text )
        c = char( std::tolower( static_cast<unsigned char>( c ) ) );
    return Text;
}

// The graphics object on a headless device, with the definitions read.
class CStage
{
public:
    CStage( uint32_t w, uint32_t h ) : _nWidth( w ), _nHeight( h )
    {
        InstallGfxTypeFactory();
        std::string Error;
        _pDevice = render::CGLDevice::CreateHeadless( w, h, Error );
        if ( !_pDevice )
            throw std::runtime_error( "no OpenGL device: " + Error );
        _Settings.SetSize( CPoint( int( w ), int( h ) ) );
        _Settings.SetShadows( false );
        _pGraphics = std::make_unique<CGraphics>( _pDevice, &_Settings );
        CParser Parser( new CTextLexer( new CDiscFile( CString( "interface\\graphics.txt" ), FILE_MODE_TEXT, false ) ),
                        CString( "UNNAMED_SESSION" ) );
        _pGraphics->Read( Parser );
        if ( !Parser.HasNoErrors() )
            std::fprintf( stderr, "artshots: %s\n", Parser.GetErrorText().GetCharPtr() );
    }
    ~CStage()
    {
        _pGraphics.reset();
        CGraphics::SetTypeFactory( nullptr );
    }

    CGraphics& Graphics() { return *_pGraphics; }
    render::IRenderDevice* Device() { return _pDevice; }

    void Clear( uint32_t nColor )
    {
        render::SViewport All;
        All.Width = _nWidth;
        All.Height = _nHeight;
        _pDevice->SetViewport( All );
        _pDevice->Clear( 0, nullptr, render::CLEAR_TARGET | render::CLEAR_ZBUFFER, nColor, 1.0f, 0 );
    }

    // The back buffer, top row first, as 0xAARRGGBB.
    SImage Picture()
    {
        SImage Image;
        Image.nWidth = _nWidth;
        Image.nHeight = _nHeight;
        Image.Pixels.assign( size_t( _nWidth ) * _nHeight, 0 );
        render::ISurface* pBack = nullptr;
        _pDevice->GetBackBuffer( &pBack );
        render::SLockedRect Locked;
        if ( pBack && pBack->LockRect( Locked, nullptr, true ) == render::OK )
        {
            for ( uint32_t y = 0; y < _nHeight; ++y )
            {
                const auto* pRow = reinterpret_cast<const uint32_t*>( static_cast<const unsigned char*>( Locked.pBits ) +
                                                                      size_t( y ) * Locked.nPitch );
                std::copy( pRow, pRow + _nWidth, Image.Pixels.begin() + size_t( y ) * _nWidth );
            }
            pBack->UnlockRect();
        }
        if ( pBack )
            pBack->Release();
        return Image;
    }

private:
    uint32_t _nWidth, _nHeight;
    CGraphicsSettings _Settings;
    render::CGLDevice* _pDevice = nullptr;
    std::unique_ptr<CGraphics> _pGraphics;
};

struct SBounds
{
    CVector3 Low { 1e9f, 1e9f, 1e9f }, High { -1e9f, -1e9f, -1e9f };
    void Add( float x, float y, float z )
    {
        Low = CVector3( std::min( Low.x, x ), std::min( Low.y, y ), std::min( Low.z, z ) );
        High = CVector3( std::max( High.x, x ), std::max( High.y, y ), std::max( High.z, z ) );
    }
    bool IsValid() const { return Low.x <= High.x; }
};

void AddFrame( const CAnimatedMeshType::SFrame& Frame, SBounds& Bounds )
{
    for ( const auto& pMesh : Frame.Meshes )
        for ( std::size_t i = 0; i + 2 < pMesh->Positions.size(); i += 3 )
            Bounds.Add( pMesh->Positions[i], pMesh->Positions[i + 1], pMesh->Positions[i + 2] );
    for ( const auto& pChild : Frame.Children )
        AddFrame( *pChild, Bounds );
}

SBounds BoundsOf( CGfxType* pType )
{
    SBounds Bounds;
    if ( auto* pMesh = dynamic_cast<CMeshType*>( pType ); pMesh && pMesh->GetMesh() )
        for ( std::size_t i = 0; i < pMesh->GetMesh()->GetVertexCount(); ++i )
        {
            const CVector3 p = pMesh->GetMesh()->GetPosition( i );
            Bounds.Add( p.x, p.y, p.z );
        }
    else if ( auto* pAnimated = dynamic_cast<CAnimatedMeshType*>( pType ); pAnimated && pAnimated->GetRoot() )
        AddFrame( *pAnimated->GetRoot(), Bounds );
    else if ( dynamic_cast<CArrowType*>( pType ) )
    {
        Bounds.Add( -1, 0, -0.2f );
        Bounds.Add( 1, 0.5f, 0.2f );
    }
    return Bounds;
}

// Lit from the upper left front, as the game's rooms are.
void SetLights( render::IRenderDevice* pDevice )
{
    render::SLight Light;
    Light.Type = render::LIGHT_DIRECTIONAL;
    Light.Diffuse = { 0.95f, 0.92f, 0.85f, 1 };
    Light.Direction = CVector3( 0.45f, -0.55f, 0.7f );
    pDevice->SetRenderState( render::RS_LIGHTING, 1 );
    pDevice->SetRenderState( render::RS_AMBIENT, 0xFF585858 );
    pDevice->SetRenderState( render::RS_CULLMODE, render::CULL_NONE );
    pDevice->SetLight( 0, Light );
    pDevice->LightEnable( 0, true );
}

// Draws the objects of the types, posed at the time, into the viewport,
// seen from the front (or turned by the yaw) so that the box fits.
void DrawObjects( CStage& Stage, const std::vector<CGfxType*>& Types, const SBounds& Box, const render::SViewport& Viewport,
                  float fYaw, float fFill, double fTime, const CColor& Tint = CColor( 1.0f, 1.0f, 1.0f, 1.0f ) )
{
    render::IRenderDevice* pDevice = Stage.Device();
    CGraphics& Graphics = Stage.Graphics();
    const CVector3 Centre( ( Box.Low.x + Box.High.x ) / 2, ( Box.Low.y + Box.High.y ) / 2, ( Box.Low.z + Box.High.z ) / 2 );
    const float dx = Box.High.x - Box.Low.x, dy = Box.High.y - Box.Low.y, dz = Box.High.z - Box.Low.z;
    const float fRadius = std::max( 0.01f, 0.5f * std::sqrt( dx * dx + dy * dy + dz * dz ) );
    const float fFov = 0.6f, fDistance = fRadius / std::tan( fFov / 2 ) / fFill;
    const CVector3 Eye( Centre.x - fDistance * std::sin( fYaw ) * std::cos( 0.25f ), Centre.y + fDistance * std::sin( 0.25f ),
                        Centre.z - fDistance * std::cos( fYaw ) * std::cos( 0.25f ) );
    pDevice->SetViewport( Viewport );
    pDevice->Clear( 0, nullptr, render::CLEAR_ZBUFFER, 0, 1.0f, 0 );
    Graphics.BeginScene( false );
    pDevice->SetViewport( Viewport );
    pDevice->SetTransform( render::TS_VIEW, d3dx::LookAtLH( Eye, Centre, CVector3( 0, 1, 0 ) ) );
    pDevice->SetTransform( render::TS_PROJECTION,
                           d3dx::PerspectiveFovLH( fFov, float( Viewport.Width ) / float( Viewport.Height ),
                                                   std::max( 0.01f, fDistance - 2 * fRadius ), fDistance + 2 * fRadius ) );
    SetLights( pDevice );
    const CMatrix World;
    for ( CGfxType* pType : Types )
    {
        pDevice->SetTransform( render::TS_WORLD, World );
        if ( auto* pArrow = dynamic_cast<CArrowType*>( pType ) )
        {
            CMatrix Start, End;
            Start( 3, 0 ) = -1.0f;
            End( 3, 0 ) = 1.0f;
            std::unique_ptr<CArrowObject> pObject( pArrow->CreateArrow( Start, End ) );
            pDevice->SetTransform( render::TS_WORLD, Start );
            pObject->Render( &Graphics, pDevice, nullptr, 0, 0, 0 );
        }
        else if ( dynamic_cast<CAnimatedMeshType*>( pType ) )
        {
            std::unique_ptr<CGraphicalObject> pObject( pType->CreateInstance() );
            pObject->AdvanceTime( fTime );
            pObject->Render( &Graphics, pDevice, nullptr, 0, 0, 0 );
        }
        else if ( !Tint.IsFullWhite() && dynamic_cast<CMeshType*>( pType ) )
            for ( CRenderBlock* pBlock : *pType->GetRenderBlocks() )
                pBlock->Render( &Graphics, pDevice, Graphics.GetTextureHandler(), nullptr, Tint, true );
        else
            pType->Render( &Graphics, pDevice, &World, 0, 0, 0 );
    }
    Graphics.EndScene();
}

bool Write( const std::string& Path, const SImage& Image )
{
    std::string Error;
    std::filesystem::create_directories( std::filesystem::path( Path ).parent_path() );
    if ( image::WritePNG( Path, Image, Error ) )
        return true;
    std::fprintf( stderr, "artshots: %s: %s\n", Path.c_str(), Error.c_str() );
    return false;
}

// The portraits' frames, about the busts (which stand where a figure
// stands, its chest grown to the figure's height): an avatar's portrait is
// its head and shoulders, the face filling the picture; a uniform's shows
// the whole bust up to the top of the hat.
SBounds FrameOf( float x, float y0, float y1 )
{
    SBounds Bounds;
    Bounds.Add( -x, y0, -0.25f );
    Bounds.Add( x, y1, 0.25f );
    return Bounds;
}
const SBounds AvatarFrame = FrameOf( 0.46f, 0.22f, 1.56f );
const SBounds UniformFrame = FrameOf( 0.66f, 0.0f, 2.05f );

int Portraits()
{
    const uint32_t n = 256;
    CStage Stage( n, n );
    render::SViewport Viewport;
    Viewport.Width = n;
    Viewport.Height = n;
    auto Shoot = [&]( const std::vector<std::string>& Names, const SBounds& Frame, const std::string& File ) {
        std::vector<CGfxType*> Types;
        for ( const std::string& Type : Names )
        {
            CGfxType* pType = Stage.Graphics().FindObjectType( CString( Type.c_str() ) );
            if ( !pType )
            {
                std::fprintf( stderr, "artshots: no type %s\n", Type.c_str() );
                return false;
            }
            Types.push_back( pType );
        }
        Stage.Clear( 0x00000000 );
        DrawObjects( Stage, Types, Frame, Viewport, 0.3f, 1.3f, 0.0 );
        std::printf( "wrote %s\n", File.c_str() );
        return Write( File, Stage.Picture() );
    };
    bool bGood = true;
    for ( const char* pAvatar : Avatars )
        bGood = Shoot( { std::string( pAvatar ) + "2D" }, AvatarFrame, "gfx/avatars/portraits/" + Lower( pAvatar ) + ".png" ) && bGood;
    for ( const char* pNation : Nations )
        // The uniform as a soldier of the time wears it.
        bGood = Shoot( { "Soldier2D", std::string( pNation ) + "_Clothes2D" }, UniformFrame,
                       "gfx/avatars/portraits/uniform_" + Lower( pNation ) + ".png" ) &&
                bGood;
    return bGood ? 0 : 1;
}

// The colour the map tints a nation's piece with (from the map's
// colours.txt), for a unit type's name ("armyUnitFrance..."); white for
// any other type.
CColor PieceTint( const std::string& Type )
{
    for ( const char* pNation : Nations )
        for ( const char* pKind : { "armyUnit", "navyUnit" } )
            if ( Type.rfind( std::string( pKind ) + pNation, 0 ) == 0 )
            {
                std::ifstream In( "gfx/map/default/colors.txt" );
                std::string Line;
                float r, g, b;
                while ( std::getline( In, Line ) )
                    if ( std::sscanf( Line.c_str(), ( std::string( " " ) + pNation + " = { %f %f %f }" ).c_str(), &r, &g, &b ) == 3 )
                        return CColor( r, g, b, 1.0f );
            }
    return CColor( 1.0f, 1.0f, 1.0f, 1.0f );
}

int Sheet( const std::string& Output )
{
    std::ifstream In( "interface/graphics.txt" );
    std::stringstream Buffer;
    Buffer << In.rdbuf();
    const std::string Text = Buffer.str();
    std::vector<std::string> Sprites, Objects;
    const std::regex Entry( R"((\w+)\s*=\s*\{\s*name\s*=\s*"([^"]+)\")" );
    for ( std::sregex_iterator i( Text.begin(), Text.end(), Entry ), End; i != End; ++i )
    {
        const std::string Kind = ( *i )[1], Name = ( *i )[2];
        if ( Kind.find( "prite" ) != std::string::npos )
            Sprites.push_back( Name );
        else if ( Kind == "meshType" || Kind == "animatedMeshType" || Kind == "arrowType" )
            Objects.push_back( Name );
    }
    // Lay the sprites out in rows at their own size (at least a label's
    // width), then the objects in cells; each with its name below.
    const int W = 1280, Gap = 6, Cell = 120, Label = 16;
    struct SPlace
    {
        std::string Name;
        int x, y, w, h;
        bool bObject;
    };
    std::vector<SPlace> Places;
    {
        // Sizes need the loaded pictures: a small stage first.
        CStage Sizes( 16, 16 );
        int x = Gap, y = Gap, nRow = 0;
        for ( const std::string& Name : Sprites )
        {
            CGraphicalObject* pSprite = Sizes.Graphics().CreateObject( CString( Name.c_str() ), nullptr, false );
            SSize16 Size = pSprite->GetSize();
            int w = Size.nWidth, h = Size.nHeight;
            if ( w <= 0 || h <= 0 )
                w = 96, h = 48;
            w = std::min( w, W - 2 * Gap );
            const int nCell = std::max( w, Cell );
            if ( x + nCell > W - Gap )
                x = Gap, y += nRow + Label + Gap, nRow = 0;
            Places.push_back( { Name, x, y, w, h, false } );
            x += nCell + Gap;
            nRow = std::max( nRow, h );
        }
        x = Gap, y += nRow + Label + 3 * Gap;
        for ( const std::string& Name : Objects )
        {
            if ( x + Cell > W - Gap )
                x = Gap, y += Cell + Label + Gap;
            Places.push_back( { Name, x, y, Cell, Cell, true } );
            x += Cell + Gap;
        }
        Places.push_back( { "", 0, y + Cell + Label + Gap, 0, 0, false } );
    }
    const int H = Places.back().y;
    Places.pop_back();
    CStage Stage( W, uint32_t( H ) );
    CGraphics& Graphics = Stage.Graphics();
    Stage.Clear( 0xFF5E6B78 );
    std::ofstream Names( Output + ".txt" );
    render::IRenderDevice* pDevice = Stage.Device();
    int nLabel = 0;
    for ( const SPlace& Place : Places )
    {
        Names << Place.x << "\t" << Place.y << "\t" << Place.Name << "\n";
        STextArguments Text;
        Text.Text = CString( Place.Name.c_str() );
        Text.FontName = CString( "fps" );
        Text.nWidth = std::max( Place.w, Cell );
        Text.nHeight = Label;
        CGraphicalObject* pLabel =
            Graphics.CreateTextObject( CString( ( "ContactSheetLabel" + std::to_string( nLabel++ ) ).c_str() ), nullptr, Text );
        pLabel->SetPosition( CPoint( Place.x, Place.y + Place.h ) );
        pLabel->Show();
        if ( Place.bObject )
            continue;
        CGraphicalObject* pSprite = Graphics.CreateObject( CString( Place.Name.c_str() ), nullptr, false );
        pSprite->SetTextAlignment( int32_t( Place.w | ( Place.h << 16 ) ) );
        pSprite->SetPosition( CPoint( Place.x, Place.y ) );
        pSprite->Show();
    }
    // The sprite layer draws as a frame starts, in a scene of its own.
    pDevice->SetRenderState( render::RS_SRCBLEND, render::BLEND_SRCALPHA );
    pDevice->SetRenderState( render::RS_DESTBLEND, render::BLEND_INVSRCALPHA );
    Graphics.RenderSpriteLayer();
    for ( const SPlace& Place : Places )
        if ( Place.bObject )
        {
            CGfxType* pType = Graphics.FindObjectType( CString( Place.Name.c_str() ) );
            const SBounds Box = pType ? BoundsOf( pType ) : SBounds();
            if ( !Box.IsValid() )
                continue;
            render::SViewport Viewport;
            Viewport.X = uint32_t( Place.x );
            Viewport.Y = uint32_t( Place.y );
            Viewport.Width = Viewport.Height = uint32_t( Cell );
            DrawObjects( Stage, { pType }, Box, Viewport, 0.5f, 1.0f, 0.6, PieceTint( Place.Name ) );
        }
    SImage Picture = Stage.Picture();
    for ( uint32_t& p : Picture.Pixels )
        p |= 0xFF000000;
    std::printf( "wrote %s (%zu sprites, %zu objects)\n", Output.c_str(), Sprites.size(), Objects.size() );
    return Write( Output, Picture ) ? 0 : 1;
}

} // namespace

int main( int argc, char** argv )
{
    const std::string Mode = argc > 1 ? argv[1] : "";
    if ( Mode != "portraits" && !( Mode == "sheet" && argc > 2 ) )
    {
        std::fprintf( stderr, "usage: artshots portraits [data folder]\n       artshots sheet <picture.png> [data folder]\n" );
        return 2;
    }
    const int nData = Mode == "sheet" ? 3 : 2;
    std::string Output = Mode == "sheet" ? std::filesystem::absolute( argv[2] ).string() : "";
    std::filesystem::current_path( argc > nData ? argv[nData] : PALANDRY_DATA_DIR );
    try
    {
        return Mode == "portraits" ? Portraits() : Sheet( Output );
    }
    catch ( const std::exception& Error )
    {
        std::fprintf( stderr, "artshots: %s\n", Error.what() );
        return 1;
    }
}
