// The road of an order on the map: a unit marker pressed, dragged and
// dropped on a province, the command menu at the cursor, the chosen order
// posted through the session, and the markers rebuilt from the new state.

#include "markerfixture.h"

#include "gamecommands/commands.h"
#include "gui/buttonstandard.h"
#include "gameworld/gameworld.h"
#include "graphics/graphicalobject.h"
#include "markers/ordermarker.h"
#include "negotiation/expressions.h"

#include <chrono>

using namespace markertest;

namespace
{
bool HasTitle( const std::vector<std::string>& Titles, const std::string& Title )
{
    return std::find( Titles.begin(), Titles.end(), Title ) != Titles.end();
}

const CExpression* FindMove( const CExpressionSet& Set, const char* pFrom, const char* pTo )
{
    for ( const CMoveExpression& Move : Set.GetMoves() )
        if ( Move.GetUnit().GetLocation() == matchtest::Location( pFrom ) &&
             Move.GetDestination() == matchtest::Location( pTo ) )
            return &Move;
    return nullptr;
}
}

TEST_F( MarkerTest, TheArmyInParisIsDraggedToBurgundyAndOrderedToMove )
{
    _pMarkers->RebuildMarkers();
    CUnitMarker* pParis = UnitMarkerAt( "par" );
    ASSERT_NE( pParis, nullptr );
    ASSERT_TRUE( pParis->IsDraggable() );
    const size_t nMarkers = _pMarkers->GetLiveMarkers().size();
    EXPECT_EQ( nMarkers, 22u ) << "one marker per unit of the standard game";
    const std::vector<uint32_t> Before = Frame();

    _Mouse._Position = ScreenPointOf( "par" );
    CGraphicalMapWorld::SavePicture( Frame(), "markers_standard_board.png" );
    EXPECT_TRUE( pParis->WasActivated() ) << "the mouse is over the army";
    _Mouse._bLeft = true;
    Frame();
    EXPECT_EQ( _pMarkers->GetDraggedItem(), pParis );
    _Mouse._Position = ScreenPointOf( "bur" );
    Frame();
    _Mouse._bLeft = false;
    Frame();
    ASSERT_TRUE( _pMarkers->IsCommandMenuOpen() );
    EXPECT_EQ( _pMarkers->GetDraggedItem(), pParis ) << "the marker stays dragged while the menu is open";
    const std::vector<std::string> Titles = MenuTitles();
    EXPECT_TRUE( HasTitle( Titles, "MOVE" ) ) << Titles.size();

    CGraphicalMapWorld::SavePicture( Frame(), "markers_command_menu.png" );
    ASSERT_TRUE( Choose( "MOVE" ) );
    EXPECT_EQ( _nPosted, 1 );
    EXPECT_FALSE( _pMarkers->IsCommandMenuOpen() );
    EXPECT_EQ( _pMarkers->GetDraggedItem(), nullptr );
    const CExpressionSet& Orders =
        Game().GetConversations().GetExpressionSet( Game().GetTurn(), CStage( TRUTH, nullptr ), CNationSet( matchtest::Nation( "France" ) ) );
    EXPECT_NE( FindMove( Orders, "par", "bur" ), nullptr ) << "the move is among France's orders";

    // The markers are made again: the unit and an arrow for its move.
    _pMarkers->RebuildMarkers();
    COrderMarker* pArrow = nullptr;
    for ( CMapMarker* pMarker : _pMarkers->GetLiveMarkers() )
        if ( auto* pOrder = dynamic_cast<COrderMarker*>( pMarker ) )
            pArrow = pOrder;
    ASSERT_NE( pArrow, nullptr );
    EXPECT_EQ( std::string( pArrow->GetObjectTypeName().GetCharPtr() ), "moveArrow" );
    ASSERT_NE( pArrow->GetSceneObject(), nullptr );

    // The arrow shows between Paris and Burgundy.
    const std::vector<uint32_t> After = Frame();
    CGraphicalMapWorld::SavePicture( After, "markers_move_paris_burgundy.png" );
    const CPoint From = ScreenPointOf( "par" );
    const CPoint To = ScreenPointOf( "bur" );
    int nChanged = 0;
    for ( int y = std::min( From.y, To.y ) - 4; y <= std::max( From.y, To.y ) + 4; ++y )
        for ( int x = std::min( From.x, To.x ) - 4; x <= std::max( From.x, To.x ) + 4; ++x )
        {
            const uint32_t a = Before[size_t( y ) * CGraphicalMapWorld::WIDTH + size_t( x )];
            const uint32_t b = After[size_t( y ) * CGraphicalMapWorld::WIDTH + size_t( x )];
            int nDiff = 0;
            for ( int nShift : { 0, 8, 16 } )
                nDiff = std::max( nDiff, std::abs( int( ( a >> nShift ) & 0xFF ) - int( ( b >> nShift ) & 0xFF ) ) );
            nChanged += nDiff > 24 ? 1 : 0;
        }
    EXPECT_GT( nChanged, 10 ) << "pixels of the arrow between Paris and Burgundy";
}

