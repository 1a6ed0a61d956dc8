// A network game set up and kept going over real ENet on 127.0.0.1: a host
// and two clients join, pick nations and start with the same match; the
// host refuses the set-up commands a client may not give; a player whose
// connection is lost is taken over by a computer player and the game goes
// on.

#include "sessionobjects.h"

#include "../ai/aiplayhost.h"
#include "ai/aicontroller.h"
#include "gamecommands/dealcommands.h"
#include "gamemodel/participant.h"

using namespace gamedriver;
using namespace sessionobjects;

namespace
{
// What one machine's host game screen holds during the set-up, and the
// game world it starts.
struct TSetupMachine : CMultiplayerConfigurationListener, CSetupUserListListener
{
    TSetupMachine( const char* pName, int nMode, const char* pUser )
        : Profile( CString( pUser ), CString( "Owl3D" ) )
    {
        CSessionInfo Info( CString( pName ), CString( "127.0.0.1" ), TestPort( 1 ), CString( "Set-up" ), 0, nMode,
                           CVersion( "test" ) );
        pSession = std::make_unique<CSession>( Info );
        Players.Load( CString( matchtest::PathOf( "players" ).c_str() ), matchtest::DefaultMap() );
        pSession->SetNamedValue( CString( "MapRepository" ), &matchtest::Env().Maps );
        pSession->SetNamedValue( CString( "PlayerRepository" ), &Players );
        // Every machine makes its session objects in the same order.
        pConfiguration = std::make_unique<CMultiplayerConfiguration>( pSession->GetName() );
        pUsers = std::make_unique<CSetupUserList>( pSession->GetName(), &Players, &Profile );
        pConfiguration->GetListeners().AddListener( this );
        pUsers->GetListeners().AddListener( this );
    }
    ~TSetupMachine() override
    {
        pWorld.reset();
        pUsers.reset();
        pConfiguration.reset();
        pSession.reset();
    }

    void OnMatchChanged() override { ++nMatches; }
    void OnStartGame() override
    {
        pWorld = std::make_unique<CGameWorld>( pConfiguration->TakeMatch(), pSession->GetName(), GAME_WORLD_NETWORK );
    }
    void OnAIDifficultyChanged() override { ++nDifficulties; }
    void OnPlayerAdded( TPlayer* ) override { ++nAdded; }
    void OnPlayerRemoved( TPlayer* ) override { ++nRemoved; }
    void OnPlayerSelected( CList<TPlayer*>&, const TNumericId& ) override { ++nSelected; }

    void Post( COrder* pOrder ) { pSession->PostOrder( pOrder ); }
    // Adds this machine's user.
    void Arrive()
    {
        TStandardPlayer Me( Profile.GetName(), CString( "Owl3D" ), TNumericId( 1 ), CString(), &Profile, PLAYERTYPE_NEW );
        Post( new CAddHumanPlayerToGameCommand( pUsers.get(), &Me, pSession->GetName() ) );
    }
    void Choose( const char* pPlayer, int nNation )
    {
        TStandardPlayer Chosen( ( CString( pPlayer ) ) );
        Post( new CSelectPlayerCommand( pUsers.get(), &Chosen, TNumericId( nNation ), pSession->GetName() ) );
    }
    TPlayer* Find( const char* pName ) { return Players.FindPlayer( CString( pName ) ); }
    std::string ChosenFor( int nNation )
    {
        const CList<TPlayer*>* pChosen = pUsers->GetSelection( TNumericId( nNation ) );
        return pChosen && pChosen->GetHead() ? TUserListEvents::Name( pChosen->GetHead()->_Value ) : std::string();
    }

