#ifndef PALANDRY_TESTS_SUPPORT_FILESIZELIMIT_H
#define PALANDRY_TESTS_SUPPORT_FILESIZELIMIT_H

// While it lives, no file of the process grows beyond the given size: a
// write past it fails as on a full disc (the signal that would end the
// process is ignored meanwhile).

#include <csignal>
#include <sys/resource.h>

class CFileSizeLimit
{
public:
    explicit CFileSizeLimit( rlim_t nBytes )
    {
        _pPreviousSignal = std::signal( SIGXFSZ, SIG_IGN );
        getrlimit( RLIMIT_FSIZE, &_Previous );
        rlimit Limit = _Previous;
        Limit.rlim_cur = nBytes;
        setrlimit( RLIMIT_FSIZE, &Limit );
    }
    ~CFileSizeLimit()
    {
        setrlimit( RLIMIT_FSIZE, &_Previous );
        std::signal( SIGXFSZ, _pPreviousSignal );
    }
    CFileSizeLimit( const CFileSizeLimit& ) = delete;
    CFileSizeLimit& operator=( const CFileSizeLimit& ) = delete;

private:
    rlimit _Previous {};
    void ( *_pPreviousSignal )( int ) = nullptr;
};

#endif
