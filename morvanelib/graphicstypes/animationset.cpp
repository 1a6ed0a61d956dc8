/*
 * Holds the keys of an animation set in ticks and turns a position in seconds into the pose of one
 * output. AddOutput and SetDurationTicks fill the set, and both end in UpdatePeriod, so the period
 * follows what has been stored. To read a pose, a caller first passes its position through
 * GetPeriodicPosition, then hands the result to Sample, which converts it to ticks and blends the
 * two keys around it. That search relies on keys sorted by time, which AddOutput sees to.
 */
#include "graphicstypes/animationset.h"

#include "platform/mesh/xfile.h"

#include <algorithm>
#include <cmath>

namespace graphicstypes
{

namespace
{

template <typename TKey>
void SortByTime( std::vector<TKey>& Keys )
{
    // Stable, so keys with equal times keep the order they were added in; from that time on
    // Bracket starts from the last of them.
    std::stable_sort( Keys.begin(), Keys.end(), []( const TKey& a, const TKey& b ) { return a.Time < b.Time; } );
}

// Reads only the last key, so the keys must already be sorted.
template <typename TKey>
double LastTime( const std::vector<TKey>& Keys )
{
    return Keys.empty() ? 0.0 : Keys.back().Time;
}

// The two keys around the time and how far between them it lies.
template <typename TKey>
void Bracket( const std::vector<TKey>& Keys, double Time, std::size_t& nFrom, std::size_t& nTo, float& t )
{
    // Needs at least one key. Finds the first key strictly later than the time: with keys at 0, 10
    // and 20 and time 15 that is index 2, giving nFrom 1, nTo 2 and t 0.5.
    const auto Next = std::upper_bound( Keys.begin(), Keys.end(), Time,
                                        []( double Value, const TKey& Key ) { return Value < Key.Time; } );
    // Before the first key its value is held, and from the last key on that one is; both indices
    // are equal, so callers can blend without a special case.
    if ( Next == Keys.begin() )
    {
        nFrom = nTo = 0;
        t = 0;
        return;
    }
    if ( Next == Keys.end() )
    {
        nFrom = nTo = Keys.size() - 1;
        t = 0;
        return;
    }
    nTo = static_cast<std::size_t>( Next - Keys.begin() );
    nFrom = nTo - 1;
    const double Span = Keys[nTo].Time - Keys[nFrom].Time;
    t = Span > 0 ? static_cast<float>( ( Time - Keys[nFrom].Time ) / Span ) : 0.0f;
}

void SampleVector( const std::vector<CKeyframedAnimationSet::TVectorKey>& Keys, double Time, float Out[3] )
{
    // Without keys Out stays as it was, so the pose keeps its default for that part.
    if ( Keys.empty() )
        return;
    std::size_t nFrom, nTo;
    float t;
    Bracket( Keys, Time, nFrom, nTo, t );
    for ( int k = 0; k < 3; ++k )
        Out[k] = Keys[nFrom].Value[k] + ( Keys[nTo].Value[k] - Keys[nFrom].Value[k] ) * t;
}

} // namespace

CKeyframedAnimationSet::CKeyframedAnimationSet( std::string Name, double TicksPerSecond, EPlayback Playback )
    : _Name( std::move( Name ) ),
      _TicksPerSecond( TicksPerSecond > 0 && std::isfinite( TicksPerSecond ) ? TicksPerSecond : DEFAULT_TICKS_PER_SECOND ),
      _Playback( Playback )
{
}

std::shared_ptr<CKeyframedAnimationSet> CKeyframedAnimationSet::FromXFile( const platform::TXAnimationSet& Source )
{
    auto pSet = std::make_shared<CKeyframedAnimationSet>( Source.Name, Source.TicksPerSecond );
    for ( const platform::TXAnimation& Animation : Source.Animations )
    {
        TOutput Output;
        Output.Name = Animation.FrameName;
        for ( const platform::TXVectorKey& Key : Animation.Scales )
            Output.Scales.push_back( { Key.Time, { Key.Value[0], Key.Value[1], Key.Value[2] } } );
        // Rotations are brought to unit length here, for Slerp; AddOutput stores them as given.
        for ( const platform::TXRotationKey& Key : Animation.Rotations )
            Output.Rotations.push_back( { Key.Time, Normalised( { Key.Value[0], Key.Value[1], Key.Value[2], Key.Value[3] } ) } );
        for ( const platform::TXVectorKey& Key : Animation.Translations )
            Output.Translations.push_back( { Key.Time, { Key.Value[0], Key.Value[1], Key.Value[2] } } );
        pSet->AddOutput( std::move( Output ) );
    }
    pSet->SetDurationTicks( Source.Duration );
    return pSet;
}

double CKeyframedAnimationSet::GetPeriodicPosition( double Position ) const
{
    // Written as a negation so that a NaN period is caught too; fmod by a zero period would give
    // NaN.
    if ( !( _Period > 0 ) || !std::isfinite( Position ) )
        return 0.0;
    if ( _Playback == EPlayback::Once )
        return std::clamp( Position, 0.0, _Period );
    // fmod keeps the sign of the position: with period 2, -0.5 stays -0.5 and becomes 1.5. A
    // position of exactly 2 gives 0, where playing once would give 2.
    double Result = std::fmod( Position, _Period );
    if ( Result < 0 )
        Result += _Period;
    return Result;
}

void CKeyframedAnimationSet::AddOutput( TOutput Output )
{
    SortByTime( Output.Scales );
    SortByTime( Output.Rotations );
    SortByTime( Output.Translations );
    _Outputs.push_back( std::move( Output ) );
    UpdatePeriod();
}

void CKeyframedAnimationSet::SetDurationTicks( double Ticks )
{
    _DurationTicks = Ticks > 0 && std::isfinite( Ticks ) ? Ticks : 0.0;
    UpdatePeriod();
}

int CKeyframedAnimationSet::FindOutput( const std::string& Name ) const
{
    for ( std::size_t i = 0; i < _Outputs.size(); ++i )
        if ( _Outputs[i].Name == Name )
            return static_cast<int>( i );
    return -1;
}

// Keys past the stated duration lengthen the period, never the reverse: at 4800 ticks per second,
// a duration of 9600 and a last key at 14400 give 3 seconds.
void CKeyframedAnimationSet::UpdatePeriod()
{
    double Ticks = _DurationTicks;
    for ( const TOutput& Output : _Outputs )
        Ticks = std::max( { Ticks, LastTime( Output.Scales ), LastTime( Output.Rotations ), LastTime( Output.Translations ) } );
    _Period = Ticks / _TicksPerSecond;
}

// Does no wrapping itself: a position outside the period just holds the first or last key. An
// unknown output gives the default pose.
TPose CKeyframedAnimationSet::Sample( int nOutput, double PeriodicPosition ) const
{
    TPose Pose;
    if ( nOutput < 0 || nOutput >= GetNumOutputs() )
        return Pose;
    const TOutput& Output = _Outputs[nOutput];
    const double Time = PeriodicPosition * _TicksPerSecond;
    SampleVector( Output.Scales, Time, Pose.Scale );
    SampleVector( Output.Translations, Time, Pose.Translation );
    if ( !Output.Rotations.empty() )
    {
        std::size_t nFrom, nTo;
        float t;
        Bracket( Output.Rotations, Time, nFrom, nTo, t );
        Pose.Rotation = Slerp( Output.Rotations[nFrom].Value, Output.Rotations[nTo].Value, t );
    }
    return Pose;
}

} // namespace graphicstypes
