#ifndef PALANDRY_TESTS_TESTPORTS_H
#define PALANDRY_TESTS_TESTPORTS_H

// Loopback ports for tests that listen. Test programs run side by side, so
// each process claims a block of ports of its own with a lock file that is
// held until the process ends; two processes never get the same block. The
// blocks lie below Linux's ephemeral range (32768 and up), where the system
// picks the ports of outgoing connections.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

// Offsets of the test families inside a block, so that one process may use
// more than one family.
enum ETestPortFamily
{
    TEST_PORTS_NETWORK = 0,
    TEST_PORTS_GAME = 4,
    TEST_PORTS_LOBBY = 8,
    TEST_PORTS_PER_BLOCK = 16
};

inline int TestPortBlock()
{
    static const int s_nFirst = [] {
        constexpr int FIRST_PORT = 20000;
        constexpr int BLOCKS = ( 32768 - FIRST_PORT ) / TEST_PORTS_PER_BLOCK;
        const int nStart = int( getpid() % BLOCKS );
        for ( int i = 0; i < BLOCKS; ++i )
        {
            const int nBlock = ( nStart + i ) % BLOCKS;
            const std::string Path = "/tmp/palandry-test-ports-" + std::to_string( nBlock ) + ".lock";
            const int nFile = ::open( Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666 );
            if ( nFile < 0 )
                continue;
            // The descriptor stays open: the lock lasts as long as the process.
            if ( ::flock( nFile, LOCK_EX | LOCK_NB ) == 0 )
                return FIRST_PORT + nBlock * TEST_PORTS_PER_BLOCK;
            ::close( nFile );
        }
        return FIRST_PORT + nStart * TEST_PORTS_PER_BLOCK;
    }();
    return s_nFirst;
}

inline int TestPortOf( ETestPortFamily Family, int nOffset )
{
    return TestPortBlock() + int( Family ) + nOffset;
}

#endif
