#ifndef MORVANE_SYSTEM_CRASHREPORTER_H
#define MORVANE_SYSTEM_CRASHREPORTER_H

// The crash reporter: once installed, a fatal signal (invalid memory
// access, bus error, arithmetic fault, illegal instruction, abort) writes a
// report with the call stack to an exceptions log and ends the process with
// exit code 255. The program does not install it by default.
//
// Everything that may allocate or lock happens at installation: the log is
// opened (and moved to "<name>.old" when it has grown past 1 MiB), the
// alternate signal stack is reserved and the stack walker is loaded. The
// handler itself only formats into a fixed buffer and calls write(), so it
// stays async-signal-safe.

#include <cstddef>

enum ECrashReportMode
{
    CRASH_REPORT_SIMPLE = 0,
    CRASH_REPORT_DETAILED = 1,
    CRASH_REPORT_XML = 2
};

// Stores the mode (0 to 2, else 0) and remembers the leak file name. 0 on
// success, 2 when already initialised.
int CrashReporterInit( int nMode, const char* pLeakFileName, int nOption );
// Names the files after the executable ("<exe>.exp.log" or "<exe>.exp.xml",
// "<exe>.mem.log" or "<exe>.mem.xml-leaks"), installs the handler when
// asked, then initialises.
int CrashReporterInstall( int nMode, bool bInstallFilter, int nOption );
// Installs the handler with the log "logs/Palandry.exceptions.log".
void CrashReporterInstallFilter( int nMode );
// Restores the default signal handling and closes the log.
void CrashReporterShutdown();

// The exceptions log in use (empty before installation).
const char* CrashReporterGetLogPath();

// The live-allocation table: each entry holds the address, its size and the
// caller's return address. Untracking answers whether the address was held.
void CrashReporterTrackAllocation( const void* pAddress, const void* pContext, size_t nSize );
bool CrashReporterUntrackAllocation( const void* pAddress );
size_t CrashReporterLiveAllocations();

// Formats the report line of a signal into the buffer (no allocation, no
// lock); returns its length. Used by the handler.
size_t CrashReporterFormatHeader( char* pBuffer, size_t nSize, int nMode, int nSignal,
                                  int nCode, const void* pAddress );

#endif
