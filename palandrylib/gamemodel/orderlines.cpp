/*
 * Turns text order lines into units with orders on a board, and locations and units back into
 * text. AddOrderLines hands each line to ParseOrderLine, which splits it at white space, resolves
 * the names through the find functions and builds one TUnit, and TOrderSet::SetUnit then stores
 * it. Failure is reported by null pointers and false, so callers have to test the results.
 */
#include "gamemodel/orderlines.h"

#include <sstream>

#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/orderset.h"
#include "gamemodel/province.h"
#include "gamemodel/unit.h"

namespace
{
bool IsNamed( const CString& Text, const std::string& Name )
{
    return Name == Text.GetCharPtr();
}
}

TLocation* FindLocationNamed( const TMap* pMap, const std::string& Name )
{
    for ( TLocation* pLocation : pMap->GetLocations() )
        if ( IsNamed( pLocation->GetName(), Name ) )
            return pLocation;
    return nullptr;
}

TNation* FindNationNamed( const TMap* pMap, const std::string& Name )
{
    // The list includes the null nation, so this can return TNation::Null() as well as nullptr;
    // ParseOrderLine rejects both.
    for ( TNation* pNation : pMap->GetNationsWithNull() )
        if ( IsNamed( pNation->GetName(), Name ) )
            return pNation;
    return nullptr;
}

TLocation* FindPlace( const TMap* pMap, bool bFleet, const std::string& Place )
{
    TLocation* pLocation = FindLocationNamed( pMap, Place );
    // For a fleet "lon" first finds a location that is no fleet location, so "lon_c" is tried.
    // Without such a coast the first result stands, be it null or a location not meant for fleets.
    if ( bFleet && !( pLocation && pLocation->IsFleetLocation() ) )
        if ( TLocation* pCoast = FindLocationNamed( pMap, Place + "_c" ) )
            return pCoast;
    return pLocation;
}

bool ParseOrderLine( const TMap* pMap, const std::string& Line, TUnit& Unit )
{
    std::istringstream Stream( Line );
    std::string NationName, Type, Place;
    Stream >> NationName >> Type >> Place;
    TNation* pNation = FindNationNamed( pMap, NationName );
    TLocation* pLocation = FindPlace( pMap, Type == "F", Place );
    // This test has to come before GetProvince(), which needs a real location.
    if ( !pNation || pNation == TNation::Null() || !pLocation || ( Type != "A" && Type != "F" ) )
        return false;
    TProvince* pProvince = pLocation->GetProvince();
    // Hold is the default, so both a line without an order and one with "H" end up here.
    TPalandryOrder Order = TPalandryOrder::MakeHold( pProvince );
    std::string Word;
    if ( Stream >> Word )
    {
        if ( Word == "-" )
        {
            std::string To, Via;
            Stream >> To >> Via;
            TLocation* pTo = FindPlace( pMap, Type == "F", To );
            // Words absent from the line leave their strings empty, so an empty Via means a move
            // without convoy; a word other than "via" fails the line.
            if ( !pTo || ( !Via.empty() && Via != "via" ) )
                return false;
            Order = TPalandryOrder::MakeMove( pProvince, pTo, Via == "via" );
        }
        else if ( Word == "S" || Word == "C" )
        {
            std::string OtherType, OtherPlace, Dash, To;
            Stream >> OtherType >> OtherPlace >> Dash >> To;
            TLocation* pOther = FindPlace( pMap, OtherType == "F", OtherPlace );
            if ( !pOther )
                return false;
            // In "S A lon - bel" the dash makes it support of a move; in "S A lon" Dash stays
            // empty, which is valid for S alone.
            if ( Dash == "-" )
            {
                TLocation* pTo = FindPlace( pMap, OtherType == "F", To );
                if ( !pTo )
                    return false;
                Order = Word == "S"
                            ? TPalandryOrder::MakeOffensiveSupport( pProvince, pOther->GetProvince(), pTo->GetProvince() )
                            : TPalandryOrder::MakeConvoy( pProvince, pOther->GetProvince(), pTo->GetProvince() );
            }
            else if ( Word == "S" && Dash.empty() )
                Order = TPalandryOrder::MakeDefensiveSupport( pProvince, pOther->GetProvince() );
            else
                return false;
        }
        else if ( Word != "H" )
            return false;
    }
    // Unit is written only once the order is complete, which keeps it untouched on each failing
    // path.
    Unit = TUnit( pNation, pLocation, Order );
    return true;
}

bool AddOrderLines( TOrderSet& Board, const std::vector<std::string>& Lines )
{
    for ( const std::string& Line : Lines )
    {
        TUnit Unit( TNation::Null(), TMap::GetNullLocation() );
        if ( !ParseOrderLine( Board.GetMap(), Line, Unit ) )
            return false;
        // A later line for the same province replaces the unit of an earlier one.
        Board.SetUnit( Unit );
    }
    return true;
}

std::string ShowLocation( const TLocation* pLocation )
{
    std::string Name = pLocation->GetName().GetCharPtr();
    // "lon_c" is cut to "lon", while "spa_nc" ends in "nc" and stays whole.
    if ( Name.size() > 2 && Name.compare( Name.size() - 2, 2, "_c" ) == 0 )
        Name.resize( Name.size() - 2 );
    return Name;
}

std::string ShowUnit( const TNation* pNation, const TLocation* pLocation )
{
    return std::string( pNation->GetName().GetCharPtr() ) + ( pLocation->IsFleetLocation() ? " F " : " A " ) +
           ShowLocation( pLocation );
}
