// The playback of a resolved turn: a bounce, a dislodgement, a cut support
// and a convoy are laid out on a timeline, played in order with their
// sounds, can be skipped, and end by telling that the playback is done.

#include "markerfixture.h"

#include <cmath>
#include <map>
#include <set>

#include "clientbase/soundtable.h"
#include "platform/devices/openalsound.h"
#include "platform/sound/audiodevice.h"
#include "system/sound.h"

#include "gamecommands/commands.h"
#include "markers/playbackbuilder.h"
#include "negotiation/expressions.h"

using namespace markertest;
using namespace matchtest;

namespace
{
class PlaybackTest : public MarkerTest
{
protected:
    void Order( const char* pNation, const CExpression& Expression )
    {
        CCreateExpressionCommand( &World(), World().GetTurn(), CStage( TRUTH, nullptr ), CNationSet( Nation( pNation ) ),
                                  Expression.Clone() )
            .Execute();
    }
    void Place( const char* pFrom, const char* pTo )
    {
        CMoveImmediatly( &World(), Location( pFrom ), Location( pTo ) ).Execute();
    }

    // Spring 1901 with a few units set in place, then resolved.
    void ResolveTheTurn()
    {
        Place( "lon_c", "nth" );
        Place( "lvp", "yor" );
        Place( "war", "gal" );
        Place( "mar", "tus" );
        // A bounce in Burgundy.
        Order( "France", Move( "France", "par", "bur" ) );
        Order( "Germany", Move( "Germany", "mun", "bur" ) );
        // A convoy across the North Sea.
        const CMoveExpression Crossing = Move( "England", "yor", "nwy", true );
        Order( "England", Crossing );
        Order( "England", CConvoyExpression( Unit( "England", "nth" ), Crossing ) );
        // Russia's army in Galicia is dislodged.
        const CMoveExpression Attack = Move( "Austria", "vie", "gal" );
        Order( "Austria", Attack );
        Order( "Austria", COffensiveSupportExpression( Unit( "Austria", "bud" ), Attack ) );
        // Rome's support is cut from Tuscany.
        const CMoveExpression Venice = Move( "Italy", "ven", "apu" );
        Order( "Italy", Venice );
        Order( "Italy", COffensiveSupportExpression( Unit( "Italy", "rom" ), Venice ) );
        Order( "France", Move( "France", "tus", "rom" ) );
        // Smyrna does not border Bulgaria: the rules make its support a
        // hold, and it gives nothing.
        Order( "Turkey", COffensiveSupportExpression( Unit( "Turkey", "smy" ), Move( "Turkey", "con", "bul" ) ) );
        _pDriver->PostForEveryParticipant(
            []( const CString& Player ) { return new CSetResolveReadiness( Player, true ); } );
        ASSERT_TRUE( _pDriver->AdvanceUntil( [this] { return World().IsResolutionPending(); } ) );
        ASSERT_TRUE( Game().GetTurn().IsResolutionPhase() );
    }

    std::unique_ptr<CResolutionDirector> Build()
    {
        CResolutionDirectorFactory Factory( &Game(), _pMarkers.get() );
        return Factory.BuildPlayback( [this] { ++_nDone; } );
    }

    int _nDone = 0;
};

int Count( const std::vector<int>& Sounds, int nSound )
{
    return int( std::count( Sounds.begin(), Sounds.end(), nSound ) );
}
}

