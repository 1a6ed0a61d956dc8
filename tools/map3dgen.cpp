// map3dgen: writes the three-dimensional map of Europe that the game screen
// draws, from fact files kept with the tools.
//
//     map3dgen [--check] [facts folder] [data folder]
//
// The facts folder (default tools/facts) holds:
//     europe-shore.txt      the shorelines of the map's extent (GSHHG through
//                           GMT, written once by tools/extract_coasts.sh)
//     europe-provinces.txt  where the provinces lie: seeds and hand-set fixes
//     europe-map.txt        the board: provinces, locations, neighbours,
//                           nations and their homes
// and it reads the province names of the game's four languages from
// interface/text.csv of the data folder (or of the game's own).
// It writes, below the data folder (default "data"):
//     gfx/map/default/province_<code>.x   one mesh per province
//     gfx/map/default/province_Misc.x     land and lakes of no province and
//                                         the frame around the map
//     gfx/map/default/positions.x         a frame per location, "_center"
//                                         and "_label" per province
//     gfx/map/default/arrow_positions_land.x  "<location>_<neighbour>"
//     gfx/map/default/colors.txt          nation and extra colours
//     gfx/map/backdrop.x, water.x, water2.x, supplycenter.x and the
//     pictures the meshes draw with, mapcolor.tga and mapnormal.tga
//     interface/lights.txt                the five light sets of the year
//     Scenario/standard.png               the standard game's picture for
//                                         the setup screens
//     gfx/map/default/provinces.png       the same frame, each pixel naming
//                                         its province (red = the province's
//                                         place in the board + 1; 0 water and
//                                         255 land of no province), from
//                                         which the setup screens draw a
//                                         saved game's position
//
// The shorelines enclose the land. A grid of 0.1 degree cells over it is
// shared out among the provinces: each land cell goes to the nearest land
// seed, each sea cell to the nearest sea seed, the distance measured through
// cells of the same kind (around coasts, not across them). The borders
// between the cells' owners are traced, smoothed and closed into regions;
// a land province is the land of its region, a sea province the water of
// its. Each province's shape is triangulated, with a strip along its
// borders in a colour of its own and walls down to the sea along its coasts.
// Before anything is written the borders are checked against the board
// (every pair of neighbours must share a border and no other pair may), the
// province names against each other (no two may overlap, in any language)
// and the nations' colours against each other. With --check nothing is
// written.
//
// GMT is not needed: the coasts come from the fact file. The shapes are
// cut, joined and triangulated by GEOS.

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <geos_c.h>

#include "foundation/string.h"
#include "graphicstypes/maptext.h"
#include "platform/render/image.h"
#include "platform/text/textimage.h"

namespace
{
// ---------------------------------------------------------------------------
// Facts

struct SProvince
{
    std::string Code;
    std::string Kind; // sea, coast, inland
    bool bSupplyCenter = false;
    bool IsSea() const { return Kind == "sea"; }
};

struct SLocation
{
    std::string Name;
    int nProvince = -1;
    bool bFleet = false;
    std::vector<std::string> Neighbours;
};

struct SNation
{
    std::string Name;
    std::vector<std::string> Homes;
};

struct SSeed
{
    int nProvince; // -1: land of no province
    double fLon, fLat;
};

struct SFix
{
    bool bLand;
    double fLon1, fLat1, fLon2, fLat2;
};

struct SFacts
{
    std::vector<SProvince> Provinces;
    std::vector<SLocation> Locations;
    std::vector<SNation> Nations;
    std::vector<SSeed> Seeds;
    std::vector<SFix> Fixes;

    int FindProvince( const std::string& Code ) const
    {
        for ( size_t i = 0; i < Provinces.size(); ++i )
            if ( Provinces[i].Code == Code )
                return int( i );
        return -1;
    }
    const SLocation* FindLocation( const std::string& Name ) const
    {
        for ( const SLocation& Location : Locations )
            if ( Location.Name == Name )
                return &Location;
        return nullptr;
    }
};

std::vector<std::string> Fields( const std::string& Line )
{
    std::vector<std::string> Result;
    std::istringstream Stream( Line );
    std::string Word;
    while ( Stream >> Word )
        Result.push_back( Word );
    return Result;
}

bool ReadLines( const std::filesystem::path& Path, std::vector<std::string>& Lines )
{
    std::ifstream Stream( Path );
    if ( !Stream )
    {
        std::cerr << "map3dgen: cannot open " << Path << "\n";
        return false;
    }
    std::string Line;
    while ( std::getline( Stream, Line ) )
    {
        if ( !Line.empty() && Line.back() == '\r' )
            Line.pop_back();
        if ( Line.empty() || Line[0] == '#' )
            continue;
        Lines.push_back( Line );
    }
    return true;
}

bool ReadBoard( const std::filesystem::path& Path, SFacts& Facts )
{
    std::vector<std::string> Lines;
    if ( !ReadLines( Path, Lines ) )
        return false;
    // Provinces first: locations name them.
    for ( const std::string& Line : Lines )
    {
        std::vector<std::string> Tabs;
        std::istringstream Stream( Line );
        std::string Piece;
        while ( std::getline( Stream, Piece, '\t' ) )
            Tabs.push_back( Piece );
        if ( Tabs.size() >= 5 && Tabs[0] == "province" )
            Facts.Provinces.push_back( { Tabs[1], Tabs[3], Tabs[4] == "yes" } );
        else if ( Tabs.size() >= 3 && Tabs[0] == "nation" )
            Facts.Nations.push_back( { Tabs[1], Fields( Tabs[2] ) } );
    }
    // The board's own correction: Norway is a supply centre.
    if ( int n = Facts.FindProvince( "nwy" ); n >= 0 )
        Facts.Provinces[size_t( n )].bSupplyCenter = true;
    for ( const std::string& Line : Lines )
    {
        std::vector<std::string> Tabs;
        std::istringstream Stream( Line );
        std::string Piece;
        while ( std::getline( Stream, Piece, '\t' ) )
            Tabs.push_back( Piece );
        if ( Tabs.size() >= 4 && Tabs[0] == "location" )
        {
            SLocation Location;
            Location.Name = Tabs[1];
            Location.nProvince = Facts.FindProvince( Tabs[2] );
            Location.bFleet = Tabs[3] == "fleet";
            if ( Tabs.size() >= 5 )
                Location.Neighbours = Fields( Tabs[4] );
            if ( Location.nProvince < 0 )
            {
                std::cerr << "map3dgen: location " << Location.Name << " of an unknown province\n";
                return false;
            }
            Facts.Locations.push_back( Location );
        }
    }
    return true;
}

bool ReadPlaces( const std::filesystem::path& Path, SFacts& Facts )
{
    std::vector<std::string> Lines;
    if ( !ReadLines( Path, Lines ) )
        return false;
    for ( const std::string& Line : Lines )
    {
        const std::vector<std::string> f = Fields( Line );
        if ( f.size() == 4 && f[0] == "seed" )
        {
            const int n = f[1] == "-" ? -1 : Facts.FindProvince( f[1] );
            if ( n < 0 && f[1] != "-" )
            {
                std::cerr << "map3dgen: seed of an unknown province " << f[1] << "\n";
                return false;
            }
            Facts.Seeds.push_back( { n, std::stod( f[2] ), std::stod( f[3] ) } );
        }
        else if ( f.size() == 5 && ( f[0] == "land" || f[0] == "water" ) )
            Facts.Fixes.push_back( { f[0] == "land", std::stod( f[1] ), std::stod( f[2] ), std::stod( f[3] ),
                                     std::stod( f[4] ) } );
        else
        {
            std::cerr << "map3dgen: cannot read the line \"" << Line << "\" of " << Path << "\n";
            return false;
        }
    }
    for ( size_t p = 0; p < Facts.Provinces.size(); ++p )
        if ( std::none_of( Facts.Seeds.begin(), Facts.Seeds.end(),
                           [p]( const SSeed& s ) { return s.nProvince == int( p ); } ) )
        {
            std::cerr << "map3dgen: the province " << Facts.Provinces[p].Code << " has no seed\n";
            return false;
        }
    return true;
}

// ---------------------------------------------------------------------------
// The grid of land and water

struct SGrid
{
    double fWest = 0, fEast = 0, fSouth = 0, fNorth = 0, fStep = 0;
    int nColumns = 0, nRows = 0;
    std::vector<unsigned char> Land; // row 0 is the northernmost

    double Lon( double c ) const { return fWest + c * fStep; }
    double Lat( double r ) const { return fNorth - r * fStep; }
    int Column( double fLon ) const { return int( std::floor( ( fLon - fWest ) / fStep ) ); }
    int Row( double fLat ) const { return int( std::floor( ( fNorth - fLat ) / fStep ) ); }
    bool Inside( int c, int r ) const { return c >= 0 && r >= 0 && c < nColumns && r < nRows; }
    size_t Index( int c, int r ) const { return size_t( r ) * size_t( nColumns ) + size_t( c ); }
};

// The fixes on the grid too, so that a strip narrower than a cell still
// joins the cells on either side.
void MarkFixes( const SFacts& Facts, SGrid& Grid )
{
    for ( const SFix& Fix : Facts.Fixes )
    {
        const double fLength = std::hypot( Fix.fLon2 - Fix.fLon1, Fix.fLat2 - Fix.fLat1 );
        const int nSteps = std::max( 1, int( fLength / ( Grid.fStep / 4 ) ) );
        for ( int i = 0; i <= nSteps; ++i )
        {
            const double t = double( i ) / nSteps;
            const int c = Grid.Column( Fix.fLon1 + ( Fix.fLon2 - Fix.fLon1 ) * t );
            const int r = Grid.Row( Fix.fLat1 + ( Fix.fLat2 - Fix.fLat1 ) * t );
            if ( Grid.Inside( c, r ) )
                Grid.Land[Grid.Index( c, r )] = Fix.bLand ? 1 : 0;
        }
    }
}

// Breadth first from the cells in the queue to their four neighbours: Step
// (from, to) takes a neighbour in (true) or passes it by (false).
void Flood( const SGrid& Grid, std::queue<size_t>& Queue, const std::function<bool( size_t, size_t )>& Step )
{
    while ( !Queue.empty() )
    {
        const size_t i = Queue.front();
        Queue.pop();
        const int c = int( i % size_t( Grid.nColumns ) ), r = int( i / size_t( Grid.nColumns ) );
        for ( const auto& [dc, dr] : { std::pair( 1, 0 ), std::pair( -1, 0 ), std::pair( 0, 1 ), std::pair( 0, -1 ) } )
            if ( Grid.Inside( c + dc, r + dr ) && Step( i, Grid.Index( c + dc, r + dr ) ) )
                Queue.push( Grid.Index( c + dc, r + dr ) );
    }
}

// ---------------------------------------------------------------------------
// Sharing the cells out

const int NO_LAND = -1;  // land of no province
const int NO_WATER = -2; // water of no province (lakes)

// Each cell's province, or NO_LAND / NO_WATER.
std::vector<int> ShareCells( const SFacts& Facts, const SGrid& Grid, bool& bGood )
{
    const size_t nCells = Grid.Land.size();
    std::vector<double> Distance( nCells, 1e30 );
    std::vector<int> Owner( nCells, 0 );
    for ( size_t i = 0; i < nCells; ++i )
        Owner[i] = Grid.Land[i] ? NO_LAND : NO_WATER;
    typedef std::pair<double, size_t> TEntry;
    std::priority_queue<TEntry, std::vector<TEntry>, std::greater<TEntry>> Queue;
    std::vector<int> SeedOwner( nCells, -3 );
    for ( const SSeed& Seed : Facts.Seeds )
    {
        const bool bSea = Seed.nProvince >= 0 && Facts.Provinces[size_t( Seed.nProvince )].IsSea();
        // The nearest cell of the seed's kind.
        int c0 = Grid.Column( Seed.fLon ), r0 = Grid.Row( Seed.fLat );
        bool bFound = false;
        for ( int nRadius = 0; nRadius < 20 && !bFound; ++nRadius )
            for ( int dr = -nRadius; dr <= nRadius && !bFound; ++dr )
                for ( int dc = -nRadius; dc <= nRadius && !bFound; ++dc )
                {
                    const int c = c0 + dc, r = r0 + dr;
                    if ( std::max( std::abs( dc ), std::abs( dr ) ) != nRadius || !Grid.Inside( c, r ) )
                        continue;
                    const size_t i = Grid.Index( c, r );
                    if ( bool( Grid.Land[i] ) == bSea )
                        continue;
                    bFound = true;
                    Distance[i] = 0;
                    Owner[i] = Seed.nProvince;
                    Queue.push( { 0.0, i } );
                }
        if ( !bFound )
        {
            std::cerr << "map3dgen: a seed of " << ( Seed.nProvince >= 0 ? Facts.Provinces[size_t( Seed.nProvince )].Code : "-" )
                      << " at " << Seed.fLon << " " << Seed.fLat << " lies far from "
                      << ( bSea ? "water" : "land" ) << "\n";
            bGood = false;
        }
    }
    while ( !Queue.empty() )
    {
        const auto [d, i] = Queue.top();
        Queue.pop();
        if ( d > Distance[i] )
            continue;
        const int c = int( i % size_t( Grid.nColumns ) ), r = int( i / size_t( Grid.nColumns ) );
        const double fScale = std::cos( Grid.Lat( r + 0.5 ) * M_PI / 180.0 );
        for ( int dr = -1; dr <= 1; ++dr )
            for ( int dc = -1; dc <= 1; ++dc )
            {
                if ( ( dr == 0 && dc == 0 ) || !Grid.Inside( c + dc, r + dr ) )
                    continue;
                const size_t j = Grid.Index( c + dc, r + dr );
                if ( Grid.Land[j] != Grid.Land[i] )
                    continue;
                const double fStep = std::hypot( dc * fScale, double( dr ) );
                if ( d + fStep < Distance[j] )
                {
                    Distance[j] = d + fStep;
                    Owner[j] = Owner[i];
                    Queue.push( { d + fStep, j } );
                }
            }
    }
    return Owner;
}

std::set<std::pair<int, int>> BoardPairs( const SFacts& Facts )
{
    std::set<std::pair<int, int>> Pairs;
    for ( const SLocation& Location : Facts.Locations )
        for ( const std::string& Name : Location.Neighbours )
            if ( const SLocation* pOther = Facts.FindLocation( Name ) )
                if ( pOther->nProvince != Location.nProvince )
                    Pairs.insert( { std::min( Location.nProvince, pOther->nProvince ),
                                    std::max( Location.nProvince, pOther->nProvince ) } );
    return Pairs;
}

// Every pair of neighbours on the board must share a border on the map, and
// no other pair may; every province must have cells.
bool CheckBorders( const SFacts& Facts, const std::set<std::pair<int, int>>& Geometry, const std::vector<int>& Owner )
{
    const auto Board = BoardPairs( Facts );
    bool bGood = true;
    for ( const auto& Pair : Board )
        if ( !Geometry.count( Pair ) )
        {
            std::cerr << "map3dgen: neighbours without a border: " << Facts.Provinces[size_t( Pair.first )].Code
                      << " " << Facts.Provinces[size_t( Pair.second )].Code << "\n";
            bGood = false;
        }
    for ( const auto& Pair : Geometry )
        if ( !Board.count( Pair ) )
        {
            std::cerr << "map3dgen: a border between provinces that are no neighbours: "
                      << Facts.Provinces[size_t( Pair.first )].Code << " " << Facts.Provinces[size_t( Pair.second )].Code
                      << "\n";
            bGood = false;
        }
    std::vector<int> Cells( Facts.Provinces.size(), 0 );
    for ( int o : Owner )
        if ( o >= 0 )
            ++Cells[size_t( o )];
    for ( size_t p = 0; p < Cells.size(); ++p )
        if ( Cells[p] == 0 )
        {
            std::cerr << "map3dgen: the province " << Facts.Provinces[p].Code << " has no cell\n";
            bGood = false;
        }
    return bGood;
}

// A picture of the shared-out cells (PPM), to look at while placing seeds:
// each province in a colour of its own, its anchor seed in black.
void WritePicture( const std::string& Path, const SFacts& Facts, const SGrid& Grid, const std::vector<int>& Owner )
{
    std::ofstream Out( Path, std::ios::binary );
    Out << "P6\n" << Grid.nColumns << " " << Grid.nRows << "\n255\n";
    std::vector<unsigned char> Pixels( Owner.size() * 3 );
    for ( size_t i = 0; i < Owner.size(); ++i )
    {
        const int o = Owner[i];
        unsigned char r = 40, g = 40, b = 40;
        if ( o == NO_WATER )
            r = 90, g = 110, b = 160;
        else if ( o >= 0 )
        {
            const unsigned h = unsigned( o ) * 2654435761u;
            const bool bSea = Facts.Provinces[size_t( o )].IsSea();
            r = static_cast<unsigned char>( ( bSea ? 0 : 110 ) + ( h >> 8 ) % 120 );
            g = static_cast<unsigned char>( ( bSea ? 60 : 90 ) + ( h >> 16 ) % 100 );
            b = static_cast<unsigned char>( ( bSea ? 150 : 30 ) + ( h >> 24 ) % 90 );
        }
        Pixels[i * 3] = r, Pixels[i * 3 + 1] = g, Pixels[i * 3 + 2] = b;
    }
    for ( const SSeed& Seed : Facts.Seeds )
    {
        const int c = Grid.Column( Seed.fLon ), r = Grid.Row( Seed.fLat );
        for ( int d = -1; d <= 1; ++d )
            for ( const auto& [x, y] : { std::pair( c + d, r ), std::pair( c, r + d ) } )
                if ( Grid.Inside( x, y ) )
                    for ( int k = 0; k < 3; ++k )
                        Pixels[Grid.Index( x, y ) * 3 + size_t( k )] = Seed.nProvince < 0 ? 255 : 0;
    }
    Out.write( reinterpret_cast<const char*>( Pixels.data() ), std::streamsize( Pixels.size() ) );
}

// ---------------------------------------------------------------------------
// Map space: x east, y up, z north; one unit is about 2.1 degrees.

const double SCALE = 0.48;
const double CENTRE_LON = 12.5, CENTRE_LAT = 50.5, MEAN_LAT = 52.0;
const float LAND_HEIGHT = 0.08f;
const float SEA_HEIGHT = 0.0f;
// Half the width of the line between two provinces.
const double BORDER_WIDTH = 0.012;
// The frame around the map: its width and height.
const double FRAME_WIDTH = 0.25;
const float FRAME_HEIGHT = 0.14f;

double MapX( double fLon )
{
    return ( fLon - CENTRE_LON ) * std::cos( MEAN_LAT * M_PI / 180.0 ) * SCALE;
}
double MapZ( double fLat )
{
    return ( fLat - CENTRE_LAT ) * SCALE;
}

struct SVec
{
    float x = 0, y = 0, z = 0;
};

struct SMaterial
{
    std::string Name;
    float r, g, b;
};

struct SMesh
{
    std::vector<SVec> Positions;
    std::vector<SVec> Normals;
    std::vector<unsigned> Indices;
    std::vector<unsigned> FaceMaterials;

