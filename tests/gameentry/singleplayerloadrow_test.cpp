// The single-player set-up's load window chosen by the mouse: the saved
// game's row, drawn over the window, takes the click (not the window's back
// it lies on) and shows the file's name on its face.

#include "tests/gameentry/frontendfixture.h"

#include "gameentry/gameentryoption.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gui/checkbox.h"

#include <fstream>

namespace
{
using frontendtest::CFrontEndTest;

class SinglePlayerLoadRowTest : public CFrontEndTest
{
protected:
    void SetUp() override
    {
        CFrontEndTest::SetUp();
        WriteSettings( "last_playername = \"Bea\"\navatar = 0\n" );
        std::filesystem::create_directories( "saves" );
        std::ofstream( "saves/quick.txt" ) << "match = { }\n";
    }
};

TEST_F( SinglePlayerLoadRowTest, AClickOnTheRowChoosesTheSavedGameWhoseNameItShows )
{
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd CloseAtEnd{ this };
                   CSinglePlayerSetupScreen* pSetup = OpenSinglePlayerSetup();
                   ASSERT_NE( pSetup, nullptr );
                   Click( pSetup->GetWindow(), "LoadButton" );
                   CScrollingFileListBox* pFiles = pSetup->GetFileList();
                   ASSERT_EQ( pFiles->GetItems().size(), 1u );
                   CCheckBox* pBox = pFiles->GetItems().front()->GetCheckBox();
                   ASSERT_NE( pBox, nullptr );
                   Frames( 2 );

                   ClickSprite( pBox->GetSprite() );
                   EXPECT_EQ( pFiles->GetSelected().size(), 1u ) << "the clicked row is chosen";
                   EXPECT_TRUE( pBox->IsChecked() );

                   // The name is written in light letters across the middle
                   // of the row's dark face.
                   // (the pointer moved off the row first, not to count its arrow).
                   PlatformInjectMouseMotion( Window(), 0, 200 );
                   Frames( 2 );
                   const xpixels::SShot Picture = Shot( "singleplayerload_02_row_chosen" );
                   const SPosition At = pBox->GetSprite()->GetPosition();
                   const SSize16 Size = pBox->GetSprite()->GetSize();
                   int nLetters = 0;
                   for ( int y = int( At.y ) + 4; y < int( At.y ) + Size.nHeight - 4; ++y )
                       for ( int x = int( At.x ) + Size.nWidth / 4; x < int( At.x ) + Size.nWidth * 3 / 4; ++x )
                       {
                           const uint32_t p = Picture.At( x, y );
                           nLetters += ( ( p >> 16 ) & 0xFF ) > 200 && ( ( p >> 8 ) & 0xFF ) > 200 && ( p & 0xFF ) > 180;
                       }
                   EXPECT_GT( nLetters, 20 ) << "the file's name shows on the row";
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
