// The main menu's backdrop and logo keep their shapes at every shape of
// window: in the X window's own pixels the atlas sheet on the desk stays
// square and the logo's seal round, at 4:3 and at 16:9, and once the window
// is resized by hand. The backdrop fills the window: no empty band beside
// it.

#include "tests/gameentry/frontendfixture.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "xcontrol.h"

namespace
{
using frontendtest::CFrontEndTest;

int Red( uint32_t c )
{
    return int( c >> 16 & 0xFF );
}
int Green( uint32_t c )
{
    return int( c >> 8 & 0xFF );
}
int Blue( uint32_t c )
{
    return int( c & 0xFF );
}

// The seal's gilt ring (from pale gold at its top to old gold at its foot)
// against the logo's dark plaque and the sheet's paper and sea: a gilt
// pixel with gilt below it and to its right, as the ring's stroke has and
// no stray pixel of an edge.
bool IsGilt( uint32_t c )
{
    return Red( c ) > 150 && Green( c ) > 100 && Green( c ) < Red( c ) && Red( c ) - Blue( c ) > 85;
}
bool IsGiltAt( const xpixels::SShot& Shot, int x, int y )
{
    return x + 1 < Shot.nWidth && y + 1 < Shot.nHeight && IsGilt( Shot.At( x, y ) ) && IsGilt( Shot.At( x + 1, y ) ) &&
           IsGilt( Shot.At( x, y + 1 ) );
}

// The atlas sheet's paper: a warm cream, unlike the dark desk.
bool IsPaper( uint32_t c )
{
    const int r = Red( c ), g = Green( c ), b = Blue( c );
    return r > 170 && g > 150 && b > 120 && r - b >= 20 && r - b <= 75 && std::abs( r - g ) < 30;
}

// The seal's width over its height, measured on its gilt ring: its top is
// the highest gilt pixel of the window's upper part (the logo's) and its
// left the leftmost (the menu's buttons, gilt-edged too, stand right of
// it); the ring's middle lies below the one and right of the other.
double SealShape( const xpixels::SShot& Shot, std::string& Seen )
{
    const int nRows = Shot.nHeight * 40 / 100;
    int nTop = -1, nLeft = Shot.nWidth;
    for ( int y = 0; y < nRows; ++y )
        for ( int x = 0; x < Shot.nWidth; ++x )
            if ( IsGiltAt( Shot, x, y ) )
            {
                if ( nTop < 0 )
                    nTop = y;
                nLeft = std::min( nLeft, x );
            }
    if ( nTop < 0 )
    {
        Seen = "no gilt seal in the window's top";
        return 0;
    }
    // The middle column: the mean x of the gilt at the ring's top; the
    // middle row: the mean y of the gilt at its left.
    double fSumX = 0, fSumY = 0;
    int nX = 0, nY = 0;
    for ( int y = nTop; y < nTop + 2; ++y )
        for ( int x = 0; x < Shot.nWidth; ++x )
            if ( IsGiltAt( Shot, x, y ) && x < nLeft + Shot.nHeight / 4 )
            {
                fSumX += x;
                ++nX;
            }
    for ( int y = 0; y < nRows; ++y )
        for ( int x = nLeft; x < nLeft + 2; ++x )
            if ( IsGiltAt( Shot, x, y ) )
            {
                fSumY += y;
                ++nY;
            }
    const double fWidth = fSumX / nX - nLeft, fHeight = fSumY / nY - nTop;
    std::ostringstream Text;
    Text << "seal: top " << nTop << ", left " << nLeft << ", half width " << fWidth << ", half height " << fHeight;
    Seen = Text.str();
    return fHeight > 0 ? fWidth / fHeight : 0;
}

// The atlas sheet's width over its height: across a row through its upper
// part (above the menu's buttons, through the logo that lies on it) and down
// a column through its left part.
double SheetShape( const xpixels::SShot& Shot, std::string& Seen )
{
    const int nRow = Shot.nHeight / 5;
    int nLeft = -1, nRight = -1;
    for ( int x = 0; x < Shot.nWidth; ++x )
        if ( IsPaper( Shot.At( x, nRow ) ) )
        {
            if ( nLeft < 0 )
                nLeft = x;
            nRight = x;
        }
    if ( nLeft < 0 )
    {
        Seen = "no paper across the window";
        return 0;
    }
    const int nColumn = nLeft + ( nRight - nLeft ) / 10;
    int nTop = -1, nBottom = -1;
    for ( int y = 0; y < Shot.nHeight; ++y )
        if ( IsPaper( Shot.At( nColumn, y ) ) )
        {
            if ( nTop < 0 )
                nTop = y;
            nBottom = y;
        }
    std::ostringstream Text;
    Text << "sheet: x " << nLeft << " to " << nRight << ", y " << nTop << " to " << nBottom;
    Seen = Text.str();
    return nBottom > nTop ? double( nRight - nLeft + 1 ) / double( nBottom - nTop + 1 ) : 0;
}

// Whether a column of the window at its edge is the desk's wood, not an
// empty (black) band.
bool IsDeskAt( const xpixels::SShot& Shot, int x )
{
    const uint32_t Mean = Shot.Mean( x, Shot.nHeight / 3, x + 4, Shot.nHeight * 2 / 3 );
    return Red( Mean ) + Green( Mean ) + Blue( Mean ) > 40 && Red( Mean ) > Blue( Mean );
}

struct SWindowSize
{
    int nWidth, nHeight;
};

class BackdropShapeTest : public CFrontEndTest, public ::testing::WithParamInterface<SWindowSize>
{
protected:
    void ExpectShapesKept( const xpixels::SShot& Shot, const std::string& Name )
    {
        std::string Seen;
        const double fSeal = SealShape( Shot, Seen );
        EXPECT_NEAR( fSeal, 1.0, 0.08 ) << Name << ": the logo's seal is not round; " << Seen;
        std::printf( "%s: seal width/height %.3f (%s)\n", Name.c_str(), fSeal, Seen.c_str() );
        const double fSheet = SheetShape( Shot, Seen );
        EXPECT_NEAR( fSheet, 1.0, 0.05 ) << Name << ": the atlas sheet is not square; " << Seen;
        std::printf( "%s: sheet width/height %.3f (%s)\n", Name.c_str(), fSheet, Seen.c_str() );
    }
};

TEST_P( BackdropShapeTest, TheAtlasSheetStaysSquareAndTheSealRoundWhateverTheWindowsShape )
{
    const auto [nWidth, nHeight] = GetParam();
    const std::string Size = std::to_string( nWidth ) + "x" + std::to_string( nHeight );
    std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no size = { x = " << nWidth << " y = " << nHeight
                                    << " } }\n";
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd Close { this };
                   LeaveFirstStart();
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   ASSERT_EQ( pMenu->GetCurrentScreen(), nullptr );
                   // The pointer rests in the window's lower right corner,
                   // clear of the sheet and the logo.
                   PlatformInjectMouseMotion( Window(), 4000, 4000 );
                   Frames( 3 );
                   const xpixels::SShot Picture = Shot( "backdrop_menu_" + Size );
                   ASSERT_EQ( Picture.nWidth, nWidth );
                   ASSERT_EQ( Picture.nHeight, nHeight );
                   ExpectShapesKept( Picture, Size );
                   // The desk reaches both edges of the window.
                   EXPECT_TRUE( IsDeskAt( Picture, 2 ) ) << Size << ": an empty band at the left";
                   EXPECT_TRUE( IsDeskAt( Picture, nWidth - 6 ) ) << Size << ": an empty band at the right";

                   // Resized by hand to another shape, the window shows the
                   // same picture fitted into it: still round and square.
                   if ( nWidth != 1920 )
                       return;
                   CXControl X;
                   ASSERT_TRUE( X.IsOpen() );
                   xpixels::CXDisplay Reader;
                   X.Resize( Reader.FindWindow( CClientApplication::APPLICATION_NAME ), 1280, 1024 );
                   ASSERT_TRUE( RunUntil( [&] {
                       int w = 0, h = 0;
                       PlatformGetClientRect( Window(), w, h );
                       return w == 1280 && h == 1024;
                   } ) );
                   Frames( 3 );
                   ExpectShapesKept( Shot( "backdrop_menu_" + Size + "_resized_1280x1024" ), Size + " resized" );
               } ),
               CLIENT_EXIT_OK );
}

INSTANTIATE_TEST_SUITE_P( Sizes, BackdropShapeTest,
                          ::testing::Values( SWindowSize { 1024, 768 }, SWindowSize { 1280, 720 }, SWindowSize { 1920, 1080 },
                                             SWindowSize { 2560, 1440 } ),
                          []( const ::testing::TestParamInfo<SWindowSize>& Info ) {
                              return std::to_string( Info.param.nWidth ) + "x" + std::to_string( Info.param.nHeight );
                          } );

} // namespace