    // Corners in clockwise order seen from the side the normal points to.
    void Quad( const SVec& a, const SVec& b, const SVec& c, const SVec& d, const SVec& Normal, unsigned nMaterial )
    {
        const unsigned n = unsigned( Positions.size() );
        for ( const SVec& p : { a, b, c, d } )
        {
            Positions.push_back( p );
            Normals.push_back( Normal );
        }
        for ( unsigned i : { n, n + 1, n + 2, n, n + 2, n + 3 } )
            Indices.push_back( i );
        FaceMaterials.push_back( nMaterial );
        FaceMaterials.push_back( nMaterial );
    }
    // A flat rectangle at height y from (x0, z0) to (x1, z1), facing up.
    // With bJoin it continues the rectangle made last, sharing its right
    // edge as its own left one.
    void Top( float x0, float z0, float x1, float z1, float y, unsigned nMaterial, bool bJoin = false )
    {
        if ( !bJoin || Positions.size() < 2 )
        {
            Quad( { x0, y, z0 }, { x0, y, z1 }, { x1, y, z1 }, { x1, y, z0 }, { 0, 1, 0 }, nMaterial );
            return;
        }
        const unsigned a = unsigned( Positions.size() ) - 1, b = a - 1, n = unsigned( Positions.size() );
        for ( const SVec& p : { SVec{ x1, y, z1 }, SVec{ x1, y, z0 } } )
        {
            Positions.push_back( p );
            Normals.push_back( { 0, 1, 0 } );
        }
        for ( unsigned i : { a, b, n, a, n, n + 1 } )
            Indices.push_back( i );
        FaceMaterials.push_back( nMaterial );
        FaceMaterials.push_back( nMaterial );
    }
};

std::string F( float Value )
{
    char Buffer[32];
    std::snprintf( Buffer, sizeof( Buffer ), "%.6f", Value == 0.0f ? 0.0f : Value );
    return Buffer;
}

// The plain text ".x" subset the game's meshes use.
void WriteMesh( std::ostream& Out, const std::string& Name, const SMesh& Mesh, const std::vector<SMaterial>& Materials,
                double fWidth, double fDepth )
{
    Out << "xof 0303txt 0032\n";
    for ( const SMaterial& m : Materials )
        Out << "Material " << m.Name << " {\n " << F( m.r ) << ";" << F( m.g ) << ";" << F( m.b ) << ";1.000000;;\n"
            << " 4.000000;\n 0.050000;0.050000;0.050000;;\n 0.000000;0.000000;0.000000;;\n"
            << " TextureFilename { \"gfx/map/mapcolor.tga\"; }\n}\n";
    const size_t nv = Mesh.Positions.size(), nf = Mesh.Indices.size() / 3;
    Out << "Frame " << Name << " {\n FrameTransformMatrix {\n  "
        << "1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
           "0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000;;\n }\n";
    Out << " Mesh " << Name << " {\n  " << nv << ";\n";
    for ( size_t i = 0; i < nv; ++i )
        Out << "  " << F( Mesh.Positions[i].x ) << ";" << F( Mesh.Positions[i].y ) << ";" << F( Mesh.Positions[i].z )
            << ";" << ( i + 1 < nv ? "," : ";" ) << "\n";
    auto Faces = [&]( const std::string& Indent ) {
        Out << Indent << nf << ";\n";
        for ( size_t f = 0; f < nf; ++f )
            Out << Indent << "3;" << Mesh.Indices[f * 3] << "," << Mesh.Indices[f * 3 + 1] << ","
                << Mesh.Indices[f * 3 + 2] << ";" << ( f + 1 < nf ? "," : ";" ) << "\n";
    };
    Faces( "  " );
    // The few distinct normals, each face's corners pointing into them.
    std::vector<SVec> Distinct;
    std::vector<unsigned> NormalOf( nv );
    for ( size_t i = 0; i < nv; ++i )
    {
        const SVec& n = Mesh.Normals[i];
        size_t k = 0;
        while ( k < Distinct.size() && !( Distinct[k].x == n.x && Distinct[k].y == n.y && Distinct[k].z == n.z ) )
            ++k;
        if ( k == Distinct.size() )
            Distinct.push_back( n );
        NormalOf[i] = unsigned( k );
    }
    Out << "  MeshNormals {\n   " << Distinct.size() << ";\n";
    for ( size_t i = 0; i < Distinct.size(); ++i )
        Out << "   " << F( Distinct[i].x ) << ";" << F( Distinct[i].y ) << ";" << F( Distinct[i].z ) << ";"
            << ( i + 1 < Distinct.size() ? "," : ";" ) << "\n";
    Out << "   " << nf << ";\n";
    for ( size_t f = 0; f < nf; ++f )
        Out << "   3;" << NormalOf[Mesh.Indices[f * 3]] << "," << NormalOf[Mesh.Indices[f * 3 + 1]] << ","
            << NormalOf[Mesh.Indices[f * 3 + 2]] << ";" << ( f + 1 < nf ? "," : ";" ) << "\n";
    Out << "  }\n  MeshTextureCoords {\n   " << nv << ";\n";
    for ( size_t i = 0; i < nv; ++i )
        Out << "   " << F( float( Mesh.Positions[i].x / fWidth + 0.5 ) ) << ";"
            << F( float( 0.5 - Mesh.Positions[i].z / fDepth ) ) << ";" << ( i + 1 < nv ? "," : ";" ) << "\n";
    Out << "  }\n  MeshMaterialList {\n   " << Materials.size() << ";\n   " << nf << ";\n   ";
    for ( size_t f = 0; f < nf; ++f )
        Out << Mesh.FaceMaterials[f] << ( f + 1 < nf ? "," : ";;\n" );
    for ( const SMaterial& m : Materials )
        Out << "   {" << m.Name << "}\n";
    Out << "  }\n }\n}\n";
}

// ---------------------------------------------------------------------------
// Places of a province

struct SCell
{
    int c, r;
};

struct SPlaces
{
    // Per province: every cell, and each cell's distance (in cells) to the
    // nearest cell of another owner.
    std::vector<std::vector<SCell>> Cells;
    std::vector<std::vector<int>> Depth;
};

SPlaces FindPlaces( const SFacts& Facts, const SGrid& Grid, const std::vector<int>& Owner )
{
    SPlaces Places;
    Places.Cells.resize( Facts.Provinces.size() );
    Places.Depth.resize( Facts.Provinces.size() );
    // Distance to the border by breadth-first search from every cell that
    // touches another owner.
    std::vector<int> Depth( Owner.size(), -1 );
    std::queue<size_t> Queue;
    for ( int r = 0; r < Grid.nRows; ++r )
        for ( int c = 0; c < Grid.nColumns; ++c )
        {
            const size_t i = Grid.Index( c, r );
            bool bEdge = false;
            for ( const auto& [dc, dr] : { std::pair( 1, 0 ), std::pair( -1, 0 ), std::pair( 0, 1 ), std::pair( 0, -1 ) } )
                bEdge = bEdge || !Grid.Inside( c + dc, r + dr ) || Owner[Grid.Index( c + dc, r + dr )] != Owner[i];
            if ( bEdge )
            {
                Depth[i] = 0;
                Queue.push( i );
            }
        }
    Flood( Grid, Queue, [&]( size_t i, size_t j ) {
        if ( Depth[j] >= 0 )
            return false;
        Depth[j] = Depth[i] + 1;
        return true;
    } );
    for ( int r = 0; r < Grid.nRows; ++r )
        for ( int c = 0; c < Grid.nColumns; ++c )
        {
            const int o = Owner[Grid.Index( c, r )];
            if ( o < 0 )
                continue;
            Places.Cells[size_t( o )].push_back( { c, r } );
            Places.Depth[size_t( o )].push_back( Depth[Grid.Index( c, r )] );
        }
    return Places;
}

struct SPoint
{
    double x = 0, z = 0;
};

SPoint CellCentre( const SGrid& Grid, const SCell& Cell )
{
    return { MapX( Grid.Lon( Cell.c + 0.5 ) ), MapZ( Grid.Lat( Cell.r + 0.5 ) ) };
}

// The cell of the province nearest to the point among the cells at least
// nDepth cells from its border (fewer when the province has none so deep).
SCell NearestCell( const SGrid& Grid, const SPlaces& Places, int nProvince, SPoint Target, int nDepth )
{
    const auto& Cells = Places.Cells[size_t( nProvince )];
    const auto& Depth = Places.Depth[size_t( nProvince )];
    for ( int d = nDepth; d >= 0; --d )
    {
        double fBest = 1e30;
        const SCell* pBest = nullptr;
        for ( size_t i = 0; i < Cells.size(); ++i )
        {
            if ( Depth[i] < d )
                continue;
            const SPoint p = CellCentre( Grid, Cells[i] );
            const double f = ( p.x - Target.x ) * ( p.x - Target.x ) + ( p.z - Target.z ) * ( p.z - Target.z );
            if ( f < fBest )
            {
                fBest = f;
                pBest = &Cells[i];
            }
        }
        if ( pBest )
            return *pBest;
    }
    // No cell well inside: the nearest of all.
    double fBest = 1e30;
    const SCell* pBest = &Cells.front();
    for ( const SCell& Cell : Cells )
    {
        const SPoint p = CellCentre( Grid, Cell );
        const double f = ( p.x - Target.x ) * ( p.x - Target.x ) + ( p.z - Target.z ) * ( p.z - Target.z );
        if ( f < fBest )
        {
            fBest = f;
            pBest = &Cell;
        }
    }
    return *pBest;
}

// ---------------------------------------------------------------------------
// Geometry: GEOS's C interface, in map space (x, z) as GEOS's (x, y)

void GeosMessage( const char* pFormat, ... )
{
    va_list Arguments;
    va_start( Arguments, pFormat );
    std::fprintf( stderr, "map3dgen: geometry: " );
    std::vfprintf( stderr, pFormat, Arguments );
    std::fprintf( stderr, "\n" );
    va_end( Arguments );
}

struct SGeomDeleter
{
    void operator()( GEOSGeometry* p ) const
    {
        if ( p )
            GEOSGeom_destroy( p );
    }
};
typedef std::unique_ptr<GEOSGeometry, SGeomDeleter> TGeom;

struct SPreparedDeleter
{
    void operator()( const GEOSPreparedGeometry* p ) const
    {
        if ( p )
            GEOSPreparedGeom_destroy( p );
    }
};
typedef std::unique_ptr<const GEOSPreparedGeometry, SPreparedDeleter> TPrepared;

TGeom LineOf( const std::vector<SPoint>& Points )
{
    GEOSCoordSequence* pSequence = GEOSCoordSeq_create( unsigned( Points.size() ), 2 );
    for ( size_t i = 0; i < Points.size(); ++i )
        GEOSCoordSeq_setXY( pSequence, unsigned( i ), Points[i].x, Points[i].z );
    return TGeom( GEOSGeom_createLineString( pSequence ) );
}

TGeom PointOf( double x, double z )
{
    return TGeom( GEOSGeom_createPointFromXY( x, z ) );
}

// A collection of the geometries, which it takes.
TGeom CollectionOf( std::vector<TGeom>& Parts, int nType = GEOS_GEOMETRYCOLLECTION )
{
    std::vector<GEOSGeometry*> Raw;
    for ( TGeom& Part : Parts )
        Raw.push_back( Part.release() );
    Parts.clear();
    return TGeom( GEOSGeom_createCollection( nType, Raw.data(), unsigned( Raw.size() ) ) );
}

TGeom UnionOf( std::vector<TGeom>& Parts )
{
    if ( Parts.empty() )
        return TGeom( GEOSGeom_createEmptyPolygon() );
    TGeom All = CollectionOf( Parts );
    return TGeom( GEOSUnaryUnion( All.get() ) );
}

TGeom Clone( const GEOSGeometry* p )
{
    return TGeom( GEOSGeom_clone( p ) );
}

// The polygons of a polygon or a collection of them.
std::vector<const GEOSGeometry*> PolygonsOf( const GEOSGeometry* p )
{
    std::vector<const GEOSGeometry*> Result;
    if ( !p || GEOSisEmpty( p ) )
        return Result;
    if ( GEOSGeomTypeId( p ) == GEOS_POLYGON )
        Result.push_back( p );
    else if ( GEOSGeomTypeId( p ) == GEOS_MULTIPOLYGON || GEOSGeomTypeId( p ) == GEOS_GEOMETRYCOLLECTION )
        for ( int i = 0; i < GEOSGetNumGeometries( p ); ++i )
            for ( const GEOSGeometry* q : PolygonsOf( GEOSGetGeometryN( p, i ) ) )
                Result.push_back( q );
    return Result;
}

// Only the polygons of a result (an intersection may add lines and points
// where shapes touch).
TGeom AreaOnly( TGeom Geometry )
{
    if ( Geometry && GEOSGeomTypeId( Geometry.get() ) == GEOS_POLYGON )
        return Geometry;
    std::vector<TGeom> Parts;
    for ( const GEOSGeometry* p : PolygonsOf( Geometry.get() ) )
        Parts.push_back( Clone( p ) );
    return CollectionOf( Parts, GEOS_MULTIPOLYGON );
}

std::vector<SPoint> PointsOf( const GEOSGeometry* pLine )
{
    const GEOSCoordSequence* pSequence = GEOSGeom_getCoordSeq( pLine );
    unsigned n = 0;
    GEOSCoordSeq_getSize( pSequence, &n );
    std::vector<SPoint> Points( n );
    for ( unsigned i = 0; i < n; ++i )
        GEOSCoordSeq_getXY( pSequence, i, &Points[i].x, &Points[i].z );
    return Points;
}

// ---------------------------------------------------------------------------
// The shorelines and the land they enclose

struct SShore
{
    double fWest = 0, fEast = 0, fSouth = 0, fNorth = 0;
    std::vector<std::vector<SPoint>> Pieces; // longitude, latitude
};

bool ReadShore( const std::filesystem::path& Path, SShore& Shore )
{
    std::vector<std::string> Lines;
    if ( !ReadLines( Path, Lines ) || Lines.empty() )
        return false;
    const std::vector<std::string> Head = Fields( Lines[0] );
    if ( Head.size() != 5 || Head[0] != "region" )
    {
        std::cerr << "map3dgen: " << Path << " does not start with its region line\n";
        return false;
    }
    Shore.fWest = std::stod( Head[1] );
    Shore.fEast = std::stod( Head[2] );
    Shore.fSouth = std::stod( Head[3] );
    Shore.fNorth = std::stod( Head[4] );
    for ( size_t l = 1; l < Lines.size(); ++l )
    {
        const std::vector<std::string> f = Fields( Lines[l] );
        if ( !f.empty() && f[0] == ">" )
            Shore.Pieces.emplace_back();
        else if ( f.size() == 2 && !Shore.Pieces.empty() )
            Shore.Pieces.back().push_back( { std::stod( f[0] ), std::stod( f[1] ) } );
        else
        {
            std::cerr << "map3dgen: cannot read the line \"" << Lines[l] << "\" of " << Path << "\n";
            return false;
        }
    }
    return true;
}

// The extent's edge in map space, closed.
std::vector<SPoint> ExtentRing( double fWest, double fEast, double fSouth, double fNorth )
{
    const SPoint a = { MapX( fWest ), MapZ( fSouth ) }, b = { MapX( fWest ), MapZ( fNorth ) },
                 c = { MapX( fEast ), MapZ( fNorth ) }, d = { MapX( fEast ), MapZ( fSouth ) };
    return { a, b, c, d, a };
}

// The land: the shorelines and the extent's edge cut the extent into faces;
// land and water alternate across every shoreline, and the face at the
// extent's western edge in the middle of the Atlantic is water.
TGeom MakeLand( const SShore& Shore )
{
    std::vector<TGeom> Lines;
    for ( const std::vector<SPoint>& Piece : Shore.Pieces )
    {
        if ( Piece.size() < 2 )
            continue;
        std::vector<SPoint> Points;
        for ( const SPoint& p : Piece )
            Points.push_back( { MapX( p.x ), MapZ( p.z ) } );
        Lines.push_back( LineOf( Points ) );
    }
    Lines.push_back( LineOf( ExtentRing( Shore.fWest, Shore.fEast, Shore.fSouth, Shore.fNorth ) ) );
    const TGeom Noded = UnionOf( Lines );
    const GEOSGeometry* pNoded = Noded.get();
    const TGeom Faces( GEOSPolygonize( &pNoded, 1 ) );
    const std::vector<const GEOSGeometry*> Polygons = PolygonsOf( Faces.get() );
    // The faces on either side of every edge.
    std::map<std::array<double, 4>, std::vector<int>> EdgeFaces;
    for ( size_t f = 0; f < Polygons.size(); ++f )
    {
        std::vector<const GEOSGeometry*> Rings = { GEOSGetExteriorRing( Polygons[f] ) };
        for ( int i = 0; i < GEOSGetNumInteriorRings( Polygons[f] ); ++i )
            Rings.push_back( GEOSGetInteriorRingN( Polygons[f], i ) );
        for ( const GEOSGeometry* pRing : Rings )
        {
            const std::vector<SPoint> Points = PointsOf( pRing );
            for ( size_t k = 0; k + 1 < Points.size(); ++k )
            {
                std::array<double, 4> Key = { Points[k].x, Points[k].z, Points[k + 1].x, Points[k + 1].z };
                if ( std::make_pair( Key[2], Key[3] ) < std::make_pair( Key[0], Key[1] ) )
                    Key = { Key[2], Key[3], Key[0], Key[1] };
                EdgeFaces[Key].push_back( int( f ) );
            }
        }
    }
    std::vector<std::set<int>> Across( Polygons.size() );
    for ( const auto& [Key, Sides] : EdgeFaces )
        if ( Sides.size() == 2 && Sides[0] != Sides[1] )
        {
            Across[size_t( Sides[0] )].insert( Sides[1] );
            Across[size_t( Sides[1] )].insert( Sides[0] );
        }
    std::vector<int> Kind( Polygons.size(), -1 ); // 0 water, 1 land
    const TGeom Atlantic = PointOf( MapX( Shore.fWest + 0.05 ), MapZ( ( Shore.fSouth + Shore.fNorth ) / 2 ) );
    std::queue<int> Queue;
    for ( size_t f = 0; f < Polygons.size(); ++f )
        if ( GEOSContains( Polygons[f], Atlantic.get() ) == 1 )
        {
            Kind[f] = 0;
            Queue.push( int( f ) );
        }
    while ( !Queue.empty() )
    {
        const int f = Queue.front();
        Queue.pop();
        for ( int g : Across[size_t( f )] )
            if ( Kind[size_t( g )] < 0 )
            {
                Kind[size_t( g )] = 1 - Kind[size_t( f )];
                Queue.push( g );
            }
            else if ( Kind[size_t( g )] == Kind[size_t( f )] )
                std::cerr << "map3dgen: a shoreline with the same kind on both sides\n";
    }
    std::vector<TGeom> Land;
    for ( size_t f = 0; f < Polygons.size(); ++f )
        if ( Kind[f] == 1 )
            Land.push_back( Clone( Polygons[f] ) );
        else if ( Kind[f] < 0 )
            std::cerr << "map3dgen: a face of the shorelines that no shoreline reaches\n";
    return UnionOf( Land );
}

// The hand-set fixes: a strip along each line becomes land or water.
TGeom ApplyFixes( const SFacts& Facts, TGeom Land )
{
    for ( const SFix& Fix : Facts.Fixes )
    {
        const TGeom Line = LineOf( { { MapX( Fix.fLon1 ), MapZ( Fix.fLat1 ) }, { MapX( Fix.fLon2 ), MapZ( Fix.fLat2 ) } } );
        const TGeom Strip( GEOSBufferWithStyle( Line.get(), 0.025, 4, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0 ) );
        Land = TGeom( Fix.bLand ? GEOSUnion( Land.get(), Strip.get() ) : GEOSDifference( Land.get(), Strip.get() ) );
    }
    return AreaOnly( std::move( Land ) );
}

// The grid's cells whose centres lie on land.
void RasterizeLand( const SShore& Shore, const GEOSGeometry* pLand, SGrid& Grid )
{
    Grid.fWest = Shore.fWest;
    Grid.fEast = Shore.fEast;
    Grid.fSouth = Shore.fSouth;
    Grid.fNorth = Shore.fNorth;
    Grid.fStep = 0.1;
    Grid.nColumns = int( std::lround( ( Grid.fEast - Grid.fWest ) / Grid.fStep ) );
    Grid.nRows = int( std::lround( ( Grid.fNorth - Grid.fSouth ) / Grid.fStep ) );
    Grid.Land.assign( size_t( Grid.nColumns ) * size_t( Grid.nRows ), 0 );
    const TPrepared Prepared( GEOSPrepare( pLand ) );
    for ( int r = 0; r < Grid.nRows; ++r )
        for ( int c = 0; c < Grid.nColumns; ++c )
        {
            const TGeom Point = PointOf( MapX( Grid.Lon( c + 0.5 ) ), MapZ( Grid.Lat( r + 0.5 ) ) );
            Grid.Land[Grid.Index( c, r )] = GEOSPreparedContains( Prepared.get(), Point.get() ) == 1 ? 1 : 0;
        }
}

// ---------------------------------------------------------------------------
// Smooth regions from the shared-out cells

SPoint Mix( const SPoint& a, const SPoint& b, double t )
{
    return { a.x + ( b.x - a.x ) * t, a.z + ( b.z - a.z ) * t };
}

// A line through the corners of grid cells made smooth: through the middles
// of its steps, then averaged with its neighbours a few times and its
// corners cut once. The ends of an open line stay where they are, so that
// the lines meeting there still meet.
std::vector<SPoint> SmoothLine( const std::vector<SPoint>& Corners, bool bClosed )
{
    std::vector<SPoint> p;
    if ( !bClosed )
        p.push_back( Corners.front() );
    for ( size_t k = 0; k + 1 < Corners.size(); ++k )
        p.push_back( Mix( Corners[k], Corners[k + 1], 0.5 ) );
    if ( !bClosed )
        p.push_back( Corners.back() );
    const size_t n = p.size();
    if ( n < 3 )
        return p;
    for ( int nPass = 0; nPass < 3; ++nPass )
    {
        std::vector<SPoint> q = p;
        for ( size_t k = 0; k < n; ++k )
        {
            if ( !bClosed && ( k == 0 || k + 1 == n ) )
                continue;
            const SPoint& a = p[( k + n - 1 ) % n];
            const SPoint& b = p[( k + 1 ) % n];
            q[k] = { ( a.x + 2 * p[k].x + b.x ) / 4, ( a.z + 2 * p[k].z + b.z ) / 4 };
        }
        p = q;
    }
    std::vector<SPoint> Cut;
    if ( !bClosed )
        Cut.push_back( p.front() );
    for ( size_t k = 0; k < ( bClosed ? n : n - 1 ); ++k )
    {
        const SPoint& a = p[k];
        const SPoint& b = p[( k + 1 ) % n];
        Cut.push_back( Mix( a, b, 0.25 ) );
        Cut.push_back( Mix( a, b, 0.75 ) );
    }
    if ( !bClosed )
        Cut.push_back( p.back() );
    else
        Cut.push_back( Cut.front() );
    return Cut;
}

// The regions of a partition of the grid's cells (each cell's value), as
// smooth polygons that cover the extent without gaps or overlaps: the
// borders between values are traced from corner to corner of the cells,
// cut into lines where three regions meet, each line smoothed once for both
// its sides, and the faces the lines enclose given to the value of the
// cell under them.
std::map<int, TGeom> SmoothRegions( const SGrid& Grid, const std::vector<int>& Value )
{
    const int C = Grid.nColumns, R = Grid.nRows;
    auto At = [&]( int c, int r ) { return Value[Grid.Index( c, r )]; };
    // Edges of the lattice of corners: vertical edge (i, r) from corner
    // (i, r) to (i, r + 1); horizontal edge (c, j) from (c, j) to (c + 1, j).
    auto VerticalBorder = [&]( int i, int r ) { return i == 0 || i == C || At( i - 1, r ) != At( i, r ); };
    auto HorizontalBorder = [&]( int c, int j ) { return j == 0 || j == R || At( c, j - 1 ) != At( c, j ); };
    const size_t nVertical = size_t( C + 1 ) * size_t( R ), nHorizontal = size_t( C ) * size_t( R + 1 );
    std::vector<char> Used( nVertical + nHorizontal, 0 );
    auto VerticalId = [&]( int i, int r ) { return size_t( i ) * size_t( R ) + size_t( r ); };
    auto HorizontalId = [&]( int c, int j ) { return nVertical + size_t( j ) * size_t( C ) + size_t( c ); };
    struct SStep
    {
        size_t nEdge;
        int i, j; // the corner at the other end
    };
    auto Steps = [&]( int i, int j ) {
        std::vector<SStep> Result;
        if ( j > 0 && VerticalBorder( i, j - 1 ) )
            Result.push_back( { VerticalId( i, j - 1 ), i, j - 1 } );
        if ( j < R && VerticalBorder( i, j ) )
            Result.push_back( { VerticalId( i, j ), i, j + 1 } );
        if ( i > 0 && HorizontalBorder( i - 1, j ) )
            Result.push_back( { HorizontalId( i - 1, j ), i - 1, j } );
        if ( i < C && HorizontalBorder( i, j ) )
            Result.push_back( { HorizontalId( i, j ), i + 1, j } );
        return Result;
    };
    auto IsJoint = [&]( int i, int j ) {
        const bool bCorner = ( i == 0 || i == C ) && ( j == 0 || j == R );
        return bCorner || Steps( i, j ).size() != 2;
    };
    auto Corner = [&]( int i, int j ) { return SPoint{ MapX( Grid.Lon( i ) ), MapZ( Grid.Lat( j ) ) }; };
    std::vector<TGeom> Lines;
    auto Trace = [&]( int i0, int j0, const SStep& First ) {
        std::vector<SPoint> Points = { Corner( i0, j0 ) };
        SStep Step = First;
        for ( ;; )
        {
            Used[Step.nEdge] = 1;
            Points.push_back( Corner( Step.i, Step.j ) );
            if ( ( Step.i == i0 && Step.j == j0 ) || IsJoint( Step.i, Step.j ) )
                break;
            bool bFound = false;
            for ( const SStep& Next : Steps( Step.i, Step.j ) )
                if ( !Used[Next.nEdge] )
                {
                    Step = Next;
                    bFound = true;
                    break;
                }
            if ( !bFound )
                break;
        }
        const bool bClosed = Points.front().x == Points.back().x && Points.front().z == Points.back().z &&
                             !IsJoint( i0, j0 );
        std::vector<SPoint> Smooth = SmoothLine( Points, bClosed );
        TGeom Line = LineOf( Smooth );
        TGeom Simple( GEOSSimplify( Line.get(), 0.003 ) );
        Lines.push_back( bClosed && GEOSGeomGetNumPoints( Simple.get() ) < 5 ? std::move( Line ) : std::move( Simple ) );
    };
    for ( int j = 0; j <= R; ++j )
        for ( int i = 0; i <= C; ++i )
            if ( IsJoint( i, j ) )
                for ( const SStep& Step : Steps( i, j ) )
                    if ( !Used[Step.nEdge] )
                        Trace( i, j, Step );
    // Closed borders that meet no other: islands of one value in another.
    for ( int j = 0; j <= R; ++j )
        for ( int i = 0; i <= C; ++i )
            for ( const SStep& Step : Steps( i, j ) )
                if ( !Used[Step.nEdge] )
                    Trace( i, j, Step );
    const TGeom Noded = UnionOf( Lines );
    const GEOSGeometry* pNoded = Noded.get();
    const TGeom Faces( GEOSPolygonize( &pNoded, 1 ) );
    std::map<int, std::vector<TGeom>> Parts;
    for ( const GEOSGeometry* pFace : PolygonsOf( Faces.get() ) )
    {
        const TGeom Inside( GEOSPointOnSurface( pFace ) );
        double x = 0, z = 0;
        GEOSGeomGetX( Inside.get(), &x );
        GEOSGeomGetY( Inside.get(), &z );
        const double fLon = CENTRE_LON + x / ( std::cos( MEAN_LAT * M_PI / 180.0 ) * SCALE );
        const double fLat = CENTRE_LAT + z / SCALE;
        const int c = std::clamp( Grid.Column( fLon ), 0, C - 1 ), r = std::clamp( Grid.Row( fLat ), 0, R - 1 );
        Parts[At( c, r )].push_back( Clone( pFace ) );
    }
    std::map<int, TGeom> Regions;
    for ( auto& [Owner, Pieces] : Parts )
        Regions[Owner] = AreaOnly( UnionOf( Pieces ) );
    return Regions;
}

// ---------------------------------------------------------------------------
// The provinces' areas

struct SAreas
{
    std::vector<TGeom> Province; // by province
    TGeom Wasteland;             // land of no province
    TGeom Lakes;                 // water of no province
    std::map<int, TGeom> LandRegions, SeaRegions;
};

// Each cell's value spread over the cells of the other kind, to the
// nearest cell of the kind that has one: a partition of the whole extent.
std::vector<int> Spread( const SGrid& Grid, const std::vector<int>& Owner, bool bLand )
{
    std::vector<int> Value( Owner.size(), NO_WATER - 1 );
    std::queue<size_t> Queue;
    for ( size_t i = 0; i < Owner.size(); ++i )
        if ( bool( Grid.Land[i] ) == bLand )
        {
            Value[i] = Owner[i];
            Queue.push( i );
        }
    Flood( Grid, Queue, [&]( size_t i, size_t j ) {
        if ( Value[j] != NO_WATER - 1 )
            return false;
        Value[j] = Value[i];
        return true;
    } );
    return Value;
}

// Whether the centre of one of the cells lies inside the area.
bool HoldsACell( const GEOSGeometry* pArea, const SGrid& Grid, const std::vector<SCell>& Cells )
{
    const TPrepared Prepared( GEOSPrepare( pArea ) );
    double x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    GEOSGeom_getXMin( pArea, &x0 );
    GEOSGeom_getYMin( pArea, &z0 );
    GEOSGeom_getXMax( pArea, &x1 );
    GEOSGeom_getYMax( pArea, &z1 );
    for ( const SCell& Cell : Cells )
    {
        const SPoint p = CellCentre( Grid, Cell );
        if ( p.x < x0 || p.x > x1 || p.z < z0 || p.z > z1 )
            continue;
        const TGeom Point = PointOf( p.x, p.z );
        if ( GEOSPreparedContains( Prepared.get(), Point.get() ) == 1 )
            return true;
    }
    return false;
}

// The provinces: the land of each land province's smooth region, the water
// of each sea province's. A piece that holds none of the province's cells
// (an islet beside its coast, a bay too small for the grid) belongs to no
// province.
SAreas MakeAreas( const SFacts& Facts, const SGrid& Grid, const std::vector<int>& Owner, const SPlaces& Places,
                  const GEOSGeometry* pLand )
{
    SAreas Areas;
    Areas.LandRegions = SmoothRegions( Grid, Spread( Grid, Owner, true ) );
    Areas.SeaRegions = SmoothRegions( Grid, Spread( Grid, Owner, false ) );
    std::vector<TGeom> Wasteland, Lakes;
    Areas.Province.resize( Facts.Provinces.size() );
    for ( auto* pRegions : { &Areas.LandRegions, &Areas.SeaRegions } )
        for ( const auto& [nOwner, Region] : *pRegions )
        {
            const bool bLand = pRegions == &Areas.LandRegions;
            TGeom Area = AreaOnly( TGeom( bLand ? GEOSIntersection( Region.get(), pLand )
                                                : GEOSDifference( Region.get(), pLand ) ) );
            std::vector<TGeom>& Nobody = bLand ? Wasteland : Lakes;
            if ( nOwner < 0 )
            {
                Nobody.push_back( std::move( Area ) );
                continue;
            }
            std::vector<TGeom> Kept;
            for ( const GEOSGeometry* pPiece : PolygonsOf( Area.get() ) )
                ( HoldsACell( pPiece, Grid, Places.Cells[size_t( nOwner )] ) ? Kept : Nobody ).push_back( Clone( pPiece ) );
            Areas.Province[size_t( nOwner )] = UnionOf( Kept );
        }
    for ( TGeom& Area : Areas.Province )
        if ( !Area )
            Area = TGeom( GEOSGeom_createEmptyPolygon() );
    Areas.Wasteland = UnionOf( Wasteland );
    Areas.Lakes = UnionOf( Lakes );
    return Areas;
}

// Cells whose centres lie outside their province's area, or close to its
// edge, are no place for its name or its markers.
void KeepInside( SPlaces& Places, const SGrid& Grid, const SAreas& Areas )
{
    for ( size_t p = 0; p < Areas.Province.size(); ++p )
    {
        TGeom Shrunk( GEOSBuffer( Areas.Province[p].get(), -0.03, 2 ) );
        if ( GEOSisEmpty( Shrunk.get() ) == 1 )
            Shrunk = Clone( Areas.Province[p].get() );
        const TPrepared Prepared( GEOSPrepare( Shrunk.get() ) );
        for ( size_t i = 0; i < Places.Cells[p].size(); ++i )
        {
            const SPoint c = CellCentre( Grid, Places.Cells[p][i] );
            const TGeom Point = PointOf( c.x, c.z );
            if ( GEOSPreparedContains( Prepared.get(), Point.get() ) != 1 )
                Places.Depth[p][i] = -1;
        }
    }
}

// The pairs of provinces whose areas share a border of some length (a
// touch at a point is no border).
std::set<std::pair<int, int>> BorderingPairs( const SAreas& Areas )
{
    const double fTolerance = 1e-6, fMinLength = 0.01;
    std::vector<TGeom> Boundaries, Widened;
    for ( const TGeom& Area : Areas.Province )
    {
        Boundaries.push_back( TGeom( GEOSBoundary( Area.get() ) ) );
        Widened.push_back( TGeom( GEOSBuffer( Boundaries.back().get(), fTolerance, 2 ) ) );
    }
    std::set<std::pair<int, int>> Pairs;
    for ( size_t a = 0; a < Areas.Province.size(); ++a )
        for ( size_t b = a + 1; b < Areas.Province.size(); ++b )
        {
            if ( GEOSIntersects( Widened[a].get(), Widened[b].get() ) != 1 )
                continue;
            const TGeom Shared( GEOSIntersection( Boundaries[a].get(), Widened[b].get() ) );
            double fLength = 0;
            GEOSLength( Shared.get(), &fLength );
            if ( fLength > fMinLength )
                Pairs.insert( { int( a ), int( b ) } );
        }
    return Pairs;
}

// ---------------------------------------------------------------------------
// Meshes of the areas

// A mesh whose corners are shared by the faces that meet there with the
// same normal.
class CMeshBuilder
{
public:
    SMesh Mesh;

