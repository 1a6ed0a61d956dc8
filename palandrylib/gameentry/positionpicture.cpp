/*
 * Paints a match's board into an image from the map's province picture, where the red byte of a
 * pixel is a one-based index into the map's province list. One pass over the pixels fills land and
 * sea, darkens borders and sums the coordinates of each province. A second pass stamps the units'
 * dots at the means of those sums, so it has to come after the first.
 */
#include "gameentry/positionpicture.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "adjudication/match.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/mapset.h"
#include "gamemodel/nation.h"
#include "gamemodel/orderset.h"
#include "gamemodel/province.h"
#include "gamemodel/unit.h"
#include "map3d/graphicalmap.h"

namespace
{
constexpr uint32_t NO_PROVINCE_WATER = 0;
constexpr uint32_t NO_PROVINCE_LAND = 255;

uint32_t Argb( float r, float g, float b )
{
    auto Channel = []( float f ) { return uint32_t( std::clamp( f, 0.0f, 1.0f ) * 255.0f ); };
    return 0xFF000000u | Channel( r ) << 16 | Channel( g ) << 8 | Channel( b );
}

uint32_t Darker( uint32_t nColor, float f )
{
    const float r = float( nColor >> 16 & 0xFF ) / 255.0f, g = float( nColor >> 8 & 0xFF ) / 255.0f,
                b = float( nColor & 0xFF ) / 255.0f;
    return Argb( r * f, g * f, b * f );
}
} // namespace