TEST_F( MarkerTest, ADropWhereNoOrderIsPossibleOpensNoMenu )
{
    _pMarkers->RebuildMarkers();
    ASSERT_NE( UnitMarkerAt( "par" ), nullptr );
    Drag( "par", "mos" );
    EXPECT_FALSE( _pMarkers->IsCommandMenuOpen() );
    EXPECT_EQ( _pMarkers->GetDraggedItem(), nullptr ) << "the drag ended";
    EXPECT_EQ( _nPosted, 0 );
}

TEST_F( MarkerTest, APressWithoutMovingIsADropWhereTheUnitStandsAndOffersItsHold )
{
    _pMarkers->RebuildMarkers();
    Drag( "par", "par" );
    ASSERT_TRUE( _pMarkers->IsCommandMenuOpen() );
    EXPECT_TRUE( HasTitle( MenuTitles(), "HOLD" ) );
    // Cancelling ends the drag and posts nothing.
    _pMarkers->CloseCommandMenu();
    EXPECT_FALSE( _pMarkers->IsCommandMenuOpen() );
    EXPECT_EQ( _pMarkers->GetDraggedItem(), nullptr );
    EXPECT_EQ( _nPosted, 0 );
}

TEST_F( MarkerTest, AForeignUnitDroppedTogglesTheImaginedMove )
{
    _pMarkers->RebuildMarkers();
    CUnitMarker* pMunich = UnitMarkerAt( "mun" );
    ASSERT_NE( pMunich, nullptr );
    TCommandList First = pMunich->GetDropCommands( matchtest::Province( "bur" ) );
    ASSERT_EQ( First.size(), 1u ) << "only the imagined move of Germany's army";
    auto* pCreate = dynamic_cast<CCreateExpressionCommand*>( First.front().get() );
    ASSERT_NE( pCreate, nullptr );
    EXPECT_EQ( pCreate->GetStage().GetStage(), IMAGINATION );
    EXPECT_TRUE( pCreate->GetRecipients().Contains( matchtest::Nation( "France" ) ) );
    pCreate->Execute();
    TCommandList Second = pMunich->GetDropCommands( matchtest::Province( "bur" ) );
    ASSERT_EQ( Second.size(), 1u );
    EXPECT_NE( dynamic_cast<CRemoveExpressionCommand*>( Second.front().get() ), nullptr );
}

TEST_F( MarkerTest, TheCommandMenuWithNoCommandShowsNothing )
{
    _pMarkers->OpenCommandMenu( TCommandList() );
    EXPECT_FALSE( _pMarkers->IsCommandMenuOpen() );
    EXPECT_EQ( _pMarkers->GetCommandMenu(), nullptr );
    Frame();
}

