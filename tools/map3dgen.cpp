// map3dgen: writes the three-dimensional map of Europe that the game screen
// draws, from fact files kept with the tools.
//
//     map3dgen [--check] [facts folder] [data folder]
//
// The facts folder (default tools/facts) holds:
//     europe-land.txt       land and water of the map's extent (GSHHG through
//                           GMT, written once by tools/extract_coasts.sh)
//     europe-provinces.txt  where the provinces lie: seeds and hand-set fixes
//     europe-map.txt        the board: provinces, locations, neighbours,
//                           nations and their homes
// It writes, below the data folder (default "data"):
//     gfx/map/default/province_<code>.x   one mesh per province
//     gfx/map/default/province_Misc.x     land and lakes of no province
//     gfx/map/default/positions.x         a frame per location, "_center"
//                                         and "_label" per province
//     gfx/map/default/arrow_positions_land.x  "<location>_<neighbour>"
//     gfx/map/default/colors.txt          nation and extra colours
//     gfx/map/backdrop.x, water.x, water2.x, supplycenter.x and the
//     pictures the meshes draw with, mapcolor.tga and mapnormal.tga
//     interface/lights.txt                the five light sets of the year
//     Scenario/standard.png               the standard game's picture for
//                                         the setup screens
//
// The cells of the land grid are shared out among the provinces: each land
// cell goes to the nearest land seed, each sea cell to the nearest sea seed,
// the distance measured through cells of the same kind (around coasts, not
// across them). Before anything is written the borders are checked against
// the board: every pair of neighbours must share a border and no other pair
// may. With --check nothing is written.
//
// GMT is not needed: the coasts come from the fact file.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <queue>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/render/image.h"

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

bool ReadGrid( const std::filesystem::path& Path, SGrid& Grid )
{
    std::vector<std::string> Lines;
    if ( !ReadLines( Path, Lines ) || Lines.empty() )
        return false;
    const std::vector<std::string> Head = Fields( Lines[0] );
    if ( Head.size() != 7 || Head[0] != "grid" )
    {
        std::cerr << "map3dgen: " << Path << " does not start with its grid line\n";
        return false;
    }
    Grid.fWest = std::stod( Head[1] );
    Grid.fEast = std::stod( Head[2] );
    Grid.fSouth = std::stod( Head[3] );
    Grid.fNorth = std::stod( Head[4] );
    Grid.fStep = std::stod( Head[5] );
    Grid.nColumns = std::stoi( Head[6] );
    Grid.nRows = int( Lines.size() ) - 1;
    for ( size_t l = 1; l < Lines.size(); ++l )
    {
        int nValue = 0, nCount = 0;
        for ( const std::string& Run : Fields( Lines[l] ) )
        {
            const int n = std::stoi( Run );
            for ( int i = 0; i < n; ++i )
                Grid.Land.push_back( static_cast<unsigned char>( nValue ) );
            nCount += n;
            nValue = 1 - nValue;
        }
        if ( nCount != Grid.nColumns )
        {
            std::cerr << "map3dgen: row " << l << " of " << Path << " has " << nCount << " cells\n";
            return false;
        }
    }
    return true;
}

void ApplyFixes( const SFacts& Facts, SGrid& Grid )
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