bool DrawPositionPicture( Match& Game, SImage& Picture )
{
    TMap* pMap = Game.GetMap();
    if ( !pMap )
        return false;
    const std::string Folder = std::string( "gfx/map/" ) + Game.GetMapName().GetCharPtr();
    SImage Provinces;
    std::string Error;
    if ( !image::Load( Folder + "/provinces.png", Provinces, Error ) || Provinces.nWidth == 0 || Provinces.nHeight == 0 )
        return false;

    // The nations' colours as the map draws them.
    std::vector<std::pair<TNation*, CColor*>> NationColors;
    std::vector<CColor*> ExtraColors;
    CGraphicalMap::ReadColorFile( CString( ( Folder + "/colors.txt" ).c_str() ), *pMap, NationColors, ExtraColors );
    // A nation without an entry in the colour file gets a mid grey; if one is listed twice, the
    // first entry wins.
    auto ColorOf = [&]( const TNation* pNation ) -> uint32_t {
        for ( const auto& [pKnown, pColor] : NationColors )
            if ( pKnown == pNation )
                return Argb( pColor->GetRed(), pColor->GetGreen(), pColor->GetBlue() );
        return Argb( 0.55f, 0.55f, 0.55f );
    };

    const std::vector<TProvince*>& AllProvinces = pMap->GetProvinces();
    auto ProvinceAt = [&]( uint32_t x, uint32_t y ) -> TProvince* {
        const uint32_t n = Provinces.At( x, y ) >> 16 & 0xFF;
        // The list is zero-based, so red 1 is AllProvinces[0]; the size check keeps a red value
        // beyond the list from reading past its end.
        return n != NO_PROVINCE_WATER && n != NO_PROVINCE_LAND && n <= AllProvinces.size() ? AllProvinces[n - 1] : nullptr;
    };
    const TProvinceArray<TNation*>& Owners = Game.GetProvinceArray();
    auto FillOf = [&]( uint32_t x, uint32_t y ) -> uint32_t {
        const uint32_t n = Provinces.At( x, y ) >> 16 & 0xFF;
        const TProvince* pProvince = ProvinceAt( x, y );
        if ( n == NO_PROVINCE_WATER || ( pProvince && pProvince->IsSea() ) )
            return Argb( 0.30f, 0.46f, 0.62f );
        const float fLand[] = { 0.78f, 0.72f, 0.56f };
        if ( !pProvince )
            return Argb( fLand[0], fLand[1], fLand[2] );
        TNation* pHolder = Owners[GetProvinceIndex( pProvince )];
        // The home nation stands in only where there is no supply centre; a centre that nobody
        // owns keeps the plain land colour.
        if ( ( !pHolder || pHolder == TNation::Null() ) && !pProvince->IsSupplyCenter() )
            pHolder = pProvince->GetHomeNation();
        if ( !pHolder || pHolder == TNation::Null() )
            return Argb( fLand[0], fLand[1], fLand[2] );
        return ColorOf( pHolder );
    };

    const uint32_t W = Provinces.nWidth, H = Provinces.nHeight;
    Picture.nWidth = W;
    Picture.nHeight = H;
    Picture.Pixels.assign( size_t( W ) * H, 0 );
    // Each province's middle, for its unit.
    std::vector<double> SumX( AllProvinces.size(), 0.0 ), SumY( AllProvinces.size(), 0.0 ), Count( AllProvinces.size(), 0.0 );
    for ( uint32_t y = 0; y < H; ++y )
        for ( uint32_t x = 0; x < W; ++x )
        {
            // Masked but not shifted, so neighbours compare directly; the water test below still
            // holds because the water value is 0 either way.
            const uint32_t n = Provinces.At( x, y ) & 0xFF0000;
            uint32_t nColor = FillOf( x, y );
            // Looks only right and down, so a boundary is darkened on its left or upper side
            // alone. The bounds tests come first to keep At inside the picture at the last column
            // and row.
            const bool bBorder = ( x + 1 < W && ( Provinces.At( x + 1, y ) & 0xFF0000 ) != n ) ||
                                 ( y + 1 < H && ( Provinces.At( x, y + 1 ) & 0xFF0000 ) != n );
            if ( bBorder )
            {
                const TProvince* pProvince = ProvinceAt( x, y );
                const bool bWater = n == NO_PROVINCE_WATER || ( pProvince && pProvince->IsSea() );
                nColor = Darker( nColor, bWater ? 0.85f : 0.45f );
            }
            Picture.Pixels[size_t( y ) * W + x] = nColor;
            const uint32_t nIndex = n >> 16;
            if ( nIndex != NO_PROVINCE_WATER && nIndex != NO_PROVINCE_LAND && nIndex <= AllProvinces.size() )
            {
                SumX[nIndex - 1] += x;
                SumY[nIndex - 1] += y;
                Count[nIndex - 1] += 1.0;
            }
        }

    // The units: a dot of the nation's colour ringed in black, at the
    // middle of its province (the nearest pixel of the province to it).
    for ( const TUnit& Unit : Game.GetOrderSet().GetUnitArray() )
    {
        if ( Unit.IsEmpty() || !Unit.GetNation() || !Unit.GetLocation() )
            continue;
        const TProvince* pProvince = Unit.GetProvince();
        auto It = std::find( AllProvinces.begin(), AllProvinces.end(), pProvince );
        if ( It == AllProvinces.end() )
            continue;
        const size_t i = size_t( It - AllProvinces.begin() );
        // A listed province with no pixel in the picture would mean a division by zero below, so
        // its unit is not drawn.
        if ( Count[i] <= 0 )
            continue;
        // Adding 0.5 before truncating rounds the mean: one pixel each in columns 10 and 11 gives
        // 21 / 2 + 0.5 = 11.
        const int cx = int( SumX[i] / Count[i] + 0.5 ), cy = int( SumY[i] / Count[i] + 0.5 );
        const bool bFleet = Unit.GetLocation()->IsFleetLocation();
        const uint32_t nFill = ColorOf( Unit.GetNation() );
        for ( int dy = -3; dy <= 3; ++dy )
            for ( int dx = -3; dx <= 3; ++dx )
            {
                const int x = cx + dx, y = cy + dy;
                if ( x < 0 || y < 0 || x >= int( W ) || y >= int( H ) )
                    continue;
                const int d2 = dx * dx + dy * dy;
                // A fleet fills the whole 7 by 7 block; an army keeps squared distances up to 10,
                // so offset (3, 1) is in and (3, 2), at 13, is out.
                const bool bInside = bFleet ? true : d2 <= 10;
                if ( !bInside )
                    continue;
                // The fleet's rim is the outermost ring, around 5 by 5 of colour; for an army (2,
                // 0) is still coloured and (2, 1) is already black.
                const bool bRim = bFleet ? ( std::abs( dx ) == 3 || std::abs( dy ) == 3 ) : d2 > 4;
                Picture.Pixels[size_t( y ) * W + size_t( x )] = bRim ? Argb( 0.05f, 0.05f, 0.05f ) : nFill;
            }
    }
    // The colours are raw pointers this function has to delete, and ColorOf reads them, so this
    // stays after the last dot.
    for ( auto& Entry : NationColors )
        delete Entry.second;
    for ( CColor* pColor : ExtraColors )
        delete pColor;
    return true;
}

bool WritePositionPicture( Match& Game, const std::string& FileName )
{
    SImage Picture;
    std::string Error;
    return DrawPositionPicture( Game, Picture ) && image::WritePNG( FileName, Picture, Error );
}
