// The first cores the benchmark may run on, two unless PALANDRY_BENCH_CORES
// says otherwise, chosen while the program starts: before anything starts a
// thread (Mesa's, an X server's), so that all keep to them, and Mesa's
// renderer draws with as many threads.
#pragma once

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace benchcores
{
inline int PinToFirstCores()
{
    const char* pCores = std::getenv( "PALANDRY_BENCH_CORES" );
    const int nWanted = pCores ? std::max( 1, std::atoi( pCores ) ) : 2;
    cpu_set_t Allowed, Chosen;
    CPU_ZERO( &Chosen );
    int nChosen = 0;
    if ( sched_getaffinity( 0, sizeof( Allowed ), &Allowed ) == 0 )
        for ( int c = 0; c < CPU_SETSIZE && nChosen < nWanted; ++c )
            if ( CPU_ISSET( c, &Allowed ) )
            {
                CPU_SET( c, &Chosen );
                ++nChosen;
            }
    if ( nChosen > 0 )
        sched_setaffinity( 0, sizeof( Chosen ), &Chosen );
    setenv( "LP_NUM_THREADS", std::to_string( nChosen > 0 ? nChosen : nWanted ).c_str(), 0 );
    return nChosen;
}

// The cores chosen (set once, at the program's start).
inline const int s_nCores = PinToFirstCores();
} // namespace benchcores