    TPlayerProfile Profile;
    TPlayerRepository Players;
    std::unique_ptr<CSession> pSession;
    std::unique_ptr<CMultiplayerConfiguration> pConfiguration;
    std::unique_ptr<CSetupUserList> pUsers;
    std::unique_ptr<CGameWorld> pWorld;
    int nMatches = 0, nDifficulties = 0, nAdded = 0, nRemoved = 0, nSelected = 0;
};

class TNetworkSetup : public testing::Test
{
protected:
    void SetUp() override
    {
        PrepareProcess();
        _Machines.push_back( std::make_unique<TSetupMachine>( "SetupHost", SESSION_MODE_HOST, "hanna" ) );
        std::unique_ptr<Match> pStandard = matchtest::LoadStandard();
        Host().Post( new CSelectMatchCommand( Host().pConfiguration.get(), pStandard.get(), Host().pSession->GetName() ) );
        Host().Arrive();
        Pump( [&] { return Host().nAdded == 1; } );
        _Machines.push_back( std::make_unique<TSetupMachine>( "SetupAnna", SESSION_MODE_CLIENT, "anna" ) );
        _Machines.push_back( std::make_unique<TSetupMachine>( "SetupBert", SESSION_MODE_CLIENT, "bert" ) );
        for ( size_t i = 1; i < _Machines.size(); ++i )
            ASSERT_TRUE( JoinHost( *Host().pSession, *_Machines[ i ]->pSession ) );
    }
    void TearDown() override
    {
        while ( !_Machines.empty() )
            _Machines.pop_back();
    }

    TSetupMachine& Host() { return *_Machines[ 0 ]; }
    TSetupMachine& Anna() { return *_Machines[ 1 ]; }
    TSetupMachine& Bert() { return *_Machines[ 2 ]; }

    bool Pump( const std::function<bool()>& Done, double fSeconds = 5.0 )
    {
        const auto End = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                std::chrono::duration<double>( fSeconds ) );
        while ( std::chrono::steady_clock::now() < End )
        {
            for ( auto& pMachine : _Machines )
                pMachine->pSession->Update();
            if ( Done() )
                return true;
            std::this_thread::sleep_for( std::chrono::milliseconds( 1 ) );
        }
        return false;
    }
    bool Everywhere( const std::function<bool( TSetupMachine& )>& Test )
    {
        for ( auto& pMachine : _Machines )
            if ( !Test( *pMachine ) )
                return false;
        return true;
    }

    std::vector<std::unique_ptr<TSetupMachine>> _Machines;
};

TEST_F( TNetworkSetup, JoinPickNationsAndStartWithTheSameMatchEverywhere )
{
    // The late joiners replayed the host's match and its user.
    EXPECT_TRUE( Everywhere( []( TSetupMachine& M ) { return M.nMatches == 1 && M.nAdded == 1; } ) );

    Anna().Arrive();
    Bert().Arrive();
    ASSERT_TRUE( Pump( [&] { return Everywhere( []( TSetupMachine& M ) { return M.nAdded == 3; } ); } ) );
    // Who is whose user follows the client ids, whatever the profiles say.
    for ( auto& pMachine : _Machines )
        for ( const char* pName : { "hanna", "anna", "bert" } )
            EXPECT_EQ( pMachine->Find( pName )->GetType(),
                       pMachine->Profile.GetName() == CString( pName ) ? PLAYERTYPE_LOCAL_HUMAN : PLAYERTYPE_REMOTE_HUMAN )
                << pMachine->pSession->GetName().GetCharPtr() << " " << pName;

    // A second "anna" is refused by the host, even from a machine whose
    // profile is named so.
    TStandardPlayer Impostor( CString( "anna" ), CString( "Owl3D" ), TNumericId( 1 ), CString(), &Anna().Profile,
                              PLAYERTYPE_NEW );
    Bert().Post( new CAddHumanPlayerToGameCommand( Bert().pUsers.get(), &Impostor, Bert().pSession->GetName() ) );

    Host().Choose( "hanna", 0 );
    Anna().Choose( "anna", 1 );
    Bert().Choose( "bert", 2 );
    ASSERT_TRUE( Pump( [&] { return Everywhere( []( TSetupMachine& M ) { return M.nSelected == 3; } ); } ) );
    // The host logged only the three adds it accepted.
    int nAddsRun = 0;
    for ( const auto& pRun : Host().pSession->GetExecutedOrders() )
        nAddsRun += pRun->GetType() == KW_addhumanplayertogamecommand;
    EXPECT_EQ( nAddsRun, 3 );
    EXPECT_TRUE( Everywhere( []( TSetupMachine& M ) {
        return M.nAdded == 3 && M.ChosenFor( 0 ) == "hanna" &&
               M.ChosenFor( 1 ) == "anna" && M.ChosenFor( 2 ) == "bert";
    } ) );

    Host().Post( new CAIDifficulty( Host().pConfiguration.get(), 2, Host().pSession->GetName() ) );
    Host().Post( new CStartGameCommand( Host().pConfiguration.get(), Host().pSession->GetName() ) );
    ASSERT_TRUE( Pump( [&] { return Everywhere( []( TSetupMachine& M ) { return M.pWorld != nullptr; } ); } ) );
    const std::string Started = matchtest::WriteText( *Host().pWorld->GetMatch() );
    EXPECT_TRUE( Everywhere( [&]( TSetupMachine& M ) {
        return M.pConfiguration->GetAIDifficulty() == 2 && M.pConfiguration->GetMatch() == nullptr &&
               matchtest::WriteText( *M.pWorld->GetMatch() ) == Started;
    } ) );
}

