/*
 * Scores a board for one nation as a sum of weighted counts, and can play a phase forward to get
 * the board to score. ScoreLookAhead resolves the phase, lets LookAheadWorld bring centre
 * ownership up to date where the phase calls for it, and gives the outcome to a CPlanEvaluator,
 * whose Evaluate reads the tables of its board analysis. The evaluator receives pointers to the
 * resolver's result table and to the board, so both have to stay alive until the score is
 * returned.
 */
#include "ai/planevaluator.h"

#include <cmath>

#include "adjudication/adjudicator.h"
#include "adjudication/resolver.h"
#include "gamemodel/map.h"
#include "gamemodel/player.h"

CPlanEvaluator::CPlanEvaluator( const TAiParameters* pParameters, TNation* pNation, CAIMemories* pMemories,
                                const TPlanList* pDeals, const TPalandryTime& Turn, const CExpressionSet* pWorldState )
    : _pParameters( pParameters ), _Analysis( pNation, pMemories, pDeals, Turn, pWorldState, CBoardAnalysis::SCORE_TABLES )
{
}

// Without parameters the weight comes from a default-constructed TAiParameters, so a null pointer
// is a valid way to build the evaluator.
float CPlanEvaluator::Weight( int k ) const
{
    return _pParameters ? _pParameters->GetWeight( k ) : TAiParameters().GetWeight( k );
}

float CPlanEvaluator::Evaluate( const CNationSet& Excluded )
{
    CBoardAnalysis& A = _Analysis;
    TNation* pNation = A.GetNation();
    if ( !pNation )
        return 0.0f;
    // The season is read from the previous order phase, not from the turn of the board itself, so
    // the terms fit the orders that led here.
    const int nPhase = A.GetTurn().GetPreviousOrderPhase().GetPhase();
    const bool bSpring = nPhase == TPalandryTime::SPRING || nPhase == TPalandryTime::SPRING_RETREAT;
    const bool bFall = nPhase == TPalandryTime::FALL || nPhase == TPalandryTime::FALL_RETREAT;
    const bool bBuild = nPhase == TPalandryTime::BUILD;
    // The exclusion is applied before any table is fetched, because the partner terms below have
    // to leave these nations out.
    A.ExcludePartners( Excluded );

    const TProvinceSet& Fleets = A.GetFleetProvinces( pNation );
    const TProvinceSet& Armies = A.GetArmyProvinces( pNation );
    const TProvinceSet& Units = A.GetUnitProvinces( pNation );
    auto Term = [ this ]( int k, int nCount ) { return Weight( k ) * static_cast<float>( nCount ); };

    float s = Term( 0, A.GetCenterCount( pNation ) );
    s += Term( 4, A.GetCohesion() );
    if ( bSpring || bFall )
    {
        // Weight numbers for units on a target, units in reach of one and units in reach of a free
        // one: 1, 9 and 7 in spring, 2, 10 and 8 in fall.
        const int w[ 3 ] = { bSpring ? 1 : 2, bSpring ? 9 : 10, bSpring ? 7 : 8 };
        s += Term( w[ 0 ], ( Units & A.GetTargetCenters() ).Count() );
        s += Term( w[ 1 ], ( Fleets & A.GetTargetFleetReach() ).Count() );
        s += Term( w[ 1 ], ( Armies & A.GetTargetArmyReach() ).Count() );
        s += Term( w[ 2 ], ( Fleets & A.GetFreeTargetFleetReach() ).Count() );
        s += Term( w[ 2 ], ( Armies & A.GetFreeTargetArmyReach() ).Count() );
    }
    else if ( bBuild )
    {
        const int f = Fleets.Count();
        const int a = Armies.Count();
        if ( f + a == 0 )
            s += 75.0f;
        else
        {
            const CString& Preference = _pParameters ? _pParameters->GetBuildPreference( pNation ) : CString();
            const std::string Text = Preference.GetCharPtr();
            const int nExamined = std::min<int>( f + a, static_cast<int>( Text.size() ) );
            int nArmies = 0;
            for ( int i = 0; i < nExamined; ++i )
                if ( Text[ i ] == 'A' )
                    ++nArmies;
            // The wanted share of armies, taken from as many letters as there are units; an empty
            // preference asks for an even split. With 3 armies, 1 fleet and a preference starting
            // AFAF, L is 2 / 4 = 0.5, the real share is 0.75, d is 0.25 and the score gains 0.25 *
            // 150 = 37.5.
            const float L = nExamined == 0 ? 0.5f : static_cast<float>( nArmies ) / static_cast<float>( nExamined );
            const float d = std::fabs( static_cast<float>( a ) / static_cast<float>( f + a ) - L );
            // A gap of a half or more earns nothing; it is not counted against the score.
            if ( d < 0.5f )
                s += ( 0.5f - d ) * 150.0f;
        }
    }
    if ( A.GetDislodgedUnitProvinces( pNation ).Count() > 0 )
    {
        s += Term( 3, ( A.GetDislodgedFleetProvinces( pNation ) & A.GetFreeTargetFleetReach() ).Count() );
        s += Term( 3, ( A.GetDislodgedArmyProvinces( pNation ) & A.GetFreeTargetArmyReach() ).Count() );
    }
    s += Term( 6, ( Fleets & A.GetEnemyFleetReach() ).Count() );
    s += Term( 6, ( Armies & A.GetEnemyArmyReach() ).Count() );
    s += Term( 5, ( Fleets & A.GetPartnerFleetReach() ).Count() );
    s += Term( 5, ( Armies & A.GetPartnerArmyReach() ).Count() );
    s += Term( 12, A.GetHostileOffensiveAlliances() );
    s += Term( 13, A.GetPartnerPacts() );

    const TProvinceCounts& Reach = A.GetReach( pNation );
    const TProvinceCounts& SecondRing = A.GetSecondRing( pNation );
    const TProvinceCounts& Threat = A.GetEnemyThreat();
    int nContested = 0;
    int nInReach = 0;
    int nInSecondRing = 0;
    A.GetTargetCenters().ForEachIndex( [ & ]( int p ) {
        // The nation's reach has to exceed the enemy threat: 2 against 1 counts, 1 against 1 does
        // not.
        if ( Reach[ p ] - Threat[ p ] > 0 )
            ++nContested;
        if ( Reach[ p ] > 0 )
            ++nInReach;
        if ( SecondRing[ p ] > 0 )
            ++nInSecondRing;
    } );
    if ( bSpring )
        s += Term( 14, nContested );
    else if ( bFall )
    {
        s += Term( 15, nContested );
        // After a fall phase the score ends here, while spring, build and other phases go on to
        // the two reach terms below.
        return s;
    }
    s += Term( 16, nInReach );
    s += Term( 17, nInSecondRing );
    return s;
}

