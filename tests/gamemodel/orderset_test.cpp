// Orders, the board of one turn, its listeners and the initial position.

#include <gtest/gtest.h>
#include "assertionguard.h"

#include <string>
#include <vector>

#include "gamemodel/mapsetup.h"
#include "gamemodel/orderlines.h"
#include "gamemodel/orderset.h"
#include "gamemodel/palandryorder.h"
#include "maptestsupport.h"

namespace
{
// Lon (army, coast), Wal (army, coast), Nth (sea), Spa with two coasts.
const std::string BOARD_MAP =
    "locations = {" + Loc( "Lon", "Lon", false, "\"Wal\"" ) + Loc( "Lon_c", "Lon", true, "\"Nth\" \"Wal_c\"" ) +
    Loc( "Wal", "Wal", false, "\"Lon\"" ) + Loc( "Wal_c", "Wal", true, "\"Lon_c\" \"Nth\"" ) +
    Loc( "Nth", "Nth", true, "\"Lon_c\" \"Wal_c\" \"Spa_nc\" \"Spa_sc\"" ) + Loc( "Spa", "Spa", false, "" ) +
    Loc( "Spa_nc", "Spa", true, "\"Nth\"" ) + Loc( "Spa_sc", "Spa", true, "\"Nth\"" ) + "}\nprovinces = {" +
    Prov( "Lon" ) + Prov( "Wal" ) + Prov( "Nth" ) + Prov( "Spa" ) +
    "}\nnations = { nation = { name = \"Alpha\" provinces = { \"Lon\" } } nation = { name = \"Beta\" provinces = { \"Spa\" } } }\n"
    "supply_centers = { \"Lon\" \"Spa\" }\n";

// Listeners writing to one shared log show the order in which the board tells them, not just that
// it does.
class CRecordingListener : public TOrderSetListener
{
public:
    CRecordingListener( std::vector<std::string>& Log, const std::string& Name ) : _Log( Log ), _Name( Name ) {}
    void OnChanged() override { _Log.push_back( _Name + " changed" ); }
    void OnReadyToResolve() override { _Log.push_back( _Name + " ready" ); }
    void OnReadyToResolveRetreats() override { _Log.push_back( _Name + " retreats" ); }

private:
    // Held by reference, so the log must outlive the listener; the tests declare it first.
    std::vector<std::string>& _Log;
    std::string _Name;
};

class OrderSetTest : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test works on a half-read
    // map.
    void SetUp() override { ASSERT_TRUE( ReadMapText( _Map, BOARD_MAP ) ); }
    // The pointers belong to _Map. Tests compare them directly, which works because the same name
    // gives the same object.
    TLocation* L( const char* pName ) { return _Map.GetLocation( CString( pName ) ); }
    TProvince* P( const char* pName ) { return _Map.GetProvince( CString( pName ) ); }
    TNation* N( const char* pName ) { return _Map.GetNation( CString( pName ) ); }

    // Boards are locals of the test body and keep pointers into this map; as a fixture member it
    // outlives them.
    TStandardMap _Map;
};
}