    unsigned Corner( const SVec& p, const SVec& n )
    {
        const auto Key = std::make_tuple( p.x, p.y, p.z, n.x, n.y, n.z );
        const auto Found = _Index.find( Key );
        if ( Found != _Index.end() )
            return Found->second;
        const unsigned i = unsigned( Mesh.Positions.size() );
        Mesh.Positions.push_back( p );
        Mesh.Normals.push_back( n );
        _Index.emplace( Key, i );
        return i;
    }
    // Corners in clockwise order seen from the side the normal points to.
    void Triangle( const SVec& a, const SVec& b, const SVec& c, const SVec& n, unsigned nMaterial )
    {
        for ( const SVec& p : { a, b, c } )
            Mesh.Indices.push_back( Corner( p, n ) );
        Mesh.FaceMaterials.push_back( nMaterial );
    }

private:
    std::map<std::tuple<float, float, float, float, float, float>, unsigned> _Index;
};

// The area's upper face at height y, in triangles that follow its outline.
void AddTop( CMeshBuilder& Builder, const GEOSGeometry* pArea, float y, unsigned nMaterial )
{
    for ( const GEOSGeometry* pPolygon : PolygonsOf( pArea ) )
    {
        const TGeom Triangles( GEOSConstrainedDelaunayTriangulation( pPolygon ) );
        for ( const GEOSGeometry* pTriangle : PolygonsOf( Triangles.get() ) )
        {
            const std::vector<SPoint> p = PointsOf( GEOSGetExteriorRing( pTriangle ) );
            if ( p.size() < 4 )
                continue;
            const double fArea = ( p[1].x - p[0].x ) * ( p[2].z - p[0].z ) - ( p[2].x - p[0].x ) * ( p[1].z - p[0].z );
            if ( std::abs( fArea ) < 1e-12 )
                continue;
            const SVec a = { float( p[0].x ), y, float( p[0].z ) };
            SVec b = { float( p[1].x ), y, float( p[1].z ) }, c = { float( p[2].x ), y, float( p[2].z ) };
            if ( fArea > 0 ) // counter-clockwise seen from above
                std::swap( b, c );
            Builder.Triangle( a, b, c, { 0, 1, 0 }, nMaterial );
        }
    }
}

// Walls from the area's outline down to the sea, facing out, along the
// stretches of the outline that lie on the edge (every stretch without one).
void AddWalls( CMeshBuilder& Builder, const GEOSGeometry* pArea, const GEOSPreparedGeometry* pEdge, float fHeight,
               unsigned nMaterial )
{
    TGeom Normal = Clone( pArea );
    GEOSNormalize( Normal.get() ); // outer rings clockwise, holes counter-clockwise
    for ( const GEOSGeometry* pPolygon : PolygonsOf( Normal.get() ) )
    {
        std::vector<const GEOSGeometry*> Rings = { GEOSGetExteriorRing( pPolygon ) };
        for ( int i = 0; i < GEOSGetNumInteriorRings( pPolygon ); ++i )
            Rings.push_back( GEOSGetInteriorRingN( pPolygon, i ) );
        for ( const GEOSGeometry* pRing : Rings )
        {
            const std::vector<SPoint> p = PointsOf( pRing );
            for ( size_t k = 0; k + 1 < p.size(); ++k )
            {
                const SPoint& a = p[k];
                const SPoint& b = p[k + 1];
                const double dx = b.x - a.x, dz = b.z - a.z, fLength = std::hypot( dx, dz );
                if ( fLength < 1e-9 )
                    continue;
                if ( pEdge )
                {
                    const TGeom Middle = PointOf( ( a.x + b.x ) / 2, ( a.z + b.z ) / 2 );
                    if ( GEOSPreparedIntersects( pEdge, Middle.get() ) != 1 )
                        continue;
                }
                // Walking a clockwise ring, the outside is on the left.
                const SVec n = { float( -dz / fLength ), 0, float( dx / fLength ) };
                const SVec a0 = { float( a.x ), SEA_HEIGHT, float( a.z ) }, a1 = { float( a.x ), fHeight, float( a.z ) };
                const SVec b0 = { float( b.x ), SEA_HEIGHT, float( b.z ) }, b1 = { float( b.x ), fHeight, float( b.z ) };
                Builder.Triangle( b0, b1, a1, n, nMaterial );
                Builder.Triangle( b0, a1, a0, n, nMaterial );
            }
        }
    }
}

// The strip of the area along the region's outline: its borders, drawn in
// their own colour.
TGeom BorderStrip( const GEOSGeometry* pArea, const GEOSGeometry* pRegion, double fWidth )
{
    const TGeom Outline( GEOSBoundary( pRegion ) );
    const TGeom Wide( GEOSBufferWithStyle( Outline.get(), fWidth, 2, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5.0 ) );
    return AreaOnly( TGeom( GEOSIntersection( pArea, Wide.get() ) ) );
}

// A province's mesh: its area in the plain material (0) but for the strip
// along its borders (1), and for land the walls of its coasts (1).
SMesh ProvinceMesh( const GEOSGeometry* pArea, const GEOSGeometry* pRegion, const GEOSPreparedGeometry* pCoast,
                    bool bLand )
{
    CMeshBuilder Builder;
    const TGeom Strip = BorderStrip( pArea, pRegion, BORDER_WIDTH );
    const TGeom Inner = AreaOnly( TGeom( GEOSDifference( pArea, Strip.get() ) ) );
    const float fHeight = bLand ? LAND_HEIGHT : SEA_HEIGHT;
    AddTop( Builder, Inner.get(), fHeight, 0 );
    AddTop( Builder, Strip.get(), fHeight, 1 );
    if ( bLand )
        AddWalls( Builder, pArea, pCoast, fHeight, 1 );
    return Builder.Mesh;
}

// ---------------------------------------------------------------------------
// Names, markers and their places

// Every unit's marker is drawn at one scale of its figure, one at which
// each province holds its units, its name and its star apart, its units'
// figures reaching over its borders where they must. Liverpool sets it: its
// places span 0.41 by 0.67 under a name 0.86 wide; above 0.8 no place of its
// army, fleet, name and star leaves all four clear, and with Yorkshire's and
// Edinburgh's pieces about it SettleUnits finds room at 0.7, not at 0.75.
const double UNIT_SCALE = 0.7;
// A unit's marker as the default camera sees it: a figure about 0.9 wide
// at full scale, standing on its place, leaning away from the camera
// (north) on the screen.
const double UNIT_RADIUS = 0.42 * UNIT_SCALE, UNIT_LEAN = 0.3 * UNIT_SCALE;
// The supply centre's marker: a star whose points and rim reach 0.15 from
// its middle.
const double CENTRE_RADIUS = 0.15;
// The least room between two names of land, so that two neighbours' names
// never read as one name of two lines (about 6 pixels at 1024 x 768). A
// sea's name, in another setting, may come as close as touching.
const double NAME_GAP = 0.1;
// What each of a name's 45 sample points outside its province costs, in
// map units of distance from the name's anchor.
const double OUTSIDE_COST = 0.1;

struct SRect
{
    double x0 = 0, z0 = 0, x1 = 0, z1 = 0;

