// Whole games with random legal orders: every phase of several years, the
// orders drawn from what the expression generator offers, one copy of the
// game saved and read back at a random phase and played on beside the
// original. Checks after every phase that both write the same text, that the
// board keeps its invariants, and that the generator offers exactly the
// retreats the retreat adjudication accepts.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "adjudication/adjudicator.h"
#include "gamemodel/orderlines.h"
#include "matchtestsupport.h"
#include "negotiation/expressiongenerator.h"
#include "negotiation/expressionset.h"
#include "adjudication/endofturnwarning.h"

using namespace matchtest;

namespace
{
const CStage TRUTH( CStage::TRUTH, nullptr );

// Gives the nation the order, replacing its order in that province, as the
// game world does.
void PlaceOrder( Match& Game, TNation* pNation, const CExpression& Order )
{
    const CNationSet Own( pNation );
    CExpressionSet& Orders = Game.GetConversations().GetExpressionSet( Game.GetTurn(), TRUTH, Own );
    if ( TProvince* pProvince = Order.GetUnitProvince() )
        if ( const CExpression* pOld = Orders.FindOrderInProvince( pProvince ) )
        {
            std::unique_ptr<CExpression> pCopy( pOld->Clone() );
            Game.GetConversations().RemoveExpression( *pCopy, Game.GetTurn(), TRUTH, Own );
        }
    Order.AddToOrderSet( Game.GetOrderSet() );
    Game.GetConversations().AddExpression( Order, Game.GetTurn(), TRUTH, Own );
}

std::string DebugText( const CExpressionSet& World )
{
    std::string Text;
    for ( const CUnitExpression& Unit : World.GetUnits() )
        Text += ShowUnit( Unit.GetNation(), Unit.GetLocation() ) + ", ";
    Text += "\ndislodged: ";
    for ( const CDislodgedUnitExpression& Unit : World.GetDislodgedUnits() )
        Text += ShowUnit( Unit.GetNation(), Unit.GetLocation() ) + ", ";
    Text += "\nbounces: ";
    for ( const CBounceExpression& Bounce : World.GetBounces() )
        Text += std::string( Bounce.GetProvince()->GetName().GetCharPtr() ) + ", ";
    return Text;
}

template <class T>
const T& Pick( const CArray<T>& Candidates, std::mt19937& Random )
{
    return Candidates[ static_cast<int>( Random() % static_cast<unsigned>( Candidates.GetSize() ) ) ];
}

class CRandomGame
{
public:
    explicit CRandomGame( unsigned nSeed ) : _Random( nSeed ) {}

    // Plays the phases; the copy is made at phase nSaveAt.
    void Play( int nPhases, int nSaveAt )
    {
        _pGame = LoadStandard();
        ASSERT_TRUE( _pGame );
        _pGame->BuildParticipants( ComputerRecords() );
        for ( int nPhase = 0; nPhase < nPhases && !HasFatalFailure(); ++nPhase )
        {
            // The screens ask every nation for its end-of-turn warning; that
            // makes the nation's own set of the turn, empty until it orders.
            for ( TNation* pNation : DefaultMap()->GetNations() )
                _pGame->GetEndOfTurnWarning( pNation );
            // Two nations open talks: a conversation that may come to stand
            // before the own conversations of nations yet to order.
            const std::vector<TNation*>& Nations = DefaultMap()->GetNations();
            TNation* pFirst = Nations[ _Random() % Nations.size() ];
            TNation* pSecond = Nations[ _Random() % Nations.size() ];
            if ( pFirst != pSecond )
            {
                CNationSet Members( pFirst );
                Members.Add( pSecond );
                CExpressionSet Terms;
                Terms.AddAlliance( CAllianceExpression( false, false ) );
                _pGame->GetConversations().Suggest( Members, Terms, pFirst );
                if ( _pCopy )
                    _pCopy->GetConversations().Suggest( Members, Terms, pFirst );
            }
            if ( nPhase == nSaveAt )
            {
                std::string Errors;
                _pCopy = ReadText( WriteText( *_pGame ), &Errors );
                ASSERT_TRUE( _pCopy ) << Errors;
                ASSERT_EQ( WriteText( *_pCopy ), WriteText( *_pGame ) );
            }
            PlayPhase();
            ASSERT_NO_FATAL_FAILURE( CheckBoard() );
            if ( _pCopy )
            {
                ASSERT_EQ( WriteText( *_pCopy ), WriteText( *_pGame ) ) << "after phase " << nPhase;
            }
        }
    }

private:
    static bool HasFatalFailure() { return ::testing::Test::HasFatalFailure(); }