TEST_F( OrderSetTest, SupportsAndConvoysMatch )
{
    // The supporting unit comes first, then the one supported. Defensive support fits a unit that
    // stays where it is, whether it has no order, holds or convoys, but not one that moves.
    TPalandryOrder Defend = TPalandryOrder::MakeDefensiveSupport( P( "Wal" ), P( "Lon" ) );
    EXPECT_TRUE( Defend.Supports( TPalandryOrder::MakeNoOrder( P( "Lon" ) ) ) );
    EXPECT_TRUE( Defend.Supports( TPalandryOrder::MakeHold( P( "Lon" ) ) ) );
    EXPECT_TRUE( Defend.Supports( TPalandryOrder::MakeConvoy( P( "Lon" ), P( "Wal" ), P( "Spa" ) ) ) );
    EXPECT_FALSE( Defend.Supports( TPalandryOrder::MakeMove( P( "Lon" ), L( "Wal" ), false ) ) );
    EXPECT_FALSE( Defend.Supports( TPalandryOrder::MakeHold( P( "Nth" ) ) ) );

    // Any coast of the attacked province matches, by convoy or not.
    TPalandryOrder Attack = TPalandryOrder::MakeOffensiveSupport( P( "Lon" ), P( "Nth" ), P( "Spa" ) );
    EXPECT_TRUE( Attack.Supports( TPalandryOrder::MakeMove( P( "Nth" ), L( "Spa_nc" ), false ) ) );
    EXPECT_TRUE( Attack.Supports( TPalandryOrder::MakeMove( P( "Nth" ), L( "Spa_sc" ), true ) ) );
    // The supported unit is right, but Lon_c lies in another province than the attacked Spa.
    EXPECT_FALSE( Attack.Supports( TPalandryOrder::MakeMove( P( "Nth" ), L( "Lon_c" ), false ) ) );
    EXPECT_FALSE( Attack.Supports( TPalandryOrder::MakeHold( P( "Nth" ) ) ) );
    // A hold supports nothing, not even a hold of the same province.
    EXPECT_FALSE( TPalandryOrder::MakeHold( P( "Lon" ) ).Supports( TPalandryOrder::MakeHold( P( "Lon" ) ) ) );

    TPalandryOrder Convoy = TPalandryOrder::MakeConvoy( P( "Nth" ), P( "Lon" ), P( "Spa" ) );
    EXPECT_TRUE( Convoy.ConvoyMatches( P( "Lon" ), P( "Spa" ) ) );
    EXPECT_FALSE( Convoy.ConvoyMatches( P( "Lon" ), P( "Wal" ) ) );
    // Attack names the same two provinces, but it is a support, and the order's type has to fit as
    // well.
    EXPECT_FALSE( Attack.ConvoyMatches( P( "Nth" ), P( "Spa" ) ) );

    EXPECT_TRUE( TPalandryOrder::MakeMove( P( "Nth" ), L( "Spa_nc" ), true ).IsViaConvoy() );
    // Readiness markers use the order type without a unit: the province is the null province and
    // the number travels in the value.
    TPalandryOrder Ready = TPalandryOrder::MakeReadyToResolve( 3 );
    EXPECT_EQ( Ready.GetUnit(), TMap::GetNullProvince() );
    EXPECT_EQ( Ready.GetValue(), 3 );
}

TEST_F( OrderSetTest, NewBoardHasOneEmptyEntryPerProvince )
{
    TOrderSet Board( &_Map );
    // Eight locations but four entries: the board is kept by province, so the coasts of Spa share
    // one entry.
    ASSERT_EQ( Board.GetUnitArray().size(), 4u );
    for ( size_t i = 0; i < 4; ++i )
    {
        const TUnit& Unit = Board.GetUnitArray()[ i ];
        EXPECT_TRUE( Unit.IsEmpty() );
        // An empty entry is still filled in: it stands at its province's first location and
        // carries a NO_ORDER naming that province, so readers need not deal with null pointers.
        EXPECT_EQ( Unit.GetLocation(), _Map.GetProvinces()[ i ]->GetLocations().front() );
        EXPECT_EQ( Unit.GetOrder().GetType(), TPalandryOrder::NO_ORDER );
        EXPECT_EQ( Unit.GetOrder().GetUnit(), _Map.GetProvinces()[ i ] );
    }
    EXPECT_EQ( Board.GetTime(), TPalandryTime() );
}

