// The shipped default map against the fact table of the board it was made
// from: every location with its province, kind and neighbours, every
// province's kind, supply centre and screen name, every nation's home
// centres and every starting unit and owner.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/file.h"
#include "foundation/internationalizedtext.h"
#include "foundation/localisation.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapdefinition.h"
#include "gamemodel/mapsetup.h"
#include "gamemodel/nation.h"
#include "gamemodel/orderset.h"
#include "gamemodel/province.h"
#include "maptestsupport.h"

namespace
{
// The fact table the map generator writes the default map from.
const char* const FACT_TABLE = PALANDRY_SOURCE_DIR "/tools/facts/europe-map.txt";

// Holds the fact table in the form the comparisons need. Nations stay in a vector because their
// order is compared too, while provinces and locations are keyed by name so that each object of
// the loaded map can look up its own facts. Neighbours are a set, as their order carries no
// meaning.
struct SFacts
{
    // Each nation's name with the codes of its home centres, both in table order.
    std::vector<std::pair<std::string, std::vector<std::string>>> _Nations;
    // code -> (full name, kind, supply centre)
    std::map<std::string, std::vector<std::string>> _Provinces;
    // name -> (province, kind, neighbours)
    std::map<std::string, std::pair<std::pair<std::string, std::string>, std::set<std::string>>> _Locations;
    // (location, nation, kind)
    std::vector<std::vector<std::string>> _Units;
};

// Empty fields are dropped, so two separators in a row count as one and the fields after them move
// forward: "a", two tabs and "b" give two fields. An empty text gives an empty list.
std::vector<std::string> Split( const std::string& Text, char Separator )
{
    std::vector<std::string> Fields;
    std::stringstream Stream( Text );
    std::string Field;
    while ( std::getline( Stream, Field, Separator ) )
        if ( !Field.empty() )
            Fields.push_back( Field );
    return Fields;
}

// Returns false only if the table cannot be opened. Rows whose first field is none of the four
// known words are passed over, and a second row for the same province or location replaces the
// first.
bool ReadFacts( SFacts& Facts )
{
    std::ifstream File( FACT_TABLE );
    if ( !File )
        return false;
    std::string Line;
    while ( std::getline( File, Line ) )
    {
        if ( Line.empty() || Line[ 0 ] == '#' )
            continue;
        // The first field selects the record and the meaning of the others. A unit row has its
        // kind, location and nation in fields 1, 2 and 3, and is stored reordered as location,
        // nation, kind.
        std::vector<std::string> F = Split( Line, '\t' );
        if ( F[ 0 ] == "nation" )
            Facts._Nations.push_back( { F[ 1 ], Split( F[ 2 ], ' ' ) } );
        else if ( F[ 0 ] == "province" )
            Facts._Provinces[ F[ 1 ] ] = { F[ 2 ], F[ 3 ], F[ 4 ] };
        else if ( F[ 0 ] == "location" )
        {
            // A location without neighbours yields only four fields, since Split drops empty ones,
            // so field 4 may be read only when it exists.
            std::vector<std::string> Neighbours = F.size() > 4 ? Split( F[ 4 ], ' ' ) : std::vector<std::string>();
            Facts._Locations[ F[ 1 ] ] = { { F[ 2 ], F[ 3 ] }, std::set<std::string>( Neighbours.begin(), Neighbours.end() ) };
        }
        else if ( F[ 0 ] == "unit" )
            Facts._Units.push_back( { F[ 2 ], F[ 3 ], F[ 1 ] } );
    }
    return true;
}
}