    SRect Moved( const SPoint& p ) const { return { x0 + p.x, z0 + p.z, x1 + p.x, z1 + p.z }; }
    bool Overlaps( const SRect& o ) const { return x0 < o.x1 && o.x0 < x1 && z0 < o.z1 && o.z0 < z1; }
    // Whether the two lie closer than the gap (or overlap).
    bool Near( const SRect& o, double fGap ) const
    {
        return x0 - fGap < o.x1 && o.x0 < x1 + fGap && z0 - fGap < o.z1 && o.z0 < z1 + fGap;
    }
    bool HitsDisc( const SPoint& c, double r ) const
    {
        const double x = std::clamp( c.x, x0, x1 ), z = std::clamp( c.z, z0, z1 );
        return ( x - c.x ) * ( x - c.x ) + ( z - c.z ) * ( z - c.z ) < r * r;
    }
};

// The province names in every language of the game, from the localisation
// table (8-bit text, one row a line: file;code;English;German;French;Swedish).
std::vector<std::vector<CString>> ReadNames( const std::filesystem::path& Path, const SFacts& Facts )
{
    std::vector<std::vector<CString>> Names( Facts.Provinces.size() );
    std::ifstream In( Path, std::ios::binary );
    std::string Line;
    while ( std::getline( In, Line ) )
    {
        if ( !Line.empty() && Line.back() == '\r' )
            Line.pop_back();
        std::vector<std::string> Cells;
        std::istringstream Stream( Line );
        std::string Cell;
        while ( std::getline( Stream, Cell, ';' ) )
            Cells.push_back( Cell );
        if ( Cells.size() < 6 || Cells[0] != "gamemodel\\map.cpp" )
            continue;
        const int p = Facts.FindProvince( Cells[1] );
        if ( p >= 0 && Names[size_t( p )].empty() )
            for ( size_t c = 2; c < 6; ++c )
                Names[size_t( p )].push_back( CString( Cells[c].c_str() ) );
    }
    for ( size_t p = 0; p < Names.size(); ++p )
        if ( Names[p].empty() )
            Names[p].push_back( CString( Facts.Provinces[p].Code.c_str() ) );
    return Names;
}

// Where the ink of a name lies as the map draws it (a picture of 128 x 64
// laid on 1.2 x 0.6 units), around the name's place.
SRect InkOf( const CString& Text )
{
    const platform::CTextImage Image = RenderMapText( Text, 128, 64 );
    int x0 = Image.GetWidth(), y0 = Image.GetHeight(), x1 = -1, y1 = -1;
    for ( int y = 0; y < Image.GetHeight(); ++y )
        for ( int x = 0; x < Image.GetWidth(); ++x )
            if ( Image.GetPixel( x, y ) >> 24 )
            {
                x0 = std::min( x0, x );
                y0 = std::min( y0, y );
                x1 = std::max( x1, x );
                y1 = std::max( y1, y );
            }
    if ( x1 < 0 )
        return {};
    return { -0.6 + 1.2 * x0 / 128.0, 0.3 - 0.6 * ( y1 + 1 ) / 64.0, -0.6 + 1.2 * ( x1 + 1 ) / 128.0, 0.3 - 0.6 * y0 / 64.0 };
}

// The markers on the map as discs, each with the province whose names and
// markers are placed together with it (-1: a marker that stays, a fleet's
// place on a coast).
struct SMarks
{
    struct SDisc
    {
        SPoint c;
        double r = 0;
        int nProvince = -1;
        int nCoastOf = -1; // the province of a fleet's place on a coast
    };
    std::vector<SDisc> Discs;