    void Give( TNation* pNation, const CExpression& Order )
    {
        PlaceOrder( *_pGame, pNation, Order );
        if ( _pCopy )
            PlaceOrder( *_pCopy, pNation, Order );
    }

    void PlayPhase()
    {
        const TPalandryTime Turn = _pGame->GetTurn();
        const CExpressionSet World( _pGame->GetTruth() );
        const CExpressionGenerator Generator( nullptr, CDimension( Turn, TRUTH, CNationSet( *DefaultMap() ) ) );
        const std::vector<TProvince*>& Provinces = DefaultMap()->GetProvinces();
        if ( Turn.IsMovementPhase() )
        {
            // Each unit takes one of the orders offered on the board as it
            // stands with the orders given so far.
            CExpressionSet Working( World );
            std::vector<CUnitExpression> Units;
            for ( const CUnitExpression& Unit : World.GetUnits() )
                Units.push_back( Unit );
            std::shuffle( Units.begin(), Units.end(), _Random ); // nations order in any order
            for ( const CUnitExpression& Unit : Units )
            {
                // Candidates are kept apart: a set holds one order per unit.
                std::vector<std::unique_ptr<CExpression>> Orders;
                for ( TProvince* pProvince : Provinces )
                {
                    const CExpressionSet Offered = Generator.GenerateOrders( Unit, pProvince, Working );
                    for ( const CExpression* pOrder : Offered.GetAll() )
                        if ( pOrder->GetTypeKeyword() != CDisbandExpression().GetTypeKeyword() )
                            Orders.emplace_back( pOrder->Clone() );
                }
                ASSERT_FALSE( Orders.empty() );
                const CExpression* pChosen = Orders[ _Random() % Orders.size() ].get();
                Give( Unit.GetNation(), *pChosen );
                CExpressionInserter Inserter( &Working );
                pChosen->Accept( Inserter );
            }
        }
        else if ( Turn.IsRetreatPhase() )
        {
            for ( const CDislodgedUnitExpression& Dislodged : World.GetDislodgedUnits() )
            {
                CArray<CRetreatExpression> Retreats;
                CArray<CDisbandExpression> Disbands;
                for ( TProvince* pProvince : Provinces )
                {
                    const CExpressionSet Offered = Generator.GenerateForDislodgedUnit( Dislodged, pProvince, World );
                    for ( const CRetreatExpression& Retreat : Offered.GetRetreats() )
                        Retreats.Add( Retreat );
                    for ( const CDisbandExpression& Disband : Offered.GetDisbands() )
                        Disbands.Add( Disband );
                }
                ExpectOfferedRetreatsAreAccepted( Dislodged, World, Retreats );
                if ( !Retreats.IsEmpty() && _Random() % 4 != 0 )
                    Give( Dislodged.GetNation(), Pick( Retreats, _Random ) );
                else if ( !Disbands.IsEmpty() )
                    Give( Dislodged.GetNation(), Pick( Disbands, _Random ) );
            }
        }
        else if ( Turn.IsBuildPhase() )
        {
            for ( TNation* pNation : DefaultMap()->GetNations() )
            {
                int nBuilds = World.GetAdjustment( pNation );
                CArray<CBuildExpression> Builds;
                for ( TProvince* pProvince : Provinces )
                {
                    const CExpressionSet Offered = Generator.GenerateForNation( pNation, pProvince, World );
                    for ( const CBuildExpression& Build : Offered.GetBuilds() )
                        Builds.Add( Build );
                }
                std::set<const TProvince*> Used;
                for ( int nTry = 0; nBuilds > 0 && nTry < 4 && !Builds.IsEmpty(); ++nTry )
                {
                    const CBuildExpression& Build = Pick( Builds, _Random );
                    if ( Used.insert( Build.GetUnit().GetLocation()->GetProvince() ).second )
                    {
                        Give( pNation, Build );
                        --nBuilds;
                    }
                }
                // Disbands owed are left to civil disorder half the time.
                for ( const CUnitExpression& Unit : World.GetUnits() )
                    if ( nBuilds < 0 && Unit.GetNation() == pNation && _Random() % 2 == 0 )
                    {
                        Give( pNation, CDisbandExpression( Unit ) );
                        ++nBuilds;
                    }
            }
        }
        _pGame->Resolve();
        _pGame->ApplyResolveAndPassOver();
        if ( _pCopy )
        {
            _pCopy->Resolve();
            _pCopy->ApplyResolveAndPassOver();
        }
    }

