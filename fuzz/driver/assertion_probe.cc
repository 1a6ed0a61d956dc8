// Trips an assertion on every input and says so when it goes on: a replay
// of a corpus stops at the first failed assertion, as a fuzzer stops at a
// crash, whichever target it replays.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "foundation/exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t)
{
    MORVANE_ASSERT(!"every input trips this assertion");
    std::printf("the replay went on after a failed assertion\n");
    return 0;
}
