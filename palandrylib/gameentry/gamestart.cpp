#include "gameentry/gamestart.h"

#include "foundation/log.h"

namespace
{
TGameScreenStarter& AccessStarter()
{
    static TGameScreenStarter s_Starter;
    return s_Starter;
}
} // namespace

void SetGameScreenStarter( TGameScreenStarter Starter )
{
    AccessStarter() = std::move( Starter );
}

void StartGameScreen( CClientApplication& Application, Match* pMatch, CSessionInfo* pInfo, int nMode )
{
    if ( AccessStarter() )
    {
        AccessStarter()( Application, pMatch, pInfo, nMode );
        return;
    }
    MORVANE_LOG( LOG_KERNEL_RELEASE ) << "No game screen in this build: game of mode " << nMode << " not started"
                                      << std::endl;
}
