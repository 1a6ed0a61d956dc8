/*
 * Sums up finished game years for each nation: armies, fleets and supply centres with their change
 * over the year, and the flag names of the powers it attacked and helped. BuildMissingYearRecords
 * drives the work, making one year record for each past year that has none and filling it with a
 * nation record from MakeNationYearRecord for each nation on the map. The relations come from the
 * match's conversations, phase by phase, while the counts come from the game world. Years must be
 * built in ascending order, because growth is taken from the preceding year's record where there
 * is one.
 */
#include "panels/yearrecord.h"

#include <algorithm>

#include "adjudication/match.h"
#include "gameworld/gameworld.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/palandrytime.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"

namespace
{
const char* const s_Nations[] = { "England", "Austria", "France", "Germany", "Italy", "Turkey", "Russia" };

// The seven powers by name; any other name counts as England.
CString NationKey( const TNation* pNation )
{
    // A null nation skips the search and also ends as England, so the flag names built from this
    // key always use one of the seven names.
    if ( pNation )
        for ( const char* pName : s_Nations )
            if ( pNation->GetName() == CString( pName ) )
                return CString( pName );
    return CString( "England" );
}

// Passes a missing location on as a null province, which the attack test then skips.
const TProvince* ProvinceOf( const TLocation* pLocation )
{
    return pLocation ? pLocation->GetProvince() : nullptr;
}

// Province and nation must match within the same ownership entry.
bool OwnsCentre( const CExpressionSet& World, const TProvince* pProvince, const TNation* pNation )
{
    for ( int i = 0; i < World.GetSupplyCenterOwnerships().GetSize(); ++i )
        if ( World.GetSupplyCenterOwnerships()[i].GetProvince() == pProvince &&
             World.GetSupplyCenterOwnerships()[i].GetNation() == pNation )
            return true;
    return false;
}

// A unit with no nation counts as nobody's, so it never yields a helped power.
bool IsOther( const CUnitExpression& Unit, const TNation* pNation )
{
    return Unit.GetNation() && Unit.GetNation() != pNation;
}
}

CString GetNationFlagName( const TNation* pNation )
{
    return CString( "Flag" ) + NationKey( pNation );
}

// France gives "EndOfYearFlagFrance". The attacked and helped lists hold these names rather than
// nations, so duplicates are found by comparing text.
CString GetEndOfYearFlagName( const TNation* pNation )
{
    return CString( "EndOfYearFlag" ) + NationKey( pNation );
}

CNationYearRecord::CNationYearRecord( TNation* pNation, const CString& FlagName, int nArmies, int nArmyGrowth,
                                      int nFleets, int nFleetGrowth, int nSupplyCenters, int nSupplyCenterGrowth,
                                      std::vector<CString> Attacks, std::vector<CString> Supports, bool bHighlight )
    : _pNation( pNation ), _FlagName( FlagName ), _nArmies( nArmies ), _nArmyGrowth( nArmyGrowth ),
      _nFleets( nFleets ), _nFleetGrowth( nFleetGrowth ), _nSupplyCenters( nSupplyCenters ),
      _nSupplyCenterGrowth( nSupplyCenterGrowth ), _Attacks( std::move( Attacks ) ), _Supports( std::move( Supports ) ),
      _bHighlight( bHighlight )
{
}

// Looks the nation up by pointer, not by position, so the rank order of a year does not matter.
// The record stays owned by the year; null means the nation has none.
CNationYearRecord* CYearRecord::FindNation( const TNation* pNation ) const
{
    for ( const auto& pRecord : _Nations )
        if ( pRecord->GetNation() == pNation )
            return pRecord.get();
    return nullptr;
}

// Most supply centres first. The sort is stable, so ties keep the order in which the nations were
// added: 5, 7, 5 becomes 7, 5, 5 with the two fives in their former order.
void CYearRecord::SortByRank()
{
    std::stable_sort( _Nations.begin(), _Nations.end(), []( const auto& a, const auto& b ) {
        return a->GetSupplyCenters() > b->GetSupplyCenters();
    } );
}

