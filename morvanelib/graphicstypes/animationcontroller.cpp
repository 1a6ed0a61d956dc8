/*
 * Plays keyframed animation sets on a number of tracks and writes the blended pose into matrices
 * owned elsewhere. Outputs are registered by name, sets are put on tracks, and each track keeps a
 * map from output index to the matching entry of its set. AdvanceTime drives everything: it moves
 * the clock, carries out the keyed events that are due, moves the enabled tracks on and then
 * writes the matrices. Changes to a track's speed, weight, position or set therefore show only at
 * the next AdvanceTime. The output matrices are held by plain pointer and must outlive the
 * controller and its clones.
 */
#include "graphicstypes/animationcontroller.h"

#include <algorithm>
#include <cmath>

namespace graphicstypes
{

CAnimationController::CAnimationController( int nMaxOutputs, int nMaxSets, int nMaxTracks, int nMaxEvents )
    : _nMaxOutputs( std::max( 1, nMaxOutputs ) ), _nMaxSets( std::max( 1, nMaxSets ) ),
      _nMaxEvents( std::max( 1, nMaxEvents ) ), _Tracks( static_cast<std::size_t>( std::max( 1, nMaxTracks ) ) )
{
    // Track 0 starts enabled, so a set put there needs no SetTrackEnable call.
    _Tracks[0].Desc.bEnable = true;
}

bool CAnimationController::RegisterAnimationOutput( const std::string& Name, TMatrix4* pMatrix )
{
    if ( !pMatrix || GetNumAnimationOutputs() >= _nMaxOutputs )
        return false;
    _Outputs.push_back( { Name, pMatrix } );
    // Tracks that already have a set must learn the new output too, since entry i of each
    // OutputMap has to belong to _Outputs[i].
    for ( TTrack& Track : _Tracks )
        MapOutputs( Track );
    return true;
}

bool CAnimationController::RegisterAnimationSet( std::shared_ptr<CKeyframedAnimationSet> pSet )
{
    // The same set object is refused a second time, as is any set beyond the limit.
    if ( !pSet || GetNumAnimationSets() >= _nMaxSets || std::find( _Sets.begin(), _Sets.end(), pSet ) != _Sets.end() )
        return false;
    _Sets.push_back( std::move( pSet ) );
    return true;
}

std::shared_ptr<CKeyframedAnimationSet> CAnimationController::GetAnimationSet( int nIndex ) const
{
    if ( nIndex < 0 || nIndex >= GetNumAnimationSets() )
        return nullptr;
    return _Sets[nIndex];
}

// Looks the names up once here so that WriteOutputs can go by index at each step. A track without
// a set gets an empty map.
void CAnimationController::MapOutputs( TTrack& Track ) const
{
    Track.OutputMap.clear();
    if ( !Track.pSet )
        return;
    for ( const TOutput& Output : _Outputs )
        Track.OutputMap.push_back( Track.pSet->FindOutput( Output.Name ) );
}

// The set need not be registered, and a null one empties the track. Position, speed and weight
// stay as they were, so a new set starts at the old position unless the caller resets it.
bool CAnimationController::SetTrackAnimationSet( int nTrack, std::shared_ptr<CKeyframedAnimationSet> pSet )
{
    if ( !IsTrack( nTrack ) )
        return false;
    _Tracks[nTrack].pSet = std::move( pSet );
    MapOutputs( _Tracks[nTrack] );
    return true;
}

std::shared_ptr<CKeyframedAnimationSet> CAnimationController::GetTrackAnimationSet( int nTrack ) const
{
    return IsTrack( nTrack ) ? _Tracks[nTrack].pSet : nullptr;
}

bool CAnimationController::SetTrackEnable( int nTrack, bool bEnable )
{
    if ( !IsTrack( nTrack ) )
        return false;
    _Tracks[nTrack].Desc.bEnable = bEnable;
    return true;
}

bool CAnimationController::SetTrackSpeed( int nTrack, float Speed )
{
    if ( !IsTrack( nTrack ) || !std::isfinite( Speed ) )
        return false;
    _Tracks[nTrack].Desc.Speed = Speed;
    return true;
}

bool CAnimationController::SetTrackWeight( int nTrack, float Weight )
{
    if ( !IsTrack( nTrack ) || !std::isfinite( Weight ) )
        return false;
    _Tracks[nTrack].Desc.Weight = Weight;
    return true;
}

bool CAnimationController::SetTrackPosition( int nTrack, double Position )
{
    if ( !IsTrack( nTrack ) || !std::isfinite( Position ) )
        return false;
    _Tracks[nTrack].Desc.Position = Position;
    return true;
}

bool CAnimationController::GetTrackDesc( int nTrack, TTrackDesc& Desc ) const
{
    if ( !IsTrack( nTrack ) )
        return false;
    Desc = _Tracks[nTrack].Desc;
    return true;
}

bool CAnimationController::AddEvent( const TEvent& Event )
{
    // RunEvents indexes _Tracks by Event.nTrack unchecked and relies on this test. A start time
    // already past is accepted; the event then runs at the next AdvanceTime.
    if ( !IsTrack( Event.nTrack ) || GetNumPendingEvents() >= _nMaxEvents || !std::isfinite( Event.StartTime ) ||
         !std::isfinite( Event.Duration ) || !std::isfinite( Event.Value ) )
        return false;
    _Events.push_back( Event );
    return true;
}

bool CAnimationController::KeyTrackEnable( int nTrack, bool bEnable, double StartTime )
{
    // Start times are on the controller's own clock, _Time, not relative to now. The flag travels
    // as 1.0 or 0.0 in the event's value.
    return AddEvent( { EEventKind::Enable, nTrack, StartTime, 0.0, ETransition::Linear, bEnable ? 1.0 : 0.0, false, 0.0 } );
}

bool CAnimationController::KeyTrackPosition( int nTrack, double Position, double StartTime )
{
    return AddEvent( { EEventKind::Position, nTrack, StartTime, 0.0, ETransition::Linear, Position, false, 0.0 } );
}

bool CAnimationController::KeyTrackSpeed( int nTrack, float NewSpeed, double StartTime, double Duration, ETransition Transition )
{
    return AddEvent( { EEventKind::Speed, nTrack, StartTime, std::max( 0.0, Duration ), Transition, NewSpeed, false, 0.0 } );
}

bool CAnimationController::KeyTrackWeight( int nTrack, float NewWeight, double StartTime, double Duration, ETransition Transition )
{
    return AddEvent( { EEventKind::Weight, nTrack, StartTime, std::max( 0.0, Duration ), Transition, NewWeight, false, 0.0 } );
}

bool CAnimationController::UnkeyAllTrackEvents( int nTrack )
{
    if ( !IsTrack( nTrack ) )
        return false;
    // A speed or weight change under way is dropped too, leaving the track at the value the last
    // step gave it.
    _Events.erase( std::remove_if( _Events.begin(), _Events.end(), [nTrack]( const TEvent& e ) { return e.nTrack == nTrack; } ),
                   _Events.end() );
    return true;
}

// Expects _Time to be moved on by Step already. Events still to come, and transitions not yet
// complete, are kept for the next call.
void CAnimationController::RunEvents( double Step )
{
    // Events are carried out in the order of their start times, and events
    // of equal times in the order they were keyed.
    std::stable_sort( _Events.begin(), _Events.end(), []( const TEvent& a, const TEvent& b ) { return a.StartTime < b.StartTime; } );
    std::vector<TEvent> Pending;
    for ( TEvent& Event : _Events )
    {
        if ( Event.StartTime > _Time )
        {
            Pending.push_back( Event );
            continue;
        }
        TTrackDesc& Desc = _Tracks[Event.nTrack].Desc;
        switch ( Event.Kind )
        {
        case EEventKind::Enable:
            Desc.bEnable = Event.Value != 0.0;
            break;
        // With speed 1, a step of 0.1 and the clock now at 1.05, an event at 1.0 with value 0 sets
        // -0.05 on an enabled track, and the step brings it to 0.05. A disabled track gets no step
        // later, so it is set to 0.05 directly.
        case EEventKind::Position:
            // The track then moves on by the part of the step after the
            // event's time (the whole step is added below).
            Desc.Position = Event.Value + ( _Time - Event.StartTime - ( Desc.bEnable ? Step : 0.0 ) ) * Desc.Speed;
            break;
        case EEventKind::Speed:
        case EEventKind::Weight:
        {
            float& Target = Event.Kind == EEventKind::Speed ? Desc.Speed : Desc.Weight;
            // The starting value is taken when the event first runs, not when it is keyed, so a
            // fade continues from whatever earlier events left. It is stored in the event because
            // later steps overwrite Target.
            if ( !Event.bStarted )
            {
                Event.bStarted = true;
                Event.From = Target;
            }
            // A zero duration counts as complete at once, which also avoids dividing by zero. For
            // a weight going from 1 to 0 over 1 second, 0.25 seconds in, linear gives 0.75 and the
            // eased curve 0.84375.
            double t = Event.Duration > 0 ? ( _Time - Event.StartTime ) / Event.Duration : 1.0;
            t = std::clamp( t, 0.0, 1.0 );
            const double Shaped = Event.Transition == ETransition::EaseInEaseOut ? t * t * ( 3 - 2 * t ) : t;
            Target = static_cast<float>( Event.From + ( Event.Value - Event.From ) * Shaped );
            if ( t < 1.0 )
                Pending.push_back( Event );
            break;
        }
        }
    }
    _Events.swap( Pending );
}

bool CAnimationController::AdvanceTime( double Step )
{
    // Written as a negated comparison so that NaN is refused along with negative steps. A step of
    // 0 is valid: it runs events already due and writes the pose again.
    if ( !( Step >= 0 ) || !std::isfinite( Step ) )
        return false;
    _Time += Step;
    RunEvents( Step );
    // Runs after the events, so a speed changed in this step applies to the whole step. Positions
    // are not wrapped here; WriteOutputs has the set map them into its period.
    for ( TTrack& Track : _Tracks )
        if ( Track.Desc.bEnable )
            Track.Desc.Position += Step * Track.Desc.Speed;
    WriteOutputs();
    return true;
}

// Weights count relative to each other: a lone track shows its full pose at any positive weight.
// An output that no playing track animates keeps its last matrix.
void CAnimationController::WriteOutputs()
{
    for ( std::size_t o = 0; o < _Outputs.size(); ++o )
    {
        float TotalWeight = 0;
        TPose Blend;
        bool bAny = false;
        for ( const TTrack& Track : _Tracks )
        {
            if ( !Track.Desc.bEnable || !Track.pSet || Track.OutputMap.size() <= o || Track.OutputMap[o] < 0 ||
                 !( Track.Desc.Weight > 0 ) )
                continue;
            const TPose Pose = Track.pSet->Sample( Track.OutputMap[o], Track.pSet->GetPeriodicPosition( Track.Desc.Position ) );
            TotalWeight += Track.Desc.Weight;
            if ( !bAny )
            {
                Blend = Pose;
                bAny = true;
                continue;
            }
            // Folding in one more track at its share of the weight so far.
            const float t = Track.Desc.Weight / TotalWeight;
            for ( int k = 0; k < 3; ++k )
            {
                Blend.Scale[k] += ( Pose.Scale[k] - Blend.Scale[k] ) * t;
                Blend.Translation[k] += ( Pose.Translation[k] - Blend.Translation[k] ) * t;
            }
            Blend.Rotation = Slerp( Blend.Rotation, Pose.Rotation, t );
        }
        if ( bAny )
            *_Outputs[o].pMatrix = Blend.ToMatrix();
    }
}

// Gives null when the new limits cannot hold the present outputs, sets or pending events. Fewer
// tracks are allowed, and added ones start with default settings.
std::unique_ptr<CAnimationController> CAnimationController::Clone( int nMaxOutputs, int nMaxSets, int nMaxTracks, int nMaxEvents ) const
{
    if ( nMaxOutputs < GetNumAnimationOutputs() || nMaxSets < GetNumAnimationSets() || nMaxTracks < 1 ||
         nMaxEvents < GetNumPendingEvents() )
        return nullptr;
    auto pClone = std::make_unique<CAnimationController>( nMaxOutputs, nMaxSets, nMaxTracks, nMaxEvents );
    pClone->_Time = _Time;
    // The copy points at the same matrices and shares the set objects, so whichever controller
    // advanced last determines the pose. Clock and tracks are its own.
    pClone->_Outputs = _Outputs;
    pClone->_Sets = _Sets;
    for ( int t = 0; t < nMaxTracks; ++t )
        pClone->_Tracks[t] = t < GetMaxNumTracks() ? _Tracks[t] : TTrack();
    // Events of tracks the copy does not have are dropped with them.
    for ( const TEvent& Event : _Events )
        if ( Event.nTrack < nMaxTracks )
            pClone->_Events.push_back( Event );
    return pClone;
}

} // namespace graphicstypes
