#ifndef MORVANE_GRAPHICSTYPES_ANIMATIONSET_H
#define MORVANE_GRAPHICSTYPES_ANIMATIONSET_H

// CKeyframedAnimationSet: one named animation of a mesh file: for each
// animated frame (an "output", found by name) keys of scale, rotation and
// translation in ticks. The set answers the pose of an output at a position
// in seconds; the position is first brought into the set's period, by
// looping or by holding the last key.

#include "graphicstypes/transformmath.h"

#include <memory>
#include <string>
#include <vector>

namespace platform
{
struct TXAnimationSet;
}

namespace graphicstypes
{

// Ticks per second of an animation whose file gives none.
const double DEFAULT_TICKS_PER_SECOND = 4800.0;

enum class EPlayback
{
    Loop,   // the position wraps around the period
    Once,   // the position stops at the ends
};

class CKeyframedAnimationSet
{
public:
    struct TVectorKey
    {
        double Time;           // in ticks
        float Value[3];
    };
    struct TRotationKey
    {
        double Time;
        TQuaternion Value;
    };
    struct TOutput
    {
        std::string Name;
        std::vector<TVectorKey> Scales;
        std::vector<TRotationKey> Rotations;
        std::vector<TVectorKey> Translations;
    };

    // A tick rate that is not a positive number is taken as the default.
    CKeyframedAnimationSet( std::string Name, double TicksPerSecond, EPlayback Playback = EPlayback::Loop );

    // A set made from a set of a mesh file (keys sorted by time).
    static std::shared_ptr<CKeyframedAnimationSet> FromXFile( const platform::TXAnimationSet& Set );

    const std::string& GetName() const { return _Name; }
    EPlayback GetPlayback() const { return _Playback; }
    // The length in seconds: the last key's time, or the file's duration
    // when that is longer; 0 for a set without keys.
    double GetPeriod() const { return _Period; }
    // The position inside the period: wrapped for looping sets (negative
    // positions from the end), clamped for the others; 0 when the period is 0.
    double GetPeriodicPosition( double Position ) const;

    // Adds the keys of one output (unsorted keys are sorted).
    void AddOutput( TOutput Output );
    void SetDurationTicks( double Ticks );
    int GetNumOutputs() const { return static_cast<int>( _Outputs.size() ); }
    const TOutput& GetOutput( int nIndex ) const { return _Outputs[nIndex]; }
    // The output's index, or -1.
    int FindOutput( const std::string& Name ) const;

    // The pose of one output at a periodic position in seconds.
    TPose Sample( int nOutput, double PeriodicPosition ) const;

private:
    void UpdatePeriod();

    std::string _Name;
    double _TicksPerSecond;
    EPlayback _Playback;
    double _DurationTicks = 0;
    double _Period = 0;
    std::vector<TOutput> _Outputs;
};

} // namespace graphicstypes

#endif