std::vector<CNationYearRecord*> CYearRecord::GetNations() const
{
    std::vector<CNationYearRecord*> Nations;
    for ( const auto& pRecord : _Nations )
        Nations.push_back( pRecord.get() );
    return Nations;
}

CYearRecord* FindYearRecord( const TYearRecords& Records, int nYear )
{
    for ( const auto& pRecord : Records )
        if ( pRecord->GetYear() == nYear )
            return pRecord.get();
    return nullptr;
}

void CollectAttackedNations( std::vector<CString>& Attacked, const CExpressionSet& Orders, const CExpressionSet& World,
                             TNation* pNation, const TMap& Map )
{
    // A move, a supported move or a convoyed move into a province where
    // another power had a unit or owned a supply centre attacks it: what a
    // pact of non-aggression with that power forbids.
    std::vector<const TProvince*> Targets;
    for ( int i = 0; i < Orders.GetMoves().GetSize(); ++i )
        Targets.push_back( ProvinceOf( Orders.GetMoves()[i].GetDestination() ) );
    // The supported unit may belong to anyone, so backing another power's move into a province
    // counts as an attack by the supporter too.
    for ( int i = 0; i < Orders.GetOffensiveSupports().GetSize(); ++i )
        Targets.push_back( ProvinceOf( Orders.GetOffensiveSupports()[i].GetMove().GetDestination() ) );
    for ( int i = 0; i < Orders.GetConvoys().GetSize(); ++i )
        Targets.push_back( ProvinceOf( Orders.GetConvoys()[i].GetMove().GetDestination() ) );
    for ( TNation* pOther : Map.GetNations() )
    {
        // Entering a province the nation itself holds is no attack on itself.
        if ( pOther == pNation )
            continue;
        // One target can name two powers: if Germany has a unit in a province whose centre Italy
        // owns, both are attacked. Only the order's destination is tested here, not whether the
        // move succeeded.
        const bool bAttacked = std::any_of( Targets.begin(), Targets.end(), [&]( const TProvince* pProvince ) {
            return pProvince && ( World.HasUnitInProvince( pProvince, pOther ) || OwnsCentre( World, pProvince, pOther ) );
        } );
        // A power attacked in several phases of the year is named once.
        const CString Flag = GetEndOfYearFlagName( pOther );
        if ( bAttacked && std::find( Attacked.begin(), Attacked.end(), Flag ) == Attacked.end() )
            Attacked.push_back( Flag );
    }
}

// Support or convoy given to another power's unit counts as help. Repeats are kept, unlike in the
// attacked list: two supports for French units add France twice. Supporting an Italian move into
// an Austrian province both helps Italy and attacks Austria.
void CollectHelpedNations( std::vector<CString>& Helped, const CExpressionSet& Orders, TNation* pNation )
{
    for ( int i = 0; i < Orders.GetOffensiveSupports().GetSize(); ++i )
    {
        const CUnitExpression& Unit = Orders.GetOffensiveSupports()[i].GetMove().GetUnit();
        if ( IsOther( Unit, pNation ) )
            Helped.push_back( GetEndOfYearFlagName( Unit.GetNation() ) );
    }
    for ( int i = 0; i < Orders.GetDefensiveSupports().GetSize(); ++i )
    {
        const CUnitExpression& Unit = Orders.GetDefensiveSupports()[i].GetSupported();
        if ( IsOther( Unit, pNation ) )
            Helped.push_back( GetEndOfYearFlagName( Unit.GetNation() ) );
    }
    for ( int i = 0; i < Orders.GetConvoys().GetSize(); ++i )
    {
        const CUnitExpression& Unit = Orders.GetConvoys()[i].GetMove().GetUnit();
        if ( IsOther( Unit, pNation ) )
            Helped.push_back( GetEndOfYearFlagName( Unit.GetNation() ) );
    }
}

