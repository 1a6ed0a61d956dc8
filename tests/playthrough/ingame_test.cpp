// The game screen as a newcomer meets it, at three window sizes and in two
// languages: a game of 1902 loaded through the set-up, its map's names read
// whole and apart and its colours measured, then the order menu,
// a drop that leads nowhere, a drop past the window's right edge, France's
// flag dropped on Germany's panel without a tick and on its emblem, the
// deal suggested with a click and the player told so, the ticks gone with
// the offer and every step kept on the talks' panel, the orders window and
// the talks after it, and the
// game menu over a phase clock that stands and a map that takes no drag,
// and another language chosen in
// the settings over the game, which the open screen speaks at once. Every
// picture is kept in the build folder and every text it shows is read back
// whole.

#include "personplay.h"
#include "colourdistance.h"
#include "mapscreen/buttonbarview.h"
#include "mapscreen/settingsview.h"
#include "mapscreen/gamemenuview.h"
#include "mapscreen/orderswindowview.h"

#include "gameentry/avatarselectionoption.h"
#include "mapscreen/avatarsview.h"
#include "mapscreen/speaktooption.h"
#include "gui/checkbox.h"
#include "gui/gui.h"
#include "gameentry/gameentryoption.h"
#include "gameentry/settingsscreen.h"
#include "gameentry/settingslists.h"
#include "gameentry/selectnationlist.h"
#include "gameentry/singleplayersetupscreen.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/player.h"
#include "gamemodel/province.h"
#include "graphicstypes/maptext.h"
#include "map3d/graphicalmap.h"
#include "gui/buttonstandard.h"
#include "gui/dropdownmenutype.h"
#include "gui/window.h"
#include "map3d/mapcamera.h"
#include "graphics/graphicalobject.h"
#include "gui/textbox.h"
#include "mapscreen/objecttooltipview.h"
#include "markers/currentorderrow.h"
#include "markers/dealmarker.h"
#include "markers/unitcommandmenu.h"
#include "markers/unitmarker.h"
#include "markers/markercontroller.h"
#include "gui/checkbox.h"
#include "gui/hovertooltip.h"
#include "gui/listbox.h"
#include "negotiation/conversation.h"
#include "panels/briefingwindows.h"
#include "panels/endofyeardialog.h"
#include "panels/graphicalconversation.h"
#include "panels/ingamepanels.h"
#include "panels/nationpanel.h"

#include <array>
#include <cmath>
#include <iostream>
#include <map>

namespace
{
using colours::DeltaE;
using colours::Lab;
using personplay::CPersonPlay;

constexpr int ESCAPE_KEY = 0x01;

struct SLook
{
    int nWidth;
    int nHeight;
    const char* pLanguage;
    int nNewLanguage; // chosen in the settings over the game
};

class InGamePlayThrough : public CPersonPlay, public ::testing::WithParamInterface<SLook>
{
protected:
    std::string Name( const char* pStep ) const
    {
        const SLook& Look = GetParam();
        return std::string( "ingame_" ) + Look.pLanguage + "_" + std::to_string( Look.nWidth ) + "_" + pStep;
    }
    TNation* Nation( const char* pName ) { return Screen()->GetMatch()->GetMap()->FindNationByName( CString( pName ) ); }
    void PressKey( int nKey )
    {
        PlatformInjectKey( Window(), nKey, true );
        Frames( 2 );
        PlatformInjectKey( Window(), nKey, false );
        Frames( 2 );
    }
    static CPoint Centre( const CGraphicalObject* pSprite )
    {
        const SPosition At = pSprite->GetPosition();
        const SSize16 Size = pSprite->GetSize();
        return CPoint( int( At.x ) + Size.nWidth / 2, int( At.y ) + Size.nHeight / 2 );
    }
    // The message line's picture, where it stands now.
    CGraphicalObject* Message() { return Screen()->GetStatusLine()->GetStatusBar() ? Screen()->GetStatusLine()->GetStatusBar()->GetSprite() : nullptr; }


    // A drag that opens a menu: tried again when the markers were made
    // anew under it (the computer players' doings change the board).
    void DragToMenu( CPoint From, CPoint To )
    {
        DragBetween( From, To );
        for ( int i = 0; i < 3 && MenuTitles().empty(); ++i )
        {
            Frames( 5 );
            DragBetween( From, To );
        }
    }

    // The widget's own tooltip comes up while the pointer rests on it.
    template <class TWidget>
    bool TooltipComesUp( TWidget* pWidget )
    {
        return RunUntil( [&] {
            CTextBox* pBox = pWidget->GetTooltipBox();
            return pBox && pBox->IsTextShown() && pBox->GetSprite() && pBox->GetSprite()->IsVisible();
        } );
    }

    // The phase clock reads the same for two and a half seconds.
    bool ClockStands()
    {
        const std::string Before = Screen()->GetButtonBar()->GetPhaseTimerText().GetCharPtr();
        const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds( 2500 );
        while ( std::chrono::steady_clock::now() < Until )
            Frames( 1 );
        return Before == Screen()->GetButtonBar()->GetPhaseTimerText().GetCharPtr();
    }

    // Where a province's name shows in the window: the box of its letters
    // through the map's camera (empty when the province has no name drawn).
    // (A name the screen hides under a panel has none.)
    screenreader::SBox NameBox( const char* pProvince, CString* pText = nullptr )
    {
        const CGraphicalMap* pMap = Screen()->GetGraphicalMap();
        for ( size_t i = 0; i < pMap->GetLabels().size(); ++i )
            if ( auto* pLabel = dynamic_cast<const CMapTextObject*>( pMap->GetLabels()[i] );
                 pLabel && pLabel->IsVisible() && pMap->GetProvinces()[i]->GetName() == CString( pProvince ) )
            {
                if ( pText )
                    *pText = pLabel->GetText();
                CVector3 Min, Max;
                pLabel->GetInkBox( Min, Max );
                CCamera* pCamera = Screen()->GetCamera()->GetCamera();
                const SLook& Look = GetParam();
                screenreader::SBox Box{ Look.nWidth, Look.nHeight, 0, 0 };
                for ( int c = 0; c < 4; ++c )
                {
                    CVector4 p( c & 1 ? Max.x : Min.x, 0.0f, c & 2 ? Max.z : Min.z, 1.0f );
                    p.Transform( pLabel->GetWorldMatrix() );
                    p.Transform( pCamera->GetViewMatrix() );
                    p.Transform( pCamera->GetProjectionMatrix() );
                    const int x = int( std::lround( ( p.x / p.w * 0.5f + 0.5f ) * float( Look.nWidth ) ) );
                    const int y = int( std::lround( ( 0.5f - p.y / p.w * 0.5f ) * float( Look.nHeight ) ) );
                    Box = { std::min( Box.x0, x ), std::min( Box.y0, y ), std::max( Box.x1, x ), std::max( Box.y1, y ) };
                }
                return Box;
            }
        return {};
    }

