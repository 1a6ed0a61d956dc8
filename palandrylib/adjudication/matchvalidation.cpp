/*
 * Judges a match once it has been read. The world check walks units, centre ownerships and
 * participants in turn, reports what it finds to the parser and carries on, so one reading can
 * yield several errors. The map check instead answers with a bool and an optional text. Null
 * pointers and the model's null objects both count as absent throughout.
 */
#include "adjudication/matchvalidation.h"

#include <set>

#include "adjudication/match.h"
#include "foundation/log.h"
#include "foundation/parser.h"
#include "gamemodel/location.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/province.h"
#include "negotiation/expressions.h"
#include "negotiation/expressionset.h"

namespace
{
bool IsRealNation( const TNation* pNation )
{
    return pNation != nullptr && pNation != TNation::Null();
}

bool IsRealLocation( const TLocation* pLocation )
{
    return pLocation != nullptr && pLocation != TMap::GetNullLocation() && pLocation->GetProvince() != nullptr &&
           pLocation->GetProvince() != TMap::GetNullProvince();
}

// Gives an empty name for a null province, so an error about a missing province can still be
// reported.
CString NameOf( const TProvince* pProvince )
{
    return pProvince ? pProvince->GetName() : CString();
}
} // namespace

void CheckMatchWorld( Match& Game, CParser& Parser )
{
    const CExpressionSet& World = Game.GetTruth();

    std::set<const TProvince*> Occupied;
    for ( const CUnitExpression& Unit : World.GetUnits() )
    {
        // The later checks need the province, so a unit without one is reported and left out of
        // them, though it still counts towards the total below.
        if ( !IsRealLocation( Unit.GetLocation() ) )
        {
            Parser.AddError( CString( "A unit without a location" ), CString() );
            continue;
        }
        const TProvince* pProvince = Unit.GetLocation()->GetProvince();
        if ( !IsRealNation( Unit.GetNation() ) )
            Parser.AddError( CString( "A unit without a nation" ), pProvince->GetName() );
        // The set is keyed by province, so two units at different locations of one province clash.
        if ( !Occupied.insert( pProvince ).second )
            Parser.AddError( CString( "Two units in one province" ), pProvince->GetName() );
    }

    std::set<const TProvince*> Owned;
    int nCenters = 0;
    for ( const CSupplyCenterOwnershipExpression& Ownership : World.GetSupplyCenterOwnerships() )
    {
        const TProvince* pProvince = Ownership.GetProvince();
        // The insert runs for real centres alone: a non-centre listed twice gives this first error
        // twice.
        if ( pProvince == nullptr || pProvince == TMap::GetNullProvince() || !pProvince->IsSupplyCenter() )
            Parser.AddError( CString( "An owned province that is no supply centre" ), NameOf( pProvince ) );
        else if ( !Owned.insert( pProvince ).second )
            Parser.AddError( CString( "A supply centre owned twice" ), pProvince->GetName() );
        if ( !IsRealNation( Ownership.GetNation() ) )
            Parser.AddError( CString( "A supply centre owned by no nation" ), NameOf( pProvince ) );
    }
    // Without a map the count stays 0, and a single unit is already too many.
    if ( Game.GetMapDefinition() )
        nCenters = static_cast<int>( Game.GetMap()->GetSupplyCenters().size() );
    if ( World.GetUnits().GetSize() > nCenters )
        Parser.AddError( CString( "More units than supply centres" ), CString( World.GetUnits().GetSize() ) );

    std::set<const TNation*> Played;
    for ( const TParticipant* pParticipant : Game.GetParticipants() )
    {
        const TNation* pNation = pParticipant->GetNation();
        if ( !IsRealNation( pNation ) )
            Parser.AddError( CString( "A participant without a nation" ), CString() );
        else if ( !Played.insert( pNation ).second )
            Parser.AddError( CString( "Two participants for one nation" ), pNation->GetName() );
    }
}

bool CheckMatchHasMap( const Match& Game, CString* pErrors )
{
    if ( Game.GetMapDefinition() )
        return true;
    const CString Error( "The document names no map" );
    MORVANE_LOG( LOG_KERNEL_RELEASE ) << "Match: " << Error << ", so it is not loaded" << std::endl;
    // The caller's text is written on failure alone and stays untouched when a map is there.
    if ( pErrors )
        *pErrors = Error;
    return false;
}
