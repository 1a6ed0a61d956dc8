// What the host of a local network game sees of the game it sets up: the
// picture of the chosen map, read from the scenario's own picture file, and
// beside every nation the figure of the avatar of the player who has it.
#include "tests/gameentry/frontendfixture.h"

#include "adjudication/match.h"
#include "clientbase/gamesettings.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/hostgamescreen.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/player.h"
#include "gamemodel/playerrepository.h"
#include "graphics/graphicalobject.h"
#include "gui/3dbutton.h"
#include "multiplayer/multiplayermenu.h"
#include "platform/render/image.h"
#include "testports.h"

namespace
{
using frontendtest::CFrontEndTest;

class HostPreviewTest : public CFrontEndTest
{
};

bool Near( uint32_t a, uint32_t b, int nTolerance )
{
    for ( int nShift : { 0, 8, 16 } )
        if ( std::abs( int( ( a >> nShift ) & 0xFF ) - int( ( b >> nShift ) & 0xFF ) ) > nTolerance )
            return false;
    return true;
}

// The share of the picture's 8 x 8 blocks that the shot shows at (x, y):
// the block's mean colour within a tolerance (the picture may be filtered
// where it is drawn).
double ShareShown( const xpixels::SShot& Shot, int x, int y, const SImage& Picture )
{
    xpixels::SShot Own;
    Own.nWidth = int( Picture.nWidth );
    Own.nHeight = int( Picture.nHeight );
    for ( uint32_t p : Picture.Pixels )
        Own.Pixels.push_back( p & 0xFFFFFF );
    size_t nSame = 0, nBlocks = 0;
    for ( int by = 0; by + 8 <= Own.nHeight; by += 8 )
        for ( int bx = 0; bx + 8 <= Own.nWidth; bx += 8, ++nBlocks )
            nSame += Near( Own.Mean( bx, by, bx + 8, by + 8 ), Shot.Mean( x + bx, y + by, x + bx + 8, y + by + 8 ), 16 ) ? 1 : 0;
    return nBlocks ? double( nSame ) / double( nBlocks ) : 0.0;
}

// The pixels of a rectangle that differ clearly between two shots.
int Changed( const xpixels::SShot& a, const xpixels::SShot& b, int x0, int y0, int x1, int y1 )
{
    int n = 0;
    for ( int y = y0; y < y1; ++y )
        for ( int x = x0; x < x1; ++x )
            n += Near( a.At( x, y ), b.At( x, y ), 40 ) ? 0 : 1;
    return n;
}

TEST_F( HostPreviewTest, TheMapPictureAndTheAvatarsOfTheSlotsAreShown )
{
    WriteSettings( "last_playername = \"Hanna\"\navatar = 0\n" );
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd CloseAtEnd{ this };
                   CMainMenu* pMenu = Menu();
                   ASSERT_NE( pMenu, nullptr );
                   pMenu->GetApplication()->GetGameSettings()->SetLanGamePort( TestPortOf( TEST_PORTS_GAME, 1 ) );
                   pMenu->GetApplication()->GetGameSettings()->SetLanProbeAddresses( { CString( "127.0.0.1" ) } );
                   Click( pMenu->GetMainWindow(), "MainMenuMultiplayerGameButton" );
                   auto* pLan = dynamic_cast<CMultiplayerMenu*>( pMenu->GetCurrentScreen() );
                   ASSERT_NE( pLan, nullptr );
                   Click( pLan->GetWindow( "LocalNetworkWindow" ), "CreateGame" );
                   Click( pLan->GetWindow( "CreateGameWindow" ), "StartGameButton" );
                   CHostGameScreen* pScreen = pLan->GetHostGameScreen();
                   ASSERT_NE( pScreen, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pScreen->GetUserRows().size() == 1 && pScreen->GetNationCount() == 7; } ) );
                   Frames( 2 );
                   const xpixels::SShot HostShot = Shot( "hostpreview_01_map_and_avatars" );

                   // The preview shows the scenario's picture, pixel for pixel.
                   ASSERT_NE( pScreen->GetMatch(), nullptr );
                   SImage Picture;
                   std::string Error;
                   ASSERT_TRUE( image::Load( pScreen->GetMatch()->GetPicture().GetCharPtr(), Picture, Error ) ) << Error;
                   ASSERT_GT( Picture.nWidth, 64u ) << "a real picture, not a placeholder";
                   C3dIcon* pPreview = pScreen->GetWindow( "HostGameWindow" )->GetIcon( CString( "SinglePlayerMapPreview" ) );
                   ASSERT_NE( pPreview, nullptr );
                   const SPosition Corner = pPreview->GetObject()->GetPosition();
                   EXPECT_GT( ShareShown( HostShot, int( Corner.x ), int( Corner.y ), Picture ), 0.9 );
                   // Sea and land differ: the picture is no flat colour.
                   const uint32_t Sea = HostShot.At( int( Corner.x ) + 4, int( Corner.y ) + int( Picture.nHeight ) - 4 );
                   const uint32_t Land = Picture.At( Picture.nWidth / 2, Picture.nHeight / 2 );
                   EXPECT_NE( Sea & 0xF0F0F0, Land & 0xF0F0F0 );

                   // Every slot is a row of the nation list with the
                   // figure of its player's avatar, and the figures draw:
                   // hidden, the column of the rows changes.
                   const std::vector<CAvatarSelectionOption*> Rows = pScreen->GetNationRows();
                   for ( size_t n = 0; n < Rows.size(); ++n )
                   {
                       C3dIcon* pPortrait = Rows[n]->GetPortrait();
                       ASSERT_NE( pPortrait, nullptr ) << n;
                       EXPECT_TRUE( pPortrait->GetObject()->IsVisible() ) << n;
                       TPlayer* pPlayer =
                           pMenu->GetApplication()->GetPlayerRepository().FindPlayer( pScreen->GetNationPlayerName( int( n ) ) );
                       ASSERT_NE( pPlayer, TPlayer::Null() ) << n;
                       EXPECT_EQ( Rows[n]->GetPlayer(), pPlayer ) << n;
                       C3dIcon* pUniform = Rows[n]->GetUniform();
                       ASSERT_NE( pUniform, nullptr ) << n;
                       pPortrait->Hide();
                       pUniform->Hide();
                   }
                   Frames( 2 );
                   const xpixels::SShot Bare = Shot( "hostpreview_02_without_avatars" );
                   int nChanged = 0;
                   for ( CAvatarSelectionOption* pRow : Rows )
                   {
                       // The figure stands over its row's point, left of the flag.
                       const CPoint16 At = pRow->GetStoredPosition();
                       nChanged += Changed( HostShot, Bare, At.x + 20, At.y - 56, At.x + 64, At.y ) > 40 ? 1 : 0;
                   }
                   EXPECT_EQ( nChanged, int( Rows.size() ) ) << "every slot's figure is drawn";
               } ),
               CLIENT_EXIT_OK );
}

} // namespace

