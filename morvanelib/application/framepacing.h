#ifndef MORVANE_APPLICATION_FRAMEPACING_H
#define MORVANE_APPLICATION_FRAMEPACING_H

// How the program's own loop paces its frames once nobody has touched the
// window for a second, by what the current screen's GetIdleFrameInterval
// answers:
// - ANIMATING: something on the screen moves or is about to (a turn's
//   playback, its pauses between steps, a step about to start). It gets a
//   frame each time the display shows one, and the loop never waits
//   longer, however many of its pictures come out the same.
// - UNKNOWN (zero, what a screen answers by default): the screen cannot
//   tell. The loop compares the pictures shown and waits a fifth of a second
//   once three in a row came out the same.
// - A time: the screen's only changes are slow animations of its own that
//   need a frame that often. The loop waits until that long after the
//   frame's start, or longer when the program would otherwise take more
//   than a twelfth of a core (what it took since the frame before ended, at
//   most two seconds between frames).
// A message to the window ends every wait.

#include <chrono>

namespace framepacing
{
inline constexpr std::chrono::milliseconds ANIMATING{ -1 };
inline constexpr std::chrono::milliseconds UNKNOWN{ 0 };
// Pictures in a row shown unchanged before a screen that cannot tell waits,
// and that wait.
inline constexpr int UNCHANGED_BEFORE_WAIT = 3;
inline constexpr std::chrono::milliseconds UNCHANGED_WAIT{ 200 };

// How long the loop waits after a frame, beyond its pace at the display's
// rate: bUntouched when nobody touched the window for a second, Interval
// the screen's answer, SinceFrameStart the time since the frame began,
// fCycleCpuSeconds the processor time the program took since the frame
// before ended, nUnchangedPresents the pictures in a row shown unchanged.
std::chrono::steady_clock::duration IdleWait( bool bUntouched, std::chrono::milliseconds Interval,
                                              std::chrono::steady_clock::duration SinceFrameStart,
                                              double fCycleCpuSeconds, int nUnchangedPresents );
} // namespace framepacing

#endif
