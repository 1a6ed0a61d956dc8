// Taking a nation as a player does it: the pointer moved over a nation's
// figure on the single-player setup screen lights it, and a click there
// gives the person that nation; the window that chooses a nation's computer
// player shows the player's figure inside its own border.

#include "tests/gameentry/frontendfixture.h"

#include <fstream>

#include "gameentry/avatarselectionoption.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/selectplayerwindow.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/player.h"
#include "graphics/graphics.h"
#include "graphics/graphicalobject.h"
#include "gui/3dbutton.h"
#include "gui/buttonstandard.h"
#include "gui/window.h"

namespace
{
using frontendtest::CFrontEndTest;

class NationPickTest : public CFrontEndTest
{
protected:
    void SetUp() override
    {
        CFrontEndTest::SetUp();
        WriteSettings( "last_playername = \"Bea\"\navatar = 0\n" );
    }

    // The screen pixel over a figure at a height of its own: its feet stand
    // at the icon's position on the menu's plane (4 x 3 units over the
    // screen); the rows show busts, the avatar's face at about 1.0 of their
    // own units, the uniform's chest at about 0.4.
    CPoint FigurePoint( C3dIcon* pIcon, float fHeight ) const
    {
        const CMatrix& World = pIcon->GetObject()->GetWorldMatrix();
        const float fScale = World.m[1][1];
        const CPoint Size = _pApplication->GetGraphics()->GetScreenSize();
        const float x = World.m[3][0], y = World.m[3][1] + fHeight * fScale;
        return CPoint( int( ( x + 2.0f ) / 4.0f * float( Size.x ) ), int( ( 1.5f - y ) / 3.0f * float( Size.y ) ) );
    }
    void MoveTo( CPoint Point )
    {
        const CPoint Now = _pApplication->GetMouse()->GetPosition();
        PlatformInjectMouseMotion( Window(), Point.x - Now.x, Point.y - Now.y );
        Frames( 2 );
    }
};

TEST_F( NationPickTest, ClickingAFigureTakesItsNation )
{
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd CloseAtEnd{ this };
                   CSinglePlayerSetupScreen* pSetup = OpenSinglePlayerSetup();
                   ASSERT_NE( pSetup, nullptr ) << "the set-up opens and the person joins";
                   CSelectNationList* pNations = pSetup->GetNationList();
                   Frames( 2 );

                   auto RowOf = [&]( const char* pNation ) -> CAvatarSelectionOption* {
                       for ( CAvatarSelectionOption* pRow : pNations->GetAvatarRows() )
                           if ( pRow->GetNation()->GetName() == CString( pNation ) )
                               return pRow;
                       return nullptr;
                   };
                   // Two nations in turn: the uniform of one, the portrait of
                   // the other, each where the screen shows it.
                   struct
                   {
                       const char* pNation;
                       bool bUniform;
                   } const Picks[] = { { "France", false }, { "Russia", true } };
                   for ( const auto& Pick : Picks )
                   {
                       CAvatarSelectionOption* pRow = RowOf( Pick.pNation );
                       ASSERT_NE( pRow, nullptr ) << Pick.pNation;
                       C3dIcon* pIcon = Pick.bUniform ? pRow->GetUniform() : pRow->GetPortrait();
                       ASSERT_NE( pIcon, nullptr );
                       const CPoint Middle = FigurePoint( pIcon, Pick.bUniform ? 0.4f : 1.0f );
                       MoveTo( Middle );
                       // The figure under the pointer is lit (and lights its twin).
                       EXPECT_TRUE( pIcon->IsHighlighted() )
                           << Pick.pNation << " lit under the pointer at " << Middle.x << "," << Middle.y;
                       Shot( std::string( "nationpick_over_" ) + Pick.pNation );
                       ClickAt( Middle.x, Middle.y );
                       ASSERT_TRUE( RunUntil( [&] { return pRow->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; }, 20 ) )
                           << Pick.pNation << " taken by the click";
                       EXPECT_TRUE( pRow->GetPlayer()->GetName() == CString( "Bea" ) );
                   }
                   // The person left France for Russia: France has its
                   // computer player back.
                   EXPECT_NE( RowOf( "France" )->GetPlayer()->GetType(), PLAYERTYPE_LOCAL_HUMAN );

                   // Beside every figure nothing is lit and a click takes
                   // nothing.
                   MoveTo( CPoint( 20, 740 ) );
                   for ( CAvatarSelectionOption* pRow : pNations->GetAvatarRows() )
                       EXPECT_FALSE( pRow->GetPortrait()->IsHighlighted() || pRow->GetUniform()->IsHighlighted() )
                           << pRow->GetNation()->GetName();
                   Frames( 2 );
                   Shot( "nationpick_taken" );
               } ),
               CLIENT_EXIT_OK );
}

struct SWindowSize
{
    int W, H;
    const char* pLanguage;
};

class ChooserFigureTest : public CFrontEndTest, public ::testing::WithParamInterface<SWindowSize>
{
protected:
    void SetUp() override
    {
        CFrontEndTest::SetUp();
        std::ofstream( "settings.txt" ) << "graphics = { fullScreen = no size = { x = " << GetParam().W
                                        << " y = " << GetParam().H << " } }\nlast_playername = \"Bea\"\navatar = 0\ngui = { language = "
                                        << GetParam().pLanguage << " }\n";
    }
};