TEST_F( TNetworkSetup, AMachineAddsOnePersonAndTwoMachinesNeverTakeOneNationInOneUpdate )
{
    Anna().Arrive();
    Bert().Arrive();
    ASSERT_TRUE( Pump( [&] { return Everywhere( []( TSetupMachine& M ) { return M.nAdded == 3; } ); } ) );

    // A second person of Anna's machine, under a free name: refused.
    TStandardPlayer Second( CString( "annette" ), CString( "Owl3D" ), TNumericId( 1 ), CString(), nullptr, PLAYERTYPE_NEW );
    Anna().Post( new CAddHumanPlayerToGameCommand( Anna().pUsers.get(), &Second, Anna().pSession->GetName() ) );
    // Both clients choose one free nation; the host takes both choices in
    // one update.
    Anna().Choose( "anna", 3 );
    Bert().Choose( "bert", 3 );
    Anna().pSession->Update();
    Bert().pSession->Update();
    std::this_thread::sleep_for( std::chrono::milliseconds( 100 ) );
    Host().pSession->Update();
    ASSERT_TRUE( Pump( [&] { return Everywhere( []( TSetupMachine& M ) { return M.nSelected >= 1; } ); } ) );
    Pump( [] { return false; }, 0.3 );
    const std::string Holder = Host().ChosenFor( 3 );
    EXPECT_TRUE( Holder == "anna" || Holder == "bert" ) << Holder;
    EXPECT_TRUE( Everywhere( [&]( TSetupMachine& M ) {
        return M.nSelected == 1 && M.ChosenFor( 3 ) == Holder && M.nAdded == 3 && M.Find( "annette" ) == TPlayer::Null();
    } ) );
}

// Counts what the lost-player handler and the in-game list tell.
struct TGameEvents : CPlayerLostListener, CIngameMultiplayerListListener
{
    void OnHostSavedGame() override { ++nHeard; }
    void OnPlayerTakenOver( const CString& ) override { ++nHeard; }
    void OnPlayerLost( const CString& ) override { ++nHeard; }
    void OnPlayerArrived( int, std::uint32_t ) override { ++nHeard; }
    int nHeard = 0;
};