    // The names on the map as a player reads them in the picture: each of
    // the provinces read whole from its own letters and a margin around
    // them (a name cut short fails), and no two names of land on the
    // screen nearer than a few pixels (they would read as one name of two
    // lines).
    void ReadNamesOnTheMap( const char* pStep, int nLanguage,
                            std::initializer_list<const char*> Provinces )
    {
        const SLook& Look = GetParam();
        const int nMargin = std::max( 4, Look.nHeight / 150 );
        size_t nRead = 0;
        for ( const char* pProvince : Provinces )
        {
            CString Text;
            const screenreader::SBox Ink = NameBox( pProvince, &Text );
            if ( Ink.x0 >= Ink.x1 || Ink.x0 < 0 || Ink.y0 < 0 || Ink.x1 > Look.nWidth || Ink.y1 > Look.nHeight )
                continue; // hidden, or beyond the window at this size
            // The letters stand clear of their picture's edges: none is cut.
            {
                CVector3 Min, Max;
                const CGraphicalMap* pMap = Screen()->GetGraphicalMap();
                for ( size_t i = 0; i < pMap->GetLabels().size(); ++i )
                    if ( pMap->GetProvinces()[i]->GetName() == CString( pProvince ) )
                        if ( auto* pLabel = dynamic_cast<const CMapTextObject*>( pMap->GetLabels()[i] ) )
                        {
                            pLabel->GetInkBox( Min, Max );
                            EXPECT_GT( Min.x, -0.6f + 0.005f ) << screentexts::Utf8( Text ) << " is cut on the left";
                            EXPECT_LT( Max.x, 0.6f - 0.005f ) << screentexts::Utf8( Text ) << " is cut on the right";
                        }
            }
            ++nRead;
            // Letters less than 14 pixels high (the names at 1024 x 768) are
            // too small for the reader to tell apart without its words.
            if ( Ink.y1 - Ink.y0 < 14 )
                continue;
            const std::string Expected = screentexts::Utf8( Text );
            // The name's letters are what changes when it alone is taken
            // away (coasts, borders and colours behind it stay): they are
            // read in black on white, three times as large (each pixel a
            // square of nine), with a margin around them.
            const CGraphicalMap* pMap = Screen()->GetGraphicalMap();
            CGraphicalObject* pLabel = nullptr;
            for ( size_t i = 0; i < pMap->GetLabels().size(); ++i )
                if ( pMap->GetProvinces()[i]->GetName() == CString( pProvince ) )
                    pLabel = pMap->GetLabels()[i];
            ASSERT_NE( pLabel, nullptr );
            const screenreader::SBox Around{ std::max( 0, Ink.x0 - nMargin ), std::max( 0, Ink.y0 - nMargin ),
                                             std::min( Look.nWidth, Ink.x1 + nMargin ), std::min( Look.nHeight, Ink.y1 + nMargin ) };
            // The name is read from a picture with it and one without it,
            // taken again (at most twice more) when the letters do not read
            // whole: the window's pixels are read over a connection of their
            // own, and on a busy machine the X server may not yet have taken
            // the frame that hides the name, or a passing message or tooltip
            // may stand over it in one of the two pictures.
            screenreader::SJudgement Read{ screenreader::EVerdict::UNREADABLE, {}, {} };
            for ( int nTry = 0; nTry < 3 && Read.eVerdict != screenreader::EVerdict::WHOLE; ++nTry )
            {
                // The first pictures are kept and read like every other.
                const auto Take = [&]( const char* pWhat ) {
                    if ( nTry == 0 )
                        return Keep( Name( ( std::string( pStep ) + pWhat + pProvince ).c_str() ) );
                    Frames( 2 );
                    return WindowPixels();
                };
                const xpixels::SShot With = Take( "_with_" );
                pLabel->Hide();
                const xpixels::SShot Without = Take( "_without_" );
                pLabel->Show();
                Frames( 2 );
                xpixels::SShot Large;
                Large.nWidth = 3 * ( Around.x1 - Around.x0 );
                Large.nHeight = 3 * ( Around.y1 - Around.y0 );
                Large.Pixels.resize( size_t( Large.nWidth ) * size_t( Large.nHeight ) );
                for ( int y = 0; y < Large.nHeight; ++y )
                    for ( int x = 0; x < Large.nWidth; ++x )
                    {
                        const int u = Around.x0 + x / 3, v = Around.y0 + y / 3;
                        Large.Pixels[size_t( y ) * size_t( Large.nWidth ) + size_t( x )] =
                            DeltaE( With.At( u, v ), Without.At( u, v ) ) > 12.0 ? 0x000000u : 0xFFFFFFu;
                    }
                const std::string Letters = std::string( pStep ) + "_letters_" + pProvince + ( nTry ? "_again" + std::to_string( nTry ) : "" );
                xpixels::SaveShot( Large, personplay::OutputFolder() / ( Name( Letters.c_str() ) + ".png" ) );
                Read = screenreader::Check( screenreader::ReaderFor( nLanguage ), Large, { 0, 0, Large.nWidth, Large.nHeight },
                                            Expected, Expected, 0x000000 );
                if ( Read.eVerdict != screenreader::EVerdict::WHOLE )
                    std::cout << pProvince << "'s name read \"" << Read.Read << "\" for \"" << Expected << "\" (try " << nTry + 1 << ")\n";
            }
            EXPECT_EQ( Read.eVerdict, screenreader::EVerdict::WHOLE )
                << pProvince << "'s name read \"" << Read.Read << "\" for \"" << Expected << "\"";
        }
        EXPECT_EQ( nRead, Provinces.size() ) << "every name asked for is in sight";
        const CGraphicalMap* pMap = Screen()->GetGraphicalMap();
        std::vector<std::pair<std::string, screenreader::SBox>> Boxes;
        for ( const TProvince* pProvince : pMap->GetProvinces() )
        {
            if ( pProvince->IsSea() )
                continue; // a sea's name may come as close as touching
            const screenreader::SBox Box = NameBox( pProvince->GetName().GetCharPtr() );
            if ( Box.x0 < Box.x1 && Box.x1 > 0 && Box.y1 > 0 && Box.x0 < Look.nWidth && Box.y0 < Look.nHeight )
                Boxes.emplace_back( pProvince->GetName().GetCharPtr(), Box );
        }
        const int nGap = std::max( 3, Look.nHeight / 256 );
        for ( size_t a = 0; a < Boxes.size(); ++a )
            for ( size_t b = a + 1; b < Boxes.size(); ++b )
            {
                const screenreader::SBox& p = Boxes[a].second;
                const screenreader::SBox& q = Boxes[b].second;
                const bool bNear = p.x0 - nGap < q.x1 && q.x0 < p.x1 + nGap && p.y0 - nGap < q.y1 && q.y0 < p.y1 + nGap;
                EXPECT_FALSE( bNear ) << "the names of " << Boxes[a].first << " and " << Boxes[b].first << " lie within "
                                      << nGap << " pixels";
            }
    }