    // The generator offers a retreat exactly where the retreat adjudication,
    // given that retreat alone, moves the unit.
    void ExpectOfferedRetreatsAreAccepted( const CDislodgedUnitExpression& Dislodged, const CExpressionSet& World,
                                           const CArray<CRetreatExpression>& Offered )
    {
        std::set<std::string> OfferedPlaces, AcceptedPlaces;
        for ( const CRetreatExpression& Retreat : Offered )
            OfferedPlaces.insert( Retreat.GetDestination()->GetName().GetCharPtr() );
        for ( TLocation* pNeighbour : Dislodged.GetLocation()->GetNeighbours() )
        {
            if ( World.HasUnitInProvince( pNeighbour->GetProvince() ) )
                continue; // never a place to retreat to; the unit there stays
            CExpressionSet Trial( World );
            Trial.AddRetreat( CRetreatExpression( Dislodged, pNeighbour ) );
            if ( CAdjudicator::ResolveRetreats( Trial ).HasUnitInProvince( pNeighbour->GetProvince(), Dislodged.GetNation() ) )
                AcceptedPlaces.insert( pNeighbour->GetName().GetCharPtr() );
        }
        EXPECT_EQ( OfferedPlaces, AcceptedPlaces )
            << ShowUnit( Dislodged.GetNation(), Dislodged.GetLocation() ) << " dislodged from "
            << Dislodged.GetDislodgingMove().GetUnit().GetLocation()->GetName().GetCharPtr()
            << ( Dislodged.GetDislodgingMove().GetMayMoveByConvoy() ? " by convoy" : "" ) << "\n" << DebugText( World );
    }

    // One unit per province, every unit on a location of its map and of its
    // kind, and after the builds no nation with more units than centres.
    void CheckBoard()
    {
        const CExpressionSet& World = _pGame->GetTruth();
        std::map<const TProvince*, int> Units;
        for ( const CUnitExpression& Unit : World.GetUnits() )
        {
            TLocation* pLocation = Unit.GetLocation();
            ASSERT_NE( pLocation, nullptr );
            EXPECT_EQ( DefaultMap()->GetLocation( pLocation->GetName() ), pLocation );
            EXPECT_EQ( ++Units[ pLocation->GetProvince() ], 1 ) << pLocation->GetName().GetCharPtr();
            if ( pLocation->GetProvince()->IsSea() )
            {
                EXPECT_TRUE( pLocation->IsFleetLocation() ) << pLocation->GetName().GetCharPtr();
            }
        }
        if ( _pGame->GetTurn().GetPhase() != TPalandryTime::SPRING )
            return;
        for ( TNation* pNation : DefaultMap()->GetNations() )
        {
            EXPECT_LE( World.GetNoOfUnits( pNation ), World.GetNoOfSupplyCenters( pNation ) )
                << pNation->GetName().GetCharPtr() << " in " << _pGame->GetTurn().GetYear();
        }
    }

    std::mt19937 _Random;
    std::unique_ptr<Match> _pGame;
    std::unique_ptr<Match> _pCopy;
};
}

TEST( RandomGame, SavedAndReloadedGamesPlayOnAlikeWithinTheRules )
{
    for ( unsigned nSeed : { 1u, 2u, 3u } )
    {
        SCOPED_TRACE( "seed " + std::to_string( nSeed ) );
        std::mt19937 Choice( nSeed );
        CRandomGame Game( nSeed );
        // The first game is saved before anybody ordered: the nations' own
        // sets of the turn exist, empty, and are not written.
        Game.Play( 20, nSeed == 1 ? 0 : static_cast<int>( Choice() % 8 ) );
        if ( ::testing::Test::HasFatalFailure() )
            return;
    }
}