TEST_F( MarkerTest, AMarkerWhoseUnitIsGoneIsRemovedNeverUsed )
{
    _pMarkers->RebuildMarkers();
    CUnitMarker* pParis = UnitMarkerAt( "par" );
    ASSERT_NE( pParis, nullptr );
    CWidgetRef<CMapMarker> Ref( pParis );
    // Another machine's command moves the unit away.
    CMoveImmediatly Move( &World(), matchtest::Location( "par" ), matchtest::Location( "pic" ) );
    Move.Execute();
    EXPECT_FALSE( pParis->IsValid() );
    EXPECT_FALSE( pParis->IsDraggable() );
    EXPECT_TRUE( pParis->GetDropCommands( matchtest::Province( "bur" ) ).empty() );
    _pMarkers->DropStaleMarkers();
    EXPECT_TRUE( pParis->IsClosed() );
    // A marker made for a unit with no place is never made at all.
    EXPECT_EQ( _pMarkers->AddMarker( CUnitExpression( nullptr, matchtest::Nation( "France" ) ),
                                     CDimension( Game().GetTurn(), CStage( TRUTH, nullptr ),
                                                 CNationSet( *matchtest::DefaultMap() ) ) ),
               nullptr );
    Frame();
    EXPECT_FALSE( Ref ) << "the GUI manager deleted the closed marker";
    EXPECT_EQ( UnitMarkerAt( "par" ), nullptr );
}

// A unit about to slide stays out of the still picture of the markers
// until its slide is over, and leaves no trace in the scene when it goes.
TEST_F( MarkerTest, AUnitAboutToSlideStaysOutOfTheStillPictureUntilItStands )
{
    _pMarkers->RebuildMarkers();
    CUnitMarker* pParis = UnitMarkerAt( "par" );
    ASSERT_NE( pParis, nullptr );
    const CGraphicalObject* pObject = pParis->GetSceneObject();
    ASSERT_NE( pObject, nullptr );
    EXPECT_FALSE( _MarkerScene.IsKeptOutOfStillPicture( pObject ) );
    pParis->ExpectMotion();
    Frame();
    EXPECT_TRUE( _MarkerScene.IsKeptOutOfStillPicture( pObject ) ) << "out before it moves";
    SMotion Motion;
    Motion.End = _pMap->GetObjectMatrix( matchtest::Location( "bur" ) );
    // Long enough that a slow frame (a loaded machine, the sanitizers)
    // cannot outlast it.
    Motion.fDuration = 3.0f;
    Motion.bFromCurrent = true;
    pParis->StartMotion( Motion );
    Frame();
    EXPECT_TRUE( _MarkerScene.IsKeptOutOfStillPicture( pObject ) ) << "out while it slides";
    // Let in on the first frame after the slide's end.
    const auto Start = std::chrono::steady_clock::now();
    while ( _MarkerScene.IsKeptOutOfStillPicture( pObject ) &&
            std::chrono::steady_clock::now() - Start < std::chrono::seconds( 60 ) )
        Frame();
    EXPECT_FALSE( _MarkerScene.IsKeptOutOfStillPicture( pObject ) ) << "still again, it may join the picture";
    // Gone while kept out, it leaves nothing behind in the scene.
    pParis->ExpectMotion();
    CWidgetRef<CMapMarker> Ref( pParis );
    CMoveImmediatly( &World(), matchtest::Location( "par" ), matchtest::Location( "pic" ) ).Execute();
    _pMarkers->DropStaleMarkers();
    Frame();
    ASSERT_FALSE( Ref );
    EXPECT_FALSE( _MarkerScene.IsKeptOutOfStillPicture( pObject ) );
}

TEST_F( MarkerTest, TheGeneratorsOrdersComeThroughTheSameRoad )
{
    _pMarkers->RebuildMarkers();
    Drag( "par", "bur" );
    ASSERT_TRUE( Choose( "MOVE" ) );
    _pMarkers->RebuildMarkers();
    // Each drop offers its orders; the menu is cancelled before the next.
    struct SCase
    {
        const char* pFrom;
        const char* pTo;
        const char* pTitle;
    };
    for ( const SCase& Case : { SCase{ "mar", "bur", "SUPPORT MOVE" }, SCase{ "mar", "mar", "HOLD" },
                                SCase{ "bre", "mao", "MOVE" }, SCase{ "mar", "pie", "MOVE" } } )
    {
        Drag( Case.pFrom, Case.pTo );
        EXPECT_TRUE( HasTitle( MenuTitles(), Case.pTitle ) ) << Case.pFrom << " to " << Case.pTo;
        _pMarkers->CloseCommandMenu();
        Frame();
    }
    // The support chosen with the mouse stands among France's orders.
    Drag( "mar", "bur" );
    ASSERT_TRUE( Choose( "SUPPORT MOVE" ) );
    const CExpressionSet& Orders =
        Game().GetConversations().GetExpressionSet( Game().GetTurn(), CStage( TRUTH, nullptr ), CNationSet( matchtest::Nation( "France" ) ) );
    EXPECT_EQ( Orders.GetOffensiveSupports().GetSize(), 1 );
}

