#ifndef MORVANE_GRAPHICSTYPES_ANIMATIONCONTROLLER_H
#define MORVANE_GRAPHICSTYPES_ANIMATIONCONTROLLER_H

// CAnimationController: plays animation sets on tracks and writes the blended
// poses into the frame matrices registered as its outputs.
//
// The controller has a global time that only AdvanceTime moves. Each track
// holds a set, an enable flag, a speed, a weight and a position in seconds;
// an enabled track's position moves by the step times its speed. Track
// events change a track at a global time: switching it on or off, moving it
// to a position, or changing its speed or weight, gradually over a duration.
// After every step each output that some enabled track animates becomes the
// weighted blend of those tracks' poses (weights are taken relative to their
// sum); an output no enabled track animates keeps its matrix.
//
// Every operation answers false when its arguments are out of range (an
// unknown track, a full table) and then changes nothing.

#include "graphicstypes/animationset.h"
#include "graphicstypes/transformmath.h"

#include <memory>
#include <string>
#include <vector>

namespace graphicstypes
{

enum class ETransition
{
    Linear,
    EaseInEaseOut,
};

struct TTrackDesc
{
    bool bEnable = false;
    float Speed = 1.0f;
    float Weight = 1.0f;
    double Position = 0.0;   // seconds, before the set's period is applied
};

class CAnimationController
{
public:
    // Every maximum is at least 1. Track 0 starts enabled; every track
    // starts with speed 1, weight 1 and position 0.
    CAnimationController( int nMaxOutputs, int nMaxSets, int nMaxTracks, int nMaxEvents );

    // Outputs: frame matrices, found by name by the sets.
    bool RegisterAnimationOutput( const std::string& Name, TMatrix4* pMatrix );
    int GetNumAnimationOutputs() const { return static_cast<int>( _Outputs.size() ); }
    int GetMaxNumAnimationOutputs() const { return _nMaxOutputs; }

    // Sets, by index in the order of registration.
    bool RegisterAnimationSet( std::shared_ptr<CKeyframedAnimationSet> pSet );
    int GetNumAnimationSets() const { return static_cast<int>( _Sets.size() ); }
    int GetMaxNumAnimationSets() const { return _nMaxSets; }
    // The set, or null when the index is out of range.
    std::shared_ptr<CKeyframedAnimationSet> GetAnimationSet( int nIndex ) const;

    // Tracks.
    int GetMaxNumTracks() const { return static_cast<int>( _Tracks.size() ); }
    bool SetTrackAnimationSet( int nTrack, std::shared_ptr<CKeyframedAnimationSet> pSet );
    std::shared_ptr<CKeyframedAnimationSet> GetTrackAnimationSet( int nTrack ) const;
    bool SetTrackEnable( int nTrack, bool bEnable );
    bool SetTrackSpeed( int nTrack, float Speed );
    bool SetTrackWeight( int nTrack, float Weight );
    bool SetTrackPosition( int nTrack, double Position );
    bool GetTrackDesc( int nTrack, TTrackDesc& Desc ) const;

    // Track events, at global times.
    bool KeyTrackEnable( int nTrack, bool bEnable, double StartTime );
    bool KeyTrackPosition( int nTrack, double Position, double StartTime );
    bool KeyTrackSpeed( int nTrack, float NewSpeed, double StartTime, double Duration, ETransition Transition );
    bool KeyTrackWeight( int nTrack, float NewWeight, double StartTime, double Duration, ETransition Transition );
    bool UnkeyAllTrackEvents( int nTrack );
    int GetNumPendingEvents() const { return static_cast<int>( _Events.size() ); }
    int GetMaxNumEvents() const { return _nMaxEvents; }

    double GetTime() const { return _Time; }
    // Moves the global time on by the step (not negative), carries out the
    // events due, moves the tracks and writes the outputs.
    bool AdvanceTime( double Step );

    // A copy with room for the given numbers: same outputs, sets, tracks,
    // pending events and time. Null when a number is below what is in use.
    std::unique_ptr<CAnimationController> Clone( int nMaxOutputs, int nMaxSets, int nMaxTracks, int nMaxEvents ) const;

private:
    enum class EEventKind
    {
        Enable,
        Position,
        Speed,
        Weight,
    };
    struct TEvent
    {
        EEventKind Kind;
        int nTrack;
        double StartTime;
        double Duration;
        ETransition Transition;
        double Value;
        bool bStarted;
        double From;
    };
    struct TOutput
    {
        std::string Name;
        TMatrix4* pMatrix;
    };
    struct TTrack
    {
        TTrackDesc Desc;
        std::shared_ptr<CKeyframedAnimationSet> pSet;
        std::vector<int> OutputMap;   // per output: the set's output index or -1
    };

    bool IsTrack( int nTrack ) const { return nTrack >= 0 && nTrack < GetMaxNumTracks(); }
    bool AddEvent( const TEvent& Event );
    void MapOutputs( TTrack& Track ) const;
    void RunEvents( double Step );
    void WriteOutputs();

    int _nMaxOutputs;
    int _nMaxSets;
    int _nMaxEvents;
    double _Time = 0;
    std::vector<TOutput> _Outputs;
    std::vector<std::shared_ptr<CKeyframedAnimationSet>> _Sets;
    std::vector<TTrack> _Tracks;
    std::vector<TEvent> _Events;
};

} // namespace graphicstypes

#endif
