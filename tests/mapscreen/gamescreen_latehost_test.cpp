// A client's game screen whose host does not answer at once (the host's
// machine is still making its own game screen) keeps trying to connect for
// a while instead of leaving for the main menu.

#include <atomic>
#include <thread>

#include "twoscreensfixture.h"
#include "testports.h"

using namespace gamescreentest;

namespace
{
class LateHostTest : public TwoScreensTest
{
};
} // namespace

TEST_F( LateHostTest, AClientWhoseHostAnswersLateStillJoinsTheGame )
{
    StartBoth( 4, false );
    ASSERT_FALSE( _pClient->GetSession()->IsConnected() ) << "the host has not answered yet";

    // The host answers now, while the client's next frames try again.
    std::atomic<bool> bStop{ false };
    std::thread Pump( [&] {
        while ( !bStop )
        {
            _pScreen->GetSession()->Update();
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
    } );
    ClientFramesUntilConnected();
    bStop = true;
    Pump.join();
    ASSERT_TRUE( _pClient->GetSession()->IsConnected() ) << "the client gave up on the host";
    EXPECT_TRUE( FramesUntil( [&] { return _pScreen->GetWaitingRoom()->AreAllPlayersHere() && _pClient->GetWaitingRoom()->AreAllPlayersHere(); } ) )
        << "both players arrive";
}
