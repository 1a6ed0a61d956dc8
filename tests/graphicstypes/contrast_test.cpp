// Every text of the interface files is readable on what lies under it: the
// colour of its font against the picture below its box (its own background
// picture, the button it labels, or its window's background) has a contrast
// ratio of at least 4.5:1, the usual threshold for readable text. Texts
// that stand on the map must read on its land and on its sea.

#include <gtest/gtest.h>

#include "platform/render/image.h"
#include "tests/text/guifiles.h"

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace
{
using namespace guifiles;

const double READABLE = 4.5;
// The map's land and sea as the game screen shows them in daylight.
const uint32_t MAP_LAND = 0xDFCEB9, MAP_SEA = 0x5894D1;

double Linear( uint32_t nChannel )
{
    const double c = nChannel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow( ( c + 0.055 ) / 1.055, 2.4 );
}

double Luminance( uint32_t nColor )
{
    return 0.2126 * Linear( ( nColor >> 16 ) & 0xFF ) + 0.7152 * Linear( ( nColor >> 8 ) & 0xFF ) +
           0.0722 * Linear( nColor & 0xFF );
}

double Contrast( uint32_t a, uint32_t b )
{
    const double La = Luminance( a ), Lb = Luminance( b );
    return ( std::max( La, Lb ) + 0.05 ) / ( std::min( La, Lb ) + 0.05 );
}

struct TPicture
{
    SImage Image;
    int nFrameWidth = 0;
};

// The mean colour of a picture's rectangle (clipped to its first frame),
// its pixels laid over black by their alpha, and how much of it the
// picture covers (the mean alpha, 0 to 1); none when nothing is left.
struct TUnder
{
    uint32_t nColour = 0;
    double fCover = 0;
};
std::optional<TUnder> MeanColour( const TPicture& Picture, int x0, int y0, int w, int h )
{
    double r = 0, g = 0, b = 0, Cover = 0;
    int n = 0;
    for ( int y = std::max( 0, y0 ); y < std::min( int( Picture.Image.nHeight ), y0 + h ); ++y )
        for ( int x = std::max( 0, x0 ); x < std::min( Picture.nFrameWidth, x0 + w ); ++x )
        {
            const uint32_t p = Picture.Image.At( uint32_t( x ), uint32_t( y ) );
            const double a = ( p >> 24 ) / 255.0;
            r += ( ( p >> 16 ) & 0xFF ) * a;
            g += ( ( p >> 8 ) & 0xFF ) * a;
            b += ( p & 0xFF ) * a;
            Cover += a;
            ++n;
        }
    if ( n == 0 || Cover == 0 )
        return std::nullopt;
    // The colour of what the picture covers.
    TUnder Under;
    Under.nColour = ( uint32_t( r / Cover + 0.5 ) << 16 ) | ( uint32_t( g / Cover + 0.5 ) << 8 ) | uint32_t( b / Cover + 0.5 );
    Under.fCover = Cover / n;
    return Under;
}

class CInterface
{
public:
    CInterface()
    {
        const TBlock Graphics = CReader( ReadFile( Interface() / "graphics.txt" ) ).ReadAll();
        std::vector<const TBlock*> Found;
        Collect( Graphics, "font", Found );
        for ( const TBlock* pFont : Found )
            _FontColours[pFont->Get( "name" )] = uint32_t( std::stoul( pFont->Get( "color" ), nullptr, 0 ) ) & 0xFFFFFF;
        Found.clear();
        Collect( Graphics, "spriteType", Found );
        for ( const TBlock* pSprite : Found )
            _Sprites[pSprite->Get( "name" )] = { pSprite->Get( "textureFile" ), std::max( 1, pSprite->GetInt( "noOfFrames" ) ) };
    }

    std::optional<uint32_t> FontColour( const std::string& Name ) const
    {
        const auto Found = _FontColours.find( Name.empty() ? "fps" : Name );
        return Found == _FontColours.end() ? std::nullopt : std::optional<uint32_t>( Found->second );
    }
    // A picture file, or a sprite type's picture (its first frame).
    const TPicture* Picture( const std::string& File, int nFrames = 1 )
    {
        auto Found = _Pictures.find( File );
        if ( Found == _Pictures.end() )
        {
            TPicture Picture;
            std::string Error;
            if ( !image::Load( File, Picture.Image, Error ) )
                return nullptr;
            Picture.nFrameWidth = int( Picture.Image.nWidth ) / nFrames;
            Found = _Pictures.emplace( File, Picture ).first;
        }
        return &Found->second;
    }
    const TPicture* SpritePicture( const std::string& Sprite )
    {
        const auto Found = _Sprites.find( Sprite );
        return Found == _Sprites.end() ? nullptr : Picture( Found->second.first, Found->second.second );
    }

private:
    std::map<std::string, uint32_t> _FontColours;
    std::map<std::string, std::pair<std::string, int>> _Sprites;
    std::map<std::string, TPicture> _Pictures;
};

struct TPlace
{
    int x = 0, y = 0;
};

TPlace PositionOf( const TBlock& Block )
{
    const TBlock* pPosition = Block.Find( "position" );
    return pPosition ? TPlace { pPosition->GetInt( "x" ), pPosition->GetInt( "y" ) } : TPlace {};
}

// Where a window stands on a screen of the backdrop's size (1024 x 768):
// its own corner, edge middle or centre that its orientation names stands at
// that point of the screen, moved by its position.
TPlace ScreenPositionOf( const TBlock& Window )
{
    const std::string Orientation = Window.Get( "orientation" );
    TPlace At = PositionOf( Window );
    const TBlock* pSize = Window.Find( "size" );
    const int w = pSize ? pSize->GetInt( "x" ) : 0, h = pSize ? pSize->GetInt( "y" ) : 0;
    const bool bCentreX = Orientation == "CENTER" || Orientation == "UPPER_CENTER" || Orientation == "LOWER_CENTER";
    const bool bRight = Orientation.size() >= 5 && Orientation.compare( Orientation.size() - 5, 5, "RIGHT" ) == 0;
    const bool bCentreY = Orientation == "CENTER" || Orientation == "CENTER_LEFT" || Orientation == "CENTER_RIGHT";
    const bool bLower = Orientation.rfind( "LOWER", 0 ) == 0;
    At.x += bCentreX ? 512 - w / 2 : bRight ? 1024 - w : 0;
    At.y += bCentreY ? 384 - h / 2 : bLower ? 768 - h : 0;
    return At;
}

// Where a widget of a w x h box stands in its window (a text box's box is
// its greatest width and height): the corner, edge middle or centre of its
// whole box that its orientation names stands at that point of the window,
// moved by its position.
TPlace PositionInWindow( const TBlock& Box, const TBlock& Window, int w, int h )
{
    const std::string Orientation = Box.Get( "orientation" );
    TPlace At = PositionOf( Box );
    const TBlock* pSize = Window.Find( "size" );
    const int W = pSize ? pSize->GetInt( "x" ) : 0, H = pSize ? pSize->GetInt( "y" ) : 0;
    const bool bCentreX = Orientation == "CENTER" || Orientation == "UPPER_CENTER" || Orientation == "LOWER_CENTER";
    const bool bRight = Orientation.size() >= 5 && Orientation.compare( Orientation.size() - 5, 5, "RIGHT" ) == 0;
    const bool bCentreY = Orientation == "CENTER" || Orientation == "CENTER_LEFT" || Orientation == "CENTER_RIGHT";
    const bool bLower = Orientation.rfind( "LOWER", 0 ) == 0;
    At.x += bCentreX ? ( W - w ) / 2 : bRight ? W - w : 0;
    At.y += bCentreY ? ( H - h ) / 2 : bLower ? H - h : 0;
    return At;
}

// The texts that the screens place by code, and the picture under them.
struct TPlaced
{
    const char* pBox;
    const char* pSprite;
    // Where the box stands on the sprite's picture.
    int x, y;
};
const TPlaced PLACED[] = {
    // The order menu's rows: name and explanation on the button's face.
    { "CommandNameTextBox", "ButtonFace", 40, 2 },
    { "CommandExplenationTextBox", "ButtonFace", 40, 18 },
    // The save window's rows: the game's name and when it was saved.
    { "SaveListEntryText", "SavedGameRowFace", 6, 2 },
    { "SaveListEntryDetail", "SavedGameRowFace", 6, 21 },
};

TEST( Contrast, EveryTextReadsOnWhatLiesUnderIt )
{
    std::filesystem::current_path( PALANDRY_DATA_DIR );
    CInterface Files;
    std::vector<std::string> Unreadable;
    int nMeasured = 0;
    std::string Unknown;
    auto Check = [&]( const std::string& What, const std::string& Font, std::optional<TUnder> Under ) {
        const std::optional<uint32_t> Ink = Files.FontColour( Font );
        if ( !Ink || !Under )
            return;
        ++nMeasured;
        const double Ratio = Contrast( *Ink, Under->nColour );
        if ( Ratio < READABLE )
        {
            char Text[160];
            std::snprintf( Text, sizeof( Text ), " (font %s, %06X on %06X): %.2f:1", Font.c_str(), *Ink, Under->nColour, Ratio );
            Unreadable.push_back( What + Text );
        }
    };
    auto OwnBackground = [&]( const TBlock& Box ) -> std::optional<TUnder> {
        const std::string File = Box.Get( "textureFile" );
        const TPicture* pPicture = File.empty() ? nullptr : Files.Picture( File );
        return pPicture ? MeanColour( *pPicture, 0, 0, pPicture->nFrameWidth, int( pPicture->Image.nHeight ) )
                        : std::optional<TUnder>();
    };

    std::vector<TBlock> Guis;
    for ( const char* pFile : { "gameentryguitypes.txt", "mapguitypes.txt" } )
        Guis.push_back( CReader( ReadFile( Interface() / pFile ) ).ReadAll() );
    for ( const TBlock& Gui : Guis )
    {
        std::vector<const TBlock*> Windows;
        Collect( Gui, "windowType", Windows );
        for ( const TBlock* pWindow : Windows )
        {
            const std::string WindowName = pWindow->Get( "name" );
            // What the window draws, bottom first: the picture of the button
            // that is its background, then its buttons and pictures in order.
            std::vector<std::pair<TPlace, const TPicture*>> Layers;
            // A window without a background of its own shows the screens'
            // parchment backdrop (the lobby's windows, for one).
            if ( pWindow->Get( "background" ).empty() && pWindow->Get( "parent" ).empty() )
                if ( const TPicture* pBackdrop = Files.Picture( WindowName == "GameEntryMainWindow" ? "gfx/frontend/menubackground.jpg"
                                                                                                    : "gfx/frontend/screenbackground.jpg" ) )
                {
                    // The backdrops are drawn wider than 4:3 about a middle
                    // 4:3 part, which is what a 4:3 screen shows of them.
                    const TPlace Window = ScreenPositionOf( *pWindow );
                    const int nSides = std::max( 0, int( pBackdrop->Image.nWidth ) - int( pBackdrop->Image.nHeight ) * 4 / 3 ) / 2;
                    Layers.push_back( { TPlace { -Window.x - nSides, -Window.y }, pBackdrop } );
                }
            for ( const TBlock& Child : pWindow->Children )
                if ( Child.Key == "guiButtonType" && Child.Get( "name" ) == pWindow->Get( "background" ) )
                    if ( const TPicture* pPicture = Files.SpritePicture( Child.Get( "quadTextureSprite" ) ) )
                        Layers.push_back( { TPlace {}, pPicture } );
            for ( const TBlock& Child : pWindow->Children )
            {
                const bool bButton = Child.Key == "guiButtonType" && Child.Get( "name" ) != pWindow->Get( "background" );
                const TPicture* pPicture = bButton                      ? Files.SpritePicture( Child.Get( "quadTextureSprite" ) )
                                           : Child.Key == "iconType" ? Files.SpritePicture( Child.Get( "buttonMesh" ) )
                                                                     : nullptr;
                if ( !pPicture || !Child.Find( "position" ) )
                    continue;
                Layers.push_back(
                    { PositionInWindow( Child, *pWindow, pPicture->nFrameWidth, int( pPicture->Image.nHeight ) ), pPicture } );
                // A button's own caption reads on its face.
                if ( bButton && !Child.Get( "buttonText" ).empty() )
                    Check( WindowName + "/" + Child.Get( "name" ), Child.Get( "buttonFont" ),
                           MeanColour( *pPicture, 0, 0, pPicture->nFrameWidth, int( pPicture->Image.nHeight ) ) );
            }
            for ( const TBlock& Box : pWindow->Children )
            {
                if ( Box.Key == "editBoxType" && !Box.Get( "textureFile" ).empty() )
                    Check( WindowName + "/" + Box.Get( "name" ), Box.Get( "font" ), OwnBackground( Box ) );
                if ( Box.Key != "textBoxType" )
                    continue;
                const std::string What = WindowName + "/" + Box.Get( "name" );
                const TPlace At = PositionInWindow( Box, *pWindow, Box.GetInt( "maxWidth" ), Box.GetInt( "maxHeight" ) );
                const int w = Box.GetInt( "maxWidth" ), h = Box.GetInt( "maxHeight" );
                if ( !Box.Get( "textureFile" ).empty() )
                {
                    Check( What, Box.Get( "font" ), OwnBackground( Box ) );
                    continue;
                }
                // The topmost layer that covers most of the box's first
                // letters (the middle ones of a centred text).
                const std::string Format = Box.Get( "format" );
                const int nFrom = Format == "centre" || Format == "center" ? std::max( 0, w / 2 - 30 ) : 0;
                std::optional<TUnder> Under;
                for ( auto Layer = Layers.rbegin(); Layer != Layers.rend() && !Under; ++Layer )
                {
                    const TPlace Corner = Layer->first;
                    const std::optional<TUnder> Here =
                        MeanColour( *Layer->second, At.x + nFrom - Corner.x, At.y - Corner.y, std::min( w, 60 ), h );
                    if ( Here && Here->fCover > 0.5 )
                        Under = Here;
                }
                if ( Under )
                    Check( What, Box.Get( "font" ), Under );
                else
                    Unknown += " " + What;
            }
        }

        // Text boxes of their own: on their picture, on the map, or where
        // the screens place them.
        for ( const TBlock& Box : Gui.Children )
        {
            if ( Box.Key != "guitypes" )
                continue;
            for ( const TBlock& Type : Box.Children )
            {
                // Entry fields show their text on their own picture.
                if ( Type.Key == "editBoxType" && !Type.Get( "textureFile" ).empty() )
                    Check( Type.Get( "name" ), Type.Get( "font" ), OwnBackground( Type ) );
                if ( Type.Key != "textBoxType" )
                    continue;
                const std::string Name = Type.Get( "name" );
                if ( !Type.Get( "textureFile" ).empty() )
                    Check( Name, Type.Get( "font" ), OwnBackground( Type ) );
                else if ( &Gui == &Guis[1] )
                {
                    bool bPlaced = false;
                    for ( const TPlaced& Placed : PLACED )
                        if ( Name == Placed.pBox )
                        {
                            bPlaced = true;
                            const TPicture* pPicture = Files.SpritePicture( Placed.pSprite );
                            ASSERT_NE( pPicture, nullptr ) << Placed.pSprite;
                            Check( Name, Type.Get( "font" ),
                                   MeanColour( *pPicture, Placed.x, Placed.y, Type.GetInt( "maxWidth" ), Type.GetInt( "maxHeight" ) ) );
                        }
                    if ( !bPlaced )
                    {
                        Check( Name + " on the map's land", Type.Get( "font" ), TUnder { MAP_LAND, 1 } );
                        Check( Name + " on the map's sea", Type.Get( "font" ), TUnder { MAP_SEA, 1 } );
                    }
                }
            }
        }
    }
    EXPECT_GT( nMeasured, 150 );
    EXPECT_LT( Unknown.size(), 200u ) << "boxes whose background the files do not tell:" << Unknown;
    for ( const std::string& Text : Unreadable )
        ADD_FAILURE() << Text;
}

} // namespace
