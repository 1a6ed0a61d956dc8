// Ten years of the standard game among seven computer players, on a virtual
// clock with a fixed step per frame, every step taken as a game command
// that a local session executes: every phase ends within its time
// limit; each controller orders only its own units, one order per unit,
// each one an order the expression generator offers; the same seed gives
// the same saved game.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "adjudication/match.h"
#include "aitestsupport.h"
#include "negotiation/expressiongenerator.h"

using namespace aitest;

namespace
{
const double FRAME = 0.25;
const int YEARS = 10;

// The provinces an order names: where a player would drop the unit to give it.
std::vector<TProvince*> NamedProvinces( const CExpression& Order )
{
    std::vector<TProvince*> Provinces = { Order.GetUnitProvince() };
    auto Add = [ & ]( const TLocation* pLocation ) {
        if ( pLocation )
            Provinces.push_back( pLocation->GetProvince() );
    };
    auto AddMove = [ & ]( const CMoveExpression& Move ) {
        Add( Move.GetUnit().GetLocation() );
        Add( Move.GetDestination() );
    };
    if ( auto* pMove = dynamic_cast<const CMoveExpression*>( &Order ) )
        AddMove( *pMove );
    if ( auto* pSupport = dynamic_cast<const COffensiveSupportExpression*>( &Order ) )
        AddMove( pSupport->GetMove() );
    if ( auto* pConvoy = dynamic_cast<const CConvoyExpression*>( &Order ) )
        AddMove( pConvoy->GetMove() );
    if ( auto* pDefence = dynamic_cast<const CDefensiveSupportExpression*>( &Order ) )
        Add( pDefence->GetSupported().GetLocation() );
    if ( auto* pRetreat = dynamic_cast<const CRetreatExpression*>( &Order ) )
        Add( pRetreat->GetDestination() );
    return Provinces;
}

// Whether the expression generator offers the order, dropped on a province
// it names, on the board with the orders of the phase (which the supports
// and convoys refer to).
bool IsOffered( const CExpression& Order, const CExpressionSet& Board, const TPalandryTime& Turn, TNation* pNation )
{
    // A support or convoy may serve a move that another nation never
    // orders; it is offered once that move is on the board.
    CExpressionSet World( Board );
    if ( auto* pSupport = dynamic_cast<const COffensiveSupportExpression*>( &Order ) )
        World.AddMove( pSupport->GetMove() );
    if ( auto* pConvoy = dynamic_cast<const CConvoyExpression*>( &Order ) )
        World.AddMove( pConvoy->GetMove() );
    const CExpressionGenerator Generator( nullptr, CDimension( Turn, CStage(), CNationSet( pNation ) ) );
    TProvince* pProvince = Order.GetUnitProvince();
    for ( TProvince* pTarget : NamedProvinces( Order ) )
    {
        CExpressionSet Offered;
        for ( const CUnitExpression& Unit : World.GetUnits() )
            if ( Unit.GetLocation()->GetProvince() == pProvince && Unit.GetNation() == pNation )
                Offered.AddSet( Generator.GenerateOrders( Unit, pTarget, World ) );
        for ( const CDislodgedUnitExpression& Unit : World.GetDislodgedUnits() )
            if ( Unit.GetLocation()->GetProvince() == pProvince && Unit.GetNation() == pNation )
                Offered.AddSet( Generator.GenerateForDislodgedUnit( Unit, pTarget, World ) );
        if ( Turn.GetPhaseKind() == TPalandryTime::BUILD_KIND )
            Offered.AddSet( Generator.GenerateForNation( pNation, pTarget, World ) );
        if ( Offered.Contains( Order ) )
            return true;
    }
    return false;
}

struct CPlayedGame
{
    std::string Save;
    int nPhases = 0;
};

// The orders posted since nFirst on the board of the turn: to the poster's
// own nation, offered by the expression generator, one standing order per
// unit at any time (a replan removes orders before it posts new ones).
void CheckOrders( const std::vector<CAICommand>& Posted, size_t nFirst, const CExpressionSet& Board,
                  const TPalandryTime& Turn )
{
    CExpressionSet World( Board );
    std::vector<const CAICommand*> Orders;
    for ( size_t i = nFirst; i < Posted.size(); ++i )
    {
        const CAICommand& Command = Posted[ i ];
        if ( Command.Kind == CAICommand::CREATE_EXPRESSION && Command.Stage.GetStage() == CStage::TRUTH )
        {
            Orders.push_back( &Command );
            CExpressionInserter Inserter( &World );
            Command.pExpression->Accept( Inserter );
        }
        if ( Command.Kind == CAICommand::REMOVE_EXPRESSION && Command.Stage.GetStage() == CStage::TRUTH )
            Orders.push_back( &Command );
    }
    std::map<const TProvince*, int> Standing;
    for ( const CAICommand* pCommand : Orders )
    {
        const CAICommand& Command = *pCommand;
        const CExpression& Order = *Command.pExpression;
        if ( Command.Kind == CAICommand::REMOVE_EXPRESSION )
        {
            EXPECT_EQ( --Standing[ Order.GetUnitProvince() ], 0 ) << Order.ToText().GetCharPtr();
            continue;
        }
        EXPECT_TRUE( Command.Nations.GetSize() == 1 && Command.Nations.GetNations()[ 0 ].Get() == Command.pNation );
        // A build is judged on the board without the phase's builds, which use up the adjustment.
        const bool bBuild = Turn.GetPhaseKind() == TPalandryTime::BUILD_KIND;
        EXPECT_TRUE( IsOffered( Order, bBuild ? Board : World, Turn, Command.pNation ) )
            << Turn.GetDebugText().GetCharPtr() << ": " << Order.ToText().GetCharPtr();
        EXPECT_EQ( ++Standing[ Order.GetUnitProvince() ], 1 ) << Order.ToText().GetCharPtr();
    }
}

// With bCheck the orders of every phase are checked.
CPlayedGame PlayTenYears( uint32_t nSeed, bool bCheck )
{
    CPlayedGame Played;
    CTestHost Host( nSeed );
    Host.GetMatch()->GetPhaseSeconds().SetTimerMode( 0 );
    auto Controllers = MakeControllers( Host );
    const int nEndYear = Host.GetMatch()->GetTurn().GetYear() + YEARS;
    while ( Host.GetMatch()->GetTurn().GetYear() < nEndYear && !Host.GetMatch()->GetWinner() )
    {
        const TPalandryTime Turn = Host.GetMatch()->GetTurn();
        const CExpressionSet Board = Host.GetMatch()->GetTruth();
        const double fLimit = Host.GetMatch()->GetPhaseTimeLimit();
        const double fStart = Host.Now;
        const size_t nFirst = Host.Posted.size();
        while ( Host.GetMatch()->GetTurn() == Turn )
        {
            PlayFrame( Host, Controllers, FRAME );
            if ( Host.Now - fStart > fLimit + 1.0 )
            {
                ADD_FAILURE() << Turn.GetDebugText().GetCharPtr() << " outlasted its limit of " << fLimit << " s";
                return Played;
            }
        }
        ++Played.nPhases;
        if ( bCheck )
            CheckOrders( Host.Posted, nFirst, Board, Turn );
    }
    // Every command went through the session as a game command.
    EXPECT_EQ( Host.GetSession().GetExecutedOrders().size(), Host.Posted.size() );
    Played.Save = WriteText( *Host.GetMatch() );
    return Played;
}
}

TEST( HeadlessAIGameTest, TenYearsEndEveryPhaseInTimeWithLegalOrdersAndReplayExactly )
{
    const CPlayedGame First = PlayTenYears( 2024, true );
    ASSERT_FALSE( First.Save.empty() );
    EXPECT_GE( First.nPhases, 2 * YEARS );
    const CPlayedGame Second = PlayTenYears( 2024, false );
    EXPECT_EQ( First.Save, Second.Save );
}