TEST_F( OrderSetTest, ChangesAndListeners )
{
    std::vector<std::string> Log;
    CRecordingListener A( Log, "A" ), B( Log, "B" );
    TOrderSet Board( &_Map );
    Board.AddListener( &A );
    Board.AddListener( &B );

    Board.SetUnit( TUnit( N( "Alpha" ), L( "Lon_c" ) ) );
    // The order finds its entry through the province it names, Lon. The nation and the location
    // set just before must survive.
    Board.SetOrder( TPalandryOrder::MakeMove( P( "Lon" ), L( "Nth" ), false ) );
    const TUnit& Unit = Board.GetUnit( P( "Lon" ) );
    EXPECT_EQ( Unit.GetNation(), N( "Alpha" ) );
    EXPECT_EQ( Unit.GetLocation(), L( "Lon_c" ) );
    EXPECT_EQ( Unit.GetOrder().GetDestination(), L( "Nth" ) );
    EXPECT_TRUE( Board.HasUnitAt( L( "Lon_c" ) ) );
    // Occupation is asked by exact location: the fleet at Lon_c does not count as being at Lon,
    // although both are in one province.
    EXPECT_FALSE( Board.HasUnitAt( L( "Lon" ) ) );
    EXPECT_EQ( Board.GetUnitNationAt( L( "Lon" ) ), TNation::Null() );
    EXPECT_EQ( Board.GetMoveOrdersOfNation( N( "Alpha" ) ).size(), 1u );
    EXPECT_TRUE( Board.GetMoveOrdersOfNation( N( "Beta" ) ).empty() );

    Board.PostReadinessOrder( TPalandryOrder::MakeReadyToResolveRetreats( 1 ) );
    // A hold is no readiness marker: it is not counted and tells no listener, as the log below
    // shows.
    Board.PostReadinessOrder( TPalandryOrder::MakeHold( P( "Lon" ) ) );
    Board.PostReadinessOrder( TPalandryOrder::MakeReadyToResolve( 1 ) );
    // The two changes come first, then the two markers in the order posted. Within each round A is
    // told before B, the order in which they were added.
    EXPECT_EQ( Log, ( std::vector<std::string>{ "A changed", "B changed", "A changed", "B changed", "A retreats",
                                                "B retreats", "A ready", "B ready" } ) );
    // Of the two markers posted, the one for retreats is not in this count.
    EXPECT_EQ( Board.GetNoOfReadinessMarkers(), 1 );

    // Assignment copies the board and tells its own listeners.
    Log.clear();
    TOrderSet Other( &_Map );
    Other.SetTime( TPalandryTime( 1901, 4 ) );
    // Listeners stay with the board they were added to: A and B remain on Board and hear of the
    // assignment once each.
    Board = Other;
    EXPECT_TRUE( Board.GetUnit( P( "Lon" ) ).IsEmpty() );
    EXPECT_EQ( Board.GetTime(), TPalandryTime( 1901, 4 ) );
    EXPECT_EQ( Log, ( std::vector<std::string>{ "A changed", "B changed" } ) );

    Log.clear();
    Board.RemoveListener( &A );
    Board.SetUnit( TUnit( N( "Beta" ), L( "Wal" ) ) );
    Board.Reset();
    EXPECT_TRUE( Board.GetUnit( P( "Wal" ) ).IsEmpty() );
    EXPECT_EQ( Board.GetTime(), TPalandryTime() );
    // One entry for two changes: SetUnit told B, while Reset emptied the board without telling
    // anyone.
    EXPECT_EQ( Log, std::vector<std::string>{ "B changed" } );
}

// A listener that leaves the board (and may take another with it) when told.
class CLeavingListener : public CRecordingListener
{
public:
    // pAlsoRemove is not owned and may be null; the listener then removes itself alone.
    CLeavingListener( std::vector<std::string>& Log, const std::string& Name, TOrderSet& Board,
                      TOrderSetListener* pAlsoRemove = nullptr )
        : CRecordingListener( Log, Name ), _Board( Board ), _pAlsoRemove( pAlsoRemove )
    {
    }
    void OnChanged() override
    {
        // Logs before leaving, so the log proves it was told. The removals then happen while the
        // board is still going through its listeners.
        CRecordingListener::OnChanged();
        _Board.RemoveListener( this );
        if ( _pAlsoRemove )
            _Board.RemoveListener( _pAlsoRemove );
    }

private:
    TOrderSet& _Board;
    TOrderSetListener* _pAlsoRemove;
};

TEST_F( OrderSetTest, ListenersMayLeaveWhileTold )
{
    std::vector<std::string> Log;
    TOrderSet Board( &_Map );
    CRecordingListener Last( Log, "C" ), Skipped( Log, "B" );
    // First is told first and takes Skipped off the board before Skipped's turn comes.
    CLeavingListener First( Log, "A", Board, &Skipped );
    Board.AddListener( &First );
    Board.AddListener( &Skipped );
    Board.AddListener( &Last );

    Board.SetUnit( TUnit( N( "Alpha" ), L( "Lon" ) ) );
    Board.SetUnit( TUnit( N( "Beta" ), L( "Wal" ) ) );
    // The first change reaches A, which removes itself and B, and the round still goes on to C.
    // The second change finds C alone. A loop upset by the shrinking list would miss C or call B
    // after its removal.
    EXPECT_EQ( Log, ( std::vector<std::string>{ "A changed", "C changed", "C changed" } ) );
    EXPECT_FALSE( Board.HasListener( &First ) );
    EXPECT_TRUE( Board.HasListener( &Last ) );
}