TEST( DefaultMapFactsTest, ShippedMapIsTheBoardOfTheFactTable )
{
    SFacts Facts;
    // Stops here with the path, as an unread table would otherwise show up below as a confusing
    // mismatch in the counts.
    ASSERT_TRUE( ReadFacts( Facts ) ) << "no fact table at " << FACT_TABLE;
    InstallTestSystemConfig();
    // The unique_ptr frees the definition even when an ASSERT returns early. The map pointer taken
    // from it is used only while the definition lives.
    std::unique_ptr<TMapDefinition> pDefinition(
        LoadMapDefinition( CString( PALANDRY_DATA_DIR "/gfx/map/default" ), nullptr ) );
    ASSERT_NE( pDefinition, nullptr );
    TStandardMap* pMap = pDefinition->GetMap();

    // With equal counts and distinct names, finding every location of the map in the table also
    // proves that no location of the table is missing from the map.
    ASSERT_EQ( pMap->GetLocations().size(), Facts._Locations.size() );
    for ( TLocation* pLocation : pMap->GetLocations() )
    {
        const std::string Name = Narrow( pLocation->GetName() );
        auto i = Facts._Locations.find( Name );
        // Fatal, because the iterator is dereferenced in the checks that follow.
        ASSERT_NE( i, Facts._Locations.end() ) << Name;
        EXPECT_EQ( Narrow( pLocation->GetProvince()->GetName() ), i->second.first.first ) << Name;
        EXPECT_EQ( pLocation->IsFleetLocation(), i->second.first.second == "fleet" ) << Name;
        std::set<std::string> Neighbours;
        for ( TLocation* pNeighbour : pLocation->GetNeighbours() )
            Neighbours.insert( Narrow( pNeighbour->GetName() ) );
        EXPECT_EQ( Neighbours, i->second.second ) << Name;
        // The set above swallows repeats, so they are caught by size: a list of nth and nth gives
        // a set of 1 against a list of 2.
        EXPECT_EQ( Neighbours.size(), pLocation->GetNeighbours().size() ) << Name << " lists a neighbour twice";
    }

    {
        // The table must be loaded before the loop below asks the provinces for their English
        // names. The block closes the file as soon as it has been read.
        CDiscFile File( CString( PALANDRY_DATA_DIR "/interface/text.csv" ), FILE_MODE_TEXT, false );
        LoadTextDatabase( File );
    }
    const CGrammar English( 0, 0, 0, 1 );
    ASSERT_EQ( pMap->GetProvinces().size(), Facts._Provinces.size() );
    std::set<std::string> Centres;
    for ( TProvince* pProvince : pMap->GetProvinces() )
    {
        const std::string Code = Narrow( pProvince->GetName() );
        auto i = Facts._Provinces.find( Code );
        ASSERT_NE( i, Facts._Provinces.end() ) << Code;
        const std::string& Kind = i->second[ 1 ];
        EXPECT_EQ( pProvince->IsSea(), Kind == "sea" ) << Code;
        // Every province on land has exactly one army location, even with two coasts; only fleets
        // tell the coasts apart.
        EXPECT_EQ( pProvince->GetArmyLocations().size(), Kind == "sea" ? 0u : 1u ) << Code;
        // Coastal and sea provinces need at least one fleet location. How many there are is
        // settled by the location checks above.
        EXPECT_EQ( pProvince->GetFleetLocations().empty(), Kind == "inland" ) << Code;
        EXPECT_EQ( Narrow( pProvince->GetLocalisedText().GetText( English ) ), i->second[ 0 ] ) << Code;
        // The table leaves Norway out of the centres; the board has 34 with it.
        EXPECT_EQ( pProvince->IsSupplyCenter(), i->second[ 2 ] == "yes" || Code == "nwy" ) << Code;
        if ( pProvince->IsSupplyCenter() )
            Centres.insert( Code );
    }
    EXPECT_EQ( Centres.size(), 34u );
    SetTextDatabase( nullptr );

    ASSERT_EQ( pMap->GetNations().size(), Facts._Nations.size() );
    // Nations are compared by position, so the table has to list them in the order of the map.
    for ( size_t n = 0; n < Facts._Nations.size(); ++n )
    {
        TNation* pNation = pMap->GetNations()[ n ];
        EXPECT_EQ( Narrow( pNation->GetName() ), Facts._Nations[ n ].first );
        std::vector<std::string> Homes;
        for ( TProvince* pHome : pNation->GetHomeProvinces() )
            Homes.push_back( Narrow( pHome->GetName() ) );
        // Compared as lists: unlike neighbours, home centres must also come in the same order as
        // in the table.
        EXPECT_EQ( Homes, Facts._Nations[ n ].second ) << Facts._Nations[ n ].first;
    }

    std::vector<TMapVariant*> Variants = pDefinition->GetVariants();
    ASSERT_EQ( Variants.size(), 1u );
    const TOrderSet& Board = Variants[ 0 ]->GetSetup()->GetOrderSet();
    int nUnits = 0;
    for ( const TUnit& Unit : Board.GetUnitArray() )
        nUnits += Unit.IsEmpty() ? 0 : 1;
    // Equal totals, together with a unit found at each distinct location below, leave no room for
    // an extra unit on the board.
    EXPECT_EQ( nUnits, static_cast<int>( Facts._Units.size() ) );
    for ( const std::vector<std::string>& Unit : Facts._Units )
    {
        TLocation* pLocation = pMap->GetLocation( CString( Unit[ 0 ].c_str() ) );
        EXPECT_TRUE( Board.HasUnitAt( pLocation ) ) << Unit[ 0 ];
        EXPECT_EQ( Narrow( Board.GetUnitNationAt( pLocation )->GetName() ), Unit[ 1 ] ) << Unit[ 0 ];
        // The kind of the unit is checked through the place it stands on: a fleet must be on a
        // fleet location, an army on an army location.
        EXPECT_EQ( pLocation->IsFleetLocation(), Unit[ 2 ] == "fleet" ) << Unit[ 0 ];
    }
    // Every nation starts owning exactly its home centres.
    std::set<std::pair<std::string, std::string>> Owners, Expected;
    // Owner entries are read by name, so both sides are built as pairs of centre and nation.
    // Comparing the sets reveals missing, extra and wrongly assigned owners, whatever their order.
    for ( const TMapOwner* pOwner : Variants[ 0 ]->GetSetup()->GetOwners() )
        Owners.insert( { Narrow( pOwner->GetSupplyCenterName() ), Narrow( pOwner->GetNationName() ) } );
    for ( const auto& Nation : Facts._Nations )
        for ( const std::string& Home : Nation.second )
            Expected.insert( { Home, Nation.first } );
    EXPECT_EQ( Owners, Expected );
}