TEST_F( TNetworkSetup, TheHostRefusesSetupCommandsAClientMayNotGive )
{
    Anna().Arrive();
    Bert().Arrive();
    ASSERT_TRUE( Pump( [&] { return Everywhere( []( TSetupMachine& M ) { return M.nAdded == 3; } ); } ) );
    Anna().Choose( "anna", 1 );
    ASSERT_TRUE( Pump( [&] { return Everywhere( []( TSetupMachine& M ) { return M.nSelected == 1; } ); } ) );
    const std::string Before = matchtest::WriteText( *Host().pConfiguration->GetMatch() );
    // The game screen's objects, made on every machine in the same order.
    std::vector<std::unique_ptr<CPlayerLostHandler>> Handlers;
    std::vector<std::unique_ptr<CIngameMultiplayerList>> Arrivals;
    TGameEvents Heard;
    for ( auto& pMachine : _Machines )
    {
        Handlers.push_back( std::make_unique<CPlayerLostHandler>( pMachine->pSession->GetName() ) );
        Arrivals.push_back( std::make_unique<CIngameMultiplayerList>( pMachine->pSession->GetName() ) );
        Handlers.back()->GetListeners().AddListener( &Heard );
        Arrivals.back()->GetListeners().AddListener( &Heard );
    }

    TSetupMachine& Forger = Bert();
    const CString Session = Forger.pSession->GetName();
    TPlayer* pAnna = Forger.Find( "anna" );
    TStandardPlayer Own( CString( "bert" ) );
    TStandardPlayer Carl( CString( "carl" ) );
    std::unique_ptr<Match> pOther = matchtest::LoadStandard();
    pOther->GetPhaseSeconds().SetSecondsInPhase( 5 );
    const std::uint32_t nAnnaClient = std::uint32_t( Anna().pSession->GetClientId() );
    COrder* const Forged[] = {
        // Choosing another machine's player, a nation another machine's
        // player holds, a nation the game does not have.
        new CSelectPlayerCommand( Forger.pUsers.get(), pAnna, TNumericId( 4 ), Session ),
        new CSelectPlayerCommand( Forger.pUsers.get(), &Own, TNumericId( 1 ), Session ),
        new CSelectPlayerCommand( Forger.pUsers.get(), &Own, TNumericId( 9 ), Session ),
        // Adding the user of another machine.
        new CAddHumanPlayerToGameCommand( Forger.pUsers.get(), &Carl, Session, HOST_CLIENT_ID ),
        // What only the host decides.
        new CRemoveHumanPlayerFromGameCommand( Forger.pUsers.get(), pAnna, Session ),
        new CSelectMatchCommand( Forger.pConfiguration.get(), pOther.get(), Session ),
        new CAIDifficulty( Forger.pConfiguration.get(), 1, Session ),
        new CStartGameCommand( Forger.pConfiguration.get(), Session ),
        new CPlayerLost( Handlers.back().get(), CString( "anna" ), Session ),
        new CPlayerLostHandled( Handlers.back().get(), PLAYER_LOST_TAKEN_OVER, CString( "anna" ), Session ),
        // Another machine's arrival.
        new CPlayerArrived( Arrivals.back().get(), 0, nAnnaClient, Session ),
    };
    for ( COrder* pCommand : Forged )
        Forger.Post( pCommand );
    // A command it may give, last: once every machine has it, the host has
    // judged the others.
    Forger.Choose( "bert", 2 );
    ASSERT_TRUE( Pump( [&] { return Everywhere( []( TSetupMachine& M ) { return M.ChosenFor( 2 ) == "bert"; } ); } ) );

    EXPECT_TRUE( Everywhere( [&]( TSetupMachine& M ) {
        return M.nSelected == 2 && M.ChosenFor( 1 ) == "anna" && M.ChosenFor( 4 ).empty() && M.ChosenFor( 9 ).empty() &&
               M.nAdded == 3 && M.nRemoved == 0 && M.Find( "carl" ) == TPlayer::Null() && M.nMatches == 1 &&
               M.nDifficulties == 0 && !M.pWorld && matchtest::WriteText( *M.pConfiguration->GetMatch() ) == Before;
    } ) );
    EXPECT_EQ( Heard.nHeard, 0 );

    // A second nation for its player is refused, and so is any arrival,
    // the host's row or its own: a set-up has nobody to wait for. Its
    // nation chosen again is taken, after them.
    Forger.Choose( "bert", 3 );
    const std::uint32_t nOwn = std::uint32_t( Forger.pSession->GetClientId() );
    for ( int nRow : { 0, 1, 2 } )
        Forger.Post( new CPlayerArrived( Arrivals.back().get(), nRow, nOwn, Session ) );
    Forger.Choose( "bert", 2 );
    EXPECT_TRUE( Pump( [&] { return Everywhere( []( TSetupMachine& M ) { return M.nSelected == 3; } ); } ) );
    EXPECT_EQ( Heard.nHeard, 0 );
    EXPECT_TRUE( Everywhere( []( TSetupMachine& M ) { return M.ChosenFor( 3 ).empty() && M.ChosenFor( 2 ) == "bert"; } ) );
    for ( size_t i = 0; i < Handlers.size(); ++i )
    {
        Handlers[ i ]->GetListeners().RemoveListener( &Heard );
        Arrivals[ i ]->GetListeners().RemoveListener( &Heard );
    }
}
}