// A piece draws its reflection only where the water can show it: at sea
// and on a coast. Inland the land covers it from every side, and it is not
// drawn at all; a piece setting out from there gets it with its slide.
TEST_F( MarkerTest, APieceIsReflectedOnlyAtSeaOrOnACoast )
{
    // A fleet at sea beside the fleets and armies of the opening.
    Game().GetTruth().AddUnit( CUnitExpression( matchtest::Location( "nth" ), matchtest::Nation( "England" ) ) );
    _pMarkers->RebuildMarkers();
    // The triangles the renderer is given for the reflections while only
    // the one piece shows.
    const auto ReflectionTriangles = [this]( CUnitMarker* pOnly ) {
        for ( CMapMarker* pMarker : _pMarkers->GetLiveMarkers() )
            pMarker->Hide();
        pOnly->Show();
        render::CGLDevice* pDevice = MapWorld().Device();
        MapWorld().Graphics().Clear();
        _MirrorScene.Update();
        pDevice->StartCounting();
        MapWorld().Graphics().RenderDisplayWindow( MapWorld().Window(), &_MirrorScene );
        return pDevice->StopCounting().nTriangles;
    };
    struct SCase
    {
        const char* pLocation;
        bool bReflected;
    };
    for ( const SCase& Case : { SCase{ "nth", true }, SCase{ "bre_c", true }, SCase{ "lon_c", true }, SCase{ "mar", true },
                                SCase{ "ber", true }, SCase{ "par", false }, SCase{ "mun", false },
                                SCase{ "vie", false }, SCase{ "bud", false }, SCase{ "war", false },
                                SCase{ "mos", false } } )
    {
        CUnitMarker* pUnit = UnitMarkerAt( Case.pLocation );
        ASSERT_NE( pUnit, nullptr ) << Case.pLocation;
        const int64_t nTriangles = ReflectionTriangles( pUnit );
        if ( Case.bReflected )
            EXPECT_GT( nTriangles, 100 ) << Case.pLocation << ": its reflection is drawn";
        else
            EXPECT_EQ( nTriangles, 0 ) << Case.pLocation << ": the land covers its reflection";
    }

    // Paris's army setting out for Picardy's coast is reflected from the
    // slide's start, upside down under its piece and in its colour.
    CUnitMarker* pParis = UnitMarkerAt( "par" );
    SMotion Motion;
    Motion.End = _pMap->GetObjectMatrix( matchtest::Location( "pic" ) );
    Motion.fDuration = 3.0f;
    Motion.bFromCurrent = true;
    pParis->StartMotion( Motion );
    EXPECT_GT( ReflectionTriangles( pParis ), 100 );
    ASSERT_NE( pParis->GetMirrorObject(), nullptr );
    const CMatrix Piece = pParis->GetSceneObject()->GetLocalMatrix();
    const CMatrix Mirror = pParis->GetMirrorObject()->GetLocalMatrix();
    EXPECT_FLOAT_EQ( Mirror.m[1][1], -Piece.m[1][1] );
    EXPECT_FLOAT_EQ( Mirror.m[3][0], Piece.m[3][0] );
    EXPECT_FLOAT_EQ( Mirror.m[3][2], Piece.m[3][2] );
    EXPECT_EQ( pParis->GetMirrorObject()->GetColor().PackARGB(), pParis->GetSceneObject()->GetColor().PackARGB() );
}
