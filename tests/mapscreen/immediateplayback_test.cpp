// The immediate turn resolver on the game screen: with the interface
// setting on, a resolved turn shows every order at once and waits for the
// player's OK (or a minute) before the turn goes on; with it off, or in a
// tutorial, the full playback runs by itself, and the screen asks the
// program's loop for every frame of it.

#include "gamescreenfixture.h"

#include <algorithm>
#include <string>

#include "adjudication/match.h"
#include "application/framepacing.h"
#include "gamecommands/commands.h"
#include "gamemodel/map.h"
#include "gamemodel/nation.h"
#include "gamemodel/participant.h"
#include "gamemodel/player.h"
#include "markers/resolutiondirector.h"
#include "negotiation/expressions.h"
#include "negotiation/language.h"
#include "markers/markercontroller.h"

using namespace gamescreentest;

namespace
{
class ImmediatePlaybackTest : public GameScreenTest
{
protected:
    // The sandbox and the tutorial run no computer player that would add
    // orders of its own: the turn holds the orders given here.
    void Start( int nKind, bool bImmediate )
    {
        _Settings.GetInterfaceSettings().SetImmidiateTurnResolver( bImmediate );
        // The sandbox plays on a clone: the setup's match stays ours.
        _pSetup = StandardGame();
        CSessionInfo Info( CString( "ImmediatePlaybackTest" ), CString( "127.0.0.1" ), 0, CString( "Immediate" ), 0,
                           SESSION_MODE_LOCAL, CVersion( "test" ) );
        Match* pMatch = _pSetup.get();
        if ( nKind != GAME_WORLD_SANDBOX )
            pMatch = _pSetup.release();
        _pScreen = std::make_unique<CMapController>( _pGraphics.get(), _pGui.get(), _pApplication.get(), pMatch, &Info,
                                                     nKind );
        _pScreen->GetGameWorld()->SetLocalNation( CString( "France" ) );
        _pScreen->UseInputDevices( &_Mouse, &_Keyboard );
        _pScreen->Enter();
        ASSERT_TRUE( _pScreen->GetSession()->Connect() );
        Frame();
        CloseOpeningBriefing();
        Order( "France", "par", "bur" );
        Order( "Italy", "ven", "tri" );
    }
    void Order( const char* pNation, const char* pFrom, const char* pTo )
    {
        CGameWorld& World = *_pScreen->GetGameWorld();
        TMap* pMap = World.GetMap();
        TNation* pOwner = pMap->FindNationByName( CString( pNation ) );
        const CMoveExpression Move( CUnitExpression( pMap->GetLocation( CString( pFrom ) ), pOwner ),
                                    pMap->GetLocation( CString( pTo ) ), false );
        CCreateExpressionCommand( &World, World.GetTurn(), CStage( TRUTH, nullptr ), CNationSet( pOwner ), Move.Clone() )
            .Execute();
    }
    void TearDown() override
    {
        _pScreen.reset();
        _pSetup.reset();
        GameScreenTest::TearDown();
    }
    std::unique_ptr<Match> _pSetup;

    // Every player ends the phase (this machine's too) and the screen runs
    // until the phase is resolved; the other players have already seen the
    // playback, so the turn goes on once this screen says it has.
    void Resolve()
    {
        for ( TParticipant* pParticipant : _pScreen->GetMatch()->GetParticipants() )
            _pScreen->GetSession()->PostOrder( new CSetResolveReadiness( pParticipant->GetPlayer()->GetName(), true ) );
        for ( int i = 0; i < 10 && !_pScreen->GetMatch()->GetTurn().IsResolutionPhase(); ++i )
            Frame();
        ASSERT_TRUE( _pScreen->GetMatch()->GetTurn().IsResolutionPhase() );
        OthersDone();
        Frame();
        ASSERT_NE( Playback(), nullptr );
    }

    CResolutionDirector* Playback() const { return _pScreen->GetMarkers()->GetPlayback(); }
    bool DialogShown() const { return _pScreen->IsWindowShown( CString( "DoneWithResolveDialog" ) ); }
    bool InResolution() const { return _pScreen->GetMatch()->GetTurn().IsResolutionPhase(); }
    static bool OnlyShowsOrders( const CResolutionDirector& Playback )
    {
        const std::vector<std::string>& Started = Playback.GetStarted();
        return !Started.empty() && std::all_of( Started.begin(), Started.end(),
                                                []( const std::string& Kind ) { return Kind == "show"; } );
    }
};
}

