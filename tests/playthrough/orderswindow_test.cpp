// The orders window and the map's own tooltips as a player meets them, on
// the game's X window: a saved game of the spring of 1902 whose orders are
// being resolved (France's fleet kept out of the English Channel, Germany's
// army in Livonia driven out by Russia's supported attack) is loaded and
// the resolution goes on; in the fall the window shows France's orders, then every
// power's orders of the spring with what came of each, more rows than fit:
// its scroll bar shows and answers the wheel, its arrows and a drag of its
// slider, and "Failed" and "Dislodged" are read back from the window's
// pixels. Then the pointer rests on a province and on supply centres of the
// map, and their tooltips are read.

#include "personplay.h"

#include "adjudication/resolution.h"
#include "gameentry/avatarselectionoption.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "gamemodel/province.h"
#include "gui/buttondrag.h"
#include "gui/buttonstandard.h"
#include "gui/hovertooltip.h"
#include "gui/listbox.h"
#include "gui/scrollbar.h"
#include "gui/textbox.h"
#include "map3d/mapcamera.h"
#include "mapscreen/cameraview.h"
#include "mapscreen/objecttooltipview.h"
#include "mapscreen/orderswindowview.h"
#include "markers/currentorderrow.h"
#include "markers/resolutiondirector.h"
#include "panels/briefingwindows.h"
#include "panels/endofyeardialog.h"
#include "panels/ingamepanels.h"

#include <chrono>

namespace
{
using personplay::CPersonPlay;

struct SOrdersLook
{
    int nWidth;
    int nHeight;
    const char* pLanguage;
};

class OrdersWindowPlayThrough : public CPersonPlay, public ::testing::WithParamInterface<SOrdersLook>
{
protected:
    std::string Name( const char* pStep ) const
    {
        const SOrdersLook& Look = GetParam();
        return std::string( "orders_" ) + Look.pLanguage + "_" + std::to_string( Look.nWidth ) + "_" + pStep;
    }
    int Language() { return _pApplication->GetSettings()->GetLanguage().GetLanguage(); }
    CString Said( const char* pKey ) { return CString( "mapscreen\\mapcontroller.cpp" ).Localise( CString( pKey ) ).GetText( Language() ); }

    // From the main menu: the saved game loaded through the set-up, France
    // taken and the game started.
    void LoadTheSave()
    {
        CMainMenu* pMenu = Menu();
        ASSERT_NE( pMenu, nullptr );
        ASSERT_TRUE( RunUntil( [&] { return pMenu->GetCurrentScreen() == nullptr && pMenu->AreButtonsEnabled(); } ) );
        Click( pMenu->GetMainWindow(), "MainMenuSingleGameButton" );
        auto* pSingle = dynamic_cast<CSinglePlayerSetupScreen*>( pMenu->GetCurrentScreen() );
        ASSERT_NE( pSingle, nullptr );
        ASSERT_TRUE( RunUntil( [&] { return pSingle->GetNationList()->GetUsers().GetSize() == 1; } ) );
        ASSERT_NO_FATAL_FAILURE( LoadSavedGameNamed( pSingle, "resolving1902" ) );
        CAvatarSelectionOption* pFrance = NationRow( pSingle, "France" );
        ASSERT_NE( pFrance, nullptr );
        pFrance->OnPortraitClicked();
        ASSERT_TRUE( RunUntil( [&] { return pFrance->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; } ) );
        Click( pSingle->GetWindow(), "StartButton" );
        ASSERT_TRUE( RunUntil( [&] { return Screen() != nullptr; } ) );
    }