// Returns by value, since the board may be in the local Storage, which ends with this call.
CExpressionSet LookAheadWorld( const CResolver& Resolver, const TPalandryTime& Turn )
{
    CExpressionSet Storage;
    return LookAheadWorld( Resolver, Turn, Storage );
}

// The reference returned leads into Resolver or Storage, so both must outlive its use. Storage is
// written only in the two fall phases and otherwise keeps what it held.
const CExpressionSet& LookAheadWorld( const CResolver& Resolver, const TPalandryTime& Turn, CExpressionSet& Storage )
{
    // Centres change hands when the fall ends; a look-ahead of the fall
    // moves or retreats has to see that, or leaving a home centre to an
    // enemy unit would cost nothing.
    const int nPhase = Turn.GetPhase();
    if ( nPhase == TPalandryTime::FALL || nPhase == TPalandryTime::FALL_RETREAT )
    {
        Storage = CAdjudicator::UpdateSupplyCenterOwnership( Resolver.GetWorldState() );
        return Storage;
    }
    return Resolver.GetWorldState();
}

float ScoreLookAhead( const TAiParameters& Parameters, TNation* pNation, TMap* pMap, const TPalandryTime& Turn,
                      const CExpressionSet& Board, const TPlanList& Deals, CAIMemories& Memories )
{
    const int nKind = Turn.GetPhaseKind();
    if ( nKind != TPalandryTime::MOVEMENT_KIND && nKind != TPalandryTime::RETREAT_KIND &&
         nKind != TPalandryTime::BUILD_KIND )
        return 0.0f;
    CResolver Resolver( pMap, Turn, &Board, &Deals );
    Resolver.Resolve();
    CExpressionSet Storage;
    const CExpressionSet& World = LookAheadWorld( Resolver, Turn, Storage );
    // The board is dated with the result time, not with Turn, because Evaluate itself steps back
    // to the previous order phase.
    CPlanEvaluator Evaluator( &Parameters, pNation, &Memories, &Resolver.GetResultTable(), Resolver.GetResultTime(),
                              &World );
    return Evaluator.Evaluate( CNationSet() );
}