    static uint32_t Median( std::vector<uint32_t> Pixels )
    {
        if ( Pixels.empty() )
            return 0;
        std::sort( Pixels.begin(), Pixels.end(), []( uint32_t a, uint32_t b ) { return Lab( a )[0] < Lab( b )[0]; } );
        return Pixels[Pixels.size() / 2];
    }
    // A point of the map's plane in the window.
    CPoint InWindow( float x, float y, float z )
    {
        const SLook& Look = GetParam();
        CCamera* pCamera = Screen()->GetCamera()->GetCamera();
        CVector4 p( x, y, z, 1.0f );
        p.Transform( pCamera->GetViewMatrix() );
        p.Transform( pCamera->GetProjectionMatrix() );
        return CPoint( int( ( p.x / p.w * 0.5f + 0.5f ) * float( Look.nWidth ) ), int( ( 0.5f - p.y / p.w * 0.5f ) * float( Look.nHeight ) ) );
    }
    // The province's own colour in the picture: the median of the pixels
    // around its name that the map picks as the province (its name's
    // letters, markers and borders are a small part of them).
    uint32_t ProvinceColour( const xpixels::SShot& Picture, const TProvince* pProvince )
    {
        const CMatrix Frame = Screen()->GetGraphicalMap()->GetFrameMatrix( pProvince->GetName() + CString( "_label" ) );
        const CPoint Middle = InWindow( Frame.m[3][0], Frame.m[3][1], Frame.m[3][2] );
        const int nReach = Picture.nHeight / 12, nStep = std::max( 3, Picture.nHeight / 128 );
        // The map picks by the interface's units, which the window's pixels
        // are a multiple of.
        const float fScale = float( Screen()->GetCamera()->GetScale() );
        std::vector<uint32_t> Pixels;
        for ( int y = Middle.y - nReach; y <= Middle.y + nReach; y += nStep )
            for ( int x = Middle.x - nReach; x <= Middle.x + nReach; x += nStep )
                if ( x >= 0 && y >= 0 && x < Picture.nWidth && y < Picture.nHeight &&
                     Screen()->GetGraphicalMap()->PickProvince( float( x ) / fScale, float( y ) / fScale, Screen()->GetCamera() ) ==
                         pProvince )
                    Pixels.push_back( Picture.At( x, y ) );
        return Pixels.size() >= 8 ? Median( Pixels ) : 0;
    }

    // The colours of the map as drawn: a sea held by a nation's fleet keeps
    // the water's colour (a tint over the water turned Turkey's Black Sea
    // green, Italy's colour), and every nation's armies stand apart from
    // their own land and from the land of every nation beside them.
    void LookAtTheMapsColours( const xpixels::SShot& Picture )
    {
        Match* pGame = Screen()->GetMatch();
        const TProvinceArray<TNation*>& Holders = pGame->GetProvinceArray();
        TMap* pMap = pGame->GetMap();
        const auto Find = [&]( const char* pCode ) {
            for ( TProvince* pProvince : pMap->GetProvinces() )
                if ( pProvince->GetName() == CString( pCode ) )
                    return pProvince;
            return static_cast<TProvince*>( nullptr );
        };
        // The Black Sea, held by Turkey's fleet, beside a sea nobody holds.
        TProvince* pBlack = Find( "bla" );
        TProvince* pFree = Find( "wes" );
        ASSERT_TRUE( pBlack && pFree );
        ASSERT_EQ( Holders[pBlack], Nation( "Turkey" ) ) << "the saved game has Turkey's fleet in the Black Sea";
        const uint32_t nBlack = ProvinceColour( Picture, pBlack ), nWater = ProvinceColour( Picture, pFree );
        if ( nBlack && nWater )
            EXPECT_LT( DeltaE( nBlack, nWater ), 10.0 )
                << "the Black Sea " << std::hex << nBlack << " against the free water " << nWater;
        else
            ADD_FAILURE() << "the Black Sea and the Western Mediterranean are in sight";

        // Each army's coat (its middle, as drawn) against the land of its
        // own province and of the land provinces beside it.
        std::map<const TProvince*, uint32_t> Land;
        const std::vector<CRect16> Covered = _pApplication->GetGui()->GetCoveredRects();
        int nArmies = 0;
        double fClosest = 1e9;
        std::string Closest;
        for ( CMapMarker* pMarker : Screen()->GetMarkers()->GetLiveMarkers() )
        {
            const CUnitMarker* pUnit = dynamic_cast<const CUnitMarker*>( pMarker );
            if ( !pUnit || pUnit->GetLocation()->IsFleetLocation() )
                continue;
            const CMatrix Frame = Screen()->GetGraphicalMap()->GetObjectMatrix( pUnit->GetLocation() );
            const float fScale = std::hypot( Frame.m[0][0], Frame.m[0][1], Frame.m[0][2] );
            const CPoint At = InWindow( Frame.m[3][0], Frame.m[3][1] + 0.22f * fScale, Frame.m[3][2] + 0.08f * fScale );
            if ( At.x < 8 || At.y < 8 || At.x >= Picture.nWidth - 8 || At.y >= Picture.nHeight - 8 )
                continue;
            // A coat under a panel over the map is not seen.
            const float fInterface = _pApplication->GetGraphics()->GetInterfaceScale();
            const bool bCovered = std::ranges::any_of( Covered, [&]( const CRect16& r ) {
                return float( At.x ) >= float( r._Position.x - 3 ) * fInterface && float( At.x ) < float( r._Position.x + r._Size.x + 3 ) * fInterface &&
                       float( At.y ) >= float( r._Position.y - 3 ) * fInterface && float( At.y ) < float( r._Position.y + r._Size.y + 3 ) * fInterface;
            } );
            if ( bCovered )
                continue;
            std::vector<uint32_t> Box;
            for ( int dy = -2; dy <= 2; ++dy )
                for ( int dx = -2; dx <= 2; ++dx )
                    Box.push_back( Picture.At( At.x + dx, At.y + dy ) );
            const uint32_t nCoat = Median( Box );
            ++nArmies;
            TProvince* pHere = pUnit->GetLocation()->GetProvince();
            std::vector<TProvince*> Around{ pHere };
            for ( TProvince* pOther : pMap->GetProvinces() )
                if ( pOther != pHere && !pOther->IsSea() && pHere->IsAdjacentTo( pOther ) && Holders[pOther] &&
                     Holders[pOther] != TNation::Null() )
                    Around.push_back( pOther );
            for ( TProvince* pLand : Around )
            {
                if ( !Land.count( pLand ) )
                    Land[pLand] = ProvinceColour( Picture, pLand );
                if ( !Land[pLand] )
                    continue;
                const double fDistance = DeltaE( nCoat, Land[pLand] );
                if ( fDistance < fClosest )
                {
                    fClosest = fDistance;
                    std::ostringstream Text;
                    Text << pUnit->GetNation()->GetName().GetCharPtr() << "'s army in " << pHere->GetName().GetCharPtr()
                         << " (" << std::hex << nCoat << ") on " << pLand->GetName().GetCharPtr() << " (" << Land[pLand]
                         << std::dec << "), delta E " << fDistance;
                    Closest = Text.str();
                }
            }
        }
        EXPECT_GT( nArmies, 10 );
        std::cout << "map colours: closest army and land: " << Closest << "\n";
        EXPECT_GT( fClosest, 20.0 ) << Closest;
    }