TEST_F( OrderSetTest, CopiesHaveNoListeners )
{
    std::vector<std::string> Log;
    CRecordingListener A( Log, "A" );
    TOrderSet Board( &_Map );
    Board.AddListener( &A );
    Board.SetUnit( TUnit( N( "Alpha" ), L( "Lon" ) ) );
    // Drops the entry made by the SetUnit above, so whatever appears later comes from the copies.
    Log.clear();

    // The copy takes over the units but not the listeners, so changing it must not reach A.
    TOrderSet Copy( Board );
    EXPECT_EQ( Copy.GetUnit( P( "Lon" ) ).GetNation(), N( "Alpha" ) );
    Copy.SetUnit( TUnit( N( "Beta" ), L( "Wal" ) ) );
    TOrderSet Assigned( &_Map );
    // Assignment does not bring the source's listeners along either; Assigned had none and still
    // has none.
    Assigned = Board;
    Assigned.NotifyChanged();
    EXPECT_TRUE( Log.empty() );

    // Counter-check: A is still listening to the board that was copied.
    Board.NotifyChanged();
    EXPECT_EQ( Log, std::vector<std::string>{ "A changed" } );
}

TEST_F( OrderSetTest, BoardsFromOrderLines )
{
    TOrderSet Board( &_Map );
    // A line is nation, army or fleet, place and order. Support with a move after it becomes
    // offensive support, and the last line gives no order, which is read as a hold.
    ASSERT_TRUE( AddOrderLines( Board, { "Alpha F Lon - Nth", "Beta A Wal S F Lon - Nth", "Alpha F Nth C A Wal - Spa",
                                         "Beta F Spa_nc H", "Alpha A Spa" } ) );
    EXPECT_EQ( Board.GetUnit( P( "Lon" ) ).GetLocation(), L( "Lon_c" ) ); // a fleet's province code is its coast
    EXPECT_EQ( Board.GetUnit( P( "Lon" ) ).GetOrder().GetDestination(), L( "Nth" ) );
    EXPECT_EQ( Board.GetUnit( P( "Wal" ) ).GetOrder().GetType(), TPalandryOrder::OFFENSIVE_SUPPORT );
    EXPECT_EQ( Board.GetUnit( P( "Nth" ) ).GetOrder().GetType(), TPalandryOrder::CONVOY );
    // A later line for the same province replaces the earlier one.
    EXPECT_EQ( Board.GetUnit( P( "Spa" ) ).GetLocation(), L( "Spa" ) );
    EXPECT_EQ( Board.GetUnit( P( "Spa" ) ).GetOrder().GetType(), TPalandryOrder::HOLD_ORDER );
    // The way back: the coast Lon_c is shown as plain "Lon", since the F already says which
    // location is meant.
    EXPECT_EQ( ShowUnit( N( "Alpha" ), L( "Lon_c" ) ), "Alpha F Lon" );

    // Each line fails at a different point: nation, place, unit kind, destination, an unfinished
    // "by", the supported place, a convoy without destination, an unknown order letter, and no
    // text at all.
    for ( const char* pBad : { "Gamma A Lon", "Alpha A Xyz", "Alpha Q Lon", "Alpha A Lon - Xyz", "Alpha A Lon - Wal by",
                               "Alpha A Lon S A Xyz", "Alpha F Nth C A Wal", "Alpha A Lon X", "" } )
    {
        // A new empty unit for each line, so the check below shows that a failed parse writes
        // nothing into it.
        TUnit Unit( TNation::Null(), TMap::GetNullLocation() );
        EXPECT_FALSE( ParseOrderLine( &_Map, pBad, Unit ) ) << pBad;
        EXPECT_TRUE( Unit.IsEmpty() ) << pBad;
    }
    // The lines before a bad one stay placed.
    TOrderSet Partial( &_Map );
    EXPECT_FALSE( AddOrderLines( Partial, { "Alpha A Wal", "Alpha A Xyz", "Beta A Lon" } ) );
    EXPECT_FALSE( Partial.GetUnit( P( "Wal" ) ).IsEmpty() );
    // The third line is valid by itself, but reading stops at the first bad one, so Lon stays
    // empty.
    EXPECT_TRUE( Partial.GetUnit( P( "Lon" ) ).IsEmpty() );
}