namespace
{

// A match may come from another machine: its picture names only a plain
// file inside the game's folder.
TEST( PreviewPicture, OnlyPlainFilesInsideTheGameFolderAreShown )
{
    std::string Base = "/tmp/palandry_previewXXXXXX";
    ASSERT_NE( mkdtemp( Base.data() ), nullptr );
    const std::filesystem::path Game = std::filesystem::path( Base ) / "game", Outside = std::filesystem::path( Base ) / "outside";
    std::filesystem::create_directories( Game / "Scenario" );
    std::filesystem::create_directories( Outside );
    std::ofstream( Game / "Scenario" / "map.png" ) << "picture";
    std::ofstream( Outside / "x.png" ) << "picture";
    std::filesystem::create_directory_symlink( Outside, Game / "Linked" );
    const std::filesystem::path Old = std::filesystem::current_path();
    std::filesystem::current_path( Game );
    const struct
    {
        std::string Name;
        bool bShown;
    } Cases[] = { { "Scenario/map.png", true },          { "Scenario\\map.png", true },
                  { "", false },                          { "Scenario/missing.png", false },
                  { "Scenario", false },                  { "../outside/x.png", false },
                  { ( Outside / "x.png" ).string(), false }, { "Linked/x.png", false } };
    for ( const auto& Case : Cases )
        EXPECT_EQ( IsPreviewPicture( CString( Case.Name.c_str() ) ), Case.bShown ) << Case.Name;
    std::filesystem::current_path( Old );
    std::filesystem::remove_all( Base );
}

} // namespace