    // Whether the rectangle touches a marker (not those of nSkip).
    bool Hit( const SRect& r, int nSkip = -2 ) const
    {
        return std::any_of( Discs.begin(), Discs.end(),
                            [&]( const SDisc& d ) { return d.nProvince != nSkip && r.HitsDisc( d.c, d.r ); } );
    }
    // A unit's marker.
    void AddUnit( const SPoint& p, int nProvince = -1 )
    {
        for ( double t : { 0.0, 0.5, 1.0 } )
            Discs.push_back( { { p.x, p.z + UNIT_LEAN * t }, UNIT_RADIUS, nProvince } );
    }
    void AddCentre( const SPoint& p, int nProvince = -1 ) { Discs.push_back( { p, CENTRE_RADIUS, nProvince } ); }
    // The markers near a point (within fReach of their edge), those of
    // nSkip left out.
    SMarks Near( const SPoint& p, double fReach, int nSkip ) const
    {
        SMarks Result;
        for ( const SDisc& d : Discs )
            if ( d.nProvince != nSkip && ( nSkip < 0 || d.nCoastOf != nSkip ) && std::hypot( d.c.x - p.x, d.c.z - p.z ) < fReach + d.r )
                Result.Discs.push_back( d );
        return Result;
    }
};

// Whether a unit's marker at the point would touch one of the rectangles.
bool UnitHits( const SPoint& p, const std::vector<SRect>& Rects )
{
    SMarks Unit;
    Unit.AddUnit( p );
    return std::any_of( Rects.begin(), Rects.end(), [&]( const SRect& r ) { return Unit.Hit( r ); } );
}

// The supply centre's marker of a province beside its units: the cell
// nearest south-east of the army's place where the star touches no unit of
// the province and none of the rectangles (names already placed).
SPoint CentreBeside( const SGrid& Grid, const SPlaces& Places, size_t p, const SPoint& Army, const SMarks& Own,
                     const std::vector<SRect>& Rects )
{
    double fBest = 1e30;
    SPoint Best = CellCentre( Grid, NearestCell( Grid, Places, int( p ), Army, 1 ) );
    const SPoint Wish = { Army.x + UNIT_RADIUS, Army.z - UNIT_RADIUS };
    for ( size_t i = 0; i < Places.Cells[p].size(); ++i )
    {
        if ( Places.Depth[p][i] < 1 )
            continue;
        const SPoint c = CellCentre( Grid, Places.Cells[p][i] );
        const SRect Mark = { c.x - CENTRE_RADIUS, c.z - CENTRE_RADIUS, c.x + CENTRE_RADIUS, c.z + CENTRE_RADIUS };
        double f = std::hypot( c.x - Wish.x, c.z - Wish.z ) + ( Own.Hit( Mark ) ? 100 : 0 );
        for ( const SRect& r : Rects )
            if ( r.HitsDisc( c, CENTRE_RADIUS ) )
                f += 100;
        if ( f < fBest )
        {
            fBest = f;
            Best = c;
        }
    }
    return Best;
}

// Where the names and the markers that move with them go. A province's
// army (or a sea's fleet) stands at Unit, its supply centre at Centre; a
// fleet on a coast stays where it is.
struct SLayout
{
    std::vector<SPoint> Label, Unit, Centre;
};

// The names' places: each as near its province's anchor as it can be, with
// its middle inside its province (the ink may run beyond a small one's
// outline), off every marker and off every name placed before, the
// provinces with the least room first. The room a name takes is its widest
// form in the four languages. Where no place near the anchor is free of
// markers, the province's own army and supply centre move aside so that
// the name and both fit.
SLayout PlaceLabels( const SFacts& Facts, const SGrid& Grid, const std::vector<int>& Owner, const SPlaces& Places,
                     const std::vector<SPoint>& Anchor, const std::vector<SPoint>& Centre,
                     const std::vector<std::vector<SPoint>>& Coasts, SMarks& Marks, const std::vector<SRect>& Room )
{
    const size_t n = Facts.Provinces.size();
    const auto LandNames = [&]( size_t a, size_t b ) { return !Facts.Provinces[a].IsSea() && !Facts.Provinces[b].IsSea(); };
    SLayout Layout;
    Layout.Label.resize( n );
    Layout.Unit = Anchor;
    Layout.Centre = Centre;
    std::vector<size_t> Order( n );
    for ( size_t p = 0; p < n; ++p )
        Order[p] = p;
    std::stable_sort( Order.begin(), Order.end(),
                      [&]( size_t a, size_t b ) { return Places.Cells[a].size() < Places.Cells[b].size(); } );
    std::vector<SRect> Placed;
    std::vector<size_t> PlacedOf; // the province of each name placed
    auto OwnerAt = [&]( double x, double z ) {
        const double fLon = CENTRE_LON + x / ( std::cos( MEAN_LAT * M_PI / 180.0 ) * SCALE );
        const double fLat = CENTRE_LAT + z / SCALE;
        const int c = Grid.Column( fLon ), r = Grid.Row( fLat );
        return Grid.Inside( c, r ) ? Owner[Grid.Index( c, r )] : NO_WATER - 1;
    };
    const double fReach = 3.0;
    // The best place for p's name among the markers; its cost comes back
    // (1000 or more: it touches a marker or a name).
    auto BestLabel = [&]( size_t p, const SMarks& Near, double& fCost ) {
        fCost = 1e30;
        SPoint Best = Anchor[p];
        for ( size_t i = 0; i < Places.Cells[p].size(); ++i )
        {
            if ( Places.Depth[p][i] < 0 )
                continue;
            const SPoint c = CellCentre( Grid, Places.Cells[p][i] );
            const double fDistance = std::hypot( c.x - Anchor[p].x, c.z - Anchor[p].z );
            if ( fDistance > 2.0 )
                continue;
            const SRect r = Room[p].Moved( c );
            double f = fDistance + ( Near.Hit( r ) ? 1000 : 0 );
            for ( size_t o = 0; o < Placed.size(); ++o )
                if ( r.Near( Placed[o], LandNames( p, PlacedOf[o] ) ? NAME_GAP : 0.0 ) )
                    f += 1000;
            if ( f >= fCost )
                continue;
            // Letters over a border read badly and seem to name the
            // neighbour: a place wholly inside the province is worth a walk.
            int nOutside = 0;
            for ( int u = 0; u <= 8; ++u )
                for ( int v = 0; v <= 4; ++v )
                    if ( OwnerAt( r.x0 + ( r.x1 - r.x0 ) * u / 8, r.z0 + ( r.z1 - r.z0 ) * v / 4 ) != int( p ) )
                        ++nOutside;
            f += OUTSIDE_COST * nOutside;
            if ( f < fCost )
            {
                fCost = f;
                Best = c;
            }
        }
        return Best;
    };
    for ( size_t p : Order )
    {
        const SMarks Near = Marks.Near( Anchor[p], fReach, -2 );
        double fCost = 0;
        Layout.Label[p] = BestLabel( p, Near, fCost );
        // The province's own army or fleet at the anchor, and its centre.
        std::vector<size_t> Movable;
        for ( size_t d = 0; d < Marks.Discs.size(); ++d )
            if ( Marks.Discs[d].nProvince == int( p ) )
                Movable.push_back( d );
        if ( fCost >= 1000 && !Movable.empty() )
        {
            const bool bUnit = std::any_of( Movable.begin(), Movable.end(), [&]( size_t d ) { return Marks.Discs[d].r == UNIT_RADIUS; } );
            const bool bCentre = Facts.Provinces[p].bSupplyCenter;
            const SMarks Others = Marks.Near( Anchor[p], fReach, int( p ) );
            double fBest = fCost;
            for ( size_t i = 0; i < Places.Cells[p].size(); ++i )
            {
                const SCell& Cell = Places.Cells[p][i];
                if ( Places.Depth[p][i] < 1 || Cell.c % 2 != 0 || Cell.r % 2 != 0 )
                    continue;
                const SPoint u = bUnit ? CellCentre( Grid, Cell ) : Anchor[p];
                const double fMove = std::hypot( u.x - Anchor[p].x, u.z - Anchor[p].z );
                if ( fMove > 2.0 || fMove >= fBest || ( bUnit && UnitHits( u, Placed ) ) )
                    continue;
                SMarks Own;
                if ( bUnit )
                    Own.AddUnit( u );
                SMarks Both = Others;
                Both.Discs.insert( Both.Discs.end(), Own.Discs.begin(), Own.Discs.end() );
                for ( const SPoint& q : Coasts[p] )
                {
                    Own.AddUnit( q );
                    Both.AddUnit( q );
                }
                const SPoint c = bCentre ? CentreBeside( Grid, Places, p, u, Own, Placed ) : SPoint{};
                if ( bCentre )
                    Both.AddCentre( c );
                double fLabel = 0;
                const SPoint l = BestLabel( p, Both, fLabel );
                if ( fMove + fLabel < fBest )
                {
                    fBest = fMove + fLabel;
                    Layout.Label[p] = l;
                    Layout.Unit[p] = u;
                    if ( bCentre )
                        Layout.Centre[p] = c;
                }
                if ( !bUnit )
                    break; // only the centre moves: one try
            }
            // The province's markers where they now stand.
            Marks.Discs.erase( std::remove_if( Marks.Discs.begin(), Marks.Discs.end(),
                                               [&]( const SMarks::SDisc& d ) {
                                                   return d.nProvince == int( p ) || d.nCoastOf == int( p );
                                               } ),
                               Marks.Discs.end() );
            if ( bUnit )
                Marks.AddUnit( Layout.Unit[p], int( p ) );
            for ( const SPoint& q : Coasts[p] )
            {
                Marks.AddUnit( q );
                for ( size_t d = Marks.Discs.size() - 3; d < Marks.Discs.size(); ++d )
                    Marks.Discs[d].nCoastOf = int( p );
            }
            if ( bCentre )
                Marks.AddCentre( Layout.Centre[p], int( p ) );
        }
        Placed.push_back( Room[p].Moved( Layout.Label[p] ) );
        PlacedOf.push_back( p );
    }
    return Layout;
}

// Markers that still touch a name move to the nearest place of their
// province where they touch none: a fleet on a coast stays by its shore
// (Shore: the province's cells on the seas of each coast), a supply centre
// off its province's units. Where a province has no such place, the marker
// stays for SettleUnits.
void ClearNames( const SFacts& Facts, const SGrid& Grid, const SPlaces& Places, const std::vector<SRect>& Names,
                 const std::map<std::string, std::vector<SPoint>>& Shore, std::map<std::string, SPoint>& LocationPoint,
                 std::vector<SPoint>& Centre )
{
    const double fShoreReach = 0.15;
    for ( const SLocation& Location : Facts.Locations )
    {
        SPoint& q = LocationPoint[Location.Name];
        if ( !UnitHits( q, Names ) )
            continue;
        const size_t p = size_t( Location.nProvince );
        const auto Coast = Shore.find( Location.Name );
        double fBest = 1e30;
        SPoint Best = q;
        for ( const int nDepth : { 1, 0 } )
        {
            for ( size_t i = 0; i < Places.Cells[p].size(); ++i )
            {
                if ( Places.Depth[p][i] < nDepth )
                    continue;
                const SPoint c = CellCentre( Grid, Places.Cells[p][i] );
                const double f = std::hypot( c.x - q.x, c.z - q.z );
                if ( f >= fBest || UnitHits( c, Names ) )
                    continue;
                if ( Coast != Shore.end() &&
                     std::none_of( Coast->second.begin(), Coast->second.end(),
                                   [&]( const SPoint& s ) { return std::hypot( s.x - c.x, s.z - c.z ) <= fShoreReach; } ) )
                    continue;
                fBest = f;
                Best = c;
            }
            if ( fBest < 1e29 )
                break;
        }
        q = Best;
    }
    for ( size_t p = 0; p < Facts.Provinces.size(); ++p )
    {
        auto Touches = [&]( const SPoint& c ) {
            return std::any_of( Names.begin(), Names.end(), [&]( const SRect& r ) { return r.HitsDisc( c, CENTRE_RADIUS ); } );
        };
        if ( !Facts.Provinces[p].bSupplyCenter || !Touches( Centre[p] ) )
            continue;
        SMarks Own;
        for ( const SLocation& Location : Facts.Locations )
            if ( Location.nProvince == int( p ) )
                Own.AddUnit( LocationPoint[Location.Name] );
        double fBest = 1e30;
        SPoint Best = Centre[p];
        for ( size_t i = 0; i < Places.Cells[p].size(); ++i )
        {
            if ( Places.Depth[p][i] < 1 )
                continue;
            const SPoint c = CellCentre( Grid, Places.Cells[p][i] );
            const SRect Mark = { c.x - CENTRE_RADIUS, c.z - CENTRE_RADIUS, c.x + CENTRE_RADIUS, c.z + CENTRE_RADIUS };
            const double f = std::hypot( c.x - Centre[p].x, c.z - Centre[p].z ) + ( Own.Hit( Mark ) ? 10 : 0 );
            if ( f < fBest && !Touches( c ) )
            {
                fBest = f;
                Best = c;
            }
        }
        Centre[p] = Best;
    }
}

// ---------------------------------------------------------------------------
// Every unit at one size

// Pieces on a board overhang a small province: a unit's foot (its place)
// stands on a cell of its own province, its figure may reach over a border
// or the coast, as long as it covers no name and no supply centre's star,
// and the feet of two provinces' units do not overlap. The names, stars and
// unit places of the provinces where this does not hold yet, and of their
// near neighbours, move together: at random first, then one at a time or a
// province's units, name and star at once, to the places that leave the
// fewest of these faults, and of those the nearest to where they stood.
struct SSettled
{
    int nNameFaults = 0; // names on a unit, a star or too near another name
    int nStarFaults = 0; // stars under a unit
    int nFootPairs = 0;  // units of different provinces whose feet overlap
    int nCrowded = 0;    // units with no room beside them for a dislodged unit
};

SSettled SettleUnits( const SFacts& Facts, const SGrid& Grid, const std::vector<int>& Owner, const SPlaces& Places,
                      const std::vector<SPoint>& Anchor, const std::vector<SRect>& Room,
                      const std::map<std::string, std::vector<SPoint>>& Shore, std::map<std::string, SPoint>& LocationPoint,
                      std::vector<SPoint>& Label, std::vector<SPoint>& Centre )
{
    // A name or a star covered, two feet that overlap and a unit with no
    // room beside it are faults alike, each worth any way round.
    const double fShoreReach = 0.15, FAULT = 1000.0, FOOT = FAULT;
    const size_t SMALL = 400; // cells of a small province
    const size_t n = Facts.Provinces.size(), nLocations = Facts.Locations.size();
    const auto LandNames = [&]( size_t a, size_t b ) { return !Facts.Provinces[a].IsSea() && !Facts.Provinces[b].IsSea(); };
    const auto OwnerAt = [&]( double x, double z ) {
        const double fLon = CENTRE_LON + x / ( std::cos( MEAN_LAT * M_PI / 180.0 ) * SCALE );
        const double fLat = CENTRE_LAT + z / SCALE;
        const int c = Grid.Column( fLon ), r = Grid.Row( fLat );
        return Grid.Inside( c, r ) ? Owner[Grid.Index( c, r )] : NO_WATER - 1;
    };
    std::vector<SPoint> Unit( nLocations );
    std::vector<size_t> ProvinceOf( nLocations );
    std::vector<std::vector<size_t>> LocationsOf( n );
    for ( size_t i = 0; i < nLocations; ++i )
    {
        Unit[i] = LocationPoint.at( Facts.Locations[i].Name );
        ProvinceOf[i] = size_t( Facts.Locations[i].nProvince );
        LocationsOf[ProvinceOf[i]].push_back( i );
    }
    const std::vector<SPoint> Unit0 = Unit, Label0 = Label, Centre0 = Centre;
    // The provinces and locations whose pieces can meet p's: a piece moves
    // at most 2 from its anchor, and a name or a unit reaches less than 1.
    std::vector<std::vector<size_t>> NearProvinces( n ), NearLocations( n );
    for ( size_t p = 0; p < n; ++p )
        for ( size_t q = 0; q < n; ++q )
            if ( std::hypot( Anchor[p].x - Anchor[q].x, Anchor[p].z - Anchor[q].z ) < 5.5 )
            {
                NearProvinces[p].push_back( q );
                NearLocations[p].insert( NearLocations[p].end(), LocationsOf[q].begin(), LocationsOf[q].end() );
            }
    const auto IsCentre = [&]( size_t p ) { return Facts.Provinces[p].bSupplyCenter; };
    const auto Figure = [&]( const SPoint& u, const std::function<bool( const SPoint&, double )>& Hit ) {
        for ( double t : { 0.0, 0.5, 1.0 } )
            if ( Hit( { u.x, u.z + UNIT_LEAN * t }, UNIT_RADIUS ) )
                return true;
        return false;
    };
    const auto NameRect = [&]( size_t p ) { return Room[p].Moved( Label[p] ); };
    const auto UnitOnName = [&]( size_t i, size_t p ) {
        const SRect r = NameRect( p );
        return Figure( Unit[i], [&]( const SPoint& c, double f ) { return r.HitsDisc( c, f ); } );
    };
    const auto UnitOnStar = [&]( size_t i, size_t p ) {
        return Figure( Unit[i], [&]( const SPoint& c, double f ) {
            return std::hypot( c.x - Centre[p].x, c.z - Centre[p].z ) < f + CENTRE_RADIUS;
        } );
    };
    const auto StarOnName = [&]( size_t s, size_t p ) { return NameRect( p ).HitsDisc( Centre[s], CENTRE_RADIUS ); };
    const auto NamesNear = [&]( size_t a, size_t b ) {
        return NameRect( a ).Near( NameRect( b ), LandNames( a, b ) ? NAME_GAP : 0.0 );
    };
    const auto FeetOverlap = [&]( size_t i, size_t j ) {
        return ProvinceOf[i] != ProvinceOf[j] &&
               std::hypot( Unit[i].x - Unit[j].x, Unit[i].z - Unit[j].z ) < 2 * UNIT_RADIUS;
    };
    // How many of a name's sample points lie outside its province, kept
    // for each place tried.
    std::map<std::tuple<size_t, double, double>, int> OutsideAt;
    // Whether a dislodged unit finds room beside the unit at i, on one of
    // the sides the map tries (a unit's width off, in units of full scale),
    // clear of its province's name and star.
    const auto RoomBeside = [&]( size_t i ) {
        static constexpr double Sides[][2] = { { -0.84, -0.05 }, { 0.84, -0.05 }, { -0.6, -0.6 }, { 0.6, -0.6 },
                                               { 0.0, -0.86 },   { -0.6, 0.6 },   { 0.6, 0.6 },   { 0.0, 1.16 } };
        const size_t p = ProvinceOf[i];
        const SRect r = NameRect( p );
        for ( const auto& Side : Sides )
        {
            const SPoint b = { Unit[i].x + Side[0] * UNIT_SCALE, Unit[i].z + Side[1] * UNIT_SCALE };
            if ( !Figure( b, [&]( const SPoint& c, double f ) {
                     return r.HitsDisc( c, f ) ||
                            ( IsCentre( p ) && std::hypot( c.x - Centre[p].x, c.z - Centre[p].z ) < f + CENTRE_RADIUS );
                 } ) )
                return true;
        }
        return false;
    };
    const auto Outside = [&]( size_t p ) {
        const auto Key = std::make_tuple( p, Label[p].x, Label[p].z );
        const auto Found = OutsideAt.find( Key );
        if ( Found != OutsideAt.end() )
            return Found->second;
        const SRect r = NameRect( p );
        int nOutside = 0;
        for ( int u = 0; u <= 8; ++u )
            for ( int v = 0; v <= 4; ++v )
                if ( OwnerAt( r.x0 + ( r.x1 - r.x0 ) * u / 8, r.z0 + ( r.z1 - r.z0 ) * v / 4 ) != int( p ) )
                    ++nOutside;
        OutsideAt.emplace( Key, nOutside );
        return nOutside;
    };
    const auto Distance = []( const SPoint& a, const SPoint& b ) { return std::hypot( a.x - b.x, a.z - b.z ); };
    // The faults that concern province p's name, star and units, each
    // counted once, and the way its pieces have come from where they stood.
    const auto Cost = [&]( size_t p ) {
        int nFaults = 0, nFeet = 0;
        for ( size_t q : NearProvinces[p] )
        {
            if ( q != p && NamesNear( p, q ) )
                ++nFaults;
            if ( IsCentre( q ) && StarOnName( q, p ) )
                ++nFaults;
            if ( q != p && IsCentre( p ) && StarOnName( p, q ) )
                ++nFaults;
        }
        for ( size_t i : NearLocations[p] )
        {
            const bool bOwn = ProvinceOf[i] == p;
            if ( UnitOnName( i, p ) )
                ++nFaults;
            if ( IsCentre( p ) && UnitOnStar( i, p ) )
                ++nFaults;
            if ( !bOwn )
                continue;
            if ( !RoomBeside( i ) )
                ++nFaults;
            for ( size_t q : NearProvinces[p] )
            {
                if ( q == p )
                    continue;
                if ( UnitOnName( i, q ) )
                    ++nFaults;
                if ( IsCentre( q ) && UnitOnStar( i, q ) )
                    ++nFaults;
            }
            for ( size_t j : NearLocations[p] )
                if ( FeetOverlap( i, j ) )
                    ++nFeet;
        }
        double f = FAULT * nFaults + FOOT * nFeet + Distance( Label[p], Label0[p] ) + OUTSIDE_COST * Outside( p );
        if ( IsCentre( p ) )
            f += Distance( Centre[p], Centre0[p] );
        for ( size_t i : LocationsOf[p] )
            f += Distance( Unit[i], Unit0[i] );
        return f;
    };
    // The cells a piece of p may stand on: its name's near its anchor, a
    // fleet's on a coast by its shore.
    const auto Cells = [&]( size_t p, double fReach, const SPoint& From, const std::vector<SPoint>* pShore, int nStride ) {
        std::vector<SPoint> Result;
        for ( size_t c = 0; c < Places.Cells[p].size(); ++c )
        {
            if ( Places.Depth[p][c] < 0 || Places.Cells[p][c].c % nStride != 0 || Places.Cells[p][c].r % nStride != 0 )
                continue;
            const SPoint q = CellCentre( Grid, Places.Cells[p][c] );
            if ( Distance( q, From ) > fReach )
                continue;
            if ( pShore && std::none_of( pShore->begin(), pShore->end(),
                                         [&]( const SPoint& s ) { return Distance( s, q ) <= fShoreReach; } ) )
                continue;
            Result.push_back( q );
        }
        return Result;
    };
    const auto ShoreOf = [&]( size_t i ) -> const std::vector<SPoint>* {
        const auto Found = Shore.find( Facts.Locations[i].Name );
        return Found == Shore.end() ? nullptr : &Found->second;
    };
    // Each piece of p to its best cell, the others standing.
    const auto Improve = [&]( SPoint& Piece, const std::vector<SPoint>& Candidates, size_t p ) {
        double fBest = Cost( p );
        SPoint Best = Piece;
        for ( const SPoint& q : Candidates )
        {
            Piece = q;
            const double f = Cost( p );
            if ( f < fBest - 1e-9 )
            {
                fBest = f;
                Best = q;
            }
        }
        Piece = Best;
        return fBest;
    };
    const auto NameCells = [&]( size_t p, int nStride ) { return Cells( p, 2.0, Anchor[p], nullptr, nStride ); };
    const auto StarCells = [&]( size_t p, int nStride ) { return Cells( p, 2.0, Anchor[p], nullptr, nStride ); };
    const auto UnitCells = [&]( size_t i, int nStride ) {
        return Cells( ProvinceOf[i], 2.0, Anchor[ProvinceOf[i]], ShoreOf( i ), ShoreOf( i ) ? 1 : nStride );
    };
    const auto Faults = [&]( size_t p ) { return Cost( p ) >= FOOT; };
    // Whether p's name lies on a unit or a star or near another name.
    const auto NameFaulty = [&]( size_t p ) {
        for ( size_t q : NearProvinces[p] )
            if ( ( q != p && NamesNear( p, q ) ) || ( IsCentre( q ) && StarOnName( q, p ) ) )
                return true;
        for ( size_t i : NearLocations[p] )
            if ( UnitOnName( i, p ) )
                return true;
        return false;
    };
    // The provinces that may move: those with a fault and their near
    // neighbours; those near a name at fault may wander.
    std::vector<size_t> Moving, Wandering;
    {
        std::vector<size_t> Faulty, Named;
        for ( size_t p = 0; p < n; ++p )
        {
            if ( Faults( p ) )
                Faulty.push_back( p );
            if ( NameFaulty( p ) )
                Named.push_back( p );
        }
        const auto Near = [&]( size_t p, const std::vector<size_t>& Of ) {
            return std::any_of( Of.begin(), Of.end(), [&]( size_t q ) { return Distance( Anchor[p], Anchor[q] ) < 2.5; } );
        };
        for ( size_t p = 0; p < n; ++p )
        {
            if ( Near( p, Faulty ) )
                Moving.push_back( p );
            if ( Near( p, Named ) )
                Wandering.push_back( p );
        }
    }
    // The layouts of p's own pieces that hold them apart, the nearest to
    // where they stood first.
    struct SChoice
    {
        double fWay;
        std::vector<SPoint> Units;
        SPoint Label, Centre;
    };
    const auto OwnLayouts = [&]( size_t p ) {
        const std::vector<size_t>& Own = LocationsOf[p];
        // The faults among p's own pieces.
        const auto OwnFaults = [&]() {
            for ( size_t i : Own )
                if ( UnitOnName( i, p ) || ( IsCentre( p ) && UnitOnStar( i, p ) ) )
                    return true;
            return IsCentre( p ) && StarOnName( p, p );
        };
        std::vector<SChoice> Choices;
        const std::vector<SPoint> Names = NameCells( p, 1 ), Stars = IsCentre( p ) ? StarCells( p, 1 ) : std::vector<SPoint>{ Centre[p] };
        // Every place of each unit (every other cell beyond two units).
        std::vector<std::vector<SPoint>> UnitPlaces( Own.size() );
        for ( size_t k = 0; k < Own.size(); ++k )
            UnitPlaces[k] = UnitCells( Own[k], Own.size() > 2 ? 2 : 1 );
        std::vector<size_t> Pick( Own.size(), 0 );
        const SPoint SavedLabel = Label[p], SavedCentre = Centre[p];
        std::vector<SPoint> SavedUnits;
        for ( size_t i : Own )
            SavedUnits.push_back( Unit[i] );
        while ( true )
        {
            bool bClear = true;
            for ( size_t k = 0; k < Own.size() && bClear; ++k )
            {
                if ( UnitPlaces[k].empty() )
                    bClear = false;
                else
                    Unit[Own[k]] = UnitPlaces[k][Pick[k]];
            }
            for ( const SPoint& l : bClear ? Names : std::vector<SPoint>{} )
            {
                Label[p] = l;
                if ( std::any_of( Own.begin(), Own.end(), [&]( size_t i ) { return UnitOnName( i, p ); } ) )
                    continue;
                for ( const SPoint& c : Stars )
                {
                    Centre[p] = c;
                    if ( OwnFaults() )
                        continue;
                    double fWay = Distance( l, Label0[p] ) + ( IsCentre( p ) ? Distance( c, Centre0[p] ) : 0.0 );
                    std::vector<SPoint> Units;
                    for ( size_t i : Own )
                    {
                        fWay += Distance( Unit[i], Unit0[i] );
                        Units.push_back( Unit[i] );
                    }
                    Choices.push_back( { fWay, Units, l, c } );
                }
            }
            size_t k = 0;
            while ( k < Own.size() && ++Pick[k] >= UnitPlaces[k].size() )
                Pick[k++] = 0;
            if ( k == Own.size() )
                break;
        }
        for ( size_t k = 0; k < Own.size(); ++k )
            Unit[Own[k]] = SavedUnits[k];
        Label[p] = SavedLabel;
        Centre[p] = SavedCentre;
        std::stable_sort( Choices.begin(), Choices.end(), []( const SChoice& a, const SChoice& b ) { return a.fWay < b.fWay; } );
        return Choices;
    };
    // First the pieces wander: a piece to a cell of its own drawn at
    // random, kept when the faults and ways grow by less than a falling
    // allowance (a fixed seed: every run lays the map out alike).
    {
        struct SPiece
        {
            size_t p;
            SPoint* pAt;
            std::vector<SPoint> Cells;
        };
        std::vector<SPiece> Pieces;
        for ( size_t p : Wandering )
        {
            for ( size_t i : LocationsOf[p] )
                Pieces.push_back( { p, &Unit[i], UnitCells( i, 1 ) } );
            Pieces.push_back( { p, &Label[p], NameCells( p, 1 ) } );
            if ( IsCentre( p ) )
                Pieces.push_back( { p, &Centre[p], StarCells( p, 1 ) } );
        }
        std::mt19937 Random( 1901 );
        const int nSteps = 3000000;
        for ( int nStep = 0; nStep < nSteps; ++nStep )
        {
            const double fAllowance = 3000.0 * std::pow( 1e-5, double( nStep ) / nSteps );
            SPiece& Piece = Pieces[Random() % Pieces.size()];
            if ( Piece.Cells.empty() )
                continue;
            const double fBefore = Cost( Piece.p );
            const SPoint Was = *Piece.pAt;
            *Piece.pAt = Piece.Cells[Random() % Piece.Cells.size()];
            const double fRise = Cost( Piece.p ) - fBefore;
            if ( fRise > 0 && double( Random() ) / double( Random.max() ) >= std::exp( -fRise / fAllowance ) )
                *Piece.pAt = Was;
        }
    }
    for ( int nRound = 0; nRound < 12; ++nRound )
    {
        bool bChanged = false;
        for ( size_t p : Moving )
        {
            const double fBefore = Cost( p );
            if ( fBefore >= FAULT )
            {
                // The whole province at once: each place of its army (or
                // sea's fleet), its coasts' fleets, then its name and star
                // beside them.
                const std::vector<SPoint> SavedUnit = Unit;
                const SPoint SavedLabel = Label[p], SavedCentre = Centre[p];
                double fBest = fBefore;
                std::vector<SPoint> BestUnit = Unit;
                SPoint BestLabel = Label[p], BestCentre = Centre[p];
                size_t nMain = LocationsOf[p].front();
                for ( size_t i : LocationsOf[p] )
                    if ( !ShoreOf( i ) )
                        nMain = i;
                const std::vector<SPoint> Names = NameCells( p, 2 ), Stars = StarCells( p, 2 );
                std::vector<std::vector<SPoint>> Coasts;
                for ( size_t i : LocationsOf[p] )
                    Coasts.push_back( UnitCells( i, 2 ) );
                const std::vector<SPoint> Mains = UnitCells( nMain, Places.Cells[p].size() < 500 ? 1 : 3 );
                for ( size_t m = 0; m < Mains.size(); ++m )
                {
                    Unit = SavedUnit;
                    Label[p] = SavedLabel;
                    Centre[p] = SavedCentre;
                    Unit[nMain] = Mains[m];
                    double f = Cost( p );
                    for ( int nPass = 0; nPass < 2; ++nPass )
                    {
                        for ( size_t k = 0; k < LocationsOf[p].size(); ++k )
                            if ( LocationsOf[p][k] != nMain )
                                Improve( Unit[LocationsOf[p][k]], Coasts[k], p );
                        Improve( Label[p], Names, p );
                        f = IsCentre( p ) ? Improve( Centre[p], Stars, p ) : Cost( p );
                    }
                    if ( f < fBest - 1e-9 )
                    {
                        fBest = f;
                        BestUnit = Unit;
                        BestLabel = Label[p];
                        BestCentre = Centre[p];
                    }
                }
                Unit = BestUnit;
                Label[p] = BestLabel;
                Centre[p] = BestCentre;
            }
            for ( size_t i : LocationsOf[p] )
                Improve( Unit[i], UnitCells( i, 1 ), p );
            Improve( Label[p], NameCells( p, 1 ), p );
            if ( IsCentre( p ) )
                Improve( Centre[p], StarCells( p, 1 ), p );
            bChanged = bChanged || Cost( p ) < fBefore - 1e-9;
        }
        if ( !bChanged )
            break;
    }
    // A province still at fault may have room for its pieces only where
    // its neighbours' stand: its layouts that hold its own pieces apart,
    // the nearest first, each with its neighbours' pieces moving after it,
    // and the first that leaves fewer faults and ways in all is kept.
    const auto Total = [&]() {
        double f = 0;
        for ( size_t q : Moving )
            f += Cost( q );
        return f;
    };
    for ( size_t p : Moving )
    {
        if ( Cost( p ) < FAULT || Places.Cells[p].size() > SMALL )
            continue;
        const std::vector<size_t>& Own = LocationsOf[p];
        const std::vector<SChoice> Choices = OwnLayouts( p );
        const double fBefore = Total();
        const std::vector<SPoint> BeforeUnit = Unit, BeforeLabel = Label, BeforeCentre = Centre;
        for ( size_t c = 0; c < std::min<size_t>( Choices.size(), 100 ); ++c )
        {
            for ( size_t k = 0; k < Own.size(); ++k )
                Unit[Own[k]] = Choices[c].Units[k];
            Label[p] = Choices[c].Label;
            Centre[p] = Choices[c].Centre;
            for ( int nPass = 0; nPass < 2; ++nPass )
                for ( size_t q : NearProvinces[p] )
                {
                    if ( q == p || std::find( Moving.begin(), Moving.end(), q ) == Moving.end() )
                        continue;
                    for ( size_t i : LocationsOf[q] )
                        Improve( Unit[i], UnitCells( i, 1 ), q );
                    Improve( Label[q], NameCells( q, 1 ), q );
                    if ( IsCentre( q ) )
                        Improve( Centre[q], StarCells( q, 1 ), q );
                }
            if ( Total() < fBefore - 1e-9 && Cost( p ) < FAULT )
                break;
            Unit = BeforeUnit;
            Label = BeforeLabel;
            Centre = BeforeCentre;
        }
    }
    for ( size_t i = 0; i < nLocations; ++i )
        LocationPoint[Facts.Locations[i].Name] = Unit[i];
    SSettled Settled;
    for ( size_t p = 0; p < n; ++p )
    {
        for ( size_t q = p + 1; q < n; ++q )
            Settled.nNameFaults += NamesNear( p, q ) ? 1 : 0;
        for ( size_t q = 0; q < n; ++q )
            if ( IsCentre( q ) )
                Settled.nNameFaults += StarOnName( q, p ) ? 1 : 0;
        for ( size_t i = 0; i < nLocations; ++i )
        {
            Settled.nNameFaults += UnitOnName( i, p ) ? 1 : 0;
            if ( IsCentre( p ) )
                Settled.nStarFaults += UnitOnStar( i, p ) ? 1 : 0;
        }
    }
    for ( size_t i = 0; i < nLocations; ++i )
    {
        for ( size_t j = i + 1; j < nLocations; ++j )
            Settled.nFootPairs += FeetOverlap( i, j ) ? 1 : 0;
        if ( !RoomBeside( i ) )
        {
            std::cerr << "map3dgen: no room beside the unit at " << Facts.Locations[i].Name << "\n";
            ++Settled.nCrowded;
        }
    }
    return Settled;
}

// Names are flat on the map: two that overlap on the map overlap on the
// screen in every view (the default camera and the closest zoom alike), and
// two that do not never do. A marker stands up from the map; its disc is
// what it covers at the default camera. No name may touch a marker or
// another name, nor two names of land come within NAME_GAP, in any language.
bool CheckLabels( const SFacts& Facts, const std::vector<std::vector<CString>>& Names, const std::vector<SPoint>& Label,
                  const SMarks& Marks )
{
    bool bGood = true;
    const auto LandNames = [&]( size_t a, size_t b ) { return !Facts.Provinces[a].IsSea() && !Facts.Provinces[b].IsSea(); };
    for ( size_t l = 0; l < 4; ++l )
    {
        std::vector<SRect> Ink;
        for ( size_t p = 0; p < Names.size(); ++p )
            Ink.push_back( InkOf( Names[p][std::min( l, Names[p].size() - 1 )] ).Moved( Label[p] ) );
        for ( size_t a = 0; a < Ink.size(); ++a )
        {
            if ( Marks.Hit( Ink[a] ) )
            {
                std::cerr << "map3dgen: the name of " << Facts.Provinces[a].Code << " touches a marker in language " << l
                          << "\n";
                bGood = false;
            }
            for ( size_t b = a + 1; b < Ink.size(); ++b )
                if ( Ink[a].Near( Ink[b], LandNames( a, b ) ? NAME_GAP : 0.0 ) )
                {
                    std::cerr << "map3dgen: the names of " << Facts.Provinces[a].Code << " and " << Facts.Provinces[b].Code
                              << " overlap or lie too close in language " << l << "\n";
                    bGood = false;
                }
        }
    }
    return bGood;
}

// ---------------------------------------------------------------------------
// Frames

// A frame at the point, the marker placed there drawn at the scale.
std::string FrameMatrix( double x, double y, double z, double fScale )
{
    const std::string s = F( float( fScale ) ), o = "0.000000";
    return s + "," + o + "," + o + "," + o + "," + o + "," + s + "," + o + "," + o + "," + o + "," + o + "," + s + "," + o +
           "," + F( float( x ) ) + "," + F( float( y ) ) + "," + F( float( z ) ) + ",1.000000";
}

void WriteFrame( std::ostream& Out, const std::string& Name, double x, double y, double z, double fScale = 1.0 )
{
    Out << "Frame " << Name << " {\n FrameTransformMatrix {\n  " << FrameMatrix( x, y, z, fScale ) << ";;\n }\n}\n";
}

// ---------------------------------------------------------------------------
// Files beside the provinces

struct SColor
{
    const char* pName;
    float r, g, b;
};

// The nations' colours, in the order of the board's nations: hues far
// apart, and the two dark ones (England, Germany) far apart in hue.
const SColor NATION_COLORS[] = { { "Austria", 0.82f, 0.16f, 0.14f }, { "England", 0.10f, 0.22f, 0.80f },
                                 { "France", 0.40f, 0.78f, 0.98f },  { "Germany", 0.30f, 0.30f, 0.30f },
                                 { "Italy", 0.18f, 0.62f, 0.18f },   { "Russia", 0.85f, 0.45f, 0.90f },
                                 { "Turkey", 0.96f, 0.80f, 0.12f } };
// Colours of negotiations among three nations or more.
const SColor EXTRA_COLORS[] = { { "e0", 0.95f, 0.55f, 0.15f }, { "e1", 0.15f, 0.70f, 0.70f },
                                { "e2", 0.85f, 0.35f, 0.65f }, { "e3", 0.55f, 0.75f, 0.20f },
                                { "e4", 0.60f, 0.45f, 0.25f }, { "e5", 0.35f, 0.35f, 0.85f },
                                { "e6", 0.80f, 0.80f, 0.45f }, { "e7", 0.45f, 0.80f, 0.55f } };

std::string Color3( float r, float g, float b )
{
    char Buffer[64];
    std::snprintf( Buffer, sizeof( Buffer ), "{ %.2f %.2f %.2f }", r, g, b );
    return Buffer;
}

// A colour as CIE L*a*b* (sRGB, D65).
std::array<double, 3> Lab( const SColor& Color )
{
    auto Linear = []( double c ) { return c <= 0.04045 ? c / 12.92 : std::pow( ( c + 0.055 ) / 1.055, 2.4 ); };
    const double r = Linear( Color.r ), g = Linear( Color.g ), b = Linear( Color.b );
    const double x = ( 0.4124 * r + 0.3576 * g + 0.1805 * b ) / 0.95047, y = 0.2126 * r + 0.7152 * g + 0.0722 * b,
                 z = ( 0.0193 * r + 0.1192 * g + 0.9505 * b ) / 1.08883;
    auto f = []( double t ) { return t > 0.008856 ? std::cbrt( t ) : 7.787 * t + 16.0 / 116.0; };
    return { 116 * f( y ) - 16, 500 * ( f( x ) - f( y ) ), 200 * ( f( y ) - f( z ) ) };
}

// No two nations' colours may look alike: every pair at least 40 apart in
// L*a*b* (a just noticeable difference is about 2.3).
bool CheckColors()
{
    bool bGood = true;
    for ( const SColor& a : NATION_COLORS )
        for ( const SColor& b : NATION_COLORS )
        {
            if ( &b <= &a )
                continue;
            const std::array<double, 3> p = Lab( a ), q = Lab( b );
            const double fDistance = std::hypot( p[0] - q[0], p[1] - q[1], p[2] - q[2] );
            if ( fDistance < 40.0 )
            {
                std::cerr << "map3dgen: the colours of " << a.pName << " and " << b.pName << " are only " << fDistance
                          << " apart\n";
                bGood = false;
            }
        }
    return bGood;
}

void WriteColors( std::ostream& Out, const SFacts& Facts )
{
    Out << "# The colours of the nations on the map and of negotiations among three\n"
           "# nations or more. Generated by tools/map3dgen.\n";
    Out << "nationcolors = {\n";
    for ( const SNation& Nation : Facts.Nations )
        for ( const SColor& Color : NATION_COLORS )
            if ( Nation.Name == Color.pName )
                Out << "\t" << Nation.Name << " = " << Color3( Color.r, Color.g, Color.b ) << "\n";
    Out << "}\nextracolors = {\n";
    for ( const SColor& Color : EXTRA_COLORS )
        Out << "\t" << Color.pName << " = " << Color3( Color.r, Color.g, Color.b ) << "\n";
    Out << "}\n";
}

// The picture the setup screens show of the standard game: the map seen
// from above, sea and land of no nation in their own colours, every
// nation's home provinces in its colour, borders darker.
bool WritePreview( const std::filesystem::path& Path, const SFacts& Facts, const SGrid& Grid, const std::vector<int>& Owner )
{
    const uint32_t W = 192, H = 144;
    std::vector<int> Nation( Facts.Provinces.size(), -1 );
    for ( size_t n = 0; n < Facts.Nations.size(); ++n )
        for ( const std::string& Home : Facts.Nations[n].Homes )
            if ( const int p = Facts.FindProvince( Home ); p >= 0 )
                Nation[size_t( p )] = int( n );
    auto OwnerAt = [&]( uint32_t x, uint32_t y ) {
        const int c = int( uint64_t( x ) * uint64_t( Grid.nColumns ) / W );
        const int r = int( uint64_t( y ) * uint64_t( Grid.nRows ) / H );
        return Owner[Grid.Index( c, r )];
    };
    auto Argb = []( float r, float g, float b ) {
        return 0xFF000000u | uint32_t( r * 255.0f ) << 16 | uint32_t( g * 255.0f ) << 8 | uint32_t( b * 255.0f );
    };
    SImage Image;
    Image.nWidth = W;
    Image.nHeight = H;
    Image.Pixels.resize( size_t( W ) * H );
    for ( uint32_t y = 0; y < H; ++y )
        for ( uint32_t x = 0; x < W; ++x )
        {
            const int o = OwnerAt( x, y );
            const bool bWater = o == NO_WATER || ( o >= 0 && Facts.Provinces[size_t( o )].IsSea() );
            float r = 0.78f, g = 0.72f, b = 0.56f; // land of no nation
            if ( bWater )
                r = 0.30f, g = 0.46f, b = 0.62f;
            else if ( o >= 0 && Nation[size_t( o )] >= 0 )
                for ( const SColor& Color : NATION_COLORS )
                    if ( Facts.Nations[size_t( Nation[size_t( o )] )].Name == Color.pName )
                        r = Color.r, g = Color.g, b = Color.b;
            const bool bBorder = ( x + 1 < W && OwnerAt( x + 1, y ) != o ) || ( y + 1 < H && OwnerAt( x, y + 1 ) != o );
            if ( bBorder && !bWater )
                r *= 0.45f, g *= 0.45f, b *= 0.45f;
            else if ( bBorder )
                r *= 0.85f, g *= 0.85f, b *= 0.85f;
            Image.Pixels[size_t( y ) * W + x] = Argb( r, g, b );
        }
    std::filesystem::create_directories( Path.parent_path() );
    std::string Error;
    if ( !image::WritePNG( Path.string(), Image, Error ) )
    {
        std::cerr << Path.string() << ": " << Error << "\n";
        return false;
    }
    return true;
}

// The frame of the standard game's picture with the province of each pixel
// in its red: the setup screens colour it by a saved game's owners.
bool WriteProvincePicture( const std::filesystem::path& Path, const SFacts& Facts, const SGrid& Grid, const std::vector<int>& Owner )
{
    const uint32_t W = 192, H = 144;
    SImage Image;
    Image.nWidth = W;
    Image.nHeight = H;
    Image.Pixels.resize( size_t( W ) * H );
    for ( uint32_t y = 0; y < H; ++y )
        for ( uint32_t x = 0; x < W; ++x )
        {
            const int o = Owner[Grid.Index( int( uint64_t( x ) * uint64_t( Grid.nColumns ) / W ),
                                            int( uint64_t( y ) * uint64_t( Grid.nRows ) / H ) )];
            uint32_t nRed = o == NO_LAND ? 255u : 0u;
            if ( o >= 0 && size_t( o ) < Facts.Provinces.size() )
                nRed = uint32_t( o + 1 );
            Image.Pixels[size_t( y ) * W + x] = 0xFF000000u | nRed << 16;
        }
    std::string Error;
    if ( !image::WritePNG( Path.string(), Image, Error ) )
    {
        std::cerr << Path.string() << ": " << Error << "\n";
        return false;
    }
    return true;
}

void WriteLights( std::ostream& Out )
{
    Out << "# The light of the map through the year: for each pair of phases (orders\n"
           "# and their resolution) a name and the light's colour at the start, the\n"
           "# middle and the end of the phase. Generated by tools/map3dgen.\n";
    struct SSet
    {
        const char* pName;
        std::array<std::array<float, 3>, 3> Colors;
    };
    const SSet Sets[] = {
        { "Spring", { { { 1.00f, 0.86f, 0.80f }, { 1.00f, 0.98f, 0.92f }, { 0.96f, 0.82f, 0.78f } } } },
        { "Spring retreats", { { { 0.90f, 0.96f, 0.84f }, { 0.96f, 1.00f, 0.90f }, { 0.86f, 0.92f, 0.80f } } } },
        { "Fall", { { { 0.98f, 0.88f, 0.70f }, { 1.00f, 0.94f, 0.82f }, { 0.92f, 0.74f, 0.58f } } } },
        { "Fall retreats", { { { 0.86f, 0.80f, 0.74f }, { 0.92f, 0.88f, 0.82f }, { 0.78f, 0.72f, 0.70f } } } },
        { "Winter", { { { 0.78f, 0.84f, 0.96f }, { 0.88f, 0.92f, 1.00f }, { 0.72f, 0.78f, 0.92f } } } } };
    for ( const SSet& Set : Sets )
    {
        Out << "seasonInfo = {\n\tname = \"" << Set.pName << "\"\n";
        const char* Keys[] = { "start", "middle", "end" };
        for ( int i = 0; i < 3; ++i )
            Out << "\t" << Keys[i] << " = " << Color3( Set.Colors[size_t( i )][0], Set.Colors[size_t( i )][1], Set.Colors[size_t( i )][2] ) << "\n";
        Out << "}\n";
    }
}

// A flat frame of one material around the origin at height y: the ring
// between the inner and the outer rectangle. The water and the backdrop lie
// side by side, not on top of each other, so that every pixel is drawn once.
void WriteRing( const std::filesystem::path& Path, const std::string& Name, float fInnerX, float fInnerZ, float fOuterX,
                float fOuterZ, float y, const SMaterial& Material, double fWidth, double fDepth )
{
    SMesh Mesh;
    Mesh.Top( -fOuterX, fInnerZ, fOuterX, fOuterZ, y, 0 );   // north
    Mesh.Top( -fOuterX, -fOuterZ, fOuterX, -fInnerZ, y, 0 ); // south
    Mesh.Top( -fOuterX, -fInnerZ, -fInnerX, fInnerZ, y, 0 ); // west
    Mesh.Top( fInnerX, -fInnerZ, fOuterX, fInnerZ, y, 0 );   // east
    std::ofstream Out( Path, std::ios::binary );
    WriteMesh( Out, Name, Mesh, { Material }, fWidth, fDepth );
}

// A small picture of one colour, as an uncompressed 32-bit TGA. The meshes
// draw with a white picture; their normal map (the picture's name with
// "normal" for "color") is black, so that the meshes' own normals light them.
void WriteTga( const std::filesystem::path& Path, unsigned char r, unsigned char g, unsigned char b )
{
    const int nSize = 4;
    std::ofstream Out( Path, std::ios::binary );
    const unsigned char Header[18] = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, nSize, 0, nSize, 0, 32, 0x28 };
    Out.write( reinterpret_cast<const char*>( Header ), sizeof( Header ) );
    for ( int i = 0; i < nSize * nSize; ++i )
    {
        const unsigned char Pixel[4] = { b, g, r, 255 };
        Out.write( reinterpret_cast<const char*>( Pixel ), sizeof( Pixel ) );
    }
}