// The pairs of provinces whose cells touch along an edge.
std::set<std::pair<int, int>> TouchingPairs( const SGrid& Grid, const std::vector<int>& Owner )
{
    std::set<std::pair<int, int>> Pairs;
    for ( int r = 0; r < Grid.nRows; ++r )
        for ( int c = 0; c < Grid.nColumns; ++c )
        {
            const int a = Owner[Grid.Index( c, r )];
            for ( const auto& [dc, dr] : { std::pair( 1, 0 ), std::pair( 0, 1 ) } )
            {
                if ( !Grid.Inside( c + dc, r + dr ) )
                    continue;
                const int b = Owner[Grid.Index( c + dc, r + dr )];
                if ( a >= 0 && b >= 0 && a != b )
                    Pairs.insert( { std::min( a, b ), std::max( a, b ) } );
            }
        }
    return Pairs;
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

bool CheckBorders( const SFacts& Facts, const SGrid& Grid, const std::vector<int>& Owner )
{
    const auto Geometry = TouchingPairs( Grid, Owner );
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

// The mesh of the cells whose owner passes the test: flat tops merged along
// rows (border cells in material 1), and for land, walls down to the sea
// along every edge towards water.
SMesh CellMesh( const SGrid& Grid, const std::vector<int>& Owner, const std::function<bool( int )>& Mine, bool bLand,
                float fHeight )
{
    SMesh Mesh;
    auto OwnerAt = [&]( int c, int r ) { return Grid.Inside( c, r ) ? Owner[Grid.Index( c, r )] : NO_WATER - 1; };
    auto IsLandAt = [&]( int c, int r ) { return Grid.Inside( c, r ) && Grid.Land[Grid.Index( c, r )]; };
    auto Border = [&]( int c, int r ) {
        const int o = OwnerAt( c, r );
        for ( int dr = -1; dr <= 1; ++dr )
            for ( int dc = -1; dc <= 1; ++dc )
            {
                if ( !Grid.Inside( c + dc, r + dr ) )
                    continue;
                const int p = OwnerAt( c + dc, r + dr );
                // Borders between provinces of the same kind; the coast
                // shows by the land's walls.
                if ( p != o && IsLandAt( c + dc, r + dr ) == IsLandAt( c, r ) )
                    return true;
            }
        return false;
    };
    for ( int r = 0; r < Grid.nRows; ++r )
    {
        const float z1 = float( MapZ( Grid.Lat( r ) ) ), z0 = float( MapZ( Grid.Lat( r + 1 ) ) );
        int c = 0, nJoin = -1;
        while ( c < Grid.nColumns )
        {
            if ( !Mine( OwnerAt( c, r ) ) )
            {
                ++c;
                continue;
            }
            const bool bBorder = Border( c, r );
            int e = c + 1;
            while ( e < Grid.nColumns && Mine( OwnerAt( e, r ) ) && Border( e, r ) == bBorder )
                ++e;
            Mesh.Top( float( MapX( Grid.Lon( c ) ) ), z0, float( MapX( Grid.Lon( e ) ) ), z1, fHeight, bBorder ? 1 : 0,
                      c == nJoin );
            nJoin = e;
            c = e;
        }
    }
    if ( !bLand )
        return Mesh;
    // Walls: north and south faces merged along rows, east and west faces
    // along columns.
    for ( int r = 0; r < Grid.nRows; ++r )
    {
        const float zTop = float( MapZ( Grid.Lat( r ) ) ), zBottom = float( MapZ( Grid.Lat( r + 1 ) ) );
        for ( int nSide : { -1, 1 } ) // -1 north face, +1 south face
        {
            int c = 0;
            while ( c < Grid.nColumns )
            {
                auto Wall = [&]( int x ) { return Mine( OwnerAt( x, r ) ) && !IsLandAt( x, r + nSide ); };
                if ( !Wall( c ) )
                {
                    ++c;
                    continue;
                }
                int e = c + 1;
                while ( e < Grid.nColumns && Wall( e ) )
                    ++e;
                const float x0 = float( MapX( Grid.Lon( c ) ) ), x1 = float( MapX( Grid.Lon( e ) ) );
                if ( nSide < 0 )
                    Mesh.Quad( { x1, SEA_HEIGHT, zTop }, { x1, fHeight, zTop }, { x0, fHeight, zTop },
                               { x0, SEA_HEIGHT, zTop }, { 0, 0, 1 }, 1 );
                else
                    Mesh.Quad( { x0, SEA_HEIGHT, zBottom }, { x0, fHeight, zBottom }, { x1, fHeight, zBottom },
                               { x1, SEA_HEIGHT, zBottom }, { 0, 0, -1 }, 1 );
                c = e;
            }
        }
    }
    for ( int c = 0; c < Grid.nColumns; ++c )
    {
        const float xWest = float( MapX( Grid.Lon( c ) ) ), xEast = float( MapX( Grid.Lon( c + 1 ) ) );
        for ( int nSide : { -1, 1 } ) // -1 west face, +1 east face
        {
            int r = 0;
            while ( r < Grid.nRows )
            {
                auto Wall = [&]( int y ) { return Mine( OwnerAt( c, y ) ) && !IsLandAt( c + nSide, y ); };
                if ( !Wall( r ) )
                {
                    ++r;
                    continue;
                }
                int e = r + 1;
                while ( e < Grid.nRows && Wall( e ) )
                    ++e;
                const float zTop = float( MapZ( Grid.Lat( r ) ) ), zBottom = float( MapZ( Grid.Lat( e ) ) );
                if ( nSide < 0 )
                    Mesh.Quad( { xWest, SEA_HEIGHT, zTop }, { xWest, fHeight, zTop }, { xWest, fHeight, zBottom },
                               { xWest, SEA_HEIGHT, zBottom }, { -1, 0, 0 }, 1 );
                else
                    Mesh.Quad( { xEast, SEA_HEIGHT, zBottom }, { xEast, fHeight, zBottom }, { xEast, fHeight, zTop },
                               { xEast, SEA_HEIGHT, zTop }, { 1, 0, 0 }, 1 );
                r = e;
            }
        }
    }
    return Mesh;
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
    while ( !Queue.empty() )
    {
        const size_t i = Queue.front();
        Queue.pop();
        const int c = int( i % size_t( Grid.nColumns ) ), r = int( i / size_t( Grid.nColumns ) );
        for ( const auto& [dc, dr] : { std::pair( 1, 0 ), std::pair( -1, 0 ), std::pair( 0, 1 ), std::pair( 0, -1 ) } )
        {
            if ( !Grid.Inside( c + dc, r + dr ) )
                continue;
            const size_t j = Grid.Index( c + dc, r + dr );
            if ( Depth[j] < 0 )
            {
                Depth[j] = Depth[i] + 1;
                Queue.push( j );
            }
        }
    }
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
    return Cells.front();
}

// ---------------------------------------------------------------------------
// Frames

std::string TranslationMatrix( double x, double y, double z )
{
    return "1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,"
           "0.000000,0.000000,1.000000,0.000000," +
           F( float( x ) ) + "," + F( float( y ) ) + "," + F( float( z ) ) + ",1.000000";
}

void WriteFrame( std::ostream& Out, const std::string& Name, double x, double y, double z )
{
    Out << "Frame " << Name << " {\n FrameTransformMatrix {\n  " << TranslationMatrix( x, y, z ) << ";;\n }\n}\n";
}

// ---------------------------------------------------------------------------
// Files beside the provinces

struct SColor
{
    const char* pName;
    float r, g, b;
};

// The nations' colours, in the order of the board's nations.
const SColor NATION_COLORS[] = { { "Austria", 0.78f, 0.22f, 0.20f }, { "England", 0.20f, 0.28f, 0.72f },
                                 { "France", 0.38f, 0.66f, 0.92f },  { "Germany", 0.36f, 0.36f, 0.34f },
                                 { "Italy", 0.24f, 0.62f, 0.26f },   { "Russia", 0.58f, 0.36f, 0.70f },
                                 { "Turkey", 0.90f, 0.78f, 0.18f } };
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

// The supply centre's marker: a flat eight-sided disc with a rim.
void WriteSupplyCenter( const std::filesystem::path& Path )
{
    SMesh Mesh;
    const int nSides = 8;
    const float fRadius = 0.07f, fHeight = 0.025f;
    for ( int i = 0; i < nSides; ++i )
    {
        const double a0 = 2 * M_PI * i / nSides, a1 = 2 * M_PI * ( i + 1 ) / nSides;
        const SVec p0 = { float( fRadius * std::cos( a0 ) ), fHeight, float( fRadius * std::sin( a0 ) ) };
        const SVec p1 = { float( fRadius * std::cos( a1 ) ), fHeight, float( fRadius * std::sin( a1 ) ) };
        // Top: the centre and two rim corners, clockwise from above.
        const unsigned n = unsigned( Mesh.Positions.size() );
        for ( const SVec& p : { SVec{ 0, fHeight, 0 }, p1, p0 } )
        {
            Mesh.Positions.push_back( p );
            Mesh.Normals.push_back( { 0, 1, 0 } );
        }
        for ( unsigned k : { n, n + 1, n + 2 } )
            Mesh.Indices.push_back( k );
        Mesh.FaceMaterials.push_back( 0 );
        // Rim.
        const float am = float( ( a0 + a1 ) / 2 );
        Mesh.Quad( { p0.x, 0, p0.z }, p0, p1, { p1.x, 0, p1.z }, { std::cos( am ), 0, std::sin( am ) }, 1 );
    }
    std::ofstream Out( Path, std::ios::binary );
    WriteMesh( Out, "SupplyCenter", Mesh, { { "CentreTop", 0.95f, 0.85f, 0.45f }, { "CentreRim", 0.45f, 0.35f, 0.15f } },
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
    SGrid Grid;
    if ( !ReadBoard( FactsFolder / "europe-map.txt", Facts ) || !ReadPlaces( FactsFolder / "europe-provinces.txt", Facts ) ||
         !ReadGrid( FactsFolder / "europe-land.txt", Grid ) )
        return 1;
    ApplyFixes( Facts, Grid );
    bool bGood = true;
    const std::vector<int> Owner = ShareCells( Facts, Grid, bGood );
    if ( !Picture.empty() )
        WritePicture( Picture, Facts, Grid, Owner );
    bGood = CheckBorders( Facts, Grid, Owner ) && bGood;
    if ( !bGood )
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
    for ( size_t p = 0; p < Facts.Provinces.size(); ++p )
    {
        const SProvince& Province = Facts.Provinces[p];
        const bool bSea = Province.IsSea();
        std::vector<SMaterial> Materials;
        if ( bSea )
            Materials = { { "Sea", 0.20f, 0.36f, 0.52f }, { "SeaBorder", 0.34f, 0.50f, 0.64f } };
        else
            Materials = { { "Land", 0.51f, 0.50f, 0.46f }, { "Border", 0.12f, 0.10f, 0.08f } };
        const SMesh Mesh = CellMesh( Grid, Owner, [p]( int o ) { return o == int( p ); }, !bSea,
                                     bSea ? SEA_HEIGHT : LAND_HEIGHT );
        std::ofstream Out( Folder / ( "province_" + Province.Code + ".x" ), std::ios::binary );
        WriteMesh( Out, Province.Code, Mesh, Materials, fWidth, fDepth );
    }
    {
        // Land and lakes of no province.
        SMesh Land = CellMesh( Grid, Owner, []( int o ) { return o == NO_LAND; }, true, LAND_HEIGHT );
        const SMesh Lakes = CellMesh( Grid, Owner, []( int o ) { return o == NO_WATER; }, false, SEA_HEIGHT );
        const unsigned nBase = unsigned( Land.Positions.size() );
        Land.Positions.insert( Land.Positions.end(), Lakes.Positions.begin(), Lakes.Positions.end() );
        Land.Normals.insert( Land.Normals.end(), Lakes.Normals.begin(), Lakes.Normals.end() );
        for ( unsigned i : Lakes.Indices )
            Land.Indices.push_back( i + nBase );
        for ( size_t f = 0; f < Lakes.FaceMaterials.size(); ++f )
            Land.FaceMaterials.push_back( 2 );
        std::ofstream Out( Folder / "province_Misc.x", std::ios::binary );
        WriteMesh( Out, "Misc", Land,
                   { { "Wasteland", 0.36f, 0.35f, 0.30f }, { "WastelandEdge", 0.12f, 0.10f, 0.08f },
                     { "Lake", 0.24f, 0.38f, 0.52f } },
                   fWidth, fDepth );
    }

    // Frames.
    const SPlaces Places = FindPlaces( Facts, Grid, Owner );
    std::vector<SPoint> Anchor( Facts.Provinces.size() ), Centre( Facts.Provinces.size() ),
        Label( Facts.Provinces.size() );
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
        Centre[p] = CellCentre( Grid, NearestCell( Grid, Places, int( p ), { Anchor[p].x + 0.22, Anchor[p].z + 0.1 }, 2 ) );
        Label[p] = CellCentre( Grid, NearestCell( Grid, Places, int( p ), { Anchor[p].x, Anchor[p].z - 0.22 }, 2 ) );
    }
    auto Height = [&]( int p ) { return Facts.Provinces[size_t( p )].IsSea() ? SEA_HEIGHT : LAND_HEIGHT; };
    // Where a location's marker stands: armies and seas at the anchor, a
    // coast on the province's cells by the seas it borders.
    std::map<std::string, SPoint> LocationPoint;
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
                    break;
                }
        const SPoint Middle = nCount ? SPoint{ Sum.x / nCount, Sum.z / nCount } : Anchor[size_t( p )];
        LocationPoint[Location.Name] = CellCentre( Grid, NearestCell( Grid, Places, p, Middle, 1 ) );
    }
    {
        std::ofstream Out( Folder / "positions.x", std::ios::binary );
        Out << "xof 0303txt 0032\n";
        Out << "# Places on the map: a frame per location, and per province its name's\n"
               "# place (_label) and its supply centre's (_center). Generated by tools/map3dgen.\n";
        for ( const SLocation& Location : Facts.Locations )
        {
            const SPoint& q = LocationPoint[Location.Name];
            WriteFrame( Out, Location.Name, q.x, Height( Location.nProvince ), q.z );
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
    // Water around the map, open water beyond it and the backdrop towards
    // the horizon, each a frame around the one before.
    const float fHalfX = float( fWidth / 2 ), fHalfZ = float( fDepth / 2 );
    WriteRing( MapFolder / "water.x", "WaterPlane", fHalfX, fHalfZ, fHalfX * 2, fHalfZ * 2, SEA_HEIGHT,
               { "Water", 0.20f, 0.36f, 0.52f }, fWidth, fDepth );
    WriteRing( MapFolder / "water2.x", "WaterPlane2", fHalfX * 2, fHalfZ * 2, fHalfX * 6, fHalfZ * 6, SEA_HEIGHT,
               { "OpenWater", 0.16f, 0.30f, 0.45f }, fWidth, fDepth );
    WriteRing( MapFolder / "backdrop.x", "Backdrop", fHalfX * 6, fHalfZ * 6, fHalfX * 40, fHalfZ * 40, SEA_HEIGHT,
               { "Backdrop", 0.10f, 0.14f, 0.20f }, fWidth, fDepth );
    WriteSupplyCenter( MapFolder / "supplycenter.x" );
    WriteTga( MapFolder / "mapcolor.tga", 255, 255, 255 );
    WriteTga( MapFolder / "mapnormal.tga", 0, 0, 0 );
    if ( !WritePreview( Data / "Scenario" / "standard.png", Facts, Grid, Owner ) )
        return 1;

    std::cout << "wrote " << Facts.Provinces.size() << " province meshes, " << Facts.Locations.size()
              << " locations and their arrows to " << Folder << "\n";
    return 0;
}
