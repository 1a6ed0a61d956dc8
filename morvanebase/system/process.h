#ifndef MORVANE_SYSTEM_PROCESS_H
#define MORVANE_SYSTEM_PROCESS_H

// CProcess: a child program started by the system configuration, which can
// be asked whether it still runs and be terminated. Destroying the object
// neither stops nor waits for the child; an exited child is always reaped.

#include <string>
#include <sys/types.h>
#include <vector>

#include "foundation/string.h"

class CProcess
{
public:
    virtual ~CProcess();
    // Ends the child (exit status as killed) when it runs.
    virtual void Terminate() = 0;
    virtual bool IsRunning() = 0;
};

// Never runs.
class CNullProcess : public CProcess
{
public:
    void Terminate() override;
    bool IsRunning() override;
};

// A child started directly from an argument list: no shell ever sees the
// arguments. The first argument names the program, looked up on the PATH
// when it has no slash.
class CPosixProcess : public CProcess
{
public:
    explicit CPosixProcess( const std::vector<std::string>& Arguments );
    // Splits the command line into arguments (see SplitCommandLine).
    explicit CPosixProcess( const CString& CommandLine );
    ~CPosixProcess() override;
    CPosixProcess( const CPosixProcess& ) = delete;
    CPosixProcess& operator=( const CPosixProcess& ) = delete;

    void Terminate() override;
    bool IsRunning() override;
    // Whether the child was started at all.
    bool HasStarted() const { return _nPid > 0; }
    // Waits for the child to end; its exit code, or -1 when it was never
    // started or ended by a signal.
    int Wait();

    // Arguments separated by blanks; double quotes group blanks into one
    // argument and are dropped. Backslashes are kept as they are.
    static std::vector<std::string> SplitCommandLine( const std::string& CommandLine );

private:
    void Start( const std::vector<std::string>& Arguments );

    pid_t _nPid;
    bool _bReaped;
    int _nStatus;
};

#endif