TEST_F( PlaybackTest, TheStepsOfAResolvedTurnPlayInOrderWithTheirSounds )
{
    ResolveTheTurn();
    std::unique_ptr<CResolutionDirector> pDirector = Build();
    EXPECT_GT( pDirector->GetLength(), 8.0f );
    int nShownAtOne = 0;
    for ( float t = 0.0f; !pDirector->IsEnded(); t += 0.25f )
    {
        pDirector->SetTime( t );
        if ( t == 1.0f )
            nShownAtOne = int( pDirector->GetStarted().size() );
        Frame();
        ASSERT_LT( t, 60.0f );
    }
    EXPECT_GT( nShownAtOne, 0 );
    EXPECT_EQ( _nDone, 1 ) << "the end is told once";
    const std::vector<std::string>& Started = pDirector->GetStarted();
    ASSERT_FALSE( Started.empty() );
    EXPECT_EQ( Started.front(), "show" ) << "an order shows before anything moves";
    // Moves slide with the army's sound; failures (the two bounces in
    // Burgundy, the move on Rome, the cut support, the support the rules
    // refuse) sound after every move.
    const std::vector<int>& Sounds = pDirector->GetSounds();
    EXPECT_GE( Count( Sounds, SOUND_PLAYBACK_ARMY_MOVE ), 6 );
    EXPECT_EQ( Count( Sounds, SOUND_PLAYBACK_FAILED ), 5 );
    EXPECT_GE( Count( Sounds, SOUND_PLAYBACK_SUPPORT ), 1 ) << "Budapest's support held";
    const auto FirstFailure = std::find( Sounds.begin(), Sounds.end(), int( SOUND_PLAYBACK_FAILED ) );
    const auto LastMove = std::find( Sounds.rbegin(), Sounds.rend(), int( SOUND_PLAYBACK_ARMY_MOVE ) );
    EXPECT_LT( std::distance( Sounds.begin(), LastMove.base() ), std::distance( Sounds.begin(), FirstFailure ) + 1 );
    // The camera swings to the provinces of every step but a slide, a
    // move's two of them.
    const size_t nSlides = size_t( std::count( Started.begin(), Started.end(), std::string( "move" ) ) );
    EXPECT_EQ( pDirector->GetCameraPlacements().size(), Started.size() - nSlides );
    ASSERT_FALSE( pDirector->GetCameraPlacements().empty() );
    EXPECT_EQ( pDirector->GetCameraPlacements().front().size(), 2u ) << "the first order shown is a move";
    // Budapest's support made Vienna's army grow: the next support into
    // Vienna would make it grow more.
    const auto& Offsets = pDirector->GetSupportOffsets();
    ASSERT_EQ( Offsets.size(), 1u );
    EXPECT_TRUE( Offsets[0].first == CString( "vie" ) );
    EXPECT_FLOAT_EQ( Offsets[0].second, 1.6f );
    Frame();
    EXPECT_TRUE( _pMarkers->GetLiveMarkers().empty() ) << "the playback's markers are gone";
}

// A unit whose move is shown leaves the still picture of the markers
// then, with the camera's swing that makes that picture again anyway, not
// a moment later when it starts to slide.
TEST_F( PlaybackTest, AMovingUnitLeavesTheStillPictureWhenItsOrderShows )
{
    ResolveTheTurn();
    std::unique_ptr<CResolutionDirector> pDirector = Build();
    std::map<const CUnitMarker*, bool> WasOut;
    int nSlidesPrepared = 0;
    for ( float t = 0.0f; !pDirector->IsEnded(); t += 0.05f )
    {
        std::map<const CUnitMarker*, bool> Sliding;
        for ( CMapMarker* pMarker : _pMarkers->GetLiveMarkers() )
            if ( const auto* pUnit = dynamic_cast<const CUnitMarker*>( pMarker ) )
                Sliding[pUnit] = pUnit->IsSliding();
        pDirector->SetTime( t );
        for ( CMapMarker* pMarker : _pMarkers->GetLiveMarkers() )
            if ( const auto* pUnit = dynamic_cast<const CUnitMarker*>( pMarker ) )
            {
                if ( pUnit->IsSliding() && !Sliding[pUnit] && WasOut[pUnit] )
                    ++nSlidesPrepared;
                WasOut[pUnit] = _MarkerScene.IsKeptOutOfStillPicture( pUnit->GetSceneObject() );
            }
        ASSERT_LT( t, 60.0f );
    }
    const std::vector<std::string>& Started = pDirector->GetStarted();
    const int nMoves = int( std::count( Started.begin(), Started.end(), std::string( "move" ) ) );
    EXPECT_GE( nMoves, 6 );
    EXPECT_GE( nSlidesPrepared, nMoves ) << "a slide started in the still picture";
}