// The supply centre's marker: a flat five-pointed star with a dark rim.
// Its face is white, so that the holder's colour the game lays over it
// shows as it is.
void WriteSupplyCenter( const std::filesystem::path& Path )
{
    CMeshBuilder Builder;
    const int nPoints = 5;
    const double fOuter = 0.13, fInner = 0.055, fRim = 0.022;
    const float fHeight = 0.03f;
    // The outline, clockwise seen from above (x east, z north), from the
    // point at the north.
    auto Outline = [&]( double fGrow ) {
        std::vector<SPoint> Points;
        for ( int i = 0; i < nPoints * 2; ++i )
        {
            const double a = M_PI / 2 - M_PI * i / nPoints;
            const double r = ( i % 2 ? fInner : fOuter ) + fGrow;
            Points.push_back( { r * std::cos( a ), r * std::sin( a ) } );
        }
        return Points;
    };
    const std::vector<SPoint> Face = Outline( 0 ), Rim = Outline( fRim );
    const SVec Up = { 0, 1, 0 };
    for ( size_t i = 0; i < Face.size(); ++i )
    {
        const size_t j = ( i + 1 ) % Face.size();
        const SVec a = { float( Face[i].x ), fHeight, float( Face[i].z ) }, b = { float( Face[j].x ), fHeight, float( Face[j].z ) };
        Builder.Triangle( { 0, fHeight, 0 }, a, b, Up, 0 );
        // The rim around the face, a little lower, and its side down to the
        // map.
        const SVec c = { float( Rim[i].x ), fHeight * 0.8f, float( Rim[i].z ) }, d = { float( Rim[j].x ), fHeight * 0.8f, float( Rim[j].z ) };
        Builder.Triangle( a, c, d, Up, 1 );
        Builder.Triangle( a, d, b, Up, 1 );
        const double dx = Rim[j].x - Rim[i].x, dz = Rim[j].z - Rim[i].z, f = std::hypot( dx, dz );
        const SVec n = { float( -dz / f ), 0, float( dx / f ) };
        const SVec c0 = { c.x, 0, c.z }, d0 = { d.x, 0, d.z };
        Builder.Triangle( d0, d, c, n, 1 );
        Builder.Triangle( d0, c, c0, n, 1 );
    }
    std::ofstream Out( Path, std::ios::binary );
    WriteMesh( Out, "SupplyCenter", Builder.Mesh, { { "CentreTop", 1.0f, 1.0f, 1.0f }, { "CentreRim", 0.16f, 0.12f, 0.08f } },
               1.0, 1.0 );
}

} // namespace

