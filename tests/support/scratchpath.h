#ifndef PALANDRY_TESTS_SUPPORT_SCRATCHPATH_H
#define PALANDRY_TESTS_SUPPORT_SCRATCHPATH_H

// A path below the system's temporary folder that no other test, and no
// other run of the same test, uses at the same time: the name is made of the
// given stem, the process id and a counter.

#include <unistd.h>

#include <filesystem>
#include <string>

inline std::filesystem::path UniqueScratchPath( const std::string& Stem )
{
    static int s_nCounter = 0;
    const std::filesystem::path Name( Stem );
    return std::filesystem::temp_directory_path() /
           ( "palandry_" + Name.stem().string() + "_" + std::to_string( ::getpid() ) + "_" +
             std::to_string( ++s_nCounter ) + Name.extension().string() );
}

#endif
