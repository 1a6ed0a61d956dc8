// The single-player setup's load window as a player meets it: the saved
// games' rows drawn over the window, and the nation figures out of the way
// while the window is open; a row chosen by the mouse.

#include "tests/gameentry/frontendfixture.h"

#include "gameentry/avatarselectionoption.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/savedgameoption.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gui/3dbutton.h"
#include "gui/checkbox.h"
#include "gui/textbox.h"

#include <cstdlib>
#include <fstream>

namespace
{
using frontendtest::CFrontEndTest;

// How far apart two colours are, the largest of the channels.
int Distance( uint32_t a, uint32_t b )
{
    int nMost = 0;
    for ( int nShift : { 0, 8, 16 } )
        nMost = std::max( nMost, std::abs( int( ( a >> nShift ) & 0xFF ) - int( ( b >> nShift ) & 0xFF ) ) );
    return nMost;
}

class SinglePlayerLoadTest : public CFrontEndTest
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

TEST_F( SinglePlayerLoadTest, TheSavedGamesRowIsDrawnOverTheWindowWithTheFiguresOutOfTheWay )
{
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd CloseAtEnd{ this };
                   CSinglePlayerSetupScreen* pSetup = OpenSinglePlayerSetup();
                   ASSERT_NE( pSetup, nullptr ) << "the set-up opens and the person joins";
                   CSelectNationList* pNations = pSetup->GetNationList();
                   const auto FiguresShown = [&] {
                       int nShown = 0;
                       for ( CAvatarSelectionOption* pRow : pNations->GetAvatarRows() )
                           if ( pRow->GetButton() && pRow->GetButton()->GetSprite()->IsVisible() )
                               ++nShown;
                       return nShown;
                   };
                   ASSERT_EQ( FiguresShown(), 7 );

                   Click( pSetup->GetWindow(), "LoadButton" );
                   CScrollingFileListBox* pFiles = pSetup->GetFileList();
                   ASSERT_EQ( pFiles->GetItems().size(), 1u );
                   CGameEntryCheckboxOption* pRow = pFiles->GetItems().front();
                   EXPECT_EQ( FiguresShown(), 0 ) << "the figures make way for the load window";
                   Frames( 3 );
                   const xpixels::SShot Open = Shot( "singleplayerload_01_window" );

                   // The row's face is seen, not the window's back: its middle
                   // differs from the window's empty space beside the Cancel
                   // button.
                   CCheckBox* pBox = pRow->GetCheckBox();
                   ASSERT_NE( pBox, nullptr );
                   CGraphicalObject* pFace = pBox->GetSprite();
                   ASSERT_NE( pFace, nullptr );
                   const SPosition At = pFace->GetPosition();
                   const SSize16 Size = pFace->GetSize();
                   const uint32_t RowColour = Open.Mean( int( At.x ) + 4, int( At.y ) + 4, int( At.x ) + Size.nWidth - 4,
                                                         int( At.y ) + Size.nHeight - 4 );
                   const uint32_t BackColour = Open.Mean( 382 + 150, 294 + 60, 382 + 250, 294 + 130 );
                   EXPECT_GT( Distance( RowColour, BackColour ), 24 ) << std::hex << RowColour << " vs " << BackColour;

                   Click( pSetup->GetLoadWindow(), "CancelButton" );
                   EXPECT_EQ( FiguresShown(), 7 ) << "the figures come back with the window closed";
               } ),
               CLIENT_EXIT_OK );
}

// The saved game's row, drawn over the window, takes the click (not the
// window's back it lies on) and shows the file's name on its face.
TEST_F( SinglePlayerLoadTest, AClickOnTheRowChoosesTheSavedGameWhoseNameItShows )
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

                   // The name is written in light letters on the upper line
                   // of the row's dark face.
                   // (the pointer moved off the row first, not to count its arrow).
                   PlatformInjectMouseMotion( Window(), 0, 200 );
                   Frames( 2 );
                   const xpixels::SShot Picture = Shot( "singleplayerload_02_row_chosen" );
                   auto* pRow = dynamic_cast<CSavedGameOption*>( pFiles->GetItems().front() );
                   ASSERT_NE( pRow, nullptr );
                   EXPECT_EQ( pRow->GetNameBox()->GetText(), CString( "quick" ) ) << "the name without \".txt\"";
                   const SPosition Face = pBox->GetSprite()->GetPosition();
                   const SPosition At = pRow->GetNameBox()->GetSprite()->GetPosition();
                   const SSize16 Size = pRow->GetNameBox()->GetSprite()->GetSize();
                   EXPECT_TRUE( At.x >= Face.x && At.y >= Face.y ) << "the name stands on the face";
                   int nLetters = 0;
                   for ( int y = int( At.y ); y < int( At.y ) + Size.nHeight; ++y )
                       for ( int x = int( At.x ); x < int( At.x ) + Size.nWidth; ++x )
                       {
                           const uint32_t p = Picture.At( x, y );
                           nLetters += ( ( p >> 16 ) & 0xFF ) > 200 && ( ( p >> 8 ) & 0xFF ) > 200 && ( p & 0xFF ) > 180;
                       }
                   EXPECT_GT( nLetters, 20 ) << "the file's name shows on the row";
               } ),
               CLIENT_EXIT_OK );
}

} // namespace