int main( int argc, char** argv )
{
    const std::string Usage = "usage: map3dgen [--check] [facts folder] [data folder]\n"
                              "  writes the meshes, frames, colours and lights of the default map\n"
                              "  facts folder default " PALANDRY_SOURCE_DIR "/tools/facts\n"
                              "  data folder  default " PALANDRY_DATA_DIR "\n";
    bool bCheckOnly = false;
    std::string Picture;
    std::vector<std::string> Arguments;
    for ( int i = 1; i < argc; ++i )
    {
        const std::string Argument = argv[i];
        if ( Argument == "-h" || Argument == "--help" )
        {
            std::cout << Usage;
            return 0;
        }
        if ( Argument == "--check" )
            bCheckOnly = true;
        else if ( Argument == "--picture" && i + 1 < argc )
            Picture = argv[++i];
        else
            Arguments.push_back( Argument );
    }
    if ( Arguments.size() > 2 )
    {
        std::cerr << Usage;
        return 2;
    }
    const std::filesystem::path FactsFolder = Arguments.size() > 0 ? Arguments[0] : PALANDRY_SOURCE_DIR "/tools/facts";
    const std::filesystem::path Data = Arguments.size() > 1 ? Arguments[1] : PALANDRY_DATA_DIR;

    SFacts Facts;
    SShore Shore;
    if ( !ReadBoard( FactsFolder / "europe-map.txt", Facts ) || !ReadPlaces( FactsFolder / "europe-provinces.txt", Facts ) ||
         !ReadShore( FactsFolder / "europe-shore.txt", Shore ) )
        return 1;
    initGEOS( GeosMessage, GeosMessage );
    const TGeom Land = ApplyFixes( Facts, MakeLand( Shore ) );
    SGrid Grid;
    RasterizeLand( Shore, Land.get(), Grid );
    MarkFixes( Facts, Grid );
    bool bGood = true;
    const std::vector<int> Owner = ShareCells( Facts, Grid, bGood );
    if ( !Picture.empty() )
        WritePicture( Picture, Facts, Grid, Owner );
    SPlaces Places = FindPlaces( Facts, Grid, Owner );
    const SAreas Areas = MakeAreas( Facts, Grid, Owner, Places, Land.get() );
    bGood = CheckBorders( Facts, BorderingPairs( Areas ), Owner ) && CheckColors() && bGood;
    if ( !bGood )
        return 1;
    // Places: on cells well inside their province's area.
    KeepInside( Places, Grid, Areas );
    std::vector<SPoint> Anchor( Facts.Provinces.size() ), Centre( Facts.Provinces.size() );
    for ( size_t p = 0; p < Facts.Provinces.size(); ++p )
    {
        SPoint Seed;
        for ( const SSeed& s : Facts.Seeds )
            if ( s.nProvince == int( p ) )
            {
                Seed = { MapX( s.fLon ), MapZ( s.fLat ) };
                break;
            }
        Anchor[p] = CellCentre( Grid, NearestCell( Grid, Places, int( p ), Seed, 4 ) );
    }
    auto Height = [&]( int p ) { return Facts.Provinces[size_t( p )].IsSea() ? SEA_HEIGHT : LAND_HEIGHT; };
    // Where a location's marker stands: armies and seas at the anchor, a
    // coast on the province's cells by the seas it borders.
    std::map<std::string, SPoint> LocationPoint;
    std::map<std::string, std::vector<SPoint>> ShoreCells;
    for ( const SLocation& Location : Facts.Locations )
    {
        const int p = Location.nProvince;
        if ( !Location.bFleet || Facts.Provinces[size_t( p )].IsSea() )
        {
            LocationPoint[Location.Name] = Anchor[size_t( p )];
            continue;
        }
        std::set<int> Seas;
        for ( const std::string& Name : Location.Neighbours )
            if ( const SLocation* pOther = Facts.FindLocation( Name ) )
                if ( Facts.Provinces[size_t( pOther->nProvince )].IsSea() )
                    Seas.insert( pOther->nProvince );
        // The province's cells that touch those seas; the marker sits on
        // the one nearest to their middle, a little inland when it can.
        SPoint Sum;
        int nCount = 0;
        for ( const SCell& Cell : Places.Cells[size_t( p )] )
            for ( const auto& [dc, dr] : { std::pair( 1, 0 ), std::pair( -1, 0 ), std::pair( 0, 1 ), std::pair( 0, -1 ) } )
                if ( Grid.Inside( Cell.c + dc, Cell.r + dr ) && Seas.count( Owner[Grid.Index( Cell.c + dc, Cell.r + dr )] ) )
                {
                    const SPoint q = CellCentre( Grid, Cell );
                    Sum.x += q.x;
                    Sum.z += q.z;
                    ++nCount;
                    ShoreCells[Location.Name].push_back( q );
                    break;
                }
        const SPoint Middle = nCount ? SPoint{ Sum.x / nCount, Sum.z / nCount } : Anchor[size_t( p )];
        LocationPoint[Location.Name] = CellCentre( Grid, NearestCell( Grid, Places, p, Middle, 1 ) );
    }
    // The supply centres beside the units, the names beside both; where
    // there is no room for a name, the markers move aside.
    std::vector<std::vector<SPoint>> Coasts( Facts.Provinces.size() );
    SMarks Marks;
    for ( const SLocation& Location : Facts.Locations )
    {
        const size_t p = size_t( Location.nProvince );
        if ( Location.bFleet && !Facts.Provinces[p].IsSea() )
        {
            Coasts[p].push_back( LocationPoint[Location.Name] );
            Marks.AddUnit( LocationPoint[Location.Name] );
            for ( size_t d = Marks.Discs.size() - 3; d < Marks.Discs.size(); ++d )
                Marks.Discs[d].nCoastOf = int( p );
        }
        else
            Marks.AddUnit( LocationPoint[Location.Name], int( p ) );
    }
    for ( size_t p = 0; p < Facts.Provinces.size(); ++p )
    {
        SMarks Own;
        for ( const SLocation& Location : Facts.Locations )
            if ( Location.nProvince == int( p ) )
                Own.AddUnit( LocationPoint[Location.Name] );
        Centre[p] = CentreBeside( Grid, Places, p, Anchor[p], Own, {} );
        if ( Facts.Provinces[p].bSupplyCenter )
            Marks.AddCentre( Centre[p], int( p ) );
    }
    const std::filesystem::path Table = std::filesystem::exists( Data / "interface" / "text.csv" )
                                            ? Data / "interface" / "text.csv"
                                            : std::filesystem::path( PALANDRY_DATA_DIR ) / "interface" / "text.csv";
    const std::vector<std::vector<CString>> Names = ReadNames( Table, Facts );
    std::vector<SRect> Room;
    for ( const std::vector<CString>& Forms : Names )
    {
        SRect r = InkOf( Forms.front() );
        for ( const CString& Form : Forms )
        {
            const SRect f = InkOf( Form );
            r = { std::min( r.x0, f.x0 ), std::min( r.z0, f.z0 ), std::max( r.x1, f.x1 ), std::max( r.z1, f.z1 ) };
        }
        Room.push_back( r );
    }
    const SLayout Layout = PlaceLabels( Facts, Grid, Owner, Places, Anchor, Centre, Coasts, Marks, Room );
    std::vector<SPoint> Label = Layout.Label;
    Centre = Layout.Centre;
    for ( const SLocation& Location : Facts.Locations )
        if ( !Location.bFleet || Facts.Provinces[size_t( Location.nProvince )].IsSea() )
        {
            LocationPoint[Location.Name] = Layout.Unit[size_t( Location.nProvince )];
        }
    std::vector<SRect> Placed;
    for ( size_t p = 0; p < Label.size(); ++p )
        Placed.push_back( Room[p].Moved( Label[p] ) );
    ClearNames( Facts, Grid, Places, Placed, ShoreCells, LocationPoint, Centre );
    const SSettled Faults = SettleUnits( Facts, Grid, Owner, Places, Anchor, Room, ShoreCells, LocationPoint, Label, Centre );
    if ( Faults.nStarFaults > 0 || Faults.nCrowded > 0 )
    {
        std::cerr << "map3dgen: " << Faults.nStarFaults << " supply centres lie under a unit, " << Faults.nCrowded
                  << " units have no room beside them\n";
        return 1;
    }
    std::cout << "units at the scale " << UNIT_SCALE << ": " << Faults.nNameFaults << " names and " << Faults.nStarFaults
              << " supply centres under a unit, " << Faults.nFootPairs << " pairs of units' feet overlapping\n";
    SMarks Final;
    for ( const SLocation& Location : Facts.Locations )
        Final.AddUnit( LocationPoint[Location.Name] );
    for ( size_t p = 0; p < Facts.Provinces.size(); ++p )
        if ( Facts.Provinces[p].bSupplyCenter )
            Final.AddCentre( Centre[p] );
    if ( !CheckLabels( Facts, Names, Label, Final ) )
        return 1;
    if ( bCheckOnly )
    {
        std::cout << "the borders of " << Facts.Provinces.size() << " provinces match the board\n";
        return 0;
    }

    const std::filesystem::path MapFolder = Data / "gfx" / "map";
    const std::filesystem::path Folder = MapFolder / "default";
    std::filesystem::create_directories( Folder );
    std::filesystem::create_directories( Data / "interface" );
    const double fWidth = MapX( Grid.fEast ) - MapX( Grid.fWest ), fDepth = MapZ( Grid.fNorth ) - MapZ( Grid.fSouth );

    // Every land province is drawn in the same plain colour: the game lays
    // its holder's colour over it, so a change of hands shows on the map.
    const TGeom Shoreline( GEOSBoundary( Land.get() ) );
    const TGeom OnShore( GEOSBuffer( Shoreline.get(), 1e-6, 2 ) );
    const TPrepared Coast( GEOSPrepare( OnShore.get() ) );
    size_t nTriangles = 0;
    for ( size_t p = 0; p < Facts.Provinces.size(); ++p )
    {
        const SProvince& Province = Facts.Provinces[p];
        const bool bSea = Province.IsSea();
        std::vector<SMaterial> Materials;
        if ( bSea )
            Materials = { { "Sea", 0.20f, 0.36f, 0.52f }, { "SeaBorder", 0.34f, 0.50f, 0.64f } };
        else
            Materials = { { "Land", 0.51f, 0.50f, 0.46f }, { "Border", 0.12f, 0.10f, 0.08f } };
        const auto& Regions = bSea ? Areas.SeaRegions : Areas.LandRegions;
        const SMesh Mesh = ProvinceMesh( Areas.Province[p].get(), Regions.at( int( p ) ).get(), Coast.get(), !bSea );
        nTriangles += Mesh.Indices.size() / 3;
        std::ofstream Out( Folder / ( "province_" + Province.Code + ".x" ), std::ios::binary );
        WriteMesh( Out, Province.Code, Mesh, Materials, fWidth, fDepth );
    }
    {
        // Land and lakes of no province, and the frame around the map.
        CMeshBuilder Builder;
        AddTop( Builder, Areas.Wasteland.get(), LAND_HEIGHT, 0 );
        AddWalls( Builder, Areas.Wasteland.get(), Coast.get(), LAND_HEIGHT, 1 );
        AddTop( Builder, Areas.Lakes.get(), SEA_HEIGHT, 2 );
        const std::vector<SPoint> Inner = ExtentRing( Grid.fWest, Grid.fEast, Grid.fSouth, Grid.fNorth );
        const TGeom InnerLine = LineOf( Inner );
        const TGeom InnerArea( GEOSBuildArea( InnerLine.get() ) );
        const TGeom OuterArea( GEOSBufferWithStyle( InnerArea.get(), FRAME_WIDTH, 1, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 5.0 ) );
        const TGeom Frame( GEOSDifference( OuterArea.get(), InnerArea.get() ) );
        AddTop( Builder, Frame.get(), FRAME_HEIGHT, 3 );
        AddWalls( Builder, Frame.get(), nullptr, FRAME_HEIGHT, 3 );
        nTriangles += Builder.Mesh.Indices.size() / 3;
        std::ofstream Out( Folder / "province_Misc.x", std::ios::binary );
        WriteMesh( Out, "Misc", Builder.Mesh,
                   { { "Wasteland", 0.36f, 0.35f, 0.30f }, { "WastelandEdge", 0.12f, 0.10f, 0.08f },
                     { "Lake", 0.24f, 0.38f, 0.52f }, { "Frame", 0.32f, 0.24f, 0.15f } },
                   fWidth, fDepth );
    }

    {
        std::ofstream Out( Folder / "positions.x", std::ios::binary );
        Out << "xof 0303txt 0032\n";
        Out << "# Places on the map: a frame per location, and per province its name's\n"
               "# place (_label) and its supply centre's (_center). Generated by tools/map3dgen.\n";
        for ( const SLocation& Location : Facts.Locations )
        {
            const SPoint& q = LocationPoint[Location.Name];
            WriteFrame( Out, Location.Name, q.x, Height( Location.nProvince ), q.z, UNIT_SCALE );
        }
        for ( size_t p = 0; p < Facts.Provinces.size(); ++p )
        {
            const SProvince& Province = Facts.Provinces[p];
            WriteFrame( Out, Province.Code + "_label", Label[p].x, Height( int( p ) ) + 0.001, Label[p].z );
            if ( Province.bSupplyCenter )
                WriteFrame( Out, Province.Code + "_center", Centre[p].x, Height( int( p ) ), Centre[p].z );
        }
    }
    {
        // An arrow from a location to a neighbour ends inside the
        // neighbour's province, at its cell nearest to the location.
        std::ofstream Out( Folder / "arrow_positions_land.x", std::ios::binary );
        Out << "xof 0303txt 0032\n";
        Out << "# Where an order's arrow from a location to a neighbour ends: frames named\n"
               "# <location>_<neighbour>, the location without its coast. Generated by tools/map3dgen.\n";
        std::set<std::string> Written;
        for ( const SLocation& Location : Facts.Locations )
        {
            const size_t nUnderscore = Location.Name.rfind( '_' );
            const std::string Stem = nUnderscore == std::string::npos ? Location.Name : Location.Name.substr( 0, nUnderscore );
            for ( const std::string& Name : Location.Neighbours )
            {
                const SLocation* pOther = Facts.FindLocation( Name );
                const std::string Key = Stem + "_" + Name;
                if ( !pOther || !Written.insert( Key ).second )
                    continue;
                const SPoint From = LocationPoint[Location.Name];
                const SPoint To = LocationPoint[Name];
                // A little short of the neighbour's own marker, inside it.
                const SPoint Target = { To.x + ( From.x - To.x ) * 0.3, To.z + ( From.z - To.z ) * 0.3 };
                const SPoint q = CellCentre( Grid, NearestCell( Grid, Places, pOther->nProvince, Target, 1 ) );
                WriteFrame( Out, Key, q.x, Height( pOther->nProvince ), q.z );
            }
        }
    }
    {
        std::ofstream Out( Folder / "colors.txt", std::ios::binary );
        WriteColors( Out, Facts );
    }
    {
        std::ofstream Out( Data / "interface" / "lights.txt", std::ios::binary );
        WriteLights( Out );
    }
    // Around the map's frame the table it lies on, darker further out, and
    // the backdrop towards the horizon, each a ring around the one before.
    const float fHalfX = float( fWidth / 2 ), fHalfZ = float( fDepth / 2 );
    WriteRing( MapFolder / "water.x", "WaterPlane", fHalfX, fHalfZ, fHalfX * 2, fHalfZ * 2, SEA_HEIGHT,
               { "Table", 0.17f, 0.15f, 0.13f }, fWidth, fDepth );
    WriteRing( MapFolder / "water2.x", "WaterPlane2", fHalfX * 2, fHalfZ * 2, fHalfX * 6, fHalfZ * 6, SEA_HEIGHT,
               { "FarTable", 0.13f, 0.12f, 0.11f }, fWidth, fDepth );
    WriteRing( MapFolder / "backdrop.x", "Backdrop", fHalfX * 6, fHalfZ * 6, fHalfX * 40, fHalfZ * 40, SEA_HEIGHT,
               { "Backdrop", 0.10f, 0.14f, 0.20f }, fWidth, fDepth );
    WriteSupplyCenter( MapFolder / "supplycenter.x" );
    WriteTga( MapFolder / "mapcolor.tga", 255, 255, 255 );
    WriteTga( MapFolder / "mapnormal.tga", 0, 0, 0 );
    if ( !WritePreview( Data / "Scenario" / "standard.png", Facts, Grid, Owner ) ||
         !WriteProvincePicture( Folder / "provinces.png", Facts, Grid, Owner ) )
        return 1;

    finishGEOS();
    std::cout << "wrote " << Facts.Provinces.size() << " province meshes (" << nTriangles << " triangles), " << Facts.Locations.size()
              << " locations and their arrows to " << Folder << "\n";
    return 0;
}
