// The map shows who holds each province: the plain province pictures take
// their holder's colour, and a change of hands shows at the next refresh.

#include <gtest/gtest.h>

#include "graphicalmapworld.h"

#include "adjudication/match.h"
#include "gamemodel/province.h"

#include <algorithm>

namespace
{
CGraphicalMapWorld& World()
{
    return CGraphicalMapWorld::Get();
}

// A match whose provinces are held as the test says.
class CHeldMatch : public Match
{
public:
    CHeldMatch() : Match( &CGraphicalMapWorld::Environment().Maps, &CGraphicalMapWorld::Environment().Players ) {}
    const TProvinceArray<TNation*>& GetProvinceArray() override { return _Holders; }
    TProvinceArray<TNation*> _Holders;
};

TProvince* Province( const char* pCode )
{
    for ( TProvince* p : World().GameMap()->GetProvinces() )
        if ( p->GetName() == CString( pCode ) )
            return p;
    return nullptr;
}

TNation* Nation( const char* pName )
{
    for ( TNation* p : World().GameMap()->GetNations() )
        if ( p->GetName() == CString( pName ) )
            return p;
    return nullptr;
}

CGraphicalObject* MeshOf( const TProvince* pProvince )
{
    const auto& Provinces = World().Map().GetProvinces();
    return World().Map().GetMeshes()[size_t( std::find( Provinces.begin(), Provinces.end(), pProvince ) - Provinces.begin() )];
}

// The pixel where a location's marker would stand.
uint32_t PixelAt( const std::vector<uint32_t>& Pixels, const char* pLocation )
{
    const CVector4 p = World().ScreenPoint( World().Map().GetFrameMatrix( CString( pLocation ) ) );
    return Pixels[size_t( p.y ) * CGraphicalMapWorld::WIDTH + size_t( p.x )];
}

// The plain pixel under the province's tint: multiplied, or added to.
uint32_t Tinted( uint32_t nPlain, const CGraphicalObject* pMesh )
{
    const CColor c = pMesh->GetColor();
    const float Tint[3] = { c.b, c.g, c.r };
    uint32_t nResult = 0;
    for ( int k = 0; k < 3; ++k )
    {
        const float fPlain = float( glpixels::Channel( nPlain, k ) ) / 255.0f;
        const float f = pMesh->GetColorMode() ? fPlain * Tint[k] : fPlain + Tint[k];
        nResult |= uint32_t( std::min( 1.0f, f ) * 255.0f + 0.5f ) << ( 8 * k );
    }
    return nResult;
}

TEST( TerritorialColours, AProvinceTakesTheColourOfWhoeverHoldsIt )
{
    World().LookAtWholeMap();
    World().Light()->SetDiffuse( 1, 1, 1, 1 );
    World().Light()->SetDirection( -0.5f, -0.8f, 0.3f );
    TProvince* pParis = Province( "par" );
    ASSERT_TRUE( pParis && Nation( "France" ) && Nation( "Germany" ) );

    // Plain: nobody holds anything (and the homes are not coloured yet).
    World().Map().ResetProvinceColors();
    const std::vector<uint32_t> Plain = World().Draw();
    CGraphicalMapWorld::SavePicture( Plain, "map_plain_provinces.png" );
    const uint32_t nPlain = PixelAt( Plain, "par" ), nNeighbour = PixelAt( Plain, "bur" );

    CHeldMatch Game;
    std::vector<uint32_t> Seen;
    for ( const char* pHolder : { "France", "Germany" } )
    {
        Game._Holders[pParis] = Nation( pHolder );
        World().Map().ShowTerritorialColors( Game );
        const std::vector<uint32_t> Pixels = World().Draw();
        CGraphicalMapWorld::SavePicture( Pixels, std::string( "map_paris_held_by_" ) + pHolder + ".png" );
        const uint32_t nParis = PixelAt( Pixels, "par" );
        EXPECT_TRUE( glpixels::Near( nParis, Tinted( nPlain, MeshOf( pParis ) ), 6 ) ) << pHolder;
        // Burgundy, held by nobody and nobody's home, stays plain.
        EXPECT_TRUE( glpixels::Near( PixelAt( Pixels, "bur" ), nNeighbour, 2 ) ) << pHolder;
        Seen.push_back( nParis );
    }
    EXPECT_FALSE( glpixels::Near( Seen[0], Seen[1], 12 ) ) << "France's and Germany's Paris look alike";
    EXPECT_FALSE( glpixels::Near( Seen[0], nPlain, 12 ) ) << "France's Paris looks plain";
    World().Map().ResetProvinceColors();
}
} // namespace