// The orders all stand on the map from the first frame; the dialog holds
// the turn however long the player looks, and its OK ends the playback and
// lets the turn go on.
TEST_F( ImmediatePlaybackTest, EveryOrderShowsAtOnceAndOkEndsThePlayback )
{
    Start( GAME_WORLD_SANDBOX, true );
    Resolve();
    CResolutionDirector* pPlayback = Playback();
    EXPECT_TRUE( pPlayback->IsFixedLength() );
    EXPECT_TRUE( DialogShown() );
    EXPECT_TRUE( OnlyShowsOrders( *pPlayback ) ) << "the two moves, shown and nothing else";
    EXPECT_EQ( pPlayback->GetStarted().size(), 2u );
    const size_t nShown = pPlayback->GetStarted().size();
    _pGraphics->SaveScreenshot( CString(
        ( std::filesystem::canonical( "/proc/self/exe" ).parent_path() / "immediate_playback.png" ).c_str() ) );
    for ( int i = 0; i < 40; ++i )
        Frame( 1.0 );
    EXPECT_EQ( pPlayback->GetStarted().size(), nShown ) << "nothing more plays while the orders stand";
    EXPECT_FALSE( pPlayback->IsEnded() );
    EXPECT_TRUE( InResolution() ) << "the turn waits for the player";

    Click( "DoneWithResolveDialog", "OKButton" );
    EXPECT_FALSE( DialogShown() );
    for ( int i = 0; i < 10 && InResolution(); ++i )
        Frame();
    EXPECT_FALSE( InResolution() ) << "the screen said it has seen the playback";
    EXPECT_FALSE( DialogShown() );
}

// Left alone, the orders stand for a minute and then the turn goes on.
TEST_F( ImmediatePlaybackTest, ThePlaybackEndsByItselfAfterAMinute )
{
    Start( GAME_WORLD_SANDBOX, true );
    Resolve();
    Frame( 59.0 );
    EXPECT_TRUE( DialogShown() );
    EXPECT_FALSE( Playback()->IsEnded() );
    Frame( 2.0 );
    EXPECT_FALSE( DialogShown() );
    for ( int i = 0; i < 10 && InResolution(); ++i )
        Frame();
    EXPECT_FALSE( InResolution() );
}

// Without the setting, and in a tutorial whatever the setting, the full
// playback slides the units by itself and no dialog asks for anything.
TEST_F( ImmediatePlaybackTest, TheFullPlaybackRunsWithoutTheDialog )
{
    struct SCase
    {
        int nKind;
        bool bImmediate;
    };
    for ( const SCase Case : { SCase{ GAME_WORLD_SANDBOX, false }, SCase{ GAME_WORLD_TUTORIAL, true } } )
    {
        SCOPED_TRACE( Case.nKind );
        Start( Case.nKind, Case.bImmediate );
        Resolve();
        CResolutionDirector* pPlayback = Playback();
        EXPECT_FALSE( pPlayback->IsFixedLength() );
        bool bDialog = false;
        bool bSlid = false;
        for ( int i = 0; i < 200 && InResolution(); ++i )
        {
            bDialog = bDialog || DialogShown();
            const std::vector<std::string>& Started = Playback()->GetStarted();
            bSlid = bSlid || std::find( Started.begin(), Started.end(), "move" ) != Started.end();
            Frame( 0.5 );
        }
        EXPECT_FALSE( bDialog );
        EXPECT_TRUE( bSlid ) << "the units slide to their places";
        EXPECT_FALSE( InResolution() ) << "the playback ran out and the turn went on";
        _pScreen.reset();
        _pSetup.reset();
    }
}

// Untouched, the screen with nothing moving asks for a frame now and then;
// from the frame its resolution comes to the end of the playback, its
// pauses between steps too, it asks for every frame, so that no wait of the
// program's loop starts a step late.
TEST_F( ImmediatePlaybackTest, FromTheResolutionToThePlaybacksEndTheScreenAsksForEveryFrame )
{
    Start( GAME_WORLD_SANDBOX, false );
    for ( int i = 0; i < 200 && _pScreen->GetIdleFrameInterval() == framepacing::ANIMATING; ++i )
        Frame();
    EXPECT_EQ( _pScreen->GetIdleFrameInterval(), CMapController::IDLE_FRAME_INTERVAL ) << "nothing moves";
    for ( TParticipant* pParticipant : _pScreen->GetMatch()->GetParticipants() )
        _pScreen->GetSession()->PostOrder( new CSetResolveReadiness( pParticipant->GetPlayer()->GetName(), true ) );
    for ( int i = 0; i < 10 && !InResolution(); ++i )
        Frame();
    ASSERT_TRUE( InResolution() );
    EXPECT_EQ( _pScreen->GetIdleFrameInterval(), framepacing::ANIMATING ) << "the resolution has come";
    OthersDone();
    int nPlaying = 0, nNotAnimating = 0;
    for ( int i = 0; i < 600 && InResolution(); ++i )
    {
        Frame( 0.1 );
        if ( Playback() && !Playback()->IsEnded() )
        {
            ++nPlaying;
            nNotAnimating += _pScreen->GetIdleFrameInterval() == framepacing::ANIMATING ? 0 : 1;
        }
    }
    EXPECT_GT( nPlaying, 20 );
    EXPECT_EQ( nNotAnimating, 0 );
    EXPECT_FALSE( InResolution() ) << "the playback ran out and the turn went on";
}
