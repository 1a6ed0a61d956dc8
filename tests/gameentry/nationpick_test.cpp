// Taking a nation as a player does it: the pointer moved over a nation's
// figure on the single-player setup screen lights it, and a click there
// gives the person that nation.

#include "tests/gameentry/frontendfixture.h"

#include "gameentry/avatarselectionoption.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/player.h"
#include "graphics/graphics.h"
#include "gui/3dbutton.h"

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

} // namespace
