// Computer players on the machine that hosts a game over ENet on loopback:
// their commands travel to the client like any other, and the client's
// person (England, holding) ends the turns from the client's machine.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/gamecommands/gamedriver.h"

#include "ai/aicontroller.h"
#include "ai/aisessionhost.h"
#include "gamecommands/commands.h"
#include "gamemodel/participant.h"
#include "tests/ai/aiplayhost.h"

using namespace gamedriver;

namespace
{
// The host's computer players, on a virtual clock.
class CNetworkHost : public CAISessionHost
{
public:
    CNetworkHost( TMachine& Host, uint32_t nSeed ) : CAISessionHost( *Host._pSession, *Host._pWorld, nSeed ) {}
    CClock* CreateClock() override { return new CHandClock( &Now ); }
    double Now = 100.0;
};

int CountOrdersOf( CSession& Session, const CString& Nation )
{
    int nCount = 0;
    for ( const std::unique_ptr<COrder>& pOrder : Session.GetExecutedOrders() )
        if ( auto* pCommand = dynamic_cast<const CCreateExpressionCommand*>( pOrder.get() ) )
            if ( pCommand->GetStage().GetStage() == CStage::TRUTH && pCommand->GetRecipients().GetSize() == 1 &&
                 pCommand->GetRecipients().GetNations()[ 0 ].Get()->GetName() == Nation )
                ++nCount;
    return nCount;
}
}

TEST( NetworkAIGameTest, TheHostsComputerPlayersPlayAYearWithAPersonOnAClientAndBothMachinesKeepOneGame )
{
    TGameDriver Game( true, 1 );
    ASSERT_TRUE( Game.IsJoined() );
    TMachine& Host = Game.Host();
    TMachine& Client = Game.Client( 1 );
    const CString Person = Game.PlayerOf( 1 );
    ASSERT_EQ( Game.NationOf( 1 ), CString( "England" ) );

    CNetworkHost AIs( Host, 7 );
    std::vector<std::unique_ptr<CAIController>> Controllers;
    for ( size_t i = 0; i < Host.Game().GetParticipants().size(); ++i )
        if ( i != 1 )
            Controllers.push_back( std::make_unique<CAIController>( AIs, Host.Game().GetParticipants()[ i ] ) );

    const int nEndYear = Host.World().GetTurn().GetYear() + 1;
    TPalandryTime PersonTurn = Client.World().GetTurn().GetPrevious();
    double fPhaseSeconds = 0.0;
    for ( int nFrame = 0; nFrame < 20000 && Host.World().GetTurn().GetYear() < nEndYear; ++nFrame )
    {
        // The person ends each order phase as it reaches the client.
        const TPalandryTime Turn = Client.World().GetTurn();
        if ( !( Turn == PersonTurn ) && Turn.GetPhaseKind() != TPalandryTime::RESOLUTION_KIND )
        {
            PersonTurn = Turn;
            Client.Post( new CSetResolveReadiness( Person, true ) );
            Client.Post( new CSetResolveDone( Person, true ) );
        }
        for ( auto& pController : Controllers )
            pController->Think();
        const TPalandryTime Before = Host.World().GetTurn();
        const size_t nExecuted = Host._pSession->GetExecutedOrders().size();
        Game.Advance();
        if ( Host._pSession->GetExecutedOrders().size() != nExecuted )
            for ( auto& pController : Controllers )
                pController->ReceiveProposals();
        AIs.Now += 0.25;
        fPhaseSeconds = Host.World().GetTurn() == Before ? fPhaseSeconds + 0.25 : 0.0;
        Host.Game().GetPhaseSeconds().SetSecondsInPhase( static_cast<int>( fPhaseSeconds ) );
        std::this_thread::sleep_for( std::chrono::microseconds( 200 ) );
    }
    ASSERT_EQ( Host.World().GetTurn().GetYear(), nEndYear );
    // The client has caught up with the host's last commands.
    ASSERT_TRUE( Game.AdvanceUntil( [ & ] {
        return Client.World().GetTurn() == Host.World().GetTurn() &&
               Client._pSession->GetExecutedOrders().size() == Host._pSession->GetExecutedOrders().size();
    } ) );
    EXPECT_TRUE( Game.AllSavedAlike() );
    // The computer players' orders reached the client; nobody ordered the
    // person's units.
    EXPECT_GT( CountOrdersOf( *Client._pSession, CString( "France" ) ), 0 );
    EXPECT_EQ( CountOrdersOf( *Client._pSession, CString( "England" ) ), 0 );
}