// The figure is found by its pixels: what changes on the X window when the
// chooser's figures are hidden, the window itself left standing.
TEST_P( ChooserFigureTest, TheChoosersFigureStandsInsideItsWindow )
{
    EXPECT_EQ( Run( [&] {
                   SCloseAtEnd CloseAtEnd{ this };
                   CSinglePlayerSetupScreen* pSetup = OpenSinglePlayerSetup();
                   ASSERT_NE( pSetup, nullptr );
                   Frames( 2 );
                   // A computer player's row: its button opens the chooser.
                   CAvatarSelectionOption* pRow = nullptr;
                   for ( CAvatarSelectionOption* pEach : pSetup->GetNationList()->GetAvatarRows() )
                       if ( pEach->GetNation()->GetName() == CString( "France" ) )
                           pRow = pEach;
                   ASSERT_NE( pRow, nullptr );
                   ClickSprite( pRow->GetButton()->GetSprite() );
                   CSelectPlayerWindow* pChooser = pSetup->GetSelectPlayerWindow();
                   ASSERT_NE( pChooser, nullptr );
                   ASSERT_TRUE( RunUntil( [&] { return pChooser->GetAvatarPreview() && pChooser->GetAvatarPreview()->IsVisible(); }, 20 ) )
                       << "the chooser opens with a figure";
                   Frames( 2 );
                   const std::string Name = "chooser_figure_" + std::to_string( GetParam().W ) + "x" + std::to_string( GetParam().H ) +
                                            "_" + GetParam().pLanguage;
                   const xpixels::SShot With = Shot( Name );
                   pChooser->GetAvatarPreview()->Hide();
                   pChooser->GetClothesPreview()->Hide();
                   Frames( 2 );
                   const xpixels::SShot Without = Shot( Name + "_without" );
                   int x0 = With.nWidth, y0 = With.nHeight, x1 = -1, y1 = -1;
                   for ( int y = 0; y < With.nHeight; ++y )
                       for ( int x = 0; x < With.nWidth; ++x )
                           if ( With.At( x, y ) != Without.At( x, y ) )
                           {
                               x0 = std::min( x0, x );
                               y0 = std::min( y0, y );
                               x1 = std::max( x1, x );
                               y1 = std::max( y1, y );
                           }
                   ASSERT_GE( x1, 0 ) << "no figure drawn";
                   // The interface's units to the window's pixels.
                   const float fScale = float( With.nWidth ) / float( _pApplication->GetGraphics()->GetScreenSize().x );
                   struct SBox
                   {
                       int x0, y0, x1, y1;
                   };
                   auto BoxOf = [fScale]( CGraphicalObject* pSprite ) {
                       const SPosition At = pSprite->GetPosition();
                       const SSize16 Size = pSprite->GetSize();
                       return SBox{ int( float( At.x ) * fScale ), int( float( At.y ) * fScale ),
                                    int( float( At.x + Size.nWidth ) * fScale ), int( float( At.y + Size.nHeight ) * fScale ) };
                   };
                   auto* pBack = dynamic_cast<CButtonStandard*>( pChooser->GetWindow()->GetButton( CString( "SelectPlayerBack" ) ) );
                   ASSERT_NE( pBack, nullptr );
                   const SBox Back = BoxOf( pBack->GetSprite() );
                   EXPECT_GE( x0, Back.x0 );
                   EXPECT_GE( y0, Back.y0 );
                   EXPECT_LE( x1, Back.x1 );
                   EXPECT_LE( y1, Back.y1 );
                   EXPECT_GT( y1 - y0, ( Back.y1 - Back.y0 ) / 4 ) << "a figure too small to see";
                   // Clear of the window's texts and buttons.
                   for ( const char* pText : { "Text", "Description" } )
                   {
                       const SBox Box = BoxOf( pChooser->GetWindow()->GetTextBox( CString( pText ) )->GetSprite() );
                       EXPECT_TRUE( y0 >= Box.y1 || x1 <= Box.x0 || x0 >= Box.x1 ) << pText << " under the figure";
                   }
                   for ( const char* pButton : { "QuitButton", "CancelButton" } )
                   {
                       const SBox Box = BoxOf(
                           dynamic_cast<CButtonStandard*>( pChooser->GetWindow()->GetButton( CString( pButton ) ) )->GetSprite() );
                       EXPECT_TRUE( y1 <= Box.y0 || x1 <= Box.x0 || x0 >= Box.x1 ) << pButton << " under the figure";
                   }
               } ),
               CLIENT_EXIT_OK );
}

INSTANTIATE_TEST_SUITE_P( Sizes, ChooserFigureTest, ::testing::Values( SWindowSize{ 1024, 768, "english" }, SWindowSize{ 1920, 1080, "german" } ),
                          []( const ::testing::TestParamInfo<SWindowSize>& Info ) {
                              return std::to_string( Info.param.W ) + "x" + std::to_string( Info.param.H ) + "_" + Info.param.pLanguage;
                          } );

} // namespace
