// What the server's defaults let in: a household, a LAN party or a school
// behind one address logs in, and password checks use every core.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "lobbyservertestsupport.h"

TEST_P( LobbyServer, ThirtyPeopleBehindOneAddressLogInAtOnceWithTheDefaults )
{
    constexpr int PEOPLE = 30;
    for ( int i = 0; i < PEOPLE; ++i )
        Account( ( "pupil" + std::to_string( i ) ).c_str(), "secret" );
    std::vector<CTestClient*> Pupils;
    for ( int i = 0; i < PEOPLE; ++i )
        Pupils.push_back( &Connect() );
    for ( int i = 0; i < PEOPLE; ++i )
        Pupils[ size_t( i ) ]->Login( ( "pupil" + std::to_string( i ) ).c_str(), "secret" );
    EXPECT_TRUE( Pump(
        [ & ] {
            return std::all_of( Pupils.begin(), Pupils.end(), []( CTestClient* p ) { return p->Has( "motd Welcome" ); } );
        },
        60.0 ) );
    EXPECT_EQ( App().GetUserCount(), PEOPLE );
}

TEST_P( LobbyServer, PasswordChecksRunOnEveryCore )
{
    App().GetStore().AddAccount( CString( "slow" ), HashPassword( CString( "pw" ), CPasswordStrength::Interactive() ),
                                 CString( USER_TYPE_NORMAL ) );
    const int nCores = int( std::thread::hardware_concurrency() );
    EXPECT_EQ( App().GetSettings().nParallelLoginChecks, std::clamp( nCores, 1, 16 ) );
    // As many logins as there are cores and more, each from a connection of
    // its own (a connection's logins are checked one after the other): one
    // check per core is under way at once, the rest wait.
    const int nLogins = App().GetSettings().nParallelLoginChecks + 2;
    std::vector<std::pair<int, CSession::TConnection>> Connections;
    for ( int i = 0; i < nLogins; ++i )
    {
        CTestClient& Client = Connect();
        CSession::TConnection At{};
        ASSERT_TRUE( _pSession->GetPeerAddress( Client._Session.GetClientId(), At ) );
        Connections.emplace_back( Client._Session.GetClientId(), At );
    }
    for ( const auto& [ nId, At ] : Connections )
        App().CheckLogin( CString( "slow" ), CString( "wrong" ), At._nAddress, At._nPort, nId,
                          []( CMetaserverApplication&, int, int ) {} );
    EXPECT_EQ( App().GetCheckingCount(), App().GetSettings().nParallelLoginChecks );
    EXPECT_EQ( App().GetPasswordWorker().GetThreadCount(), App().GetSettings().nParallelLoginChecks );
    EXPECT_EQ( App().GetPendingLoginCount(), nLogins );
    EXPECT_TRUE( Pump( [ & ] { return App().GetPendingLoginCount() == 0; }, 60.0 ) );
}