    // From the main menu: a game of the spring of 1902, France taken.
    void LoadSpring1902()
    {
        CMainMenu* pMenu = Menu();
        ASSERT_TRUE( pMenu && RunUntil( [&] { return pMenu->AreButtonsEnabled(); } ) );
        Click( pMenu->GetMainWindow(), "MainMenuSingleGameButton" );
        auto* pSingle = dynamic_cast<CSinglePlayerSetupScreen*>( pMenu->GetCurrentScreen() );
        ASSERT_NE( pSingle, nullptr );
        ASSERT_TRUE( RunUntil( [&] { return pSingle->GetNationList()->GetUsers().GetSize() == 1; } ) );
        // Start with no nation chosen: the message that asks for one takes
        // every click while it is up, and the turn's length behind it keeps
        // its choice.
        {
            Click( pSingle->GetWindow(), "StartButton" );
            auto* pMessage = dynamic_cast<CFixedWindow*>( pSingle->GetNotSelectedWindow() );
            ASSERT_TRUE( pMessage && pMessage->IsShown() ) << "the set-up asks for a nation first";
            CCheckBox* pShort = pSingle->GetWindow()->GetCheckBox( CString( "RulesTurnTimerShortButton" ) );
            ASSERT_NE( pShort, nullptr );
            const bool bShort = pShort->IsChecked();
            ClickSprite( pShort->GetSprite() );
            Frames( 2 );
            Keep( Name( "00_choose_a_nation" ) );
            EXPECT_EQ( pShort->IsChecked(), bShort ) << "a click beside the message reaches nothing behind it";
            EXPECT_TRUE( pMessage->IsShown() ) << "the message stays until its OK";
            PressIn( pMessage, "OK_Button" );
            Frames( 2 );
            EXPECT_FALSE( pMessage->IsShown() );
        }
        ASSERT_NO_FATAL_FAILURE( LoadSavedGameNamed( pSingle, "spring1902" ) );
        CAvatarSelectionOption* pFrance = NationRow( pSingle, "France" );
        ASSERT_NE( pFrance, nullptr );
        // Turkey taken first, then France: only France's row is lit after.
        CAvatarSelectionOption* pTurkey = nullptr;
        for ( CAvatarSelectionOption* pNation : pSingle->GetNationList()->GetAvatarRows() )
            if ( pNation->GetNation() && pNation->GetNation()->GetName() == CString( "Turkey" ) )
                pTurkey = pNation;
        ASSERT_NE( pTurkey, nullptr );
        pTurkey->OnPortraitClicked();
        ASSERT_TRUE( RunUntil( [&] { return pTurkey->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; } ) );
        pFrance->OnPortraitClicked();
        ASSERT_TRUE( RunUntil( [&] { return pFrance->GetPlayer()->GetType() == PLAYERTYPE_LOCAL_HUMAN; } ) );
        Frames( 3 );
        Keep( Name( "00_france_taken" ) );
        for ( CAvatarSelectionOption* pNation : pSingle->GetNationList()->GetAvatarRows() )
            if ( pNation->GetBackground() )
            {
                EXPECT_EQ( pNation->GetBackground()->IsVisible(), pNation == pFrance )
                    << screentexts::Utf8( pNation->GetNation()->GetName() ) << "'s row lit";
            }
        Click( pSingle->GetWindow(), "StartButton" );
        ASSERT_TRUE( RunUntil( [&] { return Screen() != nullptr; } ) );
        // The opening briefing and the year's review are closed as a person
        // closes them.
        Match* pGame = Screen()->GetMatch();
        // The clock stands while the opening briefing is read.
        ASSERT_TRUE( RunUntil( [&] { return pGame->GetBriefings().GetOpening().IsShown(); } ) ) << "the opening briefing";
        EXPECT_TRUE( ClockStands() ) << "under the opening briefing";
        ASSERT_TRUE( RunUntil( [&] {
            if ( pGame->GetBriefings().GetOpening().IsShown() )
                if ( CFixedWindow* pWindow = Screen()->GetPanels()->GetBriefingWindows()->GetWindow( pGame->GetBriefings().GetOpening() ) )
                    PressIn( pWindow, "ContinueButton" );
            if ( CEndOfYearDialog* pYear = Screen()->GetPanels()->GetEndOfYearDialog(); pYear && pYear->IsShown() )
                PressIn( pYear->GetWindow(), "OkEndOfYearDialogButton" );
            CEndOfYearDialog* pYear = Screen()->GetPanels()->GetEndOfYearDialog();
            return !pGame->GetBriefings().GetOpening().IsShown() && !( pYear && pYear->IsShown() );
        } ) );
        Frames( 2 );
    }
};

TEST_P( InGamePlayThrough, ANewcomersFirstMinutesOnTheMap )
{
    const SLook& Look = GetParam();
    WriteSettings( std::string( "last_playername = \"Eva\"\navatar = 0\n" ) );
    WriteSettingsFor( Look.nWidth, Look.nHeight, Look.pLanguage, "last_playername = \"Eva\"\navatar = 0\n" );
    PutSave( "single_spring_1902.txt", "spring1902.txt" );
    EXPECT_EQ( Play( [&] {
                   LoadSpring1902();
                   ASSERT_NE( Screen(), nullptr );
                   MoveTo( CPoint( Look.nWidth / 2, Look.nHeight / 2 ) );
                   {
                       const xpixels::SShot Picture = Keep( Name( "01_map" ) );
                       ReadNamesOnTheMap( "01_map", _pApplication->GetSettings()->GetLanguage().GetLanguage(),
                                          { "con" } );
                       LookAtTheMapsColours( Picture );
                   }

                   // The order menu of an army, each row read whole.
                   const std::pair<const char*, const char*> Moves[] = { { "spa", "gas" }, { "por", "spa" }, { "mao", "bre" }, { "par", "bur" } };
                   std::pair<const char*, const char*> Ordered;
                   for ( const auto& Move : Moves )
                   {
                       DragBetween( On( Move.first ), On( Move.second ) );
                       Ordered = Move;
                       if ( !MenuTitles().empty() )
                           break;
                   }
                   ASSERT_FALSE( MenuTitles().empty() ) << "the order menu opens";
                   const std::vector<std::string> OwnOrders = MenuTitles();
                   EXPECT_TRUE( ClockStands() ) << "the clock stands while the order menu is open";
                   // The pointer on a row: its explanation stands beside
                   // that row, its letters clear of the box's edge.
                   CUnitCommandMenu* pMenu = Screen()->GetMarkers()->GetCommandMenu();
                   ASSERT_NE( pMenu, nullptr );
                   CArmyCommandOption* pExplained = pMenu->GetItems().back();
                   MoveTo( markertest::MiddleOf( *pExplained ) );
                   CTextBox* pInfo = pMenu->GetInfoBox();
                   ASSERT_NE( pInfo, nullptr );
                   const CString Explanation = pExplained->GetCommand()->GetTooltip().GetText( _pApplication->GetSettings()->GetLanguage() );
                   EXPECT_TRUE( RunUntil( [&] { return pInfo->GetText() == Explanation && pInfo->GetSprite()->IsVisible(); } ) );
                   MoveTo( CPoint( 4, Look.nHeight - 4 ) );
                   {
                       const xpixels::SShot Picture = Keep( Name( "02_order_menu" ) );
                       const screenreader::SBox Info = screentexts::BoxOf( *pInfo->GetSprite() );
                       const CPoint16 RowAt = pExplained->GetPosition(), RowSize = pExplained->GetSize();
                       int nRowsRight = 0;
                       for ( CArmyCommandOption* pRow : pMenu->GetItems() )
                           nRowsRight = std::max( nRowsRight, pRow->GetPosition().x + pRow->GetSize().x );
                       EXPECT_TRUE( Info.x0 >= nRowsRight || Info.x1 <= RowAt.x )
                           << "beside the menu: the box at " << Info.x0 << "-" << Info.x1 << ", the rows at " << RowAt.x << "-"
                           << nRowsRight;
                       EXPECT_GE( Info.y1, RowAt.y ) << "level with its row";
                       EXPECT_LE( Info.y0, RowAt.y + RowSize.y ) << "level with its row";
                       // The first letter's column, in the window's pixels.
                       const screenreader::SBox Pixels = screentexts::PixelBox( *_pApplication->GetGraphics(), Info );
                       int nMargin = -1;
                       for ( int x = Pixels.x0 + 1; x < Pixels.x1 - 1 && x < Picture.nWidth && nMargin < 0; ++x )
                           for ( int y = Pixels.y0 + 1; y < Pixels.y1 - 1 && y < Picture.nHeight && nMargin < 0; ++y )
                           {
                               const uint32_t c = Picture.At( x, y );
                               if ( ( ( c >> 16 ) & 255 ) + ( ( c >> 8 ) & 255 ) + ( c & 255 ) < 3 * 128 )
                                   nMargin = x - Pixels.x0;
                           }
                       EXPECT_GE( nMargin, int( 7.0f * _pApplication->GetGraphics()->GetInterfaceScale() ) )
                           << "the explanation's letters keep off the box's left edge";
                   }
                   PressKey( ESCAPE_KEY );
                   EXPECT_FALSE( Screen()->GetMarkers()->IsCommandMenuOpen() ) << "Esc closes the order menu";

                   // A drop that leads nowhere is explained beside the
                   // pointer.
                   const CPoint Far = On( "tyr" );
                   DragBetween( On( "spa" ), Far );
                   EXPECT_FALSE( Screen()->GetMarkers()->IsCommandMenuOpen() );
                   EXPECT_FALSE( Screen()->GetStatusLine()->GetStatusText().IsEmpty() ) << "the player is told why";
                   if ( CGraphicalObject* pNote = Message() )
                   {
                       const CPoint Middle = Centre( pNote );
                       EXPECT_LT( std::abs( Middle.x - Far.x ), pNote->GetSize().nWidth / 2 + 60 ) << "beside the pointer";
                       EXPECT_LT( std::abs( Middle.y - Far.y ), pNote->GetSize().nHeight / 2 + 60 ) << "beside the pointer";
                   }
                   Keep( Name( "03_no_order" ) );
                   // A menu opened while a word stands on the message line:
                   // the word stands aside, not over the menu.
                   DragBetween( On( "spa" ), Far );
                   ASSERT_TRUE( Message() && Message()->IsVisible() );
                   DragToMenu( On( Ordered.first ), On( Ordered.second ) );
                   ASSERT_FALSE( MenuTitles().empty() );
                   EXPECT_FALSE( Message()->IsVisible() ) << "the message line stands aside while the order menu is open";
                   PressKey( ESCAPE_KEY );

                   // Let go past the window's right edge: the drag ends
                   // there, and a plain click later issues nothing.
                   const CPoint From = On( "spa" );
                   MoveTo( From );
                   PlatformInjectMouseButton( Window(), 0, true );
                   Frames( 2 );
                   MoveTo( CPoint( Look.nWidth + 40, From.y ) );
                   PlatformInjectMouseButton( Window(), 0, false );
                   Frames( 3 );
                   EXPECT_EQ( Screen()->GetMarkers()->GetDraggedItem(), nullptr ) << "the drag ended where the button was released";
                   ClickAt( On( "gas" ) );
                   EXPECT_FALSE( Screen()->GetMarkers()->IsCommandMenuOpen() ) << "a plain click issues nothing";

                   // France's flag dropped on Germany's panel, nobody ticked:
                   // the deals are offered, each row read whole.
                   TNation* pFrance = Nation( "France" );
                   TNation* pGermany = Nation( "Germany" );
                   Screen()->GetAvatars()->SetSpeakToNations( CNationSet( pFrance ) );
                   Frames( 3 );
                   CNationPanel* pOwn = Screen()->GetPanels()->FindNationPanel( pFrance );
                   CNationPanel* pTheirs = Screen()->GetPanels()->FindNationPanel( pGermany );
                   ASSERT_TRUE( pOwn && pTheirs );
                   DragBetween( Centre( pOwn->GetFlag() ), Centre( pTheirs->GetFlag() ) );
                   ASSERT_FALSE( MenuTitles().empty() ) << "the deals with Germany are offered without a tick";
                   EXPECT_TRUE( Screen()->GetAvatars()->GetSpeakToNations().Contains( pGermany ) );
                   const std::vector<std::string> Deals = MenuTitles();
                   PressKey( ESCAPE_KEY );
                   // Dropped on Germany's emblem rather than its flag, the
                   // same deals: nothing falls through to the province under it.
                   // (The panels are made again after each change: looked
                   // up each time they are used.)
                   const auto Panel = [&]( TNation* pNation ) { return Screen()->GetPanels()->FindNationPanel( pNation ); };
                   Frames( 3 );
                   ASSERT_NE( Panel( pGermany )->GetIcon(), nullptr );
                   DragToMenu( Centre( Panel( pFrance )->GetFlag() ), Centre( Panel( pGermany )->GetIcon() ) );
                   ASSERT_EQ( MenuTitles(), Deals ) << "a drop on the emblem is a drop on the nation";
                   MoveTo( CPoint( 4, Look.nHeight - 4 ) );
                   Keep( Name( "04_deal_menu" ) );
                   ASSERT_TRUE( Choose( MenuTitles().front() ) );
                   Frames( 5 );

                   // The draft suggested: the player is told it reached
                   // Germany.
                   // The panels are made again after each change: the talks'
                   // panel is looked up each time it is used.
                   const auto Talks = [&]() -> CGraphicalConversation* {
                       for ( CGraphicalConversation* pPanel : Screen()->GetPanels()->GetConversationPanels() )
                           if ( pPanel->GetNations().Equals( CNationSet( pFrance, pGermany ) ) )
                               return pPanel;
                       return nullptr;
                   };
                   ASSERT_TRUE( RunUntil( [&] { return Talks() != nullptr; } ) ) << "the talks with Germany have their panel";
                   // One click on the draft offers to suggest it.
                   ClickAt( Centre( Talks()->GetDraftMarker()->GetSprite() ) );
                   ASSERT_TRUE( Choose( "SUGGEST" ) ) << ::testing::PrintToString( MenuTitles() );
                   Frames( 3 );
                   const std::string Told = Screen()->GetStatusLine()->GetStatusText().GetCharPtr();
                   CInternationalizedText Expected =
                       CString( "panels\\negotiationnews.cpp" ).Localise( CString( "Your suggestion has reached $nations$." ) );
                   Expected.SetTextArgument( CString( "nations" ), CNationSet( pGermany ).GetPhrase() );
                   const std::string Reached = Expected.GetText( _pApplication->GetSettings()->GetLanguage() ).GetCharPtr();
                   // Germany's computer player takes it in at once, and the
                   // player is told that it has seen it.
                   CInternationalizedText SeenText =
                       CString( "panels\\negotiationnews.cpp" ).Localise( CString( "$nation$ has seen your suggestion." ) );
                   SeenText.SetTextArgument( CString( "nation" ), pGermany->GetScreenName() );
                   const std::string Seen = SeenText.GetText( _pApplication->GetSettings()->GetLanguage() ).GetCharPtr();
                   EXPECT_TRUE( Told == Reached || Told == Seen ) << Told;
                   MoveTo( CPoint( Look.nWidth / 2, Look.nHeight - 4 ) );
                   Keep( Name( "05_suggested" ) );
                   EXPECT_TRUE( RunUntil( [&] { return Seen == Screen()->GetStatusLine()->GetStatusText().GetCharPtr(); } ) )
                       << Screen()->GetStatusLine()->GetStatusText().GetCharPtr();
                   Keep( Name( "05_seen" ) );

                   // The offer ends its ticks: the player's own unit is
                   // ordered again, not drafted for the talks.
                   EXPECT_TRUE( RunUntil( [&] { return Screen()->GetAvatars()->GetSpeakToNations().GetSize() == 1; } ) )
                       << "the ticks end with their offer";
                   DragToMenu( On( Ordered.first ), On( Ordered.second ) );
                   EXPECT_EQ( MenuTitles(), OwnOrders ) << "the unit's own orders, as before the offer";
                   if ( !MenuTitles().empty() )
                       PressKey( ESCAPE_KEY );

                   // Whatever the pointer rests on says what it is: a unit,
                   // a nation's flag, the talks and their markers, a ruler.
                   {
                       const std::string Unit = TooltipAt( On( "spa" ) );
                       EXPECT_FALSE( Unit.empty() ) << "a unit explains itself";
                       Keep( Name( "06_tooltip_unit" ) );
                       CNationPanel* pGermanPanel = Screen()->GetPanels()->FindNationPanel( pGermany );
                       ASSERT_NE( pGermanPanel, nullptr );
                       EXPECT_FALSE( TooltipAt( Centre( pGermanPanel->GetFlag() ) ).empty() ) << "a nation's flag explains itself";
                       Keep( Name( "06_tooltip_flag" ) );
                       ASSERT_NE( Talks(), nullptr );
                       EXPECT_FALSE( TooltipAt( Centre( Talks()->GetSuggestionMarker()->GetSprite() ) ).empty() )
                           << "a talk icon explains itself";
                       Keep( Name( "06_tooltip_talks" ) );
                       ASSERT_NE( Talks(), nullptr );
                       const SPosition Ribbon = Talks()->GetBackground()->GetPosition();
                       // Every step of the talks stays there to be read again.
                       const std::string Kept = TooltipAt( CPoint( int( Ribbon.x ) + 60, int( Ribbon.y ) + 20 ) );
                       EXPECT_NE( Kept.find( Reached ), std::string::npos ) << Kept;
                       EXPECT_NE( Kept.find( Seen ), std::string::npos ) << Kept;
                       Keep( Name( "06_tooltip_ribbon" ) );
                   }

                   // The orders window, and the talks still there after it.
                   Press( "ButtomWindow", "orderwindowtogglebutton" );
                   Frames( 3 );
                   // Its rows are drawn over its ground: the flag of each
                   // row shows on the window's picture.
                   auto* pList = Screen()->GetOrders()->GetOrdersList();
                   ASSERT_NE( pList, nullptr );
                   EXPECT_GE( pList->GetNoOfItems(), 3 ) << "France's units are listed";
                   std::vector<CGraphicalObjectInterface*> Drawn;
                   screentexts::Drawn( _pApplication->GetGraphics()->GetSpriteLayer().GetFirstChild(), Drawn );
                   const auto Place = [&]( CGraphicalObjectInterface* pObject ) {
                       return std::find( Drawn.begin(), Drawn.end(), pObject ) - Drawn.begin();
                   };
                   CFixedWindow* pOrders = Screen()->GetWindow( CString( "OrderMoveWindow" ) );
                   ASSERT_NE( pOrders, nullptr );
                   for ( CCurrentOrderOption* pRow : pList->GetItems() )
                   {
                       if ( pRow->GetFlag() )
                       {
                           EXPECT_GT( Place( pRow->GetFlag() ), Place( pOrders->GetRoot()->GetFirstChild() ) )
                               << "the row is drawn over the window";
                       }
                   }
                   Keep( Name( "06_orders_window" ) );
                   Press( "OrderMoveWindow", "CloseButton" );
                   Frames( 3 );
                   bool bTalks = false;
                   for ( CGraphicalConversation* pPanel : Screen()->GetPanels()->GetConversationPanels() )
                       bTalks = bTalks || pPanel->GetNations().Equals( CNationSet( pFrance, pGermany ) );
                   EXPECT_TRUE( bTalks ) << "the talks come back after the orders window";

                   // The game menu stops the clock.
                   PressKey( ESCAPE_KEY );
                   ASSERT_TRUE( Screen()->GetGameMenu()->IsMenuWindowOpen() ) << "Esc opens the game menu";
                   const std::string Before = Screen()->GetButtonBar()->GetPhaseTimerText().GetCharPtr();
                   const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds( 2500 );
                   while ( std::chrono::steady_clock::now() < Until )
                       Frames( 1 );
                   EXPECT_EQ( std::string( Screen()->GetButtonBar()->GetPhaseTimerText().GetCharPtr() ), Before ) << "the clock stands";
                   Keep( Name( "07_game_menu" ) );
                   // The menu takes the pointer: a flag dragged beside it
                   // offers nothing.
                   DragBetween( Centre( Panel( pFrance )->GetFlag() ), Centre( Panel( pGermany )->GetFlag() ) );
                   EXPECT_TRUE( MenuTitles().empty() ) << "no deal menu under the game menu";
                   EXPECT_EQ( Screen()->GetMarkers()->GetDraggedItem(), nullptr );

                   // Another language chosen in the settings over the game:
                   // the open game screen speaks it at once, where it
                   // stands, and the game goes on as it was.
                   const CVector3 Eye = Screen()->GetCameraView()->GetMapCamera().GetEye();
                   const TPalandryTime Turn = Screen()->GetMatch()->GetTurn();
                   PressIn( Screen()->GetWindow( CString( "SinglePlayerFloater" ) ), "SettingsButton" );
                   ASSERT_TRUE( RunUntil( [&] { return Screen()->GetSettingsView()->GetSettingsWindow() != nullptr; } ) );
                   CSettingsScreen* pSettings = Screen()->GetSettingsView()->GetSettingsWindow();
                   Click( pSettings->GetWindow(), "GameButton" );
                   auto* pLanguages = pSettings->GetLanguageDropDown();
                   ASSERT_NE( pLanguages, nullptr );
                   ClickSprite( pLanguages->GetToggle()->GetSprite() );
                   CLanguageOption* pNew = nullptr;
                   for ( CLanguageOption* pRow : pLanguages->GetItems() )
                       if ( pRow->GetValue() == Look.nNewLanguage )
                           pNew = pRow;
                   ASSERT_NE( pNew, nullptr );
                   ClickSprite( pNew->GetButton()->GetSprite() );
                   Frames( 2 );
                   ASSERT_EQ( _pApplication->GetSettings()->GetLanguage().GetLanguage(), Look.nNewLanguage );
                   EXPECT_EQ( Screen()->GetSettingsView()->GetSettingsWindow(), pSettings ) << "the settings stay open";
                   MoveTo( CPoint( 4, Look.nHeight - 4 ) );
                   const auto Said = [&]( const char* pContext, const char* pKey ) {
                       return CString( pContext ).Localise( CString( pKey ) ).GetText( Look.nNewLanguage );
                   };
                   // A text box of a window read in the new language, as
                   // the old one's words would not read.
                   const auto ReadIn = [&]( CWindow* pWindow, const char* pBox, const CString& Expected, const xpixels::SShot& Picture ) {
                       ASSERT_NE( pWindow, nullptr ) << pBox;
                       CTextBox* pText = pWindow->GetTextBox( CString( pBox ) );
                       ASSERT_NE( pText, nullptr ) << pBox;
                       EXPECT_EQ( pText->GetText(), Expected ) << pBox;
                       // Its letters with a margin, in their own colour, as
                       // every text of a kept picture is read.
                       auto* pSprite = dynamic_cast<CTextSprite*>( pText->GetSprite() );
                       ASSERT_NE( pSprite, nullptr ) << pBox;
                       const screenreader::SBox Box = screentexts::BoxOf( *pSprite );
                       int64_t nInkColour = -1;
                       const screenreader::SBox Ink = screentexts::InkBox( *pSprite, Box, nInkColour );
                       const std::string Text = screentexts::Utf8( Expected );
                       const screenreader::SJudgement Read = screenreader::Check(
                           screenreader::ReaderFor( Look.nNewLanguage ), Picture,
                           screentexts::PixelBox( *_pApplication->GetGraphics(),
                                                  { std::max( Box.x0, Ink.x0 - 4 ), std::max( Box.y0, Ink.y0 - 4 ),
                                                    std::min( Box.x1, Ink.x1 + 4 ), std::min( Box.y1, Ink.y1 + 4 ) } ),
                           Text, Text, nInkColour );
                       EXPECT_EQ( Read.eVerdict, screenreader::EVerdict::WHOLE ) << pBox << " read \"" << Read.Read << "\"";
                   };
                   {
                       const xpixels::SShot Picture = Keep( Name( "08_settings_new_language" ) );
                       ReadIn( pSettings->GetWindow(), "languageTextbox", Said( "textboxtype", "Language" ), Picture );
                       // The nation panels, made anew in the new language,
                       // stand under the settings.
                       std::vector<CGraphicalObjectInterface*> Drawn;
                       screentexts::Drawn( _pApplication->GetGraphics()->GetSpriteLayer().GetFirstChild(), Drawn );
                       const auto Place = [&]( CGraphicalObjectInterface* pObject ) {
                           return size_t( std::find( Drawn.begin(), Drawn.end(), pObject ) - Drawn.begin() );
                       };
                       auto* pSettingsWindow = dynamic_cast<CFixedWindow*>( pSettings->GetWindow() );
                       ASSERT_NE( pSettingsWindow, nullptr );
                       const size_t nGround = Place( pSettingsWindow->GetRoot()->GetFirstChild() );
                       ASSERT_LT( nGround, Drawn.size() );
                       for ( TNation* pNation : { pFrance, pGermany } )
                           if ( CNationPanel* pPanel = Panel( pNation ); pPanel && Place( pPanel->GetFlag() ) < Drawn.size() )
                           {
                               EXPECT_LT( Place( pPanel->GetFlag() ), nGround ) << "a nation's panel over the settings";
                           }
                       // The pages' tabs are tabs: the Game page's open into
                       // it (no frame along its foot), the others stand
                       // behind theirs (a dark frame along their feet).
                       const float fScale = _pApplication->GetGraphics()->GetInterfaceScale();
                       const auto Foot = [&]( const char* pTab ) {
                           auto* pButton = dynamic_cast<CButtonStandard*>( pSettingsWindow->GetButton( CString( pTab ) ) );
                           EXPECT_NE( pButton, nullptr ) << pTab;
                           if ( !pButton || !pButton->GetSprite() )
                               return 0;
                           const screenreader::SBox Box = screentexts::BoxOf( *pButton->GetSprite() );
                           const int x = int( float( Box.x0 + Box.x1 ) / 2.0f * fScale ) + 2;
                           const int y = int( std::ceil( float( Box.y1 ) * fScale ) ) - 2;
                           const uint32_t c = Picture.At( std::clamp( x, 0, Picture.nWidth - 1 ), std::clamp( y, 0, Picture.nHeight - 1 ) );
                           return int( ( c >> 16 ) & 255 ) + int( ( c >> 8 ) & 255 ) + int( c & 255 );
                       };
                       const int nOpen = Foot( "GameButton" );
                       for ( const char* pTab : { "VideoButton", "AudioButton", "ControlsButton" } )
                           EXPECT_GT( nOpen, Foot( pTab ) + 90 ) << pTab << ": the open tab's foot against a closed one's";
                   }
                   // The Video page's own words are in it too.
                   Click( pSettings->GetWindow(), "VideoButton" );
                   {
                       const CGameEntryOption* pScale = pSettings->GetInterfaceScaleDropDown()->GetFirstSelected();
                       ASSERT_NE( pScale, nullptr );
                       const CString Written = CSettingsLists::InterfaceScaleText( int( pScale->GetValue() ) );
                       EXPECT_EQ( pScale->GetText(), Written ) << "the interface size in the new language";
                       for ( const CGameEntryOption* pRow : pSettings->GetInterfaceScaleDropDown()->GetItems() )
                           EXPECT_EQ( pRow->GetText(), CSettingsLists::InterfaceScaleText( int( pRow->GetValue() ) ) );
                       // The screen's resolution is the window's own size, and
                       // no interface size is offered that would not take
                       // effect in it.
                       const CResolutionOption* pMode = pSettings->GetResolutionDropDown()->GetFirstSelected();
                       ASSERT_NE( pMode, nullptr );
                       int nShownWidth = 0, nShownHeight = 0;
                       EXPECT_TRUE( CSettingsLists::ParseResolution( pMode->GetText(), nShownWidth, nShownHeight ) );
                       EXPECT_EQ( nShownWidth, Look.nWidth ) << screentexts::Utf8( pMode->GetText() );
                       EXPECT_EQ( nShownHeight, Look.nHeight ) << screentexts::Utf8( pMode->GetText() );
                       const float fMost = std::min( Look.nWidth / 1024.0f, Look.nHeight / 768.0f );
                       for ( const CGameEntryOption* pRow : pSettings->GetInterfaceScaleDropDown()->GetItems() )
                           EXPECT_LE( float( pRow->GetValue() ) / 100.0f, std::max( 1.0f, fMost ) + 0.001f )
                               << screentexts::Utf8( pRow->GetText() ) << " cannot take effect";
                       for ( const CGameEntryOption* pRow : pSettings->GetRefreshDropDown()->GetItems() )
                           EXPECT_TRUE( pRow->GetText().FindString( CString( "Hz" ) ) >= 0 ||
                                        pRow->GetText() == CSettingsLists::RefreshText( 0 ) )
                               << screentexts::Utf8( pRow->GetText() );
                       Keep( Name( "08_settings_video_new_language" ) );
                   }
                   Click( pSettings->GetWindow(), "BackButton" );
                   ASSERT_TRUE( RunUntil( [&] { return Screen()->GetSettingsView()->GetSettingsWindow() == nullptr; } ) );
                   Frames( 2 );
                   {
                       const xpixels::SShot Picture = Keep( Name( "09_game_menu_new_language" ) );
                       ReadIn( Screen()->GetWindow( CString( "SinglePlayerFloater" ) ), "CloseButtonLabel",
                               Said( "textboxtype", "Back to the game" ), Picture );
                   }
                   EXPECT_EQ( std::string( Screen()->GetButtonBar()->GetPhaseTimerText().GetCharPtr() ), Before ) << "the clock stood";
                   PressKey( ESCAPE_KEY );
                   EXPECT_FALSE( Screen()->GetGameMenu()->IsMenuWindowOpen() );
                   {
                       const xpixels::SShot Picture = Keep( Name( "10_map_new_language" ) );
                       ReadIn( Screen()->GetWindow( CString( "ButtomWindow" ) ), "orderwindowtogglebuttonLabel",
                               Said( "textboxtype", "Orders" ), Picture );
                       ReadIn( Screen()->GetWindow( CString( "ButtomWindow" ) ), "ResolveButtonLabel",
                               Said( "textboxtype", "End turn" ), Picture );
                       ReadIn( Screen()->GetWindow( CString( "HeadUpWindow" ) ), "SeasonDisplay", Turn.GetShortSeasonName(), Picture );
                       ReadNamesOnTheMap( "10_map_new_language", Look.nNewLanguage, { "con" } );
                   }
                   // The names on the map are written in it.
                   {
                       const CGraphicalMap* pMap = Screen()->GetGraphicalMap();
                       ASSERT_NE( pMap, nullptr );
                       int nNamed = 0;
                       std::string Stale;
                       for ( size_t i = 0; i < pMap->GetLabels().size(); ++i )
                           if ( auto* pLabel = dynamic_cast<const CMapTextObject*>( pMap->GetLabels()[i] ) )
                           {
                               ++nNamed;
                               const CString Name = pMap->GetProvinces()[i]->GetLocalisedText().GetText( Look.nNewLanguage );
                               if ( pLabel->GetText() != Name && Stale.empty() )
                                   Stale = screentexts::Utf8( pLabel->GetText() ) + " for " + screentexts::Utf8( Name );
                           }
                       EXPECT_GT( nNamed, 50 );
                       EXPECT_EQ( Stale, std::string() ) << "a name on the map is left in the old language";
                   }
                   // The buttons explain themselves in it too.
                   {
                       CFixedWindow* pBar = Screen()->GetWindow( CString( "ButtomWindow" ) );
                       auto* pOrders = dynamic_cast<CButtonStandard*>( pBar->GetButton( CString( "orderwindowtogglebutton" ) ) );
                       ASSERT_NE( pOrders, nullptr );
                       const CShortPair Origin = pBar->CFixedWindow::GetPosition();
                       const CShortPair At = pOrders->GetPosition();
                       MoveTo( CPoint( Origin.GetFirst() + At.GetFirst() + 20, Origin.GetSecond() + At.GetSecond() + 10 ) );
                       ASSERT_TRUE( TooltipComesUp( pOrders ) ) << "the orders button explains itself";
                       EXPECT_EQ( pOrders->GetTooltipBox()->GetText(), Said( "buttontype", "The orders of this turn" ) );
                       Keep( Name( "11_tooltip_new_language" ) );
                   }
                   // A speak-to tick and the clock explain themselves too.
                   {
                       CCheckBox* pTick = nullptr;
                       for ( CSpeakToOption* pRow : Screen()->GetAvatars()->GetSpeakToList()->GetItems() )
                           if ( pRow->GetNation() == pGermany )
                               pTick = pRow->GetCheckBox();
                       ASSERT_NE( pTick, nullptr );
                       const CShortPair Tick = pTick->GetPosition();
                       MoveTo( CPoint( Tick.GetFirst() + 4, Tick.GetSecond() + 4 ) );
                       ASSERT_TRUE( TooltipComesUp( pTick ) ) << "the speak-to tick says nothing";
                       EXPECT_EQ( pTick->GetTooltipBox()->GetText(), Said( "buttontype", "Tick to speak to this nation" ) );
                       Keep( Name( "11a_tooltip_tick" ) );
                       CFixedWindow* pHeadUp = Screen()->GetWindow( CString( "HeadUpWindow" ) );
                       ASSERT_NE( pHeadUp, nullptr );
                       auto* pClock = dynamic_cast<CButtonStandard*>( pHeadUp->GetButton( CString( "HeadUpWindowBackground" ) ) );
                       ASSERT_NE( pClock, nullptr ) << "the clock has no face to hover";
                       const CShortPair Origin = pHeadUp->CFixedWindow::GetPosition();
                       MoveTo( CPoint( Origin.GetFirst() + 60, Origin.GetSecond() + 30 ) );
                       ASSERT_TRUE( TooltipComesUp( pClock ) ) << "the clock says nothing";
                       EXPECT_EQ( pClock->GetTooltipBox()->GetText(), Said( "buttontype", "The year and season, and the time left for this phase" ) );
                       Keep( Name( "11b_tooltip_clock" ) );
                   }
                   // Nothing of the game moved.
                   EXPECT_EQ( Screen()->GetMatch()->GetTurn(), Turn );
                   // (The camera settles by a hair's breadth from frame to
                   // frame; made anew it would stand at the start.)
                   EXPECT_NEAR( Screen()->GetCameraView()->GetMapCamera().GetEye().x, Eye.x, 0.01 );
                   EXPECT_NEAR( Screen()->GetCameraView()->GetMapCamera().GetEye().y, Eye.y, 0.01 );
                   EXPECT_NEAR( Screen()->GetCameraView()->GetMapCamera().GetEye().z, Eye.z, 0.01 );
                   EXPECT_FALSE( Screen()->GetAvatars()->GetSpeakToNations().Contains( pGermany ) ) << "the offer ended its ticks";
                   EXPECT_TRUE( RunUntil( [&] { return Talks() != nullptr; } ) ) << "the talks with Germany stay open";

                   // The end-of-turn dialog stops the clock as well.
                   Press( "ButtomWindow", "ResolveButton" );
                   ASSERT_TRUE( RunUntil( [&] {
                       CFixedWindow* pDialog = Screen()->GetWindow( CString( "EndOfTurnConfirmDialog" ) );
                       return pDialog && pDialog->IsShown();
                   } ) ) << "France's units have no orders: the turn asks first";
                   EXPECT_TRUE( ClockStands() ) << "under the end-of-turn dialog";
                   Keep( Name( "12_end_of_turn_dialog" ) );
                   Press( "EndOfTurnConfirmDialog", "CancelButton" );

                   PlatformInjectClose( Window() );
                   Frames( 1 );
               } ),
               CLIENT_EXIT_OK );
}

INSTANTIATE_TEST_SUITE_P( Sizes, InGamePlayThrough,
                          ::testing::Values( SLook{ 1024, 768, "english", LANGUAGE_GERMAN },
                                             SLook{ 1920, 1080, "german", LANGUAGE_SWEDISH },
                                             SLook{ 2560, 1440, "english", LANGUAGE_FRENCH } ),
                          []( const ::testing::TestParamInfo<SLook>& Info ) {
                              return std::string( Info.param.pLanguage ) + std::to_string( Info.param.nWidth );
                          } );
} // namespace