    // A text box of the window read from the picture, in its own colour,
    // with a margin around its letters.
    screenreader::SJudgement Read( CTextBox* pBox, const xpixels::SShot& Picture )
    {
        auto* pSprite = pBox ? dynamic_cast<CTextSprite*>( pBox->GetSprite() ) : nullptr;
        if ( !pSprite )
            return { screenreader::EVerdict::UNREADABLE, "", "no text" };
        const screenreader::SBox Box = screentexts::BoxOf( *pSprite );
        int64_t nInkColour = -1;
        const screenreader::SBox Ink = screentexts::InkBox( *pSprite, Box, nInkColour );
        const std::string Text = screentexts::Utf8( pBox->GetText() );
        return screenreader::Check( screenreader::ReaderFor( Language() ), Picture,
                                    screentexts::PixelBox( *_pApplication->GetGraphics(),
                                                           { std::max( Box.x0, Ink.x0 - 4 ), std::max( Box.y0, Ink.y0 - 4 ),
                                                             std::min( Box.x1, Ink.x1 + 4 ), std::min( Box.y1, Ink.y1 + 4 ) } ),
                                    Text, Text, nInkColour );
    }

    static CPoint Middle( CGraphicalObject* pSprite )
    {
        const SPosition At = pSprite->GetPosition();
        const SSize16 Size = pSprite->GetSize();
        return CPoint( int( At.x ) + Size.nWidth / 2, int( At.y ) + Size.nHeight / 2 );
    }

    // The mean difference (sum of the three channels) of two pictures over a
    // box in units of the interface.
    int Difference( const xpixels::SShot& a, const xpixels::SShot& b, const screenreader::SBox& Units )
    {
        const screenreader::SBox Box = screentexts::PixelBox( *_pApplication->GetGraphics(), Units );
        long nSum = 0, n = 0;
        for ( int y = std::max( 0, Box.y0 ); y < std::min( Box.y1, a.nHeight ); ++y )
            for ( int x = std::max( 0, Box.x0 ); x < std::min( Box.x1, a.nWidth ); ++x, ++n )
            {
                const uint32_t p = a.At( x, y ), q = b.At( x, y );
                nSum += std::abs( int( p >> 16 & 255 ) - int( q >> 16 & 255 ) ) + std::abs( int( p >> 8 & 255 ) - int( q >> 8 & 255 ) ) +
                        std::abs( int( p & 255 ) - int( q & 255 ) );
            }
        return n ? int( nSum / n ) : 0;
    }