TEST_F( OrderSetTest, ReadinessOrderNeverOverwritesTheFirstProvince )
{
    TOrderSet Board( &_Map );
    Board.SetUnit( TUnit( N( "Alpha" ), L( "Lon" ), TPalandryOrder::MakeHold( P( "Lon" ) ) ) );
    // The test rests on Lon being the province with id 0. A readiness order names the null
    // province, and if that were treated as entry 0, the order would land on Lon and replace its
    // hold.
    ASSERT_EQ( P( "Lon" )->GetId(), 0 );
    Board.SetOrder( TPalandryOrder::MakeReadyToResolve( 2 ) );
    Board.SetOrder( TPalandryOrder::MakeReadyToResolveRetreats( 2 ) );
    EXPECT_EQ( Board.GetUnit( P( "Lon" ) ).GetOrder().GetType(), TPalandryOrder::HOLD_ORDER );
    EXPECT_EQ( Board.GetUnit( P( "Lon" ) ).GetOrder().GetUnit(), P( "Lon" ) );
}

TEST_F( OrderSetTest, OrdersByNamesAndDebugText )
{
    CExpectAssertions Provoked;
    TOrderSet Board( &_Map );
    // What the last two names mean depends on the type: a hold needs neither, a convoy takes from
    // and to, and a move takes its destination in the first.
    Board.SetOrderByNames( CString( "Alpha" ), CString( "Lon" ), TPalandryOrder::HOLD_ORDER, CString(), CString() );
    Board.SetOrderByNames( CString( "Beta" ), CString( "Nth" ), TPalandryOrder::CONVOY, CString( "Lon" ),
                           CString( "Spa" ) );
    Board.SetOrderByNames( CString( "Beta" ), CString( "Spa_sc" ), TPalandryOrder::MOVE, CString( "Nth" ), CString() );
    EXPECT_EQ( Board.GetConvoyOrdersOfNation( N( "Beta" ) ).size(), 1u );
    // Orders are grouped by nation. The move is shown with its exact coast, Spa_sc, because the
    // order was given by location name.
    EXPECT_EQ( Narrow( Board.GetDebugText() ), "Alpha:\nLon HOLD\nBeta:\nNth C Lon -> Spa\nSpa_sc -> Nth\n" );
    // An unknown name in this call both asserts and throws, unlike an unknown name in a set-up
    // file, which raises without an assertion.
    EXPECT_THROW( Board.SetOrderByNames( CString( "Gamma" ), CString( "Lon" ), 1, CString(), CString() ),
                  CException );
    EXPECT_TRUE( Provoked.Saw( "NULL" ) );
}

TEST_F( OrderSetTest, ProvincesOfAnotherMapHaveNoEntry )
{
    // Both maps come from the same text, so their provinces have equal names but are different
    // objects. The board must go by the object and raise rather than hand out the entry of its own
    // Lon.
    TStandardMap Other;
    ASSERT_TRUE( ReadMapText( Other, BOARD_MAP ) );
    TOrderSet Board( &_Map );
    EXPECT_THROW( Board.GetUnit( Other.GetProvince( CString( "Lon" ) ) ), CException );
    EXPECT_THROW( Board.GetUnit( TMap::GetNullProvince() ), CException );
}

namespace
{
// Parser errors come back as false, while exceptions, such as the one for an unknown location,
// pass through to the caller.
bool ReadSetup( TMapSetup& Setup, const std::string& Text )
{
    CScratchFolder Folder;
    Folder.Write( "variant_x.txt", Text );
    CParser Parser( new CTextLexer( CString( Folder.File( "variant_x.txt" ).c_str() ) ), CString( "UNNAMED_SESSION" ) );
    Setup.Read( Parser );
    return Parser.HasNoErrors();
}
}