void CollectYearRelations( std::vector<CString>& Attacked, std::vector<CString>& Helped, TNation* pNation,
                           const TPalandryTime& Time, Match& Game )
{
    const CStage Truth( CStage::TRUTH, nullptr );
    // The position is asked for with the whole map's nations, since the attack test needs the
    // other powers' units and centres. The orders are limited to this nation, so that nobody
    // else's moves are charged to it.
    const CExpressionSet World = Game.GetConversations().GetExpressionSet( Time, Truth, CNationSet( *Game.GetMap() ) );
    const CExpressionSet Orders = Game.GetConversations().GetExpressionSet( Time, Truth, CNationSet( pNation ) );
    CollectAttackedNations( Attacked, Orders, World, pNation, *Game.GetMap() );
    CollectHelpedNations( Helped, Orders, pNation );
}

std::unique_ptr<CNationYearRecord> MakeNationYearRecord( CGameWorld& World, TNation* pNation, int nYear,
                                                         const CYearRecord* pPrevious )
{
    std::vector<CString> Attacked, Helped;
    // The same two lists are passed for each phase, so they add up over the year.
    for ( int nPhase : { 0, 2, 4, 6 } )
        CollectYearRelations( Attacked, Helped, pNation, TPalandryTime( nYear, nPhase ), *World.GetMatch() );
    // The closing counts of a year are read at phase 0 of the next: year 2 is read at year 3,
    // phase 0. The match must therefore have reached the next year.
    const TPalandryTime NextYear( nYear + 1, 0 );
    const int nArmies = World.GetNoOfArmies( pNation, NextYear );
    const int nFleets = World.GetNoOfFleets( pNation, NextYear );
    const int nCenters = World.GetNoOfSupplyCenters( pNation, NextYear );
    // The change of a year is against the year before, and the first year's
    // against the position the game started from.
    const CNationYearRecord* pBefore = pPrevious ? pPrevious->FindNation( pNation ) : nullptr;
    const TPalandryTime ThisYear( nYear, 0 );
    // A previous record made here was itself read at phase 0 of this year, so both branches refer
    // to the same moment. Going from 4 armies to 6 gives a growth of 2, and a loss gives a
    // negative number.
    const int nArmiesBefore = pBefore ? pBefore->GetArmies() : World.GetNoOfArmies( pNation, ThisYear );
    const int nFleetsBefore = pBefore ? pBefore->GetFleets() : World.GetNoOfFleets( pNation, ThisYear );
    const int nCentersBefore = pBefore ? pBefore->GetSupplyCenters() : World.GetNoOfSupplyCenters( pNation, ThisYear );
    return std::make_unique<CNationYearRecord>( pNation, GetNationFlagName( pNation ), nArmies, nArmies - nArmiesBefore,
                                                nFleets, nFleets - nFleetsBefore, nCenters, nCenters - nCentersBefore,
                                                std::move( Attacked ), std::move( Helped ),
                                                pNation == World.GetFirstLocalNation() );
}

void BuildMissingYearRecords( TYearRecords& Records, CGameWorld& World )
{
    const int nCurrent = World.GetMatch()->GetTurn().GetYear();
    // The current year is left out because its closing counts do not exist yet: in year 3 the
    // years 0, 1 and 2 are recorded, in year 0 none.
    for ( int nYear = 0; nYear < nCurrent; ++nYear )
    {
        // Existing records are kept as they are, so repeated calls add only what is new.
        if ( FindYearRecord( Records, nYear ) )
            continue;
        auto pYear = std::make_unique<CYearRecord>( nYear );
        // The preceding year was appended in an earlier pass or was there already, so it can be
        // found here. For year 0 the search for year -1 gives null, and growth falls back on the
        // world's own counts.
        for ( TNation* pNation : World.GetMatch()->GetMap()->GetNations() )
            pYear->AddNation( MakeNationYearRecord( World, pNation, nYear, FindYearRecord( Records, nYear - 1 ) ) );
        // Ranking has to wait until each nation has been added.
        pYear->SortByRank();
        Records.push_back( std::move( pYear ) );
    }
}