    // A point of the province where nothing that explains itself lies (a
    // unit): a point of a ring around its middle that the map picks as the
    // province.
    CPoint OnProvince( const char* pName )
    {
        TProvince* pProvince = Game()->GetMap()->FindProvinceByName( CString( pName ) );
        const CPoint Centre = On( pName );
        for ( int r = 6; r < 60; r += 6 )
            for ( int k = 0; k < 8; ++k )
            {
                const CPoint At( Centre.x + int( r * std::cos( k * 0.785 ) ), Centre.y + int( r * std::sin( k * 0.785 ) ) );
                if ( Screen()->GetGraphicalMap()->PickProvince( float( At.x ), float( At.y ), Screen()->GetCamera() ) != pProvince )
                    continue;
                MoveTo( At );
                Frames( 2 );
                if ( Screen()->GetTooltips()->GetObjectTooltip( _pApplication->GetGameGui()->GetActiveObject() ).IsEmpty() )
                    return At;
            }
        return Centre;
    }
};

TEST_P( OrdersWindowPlayThrough, TheSpringsResultsScrollAndTheMapExplainsItsProvinces )
{
    const SOrdersLook& Look = GetParam();
    WriteSettingsFor( Look.nWidth, Look.nHeight, Look.pLanguage, "last_playername = \"Eva\"\navatar = 0\n" );
    PutSave( "single_spring_1902_resolving.txt", "resolving1902.txt" );
    EXPECT_EQ( Play( [&] {
                   LoadTheSave();
                   ASSERT_NE( Screen(), nullptr );
                   // The spring is played back and the retreat phase, with no
                   // French unit to retreat, ends by itself: the fall comes.
                   ASSERT_TRUE( RunUntil(
                       [&] {
                           CloseWhatIsOpen();
                           return Game()->GetTurn() == TPalandryTime( 1, 4 );
                       },
                       1500, std::chrono::seconds( 180 ) ) )
                       << ( Keep( Name( "stuck" ) ), "" ) << "the fall of 1902 comes";
                   Frames( 3 );
                   CloseWhatIsOpen();
                   const CResolution& Resolution = Game()->GetResolution();
                   ASSERT_TRUE( Resolution.Resolves( TPalandryTime( 1, 0 ) ) ) << "the spring's resolution is kept";

                   // The fall: France's three units, no bar.
                   Press( "ButtomWindow", "orderwindowtogglebutton" );
                   Frames( 3 );
                   auto* pList = Screen()->GetOrders()->GetOrdersList();
                   ASSERT_NE( pList, nullptr );
                   CScrollBar* pBar = pList->GetScrollBar();
                   ASSERT_NE( pBar, nullptr ) << "the list has its bar";
                   ASSERT_TRUE( pBar->GetSlider() && pBar->GetLeftButton() && pBar->GetRightButton() && pBar->GetTrack() );
                   EXPECT_EQ( pList->GetNoOfItems(), 3 );
                   EXPECT_TRUE( pList->GetHiddenRows().empty() );
                   EXPECT_FALSE( pBar->GetSlider()->GetSprite()->IsVisible() ) << "rows that fit need no bar";
                   MoveTo( CPoint( 4, _pApplication->GetScreenSize().y - 4 ) );
                   const xpixels::SShot Fall = Keep( Name( "01_fall" ) );

                   // The spring before: every power's orders, more than fit.
                   Press( "OrderMoveWindow", "prevturn" );
                   Frames( 3 );
                   ASSERT_EQ( Screen()->GetOrders()->GetOrdersTime(), TPalandryTime( 1, 0 ) );
                   ASSERT_GT( pList->GetNoOfItems(), 20 );
                   ASSERT_FALSE( pList->GetHiddenRows().empty() ) << "more rows than the window holds";
                   CGraphicalObject* pSlider = pBar->GetSlider()->GetSprite();
                   CGraphicalObject* pTop = pBar->GetRightButton()->GetSprite();
                   CGraphicalObject* pBottom = pBar->GetLeftButton()->GetSprite();
                   ASSERT_TRUE( pSlider && pTop && pBottom );
                   EXPECT_TRUE( pSlider->IsVisible() && pTop->IsVisible() && pBottom->IsVisible() ) << "the bar shows";
                   // The bar stands inside the window, right of the rows.
                   CFixedWindow* pWindow = Screen()->GetWindow( CString( "OrderMoveWindow" ) );
                   ASSERT_NE( pWindow, nullptr );
                   const screenreader::SBox Frame = screentexts::BoxOf( *pWindow->GetRoot()->GetFirstChild() );
                   screenreader::SBox BarBox{ 1 << 20, 1 << 20, -( 1 << 20 ), -( 1 << 20 ) };
                   for ( CGraphicalObject* pPart : { pSlider, pTop, pBottom } )
                   {
                       const screenreader::SBox Part = screentexts::BoxOf( *pPart );
                       BarBox = { std::min( BarBox.x0, Part.x0 ), std::min( BarBox.y0, Part.y0 ), std::max( BarBox.x1, Part.x1 ),
                                  std::max( BarBox.y1, Part.y1 ) };
                   }
                   EXPECT_TRUE( BarBox.x0 >= Frame.x0 && BarBox.x1 <= Frame.x1 && BarBox.y0 >= Frame.y0 && BarBox.y1 <= Frame.y1 )
                       << "the bar at " << BarBox.x0 << "," << BarBox.y0 << "-" << BarBox.x1 << "," << BarBox.y1 << " in the window at "
                       << Frame.x0 << "," << Frame.y0 << "-" << Frame.x1 << "," << Frame.y1;
                   int nRowsRight = 0;
                   for ( CCurrentOrderOption* pRow : pList->GetItems() )
                       nRowsRight = std::max( nRowsRight, int( pRow->GetPosition().x ) );
                   EXPECT_GT( BarBox.x0, nRowsRight ) << "right of the rows";
                   // Drawn over the window's ground: the bar's place in the
                   // window's pixels differs from the fall's, where it stood
                   // hidden.
                   MoveTo( CPoint( 4, _pApplication->GetScreenSize().y - 4 ) );
                   xpixels::SShot Spring = Keep( Name( "02_spring_every_power" ) );
                   EXPECT_GT( Difference( Fall, Spring, BarBox ), 20 ) << "the bar shows in the window's pixels";

                   // The rows of France's fleet and of Germany's army in
                   // Livonia: failed and dislodged.
                   const auto RowOf = [&]( const char* pProvince ) -> CCurrentOrderOption* {
                       const CString Place =
                           Game()->GetMap()->FindProvinceByName( CString( pProvince ) )->GetScreenName().GetText( Language() );
                       for ( CCurrentOrderOption* pRow : pList->GetItems() )
                           if ( pRow->GetLocationBox() && pRow->GetLocationBox()->GetText() == Place )
                               return pRow;
                       return nullptr;
                   };
                   const auto Shown = [&]( CCurrentOrderOption* pRow ) {
                       const auto& Hidden = pList->GetHiddenRows();
                       return pRow &&
                              std::find( Hidden.begin(), Hidden.end(), static_cast<CListOptionInterface*>( pRow ) ) == Hidden.end();
                   };
                   // (The rows are made anew whenever the world changes:
                   // each is looked up where it is used.)
                   struct SResult
                   {
                       const char* pProvince;
                       const char* pResult;
                       const char* pStep;
                   };
                   const SResult Results[] = { { "mao", "Failed", "03_failed" }, { "lvn", "Dislodged", "04_dislodged" } };
                   for ( const SResult& Result : Results )
                   {
                       ASSERT_TRUE( RowOf( Result.pProvince ) && RowOf( Result.pProvince )->GetResultBox() ) << Result.pProvince;
                       EXPECT_EQ( RowOf( Result.pProvince )->GetResultBox()->GetText(), Said( Result.pResult ) );
                   }
                   const auto First = [&] { return pList->GetItems().front(); };

                   // The wheel over the rows scrolls them down, and the map
                   // stays where it is.
                   const CVector3 Eye = Screen()->GetCameraView()->GetMapCamera().GetEye();
                   EXPECT_TRUE( Shown( First() ) );
                   MoveTo( Middle( First()->GetFlag() ) );
                   for ( int i = 0; i < 4 && Shown( First() ); ++i )
                   {
                       PlatformInjectWheel( Window(), -1 );
                       Frames( 2 );
                   }
                   EXPECT_FALSE( Shown( First() ) ) << "the wheel scrolls the rows";
                   const float fDown = pBar->GetValue();
                   EXPECT_GT( fDown, 0.0f );
                   // A notch back up scrolls them up a step, and the map
                   // does not zoom in under the window.
                   PlatformInjectWheel( Window(), 1 );
                   Frames( 2 );
                   EXPECT_LT( pBar->GetValue(), fDown ) << "the wheel scrolls the rows back up";
                   EXPECT_NEAR( Screen()->GetCameraView()->GetMapCamera().GetEye().y, Eye.y, 0.001 ) << "the map did not zoom";
                   // The top arrow scrolls back up.
                   for ( int i = 0; i < 10 && !Shown( First() ); ++i )
                       ClickSprite( pTop );
                   EXPECT_TRUE( Shown( First() ) ) << "the top arrow scrolls up to the first row";
                   EXPECT_FLOAT_EQ( pBar->GetValue(), 0.0f );
                   // The bottom arrow scrolls down.
                   ClickSprite( pBottom );
                   EXPECT_GT( pBar->GetValue(), 0.0f ) << "the bottom arrow scrolls down";
                   // The slider dragged to the end of its track: the last row
                   // shows.
                   DragBetween( Middle( pSlider ), CPoint( Middle( pSlider ).x, Middle( pBottom ).y + 40 ) );
                   EXPECT_FLOAT_EQ( pBar->GetValue(), 1.0f ) << "the slider dragged to the end";
                   EXPECT_TRUE( Shown( pList->GetItems().back() ) ) << "the last row shows";

                   // Each of the two rows scrolled into the window from the
                   // top, a step of the bottom arrow at a time, and read from
                   // the window's pixels.
                   for ( const SResult& Result : Results )
                   {
                       for ( int i = 0; i < 40 && pBar->GetValue() > 0.0f; ++i )
                           ClickSprite( pTop );
                       for ( int i = 0; i < 40 && !Shown( RowOf( Result.pProvince ) ); ++i )
                           ClickSprite( pBottom );
                       ASSERT_TRUE( Shown( RowOf( Result.pProvince ) ) ) << Result.pResult << " scrolled into the window";
                       MoveTo( CPoint( 4, _pApplication->GetScreenSize().y - 4 ) );
                       const xpixels::SShot Picture = Keep( Name( Result.pStep ) );
                       CTextBox* pBox = RowOf( Result.pProvince )->GetResultBox();
                       const screenreader::SJudgement Judged = Read( pBox, Picture );
                       EXPECT_EQ( Judged.eVerdict, screenreader::EVerdict::WHOLE )
                           << screentexts::Utf8( pBox->GetText() ) << " read \"" << Judged.Read << "\"";
                   }
                   Press( "OrderMoveWindow", "CloseButton" );
                   Frames( 3 );

                   // The map explains its provinces: a province by its name,
                   // a supply centre as one, held by France or by nobody.
                   struct SPlace
                   {
                       const char* pProvince;
                       const char* pHolder;
                   };
                   for ( const SPlace& Place : { SPlace{ "bur", nullptr }, SPlace{ "mar", "France" }, SPlace{ "tun", nullptr } } )
                   {
                       SCOPED_TRACE( Place.pProvince );
                       TProvince* pProvince = Game()->GetMap()->FindProvinceByName( CString( Place.pProvince ) );
                       ASSERT_NE( pProvince, nullptr );
                       const CPoint At = OnProvince( Place.pProvince );
                       const CPoint Size = _pApplication->GetScreenSize();
                       ASSERT_TRUE( At.x > 0 && At.y > 0 && At.x < Size.x && At.y < Size.y ) << "in sight";
                       const std::string Tip = TooltipAt( At );
                       const std::string Named = screentexts::Utf8( pProvince->GetScreenName().GetText( Language() ) );
                       if ( !pProvince->IsSupplyCenter() )
                       {
                           EXPECT_EQ( Tip, Named ) << "a province that is no supply centre says its name";
                       }
                       else
                       {
                           EXPECT_EQ( Tip.rfind( Named, 0 ), 0u ) << "\"" << Tip << "\" begins with the name " << Named;
                           EXPECT_GT( Tip.size(), Named.size() + 8 ) << "\"" << Tip << "\": a supply centre says so";
                           for ( TNation* pNation : Game()->GetMap()->GetNations() )
                           {
                               const std::string Nation = screentexts::Utf8( pNation->GetScreenName().GetText( Language() ) );
                               const bool bHolder = Place.pHolder && pNation->GetName() == CString( Place.pHolder );
                               EXPECT_EQ( Tip.find( Nation ) != std::string::npos, bHolder ) << "\"" << Tip << "\" and " << Nation;
                           }
                       }
                       CTextBox* pBox = Screen()->GetTooltips()->GetObjectTooltipBox()->GetBox();
                       ASSERT_NE( pBox, nullptr );
                       const xpixels::SShot Picture = Keep( Name( ( std::string( "05_tooltip_" ) + Place.pProvince ).c_str() ) );
                       const screenreader::SJudgement Judged = Read( pBox, Picture );
                       EXPECT_EQ( Judged.eVerdict, screenreader::EVerdict::WHOLE ) << "\"" << Tip << "\" read \"" << Judged.Read << "\"";
                   }
                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

INSTANTIATE_TEST_SUITE_P( Sizes, OrdersWindowPlayThrough,
                          ::testing::Values( SOrdersLook{ 1024, 768, "german" }, SOrdersLook{ 1920, 1080, "english" },
                                             SOrdersLook{ 2560, 1440, "german" } ),
                          []( const ::testing::TestParamInfo<SOrdersLook>& Info ) {
                              return std::string( Info.param.pLanguage ) + std::to_string( Info.param.nWidth );
                          } );
} // namespace