TEST_F( OrderSetTest, SetupPlacesTheLaterPresenceOfAProvince )
{
    // The null second argument means there is no restriction list, so the set-up must match the
    // whole map.
    TMapSetup Setup( &_Map, nullptr );
    ASSERT_TRUE( ReadSetup( Setup, "presences = {\n"
                                   "  presence = { location = \"Spa\" nation = \"Alpha\" }\n"
                                   "  presence = { location = \"Spa_nc\" nation = \"Beta\" } }\n"
                                   "owners = { owner = { supply_center = \"Spa\" nation = \"Beta\" } }\n" ) );
    // Spa and Spa_nc are different locations in one province, which has a single entry, so the
    // second presence replaces the first.
    const TUnit& Unit = Setup.GetOrderSet().GetUnit( P( "Spa" ) );
    EXPECT_EQ( Unit.GetNation(), N( "Beta" ) );
    EXPECT_EQ( Unit.GetLocation(), L( "Spa_nc" ) );
    ASSERT_EQ( Setup.GetOwners().size(), 1u );
    EXPECT_EQ( Narrow( Setup.GetOwners()[ 0 ]->GetNationName() ), "Beta" );
}

TEST_F( OrderSetTest, SetupErrors )
{
    CExpectAssertions Provoked;
    {
        TMapSetup Setup( &_Map, nullptr );
        try
        {
            ReadSetup( Setup, "presences = { presence = { location = \"Bre\" nation = \"Alpha\" } }" );
            // Reached just when nothing was thrown; without it the test would pass silently in
            // that case.
            ADD_FAILURE() << "no exception";
        }
        catch ( const CException& Exception )
        {
            // Compares the end alone, because the description starts with the source file and line
            // of the throw.
            EXPECT_TRUE( DescriptionEndsWith( Exception, "Unknown location: Bre" ) );
        }
    }
    {
        // A record of another kind inside a block is refused.
        TMapSetup Setup( &_Map, nullptr );
        EXPECT_FALSE( ReadSetup( Setup, "presences = { owner = { supply_center = \"Spa\" nation = \"Beta\" } }" ) );
        EXPECT_TRUE( Setup.GetPresences().empty() );
    }
    {
        // A syntax error places nothing.
        TMapSetup Setup( &_Map, nullptr );
        // The presence before the unknown key is valid but must not reach the board: units are
        // placed once the whole text has been read without error.
        EXPECT_FALSE( ReadSetup( Setup, "presences = { presence = { location = \"Lon\" nation = \"Alpha\" } }\n"
                                        "colour = 3\n" ) );
        EXPECT_TRUE( Setup.GetOrderSet().GetUnit( P( "Lon" ) ).IsEmpty() );
    }
    EXPECT_FALSE( Provoked.Saw( "NULL" ) ) << "a set-up file is input: nothing is asserted";
}

TEST_F( OrderSetTest, RestrictedSetupSkipsWhatTheMapLacks )
{
    TProvinceNameList List = { CString( "Spa" ), CString( "Nth" ) };
    TStandardMap Restricted( List );
    ASSERT_TRUE( ReadMapText( Restricted, BOARD_MAP ) );
    // The list tells the set-up that names may be missing on purpose. Without it, the unknown Lon
    // would raise as "Bre" does in SetupErrors.
    TMapSetup Setup( &Restricted, Restricted.GetRestrictionList() );
    // Two reasons for an empty board: Lon is not on the list and is skipped, while Spa_sc is on
    // the map but is given to "Null", the name of the null nation. Neither counts as an error.
    ASSERT_TRUE( ReadSetup( Setup, "presences = {\n"
                                   "  presence = { location = \"Lon\" nation = \"Alpha\" }\n"
                                   "  presence = { location = \"Spa_sc\" nation = \"Null\" } }\n" ) );
    for ( const TUnit& Unit : Setup.GetOrderSet().GetUnitArray() )
        EXPECT_TRUE( Unit.IsEmpty() );
}