// The still picture of the markers is made again whenever an object joins
// it. An order marker shown, or a unit that stops, joins it only when the
// picture is made anyway (the camera swings) or once no unit slides and
// none is about to (while one slides the picture holds only part of the
// markers anyway): less than once for every order shown. Every marker joins
// it before the playback ends.
TEST_F( PlaybackTest, MarkersThatComeOrStopJoinTheStillPictureWhenItIsMadeAnyway )
{
    ResolveTheTurn();
    std::unique_ptr<CResolutionDirector> pDirector = Build();
    // Every other placement moves the view.
    int nPlaced = 0;
    bool bSwung = false;
    pDirector->SetCameraSink( [&]( const std::vector<TProvince*>& ) {
        bSwung = bSwung || ++nPlaced % 2 == 0;
        return nPlaced % 2 == 0;
    } );
    const auto Joinable = [this] {
        std::set<const CGraphicalObject*> Objects;
        for ( CMapMarker* pMarker : _pMarkers->GetLiveMarkers() )
            if ( const CGraphicalObject* pObject = pMarker->GetSceneObject();
                 pObject && !_MarkerScene.IsKeptOutOfStillPicture( pObject ) )
                Objects.insert( pObject );
        return Objects;
    };
    std::set<const CGraphicalObject*> Before = Joinable(), Live;
    std::map<const CUnitMarker*, float> SlideStart;
    std::vector<float> Joins, SlideStarts;
    bool bJoinedWhileSliding = false;
    const float STEP = 1.0f / 30.0f;
    for ( float t = 0.0f; !pDirector->IsEnded(); t += STEP )
    {
        bSwung = false;
        pDirector->SetTime( t );
        if ( pDirector->IsEnded() )
            break;
        // The slides run out by the playback's clock.
        for ( CMapMarker* pMarker : _pMarkers->GetLiveMarkers() )
            if ( auto* pUnit = dynamic_cast<CUnitMarker*>( pMarker ); pUnit && pUnit->IsSliding() )
            {
                const auto [Entry, bNew] = SlideStart.emplace( pUnit, t );
                const float fStart = Entry->second;
                if ( bNew )
                    SlideStarts.push_back( t );
                if ( t - fStart >= CAnimateMove::SLIDE_SECONDS )
                {
                    pUnit->Slide( CAnimateMove::SLIDE_SECONDS );
                    SlideStart.erase( pUnit );
                }
            }
        const std::set<const CGraphicalObject*> Now = Joinable();
        const bool bGained = !std::includes( Before.begin(), Before.end(), Now.begin(), Now.end() );
        if ( bGained && !bSwung )
        {
            Joins.push_back( t );
            bJoinedWhileSliding = bJoinedWhileSliding || !SlideStart.empty();
        }
        Live.clear();
        for ( CMapMarker* pMarker : _pMarkers->GetLiveMarkers() )
            if ( pMarker->GetSceneObject() )
                Live.insert( pMarker->GetSceneObject() );
        Before = Now;
        ASSERT_LT( t, 60.0f );
    }
    const std::vector<std::string>& Started = pDirector->GetStarted();
    const int nMoves = int( std::count( Started.begin(), Started.end(), std::string( "move" ) ) );
    const int nShown = int( std::count( Started.begin(), Started.end(), std::string( "show" ) ) );
    ASSERT_GE( nMoves, 6 );
    EXPECT_LT( Joins.size(), size_t( nShown ) ) << "joins on their own for " << nMoves << " moves";
    EXPECT_FALSE( bJoinedWhileSliding );
    for ( float fJoin : Joins )
        EXPECT_FALSE( std::any_of( SlideStarts.begin(), SlideStarts.end(), [fJoin]( float fStart ) {
            return fStart > fJoin && fStart <= fJoin + CResolutionDirector::HOLD_SECONDS;
        } ) ) << "joined at " << fJoin << " s, a moment before a slide";
    EXPECT_GT( nPlaced, 4 );
    EXPECT_GT( Live.size(), 20u );
    EXPECT_EQ( Before, Live ) << "every marker joined the still picture before the end";
}

TEST_F( PlaybackTest, ASkippedPlaybackRunsEveryStepAtOnceAndEnds )
{
    ResolveTheTurn();
    std::unique_ptr<CResolutionDirector> pDirector = Build();
    pDirector->SetTime( 0.5f );
    const size_t nEarly = pDirector->GetStarted().size();
    const size_t nSwings = pDirector->GetCameraPlacements().size();
    pDirector->RequestSkip( true );
    pDirector->SetTime( 0.6f );
    EXPECT_TRUE( pDirector->IsEnded() );
    EXPECT_GT( pDirector->GetStarted().size(), nEarly );
    EXPECT_EQ( pDirector->GetCameraPlacements().size(), nSwings ) << "the steps run at once move no camera";
    EXPECT_EQ( _nDone, 1 );
    pDirector->SetTime( 100.0f );
    pDirector->Finish();
    EXPECT_EQ( _nDone, 1 ) << "told once only";
    // The screen then posts that its playback is done, and the turn goes on.
    const TPalandryTime Resolving = Game().GetTurn();
    _pDriver->PostForEveryParticipant( []( const CString& Player ) { return new CSetResolveDone( Player, true ); } );
    EXPECT_TRUE( _pDriver->AdvanceUntil( [&] { return Game().GetTurn() != Resolving; } ) );
}

// The playback's sounds are heard: OpenAL Soft's loopback device mixes
// nothing before the playback starts and the sound of the first moves once
// they slide.
TEST_F( PlaybackTest, ThePlaybacksSoundsAreHeardOnTheLoopbackDevice )
{
    constexpr int RATE = 44100;
    CAudioDevice::UseLoopback( RATE );
    auto* pOpenAL = new COpenALSound;
    SetSound( pOpenAL );
    std::shared_ptr<CAudioDevice> pDevice = CAudioDevice::Acquire();
    ASSERT_TRUE( pOpenAL->HasDevice() && pDevice && pDevice->IsLoopback() );
    for ( int nSound : { int( SOUND_PLAYBACK_ARMY_MOVE ), int( SOUND_PLAYBACK_FAILED ), int( SOUND_PLAYBACK_SUPPORT ) } )
        ASSERT_TRUE( pOpenAL->Load( nSound, CString( GetSoundFileName( nSound ) ), true ) ) << nSound;
    // The level of the next tenth of a second.
    auto Level = [&] {
        std::vector<short> Frames( RATE / 10 * 2 );
        pDevice->Render( Frames.data(), RATE / 10 );
        double fSum = 0.0;
        for ( short n : Frames )
            fSum += double( n ) * n;
        return std::sqrt( fSum / double( Frames.size() ) );
    };

    ResolveTheTurn();
    std::unique_ptr<CResolutionDirector> pDirector = Build();
    const double fBefore = Level();
    pDirector->SetTime( 0.2f );
    ASSERT_GT( Count( pDirector->GetSounds(), SOUND_PLAYBACK_ARMY_MOVE ), 0 );
    const double fMoving = Level();
    EXPECT_LT( fBefore, 1.0 ) << "silence before the playback";
    EXPECT_GT( fMoving, 50.0 ) << "the army's move is heard";
    pDirector->Finish();

    SetSound( new CNullSound );
    pDevice.reset();
    CAudioDevice::UseLoopback( 0 );
}

// What a swing of the camera is told comes next is what the playback's
// next swings ask for, in order: the slides between them ask for none, and
// a swing to the whole map ends the look ahead.
TEST_F( PlaybackTest, TheComingPlacementsAreTheNextSwingsOfThePlayback )
{
    ResolveTheTurn();
    std::unique_ptr<CResolutionDirector> pDirector = Build();
    CResolutionDirector* pPlayback = pDirector.get();
    std::vector<std::vector<std::vector<TProvince*>>> Told;
    pDirector->SetCameraSink(
        [&Told, pPlayback]( const std::vector<TProvince*>& ) {
            Told.push_back( pPlayback->GetComingPlacements( 3 ) );
            return false;
        } );
    for ( float t = 0.0f; !pDirector->IsEnded(); t += 0.25f )
    {
        pDirector->SetTime( t );
        Frame();
        ASSERT_LT( t, 60.0f );
    }
    const auto& Placements = pDirector->GetCameraPlacements();
    ASSERT_EQ( Told.size(), Placements.size() );
    ASSERT_GT( Placements.size(), 4u );
    size_t nLookedAhead = 0;
    for ( size_t i = 0; i < Told.size(); ++i )
    {
        std::vector<std::vector<TProvince*>> Expected;
        for ( size_t j = i + 1; j < Placements.size() && Expected.size() < 3 && !Placements[j].empty(); ++j )
            Expected.push_back( Placements[j] );
        EXPECT_EQ( Told[i], Expected ) << "swing " << i;
        nLookedAhead += Told[i].size();
    }
    EXPECT_GT( nLookedAhead, Placements.size() ) << "several steps ahead at most swings";
}
